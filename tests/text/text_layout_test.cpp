#include "fixed_text_measurer.h"
#include "platform/gdi/dc.h"
#include "render/gdi_surface.h"
#include "text/kept_layouts.h"
#include "text/text_measurer.h"
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// With the fixed measurer at scale 1: a letter is 10 units wide, a space and a hyphen 5, a
// line 25 + 2.5 (external leading) high.
constexpr double kLetter = 10.0;
constexpr double kSpace = 5.0;
constexpr double kLine = 27.5;

struct Seg {
    int end;
    double width;
    int flags;
};

std::ostream& operator<<(std::ostream& out, const Seg& s)
{
    return out << "{" << s.end << ", " << s.width << ", 0x" << std::hex << s.flags << std::dec
               << "}";
}

class TextLayoutTest : public TextBlockTest {
protected:
    TextLayoutTest()
    {
        SetLayout("", {0}, {0});
        Para(0).HAlign.SetValue(0);
    }

    ParaRun& Para(std::size_t i) { return *Block().GetParaRuns()[i]; }
    CharRun& Char(std::size_t i) { return *Block().GetCharRuns()[i]; }

    /// Lays the text out with the fixed measurer; the segments with the width of every piece
    /// and the x of every line head.
    std::vector<Seg> LayOut(const std::string& text, double width, BOOL wrap = TRUE)
    {
        if (Block().GetCharRuns().size() == 1)
            Char(0).End = static_cast<int>(text.size());
        if (Block().GetParaRuns().size() == 1)
            Para(0).End = static_cast<int>(text.size());
        EXPECT_TRUE(Block().Layout(text, width, m_Measurer, &m_Min, &m_Max, wrap));
        std::vector<Seg> segs;
        for (const TextSegment& s : Block().GetLines())
            segs.push_back({s.End, s.Width, s.Flags});
        return segs;
    }

    /// The heights of the lines of the last layout.
    std::vector<double> LineHeights() const
    {
        std::vector<double> heights;
        for (const TextSegment& s : m_Figure->m_Block.GetLines()) {
            if (s.IsLineHead())
                heights.push_back(s.Height);
        }
        return heights;
    }

    CFixedTextMeasurer m_Measurer;
    CDPoint m_Min;
    CDPoint m_Max;
};

void ExpectSegments(const std::vector<Seg>& actual, const std::vector<Seg>& expected,
                    const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << testing::PrintToString(actual);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].end, expected[i].end) << what << " segment " << i;
        EXPECT_NEAR(actual[i].width, expected[i].width, 1e-9) << what << " segment " << i;
        EXPECT_EQ(actual[i].flags, expected[i].flags) << what << " segment " << i;
    }
}

