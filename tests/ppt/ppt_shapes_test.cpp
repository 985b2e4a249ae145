/*
 * Checks how the PowerPoint importer turns drawing records into figures: their cells, transform,
 * geometry rows, pictures and text. Small builders compose the records, a fixture puts them on a
 * one-slide presentation, writes it to a temporary file and imports it, and the tests read the
 * figures from the first page. Most tests run a table of cases, each imported afresh into its own
 * document. Expected values are in document units, 254 to the inch, while the records use master
 * units, 576 to the inch. Malformed records and the decks of the corpus go through the same
 * importer.
 */
#include "ppt/import/ppt_importer.h"

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "ppt_fixture.h"
#include "support/test_paths.h"
#include "storage/stream/temp_file.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

using Properties = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

/// A property table: the entries, then the complex data given.
ByteVec Fopt(const Properties& properties, const ByteVec& complex = {})
{
    // Each entry takes six bytes, and the record's instance field carries their count. An id with
    // bit 0x8000 set holds a byte length as its value, and its data follows after all the entries,
    // in the order of those entries.
    ByteVec table;
    for (const auto& [id, value] : properties) {
        Put16(table, id);
        Put32(table, value);
    }
    return Record(0xF00B, static_cast<std::uint16_t>(properties.size()), 3, Cat({table, complex}));
}

// The shape record: the shape type travels in the record's instance field, the id and the flags in
// its body. The flags used below are 0x001 group, 0x004 patriarch, 0x008 deleted, 0x020 has a
// master shape, 0x040 and 0x080 flips, 0x200 has an anchor, 0x400 background and 0x800 has a shape
// type.
ByteVec Fsp(std::uint32_t id, std::uint32_t flags, std::uint16_t type = 0)
{
    return Record(0xF00A, type, 2, U32s({id, flags}));
}

/// ClientAnchor: top, left, right, bottom as 16-bit values.
ByteVec ClientAnchor(std::int16_t top, std::int16_t left, std::int16_t right, std::int16_t bottom)
{
    ByteVec body;
    for (const std::int16_t value : {top, left, right, bottom})
        Put16(body, static_cast<std::uint16_t>(value));
    return Atom(0xF010, body);
}

// ChildAnchor: left, top, right, bottom as 32-bit values in the coordinates of the group. Both the
// order and the width of the values differ from ClientAnchor, which starts with the top, so
// arguments cannot be carried over from one to the other.
ByteVec ChildAnchor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return Atom(0xF00F, U32s({static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                              static_cast<std::uint32_t>(right),
                              static_cast<std::uint32_t>(bottom)}));
}

ByteVec Shape(std::initializer_list<ByteVec> records)
{
    return Container(0xF004, records);
}

/// A complex array: nElems, nElemsAlloc, cbElem, then the elements.
ByteVec Array(std::uint16_t cbElem, const std::vector<std::uint32_t>& elements, int width)
{
    ByteVec bytes;
    // A segment is one 16-bit value, while a vertex is a pair of 32-bit ones. Three vertices
    // arrive as six values and give a count of 3, and four segments give a count of 4.
    const auto count = static_cast<std::uint32_t>(elements.size() / (width == 2 ? 1 : 2));
    Put16(bytes, count);
    Put16(bytes, count);
    Put16(bytes, cbElem);
    for (const std::uint32_t element : elements)
        width == 2 ? Put16(bytes, element) : Put32(bytes, element);
    return bytes;
}

/// Vertices in units of 576 master units (one inch, 254 document units).
ByteVec Vertices(const std::vector<std::pair<int, int>>& points)
{
    // The point (1, 2) is written as 576, 1152 and is expected back as 254, 508 when the shape has
    // no geometry space of its own.
    std::vector<std::uint32_t> values;
    for (const auto& [x, y] : points) {
        values.push_back(static_cast<std::uint32_t>(x * 576));
        values.push_back(static_cast<std::uint32_t>(y * 576));
    }
    return Array(8, values, 4);
}

// A path as 16-bit codes: the top three bits give the kind, the rest a count. 0x4000 moves to a
// vertex, 0x0002 draws two lines, 0x2002 draws two curves, 0x6001 closes the path and 0x8000 ends
// it.
ByteVec Segments(const std::vector<std::uint32_t>& segments)
{
    return Array(2, segments, 2);
}

/// A free form: its vertices and segments, then the extra entries.
ByteVec FreeFormTable(const ByteVec& vertices, const ByteVec& segments,
                      const Properties& extra = {})
{
    // The two arrays must be joined in the same order as their entries, vertices first, because
    // nothing but that order and the lengths tells them apart. The extra entries come last and
    // must be plain ones, since no data is added for them.
    Properties properties{{0x8000 | 325, static_cast<std::uint32_t>(vertices.size())},
                          {0x8000 | 326, static_cast<std::uint32_t>(segments.size())}};
    properties.insert(properties.end(), extra.begin(), extra.end());
    return Fopt(properties, Cat({vertices, segments}));
}

