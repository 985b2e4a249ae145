#pragma once

#include "platform/dialogs/paint_link_dlg.h"

#include <string>
#include <string_view>

// The parts of following a figure's hyperlink that do not need a view.

/// Whether a link target is absolute: a ':' or two backslashes in a row before its last two
/// characters, or a leading '/' (after an opening double quote, too).
bool IsAbsoluteLinkTarget(std::string_view target);

/// A relative target joined to the base folder, its backslashes made slashes; an absolute one
/// as it is.
std::string MakeLinkTargetAbsolute(std::string_view target, std::string_view baseFolder);

/// An absolute program target split into the program and the text of its arguments: a target
/// beginning with a double quote names the program up to the next one, and the arguments
/// follow after the character behind it; otherwise the first blank separates them.
void SplitProgramTarget(std::string_view target, std::string& program, std::string& arguments);
