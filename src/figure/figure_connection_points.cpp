// Connection points and glue points of a figure: adding and moving connection points, the hit
// tests and searches that find them under a point, the alignment-box frame and box tests, and
// the double-click setting's undo.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "figure/handle_glyphs.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <cmath>
#include <memory>

namespace {

// Searches turn a page point into the figure's local units, compare it there with connection rows
// or handle records, and answer with an index or -1; HitControl starts from the parent's units
// instead. Mouse tests use a tolerance that follows the zoom, while searches by position use tiny
// fixed ones. Several searches also write the exact hit back into the caller's point in page
// units, or name the hit figure through a reference that on entry can exclude a figure. Adding or
// moving a point ties its cells to Width and Height, and a move is then announced to the context.
constexpr double kExactTolerance = 0.0001; // re-gluing by position, strict
constexpr double kDeepTolerance = 1e-6;    // deep searches, inclusive
constexpr int kEdgeMidpoints[] = {1, 3, 5, 7};

// The half-width of the square around a point that the mouse hits.
double PointTolerance(const CFigure& figure)
{
    const CDrawContext* context = figure.GetContext();
    // Without a context the zoom counts as 1, so the half-width is 10.
    return 10.0 * (context ? context->GetScaleByZoom() : 1.0);
}

bool HitsPoint(CDPoint p, CDPoint c, double t)
{
    // The limits count as hits and each axis is tested alone: with t = 10, a point 10 off in both
    // x and y still hits.
    return c.x - t <= p.x && p.x <= c.x + t && c.y - t <= p.y && p.y <= c.y + t;
}

bool WithinStrict(CDPoint a, CDPoint b, double t)
{
    return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t;
}

bool WithinInclusive(CDPoint a, CDPoint b, double t)
{
    return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t;
}

CDPoint RowPoint(const CConnectRow& row)
{
    return {row.X.GetValue(), row.Y.GetValue()};
}

} // namespace

CDPoint CFigure::HandleRecordPoint(int index) const
{
    // An index out of range gives the zero point, so the midpoint searches below first require at
    // least 8 handles.
    if (index < 0 || index >= m_HandleCount)
        return {};
    const HandlePoint record = GetHandles()[static_cast<std::size_t>(index)];
    return {record.x, record.y};
}

CDPoint CFigure::BoxCentre() const
{
    // Record 3 supplies x and record 1 supplies y, so the centre follows the handle records rather
    // than the size cells.
    return {HandleRecordPoint(3).x, HandleRecordPoint(1).y};
}

void CFigure::AddConnectionPoint(CDPoint pagePoint)
{
    auto row = std::make_unique<CConnectRow>();
    const CDPoint local = PageToLocal(pagePoint);
    row->X.SetValue(local.x);
    row->Y.SetValue(local.y);
    // The move leaves row empty, so the formulas and the rest of the work go through the reference
    // to the appended row.
    CConnectRow& added = AppendConnectionPoint(std::move(row));
    MakeCellProportional(&added.X, &Width);
    MakeCellProportional(&added.Y, &Height);
    // The record is made after the append, so size less one is the new row's index: with three
    // rows before, it names row 3.
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(
            EditKind::RemoveConnectionRow, this, static_cast<int>(m_ConnectionPoints.size()) - 1));
}

void CFigure::MoveConnectionPoint(CDPoint pagePoint, int index)
{
    CConnectRow* row = GetConnectionPoint(index);
    if (!row)
        return;
    // Invalidate marks a square around each connection point at its present cell values, so it
    // must run before X and Y change or the old place would not be repainted.
    Invalidate();
    const CDPoint local = PageToLocal(pagePoint);
    row->X.SetDouble(local.x);
    row->Y.SetDouble(local.y);
    MakeCellProportional(&row->X, &Width);
    MakeCellProportional(&row->Y, &Height);
    // Both cells hold their final values and formulas before either change is announced, so nobody
    // reacts to a half-moved point.
    OnCellChanged(&row->X);
    OnCellChanged(&row->Y);
    if (m_pContext) {
        m_pContext->CellChanged(&row->X, this);
        m_pContext->CellChanged(&row->Y, this);
    }
    AddChangeFlags(ChangeBit::GluedMoved);
    SetTrackMode(-1);
}

namespace {

constexpr int kMarkedColumn = 5; // the column of connection points named by a mark record

// Whether one of the mark records (three ints each, the third a connection point index)
// names the point.
bool IsMarked(std::span<const int> marks, int index)
{
    // Starts at the third int and steps by three: of {0, 0, 4, 0, 0, 7} it reads 4 and 7. An empty
    // span marks nothing.
    for (std::size_t i = 2; i < marks.size(); i += 3) {
        if (marks[i] == index)
            return true;
    }
    return false;
}

} // namespace

