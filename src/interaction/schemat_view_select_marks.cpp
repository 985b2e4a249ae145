// Marked handles of the selected figures: marking by a click and at the start of a drag, the
// marks the undo history restores, their queries, and keeping them valid after the model
// changed. An entry's marks share one kind; kinds 1 to 7 hold one mark a figure.

#include "app/app_settings.h"
#include "figure/figure.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>

namespace {

// Selections of 26 or more entries get their handles repainted one entry at a time when marks go
// away; with exactly 25 the functions below leave the repaint out.
constexpr std::size_t kFullHandleLimit = 25;
/// A control whose behaviour on an axis is above this cannot be dragged.
constexpr BYTE kLastDraggableBehaviour = 4;

// List and kind are reset together because m_bHandleKindsShown is computed from the kind alone: an
// empty list with a leftover kind would still count as marked.
void ClearMarks(SelectionEntry& entry)
{
    entry.handles.clear();
    entry.nHandleKind = SelectedHandleKind::None;
}

bool Contains(const SelectionEntry& entry, const SelectedHandle& handle)
{
    return std::find(entry.handles.begin(), entry.handles.end(), handle) != entry.handles.end();
}

/// The entry of the figure as the marks look it up: by its selected figure only.
SelectionEntry* FindEntry(const std::vector<SelectionEntry*>& selection, const CFigure* figure)
{
    for (SelectionEntry* entry : selection) {
        if (entry->pFigure == figure)
            return entry;
    }
    // Null means the figure is not selected under this pointer; the callers then change nothing,
    // and those with a result return FALSE.
    return nullptr;
}

/// Puts the entry's marks into the kind (emptied when the kind changes or holds one mark)
/// and appends the handle.
void AppendMark(SelectionEntry& entry, const SelectedHandle& handle, int kind)
{
    // A kind change empties the list first, since the kind is stored once per entry and old
    // handles would otherwise be read as handles of the new kind.
    if (entry.nHandleKind != kind) {
        entry.nHandleKind = kind;
        entry.handles.clear();
    }
    // Covers the case where the kind stayed the same: a second handle of a one-mark kind replaces
    // the first instead of joining it.
    if (SelectedHandleKind::IsSingle(kind))
        entry.handles.clear();
    entry.handles.push_back(handle);
}

} // namespace

// Recomputes the flag from the entries, so it has to run after the marks were changed. The repaint
// follows only when no entry has a kind left and the selection is above the limit.
void CSchematView::RefreshHandleMarksShown()
{
    m_bHandleKindsShown = std::any_of(m_Selection.begin(), m_Selection.end(),
                                      [](const SelectionEntry* entry) {
                                          return entry->nHandleKind != SelectedHandleKind::None;
                                      })
                              ? 1
                              : 0;
    if (!m_bHandleKindsShown && m_Selection.size() > kFullHandleLimit) {
        for (SelectionEntry* entry : m_Selection)
            RepaintHandlesOf(entry->pActive);
    }
}

void CSchematView::ClearHandleStates()
{
    for (SelectionEntry* entry : m_Selection)
        ClearMarks(*entry);
    // Tests the selection size alone, so the handles are repainted even if nothing was marked. The
    // flag still has its old value during these calls, while RefreshHandleMarksShown has already
    // set it to 0 by then.
    if (m_Selection.size() > kFullHandleLimit) {
        for (SelectionEntry* entry : m_Selection)
            RepaintHandlesOf(entry->pActive);
    }
    m_bHandleKindsShown = 0;
}

// Shift toggles the handle and leaves the other entries alone; without Shift the handle becomes
// the one mark in the whole selection. A figure that is not selected changes nothing.
void CSchematView::MarkHandle(const SelectedHandle& handle, CFigure* figure, int kind)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry)
        return;
    const bool shift = (m_nMouseFlags & MK_SHIFT) != 0;
    if (shift && entry->nHandleKind == kind && Contains(*entry, handle)) {
        std::erase(entry->handles, handle);
        // The shown flag can change only when the entry runs empty; with a handle left, this entry
        // alone keeps it at 1.
        if (entry->handles.empty()) {
            entry->nHandleKind = SelectedHandleKind::None;
            RefreshHandleMarksShown();
        }
        return;
    }
    // The clicked entry is cleared too, so a plain click on one of three marked handles leaves
    // just that one.
    if (!shift) {
        for (SelectionEntry* other : m_Selection)
            ClearMarks(*other);
    }
    AppendMark(*entry, handle, kind);
    // Needs no scan of the entries, as AppendMark has just put a handle into one of them.
    m_bHandleKindsShown = 1;
}

