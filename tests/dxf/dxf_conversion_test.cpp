// DXF entities turned into the items of the imported-vector list. The entity fixtures are
// written by tests/data/dxf/write_conversion_dxf.py in the layout drawing programs write.

#include "commands/commands_fixture.h"
#include "dxf_item_text.h"
#include "dxf_test_support.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "geometry/figure/geometry_figure.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dxftest::CCapturedTrace;
using dxftest::CInputFile;
using dxftest::Pairs;
using namespace dxftest::items;

// Wraps the body in an ENTITIES section and closes the file, with neither header nor tables before
// it. The body has to be whole group pairs, and a BLOCKS section has to be put in front of the
// result, as the item limit test does with kLineBlock.
std::string Entities(const std::string& body)
{
    return Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + body + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
}

/// The folder of the conversion fixtures, which tests/data/dxf/write_conversion_dxf.py writes
/// once per process from the file layout's tables, independently of the reader.
const fs::path& FixtureFolder()
{
    // A function-local static is built on the first call and destroyed when the process ends, so
    // the script runs once and the tests share its files, which they must not change. The process
    // id in the name keeps test processes running side by side apart.
    static const struct Folder {
        Folder()
            : path(fs::temp_directory_path() /
                   ("dxf_conversion_fixtures_" + std::to_string(::getpid())))
        {
            // Clears what an earlier process with the same id may have left. The folder is not
            // created again here; that falls to the script, which gets the path as its argument.
            fs::remove_all(path);
            const std::string script =
                std::string(SCHEMOGRAPH_TEST_DATA) + "/dxf/write_conversion_dxf.py";
            // The quotes keep a path with spaces one shell word, and the script's error output
            // joins its standard output.
            const std::string command =
                "/usr/bin/python3 '" + script + "' '" + path.string() + "' 2>&1";
            status = std::system(command.c_str());
        }
        ~Folder()
        {
            // The overload with an error code does not throw; an exception leaving this destructor
            // at process exit would end the program.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
        fs::path path;
        int status = -1;
    } folder;
    // Checked on every call, not just where the script runs, so each test that reads a fixture
    // reports the failed script rather than only the first one.
    EXPECT_EQ(folder.status, 0) << "the fixture script failed";
    return folder.path;
}

/// The path of the named fixture file.
std::string Fixture(const char* name)
{
    return (FixtureFolder() / (std::string(name) + ".dxf")).string();
}

/// The items of the fixture, read without a header (k = 10, y turned over as 297 - y) into the
/// importer.
std::vector<std::string> ConvertFixture(const char* name, CDxfImporter& importer)
{
    CCapturedTrace trace;
    std::FILE* input = std::fopen(Fixture(name).c_str(), "rb");
    // ASSERT macros cannot be used in a function that returns a value. The failure is recorded by
    // hand, so a test that expects an empty list still fails when its fixture is not there.
    if (input == nullptr) {
        ADD_FAILURE() << "no fixture " << name;
        return {};
    }
    CDxfScanner scanner(input, trace.Get());
    // An EXPECT lets the function go on to close the file and describe what was read so far. No
    // error object is passed; the message comes from the captured trace.
    EXPECT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0) << name << trace.Err();
    std::fclose(input);
    return Describe(importer);
}

// For tests that need nothing but the list: the descriptions are strings of their own and stay
// valid after the importer is gone.
std::vector<std::string> ConvertFixture(const char* name)
{
    CDxfImporter importer(nullptr);
    return ConvertFixture(name, importer);
}

// One row of the table below: the name appears in failure messages, the file is the fixture's name
// without ".dxf", and the items are the whole list in its order, so an extra item fails as much as
// a lacking one.
struct ConversionCase {
    const char* name;
    const char* file;
    std::vector<std::string> items;
};

// Writes a lightweight polyline entity. With the default count of -1 the vertex count is the true
// one; a count from 0 up is written as given and may disagree with the vertices that follow.
std::string Lwpolyline(int flags, std::vector<std::array<double, 3>> vertices, int count = -1)
{
    std::string text = Pairs({{0, "LWPOLYLINE"},
                              {90, std::to_string(count < 0 ? vertices.size() : count)},
                              {70, std::to_string(flags)}});
    for (const auto& [x, y, bulge] : vertices) {
        text += Pairs({{10, Number(x)}, {20, Number(y)}});
        // A bulge belongs to the vertex written just before it and shapes the segment that starts
        // there. Left out, it counts as 0, a straight segment.
        if (bulge != 0.0)
            text += Pairs({{42, Number(bulge)}});
    }
    return text;
}