TEST_F(TextLayoutTest, TextsGiveTheirSegmentsAndLines)
{
    struct Case {
        std::string text;
        double width;
        std::vector<Seg> segments; // heads show the x of their line (left aligned: 0)
    };
    const std::vector<Case> cases = {
        // Two spaces make one space segment of twice a space's width.
        {"a  b",
         1000,
         {{0, 0, 0x2}, {1, kLetter, 0x14}, {3, 2 * kSpace, 0x100}, {4, kLetter, 0x10}}},
        // A hyphen stands alone and may end a line; it stays on the upper line.
        {"ab-cd", 1000, {{0, 0, 0x2}, {2, 20, 0x14}, {3, kSpace, 0x210}, {5, 20, 0x10}}},
        {"ab-cd", 30, {{0, 0, 0x2}, {2, 20, 0x14}, {3, kSpace, 0x210}, {3, 0, 0x1}, {5, 20, 0x10}}},
        // Words wrap after the space, which stays at the end of the upper line.
        {"ab cd", 30, {{0, 0, 0x2}, {2, 20, 0x14}, {3, kSpace, 0x100}, {3, 0, 0x1}, {5, 20, 0x10}}},
        // A word longer than the line splits after the last character that fits (14 pixels).
        {"abcdefgh",
         35,
         {{0, 0, 0x2}, {3, 30, 0x14}, {3, 0, 0x1}, {6, 30, 0x10}, {6, 0, 0x1}, {8, 20, 0x10}}},
        // No room at all: one character per line.
        {"abc",
         0,
         {{0, 0, 0x2},
          {1, kLetter, 0x14},
          {1, 0, 0x1},
          {2, kLetter, 0x10},
          {2, 0, 0x1},
          {3, kLetter, 0x10},
          {3, 0, 0x1}}},
        // Tabs run to the stops 127, 254, 381 from the left margin; one standing on a stop
        // jumps to the next.
        {"\t\t\ta",
         1000,
         {{0, 0, 0x2}, {1, 127, 0x404}, {2, 127, 0x400}, {3, 127, 0x400}, {4, kLetter, 0x10}}},
        {"a\tb", 1000, {{0, 0, 0x2}, {1, kLetter, 0x14}, {2, 117, 0x400}, {3, kLetter, 0x10}}},
        // A newline heads the line after it.
        {"a\nb", 1000, {{0, 0, 0x2}, {1, kLetter, 0x14}, {2, 0, 0x801}, {3, kLetter, 0x10}}},
        {"", 1000, {{0, 0, 0x2}}},
    };
    for (const Case& c : cases)
        ExpectSegments(LayOut(c.text, c.width), c.segments, "\"" + c.text + "\"");
}

TEST_F(TextLayoutTest, AnEmptyTextIsOneNewlineHigh)
{
    LayOut("", 1000);
    EXPECT_EQ(LineHeights(), std::vector<double>{kLine});
    EXPECT_DOUBLE_EQ(m_Max.y - m_Min.y, kLine);
    EXPECT_DOUBLE_EQ(m_Max.x - m_Min.x, 0);
    // A line that stays empty keeps the newline's height; one with text takes the text's.
    LayOut("a\n\nb", 1000);
    EXPECT_EQ(LineHeights(), (std::vector<double>{kLine, kLine, kLine}));
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotWidenAlignedLines)
{
    struct Case {
        std::string text;
        int align;
        double x; // of the line
    };
    const std::vector<Case> cases = {
        {"ab  ", 2, 100 - 20}, // right
        {"ab  ", 1, 40},       // centre
        {"  ab", 2, 100 - 30}, // leading spaces count
        {"   ", 2, 100 - 15},  // a line of spaces counts them
        {"ab  ", 0, 0},
    };
    for (const Case& c : cases) {
        Para(0).HAlign.SetValue(c.align);
        const std::vector<Seg> segs = LayOut(c.text, 100);
        ASSERT_FALSE(segs.empty());
        EXPECT_DOUBLE_EQ(segs.front().width, c.x) << "\"" << c.text << "\" align " << c.align;
    }
}

TEST_F(TextLayoutTest, NewlinesInAndBetweenParagraphs)
{
    // Paragraph 0 is "ab\ncd\n" with indents left 10 and first 20; paragraph 1 "ef".
    SetLayout("ab\ncd\nef", {8}, {6, 8});
    Para(0).HAlign.SetValue(0);
    Para(1).HAlign.SetValue(0);
    Para(0).LeftInd.SetValue(10);
    Para(0).FirstInd.SetValue(20);
    Para(1).LeftInd.SetValue(5);
    Para(1).FirstInd.SetValue(1);
    const std::vector<Seg> segs = LayOut("ab\ncd\nef", 1000);
    ExpectSegments(
        segs,
        {{0, 30, 0x2}, {2, 20, 0x14}, {3, 10, 0x801}, {5, 20, 0x10}, {6, 6, 0x802}, {8, 20, 0x10}},
        "paragraphs");
    // Without wrapping every line of a paragraph counts its indents.
    LayOut("ab\ncd\nef", 1000, FALSE);
    EXPECT_DOUBLE_EQ(m_Min.x, 6);
    EXPECT_DOUBLE_EQ(m_Max.x, 30 + 20 + 30);
}

