// Transfer groups: the temporary groups in which figures leave a drawing view (to the
// clipboard, a drag or a library) and come into one. A transfer group holds clones of the
// figures, spans them, and keeps their values at drawing scale 1; the receiving view brings
// them to its own scale.

#include "commands/transfer_support.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figure/link_registry.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kGroupResizedBit = 0x200;
constexpr DWORD kGroupStaleBits = 0x400000 | 0x800000 | 0x100 | 0x80000;
/// The object id a transfer group takes while its members' formulas are made relative to it:
/// with id 0 they would count as lying on a page.
constexpr int kTransferGroupId = 1;

/// Clears the formulas that tie a member's place and size to the page it came from, so that
/// the values stay plain: Height (recorded for undo when `undo`), and OriginX, OriginY and
/// Width of a 2-D member or the ends of a 1-D one. A routed connector keeps its Height.
void ClearTransferFormulas(CFigure& member, BOOL undo)
{
    if (!member.IsRouted())
        member.ClearCellFormula(&member.Height, undo);
    if (member.Is2D()) {
        for (CCell* cell : {static_cast<CCell*>(&member.OriginX),
                            static_cast<CCell*>(&member.OriginY),
                            static_cast<CCell*>(&member.Width)})
            member.ClearCellFormula(cell, FALSE);
    } else {
        for (CCell* cell :
             {static_cast<CCell*>(&member.BeginX()), static_cast<CCell*>(&member.BeginY()),
              static_cast<CCell*>(&member.EndX()), static_cast<CCell*>(&member.EndY())})
            member.ClearCellFormula(cell, FALSE);
    }
}