void CSchematView::MarkHandleForDrag(const SelectedHandle& handle, CFigure* figure, int kind)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry)
        return;
    // Pressing a handle that is already marked keeps the whole set, with or without Shift: with
    // three points marked, dragging one of them leaves all three marked.
    if (entry->nHandleKind == kind && Contains(*entry, handle)) {
        // The drag moves every marked handle of the kind.
        m_PressedHandle = SelectedHandle{};
        return;
    }
    const bool shift = (m_nMouseFlags & MK_SHIFT) != 0;
    // Path points and connection points are the two kinds that Shift can add to here; for other
    // kinds Shift is ignored and the press starts a new set.
    const bool adds =
        kind == SelectedHandleKind::GeometryPoint || kind == SelectedHandleKind::ConnectionPoint;
    if (!(adds && shift)) {
        for (SelectionEntry* other : m_Selection)
            ClearMarks(*other);
    }
    AppendMark(*entry, handle, kind);
    // For these two kinds the drag goes by the marks, as in the branch for a marked handle above.
    // For other kinds m_PressedHandle keeps the handle that was pressed.
    if (adds)
        m_PressedHandle = SelectedHandle{};
    m_bHandleKindsShown = 1;
}

// Appends without reading Shift, clearing other entries, applying the one-mark limit or looking
// for duplicates, so several marks can be put back one after another. The caller has to keep
// duplicates out, as MarkFigurePoint does.
void CSchematView::AddHandleMark(const SelectedHandle& handle, CFigure* figure, int kind)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry)
        return;
    if (entry->nHandleKind != kind) {
        entry->nHandleKind = kind;
        entry->handles.clear();
    }
    entry->handles.push_back(handle);
    m_bHandleKindsShown = 1;
}

// TRUE tells that the figure is selected, not that it had marks to clear.
BOOL CSchematView::ClearHandleMarksOf(CFigure* figure)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry)
        return FALSE;
    ClearMarks(*entry);
    RefreshHandleMarksShown();
    return TRUE;
}

// A null figure checks the whole selection. Marks are dropped in two steps: the entire set if the
// figure refuses edits of that kind, then single handles that are no longer usable.
void CSchematView::ValidateHandleMarks(CFigure* figure)
{
    for (SelectionEntry* entry : m_Selection) {
        if (figure && entry->pFigure != figure)
            continue;
        if (entry->nHandleKind == SelectedHandleKind::None)
            continue;
        CFigure& owner = *entry->pFigure;
        // The empty test must come first because front() needs an element. The first handle's
        // index stands for the whole set in the CanEdit question.
        if (entry->handles.empty() ||
            !owner.CanEdit(entry->nHandleKind, entry->handles.front().index)) {
            ClearMarks(*entry);
            continue;
        }
        if (entry->nHandleKind == SelectedHandleKind::GeometryPoint) {
            std::erase_if(entry->handles, [&owner](const SelectedHandle& handle) {
                return !owner.IsGeometrySectionVisible(handle.section);
            });
        } else if (entry->nHandleKind == SelectedHandleKind::ControlPoint) {
            const auto controls = owner.GetControls();
            std::erase_if(entry->handles, [&controls](const SelectedHandle& handle) {
                // The range is checked before the subscript below: with 3 controls, index -1 or 3
                // drops the mark. Negative values are caught before the cast would turn them into
                // huge ones.
                if (handle.index < 0 || static_cast<std::size_t>(handle.index) >= controls.size())
                    return true;
                const CControlRow& control = *controls[static_cast<std::size_t>(handle.index)];
                // One axis above the limit is enough: behaviours 2 and 5 drop the mark, 4 and 4
                // keep it.
                return control.XBehaviour.GetByte() > kLastDraggableBehaviour ||
                       control.YBehaviour.GetByte() > kLastDraggableBehaviour;
            });
        }
        if (entry->handles.empty())
            entry->nHandleKind = SelectedHandleKind::None;
    }
    // Runs once after the loop, since the flag depends on every entry, including those skipped by
    // the figure filter.
    RefreshHandleMarksShown();
}

