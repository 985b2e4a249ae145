/*
 * Pins down how the cell classes convert, format, recalculate, clone and store their values. Small
 * factories fill cells through the ordinary setters, and two helpers run Serialize against a file
 * in memory, so stored forms can be compared byte by byte. The recalculation tests link cells with
 * MakeScaled, clear their visited marks and then start Recalc at the cell that reads the others.
 * Table-driven tests name the failing row through SCOPED_TRACE, and most build a fresh cell per
 * row, so no state leaks from one case to the next.
 */
#include "core/cell.h"
#include "core/formula_engine.h"
#include "core/numeric_conversion.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::unique_ptr<CDoubleCell> DoubleCell(double value)
{
    auto cell = std::make_unique<CDoubleCell>();
    cell->SetDouble(value);
    return cell;
}

std::unique_ptr<CIntCell> IntCell(int value)
{
    auto cell = std::make_unique<CIntCell>();
    cell->SetInt(value);
    return cell;
}

std::unique_ptr<CByteCell> ByteCell(BYTE value)
{
    auto cell = std::make_unique<CByteCell>();
    cell->SetByte(value);
    return cell;
}

// Takes a BYTE rather than a bool, so a case can store 2 and check that it still reads as TRUE.
std::unique_ptr<CBoolCell> BoolCell(BYTE value)
{
    auto cell = std::make_unique<CBoolCell>();
    cell->SetByte(value);
    return cell;
}

std::unique_ptr<CStringCell> StringCell(const std::string& text)
{
    auto cell = std::make_unique<CStringCell>();
    cell->SetString(text);
    return cell;
}

// Returns the bytes Serialize wrote. The archive is closed before Detach because it may still hold
// buffered output, and detaching earlier could lose the end of the data.
std::vector<BYTE> StoredBytes(CCell& cell)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    cell.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Loads into the given cell in place. Exceptions from Serialize pass through to the caller, which
// the test for truncated data relies on.
void LoadFromBytes(CCell& cell, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end of the file, where a load would find nothing to read.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    cell.Serialize(ar);
}

// Marks cells as changed, the way the link registry does before it recalculates them.
void ClearVisited(std::initializer_list<CCell*> cells)
{
    // A cell left out of the list stays visited, so Recalc passes over it and its readers see its
    // old value.
    for (CCell* cell : cells)
        cell->SetVisited(FALSE);
}

} // namespace

TEST(CellTest, ValueAndLiteralTexts)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CCell>()> make;
        const char* valueText;
        const char* literalText;
    };
    // The value text has three decimals and the literal six. The literal turns to exponent form
    // above 100000 only: 100000 itself keeps its decimals, and so does -123456.5, because the sign
    // counts and not just the magnitude.
    const Case cases[] = {
        {"double above 100000", [] { return DoubleCell(123456.5); }, "123456.500", "1.234565e+005"},
        {"double of exactly 100000", [] { return DoubleCell(100000); }, "100000.000",
         "100000.000000"},
        {"large negative double", [] { return DoubleCell(-123456.5); }, "-123456.500",
         "-123456.500000"},
        {"small double", [] { return DoubleCell(0.0004); }, "0.000", "0.000400"},
        {"int", [] { return IntCell(-42); }, "-42", "-42"},
        {"byte", [] { return ByteCell(200); }, "200", "200"},
        {"bool of 2", [] { return BoolCell(2); }, "TRUE", "TRUE"},
        {"bool of 0", [] { return BoolCell(0); }, "FALSE", "FALSE"},
        {"string", [] { return StringCell("ab"); }, "ab", "\"ab\""},
        {"empty string", [] { return StringCell(""); }, "", "\"\""},
        {"reference", [] { return std::make_unique<CRefCell>(); }, "NO DATA", "NO DATA"},
        {"no data", [] { return std::make_unique<CNoDataCell>(); }, "NO DATA", "NO DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CCell> cell = c.make();
        EXPECT_EQ(cell->GetValueText(), c.valueText);
        EXPECT_EQ(cell->GetLiteralText(), c.literalText);
        EXPECT_EQ(cell->GetFormulaText("Width*"), c.literalText); // a plain value shows it

        // An invalid cell shows the error text whatever its class, even a string or a cell without
        // data.
        cell->SetValid(FALSE);
        EXPECT_EQ(cell->GetValueText(), "#ERROR!");
        EXPECT_EQ(cell->GetLiteralText(), c.literalText); // the literal ignores the valid bit
    }
}

