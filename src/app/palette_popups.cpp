// The pop-up palettes of the format and text bars: colour palettes as windows of their own,
// the line, style, line-end and pattern palettes as owner-drawn menus.

#include "app/palette_popups.h"

#include "app/arrow_style_menu.h"
#include "app/palette_menus.h"
#include "app/popup_tool_wnd.h"
#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"

#include <algorithm>
#include <array>

namespace {

/// A colour palette: the button's command, its items (0 a separator) and its grid's command.
struct ColorPalette {
    UINT button;
    std::array<UINT, 5> items;
    int count;
    UINT grid;
    bool textBar;
};

constexpr std::array<ColorPalette, 5> kColorPalettes{{
    {32899, {32966, 0, 32968, 0, 32967}, 5, 32968, false},
    {32786, {32971, 0, 32973, 0, 32972}, 5, 32973, false},
    {32854, {32974, 0, 32975, 0, 32976}, 5, 32975, false},
    {1175, {1199, 0, 32992, 0, 0}, 3, 1199, true},
    {1249, {1251, 0, 1250, 0, 32993}, 5, 1250, true},
}};

constexpr UINT ID_LINE_WIDTH = 32900;
constexpr UINT ID_LINE_STYLE = 32901;
constexpr UINT ID_ARROW_STYLE = 32896;
constexpr UINT ID_FILL_PATTERN = 32902;

/// Shows the bar's drop-down menu of the kind under its button until the user leaves it.
template <class Menu>
int TrackPaletteMenu(PaletteHost& host)
{
    Menu menu;
    host.trackMenu(menu, Menu::kMenuId);
    return 0;
}

} // namespace

LRESULT OpenBarPalette(PaletteHost& host, UINT id, POINT point, const CSchematDoc* document,
                       BOOL textColors)
{
    for (const ColorPalette& entry : kColorPalettes) {
        if (entry.button != id || (entry.textBar && !textColors))
            continue;
        auto* palette = new CPopupCommandWnd;
        std::array<COLORREF, 16> colors{};
        for (int i = 0; i < 16; ++i)
            colors[static_cast<std::size_t>(i)] =
                document ? document->GetDrawing().GetColor(i) : CDrawing::GetDefaultColor(i);
        palette->SetColors(colors.data(), 16);
        if (!palette->Popup(host.frame, point.x, point.y, entry.items.data(), entry.count,
                            entry.grid)) {
            delete palette;
            return -1;
        }
        palette->SetCapture();
        host.palettes.push_back(palette);
        return 0;
    }
    switch (id) {
    case ID_LINE_WIDTH: return TrackPaletteMenu<CLineWidthMenu>(host);
    case ID_LINE_STYLE: return TrackPaletteMenu<CLineStyleMenu>(host);
    case ID_ARROW_STYLE: return TrackPaletteMenu<CArrowStyleMenu>(host);
    case ID_FILL_PATTERN: return TrackPaletteMenu<CFillPatternMenu>(host);
    default: return -1;
    }
}

void CloseBarPalette(std::vector<CPopupToolWnd*>& palettes, CPopupToolWnd* palette,
                     CToolBarEx* formatBar, CToolBarEx* textBar)
{
    const auto found = std::find(palettes.begin(), palettes.end(), palette);
    if (found != palettes.end())
        palettes.erase(found);
    if (formatBar)
        formatBar->ReleasePressedButtons();
    if (textBar)
        textBar->ReleasePressedButtons();
}

BOOL PreTranslateForPalettes(const std::vector<CPopupToolWnd*>& palettes, MSG* message)
{
    BOOL consumed = FALSE;
    // A copy: a palette may leave the list while it looks at the message.
    const std::vector<CPopupToolWnd*> open = palettes;
    for (CPopupToolWnd* palette : open)
        consumed = palette->PreTranslateMessage(message);
    return consumed;
}

void DeleteBarPalettes(std::vector<CPopupToolWnd*>& palettes)
{
    const std::vector<CPopupToolWnd*> open = std::move(palettes);
    palettes.clear();
    for (CPopupToolWnd* palette : open) {
        if (CWnd::GetCapture() == palette)
            CWnd::ReleaseCapture();
        delete palette;
    }
}
