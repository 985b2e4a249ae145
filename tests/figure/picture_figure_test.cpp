/*
 * Exercises picture figures from bitmap to output: how they take their size, draw, turn, hit-test,
 * clone and load from outside formats. Most tests hang a picture in the fixture's figure tree,
 * place its box in document units and check pixels, recorded device calls or figure properties.
 * The fixture's context and drawing are shared state, so a test that changes the mapping, scale
 * factor, tool or limit rectangle affects whatever follows in its own body. A device context has
 * to be in the figure context while a picture draws, and the bitmap has to be set before the box
 * is placed, because setting it also sets the size and origin.
 */
#include "app/app_settings.h"
#include "document/drawing.h"
#include "figure/figure_fixtures.h"
#include "figure/figure_tool_codes.h"
#include "figures/figure_factory.h"
#include "figures/picture_figure.h"
#include "geometry/golden_image.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"
#include "render/gdi_surface.h"
#include "render/packed_dib.h"
#include "render/postscript_surface.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The exact channel values matter, since the tests compare pixels for equality. kRed is 220, not
// 255, so it differs from the full red in the generated .bmp files.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kYellow = RGB(250, 220, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
// Deliberately not white: a white background painted by a figure can then be told from a page left
// untouched.
constexpr COLORREF kPage = RGB(240, 240, 255);

// Indices into the drawing's colour table. They must keep step with the colours array in the
// fixture's constructor, where entry i goes to index i + 1: black 1, grey 2, white 3, red 4.
constexpr BYTE kBlackIndex = 1;
constexpr BYTE kGreyIndex = 2;
constexpr BYTE kWhiteIndex = 3;
constexpr BYTE kRedIndex = 4;

// A 32-bit bitmap of the colours, rows from the top.
HBITMAP MakeBitmap(int width, int height, const std::vector<COLORREF>& colors)
{
    // COLORREF keeps red in its low byte while a 32-bit pixel keeps blue there, so the channels
    // are swapped. kRed, 0x0000DC, becomes the pixel 0xDC0000.
    std::vector<DWORD> pixels;
    for (const COLORREF c : colors)
        pixels.push_back((DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c));
    // The list must hold at least width * height colours, as that many pixels are read from the
    // buffer. Rows of 32-bit pixels need no padding, so the vector can be passed as it is.
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

// Two by two: red, green on top; blue, yellow below.
HBITMAP MakeQuadrants()
{
    return MakeBitmap(2, 2, {kRed, kGreen, kBlue, kYellow});
}

// The inverse of MakeBitmap: reads the pixels back, swaps red and blue again and returns the
// colours from the top row down. The buffer has four bytes a pixel, so the bitmap must be 32 bits
// deep. Width and height are outputs.
std::vector<COLORREF> BitmapColors(HBITMAP bitmap, int& width, int& height)
{
    BITMAP info{};
    CBitmap::FromHandle(bitmap)->GetBitmap(&info);
    width = info.bmWidth;
    height = info.bmHeight;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * 4), pixels.data());
    std::vector<COLORREF> colors;
    for (const DWORD p : pixels)
        colors.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return colors;
}

// Gives each test a figure context at 0.4 pixels a unit, a drawing with four known colours and a
// shadow offset of 10 units. At that mapping a box of 20 units is 8 pixels wide and the shadow is
// shifted by 4 pixels.
class PictureFigureTest : public FigureTreeTest {
protected:
    PictureFigureTest()
    {
        const COLORREF colours[] = {kBlack, kGrey, kWhite, kRed};
        for (BYTE i = 0; i < 4; ++i)
            Drawing().SetColor(static_cast<BYTE>(i + 1), colours[i]);
        Drawing().SetShadowOffsetX(10);
        Drawing().SetShadowOffsetY(10);
        Map(0.4, 1.0);
    }
    // Runs before the base fixture is destroyed, so the context holds no pointer to a surface's DC
    // by then.
    ~PictureFigureTest() override { m_Context.SetDC(nullptr); }

    // Sets the same resolution for both axes. RecalcScale comes last because it has to see the new
    // resolution and zoom together.
    void Map(double perUnit, double zoom)
    {
        m_Context.SetPixelsPerUnitX(perUnit);
        m_Context.SetPixelsPerUnitY(perUnit);
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
    }

    // The root takes ownership, and the reference stays valid because moving the unique_ptr does
    // not move the figure. Pictures stay in the tree until the root goes, so a loop that calls
    // this adds one more per pass. The parent transform is handed over by hand after the figure
    // has joined the root.
    CPictureFigure& AddPicture()
    {
        auto made = std::make_unique<CPictureFigure>();
        CPictureFigure& picture = *made;
        picture.SetContext(&m_Context);
        Root().AddChild(std::move(made));
        picture.SetParentTransform(Root().GetChildTransform());
        return picture;
    }

    // A picture of the bitmap whose box is placed as given (angle in degrees).
    CPictureFigure& AddPlaced(HBITMAP bitmap, const Placement& placement)
    {
        // The bitmap comes first because SetBitmap derives width, height and origin from its
        // arguments. Set after Place, a 2 x 2 bitmap would turn a box of 20 units into one of 2 /
        // 0.4 = 5 units. Bounds, handle records and display rectangle are refreshed last, from the
        // final placement.
        CPictureFigure& picture = AddPicture();
        picture.SetBitmap(bitmap, 0, 0, 0);
        Place(picture, placement);
        picture.UpdateBounds();
        picture.ResetHandleRecords();
        picture.GetDisplayRect();
        return picture;
    }

