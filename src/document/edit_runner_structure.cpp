// Running the edit records of the figure tree and the pages: grouping and ungrouping, putting
// figures into groups and taking them out, removing and restoring pages; and the document's
// walks over its drawing views that these records make.

#include "document/drawing_view_link.h"
#include "core/numeric_functions.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/table_view_link.h"
#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/address_filter.h"
#include "figures/group_figure.h"
#include "figures/member_indexes.h"
#include "figures/member_prefetch.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Takes the ids of the figure and of every member back out of the page's free ids: they are in
// use again.
void TakeIdsBack(CPage& page, CFigure& figure)
{
    std::vector<int> ids;
    figure.InsertIdSorted(ids);
    for (int id : ids) {
        if (id != 0)
            page.RemoveFreeId(id);
    }
}

// Whether the figure is the group or lies inside it.
bool IsWithin(const CFigure* figure, const CFigure* group)
{
    for (const CFigure* walk = figure; walk; walk = walk->GetParent()) {
        if (walk == group)
            return true;
    }
    return false;
}

// The flip of a member taken into a flipped group toggles, as it toggled when it left it.
void ToggleFlip(CFigure& member, CBoolCell& flip)
{
    member.ClearCellFormula(&flip, TRUE);
    flip.SetByte(flip.GetByte() ? 0 : 1);
    if (CDrawContext* context = member.GetContext())
        context->CellChanged(&flip, &member);
    member.OnCellChanged(&flip);
}

// Converts a member from its parent's frame into the group's, the reverse of what ungrouping
// does when it moves the member out (CFigure::MoveToParent), so that ungrouping and regrouping
// give the member back exactly.
void TakeIntoGroupFrame(CFigure& member, CGroupFigure& group)
{
    if (group.FlipX.GetByte())
        ToggleFlip(member, member.FlipX);
    if (group.FlipY.GetByte())
        ToggleFlip(member, member.FlipY);
    member.ClearPositionFormulas();
    // Its cells change below without a measure: the bounds it stores no longer count.
    member.MarkBoundsStale();
    const FigureTransform identity;
    if (member.Is2D()) {
        const CDPoint pin = group.ParentToLocal(
            identity, CDPoint(member.OriginX.GetValue(), member.OriginY.GetValue()));
        // A group that mirrors once turns its members the other way round.
        const bool mirrored = (group.FlipX.GetByte() != 0) != (group.FlipY.GetByte() != 0);
        double angle = mirrored ? group.Angle.GetValue() - member.Angle.GetValue()
                                : member.Angle.GetValue() - group.Angle.GetValue();
        if (angle > kPi)
            angle -= 2 * kPi;
        else if (angle <= -kPi)
            angle += 2 * kPi;
        member.Angle.SetDouble(angle);
        member.OriginX.SetDouble(pin.x);
        member.OriginY.SetDouble(pin.y);
        return;
    }
    const CDPoint begin = group.ParentToLocal(
        identity, CDPoint(member.BeginX().GetValue(), member.BeginY().GetValue()));
    const CDPoint end =
        group.ParentToLocal(identity, CDPoint(member.EndX().GetValue(), member.EndY().GetValue()));
    const CDPoint pin = group.ParentToLocal(
        identity, CDPoint(member.OriginX.GetValue(), member.OriginY.GetValue()));
    const std::span<CDoubleCell, 4> ends = member.SetEndPoints(begin, end);
    member.OriginX.SetDouble(pin.x);
    member.OriginY.SetDouble(pin.y);
    for (CDoubleCell& cell : ends) {
        member.OnCellChanged(&cell);
        if (CDrawContext* context = member.GetContext())
            context->CellChanged(&cell, &member);
    }
}

} // namespace

// ---- The figure tree

