// Cells stored by a writer that names their class (SerializeCellFile) against the plain
// CCell::SerializeFile: the same bytes for every class and state, read back alike.

#include "core/archive_ex.h"
#include "core/cell.h"
#include "core/cell_store.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using StoredBytes = std::vector<BYTE>;

/// The bytes `write` stores through an archive of `bufferSize` bytes.
StoredBytes StoreCells(const std::function<void(CArchiveEx&)>& write, int bufferSize)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store, bufferSize);
    write(ar);
    ar.Close();
    file.SeekToBegin();
    StoredBytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// One of each cell class a writer names, set up by a case.
struct NamedCells {
    CDoubleCell number;
    CIntCell integer;
    CByteCell byte;
    CBoolCell flag;
    CStringCell text;
};

struct StoreCase {
    const char* name;
    std::function<void(NamedCells&, CDoubleCell& base)> setUp;
};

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
    static const std::vector<StoreCase> cases{
        {"Zero", [](NamedCells&, CDoubleCell&) {}},
        {"PlainValues", [](NamedCells& c, CDoubleCell&) { SetAll(c, -12.75, -70000, 250); }},
        {"NegativeZeroAndEdges",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, -0.0, std::numeric_limits<int>::min(), 255);
         }},
        {"SubnormalAndLargest",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, std::numeric_limits<double>::denorm_min(), std::numeric_limits<int>::max(),
                    1);
         }},
        {"NotANumber",
         [](NamedCells& c, CDoubleCell&) {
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
             c.number.MakeScaled(&base, 0.5);
             c.integer.MakeScaled(&base, 2);
         }},
        {"FormulaCleared",
         [](NamedCells& c, CDoubleCell&) {
             SetAll(c, 8, 9, 10);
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
        EXPECT_EQ(named, plain);

        CMemFile file;
        file.Write(named.data(), static_cast<UINT>(named.size()));
        file.SeekToBegin();
        CArchiveEx ar(&file, CArchiveEx::load);
        for (int round = 0; round < 20; ++round) {
            NamedCells read;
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
                EXPECT_EQ(std::signbit(value), std::signbit(expected));
                EXPECT_EQ(loaded->GetText(), stored->GetText());
                EXPECT_EQ(loaded->GetKindByte(), stored->GetKindByte());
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

} // namespace
