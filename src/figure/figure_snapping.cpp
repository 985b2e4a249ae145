// Where a dragged point lands on a figure's outline, and the small queries on a figure's
// placement: nearness to its bounds, its pin on the page, congruence and its drawing order.

#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <memory>
#include <optional>

namespace {

// SnapToFigure reads handles 0, 2, 4 and 6 as corners and refuses a figure with fewer handles than
// this.
constexpr int kHandleCount = 8;
constexpr double kCongruenceTolerance = 0.001;

double Square(double value)
{
    return value * value;
}

struct SnapCandidate {
    CDPoint point;
    double distance = 0;
};

} // namespace

// The search runs in local coordinates, where each side holds one coordinate constant, and only
// the winner is converted back to the page. A FALSE return leaves out untouched.
BOOL CFigure::SnapToFigure(CDPoint pagePoint, CDPoint& out)
{
    if (!IsNearBounds(pagePoint) || m_HandleCount < kHandleCount)
        return FALSE;
    const CDPoint q = PageToLocal(pagePoint);
    const auto record = [this](int i) {
        const HandlePoint handle = GetHandles()[static_cast<std::size_t>(i)];
        return CDPoint(handle.x, handle.y);
    };
    // The four sides, the first and third of constant x.
    const int sides[4][2] = {{0, 2}, {2, 4}, {4, 6}, {6, 0}};
    std::optional<SnapCandidate> best;
    for (int i = 0; i < 4; ++i) {
        const CDPoint a = record(sides[i][0]);
        const CDPoint b = record(sides[i][1]);
        const bool constantX = i % 2 == 0;
        // For a side from (0,0) to (0,2) and q at (3,1), the foot is (0,1) at squared distance 9.
        // For q at (3,6) the foot (0,6) falls off the side, so the end (0,2) is offered at 25
        // rather than (0,0) at 45.
        const CDPoint foot = constantX ? CDPoint(a.x, q.y) : CDPoint(q.x, a.y);
        std::optional<SnapCandidate> candidate;
        if (IsNearSegment(foot, a, b)) {
            candidate = SnapCandidate{foot, constantX ? Square(q.x - a.x) : Square(q.y - a.y)};
        } else {
            const double toA = SquaredDistance(q, a);
            const double toB = SquaredDistance(q, b);
            if (toA > toB)
                candidate = SnapCandidate{b, toB};
            else if (toA < toB || !best)
                candidate = SnapCandidate{a, toA}; // equal ends offer a only on the first side
        }
        // The strict comparison lets the earlier side win a tie.
        if (candidate && (!best || candidate->distance < best->distance))
            best = candidate;
    }
    // The first side yields a candidate in every branch, so best holds a value here.
    out = LocalToPage(best->point);
    return TRUE;
}

// Turns the screen tolerance into a margin in page units: tolerance 4, zoom 2, scale 10 and 100
// pixels per unit give 4 / 2 * 10 / 100 = 0.2. Without a context or drawing, or with a zero
// divisor, the margin stays 0 and the bare bounds decide.
BOOL CFigure::IsNearBounds(CDPoint pagePoint)
{
    double margin = 0.0;
    if (m_pContext && m_pContext->GetDrawing() && m_pContext->GetZoom() != 0.0 &&
        m_pContext->GetPixelsPerUnitX() != 0.0)
        margin = m_pContext->GetDrawing()->GetScreenTolerance() / m_pContext->GetZoom() *
                 m_pContext->GetDrawingScale() / m_pContext->GetPixelsPerUnitX();
    const CDPoint& min = GetBoundsMin();
    const CDPoint& max = GetBoundsMax();
    return min.x - margin <= pagePoint.x && pagePoint.x <= max.x + margin &&
           min.y - margin <= pagePoint.y && pagePoint.y <= max.y + margin;
}

CDPoint CFigure::GetPinInPage(CDPoint& out)
{
    out = LocalToPage(CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
    return out;
}

// Corners are compared in page coordinates, so two figures of equal size at different places on
// the page do not match.
BOOL CFigure::IsCongruentWith(CFigure& other)
{
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    if (CompareWithTolerance(w, other.Width.GetValue(), kCongruenceTolerance) != 0 ||
        CompareWithTolerance(h, other.Height.GetValue(), kCongruenceTolerance) != 0)
        return FALSE;
    for (const CDPoint local : {CDPoint(0, 0), CDPoint(w, 0), CDPoint(w, h)}) {
        const CDPoint mine = LocalToPage(local);
        const CDPoint theirs = other.LocalToPage(local);
        if (CompareWithTolerance(mine.x, theirs.x, kCongruenceTolerance) != 0 ||
            CompareWithTolerance(mine.y, theirs.y, kCongruenceTolerance) != 0)
            return FALSE;
    }
    return TRUE;
}

int CFigure::GetZOrderIndex() const
{
    const auto* parent = dynamic_cast<const CGroupFigure*>(m_pParent);
    return parent ? parent->IndexOf(this) : -1;
}

void CFigure::SetZOrderIndex(int index)
{
    auto* parent = dynamic_cast<CGroupFigure*>(m_pParent);
    const int current = parent ? parent->IndexOf(this) : -1;
    // A negative index must stop here, before the cast to std::size_t would turn it into a huge
    // position.
    if (current < 0 || index < 0)
        return;
    // The index counts positions after the removal: moving A to 2 in A, B, C leaves B, C and then
    // inserts A behind them. Between the two calls self is the owner of the figure.
    std::unique_ptr<CFigure> self = parent->TakeChild(static_cast<std::size_t>(current));
    parent->InsertChild(static_cast<std::size_t>(index), std::move(self));
}
