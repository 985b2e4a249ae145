/*
 * Paints the items of three owner-drawn palette menus, one DrawItem call for one item. The "none"
 * and "more" entries are tried first through DrawKeyItemWithText, which lets the base class draw
 * them with a string from the resources; what remains is painted as a sample. Line widths and fill
 * patterns take their number from the text in the item's record, line styles from the command id.
 * That text therefore has to survive painting unchanged. Selection shows as a frame in the
 * highlight colour, which an unselected item paints over in the menu colour.
 */
#include "app/palette_menus.h"

#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT IDS_NO_LINE = 32908;
constexpr UINT IDS_NO_PATTERN = 32909;
constexpr UINT IDS_MORE_LINE_WIDTH = 32910;
constexpr UINT IDS_MORE_PATTERN = 32911;
constexpr UINT IDS_MORE_LINE_STYLE = 32912;

/// The band the dashes of a line style are painted in.
constexpr int kBandHeight = 4;

/// The item's key text ("N", "1" ...); empty without a record.
std::string KeyOf(const OwnerDrawItem* item)
{
    const auto* record = static_cast<const COwnerDrawMenu::MenuItemData*>(item->itemData);
    return record ? record->text : std::string();
}

/// The frame one pixel inside the item, drawn with a one-pixel pen.
void DrawInnerFrame(CDC& dc, RECT r, COLORREF color)
{
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
    CPen pen(PS_SOLID, 1, color);
    CPen* previous = dc.SelectObject(&pen);
    // LineTo leaves out its end point, so the path returns to its start to close the last side. An
    // item of 0,0 to 100,20 gets lines at x 1 and 99 and at y 1 and 19.
    dc.MoveTo(r.right, r.top);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.right, r.top);
    dc.SelectObject(previous);
}

} // namespace

// Lends the record another text while the base class draws, then puts the key back, because
// CFillPatternMenu knows its items by it at the next paint. The call names COwnerDrawMenu
// outright: a virtual call would land in the derived DrawItem and come back here without end. The
// item must not be null when isKeyItem is set.
BOOL DrawKeyItemWithText(COwnerDrawMenu& menu, OwnerDrawItem* item, BOOL isKeyItem, UINT textId)
{
    if (!isKeyItem)
        return FALSE;
    auto* record = static_cast<COwnerDrawMenu::MenuItemData*>(item->itemData);
    if (!record) {
        menu.COwnerDrawMenu::DrawItem(item);
        return TRUE;
    }
    const std::string key = record->text;
    record->text = LoadString(textId);
    menu.COwnerDrawMenu::DrawItem(item);
    record->text = key;
    return TRUE;
}

// ---- Line widths.

int CLineWidthMenu::SampleThickness(int number)
{
    // The number counts tenths of a millimetre, and an inch has 2540 hundredths. The division
    // comes last and drops the fraction: 28 gives 26880 / 2540 = 10 pixels, 3 gives 1, and 1 and 2
    // give 0.
    return number * 10 * 96 / 2540;
}

void CLineWidthMenu::DrawItem(OwnerDrawItem* item)
{
    if (!item || !item->pDC)
        return;
    if (DrawKeyItemWithText(*this, item, item->itemID == kNoLine, IDS_NO_LINE) ||
        DrawKeyItemWithText(*this, item, item->itemID == kMoreWidths, IDS_MORE_LINE_WIDTH))
        return;
    CDC& dc = *item->pDC;
    const RECT r = item->rcItem;
    const int number = std::atoi(KeyOf(item).c_str());
    char label[16];
    std::snprintf(label, sizeof label, "%d:", number);
    const int width = number * 10;

    const int previousMode = dc.SetBkMode(TRANSPARENT);
    RECT labelRect{r.left + 1, r.top, r.left + 1, r.bottom};
    RECT measure = labelRect;
    // Measures one fixed text for every item, so that the samples start at the same x whatever
    // their own label.
    dc.DrawText("20: ", &measure, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    labelRect.right = labelRect.left + (measure.right - measure.left);
    const int thickness = SampleThickness(number);
    const int top = r.top + (r.bottom - r.top - thickness) / 2;
    const RECT sample{labelRect.right, top, r.right - 4, top + thickness};

    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const COLORREF lineColor = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(0, 0, 0);
    const COLORREF frameColor = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_MENU);
    // Numbers below 3 have a thickness of 0, and a filled rectangle would show nothing, so a
    // one-pixel line stands in.
    if (width < 30) {
        CPen pen(PS_SOLID, 1, lineColor);
        CPen* previous = dc.SelectObject(&pen);
        const int middle = (sample.top + sample.bottom) / 2;
        dc.MoveTo(sample.left, middle);
        dc.LineTo(sample.right, middle);
        dc.SelectObject(previous);
    } else {
        dc.FillSolidRect(&sample, lineColor);
    }
    dc.DrawText(label, &labelRect, DT_SINGLELINE | DT_VCENTER);
    dc.SetBkMode(previousMode);
    dc.Draw3dRect(&r, frameColor, frameColor);
}

