// Group, Ungroup, Delete and Select All of the drawing view, and the registration of every
// command on the selection. While text is edited in place, Delete, Backspace and Select All
// work on the editor.

#include "app/app_settings.h"
#include "commands/view_edit_pattern.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/address_filter.h"
#include "figures/group_figure.h"
#include "figures/member_indexes.h"
#include "figures/member_prefetch.h"
#include "figures/metafile_figure.h"
#include "platform/framework/cmd_ui.h"
#include "render/gdi_surface.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>
#include <span>
#include <vector>

namespace {

constexpr UINT ID_GROUP = 32779;
constexpr UINT ID_GROUP_ITEMS = 1170;
constexpr UINT ID_UNGROUP = 32780;
constexpr UINT ID_UNGROUP_ITEMS = 32795;
constexpr UINT ID_EDIT_DELETE = 32775;
constexpr UINT ID_EDIT_BACKSPACE = 32773;
constexpr UINT ID_EDIT_DELETE_WORD = 33206;
constexpr UINT ID_EDIT_BACKSPACE_WORD = 33207;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

bool IsGroupGuide(CFigure* figure)
{
    return figure->GetType() == FigureType::Guide;
}

/// The figures whose selection entry shows the figure itself (no member of it), in a flat
/// table: the walk over a long page asks it of every member.
CPointerSet<CFigure> TopLevelSelected(const std::vector<SelectionEntry*>& selection)
{
    CPointerSet<CFigure> figures;
    for (const SelectionEntry* entry : selection) {
        if (entry->pFigure && (!entry->pActive || entry->pActive == entry->pFigure))
            figures.Insert(entry->pFigure);
    }
    return figures;
}

} // namespace

FigureTransform CSchematView::GetShownGroupFrame() const
{
    return m_pShownFigure ? m_pShownFigure->GetChildTransform() : FigureTransform();
}

// ---- Group

BOOL CSchematView::GroupSelection(BOOL record)
{
    if (m_Selection.empty() || !m_pShownFigure || !m_pDoc)
        return FALSE;
    CGroupFigure& shown = *m_pShownFigure;
    const CPointerSet<CFigure> selected = TopLevelSelected(m_Selection);
    // Most members of a long list are not selected: a small table of address bits, asked
    // first, passes over them without a look-up in the larger set.
    CAddressFilter filter(selected.GetCount());
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pFigure)
            filter.Add(entry->pFigure);
    }
    std::vector<int> positions;
    positions.reserve(selected.GetCount());
    const auto children = shown.GetChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        CFigure* child = children[i].get();
        if (filter.MayHold(child) && selected.Contains(child) && !IsGroupGuide(child))
            positions.push_back(static_cast<int>(i));
    }
    if (positions.empty())
        return FALSE;

    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    std::vector<CFigure*> leaving;
    leaving.reserve(positions.size());
    for (int position : positions)
        leaving.push_back(shown.GetChild(static_cast<std::size_t>(position)));
    m_pDoc->DeselectFiguresInAllViews(leaving);
    // The members leave the shown group in one pass and keep their stacking order.
    std::vector<CFigure*> members;
    members.reserve(positions.size());
    std::vector<std::unique_ptr<CFigure>> taken = shown.TakeChildren(positions);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // A tenth of a long page lies far apart: what each step reads is asked for ahead.
        CMemberPrefetch::Ahead(taken, i);
        std::unique_ptr<CFigure>& member = taken[i];
        member->Invalidate();
        members.push_back(member.get());
        group->AddChild(std::move(member));
    }
    group->SetContext(m_pContext.get());
    group->SetId(m_pContext->NextFreeId());
    // The group's own layer only: the members keep theirs, as ungrouping finds them.
    const CDrawing* drawing = m_pContext->GetDrawing();
    group->CFigure::SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    if (record)
        m_pDoc->BeginEdit();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + CMemberPrefetch::kDistance < members.size())
            CMemberPrefetch::Figure(*members[i + CMemberPrefetch::kDistance]);
        members[i]->ClearPositionFormulas();
    }

    // The group starts unplaced in the shown group's frame, so that the members' coordinates
    // are its own; fitting it around them places it and shifts them into its box.
    group->SetParentTransform(GetShownGroupFrame());
    group->FitToContents();
    const int index = shown.AddChild(std::move(made));
    group->SetParentTransform(GetShownGroupFrame());
    // Compiling the group ties each member's position and size to it by formulas first.
    group->OnAfterPaste();
    group->UpdateChildrenRecursive();
    group->UpdateBounds();
    group->ResetHandleRecords();
    group->UpdateTextFields();
    SelectFigure(group, TRUE);

    if (record) {
        auto payload = std::make_unique<UngroupPayload>();
        payload->parent = &shown;
        payload->index = index;
        payload->positions = std::move(positions);
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::Ungroup, nullptr, std::move(payload)));
        m_pDoc->EndEdit();
    }
    group->Invalidate();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}

