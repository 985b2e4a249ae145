#pragma once

#include "platform/framework/wnd.h"

#include <functional>
#include <vector>

class COwnerDrawMenu;
class CPopupToolWnd;
class CSchematDoc;
class CToolBarEx;

/// A frame that opens the format and text bars' pop-up palettes: the main window and the
/// in-place frame open, close and feed them alike.
struct PaletteHost {
    CWnd* frame;                          // owns the colour palettes
    std::vector<CPopupToolWnd*>& palettes; // the open colour palettes
    std::function<void(COwnerDrawMenu& menu, UINT resourceId)> trackMenu;
};

/// Opens the palette of button `id` with its top-left corner at `point`: a colour palette (its
/// cells the document's first 16 colours, the defaults without one; the text bar's two only
/// with `textColors`) holding the capture, or the owner-drawn menu of the line width, line
/// style, line end or fill pattern button. 0 when a palette opened; -1 when the button has none
/// or it could not be shown, and the caller closes at once so the button rises.
LRESULT OpenBarPalette(PaletteHost& host, UINT id, POINT point, const CSchematDoc* document,
                       BOOL textColors);
/// Takes the palette out of the list (none: nothing) and raises the bars' pressed buttons.
void CloseBarPalette(std::vector<CPopupToolWnd*>& palettes, CPopupToolWnd* palette,
                     CToolBarEx* formatBar, CToolBarEx* textBar);
/// Offers a message to every open palette; TRUE when the last one took it.
BOOL PreTranslateForPalettes(const std::vector<CPopupToolWnd*>& palettes, MSG* message);
/// The frame goes: its palettes are deleted without a command and the list emptied.
void DeleteBarPalettes(std::vector<CPopupToolWnd*>& palettes);
