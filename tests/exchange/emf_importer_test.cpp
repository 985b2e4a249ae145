// The enhanced-metafile reader: fixtures written from the record layouts, bad records, and the
// corpus of metafiles written by other programs.

#include "exchange/emf_importer.h"
#include "exchange/emf_fixture.h"
#include "exchange/emf_shapes_fuzz.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Kept to ten decimals on purpose of the comparison: EXPECT_DOUBLE_EQ allows 4 units in the last
// place, so a fuller pi, about 9e-11 larger, would count as a different angle.
constexpr double kPiEmf = 3.1415926535;

/// The items of the metafile's bytes read at scale 1 and the metafile's own size.
struct Read {
    // Handle() goes through Finish(), which appends an end record to the builder itself, so give
    // each CEmfBytes to one Read and add no records afterwards.
    explicit Read(CEmfBytes& bytes, double width = 0, double height = 0)
        : handle(bytes.Handle()), importer(handle, width, height, 1.0)
    {
    }
    ~Read() { DeleteEnhMetaFile(handle); }

    // The kinds in the order the importer holds them, so two readings can be compared as whole
    // sequences.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const auto& item : importer.GetItems())
            kinds.push_back(item->m_kind);
        return kinds;
    }
    // The cast is unchecked: Item must be the class that goes with kind. The pointers are borrowed
    // from the importer's items and must not outlive this Read.
    template <class Item>
    std::vector<const Item*> All(int kind) const
    {
        std::vector<const Item*> found;
        for (const auto& item : importer.GetItems())
            if (item->m_kind == kind)
                found.push_back(static_cast<const Item*>(item.get()));
        return found;
    }
    // Null when no figure was ended, so a test that is not sure of one asserts on the pointer
    // before using it.
    const CVectorPathEnd* LastEnd() const
    {
        const auto ends = All<CVectorPathEnd>(VectorItemKind::PathEnd);
        return ends.empty() ? nullptr : ends.back();
    }
    const CVectorStyle* LastStyle() const
    {
        const auto styles = All<CVectorStyle>(VectorItemKind::Style);
        return styles.empty() ? nullptr : styles.back();
    }

    // Must stay declared before importer: members are initialised in declaration order, and
    // importer is built from this handle.
    HENHMETAFILE handle;
    CEmfImporter importer;
};

// Straight distance between the ends, so the result does not depend on the direction of either
// axis.
double Length(const CVectorLine& line)
{
    return std::hypot(line.m_end.x - line.m_start.x, line.m_end.y - line.m_start.y);
}

} // namespace

// The frame of 1000 by 500 hundredths of a millimetre is 100 by 50 document units. A wanted width
// of 200 gives 200 / 100 = 2, while a height of 0 keeps the metafile's own height and so a stretch
// of 1.
TEST(EmfImporterTest, HeaderStretchesTheFrameToTheWantedSize)
{
    CEmfBytes bytes(1000, 500);
    Read read(bytes, 200, 0);
    EXPECT_DOUBLE_EQ(read.importer.m_stretchX, 2.0);
    EXPECT_DOUBLE_EQ(read.importer.m_stretchY, 1.0);
    EXPECT_DOUBLE_EQ(read.importer.m_unit, 1.0);
    EXPECT_DOUBLE_EQ(read.importer.m_xScale, 2.0);
}

