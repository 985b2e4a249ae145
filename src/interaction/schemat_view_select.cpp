// The drawing view's selection: one entry per selected member of the shown group, with its
// active member and its marked handles; the 25-figure threshold of the reduced handle style,
// clearing by criteria, the smart-selection memory and deleting the selection.

#include "app/app_settings.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/member_positions.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/group_figure.h"
#include "figures/member_prefetch.h"
#include "geometry/figure/figure_parts_prefetch.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

namespace {

/// Above this many selected figures only the reduced marks are drawn and hit.
constexpr std::size_t kFullHandleLimit = 25;

// Refusal codes of DeleteFigure and the texts of the warning.
constexpr int kRefusedLayer = 1;
constexpr int kRefusedOnlyMember = 2;
constexpr int kRefusedLocked = 4;
constexpr UINT IDS_ONLY_MEMBER = 33185;
constexpr UINT IDS_LOCKED_AGAINST_DELETE = 32858;
constexpr UINT IDS_DELETE_CAPTION = 33186;

bool IsGuide(CFigure* figure)
{
    return figure && figure->GetType() == FigureType::Guide;
}

bool IsSmartSelectionOn()
{
    return GetAppSettings().m_nSmartSelection != 0;
}

/// Below this many figures a deletion or deselection goes one figure at a time.
constexpr std::size_t kOnePassMinimum = 8;

/// How many of the positions marked so far lie before a position (a Fenwick tree): the index
/// a figure has after the ones removed before it.
class CRemovedPositions {
public:
    explicit CRemovedPositions(std::size_t size) : m_Counts(size + 1, 0) {}
    void Mark(std::size_t position)
    {
        for (std::size_t i = position + 1; i < m_Counts.size(); i += i & (~i + 1))
            ++m_Counts[i];
    }
    int CountBefore(std::size_t position) const
    {
        int count = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1))
            count += m_Counts[i];
        return count;
    }

private:
    std::vector<int> m_Counts;
};

bool PassesHandlesToFigure(int kind)
{
    return kind == SelectedHandleKind::GeometryPoint ||
           kind == SelectedHandleKind::ConnectionPoint || kind == SelectedHandleKind::ControlPoint;
}

/// The marks as the figures take them: three ints a mark (section, row, index).
std::vector<int> FlattenHandles(const std::vector<SelectedHandle>& handles)
{
    std::vector<int> flat;
    flat.reserve(handles.size() * 3);
    for (const SelectedHandle& handle : handles) {
        flat.push_back(handle.section);
        flat.push_back(handle.row);
        flat.push_back(handle.index);
    }
    return flat;
}

} // namespace

// ---- Entries.

void CSchematView::SelectFigure(CFigure* figure, BOOL bRemember)
{
    if (!figure)
        return;
    // A guide refuses selection while the guides are hidden.
    if (IsGuide(figure) && !figure->IsShown())
        return;
    if (FindSelectionIndex(figure) >= 0)
        return;
    const std::size_t before = m_Selection.size();
    AppendSelectionEntry(figure);
    if (m_Selection.size() > 1 && m_Selection.size() != before && bRemember && IsSmartSelectionOn())
        m_SelectionOrder = GetSelectedFigures();
}

void CSchematView::AppendSelectionEntry(CFigure* figure)
{
    if (figure->GetLayer() != -1 && figure->IsLayerBlocked(3))
        return;
    if (m_Selection.size() == kFullHandleLimit && !m_bHandleKindsShown) {
        // The 26th figure: every handle changes to the reduced style.
        for (SelectionEntry* entry : m_Selection)
            RepaintHandlesOf(entry->pActive);
    }
    RepaintHandlesOf(figure);
    auto* entry = new SelectionEntry;
    entry->pFigure = figure;
    entry->pActive = figure;
    m_Selection.push_back(entry);
    if (m_nSelectionRefsSize == m_Selection.size() - 1) {
        *m_SelectionRefs.Insert(figure).first += 2;
        m_nSelectionRefsSize = m_Selection.size();
    }
}