// Document points: x * 10, (297 - y) * 10.
const std::vector<ConversionCase> kConversionCases = {
    {"two lines of one colour share a path, a third colour starts another",
     "lines_colours",
     {B, S("FF0000", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E(), B, S("00FF00", 0),
      L(0, 2970, 0, 2870), E()}},
    {"an arc from 0 to 90 degrees turns against the document's y",
     "arc_0_90",
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, kTwoPi, kThreeHalfPi), E()}},
    {"an arc from 270 to 90 degrees crosses angle 0 as two arcs",
     "arc_270_90",
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, 0, kHalfPi),
      A(100, 2870, 50, 50, kThreeHalfPi, kTwoPi), E()}},
    {"a circle is two half arcs",
     "circle",
     {B, S("FFFFFF", 0), A(100, 2870, 50, 50, 0, kPi), A(100, 2870, 50, 50, kPi, kTwoPi), E()}},
    {"a closed polyline of four vertices is four lines",
     "lwpolyline_closed",
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"an open polyline of four vertices is three lines",
     "lwpolyline_open",
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      E()}},
    {"a polyline counting more vertices than it has draws the segments it has",
     "lwpolyline_short",
     {B, S("FFFFFF", 0), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"bulge 1 on a level chord is the half circle above it",
     "bulge_plus",
     {B, S("FFFFFF", 0), A(10, 0, 10, 10, 0, kPi), E()}},
    {"bulge -1 on a level chord is the half circle below it",
     "bulge_minus",
     {B, S("FFFFFF", 0), A(10, 0, 10, 10, kPi, kTwoPi), E()}},
    {"a solid's corners in its order draw an uncrossed filled outline",
     "solid",
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"a face of three corners is a filled triangle",
     "face_three",
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2970),
      E()}},
    {"a point is a filled circle of radius 10 drawing units",
     "point",
     {B, S("FFFFFF", 1), A(100, 2870, 100, 100, 0, kPi), A(100, 2870, 100, 100, kPi, kTwoPi), E()}},
    {"an ellipse along y is turned a quarter about its centre",
     "ellipse_quarter",
     {B, S("FFFFFF", 0), A(100, 2870, 500, 250, kTwoPi, 0), E(-kHalfPi, 100, 2870)}},
    {"a solid hatch with a closed polyline boundary is a filled outline",
     "hatch_solid",
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      L(0, 2870, 0, 2970), E()}},
    {"a hatch boundary counting more vertices than it has draws the complete segments",
     "hatch_short",
     {B, S("FFFFFF", 1), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2870),
      E()}},
    {"a hatch pattern of the table keeps its number",
     "hatch_ansi31",
     {B, S("FFFFFF", 4), E()}},
    {"a hatch pattern outside the table is pattern 10",
     "hatch_unknown",
     {B, S("FFFFFF", 10), E()}},
    {"an open multiline is drawn 30 wide",
     "mline_open",
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"a closed multiline returns to its first vertex",
     "mline_closed",
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), L(100, 2870, 0, 2970),
      E()}},
    {"a multiline without the closed flag stays open whatever else its flags say",
     "mline_flags_5",
     {B, S("FFFFFF", 0, 30), L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E()}},
    {"entities in paper space or invisible draw nothing",
     "paper_invisible",
     {}},
};

// Compares whole lists against the table. As y is turned over, an angle a of the drawing becomes
// 360 - a in the document: the arc from 0 to 90 degrees is expected between 2 pi and 3/2 pi.
// Lengths only take the factor 10, so the point's radius of 10 becomes 100.
TEST(DxfConversionTest, EntitiesBecomeTheirItems)
{
    for (const ConversionCase& entry : kConversionCases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ConvertFixture(entry.file), entry.items);
    }
}

// Both notations of the same polyline have to give equal lists. The size check keeps two empty or
// cut-off lists from passing as equal.
TEST(DxfConversionTest, APolylineOfVertexEntitiesGivesTheItemsOfTheLightweightOne)
{
    const std::vector<std::string> heavy = ConvertFixture("polyline_three");
    EXPECT_EQ(heavy, ConvertFixture("lwpolyline_three"));
    EXPECT_EQ(heavy.size(), 6U);
}

