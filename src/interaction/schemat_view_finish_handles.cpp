// Finishing handle and point drags: the records taken when such a drag starts, the release of
// each drag with its records, and the insertion of a vertex by a click.

#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <memory>

namespace {

/// The marked path points of an entry as the vertex list of the geometry figure.
VertexList MarkedVertices(const SelectionEntry& entry)
{
    VertexList vertices;
    // The vertices keep the order of the marks. A negative index counts as 0, so a mark with
    // section 1, row 2 and index -1 becomes the vertex {1, 2, 0}.
    for (const SelectedHandle& handle : entry.handles)
        vertices.push_back(
            VertexRef{handle.section, handle.row, handle.index < 0 ? 0 : handle.index});
    return vertices;
}

/// The row index of the row in its section, or -1.
int RowIndexOf(const CGeometrySection& section, const CGeometryRow* row)
{
    // Rows are compared by address, not by content, so two rows with equal values are still told
    // apart. A row that belongs to another section gives -1, which RecordPathContinuation turns
    // into row 0 by adding one.
    for (int i = 0; i < section.GetRowCount(); ++i)
        if (section.m_Rows[static_cast<std::size_t>(i)].get() == row)
            return i;
    return -1;
}

} // namespace

// ---- Records at the start of a drag.

BOOL CSchematView::RecordBoxHandleDragStart()
{
    if (m_DraggedHandles.empty() || !m_pDoc)
        return FALSE;
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        if (!figure)
            continue;
        // The payload takes origin, size and pin offset from the cells as they stand, so this must
        // run before the drag is applied to the figure. Later the record would hold the new box
        // instead of the one to restore.
        auto box = std::make_unique<BoxPayload>();
        box->origin = CDPoint(figure->OriginX.GetValue(), figure->OriginY.GetValue());
        box->size = CDPoint(figure->Width.GetValue(), figure->Height.GetValue());
        box->reference = figure->GetNegLocPin();
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RestoreBox, figure, std::move(box)));
    }
    return TRUE;
}

// Saves the whole text box state of the first text block of each dragged figure. Figures without a
// block are skipped, and the answer is TRUE only if at least one record was made.
BOOL CSchematView::RecordTextHandleDragStart()
{
    if (m_DraggedHandles.empty() || !m_pDoc)
        return FALSE;
    BOOL recorded = FALSE;
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        CTextBlock* block = figure ? figure->GetTextBlock(0) : nullptr;
        if (!block)
            continue;
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(TextEditKind::SetTextBox, figure,
                                                         block->GetTextBoxState()));
        recorded = TRUE;
    }
    return recorded;
}

BOOL CSchematView::RecordPathContinuation()
{
    auto* path = dynamic_cast<CGeometryFigure*>(m_pTarget);
    if (!path || !m_pDoc)
        return FALSE;
    // A 2-D path gives up the formulas of its size and origin before the path grows; a 1-D path
    // skips this. The casts give the braced list the single element type that the loop needs.
    if (path->Is2D()) {
        for (CCell* cell :
             {static_cast<CCell*>(&path->Width), static_cast<CCell*>(&path->Height),
              static_cast<CCell*>(&path->OriginX), static_cast<CCell*>(&path->OriginY)})
            path->ClearCellFormula(cell, TRUE);
    }
    const int section = path->GetCurSection();
    CGeometrySection* rows = path->GetGeometrySection(section);
    if (!rows)
        return FALSE;
    // The record names the first row after the current one and the present row count. With the
    // current row at index 3 in a section of 5 rows it holds 4 and 5. It must be taken before new
    // rows are appended, because the count is read here.
    const int row = RowIndexOf(*rows, path->GetCurRow());
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        GeometryEditKind::Truncate, path,
        std::make_unique<TruncatePayload>(section, row + 1, rows->GetRowCount())));
    return TRUE;
}

BOOL CSchematView::RecordPathEdits()
{
    if (!m_pDoc)
        return FALSE;
    BOOL recorded = FALSE;
    for (SelectionEntry* entry : m_Selection) {
        auto* path = dynamic_cast<CGeometryFigure*>(entry ? entry->pFigure : nullptr);
        if (!path)
            continue;
        auto payload = std::make_unique<PointBytesPayload>();
        // The vector points from the release back to the press, so applying it undoes the drag: a
        // press at (10, 10) released at (14, 7) gives (-4, 3).
        payload->vector = CDPoint(m_ptPress.x - m_ptCurrent.x, m_ptPress.y - m_ptCurrent.y);
        payload->vertices = MarkedVertices(*entry);
        payload->closed = path->GetClosedFlags();
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(GeometryEditKind::MoveVertices, path,
                                                         std::move(payload)));
        recorded = TRUE;
    }
    return recorded;
}

// ---- Releases.