/// Multiplies a plain value by the factor and lets the figure and its dependants follow.
void ScalePlainCell(CDrawContext& context, CFigure& figure, CCell& cell, double factor)
{
    if (!cell.IsPlainValue())
        return;
    cell.SetValue(cell.GetValue() * factor);
    context.CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// The members' rotated bounds in the group's units (an identity placement); fresh clones
/// measure their outlines from their rows first.
bool MemberBounds(CGroupFigure& group, CDPoint& min, CDPoint& max)
{
    if (group.GetChildCount() == 0)
        return false;
    group.UpdateChildrenRecursive();
    return group.GetRotatedBounds(FigureTransform(), min, max, 0) != 0;
}

/// The group's last steps: the members recomputed, the bounds and display rectangles taken,
/// and no context any more.
void FinishTransferGroup(CGroupFigure& group)
{
    group.OriginX.SetValue(0.0);
    group.OriginY.SetValue(0.0);
    group.SetParentTransform(FigureTransform());
    group.UpdateChildrenRecursive();
    group.UpdateBounds();
    group.GetDisplayRect();
    group.SetContext(nullptr);
}

/// Width and Height spanning min to max (at least `minimum` each), the box moved onto the
/// members and the pin at its centre, where OriginX and OriginY then stand.
void SpanMembers(CGroupFigure& group, CDPoint min, CDPoint max, double minimum, bool scaledPin)
{
    group.Width.SetValue(std::max(max.x - min.x, minimum));
    group.Height.SetValue(std::max(max.y - min.y, minimum));
    // With the pin at the box corner the corner goes to min...
    group.LocPinX.SetValue(0.0);
    group.LocPinY.SetValue(0.0);
    group.SetNegLocPin(0.0, 0.0);
    group.SetBoundsBox(min, max);
    // ...then the pin moves to the centre, the box staying where it is.
    const CDPoint half(group.Width.GetValue() / 2, group.Height.GetValue() / 2);
    group.LocPinX.SetValue(half.x);
    group.LocPinY.SetValue(half.y);
    if (scaledPin) {
        group.LocPinX.MakeScaled(&group.Width, 0.5);
        group.LocPinY.MakeScaled(&group.Height, 0.5);
    }
    group.SetNegLocPin(-half.x, -half.y);
    group.OriginX.SetValue(group.OriginX.GetValue() + half.x);
    group.OriginY.SetValue(group.OriginY.GetValue() + half.y);
}

/// Whether grouping ties the cell to its group: a plain value (or a generated formula) that
/// no "=" guards.
bool FollowsTransferGroup(const CCell& cell)
{
    return (cell.IsPlainValue() || cell.IsParentRelative()) && !cell.IsGuarded();
}

/// Multiplies the member's place and size by the factor as a group resized by it would: the
/// position cells and the size of a 2-D member, the ends of a 1-D one. Its plain sizes that
/// a group does not resize are scaled as well (the height of a 1-D member, the size of a
/// member that keeps it in groups): copying divides them by the drawing scale and pasting
/// multiplies them back. The values are set first and reported after, so that no update sees
/// half a member. An end that follows its group is not a move of its own: it is not glued
/// again.
void ScaleTransferMember(CDrawContext& context, CFigure& member, double factor)
{
    std::array<CCell*, 5> cells{};
    const bool is2D = member.Is2D();
    if (is2D)
        cells = {&member.OriginX, &member.OriginY, &member.Width, &member.Height, nullptr};
    else
        cells = {&member.BeginX(), &member.BeginY(), &member.EndX(), &member.EndY(),
                 &member.Height};
    for (CCell*& cell : cells) {
        if (cell && FollowsTransferGroup(*cell))
            cell->SetValue(cell->GetValue() * factor);
        else
            cell = nullptr;
    }
    for (CCell* cell : cells) {
        if (!cell)
            continue;
        context.CellChanged(cell, &member);
        if (is2D || cell == &member.Height)
            member.OnCellChanged(cell);
        else
            member.AddChangeFlags(ChangeBit::EndpointsMoved);
    }
}

// ---- Scaling before binding
//
// Binding takes each scaled cell's factor from its value and its base (value / base); a
// resize then sets the base to base * scale and the cell to newBase * factor. Setting those
// values before binding gives the same cells when binding takes the same factor back from
// them, which is checked bit for bit.

// The change bits that reporting a changed Width or Height, and OriginX or OriginY, sets.
constexpr DWORD kSizeBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows |
                            ChangeBit::SizeChanged | ChangeBit::Handles | ChangeBit::GluedMoved |
                            ChangeBit::RepaintEarly | ChangeBit::PinMoved | ChangeBit::GuideGlue;
constexpr DWORD kOriginBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Transform |
                              ChangeBit::GluedMoved | ChangeBit::RepaintEarly |
                              ChangeBit::GuideGlue;
static_assert(kSizeBits == 0x92479 && kOriginBits == 0x82489);

bool IsPlain(const CCell& cell)
{
    return cell.GetKind() == CellKind::PlainValue;
}

bool IsScaledOnly(const CCell& cell)
{
    return cell.GetKind() == CellKind::Scaled;
}

bool AllPlain(std::initializer_list<const CCell*> cells)
{
    return std::all_of(cells.begin(), cells.end(),
                       [](const CCell* cell) { return IsPlain(*cell); });
}

/// The new values of one figure's cells, appended after those of the figures before it.
class ScaledValues {
public:
    explicit ScaledValues(std::vector<std::pair<CCell*, double>>& values)
        : m_Values(values), m_Start(values.size())
    {
    }

    void Set(CCell& cell, double value) { m_Values.emplace_back(&cell, value); }

    /// The new value of a cell of this figure set before, if any. A cell set again takes the
    /// same value (it is made from the cell's own value and its base's new one), and the bases
    /// asked for most, the box's sides, are among the first set: the search starts there.
    const double* Find(const CCell& cell) const
    {
        for (std::size_t i = m_Start; i < m_Values.size(); ++i) {
            if (m_Values[i].first == &cell)
                return &m_Values[i].second;
        }
        return nullptr;
    }

    /// A plain cell stays as it is, and so does a scaled cell whose base keeps its value (the
    /// resize does not recalculate it). A scaled cell over a resized base takes the new base
    /// times its factor, when binding takes that factor back from the two values exactly.
    bool Follow(CCell& cell, const CCell& base)
    {
        if (IsPlain(cell))
            return true;
        if (!IsScaledOnly(cell))
            return false;
        const double* newBase = Find(base);
        if (!newBase)
            return true;
        const double oldBase = base.GetValue();
        if (oldBase == 0.0 || *newBase == 0.0 || !std::isfinite(oldBase) ||
            !std::isfinite(*newBase))
            return false;
        const double factor = cell.GetValue() / oldBase;
        const double value = *newBase * factor;
        if (std::bit_cast<std::uint64_t>(value / *newBase) != std::bit_cast<std::uint64_t>(factor))
            return false;
        Set(cell, value);
        return true;
    }

    /// A cell holding the closing formula of its section ("Geometry<n>.X1", the first row's
    /// cell) takes the new value of that cell, as the recalculation would give it.
    bool FollowClosing(CCell& cell, const CCell& first, const std::string& formula)
    {
        if (cell.GetKind() != CellKind::Formula || cell.GetFormula() != formula || &cell == &first)
            return false;
        if (const double* value = Find(first))
            Set(cell, *value);
        return true;
    }

    /// Drops this figure's values.
    void Drop() { m_Values.resize(m_Start); }

private:
    std::vector<std::pair<CCell*, double>>& m_Values;
    std::size_t m_Start;
};

/// The rows' scaled end points follow the box, and the closing formulas the first row; the
/// middles of LineTo rows are set by binding from the end points. Only start rows and
/// straight rows are taken.
bool CollectRowValues(CGeometryFigure& figure, ScaledValues& scaled)
{
    const auto& sections = figure.GetSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const CGeometrySection& section = *sections[i];
        if (!AllPlain({&section.m_Visible, &section.m_Filled}))
            return false;
        const std::string closing = "Geometry" + std::to_string(i + 1);
        const std::string closingX = closing + ".X1";
        const std::string closingY = closing + ".Y1";
        for (const auto& row : section.m_Rows) {
            const int type = row->GetRowType();
            const bool line = type == RowType::Path && row->GetKind() == RowKind::LineTo;
            if (type != RowType::Start && !line)
                return false;
            const CGeometryRow& first = *section.m_Rows.front();
            if (!(scaled.Follow(row->X, figure.Width) ||
                  scaled.FollowClosing(row->X, first.X, closingX)) ||
                !(scaled.Follow(row->Y, figure.Height) ||
                  scaled.FollowClosing(row->Y, first.Y, closingY)))
                return false;
            if (!line)
                continue;
            // A straight row's C and D are made only when used: one never made is a plain
            // cell the resize leaves alone, so it is not made here either.
            CCell* a = row->GetCell(RowPart::A);
            CCell* b = row->GetCell(RowPart::B);
            CCell* c = row->FindCell(RowPart::C);
            CCell* d = row->FindCell(RowPart::D);
            if (!a || !b || !(IsPlain(*a) || IsScaledOnly(*a)) ||
                !(IsPlain(*b) || IsScaledOnly(*b)) || (c && !scaled.Follow(*c, figure.Width)) ||
                (d && !scaled.Follow(*d, figure.Height)))
                return false;
        }
    }
    return true;
}

