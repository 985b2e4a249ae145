// The texts a section paints and copies for its entries, by section kind, row and column.

#include "figure/figure_types.h"
#include "table/cell_text_forms.h"
#include "table/shape_sheet_section.h"

// An entry that does not exist gives an empty string. The call is const for the section, yet
// GetText stores its result as the entry's display text.
std::string CShapeSheetSection::GetEntryText(int row, int column) const
{
    ShapeSheetCell* entry = GetEntry(row, column);
    return entry ? entry->GetText(m_bShowFormulas) : std::string();
}

// Works by elimination: a missing entry gives an empty text, formulas mode and labels take the
// entry's own text, and what is left is formatted by section kind and position. A section kind
// without a case shows the plain value.
std::string CShapeSheetSection::GetDisplayText(int row, int column) const
{
    ShapeSheetCell* entry = GetEntry(row, column);
    if (!entry)
        return {};
    if (m_bShowFormulas || entry->GetType() == ShapeSheetCell::Label)
        return entry->GetText(m_bShowFormulas);

    ShapeSheetCell& e = *entry;
    const int unit = cell_text::DisplayUnit(m_pDrawing);
    auto length = [&] { return cell_text::Length(e, unit, true); };
    const bool lengthColumn = column >= 1 && column <= 4;
    switch (m_nKind) {
    // Column 1 holds lengths except in row 2, which is an angle; column 3 holds lengths in rows 2
    // and 3 alone. So (row 2, column 1) ends in " deg", (3, 3) is a length and (0, 3) is a plain
    // value.
    case SectionKind::Transform:
        if (column == 1)
            return row == 2 ? cell_text::Angle(e, " deg", true) : length();
        if (column == 3 && (row == 2 || row == 3))
            return length();
        return cell_text::Value(e);
    case SectionKind::Controls:
    case SectionKind::Variables: return lengthColumn ? length() : cell_text::Value(e);
    // Row 0 is tested first, so its column 6 stays a plain value, while column 6 of row 1 is an
    // angle.
    case SectionKind::Geometry:
        if (row == 0 || column == 5)
            return cell_text::Value(e);
        return column == 6 ? cell_text::Angle(e, "deg", true) : length();
    case SectionKind::Connect: return length();
    case SectionKind::Character:
        return column == 2 ? cell_text::Value(e) + " pt" : cell_text::Value(e);
    case SectionKind::Paragraph:
        return column >= 1 && column <= 3 ? length() : cell_text::Value(e);
    case SectionKind::TextBlock:
        return (row == 1 || row == 2) && (column == 1 || column == 3) ? length()
                                                                       : cell_text::Value(e);
    case SectionKind::TextTransform:
        return row == 0 && column == 3 ? cell_text::Angle(e, "deg", true) : length();
    case SectionKind::Endpoints:
        return column == 1 || column == 3 ? length() : cell_text::Value(e);
    default: return cell_text::Value(e);
    }
}

// Follows the same steps as GetDisplayText, but with RawUnit and fewer special cases; a change to
// the position rules of one usually concerns the other. Character, Paragraph and TextBlock entries
// fall to the default, so a Character entry in column 2 is copied without the " pt" it is painted
// with.
std::string CShapeSheetSection::GetCopyText(int row, int column) const
{
    ShapeSheetCell* entry = GetEntry(row, column);
    if (!entry)
        return {};
    if (m_bShowFormulas || entry->GetType() == ShapeSheetCell::Label)
        return entry->GetText(m_bShowFormulas);

    ShapeSheetCell& e = *entry;
    const int unit = cell_text::RawUnit(m_pDrawing);
    auto length = [&] { return cell_text::Length(e, unit, true); };
    switch (m_nKind) {
    case SectionKind::Transform:
        if (column == 1)
            return row == 2 ? cell_text::Angle(e, " deg", true) : length();
        if (column == 3 && (row == 2 || row == 3))
            return length();
        return cell_text::Value(e);
    case SectionKind::Controls:
    case SectionKind::Variables:
        return column >= 1 && column <= 4 ? length() : cell_text::Value(e);
    // Below row 0 each column goes through the length form, including columns 5 and 6, which are
    // painted as a value and an angle.
    case SectionKind::Geometry: return row == 0 ? cell_text::Value(e) : length();
    case SectionKind::Connect: return length();
    case SectionKind::TextTransform:
        return row == 0 && column == 3 ? cell_text::Angle(e, "deg", true) : length();
    case SectionKind::Endpoints:
        return column == 1 || column == 3 ? length() : cell_text::Value(e);
    default: return cell_text::Value(e);
    }
}