void CSchematView::ClearPressedMarks()
{
    // The marks go only if the press hit a handle; index -1 means it did not. m_pTarget and
    // m_PressedHandle must therefore still describe the press when a release calls this.
    if (m_pTarget && m_PressedHandle.index != -1)
        ClearHandleMarksOf(m_pTarget);
}

// Releases a drag of marked path points. The records are made first, so that the closed flags and
// vertices in them are those from before the recalculation below.
BOOL CSchematView::FinishPathPoints()
{
    m_pContext->SetPageModified(TRUE);
    RecordPathEdits();
    // The mode is read once, ahead of the loop, because the loop sets each path back to -1 and the
    // target may be one of those paths. Without a target the paths are recalculated with mode -1.
    const int mode = m_pTarget ? m_pTarget->GetTrackMode() : -1;
    m_pContext->BeginChange();
    for (SelectionEntry* entry : m_Selection) {
        if (!entry || entry->handles.empty())
            continue;
        auto* path = dynamic_cast<CGeometryFigure*>(entry->pFigure);
        if (!path)
            continue;
        path->SetTrackMode(mode);
        // Only the marked vertices are handed to the recalculation, and the track mode must still
        // be set while it runs. Entries without marks were passed over above.
        VertexList vertices = MarkedVertices(*entry);
        path->RecalcAfterChange(&vertices);
        path->SetTrackMode(-1);
    }
    m_pContext->EndChange();
    ClearPressedMarks();
    return TRUE;
}

// Releases box handles and text handles alike, since the figure's own tracking knows what is being
// dragged. It makes no record itself: the old box or text box has to be recorded before the new
// values are written, as the two drag start methods do.
BOOL CSchematView::FinishBoxHandles()
{
    m_pContext->SetPageModified(TRUE);
    m_pContext->BeginChange();
    const BOOL shift = (m_nMouseFlags & MK_SHIFT) != 0 ? TRUE : FALSE;
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        if (!figure)
            continue;
        // The offset keeps the distance between pointer and handle from the press: a pointer at
        // (50, 40) with offset (2, -1) puts the handle at (52, 39). The last position is applied
        // before EndTracking finishes the drag, and only then are the active handle and mode
        // reset.
        figure->ApplyTracking(
            CDPoint(m_ptCurrent.x + item.ptOffset.x, m_ptCurrent.y + item.ptOffset.y), shift);
        figure->EndTracking(FALSE);
        figure->SetActiveHandle(-1);
        figure->SetTrackMode(-1);
    }
    m_pContext->EndChange();
    m_DraggedHandles.clear();
    ClearPressedMarks();
    return TRUE;
}

BOOL CSchematView::FinishControlPoint()
{
    CGdiSurface* surface = m_pContext->GetDC() ? m_pContext->GetSurface() : nullptr;
    CPen pen;
    CPen* oldPen = nullptr;
    int oldRop = 0;
    // A white pen in XOR mode inverts the pixels under it, so drawing the same line a second time
    // brings the old picture back. Without a device context the points are still moved, just
    // without any line.
    if (surface) {
        pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        oldPen = surface->SelectPen(&pen);
        oldRop = surface->SetROP2(R2_XORPEN);
    }
    m_pContext->SetPageModified(TRUE);
    m_pContext->BeginChange();
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        const int index = item.nHandle;
        // The handle number serves directly as index into the control rows, so it is checked
        // against their present count before use.
        if (!figure || index < 0 || index >= static_cast<int>(figure->GetControls().size()))
            continue;
        const CControlRow& control = *figure->GetControls()[static_cast<std::size_t>(index)];
        // The cells hold the point in the figure's own coordinates, while the pointer is in page
        // coordinates. The place is read before MoveControl changes it, as the line below starts
        // there.
        const CDPoint now =
            figure->LocalToPage(CDPoint(control.X.GetValue(), control.Y.GetValue()));
        const CDPoint target = figure->ConstrainControlPoint(
            CDPoint(m_ptCurrent.x + item.ptOffset.x, m_ptCurrent.y + item.ptOffset.y), index);
        if (surface) {
            const POINT a = m_pContext->DocToDevicePoint(now);
            const POINT b = m_pContext->DocToDevicePoint(target);
            surface->MoveTo(a.x, a.y);
            surface->LineTo(b.x, b.y);
        }
        // The record may follow the move because it does not read the cells: press point plus
        // offset already gives the place where the control was when the drag began.
        figure->MoveControl(target, index);
        if (m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::MoveControl, figure,
                std::make_unique<PointIndexPayload>(
                    CDPoint(m_ptPress.x + item.ptOffset.x, m_ptPress.y + item.ptOffset.y), index)));
    }
    m_pContext->EndChange();
    // The old mode and pen go back before the local pen is destroyed at the end of the method,
    // since GDI does not delete a pen that is still selected into a device context.
    if (surface) {
        surface->SetROP2(oldRop);
        surface->SelectPen(oldPen);
    }
    ClearPressedMarks();
    return TRUE;
}

