// DXF entities turned into the items of the imported-vector list.

#include "commands/commands_fixture.h"
#include "dxf_item_text.h"
#include "dxf_test_support.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "geometry/figure/geometry_figure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dxftest::CCapturedTrace;
using dxftest::CInputFile;
using dxftest::Pairs;
using namespace dxftest::items;

std::string Entities(const std::string& body)
{
    return Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + body + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
}

/// The items of the entities, read without a header: k = 10 and y turned over as 297 - y.
std::vector<std::string> Convert(const std::string& body)
{
    CCapturedTrace trace;
    CDxfImporter importer(nullptr);
    CInputFile input(Entities(body));
    CDxfScanner scanner(input.Get(), trace.Get());
    CDxfParseError error;
    EXPECT_EQ(DxfParse(scanner, importer, trace.Get(), &error), 0) << trace.Err();
    return Describe(importer);
}

struct ConversionCase {
    const char* name;
    std::string body;
    std::vector<std::string> items;
};

std::string Lwpolyline(int flags, std::vector<std::array<double, 3>> vertices, int count = -1)
{
    std::string text = Pairs({{0, "LWPOLYLINE"},
                              {90, std::to_string(count < 0 ? vertices.size() : count)},
                              {70, std::to_string(flags)}});
    for (const auto& [x, y, bulge] : vertices) {
        text += Pairs({{10, Number(x)}, {20, Number(y)}});
        if (bulge != 0.0)
            text += Pairs({{42, Number(bulge)}});
    }
    return text;
}

std::string Mline(int flags)
{
    std::string text = Pairs({{0, "MLINE"}, {71, std::to_string(flags)}});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{10, 10}})
        text += Pairs({{11, std::to_string(x)},
                       {21, std::to_string(y)},
                       {31, "0"},
                       {12, "1"},
                       {22, "0"},
                       {32, "0"},
                       {13, "0"},
                       {23, "1"},
                       {33, "0"}});
    return text;
}

std::string Hatch(const char* name, int solid, int count)
{
    std::string text = Pairs({{0, "HATCH"},
                              {2, name},
                              {70, std::to_string(solid)},
                              {91, "1"},
                              {92, "2"},
                              {72, "0"},
                              {73, "1"},
                              {93, std::to_string(count)}});
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{10, 0}, std::pair{10, 10}, std::pair{0, 10}})
        text += Pairs({{10, std::to_string(x)}, {20, std::to_string(y)}});
    return text + Pairs({{97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
}

// Document points: x * 10, (297 - y) * 10.
const std::vector<ConversionCase> kConversionCases = {
    {"two lines of one colour share a path, a third colour starts another",
     Pairs({{0, "LINE"},
            {62, "1"},
            {10, "0"},
            {20, "0"},
            {11, "10"},
            {21, "0"},
            {0, "LINE"},
            {62, "1"},
            {10, "10"},
            {20, "0"},
            {11, "10"},
            {21, "10"},
            {0, "LINE"},
            {62, "3"},
            {10, "0"},
            {20, "0"},
            {11, "0"},
            {21, "10"}}),
     {B, S("FF0000", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E(), B, S("00FF00", 0),
      L(0, 2970, 0, 2870), E()}},
    {"an arc from 0 to 90 degrees turns against the document's y",
     Pairs({{0, "ARC"}, {10, "10"}, {20, "10"}, {40, "5"}, {50, "0"}, {51, "90"}}),
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, kTwoPi, kThreeHalfPi), E()}},
    {"an arc from 270 to 90 degrees crosses angle 0 as two arcs",
     Pairs({{0, "ARC"}, {10, "10"}, {20, "10"}, {40, "5"}, {50, "270"}, {51, "90"}}),
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, 0, kHalfPi),
      A(100, 2870, 50, 50, kThreeHalfPi, kTwoPi), E()}},
    {"a circle is two half arcs",
     Pairs({{0, "CIRCLE"}, {10, "10"}, {20, "10"}, {40, "5"}}),
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, 0, kPi), A(100, 2870, 50, 50, kPi, kTwoPi), E()}},
    {"a closed polyline of four vertices is four lines",
     Lwpolyline(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"an open polyline of four vertices is three lines",
     Lwpolyline(0, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      E()}},
    {"a polyline counting more vertices than it has draws the segments it has",
     Lwpolyline(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 5),
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"bulge 1 on a level chord is the half circle above it",
     Lwpolyline(0, {{0, 297, 1}, {2, 297, 0}}),
     {B, S("FFFFFF", 0), A(10, 0, 10, 10, 0, kPi), E()}},
    {"bulge -1 on a level chord is the half circle below it",
     Lwpolyline(0, {{0, 297, -1}, {2, 297, 0}}),
     {B, S("FFFFFF", 0), A(10, 0, 10, 10, kPi, kTwoPi), E()}},
    {"a solid's corners in its order draw an uncrossed filled outline",
     Pairs({{0, "SOLID"},
            {10, "0"},
            {20, "0"},
            {11, "10"},
            {21, "0"},
            {12, "0"},
            {22, "10"},
            {13, "10"},
            {23, "10"}}),
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"a face of three corners is a filled triangle",
     Pairs({{0, "3DFACE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {12, "10"}, {22, "10"}}),
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2970),
      E()}},
    {"a point is a filled circle of radius 10 drawing units",
     Pairs({{0, "POINT"}, {10, "10"}, {20, "10"}}),
     {B, S("FFFFFF", 1), A(100, 2870, 100, 100, 0, kPi), A(100, 2870, 100, 100, kPi, kTwoPi), E()}},
    {"an ellipse along y is turned a quarter about its centre",
     Pairs({{0, "ELLIPSE"},
            {10, "10"},
            {20, "10"},
            {11, "0"},
            {21, "50"},
            {40, "0.5"},
            {41, "0"},
            {42, "6.283185307"}}),
     {B, S("FFFFFF", 0), A(100, 2870, 500, 250, kTwoPi, 0), E(-kHalfPi, 100, 2870)}},
    {"a solid hatch with a closed polyline boundary is a filled outline",
     Hatch("SOLID", 1, 4),
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"a hatch boundary counting more vertices than it has draws the complete segments",
     Hatch("SOLID", 1, 9),
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      E()}},
    {"a hatch pattern of the table keeps its number",
     Hatch("ANSI31", 0, 0),
     {B, S("FFFFFF", 4), E()}},
    {"a hatch pattern outside the table is pattern 10",
     Hatch("STARS", 0, 0),
     {B, S("FFFFFF", 10), E()}},
    {"an open multiline is drawn 30 wide",
     Mline(1),
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"a closed multiline returns to its first vertex",
     Mline(3),
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2970),
      E()}},
    {"a multiline without the closed flag stays open whatever else its flags say",
     Mline(5),
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"entities in paper space or invisible draw nothing",
     Pairs({{0, "LINE"}, {67, "1"}, {11, "1"}, {0, "CIRCLE"}, {60, "1"}, {40, "1"}}),
     {}},
};

