// Formulas that tie a figure inside a group to the group's size, cells kept proportional to
// the figure's own size, and moving a figure out of its group.

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "platform/text/win_format.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// Below this a rotated side has no component along a parent side worth a formula.
constexpr double kMinParentFactor = 1e-6;
// A parent side shorter than this gives no usable factor: dividing by it would write an
// infinite or undefined number into the formula.
constexpr double kMinParentSize = 0.0001;

constexpr int kKeepsSize = 1; // the ResizeBehaviour of a figure that keeps its size

// The relations of a cell to its figure that SETF reports.
struct Relation {
    static constexpr int XLike = 1;
    static constexpr int YLike = 2;
    static constexpr int GroupedWidth = 3;
    static constexpr int GroupedHeight = 4;
    static constexpr int GroupedX = 5;
    static constexpr int GroupedY = 6;
    static constexpr int TextPinX = 7;
    static constexpr int TextPinY = 8;
    static constexpr int ControlXFixed = 9;
    static constexpr int ControlXFromMiddle = 10;
    static constexpr int ControlXFromEnd = 11;
    static constexpr int ControlYFixed = 12;
    static constexpr int ControlYFromMiddle = 13;
    static constexpr int ControlYFromEnd = 14;
};

bool HasSize(double parentSize)
{
    return std::isfinite(parentSize) && std::fabs(parentSize) >= kMinParentSize;
}

// "Parent.Width*f" (or Height) reproducing the value; none for a parent side of no size.
std::optional<std::string> PositionFormula(const char* parentSide, double value, double parentSize)
{
    if (!HasSize(parentSize) || !std::isfinite(value))
        return std::nullopt;
    return FormatWin("%s*%f", parentSide, value / parentSize);
}

// The formula of a side of length `length`, turned by `angle` inside the parent: its parts
// along the parent's sides as fractions of them. `sideIsHeight` selects the figure's Height,
// whose parts along the parent's axes swap. None when a part lies along a parent side of no
// size.
std::optional<std::string> SideFormula(double length, double angle, bool sideIsHeight,
                                       double parentWidth, double parentHeight)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double alongWidth = std::fabs(length * (sideIsHeight ? sine : cosine));
    const double alongHeight = std::fabs(length * (sideIsHeight ? cosine : sine));
    if (!std::isfinite(alongWidth) || !std::isfinite(alongHeight))
        return std::nullopt;
    const bool widthUsable = HasSize(parentWidth);
    const bool heightUsable = HasSize(parentHeight);
    if ((!widthUsable && alongWidth > kMinParentFactor) ||
        (!heightUsable && alongHeight > kMinParentFactor))
        return std::nullopt;
    const double kx = widthUsable ? alongWidth / std::fabs(parentWidth) : 0.0;
    const double ky = heightUsable ? alongHeight / std::fabs(parentHeight) : 0.0;
    if (kx <= kMinParentFactor)
        return FormatWin("Parent.Height*%f", ky);
    if (ky > kMinParentFactor)
        return FormatWin("_HYP(Parent.Width*%f;Parent.Height*%f)", kx, ky);
    return FormatWin("Parent.Width*%f", kx);
}

bool HoldsNoUserFormula(const CCell& cell)
{
    return !cell.IsFormula() || cell.IsParentRelative();
}

// Writes a generated formula into the cell, or, when none can be made, leaves the cell a
// plain value with its value.
void WriteGenerated(CFigure& figure, CCell& cell, const std::optional<std::string>& formula)
{
    figure.ReleaseCellLinks(&cell); // compiling registers it again
    if (!formula) {
        cell.ClearFormula();
        return;
    }
    cell.SetFormula(*formula);
    cell.SetKind(CellKind::ParentRelative);
}