void CSchematView::DeselectFigure(CFigure* figure, BOOL bForget)
{
    if (!figure)
        return;
    if (bForget)
        std::erase(m_SelectionOrder, figure);
    figure->SetActiveHandle(-1);
    const int index = FindSelectionIndex(figure);
    if (index < 0)
        return;
    RemoveSelectionEntry(static_cast<std::size_t>(index), figure);
}

BOOL CSchematView::DeselectFiguresOnce(std::span<CFigure* const> figures)
{
    const std::size_t before = m_Selection.size();
    // A flat table: a tenth of a long page leaving costs no allocation per figure.
    CPointerSet<CFigure> leaving;
    std::size_t named = 0;
    for (CFigure* figure : figures) {
        if (figure) {
            leaving.Insert(figure);
            ++named;
        }
    }
    // An entry that names two of the figures (a group and its active member) would leave for
    // the first one deselected only: the figures then go one at a time, as does a short list.
    bool oneByOne = named != leaving.GetCount() || figures.size() < kOnePassMinimum;
    for (std::size_t i = 0; i < m_Selection.size() && !oneByOne; ++i) {
        const SelectionEntry* entry = m_Selection[i];
        oneByOne = entry->pActive != entry->pFigure && leaving.Contains(entry->pFigure) &&
                   leaving.Contains(entry->pActive);
    }
    if (oneByOne) {
        for (CFigure* figure : figures)
            DeselectFigure(figure, FALSE);
        return m_Selection.size() != before ? TRUE : FALSE;
    }
    for (CFigure* figure : figures) {
        if (figure)
            figure->SetActiveHandle(-1);
    }
    // Each figure's first entry goes, as FindSelectionIndex finds it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        SelectionEntry* entry = m_Selection[i];
        CFigure* figure = leaving.Contains(entry->pFigure)   ? entry->pFigure
                          : leaving.Contains(entry->pActive) ? entry->pActive
                                                             : nullptr;
        if (!figure) {
            m_Selection[kept++] = entry;
            continue;
        }
        leaving.Erase(figure);
        RepaintHandlesOf(figure);
        delete entry;
    }
    m_Selection.resize(kept);
    m_nSelectionRefsSize = static_cast<std::size_t>(-1);
    if (before > kFullHandleLimit && kept <= kFullHandleLimit && !m_bHandleKindsShown) {
        // Back to 25 or fewer: the full handles return.
        for (SelectionEntry* entry : m_Selection)
            RepaintHandlesOf(entry->pActive);
    }
    return kept != before ? TRUE : FALSE;
}

void CSchematView::RemoveSelectionEntry(std::size_t index, CFigure* repainted)
{
    SelectionEntry* removed = m_Selection[index];
    RepaintHandlesOf(repainted);
    if (m_nSelectionRefsSize == m_Selection.size()) {
        for (const CFigure* named : {removed->pFigure, removed->pActive}) {
            int* count = m_SelectionRefs.Find(named);
            if (count && --*count <= 0)
                m_SelectionRefs.Erase(named);
        }
        m_nSelectionRefsSize = m_Selection.size() - 1;
    }
    delete removed;
    m_Selection.erase(m_Selection.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_Selection.size() == kFullHandleLimit && !m_bHandleKindsShown) {
        // Back to 25: the full handles return.
        for (SelectionEntry* entry : m_Selection)
            RepaintHandlesOf(entry->pActive);
    }
}

void CSchematView::RepaintHandlesOf(CFigure* figure)
{
    if (!figure)
        return;
    figure->Invalidate();
    if (!figure->GetContext())
        return;
    CDRect area;
    figure->AddToolMarksToRect(area, m_pContext->GetToolCode());
    if (!area.IsEmpty())
        m_pContext->AddChangeRect(area);
}