TEST(CellTest, SetValueConvertsByClass)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CCell>()> make;
        double input;
        double stored; // as GetValue reads it back
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const auto makeByte = [] { return std::make_unique<CByteCell>(); };
    const auto makeInt = [] { return std::make_unique<CIntCell>(); };
    // Bytes drop the fraction and keep the low eight bits: 300.7 becomes 300, then 300 - 256 = 44,
    // and -1.5 becomes -1, whose low byte is 255. Ints clamp instead of wrapping, so 1e20 ends at
    // INT_MAX, and rounding up already starts slightly below one half, as 0.4999999 gives 1. NaN
    // becomes 0 in both. A string cell reads back as 0, and a reference without a target or a cell
    // without data as -1, whatever number was passed in.
    const Case cases[] = {
        {"byte truncates and keeps the low bits", makeByte, 300.7, 44},
        {"byte of a negative value", makeByte, -1.5, 255},
        {"byte of NaN", makeByte, kNaN, 0},
        {"byte of infinity", makeByte, std::numeric_limits<double>::infinity(), 0},
        {"bool keeps the byte", [] { return std::make_unique<CBoolCell>(); }, 2.9, 2},
        {"int rounds half away from zero", makeInt, 2.5, 3},
        {"int rounds negative halves down", makeInt, -2.5, -3},
        {"int of 0.4999999", makeInt, 0.4999999, 1},
        {"int of NaN", makeInt, kNaN, 0},
        {"int of a huge value", makeInt, 1e20, INT_MAX},
        {"int of a huge negative value", makeInt, -1e20, INT_MIN},
        {"double stores as it is", [] { return std::make_unique<CDoubleCell>(); }, -0.25, -0.25},
        {"string ignores numbers", [] { return std::make_unique<CStringCell>(); }, 5, 0},
        {"reference ignores numbers", [] { return std::make_unique<CRefCell>(); }, 5, -1},
        {"no data", [] { return std::make_unique<CNoDataCell>(); }, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CCell> cell = c.make();
        cell->SetValue(c.input);
        EXPECT_EQ(cell->GetValue(), c.stored);
    }
    // The stored byte stays 2 instead of being reduced to 1; only the text treats every nonzero
    // value alike.
    CBoolCell flag;
    flag.SetValue(2.0);
    EXPECT_EQ(flag.GetValueText(), "TRUE");
}

// A byte cell takes values within its range by a cast and the rest through TruncateToByte: both
// must give every value the byte TruncateToByte gives, on both sides of each edge of the range.
TEST(CellTest, AByteCellStoresWhatTruncateToByteGives)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The values sit close to both edges of the byte range: the largest double below 256 still
    // truncates to 255, while 256.0 wraps to 0. 4294967551 is 2^32 + 255, so the low byte must
    // come out right beyond 32 bits as well. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold; it rounds to 2^53, whose low byte is 0.
    const double values[] = {
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        0.5,
        0.9999999999999999,
        1.0,
        127.5,
        254.99999999999997,
        255.0,
        255.9,
        std::nextafter(256.0, 0.0),
        256.0,
        256.5,
        511.0,
        -0.5,
        -1.0,
        -1.5,
        -255.5,
        -256.0,
        1e300,
        -1e300,
        4294967551.0,
        9007199254740993.0,
        kInfinity,
        -kInfinity,
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : values) {
        SCOPED_TRACE(value);
        CByteCell byte;
        byte.SetValue(value);
        // The expected byte comes from TruncateToByte itself, so this proves agreement only. The
        // absolute results are fixed in SetValueConvertsByClass.
        EXPECT_EQ(byte.GetByte(), TruncateToByte(value));
        CBoolCell flag;
        flag.SetValue(value);
        EXPECT_EQ(flag.GetByte(), TruncateToByte(value));
    }
}

// A new cell counts as visited, so Recalc does nothing on it until the mark is cleared;
// ForceRecalc works at once.
TEST(CellTest, NewCellIsAVisitedValidPlainValue)
{
    const CDoubleCell cell;
    EXPECT_EQ(cell.GetKindByte(), CellKind::PlainValue);
    EXPECT_TRUE(cell.IsVisited());
    EXPECT_TRUE(cell.IsValid());
    EXPECT_FALSE(cell.IsGuarded());
    EXPECT_TRUE(cell.IsUncompiled());
    EXPECT_EQ(cell.GetFormula(), "");
}