/// Recalculates a scaled cell of the figure that is not pending and reports it.
void RefreshScaledCell(CDrawContext* context, CFigure& figure, CCell& cell)
{
    if (!cell.IsScaled() || (context && !context->IsCellNotPending(&cell)))
        return;
    cell.ForceRecalc();
    if (context)
        context->CellChanged(&cell, &figure);
}

} // namespace

void CFigure::MakeFormulasRelativeToParent()
{
    if (!m_pParent)
        return;
    const double parentWidth = m_pParent->Width.GetValue();
    const double parentHeight = m_pParent->Height.GetValue();
    if (!m_Is2D) {
        for (CDoubleCell* cell : {&BeginX(), &BeginY(), &EndX(), &EndY()}) {
            if (!HoldsNoUserFormula(*cell))
                continue;
            const bool isX = cell == &BeginX() || cell == &EndX();
            WriteGenerated(*this, *cell,
                           PositionFormula(isX ? "Parent.Width" : "Parent.Height", cell->GetValue(),
                                           isX ? parentWidth : parentHeight));
        }
        return;
    }
    if (HoldsNoUserFormula(OriginX))
        WriteGenerated(*this, OriginX,
                       PositionFormula("Parent.Width", OriginX.GetValue(), parentWidth));
    if (HoldsNoUserFormula(OriginY))
        WriteGenerated(*this, OriginY,
                       PositionFormula("Parent.Height", OriginY.GetValue(), parentHeight));
    if (m_ResizeBehaviour == kKeepsSize)
        return;
    const double angle = Angle.GetValue();
    if (Width.GetKind() != CellKind::Formula)
        WriteGenerated(*this, Width,
                       SideFormula(Width.GetValue(), angle, false, parentWidth, parentHeight));
    if (Height.GetKind() != CellKind::Formula)
        WriteGenerated(*this, Height,
                       SideFormula(Height.GetValue(), angle, true, parentWidth, parentHeight));
}

void CFigure::UpdateParentFormulas()
{
    if (m_pParent && m_pParent->GetId() != 0) {
        MakeFormulasRelativeToParent();
        CompileFormulas();
    }
    // A 1-D figure holds its size, angle and pin on its endpoints again.
    Write1DFormulas();
}

void CFigure::RewriteRelativeFormula(CCell* cell, int relation)
{
    if (!cell)
        return;
    const double value = cell->GetValue();
    const double parentWidth = m_pParent ? m_pParent->Width.GetValue() : 0.0;
    const double parentHeight = m_pParent ? m_pParent->Height.GetValue() : 0.0;
    std::optional<std::string> formula;
    switch (relation) {
    case Relation::XLike: MakeCellProportional(cell, &Width); return;
    case Relation::YLike: MakeCellProportional(cell, &Height); return;
    case Relation::GroupedWidth:
    case Relation::GroupedHeight:
        if (m_ResizeBehaviour == kKeepsSize)
            return;
        formula = SideFormula(value, Angle.GetValue(), relation == Relation::GroupedHeight,
                              parentWidth, parentHeight);
        break;
    case Relation::GroupedX: formula = PositionFormula("Parent.Width", value, parentWidth); break;
    case Relation::GroupedY: formula = PositionFormula("Parent.Height", value, parentHeight); break;
    case Relation::TextPinX:
    case Relation::TextPinY:
        // The text block's pin stays proportional to its TextWidth or TextHeight.
        if (CTextBlock* block = GetTextBlock(0))
            MakeCellProportional(cell, relation == Relation::TextPinX ? &block->TextWidth
                                                                      : &block->TextHeight);
        return;
    case Relation::ControlXFixed:
    case Relation::ControlYFixed: formula = FormatWin("%f", value); break;
    case Relation::ControlXFromMiddle:
        formula = FormatWin("Width/2-%f", Width.GetValue() / 2 - value);
        break;
    case Relation::ControlXFromEnd:
        formula = FormatWin("Width-%f", Width.GetValue() - value);
        break;
    case Relation::ControlYFromMiddle:
        formula = FormatWin("Height/2-%f", Height.GetValue() / 2 - value);
        break;
    case Relation::ControlYFromEnd:
        formula = FormatWin("Height-%f", Height.GetValue() - value);
        break;
    default: return;
    }
    // A group of no size gives no factor: the number SETF stored stays as it is.
    if (!formula || formula->find("inf") != std::string::npos ||
        formula->find("nan") != std::string::npos)
        return;
    cell->SetFormula(*formula);
    cell->SetKind(CellKind::ParentRelative);
    cell->Compile(this);
}

