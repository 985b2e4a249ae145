/*
 * Checks which target the view's snap search picks for a point, how strong it rates the hit and
 * where it moves the point. Most of the rules sit in a table of cases: each one sets up a new
 * window through the helpers here, and a single runner compares the strength and the moved point.
 * The helpers take document units and convert them to pixels with the zoom and scale of that
 * moment, so both must be set first. Separate tests cover the tolerance under zoom and scale, the
 * master snap switch, the saved settings, and a crowded page checked against a brute-force search.
 */
#include "core/formula_names.h"
#include "document/saved_view_state.h"
#include "figures/guide_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Values for SetDragAction (15 and 10) and SetToolCode (12 and 8). Action 15 brings in side
// midpoints by itself; action 10 does so with tool 12 but not with tool 8.
constexpr int kDragConnector = 15;
constexpr int kPressNewFigure = 10;
constexpr int kToolConnector = 12;
constexpr int kToolRectangle = 8;

/// A drawing view whose grid cell, grid origin and snap tolerance are given in document units.
struct SnapWindow : DisplayWindow {
    SnapWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        // Without this the connection point cases would find nothing, as the case with hidden
        // points shows. The handle, vertex, geometry and ruler switches are not touched here
        // because they are off by default.
        document.GetDrawing().SetShowConnectionPoints(TRUE);
        // Only the targets a case turns on.
        view.m_bSnapToGrid = FALSE;
        view.m_bSnapToGuides = FALSE;
        view.m_bSnapToConnectionPoints = FALSE;
    }

    // Pixels covered by one document unit along X. Zoom enlarges it and the drawing scale divides
    // it: zoom 2 with scale 0.25 gives 8 times the context's pixels per unit.
    double UnitsToPixelsX() const
    {
        const CDrawContext& context = *view.GetContext();
        return context.GetPixelsPerUnitX() * context.GetZoom() / context.GetDrawingScale();
    }
    double UnitsToPixelsY() const
    {
        const CDrawContext& context = *view.GetContext();
        return context.GetPixelsPerUnitY() * context.GetZoom() / context.GetDrawingScale();
    }
    // Switches the grid on with square cells. The steps are stored in pixels but the origin stays
    // in document units, so a later change of zoom or scale would change the cell size that a test
    // meant.
    void Grid(double cell, CDPoint origin = CDPoint())
    {
        view.m_bSnapToGrid = TRUE;
        view.m_dGridStepX = cell * UnitsToPixelsX();
        view.m_dGridStepY = -cell * UnitsToPixelsY(); // the sign plays no part
        view.m_ptGridOrigin = origin;
    }
    // The drawing keeps its tolerance in pixels. Only the X factor is used, so the stated number
    // of units is exact along X.
    void Tolerance(double units)
    {
        document.GetDrawing().SetScreenTolerance(units * UnitsToPixelsX());
    }
    CGuideFigure& AddGuide(double at, BOOL horizontal)
    {
        auto guide = std::make_unique<CGuideFigure>(
            &Root(), horizontal ? CDPoint(0, at) : CDPoint(at, 0), horizontal);
        // The reference is taken before the move, since the unique_ptr is empty afterwards. The
        // figure itself stays where it is, now owned by the root, so the reference remains good
        // for the caller.
        CGuideFigure& added = *guide;
        Root().AddChild(std::move(guide));
        added.SetContext(&Context());
        // Marks the guide as not being dragged; the dragged guide case overwrites this with 3 and
        // then expects no hit.
        added.SetTrackMode(-1);
        if (horizontal)
            added.OriginY.SetDouble(at);
        else
            added.OriginX.SetDouble(at);
        return added;
    }
};

struct SnapCase {
    const char* name;
    std::function<void(SnapWindow&)> setup;
    CDPoint point;
    // 0 for no target; 1 for a grid line, a single guide, a cell centre or ruler subdivisions; 3
    // for a grid corner, two crossing guides or a point on a figure.
    int strength;
    CDPoint expected; // the point after the search (the same point for 0)
};