void CSchematDoc::InsertFigure(std::unique_ptr<CFigure> figure, CGroupFigure& parent, int index)
{
    if (!figure)
        return;
    CFigure& inserted = *figure;
    if (index < 0)
        parent.AddChild(std::move(figure));
    else
        parent.InsertChild(static_cast<std::size_t>(index), std::move(figure));
    inserted.SetContext(parent.GetContext());
    inserted.SetParentTransform(parent.GetChildTransform());
    inserted.MakeYRelativeToParent();
    inserted.MakeXRelativeToParent();
    inserted.CompileFormulas();
    if (CPage* page = inserted.GetPage()) {
        TakeIdsBack(*page, inserted);
        page->SetExtentPending(TRUE);
    }
    if (m_figureBatchDepth > 0) {
        inserted.UpdateBounds();
        NoteBatchedGroup(parent);
        return;
    }
    parent.Refresh();
}

std::unique_ptr<CFigure> CSchematDoc::RemoveFigure(CFigure& figure, CGroupFigure& parent,
                                                   BOOL unlinked)
{
    DetachFigure(figure, parent, unlinked);
    const int index = parent.IndexOf(&figure);
    std::unique_ptr<CFigure> removed;
    if (index >= 0)
        removed = parent.TakeChild(static_cast<std::size_t>(index));
    if (m_figureBatchDepth > 0)
        NoteBatchedGroup(parent);
    else
        parent.Refresh();
    for (CDrawingViewLink* view : m_drawingViews) {
        if (!view->GetShownFigure())
            continue;
        view->ClearSelectionCopy();
        view->DeselectFigure(&figure);
    }
    return removed;
}

void CSchematDoc::BeginFigureBatch()
{
    ++m_figureBatchDepth;
}

void CSchematDoc::EndFigureBatch()
{
    if (m_figureBatchDepth <= 0 || --m_figureBatchDepth > 0)
        return;
    // A refresh may change figures but never the tree, so the list stays as it is.
    const std::vector<CGroupFigure*> groups = std::move(m_batchedGroups);
    m_batchedGroups.clear();
    m_batchedGroupSet.clear();
    // Every member whose place changed without a measure was marked stale where it changed
    // (CFigure::MarkBoundsStale), so the members measured since their last change keep their
    // bounds: a long list is walked, not measured, for the few that came and went.
    for (CGroupFigure* group : groups)
        group->UpdateBoundsKeepingMeasuredAndInvalidate();
}

void CSchematDoc::NoteBatchedGroup(CGroupFigure& group)
{
    if (m_batchedGroupSet.insert(&group).second)
        m_batchedGroups.push_back(&group);
}

void CSchematDoc::RefreshBatchedGroupsWithin(CFigure& figure)
{
    if (m_batchedGroups.empty() || !dynamic_cast<CGroupFigure*>(&figure))
        return; // only a group holds groups
    std::erase_if(m_batchedGroups, [&](CGroupFigure* group) {
        if (!IsWithin(group, &figure))
            return false;
        group->Refresh();
        m_batchedGroupSet.erase(group);
        return true;
    });
}