// ---- Line styles.

void CLineStyleMenu::DrawItem(OwnerDrawItem* item)
{
    if (!item || !item->pDC)
        return;
    if (DrawKeyItemWithText(*this, item, item->itemID == kNoLine, IDS_NO_LINE) ||
        DrawKeyItemWithText(*this, item, item->itemID == kMoreStyles, IDS_MORE_LINE_STYLE))
        return;
    // Also keeps the index into kPatterns in range: past the solid first style, ids 32940 to 32943
    // give 0 to 3.
    if (item->itemID < kFirstStyle || item->itemID > kLastStyle)
        return;
    CDC& dc = *item->pDC;
    const RECT r = item->rcItem;
    const int top = r.top + (r.bottom - r.top - kBandHeight) / 2;
    const RECT band{r.left + 4, top, r.right - 4, top + kBandHeight};
    const int bandWidth = band.right - band.left;

    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    DrawInnerFrame(dc, r, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_MENU));
    const COLORREF dashColor = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(0, 0, 0);

    // Dash and gap lengths of one repeat of the pattern, and the band width that one more
    // repeat takes.
    struct Pattern {
        std::array<int, 6> steps;
        int count;
        int repeatWidth;
    };
    static constexpr std::array<Pattern, 4> kPatterns{{
        {{19, 7, 0, 0, 0, 0}, 2, 26},
        {{8, 7, 0, 0, 0, 0}, 2, 15},
        {{19, 7, 8, 7, 0, 0}, 4, 42},
        {{19, 7, 8, 7, 8, 7}, 6, 57},
    }};
    if (item->itemID == kFirstStyle) {
        dc.FillSolidRect(&band, dashColor);
        return;
    }
    const Pattern& pattern = kPatterns[item->itemID - kFirstStyle - 1];
    // The extra repeat fills the remainder of the division. A band 90 wide with the 19/7 pattern
    // gets 90 / 26 + 1 = 4 dashes, at 0, 26, 52 and 78, the last cut to 12 at the band's edge.
    const int repeats = bandWidth / pattern.repeatWidth + 1;
    int x = band.left;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (int i = 0; i < pattern.count; i += 2) {
            if (x >= band.right)
                return;
            const int dash = pattern.steps[static_cast<std::size_t>(i)];
            dc.FillSolidRect(x, band.top, std::min(dash, static_cast<int>(band.right) - x),
                             kBandHeight, dashColor);
            x += dash + pattern.steps[static_cast<std::size_t>(i + 1)];
        }
    }
}

// ---- Fill patterns.

void CFillPatternMenu::DrawItem(OwnerDrawItem* item)
{
    if (!item || !item->pDC)
        return;
    const std::string key = KeyOf(item);
    if (DrawKeyItemWithText(*this, item, key == "N", IDS_NO_PATTERN) ||
        DrawKeyItemWithText(*this, item, key == "M", IDS_MORE_PATTERN))
        return;
    CDC& dc = *item->pDC;
    const int number = std::atoi(key.c_str());
    RECT r = item->rcItem;
    dc.DPtoLP(&r);
    RECT swatch{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    static constexpr std::array<int, 6> kHatches{HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                                 HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
    CBrush brush;
    // 2 to 7 pick the hatches in table order, 2 being horizontal. Any other number, including the
    // 0 that atoi gives for an empty key, becomes a white swatch.
    if (number >= 2 && number <= 7)
        brush.CreateHatchBrush(kHatches[static_cast<std::size_t>(number - 2)], RGB(0, 0, 0));
    else
        brush.CreateSolidBrush(RGB(255, 255, 255));
    dc.FillRect(&swatch, &brush);

    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Two units wide and drawn one unit inside the item, the frame fits the margin of two left
    // around the swatch.
    CPen pen(PS_SOLID, 2, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_MENU));
    CPen* previous = dc.SelectObject(&pen);
    dc.MoveTo(r.right - 1, r.top + 1);
    dc.LineTo(r.left + 1, r.top + 1);
    dc.LineTo(r.left + 1, r.bottom - 1);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.right - 1, r.top + 1);
    // The pen must leave the device context before it is destroyed at the end of the method.
    dc.SelectObject(previous);
}
