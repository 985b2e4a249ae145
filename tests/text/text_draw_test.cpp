/*
 * Draws and exports text blocks and compares the output with a layout worked out independently
 * from the block's segments. Recording devices supply the list of TextOut, font and colour calls;
 * bitmap surfaces supply pixels where fills, underlines or ink matter. The fixture attaches a
 * device to the context's surface, a test sets zoom, resolution or placement and draws, and
 * expected positions go through the same context, so the scale must be set before they are
 * computed. The last tests cover layouts kept between draws, whose size limit is shared by all
 * blocks.
 */
#include "document/drawing.h"
#include "exchange/text_export_sink.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/recording_dc.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"
#include "text/kept_layouts.h"
#include "text/text_segment.h"
#include "text_fixtures.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kExactPi = 3.14159265358979323846;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A laid-out piece as the drawing places it: its text, the top-left point of its cell and its
// width, in text-box coordinates.
struct LaidOutPiece {
    std::string text;
    double x = 0.0;
    // The baseline minus the piece's ascent. Drawing places a piece by this point, export by its
    // baseline.
    double top = 0.0;
    double width = 0.0;
    // Counted from 0, so a value above 1 means at least three lines.
    int line = 0;
    double baseline = 0.0;
};

// One TextOut call.
struct TextOutCall {
    POINT at{};
    std::string text;
};

// Keeps the order of the calls, so a caller can match them one by one with the laid-out pieces.
std::vector<TextOutCall> TextOuts(const CRecordingDC& dc)
{
    std::vector<TextOutCall> calls;
    for (const CDCCall& call : dc.GetCalls()) {
        if (call.name != "TextOut")
            continue;
        // The text is quoted: "\"Hi\"".
        calls.push_back({POINT{static_cast<LONG>(call.args[0]), static_cast<LONG>(call.args[1])},
                         call.text.substr(1, call.text.size() - 2)});
    }
    return calls;
}

// The numbers of each font selected: height, weight, escapement and (when asked for) width.
struct SelectedFont {
    // Negative when it gives the height of the characters without internal leading, as in a GDI
    // LOGFONT.
    int height = 0;
    // In tenths of a degree, counter-clockwise, so a text turned clockwise by 50 degrees has -500.
    int escapement = 0;
    // Stays 0 when the description names no width.
    int width = 0;
};

// Starts two characters after the last quote, past the comma, so nothing in the face name can
// disturb the numbers. For the second form above the stream begins with " -14, 400, 0, width 6)".
// The weight is read just to get past it.
SelectedFont ParseFont(const std::string& description)
{
    // font("Arial", -14, 400, 0) or font("Arial", -14, 400, 0, width 6)
    std::istringstream in(description.substr(description.rfind('"') + 2));
    SelectedFont font;
    int weight = 0;
    char comma = 0;
    in >> font.height >> comma >> weight >> comma >> font.escapement;
    std::string word;
    // Without a width, the closing bracket is taken as the comma and reading the word fails, which
    // leaves 0.
    if (!(in >> comma >> word >> font.width))
        font.width = 0;
    return font;
}

// The fonts the text goes out in: the font selected when each run of TextOut calls begins
// (layout selects fonts of its own to measure, drawing selects the previous font back between
// runs).
std::vector<SelectedFont> DrawFonts(const CRecordingDC& dc)
{
    std::vector<SelectedFont> fonts;
    std::string current;
    // Starts as true so that a TextOut before any font selection adds nothing; there would be no
    // description to parse.
    bool used = true;
    for (const CDCCall& call : dc.GetCalls()) {
        if (call.name == "SelectObject" && call.text.rfind("font(", 0) == 0) {
            current = call.text;
            // A selected font counts only once text goes out in it. A font selected for measuring
            // is overwritten by the next selection, and several TextOut calls in one font add one
            // entry.
            used = false;
        } else if (call.name == "TextOut" && !used) {
            fonts.push_back(ParseFont(current));
            used = true;
        }
    }
    return fonts;
}

// How far the point lies outside the convex polygon (0 inside), by its edges in either turn.
double DistanceOutside(const std::vector<CDPoint>& polygon, CDPoint p)
{
    // Twice the signed area. Its sign tells which way the corners run, and the factor taken from
    // it makes the inside positive for both directions.
    double area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CDPoint& a = polygon[i];
        const CDPoint& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double turn = area < 0 ? -1.0 : 1.0;
    double outside = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CDPoint& a = polygon[i];
        const CDPoint& b = polygon[(i + 1) % polygon.size()];
        // An edge between two equal corners has no direction, and dividing by its length would
        // fail.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0)
            continue;
        // Signed distance from the edge's line, negative outside. For the square (0,0), (10,0),
        // (10,10), (0,10) and the point (5,-2), the first edge gives 10 * -2 / 10 = -2, so the
        // result is 2. Beyond a corner the result is the larger of the edge distances, not the
        // distance to the corner itself: (12,13) gives 3.
        const double side = turn * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        outside = std::max(outside, -side);
    }
    return outside;
}

// Has to match the recording device's spelling of a colour exactly, spaces included, because
// callers search for it inside the recorded calls.
std::string ColorText(COLORREF color)
{
    return "RGB(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) +
           ", " + std::to_string(GetBValue(color)) + ")";
}

// Stands in for an export writer. The arguments go into one list per kind and the names into a
// common list, so a test can check the values and the order in which kinds of call alternate.
class RecordingWriter : public CTextExportSink {
public:
    struct Text {
        double x;
        double y;
        std::string text;
        double angle;
    };