/// The text placement follows the box (the pin follows the text size); binding keeps the
/// factor of a scaled cell compiled already, so only uncompiled ones are taken. Every other
/// cell of the block holds a plain value.
bool CollectTextValues(CGeometryFigure& figure, CTextBlock& block, ScaledValues& scaled)
{
    const std::array<std::pair<CCell*, CCell*>, 6> placement{{
        {&block.TextOriginX, &figure.Width},
        {&block.TextOriginY, &figure.Height},
        {&block.TextWidth, &figure.Width},
        {&block.TextHeight, &figure.Height},
        {&block.TextPinX, &block.TextWidth},
        {&block.TextPinY, &block.TextHeight},
    }};
    for (const auto& [cell, base] : placement) {
        if ((IsScaledOnly(*cell) && !cell->IsUncompiled()) || !scaled.Follow(*cell, *base))
            return false;
    }
    if (!AllPlain({&block.TextAngle, &block.TheText, &block.VerticalAlign, &block.TopMargin,
                   &block.BottomMargin, &block.LeftMargin, &block.RightMargin, &block.TextBkgnd}))
        return false;
    for (const auto& run : block.GetCharRuns()) {
        if (!AllPlain(
                {&run->Font, &run->Size, &run->Style, &run->Color, &run->Spare1, &run->Spare2}))
            return false;
    }
    for (const auto& run : block.GetParaRuns()) {
        if (!AllPlain({&run->LeftInd, &run->RightInd, &run->FirstInd, &run->SpacingBefore,
                       &run->SpacingAfter, &run->SpacingBetween, &run->HAlign}))
            return false;
    }
    return true;
}