int CSchematView::FindSelectionIndex(const CFigure* figure) const
{
    if (!figure)
        return -1;
    // A figure no entry names is answered at once; a large selection is not searched for it.
    if (m_nSelectionRefsSize != m_Selection.size()) {
        m_SelectionRefs.Clear();
        m_SelectionRefs.Reserve(m_Selection.size());
        for (const SelectionEntry* entry : m_Selection) {
            for (const CFigure* named : {entry->pFigure, entry->pActive}) {
                if (named)
                    ++*m_SelectionRefs.Insert(named).first;
            }
        }
        m_nSelectionRefsSize = m_Selection.size();
    }
    const int* named = m_SelectionRefs.Find(figure);
    if (!named)
        return -1;
    if (*named == 2) {
        // Commands take whole selections away from either end: the entry is looked for from
        // both. One entry naming the figure twice is the only one naming it.
        for (std::size_t front = 0, back = m_Selection.size(); front < back; ++front) {
            const SelectionEntry& first = *m_Selection[front];
            if (first.pFigure == figure || first.pActive == figure)
                return static_cast<int>(front);
            const SelectionEntry& last = *m_Selection[--back];
            if (last.pFigure == figure && last.pActive == figure)
                return static_cast<int>(back);
            if (last.pFigure == figure || last.pActive == figure)
                break; // named by two entries: the first is searched for
        }
    }
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        if (m_Selection[i]->pFigure == figure || m_Selection[i]->pActive == figure)
            return static_cast<int>(i);
    }
    return -1;
}

CFigure* CSchematView::GetActiveFigure(const CFigure* figure) const
{
    const int index = FindSelectionIndex(figure);
    return index < 0 ? nullptr : m_Selection[static_cast<std::size_t>(index)]->pActive;
}

BOOL CSchematView::SetActiveMember(CFigure* figure, CFigure* member)
{
    const int index = FindSelectionIndex(figure);
    if (index < 0 || !figure || figure->GetType() != FigureType::Group)
        return FALSE;
    m_Selection[static_cast<std::size_t>(index)]->pActive = member;
    m_nSelectionRefsSize = static_cast<std::size_t>(-1); // the member is named now
    return TRUE;
}

void CSchematView::ClearSelection()
{
    for (SelectionEntry* entry : m_Selection)
        delete entry;
    m_Selection.clear();
    m_SelectionRefs.Clear();
    m_nSelectionRefsSize = 0;
    m_bHandleKindsShown = 0;
}

std::vector<CFigure*> CSchematView::GetSelectedFigures() const
{
    std::vector<CFigure*> figures;
    figures.reserve(m_Selection.size());
    for (const SelectionEntry* entry : m_Selection)
        figures.push_back(entry->pFigure);
    return figures;
}

BOOL CSchematView::HitSelectionFrame(CFigure* figure, CDPoint point)
{
    if (!figure)
        return FALSE;
    const int index = FindSelectionIndex(figure);
    if (index >= 0) {
        const SelectionEntry& entry = *m_Selection[static_cast<std::size_t>(index)];
        if (entry.pActive != entry.pFigure)
            return FALSE;
    }
    // The box grown by 3 pixels on every side, within 3 pixels of one of its edges.
    const CDPoint p = figure->PageToLocal(point);
    const double tx = std::fabs(m_pContext->DeviceToDocX(3.0));
    const double ty = std::fabs(m_pContext->DeviceToDocY(3.0));
    const double w = figure->Width.GetValue();
    const double h = figure->Height.GetValue();
    if (p.x < -tx || p.x > w + tx || p.y < -ty || p.y > h + ty)
        return FALSE;
    return std::fabs(p.x) <= tx || std::fabs(p.x - w) <= tx || std::fabs(p.y) <= ty ||
                   std::fabs(p.y - h) <= ty
               ? TRUE
               : FALSE;
}

