// The release of a move: the moved figures' records (one step that undo takes back by the
// negated offset), the Ctrl copy that puts the dragged figures back and drops copies of them at
// the release point, and the move of a text block.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/pen.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <memory>
#include <unordered_set>

namespace {

constexpr int kTrackNone = -1;
constexpr int kTrackMove = 3;
constexpr int kMaxMoveOutlines = 5;
constexpr int kConnectionDirect = 2;
constexpr int kEditModifyTextBlock = 43;
constexpr DWORD kCopyChangeFlags = 0x282089;
constexpr DWORD kEndsChangeFlags = 0x100 | 0x400000 | 0x800000;
constexpr DWORD kGlueChangeFlags = 0x100000 | 0x200000;

} // namespace

void CSchematView::ClearMoveList()
{
    m_MoveList.clear();
}

void CSchematView::ClearHighlights()
{
    ClearMoveList();
    m_Highlights.clear();
}

BOOL CSchematView::RecordMove(CDPoint offset, const std::vector<CFigure*>& figures)
{
    if (figures.empty() || !m_pDoc)
        return FALSE;
    // Every record of the move shares one list of the moved figures.
    auto shared = std::make_shared<const std::vector<CFigure*>>(figures);
    // The records carry the reverse of the move: an offset of (5, -2) is stored as (-5, 2).
    const CDPoint back(-offset.x, -offset.y);
    for (CFigure* figure : figures) {
        const bool beginGlued = figure->GetBeginConnect() != nullptr;
        const bool endGlued = figure->GetEndConnect() != nullptr;
        // A 2-D figure, or a line with both ends free or both glued, is taken back as a whole.
        // Only a line glued at exactly one end goes on to the endpoint record below.
        if (figure->Is2D() || beginGlued == endGlued) {
            auto payload = std::make_unique<PointListPayload>();
            payload->point = back;
            payload->shared = shared;
            m_pDoc->RecordEdit(
                std::make_unique<CEditRecord>(EditKind::MoveObject, figure, std::move(payload)));
            continue;
        }
        // Glued at one end: the free end is put back, the glued one follows its target.
        const bool freeEnd = beginGlued;
        // Exactly one end is glued here, so a glued begin means the end is the free one. The cells
        // are read after the move, which is why the old place has to be worked out from the
        // offset.
        const CDPoint local =
            freeEnd ? CDPoint(figure->EndX().GetValue(), figure->EndY().GetValue())
                    : CDPoint(figure->BeginX().GetValue(), figure->BeginY().GetValue());
        // The offset is a page distance, so the point is converted to the page, moved back and
        // converted again; in a turned or scaled group, subtracting it from the local values would
        // be wrong. A page point (30, 20) with offset (5, -2) goes back to (25, 22).
        CDPoint page = m_pShownFigure ? m_pShownFigure->LocalToPage(local) : local;
        page = CDPoint(page.x - offset.x, page.y - offset.y);
        auto payload = std::make_unique<EndpointPayload>();
        payload->point = m_pShownFigure ? m_pShownFigure->PageToLocal(page) : page;
        payload->end = freeEnd ? TRUE : FALSE;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::SetEndpoint, figure, std::move(payload)));
    }
    return TRUE;
}

void CSchematView::MoveFiguresWithUndo(const std::vector<ControlPointRecord>& records,
                                       const std::vector<CFigure*>& figures)
{
    m_pContext->BeginChange();
    for (const ControlPointRecord& record : records) {
        // nFigure is an index into the list passed along with the records, so both must come from
        // the same run; FinishCopy builds them together.
        if (record.nFigure < 0 || static_cast<std::size_t>(record.nFigure) >= figures.size())
            continue;
        CFigure* figure = figures[static_cast<std::size_t>(record.nFigure)];
        CFigure* begin = figure->GetBeginConnect();
        CFigure* end = figure->GetEndConnect();
        // A line glued to a figure outside the selection keeps the route points it has. FinishCopy
        // selects the copies beforehand, so glue between two copies does not stop the move.
        if ((begin && FindSelectionIndex(begin) < 0) || (end && FindSelectionIndex(end) < 0))
            continue;
        const CDPoint page = figure->LocalToPage(record.position);
        figure->MoveControl(page, record.nControl);
        if (m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::MoveControl, figure,
                std::make_unique<PointIndexPayload>(page, record.nControl)));
    }
    m_pContext->EndChange();
}

