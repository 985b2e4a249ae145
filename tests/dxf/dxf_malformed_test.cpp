/*
 * Feeds the DXF reader cut, damaged and outsized input and checks that it comes back with a
 * result. One sample drawing is the base: it must first parse whole, then each of its prefixes and
 * 2000 randomly damaged copies go through FuzzReadDxf. The outsized cases call DxfParse directly,
 * because there the test also fixes whether the input is accepted (0) or refused (1).
 */
#include "dxf_test_support.h"
#include "exchange/dxf_fuzz.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using dxftest::CCapturedTrace;
using dxftest::CInputFile;
using dxftest::Pairs;

// The span views the string's own bytes without a copy, so the string must outlive its use. A
// temporary passed in the call below lives until the whole expression ends, which is long enough.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// A drawing that passes through every section and most entity kinds.
std::string SampleDrawing()
{
    // The stated counts agree with the data, such as 90 = 2 before two 10/20 points and 73 = 2
    // before two 49 elements. A cut in the middle therefore leaves a count that the data no longer
    // meets.
    return Pairs(
        {{999, "sample"}, {0, "SECTION"}, {2, "HEADER"},   {9, "$ACADVER"},   {1, "AC1015"},
         {9, "$EXTMAX"},  {10, "100"},    {20, "50"},      {9, "$PLIMMAX"},   {10, "420"},
         {20, "297"},     {0, "ENDSEC"},  {0, "SECTION"},  {2, "TABLES"},     {0, "TABLE"},
         {2, "LTYPE"},    {0, "LTYPE"},   {2, "DASHED"},   {70, "0"},         {73, "2"},
         {40, "10"},      {49, "5"},      {74, "0"},       {49, "-5"},        {74, "0"},
         {0, "ENDTAB"},   {0, "TABLE"},   {2, "LAYER"},    {0, "LAYER"},      {2, "A"},
         {70, "0"},       {62, "3"},      {6, "DASHED"},   {0, "ENDTAB"},     {0, "ENDSEC"},
         {0, "SECTION"},  {2, "BLOCKS"},  {0, "BLOCK"},    {2, "B"},          {10, "0"},
         {20, "0"},       {0, "LINE"},    {10, "0"},       {11, "1"},         {0, "ENDBLK"},
         {0, "ENDSEC"},   {0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {90, "2"},
         {10, "0"},       {20, "0"},      {42, "1"},       {10, "5"},         {20, "5"},
         {0, "HATCH"},    {91, "1"},      {92, "2"},       {93, "2"},         {10, "1"},
         {20, "1"},       {42, "0"},      {10, "2"},       {20, "2"},         {75, "0"},
         {0, "MTEXT"},    {3, "abc"},     {1, "def"},      {0, "POLYLINE"},   {70, "1"},
         {0, "VERTEX"},   {10, "1"},      {0, "SEQEND"},   {0, "INSERT"},     {2, "B"},
         {0, "ENDSEC"},   {0, "SECTION"}, {2, "OBJECTS"},  {0, "DICTIONARY"}, {3, "X"},
         {0, "ENDSEC"},   {0, "EOF"}});
}

// The base for the two tests that follow: if the undamaged sample were refused early, its
// truncated and damaged copies would reach little of the reader.
TEST(DxfMalformedTest, TheSampleIsRead)
{
    const std::string text = SampleDrawing();
    CCapturedTrace trace;
    CDxfImporter importer(nullptr);
    CInputFile input(text);
    CDxfScanner scanner(input.Get(), trace.Get());
    EXPECT_EQ(DxfParse(scanner, importer, trace.Get()), 0) << trace.Err();
}

TEST(DxfMalformedTest, EveryTruncationIsReadOrRefused)
{
    const std::string text = SampleDrawing();
    // Runs from the empty input to one byte short of the whole text, so cuts fall inside codes,
    // inside values and between lines.
    for (std::size_t length = 0; length < text.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(FuzzReadDxf(Bytes(text.substr(0, length))), 0);
    }
}

TEST(DxfMalformedTest, DamagedBytesAreReadOrRefused)
{
    const std::string text = SampleDrawing();
    // The fixed seed repeats the same damage on each run with the same standard library, so the
    // round number in the trace is enough to find a failing input again.
    std::mt19937 random(76);
    std::uniform_int_distribution<std::size_t> position(0, text.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = text;
        // One to eight changes in turn: round 0 makes 1, round 7 makes 8, round 8 makes 1 again.
        // Positions may repeat and a new byte may equal the old one, so fewer bytes may really
        // differ.
        const int changes = 1 + round % 8;
        for (int i = 0; i < changes; ++i)
            damaged[position(random)] = static_cast<char>(byte(random));
        SCOPED_TRACE(round);
        EXPECT_EQ(FuzzReadDxf(Bytes(damaged)), 0);
    }
}

TEST(DxfMalformedTest, OutsizedInputsStayBounded)
{
    struct OutsizedCase {
        const char* what;
        std::string text;
        int result;
    };
    const std::string entities = Pairs({{0, "SECTION"}, {2, "ENTITIES"}});
    const std::string end = Pairs({{0, "ENDSEC"}, {0, "EOF"}});
    std::string manyLines = entities;
    // The colour alternates between 1 and 2, so each line differs in style from the one before it.
    for (int i = 0; i < 20000; ++i)
        manyLines += Pairs({{0, "LINE"}, {62, i % 2 == 0 ? "1" : "2"}, {10, "1"}, {11, "2"}});
    manyLines += end;
    // The first two cases share their huge polyline and spline counts, but only the first adds the
    // HATCH and the LTYPE and expects a refusal; such counts alone are accepted. The NUL case
    // gives its length of 3 explicitly, since a view made from the bare literal would end at the
    // NUL.
    const OutsizedCase cases[] = {
        {"counts beyond the data",
         entities +
             Pairs({{0, "LWPOLYLINE"},
                    {90, "2147483647"},
                    {10, "0"},
                    {20, "0"},
                    {0, "SPLINE"},
                    {73, "2147483647"},
                    {74, "-2147483648"},
                    {0, "HATCH"},
                    {91, "1"},
                    {93, "99999999999999"},
                    {72, "1"},
                    {0, "LTYPE"}}) +
             end,
         1},
        {"counts beyond the data, closed",
         entities +
             Pairs({{0, "LWPOLYLINE"},
                    {90, "2147483647"},
                    {10, "0"},
                    {20, "0"},
                    {0, "SPLINE"},
                    {73, "2147483647"},
                    {74, "-2147483648"}}) +
             end,
         0},
        {"a long run of blanks",
         std::string(1 << 20, ' ') + "\n" + entities + Pairs({{0, "LINE"}}) + end, 0},
        {"a long run of empty lines",
         std::string(1 << 18, '\n') + entities + Pairs({{0, "LINE"}}) + end, 0},
        {"a megabyte line", "1\n" + std::string(1 << 20, 'x') + "\n", 1},
        {"NUL bytes inside a value",
         entities + Pairs({{0, "TEXT"}, {1, std::string_view("a\0b", 3)}}) + end, 0},
        {"twenty thousand entities", manyLines, 0},
    };
    for (const OutsizedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Trace, importer and scanner are new for each case, so nothing left by one input can
        // change the result of the next.
        CDxfTrace trace;
        CDxfImporter importer(nullptr);
        CInputFile input(c.text);
        CDxfScanner scanner(input.Get(), trace);
        EXPECT_EQ(DxfParse(scanner, importer, trace), c.result);
    }
}

} // namespace