BOOL CSchematView::FinishConnectionPoint()
{
    m_pContext->SetPageModified(TRUE);
    m_pContext->BeginChange();
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        CConnectRow* row = figure ? figure->GetConnectionPoint(item.nHandle) : nullptr;
        if (!row)
            continue;
        // Unlike the control point release, this one takes the old place from the cells, so both
        // the reading and the record must come before MoveConnectionPoint overwrites them.
        const CDPoint before = figure->LocalToPage(CDPoint(row->X.GetValue(), row->Y.GetValue()));
        if (m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::MoveConnectionPoint, figure,
                std::make_unique<PointIndexPayload>(before, item.nHandle)));
        figure->MoveConnectionPoint(
            CDPoint(m_ptCurrent.x + item.ptOffset.x, m_ptCurrent.y + item.ptOffset.y),
            item.nHandle);
        figure->SetTrackMode(-1);
    }
    ClearPressedMarks();
    m_pContext->EndChange();
    return TRUE;
}

// Moves the connection point named by the target's active handle to the release point. No offset
// is added, so the point lands exactly under the pointer. Guides and targets without such a point
// are refused with FALSE.
BOOL CSchematView::FinishNewConnectionPoint()
{
    m_pContext->SetPageModified(TRUE);
    if (!m_pTarget || m_pTarget->GetType() == FigureType::Guide)
        return FALSE;
    const int index = m_pTarget->GetActiveHandle();
    CConnectRow* row = m_pTarget->GetConnectionPoint(index);
    if (!row)
        return FALSE;
    const CDPoint before = m_pTarget->LocalToPage(CDPoint(row->X.GetValue(), row->Y.GetValue()));
    if (m_pDoc)
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::MoveConnectionPoint, m_pTarget,
                                          std::make_unique<PointIndexPayload>(before, index)));
    m_pContext->BeginChange();
    m_pTarget->MoveConnectionPoint(m_ptCurrent, index);
    m_pContext->EndChange();
    return TRUE;
}

BOOL CSchematView::FinishLineEnd()
{
    m_pContext->SetPageModified(TRUE);
    // Works in two passes. The first records the old place of each dragged end and finishes its
    // tracking; the second looks at the glue that results and adds the unglue records, so they
    // stand behind all the move records.
    m_pContext->BeginChange();
    std::vector<CFigure*> figures;
    for (const DraggedHandle& item : m_DraggedHandles) {
        CFigure* figure = FigureOfDraggedHandle(item);
        if (!figure)
            continue;
        figures.push_back(figure);
        CFigure* parent = figure->GetParent();
        const CDPoint press(m_ptPress.x + item.ptOffset.x, m_ptPress.y + item.ptOffset.y);
        auto payload = std::make_unique<EndpointPayload>();
        // Press point plus offset is where the end was at the start of the drag. The record stores
        // it in the parent's coordinates, or as a page point if the figure has no parent.
        payload->point = parent ? parent->PageToLocal(press) : press;
        payload->end = figure->GetActiveHandle() != 0 ? TRUE : FALSE;
        // Copied out because the payload is moved into the record below and the pointer is null
        // afterwards.
        const BOOL end = payload->end;
        if (m_pDoc)
            m_pDoc->RecordEdit(
                std::make_unique<CEditRecord>(EditKind::SetEndpoint, figure, std::move(payload)));
        figure->EndTracking(FALSE);
        // The second pass reads from the active handle which end was dragged, 0 for the begin and
        // 1 for the end, so it is set again after EndTracking and reset to -1 only there.
        figure->SetActiveHandle(end ? 1 : 0);
    }
    m_pContext->EndChange();
    // The new frame is emptied before the drawing and the old one after it, so that
    // DrawConnectTargetFrames still knows the last highlighted frame but gets no new one to show.
    m_NewTargetFrame = RECT{};
    if (CGdiSurface* surface = m_pContext->GetDC() ? m_pContext->GetSurface() : nullptr)
        DrawConnectTargetFrames(surface);
    m_OldTargetFrame = RECT{};
    // The glue of the dropped ends comes after their move records.
    for (CFigure* figure : figures) {
        const bool end = figure->GetActiveHandle() != 0;
        figure->SetActiveHandle(-1);
        if (!m_pDoc)
            continue;
        // Only the dragged end is looked at, and only if it is glued now. A line whose begin was
        // dropped in free space gets no unglue record, even if its other end is glued.
        if (end && figure->GetEndConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, figure, 0));
        else if (!end && figure->GetBeginConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, figure, 0));
    }
    ClearPressedMarks();
    return TRUE;
}