    // The text arrives as a pointer and is copied into a string, so it can be read after the
    // export has ended.
    void PutText(double x, double y, const char* text, double angle) override
    {
        texts.push_back({x, y, text, angle});
        calls.push_back("PutText");
    }
    void SetColorIndex(int colorIndex) override
    {
        colors.push_back(colorIndex);
        calls.push_back("SetColorIndex");
    }
    void SetFont(int fontIndex, int size, BYTE /*style*/) override
    {
        fonts.push_back(fontIndex);
        sizes.push_back(size);
        calls.push_back("SetFont");
    }

    std::vector<Text> texts;
    std::vector<int> colors;
    std::vector<int> fonts;
    std::vector<int> sizes;
    std::vector<std::string> calls;
};

/// The text figure of TextBlockTest drawn through the context's surface on a recording device.
class TextDrawTest : public TextBlockTest {
protected:
    TextDrawTest() { m_Context.GetSurface()->SetDC(&m_DC); }
    // Runs before m_DC is destroyed and before the base class lets go of the context, so the
    // surface never holds a pointer to a dead device.
    ~TextDrawTest() override { m_Context.GetSurface()->SetDC(nullptr); }

    // The kind is set separately from the device and has to agree with it. The device is not
    // owned, so it must live through all drawing done with it.
    void UseDevice(CDC& dc, SurfaceKind kind)
    {
        m_Context.GetSurface()->SetDC(&dc);
        m_Context.GetSurface()->SetDeviceKind(kind);
    }

    void UsePrinterResolution()
    {
        m_Context.SetPixelsPerUnitX(2.4);
        m_Context.SetPixelsPerUnitY(2.4);
        m_Context.RecalcScale();
    }

    void SetZoom(double zoom)
    {
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
    }

    /// One run of the size and colour over the text, one paragraph.
    void SetText(const std::string& text, int size = 10)
    {
        SetLayout(text, {static_cast<int>(text.size())}, {static_cast<int>(text.size())});
        // Replaces the size alone; the run's other values stay as SetLayout leaves them.
        Block().GetCharRuns()[0]->Size.SetValue(size);
    }

    /// The pieces of the screen layout that drawing uses.
    std::vector<LaidOutPiece> LaidOutPieces()
    {
        // Replays the layout by walking its segments. A line head carries the line's start x in
        // Width and the line's height and ascent; the segments after it advance x. Tabs move x
        // without giving a piece, as they have no text to draw.
        Block().RecalcLayout(nullptr);
        std::vector<LaidOutPiece> pieces;
        const std::string text = Block().GetText();
        double x = 0;
        double y = Block().GetLaidOutMin().y;
        double gap = 0;
        int previousEnd = 0;
        int line = -1;
        for (const TextSegment& segment : Block().GetLines()) {
            if (segment.IsLineHead()) {
                x = segment.Width;
                // From baseline to baseline: the part of the previous line below its baseline plus
                // the ascent of this one. With a height of 16 and an ascent of 12, starting at 0,
                // the baselines are 12 and 12 + 4 + 12 = 28.
                y += gap + segment.Ascent;
                gap = segment.Height - segment.Ascent;
                ++line;
            }
            if (segment.IsWord() || segment.IsSpace()) {
                pieces.push_back({text.substr(previousEnd, segment.End - previousEnd), x,
                                  y - segment.Ascent, segment.Width, line, y});
            }
            if (segment.IsWord() || segment.IsSpace() || segment.IsTab())
                x += segment.Width;
            // Updated for line heads and tabs as well, because a segment stores just its end and
            // the next piece's text starts there.
            previousEnd = segment.End;
        }
        // The pieces are copies, so the segments can go. This also drops the kept layout, so the
        // next draw makes its own and does not reuse the one made here.
        Block().DeleteLines();
        return pieces;
    }

    // The flip correction works in text-box coordinates, so it comes before the turn and shift to
    // the page, and the device scale comes last.
    POINT DevicePoint(double x, double y)
    {
        return m_Context.DocToDevicePoint(Block().TextToPage(Block().FlipCorrected({x, y})));
    }

    CRecordingDC m_DC;
};

// An empty text and a block without an owner are both reported as not drawn. The second has text
// but no drawing to take a context from, and its export must not reach the writer at all.
TEST_F(TextDrawTest, NothingIsDrawnWithoutTextOrContext)
{
    SetText("");
    EXPECT_FALSE(Block().Draw(TRUE, 0));
    EXPECT_TRUE(TextOuts(m_DC).empty());
    CTextBlock freeBlock;
    freeBlock.SetText("free");
    EXPECT_FALSE(freeBlock.Draw(TRUE, 0));
    RecordingWriter writer;
    EXPECT_FALSE(freeBlock.ExportText(writer));
    EXPECT_TRUE(writer.calls.empty());
}

TEST_F(TextDrawTest, NearTheFullZoomEveryPieceGoesOutWhole)
{
    SetText("Some words to wrap over a few lines");
    const std::vector<LaidOutPiece> pieces = LaidOutPieces();
    ASSERT_GT(pieces.size(), 6u);
    // The two neighbours of 1.0 show that a small deviation is tolerated and does not set off
    // drawing character by character.
    for (const double zoom : {1.0, 0.995, 1.01}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        // Otherwise the calls of the previous zoom would be counted with this one's.
        m_DC.ClearCalls();
        ASSERT_TRUE(Block().Draw(TRUE, 0));
        const std::vector<TextOutCall> calls = TextOuts(m_DC);
        ASSERT_EQ(calls.size(), pieces.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].text, pieces[i].text);
            EXPECT_EQ(calls[i].at, DevicePoint(pieces[i].x, pieces[i].top));
        }
        EXPECT_EQ(Block().GetDrawExtent(), 0);
    }
}

