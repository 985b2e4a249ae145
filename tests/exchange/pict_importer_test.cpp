// The PICT reader: header, opcodes into imported-vector items, pixel images, and its survival
// of truncated, damaged and real-world pictures.

#include "exchange/pict_importer.h"
#include "exchange/pict_fuzz.h"

#include "core/numeric_conversion.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Ten decimals are enough here: the value is about 9e-11 below pi, well inside the 1e-9 tolerance
// of the angle checks.
constexpr double kPiPict = 3.1415926535;

/// A version 2 PICT file: the 512-byte file header, the picture size, the frame and the
/// version opcodes, an extended header of the resolution, then the opcodes the test writes.
class PictBytesWriter {
public:
    // Writes 40 bytes after the file header, so a test's first opcode stands at offset 552. The
    // frame is 200 units wide and 100 high.
    explicit PictBytesWriter(int dpi = 72)
    {
        m_bytes.assign(512, 0);
        Word(0);
        Rect(0, 0, 100, 200);
        Word(0x0011).Word(0x02FF).Word(0x0C00).Word(0xFFFE).Word(0);
        // Each resolution is a 16.16 fixed-point number, horizontal then vertical: the dpi is the
        // whole part and the zero word the fraction.
        Word(dpi).Word(0).Word(dpi).Word(0);
        Rect(0, 0, 100, 200);
        Word(0).Word(0x7FFF); // the reserved words as some programs write them
    }
    // Appends the low 16 bits, high byte first, as PICT stores its integers. Negative values come
    // out in two's complement: -90 becomes FF A6, which the arc test relies on.
    PictBytesWriter& Word(int value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        return *this;
    }
    PictBytesWriter& Words(std::initializer_list<int> values)
    {
        for (int value : values)
            Word(value);
        return *this;
    }
    PictBytesWriter& Byte(int value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    // The order is top, left, bottom, right, as in a QuickDraw rectangle, so y comes before x.
    // Points written through Words follow the same order.
    PictBytesWriter& Rect(int top, int left, int bottom, int right)
    {
        return Words({top, left, bottom, right});
    }
    // Version 2 opcodes start at even offsets, so data of odd length needs one padding byte before
    // the next opcode. The 512-byte file header is even, so the parity of the whole buffer is also
    // that of the picture.
    PictBytesWriter& Align()
    {
        if (m_bytes.size() & 1)
            m_bytes.push_back(0);
        return *this;
    }
    // Appends the end-of-picture opcode to the writer itself and returns a copy of the bytes. A
    // second call would therefore add a second end opcode.
    std::vector<std::uint8_t> Finish() { return Word(0x00FF).m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Picks the items of one class in drawing order. The pointers are borrowed: the importer owns the
// items, so it must outlive the result.
template <typename T>
std::vector<const T*> ItemsOf(const CVectorImporter& importer)
{
    std::vector<const T*> found;
    for (const auto& item : importer.GetItems())
        if (const T* typed = dynamic_cast<const T*>(item.get()))
            found.push_back(typed);
    return found;
}

// Spells the item list as one letter per item, so a test can check kinds and order in a single
// comparison. A framed rectangle gives "SbLLLLe": a style, the start of a path, four lines and the
// end of the path.
std::string Kinds(const CVectorImporter& importer)
{
    // Indexed by the numeric value of m_kind, so the letters must stay in the order of that
    // enumeration, and a kind added to it needs its letter here.
    static const char kLetters[] = "LAbeTPSZ";
    std::string kinds;
    for (const auto& item : importer.GetItems())
        kinds += kLetters[item->m_kind];
    return kinds;
}

// Coordinates are picture units multiplied by a fractional scale, so they are compared with a
// tolerance and not exactly.
void ExpectPoint(CDPoint actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
}

} // namespace

// The scale is 254 units to the inch divided by the dpi. At 144 dpi that is about 1.764, so the
// frame of 200 by 100 becomes about 352.8 by 176.4.
TEST(PictImporterTest, ExtendedHeaderResolutionSetsTheUnitScale)
{
    CPictImporter at144(1.0);
    ASSERT_EQ(at144.LoadBytes(PictBytesWriter(144).Finish()), 0);
    EXPECT_DOUBLE_EQ(at144.m_unitScale, 254.0 / 144);
    EXPECT_DOUBLE_EQ(at144.m_frame.right, 200 * 254.0 / 144);
    EXPECT_DOUBLE_EQ(at144.m_frame.bottom, 100 * 254.0 / 144);
    // 72 dpi keeps one picture unit per screen pixel.
    CPictImporter at72(1.0);
    ASSERT_EQ(at72.LoadBytes(PictBytesWriter(72).Finish()), 0);
    EXPECT_GT(at72.m_unitScale, 0.0);
    // The formula used for 144 dpi would give about 3.53 here, so this shows that 72 dpi takes
    // another route.
    EXPECT_NE(at72.m_unitScale, 254.0 / 72);
}

TEST(PictImporterTest, LineFromOpcodesJoinIntoOnePathUntilAnotherOpcode)
{
    // Opcode 0x21 draws from the pen position to a point given as y, x, and leaves the pen there.
    // From the origin the three lines run to (10, 0), (10, 10) and (0, 10), so each starts where
    // the one before it ended.
    CPictImporter joined(1.0);
    ASSERT_EQ(joined.LoadBytes(PictBytesWriter(144)
                                   .Words({0x21, 0, 10})
                                   .Words({0x21, 10, 10})
                                   .Words({0x21, 10, 0})
                                   .Finish()),
              0);
    EXPECT_EQ(Kinds(joined), "SbLLLe");
    const double u = joined.m_unitScale;
    const auto lines = ItemsOf<CVectorLine>(joined);
    ASSERT_EQ(lines.size(), 3u);
    ExpectPoint(lines[1]->m_start, 10 * u, 0);
    ExpectPoint(lines[2]->m_end, 0, 10 * u);

    // A text size between them ends the path after the second line; a comment does not.
    CPictImporter split(1.0);
    // 0xA1 is a long comment: kind 100, then a length of 2, then two bytes of data. The reader
    // must step over exactly that length to find the next line. 0x0D sets the text size.
    ASSERT_EQ(split.LoadBytes(PictBytesWriter(144)
                                  .Words({0x21, 0, 10})
                                  .Words({0xA1, 100, 2, 0})
                                  .Words({0x21, 10, 10})
                                  .Words({0x0D, 12})
                                  .Words({0x21, 10, 0})
                                  .Finish()),
              0);
    EXPECT_EQ(Kinds(split), "SbLLeSbLe");
}

// In the rectangle opcodes the low three bits choose the verb (0 frames, 1 paints), and adding 8
// reuses the last rectangle without data. So 0x39 paints the rectangle that 0x30 framed.
TEST(PictImporterTest, RectangleVerbsAndTheSameRectangle)
{
    CPictImporter importer(1.0);
    // A checked pen pattern; then frameRect and paintSameRect.
    ASSERT_EQ(importer.LoadBytes(PictBytesWriter(144)
                                     .Words({0x09, 0xAA55, 0xAA55, 0xAA55, 0xAA55})
                                     .Words({0x30, 10, 20, 30, 60})
                                     .Word(0x39)
                                     .Word(0x33) // invertSameRect draws nothing
                                     .Finish()),
              0);
    EXPECT_EQ(Kinds(importer), "SbLLLLeSbLLLLe");
    const auto styles = ItemsOf<CVectorStyle>(importer);
    ASSERT_EQ(styles.size(), 2u);
    // Framing leaves the inside unfilled, pattern 0, while painting fills with the pen pattern.
    EXPECT_EQ(styles[0]->m_fillPattern, 0);
    EXPECT_EQ(styles[1]->m_fillPattern, importer.m_penPatternNo);
    EXPECT_NE(importer.m_penPatternNo, 1); // the checked pattern matched, not the starting one
    const auto lines = ItemsOf<CVectorLine>(importer);
    const double u = importer.m_unitScale;
    for (std::size_t first : {0u, 4u}) {
        ExpectPoint(lines[first]->m_start, 20 * u, 10 * u);
        ExpectPoint(lines[first + 1]->m_start, 60 * u, 10 * u);
        ExpectPoint(lines[first + 2]->m_start, 60 * u, 30 * u);
        ExpectPoint(lines[first + 3]->m_end, 20 * u, 10 * u);
    }
}

// PICT gives a start and a signed sweep in degrees, clockwise from the top. The items hold radians
// from the positive x axis with y pointing down, so an angle a becomes (a - 90) * pi / 180. Start
// 180 with sweep 45 gives pi/2 and 3*pi/4.
TEST(PictImporterTest, ArcAnglesTurnFromTheTopClockwise)
{
    struct Case {
        int start;
        int arc;
        double wantStart;
        double wantEnd;
    };
    const Case cases[] = {
        {0, 90, -kPiPict / 2, 0.0},
        {90, -90, 0.0, -kPiPict / 2},
        {180, 45, kPiPict / 2, kPiPict / 2 + kPiPict / 4},
    };
    for (const Case& c : cases) {
        CPictImporter importer(1.0);
        ASSERT_EQ(importer.LoadBytes(
                      PictBytesWriter(144).Words({0x60, 0, 0, 40, 80, c.start, c.arc}).Finish()),
                  0);
        const auto arcs = ItemsOf<CVectorArc>(importer);
        ASSERT_EQ(arcs.size(), 1u) << c.start;
        EXPECT_NEAR(arcs[0]->m_startAngle, c.wantStart, 1e-9) << c.start;
        EXPECT_NEAR(arcs[0]->m_endAngle, c.wantEnd, 1e-9) << c.start;
        // The bounding rectangle is 80 by 40, yet the expected angles are those of a circle, with
        // no correction for its proportions.
        ExpectPoint(arcs[0]->m_corner2, 80 * importer.m_unitScale, 40 * importer.m_unitScale);
    }
    // An oval: two half arcs; frameSameArc reads its angles right after the opcode.
    CPictImporter oval(1.0);
    ASSERT_EQ(oval.LoadBytes(
                  PictBytesWriter(144).Words({0x50, 0, 0, 40, 80}).Words({0x68, 0, 180}).Finish()),
              0);
    EXPECT_EQ(Kinds(oval), "SbAAeSbAe");
    // Arcs 0 and 1 are the halves of the oval, so index 2 is the arc of 0x68. Its end at 180
    // degrees from the top becomes pi/2.
    EXPECT_NEAR(ItemsOf<CVectorArc>(oval)[2]->m_endAngle, kPiPict / 2, 1e-9);
}

TEST(PictImporterTest, FontsColoursAndText)
{
    CPictImporter importer(1.0);
    PictBytesWriter writer(144);
    writer.Words({0x03, 14}).Words({0x03, 3}); // the second font number changes nothing
    // The style is a single byte, so it needs padding before the next opcode. The strings below
    // need it too: "Hi" makes 9 bytes with its opcode, point and count.
    writer.Word(0x04).Byte(0x09).Align();     // bold and outline: outline leaves strike-out
    // The operand is a 32-bit classic QuickDraw colour number written as two words, 30 for white
    // and 205 for red. It is not an RGB value.
    writer.Words({0x0E, 0, 30});              // FgColor white
    writer.Words({0x0F, 0, 205});             // BkColor red
    // 0x28 gives the text an absolute point, y 20 and x 10, then a counted string. 0x29 gives just
    // a horizontal step, here 5.
    writer.Words({0x28, 20, 10}).Byte(2).Byte('H').Byte('i').Align();
    writer.Word(0x29).Byte(5).Byte(1).Byte('!').Align();
    ASSERT_EQ(importer.LoadBytes(writer.Finish()), 0);
    const auto texts = ItemsOf<CVectorText>(importer);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->m_faceName.data(), "Courier");
    EXPECT_STREQ(texts[0]->GetText(), "Hi");
    EXPECT_EQ(texts[0]->m_color, RGB(255, 255, 255));
    EXPECT_EQ(texts[0]->m_style, 0x11);
    const double u = importer.m_unitScale;
    ExpectPoint(texts[0]->m_position, 10 * u, 20 * u);
    // The step counts from the start of the previous text, not from its end: 10 + 5 = 15, whatever
    // the width of "Hi".
    ExpectPoint(texts[1]->m_position, 15 * u, 20 * u);
    EXPECT_EQ(importer.m_state.m_lineColor, RGB(255, 255, 255));
    EXPECT_EQ(importer.m_state.m_fillBackColor, RGB(255, 0, 0));
}

// Opcode 0x74 fills a polygon and 0x70 frames one. The length 26 counts itself: 2 bytes, 8 for the
// bounds and 4 for each of the four points. Four points give three lines, as the reader adds no
// closing one.
TEST(PictImporterTest, FilledPolygonHasNoLineWidthAndTheFillPattern)
{
    CPictImporter importer(1.0);
    ASSERT_EQ(importer.LoadBytes(PictBytesWriter(144)
                                     .Words({0x07, 3, 3})
                                     .Words({0x0A, 0, 0, 0, 0})
                                     .Words({0x0A, 0x5555, 0x5555, 0x5555, 0x5555})
                                     .Words({0x74, 26, 0, 0, 10, 10, 0, 0, 0, 10, 10, 10, 10, 0})
                                     .Words({0x70, 26, 0, 0, 10, 10, 0, 0, 0, 10, 10, 10, 10, 0})
                                     .Finish()),
              0);
    EXPECT_EQ(Kinds(importer), "SbLLLeSbLLLe");
    const auto styles = ItemsOf<CVectorStyle>(importer);
    EXPECT_EQ(styles[0]->m_lineWidth, 0);
    EXPECT_EQ(styles[0]->m_fillPattern, importer.m_fillPatternNo);
    EXPECT_NE(importer.m_fillPatternNo, 1);
    // framePoly keeps the pen size, and the fill is put back.
    EXPECT_EQ(styles[1]->m_lineWidth, RoundToInt(3 * importer.m_unitScale));
    EXPECT_EQ(styles[1]->m_fillPattern, 0);
}

// Each scan line holds its y, the x positions where inside and outside swap, and 0x7FFF; a further
// 0x7FFF ends the region. Swaps add to the row above: y 0 opens 0..4, y 2 swaps at 2 and 4 and
// leaves 0..2, and y 4 swaps at 0 and 2 and leaves nothing. The length 36 is 2 + 8 + 13 words.
TEST(PictImporterTest, RegionOutlineIsTraced)
{
    // An L: x 0..4 from y 0 to 2, then x 0..2 from y 2 to 4 (scan lines of inversion points).
    CPictImporter importer(1.0);
    ASSERT_EQ(importer.LoadBytes(PictBytesWriter(144)
                                     .Words({0x84, 36, 0, 0, 4, 4})
                                     .Words({0, 0, 4, 0x7FFF})
                                     .Words({2, 2, 4, 0x7FFF})
                                     .Words({4, 0, 2, 0x7FFF})
                                     .Word(0x7FFF)
                                     .Words({0x80, 10, 1, 2, 3, 4}) // a rectangular region
                                     .Finish()),
              0);
    EXPECT_EQ(Kinds(importer), "SbLLLLLLeSbLLLLe");
    const auto lines = ItemsOf<CVectorLine>(importer);
    const double u = importer.m_unitScale;
    // The corners as x, y, clockwise from the top left. The modulo in the loop joins the sixth
    // side back to the first corner.
    const double outline[][2] = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    for (std::size_t i = 0; i < 6; ++i) {
        ExpectPoint(lines[i]->m_start, outline[i][0] * u, outline[i][1] * u);
        ExpectPoint(lines[i]->m_end, outline[(i + 1) % 6][0] * u, outline[(i + 1) % 6][1] * u);
    }
    // A region of length 10 has no scan lines, so its bounds are the outline: top 1, left 2,
    // bottom 3, right 4. Its first side starts at (2, 1) and its third at (4, 3).
    ExpectPoint(lines[6]->m_start, 2 * u, 1 * u);
    ExpectPoint(lines[8]->m_start, 4 * u, 3 * u);
}

// A rectangle follows each image because pixel data has no overall length: the reader must consume
// exactly the right bytes, padding included, or the items after "P" would not match.
TEST(PictImporterTest, PixelImagesUnpackAndReadingGoesOnAfterThem)
{
    // An 8-bit PixMap of 256 colours, one row packed as eight times 5.
    PictBytesWriter indexed(144);
    // The high bit of the row bytes marks a PixMap; the remaining bits give 8 bytes a row.
    indexed.Words({0x98, 0x8000 | 8, 0, 0, 1, 8, 0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0});
    // The colour table header ends with the number of entries less one, so 255 announces 256
    // entries of 8 bytes: an index and three 16-bit channels.
    indexed.Words({0, 0, 0, 255});
    for (int i = 0; i < 256; ++i)
        indexed.Words({i, i << 8, 0, 0});
    indexed.Rect(0, 0, 1, 8).Rect(10, 20, 11, 28).Word(0);
    // The row is packed into 2 bytes. In PackBits a flag above 128 repeats the next byte 257 -
    // flag times: 257 - 0xF9 (249) = 8.
    indexed.Byte(2).Byte(0xF9).Byte(5).Align();
    indexed.Words({0x30, 1, 2, 3, 4});
    CPictImporter importer(1.0);
    ASSERT_EQ(importer.LoadBytes(indexed.Finish()), 0);
    EXPECT_EQ(Kinds(importer), "PSbLLLLe");
    const auto bitmaps = ItemsOf<CVectorBitmap>(importer);
    ASSERT_EQ(bitmaps.size(), 1u);
    // 8 bytes of header and 256 entries of 8 make 2056, so the table is kept in its file layout.
    // Red of entry 7 starts at 8 + 56 + 2 = 66.
    EXPECT_EQ(bitmaps[0]->m_pColorTable.size(), 16u + 8 * 255);
    EXPECT_EQ(bitmaps[0]->m_pColorTable[8 + 8 * 7 + 2], 7); // red high byte of entry 7
    EXPECT_EQ(bitmaps[0]->m_pBits, std::vector<BYTE>(8, 5));
    EXPECT_EQ(bitmaps[0]->m_bitsPerPixel, 8);
    // The image is placed by its destination rectangle, which starts at x 20, y 10, and not by the
    // source one, which starts at zero.
    ExpectPoint(bitmaps[0]->m_corner1, 20 * importer.m_unitScale, 10 * importer.m_unitScale);

    // A 16-bit direct PixMap of packType 1: every pixel kept, its two bytes exchanged.
    PictBytesWriter direct(144);
    direct.Words({0x9A, 0, 0xFF, 0x8000 | 8, 0, 0, 2, 4, 0, 1, 0, 0, 0x48, 0, 0x48, 0, 16, 16, 3, 5, 0, 0, 0, 0, 0, 0});
    direct.Rect(0, 0, 2, 4).Rect(0, 0, 2, 4).Word(0);
    // packType 1 means unpacked rows without byte counts: 2 rows of 4 pixels, 16 bytes. Pixel i is
    // stored as i, 0x80 and must come out as 0x80, i.
    for (int i = 0; i < 8; ++i)
        direct.Word(0x0100 * i + 0x80);
    direct.Words({0x30, 1, 2, 3, 4});
    CPictImporter sixteen(1.0);
    ASSERT_EQ(sixteen.LoadBytes(direct.Finish()), 0);
    EXPECT_EQ(Kinds(sixteen), "PSbLLLLe");
    const auto pixels = ItemsOf<CVectorBitmap>(sixteen)[0]->m_pBits;
    ASSERT_EQ(pixels.size(), 16u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixels[2 * i], 0x80);
        EXPECT_EQ(pixels[2 * i + 1], i);
    }

