#pragma once

#include "platform/framework/wnd.h"

#include <string>
#include <vector>

/// A monochrome cursor picture of the program: width x height pixels, row by row, each pixel
/// one of '.' (transparent), '#' (black), 'o' (white) and '~' (inverts the screen), with the
/// hot spot from the top left.
struct CursorImage {
    int width = 0;
    int height = 0;
    POINT hotSpot{};
    std::string pixels;

    char At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

/// The ids of the program's own cursors, ascending.
const std::vector<UINT>& GetProgramCursorIds();
/// Whether the id names one of the program's own cursors.
bool IsProgramCursor(HCURSOR cursor);
/// The program's cursor picture of the id at 32 x 32 pixels (size 16: the small picture, which
/// only the four-headed arrow 144 has); none for any other id or size. The pictures are drawn
/// once, on the first request, and kept.
const CursorImage* GetProgramCursorImage(UINT id, int size = 32);
/// The picture as text: a first line "hotspot X Y", then one line of pixels per row.
std::string FormatCursorImage(const CursorImage& image);

/// Shows the program's cursor whenever the pointer is over the window (its window class's
/// cursor); any other id changes nothing.
void SetWindowCursor(CWnd* window, HCURSOR cursor);
