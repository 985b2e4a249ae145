#include "figures/group_figure.h"

#include "figure/glue_point_index.h"
#include "figures/member_prefetch.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <exception>
#include <new>
#include <utility>

namespace {

constexpr int kOpenGroupAction = 3;

// Lists up to this long are searched; longer ones keep a table of their members' places.
constexpr std::size_t kSearchedListSize = 32;

// How many changes of the list the table keeps before it is built again: a lookup replays at
// most this many, and a rebuild costs the whole list, so both grow as the list's square root.
std::size_t MaxMemberListChanges(std::size_t size)
{
    return 64 + static_cast<std::size_t>(std::sqrt(static_cast<double>(size)));
}

void Widen(CDPoint& min, CDPoint& max, const CDPoint& lower, const CDPoint& upper)
{
    min.x = std::min(min.x, lower.x);
    min.y = std::min(min.y, lower.y);
    max.x = std::max(max.x, upper.x);
    max.y = std::max(max.y, upper.y);
}

/// The same placement to the bit, so that measuring under either gives the same numbers
/// (unlike ==, which takes -0.0 for 0.0 and never takes a NaN for itself).
bool SamePlacement(const FigureTransform& a, const FigureTransform& b)
{
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.angle) == bits(b.angle)
           && a.flipX == b.flipX && a.flipY == b.flipY;
}

} // namespace

CGroupFigure::CGroupFigure()
{
    CGroupFigure::InitDblClick();
}

CGroupFigure::CGroupFigure(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint)
{
    CGroupFigure::InitDblClick();
}

CGroupFigure::~CGroupFigure()
{
    CGroupFigure::ReleaseSections();
}

// ---- Members

int CGroupFigure::AddChild(std::unique_ptr<CFigure> child)
{
    assert(child && "a group holds only live figures");
    child->SetParent(this);
    std::size_t index = m_Children.size();
    if (!IsGuide(*child)) {
        while (index > 0 && IsGuide(*m_Children[index - 1]))
            --index; // in front of the guides, which stay at the end
    }
    const CFigure* added = child.get();
    m_Children.insert(m_Children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    ++s_MemberListEpoch;
    NoteMemberInserted(index, added);
    return static_cast<int>(index);
}

void CGroupFigure::InsertChild(std::size_t index, std::unique_ptr<CFigure> child)
{
    assert(child && "a group holds only live figures");
    child->SetParent(this);
    index = std::min(index, m_Children.size());
    const CFigure* added = child.get();
    m_Children.insert(m_Children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    ++s_MemberListEpoch;
    NoteMemberInserted(index, added);
}

std::unique_ptr<CFigure> CGroupFigure::TakeChild(std::size_t index)
{
    if (index >= m_Children.size())
        return nullptr;
    std::unique_ptr<CFigure> child = std::move(m_Children[index]);
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(index));
    ++s_MemberListEpoch;
    NoteMemberTaken(index, child.get());
    return child;
}

std::vector<std::unique_ptr<CFigure>> CGroupFigure::TakeChildren(std::span<const int> indexes)
{
    std::vector<std::unique_ptr<CFigure>> taken;
    if (indexes.empty())
        return taken;
    taken.reserve(indexes.size());
    std::size_t kept = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        if (next < indexes.size() && static_cast<std::size_t>(indexes[next]) == i) {
            assert((next == 0 || indexes[next - 1] < indexes[next]) && "ascending indexes");
            taken.push_back(std::move(m_Children[i]));
            ++next;
            continue;
        }
        if (kept != i)
            m_Children[kept] = std::move(m_Children[i]);
        ++kept;
    }
    assert(next == indexes.size() && "every index lies inside the list");
    m_Children.resize(kept);
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    return taken;
}

