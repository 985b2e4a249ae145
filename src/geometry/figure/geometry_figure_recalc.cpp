// How a geometry figure keeps its box, rows, closed flags and text block consistent: fitting
// the box to the geometry, the change bits, attaching to a drawing, compiling and releasing
// its cells, and handing its placement to the text block.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr DWORD kRowCellBits =
    ChangeBit::RepaintEarly | ChangeBit::Rows | ChangeBit::Geometry | ChangeBit::Repaint;

void CompileOrDrop(CCell& cell, CFigure* figure)
{
    if (!cell.Compile(figure))
        cell.ClearFormula();
}

// Whether the formula is the closing formula "Geometry<number>.<axis>1" that
// FormatWin("Geometry%d.X1", number) writes, read without formatting: the binding asks it for
// every row of every figure.
bool IsClosingFormula(std::string_view formula, int number, char axis)
{
    constexpr std::string_view kPrefix = "Geometry";
    if (!formula.starts_with(kPrefix))
        return false;
    formula.remove_prefix(kPrefix.size());
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof(digits), number);
    const std::string_view numberText(digits, static_cast<std::size_t>(written.ptr - digits));
    if (!formula.starts_with(numberText))
        return false;
    formula.remove_prefix(numberText.size());
    const char tail[] = {'.', axis, '1'};
    return formula == std::string_view(tail, sizeof(tail));
}

/// Whether text of no size kept without its block needs the block made to follow a side of
/// the box that changed to `side`; when not, does what the block's reports would. The block's
/// cells on a side are tied to it by a factor of 0 when scaled, so they keep their value 0 (a
/// positive 0 over a side that is not negative), and nothing reads them while the block is
/// not made. A scaled size has the block laid out again at the flush and adds the figure to
/// the batch's changed figures; plain cells do nothing. A scaled origin alone, text not yet
/// compiled or a negative or infinite side take the block. `originBit` and `sizeBit` are the
/// side's bits of the state's plain cells.
template <class State>
bool SizelessTextNeedsBlock(State& state, double side, int originBit, int sizeBit,
                            CDrawContext* context, CFigure* figure)
{
    if (!state.compiled || !(side >= 0.0) || !std::isfinite(side))
        return true;
    if ((state.plainCells & sizeBit) == 0) {
        state.relayout = true;
        if (context)
            context->AddChangedFigure(figure);
        return false;
    }
    return (state.plainCells & originBit) == 0;
}

} // namespace

// ---- Reporting

void CGeometryFigure::ReportCellChanged(CCell& cell)
{
    if (m_pContext)
        m_pContext->CellChanged(&cell, this);
}

// ---- Fitting the box

void CGeometryFigure::FitToContents()
{
    ClearStateFlags(ChangeBit::SizeChanged);
    AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry);
    if (m_pContext)
        m_pContext->AddChangedFigure(this);
    EvaluateTextCells();
    if (IsLocked(LockCode::CalcWH) || !Is2D())
        return;

    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        ClearCellFormula(cell, TRUE);

    // The geometry's own box, measured unrotated: rows only, no line ends or line width.
    const double angle = Angle.GetValue();
    Angle.SetValue(0.0);
    CDPoint min;
    CDPoint max;
    GetRotatedBounds(FigureTransform(), min, max, 1);
    Angle.SetValue(angle);
    ReanchorToBox(min, max);

    const double unit = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    Width.SetDouble(std::max(max.x - min.x, unit));
    Height.SetDouble(std::max(max.y - min.y, unit));

    SetParentTransform(m_ParentTransform);
    RederiveBoxDependants(TRUE);
}

