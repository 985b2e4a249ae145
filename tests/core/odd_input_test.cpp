// Texts typed by users and bytes read from files reach these parsers unchecked. Each must
// survive any input: no crash, no hang, no read outside the input, and a defined result.

#include "core/cell.h"
#include "core/decimal_number.h"
#include "core/font_table.h"
#include "core/formula_names.h"
#include "core/length_text.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Supplies the texts shared by the parser tests: lone quotes, zero denominators, exponents out of
// range, broken UTF-8, embedded null characters and very long runs. The runs of 100,000 characters
// expose scans that take quadratic time and recursion that goes one level deeper per character.
std::vector<std::string> OddTexts()
{
    using namespace std::string_literals;
    // Literals containing \0 need the s suffix, because a conversion from a plain literal stops at
    // the first null and would turn "12\0mm" into "12". Numbers of 400 digits exceed the range of
    // a double, so a fraction made of two of them could become infinity over infinity, which is
    // NaN.
    std::vector<std::string> texts = {
        "",
        " ",
        "\"",
        "'",
        "\"\"\"",
        "''\"'",
        "-",
        "--5",
        "-\"",
        "- \"",
        "/",
        "//",
        "1/",
        "/0",
        "1/0\"",
        "1/0",
        "0/0",
        "1 2/0\"",
        ".",
        "..",
        "-.e",
        ",",
        ",,,",
        "1,2,3",
        "1e",
        "1e+",
        "1e999",
        "-1e999 mm",
        "1e-999",
        "0x1p3",
        "nan",
        "inf mm",
        "\t12\tmm",
        "12 \"unterminated",
        "\"12 mm",
        "5' 3 1/2",
        "5' '3 \"1/2\" ft",
        "ft",
        "in.",
        "mm..",
        " mm",
        "\xC3\xA9\xC3\xA8 mm",
        "12 \xE2\x80\xB3",
        "\xFF\xFE\xFD",
        "\x80",
        "12\0mm"s,
        "\0"s,
        "5\0' 6\""s,
        std::string(100000, '9'),
        std::string(100000, ' '),
        std::string(100000, '/'),
        std::string(100000, '"'),
        std::string(100000, '-'),
        std::string(400, '9') + "\"",
        std::string(400, '9') + "' " + std::string(400, '9') + " " + std::string(400, '1') + "/" +
            std::string(400, '3') + "\"",
        "1" + std::string(5000, '.') + "5",
        std::string(100000, 'z') + " mm",
    };
    // Every single byte value, alone and after a number.
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes from 128 up are negative where char is signed, which is undefined input for
        // functions like isdigit and a bad index for a table.
        texts.emplace_back(1, static_cast<char>(byte));
        texts.push_back("3 1/2" + std::string(1, static_cast<char>(byte)) + "mm");
    }
    return texts;
}

// A cursor must stay inside the text it was given.
bool IsInside(std::string_view cursor, const std::string& text)
{
    // A parser may only take characters off the front, so the end must stay exactly at the end of
    // the text. A cursor replaced by a default view fails too.
    return cursor.data() >= text.data() &&
           cursor.data() + cursor.size() == text.data() + text.size();
}

} // namespace

TEST(OddInputTest, LengthParsersSurviveAnyText)
{
    for (const std::string& text : OddTexts()) {
        // Only the first 40 bytes are shown, which keeps a failure on a long run readable.
        SCOPED_TRACE(testing::Message()
                     << "text of " << text.size() << " bytes: " << text.substr(0, 40));
        // Runs below zero and past kUnitCount, so a unit used as a table index without a range
        // check would be caught.
        for (int unit = -2; unit <= kUnitCount + 1; ++unit)
            EXPECT_FALSE(std::isnan(ParseLength(text, unit)));
        for (const int unit : {-1, int{kUnitMillimeters}, int{kUnitInchesFractional}, 1000}) {
            const auto value = ParseValueWithUnit(text, unit);
            // Having no value is a valid answer and so is infinity; only NaN is ruled out.
            EXPECT_FALSE(value && std::isnan(*value));
        }

        std::string_view cursor = text;
        EXPECT_FALSE(std::isnan(ParseFraction(cursor)));
        EXPECT_TRUE(IsInside(cursor, text));

        cursor = text;
        std::string token;
        // Cursor and token carry over between the reads, so later rounds meet leftovers of the
        // previous token and often a text that is already used up.
        for (int step = 0; step < 3; ++step) {
            (void)ReadNumberToken(cursor, token);
            // The limit must hold for the run of 100,000 digits as well.
            EXPECT_LE(token.size(), kMaxNumberToken);
            EXPECT_TRUE(IsInside(cursor, text));
        }
        (void)LookupUnitAbbreviation(text);
    }
}

