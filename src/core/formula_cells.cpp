/*
 * Turns the table indexes of formula names into pointers to the cells they denote in one figure,
 * and pairs the section cells with a relation. SplitNameNumber divides a written part into its
 * name and number; a plain name then goes to FindFigureCell, with RelationOfFigureCell for its
 * relation, while a section name goes to FindSectionCell, which picks the row and passes it to a
 * helper for that section. Formulas count rows and sections from 1, the containers from 0. A name
 * that denotes nothing gives a null cell, and a returned pointer lasts no longer than the figure,
 * block or row holding it.
 */
#include "core/formula_cells.h"

#include "core/format_groups.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "figure/figure.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"

#include <climits>
#include <cstddef>

namespace {

// Zero does not begin a number: "x0" has no leading digit and stays all name, and "x05" divides
// into "x0" and 5.
bool IsLeadingDigit(char c)
{
    return c >= '1' && c <= '9';
}

// A figure's position and size relate to its parent only when the parent is a group with an
// id, not the page root.
bool IsInGroup(const CFigure& figure)
{
    CFigure* parent = figure.GetParent();
    return parent && parent->GetId() != 0;
}

// Gives the relation only for a figure inside a group; directly on the page the same cell has
// None.
int InGroup(const CFigure& figure, int relation)
{
    return IsInGroup(figure) ? relation : CellRelation::None;
}

// Must list the same names as TextBlockCell: a name missing here does not reach that function, and
// FindFigureCell's own switch then gives null for it.
bool IsTextBlockName(int nameIndex)
{
    switch (nameIndex) {
    case kCellTextWidth:
    case kCellTextHeight:
    case kCellTheText:
    case kCellTextOriginX:
    case kCellTextOriginY:
    case kCellTextAngle:
    case kCellTextPinX:
    case kCellTextPinY:
    case kCellVerticalAlign:
    case kCellTopMargin:
    case kCellBottomMargin:
    case kCellLeftMargin:
    case kCellRightMargin:
    case kCellTextBkgnd: return true;
    default: return false;
    }
}

// A row of one of the figure's own row sections, counted from 1; none out of range.
template <class Row>
Row* RowAt(std::span<const std::unique_ptr<Row>> rows, int row)
{
    // The lower bound is tested before the cast, because a negative row would turn into a huge
    // unsigned number. Row 0, which SplitNameNumber gives for a part without a number, is refused
    // here too.
    if (row < 1 || static_cast<std::size_t>(row) > rows.size())
        return nullptr;
    return rows[static_cast<std::size_t>(row - 1)].get();
}

// A control's X or Y relation: behaviours 2 to 4 and their glued forms 7 to 9 tie it to the
// parent's size in three ways; every other behaviour keeps it proportional to the figure.
int ControlRelation(BYTE behaviour, int first, int ordinary)
{
    // The three ways must have consecutive CellRelation values from `first` on: behaviour 8 with
    // `first` ControlX gives ControlX + 1.
    switch (behaviour) {
    case 2:
    case 7: return first;
    case 3:
    case 8: return first + 1;
    case 4:
    case 9: return first + 2;
    default: return ordinary;
    }
}

// The relation of X and Y is worked out from the behaviour cell's value at the time of the lookup,
// so a caller that keeps it does not see a later change of behaviour. Both spellings of the
// behaviour names lead to the same cell, and the cells other than X and Y keep the default
// relation.
SectionCell ControlCell(CControlRow& row, int rowCell)
{
    switch (rowCell) {
    case kRowX:
        return {&row.X, ControlRelation(row.XBehaviour.GetByte(), CellRelation::ControlX,
                                        CellRelation::AlongWidth)};
    case kRowY:
        return {&row.Y, ControlRelation(row.YBehaviour.GetByte(), CellRelation::ControlY,
                                        CellRelation::AlongHeight)};
    case kRowXDyn: return {&row.XDyn};
    case kRowYDyn: return {&row.YDyn};
    case kRowXBehavior:
    case kRowXBehaviour: return {&row.XBehaviour};
    case kRowYBehavior:
    case kRowYBehaviour: return {&row.YBehaviour};
    default: return {};
    }
}

SectionCell ActionCell(CActionRow& row, int rowCell)
{
    switch (rowCell) {
    case kRowAction: return {&row.Action};
    case kRowMenu: return {&row.Menu};
    case kRowPrompt: return {&row.Prompt};
    case kRowChecked: return {&row.Checked};
    case kRowDisabled: return {&row.Disabled};
    default: return {};
    }
}

// Gives an address inside the block, so the pointer must not be used once the block is gone.
CCell* TextBlockCell(CTextBlock& block, int nameIndex)
{
    switch (nameIndex) {
    case kCellTheText: return &block.TheText;
    case kCellVerticalAlign: return &block.VerticalAlign;
    case kCellTopMargin: return &block.TopMargin;
    case kCellBottomMargin: return &block.BottomMargin;
    case kCellLeftMargin: return &block.LeftMargin;
    case kCellRightMargin: return &block.RightMargin;
    case kCellTextBkgnd: return &block.TextBkgnd;
    case kCellTextWidth: return &block.TextWidth;
    case kCellTextHeight: return &block.TextHeight;
    case kCellTextAngle: return &block.TextAngle;
    case kCellTextOriginX: return &block.TextOriginX;
    case kCellTextOriginY: return &block.TextOriginY;
    case kCellTextPinX: return &block.TextPinX;
    case kCellTextPinY: return &block.TextPinY;
    default: return nullptr;
    }
}

// The run's End, a plain integer, and its two spare cells have no case here, so no name of this
// section leads to them.
SectionCell CharRunCell(CTextBlock& block, int rowCell, int row)
{
    if (row < 1 || static_cast<std::size_t>(row) > block.GetCharRunCount())
        return {};
    // The count was checked just above, since the run is dereferenced at once; row 1 is run 0.
    CharRun& run = *block.GetCharRun(row - 1);
    switch (rowCell) {
    case kRowFont: return {&run.Font};
    case kRowSize: return {&run.Size};
    case kRowColor: return {&run.Color};
    case kRowStyle: return {&run.Style};
    default: return {};
    }
}

// Works as CharRunCell does for paragraph runs; the three spacing cells have no case and so give
// no cell.
SectionCell ParaRunCell(CTextBlock& block, int rowCell, int row)
{
    if (row < 1 || static_cast<std::size_t>(row) > block.GetParaRunCount())
        return {};
    ParaRun& run = *block.GetParaRun(row - 1);
    switch (rowCell) {
    case kRowFirstInd: return {&run.FirstInd};
    case kRowLeftInd: return {&run.LeftInd};
    case kRowRightInd: return {&run.RightInd};
    case kRowHAlign: return {&run.HAlign};
    default: return {};
    }
}

// A cell of a geometry section: its Visible and Filled cells (no row number), or a row's X to D.
// An EllipseTo row's aspect and angle do not scale with the figure's size.
SectionCell GeometryCell(CGeometrySection* section, int rowCell, int row)
{
    if (!section)
        return {};
    // Visible and Filled belong to the section, so they are answered before a row is looked up,
    // and a row number of 0 does no harm to them.
    if (rowCell == kRowVisible)
        return {&section->m_Visible};
    if (rowCell == kRowFilled)
        return {&section->m_Filled};
    // The names from kRowX to kRowD must stay consecutive, because the distance from kRowX serves
    // below as the cell's index in the row.
    if (rowCell < kRowX || rowCell > kRowD)
        return {};
    CGeometryRow* geometryRow = section->GetRow(row - 1);
    if (row < 1 || !geometryRow)
        return {};
    CCell* cell = geometryRow->GetCell(rowCell - kRowX);
    if (!cell)
        return {};
    // Coordinates alternate: an even distance from kRowX is horizontal and scales with the width,
    // an odd one is vertical and scales with the height.
    const bool alongHeight = (rowCell - kRowX) % 2 != 0;
    const bool ellipseShape = rowCell >= kRowC && geometryRow->GetKind() == RowKind::EllipseTo &&
                              geometryRow->GetRowType() == RowType::Path;
    if (ellipseShape)
        return {cell};
    return {cell, alongHeight ? CellRelation::AlongHeight : CellRelation::AlongWidth};
}

// Takes the two cells, not the row, so that variable rows and connection points can share it
// although their types differ. Variables pass None for both relations, as their values do not
// follow the figure's size.
SectionCell PointCell(CCell& x, CCell& y, int rowCell, int relationX, int relationY)
{
    if (rowCell == kRowX)
        return {&x, relationX};
    if (rowCell == kRowY)
        return {&y, relationY};
    return {};
}

} // namespace