/// One slide holding the shapes, imported; the pictures become the picture store.
struct ImportedSlide {
    // The master shapes go to the presentation's first master, and the flags to the slide's own
    // flags field, where 1 makes the slide show the master's objects. Without blips there is
    // neither a picture store nor a pictures stream, so a plain shape is tested in a file that has
    // no pictures at all.
    explicit ImportedSlide(const ByteVec& shapes, const ByteVec& masterShapes = {},
                           const std::vector<ByteVec>& blips = {}, std::uint16_t flags = 0)
    {
        Presentation presentation;
        presentation.masters[0].shapes = masterShapes;
        presentation.slides.push_back(Page{256, 0x80000000u, flags, std::nullopt, true, 2, shapes, {}});
        ByteVec pictures;
        if (!blips.empty()) {
            ByteVec store;
            for (const ByteVec& blip : blips) {
                store = Cat({store, Fbse(static_cast<std::uint32_t>(blip.size()))});
                pictures = Cat({pictures, blip});
            }
            presentation.documentExtra =
                Container(1035, {Container(0xF000, {ContainerOf(0xF001, store)})});
        }
        path = CreateTempName("pptshapes");
        EXPECT_TRUE(WriteCompoundFile(path, presentation.Build(),
                                      blips.empty() ? std::nullopt : std::optional(pictures)));
        document.InitNewContents();
        importer = std::make_unique<CPptImporter>(&document, path);
        EXPECT_TRUE(importer->Import());
    }
    ~ImportedSlide()
    {
        // The importer goes first, before the file it read is deleted.
        importer.reset();
        fs::remove(path);
    }
    // Root, Count and Figure look at the first page only and at its top level: the children of a
    // group are not counted. Assert Count() before asking for a figure.
    CGroupFigure* Root() { return document.GetDrawing().GetPage(0)->GetRoot(); }
    std::size_t Count() { return Root()->GetChildCount(); }
    CFigure* Figure(std::size_t i = 0) { return Root()->GetChild(i); }

    std::string path;
    CSchematDoc document;
    std::unique_ptr<CPptImporter> importer;
};

// A figure's transform in document units. The pin is a place in the parent's coordinates, and
// locPin is the same point measured inside the figure's own box.
struct Box {
    double width, height, pinX, pinY, locPinX, locPinY;
};

// The ASSERT on a null figure ends only this helper, not the test that called it, so the caller
// must check the count itself before it uses the figure further.
void ExpectBox(CFigure* figure, const Box& box, const std::string& what)
{
    ASSERT_NE(figure, nullptr) << what;
    EXPECT_DOUBLE_EQ(figure->Width.GetValue(), box.width) << what;
    EXPECT_DOUBLE_EQ(figure->Height.GetValue(), box.height) << what;
    EXPECT_DOUBLE_EQ(figure->OriginX.GetValue(), box.pinX) << what;
    EXPECT_DOUBLE_EQ(figure->OriginY.GetValue(), box.pinY) << what;
    EXPECT_DOUBLE_EQ(figure->LocPinX.GetValue(), box.locPinX) << what;
    EXPECT_DOUBLE_EQ(figure->LocPinY.GetValue(), box.locPinY) << what;
}

/// (kind, X, Y) of each row of the figure's first section.
struct RowSeen {
    // The comparison is exact, doubles included, so it suits only expected values that come out
    // without rounding. The test with scaled vertices compares field by field with a tolerance
    // instead.
    int kind;
    double x, y;
    friend bool operator==(const RowSeen&, const RowSeen&) = default;
};

// A null figure or one without sections gives an empty list, so a missing shape shows up as a
// mismatch of rows and not as a crash.
std::vector<RowSeen> RowsOf(CFigure* figure)
{
    std::vector<RowSeen> rows;
    if (figure == nullptr || figure->GetGeometrySectionCount() == 0)
        return rows;
    CGeometrySection* section = figure->GetGeometrySection(0);
    for (int r = 0; r < section->GetRowCount(); ++r) {
        CGeometryRow* row = section->GetRow(r);
        rows.push_back({row->GetKind(), row->X.GetValue(), row->Y.GetValue()});
    }
    return rows;
}

// Cut after ten decimals, which leaves it about 9e-11 short of pi. That stays well inside the 1e-9
// tolerance of the rotation checks, even when taken three halves times.
constexpr double kPiShapes = 3.1415926535;

} // namespace