TEST_F(TextLayoutTest, MarginsAlignmentAndScale)
{
    Block().LeftMargin.SetValue(10);
    Block().RightMargin.SetValue(20);
    Block().TopMargin.SetValue(3);
    Block().BottomMargin.SetValue(4);
    Block().TextHeight.SetValue(100);
    Para(0).HAlign.SetValue(1);
    struct Case {
        int valign;
        double scale;
        double minX, minY;
    };
    // Room 200 - scale x 30; a line of "ab" is 20 x scale wide and kLine x scale high.
    const std::vector<Case> cases = {
        {0, 1, 10 + (170 - 20) / 2.0, 3},
        {1, 1, 10 + (170 - 20) / 2.0, ((100 - kLine) + (3 - 4)) / 2},
        {2, 1, 10 + (170 - 20) / 2.0, (100 - kLine) - 4},
        {0, 2, 20 + (140 - 40) / 2.0, 6},
    };
    for (const Case& c : cases) {
        m_Context.SetDrawingScale(c.scale);
        Block().VerticalAlign.SetValue(c.valign);
        LayOut("ab", 200);
        EXPECT_DOUBLE_EQ(m_Min.x, c.minX) << c.valign << " " << c.scale;
        EXPECT_DOUBLE_EQ(m_Min.y, c.minY) << c.valign << " " << c.scale;
        EXPECT_DOUBLE_EQ(m_Max.x - m_Min.x, 20 * c.scale);
        EXPECT_DOUBLE_EQ(m_Max.y - m_Min.y, kLine * c.scale);
    }
}

TEST_F(TextLayoutTest, RunsMeasureWithTheirOwnFontsAndTheTallestSetsTheLine)
{
    // "ab" at 10 points, "cd" at 20 points (twice the metrics).
    SetLayout("ab cd", {3, 5}, {5});
    Para(0).HAlign.SetValue(0);
    Char(0).Size.SetValue(10);
    Char(1).Size.SetValue(20);
    const std::vector<Seg> segs = LayOut("ab cd", 1000);
    ExpectSegments(segs, {{0, 0, 0x2}, {2, 20, 0x14}, {3, kSpace, 0x100}, {5, 40, 0x14}},
                   "two runs");
    const TextSegment& head = Block().GetLines().front();
    EXPECT_DOUBLE_EQ(head.Height, 2 * kLine); // 20 points: 50 + 5 external leading
    EXPECT_DOUBLE_EQ(head.Ascent, 40);
    EXPECT_EQ(m_Measurer.m_Font.lfHeight, -28);

    // An empty run in the middle makes no segment; the next run (12 points: letters of 5
    // pixels) still starts its own.
    SetLayout("ab cd", {3, 3, 5}, {5});
    Para(0).HAlign.SetValue(0);
    ExpectSegments(LayOut("ab cd", 1000),
                   {{0, 0, 0x2}, {2, 20, 0x14}, {3, kSpace, 0x100}, {5, 25, 0x14}},
                   "empty middle run");
}

TEST_F(TextLayoutTest, ABlockWithoutRunsTakesTheDrawingsDefaults)
{
    const std::vector<Seg> withRuns = LayOut("ab cd", 1000);
    Block().DeleteCharRuns();
    Block().DeleteParaRuns();
    Drawing().GetDefaultPara().HAlign.SetValue(0);
    ExpectSegments(LayOut("ab cd", 1000), withRuns, "no runs");
    EXPECT_EQ(Block().GetCharRunCount(), 0u);
}