void CFigure::OnWidthChanged()
{
    RefreshScaledCell(m_pContext, *this, LocPinX);
    for (const auto& row : m_ConnectionPoints)
        RefreshScaledCell(m_pContext, *this, row->X);
    for (const auto& row : m_Controls)
        RefreshScaledCell(m_pContext, *this, row->X);
}

void CFigure::OnHeightChanged()
{
    RefreshScaledCell(m_pContext, *this, LocPinY);
    for (const auto& row : m_ConnectionPoints)
        RefreshScaledCell(m_pContext, *this, row->Y);
    for (const auto& row : m_Controls)
        RefreshScaledCell(m_pContext, *this, row->Y);
}

void CFigure::ClearPositionFormulas()
{
    if (!m_Is2D) {
        for (CDoubleCell* cell : {&BeginX(), &BeginY(), &EndX(), &EndY()}) {
            cell->SetGuarded(FALSE);
            ClearCellFormula(cell, TRUE);
        }
        return;
    }
    for (CDoubleCell* cell : {&Width, &Height, &OriginX, &OriginY, &Angle}) {
        cell->SetGuarded(FALSE);
        ClearCellFormula(cell, TRUE);
    }
    if (m_pContext) {
        for (CDoubleCell* cell : {&OriginX, &OriginY, &Angle})
            m_pContext->CellChanged(cell, this);
    }
    AddChangeFlags(ChangeBit::GuideGlue);
}

void CFigure::MoveToParent(CFigure* newParent)
{
    CFigure* group = m_pParent;
    if (group && m_Is2D) {
        const CDPoint pin = group->LocalToParent(FigureTransform(),
                                                 CDPoint(OriginX.GetValue(), OriginY.GetValue()));
        // A group that mirrors once turns its members the other way round.
        const bool mirrored = (group->FlipX.GetByte() != 0) != (group->FlipY.GetByte() != 0);
        double angle = mirrored ? group->Angle.GetValue() - Angle.GetValue()
                                : group->Angle.GetValue() + Angle.GetValue();
        if (angle > kPi)
            angle -= 2 * kPi;
        else if (angle <= -kPi)
            angle += 2 * kPi;
        Angle.SetDouble(angle);
        OriginX.SetDouble(pin.x);
        OriginY.SetDouble(pin.y);
    } else if (group) {
        RebuildRoute();
        const FigureTransform identity;
        const CDPoint begin =
            group->LocalToParent(identity, CDPoint(BeginX().GetValue(), BeginY().GetValue()));
        const CDPoint end =
            group->LocalToParent(identity, CDPoint(EndX().GetValue(), EndY().GetValue()));
        const CDPoint pin =
            group->LocalToParent(identity, CDPoint(OriginX.GetValue(), OriginY.GetValue()));
        const std::span<CDoubleCell, 4> ends = SetEndPoints(begin, end);
        OriginX.SetDouble(pin.x);
        OriginY.SetDouble(pin.y);
        for (CDoubleCell& cell : ends)
            OnCellChanged(&cell);
        OnCellChanged(&OriginX);
        OnCellChanged(&OriginY);
        if (m_pContext) {
            for (CDoubleCell& cell : ends)
                m_pContext->CellChanged(&cell, this);
        }
        ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
    }
    if (newParent)
        SetParentTransform(newParent->GetChildTransform());
    SetParent(newParent);
    Invalidate();
}