// At another zoom and on the printer the drawn widths differ from the screen layout: such a
// piece goes out character by character, spread so that the next piece starts where the layout
// puts it.
TEST_F(TextDrawTest, PiecesThatComeOutWiderOrNarrowerAreSpreadToTheirLayout)
{
    CRecordingDC printer(RecordedDevice::Printer);
    struct Case {
        const char* what;
        CRecordingDC* dc;
        SurfaceKind kind;
        double zoom;
        bool printerResolution;
    };
    const Case cases[] = {
        {"200 %", &m_DC, SurfaceKind::Screen, 2.0, false},
        {"37 %", &m_DC, SurfaceKind::Screen, 0.37, false},
        {"printer", &printer, SurfaceKind::Printer, 1.0, true},
    };
    SetText("Wide words with various letters, spread evenly: WWW iii");
    const std::vector<LaidOutPiece> pieces = LaidOutPieces();
    // The pieces come from one screen layout made beforehand, and all three devices are held to
    // it; what differs between cases is how DevicePoint scales those positions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseDevice(*c.dc, c.kind);
        SetZoom(c.zoom);
        if (c.printerResolution)
            UsePrinterResolution();
        c.dc->ClearCalls();
        ASSERT_TRUE(Block().Draw(TRUE, 0));
        const std::vector<TextOutCall> calls = TextOuts(*c.dc);
        std::size_t call = 0;
        int spread = 0;
        for (const LaidOutPiece& piece : pieces) {
            SCOPED_TRACE(piece.text);
            ASSERT_LT(call, calls.size());
            // Checked for the start of each piece, whether it is drawn whole or spread. This is
            // what shows that the spacing of one piece ends where the next begins.
            EXPECT_EQ(calls[call].at, DevicePoint(piece.x, piece.top));
            // A single character looks the same drawn whole or spread, so it takes the character
            // path below and is counted there.
            if (calls[call].text == piece.text && piece.text.size() > 1) {
                ++call; // drawn whole: its width matched the layout
                continue;
            }
            for (const char character : piece.text) {
                ASSERT_LT(call, calls.size());
                EXPECT_EQ(calls[call].text, std::string(1, character));
                ++call;
            }
            ++spread;
        }
        // No call may be left over after the last piece.
        EXPECT_EQ(call, calls.size());
        EXPECT_GT(spread, 0);
        m_Context.Init();
        m_Context.RecalcScale();
    }
}

// The bounds are in drawing units, not pixels, so equal bounds at another scale mean the text was
// broken and measured alike.
TEST_F(TextDrawTest, LinesBreakAlikeOnTheScreenAtAnyZoomAndOnThePrinter)
{
    SetText("The same words break into the same lines on every device we draw on");
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    CDPoint screenMin;
    CDPoint screenMax;
    Block().GetTextBounds(screenMin, screenMax, TRUE);
    const std::vector<LaidOutPiece> pieces = LaidOutPieces();
    // At least three lines, so that there are breaks to compare.
    ASSERT_GT(pieces.back().line, 1);

    CRecordingDC printer(RecordedDevice::Printer);
    SetZoom(2.0);
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    CDPoint min;
    CDPoint max;
    Block().GetTextBounds(min, max, TRUE);
    ExpectNear(min, screenMin);
    ExpectNear(max, screenMax);

    // The zoom goes back to 1 first, so the printer's resolution is the one thing that differs
    // from the first draw.
    SetZoom(1.0);
    UsePrinterResolution();
    UseDevice(printer, SurfaceKind::Printer);
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    Block().GetTextBounds(min, max, TRUE);
    ExpectNear(min, screenMin);
    ExpectNear(max, screenMax);
    // Each line's first piece starts at its laid-out place on the printer too.
    const std::vector<TextOutCall> calls = TextOuts(printer);
    ASSERT_FALSE(calls.empty());
    // The expected point uses the printer's scale set above, while the piece itself comes from the
    // layout made at screen resolution.
    EXPECT_EQ(calls.front().at, DevicePoint(pieces.front().x, pieces.front().top));
}

// Angles run clockwise in the drawing and counter-clockwise in the font, hence the minus: 30 + 20
// gives -500. One flip reverses the text's angle against the owner's, so 30 - 20 gives -100, and
// two flips cancel out. Results stay within half a turn: 200 degrees would be -2000 and becomes
// 1600 by adding a full turn.
TEST_F(TextDrawTest, EscapementFollowsTheOwnerAndTextAnglesUnderEachFlip)
{
    struct Case {
        double ownerDegrees;
        double textDegrees;
        int flipX;
        int flipY;
        int escapement;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0},        {30, 20, 1, 1, -500}, {30, 20, -1, 1, -100}, {30, 20, 1, -1, -100},
        {30, 20, -1, -1, -500}, {200, 0, 1, 1, 1600}, {-90, 0, 1, 1, 900},   {0, -45, -1, 1, -450},
    };
    SetText("Turn");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ownerDegrees << " " << c.textDegrees << " " << c.flipX << " " << c.flipY);
        Block().TextAngle.SetValue(c.textDegrees * kExactPi / 180);
        FigureTransform placement;
        placement.x = 300;
        placement.y = 200;
        placement.angle = c.ownerDegrees * kExactPi / 180;
        placement.flipX = c.flipX;
        placement.flipY = c.flipY;
        Block().SetOwnerPlacement(placement);
        m_DC.ClearCalls();
        ASSERT_TRUE(Block().Draw(TRUE, 0));
        const std::vector<SelectedFont> fonts = DrawFonts(m_DC);
        // The text is a single run, so one font is expected however many calls draw it.
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts.front().escapement, c.escapement);
    }
}