TEST_F(TextLayoutTest, FontHeightsAreClamped)
{
    struct Case {
        double ppu;
        double points;
        LONG height;
    };
    const std::vector<Case> cases = {
        {0.4, 10, -14},
        {0.4, 0, -1},
        {0.4, -5, -1},
        {2.4, 10, -85},
        {0.4, INT_MAX, -CTextBlock::kMaxLayoutFontHeight},
        {0.4, std::numeric_limits<double>::quiet_NaN(), -1},
        {0.4, std::numeric_limits<double>::infinity(), -CTextBlock::kMaxLayoutFontHeight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextBlock::LayoutFontHeight(c.ppu, c.points), c.height) << c.points;
    Char(0).Size.SetValue(INT_MAX);
    LayOut("ab", 100);
    EXPECT_EQ(m_Measurer.m_Font.lfHeight, -CTextBlock::kMaxLayoutFontHeight);
    EXPECT_TRUE(std::isfinite(m_Max.y));
}

TEST_F(TextLayoutTest, ScreenMeasurementSetsAndRestoresThePixelsPerUnit)
{
    m_Context.SetPixelsPerUnitX(2.4);
    m_Context.SetPixelsPerUnitY(2.3);
    m_Measurer.m_LogPixels = 120; // 0.5 pixels per unit
    std::vector<double> during;
    m_Measurer.m_OnSelect = [&](const LOGFONT&) {
        during.push_back(m_Context.GetPixelsPerUnitX());
        during.push_back(m_Context.GetPixelsPerUnitY());
    };
    LayOut("ab", 1000);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), 0.5);
    EXPECT_EQ(during[1], 0.5);
    EXPECT_EQ(m_Context.GetPixelsPerUnitX(), 2.4);
    EXPECT_EQ(m_Context.GetPixelsPerUnitY(), 2.3);
    // 10 points at 0.5 pixels per unit; a letter of 4 x 18/14 pixels is 10 units.
    EXPECT_EQ(m_Measurer.m_Font.lfHeight, -18);

    // On a surface of its own resolution the context's values are used and kept.
    during.clear();
    m_Measurer.m_bScreen = false;
    LayOut("ab", 1000);
    EXPECT_EQ(during.front(), 2.4);
    EXPECT_EQ(m_Measurer.m_Font.lfHeight, -81); // 2.3 pixels per unit
}

TEST_F(TextLayoutTest, ALongWordIsSplitWithOneMeasurementPerLine)
{
    const std::string word(2000, 'a');
    m_Measurer.m_ExtentExCalls = 0;
    LayOut(word, 95); // nine letters a line
    EXPECT_LE(m_Measurer.m_ExtentExCalls, 2000 / 9 + 2);
    EXPECT_EQ(LineHeights().size(), 2000 / 9 + 1u);
}

TEST_F(TextLayoutTest, DoubleByteCharactersAreNeverSplit)
{
    // Character set 128 (code page 932): 0x82 0xA0 is one character 8 pixels (20 units) wide.
    FontDescription gothic;
    gothic.Set("MS Gothic", 128, 0);
    Drawing().GetFonts().push_back(gothic);
    Char(0).Font.SetValue(static_cast<int>(Drawing().GetFonts().size()) - 1);
    const std::string text = "\x82\xA0\x82\xA0\x82\xA0";
    const std::vector<Seg> segs = LayOut(text, 45); // room for two characters and a half
    ExpectSegments(segs, {{0, 0, 0x2}, {4, 40, 0x14}, {4, 0, 0x1}, {6, 20, 0x10}}, "dbcs split");
    // No room at all: one whole character per line.
    ExpectSegments(LayOut(text, 0),
                   {{0, 0, 0x2},
                    {2, 20, 0x14},
                    {2, 0, 0x1},
                    {4, 20, 0x10},
                    {4, 0, 0x1},
                    {6, 20, 0x10},
                    {6, 0, 0x1}},
                   "dbcs forced");
}