BOOL CGroupFigure::ReorderChildren(std::span<CFigure* const> order)
{
    if (order.size() != m_Children.size())
        return FALSE;
    // The order must name every member once: the same addresses, sorted, as the list's (whose
    // members are distinct). Two sorted copies cost less than a table of a long list's members.
    std::vector<const CFigure*> named(order.begin(), order.end());
    std::vector<const CFigure*> members;
    members.reserve(m_Children.size());
    for (const auto& child : m_Children)
        members.push_back(child.get());
    std::sort(named.begin(), named.end());
    std::sort(members.begin(), members.end());
    if (named != members)
        return FALSE; // not a member, or named twice
    for (auto& child : m_Children)
        static_cast<void>(child.release()); // each is taken again below, in the new order
    for (std::size_t i = 0; i < order.size(); ++i)
        m_Children[i].reset(order[i]);
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    return TRUE;
}

BOOL CGroupFigure::ReorderChildrenByIndex(std::span<const std::size_t> from)
{
    const std::size_t count = m_Children.size();
    if (from.size() != count)
        return FALSE;
    std::vector<bool> named(count, false);
    for (const std::size_t index : from) {
        if (index >= count || named[index])
            return FALSE; // outside the list, or named twice
        named[index] = true;
    }
    std::vector<std::unique_ptr<CFigure>> reordered(count);
    for (std::size_t i = 0; i < count; ++i)
        reordered[i] = std::move(m_Children[from[i]]);
    m_Children = std::move(reordered);
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    return TRUE;
}

void CGroupFigure::InsertChildren(std::vector<std::unique_ptr<CFigure>> children,
                                  std::span<const int> indexes)
{
    assert(children.size() == indexes.size() && "an index for each figure");
    if (children.empty())
        return;
    std::vector<std::unique_ptr<CFigure>> merged;
    merged.reserve(m_Children.size() + children.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        assert(indexes[i] >= 0 && (i == 0 || indexes[i - 1] < indexes[i]) && "ascending");
        const auto index = static_cast<std::size_t>(indexes[i]);
        while (merged.size() < index && kept < m_Children.size())
            merged.push_back(std::move(m_Children[kept++]));
        assert(children[i] && "a group holds only live figures");
        children[i]->SetParent(this);
        merged.push_back(std::move(children[i]));
    }
    while (kept < m_Children.size())
        merged.push_back(std::move(m_Children[kept++]));
    m_Children = std::move(merged);
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
}

void CGroupFigure::SwapChildren(std::size_t first, std::size_t second)
{
    assert(first < m_Children.size() && second < m_Children.size() && "indexes inside the list");
    if (first == second)
        return;
    std::swap(m_Children[first], m_Children[second]);
    ++s_MemberListEpoch;
    if (!m_bMemberPlacesBuilt)
        return;
    // A swap moves no other member: both places are entered anew, having taken in every
    // change made so far.
    const std::size_t seen = m_MemberListChanges.size();
    PutMemberPlace(m_Children[first].get(), MemberPlace{first, seen});
    PutMemberPlace(m_Children[second].get(), MemberPlace{second, seen});
}

