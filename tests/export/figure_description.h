#pragma once

// A description of a figure's cells that does not depend on where the figure lies in memory:
// formulas, values, kinds, guards, compiled tokens and the page's readers of each cell. Two
// figures built alike describe alike.

#include "core/cell.h"
#include "core/formula_cells.h"
#include "core/formula_names.h"
#include "figure/figure.h"
#include "figure/figure_handles.h"
#include "figure/link_registry.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"

#include <algorithm>
#include <string>
#include <vector>

namespace figure_description {

/// The figure's cells that formulas may hold or read, in a fixed order.
inline std::vector<CCell*> CellsOf(CFigure& figure)
{
    std::vector<CCell*> cells;
    const auto add = [&cells](CCell* cell) {
        if (cell && std::find(cells.begin(), cells.end(), cell) == cells.end())
            cells.push_back(cell);
    };
    for (int i = 0; i < kFormulaCellNameCount; ++i)
        add(FindFigureCell(figure, i));
    for (CCell* cell :
         {static_cast<CCell*>(&figure.BeginX()), static_cast<CCell*>(&figure.BeginY()),
          static_cast<CCell*>(&figure.EndX()), static_cast<CCell*>(&figure.EndY()),
          static_cast<CCell*>(&figure.LocPinX), static_cast<CCell*>(&figure.LocPinY),
          static_cast<CCell*>(&figure.OriginX), static_cast<CCell*>(&figure.OriginY)})
        add(cell);
    for (const auto& control : figure.GetControls()) {
        for (CCell* cell :
             {static_cast<CCell*>(&control->X), static_cast<CCell*>(&control->Y),
              static_cast<CCell*>(&control->XDyn), static_cast<CCell*>(&control->YDyn),
              static_cast<CCell*>(&control->XBehaviour), static_cast<CCell*>(&control->YBehaviour)})
            add(cell);
    }
    for (const auto& point : figure.GetConnectionPoints()) {
        add(&point->X);
        add(&point->Y);
    }
    for (int s = 0; s < figure.GetGeometrySectionCount(); ++s) {
        CGeometrySection* section = figure.GetGeometrySection(s);
        if (section) {
            add(&section->m_Filled);
            add(&section->m_Visible);
        }
        for (int r = 0; section && r < section->GetRowCount(); ++r) {
            for (int part = RowPart::X; part <= RowPart::D; ++part)
                add(section->GetRow(r)->GetCell(part));
        }
    }
    if (CTextBlock* block = figure.GetTextBlock(0)) {
        for (CCell* cell :
             {static_cast<CCell*>(&block->TextWidth), static_cast<CCell*>(&block->TextHeight),
              static_cast<CCell*>(&block->TextOriginX), static_cast<CCell*>(&block->TextOriginY),
              static_cast<CCell*>(&block->TextPinX), static_cast<CCell*>(&block->TextPinY),
              static_cast<CCell*>(&block->TextAngle), static_cast<CCell*>(&block->TopMargin),
              static_cast<CCell*>(&block->BottomMargin), static_cast<CCell*>(&block->LeftMargin),
              static_cast<CCell*>(&block->RightMargin),
              static_cast<CCell*>(&block->GetTheTextCell())})
            add(cell);
    }
    return cells;
}

/// The cells a description names: the figure's own first, then (when asked for) its group's.
struct NamedCells {
    std::vector<CCell*> cells;
    std::size_t own = 0;
};

/// A cell as a name that does not depend on where the figure lies in memory: "#n" for the
/// figure's own, "group#n" for its group's.
inline std::string CellName(const NamedCells& named, const CCell* cell)
{
    if (!cell)
        return "none";
    const auto at = std::find(named.cells.begin(), named.cells.end(), cell);
    if (at == named.cells.end())
        return "other";
    const auto index = static_cast<std::size_t>(at - named.cells.begin());
    return index < named.own ? "#" + std::to_string(index)
                             : "group#" + std::to_string(index - named.own);
}

/// A number, or the figure or cell whose handle it is (the hidden operands of calls): handles
/// differ from one figure to the next.
inline std::string NumberName(const NamedCells& cells, const CFigure& figure, double number)
{
    constexpr double kFirstHandle = 1 << 20;
    if (number >= kFirstHandle && number == static_cast<double>(static_cast<DWORD>(number))) {
        const auto handle = static_cast<DWORD>(number);
        if (const CFigure* named = LookupFigureHandle(handle))
            return named == &figure ? "handle of self" : "handle of another figure";
        if (const CCell* named = LookupCellHandle(handle))
            return "handle of " + CellName(cells, named);
    }
    return std::to_string(number);
}

/// The figure a figure reference names through its handle: "self", "other", or "none" (also
/// for every other kind of token).
inline std::string FigureNamed(const CFigure& figure, const FormulaToken& token)
{
    if (token.kind != TokenKind::FigureReference)
        return "none";
    const double number = token.value.number;
    if (number <= 0 || number != static_cast<double>(static_cast<DWORD>(number)))
        return "none";
    const CFigure* named = LookupFigureHandle(static_cast<DWORD>(number));
    return named == &figure ? "self" : named ? "other" : "none";
}

inline void DescribeTokens(const NamedCells& cells, const CFigure& figure,
                           const CTokenArray& tokens, std::string& out)
{
    out += "[";
    for (int i = 0; i < tokens.GetSize(); ++i) {
        const FormulaToken& token = tokens.GetAt(i);
        out += std::to_string(static_cast<int>(token.kind)) + ":" +
               std::to_string(static_cast<int>(token.arithOp)) + "/" +
               std::to_string(static_cast<int>(token.compareOp)) + "/" +
               std::to_string(token.functionIndex) + "/" +
               NumberName(cells, figure, token.value.number) + "/" + token.value.Text() + "/" +
               CellName(cells, token.cell) + "/" + FigureNamed(figure, token);
        for (const CTokenArray& argument : token.arguments)
            DescribeTokens(cells, figure, argument, out);
        out += " ";
    }
    out += "] program " + std::to_string(tokens.GetProgram().size());
    for (const NumericOp& op : tokens.GetProgram())
        out += " " + std::to_string(op.code) + "/" + CellName(cells, op.cell);
    out += " quick " + std::to_string(tokens.GetQuickStep().form);
}

/// Everything binding and compiling decide about the figure's cells: kinds, texts, tokens and
/// their numeric forms, values, guards, and which cells read each one through the page's
/// registry. With `withGroup` the cells of the figure's group are named too (a member's
/// formulas read them).
inline std::vector<std::string> Describe(CFigure& figure, CLinkRegistry& links,
                                         bool withGroup = false)
{
    NamedCells cells{CellsOf(figure), 0};
    cells.own = cells.cells.size();
    if (withGroup && figure.GetParent()) {
        for (CCell* cell : CellsOf(*figure.GetParent()))
            cells.cells.push_back(cell);
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < cells.own; ++i) {
        CCell* cell = cells.cells[i];
        std::string line = CellName(cells, cell) + " formula " + cell->GetFormula() + " value " +
                           cell->GetValueText() + " kind " + std::to_string(cell->GetKindByte()) +
                           " guarded " + std::to_string(cell->IsGuarded()) + " scaled " +
                           std::to_string(cell->IsScaled()) + " plain " +
                           std::to_string(cell->IsPlainValue()) + " tokens ";
        if (const CTokenArray* tokens = cell->IsScaled() ? nullptr : cell->GetTokens())
            DescribeTokens(cells, figure, *tokens, line);
        line += " readers";
        std::vector<std::string> readers;
        if (const ReferenceEntry* entry = links.FindEntry(cell)) {
            for (const auto& item : entry->GetDependants().GetItems())
                readers.push_back(CellName(cells, item.key) +
                                  (item.extra.figure == &figure ? "" : "(other figure)"));
        }
        std::sort(readers.begin(), readers.end());
        for (const std::string& reader : readers)
            line += " " + reader;
        out.push_back(line);
    }
    return out;
}

} // namespace figure_description