TEST_F(TextLayoutTest, CharIndexFromPoint)
{
    Block().SetText("ab cd\nef\tg");
    Block().TextWidth.SetValue(1000);
    Block().VerticalAlign.SetValue(0);
    Char(0).End = Para(0).End = 10;
    Block().RecalcLayout(m_Measurer);
    // Line 0: "ab cd" from y 0; line 1: "ef", a tab to 127, "g", from y kLine.
    struct Case {
        CDPoint point;
        int index;
    };
    const std::vector<Case> cases = {
        {{14, 5}, 1},         // left of b's middle
        {{15, 5}, 2},         // at b's middle: after it
        {{-5, 5}, 0},         // left of the line
        {{22, 5}, 2},         // in the space, left of its middle
        {{500, 5}, 5},        // beyond the line's end
        {{-5, 30}, 6},        // the second line's start
        {{26, 30}, 8},        // in the tab's left half (20..127)
        {{80, 30}, 9},        // in its right half
        {{130, 30}, 9},       // left of g's middle
        {{5, -1}, 0},         // above the text
        {{5, 3 * kLine}, 10}, // below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(Block().CharIndexFromPoint(c.point, m_Measurer), c.index)
            << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(Block().GetLines().empty());
    Block().SetText("");
    EXPECT_EQ(Block().CharIndexFromPoint(CDPoint(5, 5), m_Measurer), 0);
}

// With the real fonts: the same lines on the screen's information context and on a screen
// device context, and the laid-out bounds kept by RecalcLayout.
TEST_F(TextLayoutTest, RealFontsBreakTheSameLinesOnEveryScreenSurface)
{
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    Block().SetText(text);
    Block().TextWidth.SetValue(300);
    Char(0).End = Para(0).End = static_cast<int>(text.size());
    Block().RecalcLayout();
    const std::vector<TextSegment> alone = Block().GetLines();
    EXPECT_GT(LineHeights().size(), 1u);
    EXPECT_EQ(Block().GetLayoutState(), 1);

    CDC screen;
    ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    CGdiSurface surface(&screen);
    for (const double zoom : {1.0, 2.0}) {
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
        Block().RecalcLayout(&surface);
        EXPECT_EQ(Block().GetLayoutState(), 0);
        EXPECT_EQ(Block().GetLines(), alone) << zoom;
    }
    CDC information;
    ASSERT_TRUE(information.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    CGdiSurface informationSurface(&information);
    Block().RecalcLayout(&informationSurface);
    EXPECT_EQ(Block().GetLayoutState(), 1); // no output handle: measured on the screen
    EXPECT_EQ(Block().GetLines(), alone);
    EXPECT_LT(Block().GetLaidOutMin().x, Block().GetLaidOutMax().x);
    EXPECT_LE(Block().GetLaidOutMax().x, 300);
}

// The screen measurer every layout shares answers as a screen measurer of a block's own: the
// same segments and bounds, bit for bit, for empty and written texts in several fonts, sizes,
// styles, alignments, margins and scales, measured fresh and from the fonts it remembers.
TEST_F(TextLayoutTest, TheSharedScreenMeasurerLaysOutAsAScreenMeasurerOfItsOwn)
{
    Drawing().GetFonts().assign(2, FontDescription());
    Drawing().GetFonts()[0].Set("Arial", 0, 0);
    Drawing().GetFonts()[1].Set("Times New Roman", 0, 0);
    struct Case {
        const char* name;
        std::string text;
        int size;
        int font;
        BYTE style;
        BYTE align;
        BYTE verticalAlign;
        double margin;
        double scale;
    };
    const Case cases[] = {
        {"empty", "", 10, 0, 0, 0, 0, 0, 1},
        {"empty, centred", "", 12, 0, 0, 1, 1, 4, 1},
        {"empty, bold, right, at the bottom", "", 24, 1, CharRun::kBold, 2, 2, 8, 1},
        {"empty, italic, at scale 10", "", 8, 1, CharRun::kItalic, 1, 1, 2, 10},
        {"empty, large", "", 72, 0, CharRun::kUnderline, 0, 1, 0, 0.25},
        {"a word", "Word", 10, 0, 0, 1, 1, 0, 1},
        {"wrapped lines", "The quick brown fox jumps over the lazy dog again", 14, 1, 0, 0, 0, 3, 1},
        {"a long word split", std::string(80, 'w'), 18, 0, CharRun::kBold, 2, 2, 0, 1},
        {"tabs, hyphens and newlines", "a\tb-c d\n\ne  f", 11, 1, 0, 1, 0, 5, 2.5},
    };
    const auto result = [this](double scale, CTextMeasurer& measurer) {
        m_Context.SetDrawingScale(scale);
        std::vector<std::uint64_t> bits;
        EXPECT_TRUE(Block().Layout(Block().GetText(), Block().TextWidth.GetValue(),
                                   measurer, &m_Min, &m_Max, TRUE));
        for (const TextSegment& s : Block().GetLines()) {
            bits.push_back(static_cast<std::uint64_t>(s.End));
            bits.push_back(s.Flags);
            for (const double value : {s.Width, s.Height, s.Ascent})
                bits.push_back(std::bit_cast<std::uint64_t>(value));
        }
        for (const double value : {m_Min.x, m_Min.y, m_Max.x, m_Max.y})
            bits.push_back(std::bit_cast<std::uint64_t>(value));
        m_Context.SetDrawingScale(1);
        return bits;
    };
    CScreenTextMeasurer shared; // a shared measurer of the test's own: no fonts remembered yet
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = static_cast<int>(c.text.size());
        SetLayout(c.text, {length}, {length});
        Char(0).Size.SetValue(c.size);
        Char(0).Font.SetValue(c.font);
        Char(0).Style.SetValue(c.style);
        Para(0).HAlign.SetValue(c.align);
        Block().VerticalAlign.SetValue(c.verticalAlign);
        Block().LeftMargin.SetValue(c.margin);
        Block().TopMargin.SetValue(c.margin / 2);
        Block().BottomMargin.SetValue(c.margin);
        Block().TextWidth.SetValue(260);
        Block().TextHeight.SetValue(140);
        CDCTextMeasurer own;
        const std::vector<std::uint64_t> plain = result(c.scale, own);
        ASSERT_GT(plain.size(), 4u);
        EXPECT_EQ(result(c.scale, shared), plain);
        EXPECT_EQ(result(c.scale, shared), plain) << "from the remembered font";
        EXPECT_EQ(result(c.scale, CScreenTextMeasurer::Shared()), plain);
        // Through RecalcLayout, which lays out on the screen with the shared one.
        m_Context.SetDrawingScale(c.scale);
        Block().DropKeptLayout();
        Block().RecalcLayout();
        EXPECT_EQ(Block().GetLayoutState(), 1);
        const std::vector<TextSegment> recalculated = Block().GetLines();
        const CDPoint min = Block().GetLaidOutMin();
        const CDPoint max = Block().GetLaidOutMax();
        Block().Layout(c.text, Block().TextWidth.GetValue(), own, &m_Min, &m_Max, TRUE);
        EXPECT_EQ(recalculated, Block().GetLines());
        for (const auto& [got, expected] : {std::pair{min, m_Min}, std::pair{max, m_Max}}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.x), std::bit_cast<std::uint64_t>(expected.x));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.y), std::bit_cast<std::uint64_t>(expected.y));
        }
        m_Context.SetDrawingScale(1);
    }
    EXPECT_GE(shared.GetRememberedFontCount(), 5u);
}