    // A BitMap of rowBytes 8, packed: a literal run of 8 bytes.
    PictBytesWriter bits(144);
    // Without the high bit in the row bytes this is a BitMap of one bit a pixel, so no PixMap
    // fields and no colour table follow the bounds.
    bits.Words({0x98, 8, 0, 0, 1, 64}).Rect(0, 0, 1, 64).Rect(0, 0, 1, 64).Word(0);
    // The count 9 covers the flag and its data. A flag below 128 copies flag + 1 literal bytes,
    // here 8.
    bits.Byte(9).Byte(7);
    for (int i = 0; i < 8; ++i)
        bits.Byte(i + 1);
    bits.Align().Words({0x30, 1, 2, 3, 4});
    CPictImporter bilevel(1.0);
    ASSERT_EQ(bilevel.LoadBytes(bits.Finish()), 0);
    EXPECT_EQ(Kinds(bilevel), "PSbLLLLe");
    EXPECT_EQ(ItemsOf<CVectorBitmap>(bilevel)[0]->m_pBits, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Set bits are black, clear ones white: a two-colour table of white, then black.
    const std::vector<BYTE>& table = ItemsOf<CVectorBitmap>(bilevel)[0]->m_pColorTable;
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table[7], 1); // two entries
    // Entries start at 8 and 16, each with a two-byte index first, so the colours lie at 10 to 15
    // and 18 to 23.
    EXPECT_EQ(std::vector<BYTE>(table.begin() + 10, table.begin() + 16),
              std::vector<BYTE>(6, 0xFF));
    EXPECT_EQ(std::vector<BYTE>(table.begin() + 18, table.end()), std::vector<BYTE>(6, 0));
}

