// The formula functions that work on the figure in scope: page and local coordinates, the
// centre, text measures, the ellipse parameters of EllipseTo rows and SETF.

#include "core/cell.h"
#include "core/formula_call.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Value = std::optional<CellValue>;

// The figure and its ancestors that have a parent, bottom up; the page root is not among them.
std::vector<CFigure*> PlacedChain(CFigure& figure)
{
    std::vector<CFigure*> chain;
    for (CFigure* link = &figure; link->GetParent(); link = link->GetParent())
        chain.push_back(link);
    return chain;
}

// The placement that the chain above the figure hands it, from fresh cells, without touching
// the transforms the figures keep: only the chain is walked, never the rest of the page.
FigureTransform FreshParentTransform(const std::vector<CFigure*>& chain)
{
    FigureTransform transform; // the page root's placement
    if (chain.empty())
        return transform; // the figure is the page root
    transform = chain.back()->GetParent()->GetChildTransformIn(transform);
    for (std::size_t i = chain.size(); i-- > 1;)
        transform = chain[i]->GetChildTransformIn(transform);
    return transform;
}

// Brings the transforms the figures keep up to date with their placement cells, as far as the
// chain shows them stale: from the page root down to the figure (and, for a group, to its
// members), the first figure that does not hold what its parent hands it has its parent hand
// the placement on again to the parent's whole subtree. A change of a group's placement
// outside a change batch is so caught up once, by the first coordinate formula under it;
// later calls find the transforms current and cost only the walk up the chain.
void RefreshCachedTransforms(const std::vector<CFigure*>& chain)
{
    if (chain.empty())
        return;
    CFigure* root = chain.back()->GetParent();
    const FigureTransform page;
    if (!(root->GetParentTransform() == page)) {
        root->SetParentTransform(page);
        return;
    }
    CFigure* parent = root;
    for (std::size_t i = chain.size(); i-- > 0;) {
        CFigure* link = chain[i];
        if (!(link->GetParentTransform() == parent->GetChildTransform())) {
            parent->SetParentTransform(parent->GetParentTransform());
            return;
        }
        parent = link;
    }
    // The figure itself, when it is a group: its members hold what it hands them.
    const auto* group = dynamic_cast<const CGroupFigure*>(parent);
    const CFigure* member = group ? group->GetChild(0) : nullptr;
    if (member && !(member->GetParentTransform() == parent->GetChildTransform()))
        parent->SetParentTransform(parent->GetParentTransform());
}

// WORLDX, WORLDY, LOCALX, LOCALY. The placement cells of the figure and its ancestors are
// brought up to date first (a formula may hold them), the point is converted, every figure's
// cached pin is put back as it was, and the transforms the figures keep follow the fresh
// cells.
CellValue Coordinate(CFormulaCall& call, bool toPage, bool wantX)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return {};
    const Value x = call.Argument(0);
    if (!x)
        return {};
    const Value y = call.Argument(1);
    if (!y)
        return {};

    const std::vector<CFigure*> chain = PlacedChain(*figure);
    std::vector<CDPoint> pins;
    pins.reserve(chain.size());
    for (CFigure* link : chain) {
        pins.push_back(link->GetNegLocPin());
        for (CCell* cell :
             std::array<CCell*, 7>{&link->OriginX, &link->OriginY, &link->Angle, &link->FlipX,
                                   &link->FlipY, &link->LocPinX, &link->LocPinY})
            cell->RecalcNested();
        link->SetNegLocPin(0.0 - link->LocPinX.GetValue(), 0.0 - link->LocPinY.GetValue());
    }
    const FigureTransform transform = FreshParentTransform(chain);
    const CDPoint point = toPage ? figure->LocalToParent(transform, {x->number, y->number})
                                 : figure->ParentToLocal(transform, {x->number, y->number});
    for (std::size_t i = 0; i < chain.size(); ++i)
        chain[i]->SetNegLocPin(pins[i].x, pins[i].y);
    RefreshCachedTransforms(chain);
    if (!g_bEvalOk)
        return {}; // a placement cell failed
    return NumberValue(wantX ? point.x : point.y);
}

CellValue Center(CFormulaCall& call, bool wantX)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return {};
    CDPoint centre;
    figure->GetCenter(centre);
    return NumberValue(wantX ? centre.x : centre.y);
}

CellValue TextWidth(CFormulaCall& call)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return {};
    const Value text = call.Argument(0);
    if (!text)
        return {};
    if (text->isNumber)
        return *text;
    CTextBlock* block = figure->GetTextBlock(0);
    if (!block)
        return FailedValue();
    return NumberValue(block->MeasureTextWidth(text->text, 100.0, 0));
}

