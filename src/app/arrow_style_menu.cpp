/*
 * Measures and paints an owner-drawn menu whose pictures show a short line with a head at either
 * end. DrawItem leaves the two text items to the base class, asks GetLineEndPair for the head
 * types of other ids, then draws the frame, the heads and the shaft. DrawHead uses the pen and
 * brush already selected, and its answer tells DrawItem how far the shaft must stop short of that
 * tip.
 */
#include "app/arrow_style_menu.h"

#include "platform/framework/string_table.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "text/text_commands.h"

namespace {

// The line-end types the pictures show.
constexpr int kOpenArrow = 3;
constexpr int kFilledTriangle = 4;
constexpr int kFilledCircle = 12;
constexpr int kHollowTriangle = 20;
constexpr int kHeadLength = 10;
constexpr int kHalfWidth = 5;

/// Draws one head with its tip at (tip, mid), pointing outwards: direction +1 for the left
/// end (the head extends to the right of the tip), -1 for the right end. Answers the inset of
/// the line.
int DrawHead(CDC& dc, int type, int tip, int mid, int direction)
{
    // With tip 4 and direction 1 the back of the head lies at 14; with tip 96 and direction -1 it
    // lies at 86.
    const int back = tip + direction * kHeadLength;
    switch (type) {
    case kFilledTriangle: {
        dc.BeginPath();
        dc.MoveTo(tip, mid);
        dc.LineTo(back, mid + kHalfWidth);
        dc.LineTo(back, mid - kHalfWidth);
        dc.LineTo(tip, mid);
        dc.EndPath();
        dc.FillPath();
        return kHeadLength;
    }
    // The two strokes meet at the tip, so the shaft has to run right up to it: inset 0.
    case kOpenArrow:
        dc.MoveTo(tip, mid);
        dc.LineTo(back, mid + kHalfWidth);
        dc.MoveTo(tip, mid);
        dc.LineTo(back, mid - kHalfWidth);
        return 0;
    // Only the outline is drawn; the inset of 10 keeps the shaft out of the empty inside.
    case kHollowTriangle:
        dc.MoveTo(tip, mid);
        dc.LineTo(back, mid + kHalfWidth);
        dc.LineTo(back, mid - kHalfWidth);
        dc.LineTo(tip, mid);
        return kHeadLength;
    case kFilledCircle:
        // At the right end the back lies left of the tip, so min and max put the box's left side
        // first.
        dc.Ellipse(std::min(tip, back), mid - kHalfWidth, std::max(tip, back), mid + kHalfWidth);
        return kHeadLength;
    default: return 0;
    }
}

} // namespace

void CArrowStyleMenu::MeasureItem(OwnerDrawMeasure* measure)
{
    if (!measure)
        return;
    measure->itemWidth = kItemWidth;
    measure->itemHeight = static_cast<UINT>(GetItemHeight() - 4);
}

void CArrowStyleMenu::DrawItem(OwnerDrawItem* item)
{
    if (!item || !item->pDC)
        return;
    auto* record = static_cast<MenuItemData*>(item->itemData);
    if (item->itemID == kNoArrows || item->itemID == kMoreArrows) {
        // The resource holds the key; the item shows its string and keeps the key.
        if (!record) {
            COwnerDrawMenu::DrawItem(item);
            return;
        }
        const std::string key = record->text;
        record->text = LoadString(item->itemID == kNoArrows ? kNoArrowsText : kMoreArrowsText);
        COwnerDrawMenu::DrawItem(item);
        record->text = key;
        return;
    }
    int beginType = 0;
    int endType = 0;
    if (!GetLineEndPair(item->itemID, beginType, endType))
        return;

    CDC& dc = *item->pDC;
    RECT r = item->rcItem;
    RECT band{};
    // Centres a band 4 high: an item from 0 to 20 gives 8 to 12, and the shaft runs at 10.
    band.top = r.top + (r.bottom - r.top - 4) / 2;
    band.bottom = band.top + 4;
    band.left = r.left + 4;
    band.right = r.right - 4;
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;

    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // An unselected item still gets a frame, in the menu colour, which paints over the highlight
    // frame of an earlier selection.
    const COLORREF frameColor = selected ? GetHighlightColor() : GetMenuColor();
    const COLORREF pictureColor = selected ? GetHighlightColor() : RGB(0, 0, 0);

    const int previousMode = dc.SetBkMode(TRANSPARENT);
    CPen framePen;
    framePen.CreatePen(PS_SOLID, 1, frameColor);
    CPen* previousPen = dc.SelectObject(&framePen);
    dc.MoveTo(r.right, r.top);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.right, r.top);

    CBrush brush;
    brush.CreateSolidBrush(pictureColor);
    CPen picturePen;
    picturePen.CreatePen(PS_SOLID, 1, pictureColor);
    CBrush* previousBrush = dc.SelectObject(&brush);
    dc.SelectObject(&picturePen);

    const int mid = (band.top + band.bottom) / 2;
    const int startInset = DrawHead(dc, beginType, band.left, mid, 1);
    const int endInset = DrawHead(dc, endType, band.right, mid, -1);
    dc.MoveTo(band.left + startInset, mid);
    dc.LineTo(band.right - endInset, mid);

    // The original objects go back before the local pens and brush are destroyed, so the DC is not
    // left holding dead ones.
    dc.SelectObject(previousBrush);
    dc.SelectObject(previousPen);
    dc.SetBkMode(previousMode);
}
