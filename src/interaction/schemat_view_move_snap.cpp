// Moving figures snaps the figures, not the pointer: their corners, side middles, centres, guide
// positions and line ends are offered to the snap search and the best correction moves them all.

#include "figure/figure.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cmath>

namespace {

CDPoint operator-(CDPoint a, CDPoint b)
{
    return CDPoint(a.x - b.x, a.y - b.y);
}

/// The active handle of a 1-D figure whose begin (or end) stays glued during a move.
constexpr int kBeginStays = -2;
constexpr int kEndStays = -3;

/// One group of snap candidates: the strongest snap wins, then the shortest.
class SnapGroup {
public:
    explicit SnapGroup(CSchematView& view) : m_View(view) {}

    // A weaker snap is dropped, a stronger one starts the comparison afresh, and among equals the
    // shorter wins. Strength 1 at distance 4 is taken, strength 1 at distance 2 replaces it,
    // strength 2 at distance 9 replaces that, and from then on strength 1 is ignored. On equal
    // distances the earlier candidate stays.
    void Offer(CDPoint candidate)
    {
        // FindGlueTarget moves the point it is given, so it gets a copy, and the difference is the
        // correction.
        CDPoint snapped = candidate;
        const int strength = m_View.FindGlueTarget(snapped);
        if (strength < m_nRequired)
            return;
        if (strength > m_nRequired) {
            m_nRequired = strength;
            m_bHasBest = false;
        }
        const CDPoint correction = snapped - candidate;
        const double distance = std::hypot(correction.x, correction.y);
        if (!m_bHasBest || distance < m_dBest) {
            m_bHasBest = true;
            m_dBest = distance;
            m_Correction = correction;
            m_bTaken = true;
        }
    }
    /// Whether any candidate has been taken so far.
    bool Taken() const { return m_bTaken; }
    // The best distance is kept. After a corner of strength 1 at distance 4, a middle of strength
    // 2 must also be nearer than 4, while one of strength 3 wins at any distance.
    void RaiseRequired() { ++m_nRequired; }
    int Required() const { return m_nRequired; }
    CDPoint Correction() const { return m_Correction; }

private:
    CSchematView& m_View;
    // Starting at 1 means that strength 0 is never taken.
    int m_nRequired = 1;
    bool m_bHasBest = false; // a candidate of the required strength has been measured
    double m_dBest = 0.0;
    CDPoint m_Correction;
    bool m_bTaken = false;
};

/// The centre of a figure's box: x of handle point 3, y of handle point 1.
CDPoint BoxCentre(CFigure* figure)
{
    return CDPoint(figure->HandleRecordPoint(3).x, figure->HandleRecordPoint(1).y);
}

} // namespace

// Corners come first. Once one has snapped, the side middles and the centre need a higher strength
// to replace it. The result is a correction for the whole box, zero if nothing snapped.
CDPoint CSchematView::SnapBoxPoints(double x1, double y1, double x2, double y2)
{
    SnapGroup group(*this);
    for (const CDPoint corner :
         {CDPoint(x1, y1), CDPoint(x1, y2), CDPoint(x2, y2), CDPoint(x2, y1)})
        group.Offer(corner);
    if (group.Taken())
        group.RaiseRequired();
    const double xm = (x1 + x2) / 2;
    const double ym = (y1 + y2) / 2;
    for (const CDPoint middle :
         {CDPoint(x1, ym), CDPoint(x2, ym), CDPoint(xm, y1), CDPoint(xm, y2), CDPoint(xm, ym)})
        group.Offer(middle);
    return group.Correction();
}

CDPoint CSchematView::SnapFigurePoints(const std::vector<CFigure*>& figures, CDPoint step,
                                       BOOL bDrop)
{
    SnapGroup corners(*this);
    SnapGroup middles(*this);
    CFigure* shown = m_pShownFigure;
    for (CFigure* figure : figures) {
        if (!figure)
            continue;
        const bool guide = figure->GetType() == FigureType::Guide;
        // A moving guide is offered by its handle point 0 alone. When dropped, it goes through the
        // branches for ordinary figures, but its middles are never offered.
        if (guide && !bDrop) {
            corners.Offer(figure->LocalToPage(figure->HandleRecordPoint(0)) + step);
        } else if (figure->Is2D()) {
            for (int i : {0, 2, 4, 6})
                corners.Offer(figure->LocalToPage(figure->HandleRecordPoint(i)) + step);
        } else {
            const CDPoint begin(figure->BeginX().GetValue(), figure->BeginY().GetValue());
            const CDPoint end(figure->EndX().GetValue(), figure->EndY().GetValue());
            // The ends of a 1-D figure are converted by the shown figure, not by the figure
            // itself, unlike the handle points.
            auto toPage = [&](CDPoint p) { return shown ? shown->LocalToPage(p) : p; };
            const int stays = figure->GetActiveHandle();
            // An end that stays glued does not follow the move, so its snaps must not steer it. A
            // drop places both ends, so both are offered.
            if (bDrop || stays != kBeginStays)
                corners.Offer(toPage(begin) + step);
            if (bDrop || stays != kEndStays)
                corners.Offer(toPage(end) + step);
        }
        if (!guide && !figure->IsRouted()) {
            for (int i : {1, 3, 5, 7})
                middles.Offer(figure->LocalToPage(figure->HandleRecordPoint(i)) + step);
            middles.Offer(figure->LocalToPage(BoxCentre(figure)) + step);
        }
    }
    // Corners win a tie: at strength 2 each the corner correction is used, and middles need 3 to
    // beat it. If neither group took anything, this returns the zero correction.
    if (!corners.Taken() || middles.Required() > corners.Required())
        return middles.Correction();
    return corners.Correction();
}

