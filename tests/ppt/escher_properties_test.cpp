/*
 * Checks the bytes that property lists and connector rules write, and the property values derived
 * from fill, line, shadow and geometry data. Many tests fill a CEscherPropertyList, send it
 * through WriteTable and compare the parsed entries and the data behind them; PropertiesOf reduces
 * that to a map where order does not matter. FigureWithSections supplies the figures for the
 * geometry tests. Each test builds its own lists and streams, so none depends on another having
 * run.
 */
#include "core/fill_patterns.h"
#include "core/format_groups.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "ppt/export/escher_blip_store.h"
#include "ppt/export/escher_properties.h"
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <vector>

using namespace ppt_test;

namespace {

/// The table's (id word, value) pairs in the written order, and the complex data after them.
struct WrittenTable {
    // The id word keeps its flag bits: 0x4000 when the property was added with TRUE, 0x8000 when
    // complex data belongs to it. Property 0x0104 with both appears here as 0xC104.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> entries;
    // The data blocks run together in entry order with no separators, so a test has to know their
    // lengths to cut them apart.
    std::vector<std::uint8_t> complex;
};

WrittenTable WriteTable(const CEscherPropertyList& list)
{
    CMemoryStream stream(0, 1024);
    list.Write(stream, 3);
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    WrittenTable table;
    // The first word packs the version into its low 4 bits and the entry count into the 12 above.
    // For 73 entries it is 73 << 4 | 3 = 0x0493, and the shift gives 73 back.
    const std::size_t count = U16At(bytes, 0) >> 4;
    EXPECT_EQ(U16At(bytes, 0) & 0xF, 3);
    EXPECT_EQ(U16At(bytes, 2), 0xF00B);
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    for (std::size_t i = 0; i < count; ++i)
        table.entries.emplace_back(U16At(bytes, 8 + 6 * i), U32At(bytes, 10 + 6 * i));
    table.complex.assign(bytes.begin() + 8 + 6 * static_cast<std::ptrdiff_t>(count), bytes.end());
    return table;
}

/// The properties by id (low 14 bits), flags kept in the id word.
std::map<std::uint16_t, std::uint32_t> PropertiesOf(const CEscherPropertyList& list)
{
    // Keys are whole id words, so a flagged property is found under 0x4186, not 0x0186. The map
    // loses the written order and would fold a repeated id into one key; tests of order or entry
    // count read WriteTable instead.
    std::map<std::uint16_t, std::uint32_t> properties;
    for (const auto& [id, value] : WriteTable(list).entries)
        properties[id] = value;
    return properties;
}

} // namespace

// The middle call attaches three complex bytes and the last is simple again, so the body has to
// shrink back to one bare entry of 6 bytes. If the data stayed behind, the length would be 9 and
// the id word 0x8181.
TEST(EscherPropertyListTest, SettingAnIdTwiceKeepsOneEntryWithTheSecondValue)
{
    CEscherPropertyList list;
    list.AddSimple(0x0181, 1);
    list.AddProperty(0x0181, FALSE, 2, {1, 2, 3});
    list.AddSimple(0x0181, 3);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetBodyLength(), 6u);
    std::uint32_t value = 0;
    EXPECT_TRUE(list.Find(0x0181, &value));
    EXPECT_EQ(value, 3u);
    EXPECT_FALSE(list.Find(0x0182, &value));
    const WrittenTable table = WriteTable(list);
    EXPECT_EQ(table.entries, (decltype(table.entries){{0x0181, 3}}));
    EXPECT_TRUE(table.complex.empty());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(WriteTable(list).entries.empty());
}

