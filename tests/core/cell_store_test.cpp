// Cells stored and read by a caller that names their class (SerializeCellFile) against the
// plain CCell::SerializeFile: the same bytes for every class and state, read back alike, into
// cells of every state, also from cut data.

#include "core/archive_ex.h"
#include "core/cell.h"
#include "core/cell_store.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using StoredBytes = std::vector<BYTE>;

/// The bytes `write` stores through an archive of `bufferSize` bytes.
StoredBytes StoreCells(const std::function<void(CArchiveEx&)>& write, int bufferSize)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store, bufferSize);
    write(ar);
    // Closing hands the file whatever the archive still holds in its buffer, so it must come
    // before the length is taken; otherwise the tail of the data could be left out of the result.
    ar.Close();
    file.SeekToBegin();
    StoredBytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// One of each cell class a writer names, set up by a case.
struct NamedCells {
    // The order of these five is also the order in which the tests store, read and list the cells.
    // The stored bytes hold cells one after another, so a change of order in one of those places
    // has to be made in all of them.
    CDoubleCell number;
    CIntCell integer;
    CByteCell byte;
    CBoolCell flag;
    CStringCell text;
};

struct StoreCase {
    const char* name;
    // Scaled cells keep a pointer to `base`, so whoever calls this declares the base before the
    // cells and thereby destroys it after them.
    std::function<void(NamedCells&, CDoubleCell& base)> setUp;
};

// The byte goes to both the byte cell and the flag cell, so the flag is also tried with numbers
// beyond 0 and 1, such as 250 or 128. Cases that need formulas or markers call this first and put
// them on top.
void SetAll(NamedCells& cells, double number, int integer, BYTE byte)
{
    cells.number.SetDouble(number);
    cells.integer.SetInt(integer);
    cells.byte.SetByte(byte);
    cells.flag.SetByte(byte);
    cells.text.SetString("t");
}

const std::vector<StoreCase>& StoreCases()
{
    // A local static is built on first use. The suites below ask for the list while static objects
    // are still being initialised, so a namespace-level vector would depend on its place in that
    // order.
    static const std::vector<StoreCase> cases{
        {"Zero", [](NamedCells&, CDoubleCell&) {}},
        {"PlainValues", [](NamedCells& c, CDoubleCell&) { SetAll(c, -12.75, -70000, 250); }},
        {"NegativeZeroAndEdges",
         [](NamedCells& c, CDoubleCell&) {
             // Minus zero equals plus zero under ==, so a lost sign would pass a comparison of
             // values; the tests find it through the sign bit or the raw bits.
             SetAll(c, -0.0, std::numeric_limits<int>::min(), 255);
         }},
        {"SubnormalAndLargest",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, std::numeric_limits<double>::denorm_min(), std::numeric_limits<int>::max(),
                    1);
         }},
        {"NotANumber",
         [](NamedCells& c, CDoubleCell&) {
             // A NaN is unequal even to itself, so checks on this case need either isnan on both
             // sides or a comparison of bits.
             SetAll(c, std::numeric_limits<double>::quiet_NaN(), 7, 128);
         }},
        {"Infinity",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, -std::numeric_limits<double>::infinity(), -1, 0);
         }},
        {"Formulas",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 2.5, 3, 4);
             c.number.SetFormula("Height*2");
             c.integer.SetFormula("=Width*0.5");
             c.byte.SetFormula("3");
             c.flag.SetFormula("NOT(FlipX)");
             c.text.SetFormula("\"x\"&\"y\"");
         }},
        {"MarkerBits",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 1e300, 12, 9);
             c.number.SetReferenced();
             c.integer.SetGlueFlag();
             c.byte.SetActionFlag();
             c.flag.SetReferenced();
             c.text.SetReferenced();
         }},
        {"FormulaWithMarkers",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 5, 6, 7);
             c.number.SetFormula("PinX+1");
             c.number.SetReferenced();
             c.flag.SetFormula("1");
             c.flag.SetGlueFlag();
         }},
        {"Scaled",
         [](NamedCells& c, CDoubleCell& base) {
             SetAll(c, 5, 6, 7);
             // The two factors cover both ways of keeping a product: 0.5 is one of those held in
             // the cell itself, while 2 takes a scaled part.
             c.number.MakeScaled(&base, 0.5);
             c.integer.MakeScaled(&base, 2);
         }},
        {"FormulaCleared",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 8, 9, 10);
             // Setting a formula and clearing it again leaves a cell with a past but no formula
             // text; it has to store the same bytes on both paths, like the cells that never had
             // one.
             c.number.SetFormula("Width");
             c.number.ClearFormula();
             c.byte.SetFormula("2");
             c.byte.ClearFormula();
         }},
    };
    return cases;
}

