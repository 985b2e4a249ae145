// The group's box and its members: fitting the box to the members, ungrouping, finishing an
// imported group, and the snapping of points to the members.

#include "core/numeric_conversion.h"
#include "figures/group_figure.h"
#include "figures/member_prefetch.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kMinBoxSide = 1.0;
// How far a member's display rectangle reaches beyond its bounds.
constexpr double kDisplayMargin = 2.0;
// The change bits a fitted group takes on: repaint, geometry, handles, transform, glue, pin,
// guide glue and placing the pin, and its formulas on its own parent.
constexpr DWORD kFittedBits =
    0x9E4C9 | ChangeBit::SizeOnParent | ChangeBit::PositionOnParent | ChangeBit::PlacePin;

void Widen(CDPoint& min, CDPoint& max, const CDPoint& lower, const CDPoint& upper)
{
    min.x = std::min(min.x, lower.x);
    min.y = std::min(min.y, lower.y);
    max.x = std::max(max.x, upper.x);
    max.y = std::max(max.y, upper.y);
}

// The group whose Invalidate has just brought its members' display rectangles up to date, so
// that its own GetDisplayRect, which CFigure::Invalidate calls, does not measure them again.
const CGroupFigure* g_pGroupMembersMeasured = nullptr;

// Whether the figure's Invalidate measures its display rectangle whole (a group's includes its
// members'): a figure placed in a context, other than a guide, which repaints its band only.
bool InvalidateMeasuresDisplayRect(CFigure& figure)
{
    if (!figure.GetContext() || figure.GetType() == FigureType::Guide)
        return false;
    const CDPoint& lower = figure.GetBoundsMin();
    const CDPoint& upper = figure.GetBoundsMax();
    return !(lower.x == 0.0 && lower.y == 0.0 && upper.x == 0.0 && upper.y == 0.0);
}

// The bounds of a member in whole units, normalised and grown by the display margin.
CDRect WholeUnitDisplayRect(CFigure& member)
{
    const CDPoint lower = member.GetBoundsMin();
    const CDPoint upper = member.GetBoundsMax();
    CDRect rect(RoundToInt(lower.x), RoundToInt(lower.y), RoundToInt(upper.x), RoundToInt(upper.y));
    rect.NormalizeRect();
    rect.left -= kDisplayMargin;
    rect.top -= kDisplayMargin;
    rect.right += kDisplayMargin;
    rect.bottom += kDisplayMargin;
    return rect;
}

double SquaredLayoutDistance(CDPoint a, CDPoint b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Moves a member by a vector of the group's local units; a 1-D member takes its ends and its
// route along.
void ShiftMember(CFigure& member, CDPoint shift)
{
    member.OriginX.SetValue(member.OriginX.GetValue() + shift.x);
    member.OriginY.SetValue(member.OriginY.GetValue() + shift.y);
    if (member.Is2D())
        return;
    for (CDoubleCell* x : {&member.BeginX(), &member.EndX()})
        x->SetValue(x->GetValue() + shift.x);
    for (CDoubleCell* y : {&member.BeginY(), &member.EndY()})
        y->SetValue(y->GetValue() + shift.y);
    // A guarded position formula takes its value again.
    for (CDoubleCell* origin : {&member.OriginX, &member.OriginY}) {
        if (origin->IsGuarded() && !origin->IsUncompiled())
            origin->ForceRecalc();
    }
    member.OffsetRoute(shift);
}

// The flip of an ungrouped member toggles when its group was flipped that way.
void ToggleFlip(CFigure& member, CBoolCell& flip)
{
    member.ClearCellFormula(&flip, TRUE);
    flip.SetByte(flip.GetByte() ? 0 : 1);
    if (CDrawContext* context = member.GetContext())
        context->CellChanged(&flip, &member);
    member.OnCellChanged(&flip);
}

} // namespace

// ---- The box