// Sorting goes by the plain id, not the flagged word: 0xC104 stands before 0x8181, and both before
// 0x0300. The complex blocks follow the same order, so CDE of 0x0104 precedes AB of 0x0181
// although it was added later.
TEST(EscherPropertyListTest, TableIsWrittenSortedWithComplexDataAfter)
{
    CEscherPropertyList list;
    list.AddProperty(0x0181, FALSE, 2, {'A', 'B'});
    list.AddSimple(0x007F, 7);
    list.AddProperty(0x0104, TRUE, 3, {'C', 'D', 'E'});
    for (int i = 0; i < 70; ++i) // beyond the first 64 entries
        list.AddSimple(static_cast<std::uint16_t>(0x0300 + i), static_cast<std::uint32_t>(i));
    const WrittenTable table = WriteTable(list);
    ASSERT_EQ(table.entries.size(), 73u);
    EXPECT_EQ(table.entries[0], (std::pair<std::uint16_t, std::uint32_t>{0x007F, 7}));
    EXPECT_EQ(table.entries[1], (std::pair<std::uint16_t, std::uint32_t>{0xC104, 3}));
    EXPECT_EQ(table.entries[2], (std::pair<std::uint16_t, std::uint32_t>{0x8181, 2}));
    EXPECT_EQ(table.entries[72].first, 0x0345);
    EXPECT_EQ(table.complex, (std::vector<std::uint8_t>{'C', 'D', 'E', 'A', 'B'}));
    EXPECT_EQ(list.GetBodyLength(), 73u * 6 + 5);
}

// The expected bytes are built without WriteTable, from a std::map whose ascending keys give the
// sorted order. Counts 63, 64 and 65 lie around the change from block to field writing, so that
// limit and these counts belong together.
TEST(EscherPropertyListTest, TablesOfEverySizeMatchTheirFieldsWrittenOneByOne)
{
    // Lists of 1 to 64 entries go out in one block, longer ones field by field: both must give
    // the bytes of the header, the entries by id and the complex data in that order.
    for (const int count : {1, 2, 17, 63, 64, 65}) {
        CEscherPropertyList list;
        std::map<std::uint16_t, std::pair<std::uint32_t, std::vector<std::uint8_t>>> expected;
        for (int i = count - 1; i >= 0; --i) { // added from the highest id down
            const auto id = static_cast<std::uint16_t>(0x0100 + 3 * i);
            // The four bytes differ, so a wrong byte order shows up: i = 0 gives 0x01020304, i = 1
            // gives 0x02040608. The value need not match the data length, as Write puts out what
            // the caller passed.
            const auto value = static_cast<std::uint32_t>(0x01020304u * (i + 1));
            std::vector<std::uint8_t> complex;
            // Every fifth entry carries data of varying length: one byte for i = 0, six for i = 5,
            // four for i = 10. Larger tables thus mix blocks of different sizes with simple
            // entries.
            if (i % 5 == 0)
                complex.assign(static_cast<std::size_t>(i % 7 + 1), static_cast<std::uint8_t>(i));
            list.AddProperty(id, FALSE, value, complex);
            expected[id] = {value, complex};
        }
        std::vector<std::uint8_t> reference;
        CMemoryStream fields(0, 1024);
        fields.WriteUInt16(static_cast<std::uint16_t>(count << 4 | 3));
        fields.WriteUInt16(0xF00B);
        fields.WriteUInt32(list.GetBodyLength());
        for (const auto& [id, entry] : expected) {
            fields.WriteUInt16(static_cast<std::uint16_t>(entry.second.empty() ? id : id | 0x8000));
            fields.WriteUInt32(entry.first);
        }
        for (const auto& [id, entry] : expected)
            if (!entry.second.empty())
                fields.Write(entry.second.data(), static_cast<std::uint32_t>(entry.second.size()));
        CMemoryStream written(0, 1024);
        list.Write(written, 3);
        EXPECT_EQ(StreamBytes(written), StreamBytes(fields)) << count << " entries";
    }
    // A byte-swapped stream gets every number big-endian.
    CEscherPropertyList list;
    // One simple entry gives 1 << 4 | 3 = 0x0013, type 0xF00B and length 6. Each field is turned
    // on its own, so the order of the fields stays the same.
    list.AddSimple(0x0181, 0x00112233);
    CMemoryStream swapped(0, 64);
    swapped.SetByteSwap(TRUE);
    list.Write(swapped, 3);
    EXPECT_EQ(StreamBytes(swapped),
              (std::vector<std::uint8_t>{0x00, 0x13, 0xF0, 0x0B, 0, 0, 0, 6, 0x01, 0x81, 0x00,
                                         0x11, 0x22, 0x33}));
}