// The guard stops the typed setters but not the evaluation, which still has to deliver the result
// of a guarded cell's formula.
TEST(CellTest, GuardedSettersKeepTheValueButRecalculationStores)
{
    CDoubleCell width;
    width.SetDouble(10);

    CDoubleCell length;
    CIntCell size;
    CByteCell colour;
    CCell* cells[] = {&length, &size, &colour};
    // MakeScaled lifts the guard, so the guard has to be set after it. In the other order the
    // setters below would go through.
    for (CCell* cell : cells) {
        cell->MakeScaled(&width, 2.6);
        cell->SetGuarded(TRUE);
    }
    length.SetDouble(5);
    size.SetInt(5);
    colour.SetByte(5);
    EXPECT_EQ(length.GetValue(), 0);
    EXPECT_EQ(size.GetInt(), 0);
    EXPECT_EQ(colour.GetByte(), 0);

    // Each class stores 10 * 2.6 = 26 in its own type, although its setter was refused just
    // before.
    for (CCell* cell : cells) {
        cell->SetVisited(FALSE);
        EXPECT_TRUE(cell->Recalc());
    }
    EXPECT_DOUBLE_EQ(length.GetValue(), 26);
    EXPECT_EQ(size.GetInt(), 26);
    EXPECT_EQ(colour.GetByte(), 26);

    // For strings, SetString respects the guard while SetText writes past it.
    CStringCell text;
    text.SetString("before");
    text.SetGuarded(TRUE);
    text.SetString("after");
    EXPECT_EQ(text.GetText(), "before");
    text.SetText("direct");
    EXPECT_EQ(text.GetText(), "direct");
}

TEST(CellTest, RecalcSkipsVisitedCellsButForceRecalcDoesNot)
{
    CDoubleCell width;
    width.SetDouble(4);
    CDoubleCell half;
    half.MakeScaled(&width, 0.5);

    EXPECT_TRUE(half.IsVisited());
    half.Recalc();
    EXPECT_EQ(half.GetValue(), 0); // still visited from its creation: left alone
    half.ForceRecalc();
    EXPECT_EQ(half.GetValue(), 2);
    EXPECT_TRUE(half.IsVisited());

    // Changing a cell does not make its readers due. The reader keeps 4 * 0.5 = 2 until its
    // visited mark is cleared, and only then becomes 8 * 0.5 = 4.
    width.SetDouble(8);
    half.Recalc();
    EXPECT_EQ(half.GetValue(), 2);
    half.SetVisited(FALSE);
    half.Recalc();
    EXPECT_EQ(half.GetValue(), 4);
    EXPECT_TRUE(g_bEvalOk);
}

TEST(CellTest, NestedRecalculationFollowsReferencesOnceAndEndsCycles)
{
    CDoubleCell c;
    c.SetDouble(5);
    CDoubleCell b;
    b.MakeScaled(&c, 3);
    CDoubleCell a;
    a.MakeScaled(&b, 2);
    // Both formula cells must be cleared: if b stayed visited, a would read its stored 0. The
    // plain cell c has nothing to evaluate and can be left out.
    ClearVisited({&a, &b});
    // Only the outermost cell is started. Reading b evaluates it first, 5 * 3 = 15, and a then
    // gets 15 * 2 = 30.
    a.Recalc();
    EXPECT_EQ(b.GetValue(), 15);
    EXPECT_EQ(a.GetValue(), 30);

    // A cycle reads the stored value of the cell already under evaluation.
    CDoubleCell x;
    CDoubleCell y;
    x.SetDouble(1);
    y.SetDouble(1);
    x.MakeScaled(&y, 2);
    y.MakeScaled(&x, 3);
    ClearVisited({&x, &y});
    // The result of a cycle depends on where it is entered. Starting at x gives y = 1 * 3 = 3 and
    // x = 3 * 2 = 6; starting at y would give x = 1 * 2 = 2 and y = 2 * 3 = 6.
    x.Recalc();
    EXPECT_EQ(y.GetValue(), 3); // 1 * 3: x's stored value, read while x was being evaluated
    EXPECT_EQ(x.GetValue(), 6);
    // A cycle does not count as an evaluation error, so both cells stay valid.
    EXPECT_TRUE(x.IsValid());
    EXPECT_TRUE(y.IsValid());
}