bool CGroupFigure::GetMemberBoxes(CDPoint& min, CDPoint& max)
{
    bool found = false;
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        CMemberPrefetch::Ahead(m_Children, i);
        const auto& child = m_Children[i];
        if (IsGuide(*child))
            continue;
        CDPoint lower;
        CDPoint upper;
        child->GetBoxCornerBounds(FigureTransform(), lower, upper);
        if (!found) {
            min = lower;
            max = upper;
            found = true;
            continue;
        }
        Widen(min, max, lower, upper);
    }
    return found;
}

void CGroupFigure::FitToContents()
{
    CDPoint min;
    CDPoint max;
    if (!GetMemberBoxes(min, max))
        return; // nothing to fit the box to: it stays as it is
    Width.SetValue(std::max(max.x - min.x, kMinBoxSide));
    Height.SetValue(std::max(max.y - min.y, kMinBoxSide));
    LocPinX.MakeScaled(&Width, 0.5);
    LocPinY.MakeScaled(&Height, 0.5);
    RecalcScaledPin();
    SetBoundsBox(min, max);
    ResetHandleRecords();
    // The group's own change bits only, not its members'.
    CFigure::ClearStateFlags(ChangeBit::SizeChanged);
    CFigure::AddChangeFlags(kFittedBits);
}

// The box corner moves to `min` of the local units; the pin keeps its place in the box, and
// the members are shifted back so that nothing moves on the page.
void CGroupFigure::SetBoundsBox(CDPoint min, CDPoint /*max*/)
{
    const CDPoint pin(LocPinX.GetValue(), LocPinY.GetValue());
    const CDPoint origin = LocalToParent(FigureTransform(), min + pin); // the placement as it was
    OriginX.SetValue(origin.x);
    OriginY.SetValue(origin.y);
    UpdateNegLocPin();
    const CDPoint shift(-min.x, -min.y);
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        CMemberPrefetch::Ahead(m_Children, i);
        ShiftMember(*m_Children[i], shift);
    }
    SetParentTransform(m_ParentTransform);
}

void CGroupFigure::GetDisplayRect()
{
    if (g_pGroupMembersMeasured != this) {
        for (const auto& child : m_Children)
            child->GetDisplayRect();
    }
    CFigure::GetDisplayRect();
}

bool CGroupFigure::InvalidateMeasuresOwnRect(CFigure& figure)
{
    return InvalidateMeasuresDisplayRect(figure);
}

void CGroupFigure::InvalidateMember(CFigure& member, bool measured)
{
    if (measured && !InvalidateMeasuresDisplayRect(member))
        member.GetDisplayRect();
    member.Invalidate();
}

void CGroupFigure::InvalidateOwnArea(bool membersMeasured)
{
    const CGroupFigure* const outer = g_pGroupMembersMeasured;
    g_pGroupMembersMeasured = membersMeasured ? this : nullptr;
    CFigure::Invalidate();
    g_pGroupMembersMeasured = outer;
}

void CGroupFigure::FinishMemberInvalidate(const std::vector<std::size_t>& deferred)
{
    const bool measured = InvalidateMeasuresDisplayRect(*this);
    for (const std::size_t i : deferred) {
        CFigure& child = *m_Children[i];
        if (measured)
            child.GetDisplayRect();
        child.Invalidate();
    }
    InvalidateOwnArea(measured);
}

void CGroupFigure::Invalidate()
{
    // The group's area takes in its members' display rectangles, each measured once: by the
    // member's own Invalidate where that measures it, else before it.
    const bool measured = InvalidateMeasuresDisplayRect(*this);
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        CMemberPrefetch::Ahead(m_Children, i);
        InvalidateMember(*m_Children[i], measured);
    }
    InvalidateOwnArea(measured);
}

void CGroupFigure::SaveOleState(CSchematDoc* document)
{
    for (const auto& child : m_Children)
        child->SaveOleState(document);
}

void CGroupFigure::LoadOleState(CSchematDoc* document)
{
    for (const auto& child : m_Children)
        child->LoadOleState(document);
}