    // Draws one figure, not the whole tree, and returns what Draw reports: 1 in the tests that
    // expect output, 0 where the figure declines. The surface's DC is lent to the context for this
    // call and withdrawn before returning, so the surface may die before the fixture.
    int DrawOn(CTestSurface& surface, CFigure& figure)
    {
        m_Context.SetDC(&surface.GetDC());
        // Large enough to contain every box placed in these tests, so the result does not hang on
        // a change rectangle left by an earlier step.
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        figure.GetDisplayRect();
        const int drawn = figure.Draw();
        m_Context.SetDC(nullptr);
        return drawn;
    }
};

// Line style 0 is what makes the new picture borderless.
TEST_F(PictureFigureTest, ANewPictureIsEmptyWithoutBorder)
{
    CPictureFigure picture;
    EXPECT_EQ(picture.GetType(), FigureType::Picture);
    EXPECT_EQ(picture.GetBitmap(), HBITMAP{0});
    EXPECT_EQ(picture.GetPalette(), HPALETTE{0});
    EXPECT_EQ(picture.GetLineFormat().LineStyle, 0);
    EXPECT_EQ(picture.GetDblClick(), 1);

    // The type is given as a bare 3 and not through the enum, so the test also pins the number
    // that the factory maps to pictures.
    const std::unique_ptr<CFigure> made = CreateFigureOfType(3);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), FigureType::Picture);
}

// The size is the pixel count divided by the pixels per unit, cut to whole units, multiplied by
// the drawing scale and never less than one scaled unit. The origin is kept as given: it is 30, 40
// in the scaled cases too.
TEST_F(PictureFigureTest, PixelSizeBecomesDocumentSizeOfAtLeastOneUnit)
{
    struct Case {
        const char* what;
        double perUnit;
        double drawingScale;
        int pixels;
        double expected;
    };
    const Case cases[] = {
        {"screen resolution", 0.4, 1.0, 4, 10.0},        // 4 / 0.4
        {"truncated", 0.4, 1.0, 3, 7.0},                 // 7.5 truncated
        {"drawing scale", 0.4, 10.0, 4, 100.0},          // paper size times the scale
        {"one coarse pixel", 2.0, 1.0, 1, 1.0},          // 0.5 truncates to 0: one unit
        {"one coarse pixel scaled", 2.0, 10.0, 1, 10.0}, // 5 is less than one unit of 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing().SetScaleFactor(c.drawingScale);
        Map(c.perUnit, 1.0);
        CPictureFigure& picture = AddPicture();
        // The bitmap is square, so one expected value serves for both width and height.
        picture.SetBitmap(
            MakeBitmap(c.pixels, c.pixels, std::vector<COLORREF>(c.pixels * c.pixels, kRed)), 0,
            30.0, 40.0);
        EXPECT_EQ(picture.Width.GetValue(), c.expected);
        EXPECT_EQ(picture.Height.GetValue(), c.expected);
        EXPECT_EQ(picture.OriginX.GetValue(), 30.0);
        EXPECT_EQ(picture.OriginY.GetValue(), 40.0);
        // The pin goes to the middle of the box, so a width of 10 puts it at 5 and the negated pin
        // at -5.
        EXPECT_EQ(picture.LocPinX.GetValue(), c.expected / 2);
        EXPECT_TRUE(picture.LocPinX.IsScaled()) << "the pin follows the width";
        ExpectNear(picture.GetNegLocPin(), CDPoint(-c.expected / 2, -c.expected / 2));
        // Handle 4 is the corner at full width and height. The test does not call
        // ResetHandleRecords, so SetBitmap itself has to bring the records up to date.
        EXPECT_EQ(picture.HandleRecordPoint(4).x, c.expected);
    }
    Drawing().SetScaleFactor(1.0);
}

TEST_F(PictureFigureTest, AttachBitmapTakesTheHandleOutOfTheObject)
{
    CBitmap bitmap;
    bitmap.Attach(MakeQuadrants());
    // Read before the call, because afterwards the CBitmap no longer holds the handle to compare
    // with.
    const HBITMAP handle = bitmap;
    CPictureFigure& picture = AddPicture();
    picture.AttachBitmap(&bitmap, 0, 0, 0);
    EXPECT_EQ(picture.GetBitmap(), handle);
    EXPECT_EQ(static_cast<HBITMAP>(bitmap), HBITMAP{0});
    // 2 pixels / 0.4 = 5 units: attaching sizes the box by the same rule as SetBitmap.
    EXPECT_EQ(picture.Width.GetValue(), 5.0);
}

