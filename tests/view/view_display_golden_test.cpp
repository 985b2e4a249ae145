#include "geometry/golden_image.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr COLORREF kAppColor = RGB(171, 171, 171);
constexpr COLORREF kGridColor = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);

/// A page of 500 x 375 units (200 x 150 pixels at zoom 1) in a 320 x 240 window, with a red
/// and a blue rectangle on the page, a green one across its left edge and a yellow one far to
/// the left of it.
struct SceneWindow : DisplayWindow {
    SceneWindow() : DisplayWindow(320, 240, 500, 375)
    {
        AddRectangle({50, 50}, {150, 100}, display_colors::kRed);
        AddRectangle({300, 200}, {100, 125}, display_colors::kBlue);
        AddRectangle({-40, 150}, {80, 80}, display_colors::kGreen);
        AddRectangle({-700, 100}, {100, 100}, display_colors::kYellow);
    }

    void Show(double zoom, CDPoint offset, CDPoint origin)
    {
        Context().SetZoom(zoom);
        Context().RecalcScale();
        Context().GetScrollOffset() = offset;
        Context().GetOrigin() = origin;
        Paint();
    }
};

struct Scene {
    const char* file;
    double zoom;
    CDPoint offset;
    CDPoint origin;
    double gridAcross;
    double gridDown;
    BOOL variable;
};

TEST(ViewDisplayGolden, PageGridAndFiguresAtSeveralZoomsAndScrollPositions)
{
    const Scene scenes[] = {
        // Centred: the page offset is half of what the window leaves.
        {"view_page_centred.png", 1.0, {60, 45}, {0, 0}, 40, 40, FALSE},
        {"view_zoom2_scrolled.png", 2.0, {0, 0}, {-50, -30}, 40, 40, FALSE},
        {"view_zoom_half.png", 0.5, {110, 82}, {0, 0}, 20, 20, FALSE},
        // Variable grid: solid every 40 pixels with a dotted line halfway.
        {"view_grid_variable_20.png", 1.0, {60, 45}, {0, 0}, 20, 20, TRUE},
        // Solid every 40 pixels, dotted every 8 in between, none on a solid line.
        {"view_grid_variable_minus8.png", 1.0, {60, 45}, {0, 0}, -8, -8, TRUE},
        // Scrolled so far that the window lies left of the page: only the figure there shows.
        {"view_outside_page.png", 1.0, {60, 45}, {340, 0}, 40, 40, FALSE},
    };
    SceneWindow window;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.file);
        window.SetGrid(scene.gridAcross, scene.gridDown, scene.variable);
        window.Show(scene.zoom, scene.offset, scene.origin);
        golden::ExpectMatchesGolden(*window.Picture(), scene.file);
    }
}

TEST(ViewDisplayGolden, WindowOutsideThePageShowsOnlyAppColorAndTheFiguresThere)
{
    SceneWindow window;
    window.SetGrid(40, 40, FALSE);
    window.Show(1.0, {60, 45}, {340, 0});
    const std::unique_ptr<CTestSurface> picture = window.Picture();
    const std::vector<COLORREF> pixels = picture->GetPixels();
    std::set<COLORREF> colors(pixels.begin(), pixels.end());
    EXPECT_EQ(colors.count(kGridColor), 0u);
    EXPECT_EQ(colors.count(RGB(255, 255, 255)), 0u); // no page
    EXPECT_EQ(colors.count(RGB(250, 220, 0)), 1u);   // the yellow figure still draws
    EXPECT_EQ(picture->GetPixel(5, 5), kAppColor);
    EXPECT_EQ(picture->GetPixel(315, 235), kAppColor);
    // The yellow rectangle spans -700..-600 units: 60 + 340 - 280 = 120 to 160 pixels.
    EXPECT_EQ(picture->GetPixel(140, 110), RGB(250, 220, 0));
    EXPECT_EQ(picture->GetPixel(165, 110), kAppColor);
}

TEST(ViewDisplayGolden, CentredPageHasAppColorAroundAndABlackBorder)
{
    SceneWindow window;
    window.SetGrid(40, 40, FALSE);
    window.Show(1.0, {60, 45}, {0, 0});
    const std::unique_ptr<CTestSurface> picture = window.Picture();
    EXPECT_EQ(picture->GetPixel(59, 100), kAppColor);
    EXPECT_EQ(picture->GetPixel(100, 44), kAppColor);
    EXPECT_EQ(picture->GetPixel(261, 100), kAppColor);
    EXPECT_EQ(picture->GetPixel(100, 196), kAppColor);
    // The border runs on the page rectangle's edges (60, 45) to (260, 195).
    for (const POINT p : {POINT{60, 100}, POINT{260, 100}, POINT{150, 45}, POINT{150, 195}})
        EXPECT_EQ(picture->GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
    // Grid lines every 40 pixels from the page's corner.
    EXPECT_EQ(picture->GetPixel(60 + 120, 60), kGridColor);
    EXPECT_EQ(picture->GetPixel(60 + 121, 60), RGB(255, 255, 255));
}

/// 26 small squares in a row on the page.
struct HandleWindow : DisplayWindow {
    HandleWindow() : DisplayWindow(320, 240, 500, 375)
    {
        document.SetGridShown(FALSE);
        for (int i = 0; i < 26; ++i) {
            const double x = 20 + (i % 7) * 65;
            const double y = 30 + (i / 7) * 85;
            squares.push_back(&AddRectangle({x, y}, {40, 40}, display_colors::kBlue));
        }
    }

    std::vector<CFigure*> squares;
};

TEST(ViewDisplayGolden, TwentyFiveSelectedShowHandlesTwentySixOnlyMarks)
{
    constexpr COLORREF kFirst = RGB(0, 200, 0);
    constexpr COLORREF kOthers = RGB(14, 173, 201);
    constexpr COLORREF kMarks = RGB(255, 0, 255);
    struct Case {
        const char* file; // none: only the colours are checked
        std::size_t selected;
        BYTE markingPoint;
        bool fullHandles;
    };
    const Case cases[] = {
        {"view_handles_25.png", 25, 0, true},
        {"view_handles_26.png", 26, 0, false},
        // While a figure point is being marked the full handles show even for 26.
        {nullptr, 26, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        HandleWindow window;
        for (std::size_t i = 0; i < c.selected; ++i)
            window.view.SelectFigure(window.squares[i], FALSE);
        window.view.m_bHandleKindsShown = c.markingPoint;
        window.Paint();
        const std::unique_ptr<CTestSurface> picture = window.Picture();
        EXPECT_EQ(picture->CountPixels(kFirst) > 0, c.fullHandles);
        EXPECT_EQ(picture->CountPixels(kOthers) > 0, c.fullHandles);
        EXPECT_EQ(picture->CountPixels(kMarks) > 0, !c.fullHandles);
        if (c.file)
            golden::ExpectMatchesGolden(*picture, c.file);
    }
}

} // namespace