CFigure* CGroupFigure::GetChild(std::size_t index) const
{
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

int CGroupFigure::IndexOf(const CFigure* child) const
{
    const auto search = [this, child] {
        for (std::size_t i = 0; i < m_Children.size(); ++i) {
            if (m_Children[i].get() == child)
                return static_cast<int>(i);
        }
        return -1;
    };
    if (!child)
        return -1;
    if (!m_bMemberPlacesBuilt) {
        if (m_Children.size() <= kSearchedListSize)
            return search();
        m_MemberPlaces.Clear();
        m_MemberPlaces.Reserve(m_Children.size());
        for (std::size_t i = 0; i < m_Children.size(); ++i)
            PutMemberPlace(m_Children[i].get(), MemberPlace{i, 0});
        m_MemberListChanges.clear();
        m_bMemberPlacesBuilt = true;
    }
    // Every member has an entry and only members have one.
    MemberPlace* const found = m_MemberPlaces.Find(child);
    if (!found)
        return -1;
    MemberPlace& place = *found;
    std::size_t index = place.index;
    for (std::size_t k = place.seen; k < m_MemberListChanges.size(); ++k) {
        const MemberListChange& change = m_MemberListChanges[k];
        if (change.inserted) {
            if (change.index <= index)
                ++index;
        } else if (change.index < index) {
            --index;
        }
    }
    if (index < m_Children.size() && m_Children[index].get() == child) {
        place = MemberPlace{index, m_MemberListChanges.size()};
        return static_cast<int>(index);
    }
    // The table lost track of the list (a change not noted): searched, and built afresh later.
    ForgetMemberPlaces();
    return search();
}

void CGroupFigure::NoteMemberInserted(std::size_t index, const CFigure* child)
{
    if (!m_bMemberPlacesBuilt)
        return;
    // A member added at the end moves no other.
    if (index + 1 < m_Children.size())
        m_MemberListChanges.push_back(MemberListChange{index, true});
    PutMemberPlace(child, MemberPlace{index, m_MemberListChanges.size()});
    if (m_MemberListChanges.size() > MaxMemberListChanges(m_Children.size()))
        RenumberMemberPlaces();
}

void CGroupFigure::NoteMemberTaken(std::size_t index, const CFigure* child)
{
    if (!m_bMemberPlacesBuilt)
        return;
    m_MemberPlaces.Erase(child);
    if (index < m_Children.size()) // the last member moves no other
        m_MemberListChanges.push_back(MemberListChange{index, false});
    if (m_MemberListChanges.size() > MaxMemberListChanges(m_Children.size()))
        RenumberMemberPlaces();
}

void CGroupFigure::ForgetMemberPlaces() const
{
    m_MemberPlaces.Clear();
    m_MemberListChanges.clear();
    m_bMemberPlacesBuilt = false;
}

bool CGroupFigure::RenumberMemberPlaces() const
{
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        MemberPlace* const place = m_MemberPlaces.Find(m_Children[i].get());
        if (!place) {
            ForgetMemberPlaces();
            return false;
        }
        *place = MemberPlace{i, 0};
    }
    m_MemberListChanges.clear();
    return true;
}

void CGroupFigure::PutMemberPlace(const CFigure* child, MemberPlace place) const
{
    if (child)
        *m_MemberPlaces.Insert(child).first = place;
}

bool CGroupFigure::IsNavigable(CFigure& member)
{
    return member.GetLayer() == -1 || !member.IsLayerBlocked(3);
}

CFigure* CGroupFigure::NextMember(int index)
{
    const int count = static_cast<int>(m_Children.size());
    if (count == 0)
        return nullptr;
    const int start = std::clamp(index, 0, count - 1);
    for (int j = (start + 1) % count; j != start; j = (j + 1) % count) {
        if (IsNavigable(*m_Children[static_cast<std::size_t>(j)]))
            return m_Children[static_cast<std::size_t>(j)].get();
    }
    return m_Children[static_cast<std::size_t>(start)].get();
}

CFigure* CGroupFigure::PreviousMember(int index)
{
    const int count = static_cast<int>(m_Children.size());
    if (count == 0)
        return nullptr;
    const int start = std::clamp(index, 0, count - 1);
    for (int j = (start + count - 1) % count; j != start; j = (j + count - 1) % count) {
        if (IsNavigable(*m_Children[static_cast<std::size_t>(j)]))
            return m_Children[static_cast<std::size_t>(j)].get();
    }
    return m_Children[static_cast<std::size_t>(start)].get();
}

// ---- Drawing

int CGroupFigure::Draw()
{
    if (IsSkippedInOutput())
        return 0;
    int drawn = 0;
    for (const auto& child : m_Children) {
        if (!IsGuide(*child))
            drawn |= child->Draw();
    }
    return drawn;
}

int CGroupFigure::DrawContents()
{
    if (IsSkippedInOutput())
        return 0;
    int drawn = 0;
    for (const auto& child : m_Children) {
        if (!IsGuide(*child))
            drawn |= child->DrawContents();
    }
    return drawn;
}