TEST_F(TextDrawTest, BackgroundFillsTheLaidOutBoxWithoutAnOutline)
{
    CTestSurface surface(400, 300, kWhite);
    UseDevice(surface.GetDC(), SurfaceKind::Screen);
    SetText("Box");
    const COLORREF shade = Drawing().GetColor(4);
    // Counting shaded pixels means nothing if the shade is the colour of the empty surface.
    ASSERT_NE(shade, kWhite);
    // Colour 0 means no background; the text itself in the same colour keeps the box one
    // colour, so that any outline would show.
    for (const BYTE background : {0, 5}) {
        SCOPED_TRACE(static_cast<int>(background));
        // Drawing adds to what is there, so the previous background has to be wiped before pixels
        // are counted.
        surface.GetDC().FillSolidRect(0, 0, 400, 300, kWhite);
        // Stored one above the colour's index: 5 selects colour 4, which is the shade.
        Block().TextBkgnd.SetValue(background);
        ASSERT_TRUE(Block().Draw(FALSE, shade));
        CDPoint min;
        CDPoint max;
        Block().GetTextBounds(min, max, TRUE);
        const POINT topLeft = m_Context.DocToDevicePoint(min);
        const POINT bottomRight = m_Context.DocToDevicePoint(max);
        const int area = (bottomRight.x - topLeft.x) * (bottomRight.y - topLeft.y);
        if (background == 0) {
            // Without a background just the letters are shaded, and they cover far less than half
            // of the box.
            EXPECT_LT(surface.CountPixels(shade), area / 2);
            continue;
        }
        // An exact count: an outline outside the box would raise it, and a gap, or an edge in
        // another colour, would lower it.
        EXPECT_EQ(surface.CountPixels(shade), area);
        EXPECT_EQ(surface.GetPixel(topLeft.x, topLeft.y), shade);
        EXPECT_EQ(surface.GetPixel(bottomRight.x - 1, bottomRight.y - 1), shade);
        // The right and bottom edges are exclusive, so the corner point itself already lies
        // outside the fill.
        EXPECT_EQ(surface.GetPixel(bottomRight.x, bottomRight.y), kWhite);
    }
}

TEST_F(TextDrawTest, FontSizesBecomePixelsAtTheZoomOneAtLeast)
{
    struct Case {
        int size;
        double zoom;
        int height;
    };
    // Ten points are 14 pixels, and 28 at twice the zoom. A size of 0, and 1 point at a tenth of
    // the zoom, stop at one pixel, because GDI takes a height of 0 as a request for its default
    // height.
    const Case cases[] = {{10, 1.0, -14}, {10, 2.0, -28}, {0, 1.0, -1}, {1, 0.1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.zoom);
        SetText("Size", c.size);
        SetZoom(c.zoom);
        m_DC.ClearCalls();
        ASSERT_TRUE(Block().Draw(TRUE, 0));
        ASSERT_FALSE(DrawFonts(m_DC).empty());
        EXPECT_EQ(DrawFonts(m_DC).front().height, c.height);
    }
}

// The first run ends at 5, between "cd" and "-ef", so a text joined across runs would show. Within
// a run, words and spaces go out together and not piece by piece.
TEST_F(TextDrawTest, MetafileStretchesAreMergedWithAFixedWidth)
{
    CRecordingDC metafile(RecordedDevice::Metafile);
    UseDevice(metafile, SurfaceKind::Metafile);
    SetLayout("ab cd-ef gh", {5, 11}, {11});
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    // One text per run and line: the merged pieces of each run.
    std::vector<std::string> texts;
    for (const TextOutCall& call : TextOuts(metafile))
        texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"ab cd", "-ef gh"}));
    // Each run's font has the average width of its screen font.
    const std::vector<SelectedFont> fonts = DrawFonts(metafile);
    // Guards the two indexes used below.
    ASSERT_GE(fonts.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        LOGFONT screen;
        screen.lfHeight = fonts[i].height;
        std::strcpy(screen.lfFaceName, "Arial");
        // With the width fixed in the font, the merged text does not depend on the width a
        // player's own font would choose.
        EXPECT_EQ(fonts[i].width, GetFontTextMetrics(screen).tmAveCharWidth);
    }

    // Played back scaled, each character is placed on its own.
    metafile.SetMapMode(MM_ANISOTROPIC);
    metafile.ClearCalls();
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    std::string drawn;
    for (const TextOutCall& call : TextOuts(metafile)) {
        EXPECT_EQ(call.text.size(), 1u);
        drawn += call.text;
    }
    EXPECT_EQ(drawn, "ab cd-ef gh");
}

TEST_F(TextDrawTest, DrawingLeavesTheSurfaceAsItFoundIt)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"));
    // The previous font is remembered because the local one has to be taken out of the device
    // before it is destroyed; the device outlives this test.
    CFont* original = m_DC.SelectObject(&font);
    m_DC.SetTextColor(RGB(1, 2, 3));
    m_DC.SetBkMode(OPAQUE);
    CPen* pen = m_DC.GetCurrentPen();
    CBrush* brush = m_DC.GetCurrentBrush();
    // Two runs in different colours and a background make the drawing change the font, text colour
    // and brush, so there is something to put back.
    SetLayout("Two runs", {4, 8}, {8});
    Block().GetCharRuns()[1]->Color.SetValue(3);
    Block().TextBkgnd.SetValue(2);
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    EXPECT_EQ(m_DC.GetCurrentFont(), &font);
    EXPECT_EQ(m_DC.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_DC.GetBkMode(), OPAQUE);
    EXPECT_EQ(m_DC.GetCurrentPen(), pen);
    EXPECT_EQ(m_DC.GetCurrentBrush(), brush);
    // The layout stays with the block for the next draw.
    EXPECT_TRUE(Block().HasKeptLayout());
    m_DC.SelectObject(original);
}