BOOL CSchematDoc::RegroupFigures(CEditRecord& record)
{
    auto* payload = record.GetPayloadAs<GroupPayload>();
    auto* group = dynamic_cast<CGroupFigure*>(record.GetObject());
    if (!payload || !payload->group || payload->group.get() != group || !payload->parent)
        return FALSE;
    CGroupFigure& parent = *payload->parent;
    // Every member must still be the parent's: a record that names a figure gone elsewhere is
    // refused whole rather than half run.
    const std::vector<int> found = MemberIndexes(parent, payload->members);
    if (std::any_of(found.begin(), found.end(), [](int index) { return index < 0; }))
        return FALSE;
    group->SetContext(parent.GetContext());
    group->CFigure::SetLayer(payload->layer);

    CPointerSet<CFigure> members;
    // Asked first for each of the parent's figures: most of a long list are no members.
    CAddressFilter filter(payload->members.size());
    for (const CFigure* member : payload->members) {
        members.Insert(member);
        filter.Add(member);
    }
    const auto isMember = [&](const CFigure* figure) {
        return filter.MayHold(figure) && members.Contains(figure);
    };
    for (CDrawingViewLink* view : m_drawingViews) {
        CGroupFigure* shown = view->GetShownFigure();
        if (!shown)
            continue;
        view->ClearSelectionCopy();
        std::vector<CFigure*> selected;
        for (CFigure* member : payload->members) {
            if (member->GetParent() == shown && view->IsFigureSelected(member))
                selected.push_back(member);
        }
        view->DeselectFigures(selected);
        if (!selected.empty() && &parent == shown)
            view->SelectFigure(group);
    }

    // The members leave the parent in their order there, in one pass; the group takes each.
    std::vector<int> places;
    places.reserve(payload->members.size());
    const auto children = parent.GetChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The whole list is invalidated: each member's parts are asked for some members ahead.
        CMemberPrefetch::Ahead(children, i);
        CFigure* child = children[i].get();
        child->Invalidate();
        if (isMember(child))
            places.push_back(static_cast<int>(i));
    }
    std::vector<CFigure*> taken;
    taken.reserve(places.size());
    for (std::unique_ptr<CFigure>& member : parent.TakeChildren(places)) {
        taken.push_back(member.get());
        group->InsertChild(group->GetChildCount(), std::move(member));
        taken.back()->Invalidate();
    }
    const int index = std::clamp(payload->index, 0, static_cast<int>(parent.GetChildCount()));
    parent.InsertChild(static_cast<std::size_t>(index), std::move(payload->group));
    if (CPage* page = group->GetPage())
        page->RemoveFreeId(group->GetId());
    group->SetParent(&parent);
    group->SetParentTransform(parent.GetChildTransform());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i + CMemberPrefetch::kDistance < taken.size())
            CMemberPrefetch::Figure(*taken[i + CMemberPrefetch::kDistance]);
        TakeIntoGroupFrame(*taken[i], *group);
    }
    group->SetParentTransform(parent.GetChildTransform()); // hands the placement on
    // Compiled once the members are in the group's frame: the group's compile ties each
    // member's position and size to it by formulas before it compiles the member.
    group->CompileFormulas();
    for (CFigure* member : taken)
        member->AddChangeFlags(ChangeBit::GlueFrozen);
    group->Invalidate();
    return TRUE;
}

BOOL CSchematDoc::UngroupFigure(CEditRecord& record)
{
    auto* payload = record.GetPayloadAs<UngroupPayload>();
    if (!payload || !payload->parent)
        return FALSE;
    if (payload->index == -1)
        return TRUE;
    CGroupFigure& parent = *payload->parent;
    if (payload->index < 0 || static_cast<std::size_t>(payload->index) >= parent.GetChildCount())
        return FALSE;
    auto* group =
        dynamic_cast<CGroupFigure*>(parent.GetChild(static_cast<std::size_t>(payload->index)));
    if (!group)
        return FALSE;

    std::vector<CFigure*> joining;
    for (CDrawingViewLink* view : m_drawingViews) {
        CGroupFigure* shown = view->GetShownFigure();
        if (!shown)
            continue;
        view->ClearSelectionCopy();
        if (group->GetParent() == shown && view->IsFigureSelected(group)) {
            view->DeselectFigure(group);
            if (joining.empty())
                for (const auto& member : group->GetChildren())
                    joining.push_back(member.get());
            view->SelectFigures(joining);
        }
    }
    if (m_figureBatchDepth > 0)
        RefreshBatchedGroupsWithin(*group);
    group->UpdateBoundsAndInvalidate();
    std::unique_ptr<CFigure> taken = parent.TakeChild(static_cast<std::size_t>(payload->index));
    const auto members = group->GetChildren();
    for (std::size_t i = 0; i < members.size(); ++i) {
        CMemberPrefetch::Ahead(members, i);
        const auto& member = members[i];
        member->ClearPositionFormulas();
        // Moved into the parent's frame without a measure (MoveChildrenTo).
        member->MarkBoundsStale();
    }
    group->MoveChildrenTo(parent, payload->positions);
    group->Unlink(TRUE);
    if (CPage* page = group->GetPage())
        page->AddFreeId(group->GetId());
    CollectWindowsOfFigure(group);
    CloseCollectedWindows();
    // The group is kept for the record that makes it again.
    payload->removed.reset(static_cast<CGroupFigure*>(taken.release()));
    return TRUE;
}