// Mode 4 is MM_LOENGLISH, one unit being 0.01 inch or 0.254 mm. That is 2.54 document units, so
// the line of 100 units comes out 254 long.
TEST(EmfImporterTest, LowEnglishMappingMakesAHundredUnits254Long)
{
    CEmfBytes bytes;
    bytes.Record(EMR_SETMAPMODE, {4}).Points16(EMR_POLYLINE16, {{0, 0}, {100, 0}});
    Read read(bytes);
    const auto lines = read.All<CVectorLine>(VectorItemKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(Length(*lines[0]), 254.0, 1e-9);
}

// No mapping mode is set, so the text mapping is in force and its extents are fixed. If the
// extents counted, the scale would be 40 / 10 = 4.
TEST(EmfImporterTest, ViewportExtentUnderTextMappingChangesNothing)
{
    CEmfBytes bytes;
    bytes.Record(EMR_SETWINDOWEXTEX, {10, 10}).Record(EMR_SETVIEWPORTEXTEX, {40, 40});
    Read read(bytes);
    EXPECT_DOUBLE_EQ(read.importer.m_xScale, 1.0);
    EXPECT_DOUBLE_EQ(read.importer.m_yScale, 1.0);
}

// Mode 8 is MM_ANISOTROPIC, where each axis has its own ratio of viewport to window: 40 / 10 = 4
// across and 20 / 10 = 2 down. The mode is set before the extents, because text mapping ignores
// them.
TEST(EmfImporterTest, AnisotropicExtentsScaleEachAxis)
{
    CEmfBytes bytes;
    bytes.Record(EMR_SETMAPMODE, {8})
        .Record(EMR_SETWINDOWEXTEX, {10, 10})
        .Record(EMR_SETVIEWPORTEXTEX, {40, 20});
    Read read(bytes);
    EXPECT_DOUBLE_EQ(read.importer.m_xScale, 4.0);
    EXPECT_DOUBLE_EQ(read.importer.m_yScale, 2.0);
}

TEST(EmfImporterTest, PolylinesAndPolygonsBecomeOneFigureOfLines)
{
    struct Case {
        const char* name;
        DWORD type;
        // The backing array lives as long as the cases array because the entries are braced in
        // place. A Case copied elsewhere would not keep its points alive.
        std::initializer_list<std::pair<short, short>> points;
        std::size_t lines;
        int closed;
    };
    // An open polyline of 3 points has 2 lines; a polygon adds the line back to its start, making
    // 3. When the fourth point already repeats the start, the count must stay 3, with no closing
    // line of zero length.
    const Case cases[] = {
        {"polyline", EMR_POLYLINE16, {{0, 0}, {10, 0}, {10, 10}}, 2, 0},
        {"polygon", EMR_POLYGON16, {{0, 0}, {10, 0}, {10, 10}}, 3, 1},
        {"polygon ending on its start", EMR_POLYGON16, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 3, 1},
    };
    for (const Case& c : cases) {
        CEmfBytes bytes;
        bytes.Points16(c.type, c.points);
        Read read(bytes);
        EXPECT_EQ(read.All<CVectorPathBegin>(VectorItemKind::PathBegin).size(), 1u) << c.name;
        EXPECT_EQ(read.All<CVectorLine>(VectorItemKind::Line).size(), c.lines) << c.name;
        // ASSERT rather than EXPECT, since the next line dereferences the pointer; a failure here
        // leaves the whole test, not just this case.
        ASSERT_NE(read.LastEnd(), nullptr) << c.name;
        EXPECT_EQ(read.LastEnd()->m_bClosed, c.closed) << c.name;
    }
}

TEST(EmfImporterTest, EllipseIsTwoHalfArcs)
{
    CEmfBytes bytes;
    bytes.Record(EMR_ELLIPSE, {0, 0, 20, 10});
    Read read(bytes);
    const auto arcs = read.All<CVectorArc>(VectorItemKind::Arc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_DOUBLE_EQ(arcs[0]->m_startAngle, 0.0);
    EXPECT_DOUBLE_EQ(arcs[0]->m_endAngle, kPiEmf);
    EXPECT_DOUBLE_EQ(arcs[1]->m_startAngle, kPiEmf);
    EXPECT_DOUBLE_EQ(arcs[1]->m_endAngle, 2 * kPiEmf);
    EXPECT_EQ(read.LastEnd()->m_bClosed, 1);
}

// The corner sizes 5, 5 are the only difference between the two records and must leave no trace:
// the same four corners, and the same sequence of item kinds with no arcs among them.
TEST(EmfImporterTest, RoundRectangleGivesTheLinesOfTheRectangle)
{
    CEmfBytes rectangle;
    rectangle.Record(EMR_RECTANGLE, {1, 2, 30, 40});
    CEmfBytes rounded;
    rounded.Record(EMR_ROUNDRECT, {1, 2, 30, 40, 5, 5});
    Read a(rectangle);
    Read b(rounded);
    const auto first = a.All<CVectorLine>(VectorItemKind::Line);
    const auto second = b.All<CVectorLine>(VectorItemKind::Line);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(first[i]->m_start.x, second[i]->m_start.x);
        EXPECT_DOUBLE_EQ(first[i]->m_start.y, second[i]->m_start.y);
    }
    EXPECT_EQ(a.Kinds(), b.Kinds());
}

// The stock flag combined with 8 names NULL_PEN, which needs no create record and takes no slot in
// the handle table. The cast is there because the flag is the top bit and the fields are signed.
TEST(EmfImporterTest, NullPenDrawsWithoutLine)
{
    CEmfBytes bytes;
    bytes.Record(EMR_SELECTOBJECT, {static_cast<std::int32_t>(ENHMETA_STOCK_OBJECT | 8)})
        .Points16(EMR_POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
    Read read(bytes);
    ASSERT_NE(read.LastStyle(), nullptr);
    EXPECT_EQ(read.LastStyle()->m_lineStyle, 0);
}

// The brush is created with colour 0 and selected just once, before both polygons. The second fill
// can be blue only if the text colour is looked up when the figure is drawn, not when the brush is
// created or selected. COLORREF keeps red in its low byte.
TEST(EmfImporterTest, HatchBrushFollowsTheTextColour)
{
    constexpr COLORREF red = 0x0000FF;
    constexpr COLORREF blue = 0xFF0000;
    CEmfBytes bytes;
    bytes.Record(EMR_SETTEXTCOLOR, {static_cast<std::int32_t>(red)})
        .Record(EMR_CREATEBRUSHINDIRECT, {1, 2, 0, 2})
        .Record(EMR_SELECTOBJECT, {1})
        .Points16(EMR_POLYGON16, {{0, 0}, {10, 0}, {10, 10}})
        .Record(EMR_SETTEXTCOLOR, {static_cast<std::int32_t>(blue)})
        .Points16(EMR_POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
    Read read(bytes);
    const auto styles = read.All<CVectorStyle>(VectorItemKind::Style);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0]->m_fillColor, red);
    EXPECT_EQ(styles[0]->m_fillPattern, 2);
    EXPECT_EQ(styles[1]->m_fillColor, blue);
}

// Nothing is drawn, so there is no text item to look at; the font is checked in the importer's own
// state after the select record.
TEST(EmfImporterTest, FontOfNoHeightIsTenPoints)
{
    CEmfBytes bytes;
    bytes.Font(1, 0, u"Arial").Record(EMR_SELECTOBJECT, {1});
    Read read(bytes);
    EXPECT_EQ(read.importer.m_font.m_size, 10);
    EXPECT_STREQ(read.importer.m_font.m_faceName.data(), "Arial");
}

// The UTF-16 é arrives as the single byte E9. The position is compared with greater-than because y
// grows downwards here and the exact drop depends on the font.
TEST(EmfImporterTest, TextKeepsItsCharactersAndDropsBelowItsReference)
{
    CEmfBytes bytes;
    bytes.Font(1, -40, u"Arial").Record(EMR_SELECTOBJECT, {1}).TextW(100, 200, u"Hé!");
    Read read(bytes);
    const auto texts = read.All<CVectorText>(VectorItemKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0]->GetText(), "H\xE9!");
    EXPECT_DOUBLE_EQ(texts[0]->m_position.x, 100.0);
    EXPECT_GT(texts[0]->m_position.y, 200.0);
    EXPECT_EQ(texts[0]->m_align, -1);
}

