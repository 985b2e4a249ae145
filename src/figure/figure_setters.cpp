// The recording setters of a figure's line and fill, and the runners that apply a property
// value of any id: the line, fill, protection and behaviour properties.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "view/draw_context.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kMaxArrowSize = 4;
constexpr int kKeepsSize = 1; // the ResizeBehaviour of a figure that keeps its size

// While the figure's drawing records a step, records the property's old value (a byte
// property widened without sign).
void RecordOldValue(CFigure& figure, int kind, int oldValue)
{
    // Has to run before the member is overwritten, as the setters below do. Without a recording
    // step no record is even made, whereas DeleteRow always hands one over.
    if (figure.IsRecordingUndo())
        figure.AddUndoRecord(std::make_unique<CEditRecord>(kind, &figure, oldValue));
}

} // namespace

// ---- Recording setters

void CFigure::SetLineWidth(int width)
{
    // The setter only records and stores; redrawing and new bounds are left to ChangeLineWidth.
    // The other line and fill setters divide the work in the same way.
    RecordOldValue(*this, FigurePropertyId::LineWidth, m_Line.LineWidth);
    m_Line.LineWidth = width;
}

void CFigure::SetLineStyle(int style)
{
    RecordOldValue(*this, FigurePropertyId::LineStyle, m_Line.LineStyle);
    m_Line.LineStyle = style;
}

void CFigure::SetLineColor(BYTE color)
{
    RecordOldValue(*this, FigurePropertyId::LineColor, m_Line.LineColor);
    m_Line.LineColor = color;
}

void CFigure::SetBeginArrow(int arrow)
{
    RecordOldValue(*this, FigurePropertyId::BeginArrow, m_Line.BeginArrow);
    m_Line.BeginArrow = arrow;
}

void CFigure::SetEndArrow(int arrow)
{
    RecordOldValue(*this, FigurePropertyId::EndArrow, m_Line.EndArrow);
    m_Line.EndArrow = arrow;
}

// Returns the size really stored, which can differ from the one asked for: 7 becomes 4 and -2
// becomes 0.
int CFigure::SetArrowSize(int size)
{
    RecordOldValue(*this, FigurePropertyId::ArrowSize, m_Line.ArrowSize);
    m_Line.ArrowSize = std::clamp(size, 0, kMaxArrowSize);
    return m_Line.ArrowSize;
}

// Only style 0 is replaced; a figure with style 3 keeps it and records nothing. Going through
// SetLineStyle makes the change undoable.
void CFigure::EnsureLine()
{
    if (m_Line.LineStyle == 0)
        SetLineStyle(1);
}

// The record holds only the byte, not a formula of the cell; ChangeFillForegnd clears the formula
// in a step of its own.
void CFigure::SetFillForegnd(BYTE color)
{
    // Recorded even when the guard keeps the cell's value.
    RecordOldValue(*this, FigurePropertyId::FillForegnd, m_Fill.FillForegnd.GetByte());
    m_Fill.FillForegnd.SetByte(color);
}

void CFigure::SetFillBackgnd(BYTE color)
{
    RecordOldValue(*this, FigurePropertyId::FillBackgnd, m_Fill.FillBackgnd);
    m_Fill.FillBackgnd = color;
}

void CFigure::SetShadowForegnd(BYTE color)
{
    RecordOldValue(*this, FigurePropertyId::ShadowForegnd, m_Fill.ShadowForegnd);
    m_Fill.ShadowForegnd = color;
}

void CFigure::SetShadowBackgnd(BYTE color)
{
    RecordOldValue(*this, FigurePropertyId::ShadowBackgnd, m_Fill.ShadowBackgnd);
    m_Fill.ShadowBackgnd = color;
}

void CFigure::SetFillPattern(int pattern)
{
    RecordOldValue(*this, FigurePropertyId::FillPattern, m_Fill.FillPattern);
    m_Fill.FillPattern = pattern;
}

void CFigure::SetShadowPattern(int pattern)
{
    RecordOldValue(*this, FigurePropertyId::ShadowPattern, m_Fill.ShadowPattern);
    m_Fill.ShadowPattern = pattern;
}

// Works as EnsureLine does: pattern 0 becomes 1 with a record, and other patterns stay.
void CFigure::EnsureFill()
{
    if (m_Fill.FillPattern == 0)
        SetFillPattern(1);
}

// ---- Runners of the line and fill kinds

void CFigure::ChangeLineStyle(int style)
{
    Invalidate();
    SetLineStyle(style);
    Invalidate();
}

// The width affects the figure's extent, so the old area is invalidated first, then the bounds are
// renewed from the new width, then the new area is invalidated. Because the recording setter is
// used, applying a value while a step records also saves the value it replaces.
void CFigure::ChangeLineWidth(int width)
{
    Invalidate();
    SetLineWidth(width);
    UpdateBounds();
    Invalidate();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
}

// A colour does not change the bounds, so one Invalidate after the change is enough.
void CFigure::ChangeLineColor(BYTE color)
{
    SetLineColor(color);
    Invalidate();
}