// Angles come in hundredths of a degree and go out as 16.16 fixed point. The fraction is dropped,
// so 4550 gives 45, and a negative angle is brought into the full circle, so -9000 gives 360 - 90
// = 270.
TEST(EscherPropertyListTest, RotationIsWholeDegreesInFixedPoint)
{
    const struct {
        LONG angle;
        std::uint32_t value; // 0: no property
    } cases[] = {
        {4550, 45u << 16}, {-9000, 270u << 16}, {100, 1u << 16}, {0, 0}, {9000, 90u << 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        CEscherPropertyList list;
        list.AddRotation(c.angle);
        // Starting from 0 lets one comparison serve the angle without a property too, where Find
        // returns FALSE and must not leave another number here.
        std::uint32_t value = 0;
        EXPECT_EQ(list.Find(0x0004, &value), c.value != 0 ? TRUE : FALSE);
        EXPECT_EQ(value, c.value);
    }
}

TEST(EscherPropertyListTest, FillPatternsGiveTheirFillProperties)
{
    using Properties = std::map<std::uint16_t, std::uint32_t>;
    // Each case expects these three. 0x0181 takes the foreground color and 0x0183 the background,
    // from indices 1 and 2 of the color table below.
    const Properties base = {{0x0087, 1}, {0x0181, 0x332211}, {0x0183, 0x665544}};
    // The second member lists only what a pattern adds to the base. Pattern 54, one past the 50 to
    // 53 group, falls back to the same result as pattern 1, and so does 45.
    const struct {
        int pattern;
        Properties more;
    } cases[] = {
        {0, {{0x01BF, 0x00100000}}},
        {1, {}},
        {50, {{0x0180, 7}, {0x018B, 0xFFA60000}, {0x018C, 100}}},
        {51, {{0x0180, 7}, {0x018B, 0xFFA60000}}},
        {52, {{0x0180, 7}, {0x018C, 100}}},
        {53, {{0x0180, 7}}},
        {45, {}}, // no table row: a solid fill
        {54, {}},
    };
    const std::vector<COLORREF> colors = {0xFF000000, 0x00332211, 0x00665544};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        FillFormat fill;
        fill.FillForegnd.SetValue(1);
        fill.FillBackgnd = 2;
        fill.FillPattern = c.pattern;
        CEscherPropertyList list;
        list.AddFillProperties(fill, colors, TRUE);
        Properties expected = base;
        expected.insert(c.more.begin(), c.more.end());
        EXPECT_EQ(PropertiesOf(list), expected);
    }
}

TEST(EscherPropertyListTest, TablePatternBecomesAPatternBlip)
{
    // A table pattern is written as a picture, so the list needs a store and a picture stream.
    // AddFillProperties puts the blip into both and refers to it by its number, 1, in 0x4186.
    CEscherBlipStore store(2);
    CMemoryStream pictures(0, 1024);
    CEscherPropertyList list(&store, &pictures, CLongRect(0, 0, 10, 10));
    FillFormat fill;
    fill.FillForegnd.SetValue(9); // outside the table: white
    fill.FillPattern = 7;
    list.AddFillProperties(fill, {}, FALSE);
    const std::map<std::uint16_t, std::uint32_t> expected = {
        {0x0087, 1}, {0x0180, 1}, {0x0181, 0xFFFFFF},   {0x0183, 0},
        {0x4186, 1}, {0x01BD, 0}, {0x01BF, 0x00100000},
    };
    EXPECT_EQ(PropertiesOf(list), expected);
    ASSERT_EQ(store.GetCount(), 1);
    // The DIB's rows are the pattern's, from the last to the first.
    const std::vector<std::uint8_t> bytes = StreamBytes(pictures);
    // The sum is 8 for the record header, 17 ahead of the DIB, 40 for the DIB header, 8 for two
    // palette colors and 8 rows of 4 bytes. DIB rows are padded to 4 bytes, which is why each is
    // read as 32 bits below.
    ASSERT_EQ(bytes.size(), 8u + 17 + 40 + 8 + 32);
    const auto& rows = FillPatternTable[7 - kFirstTablePattern];
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(U32At(bytes, 8 + 17 + 48 + 4 * i), rows[7 - i]) << i;
}