// The fonts the shared measurer remembers are bounded, whatever a file asks for: past the
// bound it starts again and still answers as the screen does.
TEST_F(TextLayoutTest, TheSharedScreenMeasurerRemembersABoundedNumberOfFonts)
{
    CScreenTextMeasurer shared;
    CDCTextMeasurer own;
    LOGFONT font{};
    std::strcpy(font.lfFaceName, "Arial");
    std::size_t most = 0;
    for (LONG height = 1; height <= 1100; ++height) {
        font.lfHeight = -height;
        shared.SelectFont(font);
        const TEXTMETRIC remembered = shared.GetTextMetrics();
        const CSize lineBreak = shared.GetTextExtent("\n");
        most = std::max(most, shared.GetRememberedFontCount());
        if (height % 97 != 1 && height != 1100)
            continue;
        SCOPED_TRACE(height);
        own.SelectFont(font);
        EXPECT_EQ(remembered.tmHeight, own.GetTextMetrics().tmHeight);
        EXPECT_EQ(remembered.tmAscent, own.GetTextMetrics().tmAscent);
        EXPECT_EQ(remembered.tmExternalLeading, own.GetTextMetrics().tmExternalLeading);
        EXPECT_EQ(lineBreak, own.GetTextExtent("\n"));
        EXPECT_EQ(shared.GetTextExtent("Words"), own.GetTextExtent("Words"));
    }
    shared.RestoreFont();
    own.RestoreFont();
    EXPECT_GT(most, 1000u);
    EXPECT_LE(most, 1024u);
    EXPECT_LT(shared.GetRememberedFontCount(), 1100u);
}