// Run colours and fonts belong to the pieces whose text the runs hold, also after a run that
// holds no text.
TEST_F(TextDrawTest, AnEmptyRunGivesNoPieceItsFormat)
{
    // The second run covers 5 to 5 and holds no character. The text at 5 belongs to the third run,
    // so colour 2 and size 20 must not turn up anywhere.
    SetLayout("Hello world", {5, 5, 11}, {11});
    const std::vector<int> colors{1, 2, 3};
    const std::vector<int> sizes{10, 20, 30};
    for (std::size_t i = 0; i < 3; ++i) {
        Block().GetCharRuns()[i]->Color.SetValue(colors[i]);
        Block().GetCharRuns()[i]->Size.SetValue(sizes[i]);
    }
    ASSERT_TRUE(Block().Draw(TRUE, 0));
    std::vector<std::string> colorCalls = m_DC.GetCallTexts({"SetTextColor"});
    // A text colour is used as the index itself, without the shift by one that the background has.
    const std::string third = ColorText(Drawing().GetColor(3));
    const std::string second = ColorText(Drawing().GetColor(2));
    EXPECT_NE(
        std::find_if(colorCalls.begin(), colorCalls.end(),
                     [&](const std::string& s) { return s.find(third) != std::string::npos; }),
        colorCalls.end());
    for (const std::string& call : colorCalls)
        EXPECT_EQ(call.find(second), std::string::npos) << call;
    std::vector<int> heights;
    for (const SelectedFont& font : DrawFonts(m_DC))
        heights.push_back(font.height);
    // The expected height goes through the context's own conversion, so the check does not depend
    // on the resolution.
    EXPECT_NE(std::find(heights.begin(), heights.end(), -m_Context.PointsToPixels(30)),
              heights.end());
    EXPECT_EQ(std::find(heights.begin(), heights.end(), -m_Context.PointsToPixels(20)),
              heights.end());

    RecordingWriter writer;
    ASSERT_TRUE(Block().ExportText(writer));
    // Export passes over the empty run as well: two runs with text give two colours and two sizes.
    EXPECT_EQ(writer.colors, (std::vector<int>{1, 3}));
    EXPECT_EQ(writer.sizes, (std::vector<int>{10, 30}));
}

TEST_F(TextDrawTest, InkOfATurnedTextStaysInsideItsTurnedBox)
{
    CTestSurface surface(400, 400, kWhite);
    UseDevice(surface.GetDC(), SurfaceKind::Screen);
    SetText("Turned text, ink inside", 14);
    for (const double degrees : {35.0, -120.0}) {
        SCOPED_TRACE(degrees);
        // Ink from the previous angle would lie outside the new box, so the surface is wiped
        // first.
        surface.GetDC().FillSolidRect(0, 0, 400, 400, kWhite);
        FigureTransform placement;
        placement.x = 500;
        placement.y = 500;
        placement.angle = degrees * kExactPi / 180;
        Block().SetOwnerPlacement(placement);
        ASSERT_TRUE(Block().Draw(TRUE, RGB(0, 0, 0)));

        // The laid-out box, turned with the text, in device pixels.
        const CDPoint min = Block().GetLaidOutMin();
        const CDPoint max = Block().GetLaidOutMax();
        std::vector<CDPoint> box;
        // The corners are listed in order around the box, as DistanceOutside needs a convex
        // outline. No flip is set in this placement, so they go to the page without the flip
        // correction.
        for (const CDPoint corner : {CDPoint(min.x, min.y), CDPoint(max.x, min.y),
                                     CDPoint(max.x, max.y), CDPoint(min.x, max.y)})
            box.push_back(m_Context.DocToDevicePointD(Block().TextToPage(corner)));
        int inked = 0;
        const std::vector<COLORREF> pixels = surface.GetPixels();
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (pixels[static_cast<std::size_t>(y * 400 + x)] == kWhite)
                    continue;
                ++inked;
                // Measures from the pixel's centre and allows one pixel for rounding along the
                // slanted edges.
                EXPECT_LE(DistanceOutside(box, CDPoint(x + 0.5, y + 0.5)), 1.0)
                    << "ink at " << x << ", " << y;
            }
        }
        // A blank surface would pass the check above, so some ink is required.
        EXPECT_GT(inked, 100);
    }
}