bool CGroupFigure::IsSkippedInOutput()
{
    if (!GetNonPrinting() || !m_pContext)
        return false;
    const CGdiSurface* surface = m_pContext->GetSurface();
    return (surface && surface->IsPrinting()) || m_pContext->GetExportFlag() != 0;
}

// ---- Hit tests

CFigure* CGroupFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    if (!CFigure::HitTest(pagePoint, layerTest))
        return nullptr;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (IsGuide(**child))
            continue;
        if (CFigure* hit = (*child)->HitTest(pagePoint, layerTest))
            return hit;
    }
    return nullptr;
}

CFigure* CGroupFigure::HitTestSelect(CDPoint pagePoint)
{
    if (!CFigure::HitTest(pagePoint, 3))
        return nullptr;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (!IsGuide(**child) && (*child)->HitTest(pagePoint, 3))
            return child->get();
    }
    return nullptr;
}

CFigure* CGroupFigure::HitTestDeep(CDPoint pagePoint)
{
    if (!CFigure::HitTest(pagePoint, 3))
        return nullptr;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (IsGuide(**child))
            continue;
        if (CFigure* hit = (*child)->HitTestDeep(pagePoint))
            return hit;
    }
    return nullptr;
}

// ---- Links, ids and binding

void CGroupFigure::Unlink(BOOL clearDependants)
{
    for (const auto& child : m_Children)
        child->Unlink(clearDependants);
    CFigure::Unlink(clearDependants);
}

CFigure* CGroupFigure::FindById(int id)
{
    if (m_ObjID == id)
        return this;
    for (const auto& child : m_Children) {
        if (CFigure* found = child->FindById(id))
            return found;
    }
    return nullptr;
}

void CGroupFigure::InsertIdSorted(std::vector<int>& ids)
{
    CFigure::InsertIdSorted(ids);
    for (const auto& child : m_Children)
        child->InsertIdSorted(ids);
}

void CGroupFigure::AssignNewId()
{
    CFigure::AssignNewId();
    for (const auto& child : m_Children)
        child->AssignNewId();
}

void CGroupFigure::ReleaseId()
{
    CFigure::ReleaseId();
    for (const auto& child : m_Children)
        child->ReleaseId();
}

BOOL CGroupFigure::Contains(const CFigure* figure)
{
    for (const auto& child : m_Children) {
        if (child->Contains(figure))
            return TRUE;
    }
    return figure == this;
}

// A page root's own cells take no part in formula work; its members always do. While a page
// is bound, each member is filed again in the page's glue-point index once it is attached: its
// points may have moved, and a group's attach moves its members' frames.
void CGroupFigure::AttachToContext(CDrawContext* context, CFigureList* figures)
{
    SetContext(context);
    CGluePointIndex* glueIndex = context && !figures ? context->GetBindGlueIndex() : nullptr;
    for (const auto& child : m_Children) {
        child->AttachToContext(context, figures);
        if (glueIndex)
            glueIndex->Refile(*child);
    }
    if (m_ObjID != 0)
        CFigure::AttachToContext(context, figures);
}

void CGroupFigure::AttachToContextLight(CDrawContext* context)
{
    SetContext(context);
    for (const auto& child : m_Children)
        child->AttachToContextLight(context);
    CFigure::AttachToContextLight(context);
}

void CGroupFigure::CompileFormulas()
{
    if (m_ObjID != 0)
        CFigure::CompileFormulas();
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        CMemberPrefetch::Ahead(m_Children, i);
        const auto& child = m_Children[i];
        child->MakeYRelativeToParent();
        child->MakeXRelativeToParent();
        child->CompileFormulas();
    }
}

void CGroupFigure::UpdateScaledCells()
{
    for (const auto& child : m_Children)
        child->UpdateScaledCells();
}