// Three tables are walked separately: arrow number to head, arrow size to the size properties, and
// line style to dash. Each round uses a new list, so a property that should be absent cannot be
// left over from the round before.
TEST(EscherPropertyListTest, LinePropertiesFollowTheArrowSizeAndDashTables)
{
    const std::vector<COLORREF> colors = {0x00102030};
    struct ArrowCase {
        int arrow;
        std::uint32_t head; // 0: no property
    };
    const ArrowCase arrows[] = {
        {1, 2},  {3, 2},  {7, 2},  {16, 2}, {20, 2}, {2, 1},  {4, 1},  {5, 1},  {6, 1},
        {8, 1},  {17, 1}, {12, 4}, {13, 4}, {26, 3}, {27, 3}, {9, 0},  {10, 0}, {11, 0},
        {14, 0}, {15, 0}, {18, 0}, {19, 0}, {21, 0}, {25, 0}, {28, 0}, {45, 0},
    };
    for (const ArrowCase& c : arrows) {
        SCOPED_TRACE(c.arrow);
        LineFormat line;
        line.EndArrow = c.arrow;
        line.BeginArrow = c.arrow;
        CEscherPropertyList list;
        list.AddLineProperties(line, colors, TRUE);
        const auto properties = PropertiesOf(list);
        EXPECT_EQ(properties.count(0x01D0), c.head != 0 ? 1u : 0u);
        EXPECT_EQ(properties.count(0x01D1), c.head != 0 ? 1u : 0u);
        if (c.head != 0) {
            EXPECT_EQ(properties.at(0x01D0), c.head);
            EXPECT_EQ(properties.at(0x01D1), c.head);
        }
        // Each half carries 0x10 on top of the 0x0008 expected without arrows. This holds for the
        // rows with head 0 as well: the bit follows the arrow number being set, not the table
        // having a head for it.
        EXPECT_EQ(properties.at(0x01FF), 0x00180018u);
        EXPECT_EQ(properties.at(0x01C0), 0x102030u);
        EXPECT_EQ(properties.at(0x01C2), 0x102030u ^ 0xFFFFFF);
    }
    const struct {
        int size;
        int value; // -1: none of the four
    } sizes[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, -1}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        LineFormat line;
        line.ArrowSize = c.size;
        CEscherPropertyList list;
        list.AddLineProperties(line, colors, TRUE);
        const auto properties = PropertiesOf(list);
        // All four ids take the same number, so size 2 gives 1 in each of them. The count is
        // asserted first because at() throws on a missing key.
        for (std::uint16_t id = 0x01D2; id <= 0x01D5; ++id) {
            ASSERT_EQ(properties.count(id), c.value < 0 ? 0u : 1u);
            if (c.value >= 0) {
                EXPECT_EQ(properties.at(id), static_cast<std::uint32_t>(c.value));
            }
        }
        EXPECT_EQ(properties.at(0x01FF), 0x00080008u); // no arrow at either end
    }
    // Indexed by style, so slot 0 only fills the place of the style this loop skips. A 0 means no
    // dash property: style 1 has none, style 2 gives 1 and style 9 gives 10.
    const std::uint32_t dashes[] = {0, 0, 1, 3, 4, 5, 8, 1, 2, 10, 2, 1, 2, 4, 7, 5, 9, 0, 0};
    for (int style = 1; style <= 18; ++style) {
        SCOPED_TRACE(style);
        LineFormat line;
        line.LineStyle = style;
        line.LineWidth = 3;
        CEscherPropertyList list;
        list.AddLineProperties(line, colors, FALSE);
        const auto properties = PropertiesOf(list);
        EXPECT_EQ(properties.count(0x01CE), dashes[style] != 0 ? 1u : 0u);
        if (dashes[style] != 0) {
            EXPECT_EQ(properties.at(0x01CE), dashes[style]);
        }
        EXPECT_EQ(properties.at(0x01CB), 3u * 3600);
        EXPECT_EQ(properties.count(0x01D2), 0u); // a closed path has no arrows
    }
    // Style 0 turns the line off and wins over the arrow: although EndArrow is set and the path is
    // open, 0x01FF gets no 0x10 in either half.
    LineFormat none;
    none.LineStyle = 0;
    none.EndArrow = 1;
    CEscherPropertyList list;
    list.AddLineProperties(none, colors, TRUE);
    const auto properties = PropertiesOf(list);
    EXPECT_EQ(properties.at(0x01FF), 0x00090000u);
    EXPECT_EQ(properties.count(0x01CE), 0u);
    EXPECT_EQ(properties.count(0x01CB), 0u);
    EXPECT_EQ(properties.at(0x017F), 0x1001u);
}