// A text without characters keeps no layout: a written text's kept layout goes when the text
// is emptied, the empty one is laid out anew each time, and written again the text keeps its
// layout once more.
TEST_F(TextLayoutTest, AnEmptiedTextKeepsNoLayoutAndIsLaidOutAsIs)
{
    const std::string text = "Written words on two lines\nof the block";
    SetLayout(text, {static_cast<int>(text.size())}, {static_cast<int>(text.size())});
    Block().TextWidth.SetValue(300);
    Block().RecalcLayout();
    ASSERT_TRUE(Block().HasKeptLayout());
    const std::size_t kept = GetKeptLayoutCount();
    const std::vector<TextSegment> written = Block().GetLines();

    for (const double height : {100.0, 160.0}) {
        SCOPED_TRACE(height);
        Block().SetText("");
        Block().TextHeight.SetValue(height);
        Block().VerticalAlign.SetValue(1);
        Block().RecalcLayout();
        EXPECT_FALSE(Block().HasKeptLayout());
        EXPECT_EQ(GetKeptLayoutCount(), kept - 1);
        ASSERT_EQ(Block().GetLines().size(), 1u);
        const CDPoint min = Block().GetLaidOutMin();
        const CDPoint max = Block().GetLaidOutMax();
        CDCTextMeasurer own;
        Block().Layout("", 300, own, &m_Min, &m_Max, TRUE);
        EXPECT_EQ(min, m_Min);
        EXPECT_EQ(max, m_Max);
        // Centred in the height it has now, not where it was kept.
        EXPECT_DOUBLE_EQ((min.y + max.y) / 2,
                         (height + Block().TopMargin.GetValue() - Block().BottomMargin.GetValue()) / 2);
    }
    Block().SetText(text);
    Block().TextHeight.SetValue(100);
    Block().VerticalAlign.SetValue(0);
    Block().RecalcLayout();
    EXPECT_TRUE(Block().HasKeptLayout());
    EXPECT_EQ(GetKeptLayoutCount(), kept);
    EXPECT_EQ(Block().GetLines(), written);
}