// A flip swaps columns or rows of the quadrants. Flipping horizontally turns red, green over blue,
// yellow into green, red over yellow, blue, so the top left shows green and the bottom right blue.
TEST_F(PictureFigureTest, ScaledPictureShowsItsPixelsInTheBoxWithTheFlips)
{
    struct Case {
        const char* what;
        bool flipX;
        bool flipY;
        COLORREF topLeft;
        COLORREF bottomRight;
    };
    const Case cases[] = {
        {"upright", false, false, kRed, kYellow},
        {"flipped horizontally", true, false, kGreen, kBlue},
        {"flipped vertically", false, true, kBlue, kGreen},
        {"both flips turn it by half a turn", true, true, kYellow, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pin is the middle of the box, so the box runs from 15 - 10 = 5 to 25 units on both
        // axes. At 0.4 pixels a unit that is pixel 2 up to 10, leaving page visible on all sides.
        CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 20,
                                                              .height = 20,
                                                              .originX = 15,
                                                              .originY = 15,
                                                              .flipX = c.flipX,
                                                              .flipY = c.flipY,
                                                              .pinX = 10,
                                                              .pinY = 10});
        CTestSurface surface(16, 16, kPage);
        EXPECT_EQ(DrawOn(surface, picture), 1);
        // The box covers device pixels (2, 2) to (10, 10): quadrants of 4 x 4 pixels.
        EXPECT_EQ(surface.GetPixel(3, 3), c.topLeft);
        EXPECT_EQ(surface.GetPixel(8, 8), c.bottomRight);
        EXPECT_EQ(surface.GetPixel(12, 12), kPage) << "nothing beyond the box";
        // The same single blit is expected in all four cases: position 2, 2 and size 8 x 8 do not
        // depend on the flips. They show in the pixels alone, which is why both corners are
        // sampled above.
        EXPECT_EQ(surface.GetDC().GetCallTexts({"BitBlt"}),
                  std::vector<std::string>{"BitBlt(2, 2, 8, 8, 0, 0, 13369376)"});
    }
}

// The size of the blit tells which way was taken. The box is 50 x 25 units, so scaling gives 20 x
// 10 pixels. Turned by 30 degrees it needs about 20 * 0.87 + 10 * 0.5 = 22 pixels across and 19
// down. An angle of 1e-7 degrees is expected to give the same 20 x 10 as no angle.
TEST_F(PictureFigureTest, OnlyAnAngleOfExactlyNothingScales)
{
    struct Case {
        double degrees;
        bool larger;
    };
    const Case cases[] = {{0.0, false}, {1e-7, false}, {30.0, true}, {-45.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 50,
                                                              .height = 25,
                                                              .originX = 40,
                                                              .originY = 40,
                                                              .angleDegrees = c.degrees,
                                                              .pinX = 25,
                                                              .pinY = 12.5});
        CTestSurface surface(40, 40, kPage);
        EXPECT_EQ(DrawOn(surface, picture), 1);
        const std::span<const CDCCall> calls = surface.GetDC().GetCalls();
        const auto blit = std::find_if(calls.begin(), calls.end(),
                                       [](const CDCCall& call) { return call.name == "BitBlt"; });
        // Has to be an ASSERT: the lines below dereference the iterator.
        ASSERT_NE(blit, calls.end());
        // Scaling blits the rounded device size (20 x 10); turning blits the larger turned copy.
        EXPECT_EQ(blit->args[2] > 20 || blit->args[3] > 10, c.larger) << blit->ToString();
        if (!c.larger) {
            EXPECT_EQ(blit->args[2], 20);
            EXPECT_EQ(blit->args[3], 10);
        }
    }
}

// A box of 20 x 20 pixels centred on pixel 20, 20 and turned by 45 degrees becomes a diamond about
// 28 pixels across, which fits the surface of 40. The copy that is blitted is a square around that
// diamond, so its four corners lie outside the picture.
TEST_F(PictureFigureTest, TurnedPictureKeepsTheDeviceAroundIt)
{
    CPictureFigure& picture = AddPlaced(MakeBitmap(1, 1, {kRed}), {.width = 50,
                                                                   .height = 50,
                                                                   .originX = 50,
                                                                   .originY = 50,
                                                                   .angleDegrees = 45,
                                                                   .pinX = 25,
                                                                   .pinY = 25});
    CTestSurface surface(40, 40, kPage);
    EXPECT_EQ(DrawOn(surface, picture), 1);
    EXPECT_EQ(surface.GetPixel(20, 20), kRed);
    // The corners of the turned copy's square are not the picture's: the page shows there.
    const std::vector<std::string> blits = surface.GetDC().GetCallTexts({"BitBlt"});
    ASSERT_EQ(blits.size(), 1u);
    // Nothing in this scene is white, neither the picture nor the page, so a single white pixel
    // would have to come from the background of the turned copy.
    EXPECT_EQ(surface.CountPixels(kWhite), 0) << "no white background on screen";
    EXPECT_GT(surface.CountPixels(kPage), 0);
}

