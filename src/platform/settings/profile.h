#pragma once

#include "platform/win_types.h"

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

/// The value of a key as a number: its leading decimal digits (an optional sign first), the
/// default when the key is missing or does not start with a number.
int GetProfileInt(const char* section, const char* key, int defaultValue);

/// Sets the key's value (none: removes the key; a key of none: removes the section) and
/// writes the settings file at once: other sections, keys and comments stay as they were,
/// and section names are written as given. The file is written to a temporary file that
/// replaces it. When that fails the message box says why, the value is kept in memory (reads
/// answer it) and the next write tries again; the result is FALSE.
BOOL WriteProfileString(const char* section, const char* key, const char* value);
BOOL WriteProfileInt(const char* section, const char* key, int value);

/// Forgets the values kept in memory after failed writes (a test's fresh start).
void ResetProfileCache();
