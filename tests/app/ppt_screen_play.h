#pragma once

// What the presentation screen checks play on the program: a presentation imported from the
// keyboard, and a shape's text clicked, double clicked, typed into and left.

#include "support/x_screen.h"

#include <filesystem>
#include <functional>
#include <string>

/// Lines that run File > Import (its mnemonic m) > Power Point (p) and open the presentation:
/// its path typed into the open dialog, then Enter; then they wait (up to a minute, a loaded
/// machine imports slowly) for the new window showing the presentation's first page.
inline std::string ImportPowerPointLines(const std::string& deck)
{
    const std::string title = std::filesystem::path(deck).stem().string();
    return "xdotool key alt+f; sleep 0.5; xdotool key m; sleep 0.5; xdotool key p\n" +
           WaitForDialogFocusLines("^Open$", 4) + "xdotool key ctrl+a; xdotool type --delay 20 '" +
           deck +
           "'; sleep 0.3; xdotool key Return\n"
           "for i in $(seq 600); do xdotool search --onlyvisible --name '\\[" +
           title + " - Page-1\\]' >/dev/null && break; sleep 0.1; done\n";
}

/// Whether the window tree (xwininfo -root -tree) holds the main window showing the first page
/// of the drawing or presentation of that title.
inline bool ShowsFirstPage(const std::string& tree, const std::string& title)
{
    return HasWindowNamed(tree, "Schemograph - [" + title + " - Page-1]");
}

/// Lines that click the text at (x, y) and dump the screen into `shots[0]`, double click it
/// and dump into `shots[1]`, type "yy", click 30 pixels left of `left` (beside the shape) and
/// dump into `shots[2]`. `dump` gives the lines of one dump; `pause` lets the program answer.
inline std::string EditShapeTextLines(int x, int y, int left, const std::string& pause,
                                      const std::function<std::string(const std::string&)>& dump,
                                      const std::string* shots)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const std::string beside = std::to_string(left - 30) + " " + std::to_string(y);
    return "xdotool mousemove " + at + " click 1\n" + pause + dump(shots[0]) +
           "xdotool mousemove " + at + " click --repeat 2 --delay 80 1\n" + pause + dump(shots[1]) +
           "xdotool type --delay 100 yy\n" + pause + "xdotool mousemove " + beside + " click 1\n" +
           pause + dump(shots[2]);
}