CFigure* CGroupFigure::FindByOleItem(CSchmCntrItem* item)
{
    for (const auto& child : m_Children) {
        if (CFigure* found = child->FindByOleItem(item))
            return found;
    }
    return nullptr;
}

// ---- Ungrouping and imports

int CGroupFigure::MoveChildrenTo(CGroupFigure& target, std::span<const int> indexes)
{
    assert(&target != this && "a group cannot take its own members");
    const bool flipX = FlipX.GetByte() != 0;
    const bool flipY = FlipY.GetByte() != 0;
    std::vector<std::unique_ptr<CFigure>> members = std::move(m_Children);
    m_Children.clear();
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    // Ascending indexes, one per member, put the members among the target's in one pass
    // rather than one insertion, moving the target's later entries, each.
    bool merge = !indexes.empty() && indexes.size() == members.size() && indexes.front() >= 0;
    for (std::size_t i = 1; merge && i < indexes.size(); ++i)
        merge = indexes[i - 1] < indexes[i];
    for (std::size_t i = 0; i < members.size(); ++i) {
        CMemberPrefetch::Ahead(members, i);
        CFigure& member = *members[i];
        if (flipX)
            ToggleFlip(member, member.FlipX);
        if (flipY)
            ToggleFlip(member, member.FlipY);
        member.MoveToParent(&target); // keeps its place on the page; still ours until inserted
        member.MakeYRelativeToParent();
        member.MakeXRelativeToParent();
        if (merge)
            continue;
        if (i < indexes.size() && indexes[i] >= 0)
            target.InsertChild(static_cast<std::size_t>(indexes[i]), std::move(members[i]));
        else
            target.AddChild(std::move(members[i]));
    }
    if (merge)
        target.InsertChildren(std::move(members), indexes);
    return 1;
}

void CGroupFigure::FinishMembers()
{
    bool first = true;
    for (const auto& child : m_Children) {
        child->RecalcGeometry();
        child->UpdateBounds();
        child->GetDisplayRect(); // the members of a nested group get theirs
        child->SetDisplayRectValue(WholeUnitDisplayRect(*child));
        child->MakeXRelativeToParent();
        child->MakeYRelativeToParent();
        child->ClearStateFlags(~DWORD{0});
        if (IsGuide(*child))
            continue;
        const CDPoint lower = child->GetBoundsMin();
        const CDPoint upper = child->GetBoundsMax();
        if (first) {
            m_BoundsMin = lower;
            m_BoundsMax = upper;
            first = false;
            continue;
        }
        Widen(m_BoundsMin, m_BoundsMax, lower, upper);
    }
    CFigure::GetDisplayRect();
}

// ---- Snapping

BOOL CGroupFigure::SnapToFigure(CDPoint pagePoint, CDPoint& out)
{
    if (!IsNearBounds(pagePoint))
        return FALSE;
    bool found = false;
    double best = 0.0;
    for (const auto& child : m_Children) {
        CDPoint candidate;
        if (!child->SnapToFigure(pagePoint, candidate))
            continue;
        const double distance = SquaredLayoutDistance(candidate, pagePoint);
        if (found && distance >= best)
            continue; // a tie keeps the earlier member's point
        found = true;
        best = distance;
        out = candidate;
    }
    return found ? TRUE : FALSE;
}

BOOL CGroupFigure::FindNearestConnectionPoint(CDPoint pagePoint, CDPoint& out)
{
    if (IsLayerBlocked(1))
        return FALSE;
    CDPoint candidate;
    bool found = CFigure::FindNearestConnectionPoint(pagePoint, candidate) != FALSE;
    double best = found ? SquaredLayoutDistance(candidate, pagePoint) : 0.0;
    if (found)
        out = candidate;
    for (const auto& child : m_Children) {
        if (!child->FindNearestConnectionPoint(pagePoint, candidate))
            continue;
        const double distance = SquaredLayoutDistance(candidate, pagePoint);
        if (found && distance >= best)
            continue;
        found = true;
        best = distance;
        out = candidate;
    }
    return found ? TRUE : FALSE;
}