// PostScript can scale and turn by itself, so the picture is written in its own resolution with a
// transformation in front of it. The test reads the finished file as text and looks for the
// operators.
TEST_F(PictureFigureTest, PostScriptGetsTheOwnBitmapWithMirrorCodeAndAngle)
{
    struct Case {
        const char* what;
        bool flipX;
        bool flipY;
        const char* mirror; // the scale the mirror code writes, or none
    };
    const Case cases[] = {
        {"no flip", false, false, nullptr},
        {"both flips: mirror 0, the angle unchanged", true, true, nullptr},
        {"flipped horizontally: mirror 1", true, false, "-1 1 scale"},
        {"flipped vertically: mirror 2", false, true, "1 -1 scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScratchFolder folder;
        const std::string eps = folder.File("picture.eps");
        // An information context for the display serves as the surface's DC, as there is no test
        // surface in this test. It is declared outside the inner block because the surface still
        // refers to it while the picture draws.
        CDC screen;
        screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        std::unique_ptr<CGdiSurface> previous;
        {
            auto surface = std::make_unique<CPostScriptSurface>(eps);
            surface->SetDC(&screen);
            surface->WriteHeader(0, 0, 200, 200, "Picture");
            CPage page;
            surface->BeginPage(1.0f, -1.0f, 200, page, 0);
            // The header and the page are started before the surface moves into the context.
            // SetSurface hands back the surface it replaces, which is kept so that it can be put
            // back after drawing.
            previous = m_Context.SetSurface(std::move(surface));
        }
        CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 100,
                                                              .height = 50,
                                                              .originX = 100,
                                                              .originY = 100,
                                                              .angleDegrees = 45,
                                                              .flipX = c.flipX,
                                                              .flipY = c.flipY,
                                                              .pinX = 50,
                                                              .pinY = 25});
        // DrawOn cannot be used here, since it would put a test surface's DC into the context. Its
        // other steps, the change rectangle and the display rectangle, are repeated by hand.
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        picture.GetDisplayRect();
        EXPECT_EQ(picture.Draw(), 1);
        // Puts the earlier surface back and receives the PostScript one again, so the static_cast
        // below refers to the object made above. The page must be shown and the surface closed
        // before the file is read, or the text could be incomplete.
        std::unique_ptr<CGdiSurface> used = m_Context.SetSurface(std::move(previous));
        auto& postScript = static_cast<CPostScriptSurface&>(*used);
        postScript.ShowPage();
        ASSERT_TRUE(postScript.Close());
        std::ifstream in(eps);
        std::stringstream text;
        text << in.rdbuf();
        const std::string written = text.str();
        EXPECT_NE(written.find("colorimage"), std::string::npos);
        // The operands are width, height, bits per component and image matrix. The box is 40 x 20
        // pixels on the device, so 2 2 proves that no scaled copy was written.
        EXPECT_NE(written.find("2 2 8[2 0 0 2 0 0]"), std::string::npos) << "the own 2 x 2 bitmap";
        const bool mirrored = written.find("-1 1 scale") != std::string::npos ||
                              written.find("1 -1 scale\n") != std::string::npos;
        // A mirror along one axis reverses the sense of rotation, so the 45 degrees are written as
        // -45 when one flip is set.
        if (c.mirror) {
            EXPECT_NE(written.find(c.mirror), std::string::npos);
            EXPECT_NE(written.find("-45 rotate"), std::string::npos) << "mirrored: turned back";
        } else {
            EXPECT_FALSE(mirrored);
            // The leading line break matters: without it the search would also match the end of
            // "-45 rotate".
            EXPECT_NE(written.find("\n45 rotate"), std::string::npos);
        }
    }
}

// A width of 1 unit is 0.4 pixels and rounds to 0, while the height of 20 units is still 8 pixels,
// so one vanishing side is enough. Border and shadow are switched on to show that Draw gives up
// before either of them.
TEST_F(PictureFigureTest, NothingIsDrawnWhenTheDeviceSizeRoundsToNothing)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 1, .height = 20});
    picture.SetLineStyle(1);
    picture.SetShadowPattern(1);
    CTestSurface surface(16, 16, kPage);
    EXPECT_EQ(DrawOn(surface, picture), 0);
    EXPECT_TRUE(surface.IsFilledWith(kPage)) << "not even the border or the shadow";
}

// Draw reports 1 even though there is nothing to blit, unlike the picture of no size, which
// reports 0.
TEST_F(PictureFigureTest, WithoutBitmapOnlyTheOutlineIsDrawn)
{
    CPictureFigure& picture = AddPicture();
    Place(picture, {.width = 20, .height = 20});
    picture.UpdateBounds();
    CTestSurface surface(16, 16, kPage);
    EXPECT_EQ(DrawOn(surface, picture), 1);
    EXPECT_TRUE(surface.GetDC().GetCallTexts({"BitBlt"}).empty());
}

// The box would cover pixels 0 to 8 of the surface, so a page without a changed pixel shows that
// Draw stopped before any output.
TEST_F(PictureFigureTest, TrackedPicturesAreLeftToTheDrag)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 20, .height = 20});
    picture.SetTrackMode(3);
    CTestSurface surface(16, 16, kPage);
    EXPECT_EQ(DrawOn(surface, picture), 0);
    EXPECT_TRUE(surface.IsFilledWith(kPage));
}