// ---- The pages

std::unique_ptr<CPage> CSchematDoc::RemovePage(const PageRemovePayload& payload)
{
    const int index = payload.index;
    // The windows that show a member of the page, or a group inside one, go with it.
    if (CPage* leaving = m_drawing.GetPage(index); leaving && leaving->GetRoot()) {
        for (const auto& member : leaving->GetRoot()->GetChildren())
            CollectWindowsOfFigure(member.get());
        CloseCollectedWindows();
    }
    std::unique_ptr<CPage> page = m_drawing.TakePage(index);
    if (!page)
        return nullptr;
    if (payload.renumber) {
        for (int i = index; i < m_drawing.GetPageCount(); ++i)
            m_drawing.GetPage(i)->SetId(i);
    }
    const int count = m_drawing.GetPageCount();
    for (CDrawingViewLink* view : m_drawingViews) {
        int current = view->GetCurrentPageIndex();
        if (current >= index && current > 0)
            --current;
        current = std::clamp(current, 0, std::max(count - 1, 0));
        if (count > 0)
            view->GoToPage(current);
        view->RemovePageTab(index);
        view->SelectPageTab(current);
        for (int i = 0; i < count; ++i)
            view->RenamePageTab(i, GetPageName(i));
    }
    return page;
}

BOOL CSchematDoc::InsertPage(PageRestorePayload& payload)
{
    if (!payload.page)
        return FALSE;
    CPage& page = m_drawing.InsertPage(payload.index, std::move(payload.page));
    const int index = std::clamp(payload.index, 0, m_drawing.GetPageCount() - 1);
    // The page comes back as it left: its free ids are still right, so they are not purged
    // (purging would change which ids the page hands out next).
    if (payload.renumber) {
        for (int i = index; i < m_drawing.GetPageCount(); ++i)
            m_drawing.GetPage(i)->SetId(i);
    }
    // A page that was shown before it left is still bound to its context and laid out: binding
    // it again would register its links a second time. A page never shown is laid out here when
    // its root has a context, else on its first visit.
    if (CGroupFigure* root = page.GetRoot(); root && !page.IsLaidOut()) {
        if (CDrawContext* context = root->GetContext())
            BindPageToContext(page, *context);
    }
    for (CDrawingViewLink* view : m_drawingViews) {
        view->GoToPage(index);
        // Tabs are kept by page index: a page back among the others moves the later pages'
        // tabs up one, so the tabs are laid out again.
        for (int i = m_drawing.GetPageCount() - 1; i >= 0; --i)
            view->RemovePageTab(i);
        for (int i = 0; i < m_drawing.GetPageCount(); ++i)
            view->AddPageTab(GetPageName(i), i);
        view->SelectPageTab(index);
    }
    return TRUE;
}

