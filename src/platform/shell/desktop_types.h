#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

/// One file type the program makes known to the desktop.
struct CDesktopFileType {
    std::string extension;   // without the dot, lower case: "sgd"
    std::string mimeType;    // "application/x-schemograph-drawing"
    std::string description; // shown by file managers
    std::string iconName;    // the icon theme's name of the type's icon
    COLORREF iconColor = 0;  // the band of the type's icon
    char iconLetter = 'D';   // the letter on it
};

/// What the desktop learns of the program: its entry in the application menus and the file
/// types it opens.
struct CDesktopRegistration {
    std::string desktopId;   // the entry's file name without ".desktop"
    std::string name;        // the program's name in menus
    std::string comment;     // one line on what it does
    std::string programPath; // absolute
    std::string iconName;    // the program's own icon
    std::vector<CDesktopFileType> types;
};

/// The user's data folder of the desktop: $XDG_DATA_HOME, else ~/.local/share.
std::string GetDesktopDataFolder();

/// The desktop entry (freedesktop Desktop Entry 1.4): the program started with the chosen files
/// ("%f"), the program's path quoted, with the characters an Exec key reserves escaped.
std::string MakeDesktopEntry(const CDesktopRegistration& registration);
/// The shared-mime-info package of the types: a glob per extension, the description, the icon.
std::string MakeMimePackage(const CDesktopRegistration& registration);

/// Writes the entry, the MIME package and the icons under the data folder, then lets the
/// desktop's tools rebuild their caches (update-mime-database, and update-desktop-database
/// where it is installed), each started without a shell. False with the reason when a file
/// cannot be written or the MIME database cannot be rebuilt.
bool RegisterWithDesktop(const CDesktopRegistration& registration, std::string& error);

/// Runs the program with exactly these arguments (no shell) and waits at most the time given;
/// true when it ended with status 0. Its standard output goes to `output` when given.
bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                       int timeoutMs, std::string* output = nullptr);

/// The MIME type the desktop gives files of the extension (".vsd" or "vsd"); empty when it
/// knows none.
std::string GetMimeTypeOfExtension(std::string_view extension);
/// Whether the desktop has a default application for the MIME type ("xdg-mime query default").
bool HasDefaultApplication(std::string_view mimeType);