void CGeometryFigure::RederiveBoxDependants(BOOL repaintEarly)
{
    EvaluateTextCells();
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        ReportCellChanged(*cell);

    auto refresh = [this](CCell& cell) {
        if (!cell.IsScaled() || (m_pContext && !m_pContext->IsCellNotPending(&cell)))
            return;
        cell.ForceRecalc();
        ReportCellChanged(cell);
    };
    for (const auto& point : m_ConnectionPoints) {
        refresh(point->X);
        refresh(point->Y);
    }
    for (const auto& control : m_Controls) {
        refresh(control->X);
        refresh(control->Y);
    }
    AddChangeFlags(ChangeBit::GuideGlue | ChangeBit::PinMoved | ChangeBit::PointsMoved |
                   ChangeBit::ControlsMoved | ChangeBit::GluedMoved | ChangeBit::Transform |
                   ChangeBit::Handles);
    if (repaintEarly)
        AddChangeFlags(ChangeBit::RepaintEarly);

    if (LocPinX.IsScaled() && LocPinY.IsScaled() &&
        (OriginX.IsPlainValue() || OriginY.IsPlainValue())) {
        LocPinX.ForceRecalc();
        LocPinY.ForceRecalc();
        const CDPoint pin =
            LocalToParent(FigureTransform(), CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
        const std::array<std::pair<CDoubleCell*, double>, 2> origins{
            {{&OriginX, pin.x}, {&OriginY, pin.y}}};
        for (const auto& [cell, value] : origins) {
            if (!cell->IsPlainValue())
                continue;
            cell->SetDouble(value);
            ReportCellChanged(*cell);
            OnCellChanged(cell);
        }
        UpdateNegLocPin();
    } else {
        AddChangeFlags(ChangeBit::PlacePin);
    }
    AddChangeFlags(ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
}

// ---- Change bits

int CGeometryFigure::ProcessChangeFlags()
{
    if ((m_ChangeFlags & ChangeBit::FitToContents) != 0) {
        FitToContents();
        AddChangeFlags(ChangeBit::Rows);
    }
    if ((m_ChangeFlags & ChangeBit::SizeChanged) != 0)
        ForEachRow([](CGeometryRow& row) { row.ReclassifyArc(); });
    if (m_TextBlock) {
        // As for the default empty text: with the geometry update and both repaints pending
        // and nothing moving the figure before the early repaint, the flush measures the
        // figure once its rows are placed and asks for the area it covers then. The block's
        // own measuring, before the rows are placed, would only ask for an area the figure
        // is never shown in.
        constexpr DWORD kMovedBeforeEarlyRepaint =
            ChangeBit::BeginMoved | ChangeBit::EndMoved | ChangeBit::DynamicEnds;
        constexpr DWORD kFlushRepaints =
            ChangeBit::RepaintEarly | ChangeBit::Geometry | ChangeBit::Repaint;
        if ((m_ChangeFlags & kMovedBeforeEarlyRepaint) == 0 &&
            (m_ChangeFlags & kFlushRepaints) == kFlushRepaints)
            m_TextBlock->ClearChangeFlags(TextChange::Bounds);
        m_TextBlock->FlushChanges();
    } else if (m_pEmptyText->relayout) {
        RelayoutEmptyText();
    }
    const DWORD after = m_ChangeFlags & (ChangeBit::Handles | ChangeBit::Rows);
    const int answer = CFigure::ProcessChangeFlags();
    if ((after & ChangeBit::Handles) != 0)
        ForEachRow([](CGeometryRow& row) { row.WriteDefaultFormulas(); });
    if ((after & ChangeBit::Rows) != 0) {
        for (std::size_t i = 0; i < m_Sections.size(); ++i)
            m_Sections[i]->m_Closed = IsClosedSection(static_cast<int>(i)) ? 1 : 0;
    }
    return answer;
}

BOOL CGeometryFigure::OnCellChanged(CCell* cell)
{
    if (CFigure::OnCellChanged(cell))
        return TRUE;
    if (!cell)
        return FALSE;
    for (const auto& section : m_Sections) {
        for (const auto& row : section->m_Rows) {
            for (int part = RowPart::X; part <= RowPart::D; ++part) {
                if (row->FindCell(part) == cell) {
                    AddChangeFlags(kRowCellBits);
                    return TRUE;
                }
            }
        }
        if (cell == &section->m_Visible) {
            AddChangeFlags(ChangeBit::RepaintEarly | ChangeBit::Geometry | ChangeBit::Repaint);
            if (m_pContext)
                m_pContext->RequestHandleCheck();
            return TRUE;
        }
        if (cell == &section->m_Filled) {
            AddChangeFlags(ChangeBit::RepaintEarly | ChangeBit::Repaint);
            return TRUE;
        }
    }
    if (cell == &m_ShowText) {
        AddChangeFlags(ChangeBit::BoundsOnly | ChangeBit::RepaintEarly | ChangeBit::Repaint);
        return TRUE;
    }
    return m_TextBlock && m_TextBlock->NoteCellChanged(cell);
}

bool CGeometryFigure::RefreshScaledRowCells(std::initializer_list<int> parts, bool held)
{
    // Reporting a cell that nothing reads and that is not pending only adds the figure to the
    // batch's changed figures: that is done once, at the first such cell.
    bool reported = false;
    bool evaluated = false;
    ForEachRow([this, parts, held, &reported, &evaluated](CGeometryRow& row) {
        for (const int part : parts) {
            CCell* cell = row.FindCell(part);
            if (!cell || !cell->IsScaled())
                continue;
            // Recalculating a held value would store it again and leave the cell and its side
            // visited and valid, as they are.
            const bool evaluate =
                !held || !cell->IsVisited() || !cell->IsValid() || cell->IsGuarded();
            // A held cell that nothing reads, once the figure is listed, leaves nothing to do
            // whether it is pending or not: it is not looked up.
            if (!evaluate && reported && !cell->IsReferenced())
                continue;
            if (m_pContext && !m_pContext->IsCellNotPending(cell))
                continue;
            if (evaluate) {
                cell->ForceRecalc();
                evaluated = true;
            }
            if (cell->IsReferenced())
                ReportCellChanged(*cell);
            else if (!reported && m_pContext)
                m_pContext->AddChangedFigure(this);
            reported = true;
        }
    });
    return evaluated;
}

void CGeometryFigure::OnWidthChanged()
{
    CFigure::OnWidthChanged();
    RefreshScaledRowCells({RowPart::X, RowPart::A, RowPart::C});
    TextFollowsWidth();
}

void CGeometryFigure::OnHeightChanged()
{
    CFigure::OnHeightChanged();
    RefreshScaledRowCells({RowPart::Y, RowPart::B, RowPart::D});
    TextFollowsHeight();
}

void CGeometryFigure::OnBoxSetBeforeBinding()
{
    // The scaled ends hold the side times the factor binding took from them. The middles are
    // laid out again from the ends below when a row cell had to be evaluated.
    CFigure::OnWidthChanged();
    const bool evaluatedX =
        RefreshScaledRowCells({RowPart::X, RowPart::A, RowPart::C}, Width.IsVisited() != FALSE);
    TextFollowsWidth();
    CFigure::OnHeightChanged();
    const bool evaluatedY =
        RefreshScaledRowCells({RowPart::Y, RowPart::B, RowPart::D}, Height.IsVisited() != FALSE);
    TextFollowsHeight();
    // Binding has just laid the middles out from these ends over this box: unless a row cell
    // was evaluated since, laying them out again would store what they hold.
    if (evaluatedX || evaluatedY)
        RederiveRows();
}

void CGeometryFigure::TextFollowsWidth()
{
    // The default empty text follows the box by its formulas; its layout waits for the flush.
    if (m_TextBlock) {
        m_TextBlock->OnOwnerWidthChanged();
    } else if (!m_pEmptyText->sizeless) {
        m_pEmptyText->box.x = Width.GetValue();
        m_pEmptyText->relayout = true;
    } else if (SizelessTextNeedsBlock(*m_pEmptyText, Width.GetValue(), 0b000001, 0b000100,
                                      m_pContext, this)) {
        OwnText().OnOwnerWidthChanged();
    }
}

void CGeometryFigure::TextFollowsHeight()
{
    if (m_TextBlock) {
        m_TextBlock->OnOwnerHeightChanged();
    } else if (!m_pEmptyText->sizeless) {
        m_pEmptyText->box.y = Height.GetValue();
        m_pEmptyText->relayout = true;
    } else if (SizelessTextNeedsBlock(*m_pEmptyText, Height.GetValue(), 0b000010, 0b001000,
                                      m_pContext, this)) {
        OwnText().OnOwnerHeightChanged();
    }
}

// ---- Attaching, compiling and releasing cells

void CGeometryFigure::AttachToContext(CDrawContext* context, CFigureList* figures)
{
    CFigure::AttachToContext(context, figures);
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        CGeometrySection& section = *m_Sections[i];
        if (section.m_Rows.empty())
            continue; // its own cells stay as they are
        // The section's own cells are compiled once, with its first row bound; whether it is
        // closed is read from its last row once every row is bound.
        for (const auto& row : section.m_Rows) {
            row->SetFigure(this);
            row->SetSection(&section);
            if (row == section.m_Rows.front()) {
                CompileOrDrop(section.m_Visible, this);
                CompileOrDrop(section.m_Filled, this);
            }
            row->PrepareCells();
        }
        section.m_Closed = IsClosedSection(static_cast<int>(i)) ? 1 : 0;
    }
    ForEachRow([](CGeometryRow& row) { row.UpdateAuxCellsAndFactors(); });
    CompileOrDrop(m_ShowText, this);
    if (m_TextBlock)
        m_TextBlock->RecompileCells();
    else
        CompileEmptyText();
}

void CGeometryFigure::AttachToContextLight(CDrawContext* context)
{
    CFigure::AttachToContextLight(context);
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        CGeometrySection& section = *m_Sections[i];
        for (const auto& row : section.m_Rows) {
            row->SetFigure(this);
            row->SetSection(&section);
            section.m_Closed = IsClosedSection(static_cast<int>(i)) ? 1 : 0;
        }
    }
    RederiveRows();
    // The text block needs nothing more: its cells stay bound to this figure, it reaches the
    // context through its owner, and a kept layout is checked against its inputs before reuse.
}