TEST(DxfConversionTest, EntitiesBecomeTheirItems)
{
    for (const ConversionCase& entry : kConversionCases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Convert(entry.body), entry.items);
    }
}

TEST(DxfConversionTest, APolylineOfVertexEntitiesGivesTheItemsOfTheLightweightOne)
{
    std::string vertices;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{10, 10}})
        vertices += Pairs({{0, "VERTEX"}, {10, std::to_string(x)}, {20, std::to_string(y)}});
    const std::vector<std::string> heavy =
        Convert(Pairs({{0, "POLYLINE"}, {66, "1"}, {70, "1"}}) + vertices + Pairs({{0, "SEQEND"}}));
    EXPECT_EQ(heavy, Convert(Lwpolyline(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}})));
    EXPECT_EQ(heavy.size(), 6U);
}

TEST(DxfConversionTest, ASplineOfThreeControlAndTwoFitPointsIsSixteenLines)
{
    std::string text = Pairs({{0, "SPLINE"}, {73, "3"}, {74, "2"}});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 20}, std::pair{20, 0}})
        text += Pairs({{10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"}});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{20, 0}})
        text += Pairs({{11, std::to_string(x)}, {21, std::to_string(y)}, {31, "0"}});
    const std::vector<std::string> items = Convert(text);
    ASSERT_EQ(items.size(), 19U);
    EXPECT_EQ(items[2], L(0, 2970, 12.5, 2970 - 25));     // toward the control point (100, 2770)
    EXPECT_EQ(items[17], L(187.5, 2970 - 25, 200, 2970)); // into the second fit point
    // More points counted than read: the segments there are points for, and nothing beyond.
    EXPECT_EQ(Convert(Pairs({{0, "SPLINE"}, {73, "3"}, {74, "9"}, {10, "1"}, {20, "1"}, {30, "0"}}))
                  .size(),
              0U);
}

/// The point of the arc at the angle.
CDPoint ArcPoint(const CVectorArc& arc, double angle)
{
    const CDPoint centre((arc.m_corner1.x + arc.m_corner2.x) / 2,
                         (arc.m_corner1.y + arc.m_corner2.y) / 2);
    return CDPoint(centre.x + std::fabs(arc.m_corner2.x - arc.m_corner1.x) / 2 * std::cos(angle),
                   centre.y + std::fabs(arc.m_corner2.y - arc.m_corner1.y) / 2 * std::sin(angle));
}

// A polyline arc runs from its first vertex to its second, and its middle lies as far from the
// chord's middle as the bulge says (bulge x half the chord), on the bulge's side; also where the
// directions of its ends lie on both sides of the half turn, and for arcs of more than a half
// turn.
TEST(DxfConversionTest, APolylineArcBulgesByItsBulgeFromItsFirstVertexToItsSecond)
{
    for (const double bulge : {0.05, -0.05, 0.5, -0.5, 2.0, -2.0}) {
        SCOPED_TRACE(bulge);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        // A vertical chord from document (0, -10) to (0, 10).
        CInputFile input(Entities(Lwpolyline(0, {{0, 298, bulge}, {0, 296, 0}})));
        CDxfScanner scanner(input.Get(), trace.Get());
        ASSERT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0);
        ASSERT_EQ(importer.GetItems().size(), 4U);
        const auto& arc = static_cast<const CVectorArc&>(*importer.GetItems()[2]);
        ASSERT_EQ(arc.m_kind, VectorItemKind::Arc);
        const CDPoint start = ArcPoint(arc, arc.m_startAngle);
        const CDPoint end = ArcPoint(arc, arc.m_endAngle);
        const CDPoint middle = ArcPoint(arc, (arc.m_startAngle + arc.m_endAngle) / 2);
        EXPECT_NEAR(start.x, 0, 1e-9);
        EXPECT_NEAR(start.y, -10, 1e-9);
        EXPECT_NEAR(end.x, 0, 1e-9);
        EXPECT_NEAR(end.y, 10, 1e-9);
        EXPECT_NEAR(middle.y, 0, 1e-9);
        // A positive bulge turns counter-clockwise with y upwards: its arc lies right of this
        // downward chord, at x < 0.
        EXPECT_NEAR(std::fabs(middle.x), std::fabs(bulge) * 10, 1e-9);
        EXPECT_EQ(middle.x > 0, bulge < 0);
    }
}

TEST(DxfConversionTest, BlockEntitiesAreNotDrawnWhereTheBlockIsDefined)
{
    CCapturedTrace trace;
    CDxfImporter importer(nullptr);
    CInputFile input(Pairs({{0, "SECTION"},
                            {2, "BLOCKS"},
                            {0, "BLOCK"},
                            {2, "B1"},
                            {10, "0"},
                            {20, "0"},
                            {0, "LINE"},
                            {11, "1"},
                            {0, "SOLID"},
                            {11, "1"},
                            {0, "ENDBLK"},
                            {0, "ENDSEC"}}) +
                     Entities(Pairs({{0, "LINE"}, {11, "1"}})));
    CDxfScanner scanner(input.Get(), trace.Get());
    ASSERT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0) << trace.Err();
    EXPECT_EQ(Describe(importer),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(0, 2970, 10, 2970), E()}));
}

