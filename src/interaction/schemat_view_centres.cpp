// Points that stand for a list of figures (the pivot of a turn, the centre of a flip or of a
// zoom) and the scroll that brings a device point or rectangle into view.

#include "figure/figure.h"
#include "view/draw_context.h"
#include "interaction/grid_step.h"
#include "view/schemat_view.h"

#include <cmath>

namespace {

bool IsGuide(CFigure& figure)
{
    return figure.GetType() == FigureType::Guide;
}

/// The mean of the points, (0, 0) for none.
class PointMean {
public:
    void Add(CDPoint point)
    {
        m_Sum.x += point.x;
        m_Sum.y += point.y;
        ++m_Count;
    }
    bool IsEmpty() const { return m_Count == 0; }
    CDPoint Get() const
    {
        // Avoids a division by zero. Callers that must tell an empty list from a mean at the
        // origin ask IsEmpty first.
        if (m_Count == 0)
            return CDPoint();
        return CDPoint(m_Sum.x / m_Count, m_Sum.y / m_Count);
    }

private:
    CDPoint m_Sum;
    int m_Count = 0;
};

/// The middle of the figure's bounds (document units).
CDPoint BoundsCentre(CFigure& figure)
{
    CDPoint min;
    CDPoint max;
    // If GetBounds reports no result, the separate minimum and maximum are used instead.
    if (!figure.GetBounds(min, max)) {
        min = figure.GetBoundsMin();
        max = figure.GetBoundsMax();
    }
    return CDPoint((min.x + max.x) / 2.0, (min.y + max.y) / 2.0);
}

/// The pin of a figure in its parent's coordinates; for a selected group whose member shows its
/// handles, that member's pin carried out of the group.
CDPoint PinOf(const CSchematView& view, CFigure& figure)
{
    CFigure* active = view.GetActiveFigure(&figure);
    if (active && active != &figure) {
        const CDPoint local(active->OriginX.GetValue(), active->OriginY.GetValue());
        // The member's origin is in the group's coordinates, so the group carries it out to its
        // own parent. That makes it comparable with the pins of ungrouped figures.
        return figure.LocalToParent(FigureTransform{}, local);
    }
    return CDPoint(figure.OriginX.GetValue(), figure.OriginY.GetValue());
}

} // namespace

CDPoint CSchematView::GetSelectionPinCenter(const std::vector<CFigure*>& figures) const
{
    PointMean mean;
    // Figures that follow their glue targets do not count, since IsFreeOfTargets is asked against
    // the same list. If none is left, the result is (0, 0).
    for (CFigure* figure : figures) {
        if (!figure || IsGuide(*figure) || figure->IsLayerBlocked(3) ||
            !figure->IsFreeOfTargets(figures))
            continue;
        mean.Add(PinOf(*this, *figure));
    }
    return mean.Get();
}

CDPoint CSchematView::GetRotationCenter(const std::vector<CFigure*>& figures) const
{
    PointMean mean;
    // Unlike the pin centre above, this leaves out figures locked against rotation and does not
    // ask about glue targets.
    for (CFigure* figure : figures) {
        if (!figure || IsGuide(*figure) || figure->IsLayerBlocked(3) ||
            figure->IsLocked(LockCode::Rotate))
            continue;
        mean.Add(PinOf(*this, *figure));
    }
    return mean.Get();
}

BOOL CSchematView::GetFiguresCenter(const std::vector<CFigure*>& figures, CDPoint& centre) const
{
    PointMean mean;
    for (CFigure* figure : figures) {
        if (!figure || IsGuide(*figure) || figure->IsLayerBlocked(3))
            continue;
        mean.Add(BoundsCentre(*figure));
    }
    // The caller's centre is left untouched when no figure counts.
    if (mean.IsEmpty())
        return FALSE;
    centre = mean.Get();
    return TRUE;
}

CDPoint CSchematView::GetZoomCenter(const std::vector<CFigure*>& figures) const
{
    PointMean mean;
    for (CFigure* figure : figures) {
        if (!figure || IsGuide(*figure) || figure->IsLayerBlocked(3))
            continue;
        CFigure* active = GetActiveFigure(figure);
        // A group with an active member is represented by that member's bounds, so the zoom
        // centres on the part being worked on.
        mean.Add(BoundsCentre(active ? *active : *figure));
    }
    if (!mean.IsEmpty())
        return mean.Get();
    // The document point under the client centre, in whole units at every step.
    RECT client{};
    GetClientRect(&client);
    const CDPoint offset = m_pContext->GetScrollOffset();
    const CDPoint origin = m_pContext->GetOrigin();
    const CDPoint area = m_pContext->GetAreaOrigin();
    const double scale = UsableDrawingScale(m_pContext->GetDrawingScale());
    // Reverses the mapping to the screen: scroll and origin come off, pixels become units, then
    // the scale and the area origin are applied. Pixel 400 with no offsets, 0.4 pixels per unit,
    // zoom 1 and scale 2 gives 1000 and then 2000. A zero factor gives 0 instead of a division by
    // zero.
    const auto axis = [&](double centre, double scroll, double from, double perUnit,
                          double areaOrigin) {
        double v = std::trunc(centre - scroll - from);
        const double units = perUnit * m_dSavedContextZoom;
        v = units != 0.0 ? std::trunc(v / units) : 0.0;
        v = std::trunc(v * scale);
        return std::trunc(v + areaOrigin);
    };
    const double cx = (client.left + client.right) / 2;
    const double cy = (client.top + client.bottom) / 2;
    return CDPoint(axis(cx, offset.x, origin.x, m_pContext->GetPixelsPerUnitX(), area.x),
                   axis(cy, offset.y, origin.y, m_pContext->GetPixelsPerUnitY(), area.y));
}

BOOL CSchematView::EnsureVisible(POINT& pt, const RECT* rc) const
{
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // Returns the scroll for one axis, 0 when the point is inside. A rectangle smaller than the
    // client is brought in with a margin of 4 pixels; otherwise the point goes to the middle. At
    // width 800, a point at 850 in a rectangle from 820 to 870 gives 74, and without a rectangle
    // 450.
    const auto axis = [](int v, int size, const LONG* low, const LONG* high) -> int {
        const bool fits = low && high && *high - *low < size;
        if (v < 0)
            return fits ? *low - 4 : v - size / 2;
        if (v > size)
            return fits ? *high - size + 4 : v - size / 2;
        return 0;
    };
    const int dx = axis(pt.x, w, rc ? &rc->left : nullptr, rc ? &rc->right : nullptr);
    const int dy = axis(pt.y, h, rc ? &rc->top : nullptr, rc ? &rc->bottom : nullptr);
    const CDPoint origin = m_pContext->GetOrigin();
    // The point is overwritten with the scroll less the origin even when nothing has to move, so
    // the return value tells whether to use it.
    pt.x = static_cast<LONG>(std::trunc(dx - origin.x));
    pt.y = static_cast<LONG>(std::trunc(dy - origin.y));
    return dx != 0 || dy != 0 ? TRUE : FALSE;
}