BOOL CSchematView::FinishMove(CDPoint offset)
{
    m_pContext->SetPageModified(TRUE);
    BOOL result = FALSE;
    CGdiSurface* surface = m_pContext->GetSurface();
    const bool drawing = surface && surface->GetDC();
    CPen pen;
    CPen* oldPen = nullptr;
    int oldRop = 0;
    if (drawing) {
        pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        oldPen = surface->SelectPen(&pen);
        oldRop = surface->SetROP2(R2_XORPEN);
        // Up to five boxes are shown as separate outlines; from six on, one frame around them all
        // stands in. In XOR mode drawing that frame once more takes it off the screen.
        if (m_nBoxCount > kMaxMoveOutlines) {
            m_RubberBand = m_rcDragBox;
            DrawRubberBand();
        }
    }
    const bool outlines = m_nBoxCount <= kMaxMoveOutlines;
    // A negative value means the key is down. The state at the release decides between move and
    // copy, so Ctrl may be pressed or let go during the drag.
    if (GetKeyState(VK_CONTROL) < 0) {
        result = FinishCopy(offset, outlines);
    } else {
        m_pContext->BeginChange();
        std::vector<CFigure*> moved;
        moved.reserve(m_MoveList.size());
        for (const auto& snapshot : m_MoveList) {
            CFigure* figure = snapshot->figure;
            if (!figure)
                continue;
            if (auto* connector = dynamic_cast<CConnectorFigure*>(figure);
                connector && figure->IsRouted())
                connector->RecordControlPositions();
            // The mode has to be checked before it is reset below, because only figures that were
            // really in a move get a record. The others just have their tracking ended.
            if (figure->GetTrackMode() == kTrackMove)
                moved.push_back(figure);
            if (outlines)
                figure->DrawTracking(nullptr);
            figure->EndTracking(0);
            figure->SetTrackMode(kTrackNone);
        }
        // Comes after the loop because RecordMove reads the end positions, which must already be
        // the final ones, and because its records share the complete list of moved figures.
        RecordMove(offset, moved);
        m_pContext->EndChange();
        result = TRUE;
    }
    if (drawing) {
        surface->SetROP2(oldRop);
        surface->SelectPen(oldPen);
    }
    // Both branches walk the snapshots in m_MoveList, so the list can be emptied only here.
    ClearHighlights();
    return result;
}

