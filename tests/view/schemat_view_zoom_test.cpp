/*
 * Drives the zoom of a drawing view through menu commands, text typed into the zoom combo, the
 * zoom box, key messages and window resizing. Each test builds its own window and document,
 * triggers one of these routes and then reads the result back from the view and its drawing
 * context. The two hold separate zoom values: the view keeps the nominal factor, while the context
 * may hold one fitted to the grid. Position checks convert page points to pixels, with 0.4 pixels
 * to a page unit at zoom 1.
 */
#include "figure/figure_fixtures.h"
#include "platform/framework/cmd_ui.h"
#include "resources/command_ids.h"
#include "interaction/grid_step.h"
#include "view/ruler_frame_fixture.h"
#include "view/view_window_fixture.h"
#include "view/zoom_combo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Asks through the same update call that sets the state of a menu item. The view must handle the
// id; otherwise the expectation fails, though the test runs on.
bool IsEnabled(CSchematView& view, UINT id)
{
    CCmdUI ui(id);
    EXPECT_TRUE(view.UpdateCommandUI(ui));
    return ui.IsEnabled() != FALSE;
}

int CheckOf(CSchematView& view, UINT id)
{
    CCmdUI ui(id);
    EXPECT_TRUE(view.UpdateCommandUI(ui));
    return ui.GetCheck();
}

/// Runs a command until it is disabled; the factors it reached.
std::vector<double> RunWhileEnabled(CSchematView& view, UINT id)
{
    std::vector<double> factors;
    // The guard ends the loop should the command never become disabled. The longest walk expected
    // below has 8 steps, so 30 entries would show up as a mismatch instead of a hang.
    for (int guard = 0; guard < 30 && IsEnabled(view, id); ++guard) {
        EXPECT_TRUE(view.OnCommand(id, 0));
        factors.push_back(view.GetZoomFactor());
    }
    return factors;
}

// Puts a box on the first page with its top-left corner at (x, y). The page's root group owns it,
// so the returned pointer is only good while the document keeps the figure.
CFigure* AddBox(CSchematDoc& document, double x, double y, double w, double h)
{
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    auto box = std::make_unique<CBoxFigure>();
    Place(*box, {.width = w, .height = h, .originX = x, .originY = y});
    CFigure* added = box.get();
    root->AddChild(std::move(box));
    added->UpdateBounds();
    return added;
}

} // namespace

TEST(SchematViewZoom, ZoomInAndOutWalkTheStepsToTheLimits)
{
    struct Case {
        double pageHeight;
        UINT command;
        std::vector<double> factors;
    };
    // The last zoom-in factor is the page's limit, not a preset. The values agree with 81000 /
    // height capped at 25: 81000 / 20000 = 4.05 and 81000 / 100000 = 0.81, while 2970 would give
    // about 27.3 and so stops at 25.
    const Case cases[] = {
        {2970, ID_ZOOM_IN, {1.25, 1.5, 2, 4, 8, 16, 25}},
        {2970, ID_ZOOM_OUT, {0.75, 0.5, 0.25, 0.125, 0.06, 0.03, 0.02, 0.01}},
        {20000, ID_ZOOM_IN, {1.25, 1.5, 2, 4, 4.05}},
        {100000, ID_ZOOM_IN, {0.81}}, // 100 % is already above the limit
    };
    for (const Case& c : cases) {
        ViewWindow window(400, 300, 2100, c.pageHeight);
        // A page starts at most at its limit; the walk starts from 100 % whatever the limit.
        window.view.m_dZoom = 1.0;
        // Assigning the view's member does not reach the context, so its zoom and scale are set to
        // match before the walk.
        window.Context().SetZoom(1.0);
        window.Context().RecalcScale();
        EXPECT_EQ(RunWhileEnabled(window.view, c.command), c.factors) << c.pageHeight;
        // The presets reach the context unfitted.
        EXPECT_EQ(window.Context().GetZoom(), window.view.GetZoomFactor());
    }
}