void CSchematView::DeselectByLayer(int what)
{
    // An open in-place editor stays: undo and redo clear the selections through here and the
    // editor repeats what they change in its text.
    if (m_Selection.empty())
        return;
    // Every entry goes: the count of entries naming each figure is emptied at the end rather
    // than entry by entry.
    const bool refsKept = what == -1 && m_nSelectionRefsSize == m_Selection.size();
    if (what == -1)
        m_nSelectionRefsSize = static_cast<std::size_t>(-1);
    for (std::size_t i = m_Selection.size(); i-- > 0;) {
        if (i >= m_Selection.size())
            continue;
        CFigure* figure = m_Selection[i]->pFigure;
        if (what == -1) {
            // On a long page the selected figures lie far apart: what repainting their handles
            // reads is asked for some entries ahead.
            if (i >= CMemberPrefetch::kDistance)
                CMemberPrefetch::Figure(*m_Selection[i - CMemberPrefetch::kDistance]->pFigure);
            // Every entry goes: this one by its place, not searched for.
            figure->SetActiveHandle(-1);
            RemoveSelectionEntry(i, figure);
        } else if (figure->GetLayer() == what || (what == -2 && IsGuide(figure))) {
            DeselectFigure(figure, FALSE);
        } else if (what == -3) {
            figure->SetActiveHandle(-1);
        } else if (auto* group = dynamic_cast<CGroupFigure*>(figure)) {
            const auto members = group->GetChildren();
            if (std::any_of(members.begin(), members.end(),
                            [what](const auto& member) { return member->GetLayer() == what; }))
                DeselectFigure(figure, FALSE);
        }
    }
    if (refsKept && m_Selection.empty()) {
        m_SelectionRefs.Clear();
        m_nSelectionRefsSize = 0;
    }
    m_bHandleKindsShown = 0;
}

int CSchematView::CountSelectedNonGuides(int* pFirst) const
{
    int count = 0;
    int first = -1;
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        if (IsGuide(m_Selection[i]->pFigure))
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        ++count;
    }
    if (pFirst)
        *pFirst = first;
    return count;
}

BOOL CSchematView::ToggleFigureSelection(CFigure* figure)
{
    if (!figure)
        return FALSE;
    const bool selected = FindSelectionIndex(figure) >= 0;
    if ((m_nMouseFlags & MK_SHIFT) != 0) {
        if (!selected) {
            m_pPressedFigure = figure;
            return TRUE;
        }
        DeselectFigure(figure, FALSE);
        if (IsSmartSelectionOn() && m_Selection.size() > 1)
            m_SelectionOrder = GetSelectedFigures();
    } else if (!selected) {
        DeselectByLayer(-1);
        m_pPressedFigure = figure;
        return TRUE;
    }
    if (FindSelectionIndex(figure) >= 0) {
        m_pPressedFigure = figure;
        return TRUE;
    }
    return FALSE;
}

// ---- Smart selection.

void CSchematView::SelectWithSavedOrder(CFigure* figure)
{
    if (IsSmartSelectionOn() && m_Selection.empty() &&
        std::find(m_SelectionOrder.begin(), m_SelectionOrder.end(), figure) !=
            m_SelectionOrder.end()) {
        const std::vector<CFigure*> order = m_SelectionOrder;
        SelectFigure(figure, FALSE);
        for (CFigure* other : order) {
            if (other != figure)
                SelectFigure(other, FALSE);
        }
        return;
    }
    SelectFigure(figure, TRUE);
}

void CSchematView::MoveSelectionToFront(CFigure* figure)
{
    const int index = FindSelectionIndex(figure);
    if (index < 0)
        return;
    const auto moveOrderFront = [this, figure] {
        const auto found = std::find(m_SelectionOrder.begin(), m_SelectionOrder.end(), figure);
        if (found != m_SelectionOrder.end() && found != m_SelectionOrder.begin())
            std::rotate(m_SelectionOrder.begin(), found, found + 1);
    };
    if (index > 0) {
        SelectionEntry* entry = m_Selection[static_cast<std::size_t>(index)];
        entry->pActive = figure;
        m_nSelectionRefsSize = static_cast<std::size_t>(-1); // the entry names the figure twice
        m_Selection.erase(m_Selection.begin() + index);
        m_Selection.insert(m_Selection.begin(), entry);
        moveOrderFront();
        return;
    }
    moveOrderFront();
    if (m_SelectionOrder.empty() || m_SelectionOrder.front() != figure)
        return;
    const std::vector<CFigure*> order = m_SelectionOrder;
    if (m_Selection.size() == 1) {
        for (CFigure* other : order) {
            if (other != figure)
                SelectFigure(other, FALSE);
        }
    } else {
        for (CFigure* other : order) {
            if (other != figure)
                DeselectFigure(other, FALSE);
        }
    }
}

