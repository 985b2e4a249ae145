// The cell edits that placement changes go through, with their undo record, and the runners
// that put a cell or a box back.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "view/draw_context.h"

#include <cmath>
#include <memory>

namespace {

// A base cell of smaller magnitude gives no usable factor: the cell becomes a plain value.
constexpr double kMinBaseMagnitude = 0.0001;

} // namespace

BOOL CFigure::IsRecordingUndo() const
{
    return CDrawContext::IsRecordingUndo(m_pContext);
}

void CFigure::AddUndoRecord(std::unique_ptr<CEditRecord> record)
{
    CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    if (!drawing)
        return; // no history to keep it
    drawing->GetUndoHistory().AddRecord(std::move(record));
}

void CFigure::ClearCellFormula(CCell* cell, BOOL undo)
{
    if (!cell || cell->IsPlainValue() || cell->IsGuarded())
        return;
    ReleaseCellLinks(cell);
    // A generated formula is not recorded: it is written again when it is needed.
    if (undo && cell->IsFormula() && !cell->IsParentRelative() && IsRecordingUndo())
        AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::CellEdit, this, MakeCellEditPayload(*cell)));
    cell->ClearFormula();
}

void CFigure::MakeCellProportional(CCell* cell, CCell* base)
{
    if (!cell || !base)
        return;
    const double factor = cell->GetValue() / base->GetValue();
    const bool usable = std::fabs(base->GetValue()) >= kMinBaseMagnitude && std::isfinite(factor);
    if (cell->IsScaled()) {
        if (usable)
            cell->SetScaleFactor(factor);
        else
            cell->ClearFormula();
        return;
    }
    if (cell->IsFormula() && cell->IsGuarded())
        return;
    ReleaseCellLinks(cell);
    if (cell->IsFormula() && !cell->IsParentRelative() && IsRecordingUndo())
        AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::CellEdit, this, MakeCellEditPayload(*cell)));
    if (usable)
        cell->MakeScaled(base, factor);
    else
        cell->ClearFormula();
}

BOOL CFigure::UndoCellChange(CEditRecord& record)
{
    const CellEditPayload* payload = record.GetPayloadAs<CellEditPayload>();
    if (!payload || !payload->cell)
        return FALSE;
    CCell& cell = *payload->cell;
    const BYTE kind = payload->kind;
    auto makePlain = [&] {
        if (cell.IsPlainValue())
            return;
        ReleaseCellLinks(&cell);
        cell.ClearFormula();
    };

    if (kind == CellKind::Scaled) {
        cell.SetGuarded(FALSE);
        cell.SetValue(payload->value);
        // A scaled cell follows its own base again (a text pin follows the text's size);
        // without one it is a share of the figure's width or height.
        CCell* base = payload->scaleBase;
        if (!base)
            base = payload->relativeToHeight ? &Height : &Width;
        MakeCellProportional(&cell, base);
    } else if (kind == CellKind::PlainValue) {
        cell.SetGuarded(FALSE);
        makePlain();
        cell.SetValue(payload->value);
        cell.SetText(payload->text);
    } else if (kind & (CellKind::ParentRelative | CellKind::EllipseFormula)) {
        cell.SetGuarded(FALSE);
        makePlain();
        cell.SetValue(payload->value);
        cell.SetFormula(payload->formula);
        cell.SetKind(kind);
        if (!cell.Compile(this))
            cell.ClearFormula();
    } else {
        // A user formula: it must still compile (the figures it names may be gone). A copy
        // is compiled first so that a failure leaves the cell as it is.
        std::unique_ptr<CCell> trial = cell.Clone();
        trial->SetFormula(payload->formula);
        const BOOL compiles = trial->Compile(this);
        ReleaseCellLinks(trial.get());
        trial.reset();
        if (!compiles)
            return FALSE;
        cell.SetGuarded(FALSE);
        ReleaseCellLinks(&cell);
        cell.SetFormula(payload->formula);
        cell.Compile(this);
        if (payload->glueFormula)
            cell.SetGlueFlag();
        cell.SetRestoredFormula(payload->restoredFormula != 0 ? TRUE : FALSE);
        cell.ForceRecalc();
        if (std::isnan(cell.GetValue()))
            return FALSE;
    }
    OnCellChanged(&cell);
    if (m_pContext)
        m_pContext->CellChanged(&cell, this);
    return TRUE;
}

void CFigure::RestoreBox(double originX, double originY, double width, double height,
                         CDPoint negLocPin)
{
    Invalidate();
    ClearCellFormula(&Height, TRUE);
    m_NegLocPin = negLocPin;
    Height.SetDouble(height);
    OnCellChanged(&Height);
    if (m_pContext)
        m_pContext->CellChanged(&Height, this);
    if (!m_Is2D)
        return;
    CDoubleCell* cells[] = {&Width, &OriginX, &OriginY};
    const double values[] = {width, originX, originY};
    for (CDoubleCell* cell : cells)
        ClearCellFormula(cell, TRUE);
    for (int i = 0; i < 3; ++i)
        cells[i]->SetDouble(values[i]);
    for (CDoubleCell* cell : cells)
        OnCellChanged(cell);
    if (m_pContext) {
        for (CDoubleCell* cell : cells)
            m_pContext->CellChanged(cell, this);
    }
}