void RunCases(const std::vector<SnapCase>& cases)
{
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        SnapWindow window;
        // Nonzero steps stand for a grid that has been worked out, even in cases that leave it
        // off. This has to come before setup, because the first case puts the X step back to 0.
        window.view.m_dGridStepX = window.view.m_dGridStepY = 1.0; // computed
        c.setup(window);
        // The search writes its result into the point it is given, so it works on a copy of the
        // case's constant one.
        CDPoint pt = c.point;
        EXPECT_EQ(window.view.FindGlueTarget(pt), c.strength);
        EXPECT_NEAR(pt.x, c.expected.x, 1e-9);
        EXPECT_NEAR(pt.y, c.expected.y, 1e-9);
    }
}

TEST(SnapSearch, GridGuidesRulerAndFigures)
{
    // The explicit return type hands back the box itself, so callers can change its layer or track
    // mode. The connection point is passed in page coordinates and is expected back unchanged as
    // the snapped point.
    const auto figureWithPoint = [](SnapWindow& w, CDPoint connection) -> CFigure& {
        CFigure& box = w.AddRectangle({40, 30}, {40, 40}, display_colors::kBlue);
        box.AddConnectionPoint(connection);
        return box;
    };
    // Puts two targets within reach of (52, 47): the cell centre (50, 50), about 3.6 away, and the
    // connection point (58, 47), 6 away. Cases that disable the figure must therefore fall back to
    // the centre with strength 1.
    const auto cellAndPoint = [&](SnapWindow& w) -> CFigure& {
        w.Grid(100);
        w.Tolerance(10);
        w.view.m_bSnapToConnectionPoints = TRUE;
        return figureWithPoint(w, {58, 47});
    };
    const auto connectorCase = [](int action, int tool) {
        // Captured by value, since the returned setup runs long after the arguments are gone. The
        // handle switch stays off, so a hit on (40, 50), the middle of the box's left side, can
        // come only from the connector rule.
        return [action, tool](SnapWindow& w) {
            w.Grid(100);
            w.Tolerance(10);
            w.view.m_bSnapToConnectionPoints = TRUE;
            w.AddRectangle({40, 30}, {40, 40}, display_colors::kBlue);
            w.Context().SetDragAction(action);
            w.Context().SetToolCode(tool);
        };
    };
    const auto ruler = [](int unit, bool grid) {
        return [unit, grid](SnapWindow& w) {
            w.document.GetDrawing().SetUnits(unit);
            w.Tolerance(5);
            if (grid)
                w.Grid(100);
            w.view.m_bSnapToRuler = TRUE;
            // A labelled division of 80 units: eighths of 10, tenths of 8.
            w.view.m_dRulerStepX = 80 * w.UnitsToPixelsX();
            w.view.m_dRulerStepY = 80 * w.UnitsToPixelsY();
        };
    };
    // The setups that capture by reference use the lambdas above, which works because the whole
    // table is run before this function returns.
    const std::vector<SnapCase> cases = {
        {"no grid computed yet",
         [](SnapWindow& w) {
             // The grid is on and (101, 199) is 1 unit from a corner on both axes, so only the
             // zero step set next prevents a hit.
             w.Grid(20);
             w.view.m_dGridStepX = 0.0;
         },
         {101, 199},
         0,
         {101, 199}},
        {"exactly on a grid corner",
         [](SnapWindow& w) {
             w.Grid(20);
             w.Tolerance(3);
         },
         {100, 200},
         3,
         {100, 200}},
        {"near a grid corner",
         [](SnapWindow& w) {
             w.Grid(20);
             w.Tolerance(3);
         },
         {119, 201},
         3,
         {120, 200}},
        {"near a grid line",
         [](SnapWindow& w) {
             // x is 2 from the line at 100, while y is 10 from both 200 and 220, so only x moves.
             w.Grid(20);
             w.Tolerance(3);
         },
         {102, 210},
         1,
         {100, 210}},
        {"a cell centre within the tolerance",
         [](SnapWindow& w) {
             // The centre of the cell is (50, 50), about 5.4 from the point and within 10. In the
             // next case (30, 30) is about 28.3 away and stays put.
             w.Grid(100);
             w.Tolerance(10);
         },
         {45, 52},
         1,
         {50, 50}},
        {"a cell centre beyond the tolerance",
         [](SnapWindow& w) {
             w.Grid(100);
             w.Tolerance(10);
         },
         {30, 30},
         0,
         {30, 30}},
        {"negative coordinates test the cell that holds the point",
         [](SnapWindow& w) {
             // -39 lies in the cell from -40 to -20, 1 from its left line. Rounding the cell index
             // toward zero would pick the cell from -20 to 0 and miss it.
             w.Grid(20);
             w.Tolerance(2);
         },
         {-39, -25},
         1,
         {-40, -25}},
        {"a grid origin off (0, 0): the cell around the point",
         [](SnapWindow& w) {
             // An origin at x = 50 puts lines at 10, 30 and 50, so 31 snaps to 30 and not to 40 or
             // 20.
             w.Grid(20, {50, 0});
             w.Tolerance(3);
         },
         {31, 10},
         1,
         {30, 10}},
        {"a grid origin off (0, 0): a corner",
         [](SnapWindow& w) {
             w.Grid(20, {50, 0});
             w.Tolerance(3);
         },
         {48, 1},
         3,
         {50, 0}},
        {"a far-off point",
         [](SnapWindow& w) {
             // Both coordinates are whole multiples of 20, but the X cell index is 5e13, far
             // beyond a 32-bit integer.
             w.Grid(20);
             w.Tolerance(3);
         },
         {1e15, 3e14},
         3,
         {1e15, 3e14}},
        {"a grid line without guides",
         [](SnapWindow& w) {
             w.Grid(100);
             w.Tolerance(8);
         },
         {104, 251},
         1,
         {100, 251}},
        {"two guides crossing beat the nearer grid line",
         [](SnapWindow& w) {
             // The grid line at x = 100 is 4 away and the guides' crossing about 6.1 away, yet the
             // crossing wins because it fixes both axes.
             w.Grid(100);
             w.Tolerance(8);
             w.view.m_bSnapToGuides = TRUE;
             w.AddGuide(257, TRUE);
             w.AddGuide(105, FALSE);
         },
         {104, 251},
         3,
         {105, 257}},
        {"one guide without a grid",
         [](SnapWindow& w) {
             w.Tolerance(8);
             w.view.m_bSnapToGuides = TRUE;
             w.AddGuide(257, TRUE);
         },
         {104, 251},
         1,
         {104, 257}},
        {"a guide being dragged gives nothing",
         [](SnapWindow& w) {
             w.Tolerance(8);
             w.view.m_bSnapToGuides = TRUE;
             w.AddGuide(257, TRUE).SetTrackMode(3);
         },
         {104, 251},
         0,
         {104, 251}},
        {"a cell centre alone",
         [&](SnapWindow& w) {
             w.Grid(100);
             w.Tolerance(10);
         },
         {52, 47},
         1,
         {50, 50}},
        {"a connection point beats the nearer cell centre",
         [&](SnapWindow& w) { cellAndPoint(w); },
         {52, 47},
         3,
         {58, 47}},
        {"a figure on a hidden layer gives no points",
         [&](SnapWindow& w) {
             w.document.GetDrawing().GetLayer(2).bVisible = 0;
             cellAndPoint(w).SetLayer(2);
         },
         {52, 47},
         1,
         {50, 50}},
        {"a figure being dragged gives no points",
         [&](SnapWindow& w) { cellAndPoint(w).SetTrackMode(3); },
         {52, 47},
         1,
         {50, 50}},
        {"a guide gives no figure points",
         [&](SnapWindow& w) {
             // The guide switch stays off while the figure switches are on. The guides cross at
             // (54, 48), closer than the cell centre, so a guide treated as an ordinary figure
             // would change the result.
             w.Grid(100);
             w.Tolerance(10);
             w.view.m_bSnapToHandles = TRUE;
             w.view.m_bSnapToVertices = TRUE;
             w.view.m_bSnapToGeometry = TRUE;
             w.AddGuide(48, TRUE);
             w.AddGuide(54, FALSE);
         },
         {52, 47},
         1,
         {50, 50}},
        {"connection points hidden",
         [&](SnapWindow& w) {
             cellAndPoint(w);
             w.document.GetDrawing().SetShowConnectionPoints(FALSE);
         },
         {52, 47},
         1,
         {50, 50}},
        {"box handles",
         [&](SnapWindow& w) {
             // The left side handle (40, 50) is about 3.6 away and the cell centre about 7.3, both
             // within 10.
             w.Grid(100);
             w.Tolerance(10);
             w.view.m_bSnapToHandles = TRUE;
             w.AddRectangle({40, 30}, {40, 40}, display_colors::kBlue);
         },
         {43, 52},
         3,
         {40, 50}},
        {"side midpoints only while connecting: no drag",
         connectorCase(0, 0),
         {43, 52},
         1,
         {50, 50}},
        {"side midpoints while a connector is dragged",
         connectorCase(kDragConnector, 0),
         {43, 52},
         3,
         {40, 50}},
        {"side midpoints when a connector is started",
         connectorCase(kPressNewFigure, kToolConnector),
         {43, 52},
         3,
         {40, 50}},
        {"no side midpoints when a rectangle is started",
         connectorCase(kPressNewFigure, kToolRectangle),
         {43, 52},
         1,
         {50, 50}},
        {"ruler eighths for fractional inches with the grid off",
         ruler(kUnitInchesFractional, false),
         {21, 33},
         1,
         {20, 30}},
        {"ruler tenths for millimetres with the grid off",
         ruler(kUnitMillimeters, false),
         {21, 33},
         1,
         {24, 32}},
        {"ruler subdivisions do nothing with the grid on",
         ruler(kUnitMillimeters, true),
         {21, 33},
         0,
         {21, 33}},
    };
    RunCases(cases);
}