CDPoint CSchematView::SnapMoveStep()
{
    m_ptCurrent = m_ptCurrentRaw;
    // The offset is the press point minus the last snapped position, so this is the step since the
    // last move, not since the press. Pressed at 100 and last snapped to 120, the offset is -20,
    // and a pointer at 127 gives 7. A correction of 3 makes the step 10, the position 130 and the
    // offset -30.
    CDPoint p = m_ptCurrent + m_ptMoveOffset - m_ptPress;
    if (IsSnapActive()) {
        CDPoint correction;
        // With more than five boxes only the outline of the drag box is offered, which keeps the
        // number of snap searches per move fixed.
        if (m_nBoxCount > 5) {
            correction = SnapBoxPoints(m_rcDragBox.left + p.x, m_rcDragBox.top + p.y,
                                       m_rcDragBox.right + p.x, m_rcDragBox.bottom + p.y);
        } else {
            std::vector<CFigure*> figures;
            figures.reserve(m_MoveList.size());
            for (const auto& record : m_MoveList)
                figures.push_back(record ? record->figure : nullptr);
            correction = SnapFigurePoints(figures, p, FALSE);
        }
        p = p + correction;
        m_ptCurrent = m_ptCurrent + correction;
    }
    // Shift keeps the move on the longer axis, horizontal on a tie. The other axis gets the old
    // offset, which takes back what was moved there: with offset (-5, -8) and the pointer now (20,
    // 9) from the press, the step is (15, -8). The step must be computed before the offset is
    // overwritten.
    if ((m_nMouseFlags & MK_SHIFT) != 0) {
        const double dx = std::fabs(m_ptCurrent.x - m_ptPress.x);
        const double dy = std::fabs(m_ptCurrent.y - m_ptPress.y);
        if (dy <= dx) {
            p = CDPoint(m_ptCurrent.x + m_ptMoveOffset.x - m_ptPress.x, m_ptMoveOffset.y);
            m_ptMoveOffset = CDPoint(m_ptPress.x - m_ptCurrent.x, 0.0);
        } else {
            p = CDPoint(m_ptMoveOffset.x, m_ptCurrent.y + m_ptMoveOffset.y - m_ptPress.y);
            m_ptMoveOffset = CDPoint(0.0, m_ptPress.y - m_ptCurrent.y);
        }
    } else {
        m_ptMoveOffset = m_ptPress - m_ptCurrent;
    }
    return p;
}

CDPoint CSchematView::SnapTextBlockStep()
{
    m_ptCurrent = m_ptCurrentRaw;
    CDPoint p = m_ptCurrent + m_ptMoveOffset - m_ptPress;
    if (IsSnapActive()) {
        CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
        if (!block)
            return p;
        SnapGroup group(*this);
        const auto& handles = block->GetHandles();
        auto offer = [&](int i) {
            const HandlePoint& h = handles[static_cast<std::size_t>(i)];
            group.Offer(block->TextToPage(CDPoint(h.x, h.y)) + p);
        };
        for (int i : {0, 2, 4, 6})
            offer(i);
        // This is the rule of SnapBoxPoints, applied to the handles of the text block: middles and
        // centre must be stronger than a snapped corner.
        if (group.Taken())
            group.RaiseRequired();
        for (int i : {1, 3, 5, 7})
            offer(i);
        group.Offer(block->TextToPage(CDPoint(handles[3].x, handles[1].y)) + p);
        p = p + group.Correction();
        m_ptCurrent = m_ptCurrent + group.Correction();
    }
    m_ptMoveOffset = m_ptPress - m_ptCurrent;
    return p;
}

CDPoint CSchematView::SnapDropStep(const std::vector<CFigure*>& figures)
{
    m_ptCurrent = m_ptCurrentRaw;
    // A drop keeps no offset: the step runs from m_ptPrevious, which is only read here.
    CDPoint p = m_ptCurrent - m_ptPrevious;
    if (IsSnapActive()) {
        CDPoint correction;
        if (m_nBoxCount > 5)
            correction = SnapBoxPoints(m_rcDragBox.left + p.x, m_rcDragBox.top + p.y,
                                       m_rcDragBox.right + p.x, m_rcDragBox.bottom + p.y);
        else
            correction = SnapFigurePoints(figures, p, TRUE);
        p = p + correction;
        m_ptCurrent = m_ptCurrent + correction;
    }
    return p;
}

CDPoint CSchematView::SnapBoxAt(CDPoint centre, int width, int height)
{
    if (!IsSnapActive())
        return CDPoint();
    // The halves are whole numbers: a width of 25 gives 12, so the box tested is 24 wide. Only the
    // correction is returned; m_ptCurrent is left for the caller to adjust.
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    return SnapBoxPoints(centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth,
                         centre.y + halfHeight);
}