void CSchematView::RemoveFromSelectionOrder(CFigure* figure)
{
    const auto found = std::find(m_SelectionOrder.begin(), m_SelectionOrder.end(), figure);
    if (found != m_SelectionOrder.end())
        m_SelectionOrder.erase(found);
}

void CSchematView::RebuildSelectionOrder()
{
    m_SelectionOrder.clear();
    if (IsSmartSelectionOn() && m_Selection.size() > 1)
        m_SelectionOrder = GetSelectedFigures();
}

// ---- Deleting.

int CSchematView::DeleteFigure(CFigure* figure, BOOL bUndo)
{
    if (!figure)
        return 0;
    if (figure->IsLayerBlocked(3))
        return kRefusedLayer;
    auto* parent = dynamic_cast<CGroupFigure*>(figure->GetParent());
    if (parent && parent->GetChildCount() == 1 && parent->GetId() != 0)
        return kRefusedOnlyMember;
    if (figure->IsLocked(LockCode::Delete))
        return kRefusedLocked;
    if (figure->IsTracked() || !parent || !m_pDoc)
        return 0;
    const int index = parent->IndexOf(figure);
    if (index < 0)
        return 0;
    // Formulas of other figures that read this one keep their values.
    figure->Unlink(TRUE);
    std::unique_ptr<CFigure> removed = m_pDoc->RemoveFigure(*figure, *parent, TRUE);
    if (!removed)
        return 0;
    if (bUndo && m_pDoc->GetDrawing().GetUndoHistory().IsRecording()) {
        auto payload = std::make_unique<FigureRestorePayload>();
        payload->figure = std::move(removed);
        payload->index = index;
        payload->parent = parent;
        m_pDoc->GetDrawing().GetUndoHistory().AddRecord(
            std::make_unique<CEditRecord>(EditKind::RestoreFigure, figure, std::move(payload)));
    }
    return 0;
}

int CSchematView::DeleteFigures(std::span<CFigure* const> figures, BOOL bUndo)
{
    CGroupFigure* parent = figures.empty() || !figures.front()
                               ? nullptr
                               : dynamic_cast<CGroupFigure*>(figures.front()->GetParent());
    bool onePass = parent && m_pDoc && figures.size() >= kOnePassMinimum;
    if (onePass) {
        std::unordered_set<const CFigure*> distinct;
        distinct.reserve(figures.size());
        for (CFigure* figure : figures) {
            if (!figure || figure->GetParent() != parent || !distinct.insert(figure).second) {
                onePass = false;
                break;
            }
        }
    }
    CPointerMap<CFigure, int> positions;
    if (onePass)
        positions = FindMemberPositions(*parent, figures);
    int refusals = 0;
    if (!onePass) {
        for (CFigure* figure : figures)
            refusals |= DeleteFigure(figure, bUndo);
        return refusals;
    }
    // The same tests and work as DeleteFigure, figure by figure; the figures stay in the list
    // until all are detached, so each record is given the index the figure would have had.
    const std::size_t count = parent->GetChildCount();
    CRemovedPositions removedPositions(count);
    std::vector<CFigure*> removed;
    std::vector<FigureRestorePayload*> payloads;
    const bool recording = bUndo && m_pDoc->GetDrawing().GetUndoHistory().IsRecording();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        CFigurePartsPrefetch::Ahead(i, figures.size(), [&](std::size_t j) { return figures[j]; });
        CFigure* figure = figures[i];
        if (figure->IsLayerBlocked(3)) {
            refusals |= kRefusedLayer;
            continue;
        }
        if (count - removed.size() == 1 && parent->GetId() != 0) {
            refusals |= kRefusedOnlyMember;
            continue;
        }
        if (figure->IsLocked(LockCode::Delete)) {
            refusals |= kRefusedLocked;
            continue;
        }
        if (figure->IsTracked())
            continue;
        const int position = FoundMemberPosition(positions, *parent, figure);
        if (position < 0)
            continue;
        const auto place = static_cast<std::size_t>(position);
        const int index = position - removedPositions.CountBefore(place);
        figure->Unlink(TRUE);
        m_pDoc->DetachFigure(*figure, *parent, TRUE);
        removedPositions.Mark(place);
        removed.push_back(figure);
        payloads.push_back(nullptr);
        if (!recording)
            continue;
        auto payload = std::make_unique<FigureRestorePayload>();
        payload->index = index;
        payload->parent = parent;
        payloads.back() = payload.get();
        m_pDoc->GetDrawing().GetUndoHistory().AddRecord(
            std::make_unique<CEditRecord>(EditKind::RestoreFigure, figure, std::move(payload)));
    }
    std::vector<std::unique_ptr<CFigure>> taken = m_pDoc->TakeDetachedFigures(removed, *parent);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (payloads[i])
            payloads[i]->figure = std::move(taken[i]);
    }
    return refusals;
}