NameAndNumber SplitNameNumber(std::string_view part)
{
    // Traced on "geometry12": the loop stops at index 8, the name is "geometry" and the number 12.
    // For "x1y" the name is "x", but the "y" behind the number clears `ok`.
    std::size_t first = 0;
    while (first < part.size() && !IsLeadingDigit(part[first]))
        ++first;
    // The name is a view into the caller's text and is valid only while that text stays unchanged.
    NameAndNumber result{part.substr(0, first)};
    long long number = 0;
    for (std::size_t i = first; i < part.size(); ++i) {
        const char c = part[i];
        if (c < '0' || c > '9') {
            result.ok = false; // characters after the number
            return result;
        }
        number = number * 10 + (c - '0');
        // Tested after each digit, so the long long holds at most ten times INT_MAX plus 9 and
        // cannot overflow, however many digits follow.
        if (number > INT_MAX) {
            result.ok = false; // beyond every count and id
            return result;
        }
    }
    result.number = static_cast<int>(number);
    return result;
}

// A null result is a normal answer: ResolveTemplate takes it to mean that a template does not fit
// this figure, and ParseCellName fails the formula on it.
CCell* FindFigureCell(CFigure& figure, int nameIndex)
{
    if (IsTextBlockName(nameIndex)) {
        CTextBlock* block = figure.GetTextBlock(0);
        return block ? TextBlockCell(*block, nameIndex) : nullptr;
    }
    switch (nameIndex) {
    case kCellHeight: return &figure.Height;
    case kCellWidth: return &figure.Width;
    case kCellBeginX: return &figure.BeginX();
    case kCellBeginY: return &figure.BeginY();
    case kCellEndX: return &figure.EndX();
    case kCellEndY: return &figure.EndY();
    case kCellAngle: return &figure.Angle;
    case kCellLocPinX: return &figure.LocPinX;
    case kCellLocPinY: return &figure.LocPinY;
    case kCellOriginX: return &figure.OriginX;
    case kCellOriginY: return &figure.OriginY;
    case kCellFlipX: return &figure.FlipX;
    case kCellFlipY: return &figure.FlipY;
    case kCellFillForegnd: return &figure.GetFillFormat().FillForegnd;
    case kCellShowText: return figure.GetShowTextCell();
    default: return nullptr; // the constants and the drawing's scale
    }
}