TEST(SchematViewZoom, BetweenStepsZoomGoesToTheNeighbours)
{
    ViewWindow window(400, 300, 2100, 2970);
    CZoomCombo combo;
    window.view.SetZoomCombo(&combo);
    combo.TypeText("110");
    window.view.OnZoomComboEdit();
    ASSERT_EQ(window.view.GetZoomFactor(), 1.1);
    window.view.OnZoomIn();
    EXPECT_EQ(window.view.GetZoomFactor(), 1.25);
    // Zooming out from 1.25 would also end at 1.0, so the factor goes back to 1.1 first; otherwise
    // the last check would not test a start between two steps.
    combo.TypeText("110");
    window.view.OnZoomComboEdit();
    window.view.OnZoomOut();
    EXPECT_EQ(window.view.GetZoomFactor(), 1.0);
}

TEST(SchematViewZoom, ComboTextSetsTheZoom)
{
    struct Case {
        const char* text;
        double viewZoom;
        double contextZoom; // 0: grid-fitted, checked below
        const char* shown;
        int mode;
    };
    // A preset's text selects that preset's mode and reaches the context unchanged. Other numbers
    // give mode 10 and may be fitted: 170 stays 1.7 in the view but becomes 1.75 in the context.
    // Text without a usable number, "nan" included, ends at 100 %, and a number that is too large
    // ends at the limit.
    const Case cases[] = {
        {"150", 1.5, 1.5, "150%", 2},   {"75%", 0.75, 0.75, "75%", 5},
        {"170", 1.7, 1.75, "170%", 10}, {"110", 1.1, 0, "110%", 10},
        {"x", 1.0, 1.0, "100%", 9},     {"", 1.0, 1.0, "100%", 9},
        {"nan", 1.0, 1.0, "100%", 9},   {"99999", 25.0, 0, "2500%", 10},
    };
    for (const Case& c : cases) {
        ViewWindow window(400, 300, 2100, 2970);
        CZoomCombo combo;
        window.view.SetZoomCombo(&combo);
        combo.TypeText(c.text);
        window.view.OnZoomComboEdit();
        EXPECT_EQ(window.view.GetZoomFactor(), c.viewZoom) << c.text;
        const double context = window.Context().GetZoom();
        if (c.contextZoom != 0.0) {
            EXPECT_DOUBLE_EQ(context, c.contextZoom) << c.text;
        } else {
            // One labelled centimetre spans a whole multiple of 10 pixels.
            const double pixels = 0.4 * 100 * context * GetGridStep(100, c.viewZoom);
            // At zoom 1, 100 units are 40 pixels. A context zoom of 1.75 makes them 70, a multiple
            // of 10, where 1.7 would give 68. The tolerance only absorbs floating-point error.
            EXPECT_NEAR(pixels / 10, std::round(pixels / 10), 1e-9) << c.text;
        }
        EXPECT_LE(context, 25.0) << c.text; // never past the limit, fitted or not
        EXPECT_EQ(combo.GetText(), c.shown) << c.text;
        EXPECT_EQ(window.view.GetZoomMode(), c.mode) << c.text;
    }
}

TEST(SchematViewZoom, WidthKeywordInAnyCaseFitsThePageWidth)
{
    for (const char* text : {"Width", "width", "WIDTH"}) {
        ViewWindow window(400, 300, 2100, 2970);
        CZoomCombo combo;
        window.view.SetZoomCombo(&combo);
        combo.TypeText(text);
        window.view.OnZoomComboEdit();
        // 400 pixels show 400 / 0.4 = 1000 units at zoom 1, and 1000 / 2101 is about 0.476, shown
        // as 48%. The one unit added to the width of 2100 leaves the page about 399.8 pixels wide,
        // just inside the window.
        const double expected = 400 / 0.4 / 2101.0;
        EXPECT_DOUBLE_EQ(window.view.GetZoomFactor(), expected) << text;
        EXPECT_EQ(window.view.GetZoomMode(), 7);
        EXPECT_EQ(CheckOf(window.view, ID_ZOOM_PAGE_WIDTH), 1);
        EXPECT_EQ(combo.GetCurSel(), 9);
        EXPECT_EQ(combo.GetText(), "48%");
        const RECT page = window.view.GetPageRect();
        EXPECT_GE(page.left, 0);
        EXPECT_LE(page.right, 400);
    }
}