// A top byte of 0x08 takes the scheme index from the lowest byte, while a top byte of 0x04 is
// itself the index and the lower bytes are ignored. With 0x00 or 0xFE the value is a colour with
// red lowest, so 0x00332211 equals RGB(0x11, 0x22, 0x33). An index beyond the scheme gives black.
TEST(PptShapesTest, ColourValuesGoThroughTheSchemeOrAreRgb)
{
    ImportedSlide file({});
    CPptImporter& importer = *file.importer;
    const int scheme4 = importer.MapColor(DefaultColorScheme().GetColor(4));
    const int rgb = importer.MapColor(RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(importer.ConvertColor(0x08000004), scheme4);
    EXPECT_EQ(importer.ConvertColor(0x04ABCDEF), scheme4);
    EXPECT_EQ(importer.ConvertColor(0x00332211), rgb);
    EXPECT_EQ(importer.ConvertColor(0xFE332211), rgb);
    EXPECT_EQ(importer.ConvertColor(0x08000009), importer.MapColor(0)); // beyond the scheme
}

TEST(PptShapesTest, PropertiesBecomeCells)
{
    const std::u16string confetti = u"Мелкое конфетти";
    // The name is stored as UTF-16 with no closing zero: 15 characters make 30 bytes. The pattern
    // must be found from the length in the entry alone.
    ByteVec name;
    for (const char16_t c : confetti)
        Put16(name, c);
    // Rotation is in 16.16 fixed point, and the expected angle drops the fraction: 45.5 degrees
    // gives a quarter of pi. A negative turn comes back as its positive equal, -90 as 270 degrees.
    // Line width is in EMUs, 12700 to the point, and one point is 254 / 72 = 3.53 units, cut to 3.
    const struct {
        const char* what;
        // The order of entries matters, as they are applied one after another. Of the four arrow
        // size entries the last decides. An angle entry ahead of the shade type gives pattern 50
        // with a focus of 50, while the shade type alone gives 53. Boolean groups such as 447 and
        // 511 hold a "this bit counts" flag in the upper half and its value in the lower:
        // 0x00100000 turns the fill off, 0x00100010 turns it on.
        Properties properties;
        // The length in the entry need not match this data. One case claims 0xFFFFFFF0 bytes with
        // two present, and the fill must then stay plain, as it does for a name that is not known.
        ByteVec complex;
        std::function<void(CFigure*)> check;
    } cases[] = {
        {"rotation 90",
         {{4, 90u << 16}},
         {},
         [](CFigure* f) { EXPECT_NEAR(f->Angle.GetValue(), kPiShapes / 2, 1e-9); }},
        {"rotation -90",
         {{4, static_cast<std::uint32_t>(-90) << 16}},
         {},
         [](CFigure* f) { EXPECT_NEAR(f->Angle.GetValue(), 3 * kPiShapes / 2, 1e-9); }},
        {"rotation 45.5",
         {{4, 45u << 16 | 0x8000}},
         {},
         [](CFigure* f) { EXPECT_NEAR(f->Angle.GetValue(), kPiShapes / 4, 1e-9); }},
        {"line width one point",
         {{459, 12700}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetLineFormat().LineWidth, 3); }},
        {"last arrow size wins",
         {{466, 0}, {469, 2}, {467, 7}, {468, 1}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetLineFormat().ArrowSize, 1); }},
        {"no fLine",
         {{511, 0x00080000}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetLineFormat().LineStyle, 0); }},
        {"shade with focus",
         {{384, 7}, {396, 50}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 52); }},
        {"shade with angle and focus",
         {{395, 1}, {384, 6}, {396, 50}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 50); }},
        {"shade alone",
         {{384, 6}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 53); }},
        {"no shade with angle",
         {{384, 4}, {395, 1}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 1); }},
        {"fill off",
         {{384, 7}, {447, 0x00100000}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 0); }},
        {"fill kept on",
         {{447, 0x00100010}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 1); }},
        {"pattern name",
         {{0x8000 | 391, static_cast<std::uint32_t>(name.size())}},
         name,
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 11); }},
        {"unknown pattern name",
         {{0x8000 | 391, 4}},
         {'x', 0, 'y', 0},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 1); }},
        {"complex data past the record",
         {{0x8000 | 391, 0xFFFFFFF0}},
         {'x', 0},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().FillPattern, 1); }},
        {"shadow offset",
         {{517, 25400}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetFillFormat().ShadowPattern, 1); }},
        {"anchor middle",
         {{135, 4}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetTextBlock(0)->VerticalAlign.GetByte(), 1); }},
        {"anchor bottom baseline",
         {{135, 7}},
         {},
         [](CFigure* f) { EXPECT_EQ(f->GetTextBlock(0)->VerticalAlign.GetByte(), 2); }},
    };
    for (const auto& c : cases) {
        ImportedSlide file(Shape({Fsp(1025, 0), Fopt(c.properties, c.complex),
                                  ClientAnchor(0, 0, 576, 576)}));
        ASSERT_EQ(file.Count(), 1u) << c.what;
        c.check(file.Figure());
    }
}

