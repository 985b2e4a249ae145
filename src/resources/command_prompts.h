#pragma once

#include "platform/framework/string_table.h"

#include <span>

/// The prompts and tooltips of the toolbar buttons, the status-bar indicators and the commands of
/// the main window and the drawing view, sorted by id.
std::span<const CStringTableEntry> GetCommandPromptStrings();
