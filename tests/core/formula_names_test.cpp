/*
 * Checks the lookups a formula compiler needs: names to table indexes, unit suffixes to rows of
 * UnitTable, and text to a number scaled by its unit. Name lookups return an empty optional on a
 * miss, which the tests turn into -1, while FindUnitSuffix returns -1 itself. The expected indexes
 * are positions in the tables, so reordering a table breaks these tests.
 */
#include "core/formula_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(FormulaNamesTest, HashShiftsAndXorsSignedBytes)
{
    // Doubling the hash and xoring in each byte gives 109, 187, 270 for "max" and 109, 181, 270
    // for "mod".
    EXPECT_EQ(HashFormulaName("max"), 270);
    EXPECT_EQ(HashFormulaName("mod"), 270);
    EXPECT_EQ(HashFormulaName("not"), HashFormulaName("cut"));
    EXPECT_EQ(HashFormulaName("acos"), HashFormulaName("date"));
    EXPECT_EQ(HashFormulaName(""), 0);
    EXPECT_EQ(HashFormulaName("a"), 97);
    // A byte above 0x7F counts as negative; the final hash is made non-negative.
    EXPECT_EQ(HashFormulaName("\xFF"), 1);
    EXPECT_GE(HashFormulaName(std::string(1000, 'z')), 0);
}

TEST(FormulaNamesTest, FunctionsAreFoundByHashAndCharacters)
{
    struct Case {
        const char* written;
        int index; // -1: not found
    };
    // "mod" and "max" share hash 270, so they get different indexes only if the characters are
    // compared too.
    const Case cases[] = {
        {"mod", 40},          {"max", 15},       {"pi", 17},        {"abs", 0},
        {"authorname", 71},   {"autorname", 52}, {"textwidth", 35}, {"setf", 37},
        {"circles3rd_y", 65}, {"round", 70},     {"maximum", -1},   {"", -1},
        {"MOD", -1}, // the compiler lower-cases first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(FindFormulaFunction(c.written).value_or(-1), c.index);
    }
    EXPECT_EQ(FormulaFunctionTable[33].hidden, HiddenOperands::FigureCell);
    EXPECT_EQ(FormulaFunctionTable[37].hidden, HiddenOperands::CellFigure);
    EXPECT_EQ(FormulaFunctionTable[63].hidden, HiddenOperands::Figure);
    EXPECT_EQ(FormulaFunctionTable[57].argumentCount, 6);
}

TEST(FormulaNamesTest, CellSectionAndRowCellNames)
{
    EXPECT_EQ(FindFormulaCellName("width").value_or(-1), kCellWidth);
    EXPECT_EQ(FindFormulaCellName("scale").value_or(-1), kCellScale);
    EXPECT_EQ(FindFormulaCellName("true").value_or(-1), kCellTrue);
    // A name has to match whole: neither a shortened nor a lengthened "width" is accepted.
    EXPECT_FALSE(FindFormulaCellName("widt"));
    EXPECT_FALSE(FindFormulaCellName("widths"));

    EXPECT_EQ(FindFormulaSectionName("actions").value_or(-1), kSectionActions);
    EXPECT_FALSE(FindFormulaSectionName("parent")); // a qualifier, looked up on its own
    EXPECT_FALSE(FindFormulaSectionName("x"));

    EXPECT_EQ(FindFormulaRowCellName("x").value_or(-1), 0);
    EXPECT_EQ(FindFormulaRowCellName("ybehaviour").value_or(-1), 27);
    EXPECT_EQ(FindFormulaRowCellName("xbehavior").value_or(-1), 11);
    EXPECT_FALSE(FindFormulaRowCellName("objid"));
    EXPECT_FALSE(FindFormulaRowCellName("geometry"));
    // The qualifier sits in the section name table, yet the row cell lookup above must not find
    // it.
    EXPECT_EQ(FormulaSectionNameTable[kQualifierObjId].name, "objid");
}

TEST(FormulaNamesTest, UnitTableFactors)
{
    // Factors are in tenths of a millimetre; a foot is 3050 rather than 3048, so three feet equal
    // one yard exactly.
    EXPECT_EQ(UnitTable[kUnitFeetDecimal].factor, 3050);
    EXPECT_EQ(UnitTable[kUnitYards].factor, 9150);
    EXPECT_EQ(UnitTable[kUnitMiles].factor, 18520000); // the nautical mile
    EXPECT_EQ(UnitTable[kUnitInchesFractional].factor, 254);
    EXPECT_NEAR(UnitTable[kUnitPoints].factor, 254.0 / 72, 1e-12);
}

TEST(FormulaNamesTest, FindUnitSuffixTakesTheFirstMatch)
{
    struct Case {
        // A std::string keeps the embedded null of the last case; a plain C string would end there
        // and match "mm".
        std::string text;
        int expected;
    };
    // Leading spaces and one final dot are tolerated; capitals, trailing spaces and a second dot
    // are not.
    const Case cases[] = {
        {"ft", 2},   {"in", 5},  {"yd", 1},   {"mm", 9},           {"mm.", 9},
        {"  mm", 9}, {"mi", 11}, {"rad", 14}, {"MM", -1},          {"mm..", -1},
        {"", -1},    {".", -1},  {"mm ", -1}, {"millimeters", -1}, {std::string("mm\0", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindUnitSuffix(c.text), c.expected);
    }
}

TEST(FormulaNamesTest, NumbersWithUnits)
{
    struct Case {
        const char* text;
        double expected;
    };
    // A comma works as decimal point, and a number without unit stays unscaled: "1,5cm" is 1.5 *
    // 100 = 150.
    const Case cases[] = {
        {"10mm", 100},   {"1in", 254},   {"2", 2},          {"2.5", 2.5},
        {",5", 0.5},     {"1,5cm", 150}, {"1e5", 100000},   {"5mm.", 50},
        {"3ft", 9150},   {"1yd", 9150},  {"1mi", 18520000}, {"2pt", 2 * 3.52777777777778},
        {"1e2mm", 1000}, {"-2mm", -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = ParseNumberWithUnit(c.text);
        // Stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(value);
        EXPECT_DOUBLE_EQ(*value, c.expected);
    }
    // Angles come out in radians; a failed parse gives 0, which is outside the tolerance.
    EXPECT_NEAR(ParseNumberWithUnit("90deg").value_or(0), 1.5708, 1e-4);
    for (const char* bad : {"10xx", "1e", "1.2.3", "5mmm", "0x10", "inf", ",", "-"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseNumberWithUnit(bad));
    }
}
