#pragma once

#include "table/shape_sheet_section.h"

#include <string>

class CDrawing;

// The text forms of a shape-table entry that the table's texts are made of. Entries other
// than cells have only their own text, which every form gives for them.
namespace cell_text {

/// The entry's text with formulas: a cell's formula, its literal or its scaled form.
std::string Formula(ShapeSheetCell& entry);
/// The entry's text without formulas: a cell's value text ("#ERROR!" when not valid).
std::string Value(ShapeSheetCell& entry);
/// A cell's value as a length in the unit, with the unit's abbreviation; guarded, a cell whose
/// value is not valid gives "#ERROR!".
std::string Length(ShapeSheetCell& entry, int unit, bool guarded);
/// A cell's value (radians) in degrees, "%5.2f %s" with the suffix; guarded as Length.
std::string Angle(ShapeSheetCell& entry, const char* suffix, bool guarded);
/// A cell's value as "%5.2f".
std::string Number(ShapeSheetCell& entry);
/// A cell with neither formula nor scaled form.
bool IsPlain(const ShapeSheetCell& entry);

/// The display unit folded for numbers (feet forms read as feet, fractional inches as inches).
int DisplayUnit(const CDrawing* drawing);
/// The display unit as the drawing keeps it.
int RawUnit(const CDrawing* drawing);

} // namespace cell_text
