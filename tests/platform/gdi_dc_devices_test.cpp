/*
 * Checks fonts, printer and metafile contexts, and saved mapping modes by drawing into in-memory
 * surfaces and reading back metrics, pixels and device values. MakeFont describes a font, ExtentOf
 * sums its advances from the font engine, and BoundsOf finds what was drawn, so the contexts are
 * compared with figures obtained another way. Fonts and bitmaps are selected into a context, used,
 * and swapped for the previous object before they go out of scope or are deleted. A context may
 * measure text on a second, attribute context, and the metafile tests follow which of the two
 * answers.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/recording_dc.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyz";

// A width of 0 leaves the average width to the face. A negative height asks for a character
// height, a positive one for a cell height, as usual in GDI.
LOGFONT MakeFont(const char* face, LONG height, LONG width = 0)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfWidth = width;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// Adds up the engine's advances without any device context, which gives the tests an independent
// figure for GetTextExtent. Each byte is widened to one UTF-16 unit by itself, so the text has to
// be plain ASCII.
int ExtentOf(const LOGFONT& font, const char* text)
{
    int sum = 0;
    for (const int advance : GetTextAdvances(font, std::u16string(text, text + std::strlen(text))))
        sum += advance;
    return sum;
}

// The bounding box of every pixel of the colour.
RECT BoundsOf(const CTestSurface& surface, COLORREF color)
{
    // The box starts inside out, so the first match sets all four sides. Right and bottom are
    // exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}. With no match the box stays {width,
    // height, 0, 0}.
    RECT box{surface.GetWidth(), surface.GetHeight(), 0, 0};
    const std::vector<COLORREF> pixels = surface.GetPixels();
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) {
            // The pixels lie row by row from the top, so y * width + x finds one.
            if (pixels[static_cast<std::size_t>(y * surface.GetWidth() + x)] != color)
                continue;
            box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                   std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
        }
    }
    return box;
}

// Measures each face twice, once at its natural width and once at the requested one, and expects
// only the horizontal figures to change.
TEST(FontWidthTest, FixedAverageWidthStretchesTheFontSideways)
{
    struct Case {
        const char* face;
        LONG height;
        LONG width; // 0: the face's own
    };
    const Case cases[] = {
        {"Arial", -16, 0},       {"Arial", -16, 7},      {"Arial", -16, 14},
        {"Arial", -16, -14},     {"Arial", -40, 5},      {"Times New Roman", -24, 30},
        {"Courier New", -20, 6}, {"Arial", -16, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.height << " " << c.width);
        const LOGFONT natural = MakeFont(c.face, c.height);
        const LOGFONT stretched = MakeFont(c.face, c.height, c.width);
        const TEXTMETRIC naturalMetrics = GetFontTextMetrics(natural);
        const TEXTMETRIC metrics = GetFontTextMetrics(stretched);
        // The sign of the width is dropped and large widths are capped: -14 asks for 14, and
        // 100000 asks for 16384.
        const LONG asked =
            c.width == 0 ? naturalMetrics.tmAveCharWidth : std::min<LONG>(std::abs(c.width), 16384);
        EXPECT_EQ(metrics.tmAveCharWidth, asked);
        EXPECT_EQ(metrics.tmHeight, naturalMetrics.tmHeight);
        EXPECT_EQ(metrics.tmAscent, naturalMetrics.tmAscent);

        // The advances grow by the same factor, each rounded on its own.
        const double factor = static_cast<double>(asked) / naturalMetrics.tmAveCharWidth;
        const double expected = ExtentOf(natural, kAlphabet) * factor;
        // 26 letters rounded by up to half a pixel each may add up to 13. The natural average is
        // itself a whole number, so the factor can be off by half a pixel in that average, and the
        // second term scales this to the whole extent.
        const double slack = 13.0 + expected * 0.5 / naturalMetrics.tmAveCharWidth;
        EXPECT_NEAR(ExtentOf(stretched, kAlphabet), expected, slack);
    }
}

// Draws the same text in the natural width and in twice that width, and compares the black boxes.
// This covers the rasterised glyphs, which could stay narrow even if the metrics were right.
TEST(FontWidthTest, StretchedGlyphsInkTheirWiderCells)
{
    CTestSurface surface(200, 60, kWhite);
    CRecordingDC& dc = surface.GetDC();
    const LOGFONT natural = MakeFont("Arial", -20);
    const LONG average = GetFontTextMetrics(natural).tmAveCharWidth;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&natural));
    CFont* previous = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(5, 5, "HHHH");
    const RECT narrowInk = BoundsOf(surface, RGB(0, 0, 0));

    // The first text must be wiped, or its ink would count in the second box.
    dc.FillSolidRect(0, 0, 200, 60, kWhite);
    const LOGFONT wide = MakeFont("Arial", -20, 2 * average);
    CFont wideFont;
    ASSERT_TRUE(wideFont.CreateFontIndirect(&wide));
    dc.SelectObject(&wideFont);
    dc.TextOut(5, 5, "HHHH");
    const RECT wideInk = BoundsOf(surface, RGB(0, 0, 0));
    // Measured while the wide font is still selected, because the extent depends on the current
    // font.
    const CSize wideExtent = dc.GetTextExtent("HHHH");
    dc.SelectObject(previous);

    // Ink leaves out the side bearings and is rounded to whole pixels, so the ratio is only near
    // 2.
    const double ratio = static_cast<double>(wideInk.right - wideInk.left) /
                         static_cast<double>(narrowInk.right - narrowInk.left);
    EXPECT_NEAR(ratio, 2.0, 0.15);
    EXPECT_EQ(wideInk.bottom - wideInk.top, narrowInk.bottom - narrowInk.top);
    EXPECT_LE(wideInk.right, 5 + wideExtent.cx + 1); // the ink stays in the stretched cell
}

// Finds the turned cell by its opaque yellow background rather than by the glyphs. Angles are in
// tenths of a degree. At 900 the text's width runs up from y and its height runs right from x,
// which gives {x, y - width, x + height, y}.
TEST(FontEscapementTest, TheCellTurnsCounterClockwiseAboutTheTopLeftPoint)
{
    CTestSurface surface(160, 160, kWhite);
    CRecordingDC& dc = surface.GetDC();
    // Width and height are taken from the level font, since a turn only swaps or moves the sides
    // of the cell.
    const LOGFONT level = MakeFont("Arial", -16, 12);
    const LONG width = ExtentOf(level, "Turn");
    const LONG height = GetFontTextMetrics(level).tmHeight;
    constexpr int x = 80;
    constexpr int y = 80;
    struct Case {
        LONG escapement;
        RECT cell;
    };
    // 2700 must match -900, and 3600 + 900 must match 900, so full turns make no difference.
    const Case cases[] = {
        {0, {x, y, x + width, y + height}},
        {900, {x, y - width, x + height, y}},  // runs upward, the cell on the right
        {-900, {x - height, y, x, y + width}}, // runs downward, the cell on the left
        {1800, {x - width, y - height, x, y}}, // upside down
        {2700, {x - height, y, x, y + width}}, // the same as a quarter turn clockwise
        {3600 + 900, {x, y - width, x + height, y}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        LOGFONT turned = level;
        turned.lfEscapement = c.escapement;
        turned.lfOrientation = c.escapement;
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&turned));
        // Clearing comes before SetBkColor because FillSolidRect leaves its own colour as the
        // background colour. In the other order the cell would be white and no yellow would be
        // found.
        dc.FillSolidRect(0, 0, 160, 160, kWhite);
        CFont* previous = dc.SelectObject(&font);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kYellow);
        dc.TextOut(x, y, "Turn");
        dc.SelectObject(previous);
        EXPECT_EQ(BoundsOf(surface, kYellow), c.cell);
    }
}

// Runs the same checks on a printer context, a recording printer and a recording screen, so the
// recording kinds are held to the values of the devices they stand for.
TEST(PrinterDCTest, ThePrinterLikeDeviceReportsSixHundredDotsPerInchAndPrints)
{
    CPrinterDC printer;
    CRecordingDC recordingPrinter(RecordedDevice::Printer);
    CRecordingDC screen;
    struct Case {
        const char* what;
        CDC* dc;
        BOOL printing;
        int dotsPerInch;
        int technology;
    };
    const Case cases[] = {
        {"printer", &printer, TRUE, 600, DT_RASPRINTER},
        {"recording printer", &recordingPrinter, TRUE, 600, DT_RASPRINTER},
        {"recording screen", &screen, FALSE, 96, DT_RASDISPLAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap page;
        // The page is the selected bitmap, and the printer's resolution follows it: 600 x 300
        // pixels at 600 dots per inch is one inch by half an inch. One inch is 25.4 mm, reported
        // as 25.
        ASSERT_TRUE(page.CreateBitmap(600, 300, 1, 32, nullptr));
        CBitmap* previous = c.dc->SelectObject(&page);
        EXPECT_EQ(c.dc->IsPrinting(), c.printing);
        EXPECT_EQ(c.dc->GetDeviceCaps(LOGPIXELSX), c.dotsPerInch);
        EXPECT_EQ(c.dc->GetDeviceCaps(LOGPIXELSY), c.dotsPerInch);
        EXPECT_EQ(c.dc->GetDeviceCaps(TECHNOLOGY), c.technology);
        if (c.printing) {
            EXPECT_EQ(c.dc->GetDeviceCaps(HORZRES), 600);
            EXPECT_EQ(c.dc->GetDeviceCaps(VERTRES), 300);
            EXPECT_EQ(c.dc->GetDeviceCaps(PHYSICALWIDTH), 600);
            EXPECT_EQ(c.dc->GetDeviceCaps(HORZSIZE), 25); // one inch, in millimetres
        }
        // It draws into the page like any raster device.
        c.dc->FillSolidRect(10, 20, 5, 5, kYellow);
        EXPECT_EQ(c.dc->GetPixel(10, 20), kYellow);
        // The fill covers x from 10 to 14, so 15 is the first pixel outside it and still has the
        // black of the new bitmap.
        EXPECT_EQ(c.dc->GetPixel(15, 20), RGB(0, 0, 0));
        c.dc->SelectObject(previous);
    }
}

// A metafile context has no measurements of its own here: it passes them to a separate attribute
// context with screen values, so text is measured at 96 dots per inch.
TEST(MetafileDCTest, TheRecordingMetafileMeasuresOnTheScreen)
{
    CRecordingDC metafile(RecordedDevice::Metafile);
    ASSERT_NE(metafile.GetAttribDC(), &metafile);
    EXPECT_FALSE(metafile.IsPrinting());
    EXPECT_EQ(metafile.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(metafile.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);

    const LOGFONT logFont = MakeFont("Arial", -16);
    // Held by pointer so that the same object can be selected, compared by address and deleted
    // explicitly.
    auto font = std::make_unique<CFont>();
    ASSERT_TRUE(font->CreateFontIndirect(&logFont));
    CFont* previous = metafile.SelectObject(font.get());
    // The font goes to the measuring device as well, which measures it.
    EXPECT_EQ(metafile.GetAttribDC()->GetCurrentFont(), font.get());
    EXPECT_EQ(metafile.GetTextExtent("Hello").cx, ExtentOf(logFont, "Hello"));
    TEXTMETRIC metrics;
    ASSERT_TRUE(metafile.GetTextMetrics(&metrics));
    EXPECT_EQ(metrics.tmHeight, GetFontTextMetrics(logFont).tmHeight);
    // Selected back out of both, the font can be deleted.
    metafile.SelectObject(previous);
    EXPECT_NE(metafile.GetAttribDC()->GetCurrentFont(), font.get());
    EXPECT_TRUE(font->DeleteObject());
}

// Gives the output and its attribute context different fonts, so that the width alone tells which
// one measured. GetOutputTextExtent uses the small font of the output, GetTextExtent the large one
// of the reference.
TEST(MetafileDCTest, OutputExtentsMeasureTheOutputDeviceItself)
{
    CRecordingDC output;
    CDC reference;
    ASSERT_TRUE(reference.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    output.SetAttribDC(&reference);
    CFont small;
    CFont large;
    ASSERT_TRUE(small.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    ASSERT_TRUE(large.CreateFont(-32, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    CFont* outputPrevious = output.SelectObject(&small);
    // The large font goes in second, because a font selected into the output also reaches its
    // attribute context and would replace it there. The fonts are taken out in reverse order for
    // the same reason.
    CFont* referencePrevious = reference.SelectObject(&large);

    const CSize smallExtent = output.GetOutputTextExtent("Wide");
    const CSize largeExtent = output.GetTextExtent("Wide");
    EXPECT_GT(largeExtent.cx, smallExtent.cx);
    EXPECT_EQ(reference.GetTextExtent("Wide"), largeExtent);

    reference.SelectObject(referencePrevious);
    output.SelectObject(outputPrevious);
    // Without a separate attribute context the output measures on itself again.
    output.SetAttribDC(nullptr);
    EXPECT_EQ(output.GetAttribDC(), &output);
}

} // namespace

namespace {

// SetMapMode returns the mode it replaces, or 0 when it refuses. The mode is changed after SaveDC
// so that only a real restore can bring MM_ANISOTROPIC back.
TEST(MapModeTest, AnisotropicMappingIsKeptWithTheSavedState)
{
    CRecordingDC dc(RecordedDevice::Metafile);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(dc.SetMapMode(42), 0); // not a mode the layer offers: nothing changes
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    ASSERT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    // Equal extents: logical units are still pixels.
    POINT point{7, 9};
    dc.LPtoDP(&point);
    EXPECT_EQ(point, (POINT{7, 9}));
}

} // namespace