TEST(CellTest, FailedEvaluationMarksTheCellAndItsReaders)
{
    CDoubleCell broken;
    broken.SetDouble(7);
    broken.MakeScaled(nullptr, 2); // a reference without a cell cannot be read
    CDoubleCell reader;
    reader.SetDouble(3);
    reader.MakeScaled(&broken, 1);
    ClearVisited({&broken, &reader});

    // The failure travels up the chain: broken cannot be evaluated, so reader becomes invalid too,
    // and both keep their old numbers, 7 and 3. The global flag is TRUE again once the outer call
    // returns, so a caller has to look at IsValid to learn of the failure.
    reader.Recalc();
    EXPECT_TRUE(g_bEvalOk);
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(broken.GetValueText(), "#ERROR!");
    EXPECT_EQ(broken.GetLiteralText(), "7.000000"); // the value stays
    EXPECT_EQ(reader.GetValue(), 3);

    // Dropping the formula makes the cell valid again, and the 7 shows because the failed
    // evaluation never overwrote it.
    broken.ClearFormula();
    EXPECT_TRUE(broken.IsValid());
    EXPECT_EQ(broken.GetValueText(), "7.000");
}

TEST(CellTest, ScaledCellTextsAndFactors)
{
    CDoubleCell width;
    width.SetDouble(100);
    CDoubleCell cell;
    // Gives the cell formula text, a glue marker and a guard, so the checks below can show that
    // MakeScaled removes all three.
    cell.SetFormula("=Width/2");
    cell.SetGlueFlag();
    cell.SetGuarded(TRUE);

    cell.MakeScaled(&width, 0.5);
    EXPECT_TRUE(cell.IsScaled());
    EXPECT_EQ(cell.GetKind(), CellKind::Scaled);
    EXPECT_EQ(cell.GetFormula(), "");
    EXPECT_FALSE(cell.IsGuarded());
    EXPECT_FALSE(cell.GetKindByte() & CellKind::GlueFormula);
    EXPECT_EQ(cell.GetFormulaText("Width*"), "Width*0.500000");

    cell.MakeScaled(&width, 0.75); // already scaled and compiled: unchanged
    EXPECT_EQ(cell.GetFormulaText("Width*"), "Width*0.500000");

    // An existing factor is changed through SetScaleFactor, since a second MakeScaled has no
    // effect. The caller supplies the prefix of the text, so the same cell can read as Width* or
    // Height*. Evaluation then gives 100 * 0.25 = 25.
    cell.SetScaleFactor(0.25);
    EXPECT_EQ(cell.GetFormulaText("Height*"), "Height*0.250000");
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 25);

    // With the reference at 0 no factor can keep the value: the value becomes the number.
    width.SetDouble(0);
    // The factor 7 is dropped. The tokens shrink to the single number 25, the last computed value,
    // so the prefix disappears from the text and the cell no longer follows width.
    cell.SetScaleFactor(7);
    ASSERT_EQ(cell.GetTokens()->GetSize(), 1);
    EXPECT_EQ(cell.GetFormulaText("Width*"), "25.000000");
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 25);
    cell.SetScaleFactor(9); // a single number takes the given number
    EXPECT_EQ(cell.GetFormulaText("Width*"), "9.000000");

    // A plain value has no factor to change, so the call leaves it plain and without tokens.
    CDoubleCell plain;
    plain.SetDouble(3);
    plain.SetScaleFactor(2);
    EXPECT_TRUE(plain.IsPlainValue());
    EXPECT_TRUE(plain.IsUncompiled());

    // A string cell cannot be scaled: MakeScaled leaves it as it was, and the scaled text is
    // empty.
    CStringCell text;
    text.MakeScaled(&width, 2);
    EXPECT_TRUE(text.IsPlainValue());
    EXPECT_TRUE(text.IsUncompiled());
    EXPECT_EQ(text.FormatScaledFormula("Width*"), "");
}

