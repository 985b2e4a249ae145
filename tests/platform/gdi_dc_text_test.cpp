/*
 * Checks fonts and text output: how face names resolve, how metrics follow from the em size, where
 * text lands for each alignment and angle, and whether text drawn from cached masks equals text
 * drawn afresh. Most drawing tests share a fixture with a surface, its device context and one
 * font; they select a font, draw, and compare the box of all pixels that are not white. With an
 * opaque background that box is the text cell, with a transparent one it is the ink alone. The
 * mask tests build their own surfaces, because the masks are shared between surfaces and have to
 * be cleared at chosen moments.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A negative height asks for the em size and a positive one for the height of the whole cell.
// Callers set other fields, such as the pitch or the escapement, on the returned copy.
LOGFONT MakeFont(const char* face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfWeight = weight;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

int Round(double value)
{
    // Halves go up, for negative values too: 17.875 gives 18 and -2.5 gives -2.
    return static_cast<int>(std::floor(value + 0.5));
}

TEST(FontTest, WindowsFacesResolveToTheirLiberationTwins)
{
    struct Case {
        const char* face;
        BYTE pitchAndFamily;
        const char* resolved;
    };
    const Case cases[] = {
        {"Arial", 0, "Liberation Sans"},
        {"Times New Roman", 0, "Liberation Serif"},
        {"Courier New", 0, "Liberation Mono"},
        {"arial", 0, "Liberation Sans"},
        {"No Such Face", FF_ROMAN, "Liberation Serif"},
        {"No Such Face", FIXED_PITCH, "Liberation Mono"},
        {"", 0, "Liberation Sans"},
    };
    // The lookup ignores case, as the lower-case "arial" shows. For an unknown name the family or
    // pitch bits decide: FF_ROMAN leads to the serif face and FIXED_PITCH to the monospaced one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT font = MakeFont(c.face, -16);
        font.lfPitchAndFamily = c.pitchAndFamily;
        EXPECT_EQ(GetResolvedFaceName(font), c.resolved);
    }
}

TEST(FontTest, MetricsFollowTheWindowsRulesForEachFaceAndSize)
{
    // The faces' own design values: units per em, Windows ascent and descent, and the line gap
    // beyond the ascent and descent.
    struct Face {
        const char* name;
        int winAscent;
        int winDescent;
        int lineGap;
    };
    const Face faces[] = {
        {"Arial", 1854, 434, 67},
        {"Times New Roman", 1825, 443, 87},
        {"Courier New", 1705, 615, 0},
    };
    for (const Face& face : faces) {
        for (const int em : {8, 11, 13, 16, 20, 24, 36, 72}) {
            SCOPED_TRACE(testing::Message() << face.name << " " << em);
            const TEXTMETRIC tm = GetFontTextMetrics(MakeFont(face.name, -em));
            // The design values are in units of 1/2048 em. For Arial at 16 pixels the height is
            // 2288 * 16 / 2048 = 17.875, so 18, and the descent is 3.39, so 3.
            const double scale = em / 2048.0;
            EXPECT_EQ(tm.tmHeight, Round((face.winAscent + face.winDescent) * scale));
            EXPECT_EQ(tm.tmDescent, Round(face.winDescent * scale));
            // The ascent is what the rounded descent leaves of the rounded height, not a rounded
            // value of its own. For Arial at 16 that is 18 - 3 = 15, while 1854 * 16 / 2048 =
            // 14.48 would round to 14.
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
            EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - em);
            EXPECT_EQ(tm.tmExternalLeading, Round(face.lineGap * scale));
            EXPECT_EQ(tm.tmOverhang, 0);
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        }
    }
    // The classic values at 12 points on the screen.
    const TEXTMETRIC arial = GetFontTextMetrics(MakeFont("Arial", -16));
    EXPECT_EQ(arial.tmHeight, 18);
    EXPECT_EQ(arial.tmAscent, 15);
    EXPECT_EQ(arial.tmDescent, 3);
    EXPECT_EQ(arial.tmAveCharWidth, 7);
    // The high four bits hold the family and the low four the pitch flags, so the two are tested
    // apart.
    EXPECT_EQ(arial.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_NE(arial.tmPitchAndFamily & TMPF_FIXED_PITCH, 0); // set for proportional faces
    const TEXTMETRIC courier = GetFontTextMetrics(MakeFont("Courier New", -20));
    EXPECT_EQ(courier.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(courier.tmAveCharWidth, 12);
}

TEST(FontTest, PositiveHeightAsksForTheCellHeight)
{
    // An 18 pixel cell leads to the same 16 pixel em as the other font, since 17.875 rounds to 18;
    // the internal leading is the difference of 2.
    const TEXTMETRIC byCell = GetFontTextMetrics(MakeFont("Arial", 18));
    const TEXTMETRIC byEm = GetFontTextMetrics(MakeFont("Arial", -16));
    EXPECT_EQ(byCell.tmHeight, byEm.tmHeight);
    EXPECT_EQ(byCell.tmInternalLeading, 2);
}

class DCTextTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the context lets go of m_Font
    // before the font is deleted.
    ~DCTextTest() override { m_DC.SelectStockObject(SYSTEM_FONT); }

    // Makes a new font, since a change to a LOGFONT has no effect on a font already created from
    // it. A failed ASSERT leaves this function only, and the calling test goes on with the font
    // selected before.
    void Select(const LOGFONT& logFont)
    {
        m_Font.DeleteObject();
        ASSERT_TRUE(m_Font.CreateFontIndirect(&logFont));
        m_DC.SelectObject(&m_Font);
    }

    // The bounding box of every pixel that is not white.
    RECT InkBounds() const
    {
        RECT box{m_Surface.GetWidth(), m_Surface.GetHeight(), 0, 0};
        const std::vector<COLORREF> pixels = m_Surface.GetPixels();
        for (int y = 0; y < m_Surface.GetHeight(); ++y) {
            for (int x = 0; x < m_Surface.GetWidth(); ++x) {
                if (pixels[static_cast<std::size_t>(y * m_Surface.GetWidth() + x)] == kWhite)
                    continue;
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                       std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
            }
        }
        // Without any ink the box comes back inside out, {120, 120, 0, 0} here, and not as an
        // empty rectangle at the origin.
        return box;
    }

    CTestSurface m_Surface{120, 120, kWhite};
    CRecordingDC& m_DC = m_Surface.GetDC();
    // A member and not a local of Select, because the font has to live as long as it is selected
    // in the context.
    CFont m_Font;
};

TEST_F(DCTextTest, ExtentsAreTheSumsOfWholePixelAdvances)
{
    Select(MakeFont("Courier New", -20));
    // Five advances of 12 pixels, and a height of 2320 * 20 / 2048 = 22.66, rounded to 23.
    EXPECT_EQ(m_DC.GetTextExtent("Hello"), CSize(60, 23));
    Select(MakeFont("Courier New", -10));
    EXPECT_EQ(m_DC.GetTextExtent("Hello").cx, 30);
    // Liberation Sans advances H 1479, e 1139, l 455, o 1139 units of 2048 per em.
    Select(MakeFont("Arial", -16));
    // Each advance is rounded before it is added: 11.55, 8.90, 3.55, 3.55 and 8.90 give 12 + 9 + 4
    // + 4 + 9 = 38. Rounding the sum of 36.46 once would give 36.
    EXPECT_EQ(m_DC.GetTextExtent("Hello"), CSize(12 + 9 + 4 + 4 + 9, 18));
    EXPECT_EQ(m_DC.GetTextExtent(""), CSize(0, 18));
    Select(MakeFont("Arial", -32));
    EXPECT_EQ(m_DC.GetTextExtent("Hello").cx, 23 + 18 + 7 + 7 + 18);

    int fit = 0;
    std::vector<int> extents(5);
    SIZE size{};
    // The extents are running totals, filled in for all five characters even though the limit of
    // 45 admits two: 41 still fits and 48 does not. The size covers the whole string as well.
    ASSERT_TRUE(m_DC.GetTextExtentExPoint("Hello", 45, &fit, extents.data(), &size));
    EXPECT_EQ(extents, (std::vector<int>{23, 41, 48, 55, 73}));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(size.cx, 73);
}

TEST_F(DCTextTest, TextSitsInItsCellBelowAndRightOfThePoint)
{
    Select(MakeFont("Arial", -16));
    m_DC.SetBkMode(OPAQUE);
    m_DC.SetBkColor(kYellow);
    m_DC.SetTextColor(kBlack);
    ASSERT_TRUE(m_DC.TextOut(10, 20, "Hi"));
    const CSize extent = m_DC.GetTextExtent("Hi");
    // The opaque background paints the whole cell, so the box of non-white pixels is the cell
    // itself, with its top left corner at the given point.
    EXPECT_EQ(InkBounds(), (RECT{10, 20, 10 + extent.cx, 20 + extent.cy}));
    EXPECT_GT(m_Surface.CountPixels(kBlack), 20);
    // The two counts add up to the area of the cell, so no pixel has a blended colour: the glyphs
    // are drawn without smoothing.
    EXPECT_EQ(m_Surface.CountPixels(kYellow) + m_Surface.CountPixels(kBlack),
              extent.cx * extent.cy);

    // Transparent text leaves the cell alone; the ink of "H" starts at the cell's ascent.
    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    m_DC.SetBkMode(TRANSPARENT);
    m_DC.TextOut(10, 20, "H");
    const RECT ink = InkBounds();
    // "H" has no descender, so its last row is the one above the baseline and the exclusive bottom
    // of its ink is the baseline.
    EXPECT_EQ(ink.bottom, 20 + 15); // the baseline lies at the ascent
    EXPECT_GE(ink.left, 10);
    EXPECT_EQ(m_Surface.CountPixels(kYellow), 0);
}

TEST_F(DCTextTest, AlignmentMovesTheCellAroundThePoint)
{
    Select(MakeFont("Arial", -16));
    m_DC.SetBkMode(OPAQUE);
    m_DC.SetBkColor(kYellow);
    const CSize extent = m_DC.GetTextExtent("Wide");
    struct Case {
        UINT align;
        RECT cell;
    };
    // The cell is 18 high with an ascent of 15. On the baseline its top is 60 - 15 = 45 and its
    // bottom 63; with TA_BOTTOM it runs from 42 to 60. Centred text takes the halved width off the
    // left and adds the full width back, so an odd width loses no pixel.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, {60, 60, 60 + extent.cx, 78}},
        {TA_RIGHT | TA_TOP, {60 - extent.cx, 60, 60, 78}},
        {TA_CENTER | TA_TOP, {60 - extent.cx / 2, 60, 60 - extent.cx / 2 + extent.cx, 78}},
        {TA_LEFT | TA_BASELINE, {60, 45, 60 + extent.cx, 63}},
        {TA_LEFT | TA_BOTTOM, {60, 42, 60 + extent.cx, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
        // MFC's FillSolidRect leaves its own colour behind as the background colour, so yellow has
        // to be set again after the surface is cleared.
        m_DC.SetBkColor(kYellow);
        m_DC.SetTextAlign(c.align);
        m_DC.TextOut(60, 60, "Wide");
        EXPECT_EQ(InkBounds(), c.cell);
    }
    m_DC.SetTextAlign(TA_LEFT | TA_TOP | TA_UPDATECP);
    m_DC.MoveTo(5, 5);
    // With TA_UPDATECP the coordinates passed are ignored: the text starts at the current position
    // (5, 5), which then moves right by the width of the text.
    m_DC.TextOut(0, 0, "Wide");
    EXPECT_EQ(m_DC.GetCurrentPosition(), CPoint(5 + extent.cx, 5));
    m_DC.SetTextAlign(TA_LEFT | TA_TOP);
}

TEST_F(DCTextTest, EscapementTurnsTheTextAboutItsTopLeftCorner)
{
    LOGFONT font = MakeFont("Arial", -16);
    Select(font);
    // Measured while the font is level, so cx is the length along the baseline and can be used for
    // each angle below.
    const CSize extent = m_DC.GetTextExtent("Turn");
    m_DC.SetBkMode(OPAQUE);
    m_DC.SetBkColor(kYellow);

    // A quarter turn counter-clockwise: the text runs upward from the point, its cell to the
    // right of the line through the point.
    font.lfEscapement = 900;
    Select(font);
    m_DC.TextOut(40, 100, "Turn");
    EXPECT_EQ(InkBounds(), (RECT{40, 100 - extent.cx, 40 + extent.cy, 100}));

    // Half a turn: upside down, to the left of and above the point.
    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    m_DC.SetBkColor(kYellow);
    font.lfEscapement = 1800;
    Select(font);
    m_DC.TextOut(100, 60, "Turn");
    EXPECT_EQ(InkBounds(), (RECT{100 - extent.cx, 60 - extent.cy, 100, 60}));

    // The glyphs turn with the cell: the text drawn at 90 degrees has its ink spread over the
    // height of the extent, not its width.
    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    m_DC.SetBkMode(TRANSPARENT);
    font.lfEscapement = 900;
    Select(font);
    m_DC.TextOut(40, 100, "Turn");
    const RECT ink = InkBounds();
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
}

TEST_F(DCTextTest, BoldUnderlineAndStrikeOutChangeTheInk)
{
    Select(MakeFont("Arial", -20));
    m_DC.SetBkMode(TRANSPARENT);
    m_DC.TextOut(5, 5, "ooo");
    // The plain text is the yardstick for the three variants that follow. The count relies on
    // black being a context's default text colour.
    const int normal = m_Surface.CountPixels(kBlack);
    const RECT normalInk = InkBounds();

    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    Select(MakeFont("Arial", -20, FW_BOLD));
    m_DC.TextOut(5, 5, "ooo");
    EXPECT_GT(m_Surface.CountPixels(kBlack), normal);

    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    LOGFONT underlined = MakeFont("Arial", -20);
    underlined.lfUnderline = 1;
    Select(underlined);
    m_DC.TextOut(5, 5, "ooo");
    // The letters "ooo" have no descenders, so ink below theirs comes from the underline.
    EXPECT_GT(InkBounds().bottom, normalInk.bottom);
    TEXTMETRIC tm{};
    ASSERT_TRUE(m_DC.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmUnderlined, 1);

    m_DC.FillSolidRect(0, 0, 120, 120, kWhite);
    LOGFONT struck = MakeFont("Arial", -20);
    struck.lfStrikeOut = 1;
    Select(struck);
    m_DC.TextOut(5, 5, "ooo");
    EXPECT_GT(m_Surface.CountPixels(kBlack), normal + 20);
}

TEST_F(DCTextTest, DrawTextAlignsAndMeasuresLines)
{
    Select(MakeFont("Arial", -16));
    const CSize extent = m_DC.GetTextExtent("Go on");
    RECT rect{0, 0, 100, 40};
    m_DC.SetBkMode(OPAQUE);
    m_DC.SetBkColor(kYellow);
    EXPECT_EQ(m_DC.DrawText("Go on", &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 18);
    // "Go on" is 43 wide, so the spare 57 pixels halve to 28 and the text spans 28 to 71.
    // Downwards, (40 - 18) / 2 = 11 gives the rows from 11 to 29.
    const LONG left = (100 - extent.cx) / 2;
    EXPECT_EQ(InkBounds(), (RECT{left, 11, left + extent.cx, 29}));

    // "Go on" takes 43 pixels and "and on" 49: two lines in 50 pixels, four in 30.
    RECT measured{0, 0, 50, 0};
    EXPECT_EQ(m_DC.DrawText("Go on and on", &measured, DT_CALCRECT | DT_WORDBREAK), 2 * 18);
    EXPECT_EQ(measured.bottom, 36);
    // DT_CALCRECT writes its result into the rectangle, so the width limit has to be set anew
    // before each measurement.
    measured = {0, 0, 30, 0};
    EXPECT_EQ(m_DC.DrawText("Go on and on", &measured, DT_CALCRECT | DT_WORDBREAK), 4 * 18);
    RECT single{0, 0, 0, 0};
    m_DC.DrawText("&Go on", &single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.right, extent.cx); // the prefix mark takes no room
}

// Level texts are drawn from the masks kept of the texts drawn before; each picture must be the
// one the text drawn anew gives, wherever it lands, whatever its font and colour.
TEST(TextMaskTest, TextsDrawnFromKeptMasksPaintAsTextsDrawnAnew)
{
    struct Case {
        const char* face;
        LONG height;
        LONG escapement;
        LONG weight;
        bool italic;
        bool underline;
        bool strikeOut;
        LONG width;
        UINT align;
        COLORREF colour;
        // Expected for level text, which includes the full turn of 3600; the cases at 450, 900 and
        // 1800 leave no mask behind.
        bool kept; // drawn from a kept mask
    };
    const Case cases[] = {
        {"Arial", -16, 0, FW_NORMAL, false, false, false, 0, TA_LEFT, kBlack, true},
        {"Arial", -16, 0, FW_NORMAL, false, true, false, 0, TA_LEFT, kBlack, true},
        {"Arial", -16, 0, FW_NORMAL, false, false, true, 0, TA_LEFT, kBlack, true},
        {"Arial", -16, 0, FW_BOLD, true, false, false, 0, TA_CENTER, RGB(200, 0, 0), true},
        {"Arial", -5, 0, FW_NORMAL, false, false, false, 0, TA_LEFT, kBlack, true},
        {"Arial", -3, 0, FW_NORMAL, false, false, false, 0, TA_LEFT, kBlack, true},
        {"Arial", -16, 0, FW_NORMAL, false, false, false, 11, TA_RIGHT, RGB(0, 0, 255), true},
        {"Times New Roman", 20, 0, FW_NORMAL, false, true, true, 0, TA_BASELINE, kBlack, true},
        {"Courier New", -13, 3600, FW_NORMAL, false, false, false, 0, TA_BOTTOM, kYellow, true},
        {"No Such Face", -24, 0, FW_NORMAL, true, false, false, 0, TA_LEFT, RGB(0, 128, 0), true},
        {"Arial", -16, 900, FW_NORMAL, false, false, false, 0, TA_LEFT, kBlack, false},
        {"Arial", -16, 450, FW_NORMAL, false, true, false, 0, TA_LEFT, kBlack, false},
        {"Times New Roman", -18, 1800, FW_NORMAL, false, false, false, 0, TA_LEFT, kBlack, false},
    };
    // Starting points of the text. The first is where a mask gets made, the later ones are where
    // it is used again.
    struct Place {
        int x;
        int y;
    };
    // The second place is wholly on the surface; the third is cut by its edge.
    const Place places[] = {{150, 60}, {141, 125}, {-6, 190}};
    const auto fontOf = [](const Case& c) {
        LOGFONT font = MakeFont(c.face, c.height, c.weight);
        font.lfEscapement = c.escapement;
        font.lfItalic = c.italic ? 1 : 0;
        font.lfUnderline = c.underline ? 1 : 0;
        font.lfStrikeOut = c.strikeOut ? 1 : 0;
        font.lfWidth = c.width;
        return font;
    };
    // The font is created and deleted within each call, so a mask found again later cannot depend
    // on the font object that made it. The old font goes back into the context before the local
    // one is destroyed.
    const auto draw = [&](CTestSurface& surface, const Case& c, const Place& place) {
        CFont font;
        const LOGFONT logFont = fontOf(c);
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        CDC& dc = surface.GetDC();
        CFont* previous = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(c.colour);
        dc.SetTextAlign(c.align);
        dc.TextOut(place.x, place.y, "Label 12");
        dc.SelectObject(previous);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.height << " " << c.escapement << " "
                                        << c.width << " " << c.align);
        for (std::size_t second = 1; second < std::size(places); ++second) {
            // The reference picture: the store has just been emptied, so this text cannot come
            // from a mask.
            CTestSurface anew(300, 200, kWhite);
            ForgetTextMasks();
            draw(anew, c, places[second]);

            // Here the first draw fills the empty store, and the second draw, at another place,
            // finds the mask there.
            CTestSurface kept(300, 200, kWhite);
            ForgetTextMasks();
            draw(kept, c, places[0]);
            EXPECT_EQ(GetTextMaskCount(), c.kept ? 1u : 0u);
            draw(kept, c, places[second]);
            CTestSurface first(300, 200, kWhite);
            draw(first, c, places[0]);
            std::vector<COLORREF> both = first.GetPixels();
            // The text is transparent, so it changes the pixels of its ink and no others. Laying
            // the lone second text over the first therefore gives the picture that two draws on
            // one surface must give.
            const std::vector<COLORREF> alone = anew.GetPixels();
            // The second text over the first, as the kept surface has them.
            for (std::size_t i = 0; i < both.size(); ++i)
                both[i] = alone[i] != kWhite ? alone[i] : both[i];
            EXPECT_EQ(kept.GetPixels(), both);
            // Two blank surfaces would also compare equal, so ink is asked for as well, but not
            // for tiny fonts or for the place at the edge, where little may be left to see.
            if (second == 1 && std::abs(c.height) >= 10) {
                EXPECT_GT(anew.CountPixels(c.colour), 0);
            }
        }
    }

    // Every case drawn at one place after the others, each from its own kept mask, paints as
    // the case drawn alone: the masks of fonts that differ in one field are never mixed.
    ForgetTextMasks();
    // This surface serves to fill the mask store; its pixels are never compared.
    CTestSurface scratch(300, 200, kWhite);
    for (const Case& c : cases)
        draw(scratch, c, places[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.height << " " << c.escapement);
        CTestSurface kept(300, 200, kWhite);
        draw(kept, c, places[1]);
        // Taken with the masks of all the cases in the store. Emptying the store and drawing
        // everything again has to reach the same number, whatever the place or the surface.
        const std::size_t count = GetTextMaskCount();
        ForgetTextMasks();
        CTestSurface anew(300, 200, kWhite);
        draw(anew, c, places[1]);
        EXPECT_EQ(kept.GetPixels(), anew.GetPixels());
        for (const Case& other : cases)
            draw(scratch, other, places[0]);
        EXPECT_EQ(GetTextMaskCount(), count);
    }
}

// Text under a clip paints the pixels it paints without one that the clip holds, and no other:
// a clip of one rectangle, and one of several.
TEST(TextMaskTest, ClippedTextPaintsTheUnclippedPixelsInsideTheClip)
{
    struct Clip {
        RECT keep;
        RECT cut; // taken out of `keep`; empty for a clip of one rectangle
    };
    // The text starts at (35, 15) and its cell is 27 high, so it covers rows 15 to 41. The first
    // clip trims it on the left, top and right, and the second holds the whole surface. The third
    // has a hole in the text, and the fourth is split into two bands by a gap at rows 33 to 35.
    const Clip clips[] = {
        {{40, 20, 90, 45}, {}},
        {{0, 0, 300, 200}, {}},
        {{40, 20, 120, 60}, {60, 30, 70, 40}},
        {{30, 10, 150, 70}, {0, 33, 300, 36}},
    };
    const LOGFONT logFont = MakeFont("Arial", -24);
    const auto draw = [&](CTestSurface& surface) {
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        CDC& dc = surface.GetDC();
        CFont* previous = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        dc.TextOut(35, 15, "Clipped text");
        dc.SelectObject(previous);
    };
    CTestSurface whole(300, 200, kWhite);
    draw(whole);
    const std::vector<COLORREF> unclipped = whole.GetPixels();
    for (const Clip& clip : clips) {
        SCOPED_TRACE(testing::Message() << clip.keep.left << " " << clip.cut.left);
        CTestSurface clipped(300, 200, kWhite);
        CDC& dc = clipped.GetDC();
        dc.IntersectClipRect(&clip.keep);
        if (clip.cut.right > clip.cut.left)
            dc.ExcludeClipRect(&clip.cut);
        draw(clipped);
        const std::vector<COLORREF> pixels = clipped.GetPixels();
        int painted = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                const POINT point{x, y};
                // PtInRect leaves out the right and bottom edge, as a clip rectangle does. An
                // empty cut is passed over here just as it is when the clip is set up.
                const bool inside = PtInRect(&clip.keep, point) &&
                                    !(clip.cut.right > clip.cut.left && PtInRect(&clip.cut, point));
                const std::size_t at = static_cast<std::size_t>(y) * 300 + x;
                ASSERT_EQ(pixels[at], inside ? unclipped[at] : kWhite) << x << "," << y;
                painted += pixels[at] == kBlack ? 1 : 0;
            }
        }
        // If nothing had been painted, the comparison would still hold for pixels that are white
        // in both pictures, so some black ink inside the clip is required too.
        EXPECT_GT(painted, 0);
    }
}

} // namespace