TEST(PictImporterTest, UnreadableOrShortFilesAreRefused)
{
    CPictImporter missing(1.0);
    EXPECT_EQ(missing.Load("/nonexistent/picture.pict"), -1);
    EXPECT_TRUE(missing.GetItems().empty());
    CPictImporter shortFile(1.0);
    // 520 bytes leave 8 after the file header, fewer than the 10 that the picture size and the
    // frame take.
    EXPECT_EQ(shortFile.LoadBytes(std::vector<BYTE>(520, 0)), -1);
    EXPECT_TRUE(shortFile.GetItems().empty());
}

// Run aborts the process when a rule is broken and otherwise returns 0, so a violation ends the
// whole test program and shows no failed expectation. The picture mixes opcodes whose data carries
// lengths or counts, where a cut or a wrong value matters most.
TEST(PictImporterTest, EveryPrefixAndDamagedLengthIsSurvived)
{
    PictBytesWriter writer(144);
    writer.Words({0x21, 0, 10}).Words({0x30, 10, 20, 30, 60});
    writer.Words({0x74, 26, 0, 0, 10, 10, 0, 0, 0, 10, 10, 10, 10, 0});
    writer.Words({0x84, 36, 0, 0, 4, 4, 0, 0, 4, 0x7FFF, 2, 2, 4, 0x7FFF, 4, 0, 2, 0x7FFF, 0x7FFF});
    writer.Words({0x98, 8, 0, 0, 1, 64}).Rect(0, 0, 1, 64).Rect(0, 0, 1, 64).Word(0);
    writer.Byte(1).Byte(0xF9).Byte(0xAA).Align();
    writer.Words({0x28, 20, 10}).Byte(2).Byte('H').Byte('i').Align();
    const std::vector<std::uint8_t> whole = writer.Finish();
    // Covers the empty input, cuts inside the headers and inside opcode data, and finally the
    // whole picture.
    for (std::size_t size = 0; size <= whole.size(); ++size)
        EXPECT_EQ(pict_fuzz::Run(std::span(whole.data(), size)), 0) << size;
    // Every word after the header set to large values, one at a time.
    for (std::size_t at = 512; at + 1 < whole.size(); at += 2) {
        // Just the high byte is replaced, the low one stays. A length of 26 becomes 0x7F1A
        // (32538), then 0xFF1A, which is 65306 unsigned or -230 signed.
        for (const std::uint8_t high : {0x7F, 0xFF}) {
            std::vector<std::uint8_t> damaged = whole;
            damaged[at] = high;
            EXPECT_EQ(pict_fuzz::Run(damaged), 0) << at;
        }
    }
}

