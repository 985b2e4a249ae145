/*
 * Draws a table of small pictures through the CDC interface, once onto a pixel surface and once
 * into an enhanced metafile, and checks that both give the same result. One drawing function
 * serves every route: played back and compared pixel by pixel, read by a separate converter, or
 * compared with bytes kept on disk. Record() is the common path: it creates the recording context,
 * lets the drawing run on it and closes it into a handle that the caller must delete. Further
 * tests look at header fields, the order of record types, stretched and mirrored playback, copies
 * and files. The kept bytes hold the whole recording, so a change to a drawing, its order of calls
 * or the description shows up there.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"
#include "support/gdi_test_surface.h"
#include "support/golden_bytes.h"
#include "support/scratch_folder.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr int kSize = 96; // one inch at the screen's 96 dots per inch
// Frames are measured in 0.01 mm, so 2540 is 25.4 mm, one inch. That is also kSize pixels at 96
// dots per inch, which lets a recording with this frame be played into a kSize square without
// scaling.
const RECT kInch{0, 0, 2540, 2540};

struct DrawingCase {
    const char* name;
    std::function<void(CDC&)> draw; // leaves stock objects selected
};

// Puts stock objects back so that a drawing's local pens, brushes and fonts are no longer selected
// when they are destroyed at its end. Only these three are reset: colours, background mode, clip,
// mapping and mix mode stay as the drawing left them, which matters when several drawings run on
// one context.
void Restore(CDC& dc)
{
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(SYSTEM_FONT);
}

// The table is built on the first call and then shared by reference. Its order counts: the copy
// test takes the first entry, and the AllInOne recording runs the entries one after another, so a
// moved or inserted entry changes the bytes compared with the kept file.
const std::vector<DrawingCase>& DrawingCases()
{
    static const std::vector<DrawingCase> cases = {
        {"Lines",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 1, kRed);
             dc.SelectObject(&pen);
             dc.MoveTo(3, 4);
             dc.LineTo(90, 40);
             dc.LineTo(20, 85);
             dc.MoveTo(50, 2);
             dc.LineTo(50, 93);
             Restore(dc);
         }},
        {"WideAndDashedLines",
         [](CDC& dc) {
             CPen wide(PS_SOLID, 5, kBlue);
             dc.SelectObject(&wide);
             dc.MoveTo(10, 10);
             dc.LineTo(80, 30);
             CPen dashed(PS_DASH, 1, kRed);
             dc.SelectObject(&dashed);
             // In opaque mode the gaps of a dashed pen are painted in the background colour, so
             // these lines are red and green. The switch to TRANSPARENT below leaves the gaps of
             // the dotted line untouched.
             dc.SetBkColor(kGreen);
             dc.MoveTo(5, 60);
             dc.LineTo(90, 60);
             dc.LineTo(90, 90);
             dc.SetBkMode(TRANSPARENT);
             CPen dotted(PS_DOT, 1, kBlue);
             dc.SelectObject(&dotted);
             dc.MoveTo(5, 70);
             dc.LineTo(70, 95);
             Restore(dc);
         }},
        {"PolygonsAndEllipses",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 2, kRed);
             CBrush brush(kBlue);
             dc.SelectObject(&pen);
             dc.SelectObject(&brush);
             // The five points are joined as a star that crosses itself. Its middle, around (48,
             // 50), is enclosed twice, so ALTERNATE leaves it unfilled where WINDING would fill
             // it.
             const POINT star[] = {{48, 4}, {60, 90}, {4, 30}, {92, 30}, {36, 90}};
             dc.SetPolyFillMode(ALTERNATE);
             dc.Polygon(star, 5);
             dc.Ellipse(10, 50, 60, 80);
             dc.Rectangle(70, 70, 95, 95);
             Restore(dc);
         }},
        {"PatternBrushes",
         [](CDC& dc) {
             CBrush hatch;
             hatch.CreateHatchBrush(HS_DIAGCROSS, kRed);
             dc.SelectObject(&hatch);
             dc.SelectStockObject(NULL_PEN);
             // The background colour fills the space between the hatch lines of the first
             // rectangle. The second is drawn in transparent mode and overlaps it from (40, 40) to
             // (50, 50), where the earlier pixels must show through.
             dc.SetBkColor(kGreen);
             dc.Rectangle(2, 2, 50, 50);
             dc.SetBkMode(TRANSPARENT);
             dc.Rectangle(40, 40, 94, 94);
             // Rows of a one-bit bitmap are padded to 16 bits, so eight rows of eight pixels take
             // 16 bytes and every second byte is padding.
             const BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xF0, 0, 0x0F, 0,
                                    0xCC, 0, 0x33, 0, 0xFF, 0, 0x00, 0};
             CBitmap pattern;
             pattern.CreateBitmap(8, 8, 1, 1, rows);
             CBrush mono;
             mono.CreatePatternBrush(&pattern);
             dc.SelectObject(&mono);
             // A monochrome pattern has no colours of its own: its 0 bits take the text colour and
             // its 1 bits the background colour of the context. Both must therefore be set before
             // the ellipse is drawn.
             dc.SetTextColor(kBlue);
             dc.SetBkColor(kRed);
             dc.Ellipse(50, 2, 94, 38);
             Restore(dc);
         }},
        {"Paths",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 3, kRed);
             CBrush brush(kGreen);
             dc.SelectObject(&pen);
             dc.SelectObject(&brush);
             // Between BeginPath and EndPath the calls collect outlines and paint nothing.
             // CloseFigure joins (60, 85) back to (10, 10) before the ellipse adds a figure of its
             // own, and StrokeAndFillPath then paints both with the pen and brush selected at that
             // time.
             dc.BeginPath();
             dc.MoveTo(10, 10);
             dc.LineTo(80, 20);
             dc.LineTo(60, 85);
             dc.CloseFigure();
             dc.Ellipse(5, 50, 40, 90);
             dc.EndPath();
             dc.StrokeAndFillPath();
             Restore(dc);
         }},
        {"Clips",
         [](CDC& dc) {
             CBrush brush(kBlue);
             dc.SelectObject(&brush);
             // The two calls narrow the clip step by step: the ellipse shows inside 10 to 80
             // except for the hole from 30 to 50.
             dc.IntersectClipRect(10, 10, 80, 80);
             dc.ExcludeClipRect(30, 30, 50, 50);
             dc.Ellipse(0, 0, 96, 96);
             CRgn round;
             round.CreateEllipticRgn(40, 40, 96, 96);
             // Selecting a region replaces the clip instead of narrowing it, so the red fill
             // reaches beyond 80, up to the circle's edge at 96. The null region afterwards
             // removes the clip, which Restore() would leave in place.
             dc.SelectClipRgn(&round);
             dc.FillSolidRect(0, 0, 96, 96, kRed);
             dc.SelectClipRgn(nullptr);
             Restore(dc);
         }},
        {"Text",
         [](CDC& dc) {
             CFont font;
             // A negative height asks for the size of the characters themselves, 18 units, and not
             // for the height of the line cell.
             font.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
             dc.SelectObject(&font);
             dc.SetTextColor(kRed);
             dc.SetBkMode(TRANSPARENT);
             dc.TextOut(4, 4, "Metafile");
             dc.SetBkMode(OPAQUE);
             dc.SetBkColor(kGreen);
             RECT box{4, 40, 92, 92};
             dc.DrawText("two lines of text", &box, DT_WORDBREAK);
             Restore(dc);
         }},
        {"Blits",
         [](CDC& dc) {
             CDC source;
             source.CreateCompatibleDC(&dc);
             CBitmap bitmap;
             bitmap.CreateBitmap(8, 6, 1, 32, nullptr);
             // The bitmap is declared after the source context and so is destroyed before it. The
             // previous bitmap is kept to be selected again at the end, so that the bitmap is not
             // destroyed while it is still in use.
             CBitmap* previous = source.SelectObject(&bitmap);
             source.FillSolidRect(0, 0, 8, 6, kBlue);
             source.FillSolidRect(0, 0, 3, 2, kRed);
             source.SetPixel(7, 5, kGreen);
             dc.BitBlt(2, 2, 8, 6, &source, 0, 0, SRCCOPY);
             dc.StretchBlt(20, 10, 32, 24, &source, 0, 0, 8, 6, SRCCOPY);
             // A negative width draws leftwards from x = 90 and mirrors the picture: it spans 50
             // to 90, with the red corner on the right.
             dc.StretchBlt(90, 40, -40, 30, &source, 0, 0, 8, 6, SRCCOPY);
             dc.FillSolidRect(10, 70, 40, 20, kGreen);
             // SRCINVERT combines the source with the pixels already there by XOR: blue (0, 0,
             // 255) on white gives (255, 255, 0). PATINVERT below does the same with the brush.
             // Playback matches only if the pixels underneath are right as well.
             dc.BitBlt(20, 60, 8, 6, &source, 0, 0, SRCINVERT);
             CBrush brush(kRed);
             dc.SelectObject(&brush);
             dc.PatBlt(60, 80, 30, 10, PATINVERT);
             source.SelectObject(previous);
             Restore(dc);
         }},
        {"MixModesAndPixels",
         [](CDC& dc) {
             dc.FillSolidRect(10, 10, 60, 60, kBlue);
             CPen pen(PS_SOLID, 1, kWhite);
             dc.SelectObject(&pen);
             // XOR with a white pen inverts what the line crosses: black on the white surface,
             // yellow across the blue square. R2_NOT below inverts the destination whatever the
             // pen and brush are. R2_COPYPEN has to be set again by hand, as Restore() does not
             // touch the mix mode.
             dc.SetROP2(R2_XORPEN);
             dc.MoveTo(0, 40);
             dc.LineTo(96, 40);
             dc.SetROP2(R2_NOT);
             dc.Rectangle(20, 20, 50, 80);
             dc.SetROP2(R2_COPYPEN);
             dc.SetPixel(90, 5, kRed);
             Restore(dc);
         }},
        {"ScaledMapping",
         [](CDC& dc) {
             // The mode comes first because MM_TEXT ignores extents. With 1000 units over 96
             // pixels, the pen of 20 units is 1.92 pixels wide and the ellipse runs from 9.6 to
             // 86.4 across.
             dc.SetMapMode(MM_ANISOTROPIC);
             dc.SetWindowExt(1000, 1000);
             dc.SetViewportExt(96, 96);
             CPen pen(PS_SOLID, 20, kRed);
             CBrush brush(kGreen);
             dc.SelectObject(&pen);
             dc.SelectObject(&brush);
             dc.Ellipse(100, 100, 900, 600);
             dc.SetMapMode(MM_TEXT);
             Restore(dc);
         }},
        {"PolylinesArcsAndPolyPolygons",
         [](CDC& dc) {
             CPen dashed(PS_DASHDOT, 1, kBlue);
             dc.SelectObject(&dashed);
             const POINT zigzag[] = {{2, 90}, {20, 60}, {38, 90}, {56, 60}, {74, 90}, {92, 60}};
             dc.Polyline(zigzag, 6);
             CPen wide(PS_SOLID, 3, kRed);
             dc.SelectObject(&wide);
             // Arcs run counterclockwise by default. From (60, 30), the middle of the right side,
             // to (10, 30), the middle of the left one, this gives the upper half of the ellipse.
             dc.Arc(10, 10, 60, 50, 60, 30, 10, 30);
             dc.MoveTo(70, 5);
             // Unlike Arc, ArcTo uses the current position: a line leads from (70, 5) to the arc's
             // start at (90, 25), and the position ends at (50, 25). The LineTo below continues
             // from there, so a playback that loses the position draws it wrong.
             dc.ArcTo(50, 5, 90, 45, 90, 25, 50, 25);
             dc.LineTo(92, 50);
             CBrush brush(kGreen);
             dc.SelectObject(&brush);
             dc.SetPolyFillMode(WINDING);
             // Both rings turn the same way, so the inner one is enclosed twice and WINDING fills
             // it, where ALTERNATE would leave a hole. The points lie in one array, which the
             // counts split into the first four and the last four.
             const POINT rings[] = {{5, 55},  {45, 55}, {45, 85}, {5, 85},
                                    {15, 62}, {35, 62}, {35, 78}, {15, 78}};
             const int counts[] = {4, 4};
             dc.PolyPolygon(rings, counts, 2);
             Restore(dc);
         }},
        {"MetricMappingWithText",
         [](CDC& dc) {
             // y grows upwards: 0.1 mm units, the origin at the bottom-left.
             dc.SetMapMode(MM_LOMETRIC);
             // The viewport origin is in pixels: logical y = 0 falls on row 96, just below the
             // last row. As 254 units are about 96 pixels, the rectangle's top at 230 lands near
             // row 9.
             dc.SetViewportOrg(0, 96);
             CPen pen(PS_SOLID, 5, kBlue);
             CBrush brush(kRed);
             dc.SelectObject(&pen);
             dc.SelectObject(&brush);
             dc.Rectangle(20, 230, 120, 120);
             dc.Ellipse(130, 100, 240, 10);
             CFont font;
             font.CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
             dc.SelectObject(&font);
             // With this alignment (120, 60) is the middle of the baseline instead of the top-left
             // corner of the text. Alignment, mapping mode and origin are all put back below,
             // since Restore() leaves them alone.
             dc.SetTextAlign(TA_BASELINE | TA_CENTER);
             dc.SetBkMode(TRANSPARENT);
             dc.TextOut(120, 60, "Mm");
             dc.SetTextAlign(TA_TOP | TA_LEFT);
             dc.SetMapMode(MM_TEXT);
             dc.SetViewportOrg(0, 0);
             Restore(dc);
         }},
        {"ShrinkingBlits",
         [](CDC& dc) {
             CDC source;
             source.CreateCompatibleDC(&dc);
             CBitmap bitmap;
             bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
             CBitmap* previous = source.SelectObject(&bitmap);
             source.FillSolidRect(0, 0, 16, 16, kWhite);
             // Even columns turn blue and odd ones stay white. Shrinking 16 columns to 8 then
             // merges or drops one column of each pair, so the result depends on the stretch mode.
             for (int i = 0; i < 16; i += 2)
                 source.FillSolidRect(i, 0, 1, 16, kBlue);
             // The modes have the values 1 to 4, which also place the copies side by side: x = 4,
             // 26, 48 and 70. BLACKONWHITE combines merged pixels with AND, WHITEONBLACK with OR,
             // COLORONCOLOR drops lines and HALFTONE averages.
             for (const int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
                 dc.SetStretchBltMode(mode);
                 dc.StretchBlt(4 + (mode - 1) * 22, 10, 8, 8, &source, 0, 0, 16, 16, SRCCOPY);
             }
             dc.SetStretchBltMode(BLACKONWHITE);
             source.SelectObject(previous);
             Restore(dc);
         }},
    };
    return cases;
}

// Runs a drawing on a new recording and closes it. The answer is 0 if no recording could be made;
// otherwise the caller owns the handle and deletes it. With a null frame the recorder takes the
// frame from the bounds of what was drawn.
HENHMETAFILE Record(const DrawingCase& drawing, const RECT* frame = &kInch)
{
    // The description is two strings, each ended by a NUL, and the literal's own NUL ends the
    // pair. Frame and description are stored in the recording, so changing either here changes the
    // bytes that the kept files are compared with.
    std::unique_ptr<CMetaFileDC> dc =
        CreateEnhMetaFile(nullptr, nullptr, frame, "Schemograph\0Test\0");
    if (!dc)
        return 0;
    drawing.draw(*dc);
    return CloseEnhMetaFile(std::move(dc));
}

// Both surfaces must have the same size: the loop runs over the pixels of the first and reads the
// second at the same index.
int CountPixelDifferences(const CTestSurface& a, const CTestSurface& b)
{
    const std::vector<COLORREF> pa = a.GetPixels(), pb = b.GetPixels();
    int count = 0;
    for (std::size_t i = 0; i < pa.size(); ++i)
        count += pa[i] != pb[i] ? 1 : 0;
    return count;
}

class RecordAndPlayTest : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(RecordAndPlayTest, PlayingTheRecordingGivesThePixelsOfDrawingDirectly)
{
    CTestSurface direct(kSize, kSize, kWhite);
    GetParam().draw(direct.GetDC());

    const HENHMETAFILE metafile = Record(GetParam());
    ASSERT_NE(metafile, 0u);
    CTestSurface played(kSize, kSize, kWhite);
    // The rectangle is exactly as large as the one-inch frame, 96 by 96 pixels, so nothing is
    // scaled and each pixel can be compared with the one drawn directly.
    const RECT rect{0, 0, kSize, kSize};
    ASSERT_TRUE(PlayEnhMetaFile(&played.GetDC(), metafile, &rect));
    // Without this check a drawing that paints nothing would pass, since two white surfaces are
    // equal as well.
    EXPECT_FALSE(direct.IsFilledWith(kWhite));
    EXPECT_EQ(CountPixelDifferences(direct, played), 0);
    EXPECT_TRUE(DeleteEnhMetaFile(metafile));
}

// Playback alone cannot show a mistake that the recorder and the player share, such as a field
// both put in the wrong place. A converter with a reader of its own can.
TEST_P(RecordAndPlayTest, AnIndependentConverterReadsTheRecording)
{
    constexpr const char* kConverter = "/usr/bin/emf2svg-conv";
    // A missing converter fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_TRUE(std::filesystem::exists(kConverter))
        << "emf2svg-conv (package emf2svg) is not installed (scripts/deps installs it)";
    CScratchFolder folder;
    const std::string emf = folder.File("picture.emf");
    const std::string svg = folder.File("picture.svg");
    const HENHMETAFILE metafile = Record(GetParam());
    ASSERT_NE(metafile, 0u);
    // Copying to a path writes the file and also gives a second handle, so two handles are deleted
    // at the end.
    const HENHMETAFILE written = CopyEnhMetaFile(metafile, emf.c_str());
    ASSERT_NE(written, 0u);
    // Error output is joined to normal output so that the converter's messages appear in the
    // failure texts below. The quotes keep a path with spaces in one piece.
    const std::string command = std::string(kConverter) + " -i '" + emf + "' -o '" + svg + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // The output is read to its end before pclose, which waits for the converter to finish and
        // gives its exit status.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    std::ifstream file(svg);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The opening and the closing tag are both wanted, so a picture that was cut off part way does
    // not pass. If the converter could not be started, the file is missing, the text is empty and
    // these checks fail.
    EXPECT_NE(text.find("<svg"), std::string::npos) << output;
    EXPECT_NE(text.find("</svg>"), std::string::npos) << output;
    DeleteEnhMetaFile(metafile);
    DeleteEnhMetaFile(written);
}

INSTANTIATE_TEST_SUITE_P(Drawings, RecordAndPlayTest, ::testing::ValuesIn(DrawingCases()),
                         [](const ::testing::TestParamInfo<DrawingCase>& param) {
                             // The drawing's name ends the test's name, for which GoogleTest
                             // accepts only letters, digits and underscores, without repeats.
                             return std::string(param.param.name);
                         });

TEST(MetafileHeaderTest, TheHeaderHoldsWhatWasWritten)
{
    // A red rectangle at (10, 20) - (50, 40) on a frame of 2 x 1 inches.
    const RECT frame{0, 0, 5080, 2540};
    std::unique_ptr<CMetaFileDC> dc =
        CreateEnhMetaFile(nullptr, nullptr, &frame, "Schemograph\0Drawing 1\0");
    ASSERT_TRUE(dc);
    // While recording, the context presents itself as a metafile but still answers with the
    // screen's 96 dots per inch, the resolution that the frame and bounds are worked out with.
    EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
    EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 96);
    dc->FillSolidRect(10, 20, 40, 20, kRed);
    const HENHMETAFILE metafile = CloseEnhMetaFile(std::move(dc));
    ASSERT_NE(metafile, 0u);

    ENHMETAHEADER header;
    // The call returns the size of the header. With no buffer it only answers the size, which must
    // be the same.
    const UINT size = GetEnhMetaFileHeader(metafile, sizeof header, &header);
    EXPECT_EQ(size, GetEnhMetaFileHeader(metafile, 0, nullptr));
    EXPECT_GE(size, kEnhMetaHeaderBaseSize);
    EXPECT_EQ(header.iType, EMR_HEADER);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(header.rclFrame, frame);
    // Bounds include their last pixel: a fill 40 wide from x = 10 covers 10 to 49, and one 20 high
    // from y = 20 covers 20 to 39.
    EXPECT_EQ(header.rclBounds, (RECT{10, 20, 49, 39}));
    EXPECT_EQ(header.szlDevice.cx, 1920);
    EXPECT_EQ(header.szlDevice.cy, 1080);
    // At 96 dots per inch 1920 pixels are 508 mm and 1080 pixels are 285.75 mm. The height does
    // not fit into whole millimetres, but the micrometres hold it exactly as 285750.
    EXPECT_EQ(header.szlMillimeters.cx, 508);
    EXPECT_EQ(header.szlMicrometers.cx, 508000);
    EXPECT_EQ(header.szlMicrometers.cy, 285750);
    EXPECT_EQ(header.nHandles, 4); // none, pen, brush, font
    EXPECT_EQ(header.nBytes, GetEnhMetaFileBits(metafile, 0, nullptr));
    // The length is given because a string made from the literal alone would stop at the first
    // NUL: 11 characters, the NUL and 9 more make 21. The NULs that end the description are not
    // part of the answer.
    EXPECT_EQ(GetEnhMetaFileDescription(metafile), std::string("Schemograph\0Drawing 1", 21));

    // The record count and sizes agree with the records themselves; the last is EMR_EOF.
    std::vector<BYTE> bytes(header.nBytes);
    ASSERT_EQ(GetEnhMetaFileBits(metafile, header.nBytes, bytes.data()), header.nBytes);
    // A buffer one byte too small must give 0 and not a shortened copy. The bytes fetched before
    // have to stay whole, as the reader below goes through them.
    EXPECT_EQ(GetEnhMetaFileBits(metafile, header.nBytes - 1, bytes.data()), 0u);
    CEmfRecordReader reader(bytes);
    CEmfRecord record;
    DWORD records = 0, last = 0;
    while (reader.Next(record)) {
        ++records;
        last = record.type;
    }
    EXPECT_TRUE(reader.GetError().empty()) << reader.GetError();
    EXPECT_EQ(records, header.nRecords);
    EXPECT_EQ(last, EMR_EOF);

    // Without a frame, the frame is the bounds in 0.01 mm.
    std::unique_ptr<CMetaFileDC> unframed = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    // 96 by 48 pixels are 1 by 0.5 inch, so the frame must be 2540 by 1270. It covers the last
    // pixel in full; the inclusive edge at 95 alone would give only about 2513.
    unframed->FillSolidRect(0, 0, 96, 48, kRed);
    const HENHMETAFILE second = CloseEnhMetaFile(std::move(unframed));
    GetEnhMetaFileHeader(second, sizeof header, &header);
    EXPECT_EQ(header.rclFrame, (RECT{0, 0, 2540, 1270}));
    EXPECT_EQ(header.nDescription, 0u);
    DeleteEnhMetaFile(second);

    EXPECT_TRUE(DeleteEnhMetaFile(metafile));
    // Once deleted, the handle must be refused, both by a second delete and by the header query,
    // which answers 0.
    EXPECT_FALSE(DeleteEnhMetaFile(metafile));
    EXPECT_EQ(GetEnhMetaFileHeader(metafile, sizeof header, &header), 0u);
}

// The calls that have records of their own are recorded as those records, not as the regions
// and pixels they lay out.
TEST(MetafileRecordTest, DrawingCallsBecomeTheirOwnRecords)
{
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
        std::vector<DWORD> wanted; // in this order, other records between them
        // Types that may not occur at all. Besides the region fills this holds the other point
        // width, so that a shape cannot be written in 16-bit and 32-bit form at once.
        std::vector<DWORD> absent;
    };
    const POINT triangle[] = {{10, 10}, {60, 20}, {30, 70}};
    const POINT rings[] = {{5, 5}, {45, 5}, {45, 45}, {15, 15}, {35, 15}, {35, 35}};
    const int counts[] = {3, 3};
    const std::vector<Case> cases = {
        {"line",
         [](CDC& dc) {
             dc.MoveTo(1, 2);
             dc.LineTo(50, 60);
         },
         {EMR_MOVETOEX, EMR_LINETO},
         {EMR_FILLRGN}},
        {"polyline and polygon",
         [&](CDC& dc) {
             // The wanted order has a pen made before the polyline and a brush made between the
             // polyline and the polygon, the first of the two calls that fills.
             dc.Polyline(triangle, 3);
             dc.Polygon(triangle, 3);
         },
         {EMR_CREATEPEN, EMR_POLYLINE16, EMR_CREATEBRUSHINDIRECT, EMR_POLYGON16},
         {EMR_FILLRGN, EMR_LINETO, EMR_POLYLINE, EMR_POLYGON}},
        {"poly-polygon",
         [&](CDC& dc) { dc.PolyPolygon(rings, counts, 2); },
         {EMR_POLYPOLYGON16},
         {EMR_FILLRGN, EMR_POLYPOLYGON}},
        {"points beyond 16 bits",
         [&](CDC& dc) {
             // 40000 is above 32767, the largest signed 16-bit value. One such point is enough for
             // the whole call to need the 32-bit record, although the other points would fit. In
             // the rings below it is a y value, in the first ring only.
             const POINT far[] = {{10, 10}, {40000, 20}, {30, 70}};
             dc.Polyline(far, 3);
             dc.Polygon(far, 3);
             const POINT farRings[] = {{5, 5}, {45, 5}, {45, 40000}, {15, 15}, {35, 15}, {35, 35}};
             dc.PolyPolygon(farRings, counts, 2);
         },
         {EMR_POLYLINE, EMR_POLYGON, EMR_POLYPOLYGON},
         {EMR_POLYLINE16, EMR_POLYGON16, EMR_POLYPOLYGON16}},
        {"rectangle, ellipse, arc",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 4, kRed);
             dc.SelectObject(&pen);
             dc.Rectangle(1, 1, 40, 30);
             dc.Ellipse(5, 5, 60, 50);
             dc.Arc(0, 0, 50, 50, 50, 25, 0, 25);
             dc.SelectStockObject(BLACK_PEN);
         },
         {EMR_CREATEPEN, EMR_RECTANGLE, EMR_ELLIPSE, EMR_ARC},
         {EMR_FILLRGN, EMR_LINETO}},
        {"text",
         [](CDC& dc) {
             // No font is selected here, yet a font record and its selection are wanted before the
             // text: the font already in use has to be written out too, for playback to have it.
             dc.SetTextColor(kRed);
             dc.TextOut(3, 4, "Hi");
         },
         {EMR_EXTCREATEFONTINDIRECTW, EMR_SELECTOBJECT, EMR_SETTEXTCOLOR, EMR_EXTTEXTOUTW},
         {EMR_FILLRGN}},
        {"path",
         [](CDC& dc) {
             dc.BeginPath();
             dc.Rectangle(2, 2, 30, 30);
             dc.EndPath();
             dc.FillPath();
         },
         {EMR_BEGINPATH, EMR_RECTANGLE, EMR_ENDPATH, EMR_FILLPATH},
         {EMR_FILLRGN}},
        {"blit",
         [](CDC& dc) {
             // Source and bitmap are gone when the drawing returns, so the record must carry the
             // pixels themselves; hence EMR_STRETCHDIBITS. The stretch mode is wanted before it,
             // because playback shrinks the picture with the mode set at that point.
             CDC source;
             source.CreateCompatibleDC(&dc);
             CBitmap bitmap;
             bitmap.CreateBitmap(4, 4, 1, 32, nullptr);
             CBitmap* previous = source.SelectObject(&bitmap);
             dc.SetStretchBltMode(HALFTONE);
             dc.StretchBlt(0, 0, 2, 2, &source, 0, 0, 4, 4, SRCCOPY);
             source.SelectObject(previous);
             dc.SetStretchBltMode(BLACKONWHITE);
         },
         {EMR_SETSTRETCHBLTMODE, EMR_STRETCHDIBITS},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(dc);
        c.draw(*dc);
        const HENHMETAFILE metafile = CloseEnhMetaFile(std::move(dc));
        ASSERT_NE(metafile, 0u);
        // The reader works on a view of the metafile's own bytes, so the metafile is deleted only
        // after the last record has been read.
        CEmfRecordReader reader(GetEnhMetaFileBytes(metafile));
        CEmfRecord record;
        std::vector<DWORD> types;
        while (reader.Next(record))
            types.push_back(record.type);
        EXPECT_TRUE(reader.GetError().empty()) << reader.GetError();
        // The search for each wanted type starts behind the last one found, so other records may
        // lie between them but the order must hold, and a type listed twice needs two records.
        // After a miss the position stays at the end, so the types that follow are reported as
        // well.
        auto at = types.begin();
        for (const DWORD type : c.wanted) {
            at = std::find(at, types.end(), type);
            EXPECT_NE(at, types.end()) << "record " << type << " missing or out of order";
            if (at != types.end())
                ++at;
        }
        for (const DWORD type : c.absent)
            EXPECT_EQ(std::count(types.begin(), types.end(), type), 0) << "record " << type;
        DeleteEnhMetaFile(metafile);
    }
}

TEST(MetafilePlayTest, TheFrameIsStretchedOntoTheRectangleAndMirroredBySwappedSides)
{
    // A blue square filling the left half of a one-inch frame.
    const HENHMETAFILE metafile =
        Record({"half", [](CDC& dc) { dc.FillSolidRect(0, 0, 48, 96, kBlue); }});
    ASSERT_NE(metafile, 0u);
    struct Case {
        RECT rect;
        RECT blue;
    };
    // The square's right edge is the middle of the frame. In the second case the frame is 48 wide
    // from x = 10, so blue ends at 10 + 24 = 34. In the third, left and right are swapped: the
    // frame's left edge falls on 192 and blue runs back to 96.
    const Case cases[] = {
        {{0, 0, 192, 96}, {0, 0, 96, 96}},    // twice as wide
        {{10, 20, 58, 68}, {10, 20, 34, 68}}, // half the size, moved
        {{192, 0, 0, 96}, {96, 0, 192, 96}},  // mirrored left to right
    };
    for (const Case& c : cases) {
        CTestSurface surface(200, 100, kWhite);
        ASSERT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &c.rect));
        const int area = (c.blue.right - c.blue.left) * (c.blue.bottom - c.blue.top);
        // The count alone would accept the right number of pixels in the wrong place; together
        // with two opposite corners it fixes the rectangle. The second case, for example, needs 24
        // * 48 = 1152 pixels.
        EXPECT_EQ(surface.CountPixels(kBlue), area) << c.rect.left;
        EXPECT_EQ(surface.GetPixel(c.blue.left, c.blue.top), kBlue);
        EXPECT_EQ(surface.GetPixel(c.blue.right - 1, c.blue.bottom - 1), kBlue);
    }
    // At its own size, the frame's corner at the point.
    CTestSurface placed(200, 100, kWhite);
    ASSERT_TRUE(PlayEnhMetaFileAt(&placed.GetDC(), metafile, {30, 2}));
    EXPECT_EQ(placed.CountPixels(kBlue), 48 * 96);
    EXPECT_EQ(placed.GetPixel(30, 2), kBlue);
    // Blue is 48 wide from x = 30, so 30 to 77 are blue and the pixels on either side, 29 and 78,
    // stay white.
    EXPECT_EQ(placed.GetPixel(29, 2), kWhite);
    EXPECT_EQ(placed.GetPixel(78, 2), kWhite);
    DeleteEnhMetaFile(metafile);
}

TEST(MetafilePlayTest, CopiesAndFilesHoldTheSameBytes)
{
    const HENHMETAFILE metafile = Record(DrawingCases().front());
    const HENHMETAFILE copy = CopyEnhMetaFile(metafile, nullptr);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, metafile);
    const auto bytesOf = [](HENHMETAFILE h) {
        std::vector<BYTE> bytes(GetEnhMetaFileBits(h, 0, nullptr));
        GetEnhMetaFileBits(h, static_cast<UINT>(bytes.size()), bytes.data());
        return bytes;
    };
    EXPECT_EQ(bytesOf(copy), bytesOf(metafile));
    CScratchFolder folder;
    // The recording goes through a file: written by the copy, then read back by its path. All four
    // handles are deleted one by one below, and each delete must succeed.
    const HENHMETAFILE onDisk = CopyEnhMetaFile(metafile, folder.File("a.emf").c_str());
    const HENHMETAFILE read = GetEnhMetaFile(folder.File("a.emf").c_str());
    EXPECT_EQ(bytesOf(read), bytesOf(metafile));
    EXPECT_EQ(GetEnhMetaFile(folder.File("missing.emf").c_str()), 0u);
    for (const HENHMETAFILE h : {metafile, copy, onDisk, read})
        EXPECT_TRUE(DeleteEnhMetaFile(h));
}

/// Many small figures drawn as a page draws them: the same pens and brushes selected again
/// for each, pens, brushes, fonts, mix modes and clips changing between figures, patterned
/// brushes moved to each figure's origin, saved and restored states, and coordinates beyond
/// 16 bits.
void DrawManyFigures(CDC& dc)
{
    // Width 0 gives a line one pixel wide whatever the mapping is.
    CPen thin(PS_SOLID, 0, kBlue);
    CPen wide(PS_SOLID, 3, kRed);
    CPen dashed(PS_DASH, 1, kGreen);
    CPen none(PS_NULL, 0, 0);
    CBrush solid(kRed);
    CBrush other(kGreen);
    CBrush hatch;
    hatch.CreateHatchBrush(HS_CROSS, kBlue);
    const BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    CBitmap tile;
    tile.CreateBitmap(8, 8, 1, 1, rows);
    CBrush pattern;
    pattern.CreatePatternBrush(&tile);
    CFont small;
    small.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    CFont turned;
    // Angles are in tenths of a degree: 900 turns the text by 90 degrees, so that it runs upwards.
    turned.CreateFont(-14, 0, 900, 900, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    // Entries repeat on purpose for the test: the index moves on every second figure, so the solid
    // brush is selected again for i = 0 to 3. The pens move on with every figure, which gives
    // changing pairs of pen and brush.
    CBrush* brushes[] = {&solid, &solid, &other, &hatch, &hatch, &pattern, &solid};
    CPen* pens[] = {&thin, &thin, &wide, &thin, &dashed, &none, &thin};
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < 60; ++i) {
        // Ten figures to a row, 9 apart, and six rows, 15 apart. Figures are 8 by 12, so those
        // without a far point stay within 89 by 87.
        const int x = (i % 10) * 9;
        const int y = (i / 10) * 15;
        dc.SelectObject(pens[i % 7]);
        dc.SelectObject(brushes[(i / 2) % 7]);
        // The patterns repeat every 8 pixels, so only the low three bits of the origin count. For
        // i = 11, x is 9 and y is 15, which gives the origin (4, 7).
        dc.SetBrushOrg((x + i) & 7, y & 7);
        if (i % 3 == 0)
            brushes[(i / 2) % 7]->UnrealizeObject();
        // XOR lasts for a single figure each time: i = 5, 16, 27, 38 and 49. These fall on five
        // different branches of the switch below, so it meets different shapes.
        if (i % 11 == 5)
            dc.SetROP2(R2_XORPEN);
        else if (i % 11 == 6)
            dc.SetROP2(R2_COPYPEN);
        // The clip holds from i = 7 to 11 and is removed at 12, then again from 20 to 24 and so
        // on. At i = 59, the last figure, it is set once more, so it has to be removed after the
        // loop.
        if (i % 13 == 7)
            dc.IntersectClipRect(0, 0, 60, 70);
        if (i % 13 == 12)
            dc.SelectClipRgn(nullptr);
        switch (i % 6) {
        case 0: {
            const POINT box[] = {{x, y}, {x + 8, y}, {x + 8, y + 12}, {x, y + 12}, {x, y}};
            // The path only fills the box and takes no pen. The second Polyline, outside the path,
            // draws the outline; the box repeats its first point because a polyline does not close
            // itself.
            dc.BeginPath();
            dc.Polyline(box, 5);
            dc.EndPath();
            dc.FillPath();
            dc.Polyline(box, 5);
            break;
        }
        case 1: {
            const POINT turnedBox[] = {{x + 4, y}, {x + 8, y + 6}, {x + 4, y + 12}, {x, y + 6}};
            dc.Polygon(turnedBox, 4);
            break;
        }
        case 2:
            dc.Rectangle(x, y, x + 8, y + 12);
            dc.MoveTo(x, y);
            dc.LineTo(x + 8, y + 12);
            break;
        case 3: {
            // The font and text colour chosen here are undone by RestoreDC, so neither reaches the
            // next figure. The number from SaveDC names the state to go back to.
            const int saved = dc.SaveDC();
            dc.SelectObject(i % 4 == 3 ? &turned : &small);
            dc.SetTextColor(i % 2 ? kRed : kBlue);
            dc.TextOut(x, y, i % 4 == 3 ? "Up" : "ab");
            dc.RestoreDC(saved);
            // The line starts where the figure before it, a rectangle with its diagonal, left the
            // current position. For i = 3 it runs from (26, 12) to (30, 3), so a state restored
            // without its position would show.
            dc.LineTo(x + 3, y + 3);
            break;
        }
        case 4:
            dc.Ellipse(x, y, x + 8, y + 12);
            dc.FillSolidRect(x + 2, y + 2, 3, 3, kGreen);
            break;
        default: {
            const POINT far[] = {{x, y}, {40000, y + 2}, {x + 8, y + 12}};
            dc.Polygon(far, 3);
            dc.SetPixel(x + 1, y + 1, kRed);
            break;
        }
        }
    }
    dc.SetROP2(R2_COPYPEN);
    dc.SelectClipRgn(nullptr);
    Restore(dc);
}

// Asks for the size first, without a buffer, and then copies that many bytes: the whole recording
// from the header record to the last one.
std::vector<BYTE> BytesOf(HENHMETAFILE metafile)
{
    std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
    GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}

// The recorder writes what it wrote before, byte for byte: each drawing's recording is kept
// under tests/data/platform/emf/, as written before its bookkeeping was made faster.
TEST(MetafileRecordTest, EveryDrawingKeepsTheBytesOfItsRecording)
{
    std::vector<DrawingCase> drawings = DrawingCases();
    drawings.push_back({"ManyFigures", DrawManyFigures});
    // All drawings share one context, so each starts with the modes and colours the last one left,
    // and pens, brushes and fonts come and go many times within one recording. The separate
    // recordings cannot show a mistake in that bookkeeping.
    drawings.push_back({"AllInOne", [](CDC& dc) {
                            for (const DrawingCase& each : DrawingCases())
                                each.draw(dc);
                            DrawManyFigures(dc);
                        }});
    for (const DrawingCase& drawing : drawings) {
        SCOPED_TRACE(drawing.name);
        const HENHMETAFILE metafile = Record(drawing);
        ASSERT_NE(metafile, 0u);
        // The kept file is found by the drawing's name, so a renamed drawing needs its file
        // renamed too.
        ExpectSameBytesAsKept(BytesOf(metafile), std::string(drawing.name) + ".emf",
                              "platform/emf");
        DeleteEnhMetaFile(metafile);
    }
}

// Each shape recorded alone keeps the bounds of its recording: shapes filled and outlined with
// no pen, a thin one and wide ones, with and without a brush, under no clip, a clip holding the
// whole shape, a clip cutting through it and one beside it. The start of each header record
// (type, size and bounds) follows the last in one kept file.
TEST(MetafileRecordTest, EachShapeAloneKeepsTheBoundsOfItsRecording)
{
    const POINT star[] = {{48, 4}, {60, 90}, {4, 30}, {92, 30}, {36, 90}};
    // Shapes with hardly any inside: the sliver is one unit high, and the three points on a line
    // enclose nothing. Their fill and their outline can have quite different bounds.
    const POINT sliver[] = {{10, 10}, {80, 11}, {10, 11}};
    const POINT line[] = {{10, 10}, {50, 50}, {90, 90}};
    const POINT far[] = {{5, 5}, {40000, 8}, {13, 17}};
    const POINT zigzag[] = {{2, 90}, {20, 60}, {38, 90}, {56, 60}, {74, 90}, {92, 60}};
    const POINT rings[] = {{5, 55},  {45, 55}, {45, 85}, {5, 85},
                           {15, 62}, {35, 62}, {35, 78}, {15, 78}};
    const int ringCounts[] = {4, 4};
    const std::vector<std::pair<const char*, std::function<void(CDC&)>>> shapes = {
        {"star alternate",
         [&](CDC& dc) {
             dc.SetPolyFillMode(ALTERNATE);
             dc.Polygon(star, 5);
         }},
        {"star winding",
         [&](CDC& dc) {
             dc.SetPolyFillMode(WINDING);
             dc.Polygon(star, 5);
             dc.SetPolyFillMode(ALTERNATE);
         }},
        {"sliver", [&](CDC& dc) { dc.Polygon(sliver, 3); }},
        {"points on a line", [&](CDC& dc) { dc.Polygon(line, 3); }},
        {"two points", [&](CDC& dc) { dc.Polygon(line, 2); }},
        {"far point", [&](CDC& dc) { dc.Polygon(far, 3); }},
        {"rings",
         [&](CDC& dc) {
             dc.SetPolyFillMode(WINDING);
             dc.PolyPolygon(rings, ringCounts, 2);
             dc.SetPolyFillMode(ALTERNATE);
         }},
        {"ellipse", [](CDC& dc) { dc.Ellipse(10, 50, 61, 81); }},
        {"flat ellipse", [](CDC& dc) { dc.Ellipse(10, 50, 70, 51); }},
        {"rectangle", [](CDC& dc) { dc.Rectangle(70, 70, 95, 95); }},
        {"polyline", [&](CDC& dc) { dc.Polyline(zigzag, 6); }},
        {"lines",
         [](CDC& dc) {
             dc.MoveTo(3, 4);
             dc.LineTo(90, 40);
             dc.LineTo(90, 41);
         }},
        {"arc", [](CDC& dc) { dc.Arc(10, 10, 60, 50, 60, 30, 10, 30); }},
        {"path",
         [](CDC& dc) {
             dc.BeginPath();
             dc.MoveTo(10, 10);
             dc.LineTo(80, 20);
             dc.LineTo(60, 85);
             dc.CloseFigure();
             dc.Ellipse(5, 50, 40, 90);
             dc.EndPath();
             dc.StrokeAndFillPath();
         }},
        {"filled path",
         [&](CDC& dc) {
             dc.BeginPath();
             dc.Polygon(star, 5);
             dc.EndPath();
             dc.FillPath();
         }},
        {"stroked path",
         [&](CDC& dc) {
             dc.BeginPath();
             dc.Polyline(zigzag, 6);
             dc.EndPath();
             dc.StrokePath();
         }},
    };
    const LOGBRUSH red{BS_SOLID, kRed, 0};
    // Each entry makes a new pen on every call, because the CPen it is attached to owns it and
    // deletes it after one recording. An empty handle stands for the stock null pen.
    const std::vector<std::function<HPEN()>> pens = {
        [] { return HPEN{}; }, // the stock null pen
        [] { return CreatePen(PS_SOLID, 0, kBlue); },
        [] { return CreatePen(PS_SOLID, 4, kBlue); },
        [] { return CreatePen(PS_SOLID, 9, kGreen); },
        [&red] {
            // Mitred corners stick out farther than round ones and flat caps end at the line's
            // end, so this pen gives other bounds than the round pens of similar width.
            return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 7, &red,
                                0, nullptr);
        },
    };
    const std::vector<std::function<void(CDC&)>> clips = {
        [](CDC&) {},
        [](CDC& dc) { dc.IntersectClipRect(-50, -50, 200, 200); },
        [](CDC& dc) { dc.IntersectClipRect(30, 0, 60, 96); },
        [](CDC& dc) { dc.IntersectClipRect(0, 40, 96, 52); },
        [](CDC& dc) { dc.IntersectClipRect(200, 200, 300, 300); },
    };
    // Sixteen shapes, five pens, two brush settings and five clips give 800 headers of 24 bytes
    // each. The loop order fixes their places: shape 1, pen 2, with brush, clip 3 is number 50 +
    // 20 + 5 + 3 = 78 and starts at byte 1872. A new shape, pen or clip anywhere but after the
    // last shape moves what follows.
    std::vector<BYTE> recordings;
    for (const auto& [name, draw] : shapes)
        for (std::size_t pen = 0; pen < pens.size(); ++pen)
            for (const bool brush : {false, true})
                for (std::size_t clip = 0; clip < clips.size(); ++clip) {
                    SCOPED_TRACE(testing::Message() << name << ", pen " << pen << ", brush "
                                                    << brush << ", clip " << clip);
                    // Pen, brush and clip are set before the shape, as they decide what it covers.
                    // Afterwards the clip is removed and stock objects are selected, since the
                    // local pen and brush are destroyed when this function returns.
                    const DrawingCase drawing{name, [&](CDC& dc) {
                                                  CPen shapePen;
                                                  CBrush fill(kRed);
                                                  if (const HPEN made = pens[pen]()) {
                                                      shapePen.Attach(made);
                                                      dc.SelectObject(&shapePen);
                                                  } else {
                                                      dc.SelectStockObject(NULL_PEN);
                                                  }
                                                  if (brush)
                                                      dc.SelectObject(&fill);
                                                  else
                                                      dc.SelectStockObject(NULL_BRUSH);
                                                  clips[clip](dc);
                                                  draw(dc);
                                                  dc.SelectClipRgn(nullptr);
                                                  Restore(dc);
                                              }};
                    const HENHMETAFILE metafile = Record(drawing);
                    ASSERT_NE(metafile, 0u);
                    const std::vector<BYTE> bytes = BytesOf(metafile);
                    ASSERT_GE(bytes.size(), 24u);
                    // The type takes 4 bytes, the size 4 and the four edges of the bounds 16,
                    // which makes 24.
                    recordings.insert(recordings.end(), bytes.begin(), bytes.begin() + 24);
                    DeleteEnhMetaFile(metafile);
                }
    ExpectSameBytesAsKept(recordings, "ShapesAlone.bin", "platform/emf");
}

} // namespace