BOOL CSchematView::FinishCopy(CDPoint offset, bool eraseOutlines)
{
    if (m_pDoc)
        m_pDoc->CancelEdit();
    // The dragged figures go back where they were, formulas included.
    std::vector<CFigure*> originals;
    originals.reserve(m_MoveList.size());
    const CDPoint back(-offset.x, -offset.y);
    for (const auto& snapshot : m_MoveList) {
        CFigure* figure = snapshot->figure;
        if (!figure)
            continue;
        originals.push_back(figure);
        if (eraseOutlines)
            figure->DrawTracking(nullptr);
        // The figure is first tracked back by the reverse offset; the snapshot is applied last, so
        // that its saved formulas replace whatever the tracking wrote into the cells.
        figure->ApplyTracking(back, FALSE);
        figure->EndTracking(0);
        figure->SetTrackMode(kTrackNone);
        figure->RestorePlacement(*snapshot);
        figure->AddChangeFlags(kCopyChangeFlags);
    }
    // The step is opened only now, with the originals back in place, so the records that follow
    // concern the copies alone.
    if (m_pDoc)
        m_pDoc->BeginEdit();
    DeselectByLayer(-1);
    m_pContext->BeginChange();
    // Only figures that can be cloned are copied; the others stay where they are.
    std::vector<CFigure*> copies;
    copies.reserve(originals.size());
    const CDrawing* drawing = m_pContext->GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;
    for (CFigure* original : originals) {
        auto* parent = dynamic_cast<CGroupFigure*>(original->GetParent());
        std::unique_ptr<CFigure> clone = parent ? original->Clone() : nullptr;
        if (!clone)
            continue;
        clone->SetContext(m_pContext.get());
        clone->AssignNewId();
        clone->SetLayer(layer);
        // The plain pointer is taken before the parent becomes the owner of the clone; after the
        // move the unique_ptr is null.
        CFigure* copy = clone.get();
        parent->AddChild(std::move(clone));
        copies.push_back(copy);
    }
    std::vector<ControlPointRecord> controls;
    // One list of the copies serves every move record of the step.
    const auto movedTogether = std::make_shared<const CFigureList>(copies);
    // All cloning is finished before this loop, because the shared list above is a fixed copy of
    // the copies and would miss any figure added later.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        CFigure* copy = copies[i];
        if (copy->GetType() == FigureType::Group) {
            std::vector<CFigure*> only{copy};
            copy->AttachToContext(m_pContext.get(), &only);
        } else {
            copy->CompileFormulas();
            copy->UpdateTextFields();
        }
        SelectFigure(copy, TRUE);
        const bool oneD = !copy->Is2D();
        const int beginKind = copy->GetBeginConnectKind();
        const int endKind = copy->GetEndConnectKind();
        // Connect kind 1 is set to 0 for the duration of the move and put back afterwards. A line
        // with kinds 1 and 2 is moved with 0 and 2 and then has 1 and 2 again.
        if (oneD) {
            if (beginKind == 1)
                copy->SetBeginConnectKind(0);
            if (endKind == 1)
                copy->SetEndConnectKind(0);
        }
        copy->MoveByUndoable(offset, movedTogether);
        if (oneD) {
            copy->SetBeginConnectKind(beginKind);
            copy->SetEndConnectKind(endKind);
        }
        const auto rows = copy->GetControls();
        const int fixed = copy->CountFixedRoutePoints();
        // Stops at the smaller of the two counts. The positions are noted in the copy's own
        // coordinates, together with its index in the list of copies, for MoveFiguresWithUndo.
        for (int j = 0; j < fixed && static_cast<std::size_t>(j) < rows.size(); ++j) {
            const CControlRow& row = *rows[static_cast<std::size_t>(j)];
            controls.push_back(ControlPointRecord{static_cast<int>(i), j,
                                                  CDPoint(row.X.GetValue(), row.Y.GetValue())});
        }
        if (m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::RemoveFigure, copy,
                std::make_unique<FigureRemovePayload>(m_pShownFigure)));
        if (oneD) {
            copy->AddChangeFlags(kEndsChangeFlags);
            if (m_pDoc && copy->GetBeginConnect())
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, copy, 0));
            if (m_pDoc && copy->GetEndConnect())
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, copy, 0));
            copy->AddChangeFlags(kGlueChangeFlags);
        }
    }
    m_pContext->EndChange();
    // Runs when every copy is moved and selected, since it looks up the glued partners of each
    // copy in the selection.
    MoveFiguresWithUndo(controls, copies);
    if (m_pConnectSource && !copies.empty()) {
        std::vector<CFigure*> joined;
        joined.reserve(copies.size() + 1);
        // The source leads the list and the copies follow in order, so three copies make a list of
        // four figures.
        joined.push_back(m_pConnectSource);
        joined.insert(joined.end(), copies.begin(), copies.end());
        ConnectFigures(joined, m_pContext->GetConnectionMode() == kConnectionDirect, TRUE);
    }
    return TRUE;
}

BOOL CSchematView::FinishTextBlockMove(CDPoint offset)
{
    m_pContext->SetPageModified(TRUE);
    if (!m_pTarget)
        return TRUE;
    // Undo moves the block by the negated offset. No ApplyTracking follows, so the tracking must
    // already stand at the release position when EndTracking finishes it. Without a target there
    // is nothing to do and the answer is still TRUE.
    if (m_pDoc)
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            kEditModifyTextBlock, m_pTarget,
            std::make_unique<PointPayload>(CDPoint(-offset.x, -offset.y))));
    m_pContext->BeginChange();
    m_pTarget->EndTracking(0);
    m_pContext->EndChange();
    return TRUE;
}