TEST(CellTest, KindBitsAndModeChanges)
{
    CDoubleCell cell;
    cell.SetReferenced();
    cell.SetActionFlag();
    cell.SetGlueFlag();
    cell.SetKind(CellKind::Formula);
    // Formula (0x01) has replaced the plain value bit (0x04), while the three markers survive
    // SetKind and make up 0x70.
    EXPECT_EQ(cell.GetKindByte(), 0x71);
    EXPECT_TRUE(cell.IsGlueFormula());
    EXPECT_EQ(cell.GetKind(), 0x01); // the markers are masked off

    cell.SetKind(CellKind::ParentRelative);
    cell.SetKind(CellKind::EllipseFormula);
    // These two kinds are added to Formula instead of replacing it: 0x71 | 0x88 = 0xF9. GetKind
    // masks off the 0x70 of the markers and leaves 0x89.
    EXPECT_EQ(cell.GetKindByte(), 0xF9);
    EXPECT_EQ(cell.GetKind(), 0x89);

    cell.SetGuarded(TRUE);
    cell.SetValid(FALSE);
    // A new formula starts clean: the kind returns to 0x01, the guard goes and the cell is valid
    // again. Only the referenced and action markers, together 0x50, remain.
    cell.SetFormula("=1+2");
    EXPECT_EQ(cell.GetKindByte(), 0x51); // glue marker and additions gone, others kept
    EXPECT_FALSE(cell.IsGuarded());
    EXPECT_TRUE(cell.IsValid());
    EXPECT_EQ(cell.GetFormula(), "=1+2");
    EXPECT_EQ(cell.GetFormulaText("Width*"), "=1+2");

    cell.SetGlueFlag();
    cell.ClearFormula();
    // Clearing the formula restores the plain value kind 0x04 and drops the glue marker, but again
    // keeps 0x50.
    EXPECT_EQ(cell.GetKindByte(), 0x54);
    EXPECT_EQ(cell.GetFormula(), "");
    EXPECT_FALSE(cell.IsGlueFormula());

    cell.SetGlueFlag();
    EXPECT_FALSE(cell.IsGlueFormula()); // the marker alone is not a glue formula
}

// Compile reports success when there is nothing to compile, and it must not throw away the tokens
// MakeScaled built.
TEST(CellTest, CompileLeavesCellsWithoutFormulaAlone)
{
    CDoubleCell cell;
    cell.SetDouble(3);
    EXPECT_TRUE(cell.Compile(nullptr));
    EXPECT_TRUE(cell.IsUncompiled());
    EXPECT_EQ(cell.GetKindByte(), CellKind::PlainValue);

    CDoubleCell width;
    CDoubleCell scaled;
    scaled.MakeScaled(&width, 2);
    EXPECT_TRUE(scaled.Compile(nullptr)); // scaled cells are built, not compiled
    EXPECT_FALSE(scaled.IsUncompiled());
}