// The box covers pixels 0 to 8 and the shadow, shifted by 10 units, pixels 4 to 12. Pixel 4, 4
// lies in both and must be green, so the picture goes over its shadow. Pixel 10, 10 lies in the
// shadow alone, and 1, 10 is below the box but left of the shadow.
TEST_F(PictureFigureTest, ShadowAndBorderFollowTheFormat)
{
    CPictureFigure& picture = AddPlaced(
        MakeBitmap(1, 1, {kGreen}),
        {.width = 20, .height = 20, .originX = 10, .originY = 10, .pinX = 10, .pinY = 10});
    picture.SetShadowPattern(1);
    picture.SetShadowForegnd(kGreyIndex);
    picture.SetLineStyle(1);
    picture.SetLineColor(kRedIndex);
    CTestSurface surface(16, 16, kPage);
    EXPECT_EQ(DrawOn(surface, picture), 1);
    EXPECT_EQ(surface.GetPixel(4, 4), kGreen);
    EXPECT_EQ(surface.GetPixel(0, 0), kRed) << "the border on the box's corner";
    EXPECT_EQ(surface.GetPixel(10, 10), kGrey) << "the shadow 4 pixels down and right";
    EXPECT_EQ(surface.GetPixel(1, 10), kPage) << "the shadow starts 4 pixels to the right";
}

// A positive offset is added to the maximum, any other to the minimum. For a box of 20 x 10, an
// offset of 10, 10 gives a maximum of 30, 20, and 0, -5 leaves x alone and moves the minimum y to
// -5.
TEST_F(PictureFigureTest, ShadowWidensTheBoundsOnTheSideOfItsOffset)
{
    struct Case {
        double dx;
        double dy;
        CDPoint min;
        CDPoint max;
    };
    const Case cases[] = {
        {10, 10, {0, 0}, {30, 20}},
        {-10, 0, {-10, 0}, {20, 10}}, // 0 or less goes to the minimum side
        {0, -5, {0, -5}, {20, 10}},
    };
    for (const Case& c : cases) {
        Drawing().SetShadowOffsetX(c.dx);
        Drawing().SetShadowOffsetY(c.dy);
        CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 20, .height = 10});
        // Set after the box was placed, so GetRotatedBounds has to take the shadow into account
        // when it is called.
        picture.SetShadowPattern(1);
        CDPoint min;
        CDPoint max;
        EXPECT_EQ(picture.GetRotatedBounds(Root().GetChildTransform(), min, max, 0), 1);
        ExpectNear(min, c.min);
        ExpectNear(max, c.max);
    }
}

// Without a limit rectangle the point decides. With one set, the overlap of box and rectangle
// decides and the point is ignored, as the second half shows.
TEST_F(PictureFigureTest, HitTestTakesTheInsideStrictlyAndTheEdgesByTolerance)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 200, .height = 100});
    picture.SetLayer(-1);
    struct Case {
        const char* what;
        CDPoint point;
        bool hit;
    };
    // The edge tolerance is 10 pixels at a scale by zoom of 1 plus nothing for a thin line.
    const Case cases[] = {
        {"inside", {100, 50}, true},
        {"on handle 4", {200, 100}, true},
        {"near the right edge", {209, 50}, true},
        {"beyond the tolerance", {250, 50}, false},
        {"far away", {1000, 1000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(picture.HitTest(c.point, 3) != nullptr, c.hit);
    }
    // This rectangle shares the area from 150, 80 to 200, 100 with the box, so the picture is
    // returned although the point is far outside. The next one starts at 300, 200, clear of the
    // box, and even the box's own corner at 0, 0 finds nothing.
    m_Context.SetLimitRect(CDRect(150, 80, 400, 300));
    EXPECT_EQ(picture.HitTest({1000, 1000}, 3), &picture) << "the box meets the limit rectangle";
    m_Context.SetLimitRect(CDRect(300, 200, 400, 300));
    EXPECT_EQ(picture.HitTest({0, 0}, 3), nullptr);
    m_Context.SetLimitRect(CDRect());
}

// As the cases show, handle 0 is the top left corner, 1 the middle of the left edge, 3 the middle
// of the bottom edge, 4 the bottom right corner and 5 the middle of the right edge. A handle is
// caught if dragging it would change no locked dimension: with the width locked, handle 3 remains
// because it changes the height alone.
TEST_F(PictureFigureTest, HandlesAreCaughtByToolAndSizeLocks)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 200, .height = 100});
    struct Case {
        const char* what;
        int tool;
        DWORD locks;
        CDPoint point;
        int handle; // -1: none
    };
    // The square of handle 4 reaches 5 units to each side of 200, 100 and is half open: x = 195 is
    // in, x = 205 is out. Locking aspect and height blocks handle 5 as well, since a new width
    // would force a new height.
    const Case cases[] = {
        {"handle 4", FigureToolCode::Select, 0, {203, 96}, 4},
        {"right edge of its square excluded", FigureToolCode::Select, 0, {205, 100}, -1},
        {"left edge of its square included", FigureToolCode::Select, 0, {195, 95}, 4},
        {"stamp tool", FigureToolCode::Stamp, 0, {0, 0}, 0},
        {"rotate tool", FigureToolCode::Rotate, 0, {0, 0}, -1},
        {"width locked: corner", FigureToolCode::Select, LockFlag::Width, {200, 100}, -1},
        {"width locked: handle 3", FigureToolCode::Select, LockFlag::Width, {100, 100}, 3},
        {"width locked: handle 1", FigureToolCode::Select, LockFlag::Width, {0, 50}, -1},
        {"height locked: handle 5", FigureToolCode::Select, LockFlag::Height, {200, 50}, 5},
        {"both locked", FigureToolCode::Select, LockFlag::Width | LockFlag::Height, {100, 100}, -1},
        {"aspect and height",
         FigureToolCode::Select,
         LockFlag::Aspect | LockFlag::Height,
         {200, 50},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Context.SetToolCode(c.tool);
        picture.SetLockFlags(c.locks);
        // A stale value no case expects. Where nothing is caught the active handle must read -1,
        // so GetHandleAt has to overwrite it on a miss too.
        picture.SetActiveHandle(7);
        HandleHit hit;
        const BOOL found = picture.GetHandleAt(c.point, hit, 0, TRUE);
        EXPECT_EQ(found != FALSE, c.handle >= 0);
        EXPECT_EQ(picture.GetActiveHandle(), c.handle);
        if (found) {
            EXPECT_EQ(hit.index, c.handle);
            EXPECT_EQ(hit.kind, HandleHitKind::Size);
        }
    }
    m_Context.SetToolCode(FigureToolCode::Select);
}