// An underlined run is underlined by a line just under its baseline, as wide as the run, at
// the full zoom (pieces drawn whole) and at 200 % (characters drawn one by one, spread).
TEST_F(TextDrawTest, UnderlineLiesUnderTheBaselineAcrossTheRun)
{
    constexpr int kSide = 700;
    CTestSurface surface(kSide, kSide, kWhite);
    UseDevice(surface.GetDC(), SurfaceKind::Screen);
    SetText("Under it", 12);
    Block().GetCharRuns()[0]->Style.SetValue(4);
    FigureTransform placement;
    placement.x = 200;
    placement.y = 200;
    Block().SetOwnerPlacement(placement);
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        surface.GetDC().FillSolidRect(0, 0, kSide, kSide, kWhite);
        const std::vector<LaidOutPiece> pieces = LaidOutPieces();
        // The word "Under", the space and the word "it", all on one line, so that a single
        // underline can run from the first piece to the last.
        ASSERT_EQ(pieces.size(), 3u);
        ASSERT_EQ(pieces.back().line, 0);
        ASSERT_TRUE(Block().Draw(TRUE, RGB(0, 0, 0)));
        // Taken after SetZoom, because device points depend on the zoom while the pieces do not.
        const POINT start = DevicePoint(pieces.front().x, pieces.front().baseline);
        const POINT end = DevicePoint(pieces.back().x + pieces.back().width, pieces.back().baseline);
        const int bottom = DevicePoint(0, Block().GetLaidOutMax().y).y;
        ASSERT_GT(end.x - start.x, 40 * zoom);
        const std::vector<COLORREF> pixels = surface.GetPixels();
        const auto inked = [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y * kSide + x)] != kWhite;
        };
        // A row just under the baseline inked across the run (at 200 % the characters are drawn
        // one by one, each underlined over its own width: the spread between them may leave a
        // pixel out), and no ink beside or below the run.
        int underline = -1;
        // The number of columns counted below, without the outermost pixel on either side. From
        // 100 to 160 the columns are 101 to 158, which is 58; at 200 % nine tenths of that, 52,
        // are enough.
        const int across = end.x - 1 - (start.x + 1);
        const int needed = zoom == 1.0 ? across : across * 9 / 10;
        // Searches downwards from the baseline and stops at the first row that is inked far
        // enough, so letters above the baseline are not taken for the line.
        for (int y = start.y; y < bottom && underline < 0; ++y) {
            int count = 0;
            for (int x = start.x + 1; x < end.x - 1; ++x)
                count += inked(x, y) ? 1 : 0;
            if (count >= needed)
                underline = y;
        }
        EXPECT_GE(underline, start.y) << "no line under the run";
        // Allows 3 pixels below the baseline at the full zoom and 5 at 200 %.
        EXPECT_LE(underline, start.y + 2 * zoom + 1);
        // The row is -1 when none was found, and using it would read outside the pixel array.
        if (underline >= 0) {
            EXPECT_TRUE(inked(start.x + 1, underline));
            EXPECT_TRUE(inked(end.x - 2, underline));
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // One pixel of overhang is accepted on the left and right. Ink above the line's
                // top is not looked at.
                if (inked(x, y) && (x < start.x - 1 || x > end.x + 1 || y > bottom))
                    ADD_FAILURE() << "ink beside the run at " << x << ", " << y;
            }
        }
    }
}

// The DXF writer gets the runs' colours and fonts and one text per piece at its baseline, all
// turned by one angle in [0, 2 pi): the owner's angle, negated under one flip, plus the text's.
TEST_F(TextDrawTest, ExportWritesEachPieceAtItsBaselineWithTheTextAngle)
{
    struct Case {
        double ownerDegrees;
        double textDegrees;
        int flipX;
        int flipY;
        double degrees;
    };
    // Here the owner's angle is the one negated by a flip: -30 + 20 = -10, written as 350. Other
    // sums are brought into one turn as well: 370 becomes 10, and -800 plus three turns is 280.
    const Case cases[] = {
        {0, 0, 1, 1, 0},      {30, 20, 1, 1, 50},  {30, 20, -1, 1, 350}, {30, 20, 1, -1, 350},
        {30, 20, -1, -1, 50}, {350, 20, 1, 1, 10}, {-800, 0, 1, 1, 280}, {0, 360, 1, 1, 0},
    };
    // The first run holds "ab" and the second " cd", so there are three pieces. Colour and font
    // are sent once per run, which is why the last two PutText calls follow each other directly.
    SetLayout("ab cd", {2, 5}, {5});
    Block().GetCharRuns()[0]->Color.SetValue(7);
    Block().GetCharRuns()[0]->Font.SetValue(0);
    Block().GetCharRuns()[1]->Color.SetValue(9);
    Block().GetCharRuns()[1]->Size.SetValue(24);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ownerDegrees << " " << c.textDegrees << " " << c.flipX << " " << c.flipY);
        Block().TextAngle.SetValue(c.textDegrees * kExactPi / 180);
        FigureTransform placement;
        placement.x = 300;
        placement.y = 200;
        placement.angle = c.ownerDegrees * kExactPi / 180;
        placement.flipX = c.flipX;
        placement.flipY = c.flipY;
        Block().SetOwnerPlacement(placement);
        const std::vector<LaidOutPiece> pieces = LaidOutPieces();
        RecordingWriter writer;
        ASSERT_TRUE(Block().ExportText(writer));
        EXPECT_EQ(writer.calls,
                  (std::vector<std::string>{"SetColorIndex", "SetFont", "PutText",
                                            "SetColorIndex", "SetFont", "PutText", "PutText"}));
        EXPECT_EQ(writer.colors, (std::vector<int>{7, 9}));
        EXPECT_EQ(writer.sizes, (std::vector<int>{10, 24}));
        ASSERT_EQ(writer.texts.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(writer.texts[i].text, pieces[i].text);
            // The same way to the page as for drawing, but from the baseline and without the
            // device scale, since export works in drawing units.
            const CDPoint at =
                Block().TextToPage(Block().FlipCorrected({pieces[i].x, pieces[i].baseline}));
            EXPECT_NEAR(writer.texts[i].x, at.x, 1e-9);
            EXPECT_NEAR(writer.texts[i].y, at.y, 1e-9);
            EXPECT_GE(writer.texts[i].angle, 0.0);
            // The bound lies slightly below 2 pi, so a full turn of 360 degrees must come out as 0
            // and not as 2 pi.
            EXPECT_LT(writer.texts[i].angle, 2 * 3.1415926535);
            EXPECT_NEAR(writer.texts[i].angle, c.degrees * kExactPi / 180, 1e-6);
        }
        // Export lays the text out for itself and leaves no segments behind.
        EXPECT_TRUE(Block().GetLines().empty());
    }
}

} // namespace