TEST(SchematViewZoom, LastZoomReturnsToThePreviousFactor)
{
    ViewWindow window(400, 300, 2100, 2970);
    CSchematView& view = window.view;
    EXPECT_FALSE(IsEnabled(view, ID_ZOOM_LAST));
    view.OnCommand(ID_ZOOM_200, 0);
    EXPECT_EQ(CheckOf(view, ID_ZOOM_200), 1);
    EXPECT_TRUE(IsEnabled(view, ID_ZOOM_LAST));
    // Going back also stores the factor being left, so repeating the command swaps between 1.0 and
    // 2.0.
    view.OnCommand(ID_ZOOM_LAST, 0);
    EXPECT_EQ(view.GetZoomFactor(), 1.0);
    EXPECT_EQ(CheckOf(view, ID_ZOOM_100), 1);
    EXPECT_EQ(CheckOf(view, ID_ZOOM_ACTUAL_SIZE), 1);
    EXPECT_EQ(CheckOf(view, ID_ZOOM_200), 0);
    view.OnCommand(ID_ZOOM_LAST, 0);
    EXPECT_EQ(view.GetZoomFactor(), 2.0);
    // A command that changes nothing makes the last zoom the current one.
    view.OnCommand(ID_ZOOM_200, 0);
    EXPECT_EQ(view.GetLastZoomFactor(), 2.0);
    EXPECT_FALSE(IsEnabled(view, ID_ZOOM_LAST));
}

TEST(SchematViewZoom, ZoomKeepsTheFocusPointInPlace)
{
    ViewWindow window(400, 300, 2100, 2970);
    CFigure* box = AddBox(window.document, 300, 250, 100, 100);
    // The centre of the selected figure is the point that the zoom must hold still.
    window.view.SelectFigure(box, FALSE);
    const CDPoint centre(350, 300); // the box's centre
    const POINT before = window.Context().DocToDevicePoint(centre);
    ASSERT_GT(before.x, 0);
    ASSERT_LT(before.x, 400);
    window.view.OnZoomIn();
    const POINT after = window.Context().DocToDevicePoint(centre);
    // Device points are whole pixels, so rounding may shift them by one.
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
}

TEST(SchematViewZoom, AltClickWithTheZoomBoxZoomsOutAroundThePoint)
{
    ViewWindow window(400, 300, 2100, 2970);
    CSchematView& view = window.view;
    view.OnCommand(ID_ZOOM_BOX, 0);
    EXPECT_EQ(CheckOf(view, ID_ZOOM_BOX), 1);
    view.m_ptPress = CDPoint(1000, 1500);
    // An empty limit rectangle stands for a click without a drag.
    window.Context().SetLimitRect(CDRect());
    RecordKeyState(VK_MENU, true);
    view.ZoomBoxDone();
    // The key state is kept outside the window object, so Alt must be released here or the next
    // call would zoom out again.
    RecordKeyState(VK_MENU, false);
    EXPECT_EQ(view.GetZoomFactor(), 0.75);
    const POINT shown = window.Context().DocToDevicePoint(CDPoint(1000, 1500));
    // The clicked point moves to the middle of the 400 x 300 window instead of staying where it
    // was.
    EXPECT_NEAR(shown.x, 200, 1);
    EXPECT_NEAR(shown.y, 150, 1);

    // Without Alt a click zooms in one step; a dragged rectangle fills the window.
    view.ZoomBoxDone();
    EXPECT_EQ(view.GetZoomFactor(), 1.0);
    // The rectangle is 500 x 250 units. The width allows 1000 / 500 = 2 and the height 750 / 250 =
    // 3; the smaller factor wins so that all of it fits.
    window.Context().SetLimitRect(CDRect(500, 500, 1000, 750));
    view.ZoomBoxDone();
    EXPECT_NEAR(view.GetZoomFactor(), 2.0, 0.01);
    EXPECT_EQ(view.GetZoomMode(), 3);
}