// Each table is walked from 0 to one past its last value, to pin down the fallback too: dashing 11
// gives line style 1, and arrowhead 6 gives no arrow. The shapes have no anchor, which must not
// stop a figure from being made.
TEST(PptShapesTest, DashAndArrowheadTablesWhole)
{
    const std::pair<std::uint32_t, int> dashes[] = {{0, 0},  {1, 2}, {2, 8}, {3, 4},
                                                    {4, 5},  {5, 1}, {6, 7}, {7, 14},
                                                    {8, 3},  {9, 12}, {10, 13}, {11, 1}};
    for (const auto& [dashing, style] : dashes) {
        ImportedSlide file(Shape({Fsp(1025, 0), Fopt({{462, dashing}})}));
        ASSERT_EQ(file.Count(), 1u);
        EXPECT_EQ(file.Figure()->GetLineFormat().LineStyle, style) << dashing;
    }
    const std::pair<std::uint32_t, int> arrows[] = {{0, 0}, {1, 4}, {2, 3}, {3, 26},
                                                    {4, 12}, {5, 5}, {6, 0}};
    for (const auto& [head, arrow] : arrows) {
        // Both ends get the same value, so a difference between the begin and the end arrow shows
        // that they are not read through the same table.
        ImportedSlide file(Shape({Fsp(1025, 0), Fopt({{464, head}, {465, head}})}));
        ASSERT_EQ(file.Count(), 1u);
        EXPECT_EQ(file.Figure()->GetLineFormat().BeginArrow, arrow) << head;
        EXPECT_EQ(file.Figure()->GetLineFormat().EndArrow, arrow) << head;
    }
}

TEST(PptShapesTest, AnchorsBecomeTheTransform)
{
    // The expected boxes fit edges that are each divided by 2.26 and cut to whole units before
    // sizes are taken. In the first case left 1152 becomes 509 and right 2304 becomes 1019, so the
    // width is 510 and the pin 509 + 255 = 764. Converting the width directly would give 509.
    const struct {
        const char* what;
        ByteVec shape;
        // For a quarter turn the sides are swapped about the centre while still in master units.
        // The box 1000 x 500 has its centre at (500, 250), so it becomes 250 to 750 across and
        // -250 to 750 down. Cut towards zero, these are 110, 331, -110 and 331, which gives 221 x
        // 441 with the pin at (220.5, 110.5). At 30 degrees nothing is swapped.
        Box box;
    } cases[] = {
        {"client anchor",
         Shape({Fsp(1025, 0), ClientAnchor(576, 1152, 2304, 2880)}),
         {510, 1020, 764, 764, 255, 510}},
        {"turned a quarter",
         Shape({Fsp(1025, 0), Fopt({{4, 90u << 16}}), ClientAnchor(0, 0, 1000, 500)}),
         {221, 441, 220.5, 110.5, 110.5, 220.5}}, // the pin in the box's exact middle
        {"turned 30 degrees keeps the anchor",
         Shape({Fsp(1025, 0), Fopt({{4, 30u << 16}}), ClientAnchor(0, 0, 1000, 500)}),
         {442, 221, 221, 110.5, 221, 110.5}},
    };
    for (const auto& c : cases) {
        ImportedSlide file(c.shape);
        ASSERT_EQ(file.Count(), 1u) << c.what;
        ExpectBox(file.Figure(), c.box, c.what);
    }
}

TEST(PptShapesTest, GroupChildrenLieInTheGroupsCoordinates)
{
    // The top shape of the drawing, which carries both the group and the patriarch flag. It must
    // not become a figure, so the slide ends up with the one group.
    const ByteVec patriarch = Shape({Atom(0xF009, U32s({0, 0, 0, 0})), Fsp(1024, 0x005)});
    // The coordinates are multiples of 2260, which is exactly 1000 units, so no rounding hides an
    // error. The group lies from (1000, 2000) to (2000, 3000) with its pin at (1500, 2500). The
    // child has the same rectangle, but its pin is measured from the group's corner and is
    // therefore (500, 500).
    const ByteVec group = Container(
        0xF003, {Shape({Atom(0xF009, U32s({2260, 4520, 4520, 6780})), Fsp(1026, 0x201),
                        ClientAnchor(4520, 2260, 4520, 6780)}),
                 Shape({Fsp(1027, 0x200), ChildAnchor(2260, 4520, 4520, 6780)}),
                 Shape({Fsp(1028, 0x208), ChildAnchor(0, 0, 10, 10)})}); // deleted
    ImportedSlide file(Container(0xF003, {patriarch, group}));
    ASSERT_EQ(file.Count(), 1u);
    // The type is asserted before the static_cast below, which would otherwise be made on a figure
    // of another class.
    ASSERT_EQ(file.Figure()->GetType(), FigureType::Group);
    auto* made = static_cast<CGroupFigure*>(file.Figure());
    ExpectBox(made, {1000, 1000, 1500, 2500, 500, 500}, "group");
    ASSERT_EQ(made->GetChildCount(), 1u);
    ExpectBox(made->GetChild(0), {1000, 1000, 500, 500, 500, 500}, "child");
}

// Five shapes go in and only the first may come out. The flags 0x0C0 set both flips at once. The
// last shape says it has an anchor and a type but comes without an anchor record, and no figure is
// expected for it.
TEST(PptShapesTest, FlipsAndShapesWithoutFigures)
{
    ImportedSlide file(Cat({Shape({Fsp(1025, 0x0C0), ClientAnchor(0, 0, 576, 576)}),
                            Shape({Fsp(1026, 0x004)}),                 // patriarch
                            Shape({Fsp(1027, 0x001)}),                 // group without FSPGR
                            Shape({Fsp(1028, 0x020), Fopt({{769, 5}})}), // master shape missing
                            Shape({Fsp(1029, 0xA00, 1)})}));           // no library item
    ASSERT_EQ(file.Count(), 1u);
    EXPECT_EQ(file.Figure()->FlipX.GetValue(), 1);
    EXPECT_EQ(file.Figure()->FlipY.GetValue(), 1);
}