TEST(SnapSearch, ToleranceFollowsZoomAndScale)
{
    struct Case {
        double zoom;
        double scale;
    };
    // The expected tolerance grows with scale and shrinks with zoom: 15 pixels count as 30 at zoom
    // 0.5, as 60 at scale 4, and as 1.875 at zoom 2 with scale 0.25, each divided by the pixels
    // per unit.
    for (const Case c : {Case{1, 1}, Case{0.5, 1}, Case{2, 1}, Case{1, 4}, Case{2, 0.25}}) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.scale);
        SnapWindow window;
        window.Context().SetZoom(c.zoom);
        window.document.GetDrawing().SetScaleFactor(c.scale);
        window.document.GetDrawing().SetScreenTolerance(15);
        const double px = window.Context().GetPixelsPerUnitX();
        EXPECT_NEAR(window.view.GetSnapTolerance(), 15 / c.zoom * c.scale / px, 1e-9);
        // A point that far from a grid line snaps to it, a bit farther does not.
        window.Grid(1000);
        const double t = window.view.GetSnapTolerance();
        // y stays at least 400 from the horizontal lines at 0 and 1000, which leaves the line x =
        // 0 to decide the result.
        CDPoint near(t * 0.99, 500);
        EXPECT_EQ(window.view.FindGlueTarget(near), 1);
        EXPECT_EQ(near.x, 0.0);
        CDPoint far(t * 1.01, 400);
        EXPECT_EQ(window.view.FindGlueTarget(far), 0);
    }
}