/// A fresh folder for the files of one test.
class DxfConversionImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() /
            ("dxf_conversion_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Write(const std::string& text) const
    {
        const fs::path path = m_folder / "b.dxf";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_folder;
};

// The list opens with a path begin and the working style and closes with a path end; the
// builder makes one figure of the two lines of one colour.
TEST_F(DxfConversionImportTest, AFileOfLinesBecomesOneFigure)
{
    const std::string path = Write(Entities(Pairs({{0, "LINE"},
                                                   {10, "0"},
                                                   {20, "0"},
                                                   {11, "10"},
                                                   {21, "0"},
                                                   {0, "LINE"},
                                                   {10, "10"},
                                                   {20, "0"},
                                                   {11, "10"},
                                                   {21, "10"}})));
    CDxfImporter importer(nullptr);
    importer.Import(path);
    EXPECT_EQ(Describe(importer),
              (std::vector<std::string>{B, S("000000", 0, 1), B, S("FFFFFF", 0),
                                        L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E(), E()}));

    CommandsWindow window;
    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    group->SetContext(&window.Context());
    group->SetParent(&window.Root());
    group->SetParentTransform(window.Root().GetChildTransform());
    window.Root().AddChild(std::move(made));
    ASSERT_EQ(importer.BuildFigures(group, &window.view), 0);
    ASSERT_EQ(group->GetChildCount(), 1U);
    EXPECT_NE(dynamic_cast<CGeometryFigure*>(group->GetChild(0)), nullptr);
}

} // namespace

