/*
 * Sizes, places and hit-tests the box of a picture figure through the figure's own cells and
 * handle records. PlacePictureBox sets the origin and leaves the rest to SizePictureBox, which
 * refreshes the pins, bounds and handles that both hit tests rely on. Those tests convert the page
 * point to local coordinates, where the box starts at (0, 0) and handle 4 is the far corner.
 */
#include "figures/picture_box.h"

#include "core/numeric_conversion.h"
#include "figure/figure.h"
#include "figure/figure_tool_codes.h"
#include "view/draw_context.h"

#include <cmath>

namespace {

constexpr int kHandleReach = 5; // document units either side of a handle
constexpr int kHandleCount = 8;

// A side of the box: the value, or one drawing unit when the value is smaller (or no number).
double AtLeastOneUnit(double value, double unit)
{
    // NaN fails this comparison and so yields the unit; testing value < unit instead would let it
    // through.
    return value >= unit ? value : unit;
}

// Whether a handle may be caught under the size locks: LockWidth leaves the handles that move
// the top and bottom edges, LockHeight those that move the left and right edges.
bool IsHandleFree(const CFigure& figure, int index)
{
    // The corner handles 0, 2, 4 and 6 change both sides, so either lock rules them out.
    if (figure.GetLockWidth())
        return index == 3 || index == 7;
    if (figure.GetLockHeight())
        return index == 1 || index == 5;
    return true;
}

bool IsUnderHandle(const HandlePoint& handle, int x, int y)
{
    const int hx = TruncateToInt(handle.x);
    const int hy = TruncateToInt(handle.y);
    // The range is half open: a handle at 100 catches 95 up to 104.
    const int left = std::min(hx - kHandleReach, hx + kHandleReach);
    const int right = std::max(hx - kHandleReach, hx + kHandleReach);
    const int top = std::min(hy - kHandleReach, hy + kHandleReach);
    const int bottom = std::max(hy - kHandleReach, hy + kHandleReach);
    return x >= left && x < right && y >= top && y < bottom;
}

} // namespace

void SizePictureBox(CFigure& figure, CDPoint size)
{
    const CDrawContext* context = figure.GetContext();
    const double unit = context ? context->GetDrawingScale() * 1.0 : 1.0;
    // The sides come first because the pins are computed from them, and the bounds and handles
    // from the result. At scale 2 a size of (0, 300) gives Width 2 and Height 300, with pins 1 and
    // 150.
    figure.Width.SetDouble(AtLeastOneUnit(size.x, unit));
    figure.Height.SetDouble(AtLeastOneUnit(size.y, unit));
    figure.LocPinX.MakeScaled(&figure.Width, 0.5);
    figure.LocPinX.SetValue(figure.Width.GetValue() / 2);
    figure.LocPinY.MakeScaled(&figure.Height, 0.5);
    figure.LocPinY.SetValue(figure.Height.GetValue() / 2);
    figure.SetNegLocPin(-figure.LocPinX.GetValue(), -figure.LocPinY.GetValue());
    figure.UpdateBounds();
    figure.ResetHandleRecords();
    figure.Invalidate();
}

void PlacePictureBox(CFigure& figure, CDPoint position, CDPoint size)
{
    figure.OriginX.SetDouble(position.x);
    figure.OriginY.SetDouble(position.y);
    SizePictureBox(figure, size);
}

CFigure* HitTestPictureBox(CFigure& figure, CDPoint pagePoint, int layerTest)
{
    CDrawContext* context = figure.GetContext();
    if (context && !context->GetLimitRect().IsEmpty()) {
        CDRect box;
        const CDPoint a = figure.LocalToPage(figure.HandleRecordPoint(0));
        const CDPoint b = figure.LocalToPage(figure.HandleRecordPoint(4));
        box = CDRect(a.x, a.y, b.x, b.y);
        // A flipped or turned box can have its corners swapped, and IntersectRect needs ordered
        // rectangles.
        box.NormalizeRect();
        CDRect limit = context->GetLimitRect();
        limit.NormalizeRect();
        CDRect overlap;
        return overlap.IntersectRect(box, limit) ? &figure : nullptr;
    }
    // The qualified call skips the figure's override, which leads back to this function and would
    // recurse without end.
    if (!figure.CFigure::HitTest(pagePoint, layerTest))
        return nullptr;
    const CDPoint local = figure.PageToLocal(pagePoint);
    const CDPoint far = figure.HandleRecordPoint(4);
    if (local.x > 0 && local.x < far.x && local.y > 0 && local.y < far.y)
        return &figure;
    const int edges[4][2] = {{0, 2}, {2, 4}, {4, 6}, {6, 0}};
    for (const auto& edge : edges) {
        if (figure.IsNearSegment(local, figure.HandleRecordPoint(edge[0]),
                                 figure.HandleRecordPoint(edge[1])))
            return &figure;
    }
    return nullptr;
}

BOOL HitPictureHandle(CFigure& figure, CDPoint pagePoint, HandleHit& hit, BOOL setActive)
{
    // The active handle is cleared even if the search fails or setActive is FALSE.
    figure.SetActiveHandle(-1);
    const CDPoint local = figure.PageToLocal(pagePoint);
    const int x = TruncateToInt(local.x);
    const int y = TruncateToInt(local.y);
    const CDrawContext* context = figure.GetContext();
    const int tool = context ? context->GetToolCode() : FigureToolCode::Select;
    if (tool != FigureToolCode::Select && tool != FigureToolCode::Stamp)
        return FALSE;
    const bool sizeLocked = figure.GetLockWidth() || figure.GetLockHeight();
    if ((figure.GetLockAspect() && sizeLocked) || (figure.GetLockWidth() && figure.GetLockHeight()))
        return FALSE;
    const HandleRecords handles = figure.GetHandles();
    for (int i = 0; i < kHandleCount && i < static_cast<int>(handles.size()); ++i) {
        const HandlePoint& handle = handles[static_cast<std::size_t>(i)];
        // The first unused record ends the list; where handles overlap, the lowest free index
        // wins.
        if (handle.InUse == 0)
            break;
        if (!IsUnderHandle(handle, x, y) || !IsHandleFree(figure, i))
            continue;
        if (setActive)
            figure.SetActiveHandle(i);
        hit.index = i;
        hit.kind = HandleHitKind::Size;
        return TRUE;
    }
    return FALSE;
}