// For the lookups only a normal return matters, so their results are dropped. The number readers
// and the font name have limits to keep.
TEST(OddInputTest, FormulaVocabularySurvivesAnyText)
{
    for (const std::string& text : OddTexts()) {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
        EXPECT_GE(HashFormulaName(text), -2147483647 - 1);
        (void)FindFormulaFunction(text);
        (void)FindFormulaCellName(text);
        (void)FindFormulaSectionName(text);
        (void)FindFormulaRowCellName(text);
        (void)FindUnitSuffix(text);
        const auto number = ParseNumberWithUnit(text);
        EXPECT_FALSE(number && std::isnan(*number));
        const LeadingNumber leading = ReadLeadingNumber(text);
        // A caller that skips this many characters must not land behind the end.
        EXPECT_LE(leading.length, text.size());

        FontDescription font;
        font.Set(text, 0, 0);
        // The longest texts exceed 100,000 bytes, so Set has to cut the name down.
        EXPECT_LE(font.GetName().size(), 31u);
    }
}

TEST(OddInputTest, CellLoadingSurvivesAnyBytes)
{
    // Factories, not finished cells, so that each load starts from a new object without state from
    // an earlier one.
    const std::vector<std::function<std::unique_ptr<CCell>()>> makers = {
        [] { return std::make_unique<CDoubleCell>(); },
        [] { return std::make_unique<CIntCell>(); },
        [] { return std::make_unique<CByteCell>(); },
        [] { return std::make_unique<CBoolCell>(); },
        [] { return std::make_unique<CStringCell>(); },
        [] { return std::make_unique<CRefCell>(); },
        [] { return std::make_unique<CNoDataCell>(); },
    };
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::minstd_rand random(20240517);
    for (int round = 0; round < 3000; ++round) {
        // Lengths from 0 to 47 include many that end in the middle of a field.
        std::vector<BYTE> bytes(random() % 48);
        for (BYTE& byte : bytes)
            byte = static_cast<BYTE>(random());
        // Byte 8 is the first one after an eight-byte double. The size check leaves at least one
        // more byte behind it, and the OR keeps the other random bits.
        if (round % 3 == 0 && bytes.size() > 9)
            bytes[8] |= CellKind::Formula; // often a formula after a double
        for (const auto& make : makers) {
            const std::unique_ptr<CCell> cell = make();
            CMemFile file;
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            // Writing leaves the position at the end, so without this step the load would find
            // nothing to read.
            file.Seek(0, CFile::begin);
            // Declared after the file, the archive is destroyed before it and never outlives the
            // file it was given.
            CArchive ar(&file, CArchive::load);
            try {
                cell->Serialize(ar);
            } catch (const CArchiveException& e) {
                // Running out of bytes and malformed content are the two accepted refusals. An
                // exception of another type is not caught here and fails the test.
                EXPECT_TRUE(e.m_cause == CArchiveException::endOfFile ||
                            e.m_cause == CArchiveException::badSchema)
                    << e.m_cause;
                // A cell whose load broke off is dropped without further checks.
                continue;
            }
            // A loaded cell must report itself as uncompiled. The text functions below then have
            // to cope with whatever random values it holds.
            EXPECT_TRUE(cell->IsUncompiled());
            (void)cell->GetValueText();
            (void)cell->GetFormulaText("Width*");
        }
    }
}