namespace {

// A layout's results, numbers as their bits.
struct LayoutResult {
    std::vector<int> ends;
    // Kept as bit patterns so that equality is exact; even 0.0 and -0.0 count as different.
    std::vector<std::uint64_t> numbers;
    std::vector<int> flags;
    int state = 0;
    int drawExtent = 0;

    bool operator==(const LayoutResult&) const = default;
};

// Copies all values out of the block, so the result can still be compared after the segments have
// been deleted.
LayoutResult ResultOf(const CTextBlock& block)
{
    LayoutResult result;
    for (const TextSegment& segment : block.GetLines()) {
        result.ends.push_back(segment.End);
        result.flags.push_back(segment.Flags);
        for (const double value : {segment.Width, segment.Height, segment.Ascent})
            result.numbers.push_back(std::bit_cast<std::uint64_t>(value));
    }
    for (const CDPoint& point : {block.GetLaidOutMin(), block.GetLaidOutMax()}) {
        result.numbers.push_back(std::bit_cast<std::uint64_t>(point.x));
        result.numbers.push_back(std::bit_cast<std::uint64_t>(point.y));
    }
    result.state = block.GetLayoutState();
    result.drawExtent = block.GetDrawExtent();
    return result;
}

} // namespace

// A block drawn again keeps its layout until something the layout is made from changes: after
// each change in turn the kept layout draws the pixels and has the results of a fresh one.
TEST_F(TextDrawTest, AKeptLayoutDrawsAsAFreshLayout)
{
    CTestSurface surface(400, 400, kWhite);
    UseDevice(surface.GetDC(), SurfaceKind::Screen);
    SetLayout("Kept words, laid out once\nand drawn again", {12, 40}, {26, 40});
    FigureTransform placement;
    placement.x = 400;
    placement.y = 400;
    Block().SetOwnerPlacement(placement);
    // Two known fonts in the table, with the second run using index 1, let the later changes to
    // the table be told apart by the run they affect.
    Drawing().GetFonts().assign(2, FontDescription());
    Drawing().GetFonts()[0].Set("Arial", 0, 0);
    Drawing().GetFonts()[1].Set("Times New Roman", 0, 0);
    Block().GetCharRuns()[1]->Font.SetValue(1);
    Block().VerticalAlign.SetValue(1);

    // Does not drop the layout itself: whether the block reuses the kept one or makes a new one is
    // left to the block, which is what the comparison below is about.
    auto draw = [&] {
        surface.GetDC().FillSolidRect(0, 0, 400, 400, kWhite);
        EXPECT_TRUE(Block().Draw(TRUE, RGB(0, 0, 0)));
        EXPECT_TRUE(Block().HasKeptLayout());
        return std::make_pair(surface.GetPixels(), ResultOf(Block()));
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
        // Says whether the results must differ from those of the step before. Zoom, character set
        // and printer resolution leave the layout as it is; they may still change pixels.
        bool movesLayout;
    };
    CTextBlock& block = Block();
    // The changes add up: each is applied on top of those before it, so their order matters.
    // Deleting the runs comes last because the other entries index into them.
    const std::vector<Change> changes{
        {"nothing", [] {}, false},
        {"text", [&] { block.SetText("Other words, kept\nand laid out again, longer"); }, true},
        {"char size", [&] { block.GetCharRuns()[0]->Size.SetValue(16); }, true},
        {"char style", [&] { block.GetCharRuns()[1]->Style.SetValue(CharRun::kBold); }, true},
        {"char end", [&] { block.GetCharRuns()[0]->End = 5; }, true},
        {"para indent", [&] { block.GetParaRuns()[0]->LeftInd.SetValue(30.0); }, true},
        {"para first indent", [&] { block.GetParaRuns()[0]->FirstInd.SetValue(25.0); }, true},
        {"para right indent", [&] { block.GetParaRuns()[0]->RightInd.SetValue(40.0); }, true},
        {"para align", [&] { block.GetParaRuns()[0]->HAlign.SetValue(2); }, true},
        {"para end", [&] { block.GetParaRuns()[0]->End = 10; }, true},
        {"width", [&] { block.TextWidth.SetValue(140.0); }, true},
        {"height", [&] { block.TextHeight.SetValue(160.0); }, true},
        {"left margin", [&] { block.LeftMargin.SetValue(12.0); }, true},
        {"right margin", [&] { block.RightMargin.SetValue(30.0); }, true},
        {"top margin", [&] { block.TopMargin.SetValue(9.0); }, true},
        {"bottom margin", [&] { block.BottomMargin.SetValue(21.0); }, true},
        {"vertical align", [&] { block.VerticalAlign.SetValue(2); }, true},
        {"zoom", [&] { SetZoom(1.5); }, false},
        {"font table", [&] { Drawing().GetFonts()[1].Set("Courier New", 0, 0); }, true},
        {"font table charset", [&] { Drawing().GetFonts()[0].Set("Arial", 161, 0); }, false},
        {"drawing scale", [&] { m_Context.SetDrawingScale(2.0); }, true},
        {"printer resolution", [&] { UsePrinterResolution(); }, false},
        {"no runs", [&] { block.DeleteCharRuns(); block.DeleteParaRuns(); }, true},
    };
    auto [pixels, result] = draw();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        // If the block missed the change, this draw would still show the old layout. The results
        // would then equal the previous ones where a move is expected, or differ from the fresh
        // layout made next.
        const auto [keptPixels, kept] = draw();
        if (change.movesLayout) {
            EXPECT_NE(kept, result);
        }
        // Forces the draw after it to lay out from nothing; the pixels and results of the two
        // draws must agree.
        Block().DeleteLines();
        EXPECT_FALSE(Block().HasKeptLayout());
        const auto [freshPixels, fresh] = draw();
        EXPECT_EQ(kept, fresh);
        EXPECT_TRUE(keptPixels == freshPixels);
        pixels = freshPixels;
        // The fresh result becomes the reference for the next change in the list.
        result = fresh;
    }
}

