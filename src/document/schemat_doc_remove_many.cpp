// Removing many figures of one group: each figure is detached in turn as RemoveFigure detaches
// it, and all leave the group's list and the views' selections in one pass, so that removing
// a tenth of a long list does not move the list once per figure.

#include "document/drawing_view_link.h"
#include "document/member_positions.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"

#include <algorithm>

void CSchematDoc::DetachFigure(CFigure& figure, CGroupFigure& /*parent*/, BOOL unlinked)
{
    CollectWindowsOfFigure(&figure);
    CloseCollectedWindows();
    if (m_figureBatchDepth > 0)
        RefreshBatchedGroupsWithin(figure);
    figure.ReleaseId();
    // A figure unlinked just before has no cell left in the page's links and no glue: a second
    // walk would only look each cell up again.
    if (!unlinked)
        figure.Unlink(FALSE);
    // Work the figure's last changes left for the page's pass is dropped: taken out, it keeps
    // the state it has (a connector its route, which it cannot find again without its targets),
    // so that undo puts it back as it was.
    figure.ClearStateFlags(~DWORD{0});
    if (CPage* page = figure.GetPage())
        page->SetExtentPending(TRUE);
    figure.Invalidate();
}

std::vector<std::unique_ptr<CFigure>>
CSchematDoc::TakeDetachedFigures(std::span<CFigure* const> figures, CGroupFigure& parent)
{
    std::vector<std::unique_ptr<CFigure>> handed(figures.size());
    // The list positions, ascending, each with the figure's place in the given order.
    std::vector<std::pair<int, std::size_t>> positions;
    positions.reserve(figures.size());
    const CPointerMap<CFigure, int> found = FindMemberPositions(parent, figures);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const int index = FoundMemberPosition(found, parent, figures[i]);
        if (index >= 0)
            positions.emplace_back(index, i);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    positions.end());
    std::vector<int> indexes(positions.size());
    std::transform(positions.begin(), positions.end(), indexes.begin(),
                   [](const auto& position) { return position.first; });
    std::vector<std::unique_ptr<CFigure>> taken = parent.TakeChildren(indexes);
    for (std::size_t i = 0; i < taken.size(); ++i)
        handed[positions[i].second] = std::move(taken[i]);
    if (m_figureBatchDepth > 0)
        NoteBatchedGroup(parent);
    else
        parent.Refresh();
    for (CDrawingViewLink* view : m_drawingViews) {
        if (!view->GetShownFigure())
            continue;
        view->ClearSelectionCopy();
        view->DeselectFigures(figures);
    }
    return handed;
}

void CSchematDoc::DeselectFiguresInAllViews(std::span<CFigure* const> figures)
{
    for (CDrawingViewLink* view : m_drawingViews)
        view->DeselectFigures(figures);
}