TEST(DxfConversionTest, ASplineOfThreeControlAndTwoFitPointsIsSixteenLines)
{
    const std::vector<std::string> items = ConvertFixture("spline_3_2");
    // An assertion, because the indexes below would run past a shorter list. The 19 items are path
    // begin, style, 16 lines at indexes 2 to 17, and path end. The steps of 12.5 and 25 are an
    // eighth of the 100 across and the 200 in height between the first point and the control
    // point.
    ASSERT_EQ(items.size(), 19U);
    EXPECT_EQ(items[2], L(0, 2970, 12.5, 2970 - 25));     // toward the control point (100, 2770)
    EXPECT_EQ(items[17], L(187.5, 2970 - 25, 200, 2970)); // into the second fit point
    // More points counted than read: the segments there are points for, and nothing beyond.
    EXPECT_EQ(ConvertFixture("spline_short").size(), 0U);
}

/// The point of the arc at the angle.
CDPoint ArcPoint(const CVectorArc& arc, double angle)
{
    // The arc is held as two opposite corners of its ellipse's box, so the centre is their
    // midpoint. Corners (50, 2820) and (150, 2920) give the centre (100, 2870).
    const CDPoint centre((arc.m_corner1.x + arc.m_corner2.x) / 2,
                         (arc.m_corner1.y + arc.m_corner2.y) / 2);
    // The absolute values give positive radii whichever corner holds the larger coordinate. The
    // sine is added without turning y over, as the angles are already the document's: with radius
    // 50, pi / 2 leads from (100, 2870) to (100, 2920).
    return CDPoint(centre.x + std::fabs(arc.m_corner2.x - arc.m_corner1.x) / 2 * std::cos(angle),
                   centre.y + std::fabs(arc.m_corner2.y - arc.m_corner1.y) / 2 * std::sin(angle));
}

// A polyline arc runs from its first vertex to its second, and its middle lies as far from the
// chord's middle as the bulge says (bulge x half the chord), on the bulge's side; also where the
// directions of its ends lie on both sides of the half turn, and for arcs of more than a half
// turn.
TEST(DxfConversionTest, APolylineArcBulgesByItsBulgeFromItsFirstVertexToItsSecond)
{
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle. 0.05 spans
    // about 11 degrees, 0.5 about 106 and 2 about 254, which covers flat arcs, middling ones and
    // those beyond a half turn, each in both directions.
    for (const double bulge : {0.05, -0.05, 0.5, -0.5, 2.0, -2.0}) {
        SCOPED_TRACE(bulge);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        // A vertical chord from document (0, -10) to (0, 10).
        CInputFile input(Entities(Lwpolyline(0, {{0, 298, bulge}, {0, 296, 0}})));
        CDxfScanner scanner(input.Get(), trace.Get());
        ASSERT_EQ(DxfParse(scanner, importer, trace.Get(), nullptr), 0);
        // Path begin, style, one arc and path end: an arc split in two would give five items and
        // leave the middle computed below without meaning.
        ASSERT_EQ(importer.GetItems().size(), 4U);
        const auto& arc = static_cast<const CVectorArc&>(*importer.GetItems()[2]);
        // The kind is checked before the fields that only an arc has are read through the cast.
        ASSERT_EQ(arc.m_kind, VectorItemKind::Arc);
        const CDPoint start = ArcPoint(arc, arc.m_startAngle);
        const CDPoint end = ArcPoint(arc, arc.m_endAngle);
        // The mean of the two angles is the arc's middle only while they run on from start to end
        // without a jump. An arc given as 350 to 10 degrees would yield 180, the far side of the
        // circle, and fail below.
        const CDPoint middle = ArcPoint(arc, (arc.m_startAngle + arc.m_endAngle) / 2);
        // The vertex heights 298 and 296 become (297 - 298) * 10 = -10 and (297 - 296) * 10 = 10,
        // so half the chord is 10 and a bulge of 0.5 puts the middle 5 away from it.
        EXPECT_NEAR(start.x, 0, 1e-9);
        EXPECT_NEAR(start.y, -10, 1e-9);
        EXPECT_NEAR(end.x, 0, 1e-9);
        EXPECT_NEAR(end.y, 10, 1e-9);
        EXPECT_NEAR(middle.y, 0, 1e-9);
        // A positive bulge turns counter-clockwise with y upwards: its arc lies right of this
        // downward chord, at x < 0.
        EXPECT_NEAR(std::fabs(middle.x), std::fabs(bulge) * 10, 1e-9);
        // The sign is compared apart from the distance: bulge 0.5 has its middle at x = -5, bulge
        // -2 at x = 20.
        EXPECT_EQ(middle.x > 0, bulge < 0);
    }
}

// The one line expected keeps a reader that draws nothing at all from passing.
TEST(DxfConversionTest, BlockEntitiesAreNotDrawnWhereTheBlockIsDefined)
{
    EXPECT_EQ(ConvertFixture("block_not_drawn"),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(0, 2970, 10, 2970), E()}));
}

