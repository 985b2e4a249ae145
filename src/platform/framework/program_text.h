#pragma once

// The program's texts (menus, the string table, dialogs, window titles) are bytes of the ANSI
// code page, Windows-1252, as the resources and the documents hold them; the toolkit shows
// Unicode. The conversions happen here, at the toolkit's edge, and nowhere else. Only the
// platform layer includes this.

#include <QString>

#include <string>
#include <string_view>

/// The text as the screen shows it.
QString ProgramText(std::string_view text);
/// A text of the screen as the program's bytes; characters outside the code page become '?'.
std::string FromProgramText(const QString& text);