TEST(PptShapesTest, FreeFormsBuildRowsFromVerticesAndSegments)
{
    using K = RowKind;
    // Vertices convert by 254 / 576 exactly, unlike anchors, so the rows can be compared without a
    // tolerance.
    const double u = 254; // one inch of vertices
    const struct {
        // A curve takes three vertices: two control points and its end. Two curves after a move
        // use 1 + 2 x 3 = 7, and only the ends appear as row positions. A count larger than the
        // vertices left is cut short: 0x00FF asks for 255 lines where one vertex remains, and
        // gives one row. Closing and ending a path add no rows.
        const char* what;
        ByteVec table;
        // Two curves share a spline when the control points around the joint mirror each other. At
        // the joint (3, 1) with (2, 1) coming in, the mirror image is (4, 1). When the next
        // control point is that, one knot serves both curves; when it is (4, 2), a new SplineStart
        // is needed at the joint.
        std::vector<RowSeen> rows;
        // The section is expected to be filled in every case, including those where the path is
        // never closed.
        BYTE filled;
    } cases[] = {
        {"lines closed",
         FreeFormTable(Vertices({{0, 0}, {1, 0}, {1, 1}}),
                       Segments({0x4000, 0x0002, 0x6001, 0x8000})),
         {{K::Start, 0, 0}, {K::LineTo, u, 0}, {K::LineTo, u, u}}, 1},
        {"counts beyond the vertices stop at the last",
         FreeFormTable(Vertices({{0, 0}, {1, 0}}), Segments({0x4000, 0x00FF, 0x2FFF})),
         {{K::Start, 0, 0}, {K::LineTo, u, 0}}, 1},
        {"plain curves",
         FreeFormTable(Vertices({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 0}, {6, 0}}),
                       Segments({0x4000, 0x2002, 0x8000})),
         {{K::Start, 0, 0}, {K::SplineStart, 0, 0}, {K::SplineKnot, 3 * u, u},
          {K::SplineStart, 3 * u, u}, {K::SplineKnot, 6 * u, 0}}, 1},
        {"mirrored curves",
         FreeFormTable(Vertices({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}}),
                       Segments({0x4000, 0x2002, 0x8000})),
         {{K::Start, 0, 0}, {K::SplineStart, 0, 0}, {K::SplineKnot, 3 * u, u},
          {K::SplineKnot, 6 * u, 0}}, 1},
        {"a leading curve starts at its first vertex",
         FreeFormTable(Vertices({{1, 1}, {2, 1}, {3, 2}, {4, 2}}), Segments({0x2001})),
         {{K::Start, u, u}, {K::SplineStart, u, u}, {K::SplineKnot, 4 * u, 2 * u}}, 1},
    };
    for (const auto& c : cases) {
        ImportedSlide file(Shape({Fsp(1025, 0), c.table, ClientAnchor(0, 0, 576, 576)}));
        ASSERT_EQ(file.Count(), 1u) << c.what;
        EXPECT_EQ(RowsOf(file.Figure()), c.rows) << c.what;
        ASSERT_EQ(file.Figure()->GetGeometrySectionCount(), 1) << c.what;
        EXPECT_EQ(file.Figure()->GetGeometrySection(0)->m_Filled.GetByte(), c.filled) << c.what;
    }
    // The mirrored knot carries the next curve's first control point out.
    ImportedSlide mirrored(Shape({Fsp(1025, 0), cases[3].table}));
    // Row 2 is the knot because the Start and SplineStart rows come before it, as the comparison
    // above has shown for the same table. A holds the x of the first curve's second control point
    // (2, 1), and C and D hold the outgoing point (4, 1).
    auto* knot = static_cast<CSplineKnotRow*>(
        mirrored.Figure()->GetGeometrySection(0)->GetRow(2));
    EXPECT_DOUBLE_EQ(knot->A.GetValue(), 2 * u);
    EXPECT_DOUBLE_EQ(knot->C.GetValue(), 4 * u);
    EXPECT_DOUBLE_EQ(knot->D.GetValue(), u);
}