/// A fresh folder for the files of one test.
class DxfConversionImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture do not share a folder. A
        // folder of its own also catches the trace files that an import puts beside the drawing.
        m_folder =
            fs::temp_directory_path() /
            ("dxf_conversion_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Each call writes the same file name, so a second call in one test replaces the first file.
    std::string Write(const std::string& text) const
    {
        const fs::path path = m_folder / "b.dxf";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed out.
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
    // The outer path with the style 000000 comes from Import. Tests that call DxfParse directly,
    // as ConvertFixture does, get the inner path alone.
    EXPECT_EQ(Describe(importer),
              (std::vector<std::string>{B, S("000000", 0, 1), B, S("FFFFFF", 0),
                                        L(0, 2970, 100, 2970), L(100, 2970, 100, 2870), E(), E()}));

    CommandsWindow window;
    auto made = std::make_unique<CGroupFigure>();
    // The raw pointer is taken before the figure moves into the root, which owns it from then on.
    // Context, parent and parent transform are set first, so the group is complete when it joins
    // the tree and the builder fills it.
    CGroupFigure* group = made.get();
    group->SetContext(&window.Context());
    group->SetParent(&window.Root());
    group->SetParentTransform(window.Root().GetChildTransform());
    window.Root().AddChild(std::move(made));
    ASSERT_EQ(importer.BuildFigures(group, &window.view), 0);
    // One child for two lines shows that they were joined; the cast then shows that the child is a
    // geometry figure and not a further group.
    ASSERT_EQ(group->GetChildCount(), 1U);
    EXPECT_NE(dynamic_cast<CGeometryFigure*>(group->GetChild(0)), nullptr);
}

} // namespace

namespace {

// One text fixture and the fields its single item must have. The align value is the expected code,
// with -1 where the justification has none. The angle is 360 less the rotation, so an unturned
// text has 360, not 0.
struct TextCase {
    const char* name;
    const char* file;
    std::string text;
    int align;
    CDPoint position;
    double angle;
};

// p10 = (10, 20) and p11 = (30, 40) in the drawing: document (100, 2770) and (300, 2570).
const std::vector<TextCase> kTextCases = {
    {"a centred text takes its position from 11", "text_centre", "A", 1, {300, 2570}, 360},
    {"a left text keeps its position from 10", "text_left", "A", 0, {100, 2770}, 360},
    {"a top right text is box code 14", "text_top_right", "A", 14, {300, 2570}, 360},
    {"a middle text with a vertical justification has no code",
     "text_middle",
     "A",
     -1,
     {300, 2570},
     360},
    {"a Unicode escape is one question mark", "text_unicode", "A?B", 0, {100, 2770}, 360},
    {"a cut escape at the end is one question mark",
     "text_unicode_cut",
     "A?",
     0,
     {100, 2770},
     360},
    {"a rotation of 30 degrees is 330 in the document", "text_rotated", "A", 0, {100, 2770}, 330},
    {"an MTEXT's paragraphs are lines", "mtext_paragraphs", "one\ntwo", 10, {100, 2770}, 360},
    {"an MTEXT's additional text comes first, the last one read",
     "mtext_additional",
     "BC",
     8,
     {100, 2770},
     360},
};

TEST(DxfConversionTest, TextsBecomeTextItems)
{
    for (const TextCase& entry : kTextCases) {
        SCOPED_TRACE(entry.name);
        CDxfImporter importer(nullptr);
        // The returned descriptions are dropped; the test reads the fields from the importer,
        // which keeps the items.
        ConvertFixture(entry.file, importer);
        // A text directly among the entities stands alone in the list, without the path begin,
        // style and path end that surround the text of an inserted block.
        ASSERT_EQ(importer.GetItems().size(), 1U);
        const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[0]);
        ASSERT_EQ(text.m_kind, VectorItemKind::Text);
        // Building a std::string from a null pointer is undefined, so this has to stop the test
        // before the comparison.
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
    CDxfImporter importer(nullptr);
    // Set before the read, because the items already have their heights when it returns. With a
    // scale of 1 the height of 2.5 stays 2.5; the scale of 10 that the other fixtures are read
    // with would make it 25.
    importer.m_paperScale = 1.0;
    ConvertFixture("text_heights", importer);
    ASSERT_EQ(importer.GetItems().size(), 2U);
    const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[0]);
    EXPECT_EQ(text.m_height, 2.5);
    EXPECT_EQ(text.m_size, 7); // 2.5 x 72 x 0.03937 = 7.0866
    // A height beyond reason gives the largest size, not an undefined conversion.
    EXPECT_GT(static_cast<const CVectorText&>(*importer.GetItems()[1]).m_size, 0);
}