void CGeometryFigure::CompileFormulas()
{
    CFigure::CompileFormulas();
    for (const auto& section : m_Sections) {
        CompileOrDrop(section->m_Visible, this);
        CompileOrDrop(section->m_Filled, this);
        for (const auto& row : section->m_Rows)
            row->RebindCells();
    }
    CompileOrDrop(m_ShowText, this);
    if (m_TextBlock)
        m_TextBlock->RecompileCells();
    else
        CompileEmptyText();
}

void CGeometryFigure::ReleaseGeometryCells(BOOL clearDependants)
{
    auto forEachCell = [this](auto action) {
        for (const auto& section : m_Sections) {
            for (const auto& row : section->m_Rows) {
                for (int part = RowPart::X; part <= RowPart::D; ++part) {
                    if (CCell* cell = row->FindCell(part))
                        action(*cell);
                }
            }
            action(section->m_Visible);
            action(section->m_Filled);
        }
    };
    if (!m_pContext)
        return;
    forEachCell([this](CCell& cell) { m_pContext->CellChanged(&cell, this); });
    forEachCell([this, clearDependants](CCell& cell) {
        m_pContext->RemoveReferences(&cell, clearDependants);
    });
}

void CGeometryFigure::Unlink(BOOL clearDependants)
{
    CFigure::Unlink(clearDependants);
    // The text cells leave the registry before the geometry's change notice: the notice is for
    // other figures' formulas, and would leave these marked for a pass that no longer reaches
    // them, so a figure put back by undo or redo would not be as it was.
    if (m_TextBlock)
        m_TextBlock->ReleaseAllCells();
    ReleaseGeometryCells(clearDependants);
    if (m_pContext) {
        m_pContext->CellChanged(&m_ShowText, this);
        m_pContext->RemoveReferences(&m_ShowText, TRUE);
    }
}