// Option 2 is ETO_OPAQUE. The rectangle is passed as the record's bounds, while TextW leaves the
// text rectangle itself at zero.
TEST(EmfImporterTest, EmptyOpaqueTextFillsItsBackgroundWithoutLine)
{
    constexpr COLORREF green = 0x00FF00;
    CEmfBytes bytes;
    bytes.Record(EMR_SETBKCOLOR, {static_cast<std::int32_t>(green)})
        .TextW(0, 0, u"", 2, RECT{10, 10, 50, 30});
    Read read(bytes);
    // The vector is a temporary, but the pointer taken from it refers to an item the importer
    // holds, so it stays valid for the checks below.
    const CVectorStyle* style = read.All<CVectorStyle>(VectorItemKind::Style).front();
    EXPECT_EQ(style->m_fillColor, green);
    EXPECT_EQ(style->m_fillPattern, 1);
    EXPECT_EQ(style->m_lineStyle, 0);
    EXPECT_EQ(read.All<CVectorLine>(VectorItemKind::Line).size(), 4u);
    EXPECT_EQ(read.LastEnd()->m_bClosed, 1);
}

TEST(EmfImporterTest, ThirtyTwoBitPolylineFamilyGivesNothing)
{
    // The loop relies on these record types having consecutive numbers, from EMR_POLYBEZIER to
    // EMR_POLYPOLYGON.
    for (DWORD type = EMR_POLYBEZIER; type <= EMR_POLYPOLYGON; ++type) {
        CEmfBytes bytes;
        bytes.Record(type, {0, 0, 10, 10, 2, 0, 0, 5, 5});
        Read read(bytes);
        EXPECT_TRUE(read.importer.GetItems().empty()) << type;
    }
}