namespace {

struct TextCase {
    const char* name;
    std::string body;
    std::string text;
    int align;
    CDPoint position;
    double angle;
};

// p10 = (10, 20) and p11 = (30, 40) in the drawing: document (100, 2770) and (300, 2570).
std::string TextEntity(const char* type, const char* value,
                       std::initializer_list<std::pair<int, std::string_view>> more)
{
    return Pairs({{0, type},
                  {10, "10"},
                  {20, "20"},
                  {11, "30"},
                  {21, "40"},
                  {40, "2.5"},
                  {1, value}}) +
           Pairs(more);
}

const std::vector<TextCase> kTextCases = {
    {"a centred text takes its position from 11",
     TextEntity("TEXT", "A", {{72, "1"}, {73, "0"}}),
     "A",
     1,
     {300, 2570},
     360},
    {"a left text keeps its position from 10",
     TextEntity("TEXT", "A", {{72, "0"}, {73, "0"}}),
     "A",
     0,
     {100, 2770},
     360},
    {"a top right text is box code 14",
     TextEntity("TEXT", "A", {{72, "2"}, {73, "3"}}),
     "A",
     14,
     {300, 2570},
     360},
    {"a middle text with a vertical justification has no code",
     TextEntity("TEXT", "A", {{72, "4"}, {73, "1"}}),
     "A",
     -1,
     {300, 2570},
     360},
    {"a Unicode escape is one question mark",
     TextEntity("TEXT", "A\\U+00E4B", {}),
     "A?B",
     0,
     {100, 2770},
     360},
    {"a cut escape at the end is one question mark",
     TextEntity("TEXT", "A\\U+0", {}),
     "A?",
     0,
     {100, 2770},
     360},
    {"a rotation of 30 degrees is 330 in the document",
     TextEntity("TEXT", "A", {{50, "30"}}),
     "A",
     0,
     {100, 2770},
     330},
    {"an MTEXT's paragraphs are lines",
     TextEntity("MTEXT", "one\\Ptwo", {{71, "5"}}),
     "one\ntwo",
     10,
     {100, 2770},
     360},
    {"an MTEXT's additional text comes first, the last one read",
     TextEntity("MTEXT", "C", {{3, "A"}, {3, "B"}, {71, "1"}}),
     "BC",
     8,
     {100, 2770},
     360},
};

TEST(DxfConversionTest, TextsBecomeTextItems)
{
    for (const TextCase& entry : kTextCases) {
        SCOPED_TRACE(entry.name);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        CInputFile input(Entities(entry.body));
        CDxfScanner scanner(input.Get(), trace.Get());
        ASSERT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0) << trace.Err();
        ASSERT_EQ(importer.GetItems().size(), 1U);
        const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[0]);
        ASSERT_EQ(text.m_kind, VectorItemKind::Text);
        ASSERT_NE(text.GetText(), nullptr);
        EXPECT_EQ(std::string(text.GetText()), entry.text);
        EXPECT_EQ(text.m_align, entry.align);
        EXPECT_EQ(text.m_position, entry.position);
        EXPECT_EQ(text.m_angle, entry.angle);
        EXPECT_EQ(text.m_color, RGB(255, 255, 255)); // layer 0's colour 7
    }
}

TEST(DxfConversionTest, ATextHeightInMillimetresGivesItsPointSize)
{
    CCapturedTrace trace;
    CDxfImporter importer(nullptr);
    importer.m_paperScale = 1.0;
    CInputFile input(
        Entities(TextEntity("TEXT", "A", {}) + TextEntity("TEXT", "B", {{40, "1e300"}})));
    CDxfScanner scanner(input.Get(), trace.Get());
    ASSERT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0) << trace.Err();
    ASSERT_EQ(importer.GetItems().size(), 2U);
    const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[0]);
    EXPECT_EQ(text.m_height, 2.5);
    EXPECT_EQ(text.m_size, 7); // 2.5 x 72 x 0.03937 = 7.0866
    // A height beyond reason gives the largest size, not an undefined conversion.
    EXPECT_GT(static_cast<const CVectorText&>(*importer.GetItems()[1]).m_size, 0);
}

TEST(DxfConversionTest, EmptyPaperSpaceAndInvisibleTextsAreNotDrawn)
{
    const std::vector<std::string> items =
        Convert(TextEntity("TEXT", "", {}) + TextEntity("TEXT", "A", {{67, "1"}}) +
                TextEntity("MTEXT", "A", {{60, "1"}}));
    EXPECT_TRUE(items.empty());
}

} // namespace