// ---- Ungroup

BOOL CSchematView::UngroupSelection()
{
    if (m_Selection.empty() || !m_pShownFigure || !m_pDoc)
        return FALSE;
    CGroupFigure& shown = *m_pShownFigure;
    // A selected metafile picture becomes a group of shapes first, which is then dissolved in
    // its turn; a picture that cannot be read is passed over.
    std::vector<CFigure*> collected;
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pFigure;
        if (!figure || (entry->pActive && entry->pActive != figure) ||
            figure->GetParent() != &shown)
            continue;
        if (dynamic_cast<CGroupFigure*>(figure) || dynamic_cast<CMetafileFigure*>(figure))
            collected.push_back(figure);
    }
    m_pContext->BeginChange();
    m_pDoc->BeginEdit();
    std::vector<CGroupFigure*> groups;
    for (CFigure* figure : collected) {
        if (auto* metafile = dynamic_cast<CMetafileFigure*>(figure))
            figure = MetafileToGroup(metafile);
        if (auto* group = dynamic_cast<CGroupFigure*>(figure))
            groups.push_back(group);
    }
    // A single group is found by one walk of the list: IndexOf would build a table of every
    // figure's place for it, and then note each of the group's members coming in.
    const auto placeOf = [&](CGroupFigure* group) {
        if (groups.size() != 1)
            return shown.IndexOf(group);
        CFigure* const figure = group;
        return MemberIndexes(shown, std::span(&figure, 1)).front();
    };
    for (CGroupFigure* group : groups) {
        const int index = placeOf(group);
        if (index < 0)
            continue;
        group->InvalidateThenUpdateBounds();
        auto payload = std::make_unique<GroupPayload>();
        payload->parent = &shown;
        payload->index = index;
        payload->layer = group->GetLayer();
        const auto children = group->GetChildren();
        payload->members.reserve(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            CMemberPrefetch::Ahead(children, i);
            children[i]->ClearPositionFormulas();
            payload->members.push_back(children[i].get());
        }
        m_pDoc->CollectWindowsOfFigure(group);
        m_pDoc->CloseCollectedWindows();
        m_pDoc->DeselectFigureInAllViews(group);
        std::unique_ptr<CFigure> taken = shown.TakeChild(static_cast<std::size_t>(index));
        group->MoveChildrenTo(shown);
        group->Unlink(TRUE);
        if (CPage* page = m_pContext->GetPage())
            page->AddFreeId(group->GetId());
        // The remembered order of a smart selection is taken once the members have joined,
        // as the last of them joining would leave it, not copied again for each.
        const std::size_t before = m_Selection.size();
        for (CFigure* member : payload->members) {
            if (member->GetContext() != m_pContext.get())
                member->SetContext(m_pContext.get());
            SelectFigure(member, FALSE);
        }
        if (m_Selection.size() != before && m_Selection.size() > 1 &&
            GetAppSettings().m_nSmartSelection != 0)
            m_SelectionOrder = GetSelectedFigures();
        payload->group.reset(static_cast<CGroupFigure*>(taken.release()));
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::Regroup, group, std::move(payload)));
    }
    m_pContext->EndChange();
    m_pDoc->EndEdit();
    return TRUE;
}

// ---- Select All

void CSchematView::SelectAllChildren()
{
    if (!m_pShownFigure)
        return;
    const auto children = m_pShownFigure->GetChildren();
    // The members are distinct, so only those an entry names already are selected: the rest
    // need no lookup. The count of entries naming each figure is left to be made when next
    // asked for, in one pass, rather than kept up entry by entry.
    CPointerSet<CFigure> named;
    for (const SelectionEntry* entry : m_Selection) {
        for (const CFigure* figure : {entry->pFigure, entry->pActive}) {
            if (figure)
                named.Insert(figure);
        }
    }
    m_nSelectionRefsSize = static_cast<std::size_t>(-1);
    // Room for every member at once: a long page does not grow the list step by step.
    m_Selection.reserve(m_Selection.size() + children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        // What adding an entry reads of a member is asked for some members ahead.
        CMemberPrefetch::Ahead(children, i);
        CFigure* child = children[i].get();
        // As SelectFigure: a hidden guide is refused, a selected member passed over.
        if ((IsGroupGuide(child) && !child->IsShown()) || named.Contains(child))
            continue;
        AppendSelectionEntry(child);
    }
    RebuildSelectionOrder();
}

