/*
 * Checks the points a view derives from a list of figures, namely pin mean, rotation centre,
 * figure centre and zoom centre, and the scroll that brings a point or rectangle into the window.
 * The centre functions take the list as an argument, so nothing has to be selected first. Guides
 * do not count in them, and for a list of guides alone the zoom centre falls back to the middle of
 * the window.
 */
#include "figures/guide_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct CentreWindow : DisplayWindow {
    CentreWindow() : DisplayWindow(400, 300, 2000, 1500) {}

    CGuideFigure& AddGuide(double at)
    {
        auto guide = std::make_unique<CGuideFigure>(&Root(), CDPoint(0, at), TRUE);
        // The reference is taken before the move, which leaves the pointer empty; the page then
        // owns the guide.
        CGuideFigure& added = *guide;
        Root().AddChild(std::move(guide));
        added.SetContext(&Context());
        return added;
    }
};

CDPoint PinOf(const CFigure& figure)
{
    return CDPoint(figure.OriginX.GetValue(), figure.OriginY.GetValue());
}

TEST(SelectionCentres, RotationLockedAndFreeRectangles)
{
    CentreWindow window;
    CFigure& locked = window.AddRectangle({20, 30}, {40, 40}, display_colors::kBlue);
    CFigure& free = window.AddRectangle({220, 130}, {60, 20}, display_colors::kBlue);
    locked.SetLockFlags(LockFlag::Rotate);
    const std::vector<CFigure*> list{&locked, &free};
    const CDPoint a = PinOf(locked);
    const CDPoint b = PinOf(free);
    // The figure locked against rotation drops out, which leaves the other one's pin. The pin mean
    // below still counts both.
    EXPECT_EQ(window.view.GetRotationCenter(list), b);
    const CDPoint mean = window.view.GetSelectionPinCenter(list);
    EXPECT_DOUBLE_EQ(mean.x, (a.x + b.x) / 2);
    EXPECT_DOUBLE_EQ(mean.y, (a.y + b.y) / 2);

    CDPoint centre(-1, -1);
    ASSERT_TRUE(window.view.GetFiguresCenter(list, centre));
    // This is the mean of the two figures' centres, (40, 50) and (250, 140), so x is 145. The
    // centre of their joint bounds, 20 to 280, would be 150.
    EXPECT_DOUBLE_EQ(centre.x, (40 + 250) / 2.0);
    EXPECT_DOUBLE_EQ(centre.y, (50 + 140) / 2.0);
    EXPECT_EQ(window.view.GetZoomCenter(list), centre);
}

TEST(SelectionCentres, AConnectorGluedToTwoSelectedBoxesDoesNotCount)
{
    CentreWindow window;
    CFigure& first = window.AddRectangle({20, 30}, {40, 40}, display_colors::kBlue);
    CFigure& second = window.AddRectangle({220, 130}, {40, 40}, display_colors::kBlue);
    CFigure& line = window.AddRectangle({60, 50}, {160, 1}, display_colors::kBlue);
    line.Set2DFlag(FALSE);
    line.SetBeginConnect(&first);
    line.SetEndConnect(&second);
    const CDPoint a = PinOf(first);
    const CDPoint b = PinOf(second);
    const CDPoint mean = window.view.GetSelectionPinCenter({&first, &second, &line});
    EXPECT_DOUBLE_EQ(mean.x, (a.x + b.x) / 2);
    EXPECT_DOUBLE_EQ(mean.y, (a.y + b.y) / 2);
    // Glued at one end only, it counts.
    line.SetEndConnect(nullptr);
    const CDPoint three = window.view.GetSelectionPinCenter({&first, &second, &line});
    EXPECT_DOUBLE_EQ(three.x, (a.x + b.x + PinOf(line).x) / 3);
}

TEST(SelectionCentres, GuidesOnlyGiveTheOriginAndTheWindowCentre)
{
    CentreWindow window;
    const std::vector<CFigure*> guides{&window.AddGuide(100), &window.AddGuide(200)};
    EXPECT_EQ(window.view.GetSelectionPinCenter(guides), CDPoint(0, 0));
    EXPECT_EQ(window.view.GetRotationCenter(guides), CDPoint(0, 0));
    // Unusual start values show that the failing call leaves the output point alone.
    CDPoint untouched(-7, -8);
    EXPECT_FALSE(window.view.GetFiguresCenter(guides, untouched));
    EXPECT_EQ(untouched, CDPoint(-7, -8));

    // The document point under the client centre (200, 150), in whole units at every step.
    window.Context().GetScrollOffset() = CDPoint(10.7, 20.2);
    window.Context().GetOrigin() = CDPoint(-30, -40);
    window.view.m_dSavedContextZoom = 2.0;
    window.document.GetDrawing().SetScaleFactor(3.0);
    const double px = window.Context().GetPixelsPerUnitX();
    const double py = window.Context().GetPixelsPerUnitY();
    // The cuts must stay separate: a quotient of 10.9 gives 10 * 3 = 30, while one cut at the end
    // would give 32.
    const double x = std::trunc(std::trunc(219.0 / (px * 2.0)) * 3.0); // 200 - 10.7 + 30
    const double y = std::trunc(std::trunc(169.0 / (py * 2.0)) * 3.0); // 150 - 20.2 + 40
    EXPECT_EQ(window.view.GetZoomCenter(guides), CDPoint(x, y));
}

TEST(SelectionCentres, EnsureVisible)
{
    // A point outside without a rectangle is centred: 401 - 200 = 201. A small rectangle lands 4
    // pixels inside the edge it was beyond: -30 - 4 = -34 on the left, 450 - 396 = 54 on the
    // right. For a rectangle as wide as the window it is the point that is centred, -20 - 200 =
    // -220.
    struct Case {
        const char* name;
        POINT point;
        bool withRect;
        RECT rect;
        BOOL scrolls;
        POINT delta; // the scroll before the context's origin is taken off
    };
    // The client area is 400 x 300.
    const Case cases[] = {
        {"inside", {200, 100}, false, {}, FALSE, {0, 0}},
        {"on the right edge", {400, 300}, false, {}, FALSE, {0, 0}},
        {"one past the right edge", {401, 10}, false, {}, TRUE, {201, 0}},
        {"one past the bottom edge", {10, 301}, false, {}, TRUE, {0, 151}},
        {"a point left of the window is centred", {-50, 10}, false, {}, TRUE, {-250, 0}},
        {"a 10-pixel rectangle left of the window lands 4 pixels inside",
         {-20, 10},
         true,
         {-30, 5, -20, 15},
         TRUE,
         {-34, 0}},
        {"a rectangle right of the window", {450, 10}, true, {440, 5, 450, 15}, TRUE, {54, 0}},
        {"a rectangle as wide as the window is centred",
         {-20, 10},
         true,
         {-420, 5, -20, 15},
         TRUE,
         {-220, 0}},
        {"above the window", {10, -5}, true, {5, -15, 15, -5}, TRUE, {0, -19}},
    };
    CentreWindow window;
    window.Context().GetOrigin() = CDPoint(-12.5, -7.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT pt = c.point;
        EXPECT_EQ(window.view.EnsureVisible(pt, c.withRect ? &c.rect : nullptr), c.scrolls);
        // The point is overwritten with the scroll less the origin, cut toward zero: 201 + 12.5
        // gives 213. This holds without a scroll too, where the result is (12, 7), so the return
        // value has to be checked.
        EXPECT_EQ(pt.x, static_cast<LONG>(std::trunc(c.delta.x + 12.5)));
        EXPECT_EQ(pt.y, c.delta.y + 7);
    }
}

} // namespace
