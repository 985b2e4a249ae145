#pragma once

#include <string_view>

class CCell;
class CFigure;

// The cells that the names of the formula language denote in a figure: the compiler and the
// run-time name resolution share them.

/// A qualifier or section part ("child2", "geometry1", "x12") divided at its first digit 1 to 9
/// into a name and a number; the number must run to the end of the part (else `ok` is false).
/// A part without such a digit is all name, with the number 0.
struct NameAndNumber {
    std::string_view name;
    int number = 0;
    bool ok = true;
};

NameAndNumber SplitNameNumber(std::string_view part);

/// The figure's own cell that an entry of the cell-name table denotes, or none: for the
/// constants, "scale" (a cell of the drawing) and the text-block names when the figure has no
/// text block.
CCell* FindFigureCell(CFigure& figure, int nameIndex);

/// The relation of a figure's own cell (CellRelation), or CellRelation::None.
int RelationOfFigureCell(CFigure& figure, int nameIndex);

/// A cell of one of the figure's sections, with its relation.
struct SectionCell {
    CCell* cell = nullptr;
    int relation = -1; // CellRelation::None
};

/// The cell that a section (0..7, without Item), its number n, a row-cell name (0..27) and a
/// row number m denote; no cell when the figure lacks the section, the row or the cell. Only
/// Geometry sections use n; Geometry's Visible and Filled do not use m.
SectionCell FindSectionCell(CFigure& figure, int section, int sectionNumber, int rowCell, int row);