// Layouts share the list they measure into and fit the block's lines to what they keep: a text
// gives the same lines and extent whatever was laid out before it, on its own block or on
// another. A text on one line takes the room of its segments; a broken line adds room for the
// heads of a few more lines.
TEST_F(TextLayoutTest, ATextIsLaidOutAlikeWhateverWasLaidOutBefore)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> charEnds;
        std::vector<int> paraEnds;
        double width;
        bool oneLine;
    };
    std::string longText;
    for (int i = 0; i < 700; ++i)
        longText += i % 50 == 49 ? "ab\n" : "ab ";
    const int longEnd = static_cast<int>(longText.size());
    const std::vector<Case> cases = {
        {"empty", "", {0}, {0}, 1000, true},
        {"one line", "Text 12345", {10}, {10}, 1000, true},
        {"without runs", "ab cd", {}, {}, 1000, true},
        {"wrapped", "ab cd ef gh ij", {14}, {14}, 30, false},
        {"split word", "abcdefgh", {8}, {8}, 35, false},
        {"runs and paragraphs", "ab cd\nef\tgh-ij kl", {3, 9, 17}, {6, 17}, 60, false},
        {"long", longText, {longEnd / 2, longEnd}, {longEnd / 3, longEnd}, 1000, false},
    };
    auto other = std::make_unique<CTextFigure>(&Root(), CDPoint{});
    CTextFigure& second = *other;
    Root().AddChild(std::move(other));
    Place(second,
          {.width = 200, .height = 100, .originX = 300, .originY = 200, .pinX = 100, .pinY = 50});

    struct Result {
        std::vector<TextSegment> lines;
        CDPoint min;
        CDPoint max;
    };
    auto layOut = [&](CTextBlock& block, const Case& c) {
        block.TextHeight.SetValue(100);
        block.VerticalAlign.SetValue(1);
        block.SetText(c.text);
        block.DeleteCharRuns();
        block.DeleteParaRuns();
        for (std::size_t i = 0; i < c.charEnds.size(); ++i) {
            auto run = std::make_unique<CharRun>();
            run->End = c.charEnds[i];
            run->Size.SetValue(10 + 2 * static_cast<int>(i));
            block.GetCharRuns().push_back(std::move(run));
        }
        for (std::size_t i = 0; i < c.paraEnds.size(); ++i) {
            auto run = std::make_unique<ParaRun>();
            run->End = c.paraEnds[i];
            run->LeftInd.SetValue(static_cast<double>(i) * 10);
            run->HAlign.SetValue(static_cast<int>(i % 3));
            block.GetParaRuns().push_back(std::move(run));
        }
        Result result;
        EXPECT_TRUE(block.Layout(c.text, c.width, m_Measurer, &result.min, &result.max, TRUE));
        result.lines = block.GetLines();
        const std::size_t size = block.GetLines().size();
        EXPECT_LE(block.GetLines().capacity(), size + size / 8 + 4) << c.name;
        return result;
    };
    auto expectSame = [](const Result& actual, const Result& expected) {
        EXPECT_TRUE(actual.lines == expected.lines);
        EXPECT_EQ(actual.min, expected.min);
        EXPECT_EQ(actual.max, expected.max);
    };

    // Each text on a block of its own, laid out for the first time.
    std::vector<Result> first;
    for (const Case& c : cases) {
        auto fresh = std::make_unique<CTextFigure>(&Root(), CDPoint{});
        CTextFigure& figure = *fresh;
        Root().AddChild(std::move(fresh));
        Place(figure,
              {.width = 200, .height = 100, .originX = 300, .originY = 200, .pinX = 100, .pinY = 50});
        first.push_back(layOut(figure.m_Block, c));
        ASSERT_FALSE(first.back().lines.empty()) << c.name;
        if (c.oneLine) {
            EXPECT_EQ(figure.m_Block.GetLines().capacity(), first.back().lines.size()) << c.name;
        }
    }
    EXPECT_EQ(first[0].lines.size(), 1u);
    EXPECT_GT(first.back().lines.size(), 1400u); // past what the measuring list keeps

    for (std::size_t before = 0; before < cases.size(); ++before) {
        for (std::size_t now = 0; now < cases.size(); ++now) {
            SCOPED_TRACE(std::string(cases[before].name) + " then " + cases[now].name);
            layOut(Block(), cases[before]);
            expectSame(layOut(Block(), cases[now]), first[now]);
            // The other block laid out in between leaves this one's lines as they were.
            layOut(second.m_Block, cases[before]);
            EXPECT_TRUE(Block().GetLines() == first[now].lines);
            expectSame(layOut(second.m_Block, cases[now]), first[now]);
        }
    }
}

} // namespace