void CGeometryFigure::UpdateScaledCells()
{
    ForEachRow([](CGeometryRow& row) { row.UpdateFactors(); });
}

void CGeometryFigure::EvaluateTextCells()
{
    ForEachRow([](CGeometryRow& row) { row.UpdateFactors(); });
    if (m_TextBlock)
        m_TextBlock->RecalcTransform();
    else if (!m_pEmptyText->sizeless) // text of no size keeps its cells at 0
        m_pEmptyText->box = CDPoint(Width.GetValue(), Height.GetValue());
}

// ---- Placement

void CGeometryFigure::SetParentTransform(const FigureTransform& transform)
{
    CFigure::SetParentTransform(transform);
    if (m_TextBlock)
        m_TextBlock->SetOwnerPlacement(GetChildTransform());
}

void CGeometryFigure::MirrorVertical(double x)
{
    CFigure::MirrorVertical(x);
    SetParentTransform(m_ParentTransform);
}

void CGeometryFigure::MirrorHorizontal(double y)
{
    CFigure::MirrorHorizontal(y);
    SetParentTransform(m_ParentTransform);
}

// ---- Rows

PageMapping CGeometryFigure::GetPageMapping()
{
    PageMapping mapping;
    mapping.negLocPin = m_NegLocPin;
    mapping.flipX = FlipX.GetByte() != 0;
    mapping.flipY = FlipY.GetByte() != 0;
    const double angle = Angle.GetValue();
    if (angle != 0.0) {
        m_OwnTurn.Set(angle);
        mapping.turns = true;
        mapping.sine = m_OwnTurn.sine;
        mapping.cosine = m_OwnTurn.cosine;
    }
    mapping.origin = {OriginX.GetValue(), OriginY.GetValue()};
    const FigureTransform& outer = m_ParentTransform;
    mapping.outerFlipX = outer.flipX;
    mapping.outerFlipY = outer.flipY;
    if (outer.angle != 0.0) {
        m_OuterTurn.Set(outer.angle);
        mapping.outerTurns = true;
        mapping.outerSine = m_OuterTurn.sine;
        mapping.outerCosine = m_OuterTurn.cosine;
    }
    mapping.offset = {outer.x, outer.y};
    return mapping;
}