namespace {

std::string Blocks(const std::string& body)
{
    return Pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + body + Pairs({{0, "ENDSEC"}});
}

std::string Block(const char* name, const std::string& body)
{
    return Pairs({{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + body +
           Pairs({{0, "ENDBLK"}});
}

std::string InsertEntity(const char* name, const char* x, const char* y,
                         std::initializer_list<std::pair<int, std::string_view>> more)
{
    return Pairs({{0, "INSERT"}, {2, name}, {10, x}, {20, y}}) + Pairs(more);
}

/// The items of the file, read without a header: k = 10 and y turned over as 297 - y.
std::vector<std::string> ConvertFile(const std::string& text, CDxfImporter& importer)
{
    CCapturedTrace trace;
    CInputFile input(text);
    CDxfScanner scanner(input.Get(), trace.Get());
    EXPECT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0) << trace.Err();
    return Describe(importer);
}

const std::string kLineBlock =
    Blocks(Block("B1", Pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}})));

TEST(DxfConversionTest, AnInsertPlacesScalesAndTurnsItsBlock)
{
    CDxfImporter importer(nullptr);
    EXPECT_EQ(ConvertFile(kLineBlock + Entities(InsertEntity("B1", "100", "100",
                                                             {{41, "2"}, {42, "2"}, {50, "90"}})),
                          importer),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(1000, 1970, 1200, 1970),
                                        E(-kHalfPi, 1000, 1970)}));
}

TEST(DxfConversionTest, EachInsertOfABlockIsAPathOfItsOwn)
{
    CDxfImporter importer(nullptr);
    EXPECT_EQ(ConvertFile(kLineBlock + Entities(InsertEntity("B1", "100", "100", {}) +
                                                InsertEntity("B1", "0", "0", {}) +
                                                InsertEntity("NONE", "0", "0", {})),
                          importer),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(1000, 1970, 1100, 1970), E(), B,
                                        S("FFFFFF", 0), L(0, 2970, 100, 2970), E()}));
}

TEST(DxfConversionTest, AnInsertedBlockTextTakesTheLargerScaleAndTheTurn)
{
    CDxfImporter importer(nullptr);
    // Height 0.3528 at the paper scale 10 is 10 points.
    const std::string block =
        Blocks(Block("T", Pairs({{0, "TEXT"}, {10, "1"}, {20, "2"}, {40, "0.3528"}, {1, "door"}})));
    ConvertFile(block +
                    Entities(InsertEntity("T", "100", "100", {{41, "2"}, {42, "3"}, {50, "90"}})),
                importer);
    ASSERT_EQ(importer.GetItems().size(), 4U); // path begin, style, text, path end
    const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[2]);
    ASSERT_EQ(text.m_kind, VectorItemKind::Text);
    EXPECT_STREQ(text.GetText(), "door");
    EXPECT_EQ(text.m_size, 30);
    EXPECT_EQ(text.m_position, CDPoint(1000 + 2 * 10, 1970 - 3 * 20));
    EXPECT_NEAR(text.m_angle, 360 - 90, 1e-6);
}

TEST(DxfConversionTest, AnInsertInsideABlockAddsNothing)
{
    CDxfImporter importer(nullptr);
    const std::string blocks = Blocks(Block("B1", Pairs({{0, "LINE"}, {11, "10"}})) +
                                      Block("B2", InsertEntity("B1", "0", "0", {})));
    EXPECT_EQ(ConvertFile(blocks + Entities(InsertEntity("B2", "0", "0", {})), importer),
              std::vector<std::string>{});
}

/// A fresh folder for the files of one test.
class DxfInsertImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() /
            ("dxf_insert_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

// Inserts multiply a block's items: a small file could ask for more than memory holds. Past the
// reader's limit the import fails, and its trace files go.
TEST_F(DxfInsertImportTest, InsertsBeyondTheItemLimitFailAndLeaveNoTraceFiles)
{
    std::string inserts;
    for (int i = 0; i < 10; ++i)
        inserts += InsertEntity("B1", "0", "0", {});
    const fs::path path = m_folder / "b.dxf";
    std::ofstream(path, std::ios::binary) << kLineBlock + Entities(inserts);
    CDxfImporter importer(nullptr);
    importer.m_itemLimit = 20;
    EXPECT_THROW(importer.Import(path.string()), std::length_error);
    EXPECT_FALSE(fs::exists(path.string() + ".out"));
    EXPECT_FALSE(fs::exists(path.string() + ".err"));
}

} // namespace