CellValue TextHeight(CFormulaCall& call)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return {};
    const Value text = call.Argument(0);
    if (!text)
        return {};
    const Value width = call.Argument(1);
    if (!width)
        return {};
    if (text->isNumber || !width->isNumber)
        return NumberValue(0.0);
    CTextBlock* block = figure->GetTextBlock(0);
    if (!block)
        return FailedValue();
    return NumberValue(block->MeasureTextHeight(text->text, width->number));
}

bool IsWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

CellValue EllipseParameter(CFormulaCall& call)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return {};
    CCell* cell = call.HiddenCell(1);
    if (!cell)
        return {};
    // The stored value holds until the figure's size changes.
    if (!(figure->GetChangeFlags() & ChangeBit::SizeChanged))
        return NumberValue(cell->GetValue());
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const Value argument = call.Argument(i);
        if (!argument)
            return {};
        v[static_cast<std::size_t>(i)] = argument->number;
    }
    const double section = v[2];
    const double row = v[3];
    if (!IsWhole(section) || !IsWhole(row) || figure->GetType() != FigureType::Geometry)
        return FailedValue();
    if (section < 1 || section > figure->GetGeometrySectionCount())
        return FailedValue();
    const CGeometrySection* geometry = figure->GetGeometrySection(static_cast<int>(section) - 1);
    if (!geometry || row < 1 || row > geometry->GetRowCount())
        return FailedValue();
    CGeometryRow* target = geometry->GetRow(static_cast<int>(row) - 1);
    if (!target)
        return FailedValue();
    const CDPoint found = target->EllipseAspectAngle({v[0], v[1]});
    // The cell may be evaluated again in the same recalculation.
    cell->SetVisited(FALSE);
    return NumberValue(call.GetFunction() == kFunctionEllipseAspect ? found.x : found.y);
}

// Inside an action, while the context's drawing records a step, the cell's state before SETF
// goes into the step, so that undoing the action puts the cell back.
void RecordSetCell(CFigure& figure, CCell& cell)
{
    if (!g_bActionRunning || !CDrawContext::IsRecordingUndo(g_pEvalContext))
        return;
    CDrawing* drawing = g_pEvalContext->GetDrawing();
    if (!drawing)
        return;
    drawing->GetUndoHistory().AddRecord(
        std::make_unique<CEditRecord>(EditKind::CellEdit, &figure, MakeCellEditPayload(cell)));
}

// SETF(name; value): a number becomes the named cell's plain value, a text its formula when
// the text compiles in the cell's figure. The answer is always 0.
CellValue SetCell(CFormulaCall& call)
{
    CCell* setter = call.HiddenCell(0);
    CFigure* figure = call.HiddenFigure(1);
    if (!figure)
        return {};
    const Value name = call.Argument(0);
    if (!name)
        return {};
    const Value value = call.Argument(1);
    if (!value)
        return {};
    if (name->isNumber)
        return NumberValue(0.0);
    int relation = CellRelation::None;
    CCell* target = g_FormulaEngine.ResolveCellName(name->text, &figure, &relation);
    if (!target)
        return NumberValue(0.0);

    if (value->isNumber) {
        RecordSetCell(*figure, *target);
        target->SetGuarded(FALSE);
        if (!target->IsPlainValue()) {
            figure->ReleaseCellLinks(target);
            target->ClearFormula();
        }
        target->SetValue(value->number);
        figure->RewriteRelativeFormula(target, relation);
    } else {
        // A trial on a copy first, so that a text that does not compile leaves the cell as it
        // is. Replacing the tokens of the cell under evaluation (a formula setting itself) is
        // safe: the engine keeps the old array until the evaluation ends.
        if (figure->FormulaCompiles(*target, value->text)) {
            RecordSetCell(*figure, *target);
            target->SetGuarded(FALSE);
            figure->ReleaseCellLinks(target);
            target->SetFormula(value->text);
            target->Compile(figure);
            target->ForceRecalc();
            g_bEvalOk = TRUE;
        }
    }
    if (CDrawContext* context = figure->GetContext())
        context->UnscheduleCell(target);
    figure->OnCellChanged(target);
    if (CDrawContext* context = figure->GetContext())
        context->CellChanged(target, figure);
    if (setter)
        setter->SetVisited(TRUE);
    return NumberValue(0.0);
}

} // namespace

CellValue EvaluateFigureFunction(CFormulaCall& call)
{
    switch (call.GetFunction()) {
    case kFunctionWorldX: return Coordinate(call, true, true);
    case kFunctionWorldY: return Coordinate(call, true, false);
    case kFunctionLocalX: return Coordinate(call, false, true);
    case kFunctionLocalY: return Coordinate(call, false, false);
    case kFunctionCenterX: return Center(call, true);
    case kFunctionCenterY: return Center(call, false);
    case kFunctionTextWidth: return TextWidth(call);
    case kFunctionTextHeight: return TextHeight(call);
    case kFunctionEllipseAspect:
    case kFunctionEllipseAngle: return EllipseParameter(call);
    case kFunctionSetf: return SetCell(call);
    default: return FailedValue();
    }
}