// Entries 320 to 323 give the left, top, right and bottom of the space the vertices are written
// in. That space is stretched over the anchor's box: 6000 of 6000 across a width of 600 gives x =
// 600. The tables list these entries after the vertices and segments, so the rows cannot be
// settled until the whole table has been read.
TEST(PptShapesTest, FreeFormVerticesInAGeometrySpaceOfTheirOwnFillTheBox)
{
    using K = RowKind;
    // Vertices as given, not in inches.
    const auto raw = [](const std::vector<std::pair<int, int>>& points) {
        std::vector<std::uint32_t> values;
        for (const auto& [x, y] : points) {
            values.push_back(static_cast<std::uint32_t>(x));
            values.push_back(static_cast<std::uint32_t>(y));
        }
        return Array(8, values, 4);
    };
    const ByteVec segments = Segments({0x4000, 0x0002, 0x6001, 0x8000});
    // All the stretched cases must give these same rows, since they describe one outline in
    // different spaces. For the space that starts at (1000, 2000), the vertex (7000, 7000) becomes
    // (7000 - 1000) / 6000 x 600 = 600 and (7000 - 2000) / 5000 x 500 = 500.
    const std::vector<RowSeen> box = {{K::Start, 0, 0}, {K::LineTo, 600, 0}, {K::LineTo, 600, 500}};
    const struct {
        const char* what;
        ByteVec table;
        // In the last case left and right are both 6000, a space of no width that cannot be
        // divided by. The vertices are then taken as master units, so 576 gives 254 as if no space
        // had been named.
        std::vector<RowSeen> rows;
    } cases[] = {
        {"geometry space from the origin (0.01 mm, as other programs write it)",
         FreeFormTable(raw({{0, 0}, {6000, 0}, {6000, 5000}}), segments,
                       {{322, 6000}, {323, 5000}}),
         box},
        {"geometry space from elsewhere",
         FreeFormTable(raw({{1000, 2000}, {7000, 2000}, {7000, 7000}}), segments,
                       {{320, 1000}, {321, 2000}, {322, 7000}, {323, 7000}}),
         box},
        {"only the right given: the bottom is the default 21600",
         FreeFormTable(raw({{0, 0}, {6000, 0}, {6000, 21600}}), segments, {{322, 6000}}),
         box},
        {"no geometry space: vertices in master units whatever the box",
         FreeFormTable(raw({{0, 0}, {576, 0}, {576, 576}}), segments),
         {{K::Start, 0, 0}, {K::LineTo, 254, 0}, {K::LineTo, 254, 254}}},
        {"an empty geometry space is passed over",
         FreeFormTable(raw({{0, 0}, {576, 0}, {576, 576}}), segments,
                       {{320, 6000}, {322, 6000}, {323, 5000}}),
         {{K::Start, 0, 0}, {K::LineTo, 254, 0}, {K::LineTo, 254, 254}}},
    };
    for (const auto& c : cases) {
        // A box of 600 x 500 units (1356 x 1130 master units).
        ImportedSlide file(Shape({Fsp(1025, 0xA00), c.table, ClientAnchor(0, 0, 1356, 1130)}));
        ASSERT_EQ(file.Count(), 1u) << c.what;
        const std::vector<RowSeen> rows = RowsOf(file.Figure());
        // The sizes must agree before the loop, which indexes both lists by the length of the
        // first.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].kind, c.rows[i].kind) << c.what << ", row " << i;
            // Scaling can leave rounding errors in the last digits, hence a tolerance here and not
            // the exact comparison of RowSeen.
            EXPECT_NEAR(rows[i].x, c.rows[i].x, 1e-9) << c.what << ", row " << i;
            EXPECT_NEAR(rows[i].y, c.rows[i].y, 1e-9) << c.what << ", row " << i;
        }
    }
}

TEST(PptShapesTest, VerticesWithoutSegmentsMakeNoSectionAndTheNextEntryApplies)
{
    // The vertices' data lies behind both entries, so the line width entry directly follows the
    // one for the vertices. It must still be read and applied although the vertices came to
    // nothing.
    const ByteVec vertices = Vertices({{0, 0}, {1, 0}});
    ImportedSlide file(Shape({Fsp(1025, 0),
                              Fopt({{0x8000 | 325, static_cast<std::uint32_t>(vertices.size())},
                                    {459, 12700}},
                                   vertices)}));
    ASSERT_EQ(file.Count(), 1u);
    EXPECT_EQ(file.Figure()->GetGeometrySectionCount(), 0);
    EXPECT_EQ(file.Figure()->GetLineFormat().LineWidth, 3);
}

