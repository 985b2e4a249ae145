/*
 * Compares the window after a scroll, where the kept picture is shifted and copied back, with the
 * same window after a full repaint; the two must match pixel for pixel. A second test shows that
 * the copy leaves the window alone while the origin has not moved. Each run needs a paint first,
 * so that there is a picture to shift.
 */
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A page larger than its 320 x 240 window, with a grid and figures across it, one selected.
struct ScrollWindow : DisplayWindow {
    ScrollWindow() : DisplayWindow(320, 240, 900, 700)
    {
        AddRectangle({50, 40}, {200, 120}, display_colors::kRed);
        AddRectangle({500, 300}, {300, 250}, display_colors::kBlue);
        CFigure& selected = AddRectangle({700, 80}, {150, 150}, display_colors::kGreen);
        AddRectangle({860, 640}, {100, 100}, display_colors::kYellow); // over the corner
        view.SelectFigure(&selected, FALSE);
    }
};

TEST(ViewDisplayScroll, ShiftedPictureEqualsAFullRepaint)
{
    struct Case {
        const char* name;
        double gridStep;
        BOOL variable;
        POINT start;
        POINT by;
        bool relaidOut = false; // the view sized again at its size before it scrolls
    };
    const Case cases[] = {
        {"down and right", 40, FALSE, {20, 20}, {37, 23}},
        {"back left", 40, FALSE, {60, 40}, {-15, 0}},
        {"down to the page corner, variable grid", -8, TRUE, {40, 0}, {0, 61}},
        {"to the far corner, dotted halfway", 20, TRUE, {10, 10}, {70, 60}},
        {"down and right after a relayout", 40, FALSE, {20, 20}, {37, 23}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no scroll position or kept picture carries over from the
        // case before.
        ScrollWindow window;
        window.SetGrid(c.gridStep, c.gridStep, c.variable);
        window.view.ScrollToPosition(c.start.x, c.start.y, FALSE);
        window.Paint();
        if (c.relaidOut) {
            window.view.RelayoutFromClientSize();
            window.Paint();
        }
        // Has to stop the test on failure: if nothing scrolled, the comparison below would match
        // without having tested a shift.
        ASSERT_TRUE(window.view.ScrollBy(c.by.x, c.by.y));
        window.view.RestoreFromOffscreen(0, nullptr);
        // Must be read before the Paint below, which redraws the whole window and would hide any
        // error of the shift.
        const std::vector<COLORREF> shifted = window.Pixels();
        EXPECT_EQ(window.view.GetPictureOrigin(), window.Context().GetOrigin());
        const RECT band = window.view.GetUncoveredRect();
        EXPECT_LT(band.left, band.right);

        window.Paint();
        const std::vector<COLORREF> full = window.Pixels();
        std::size_t differences = 0;
        for (std::size_t i = 0; i < full.size(); ++i)
            differences += shifted[i] != full[i] ? 1 : 0;
        EXPECT_EQ(differences, 0u);
    }
}

TEST(ViewDisplayScroll, UnchangedOriginShiftsNothing)
{
    ScrollWindow window;
    window.SetGrid(40, 40, FALSE);
    window.Paint();
    CDC* dc = window.view.GetDC();
    // Paints magenta straight onto the window, behind the back of the kept picture. If
    // RestoreFromOffscreen copied anything, those pixels would lose the colour.
    dc->FillSolidRect(0, 0, 320, 240, RGB(255, 0, 255));
    window.view.ReleaseDC(dc);
    window.view.RestoreFromOffscreen(0, nullptr);
    for (const COLORREF pixel : window.Pixels())
        ASSERT_EQ(pixel, RGB(255, 0, 255));
}

} // namespace
