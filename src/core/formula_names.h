#pragma once

#include <array>
#include <optional>
#include <string_view>

// The vocabulary of the formula language: built-in functions, the cell names a formula may use
// without a prefix, section and row-cell names of qualified references, and the measurement
// units that may follow a number. Names are lower case: the compiler lower-cases formula text
// outside quotes before it looks anything up.

/// The shift-and-XOR hash of a name: h = (h << 1) ^ c over the characters taken as signed
/// bytes, made non-negative at the end. Several names share a hash ("max" and "mod" are 270);
/// it only speeds the search, the characters decide.
int HashFormulaName(std::string_view name);

/// Where the compiler adds hidden operands after a function token, in this order.
enum class HiddenOperands { None, Figure, FigureCell, CellFigure };

struct FormulaFunctionInfo {
    std::string_view name;
    int argumentCount;
    HiddenOperands hidden;
    int hash;
};

struct FormulaNameInfo {
    std::string_view name;
    int hash;
};

inline constexpr int kFormulaFunctionCount = 72;
inline constexpr int kFormulaCellNameCount = 32;
inline constexpr int kFormulaSectionNameCount = 39;

/// The functions, by index: the index is the function's number in compiled formulas.
extern const std::array<FormulaFunctionInfo, kFormulaFunctionCount> FormulaFunctionTable;
/// The cells a formula may name without a prefix, by index.
extern const std::array<FormulaNameInfo, kFormulaCellNameCount> FormulaCellNameTable;
/// Section names 0..7, the qualifiers "parent" 8 and "child" 9, row-cell names 10..37 and
/// "objid" 38.
extern const std::array<FormulaNameInfo, kFormulaSectionNameCount> FormulaSectionNameTable;

/// Indexes into the cell-name table.
enum FormulaCellName {
    kCellHeight = 0,
    kCellWidth,
    kCellBeginX,
    kCellBeginY,
    kCellEndX,
    kCellEndY,
    kCellAngle,
    kCellLocPinX,
    kCellLocPinY,
    kCellOriginX,
    kCellOriginY,
    kCellTextWidth,
    kCellTextHeight,
    kCellTheText,
    kCellFlipX,
    kCellFlipY,
    kCellTextOriginX,
    kCellTextOriginY,
    kCellTrue,
    kCellFalse,
    kCellFillForegnd,
    kCellTextAngle,
    kCellTextPinX,
    kCellTextPinY,
    kCellVerticalAlign,
    kCellTopMargin,
    kCellBottomMargin,
    kCellLeftMargin,
    kCellRightMargin,
    kCellTextBkgnd,
    kCellShowText,
    kCellScale,
};

/// Indexes into the section-name table.
enum FormulaSectionName {
    kSectionGeometry = 0,
    kSectionVariables,
    kSectionControls,
    kSectionItem,
    kSectionConnect,
    kSectionChar,
    kSectionPara,
    kSectionActions,
    kQualifierParent = 8,
    kQualifierChild = 9,
    kFirstRowCellName = 10, // row-cell number 0, "x"
    kLastRowCellName = 37,  // row-cell number 27, "ybehaviour"
    kQualifierObjId = 38,
};

/// Row-cell numbers: the index in the section-name table less kFirstRowCellName.
enum FormulaRowCell {
    kRowX = 0,
    kRowY,
    kRowA,
    kRowB,
    kRowC,
    kRowD,
    kRowId,
    kRowVisible,
    kRowFilled,
    kRowXDyn,
    kRowYDyn,
    kRowXBehavior,
    kRowYBehavior,
    kRowFont,
    kRowSize,
    kRowColor,
    kRowStyle,
    kRowFirstInd,
    kRowLeftInd,
    kRowRightInd,
    kRowHAlign,
    kRowAction,
    kRowMenu,
    kRowPrompt,
    kRowChecked,
    kRowDisabled,
    kRowXBehaviour,
    kRowYBehaviour,
};