TEST(PictImporterTest, RandomlyDamagedPicturesAreSurvived)
{
    // Our pictures of every opcode family and the corpus, each with a few bytes changed at
    // fixed pseudo-random places: read, and for ours built into figures.
    std::vector<std::vector<std::uint8_t>> pictures;
    const std::filesystem::path seeds =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "pict";
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Marks the border in the list: seeds lie below this index and corpus pictures from it on. The
    // rounds and the checks below depend on it, so the seeds must be loaded first.
    const std::size_t ours = pictures.size();
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // An unset or empty variable falls back to the path built into the tests. A missing corpus is
    // allowed here and just leaves the seeds.
    const std::filesystem::path corpus =
        std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "pict";
    if (std::filesystem::is_directory(corpus)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || extension == ".md" || extension == ".txt")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // The fixed start makes the number sequence the same on each run. Which picture gets which
    // numbers also depends on the order in which the folders are listed.
    std::uint32_t state = 77;
    const auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits. The low bits of such a generator repeat after
        // short periods, so the result drops eight of them.
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::size_t rounds = i < ours ? 200 : 20;
        for (std::size_t round = 0; round < rounds; ++round) {
            std::vector<std::uint8_t> damaged = pictures[i];
            // Damage goes past the file header, so a file without anything there is skipped. This
            // also keeps the modulo below from dividing by zero.
            if (damaged.size() <= 512)
                continue;
            const std::size_t changes = 1 + next() % 4;
            // Makes one to four changes, and two may hit the same byte. Each takes two numbers,
            // the new value before the place, since an assignment evaluates its right side first.
            for (std::size_t c = 0; c < changes; ++c)
                damaged[512 + next() % (damaged.size() - 512)] = static_cast<std::uint8_t>(next());
            if (i < ours) {
                EXPECT_EQ(pict_fuzz::Run(damaged), 0) << i << " " << round;
            } else {
                // Corpus pictures are read without building figures, so these rounds check the
                // reader's result alone.
                CPictImporter importer(1.0);
                const int loaded = importer.LoadBytes(damaged);
                EXPECT_TRUE(loaded == 0 || loaded == -1);
            }
        }
    }
}

TEST(PictImporterTest, EveryCorpusPictureIsReadOrRefused)
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    const std::filesystem::path folder =
        std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "pict";
    // Unlike the random damage test, this one needs the corpus and fails without it.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".pict" && extension != ".PICT" &&
                                         extension != ".PCT" && extension != ".pct"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_EQ(pict_fuzz::Run(bytes), 0) << entry.path();
        // Run does not tell whether the file was read or refused, so the picture is loaded again
        // through its path. One that loads without items does not count as read.
        CPictImporter importer(1.0);
        if (importer.Load(entry.path().string()) == 0 && !importer.GetItems().empty())
            ++read;
    }
    // Refusing a file is a valid outcome above, so without this minimum a reader that refused
    // everything would pass.
    EXPECT_GT(read, 20);
}

TEST(PictImporterTest, FuzzSeedsAreReadOrRefused)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "pict";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_EQ(pict_fuzz::Run(bytes), 0) << entry.path();
        ++seeds;
    }
    // An empty folder would otherwise pass without a single check.
    EXPECT_GT(seeds, 0);
}