// A shadow color alone writes nothing. Once ShadowPattern is 1, the same call gives the color from
// the table and three more properties.
TEST(EscherPropertyListTest, ShadowOnlyWithAShadowPattern)
{
    FillFormat fill;
    fill.ShadowForegnd = 0;
    CEscherPropertyList none;
    none.AddShadowProperties(fill, {});
    EXPECT_EQ(none.GetCount(), 0);
    fill.ShadowPattern = 1;
    CEscherPropertyList list;
    list.AddShadowProperties(fill, std::vector<COLORREF>{0x00ABCDEF});
    const std::map<std::uint16_t, std::uint32_t> expected = {
        {0x0201, 0xABCDEF}, {0x0205, 76200}, {0x0206, 76200}, {0x023F, 0x00020002}};
    EXPECT_EQ(PropertiesOf(list), expected);
}

namespace {

/// A geometry figure at the page origin whose sections run through the page points.
std::unique_ptr<CGeometryFigure>
FigureWithSections(std::initializer_list<std::vector<CDPoint>> sections, double degrees)
{
    // The first point of a section goes to its start row and all the others to a single path row,
    // so three points still make two rows. Each section needs at least one point, since front() is
    // undefined on an empty vector.
    auto figure = std::make_unique<CGeometryFigure>();
    figure->DeleteSections();
    for (const auto& points : sections) {
        auto section = std::make_unique<CGeometrySection>(figure.get());
        // The reference is taken before the move: afterwards the local pointer is null, while the
        // object lives on in the figure.
        CGeometrySection& added = *section;
        section->AppendRow(std::make_unique<CStartRow>());
        section->AppendRow(std::make_unique<CPathRow>());
        figure->AppendGeometrySection(std::move(section));
        added.GetRow(0)->SetCachedPoints({points.front()});
        added.GetRow(1)->SetCachedPoints(CDPointArray(points.begin() + 1, points.end()));
    }
    figure->Angle.SetDouble(degrees * std::numbers::pi / 180.0);
    return figure;
}

} // namespace

