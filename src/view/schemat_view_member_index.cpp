// Repainting a change on a page of many figures: only the members whose display rectangles
// meet the change rectangle are asked to draw, found through a grid kept by the view.

#include "figure/figure_spatial_index.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"
#include "view/view_display.h"

namespace {

/// Below this many members asking each one is as quick as looking them up.
constexpr std::size_t kIndexedGroupSize = 64;

} // namespace

bool CSchematView::DrawMembersMeetingChange(CGroupFigure& group)
{
    const auto members = group.GetChildren();
    if (members.size() < kIndexedGroupSize)
        return false;
    CDRect change = m_pContext->GetChangeRect();
    if (change.IsEmpty())
        return false; // the members draw nothing; each says so itself
    // A change over the whole page (a full repaint) meets about every member: each one's own
    // test is quicker than looking through the whole grid.
    CDRect page = m_pContext->DeviceToDocRect(GetPageRect());
    page.NormalizeRect();
    change.NormalizeRect();
    if (change.left <= page.left && change.top <= page.top && change.right >= page.right &&
        change.bottom >= page.bottom)
        return false;
    if (!m_pMemberIndex)
        m_pMemberIndex = std::make_shared<CFigureSpatialIndex>();
    if (!m_pMemberIndex->Query(&group, members, CGroupFigure::GetMemberListEpoch(), change,
                               m_MembersToDraw))
        return false;
    view_display::DrawFigures(members, m_MembersToDraw);
    return true;
}

bool CSchematView::MembersShowingPoints(CGroupFigure& group, const std::vector<std::uint32_t>*& out)
{
    const auto members = group.GetChildren();
    if (members.size() < kIndexedGroupSize)
        return false;
    if (!m_pMemberIndex)
        m_pMemberIndex = std::make_shared<CFigureSpatialIndex>();
    out =
        &m_pMemberIndex->MembersShowingPoints(&group, members, CGroupFigure::GetMemberListEpoch());
    return true;
}