TEST(EmfImporterTest, BadRecordsAreSkipped)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words;
    };
    // The second word of each entry is its true length in bytes, for example 28 for 7 words, so
    // the record itself is well framed and only the named field is out of range. The polygon count
    // 0x40000000 is chosen with care too: times 4 bytes a point it is 2^32, which becomes 0 in
    // 32-bit arithmetic.
    const Case cases[] = {
        {"object index beyond the table", {EMR_CREATEPEN, 28, 5000, 0, 3, 0, 0xFF}},
        {"selected index beyond the table", {EMR_SELECTOBJECT, 12, 0x7FFFFFFF}},
        {"polygon count beyond the record", {EMR_POLYGON16, 36, 0, 0, 0, 0, 0x40000000, 0, 0}},
        {"poly-polygon counts beyond the points",
         {EMR_POLYPOLYGON16, 44, 0, 0, 0, 0, 1, 2, 1000000, 0, 0}},
        {"text beyond the record",
         {EMR_EXTTEXTOUTW, 76, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0}},
        {"bitmap offsets beyond the record",
         {EMR_STRETCHDIBITS, 80, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0x7FFFFFF0, 40, 0x7FFFFFF0, 64, 0,
          0xCC0020, 4, 4}},
        {"mono brush bits beyond the record", {EMR_CREATEMONOBRUSH, 32, 1, 0, 0, 0, 0xFFFFFF00, 64}},
    };
    for (const Case& c : cases) {
        CEmfBytes bytes;
        for (std::uint32_t word : c.words)
            bytes.Raw({word});
        // A brush matters only once it is in use, so the one made at index 1 is also selected.
        if (c.words.front() == EMR_CREATEMONOBRUSH)
            bytes.Record(EMR_SELECTOBJECT, {1});
        Read read(bytes);
        // A skipped record may leave no figure at all or one without lines; either is accepted.
        EXPECT_TRUE(read.LastEnd() == nullptr || read.All<CVectorLine>(VectorItemKind::Line).empty())
            << c.name;
        EXPECT_TRUE(read.All<CVectorText>(VectorItemKind::Text).empty()) << c.name;
        EXPECT_TRUE(read.All<CVectorBitmap>(VectorItemKind::Bitmap).empty()) << c.name;
    }
}

// Refusal is a thrown int, and EXPECT_THROW fails for an exception of another type.
TEST(EmfImporterTest, BytesWithoutHeaderAreRefused)
{
    // A metafile handle without a header cannot be made: a dead handle has no bytes.
    EXPECT_THROW(CEmfImporter(0, 0, 0, 1.0), int);
}

TEST(EmfImporterTest, EveryCorpusMetafileIsReadOrRefused)
{
    // The environment variable takes precedence over the path compiled in; set but empty, it
    // counts as unset.
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    const std::filesystem::path folder =
        std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "emf";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        // The span taken from this handle below is used before the handle is deleted, and that
        // order must be kept.
        const HENHMETAFILE handle = GetEnhMetaFile(entry.path().c_str());
        if (!handle)
            continue; // not a metafile the figure would hold
        // The shapes are built as Ungroup builds them.
        const std::span<const BYTE> bytes = GetEnhMetaFileBytes(handle);
        EXPECT_EQ(emf_shapes_fuzz::Run(bytes), 0) << entry.path();
        ++read;
        DeleteEnhMetaFile(handle);
    }
    // Without this count, a folder holding no readable metafile would let the test pass having
    // checked nothing.
    EXPECT_GT(read, 0);
}

TEST(EmfImporterTest, FuzzSeedsBecomeShapesOrAreRefused)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "emf_shapes";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_EQ(emf_shapes_fuzz::Run(bytes), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
    // Our own fixtures with every handled record kind.
    CEmfBytes bytes;
    // The text and ellipse stand alone; the records from EMR_BEGINPATH on build one path and
    // depend on their order, as the line, arc and curve each continue from the current position.
    // The three Bézier points make one cubic segment, its start being that position.
    bytes.Font(1, -30, u"Arial")
        .Record(EMR_SELECTOBJECT, {1})
        .TextW(10, 10, u"Text")
        .Record(EMR_ELLIPSE, {0, 0, 40, 20})
        .Record(EMR_BEGINPATH, {})
        .Record(EMR_MOVETOEX, {0, 0})
        .Record(EMR_LINETO, {30, 0})
        .Record(EMR_ARCTO, {0, 0, 60, 60, 60, 30, 30, 60})
        .Points16(EMR_POLYBEZIERTO16, {{10, 10}, {20, 20}, {0, 30}})
        .Record(EMR_CLOSEFIGURE, {})
        .Record(EMR_STROKEANDFILLPATH, {0, 0, -1, -1});
    // Finish() rather than Handle(), because the fuzz entry takes raw bytes, just as it does for
    // the seed files.
    const std::vector<BYTE> made = bytes.Finish();
    EXPECT_EQ(emf_shapes_fuzz::Run(made), 0);
}