/// Whether every row is a start row or a straight row whose middle nothing reads: laying
/// the rows out sets each middle from its row's points and the box alone.
bool MiddlesOnlyFollowTheirRows(CGeometryFigure& figure)
{
    for (const auto& section : figure.GetSections()) {
        for (const auto& row : section->m_Rows) {
            const int type = row->GetRowType();
            if (type == RowType::Start)
                continue;
            if (type != RowType::Path || row->GetKind() != RowKind::LineTo)
                return false;
            for (const int part : {RowPart::A, RowPart::B}) {
                const CCell* middle = row->GetCell(part);
                if (middle && middle->IsReferenced())
                    return false;
            }
        }
    }
    return true;
}

/// Appends the values that resizing the unbound figure by the scale right after binding
/// would give: its place and size times the scale, and every scaled cell its new base times
/// the factor binding will take. FALSE, nothing appended, when the figure holds anything such
/// a resize treats otherwise or binding would not take back exactly: a formula, a guarded or
/// zero size, a 1-D or routed figure, connection points, controls, curved rows, or a factor
/// the new values do not give again.
bool CollectScaledValues(CFigure& member, double scale,
                         std::vector<std::pair<CCell*, double>>& values)
{
    // Only a geometry figure itself answers Geometry (a connector answers its own kind), so
    // the kind alone tells the class, without a search of the class tree for each member.
    if (member.GetType() != FigureType::Geometry)
        return false;
    assert(dynamic_cast<CGeometryFigure*>(&member) && "a figure of kind Geometry");
    auto* figure = static_cast<CGeometryFigure*>(&member);
    if (!figure->Is2D() || figure->IsRouted() || !figure->GetConnectionPoints().empty() ||
        !figure->GetControls().empty())
        return false;
    // The cells binding compiles and a resize leaves alone hold plain values.
    if (!AllPlain({&figure->Angle, &figure->FlipX, &figure->FlipY,
                   &figure->GetFillFormat().FillForegnd, &figure->GetShowTextCellRef()}))
        return false;
    for (const auto& row : figure->GetUserCells()) {
        if (!AllPlain({&row->X, &row->Y}))
            return false;
    }
    for (const auto& action : figure->GetActions()) {
        if (!AllPlain({&action->Action, &action->Menu, &action->Prompt, &action->Checked,
                       &action->Disabled}))
            return false;
    }
    ScaledValues scaled(values);
    // The box: its place and size times the scale, plain values that no "=" guards.
    for (CDoubleCell* cell :
         {&figure->OriginX, &figure->OriginY, &figure->Width, &figure->Height}) {
        const double value = cell->GetValue();
        const double product = value * scale;
        if (!IsPlain(*cell) || cell->IsGuarded() || !std::isfinite(product)) {
            scaled.Drop();
            return false;
        }
        scaled.Set(*cell, product);
    }
    const bool taken =
        figure->Width.GetValue() != 0.0 && figure->Height.GetValue() != 0.0 &&
        scaled.Follow(figure->LocPinX, figure->Width) &&
        scaled.Follow(figure->LocPinY, figure->Height) && CollectRowValues(*figure, scaled) &&
        (!figure->PeekTextBlock() || CollectTextValues(*figure, *figure->PeekTextBlock(), scaled));
    if (!taken)
        scaled.Drop();
    return taken;
}
} // namespace