class CellStoreTest : public ::testing::TestWithParam<StoreCase> {};

// Every class a writer names stores what CCell::SerializeFile stores, also across buffer
// refills (an archive of the smallest buffer); the bytes read back into cells of the class
// give the same value, kind and formula as the plain bytes do.
TEST_P(CellStoreTest, ANamedCellStoresThePlainBytes)
{
    CDoubleCell base;
    base.SetDouble(10);
    NamedCells cells;
    GetParam().setUp(cells, base);

    // The smallest buffer makes the archive refill many times in a run, so cells also fall across
    // a buffer end; with 4096 bytes refills are rarer. The stored bytes must match for each size.
    for (const int bufferSize : {CArchiveEx::kMinBufferSize, 4096}) {
        SCOPED_TRACE(bufferSize);
        const StoredBytes plain = StoreCells(
            [&](CArchiveEx& ar) {
                for (int round = 0; round < 20; ++round) { // beyond the smallest buffer
                    cells.number.SerializeFile(ar);
                    cells.integer.SerializeFile(ar);
                    cells.byte.SerializeFile(ar);
                    cells.flag.SerializeFile(ar);
                    cells.text.SerializeFile(ar);
                }
            },
            bufferSize);
        const StoredBytes named = StoreCells(
            [&](CArchiveEx& ar) {
                for (int round = 0; round < 20; ++round)
                    SerializeCellsFile(ar, cells.number, cells.integer, cells.byte, cells.flag,
                                       cells.text);
            },
            bufferSize);
        // From here on only the bytes written through the named classes are read. As they were
        // just compared with the plain ones, reading them back speaks for both.
        EXPECT_EQ(named, plain);

        CMemFile file;
        file.Write(named.data(), static_cast<UINT>(named.size()));
        file.SeekToBegin();
        CArchiveEx ar(&file, CArchiveEx::load);
        for (int round = 0; round < 20; ++round) {
            NamedCells read;
            // Each round reads into new cells, but the number starts with a formula of its own. If
            // the read left that text in place, the formula comparison below would find "Stale" in
            // every case where the stored number has no formula.
            read.number.SetFormula("Stale");
            SerializeCellsFile(ar, read.number, read.integer, read.byte, read.flag, read.text);
            const std::vector<std::pair<const CCell*, const CCell*>> pairs{
                {&read.number, &cells.number},
                {&read.integer, &cells.integer},
                {&read.byte, &cells.byte},
                {&read.flag, &cells.flag},
                {&read.text, &cells.text}};
            for (const auto& [loaded, stored] : pairs) {
                const double value = loaded->GetValue();
                const double expected = stored->GetValue();
                EXPECT_TRUE(value == expected || (std::isnan(value) && std::isnan(expected)));
                // This tells -0.0 from 0.0, which the equality above accepts as the same value.
                EXPECT_EQ(std::signbit(value), std::signbit(expected));
                EXPECT_EQ(loaded->GetText(), stored->GetText());
                EXPECT_EQ(loaded->GetKindByte(), stored->GetKindByte());
                // A text is expected only if the stored kind has the Formula bit; for any other
                // kind the read cell must give an empty text, whatever the source cell itself
                // would answer.
                EXPECT_EQ(loaded->GetFormula(), stored->GetKindByte() & CellKind::Formula
                                                    ? stored->GetFormula()
                                                    : std::string());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryState, CellStoreTest, ::testing::ValuesIn(StoreCases()),
                         [](const ::testing::TestParamInfo<StoreCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// What a read cell holds, as far as its public face tells.
struct CellFace {
    // The value is kept as raw bits so that the defaulted comparison finds two equal NaNs equal
    // and still separates -0.0 from 0.0. With a double here, the NotANumber case could never
    // match.
    std::uint64_t valueBits = 0;
    std::string text;
    BYTE kind = 0;
    std::string formula;
    std::string tableText;
    std::array<BOOL, 5> states{};
    const CCell* scaledReference = nullptr;
    // Storing the cell once more brings in whatever the stored form carries that the getters above
    // do not report.
    StoredBytes storedAgain;

    bool operator==(const CellFace&) const = default;
};

// Tokens are deliberately not part of the face: asking a scaled cell for them makes its whole
// block, and the cell would then no longer be in the state the read left.
CellFace FaceOf(CCell& cell)
{
    CellFace face;
    const double value = cell.GetValue();
    std::memcpy(&face.valueBits, &value, sizeof value);
    face.text = cell.GetText();
    face.kind = cell.GetKindByte();
    face.formula = cell.GetFormula();
    face.tableText = cell.GetFormulaText("Ref");
    face.states = {cell.IsVisited(), cell.IsGuarded(), cell.IsValid(), cell.IsRestoredFormula(),
                   cell.IsUncompiled()};
    face.scaledReference = cell.GetScaledReference();
    face.storedAgain = StoreCells([&](CArchiveEx& ar) { cell.SerializeFile(ar); }, 4096);
    return face;
}

/// What the cells held before the read: a read must replace all of it as the plain read does.
struct HeldCase {
    const char* name;
    std::function<void(NamedCells&, CDoubleCell& base)> setUp;
};

const std::vector<HeldCase>& HeldCases()
{
    static const std::vector<HeldCase> cases{
        {"New", [](NamedCells&, CDoubleCell&) {}},
        {"Values", [](NamedCells& c, CDoubleCell&) { SetAll(c, 99.5, 41, 17); }},
        {"Formulas",
         [](NamedCells& c, CDoubleCell&) {
             c.number.SetFormula("Width*2");
             c.integer.SetFormula("3");
             c.byte.SetFormula("Height");
             c.flag.SetFormula("TRUE");
             c.text.SetFormula("\"a\"");
         }},
        {"Guarded",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 3, 4, 5);
             c.number.SetFormula("=1");
             c.integer.SetFormula("=2");
             c.byte.SetFormula("=3");
             c.flag.SetFormula("=1");
         }},
        {"ProductsInTheCell",
         [](NamedCells& c, CDoubleCell& base) {
             // These are the four factors that are kept in the cell without a scaled part, one for
             // each numeric class, so a read has to replace that form in each of them.
             c.number.MakeScaled(&base, 0.5);
             c.integer.MakeScaled(&base, 1.0);
             c.byte.MakeScaled(&base, 0.25);
             c.flag.MakeScaled(&base, 0.0);
         }},
        {"ProductsInAPart",
         [](NamedCells& c, CDoubleCell& base) {
             c.number.MakeScaled(&base, 3.0);
             // Minus zero compares equal to the factor 0 of the case above, yet it is listed here
             // among the factors that need a part; only its sign sets it apart.
             c.integer.MakeScaled(&base, -0.0);
             c.byte.MakeScaled(&base, 0.75);
         }},
        {"ProductWithText",
         [](NamedCells& c, CDoubleCell& base) {
             c.number.MakeScaled(&base, 2.0);
             // The text has to come after the scaling, because MakeScaled drops any formula text
             // the cell holds. In the other order this would be just another product without text.
             c.number.SetFormulaText("Ref*2");
         }},
        {"Markers",
         [](NamedCells& c, CDoubleCell&) {
             c.number.SetReferenced();
             c.integer.SetGlueFlag();
             c.byte.SetActionFlag();
             c.flag.SetReferenced();
         }},
        {"FormulaCleared",
         [](NamedCells& c, CDoubleCell&) {
             c.number.SetFormula("Width");
             c.number.ClearFormula();
             c.flag.SetFormula("1");
             c.flag.ClearFormula();
         }},
    };
    return cases;
}

std::vector<CCell*> Listed(NamedCells& cells)
{
    // The pointers borrow from `cells` and are good only while it lives. Their order must match
    // the named calls in ReadCells, or the two reads would take the same bytes into different
    // classes.
    return {&cells.number, &cells.integer, &cells.byte, &cells.flag, &cells.text};
}

/// Reads `bytes` into the cells, cell by cell, plainly or through the named classes; the cells
/// read before the data ran out (the read throws endOfFile then).
int ReadCells(const StoredBytes& bytes, int bufferSize, bool named, int rounds, NamedCells& cells)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchiveEx ar(&file, CArchiveEx::load, bufferSize);
    int read = 0;
    try {
        // All rounds read into the same five cells. Only the first round meets the held state;
        // each later one reads over what the round before it left.
        for (int round = 0; round < rounds; ++round) {
            if (named) {
                SerializeCellFile(ar, cells.number);
                // The count goes up only after a read has returned, so a cell in which the data
                // ends is not counted: data that stops inside the byte cell of the first round
                // gives 2.
                ++read;
                SerializeCellFile(ar, cells.integer);
                ++read;
                SerializeCellFile(ar, cells.byte);
                ++read;
                SerializeCellFile(ar, cells.flag);
                ++read;
                SerializeCellFile(ar, cells.text);
                ++read;
            } else {
                for (CCell* cell : Listed(cells)) {
                    cell->SerializeFile(ar);
                    ++read;
                }
            }
        }
    } catch (const CArchiveException& error) {
        // Running out of data is an expected end here, and the count so far is still returned.
        // Another cause fails the test, and an exception of another type passes through to the
        // caller.
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
    return read;
}

class CellReadTest : public ::testing::TestWithParam<std::tuple<StoreCase, HeldCase>> {};

// Stored cells of every class and state, read into cells of every earlier state through the
// classes a reader names, hold what the plain read gives: value bits, kind, formula text,
// states, scaled reference, the bytes they store again, and the formula count is left alone.
// Also across buffer refills, and from data cut after every byte.
TEST_P(CellReadTest, ANamedReadGivesWhatThePlainReadGives)
{
    const StoreCase& stored = std::get<0>(GetParam());
    const HeldCase& held = std::get<1>(GetParam());
    CDoubleCell base;
    base.SetDouble(10);
    NamedCells source;
    stored.setUp(source, base);
    constexpr int kRounds = 20; // beyond the smallest buffer
    // The data is written by the plain path, so this test of reading does not depend on the named
    // writer.
    const StoredBytes bytes = StoreCells(
        [&](CArchiveEx& ar) {
            for (int round = 0; round < kRounds; ++round) {
                for (CCell* cell : Listed(source))
                    cell->SerializeFile(ar);
            }
        },
        4096);
    // The source does not change between rounds, so every round stores equally many bytes and the
    // first twentieth of the data is exactly one round of five cells.
    const StoredBytes oneRound(bytes.begin(),
                               bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / kRounds));

    // Each side gets its own base and its own cells, prepared alike, so nothing the plain read
    // does can reach the cells of the named read.
    const auto readBoth = [&](const StoredBytes& data, int bufferSize, int rounds) {
        CDoubleCell plainBase;
        CDoubleCell namedBase;
        plainBase.SetDouble(4);
        namedBase.SetDouble(4);
        NamedCells plain;
        NamedCells named;
        held.setUp(plain, plainBase);
        held.setUp(named, namedBase);
        // The epoch is static and thus shared by all cells. It is taken after both setups, so
        // formulas set there do not disturb the checks that follow each read.
        const std::uint32_t epoch = CCell::GetFormulaEpoch();
        const int plainRead = ReadCells(data, bufferSize, false, rounds, plain);
        EXPECT_EQ(CCell::GetFormulaEpoch(), epoch);
        const int namedRead = ReadCells(data, bufferSize, true, rounds, named);
        EXPECT_EQ(CCell::GetFormulaEpoch(), epoch);
        EXPECT_EQ(namedRead, plainRead);
        const std::vector<CCell*> plainCells = Listed(plain);
        const std::vector<CCell*> namedCells = Listed(named);
        for (std::size_t i = 0; i < plainCells.size(); ++i) {
            SCOPED_TRACE(i);
            CellFace plainFace = FaceOf(*plainCells[i]);
            CellFace namedFace = FaceOf(*namedCells[i]);
            // A scaled reference is the base of each side: compare which one it is.
            for (CellFace* face : {&plainFace, &namedFace}) {
                // Cells beyond a cut are never read and keep the product they held, each pointing
                // to the base of its own side. Both pointers are mapped to one address so that
                // they compare equal; a null or any other pointer stays as it is and would still
                // show a difference.
                if (face->scaledReference == &plainBase || face->scaledReference == &namedBase)
                    face->scaledReference = &base;
            }
            EXPECT_TRUE(namedFace == plainFace)
                << "kind " << int(namedFace.kind) << " / " << int(plainFace.kind) << ", formula '"
                << namedFace.formula << "' / '" << plainFace.formula << "'";
        }
        return plainRead;
    };

    for (const int bufferSize : {CArchiveEx::kMinBufferSize, 4096}) {
        SCOPED_TRACE(bufferSize);
        EXPECT_EQ(readBoth(bytes, bufferSize, kRounds), 5 * kRounds);
    }
    // Cut data: the same cells read, the same contents left in the one the data ended in.
    for (std::size_t length = 0; length < oneRound.size(); ++length) {
        // The length starts at 0, where no cell can be read, and stops one byte short of a full
        // round, so at least the last cell is always incomplete and fewer than five are counted.
        SCOPED_TRACE(length);
        const StoredBytes cut(oneRound.begin(),
                              oneRound.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_LT(readBoth(cut, CArchiveEx::kMinBufferSize, 1), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStateIntoEveryState, CellReadTest,
    ::testing::Combine(::testing::ValuesIn(StoreCases()), ::testing::ValuesIn(HeldCases())),
    [](const ::testing::TestParamInfo<std::tuple<StoreCase, HeldCase>>& caseInfo) {
        // Joining both names keeps each pair distinct, as in Scaled_IntoFormulas; test names must
        // be unique, so two cases in one list may not share a name.
        return std::string(std::get<0>(caseInfo.param).name) + "_Into" +
               std::get<1>(caseInfo.param).name;
    });

} // namespace
