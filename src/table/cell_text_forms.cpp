#include "table/cell_text_forms.h"

#include "core/cell.h"
#include "core/formula_names.h"
#include "core/length_text.h"
#include "document/drawing.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"

namespace cell_text {

namespace {

constexpr UINT IDS_CELL_ERROR = 33254;
constexpr double kDegreesPerRadian = 57.29577951307999939;

// The cell of a cell entry; none for other entries.
const CCell* CellOf(const ShapeSheetCell& entry)
{
    return entry.GetType() == ShapeSheetCell::Cell ? entry.cell : nullptr;
}

} // namespace

std::string Formula(ShapeSheetCell& entry)
{
    return entry.GetText(TRUE);
}

std::string Value(ShapeSheetCell& entry)
{
    return entry.GetText(FALSE);
}

std::string Length(ShapeSheetCell& entry, int unit, bool guarded)
{
    const CCell* cell = CellOf(entry);
    if (!cell)
        return Value(entry);
    if (guarded && !cell->IsValid())
        return LoadString(IDS_CELL_ERROR);
    return FormatLength(cell->GetValue(), unit, TRUE);
}

std::string Angle(ShapeSheetCell& entry, const char* suffix, bool guarded)
{
    const CCell* cell = CellOf(entry);
    if (!cell)
        return Value(entry);
    if (guarded && !cell->IsValid())
        return LoadString(IDS_CELL_ERROR);
    return FormatWin("%5.2f %s", cell->GetValue() * kDegreesPerRadian, suffix);
}

std::string Number(ShapeSheetCell& entry)
{
    const CCell* cell = CellOf(entry);
    if (!cell)
        return Value(entry);
    return FormatWin("%5.2f", cell->GetValue());
}

bool IsPlain(const ShapeSheetCell& entry)
{
    const CCell* cell = CellOf(entry);
    return cell && cell->GetKind() == CellKind::PlainValue;
}

int DisplayUnit(const CDrawing* drawing)
{
    return drawing ? drawing->GetUnitFamily() : kUnitMillimeters;
}

int RawUnit(const CDrawing* drawing)
{
    return drawing ? drawing->GetUnits() : kUnitMillimeters;
}

} // namespace cell_text