void CGeometryFigure::RecalcGeometry()
{
    // The placement is read once for all points, not through the figure for each.
    const PageMapping mapping = GetPageMapping();
    for (const auto& section : m_Sections) {
        const auto& rows = section->m_Rows;
        // The pass is bound by memory on large pages: each row is an object of its own, and
        // asking for all of a section's rows (their first 128 bytes: the end point, the point
        // list and the figure) before the first is needed lets their loads overlap instead of
        // waiting for one after another.
        for (const auto& row : rows) {
            const auto* bytes = reinterpret_cast<const char*>(row.get());
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + 64);
            __builtin_prefetch(bytes + 127);
        }
        for (const auto& row : rows)
            row->RecalcPointsInOrder(row->GetFigure() == this ? &mapping : nullptr);
    }
}

void CGeometryFigure::ReadAheadForGeometry(int step) const
{
    const auto ask = [](const void* address) { __builtin_prefetch(address); };
    switch (step) {
    case 0:
        // What GetPageMapping reads, and the section list.
        ask(&m_NegLocPin);
        ask(&FlipX);
        ask(&FlipY);
        ask(&Angle);
        ask(&OriginX);
        ask(&OriginY);
        ask(&m_ParentTransform);
        ask(&m_OwnTurn);
        ask(&m_OuterTurn);
        ask(&m_Sections);
        return;
    case 1: ask(m_Sections.data()); return;
    case 2:
        for (const auto& section : m_Sections)
            ask(&section->m_Rows);
        return;
    case 3:
        for (const auto& section : m_Sections)
            ask(section->m_Rows.data());
        return;
    case 4:
        for (const auto& section : m_Sections) {
            for (const auto& row : section->m_Rows) {
                const auto* bytes = reinterpret_cast<const char*>(row.get());
                ask(bytes);
                ask(bytes + 64);
                ask(bytes + 127);
            }
        }
        return;
    case 5:
        for (const auto& section : m_Sections) {
            for (const auto& row : section->m_Rows)
                ask(row->GetPoints().data());
        }
        return;
    default: return;
    }
}

void CGeometryFigure::RederiveRows()
{
    ForEachRow([](CGeometryRow& row) { row.UpdateAuxCells(); });
}

void CGeometryFigure::UnionRowHandleRects(CDRect& rect, int toolCode)
{
    ForEachRow([&rect, toolCode](CGeometryRow& row) { row.UnionHandleRects(rect, toolCode); });
}

void CGeometryFigure::UpdateParentFormulas()
{
    ForEachRow([](CGeometryRow& row) {
        if (row.GetKind() != RowKind::EllipseTo)
            return;
        for (const int part : {RowPart::C, RowPart::D}) {
            if (CCell* cell = row.GetCell(part)) {
                cell->SetKind(CellKind::Formula);
                cell->SetKind(CellKind::EllipseFormula);
            }
        }
        row.WriteDefaultFormulas();
    });
    CFigure::UpdateParentFormulas();
}

BOOL CGeometryFigure::HitTestLine(CDPoint pagePoint)
{
    return HitAlignBoxFrame(pagePoint);
}

void CGeometryFigure::NotifyRowCells()
{
    if (!m_pContext)
        return;
    ForEachRow([this](CGeometryRow& row) {
        m_pContext->CellChanged(&row.X, this);
        m_pContext->CellChanged(&row.Y, this);
    });
}

BOOL CGeometryFigure::IsClosedSection(int section) const
{
    if (section < 0 || section >= static_cast<int>(m_Sections.size()))
        return FALSE;
    const CGeometrySection& path = *m_Sections[static_cast<std::size_t>(section)];
    const CGeometryRow* last = path.GetRow(path.GetLastIndex());
    if (!last)
        return FALSE;
    return IsClosingFormula(last->X.GetFormula(), section + 1, 'X') &&
           IsClosingFormula(last->Y.GetFormula(), section + 1, 'Y');
}