void CFigure::DrawConnectionPoints(int colour, std::span<const int> marks)
{
    if (IsTracked() || !m_pContext || IsLayerBlocked(1))
        return;
    const CDrawing* drawing = m_pContext->GetDrawing();
    if (!drawing || !drawing->GetShowConnectionPoints())
        return;
    for (std::size_t i = 0; i < m_ConnectionPoints.size(); ++i) {
        const POINT device = LocalToDevice(RowPoint(*m_ConnectionPoints[i]));
        const int index = static_cast<int>(i);
        DrawGlyph224(device.x, device.y, m_pContext,
                     IsMarked(marks, index) ? kMarkedColumn : colour);
    }
}

// Ignores the drawing's show setting and any marks, unlike DrawConnectionPoints, and draws nothing
// when this is the figure to skip. A null skip excludes no figure.
void CFigure::DrawConnectionPointsOf(int colour, const CFigure* skip)
{
    if (IsTracked() || !m_pContext || IsLayerBlocked(1) || skip == this)
        return;
    for (const auto& row : m_ConnectionPoints) {
        const POINT device = LocalToDevice(RowPoint(*row));
        DrawGlyph224(device.x, device.y, m_pContext, colour);
    }
}

int CFigure::HitConnectionPoint(CDPoint pagePoint)
{
    if (IsLayerBlocked(1))
        return -1;
    const CDPoint p = PageToLocal(pagePoint);
    const double t = PointTolerance(*this);
    // Runs from the last row to the first, so where points overlap the one added later wins.
    for (int i = static_cast<int>(m_ConnectionPoints.size()) - 1; i >= 0; --i) {
        if (HitsPoint(p, RowPoint(*m_ConnectionPoints[static_cast<std::size_t>(i)]), t))
            return i;
    }
    return -1;
}

// Answers -2 for the centre, a midpoint's handle index when add is false, or the index of a new
// connection row when add is true. The caller must remember add to read the result. A miss leaves
// point unchanged.
int CFigure::HitGluePoint(CDPoint& point, BOOL add)
{
    if (IsRouted() || IsLayerBlocked(1) || m_HandleCount < 8)
        return -1;
    const CDPoint p = PageToLocal(point);
    const double t = PointTolerance(*this);
    // The centre is tried first, so it wins in a figure small enough for the squares to overlap,
    // and it never adds a row.
    if (HitsPoint(p, BoxCentre(), t)) {
        point = LocalToPage(BoxCentre());
        return -2;
    }
    for (int i : kEdgeMidpoints) {
        if (!HitsPoint(p, HandleRecordPoint(i), t))
            continue;
        // The point is moved onto the midpoint before a row is added, so the new connection point
        // sits on the midpoint and not where the mouse was.
        point = LocalToPage(HandleRecordPoint(i));
        if (!add)
            return i;
        AddConnectionPoint(point);
        return static_cast<int>(m_ConnectionPoints.size()) - 1;
    }
    return -1;
}

int CFigure::HitControl(CDPoint parentPoint)
{
    if (!GetCtrlHandles())
        return -1;
    // The point arrives in the parent's units, so it goes up to the page before coming down to
    // this figure's units.
    const CDPoint page = m_pParent ? m_pParent->LocalToPage(parentPoint) : parentPoint;
    const CDPoint p = PageToLocal(page);
    const double t = PointTolerance(*this);
    for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        const CControlRow& row = *m_Controls[i];
        // A value of 5 or more on either axis makes the whole control unreachable by the mouse,
        // even if the other axis is below 5.
        if (row.XBehaviour.GetValue() >= 5 || row.YBehaviour.GetValue() >= 5)
            continue;
        if (HitsPoint(p, {row.X.GetValue(), row.Y.GetValue()}, t))
            return static_cast<int>(i);
    }
    return -1;
}

int CFigure::FindConnectionPointAt(CDPoint pagePoint)
{
    const CDPoint p = PageToLocal(pagePoint);
    for (std::size_t i = 0; i < m_ConnectionPoints.size(); ++i) {
        // The first row within the tolerance wins; a difference of exactly 0.0001 on either axis
        // is a miss.
        if (WithinStrict(RowPoint(*m_ConnectionPoints[i]), p, kExactTolerance))
            return static_cast<int>(i);
    }
    return -1;
}

int CFigure::FindEdgeMidpointAt(CDPoint& point)
{
    if (IsTracked() || IsRouted() || m_HandleCount < 8)
        return -1;
    const CDPoint p = PageToLocal(point);
    for (int i : kEdgeMidpoints) {
        if (WithinStrict(HandleRecordPoint(i), p, kExactTolerance)) {
            point = LocalToPage(HandleRecordPoint(i));
            return i;
        }
    }
    return -1;
}