// Size and position relate to the parent and so depend on the figure being in a group, while the
// local pin and the text cells relate to the figure itself and keep their relation anywhere. On
// the page, Width gives None but LocPinX still gives AlongWidth.
int RelationOfFigureCell(CFigure& figure, int nameIndex)
{
    switch (nameIndex) {
    case kCellHeight: return InGroup(figure, CellRelation::GroupedHeight);
    case kCellWidth: return InGroup(figure, CellRelation::GroupedWidth);
    case kCellBeginX:
    case kCellEndX:
    case kCellOriginX: return InGroup(figure, CellRelation::GroupedX);
    case kCellBeginY:
    case kCellEndY:
    case kCellOriginY: return InGroup(figure, CellRelation::GroupedY);
    case kCellLocPinX:
    case kCellTextWidth:
    case kCellTextOriginX: return CellRelation::AlongWidth;
    case kCellLocPinY:
    case kCellTextHeight:
    case kCellTextOriginY: return CellRelation::AlongHeight;
    case kCellTextPinX: return CellRelation::TextPinX;
    case kCellTextPinY: return CellRelation::TextPinY;
    default: return CellRelation::None;
    }
}

SectionCell FindSectionCell(CFigure& figure, int section, int sectionNumber, int rowCell, int row)
{
    switch (section) {
    case kSectionGeometry:
        // A section written without a number arrives as 0 and is refused, so "geometry.x1" denotes
        // no cell while "geometry1.x1" uses section index 0.
        if (sectionNumber < 1 || sectionNumber > figure.GetGeometrySectionCount())
            return {};
        return GeometryCell(figure.GetGeometrySection(sectionNumber - 1), rowCell, row);
    case kSectionVariables:
        if (CVariableRow* variables = RowAt(figure.GetUserCells(), row))
            return PointCell(variables->X, variables->Y, rowCell, CellRelation::None,
                             CellRelation::None);
        return {};
    case kSectionControls:
        if (CControlRow* control = RowAt(figure.GetControls(), row))
            return ControlCell(*control, rowCell);
        return {};
    case kSectionConnect:
        if (CConnectRow* point = RowAt(figure.GetConnectionPoints(), row))
            return PointCell(point->X, point->Y, rowCell, CellRelation::AlongWidth,
                             CellRelation::AlongHeight);
        return {};
    case kSectionActions:
        if (CActionRow* action = RowAt(figure.GetActions(), row))
            return ActionCell(*action, rowCell);
        return {};
    case kSectionChar:
    case kSectionPara: {
        // Character and paragraph rows are looked up in the figure's first text block, the same
        // one FindFigureCell uses.
        CTextBlock* block = figure.GetTextBlock(0);
        if (!block)
            return {};
        return section == kSectionChar ? CharRunCell(*block, rowCell, row)
                                       : ParaRunCell(*block, rowCell, row);
    }
    default: return {};
    }
}