// Sections of 3 and 2 points give P = 5 and S = 2. The rectangle includes its last row and column,
// hence 100 by 50. 0xC145 holds 4P = 20, without the 6 byte head of its data, while 0xC146 holds
// the full size of its block, 20 + 8 + 4 = 32.
TEST(EscherPropertyListTest, GeometryOfTwoSectionsGivesVerticesAndSegments)
{
    auto figure = FigureWithSections({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}}}, 0);
    const CDPoint local = figure->PageToLocal({10, 0});
    CEscherPropertyList list;
    list.AddGeometry(figure.get(), CLongRect(0, 0, 99, 49), 5.0, 7.0);
    const WrittenTable table = WriteTable(list);
    const std::map<std::uint16_t, std::uint32_t> expected = {
        {0x0142, 100}, {0x0143, 50}, {0x0144, 4}, {0xC145, 4 * 5}, {0xC146, 4 * 5 + 8 + 4}};
    std::map<std::uint16_t, std::uint32_t> properties(table.entries.begin(), table.entries.end());
    EXPECT_EQ(properties, expected);
    // Vertices: 6 + 4P bytes; segments 4P + 8 + 2S.
    ASSERT_EQ(table.complex.size(), (6u + 4 * 5) + (4 * 5 + 8 + 4));
    // Id 0x0145 sorts before 0x0146, so the vertices come first and take 6 + 4 * 5 = 26 bytes.
    const std::vector<std::uint8_t> vertices(table.complex.begin(), table.complex.begin() + 26);
    EXPECT_EQ(U16At(vertices, 0), 5);
    EXPECT_EQ(U16At(vertices, 2), 5);
    EXPECT_EQ(U16At(vertices, 4), 0xFFF0);
    // Byte 10 is the second vertex: 6 for the head and 4 for the first x and y. The last two
    // arguments of AddGeometry, 5 and 7, are added after scaling, and the sum is cut to a whole
    // number.
    EXPECT_EQ(U16At(vertices, 10),
              static_cast<std::uint16_t>(static_cast<long>(local.x * 2.26 + 5.0)));
    EXPECT_EQ(U16At(vertices, 12),
              static_cast<std::uint16_t>(static_cast<long>(local.y * 2.26 + 7.0)));
    const std::vector<std::uint8_t> segments(table.complex.begin() + 26, table.complex.end());
    // The count 13 is 2P + S + 1. One 0x4000 opens each section, each point adds a pair starting
    // with 0xAC00, and the last pair of a section ends in 0x6001 instead of 0x0001. A single
    // 0x8000 ends the whole.
    const std::vector<std::uint8_t> expectedSegments = Bytes()
                                                           .U16(13)
                                                           .U16(13)
                                                           .U16(2)
                                                           .U16(0x4000)
                                                           .U16(0xAC00)
                                                           .U16(0x0001)
                                                           .U16(0xAC00)
                                                           .U16(0x0001)
                                                           .U16(0xAC00)
                                                           .U16(0x6001)
                                                           .U16(0x4000)
                                                           .U16(0xAC00)
                                                           .U16(0x0001)
                                                           .U16(0xAC00)
                                                           .U16(0x6001)
                                                           .U16(0x8000)
                                                           .data;
    EXPECT_EQ(segments, expectedSegments);
}