/// Indexes into the function table that the compiler and the evaluator treat specially.
enum FormulaFunction {
    kFunctionAbs = 0,
    kFunctionAcos,
    kFunctionAnd,
    kFunctionAng360,
    kFunctionAsin,
    kFunctionAtan,
    kFunctionAtan2,
    kFunctionIf,
    kFunctionNot,
    kFunctionOr,
    kFunctionCos,
    kFunctionCosh,
    kFunctionDeg,
    kFunctionLn,
    kFunctionLg10,
    kFunctionMax,
    kFunctionMin,
    kFunctionPi,
    kFunctionPow,
    kFunctionRad,
    kFunctionRand,
    kFunctionSign,
    kFunctionSin,
    kFunctionSinh,
    kFunctionSqrt,
    kFunctionTan,
    kFunctionTanh,
    kFunctionWorldX,
    kFunctionWorldY,
    kFunctionLocalX,
    kFunctionLocalY,
    kFunctionHip,
    kFunctionFabs,
    kFunctionEllipseAspect,
    kFunctionEllipseAngle,
    kFunctionTextWidth,
    kFunctionTextHeight,
    kFunctionSetf,
    kFunctionCenterX,
    kFunctionCenterY,
    kFunctionMod,
    kFunctionFloor,
    kFunctionEvalText,
    kFunctionValToText,
    kFunctionValToTextMes,
    kFunctionTime,
    kFunctionDate,
    kFunctionTextLeft,
    kFunctionTextRight,
    kFunctionTextLength,
    kFunctionXor,
    kFunctionGravity,
    kFunctionAutorName,
    kFunctionCompanyName,
    kFunctionTitle,
    kFunctionFileName,
    kFunctionPageName,
    kFunctionCircleCenterX,
    kFunctionCircleCenterY,
    kFunctionHyp,
    kFunctionPageNumber,
    kFunctionPagesCount,
    kFunctionFullFileName,
    kFunctionScale,
    kFunctionCircles3rdX,
    kFunctionCircles3rdY,
    kFunctionPageWidth,
    kFunctionPageHeight,
    kFunctionMeasure,
    kFunctionCut,
    kFunctionRound,
    kFunctionAuthorName,
};

/// The function index whose hash matches the written name and whose name begins with the
/// written characters, or none.
std::optional<int> FindFormulaFunction(std::string_view writtenName);
/// The index in the cell-name table, or none.
std::optional<int> FindFormulaCellName(std::string_view name);
/// The section index 0..7, or none.
std::optional<int> FindFormulaSectionName(std::string_view name);
/// The row-cell number 0..27 (the table index less 10), or none.
std::optional<int> FindFormulaRowCellName(std::string_view name);

/// One measurement unit: the factor turns one unit into document units (lengths into 0.1 mm,
/// angles into radians).
struct UnitInfo {
    std::string_view name;
    double factor;
    std::string_view abbreviation;
};

inline constexpr int kUnitCount = 14;

/// Indexes into the unit table; a drawing's display unit is one of them.
enum UnitIndex {
    kUnitYards = 0,
    kUnitFeetDecimal = 1,
    kUnitFeetDecimalInches = 2,
    kUnitFeetFractionalInches = 3,
    kUnitInchesDecimal = 4,
    kUnitInchesFractional = 5,
    kUnitMeters = 6,
    kUnitCentimeters = 7,
    kUnitMillimeters = 8,
    kUnitKilometers = 9,
    kUnitMiles = 10,
    kUnitDegrees = 11,
    kUnitPoints = 12,
    kUnitRadians = 13,
};

/// The yard is 9150 and the foot 3050 tenths of a millimetre (not 9144 and 3048); the mile is
/// the nautical mile; the point is 254/72.
extern const std::array<UnitInfo, kUnitCount> UnitTable;

inline bool IsValidUnit(int unit)
{
    return unit >= 0 && unit < kUnitCount;
}

/// The 1-based index of the first unit whose abbreviation equals the text, else -1. Leading
/// blanks are skipped and one trailing "." is ignored; the comparison is case-sensitive, and
/// the first match wins, so "ft" gives 2 and "in" gives 5.
int FindUnitSuffix(std::string_view text);

/// A number optionally followed by a unit abbreviation, as a formula operand: the first ","
/// reads as ".", the longest leading decimal number is taken and a non-empty rest must be an
/// abbreviation, whose factor multiplies the number ("10mm" is 100). None when the rest is not
/// an abbreviation.
std::optional<double> ParseNumberWithUnit(std::string_view text);
