/*
 * Places, draws, hit-tests and moves a guide whose whole geometry is one origin coordinate in its
 * parent's units. PlaceFromRuler puts a new guide into the group and leaves it in kTrackMove;
 * BeginTracking then drops the cells' formulas, ApplyTracking passes each step to MoveBy, and
 * EndTracking closes the drag. MoveByUndoable makes the same move at once and records its reverse.
 * CanDraw has to pass before any painting, because the drawing helpers use parent, context and
 * surface unchecked.
 */
#include "figures/guide_figure.h"

#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "figures/group_figure.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <cstdint>
#include <new>

namespace {

constexpr int kTrackRotate = 0;
constexpr int kTrackMove = 3;
constexpr int kTrackResize = 6;
constexpr int kTrackSetUp = 8;

constexpr double kHitPixels = 10.0;
// Half the height (width) of the band a guide repaints, in document units, and how far along
// the guide it reaches, in device pixels either way.
constexpr double kRepaintHalfBand = 5.0;
constexpr double kRepaintReach = 32000.0;
// The selection marks: a dash of 7 pixels every 10, the backward dashes starting 4 pixels
// before the anchor.
constexpr std::int64_t kDash = 7;
constexpr std::int64_t kDashPeriod = 10;
// GDI leaves out a line's end pixel, so the first backward dash covers anchor - 4 down to anchor -
// 10 and the first forward one anchor to anchor + 6. The gap across the anchor is thus 3 pixels,
// like the others.
constexpr std::int64_t kBackwardStart = 4;

} // namespace

CGuideFigure::CGuideFigure()
{
    OriginX.SetValue(0.0);
    OriginY.SetValue(0.0);
}

// The base class takes the page point; afterwards just the coordinate along the line is zeroed, so
// the one across it keeps what the base gave it.
CGuideFigure::CGuideFigure(CFigure* parent, CDPoint pagePoint, BOOL horizontal)
    : CFigure(parent, pagePoint), m_Horizontal(horizontal ? 1 : 0)
{
    if (m_Horizontal)
        OriginX.SetValue(0.0);
    else
        OriginY.SetValue(0.0);
    // A guide has no box whose pin could be placed: its origin is its line.
    m_ChangeFlags &= ~ChangeBit::PlacePin;
}

// The group owns the new guide; the returned pointer is for use while it stays a member.
CGuideFigure* CGuideFigure::PlaceFromRuler(CGroupFigure& shown, CDPoint pagePoint, BOOL horizontal)
{
    CDrawContext* context = shown.GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (shown.GetId() != 0 || !drawing || !drawing->GetShowGuides())
        return nullptr;
    auto made = std::make_unique<CGuideFigure>(&shown, pagePoint, horizontal);
    // Taken before the pointer is moved into the group; the reference stays good because the
    // object itself does not move.
    CGuideFigure& guide = *made;
    guide.SetTrackMode(kTrackSetUp);
    guide.SetLayer(drawing->GetCurrentLayer());
    shown.AddChild(std::move(made));
    // Set-up mode is neither rotate nor resize, so this reaches the base class's EndTracking.
    guide.EndTracking(0);
    guide.SetTrackMode(-1);
    guide.FitToContents();
    guide.RecalcGeometry();
    guide.UpdateBounds();
    guide.Invalidate();
    guide.SetTrackMode(kTrackMove);
    return &guide;
}

void CGuideFigure::CopyFrom(const CGuideFigure& other)
{
    CFigure::CopyFrom(other);
    m_Horizontal = other.m_Horizontal;
}