void CGroupFigure::CollectFiguresLinkingToPage(CFigureList& figures, CFigure* pageRoot)
{
    for (const auto& child : m_Children)
        child->CollectFiguresLinkingToPage(figures, pageRoot);
}

void CGroupFigure::QueueGluedConnectors()
{
    CFigure::QueueGluedConnectors();
    for (const auto& child : m_Children)
        child->QueueGluedConnectors();
}

void CGroupFigure::RecalcTextLayout()
{
    for (const auto& child : m_Children)
        child->RecalcTextLayout();
}

void CGroupFigure::FitToText()
{
    for (const auto& child : m_Children)
        child->FitToText();
}

void CGroupFigure::UpdateTextFields()
{
    // A member's text lies apart from it, and each step of a long list waits for the member,
    // then for its text. Asked for in three stages some members ahead (the member's function
    // table, its pointer to the text, the text), their loads overlap with the work on the
    // member at hand; what the walk reads and writes stays the same.
    constexpr std::size_t kAhead = 2 * CMemberPrefetch::kDistance;
    const std::size_t count = m_Children.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 3 * kAhead < count)
            __builtin_prefetch(m_Children[i + 3 * kAhead].get());
        if (i + 2 * kAhead < count)
            m_Children[i + 2 * kAhead]->PrefetchTextFields(FALSE);
        if (i + kAhead < count)
            m_Children[i + kAhead]->PrefetchTextFields(TRUE);
        m_Children[i]->UpdateTextFields();
    }
}

// ---- Locks and layers

BOOL CGroupFigure::IsLocked(LockCode code)
{
    // One locked member keeps the whole group from being rotated, deleted or flipped.
    const bool memberDecides = code == LockCode::Rotate || code == LockCode::Delete ||
                               code == LockCode::FlipHorizontal || code == LockCode::FlipVertical;
    if (memberDecides) {
        for (const auto& child : m_Children) {
            if (child->IsLocked(code))
                return TRUE;
        }
    }
    return CFigure::IsLocked(code);
}

void CGroupFigure::SetLayer(int layer)
{
    for (const auto& child : m_Children)
        child->SetLayer(layer);
    CFigure::SetLayer(layer);
}

BOOL CGroupFigure::IsLayerBlocked(int what)
{
    for (const auto& child : m_Children) {
        if (child->IsLayerBlocked(what))
            return TRUE;
    }
    return FALSE;
}

BOOL CGroupFigure::LiesOutsideRect(const CDRect& rect)
{
    if (GetNonPrinting())
        return FALSE;
    for (const auto& child : m_Children) {
        if (child->LiesOutsideRect(rect))
            return TRUE;
    }
    return FALSE;
}

// ---- State passed to the members

void CGroupFigure::ReleaseSections()
{
    for (const auto& child : m_Children)
        child->ReleaseSections();
    m_Children.clear(); // deletes the members, depth first
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    CFigure::ReleaseSections();
}

void CGroupFigure::InitDblClick()
{
    m_DblClick.action = kOpenGroupAction;
}

void CGroupFigure::SetContext(CDrawContext* context)
{
    CFigure::SetContext(context);
    for (const auto& child : m_Children)
        child->SetContext(context);
}

void CGroupFigure::SetTrackMode(int mode)
{
    for (const auto& child : m_Children)
        child->SetTrackMode(mode);
    CFigure::SetTrackMode(mode);
}

void CGroupFigure::SetParent(CFigure* parent)
{
    CFigure::SetParent(parent);
    for (const auto& child : m_Children)
        child->SetParent(this);
}

void CGroupFigure::SetParentTransform(const FigureTransform& transform)
{
    CFigure::SetParentTransform(transform);
    const FigureTransform placement = GetChildTransform();
    for (const auto& child : m_Children)
        child->SetParentTransform(placement);
}

void CGroupFigure::UpdateNegLocPin()
{
    CFigure::UpdateNegLocPin();
    for (const auto& child : m_Children)
        child->UpdateNegLocPin();
}

