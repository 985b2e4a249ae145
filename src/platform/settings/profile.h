#pragma once

#include <string>

/// The settings file of the user: "Schemograph/Schemograph.ini" under $XDG_CONFIG_HOME, or
/// under "~/.config" when that is not set. It stands in for both the program's profile and the
/// system-wide WIN.INI.
std::string GetSettingsFilePath();

/// Makes the settings file another one (a command-line option, a test's scratch file); an
/// empty path returns to the user's file.
void SetSettingsFilePath(std::string path);

/// The value of a key of the settings file, up to `size` - 1 bytes. Where the file has no
/// such entry, the program's shipped defaults answer (the section "Pscript TrueType
/// Substitutions" maps Arial to Helvetica, Times New Roman to Times-Roman and Courier New to
/// Courier), and otherwise the default text. A size of 0 gives an empty text.
std::string GetProfileString(const char* section, const char* key, const char* defaultValue,
                             std::size_t size = 256);