TEST(PptShapesTest, PictureFramesAndPictureFillsBecomePictures)
{
    // The bodies are zeros and cannot be decoded, so the kind of figure has to come from the
    // record type of the blip and not from a successful load.
    const ByteVec wmf = Record(0xF01B, 0x217, 0, ByteVec(60, 0));
    const ByteVec jpeg = Record(0xF01D, 0x46A, 0, ByteVec(40, 0));
    const struct {
        const char* what;
        // Ids with bit 0x4000 set refer to a blip by its number in the store, counted from 1.
        // Number 9 does not exist, and the frame is then still a picture figure, only an empty
        // one. For a filled rectangle the order decides: the fill type 3 must come before its
        // blip, and in the reverse order no figure is made.
        ByteVec shape;
        FigureType type; // None: no figure
    } cases[] = {
        {"frame of a WMF", Shape({Fsp(1025, 0x800, 75), Fopt({{0x4000 | 260, 1}})}),
         FigureType::Metafile},
        {"frame of a JPEG", Shape({Fsp(1025, 0x800, 75), Fopt({{0x4000 | 260, 2}})}),
         FigureType::Picture},
        {"frame of no picture", Shape({Fsp(1025, 0x800, 75), Fopt({{0x4000 | 260, 9}})}),
         FigureType::Picture},
        {"rectangle filled by a picture",
         Shape({Fsp(1025, 0x800, 1), Fopt({{384, 3}, {0x4000 | 390, 2}})}), FigureType::Picture},
        {"rectangle whose blip comes first",
         Shape({Fsp(1025, 0x800, 1), Fopt({{0x4000 | 390, 2}, {384, 3}})}), FigureType::None},
    };
    for (const auto& c : cases) {
        ImportedSlide file(c.shape, {}, {wmf, jpeg});
        if (c.type == FigureType::None) {
            EXPECT_EQ(file.Count(), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(file.Count(), 1u) << c.what;
        EXPECT_EQ(file.Figure()->GetType(), c.type) << c.what;
        // No case sets a line, so this is the style an imported picture has by default.
        EXPECT_EQ(file.Figure()->GetLineFormat().LineStyle, 1) << c.what;
    }
}

// The slide lists its background shape second, marked by flag 0x400. The expected order is the
// master's three figures at 0 to 2, the background picture at 3 and the slide's own shape at 4, so
// the place of the background does not follow its place in the file.
TEST(PptShapesTest, BackgroundPictureGoesBehindTheMastersFigures)
{
    const ByteVec jpeg = Record(0xF01D, 0x46A, 0, ByteVec(40, 0));
    const ByteVec masterShapes =
        Cat({Shape({Fsp(2001, 0), ClientAnchor(0, 0, 10, 10)}),
             Shape({Fsp(2002, 0), ClientAnchor(0, 0, 20, 20)}),
             Shape({Fsp(2003, 0), ClientAnchor(0, 0, 30, 30)})});
    ImportedSlide file(Cat({Shape({Fsp(1025, 0), ClientAnchor(0, 0, 40, 40)}),
                            Shape({Fsp(1026, 0xC00, 75), Fopt({{0x4000 | 260, 1}})})}),
                       masterShapes, {jpeg}, 1); // the slide follows the master's objects
    ASSERT_EQ(file.Count(), 5u);
    EXPECT_EQ(file.Figure(3)->GetType(), FigureType::Picture);
    // The background covers the page.
    EXPECT_DOUBLE_EQ(file.Figure(3)->Width.GetValue(), file.document.GetDrawing().GetPageWidth());
    EXPECT_EQ(file.Figure(4)->GetType(), FigureType::Geometry);
}

// A master shape with a placeholder atom is kept as a source for the slides and not drawn on the
// master page, which therefore stays empty. The slide's shape names it through entry 769 and takes
// over its line width of 12700 EMUs, giving 3 units, but lies where its own anchor says and not in
// the master's box.
TEST(PptShapesTest, MasterPlaceholdersServeTheSlidesShapes)
{
    const ByteVec placeholder = Container(0xF011, {Atom(3011, U32s({0, 0}))});
    const ByteVec masterShapes = Shape({Fsp(3001, 0), Fopt({{459, 12700}}),
                                        ClientAnchor(0, 0, 576, 576), placeholder});
    ImportedSlide file(Shape({Fsp(1025, 0x020), Fopt({{769, 3001}}),
                              ClientAnchor(576, 1152, 2304, 2880)}),
                       masterShapes);
    EXPECT_EQ(file.importer->GetMasterShapes().size(), 1u);
    EXPECT_EQ(file.importer->GetMainMasterPage()->GetRoot()->GetChildCount(), 0u);
    ASSERT_EQ(file.Count(), 1u);
    EXPECT_EQ(file.Figure()->GetLineFormat().LineWidth, 3);
    ExpectBox(file.Figure(), {510, 1020, 764, 764, 255, 510}, "placed clone");
}

TEST(PptShapesTest, CorpusSlidesProduceFigures)
{
    const fs::path folder = fs::path(SCHEMOGRAPH_CORPUS) / "ppt";
    ASSERT_TRUE(fs::is_directory(folder));
    // Counts decks and not figures. A deck that the importer refuses is passed over, so this test
    // notices a loss of shapes across the corpus but does not tell which deck caused it.
    int decksWithFigures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".ppt")
            continue;
        CSchematDoc document;
        document.InitNewContents();
        CPptImporter importer(&document, entry.path().string());
        if (!importer.Import())
            continue;
        std::size_t figures = 0;
        CDrawing& drawing = document.GetDrawing();
        for (int p = 0; p < drawing.GetPageCount(); ++p)
            figures += drawing.GetPage(p)->GetRoot()->GetChildCount();
        decksWithFigures += figures > 0;
    }
    // Free forms, pictures and plain shapes (seven decks when this was written).
    EXPECT_GE(decksWithFigures, 6);
}