// The handles must differ while the pixels agree: two figures sharing one bitmap would lose it
// together when either lets go of it. The reserved values and the size travel with the copy.
TEST_F(PictureFigureTest, CloneCopiesThePixelsWithoutPalette)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 20, .height = 20});
    picture.SetReserved({7, -3});
    const std::unique_ptr<CFigure> copy = picture.Clone();
    ASSERT_TRUE(copy);
    auto& cloned = static_cast<CPictureFigure&>(*copy);
    EXPECT_NE(cloned.GetBitmap(), picture.GetBitmap());
    EXPECT_EQ(cloned.GetPalette(), HPALETTE{0});
    EXPECT_EQ(cloned.GetReserved(), (std::array<std::int32_t, 2>{7, -3}));
    EXPECT_EQ(cloned.Width.GetValue(), 20.0);
    int width = 0;
    int height = 0;
    EXPECT_EQ(BitmapColors(cloned.GetBitmap(), width, height),
              (std::vector<COLORREF>{kRed, kGreen, kBlue, kYellow}));

    // A picture without bitmap can be cloned too and gives a figure whose handle is null, not a
    // failed clone.
    CPictureFigure empty;
    const std::unique_ptr<CFigure> emptyCopy = empty.Clone();
    ASSERT_TRUE(emptyCopy);
    EXPECT_EQ(static_cast<CPictureFigure&>(*emptyCopy).GetBitmap(), HBITMAP{0});
}

// The caller owns the memory returned by GetPackedDib and frees it. It is freed before the pixels
// are read, so the second picture must not depend on it any longer.
TEST_F(PictureFigureTest, PackedDibRoundTripsThePixels)
{
    CPictureFigure& picture = AddPlaced(MakeQuadrants(), {.width = 20, .height = 20});
    const HGLOBAL dib = picture.GetPackedDib();
    ASSERT_NE(dib, HGLOBAL{0});
    CPictureFigure other;
    EXPECT_TRUE(other.SetPackedDib(dib));
    GlobalFree(dib);
    int width = 0;
    int height = 0;
    EXPECT_EQ(BitmapColors(other.GetBitmap(), width, height),
              (std::vector<COLORREF>{kRed, kGreen, kBlue, kYellow}));
    // A null handle is refused and also clears the bitmap that the picture held from the call
    // before.
    EXPECT_FALSE(other.SetPackedDib(0));
    EXPECT_EQ(other.GetBitmap(), HBITMAP{0});
}

// A .bmp file of 24 bits whose header claims `rows` rows while the file holds `stored`.
std::vector<BYTE> BmpBytes(int width, int rows, int stored, bool signature = true)
{
    // Rows in a .bmp file are padded to a multiple of four bytes: a width of 2 takes 6 bytes of
    // colour, and (6 + 3) & ~3 = 8.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> bytes;
    // The format stores numbers with the low byte first, so 0x1234 is written as 0x34, 0x12. The
    // 32-bit writer keeps that order by sending the low half first.
    const auto u16 = [&](unsigned v) {
        bytes.push_back(static_cast<BYTE>(v & 0xFF));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    bytes.push_back(signature ? 'B' : 'X');
    bytes.push_back('M');
    // The size is computed from the claimed rows, not the stored ones. For 2 x 4 pixels with two
    // rows stored the header says 54 + 8 * 4 = 86 bytes while the file has 70. The 54 are the file
    // header of 14 bytes and the info header of 40.
    u32(static_cast<unsigned>(54 + stride * rows));
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<unsigned>(width));
    // A positive height means that the rows are stored from the bottom up, so the rows missing at
    // the end of the file are the top ones of the picture.
    u32(static_cast<unsigned>(rows));
    u16(1);
    u16(24);
    // The remaining 24 bytes of the info header. Zero is valid for all of them and means, among
    // others, no compression.
    for (int i = 0; i < 6; ++i)
        u32(0);
    for (int r = 0; r < stored; ++r) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(0);
            bytes.push_back(0);
            bytes.push_back(255); // red
        }
        for (int p = width * 3; p < stride; ++p)
            bytes.push_back(0);
    }
    return bytes;
}

