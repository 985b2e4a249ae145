// The group's part of the updates that follow a change of its placement.

#include "figures/group_figure.h"
#include "figures/member_prefetch.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

constexpr int kTrackRotate = 0;
constexpr int kTrackMove = 3;
constexpr int kTrackMembers = 5;

} // namespace

// Members in order, a nested group walked where it stands; iterative, so that deeply nested
// groups cannot exhaust the stack.
void CGroupFigure::UpdateChildrenRecursive(bool measure)
{
    std::vector<std::pair<CGroupFigure*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [group, next] = stack.back();
        if (next >= group->m_Children.size()) {
            stack.pop_back();
            continue;
        }
        // The pass is bound by memory on large pages: the figures ahead are read ahead.
        const auto& members = group->m_Children;
        CMemberPrefetch::GeometryAhead(members, next);
        CFigure* child = members[next++].get();
        if (child->GetType() == FigureType::Group)
            stack.emplace_back(static_cast<CGroupFigure*>(child), 0); // `group` is not used again
        else {
            child->RecalcGeometry();
            if (measure)
                child->UpdateBounds();
        }
    }
}

void CGroupFigure::RotateAbout(double angle, CDPoint centre, const CFigureList* movedTogether)
{
    CFigure::RotateAbout(angle, centre, movedTogether);
    // The members' ends are recomputed in the turned frame.
    SetParentTransform(m_ParentTransform);
    UpdateGluedEnds();
}

void CGroupFigure::UpdateGluedEnds()
{
    for (const auto& child : m_Children)
        child->UpdateGluedEnds();
}

void CGroupFigure::BeginTracking(CFigureList* dragList)
{
    CFigure::BeginTracking(dragList);
    if (GetTrackMode() != kTrackMembers)
        return;
    for (const auto& child : m_Children) {
        child->SetTrackMode(kTrackMembers);
        child->BeginTracking(nullptr);
    }
}

BOOL CGroupFigure::EndTracking(int flags)
{
    const int mode = GetTrackMode();
    if (mode == kTrackRotate || mode == kTrackMove)
        UpdateGluedEnds();
    return CFigure::EndTracking(flags);
}

int CGroupFigure::ProcessChangeFlags()
{
    if ((m_ChangeFlags & ChangeBit::FlippedX) != 0)
        SetParentTransform(m_ParentTransform);
    if ((m_ChangeFlags & ChangeBit::FlippedY) != 0)
        SetParentTransform(m_ParentTransform);
    // The members are not processed from here: each changed member is in the change batch
    // itself, and the group's own geometry pass has already recomputed them.
    return CFigure::ProcessChangeFlags();
}

void CGroupFigure::DrawConnectionPointsOf(int colour, const CFigure* skip)
{
    if (IsTracked() || IsLayerBlocked(1))
        return;
    for (const auto& child : m_Children)
        child->DrawConnectionPointsOf(colour, skip);
    CFigure::DrawConnectionPointsOf(colour, skip);
}

void CGroupFigure::CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts)
{
    for (const auto& child : m_Children)
        child->CollectFonts(table, fonts);
}

void CGroupFigure::TranslateFontIds(CFontTable& table, const CFontTable& source)
{
    for (const auto& child : m_Children)
        child->TranslateFontIds(table, source);
}

void CGroupFigure::RenumberFontIds(const CIntToIntMap& map)
{
    for (const auto& child : m_Children)
        child->RenumberFontIds(map);
}