BOOL CSchematDoc::RunStructureRecord(CEditRecord& record, BOOL reselect)
{
    switch (record.GetKind()) {
    case EditKind::Regroup: return RegroupFigures(record);
    case EditKind::Ungroup: return UngroupFigure(record);
    case EditKind::RemovePage: {
        auto* payload = record.GetPayloadAs<PageRemovePayload>();
        if (!payload)
            return FALSE;
        payload->removed = RemovePage(*payload);
        return payload->removed != nullptr;
    }
    case EditKind::RestorePage: {
        auto* payload = record.GetPayloadAs<PageRestorePayload>();
        return payload ? InsertPage(*payload) : FALSE;
    }
    case EditKind::RestoreFigure: {
        auto* payload = record.GetPayloadAs<FigureRestorePayload>();
        if (!payload || !payload->figure || payload->figure.get() != record.GetObject() ||
            !payload->parent)
            return FALSE;
        CFigure* figure = payload->figure.get();
        InsertFigure(std::move(payload->figure), *payload->parent, payload->index);
        if (reselect)
            SelectFigureInViews(figure);
        return TRUE;
    }
    case EditKind::RemoveFigure: {
        auto* payload = record.GetPayloadAs<FigureRemovePayload>();
        CFigure* figure = record.GetObject();
        if (!payload || !payload->parent || !figure || payload->parent->IndexOf(figure) < 0)
            return FALSE;
        payload->removed = RemoveFigure(*figure, *payload->parent);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- The views

BOOL CSchematDoc::IsViewOfDocument(const void* view) const
{
    return view &&
           std::find(m_drawingViews.begin(), m_drawingViews.end(), view) != m_drawingViews.end();
}

void CSchematDoc::SelectFigureInViews(CFigure* figure, std::span<const int> marks)
{
    if (!figure)
        return;
    for (CDrawingViewLink* view : m_drawingViews) {
        CGroupFigure* shown = view->GetShownFigure();
        if (!shown || figure->GetParent() != shown)
            continue;
        if (!view->IsFigureSelected(figure))
            view->SelectFigure(figure);
        for (std::size_t i = 0; i + 2 < marks.size(); i += 3)
            view->MarkFigurePoint(figure, marks[i], marks[i + 1], marks[i + 2]);
    }
}

void CSchematDoc::DeselectFigureInAllViews(CFigure* figure)
{
    for (CDrawingViewLink* view : m_drawingViews)
        view->DeselectFigure(figure);
}

void CSchematDoc::BeginChangeInViews()
{
    for (CDrawingViewLink* view : m_drawingViews) {
        if (!view->GetShownFigure())
            continue;
        if (CDrawContext* context = view->GetDrawContext())
            context->BeginChange();
    }
}

void CSchematDoc::EndChangeInViews()
{
    for (CDrawingViewLink* view : m_drawingViews) {
        if (!view->GetShownFigure())
            continue;
        if (CDrawContext* context = view->GetDrawContext())
            context->EndChange();
    }
    for (int i = 0; i < m_drawing.GetPageCount(); ++i)
        m_drawing.GetPage(i)->FlushUpdates();
}

void CSchematDoc::CollectWindowsOfFigure(CFigure* figure)
{
    for (CDrawingViewLink* view : m_drawingViews) {
        CGroupFigure* shown = view->GetShownFigure();
        if (shown && IsWithin(shown, figure))
            m_windows.push_back(view);
    }
    for (CTableViewLink* table : m_tableViews) {
        if (table->ShowsFigure(figure))
            m_tableWindows.push_back(table);
    }
}

void CSchematDoc::CloseCollectedWindows()
{
    std::vector<CDrawingViewLink*> windows = std::move(m_windows);
    m_windows.clear();
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    for (CDrawingViewLink* view : windows) {
        if (IsViewOfDocument(view)) // closing one window may have closed another
            view->CloseFrame();
    }
    std::vector<CTableViewLink*> tables = std::move(m_tableWindows);
    m_tableWindows.clear();
    std::sort(tables.begin(), tables.end());
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    for (CTableViewLink* table : tables) {
        if (std::find(m_tableViews.begin(), m_tableViews.end(), table) != m_tableViews.end())
            table->CloseFrame();
    }
}

int CSchematDoc::GetPageIndexOfFigure(CFigure* figure) const
{
    CFigure* top = figure;
    while (top && top->GetParent())
        top = top->GetParent();
    return top ? m_drawing.FindPageIndexByRoot(top) : -1;
}
