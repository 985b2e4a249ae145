#pragma once

#include "platform/win_types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

/// One text of a string table. Texts are bytes in the Windows code page, as stored; a command's
/// text holds its status-bar prompt and its tooltip separated by a newline.
struct CStringTableEntry {
    UINT id = 0;
    const char* text = nullptr;
};

/// Makes the program's texts known. The entries must be sorted by strictly increasing id and
/// must outlive every lookup (a static table). Returns the table registered before, so that a
/// test can put it back. The framework's own texts (open and save titles, file failures, the
/// idle prompt...) are always known and give way to a registered text of the same id.
std::span<const CStringTableEntry> RegisterStringTable(std::span<const CStringTableEntry> entries);

/// The text of a string number; empty when the number is unknown.
std::string LoadString(UINT id);

/// The text of a string number, or none when it is unknown.
std::optional<std::string> TryLoadString(UINT id);

/// Field `index` (from 0) of a text whose fields are separated by `separator`, as the prompts
/// ("prompt\ntooltip") and document-template strings are. FALSE, with an empty result, when the
/// text has fewer fields.
BOOL AfxExtractSubString(std::string& result, std::string_view fullText, int index,
                         char separator = '\n');

/// The status-bar prompt of a command text: everything before the first newline.
std::string GetPromptText(std::string_view commandText);

/// The tooltip of a command text: everything after the first newline; empty without one.
std::string GetTooltipText(std::string_view commandText);