void CFigure::ChangeBeginArrow(int arrow)
{
    Invalidate();
    SetBeginArrow(arrow);
    UpdateBounds();
    Invalidate();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
}

void CFigure::ChangeEndArrow(int arrow)
{
    Invalidate();
    SetEndArrow(arrow);
    UpdateBounds();
    Invalidate();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
}

void CFigure::ChangeArrowSize(int size)
{
    Invalidate();
    SetArrowSize(size);
    UpdateBounds();
    Invalidate();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
}

// The shadow counts towards the bounds, so this follows the pattern of the line width, while
// ChangeFillPattern only redraws.
void CFigure::ChangeShadowPattern(int pattern)
{
    Invalidate();
    SetShadowPattern(pattern);
    UpdateBounds();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
    Invalidate();
}

void CFigure::ChangeShadowForegnd(BYTE color)
{
    SetShadowForegnd(color);
    Invalidate();
}

void CFigure::ChangeShadowBackgnd(BYTE color)
{
    SetShadowBackgnd(color);
    Invalidate();
}

void CFigure::ChangeFillBackgnd(BYTE color)
{
    SetFillBackgnd(color);
    Invalidate();
}

void CFigure::ChangeFillPattern(int pattern)
{
    SetFillPattern(pattern);
    Invalidate();
}

void CFigure::ChangeFillForegnd(BYTE color)
{
    // A guarded cell is left alone before anything is recorded or cleared.
    CByteCell& cell = m_Fill.FillForegnd;
    if (cell.IsGuarded())
        return;
    // The formula goes first, so that it cannot replace the new colour later. CellChanged follows
    // the assignment, so that readers of the cell find the new value.
    ClearCellFormula(&cell, TRUE);
    SetFillForegnd(color);
    if (m_pContext)
        m_pContext->CellChanged(&cell, this);
    Invalidate();
}

// ---- Runners of the protection and behaviour kinds

namespace {

// Touches no other bit: with flags 5 and bit 4, off gives 1, and on leaves 5.
void SetBit(DWORD& flags, DWORD bit, BOOL on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

} // namespace

// This and the other flag setters below change one bit and redraw; unlike the line and fill
// setters, they make no undo record themselves.
void CFigure::SetLockBegin(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Begin, locked);
    Invalidate();
}

void CFigure::SetLockDelete(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Delete, locked);
    Invalidate();
}

void CFigure::SetLockEnd(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::End, locked);
    Invalidate();
}

void CFigure::SetLockHeight(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Height, locked);
    Invalidate();
}

void CFigure::SetLockAspect(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Aspect, locked);
    Invalidate();
}

void CFigure::SetLockRotate(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Rotate, locked);
    Invalidate();
}

void CFigure::SetLockWidth(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Width, locked);
    Invalidate();
}

void CFigure::SetLockMoveX(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::MoveX, locked);
    Invalidate();
}

void CFigure::SetLockMoveY(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::MoveY, locked);
    Invalidate();
}

void CFigure::SetLockVertex(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::Vertex, locked);
    Invalidate();
}

void CFigure::SetLockCalcWH(BOOL locked)
{
    SetBit(m_LockFlags, LockFlag::CalcWH, locked);
    Invalidate();
}

// The behaviour flags live in a word of their own, so MiscFlag bits must not be used with
// m_LockFlags.
void CFigure::SetAlignBox(BOOL on)
{
    SetBit(m_MiscFlags, MiscFlag::AlignBox, on);
    Invalidate();
}

void CFigure::SetCtrlHandles(BOOL on)
{
    SetBit(m_MiscFlags, MiscFlag::CtrlHandles, on);
    Invalidate();
}

void CFigure::SetObjHandles(BOOL on)
{
    SetBit(m_MiscFlags, MiscFlag::ObjHandles, on);
    Invalidate();
}

void CFigure::SetNonPrinting(BOOL on)
{
    SetBit(m_MiscFlags, MiscFlag::NonPrinting, on);
    Invalidate();
}

void CFigure::ChangeResizeBehaviour(int behaviour)
{
    m_ResizeBehaviour = behaviour;
    // A figure that keeps its size must not have it recalculated by a formula, so the height's
    // formula is cleared, and the width's too when the figure is 2D. Any other behaviour ties the
    // figure to its parent again.
    if (behaviour == kKeepsSize) {
        OnCellChanged(&Height);
        ClearCellFormula(&Height, TRUE);
        if (m_Is2D) {
            ClearCellFormula(&Width, TRUE);
            OnCellChanged(&Width);
        }
    } else {
        MakeYRelativeToParent();
    }
    Invalidate();
}

void CFigure::ToggleGlueKind(int end)
{
    // End 0 means the begin and any other number the end. The reference lets the next line write
    // straight to the chosen member; a mode other than Point becomes Point.
    int& mode = end == 0 ? m_BeginConnectKind : m_EndConnectKind;
    mode = mode == GlueMode::Point ? GlueMode::Dynamic : GlueMode::Point;
}