TEST(CellTest, ClonesCarryTheFormulaTextButNoTokens)
{
    CDoubleCell width;
    // Puts every piece of state a copy might take over into an unusual setting. The order matters:
    // MakeScaled empties the formula text and lifts the guard, so both are set after it.
    const std::function<void(CCell&)> prepare = [&width](CCell& cell) {
        cell.MakeScaled(&width, 2); // tokens, which a copy must not take over
        cell.SetFormulaText("=Width*2");
        cell.SetReferenced();
        cell.SetActionFlag();
        cell.SetGuarded(TRUE);
        cell.SetVisited(FALSE);
        cell.SetValid(FALSE);
    };
    struct Case {
        const char* what;
        std::unique_ptr<CCell> source;
        const char* literalText;
    };
    Case cases[] = {
        {"double", DoubleCell(1.25), "1.250000"},
        {"int", IntCell(-9), "-9"},
        {"byte", ByteCell(77), "77"},
        {"bool", BoolCell(1), "TRUE"},
        {"string", StringCell("x y"), "\"x y\""},
        {"reference", std::make_unique<CRefCell>(), "NO DATA"},
        {"no data", std::make_unique<CNoDataCell>(), "NO DATA"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(*c.source);
        const std::unique_ptr<CCell> copy = c.source->Clone();
        // typeid reports the dynamic type only for an expression of the polymorphic class itself,
        // not for a pointer, hence the references. A Clone that returned a cell of another class
        // would fail here.
        const CCell& source = *c.source;
        const CCell& copied = *copy;
        EXPECT_EQ(typeid(copied), typeid(source));
        EXPECT_EQ(copy->GetLiteralText(), c.literalText);
        EXPECT_EQ(copy->GetFormula(), "=Width*2");
        // Without tokens the copy has to be compiled anew. It starts visited although the source
        // was not, whereas the guard, the invalid state and the action marker are carried over.
        EXPECT_TRUE(copy->IsUncompiled());
        EXPECT_TRUE(copy->IsVisited());
        EXPECT_TRUE(copy->IsGuarded());
        EXPECT_FALSE(copy->IsValid());
        EXPECT_FALSE(copy->IsReferenced()); // nothing reads the copy yet
        EXPECT_TRUE(copy->IsActionFormula());
    }

    // Copying a reference copies the link, so both cells then point at the same target.
    CDoubleCell target;
    CRefCell reference;
    reference.SetTarget(&target);
    CRefCell copied;
    copied.CopyFrom(reference);
    EXPECT_EQ(copied.GetTarget(), &target);
}

TEST(CellTest, StoredFormBytes)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CCell>()> make;
        std::vector<BYTE> bytes;
    };
    // Takes ownership of the cell and hands it back, so it can wrap a factory call.
    const auto withFormula = [](std::unique_ptr<CCell> cell, const std::string& formula) {
        cell->SetFormula(formula);
        return cell;
    };
    // The value comes first, little-endian and as wide as its class, followed by the kind byte. A
    // formula cell adds its text after a length byte, while a plain value ends at 0x04. So -2 as
    // an int is FE FF FF FF 04, and "=A" adds 02 and two characters. References and cells without
    // data store no value at all.
    const Case cases[] = {
        {"double",
         [] { return DoubleCell(1.5); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, 0x04}},
        {"double with formula",
         [&] { return withFormula(DoubleCell(-2), "=A"); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x01, 0x02, '=', 'A'}},
        {"int", [] { return IntCell(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0x04}},
        {"byte", [] { return ByteCell(200); }, {0xC8, 0x04}},
        {"bool", [] { return BoolCell(1); }, {0x01, 0x04}},
        {"string", [] { return StringCell("ab"); }, {0x02, 'a', 'b', 0x04}},
        {"reference", [] { return std::make_unique<CRefCell>(); }, {0x04}},
        {"no data", [] { return std::make_unique<CNoDataCell>(); }, {0x04}},
        {"markers are stored",
         [&] {
             // An empty formula still writes its length, the final 0x00, because the kind says
             // that a formula follows. The kind byte 0x51 is Formula with the referenced and
             // action markers.
             auto cell = withFormula(IntCell(1), "");
             cell->SetReferenced();
             cell->SetActionFlag();
             return cell;
         },
         {0x01, 0x00, 0x00, 0x00, 0x51, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CCell> cell = c.make();
        EXPECT_EQ(StoredBytes(*cell), c.bytes);

        const std::unique_ptr<CCell> loaded = c.make();
        // Formula and number are wiped first, so that finding them again afterwards proves they
        // came from the bytes.
        loaded->ClearFormula();
        loaded->SetValue(0);
        LoadFromBytes(*loaded, c.bytes);
        EXPECT_EQ(loaded->GetKindByte(), cell->GetKindByte());
        EXPECT_EQ(loaded->GetFormula(), cell->GetFormula());
        EXPECT_EQ(loaded->GetLiteralText(), cell->GetLiteralText());
        EXPECT_TRUE(loaded->IsUncompiled());
    }
}

TEST(CellTest, LoadingReplacesTheFormulaAndDropsTheTokens)
{
    CDoubleCell width;
    CDoubleCell cell;
    cell.SetFormula("=1");
    cell.MakeScaled(&width, 3);
    cell.SetFormulaText("stale");
    // The bytes hold 1.0 and the plain value kind, with no formula text after it. Loading
    // therefore has to clear the old text and tokens by itself, as nothing in the data overwrites
    // them.
    LoadFromBytes(cell, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x04});
    EXPECT_EQ(cell.GetValue(), 1.0);
    EXPECT_EQ(cell.GetFormula(), "");
    EXPECT_TRUE(cell.IsUncompiled());
    EXPECT_TRUE(cell.IsPlainValue());
}

TEST(CellTest, TruncatedStoredFormsThrowEndOfFile)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CCell>()> make;
        std::vector<BYTE> bytes;
    };
    // Each row stops at a different point: inside the value, before the kind, before the formula's
    // length and inside its text. In the string row, FF and then FF FF announce ever wider length
    // fields, ending in a length of 0x7FFFFFFF with a single character behind it.
    const Case cases[] = {
        {"half a double", [] { return std::make_unique<CDoubleCell>(); }, {0, 0, 0, 0}},
        {"no kind", [] { return std::make_unique<CIntCell>(); }, {1, 0, 0, 0}},
        {"formula missing", [] { return std::make_unique<CByteCell>(); }, {1, 0x01}},
        {"formula cut short", [] { return std::make_unique<CBoolCell>(); }, {1, 0x01, 5, 'a'}},
        {"string longer than the data",
         [] { return std::make_unique<CStringCell>(); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"nothing at all", [] { return std::make_unique<CRefCell>(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CCell> cell = c.make();
        // A plain try block is used because the cause inside the exception matters as well as its
        // type. An exception of another type escapes and fails the test.
        try {
            LoadFromBytes(*cell, c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}