// The limits themselves do not exchange the box, and the range repeats every half turn: 250
// behaves as 70, -90 as 90 and 315 as 135. The figure holds its angle in radians, so the results
// at 45 and 135 must survive that conversion.
TEST(EscherPropertyListTest, GeometryBoxIsExchangedBetween45And135Degrees)
{
    const struct {
        double degrees;
        bool exchanged;
    } cases[] = {{0, false},   {30, false},  {45, false}, {60, true},   {90, true},
                 {135, false}, {180, false}, {250, true}, {315, false}, {-90, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        auto figure = FigureWithSections({{{0, 0}, {1, 1}}}, c.degrees);
        CEscherPropertyList list;
        list.AddGeometry(figure.get(), CLongRect(0, 0, 99, 49), 0, 0);
        std::uint32_t right = 0;
        std::uint32_t bottom = 0;
        EXPECT_TRUE(list.Find(0x0142, &right));
        EXPECT_TRUE(list.Find(0x0143, &bottom));
        EXPECT_EQ(right, c.exchanged ? 50u : 100u);
        EXPECT_EQ(bottom, c.exchanged ? 100u : 50u);
    }
}

TEST(EscherPropertyListTest, VertexCoordinatesAreClampedTo16Bits)
{
    auto figure = FigureWithSections({{{-100, 40000}, {1, 1}}}, 0);
    // The sign of each local coordinate picks the expected bound, 0 or 65535. At the 2.26 scale of
    // the section test a local 40000 would be 90400, which would wrap to 24864 in 16 bits if it
    // were not clamped.
    const CDPoint local = figure->PageToLocal({-100, 40000});
    CEscherPropertyList list;
    list.AddGeometry(figure.get(), CLongRect(0, 0, 9, 9), 0, 0);
    const WrittenTable table = WriteTable(list);
    EXPECT_EQ(U16At(table.complex, 6), local.x < 0 ? 0 : 65535);
    EXPECT_EQ(U16At(table.complex, 8), local.y < 0 ? 0 : 65535);
}

// A rule names three shapes by the keys given to AddShape, and Write puts their shape numbers in
// place of the keys. No shape was added for X, so the second rule gets 0 there and -1 instead of
// its last argument. The rules are numbered 2 and 4, and an empty list writes nothing, not even a
// container.
TEST(ConnectorRuleListTest, RulesAreWrittenAsASolverContainer)
{
    CConnectorRuleList rules;
    CMemoryStream empty(0, 64);
    rules.Write(empty);
    EXPECT_EQ(empty.GetEndOfData(), 0u);
    rules.AddShape('A', 1025);
    rules.AddShape('B', 1026);
    rules.AddShape('C', 1027);
    rules.AddRule('A', 'B', 'C', 2, 3);
    rules.AddRule('A', 'X', 'C', 1, 1);
    CMemoryStream stream(0, 256);
    rules.Write(stream);
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .U16(0x002F)
                                                   .U16(0xF005)
                                                   .U32(2 * 32)
                                                   .U32(0xF0120001)
                                                   .U32(24)
                                                   .U32(2)
                                                   .U32(1025)
                                                   .U32(1026)
                                                   .U32(1027)
                                                   .U32(2)
                                                   .U32(3)
                                                   .U32(0xF0120001)
                                                   .U32(24)
                                                   .U32(4)
                                                   .U32(1025)
                                                   .U32(0)
                                                   .U32(1027)
                                                   .U32(1)
                                                   .U32(-1)
                                                   .data;
    EXPECT_EQ(StreamBytes(stream), expected);
}

// One list reset and filled shape after shape writes each table as a fresh list does: the
// order of ids the previous table left behind and its complex data are gone, whether the
// next table holds the same ids in the same order, in another order, or more or fewer.
TEST(EscherPropertyListTest, AListResetForEachShapeWritesWhatAFreshListWrites)
{
    struct Property {
        std::uint16_t id;
        std::uint32_t value;
        std::vector<BYTE> complex;
    };
    // Neighbouring rows matter, since the reused list writes each after the one above. The second
    // keeps ids and order but cuts the data from 6 bytes to 2, the third reorders, the fourth
    // shrinks, the fifth repeats 0x0080, and the last follows an empty table and turns 0x0144 from
    // simple to complex.
    const std::vector<std::vector<Property>> tables = {
        {{0x0181, 1, {}}, {0x0004, 2, {}}, {0x0145, 6, {1, 2, 3, 4, 5, 6}}, {0x0087, 3, {}}},
        {{0x0181, 7, {}}, {0x0004, 8, {}}, {0x0145, 2, {9, 8}}, {0x0087, 9, {}}},
        {{0x0004, 1, {}}, {0x0181, 2, {}}, {0x0087, 3, {}}, {0x0145, 1, {7}}},
        {{0x0080, 5, {}}, {0x00BD, 6, {}}},
        {{0x0080, 5, {}}, {0x00BD, 6, {}}, {0x0080, 4, {}}, {0x0146, 2, {1, 1}}},
        {},
        {{0x0144, 1, {}}, {0x0104, 2, {}}, {0x0144, 3, {5, 5, 5}}, {0x0004, 4, {}}},
    };
    CEscherPropertyList reused;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        CEscherPropertyList fresh;
        reused.Reset();
        for (CEscherPropertyList* list : {&fresh, &reused})
            for (const Property& property : tables[t]) {
                // Simple entries pass TRUE just for 0x0104, complex ones in every case, so a flag
                // left over from the previous table would show in the id words.
                if (property.complex.empty())
                    list->AddSimple(property.id, property.value, property.id == 0x0104);
                else
                    list->AddProperty(property.id, TRUE, property.value, property.complex);
            }
        CMemoryStream freshBytes(0, 256);
        CMemoryStream reusedBytes(0, 256);
        fresh.Write(freshBytes, 3);
        reused.Write(reusedBytes, 3);
        EXPECT_EQ(StreamBytes(reusedBytes), StreamBytes(freshBytes));
        EXPECT_EQ(reused.GetBodyLength(), fresh.GetBodyLength());
    }
}