TEST(DxfConversionTest, EmptyPaperSpaceAndInvisibleTextsAreNotDrawn)
{
    // A fixture that cannot be opened also gives an empty list, but ConvertFixture has recorded a
    // failure by then.
    EXPECT_TRUE(ConvertFixture("texts_not_drawn").empty());
}

} // namespace

namespace {

// Leaves the file open, without EOF, so that the ENTITIES section can follow it.
std::string Blocks(const std::string& body)
{
    return Pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + body + Pairs({{0, "ENDSEC"}});
}

// The base point is (0, 0), so a point of the block lands at the insertion point plus its own
// coordinates.
std::string Block(const char* name, const std::string& body)
{
    return Pairs({{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + body +
           Pairs({{0, "ENDBLK"}});
}

// Further pairs, such as scales or a rotation, follow the name and position; an empty list gives a
// plain insert.
std::string InsertEntity(const char* name, const char* x, const char* y,
                         std::initializer_list<std::pair<int, std::string_view>> more)
{
    return Pairs({{0, "INSERT"}, {2, name}, {10, x}, {20, y}}) + Pairs(more);
}

const std::string kLineBlock =
    Blocks(Block("B1", Pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}})));

// The document point (1000, 1970) is (100, 100) in the drawing. The line is expected scaled but
// not turned: the turn sits in the path end, about the insertion point, as for the ellipse along
// y.
TEST(DxfConversionTest, AnInsertPlacesScalesAndTurnsItsBlock)
{
    CDxfImporter importer(nullptr);
    EXPECT_EQ(ConvertFixture("insert_turned", importer),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(1000, 1970, 1200, 1970),
                                        E(-kHalfPi, 1000, 1970)}));
}

// The two paths have the same style and still stay apart, whereas plain lines of one colour share
// a path.
TEST(DxfConversionTest, EachInsertOfABlockIsAPathOfItsOwn)
{
    CDxfImporter importer(nullptr);
    EXPECT_EQ(ConvertFixture("insert_each", importer),
              (std::vector<std::string>{B, S("FFFFFF", 0), L(1000, 1970, 1100, 1970), E(), B,
                                        S("FFFFFF", 0), L(0, 2970, 100, 2970), E()}));
}

TEST(DxfConversionTest, AnInsertedBlockTextTakesTheLargerScaleAndTheTurn)
{
    CDxfImporter importer(nullptr);
    // Height 0.3528 at the paper scale 10 is 10 points.
    ConvertFixture("insert_text", importer);
    ASSERT_EQ(importer.GetItems().size(), 4U); // path begin, style, text, path end
    const auto& text = static_cast<const CVectorText&>(*importer.GetItems()[2]);
    ASSERT_EQ(text.m_kind, VectorItemKind::Text);
    EXPECT_STREQ(text.GetText(), "door");
    // Ten points times 3, the larger of the scales 2 and 3.
    EXPECT_EQ(text.m_size, 30);
    // Each axis takes its own scale: the text's offset of 10 across and 20 up in the block becomes
    // 20 and 60, which gives (1020, 1910). The turn goes into the angle and leaves this position
    // alone.
    EXPECT_EQ(text.m_position, CDPoint(1000 + 2 * 10, 1970 - 3 * 20));
    EXPECT_NEAR(text.m_angle, 360 - 90, 1e-6);
}

TEST(DxfConversionTest, AnInsertInsideABlockAddsNothing)
{
    CDxfImporter importer(nullptr);
    // Not even an empty path may remain of the outer insert.
    EXPECT_EQ(ConvertFixture("insert_nested", importer),
              std::vector<std::string>{});
}

/// A fresh folder for the files of one test.
class DxfInsertImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prefix differs from that of the other import fixture, so the two never meet in one
        // folder.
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
    // The blocks go before the entities, so that B1 is defined by the time the inserts name it.
    std::ofstream(path, std::ios::binary) << kLineBlock + Entities(inserts);
    CDxfImporter importer(nullptr);
    // An insert of a one-line block makes four items: path begin, style, line and path end. Ten of
    // them come to 40, twice this limit.
    importer.m_itemLimit = 20;
    EXPECT_THROW(importer.Import(path.string()), std::length_error);
    // The trace names are the drawing's full name with an ending added, here b.dxf.out and
    // b.dxf.err.
    EXPECT_FALSE(fs::exists(path.string() + ".out"));
    EXPECT_FALSE(fs::exists(path.string() + ".err"));
}

} // namespace