void CGroupFigure::PlaceMembersForBind()
{
    for (const auto& child : m_Children) {
        child->PlaceForBind();
        if (child->GetType() == FigureType::Group)
            static_cast<CGroupFigure&>(*child).PlaceMembersForBind();
    }
    SetParentTransform(m_ParentTransform);
}

int CGroupFigure::CountFigures(int counter)
{
    counter = CFigure::CountFigures(counter);
    for (const auto& child : m_Children)
        counter = child->CountFigures(counter);
    return counter;
}

void CGroupFigure::ClearStateFlags(DWORD bits)
{
    CFigure::ClearStateFlags(bits);
    for (const auto& child : m_Children)
        child->ClearStateFlags(bits);
}

void CGroupFigure::AddChangeFlags(DWORD bits)
{
    CFigure::AddChangeFlags(bits);
    for (const auto& child : m_Children)
        child->AddChangeFlags(bits);
}

// ---- Bounds

int CGroupFigure::UpdateBounds()
{
    return UpdateMemberBounds(MemberBounds::Measure);
}

int CGroupFigure::UpdateBoundsKeepingMeasured()
{
    return UpdateMemberBounds(MemberBounds::KeepMeasured);
}

bool CGroupFigure::IsMeasured(const CFigure& member)
{
    return member.GetBoundsAnswer() >= 0 && member.GetChangeFlags() == 0;
}

void CGroupFigure::UpdateBoundsKeepingMeasuredAndInvalidate()
{
    UpdateMemberBounds(MemberBounds::KeepMeasured, MemberInvalidate::After);
}

void CGroupFigure::UpdateBoundsAndInvalidate()
{
    UpdateMemberBounds(MemberBounds::Measure, MemberInvalidate::After);
}

void CGroupFigure::InvalidateThenUpdateBounds()
{
    UpdateMemberBounds(MemberBounds::Measure, MemberInvalidate::Before);
}

int CGroupFigure::UpdateMemberBounds(MemberBounds how, MemberInvalidate when)
{
    // A member placed by exactly the placement GetRotatedBounds hands it has just measured
    // itself as that would again: its bounds and answer are taken as they are. A member placed
    // otherwise (not yet told of a change of the group) is measured again with the group's
    // placement. Each member's box is kept as it is taken, so that a long list is walked once.
    struct MemberBox {
        CDPoint lower;
        CDPoint upper;
        bool counts = false;
    };
    const bool invalidate = when == MemberInvalidate::After;
    // Invalidating first goes by the group's bounds as they are before the measure.
    const bool measuredBefore =
        when == MemberInvalidate::Before && InvalidateMeasuresOwnRect(*this);
    const FigureTransform placement = GetChildTransformIn(m_ParentTransform);
    std::vector<MemberBox> boxes(m_Children.size());
    std::vector<std::size_t> deferred; // members invalidated once the group's bounds are known
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        // Measuring reads what a geometry recalculation reads: the members ahead are read
        // ahead the same way.
        if (how == MemberBounds::Measure)
            CMemberPrefetch::GeometryAhead(m_Children, i);
        if (when != MemberInvalidate::None)
            CMemberPrefetch::Ahead(m_Children, i);
        CFigure& child = *m_Children[i];
        // A member's area depends on nothing of its siblings, nor on their bounds.
        if (when == MemberInvalidate::Before)
            InvalidateMember(child, measuredBefore);
        int answer = 0;
        if (how == MemberBounds::Measure || !IsMeasured(child))
            answer = child.UpdateBounds();
        else if (child.GetType() == FigureType::Group)
            answer = static_cast<CGroupFigure&>(child).UpdateBoundsKeepingMeasured();
        else
            answer = child.GetBoundsAnswer();
        MemberBox& box = boxes[i];
        if (!IsGuide(child)) {
            if (SamePlacement(child.GetParentTransform(), placement)) {
                if (answer != 0) {
                    box.lower = child.GetBoundsMin();
                    box.upper = child.GetBoundsMax();
                    box.counts = true;
                }
            } else {
                box.counts = child.GetRotatedBounds(placement, box.lower, box.upper, 0) != 0;
            }
        }
        if (!invalidate)
            continue;
        // A member's own area depends on nothing of its siblings: it is invalidated while it
        // is at hand, unless the group's bounds decide how (see Invalidate).
        if (InvalidateMeasuresOwnRect(child))
            child.Invalidate();
        else
            deferred.push_back(i);
    }
    bool found = false;
    CDPoint lower;
    CDPoint upper;
    for (std::size_t i = boxes.size(); i-- > 0;) {
        const MemberBox& box = boxes[i];
        if (!box.counts)
            continue;
        if (!found) {
            lower = box.lower;
            upper = box.upper;
            found = true;
            continue;
        }
        Widen(lower, upper, box.lower, box.upper);
    }
    // The group's own area is that of the bounds it had before.
    if (when == MemberInvalidate::Before)
        InvalidateOwnArea(measuredBefore);
    if (found) {
        m_BoundsMin = lower;
        m_BoundsMax = upper;
    }
    m_BoundsAnswer = found ? 1 : 0;
    if (!found)
        GetBoxCornerBounds(m_ParentTransform, m_BoundsMin, m_BoundsMax);
    if (invalidate)
        FinishMemberInvalidate(deferred);
    return found ? 1 : 0;
}

int CGroupFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                   int flag)
{
    const FigureTransform placement = GetChildTransformIn(transform);
    bool found = false;
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it) {
        CFigure& child = **it;
        if (IsGuide(child))
            continue;
        CDPoint lower;
        CDPoint upper;
        if (flag != 0)
            child.GetBoxCornerBounds(placement, lower, upper); // the members' boxes
        else if (!child.GetRotatedBounds(placement, lower, upper, 0))
            continue;
        if (!found) {
            min = lower;
            max = upper;
            found = true;
            continue;
        }
        Widen(min, max, lower, upper);
    }
    if (found || flag != 0)
        return found ? 1 : 0;

    // No member to measure: the group's own box.
    GetBoxCornerBounds(transform, min, max);
    return 0;
}

void CGroupFigure::UnionBounds(CDPoint& min, CDPoint& max, BOOL& first)
{
    BOOL ownFirst = TRUE;
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it) {
        if (!IsGuide(**it))
            (*it)->UnionBounds(m_BoundsMin, m_BoundsMax, ownFirst);
    }
    if (!ownFirst) {
        CFigure::UnionBounds(min, max, first);
        return;
    }
    // Nothing inside to measure: the group's own bounds are its box on the page, and the
    // caller's union is left as it was.
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    const CDPoint corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    m_BoundsMin = m_BoundsMax = LocalToPage(corners[0]);
    for (const CDPoint& corner : corners) {
        const CDPoint p = LocalToPage(corner);
        Widen(m_BoundsMin, m_BoundsMax, p, p);
    }
}

namespace {

// Whether a union of boxes taken with std::min and std::max could depend on the order the
// boxes come in: a NaN, or a negative zero beside a positive one.
bool UnionDependsOnOrder(const CDPoint& lower, const CDPoint& upper)
{
    for (const double v : {lower.x, lower.y, upper.x, upper.y}) {
        if (!(v == v) || (v == 0.0 && std::signbit(v)))
            return true;
    }
    return false;
}

} // namespace

