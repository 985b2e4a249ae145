#pragma once

#include "platform/framework/string_table.h"

#include <span>

/// The prompts and tooltips of the toolbar buttons, the status-bar indicators and the main
/// window's commands, sorted by id.
std::span<const CStringTableEntry> GetCommandPromptStrings();