// On entry found names a figure to leave out; on a hit it becomes this figure, and on a miss it
// keeps its value. Figures whose Is2D differs from want2D are passed over.
int CFigure::FindConnectionPointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D)
{
    if (Is2D() != (want2D != FALSE) || found == this)
        return -1;
    const CDPoint p = PageToLocal(pagePoint);
    for (std::size_t i = 0; i < m_ConnectionPoints.size(); ++i) {
        if (WithinInclusive(RowPoint(*m_ConnectionPoints[i]), p, kDeepTolerance)) {
            found = this;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CFigure::FindEdgeMidpointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D)
{
    if (IsTracked() || Is2D() != (want2D != FALSE) || found == this || IsRouted() ||
        m_HandleCount < 8)
        return -1;
    const CDPoint p = PageToLocal(pagePoint);
    for (int i : kEdgeMidpoints) {
        // Midpoints are matched within 0.0001, limit included, which is wider than the 1e-6 used
        // for connection points.
        if (WithinInclusive(HandleRecordPoint(i), p, kExactTolerance)) {
            found = this;
            return i;
        }
    }
    return -1;
}

int CFigure::SnapToConnectionPoint(CDPoint& point, CFigure*& found, BOOL want2D)
{
    if (IsTracked() || Is2D() != (want2D != FALSE) || found == this || IsLayerBlocked(1))
        return -1;
    const CDPoint p = PageToLocal(point);
    const double t = PointTolerance(*this);
    // Runs forwards, so of overlapping points the earliest row wins, the reverse of
    // HitConnectionPoint.
    for (std::size_t i = 0; i < m_ConnectionPoints.size(); ++i) {
        const CDPoint c = RowPoint(*m_ConnectionPoints[i]);
        if (HitsPoint(p, c, t)) {
            point = LocalToPage(c);
            found = this;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CFigure::SnapToGluePoint(CDPoint& point, CFigure*& found, BOOL add, BOOL want2D)
{
    if (IsTracked() || Is2D() != (want2D != FALSE) || found == this || IsLayerBlocked(1) ||
        IsRouted())
        return -1;
    const int hit = HitGluePoint(point, add);
    // Compared with -1 and not with zero, because the centre's -2 is a hit as well.
    if (hit != -1)
        found = this;
    return hit;
}

int CFigure::GetHandleExtent(CDPoint& min, CDPoint& max)
{
    const HandleRecords handles = GetHandles();
    if (handles.empty())
        return 0;
    // Starting from a real handle keeps the page origin out of the extent. With no handles the
    // function has already returned 0 and left min and max untouched.
    min = max = LocalToPage(HandleRecordPoint(0));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const CDPoint p = LocalToPage({handles[i].x, handles[i].y});
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
    }
    return static_cast<int>(handles.size());
}

BOOL CFigure::HitAlignBoxFrame(CDPoint pagePoint)
{
    if (!GetAlignBox() || !m_pContext)
        return FALSE;
    const CDPoint p = PageToLocal(pagePoint);
    const double tx = std::fabs(m_pContext->DeviceToDocX(3.0));
    const double ty = std::fabs(m_pContext->DeviceToDocY(3.0));
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    // Limits the strips tested next, which run on without end. With w = 100, h = 60 and both
    // tolerances 2, the point (1, 200) lies in the left strip but is rejected here because 200 >
    // 62.
    if (p.x < -tx || p.x > w + tx || p.y < -ty || p.y > h + ty)
        return FALSE;
    return std::fabs(p.x) < tx || (p.x > w - tx && p.x < w + tx) || std::fabs(p.y) < ty ||
           (p.y > h - ty && p.y < h + ty);
}

BOOL CFigure::HitBoxOrText(CDPoint pagePoint)
{
    const CDPoint p = PageToLocal(pagePoint);
    // Truncation goes towards zero, so the box takes in a little more: with Width 100, x = -0.9
    // becomes 0 and x = 100.7 becomes 100, both inside.
    const double x = std::trunc(p.x);
    const double y = std::trunc(p.y);
    if (x >= 0 && x <= Width.GetValue() && y >= 0 && y <= Height.GetValue())
        return TRUE;
    // Text may reach beyond the box, so it gets its own test, which takes the page point and not
    // the local one.
    if (CTextBlock* block = GetTextBlock(0))
        return block->HitTestText(pagePoint);
    return FALSE;
}

BOOL CFigure::UndoDblClickChange(CEditRecord& record)
{
    if (record.GetKind() != EditKind::DblClickAction)
        return FALSE;
    const auto* payload = record.GetPayloadAs<DblClickPayload>();
    if (!payload)
        return FALSE;
    // Reached only with the right kind and a payload, so a FALSE result means both fields are
    // untouched.
    m_DblClick.action = payload->action;
    m_DblClick.page = payload->targetPage;
    return TRUE;
}
