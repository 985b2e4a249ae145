// The text block of a group is its topmost member's: under the text tools the group shows that
// block's frame and handles and answers them, so that the group's text can be sized, turned and
// moved like a figure's own; the member tracks the block during the drag.

#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"

namespace {

// The codes of the press for a text block's handles.
constexpr int kTextRotationHit = 2;
constexpr int kTextHandleHit = 7;

} // namespace

BOOL CGroupFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive)
{
    const int tool = m_pContext ? m_pContext->GetToolCode() : FigureToolCode::Select;
    if (tool != FigureToolCode::TextBox)
        return CFigure::GetHandleAt(pagePoint, hit, ignored, setActive);
    if (setActive)
        SetActiveHandle(-1);
    CTextBlock* block = GetTextBlock(0);
    CFigure* host = GetTextHost();
    if (!block || !host || IsLayerBlocked(3))
        return FALSE;
    const int hostHandle = host->GetActiveHandle();
    HandleHit found;
    const BOOL hitHandle = block->HitTestHandles(pagePoint, found);
    host->SetActiveHandle(hostHandle); // the hit test marks the member; the group is pressed
    if (!hitHandle)
        return FALSE;
    // A member that is a bare text box answers its corners as its own box handles; for the
    // group they stay the text block's, since the group's box is not the member's.
    found.kind = found.index % 2 == 0 ? kTextRotationHit : kTextHandleHit;
    hit = found;
    if (setActive)
        SetActiveHandle(found.index);
    return TRUE;
}

void CGroupFigure::DrawMarks(std::span<const int> marks, int colour, int markKind)
{
    const int tool = m_pContext ? m_pContext->GetToolCode() : FigureToolCode::Select;
    CTextBlock* block = GetTextBlock(0);
    if ((tool != FigureToolCode::Text && tool != FigureToolCode::TextBox) || !block) {
        CFigure::DrawMarks(marks, colour, markKind);
        return;
    }
    if (!m_pContext || IsLayerBlocked(1) || GetTrackMode() != -1)
        return;
    block->DrawFrame();
    if (tool == FigureToolCode::TextBox)
        block->DrawHandles({}, 0, 0);
}