TEST(SnapSearch, AltInvertsTheSnapSwitch)
{
    SnapWindow window;
    window.Grid(20);
    window.Tolerance(3);
    window.view.m_ptCurrent = CDPoint(101, 199);
    window.view.m_bSnap = FALSE;
    window.view.SnapCurrentPoint(); // Alt is up: snapping is off
    EXPECT_EQ(window.view.m_ptCurrent, CDPoint(101, 199));
    window.view.m_bSnap = TRUE;
    window.view.SnapCurrentPoint();
    EXPECT_EQ(window.view.m_ptCurrent, CDPoint(100, 200));
}

TEST(SnapSearch, SettingsDefaultsAndTheSavedViewState)
{
    // A plain ViewWindow, because SnapWindow turns off switches that are on by default and the
    // comparison with the defaults would fail.
    ViewWindow first(400, 300, 2000, 1500);
    CSchematView& view = first.view;
    // The defaults, in the order the document saves them.
    CSavedViewState defaults;
    CSavedViewState state;
    view.SaveViewState(state);
    EXPECT_EQ(state, defaults);
    EXPECT_EQ(state.snapOptions, (std::array<int, 7>{0, 1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(state.gridOptions, (std::array<int, 4>{1, 1, 1, 0}));

    // Every grid and snap option gets a value other than its default, and the four lengths differ
    // from one another, so a field that is dropped or swapped with a differing one shows up in the
    // arrays.
    view.m_dGridSpacingX = 50;
    view.m_dGridSpacingY = 60;
    view.m_ptGridOrigin = CDPoint(7, 8);
    view.m_nGridDensityX = 0;
    view.m_nGridDensityY = 2;
    view.m_bVariableGrid = 0;
    view.m_bPrintGrid = 1;
    view.m_bSnap = FALSE;
    view.m_bSnapToRuler = TRUE;
    view.m_bSnapToGrid = FALSE;
    view.m_bSnapToGeometry = TRUE;
    view.m_bSnapToGuides = FALSE;
    view.m_bSnapToHandles = TRUE;
    view.m_bSnapToVertices = TRUE;
    view.m_bSnapToConnectionPoints = FALSE;
    first.Context().SetGlueOn(FALSE);
    view.SaveViewState(state);
    EXPECT_EQ(state.gridLengths, (std::array<double, 4>{50, 60, 7, 8}));
    EXPECT_EQ(state.gridOptions, (std::array<int, 4>{0, 2, 0, 1}));
    EXPECT_EQ(state.snapOn, 0);
    EXPECT_EQ(state.snapOptions, (std::array<int, 7>{1, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(state.glueOn, 0);

    // A new view takes the state over and saves it the same way.
    ViewWindow second(400, 300, 2000, 1500);
    second.view.LoadViewState(state);
    CSavedViewState again;
    second.view.SaveViewState(again);
    EXPECT_EQ(again, state);
}

} // namespace

namespace {

TEST(SnapSearch, APageOfManyFiguresGivesWhatEveryFigureAskedGives)
{
    // Above 63 members only the figures near the point are asked: the answer must be the one
    // of asking every figure in order, here the nearest box handle or centre.
    SnapWindow window;
    window.view.m_dGridStepX = window.view.m_dGridStepY = 1.0;
    window.view.m_bSnapToHandles = TRUE;
    window.Tolerance(12);
    std::uint32_t seed = 7;
    // Pseudo-random value from 0 up to but not including range. The seed wraps at 32 bits and its
    // top 24 bits are divided by 2^24; the first draw is about 0.2388 of the range. The fixed
    // start value makes a failure repeatable.
    const auto next = [&seed](double range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0 * range;
    };
    std::vector<CFigure*> figures;
    for (int i = 0; i < 150; ++i)
        figures.push_back(&window.AddRectangle(
            {next(1900), next(1400)}, {10 + next(60), 10 + next(40)}, display_colors::kBlue));
    const double t = window.view.GetSnapTolerance();
    int snapped = 0;
    for (int i = 0; i < 400; ++i) {
        const CDPoint pt(next(2000), next(1500));
        // Negative means nothing is in reach yet.
        double best = -1;
        CDPoint expected = pt;
        for (CFigure* figure : figures) {
            const double w = figure->Width.GetValue();
            const double h = figure->Height.GetValue();
            std::vector<CDPoint> points;
            // The eight box handles, going round from the local origin, and then the centre.
            for (const CDPoint local :
                 {CDPoint(0, 0), CDPoint(0, h / 2), CDPoint(0, h), CDPoint(w / 2, h), CDPoint(w, h),
                  CDPoint(w, h / 2), CDPoint(w, 0), CDPoint(w / 2, 0), CDPoint(w / 2, h / 2)})
                points.push_back(figure->LocalToPage(local));
            for (const CDPoint p : points) {
                const double d = (p.x - pt.x) * (p.x - pt.x) + (p.y - pt.y) * (p.y - pt.y);
                // Squared distances are compared, with a point exactly at the tolerance included.
                // The strict comparison keeps the earlier figure on a tie, matching a search that
                // asks the figures in order.
                if (d <= t * t && (best < 0 || d < best)) {
                    best = d;
                    expected = p;
                }
            }
        }
        CDPoint found = pt;
        const BYTE strength = window.view.FindGlueTarget(found);
        EXPECT_EQ(strength, best < 0 ? 0 : 3) << i;
        EXPECT_NEAR(found.x, expected.x, 1e-9) << i;
        EXPECT_NEAR(found.y, expected.y, 1e-9) << i;
        snapped += strength != 0;
    }
    // Guards against a run in which nearly every point misses and the two searches agree only on
    // finding nothing.
    EXPECT_GT(snapped, 20); // the points do meet figures
}

} // namespace