TEST(SchematViewZoom, AllObjectsWithOneSmallFigureStopsAtActualSize)
{
    ViewWindow window(400, 300, 2100, 2970);
    AddBox(window.document, 1000, 1000, 50, 50);
    // Starting from 50 % makes the arrival at 1.0 a real change. Filling the window with a 50-unit
    // box would take a factor of 750 / 50 = 15.
    window.view.OnCommand(ID_ZOOM_50, 0);
    window.view.OnCommand(ID_ZOOM_ALL_OBJECTS, 0);
    EXPECT_EQ(window.view.GetZoomFactor(), 1.0);
    EXPECT_EQ(window.view.GetZoomMode(), 9);
    // The command shows as checked even though the mode is 9, the same as for plain 100 %.
    EXPECT_EQ(CheckOf(window.view, ID_ZOOM_ALL_OBJECTS), 1);
    const POINT centre = window.Context().DocToDevicePoint(CDPoint(1025, 1025));
    EXPECT_NEAR(centre.x, 200, 1);
    EXPECT_NEAR(centre.y, 150, 1);
}

TEST(SchematViewZoom, WholePageFollowsTheWindowSize)
{
    RulerWindow window(400, 300, 2100, 2970);
    window.view.OnCommand(ID_ZOOM_WHOLE_PAGE, 0);
    EXPECT_EQ(window.view.GetZoomMode(), 8);
    // The command ran once, so each resize must refit the page by itself. Only 200 x 500 is
    // narrower in proportion than the page, so there the width decides; in the others the height
    // does.
    const SIZE sizes[] = {{400, 300}, {200, 500}, {700, 250}, {120, 90}};
    for (const SIZE& size : sizes) {
        window.Resize(size.cx, size.cy);
        RECT client;
        window.view.GetClientRect(&client);
        ASSERT_EQ(client.right, size.cx);
        const RECT page = window.view.GetPageRect();
        EXPECT_GE(page.left, 0) << size.cx;
        EXPECT_GE(page.top, 0) << size.cx;
        EXPECT_LE(page.right, size.cx) << size.cx;
        EXPECT_LE(page.bottom, size.cy) << size.cx;
        // It fills one direction.
        EXPECT_TRUE(page.right - page.left >= size.cx - 2 || page.bottom - page.top >= size.cy - 2)
            << size.cx;
    }
}

TEST(SchematViewZoom, CtrlPlusAndMinusZoom)
{
    ViewWindow window(400, 300, 2100, 2970);
    RecordKeyState(VK_CONTROL, true);
    // Main-keyboard plus, keypad plus, main-keyboard minus and keypad minus. The rows build on
    // each other in one window, so their order matters: 1.0, 1.25, 1.5, 1.25, 1.0.
    const std::pair<WPARAM, double> keys[] = {{0xBB, 1.25}, {0x6B, 1.5}, {0xBD, 1.25}, {0x6D, 1.0}};
    for (const auto& [key, factor] : keys) {
        MSG message;
        message.hwnd = &window.view;
        message.message = WM_KEYDOWN;
        message.wParam = key;
        EXPECT_TRUE(window.view.PreTranslateMessage(&message));
        EXPECT_EQ(window.view.GetZoomFactor(), factor) << key;
    }
    // Released so that later tests do not see Ctrl held down.
    RecordKeyState(VK_CONTROL, false);
}