TEST_F(PictureFigureTest, LoadBitmapFileReadsCheckedAndFillsMissingRowsWithZero)
{
    CScratchFolder folder;
    const auto write = [&](const std::string& name, const std::vector<BYTE>& bytes) {
        const std::string path = folder.File(name);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    };
    // The same picture is used for the whole test, so the failing loads below start from a figure
    // that already has a bitmap.
    CPictureFigure& picture = AddPicture();
    picture.LoadBitmapFile(write("short.bmp", BmpBytes(2, 4, 2)), 5, 6);
    ASSERT_NE(picture.GetBitmap(), HBITMAP{0});
    int width = 0;
    int height = 0;
    // The stored rows are the bottom two; the two the file lacks are zero.
    EXPECT_EQ(BitmapColors(picture.GetBitmap(), width, height),
              (std::vector<COLORREF>{kBlack, kBlack, kBlack, kBlack, RGB(255, 0, 0), RGB(255, 0, 0),
                                     RGB(255, 0, 0), RGB(255, 0, 0)}));
    // 2 pixels / 0.4 = 5 units and 4 / 0.4 = 10. The height follows the four rows claimed by the
    // header, not the two stored.
    EXPECT_EQ(picture.Width.GetValue(), 5.0);
    EXPECT_EQ(picture.Height.GetValue(), 10.0);
    EXPECT_EQ(picture.OriginX.GetValue(), 5.0);

    // The list is built before the loop starts, so bad.bmp is written once, while missing.bmp is a
    // path under which no file is created. The first pass still finds the bitmap of short.bmp in
    // the picture and so proves that a failed load drops it.
    for (const std::string& path :
         {write("bad.bmp", BmpBytes(2, 2, 2, false)), folder.File("missing.bmp")}) {
        SCOPED_TRACE(path);
        bool thrown = false;
        try {
            picture.LoadBitmapFile(path, 0, 0);
        } catch (int code) {
            thrown = code == 0;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(picture.GetBitmap(), HBITMAP{0}) << "the old bitmap is gone";
    }
}

// A QuickDraw colour table of the colours.
std::vector<BYTE> QuickDrawTable(const std::vector<COLORREF>& colors)
{
    // The header is 8 bytes, and its last two hold the number of entries minus one, high byte
    // first: three colours give 0, 2. The list must not be empty, as 0 - 1 would wrap around.
    std::vector<BYTE> table(8, 0);
    table[6] = static_cast<BYTE>((colors.size() - 1) >> 8);
    table[7] = static_cast<BYTE>((colors.size() - 1) & 0xFF);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const COLORREF c = colors[i];
        // An entry is the index and then red, green and blue, each in 16 bits with the high byte
        // first. The low bytes 0x11, 0x22 and 0x33 are there to be ignored: a reader that takes
        // the wrong half of a component gets a wrong colour. The index has a high byte of 0, so a
        // table can number up to 256 colours.
        const BYTE entry[8] = {0,    static_cast<BYTE>(i), GetRValue(c), 0x11, GetGValue(c),
                               0x22, GetBValue(c),         0x33};
        table.insert(table.end(), entry, entry + 8);
    }
    return table;
}

TEST_F(PictureFigureTest, PixelMapsBecomePicturesOnTheirRectangle)
{
    // 8 bits, 3 pixels a row at a pitch of 6 bytes, two rows from the top.
    CPixelMapItem item;
    // The rectangle sets the box, not the pixel count: 10 to 70 by 20 to 60 gives 60 x 40 units
    // with the centre at 40, 40.
    item.left = 10;
    item.top = 20;
    item.right = 70;
    item.bottom = 60;
    item.width = 3;
    item.height = 2;
    item.bitsPerPixel = 8;
    item.bytesPerRow = 6;
    // The 9s fill each row up to its pitch. The table has just three colours, so a reader that
    // ignores the pitch would run into an index that does not exist.
    item.rows = {0, 1, 2, 9, 9, 9, 2, 1, 0, 9, 9, 9};
    item.colorTable = QuickDrawTable({kRed, kGreen, kBlue});
    CPictureFigure& picture = AddPicture();
    picture.SetFromPixelMap(item);
    EXPECT_TRUE(item.rows.empty()) << "the rows are given over";
    int width = 0;
    int height = 0;
    EXPECT_EQ(BitmapColors(picture.GetBitmap(), width, height),
              (std::vector<COLORREF>{kRed, kGreen, kBlue, kBlue, kGreen, kRed}));
    EXPECT_EQ(picture.OriginX.GetValue(), 40.0);
    EXPECT_EQ(picture.OriginY.GetValue(), 40.0);
    EXPECT_EQ(picture.Width.GetValue(), 60.0);
    EXPECT_EQ(picture.Height.GetValue(), 40.0);

    CPixelMapItem mono;
    mono.width = 4;
    mono.height = 1;
    mono.bitsPerPixel = 1;
    mono.bytesPerRow = 1;
    // 0x50 is 0101 0000 in binary. Four pixels use the upper four bits from the left, so without a
    // colour table 0 gives black and 1 gives white.
    mono.rows = {0x50};
    mono.right = 4;
    mono.bottom = 1;
    // Loads into the picture that already holds the first map, whose bitmap has to be replaced.
    picture.SetFromPixelMap(mono);
    EXPECT_EQ(BitmapColors(picture.GetBitmap(), width, height),
              (std::vector<COLORREF>{kBlack, kWhite, kBlack, kWhite}));
}

