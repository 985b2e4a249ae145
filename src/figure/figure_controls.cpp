// Control points: dragging one writes its cells and the formula its behaviour asks for, the
// drag code constrains it by its behaviour, and rows of the user sections are appended with
// undo. Also the accessors of the double-click page and the hyperlink page.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <memory>

namespace {

// Behaviours: the coordinate keeps its place when dragged (1, 6); keeps its distance from the
// lower side (2, 7), from the middle (3, 8) or from the upper side (4, 9).
bool KeepsPlace(BYTE behaviour)
{
    return behaviour == 1 || behaviour == 6;
}

CControlRow* ControlAt(const std::vector<std::unique_ptr<CControlRow>>& controls, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= controls.size())
        return nullptr;
    return controls[static_cast<std::size_t>(index)].get();
}

} // namespace

void CFigure::MoveControl(CDPoint pagePoint, int index)
{
    CControlRow* control = ControlAt(m_Controls.GetRows(), index);
    if (!control)
        return;
    Invalidate();
    const CDPoint p = PageToLocal(pagePoint);
    ClearCellFormula(&control->X, TRUE);
    ClearCellFormula(&control->Y, TRUE);
    control->X.SetDouble(p.x);
    control->Y.SetDouble(p.y);
    // With glue on, the control may land on a neighbour's connection point or on guides and
    // take glue formulas; a coordinate still plain then gets the formula of its behaviour.
    GlueControl(*control);
    if (control->X.IsPlainValue())
        BuildControlFormula(index, TRUE);
    if (control->Y.IsPlainValue())
        BuildControlFormula(index, FALSE);
    if (m_pContext) {
        m_pContext->CellChanged(&control->X, this);
        m_pContext->CellChanged(&control->Y, this);
    }
    OnCellChanged(&control->X);
    OnCellChanged(&control->Y);
    AddChangeFlags(ChangeBit::ControlsMoved);
    SetTrackMode(-1);
    Invalidate();
}

void CFigure::BuildControlFormula(int index, BOOL x)
{
    CControlRow* control = ControlAt(m_Controls.GetRows(), index);
    if (!control)
        return;
    CDoubleCell& cell = x ? control->X : control->Y;
    if (cell.IsFormula() && !cell.IsParentRelative())
        return; // a formula the user typed stays
    const BYTE behaviour = x ? control->XBehaviour.GetByte() : control->YBehaviour.GetByte();
    const char* side = x ? "Width" : "Height";
    const double size = x ? Width.GetValue() : Height.GetValue();
    const double value = cell.GetValue();
    std::string formula;
    switch (behaviour) {
    case 2:
    case 7: formula = FormatWin("%f", value); break;
    case 3:
    case 8: formula = FormatWin("%s/2-%f", side, size / 2 - value); break;
    case 4:
    case 9: formula = FormatWin("%s-%f", side, size - value); break;
    default: MakeCellProportional(&cell, x ? &Width : &Height); return;
    }
    ReleaseCellLinks(&cell);
    cell.SetFormula(formula);
    cell.SetKind(CellKind::ParentRelative);
    cell.Compile(this);
}

void CFigure::SetControlBehaviour(int index, BYTE behaviour, BOOL x)
{
    CControlRow* control = ControlAt(m_Controls.GetRows(), index);
    if (!control)
        return;
    (x ? control->XBehaviour : control->YBehaviour).SetByte(behaviour);
    ClearCellFormula(x ? &control->X : &control->Y, TRUE);
    BuildControlFormula(index, x);
}

CDPoint CFigure::ConstrainControlPoint(CDPoint pagePoint, int index)
{
    const CControlRow* control = ControlAt(m_Controls.GetRows(), index);
    if (!control)
        return pagePoint;
    const CDPoint p = PageToLocal(pagePoint);
    CDPoint result = p;
    if (KeepsPlace(control->XBehaviour.GetByte()) || control->X.IsGuarded())
        result.x = control->X.GetValue();
    if (KeepsPlace(control->YBehaviour.GetByte()) || control->Y.IsGuarded())
        result.y = control->Y.GetValue();
    return LocalToPage(result);
}

std::unique_ptr<CControlRow> CFigure::NewControlRow()
{
    return std::make_unique<CControlRow>();
}

int CFigure::AddControl()
{
    std::unique_ptr<CControlRow> row = NewControlRow();
    if (!row)
        return -1;
    const int index = static_cast<int>(m_Controls.size());
    CControlRow& control = AppendControl(std::move(row));
    const int number = index + 1; // the row's number in formulas
    control.X.SetValue(Width.GetValue() / 2);
    control.Y.SetValue(Height.GetValue() / 2);
    if (Width.GetValue() != 0.0)
        control.X.MakeScaled(&Width, 0.5);
    if (Height.GetValue() != 0.0)
        control.Y.MakeScaled(&Height, 0.5);
    control.XDyn.SetFormula(FormatWin("Controls.X%d", number));
    control.YDyn.SetFormula(FormatWin("Controls.Y%d", number));
    for (CDoubleCell* cell : {&control.XDyn, &control.YDyn}) {
        cell->Compile(this);
        cell->ForceRecalc();
    }
    control.XBehaviour.SetByte(0);
    control.YBehaviour.SetByte(0);
    control.m_Flag = 0;
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RemoveControlRow, this, index));
    return index;
}

int CFigure::AppendConnectionPoint()
{
    auto row = std::make_unique<CConnectRow>();
    row->X.SetValue(0.0);
    row->Y.SetValue(0.0);
    MakeCellProportional(&row->X, &Width);
    MakeCellProportional(&row->Y, &Height);
    const int index = static_cast<int>(m_ConnectionPoints.size());
    AppendConnectionPoint(std::move(row));
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RemoveConnectionRow, this, index));
    return index;
}

int CFigure::AddVariable()
{
    const int index = static_cast<int>(m_UserCells.size());
    AppendUserCell(std::make_unique<CVariableRow>());
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RemoveVariableRow, this, index));
    return index;
}

int CFigure::AddAction()
{
    auto row = std::make_unique<CActionRow>();
    row->Disabled.SetValue(0);
    row->Action.SetActionFlag(); // evaluated on demand; its references are not registered
    const int index = static_cast<int>(m_Actions.size());
    AppendAction(std::move(row));
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RemoveActionRow, this, index));
    return index;
}

CFigure* CFigure::GetHyperlinkPage() const
{
    return m_pHyperlink ? m_pHyperlink->GetTargetPage() : nullptr;
}

void CFigure::SetHyperlinkPage(CFigure* pageRoot)
{
    if (m_pHyperlink)
        m_pHyperlink->SetTargetPage(pageRoot);
}