// Kept layouts over their limit are dropped least recently used first; a block whose layout was
// dropped is laid out again at its next paint and draws the pixels and has the results it has
// with every layout kept. A block that goes leaves the list.
TEST_F(TextDrawTest, LayoutsDroppedOverTheLimitDrawAsKeptLayouts)
{
    // The limit is global, so the destructor restores it even when an ASSERT leaves the test
    // early. Without that, later tests would run with a tiny limit.
    struct LimitGuard {
        ~LimitGuard() { SetKeptLayoutLimit(kDefaultKeptLayoutLimit); }
    } guard;
    CTestSurface surface(400, 400, kWhite);
    UseDevice(surface.GetDC(), SurfaceKind::Screen);
    constexpr int kBlocks = 5;
    // These pointers do not own anything; the figures belong to the root they are added to.
    std::vector<CTextFigure*> figures;
    for (int i = 0; i < kBlocks; ++i) {
        auto figure = std::make_unique<CTextFigure>(&Root(), CDPoint{});
        figures.push_back(figure.get());
        Root().AddChild(std::move(figure));
        // Each block has its own width and text, so layouts and pixels of different blocks cannot
        // be mistaken for one another. The pin is the middle of the figure: for block 2 the width
        // is 190 and the pin 95.
        Place(*figures.back(), {.width = 150.0 + 20 * i,
                                .height = 100,
                                .originX = 300,
                                .originY = 200,
                                .pinX = 75.0 + 10 * i,
                                .pinY = 50});
        figures.back()->m_Block.SetText("Block " + std::to_string(i) +
                                        std::string(static_cast<std::size_t>(i) * 9, 'w') +
                                        " words\nand more");
        figures.back()->m_Block.RecalcTransform();
    }
    Refresh();
    auto draw = [&](int i) {
        surface.GetDC().FillSolidRect(0, 0, 400, 400, kWhite);
        CTextBlock& block = figures[i]->m_Block;
        EXPECT_TRUE(block.Draw(TRUE, RGB(0, 0, 0)));
        return std::make_pair(surface.GetPixels(), ResultOf(block));
    };
    // Each block drawn from a fresh layout, with room for every layout.
    std::vector<decltype(draw(0))> fresh;
    std::size_t largest = 0;
    for (int i = 0; i < kBlocks; ++i) {
        // Makes sure the reference comes from a new layout and not from one kept earlier.
        figures[i]->m_Block.DropKeptLayout();
        fresh.push_back(draw(i));
        largest = std::max(largest, figures[i]->m_Block.GetKeptLayoutSize());
    }
    ASSERT_GT(largest, 0u);
    // The five blocks alone are counted; the fixture's own figure has not been drawn here.
    EXPECT_EQ(GetKeptLayoutCount(), static_cast<std::size_t>(kBlocks));

    // Room for two or three layouts: drawing in this order keeps some and drops others.
    SetKeptLayoutLimit(largest * 5 / 2);
    EXPECT_LE(GetKeptLayoutBytes(), GetKeptLayoutLimit());
    // The last block was drawn most recently, so it is the last candidate to be dropped.
    EXPECT_EQ(figures[kBlocks - 1]->m_Block.HasKeptLayout(), true);
    const int order[] = {0, 1, 0, 2, 3, 0, 4, 1, 1, 2, 4, 3, 0};
    int kept = 0;
    for (const int i : order) {
        SCOPED_TRACE(i);
        // Asked before drawing, because after it the block has a kept layout in any case.
        const bool wasKept = figures[i]->m_Block.HasKeptLayout();
        kept += wasKept;
        const auto drawn = draw(i);
        EXPECT_TRUE(drawn.first == fresh[i].first);
        EXPECT_EQ(drawn.second, fresh[i].second);
        EXPECT_TRUE(figures[i]->m_Block.HasKeptLayout()); // the most recent always stays
        EXPECT_LE(GetKeptLayoutBytes(), GetKeptLayoutLimit());
        for (CTextFigure* figure : figures) {
            if (!figure->m_Block.HasKeptLayout()) {
                // Giving up a layout must free its segments too, or the count of bytes would not
                // match the memory in use.
                EXPECT_TRUE(figure->m_Block.GetLines().empty()); // dropped with its segments
            }
        }
    }
    EXPECT_GT(kept, 0);                                      // some were drawn as kept
    // Of the thirteen draws at most eleven may find a kept layout, so at least two had to lay out
    // again.
    EXPECT_LT(kept, static_cast<int>(std::size(order)) - 1); // and some laid out again

    // A block that goes is no longer counted, and dropping it later touches nothing.
    const std::size_t count = GetKeptLayoutCount();
    // Block 0 was the last one drawn, so its layout is still there. The count can fall by one only
    // if that holds.
    ASSERT_TRUE(figures[0]->m_Block.HasKeptLayout());
    // TakeChild hands over ownership and reset destroys the figure with its block. The pointer in
    // the list is dead from then on and is erased next.
    Root().TakeChild(1).reset(); // the fixture's figure is the first
    figures.erase(figures.begin());
    EXPECT_EQ(GetKeptLayoutCount(), count - 1);
    // Nothing fits into a limit of 0, yet one layout remains, since the most recent is kept
    // whatever its size. The block destroyed above was the most recent until then, so the place
    // passes to one that still exists.
    SetKeptLayoutLimit(0);
    EXPECT_EQ(GetKeptLayoutCount(), 1u);
}