BOOL CSchematView::FinishPin()
{
    BOOL changed = FALSE;
    // A click that does not move the pointer at all changes nothing, makes no record and returns
    // FALSE.
    if (!(m_ptPress == m_ptCurrent)) {
        for (const DraggedHandle& item : m_DraggedHandles) {
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            const CDPoint pin(figure->OriginX.GetValue(), figure->OriginY.GetValue());
            CFigure* parent = figure->GetParent();
            // The pin cells are in the parent's coordinates, so the old pin is converted to a page
            // point for the record, and this happens before SetPinPosition writes the new one.
            if (m_pDoc)
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                    EditKind::SetPin, figure,
                    std::make_unique<PointPayload>(parent ? parent->LocalToPage(pin) : pin)));
            figure->SetPinPosition(
                CDPoint(m_ptCurrent.x + item.ptOffset.x, m_ptCurrent.y + item.ptOffset.y));
            changed = TRUE;
        }
    }
    ClearPressedMarks();
    return changed;
}

BOOL CSchematView::InsertVertexAtClick()
{
    const int tool = m_pContext->GetToolCode();
    const bool ctrl = (m_nMouseFlags & MK_CONTROL) != 0;
    const bool pathTool = tool == ToolSector || tool == ToolLine || tool == ToolArc ||
                          tool == ToolSpline || tool == ToolEllipse;
    // The insert tool works with or without Ctrl; the drawing tools listed above insert a vertex
    // only while Ctrl is down. An empty selection ends the method in both cases.
    if (!(tool == ToolInsertVertex || (ctrl && pathTool)) || m_Selection.empty())
        return FALSE;
    CGeometryFigure* figure = nullptr;
    for (SelectionEntry* entry : m_Selection) {
        CFigure* candidate = entry ? entry->pFigure : nullptr;
        if (!candidate || (candidate->GetType() != FigureType::Geometry &&
                           candidate->GetType() != FigureType::Connector))
            continue;
        // The first selected figure that reports itself as hit ends the search. If it is no
        // CGeometryFigure the cast gives null and the method returns FALSE without trying the
        // rest.
        if (candidate->HitTest(m_ptCurrentRaw, 3) == candidate) {
            figure = dynamic_cast<CGeometryFigure*>(candidate);
            break;
        }
    }
    if (!figure)
        return FALSE;
    int hitSection = -1;
    int hitRow = -1;
    for (int s = 0; s < figure->GetGeometrySectionCount(); ++s) {
        CGeometrySection* section = figure->GetGeometrySection(s);
        if (!section)
            continue;
        for (int r = 0; r < section->GetRowCount(); ++r) {
            CGeometryRow* row = section->m_Rows[static_cast<std::size_t>(r)].get();
            // The loops do not stop at a hit, so the last one counts: if rows 1 and 4 both lie
            // under the pointer, row 4 is used. The test takes the raw pointer position, while the
            // vertex is placed at m_ptCurrent.
            if (row && row->HitTestRow(nullptr, m_ptCurrentRaw)) {
                hitSection = s;
                hitRow = r;
            }
        }
    }
    if (hitSection < 0)
        return FALSE;
    if (ctrl && tool == ToolInsertVertex) {
        figure->SplitSection(hitSection, hitRow, m_ptCurrent);
    } else if (figure->InsertVertex(hitSection, hitRow, m_ptCurrent) && m_pDoc) {
        // The record names the inverse operation, deleting the vertex again, and is made only
        // after InsertVertex has reported success.
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(GeometryEditKind::DeleteVertex, figure,
                                          std::make_unique<RowRefPayload>(hitSection, hitRow)));
    }
    // Marked handles name their place by section and row number, and both an insertion and a split
    // can shift those numbers.
    ClearHandleStates();
    if (m_pDoc)
        m_pDoc->RefreshAllViews();
    return TRUE;
}

BOOL CSchematView::FinishDragCase(int action, BOOL* handled)
{
    // The flag separates an action that has no release here from a release that returned FALSE,
    // such as a pin that was not moved. Callers that do not need the difference may pass null.
    if (handled)
        *handled = TRUE;
    switch (action) {
    case DragNewConnectionPoint: return FinishNewConnectionPoint();
    case DragPathPoints: return FinishPathPoints();
    case DragBoxHandle:
    case DragTextHandle: return FinishBoxHandles();
    case DragControlPoint: return FinishControlPoint();
    case DragConnectionPoint: return FinishConnectionPoint();
    case DragLineEnd: return FinishLineEnd();
    case DragPin: return FinishPin();
    case DragRotate:
    case DragTextRotate: return FinishRotate();
    case DragRotateSelection: return FinishRotateSelection();
    case DragGuide:
    case 28: return FinishGuide();
    case PressStamp: return FinishStampClick();
    case DragStamp: return FinishStampDrag();
    default:
        if (handled)
            *handled = FALSE;
        return FALSE;
    }
}