BOOL CSchematView::IsHandleMarked(int section, int row, int index, CFigure* figure, int kind) const
{
    const SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry || entry->nHandleKind != kind)
        return FALSE;
    return Contains(*entry, SelectedHandle{section, row, index}) ? TRUE : FALSE;
}

BOOL CSchematView::UnmarkHandle(int section, int row, int index, CFigure* figure, int kind)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry || entry->nHandleKind != kind)
        return FALSE;
    const auto found = std::find(entry->handles.begin(), entry->handles.end(),
                                 SelectedHandle{section, row, index});
    if (found == entry->handles.end())
        return FALSE;
    // Takes out one occurrence, whereas a Shift click in MarkHandle erases all equal handles.
    entry->handles.erase(found);
    if (entry->handles.empty())
        entry->nHandleKind = SelectedHandleKind::None;
    RefreshHandleMarksShown();
    return TRUE;
}

// Keeps marks on the same rows after one is removed: with marks 2, 5 and 7 and row 5 removed, 2
// stays, 5 is erased and 7 becomes 6.
void CSchematView::OnHandleRowRemoved(int index, CFigure* figure, int kind)
{
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (!entry || entry->nHandleKind != kind)
        return;
    // A path point is numbered by its row, every other handle by its index.
    const bool byRow = kind == SelectedHandleKind::GeometryPoint;
    // Runs from the back so that an erase shifts only handles already visited.
    for (std::size_t i = entry->handles.size(); i-- > 0;) {
        SelectedHandle& handle = entry->handles[i];
        // A reference, so the decrement below changes the stored mark itself.
        int& number = byRow ? handle.row : handle.index;
        if (number > index) {
            --number;
        } else if (number == index) {
            entry->handles.erase(entry->handles.begin() + static_cast<std::ptrdiff_t>(i));
            if (entry->handles.empty()) {
                entry->nHandleKind = SelectedHandleKind::None;
                RefreshHandleMarksShown();
            }
        }
    }
}

// ---- What the document asks of the view's selection (CDrawingViewLink).

BOOL CSchematView::IsFigureSelected(const CFigure* figure) const
{
    return FindSelectionIndex(figure) >= 0 ? TRUE : FALSE;
}

void CSchematView::SelectFigure(CFigure* figure)
{
    // The size before and after tells whether the figure really joined, so selecting one that is
    // already selected causes no redraw.
    const std::size_t before = m_Selection.size();
    SelectFigure(figure, TRUE);
    if (m_Selection.size() != before)
        Redraw();
}

void CSchematView::SelectFigures(std::span<CFigure* const> figures)
{
    // A smart selection's remembered order is taken once the figures have joined, as the last
    // of them joining would leave it, not copied again for each.
    const std::size_t before = m_Selection.size();
    for (CFigure* figure : figures)
        SelectFigure(figure, FALSE);
    if (m_Selection.size() == before)
        return;
    if (m_Selection.size() > 1 && GetAppSettings().m_nSmartSelection != 0)
        m_SelectionOrder = GetSelectedFigures();
    Redraw();
}

void CSchematView::DeselectFigure(CFigure* figure)
{
    const std::size_t before = m_Selection.size();
    DeselectFigure(figure, FALSE);
    if (m_Selection.size() != before)
        Redraw();
}

void CSchematView::DeselectFigures(std::span<CFigure* const> figures)
{
    if (DeselectFiguresOnce(figures))
        Redraw();
}

void CSchematView::MarkFigurePoint(CFigure* figure, int kind, int section, int row)
{
    // A path point is named by its section and row, every other handle by its index.
    const SelectedHandle handle = kind == SelectedHandleKind::GeometryPoint
                                      ? SelectedHandle{section, row, -1}
                                      : SelectedHandle{-1, -1, row};
    // Guards against duplicates, which AddHandleMark would append. An unselected figure passes
    // this test and is ignored there.
    SelectionEntry* entry = FindEntry(m_Selection, figure);
    if (entry && entry->nHandleKind == kind && Contains(*entry, handle))
        return;
    AddHandleMark(handle, figure, kind);
}

void CSchematView::ShiftSelectionMarks(int row, CFigure* figure, int markKind)
{
    OnHandleRowRemoved(row, figure, markKind);
}