// Running out of memory gives null instead of an exception, so the caller has to test the result.
std::unique_ptr<CFigure> CGuideFigure::Clone()
{
    try {
        auto copy = std::make_unique<CGuideFigure>();
        copy->CopyFrom(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr; // the partial copy went with `copy`
    }
}

bool CGuideFigure::IsOnPageRoot() const
{
    return m_pParent && m_pParent->GetId() == 0;
}

BOOL CGuideFigure::IsShown()
{
    const CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    return drawing && drawing->GetShowGuides() ? TRUE : FALSE;
}

bool CGuideFigure::CanDraw() const
{
    const CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    return IsOnPageRoot() && surface && surface->GetDC();
}

POINT CGuideFigure::GetDevicePoint()
{
    const CDPoint page = m_pParent->LocalToPage(CDPoint(OriginX.GetValue(), OriginY.GetValue()));
    return m_pContext->DocToDevicePoint(page);
}

// ---- Drawing

int CGuideFigure::Draw()
{
    if (!CanDraw() || !IsShown() || IsTracked() || IsLayerBlocked(1))
        return 0;
    // Guides never go to paper or into an exported picture.
    CGdiSurface* surface = m_pContext->GetSurface();
    if (surface->IsPrinting() || m_pContext->GetExportFlag() != 0)
        return 0;
    CPen pen(PS_SOLID, 1, kGuideColor);
    CPen* previous = surface->SelectPen(&pen);
    DrawLineAcross();
    // The pen is a local object and must be out of the surface before it is destroyed.
    surface->SelectPen(previous);
    return 1;
}

// Unlike Draw, this does not ask IsShown, IsTracked or the layer, since it has to paint during the
// drag.
void CGuideFigure::DrawTracking(void* /*argument*/)
{
    if (CanDraw())
        DrawLineAcross();
}

void CGuideFigure::DrawLineAcross()
{
    CGdiSurface* surface = m_pContext->GetSurface();
    const RECT& client = m_pContext->GetClientRect();
    const POINT at = GetDevicePoint();
    const int previousStyle = surface->SetLineStyle(1);
    if (IsHorizontal()) {
        surface->MoveTo(client.left, at.y);
        surface->LineTo(client.right, at.y);
    } else {
        surface->MoveTo(at.x, client.top);
        surface->LineTo(at.x, client.bottom);
    }
    surface->SetLineStyle(previousStyle);
}

void CGuideFigure::DrawMarks(std::span<const int> /*marks*/, int /*colour*/, int /*markKind*/)
{
    if (!CanDraw() || !IsShown() || IsTracked())
        return;
    CGdiSurface* surface = m_pContext->GetSurface();
    // Selecting a pen of our own hands back the caller's, whose colour the marks take.
    CPen probe(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* callers = surface->SelectPen(&probe);
    LOGPEN logPen{};
    // Black stands in when there was no earlier pen or its description cannot be read.
    const COLORREF color = callers && callers->GetLogPen(&logPen) ? logPen.lopnColor : 0;
    CPen pen(PS_SOLID, 0, color);
    surface->SelectPen(&pen);
    if (!IsLayerBlocked(3)) {
        const int previousStyle = surface->SetLineStyle(1);
        DrawDashedLine(-1);
        DrawDashedLine(1);
        surface->SetLineStyle(previousStyle);
    }
    // Runs for a blocked layer too: both local pens must be deselected before they go out of
    // scope.
    surface->SelectPen(callers);
}

void CGuideFigure::DrawDashedLine(int offset)
{
    CGdiSurface* surface = m_pContext->GetSurface();
    const RECT& client = m_pContext->GetClientRect();
    const POINT at = GetDevicePoint();
    const CDPoint pageOrigin = m_pContext->GetScrollOffset() + m_pContext->GetOrigin();
    const bool horizontal = IsHorizontal();
    // Counting dashes from the page origin, not from the window edge, makes the pattern scroll
    // with the page.
    const std::int64_t anchor = TruncateToInt(horizontal ? pageOrigin.x : pageOrigin.y);
    const std::int64_t low = horizontal ? client.left : client.top;
    const std::int64_t high = horizontal ? client.right : client.bottom;
    // Offsets of -1 and 1 leave the guide's own pixel free between the two dashed lines.
    const int across = (horizontal ? at.y : at.x) + offset;
    const auto dash = [&](std::int64_t from, std::int64_t to) {
        const int a = static_cast<int>(from); // within the client rectangle and a dash of it
        const int b = static_cast<int>(to);
        if (horizontal) {
            surface->MoveTo(a, across);
            surface->LineTo(b, across);
        } else {
            surface->MoveTo(across, a);
            surface->LineTo(across, b);
        }
    };

    // From the anchor towards the far edge; dashes wholly before the rectangle are skipped.
    std::int64_t start = anchor;
    // Skips whole periods so that the dashes keep their phase. With anchor -95 and low 0, 88 / 10
    // * 10 = 80 moves the start to -15; the loop then draws from -15, -5, 5 and so on.
    if (start < low - kDash)
        start += (low - kDash - start) / kDashPeriod * kDashPeriod;
    for (; start < high; start += kDashPeriod)
        dash(start, start + kDash);
    // From the anchor towards the near edge, each dash drawn backwards.
    start = anchor - kBackwardStart;
    // The same skip downwards: with anchor 1004 and high 800 the start is 1000, 193 is cut to 190,
    // and the first dash runs from 810 to 803.
    if (start > high + kDash)
        start -= (start - high - kDash) / kDashPeriod * kDashPeriod;
    for (; start >= low; start -= kDashPeriod)
        dash(start, start - kDash);
}

// The mode arrives as a colour that DrawMarks ignores; the marks still follow the caller's pen.
void CGuideFigure::DrawSelectionIfIdle(int mode)
{
    if (!IsTracked())
        DrawMarks({}, mode, -1);
}

// Covers the guide where it stands now, so a move needs one call before it and one after it. A
// horizontal guide at page y 100 marks the band from 95 to 105.
void CGuideFigure::Invalidate()
{
    if (!m_pContext || !IsOnPageRoot())
        return;
    const CDPoint at = m_pParent->LocalToPage(CDPoint(OriginX.GetValue(), OriginY.GetValue()));
    CDPoint from(-kRepaintReach, -kRepaintReach);
    CDPoint to(kRepaintReach, kRepaintReach);
    m_pContext->DeviceToDocPoint(from);
    m_pContext->DeviceToDocPoint(to);
    if (IsHorizontal())
        m_pContext->AddChangeRect(CDRect(from.x - kRepaintHalfBand, at.y - kRepaintHalfBand,
                                         to.x + kRepaintHalfBand, at.y + kRepaintHalfBand));
    else
        m_pContext->AddChangeRect(CDRect(at.x - kRepaintHalfBand, from.y - kRepaintHalfBand,
                                         at.x + kRepaintHalfBand, to.y + kRepaintHalfBand));
}

// ---- Hit test

CFigure* CGuideFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    if (!IsOnPageRoot() || !IsShown() || IsLayerBlocked(layerTest))
        return nullptr;
    // The tolerance is compared in the parent's units: at a scale of 0.5 it is 5, so a guide at 40
    // is hit between 35 and 45, both ends excluded.
    const double tolerance = kHitPixels * (m_pContext ? m_pContext->GetScaleByZoom() : 1.0);
    const CDPoint local = m_pParent->PageToLocal(pagePoint);
    const double p = IsHorizontal() ? local.y : local.x;
    const double v = GetPosition();
    return v - tolerance < p && p < v + tolerance ? this : nullptr;
}

// ---- Moving

void CGuideFigure::MoveBy(CDPoint offset)
{
    // The offset is added to the present value, so callers pass a step, not a target. The part
    // along the line is dropped, and a locked axis is still recalculated.
    if (IsHorizontal()) {
        if (!IsLocked(LockCode::MoveY))
            OriginY.SetDouble(OriginY.GetValue() + offset.y);
        OriginY.ForceRecalc(); // a formula the caller kept takes its value again
        return;
    }
    if (!IsLocked(LockCode::MoveX))
        OriginX.SetDouble(OriginX.GetValue() + offset.x);
    OriginX.ForceRecalc();
}

void CGuideFigure::MoveByUndoable(CDPoint offset, const CSharedFigureList& movedTogether)
{
    Invalidate();
    // The formulas must go before the move, or the recalculation in MoveBy would put their values
    // back.
    ClearCellFormula(&OriginX, TRUE);
    ClearCellFormula(&OriginY, TRUE);
    MoveBy(offset);
    // Both cells are reported, including the one the move left alone; OnCellChanged runs even
    // without a context.
    for (CCell* cell : {static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)}) {
        if (m_pContext)
            m_pContext->CellChanged(cell, this);
        OnCellChanged(cell);
    }
    Invalidate();
    // The same record as any figure's move, so that undo moves the guide back.
    if (!IsRecordingUndo())
        return;
    auto payload = std::make_unique<PointListPayload>();
    // The record holds the way back: a move by (5, -3) stores (-5, 3).
    payload->point = CDPoint(-offset.x, -offset.y);
    payload->shared = movedTogether;
    AddUndoRecord(std::make_unique<CEditRecord>(EditKind::MoveObject, this, std::move(payload)));
}

void CGuideFigure::BeginTracking(CFigureList* /*dragList*/)
{
    // Marks the resting place for repainting in whatever mode the drag starts; the formulas are
    // dropped for a move alone.
    Invalidate();
    if (m_TrackMode != kTrackMove)
        return;
    ClearCellFormula(&OriginX, TRUE);
    ClearCellFormula(&OriginY, TRUE);
}

void CGuideFigure::ApplyTracking(CDPoint point, BOOL /*alternate*/)
{
    if (m_TrackMode == kTrackMove)
        MoveBy(point);
}

// A rotate or resize bypasses the base class but still has its mode reset, so the guide does not
// stay in a drag. FALSE reports an invalid transform, whichever branch ran.
BOOL CGuideFigure::EndTracking(int flags)
{
    if (m_TrackMode == kTrackRotate || m_TrackMode == kTrackResize)
        SetTrackMode(-1);
    else
        CFigure::EndTracking(flags);
    return HasInvalidTransform() ? FALSE : TRUE;
}