TEST_F(PictureFigureTest, PixelMapsWithBadValuesAreRefused)
{
    // Consistent in itself: 2 pixels of 4 bytes make a pitch of 8, and two rows make 16 bytes.
    // Each bad item starts as a copy, so its changed fields are the reason for the refusal.
    CPixelMapItem good;
    good.width = 2;
    good.height = 2;
    good.bitsPerPixel = 32;
    good.bytesPerRow = 8;
    good.rows.assign(16, 0x40);
    struct Case {
        const char* what;
        CPixelMapItem item;
    };
    CPixelMapItem shortRows = good;
    shortRows.rows.resize(12);
    CPixelMapItem depth = good;
    depth.bitsPerPixel = 3;
    CPixelMapItem huge = good;
    huge.width = 1 << 30;
    // Over the picture limit (one megapixel here) although a DIB could hold it.
    CPixelMapItem overLimit = good;
    // 1001 * 1000 is 1,001,000 pixels, just over a limit of one megapixel. Pitch, rows and colour
    // table fit the size, so nothing but the limit can refuse it.
    overLimit.width = 1001;
    overLimit.height = 1000;
    overLimit.bitsPerPixel = 8;
    overLimit.bytesPerRow = 1001;
    overLimit.rows.assign(1001 * 1000, 0);
    overLimit.colorTable = QuickDrawTable({kRed});
    CPixelMapItem table = good;
    table.bitsPerPixel = 8;
    table.bytesPerRow = 2;
    table.colorTable = {0, 0, 0, 0, 0, 0, 0, 9}; // ten entries announced, none there
    const Case cases[] = {{"rows shorter than the item says", shortRows},
                          {"a depth without DIB", depth},
                          {"a size beyond any bitmap", huge},
                          {"a colour table shorter than its count", table},
                          {"a size over the picture limit", overLimit}};
    // The limit belongs to the application's settings and outlives this test, so it is put back
    // after the loop. The loop uses EXPECT and not ASSERT, so a failed check does not leave before
    // that.
    const int oldLimit = GetAppSettings().m_nMaxPictureMegapixels;
    GetAppSettings().m_nMaxPictureMegapixels = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPictureFigure picture;
        // A working copy, because SetFromPixelMap empties the rows of the item it is given and the
        // cases are const.
        CPixelMapItem item = c.item;
        bool thrown = false;
        try {
            picture.SetFromPixelMap(item);
        } catch (int code) {
            thrown = code == 0;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(picture.GetBitmap(), HBITMAP{0});
    }
    GetAppSettings().m_nMaxPictureMegapixels = oldLimit;
    CPictureFigure picture;
    CPixelMapItem empty;
    picture.SetFromPixelMap(empty);
    EXPECT_EQ(picture.GetBitmap(), HBITMAP{0}) << "no rows: nothing, no exception";
}

// Compares whole pictures and so catches changes that the sampled pixels of the other tests miss.
// The scenes combine scaling, turning by 30 and -60 degrees and either flip; the first is the one
// without shadow.
TEST_F(PictureFigureTest, TheSceneMatchesItsGoldenPicture)
{
    // A picture of four colours scaled, turned, mirrored, with shadow and border, on screen.
    const std::vector<COLORREF> colors = {kRed, kGreen, kBlue,  kYellow, kBlue,   kYellow,
                                          kRed, kGreen, kGreen, kRed,    kYellow, kBlue};
    struct Scene {
        Placement placement;
        int lineStyle;
        int shadow;
    };
    const Scene scenes[] = {
        {{.width = 120, .height = 90, .originX = 80, .originY = 70, .pinX = 60, .pinY = 45}, 1, 0},
        {{.width = 120,
          .height = 90,
          .originX = 240,
          .originY = 70,
          .angleDegrees = 30,
          .pinX = 60,
          .pinY = 45},
         1,
         1},
        {{.width = 120,
          .height = 90,
          .originX = 80,
          .originY = 210,
          .flipX = true,
          .pinX = 60,
          .pinY = 45},
         2,
         1},
        {{.width = 120,
          .height = 90,
          .originX = 240,
          .originY = 210,
          .angleDegrees = -60,
          .flipY = true,
          .pinX = 60,
          .pinY = 45},
         1,
         1},
    };
    // 128 x 112 pixels are 320 x 280 units at the fixture's mapping. The centres at 80 or 240
    // across and 70 or 210 down put one scene of 48 x 36 pixels in the middle of each quarter.
    CTestSurface sheet(128, 112, kPage);
    for (const Scene& scene : scenes) {
        CPictureFigure& picture = AddPlaced(MakeBitmap(4, 3, colors), scene.placement);
        picture.SetLineStyle(scene.lineStyle);
        picture.SetLineWidth(5);
        picture.SetLineColor(kBlackIndex);
        picture.SetShadowPattern(scene.shadow);
        picture.SetShadowForegnd(kGreyIndex);
        picture.SetShadowBackgnd(kWhiteIndex);
        EXPECT_EQ(DrawOn(sheet, picture), 1);
    }
    // Compared once, after all four scenes are on the same sheet, so their order in the list is
    // the order of painting.
    golden::ExpectMatchesGolden(sheet, "picture_figures.png");
}

} // namespace
