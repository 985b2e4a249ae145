// Text block drags: the figure hands the turn (mode 2), the move (mode 4) and the side-handle
// resize (mode 7) of its text block to the block, which keeps the tracked state and writes it
// back, with undo, when the drag ends.

#include "geometry/figure/geometry_figure.h"
#include "text/text_block.h"

namespace {

constexpr int kTrackTextTurn = 2;
constexpr int kTrackTextMove = 4;
constexpr int kTrackTextResize = 7;

bool IsTextMode(int mode)
{
    return mode == kTrackTextTurn || mode == kTrackTextMove || mode == kTrackTextResize;
}

} // namespace

void CGeometryFigure::BeginTracking(CFigureList* dragList)
{
    CFigure::BeginTracking(dragList);
    if (IsTextMode(m_TrackMode))
        OwnText().BeginTrack();
}

void CGeometryFigure::ApplyTracking(CDPoint point, BOOL alternate)
{
    if (!IsTextMode(m_TrackMode)) {
        CFigure::ApplyTracking(point, alternate);
        return;
    }
    if (m_TrackMode == kTrackTextTurn) {
        // The turn's step is the angle in x.
        const double angle = point.x;
        OwnText().Track(&angle);
        return;
    }
    OwnText().Track(&point);
}

BOOL CGeometryFigure::EndTracking(int flags)
{
    if (IsTextMode(m_TrackMode))
        OwnText().EndTrack();
    return CFigure::EndTracking(flags);
}