std::unique_ptr<CGroupFigure> CSchematView::BuildSelectionGroup(BOOL all, CDPoint* formerPin)
{
    int first = -1;
    const int count = CountSelectedNonGuides(&first);
    if (count == 0 || first < 0 || !m_pShownFigure)
        return nullptr;
    std::unique_ptr<CGroupFigure> group;
    try {
        group = std::make_unique<CGroupFigure>();
        if (count > 1) {
            for (const auto& child : m_pShownFigure->GetChildren()) {
                CFigure* figure = child.get();
                if (FindSelectionIndex(figure) < 0 || figure->GetType() == FigureType::Guide)
                    continue;
                if (!all && GetActiveFigure(figure) != figure)
                    continue;
                std::unique_ptr<CFigure> clone = figure->Clone();
                if (!clone)
                    return nullptr;
                group->AddChild(std::move(clone));
            }
        } else {
            // One figure: with all it is copied whole, otherwise the member walked into.
            const SelectionEntry* entry = m_Selection[static_cast<std::size_t>(first)];
            CFigure* source = entry->pActive && !all ? entry->pActive : entry->pFigure;
            std::unique_ptr<CFigure> clone = source->Clone();
            if (!clone)
                return nullptr;
            // A member taken out of its group stands where it stood on the page.
            if (source != entry->pFigure)
                clone->SetParentTransform(source->GetParentTransform());
            group->AddChild(std::move(clone));
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (group->GetChildCount() == 0)
        return nullptr;

    const double scale = m_pContext->GetDrawingScale();
    group->SetContext(m_pContext.get());
    group->SetParentTransform(FigureTransform());
    group->SetParent(nullptr);
    CDPoint min;
    CDPoint max;
    MemberBounds(*group, min, max);
    SpanMembers(*group, min, max, scale * 1.0, true);
    if (formerPin)
        *formerPin = CDPoint(group->OriginX.GetValue(), group->OriginY.GetValue());
    FinishTransferGroup(*group);
    return group;
}

std::unique_ptr<CGroupFigure> CSchematView::WrapFigureInGroup(CFigure& figure)
{
    std::unique_ptr<CGroupFigure> group;
    const double scale = m_pContext->GetDrawingScale();
    m_pContext->SetDrawingScale(1.0);
    try {
        group = std::make_unique<CGroupFigure>();
        std::unique_ptr<CFigure> clone = figure.Clone();
        if (!clone) {
            m_pContext->SetDrawingScale(scale);
            return nullptr;
        }
        group->AddChild(std::move(clone));
    } catch (const std::bad_alloc&) {
        m_pContext->SetDrawingScale(scale);
        return nullptr;
    }
    group->SetContext(m_pContext.get());
    group->SetParentTransform(FigureTransform());
    group->SetParent(nullptr);
    CDPoint min;
    CDPoint max;
    MemberBounds(*group, min, max);
    SpanMembers(*group, min, max, 1.0, false);
    FinishTransferGroup(*group);
    m_pContext->SetDrawingScale(scale);
    return group;
}

void CSchematView::RemoveDrawingScaleFromGroup(CGroupFigure& group)
{
    const double scale = m_pContext->GetDrawingScale();
    if (scale == 1.0 || !(scale > 0.0))
        return;
    CDrawContext& context = *m_pContext;
    CDrawing* drawing = context.GetDrawing();
    group.SetContext(&context);
    group.SetId(kTransferGroupId);
    group.CFigure::CompileFormulas();
    for (const auto& child : group.GetChildren())
        child->CompileFormulas();
    context.BeginChange();
    // The members' places and sizes are divided directly, as shrinking the group would divide
    // them: formulas relative to the group would keep only six decimals of each factor.
    const double factor = 1.0 / scale;
    for (const auto& child : group.GetChildren()) {
        CFigure& member = *child;
        ClearTransferFormulas(member, TRUE);
        ScaleTransferMember(context, member, factor);
    }
    group.AddChangeFlags(kGroupResizedBit);
    ScalePlainCell(context, group, group.Width, factor);
    ScalePlainCell(context, group, group.Height, factor);
    if (!group.Is2D()) {
        // A 1-D group keeps its begin and shortens its segment, coordinate by coordinate.
        const auto shorten = [&](CCell& begin, CCell& end) {
            const double d = (begin.GetValue() - end.GetValue()) / scale;
            if (end.IsPlainValue()) {
                end.SetValue(begin.GetValue() - d);
                context.CellChanged(&end, &group);
            } else if (begin.IsPlainValue()) {
                begin.SetValue(end.GetValue() + d);
                context.CellChanged(&begin, &group);
            }
        };
        shorten(group.BeginX(), group.EndX());
        shorten(group.BeginY(), group.EndY());
    }
    group.ClearStateFlags(kGroupStaleBits);
    context.SetDrawingScale(1.0);
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();

    context.SetDrawingScale(scale);
    group.UpdateChildrenRecursive();
    group.RecalcGeometry();
    group.UpdateBounds();
    group.GetDisplayRect();
    for (const auto& child : group.GetChildren())
        ClearTransferFormulas(*child, FALSE);
    group.SetId(0);
    group.Unlink(0);

    // The drawing's own figures follow the restored scale again.
    context.BeginChange();
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();
}

void CSchematView::ApplyDrawingScaleToGroup(CGroupFigure& group, const FigureTransform& frame)
{
    ScaleTransferGroup(group, *m_pContext, m_pShownFigure, frame);
}

void ScaleTransferGroup(CGroupFigure& group, CDrawContext& context, CFigure* shown,
                        const FigureTransform& frame)
{
    const double scale = context.GetDrawingScale();
    if (scale == 1.0 || !(scale > 0.0))
        return;
    context.BeginChange();
    group.SetId(kTransferGroupId);
    for (const auto& child : group.GetChildren()) {
        CFigure& member = *child;
        member.SetParent(&group);
        member.SetParentTransform(FigureTransform());
        ClearTransferFormulas(member, TRUE);
    }
    // The members' formulas were compiled when they were bound, in the drawing that keeps
    // them: compiled again here they would read the transfer group, which goes away, and a
    // reference to another member would be renumbered twice. Their places and sizes take the
    // scale as plain values, which formulas relative to the group would give only to six
    // decimals of each factor.
    group.CFigure::CompileFormulas();
    ScalePlainCell(context, group, group.Width, scale);
    ScalePlainCell(context, group, group.Height, scale);
    for (const auto& child : group.GetChildren())
        ScaleTransferMember(context, *child, scale);
    if (CDrawing* drawing = context.GetDrawing())
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    group.ClearStateFlags(kGroupStaleBits);
    group.AddChangeFlags(kGroupResizedBit);
    context.EndChange();
    for (const auto& child : group.GetChildren()) {
        CFigure& member = *child;
        ClearTransferFormulas(member, TRUE);
        member.SetParent(shown);
        member.SetParentTransform(frame);
    }
    group.SetId(0);
}

bool PrescaleTransferGroup(CGroupFigure& group, CDrawContext& context, CFigure* shown)
{
    constexpr std::size_t kMaxKeptValues = std::size_t{1} << 20;
    const double scale = context.GetDrawingScale();
    if (scale == 1.0 || !(scale > 0.0) || !shown || shown->GetId() != 0 ||
        group.GetChildCount() == 0)
        return false;
    // Each member takes its values as soon as it passes, while its cells are still in the
    // cache; the values it had are kept, and put back in every member when one fails. The
    // members are taken last to first: the last ones read are still in the cache, and the
    // first ones, which binding takes first, are then left there. No member's values depend
    // on another's.
    std::vector<std::pair<CCell*, double>> values;
    std::vector<std::pair<CCell*, double>> former;
    const auto restore = [&former] {
        for (auto kept = former.rbegin(); kept != former.rend(); ++kept)
            kept->first->SetValue(kept->second);
    };
    try {
        const auto children = group.GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            values.clear();
            if (!CollectScaledValues(**child, scale, values)) {
                restore();
                return false;
            }
            // Members alike take as many values each: the kept ones are made room for once,
            // within a bound, instead of being moved as they grow.
            if (former.empty())
                former.reserve(std::min(values.size() * group.GetChildCount(), kMaxKeptValues));
            for (const auto& [cell, value] : values) {
                former.emplace_back(cell, cell->GetValue());
                cell->SetValue(value);
            }
        }
    } catch (...) {
        restore(); // no memory for the kept values: the members are as they were read
        throw;
    }
    for (CCell* side : {static_cast<CCell*>(&group.Width), static_cast<CCell*>(&group.Height)}) {
        if (side->IsPlainValue())
            side->SetValue(side->GetValue() * scale);
    }
    return true;
}

namespace {

/// What reporting OriginX, OriginY, Width and Height would do: the change bits, and the text
/// box's scaled cells recalculated (to the values they hold) and reported. The default empty
/// text keeps its box in the figure, which the figure's own updates set.
void FinishPrescaledBox(CGeometryFigure& figure)
{
    if (CTextBlock* block = figure.PeekTextBlock()) {
        figure.AddChangeFlags(kOriginBits | kSizeBits);
        block->OnOwnerWidthChanged();
        block->OnOwnerHeightChanged();
        return;
    }
    // The figure's own updates recalculate the rows' scaled cells too. A straight row's middle
    // then holds the box times the factor binding took from it, which may differ from the
    // middle in the last bit, until the flush lays the rows out again. When nothing reads a
    // middle meanwhile, the rows are laid out here instead, while they are at hand, on the
    // same points and box the flush would find; the scaled ends hold what recalculating them
    // gives (the prescale checked each factor), so they are not evaluated again.
    if (MiddlesOnlyFollowTheirRows(figure)) {
        figure.AddChangeFlags(kOriginBits | (kSizeBits & ~ChangeBit::Rows));
        figure.OnBoxSetBeforeBinding();
        return;
    }
    figure.AddChangeFlags(kOriginBits | kSizeBits);
    figure.OnWidthChanged();
    figure.OnHeightChanged();
}

/// The bounds a prescaled member was read with stand for its place in the drawing it was
/// copied from. Once it is listed for the flush, which measures them again (its Geometry bit
/// is set), they are forgotten, so that nothing asks for that place to be repainted meanwhile.
void ForgetBoundsReadWith(CGeometryFigure& figure)
{
    const CDrawContext* context = figure.GetContext();
    const CPage* page = context ? context->GetPage() : nullptr;
    const CLinkRegistry* links = page ? page->FindLinkRegistry() : nullptr;
    if (links && !links->GetChangedFigures().empty() &&
        links->GetChangedFigures().back() == &figure)
        figure.ForgetBounds();
}

} // namespace

void FinishPrescaledMember(CFigure& member)
{
    auto& figure = static_cast<CGeometryFigure&>(member);
    FinishPrescaledBox(figure);
    ForgetBoundsReadWith(figure);
}

void ReportPrescaledDrawingScale(CDrawContext& context)
{
    if (CDrawing* drawing = context.GetDrawing())
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
}

void FinishPrescaledTransferGroup(CGroupFigure& group, CDrawContext& context)
{
    for (const auto& child : group.GetChildren())
        FinishPrescaledMember(*child);
    ReportPrescaledDrawingScale(context);
}
