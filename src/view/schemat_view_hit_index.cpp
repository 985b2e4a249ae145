// Hit tests on a page of many figures: a press, a move or the cursor asks only the members
// whose hit areas lie near the pointer, found through a grid kept by the view.

#include "figure/figure_spatial_index.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

/// Below this many members asking each one is as quick as looking them up.
constexpr std::size_t kIndexedGroupSize = 64;
/// The widest hit tolerance of a figure's hit tests, in device pixels (the frame's is 3).
constexpr double kHitPixels = 10.0;

} // namespace

std::vector<CFigure*> CSchematView::MembersNear(CDPoint point)
{
    std::vector<CFigure*> near;
    if (!m_pShownFigure || !m_pContext)
        return near;
    BindShownFigure(); // every member measures its tolerance in this view's context
    const auto members = m_pShownFigure->GetChildren();
    // Inside an area context every figure counts as hit.
    if (members.size() >= kIndexedGroupSize && m_pContext->GetLimitRect().IsEmpty()) {
        if (!m_pHitIndex)
            m_pHitIndex = std::make_shared<CFigureSpatialIndex>(SpatialIndexUse::Hits);
        // A figure is hit within its bounds grown by whole units, at least one, or within its
        // frame's 3 pixels: one unit more keeps rounding on the safe side.
        const double reach = std::max({std::fabs(m_pContext->DeviceToDocX(kHitPixels)),
                                       std::fabs(m_pContext->DeviceToDocY(kHitPixels)), 1.0}) +
                             1.0;
        const CDRect area(point.x - reach, point.y - reach, point.x + reach, point.y + reach);
        if (m_pHitIndex->Query(m_pShownFigure, members, CGroupFigure::GetMemberListEpoch(), area,
                               m_HitCandidates)) {
            near.reserve(m_HitCandidates.size());
            for (const std::uint32_t index : m_HitCandidates)
                near.push_back(members[index].get());
            return near;
        }
    }
    near.reserve(members.size());
    for (const auto& member : members)
        near.push_back(member.get());
    return near;
}

std::vector<CFigure*> CSchematView::MembersInDrawingOrder(const std::vector<CFigure*>& figures)
{
    std::vector<CFigure*> ordered;
    if (!m_pShownFigure)
        return ordered;
    const auto members = m_pShownFigure->GetChildren();
    if (members.size() < kIndexedGroupSize || figures.size() * 8 > members.size()) {
        // Few members or many figures: one walk over the members.
        const std::unordered_set<const CFigure*> chosen(figures.begin(), figures.end());
        for (const auto& member : members) {
            if (chosen.contains(member.get()))
                ordered.push_back(member.get());
        }
        return ordered;
    }
    if (!m_pHitIndex)
        m_pHitIndex = std::make_shared<CFigureSpatialIndex>(SpatialIndexUse::Hits);
    std::vector<std::pair<long, CFigure*>> found;
    found.reserve(figures.size());
    for (CFigure* figure : figures) {
        const long index = m_pHitIndex->FindMember(m_pShownFigure, members,
                                                   CGroupFigure::GetMemberListEpoch(), figure);
        if (index >= 0)
            found.emplace_back(index, figure);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    ordered.reserve(found.size());
    for (const auto& [index, figure] : found)
        ordered.push_back(figure);
    return ordered;
}