void CSchematView::OnEditSelectAll()
{
    if (IsEditingText()) {
        if (m_pTextEditor)
            m_pTextEditor->SelectAllText();
        return;
    }
    if (!m_pShownFigure)
        return;
    CFigure* first = m_Selection.empty() ? nullptr : m_Selection.front()->pFigure;
    if (first)
        Redraw();
    DeselectByLayer(-1);
    if (first)
        SelectFigure(first, FALSE);
    SelectAllChildren();
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    // The handles are drawn at once unless a paint due over the whole window draws them.
    if (IsWindow() && !IsPaintDueOver(client)) {
        CDC* dc = GetDC();
        OnPrepareDC(dc);
        m_pContext->SetDC(dc);
        CGdiSurface surface(dc);
        DrawSelectionHandles(&surface, TRUE);
        m_pContext->SetDC(nullptr);
        ReleaseDC(dc);
    }
    CommitChange();
}

// ---- Delete

void CSchematView::OnEditDelete(int direction)
{
    if (IsEditingText()) {
        if (m_pTextEditor)
            m_pTextEditor->DeleteChars(direction);
        return;
    }
    if (m_Selection.empty())
        return;
    const CViewEditPattern wait(*this, EditVariant::Structural);
    // DeleteSelection repaints and reports its refusals itself.
    DeleteSelection(TRUE, FALSE);
}

void CSchematView::OnEditDeleteInText(int direction)
{
    if (IsEditingText() && m_pTextEditor)
        m_pTextEditor->DeleteChars(direction);
}

// ---- The commands and their update handlers

void CSchematView::OnGroup()
{
    const CViewEditPattern pattern(*this, EditVariant::Structural);
    GroupSelection(TRUE);
}

void CSchematView::OnUngroup()
{
    const CViewEditPattern pattern(*this, EditVariant::Structural);
    UngroupSelection();
}

void CSchematView::OnUpdateGroup(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    const std::vector<CFigure*> members =
        CollectViewTargets(*this, {TargetFilter::TopLevel | TargetFilter::NotGuide});
    if (members.size() == 1)
        ui.Enable(members.front()->GetType() != FigureType::Group ? TRUE : FALSE);
    else
        ui.Enable(members.size() >= 2 ? TRUE : FALSE);
}

void CSchematView::OnUpdateUngroup(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pFigure && (entry->pFigure->GetType() == FigureType::Group ||
                               entry->pFigure->GetType() == FigureType::Metafile)) {
            ui.Enable(TRUE);
            return;
        }
    }
    ui.Enable(FALSE);
}

void CSchematView::OnUpdateDelete(CCmdUI& ui)
{
    ui.Enable(IsEditingText() || !m_Selection.empty() ? TRUE : FALSE);
}

void CSchematView::OnUpdateSelectAll(CCmdUI& ui)
{
    ui.Enable(m_pShownFigure && m_pShownFigure->GetChildCount() > 0 ? TRUE : FALSE);
}

BOOL CSchematView::TranslateEditKeys(const MSG* message)
{
    if (!message || message->message != WM_KEYDOWN || IsEditingText())
        return FALSE;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)
        return FALSE;
    UINT command = 0;
    switch (message->wParam) {
    case VK_DELETE: command = control ? ID_EDIT_DELETE_WORD : ID_EDIT_DELETE; break;
    case VK_BACK: command = control ? ID_EDIT_BACKSPACE_WORD : ID_EDIT_BACKSPACE; break;
    case 'A': command = control ? ID_EDIT_SELECT_ALL : 0; break;
    default: break;
    }
    if (command == 0)
        return FALSE;
    SendMessage(WM_COMMAND, command, 0);
    return TRUE;
}

void CSchematView::AddSelectionCommands()
{
    for (UINT id : {ID_GROUP, ID_GROUP_ITEMS})
        AddCommand(id, [this] { OnGroup(); });
    for (UINT id : {ID_UNGROUP, ID_UNGROUP_ITEMS})
        AddCommand(id, [this] { OnUngroup(); });
    AddCommand(ID_EDIT_DELETE, [this] { OnEditDelete(1); });
    AddCommand(ID_EDIT_BACKSPACE, [this] { OnEditDelete(-1); });
    AddCommand(ID_EDIT_DELETE_WORD, [this] { OnEditDeleteInText(1); });
    AddCommand(ID_EDIT_BACKSPACE_WORD, [this] { OnEditDeleteInText(-1); });
    AddCommand(ID_EDIT_SELECT_ALL, [this] { OnEditSelectAll(); });
    for (UINT id : {ID_GROUP, ID_GROUP_ITEMS})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateGroup(ui); });
    for (UINT id : {ID_UNGROUP, ID_UNGROUP_ITEMS})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateUngroup(ui); });
    for (UINT id : {ID_EDIT_DELETE, ID_EDIT_BACKSPACE})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateDelete(ui); });
    AddUpdate(ID_EDIT_SELECT_ALL, [this](CCmdUI& ui) { OnUpdateSelectAll(ui); });
    AddStackingCommands();
    AddFlipTurnCommands();
    AddModeCommands();
    AddConnectCommands();
    AddClipboardCommands();
    AddPictureCommands();
}