BOOL CGroupFigure::UnionBoundsThenGetBounds(CDPoint& min, CDPoint& max, BOOL& first,
                                            CDPoint& shownMin, CDPoint& shownMax)
{
    // UnionBounds walks the members last to first, GetBounds first to last: the same union
    // for any order unless a member's bounds hold a NaN or a negative zero, when GetBounds
    // takes its own walk. A member's GetBounds is asked after its UnionBounds, which changes
    // a group member's stored bounds, as GetBounds after the whole UnionBounds would find.
    BOOL ownFirst = TRUE;
    BOOL any = FALSE;
    bool ordered = false;
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it) {
        CFigure& child = **it;
        const bool group = child.GetType() == FigureType::Group;
        if (!IsGuide(child))
            child.UnionBounds(m_BoundsMin, m_BoundsMax, ownFirst);
        if (ordered)
            continue;
        if (any && !group) {
            // As GetBounds: a plain member inside the extent found so far cannot widen it.
            const CDPoint& lower = child.GetBoundsMin();
            const CDPoint& upper = child.GetBoundsMax();
            if (lower.x >= shownMin.x && lower.y >= shownMin.y && upper.x <= shownMax.x &&
                upper.y <= shownMax.y)
                continue;
        }
        CDPoint lower;
        CDPoint upper;
        if (!child.GetBounds(lower, upper))
            continue;
        if (UnionDependsOnOrder(lower, upper)) {
            ordered = true;
            continue;
        }
        if (!any) {
            shownMin = lower;
            shownMax = upper;
            any = TRUE;
            continue;
        }
        Widen(shownMin, shownMax, lower, upper);
    }
    if (!ownFirst)
        CFigure::UnionBounds(min, max, first);
    else
        UnionBounds(min, max, first); // nothing inside to measure: the group's own box
    if (ordered)
        any = GetBounds(shownMin, shownMax);
    return any;
}

BOOL CGroupFigure::GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first)
{
    if (GetNonPrinting())
        return FALSE;
    BOOL any = FALSE;
    for (const auto& child : m_Children) {
        if (child->GetBoundsIfVisible(min, max, first))
            any = TRUE;
    }
    return any;
}

BOOL CGroupFigure::GetBounds(CDPoint& min, CDPoint& max)
{
    BOOL any = FALSE;
    for (const auto& child : m_Children) {
        // A plain member answers its stored bounds (or nothing): when they lie inside the
        // extent found so far they cannot widen it, and it need not be asked whether it shows
        // anything. (False for a NaN anywhere, which then takes the full road.)
        if (any && child->GetType() != FigureType::Group) {
            const CDPoint& lower = child->GetBoundsMin();
            const CDPoint& upper = child->GetBoundsMax();
            if (lower.x >= min.x && lower.y >= min.y && upper.x <= max.x && upper.y <= max.y)
                continue;
        }
        CDPoint lower;
        CDPoint upper;
        if (!child->GetBounds(lower, upper))
            continue;
        if (!any) {
            min = lower;
            max = upper;
            any = TRUE;
            continue;
        }
        Widen(min, max, lower, upper);
    }
    return any;
}

// ---- Copies and broken placements

void CGroupFigure::CopyFrom(const CFigure& other)
{
    CFigure::CopyFrom(other); // the members are copied by Clone
}

std::unique_ptr<CFigure> CGroupFigure::Clone()
{
    try {
        auto copy = std::make_unique<CGroupFigure>();
        copy->CopyFrom(*this);
        for (const auto& child : m_Children) {
            child->SetContext(m_pContext);
            std::unique_ptr<CFigure> childCopy = child->Clone();
            if (!childCopy)
                return nullptr; // the partial copy goes with `copy`
            childCopy->SetParent(copy.get());
            copy->AddChild(std::move(childCopy));
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr; // nothing of the partial copy survives
    }
}

BOOL CGroupFigure::HasInvalidTransform()
{
    // Members with a broken placement are released and deleted; the others keep their order.
    std::vector<std::unique_ptr<CFigure>> kept;
    kept.reserve(m_Children.size());
    for (auto& child : m_Children) {
        if (child->HasInvalidTransform()) {
            child->ReleaseSections();
            child.reset();
            continue;
        }
        kept.push_back(std::move(child));
    }
    m_Children = std::move(kept);
    ++s_MemberListEpoch;
    ForgetMemberPlaces();
    return CFigure::HasInvalidTransform() || m_Children.empty();
}