BOOL CSchematView::DeleteSelection(BOOL bUndo, BOOL bWholeFigures)
{
    if (m_Selection.empty() || !m_pDoc)
        return FALSE;
    if (bUndo)
        m_pDoc->BeginEdit();
    m_pContext->BeginChange();
    std::optional<CSchematDoc::CFigureBatch> batch(std::in_place, *m_pDoc);
    int refusals = 0;
    bool deleted = false;
    if (!bWholeFigures) {
        for (std::size_t i = m_Selection.size(); i-- > 0;) {
            if (i >= m_Selection.size())
                continue;
            SelectionEntry* entry = m_Selection[i];
            CFigure* figure = entry->pFigure;
            if (figure->IsTracked() || figure->IsLocked(LockCode::Delete) ||
                entry->pActive != figure)
                continue;
            const int kind = entry->nHandleKind;
            if (!PassesHandlesToFigure(kind))
                continue;
            const BOOL answered =
                figure->DeleteMarkedParts(FlattenHandles(entry->handles), entry->nHandleKind);
            if (answered || !entry->handles.empty())
                deleted = true;
            if (answered) {
                entry->handles.clear();
                entry->nHandleKind = SelectedHandleKind::None;
            } else if (!entry->handles.empty()) {
                // The figure could not give up the points: it goes as a whole.
                const int code = DeleteFigure(figure, bUndo);
                if (code != 0) {
                    refusals |= code;
                    entry->handles.clear();
                    entry->nHandleKind = SelectedHandleKind::None;
                }
            }
        }
    }
    if (!deleted) {
        // The top-level selected figures, last selected first.
        std::vector<CFigure*> figures;
        figures.reserve(m_Selection.size());
        for (std::size_t i = m_Selection.size(); i-- > 0;) {
            const SelectionEntry* entry = m_Selection[i];
            if (entry->pActive == entry->pFigure)
                figures.push_back(entry->pFigure);
        }
        refusals |= DeleteFigures(figures, bUndo);
    }
    batch.reset();
    if (bUndo)
        m_pDoc->EndEdit();
    m_pContext->SetPageModified(TRUE);
    const CPage* page = m_pContext->GetPage();
    const std::uint64_t flushesBefore = page ? page->GetScrollRangeFlushes() : 0;
    m_pContext->EndChange();
    RefreshHandleMarksShown();
    CommitChange();
    // The page's flush, when it ran, measured the ranges after the deletions: not again.
    if (!page || page->GetScrollRangeFlushes() == flushesBefore)
        m_pDoc->UpdateScrollRanges();
    if (refusals != 0)
        ReportDeleteRefusal(refusals);
    return TRUE;
}

void CSchematView::ReportDeleteRefusal(int code)
{
    // Only a refusal of one kind has a text: a refused layer has none (the lock is the user's
    // own), and refusals of mixed kinds are not reported.
    UINT text = 0;
    if (code == kRefusedOnlyMember)
        text = IDS_ONLY_MEMBER;
    else if (code == kRefusedLocked)
        text = IDS_LOCKED_AGAINST_DELETE;
    if (text == 0)
        return;
    MessageBox(LoadString(text), LoadString(IDS_DELETE_CAPTION), MB_OK | MB_ICONWARNING);
}