// Atom 4000 holds UTF-16 text and atom 4008 one byte for each character. Paragraph ends turn from
// \r into \n, and a character that code page 1252 lacks becomes a question mark, so U+0436 is lost
// while U+00E9 is kept as 0xE9. The atom that claims 0x7FFFFFF0 bytes must give no text at all,
// not the one character it holds.
TEST(PptShapesTest, TextAtomsBecomeTheShapesText)
{
    const auto chars = [](const std::u16string& text) {
        ByteVec body;
        for (const char16_t c : text)
            Put16(body, c);
        return Atom(4000, body);
    };
    const auto bytes = [](const std::string& text) {
        return Atom(4008, ByteVec(text.begin(), text.end()));
    };
    const struct {
        const char* what;
        ByteVec atoms;
        std::string text;
    } cases[] = {
        {"two lines of characters", chars(u"ABCDEFGH\rIJKLMNOP"), "ABCDEFGH\nIJKLMNOP"},
        {"bytes", bytes("one\rtwo\rthree"), "one\ntwo\nthree"},
        {"outside code page 1252", chars(u"a\u0436b\u00e9"), "a?b\xe9"},
        {"bytes up to a zero", bytes(std::string("ab\0cd", 5)), "ab"},
        {"an atom past its box", Record(4000, 0, 0, {'a', 0}, 0x7FFFFFF0), ""},
    };
    for (const auto& c : cases) {
        const ByteVec textbox = ContainerOf(0xF00D, Cat({Atom(3999, U32s({1})), c.atoms}));
        ImportedSlide file(Shape({Fsp(1025, 0), ClientAnchor(0, 0, 576, 576), textbox}));
        ASSERT_EQ(file.Count(), 1u) << c.what;
        CTextBlock* block = file.Figure()->GetTextBlock(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetText(), c.text) << c.what;
        if (!c.text.empty()) {
            // One character run and one paragraph run cover the whole text, line breaks included:
            // two lines of 8 characters end at 17. With empty text the runs are not looked at.
            EXPECT_EQ(block->GetCharRun(0)->End, static_cast<int>(c.text.size())) << c.what;
            EXPECT_EQ(block->GetParaRun(0)->End, static_cast<int>(c.text.size())) << c.what;
        }
    }
    // A picture keeps no text.
    ImportedSlide picture(Shape({Fsp(1025, 0x800, 75), ContainerOf(0xF00D, chars(u"x"))}));
    // The frame becomes a figure although it refers to no blip, and its text box is dropped: there
    // is no text block, not merely an empty one.
    ASSERT_EQ(picture.Count(), 1u);
    EXPECT_EQ(picture.Figure()->GetTextBlock(0), nullptr);
}

TEST(PptShapesTest, HostileShapeRecordsEndCleanly)
{
    // Both arrays claim 65535 elements. The first holds a single vertex, and the second holds two
    // segments, the last asking for 255 lines. Reading must be bounded by the bytes present and
    // not by the counts.
    ByteVec claimedVertices;
    Put16(claimedVertices, 0xFFFF);
    Put16(claimedVertices, 0xFFFF);
    Put16(claimedVertices, 8);
    Put32(claimedVertices, 576);
    Put32(claimedVertices, 576);
    ByteVec claimedSegments;
    Put16(claimedSegments, 0xFFFF);
    Put16(claimedSegments, 0xFFFF);
    Put16(claimedSegments, 2);
    Put16(claimedSegments, 0x4000);
    Put16(claimedSegments, 0x00FF);
    const struct {
        const char* what;
        ByteVec shape;
        // A shape whose own record is too short is dropped, and so is a group whose coordinate
        // record is. Damaged properties or anchors cost only themselves, and the figure stays. The
        // widest anchor spans 65535 units, more than 16 bits with a sign can hold, and is given a
        // quarter turn so that its sides are also swapped about the centre.
        std::size_t figures;
    } cases[] = {
        {"table claiming 4095 entries", Shape({Fsp(1025, 0), Record(0xF00B, 4095, 3, {1, 0})}), 1},
        {"counts beyond their arrays", Shape({Fsp(1025, 0), FreeFormTable(claimedVertices,
                                                                            claimedSegments)}), 1},
        {"complex lengths beyond the table",
         Shape({Fsp(1025, 0), Fopt({{0x8000 | 325, 0xFFFFFFFF}, {0x8000 | 326, 0xFFFFFFFF}})}), 1},
        {"short FSP", Shape({Record(0xF00A, 0, 2, {1, 2, 3, 4})}), 0},
        {"short anchors", Shape({Fsp(1025, 0), Atom(0xF010, {1, 2}), Atom(0xF00F, {1, 2, 3})}), 1},
        {"short FSPGR of a group", Shape({Atom(0xF009, {1}), Fsp(1025, 0x001)}), 0},
        {"anchor at the extremes",
         Shape({Fsp(1025, 0), Fopt({{4, 90u << 16}}), ClientAnchor(-32768, -32768, 32767, 32767)}),
         1},
    };
    for (const auto& c : cases) {
        // The fixture itself expects the import to succeed, so each case must leave a usable
        // document as well as the right number of figures.
        ImportedSlide file(c.shape);
        EXPECT_EQ(file.Count(), c.figures) << c.what;
    }
}
