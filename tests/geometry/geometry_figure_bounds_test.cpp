/*
 * Checks how a geometry figure reports its extent and places its line ends: bounds of whole
 * figures and single sections, the test against a rectangle, the filled device rectangle and the
 * outline. Each test adds probe figures through the fixture, refreshes them and compares the
 * answers with numbers worked out by hand at 0.4 pixels per unit, or 0.8 where the zoom is
 * doubled. Tests that draw attach a recording surface to the shared context and detach it before
 * that surface goes out of scope. The last test runs pairs of equal figures through the same steps
 * and compares everything they answer as text.
 */
#include "figure_draw_fixtures.h"
#include "geometry/line_end.h"
#include "platform/text/win_format.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class GeometryBoundsTest : public DrawnFigureTest {
protected:
    // Sets the three values that widen a section's bounds beyond its rows, and nothing else.
    // Callers refresh the figure themselves where they need it.
    void SetArrows(CGeometryFigure& figure, int begin, int end, int width = 1)
    {
        figure.SetBeginArrow(begin);
        figure.SetEndArrow(end);
        figure.SetLineWidth(width);
    }
};

TEST_F(GeometryBoundsTest, AFigureShowingNothingFillsTheBoundsButAnswersFalse)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 20, 30});
    figure.AddRectangle(0, 0, 100, 50).m_Visible.SetValue(0);
    figure.AddPath({{0, 0}, {50, 50}}).m_Visible.SetValue(0);
    figure.Refresh();
    EXPECT_FALSE(figure.HasVisibleSection());

    // The -1 values lie outside the figure's rectangle, so the checks below prove that GetBounds
    // writes its results even when it answers FALSE.
    CDPoint min{-1, -1};
    CDPoint max{-1, -1};
    EXPECT_FALSE(figure.GetBounds(min, max));
    ExpectNear(min, figure.GetBoundsMin());
    ExpectNear(max, figure.GetBoundsMax());
    // GetBoundsIfVisible is the counterpart that leaves its arguments alone: a figure showing
    // nothing must neither change the points nor clear the flag, or it would spoil a union over
    // several figures.
    BOOL first = TRUE;
    CDPoint untouched{7, 7};
    EXPECT_FALSE(figure.GetBoundsIfVisible(untouched, untouched, first));
    EXPECT_TRUE(first);
    ExpectNear(untouched, {7, 7});
    // The rectangle is far from the figure, yet a figure that shows nothing has nothing to lie
    // outside of it.
    EXPECT_FALSE(figure.LiesOutsideRect(CDRect(1000, 1000, 1001, 1001)));

    // Shown text is something to show; hidden text is not.
    figure.m_TextBlock->SetText("Label");
    EXPECT_TRUE(figure.GetBounds(min, max));
    figure.SetShowText(FALSE);
    EXPECT_FALSE(figure.GetBounds(min, max));
}

TEST_F(GeometryBoundsTest, ABoxOnTheRectanglesEdgesDoesNotExtendBeyondIt)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 0, 0});
    figure.AddRectangle(0, 0, 100, 50, false);
    // With width 0 there is no half line width to push the bounds past the rectangle's edges.
    figure.SetLineWidth(0);
    figure.Refresh();
    const CDPoint min = figure.GetBoundsMin();
    const CDPoint max = figure.GetBoundsMax();
    struct Case {
        const char* name;
        CDRect rect;
        bool beyond;
    };
    // Each of the last four rectangles moves a single edge inward by 0.5, so each one fails on one
    // side alone and proves that side is tested. Touching edges do not count as beyond.
    const Case cases[] = {
        {"exactly on the edges", CDRect(min.x, min.y, max.x, max.y), false},
        {"larger", CDRect(min.x - 1, min.y - 1, max.x + 1, max.y + 1), false},
        {"left", CDRect(min.x + 0.5, min.y, max.x, max.y), true},
        {"top", CDRect(min.x, min.y + 0.5, max.x, max.y), true},
        {"right", CDRect(min.x, min.y, max.x - 0.5, max.y), true},
        {"bottom", CDRect(min.x, min.y, max.x, max.y - 0.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(figure.LiesOutsideRect(c.rect) != 0, c.beyond);
    }
    // The rectangle of the "left" case answered TRUE above; a figure that does not print never
    // counts as lying outside.
    figure.SetNonPrinting(TRUE);
    EXPECT_FALSE(figure.LiesOutsideRect(cases[2].rect));
}

TEST_F(GeometryBoundsTest, LineEndsGoOnlyOnVisibleOpenPaths)
{
    CTestSurface sheet(200, 200, RGB(255, 255, 255));
    m_Context.SetDC(&sheet.GetDC());
    CProbeGeometryFigure& figure = AddGeometry({100, 100, 0, 0});
    SetArrows(figure, 4, 4);
    CGeometrySection& filled = figure.AddRectangle(0, 0, 100, 100, true);
    CGeometrySection& hidden = figure.AddPath({{0, 50}, {100, 50}});
    hidden.m_Visible.SetValue(0);
    CGeometrySection& single = figure.AddPath({{0, 20}, {100, 20}});
    CGeometrySection& lone = figure.AddPath({{50, 50}});
    figure.Refresh();
    // Stale values from an earlier drawing.
    for (CGeometrySection* section : {&filled, &hidden, &lone}) {
        // Row range 3 to 0 and cuts at 5 are values none of these sections should end up with, so
        // a section that DrawLineEnds skipped without resetting would show. The open path is left
        // out because its values are computed anew anyway.
        section->m_FirstRow = 3;
        section->m_LastRow = 0;
        section->m_BeginCut = 5;
        section->m_EndCut = 5;
    }
    sheet.GetDC().ClearCalls();
    figure.DrawLineEnds(RGB(200, 0, 0));

    struct Case {
        const char* name;
        CGeometrySection* section;
        int firstRow;
        int lastRow;
        bool cut;
    };
    // A path without line ends gets its full row range and cuts of -1. The rectangle has a start
    // row and four lines, hence rows 0 to 4.
    const Case cases[] = {
        {"filled closed path", &filled, 0, 4, false},
        {"hidden path", &hidden, 0, 1, false},
        {"one point", &lone, 0, 0, false},
        // A Start row and one LineTo: row 1 carries both line ends.
        {"start and one line", &single, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.section->m_FirstRow, c.firstRow);
        EXPECT_EQ(c.section->m_LastRow, c.lastRow);
        EXPECT_EQ(c.section->m_BeginCut != -1, c.cut);
        EXPECT_EQ(c.section->m_EndCut != -1, c.cut);
    }
    // The arrowheads of the open path are cut 40 units in from both of its ends.
    ExpectNear(single.GetBeginCutPoint(), {40, 20}, 1e-6);
    ExpectNear(single.GetEndCutPoint(), {60, 20}, 1e-6);
    ASSERT_NE(single.FindLineEnds(), nullptr);
    // The tips stay on the path's real ends; the cut points above just say where the line itself
    // stops short of the heads.
    ExpectNear(single.FindLineEnds()->begin.GetTip(), {0, 20});
    ExpectNear(single.FindLineEnds()->end.GetTip(), {100, 20});
    EXPECT_EQ(single.FindLineEnds()->end.GetColor(), RGB(200, 0, 0));
    // Only the two heads of that path were drawn.
    EXPECT_EQ(sheet.GetDC().GetCallTexts({"Polygon"}).size(), 2u);
    // The context outlives the local sheet, so it must let go of the sheet's device before the
    // test returns.
    m_Context.SetDC(nullptr);
}

TEST_F(GeometryBoundsTest, SectionBoundsAddLineEndsAndHalfTheLineWidthUnlessAskedNotTo)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 100, 0, 0});
    figure.AddPath({{10, 50}, {90, 50}});
    figure.AddRectangle(20, 20, 80, 80, true);
    figure.Refresh();
    struct Case {
        const char* name;
        int section;
        int width;
        int arrow;
        BOOL noExtras;
        CDPoint min;
        CDPoint max;
    };
    // Arrow 4 at size 2 reaches 40 back along the path and 20 to each side of it.
    const Case cases[] = {
        {"rows only", 0, 3, 4, TRUE, {10, 50}, {90, 50}},
        {"odd width halved", 0, 3, 0, FALSE, {9, 49}, {91, 51}},
        {"with arrows", 0, 0, 4, FALSE, {10, 30}, {90, 70}},
        {"filled: no arrows", 1, 4, 4, FALSE, {18, 18}, {82, 82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One figure serves all cases, so arrows and width are set anew each time and nothing
        // carries over from the case before.
        SetArrows(figure, c.arrow, c.arrow, c.width);
        CDPoint min;
        CDPoint max;
        figure.GetSectionBounds(FigureTransform(), min, max, c.noExtras, c.section);
        ExpectNear(min, c.min, 1e-6);
        ExpectNear(max, c.max, 1e-6);
    }
}

TEST_F(GeometryBoundsTest, BoundsOfSeveralFiguresStartFromTheFirstThatShowsSomething)
{
    // Placed at -500 so that it would pull the minimum far off if it were counted by mistake.
    CProbeGeometryFigure& hidden = AddGeometry({100, 50, -500, -500});
    hidden.AddRectangle(0, 0, 100, 50).m_Visible.SetValue(0);
    CProbeGeometryFigure& a = AddGeometry({100, 50, 200, 300});
    a.AddRectangle(0, 0, 100, 50);
    CProbeGeometryFigure& b = AddGeometry({40, 40, 600, 100});
    b.AddRectangle(0, 0, 40, 40);
    for (CProbeGeometryFigure* figure : {&hidden, &a, &b}) {
        figure->SetLineWidth(0);
        figure->Refresh();
    }
    CDPoint min;
    CDPoint max;
    BOOL first = TRUE;
    // The flag stays TRUE past the hidden figure. The first visible one then replaces min and max
    // with (200, 300) and (300, 350), and the next, (600, 100) to (640, 140), extends them to the
    // union checked below.
    for (CProbeGeometryFigure* figure : {&hidden, &a, &b})
        figure->GetBoundsIfVisible(min, max, first);
    EXPECT_FALSE(first);
    ExpectNear(min, {200, 100});
    ExpectNear(max, {640, 350});
}

TEST_F(GeometryBoundsTest, TheFilledDeviceRectangleCoversTheFilledSections)
{
    m_Context.SetZoom(2); // 0.8 pixels per unit
    m_Context.RecalcScale();
    CProbeGeometryFigure& figure = AddGeometry({200, 200, 0, 0});
    figure.AddRectangle(10, 20, 60, 70, true);
    figure.AddRectangle(100, 5, 150, 40, true);
    figure.AddPath({{-50, -50}, {300, 300}}); // open, not filled
    figure.Refresh();
    // The filled boxes together span x 10 to 150 and y 5 to 70, which times 0.8 gives 8, 4, 120
    // and 56. The open path reaches from -50 to 300 and would change all four edges if it were
    // counted.
    const RECT rect = figure.GetFilledDeviceRect();
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right, 120);
    EXPECT_EQ(rect.bottom, 56);

    // Without a filled section there is nothing to cover, and the rectangle comes back zero.
    CProbeGeometryFigure& unfilled = AddGeometry({200, 200, 0, 0});
    unfilled.AddPath({{10, 10}, {20, 20}});
    unfilled.Refresh();
    const RECT none = unfilled.GetFilledDeviceRect();
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
}

TEST_F(GeometryBoundsTest, DrawOutlineStrokesEveryVisibleRowWithThePenAndNoLineEnds)
{
    CTestSurface sheet(120, 120, RGB(255, 255, 255));
    m_Context.SetDC(&sheet.GetDC());
    CProbeGeometryFigure& figure = AddGeometry({100, 100, 0, 0});
    SetArrows(figure, 4, 4);
    figure.AddPath({{0, 50}, {100, 50}});
    figure.AddPath({{0, 0}, {100, 100}}).m_Visible.SetValue(0);
    figure.Refresh();
    sheet.GetDC().ClearCalls();
    EXPECT_TRUE(figure.DrawOutline());
    // At 0.4 pixels per unit (0, 50) and (100, 50) become (0, 20) and (40, 20). The line runs its
    // whole length although arrows are set: no cut is applied, no Polygon draws a head, and the
    // hidden diagonal leaves no call.
    const std::vector<std::string> expected{"MoveTo(0, 20)", "LineTo(40, 20)"};
    EXPECT_EQ(sheet.GetDC().GetCallTexts({"MoveTo", "LineTo", "Polygon"}), expected);

    // Line style 0 means no outline, so DrawOutline answers FALSE and issues no line calls.
    figure.SetLineStyle(0);
    sheet.GetDC().ClearCalls();
    EXPECT_FALSE(figure.DrawOutline());
    EXPECT_TRUE(sheet.GetDC().GetCallTexts({"MoveTo", "LineTo"}).empty());
    m_Context.SetDC(nullptr);
}

// A section makes the part that holds its line ends and cut points only when a line end is
// placed, which closed filled paths never do. Figures whose sections had the part from the
// start must bound, draw and hit alike with figures whose sections make it when they need it,
// through a change of the arrows and of the paths' fill.
TEST_F(GeometryBoundsTest, SectionsBoundDrawAndHitAlikeWhetherTheirLineEndsWereMadeFirst)
{
    CTestSurface sheet(240, 240, RGB(255, 255, 255));
    m_Context.SetDC(&sheet.GetDC());
    // The builders are run twice per case, once for each figure of the pair, so they must add the
    // same sections every time.
    const struct {
        const char* what;
        std::function<void(CProbeGeometryFigure&)> build;
        int begin;
        int end;
        int width;
    } cases[] = {
        {"a filled box", [](CProbeGeometryFigure& f) { f.AddRectangle(0, 0, 100, 50); }, 4, 13, 1},
        {"an open path",
         [](CProbeGeometryFigure& f) {
             f.AddPath({{0, 20}, {100, 20}, {100, 80}});
         },
         4, 13, 3},
        {"an unfilled closed box",
         [](CProbeGeometryFigure& f) { f.AddRectangle(0, 0, 100, 50, false); }, 4, 4, 1},
        {"a hidden open path",
         [](CProbeGeometryFigure& f) {
             f.AddPath({{0, 50}, {100, 50}}).m_Visible.SetValue(0);
         },
         4, 4, 1},
        {"a lone point",
         [](CProbeGeometryFigure& f) {
             f.AddPath({{50, 50}});
         },
         4, 4, 1},
        {"a box and an open path without arrows",
         [](CProbeGeometryFigure& f) {
             f.AddRectangle(0, 0, 100, 50);
             f.AddPath({{0, 90}, {50, 60}, {100, 90}});
         },
         0, 0, 2},
    };
    // Seventeen significant digits tell any two different doubles apart, so comparing the texts is
    // as strict as comparing the values.
    auto point = [](CDPoint p) { return FormatWin("(%.17g %.17g)", p.x, p.y); };
    // The owner is reduced to whether it is set, because the two figures of a pair have different
    // addresses and would never match.
    auto ends = [&](const LineEnd& e) {
        return FormatWin("%d %d %d %u %u ", e.GetType(), e.GetSizeIndex(),
                         static_cast<int>(e.GetFigure() != nullptr), e.GetLineWidth(),
                         static_cast<unsigned>(e.GetColor())) +
               point(e.GetTip()) + FormatWin(" %.17g", e.GetAngle());
    };
    // Everything the sections and the figure answer, the line ends of a section without its
    // part read as the part would be made.
    auto describe = [&](CProbeGeometryFigure& figure) {
        std::string text = point(figure.GetBoundsMin()) + point(figure.GetBoundsMax());
        for (int i = 0; i < figure.GetGeometrySectionCount(); ++i) {
            CGeometrySection& section = *figure.m_Sections[static_cast<std::size_t>(i)];
            const CGeometrySection::LineEnds unmade(&figure);
            // FindLineEnds only looks. GetLineEnds would make the part here and so destroy the
            // difference between the two figures that the test depends on.
            const CGeometrySection::LineEnds* made = section.FindLineEnds();
            const CGeometrySection::LineEnds& read = made ? *made : unmade;
            text += FormatWin(" | %d %d %d %d ", section.m_FirstRow, section.m_LastRow,
                              section.m_BeginCut, section.m_EndCut) +
                    point(section.GetBeginCutPoint()) + point(section.GetEndCutPoint()) + " " +
                    ends(read.begin) + " " + ends(read.end);
            CDPoint min{-1, -1};
            CDPoint max{-1, -1};
            figure.GetSectionBounds(figure.GetParentTransform(), min, max, FALSE, i);
            text += " " + point(min) + point(max);
        }
        return text;
    };
    auto draw = [&](CProbeGeometryFigure& figure) {
        figure.Refresh();
        figure.GetDisplayRect();
        // Large enough to hold every figure, since Draw refuses a figure that lies outside the
        // rectangle to repaint.
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        sheet.GetDC().ClearCalls();
        figure.Draw();
        std::string text;
        for (const std::string& call : sheet.GetDC().GetCallTexts())
            text += call + ";";
        // Samples 61 by 61 points, 4 units apart, from 20 units outside the figure's origin to
        // well past its far side. A difference in hit testing appears as a changed character in
        // the text.
        for (int y = -20; y <= 220; y += 4) {
            for (int x = -20; x <= 220; x += 4)
                text += figure.HitTest(CDPoint(x, y), 0) ? "x" : ".";
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both figures get the same size and place, so their device calls and hit points can be
        // compared without any shift.
        CProbeGeometryFigure& first = AddGeometry({100, 100, 0, 0});
        CProbeGeometryFigure& lazy = AddGeometry({100, 100, 0, 0});
        for (CProbeGeometryFigure* figure : {&first, &lazy}) {
            c.build(*figure);
            SetArrows(*figure, c.begin, c.end, c.width);
        }
        // Called for its effect alone: it makes the line ends of every section in this figure
        // before anything is placed.
        for (auto& section : first.m_Sections)
            section->GetLineEnds();
        for (CProbeGeometryFigure* figure : {&first, &lazy})
            figure->Refresh();
        // Compared before and after drawing, because drawing the line ends updates the row ranges
        // and cut points of the sections.
        EXPECT_EQ(describe(lazy), describe(first));
        EXPECT_EQ(draw(lazy), draw(first));
        EXPECT_EQ(describe(lazy), describe(first));
        // Filled paths and paths of one point never made the part.
        for (const auto& section : lazy.m_Sections) {
            // The equality works both ways: an open path of two or more rows must have the part by
            // now, even when it is hidden or its figure has no arrows.
            EXPECT_EQ(section->FindLineEnds() == nullptr,
                      section->m_Filled.GetValue() != 0 || section->GetRowCount() < 2);
        }
        // Other arrows, then every path unfilled.
        for (CProbeGeometryFigure* figure : {&first, &lazy})
            SetArrows(*figure, 7, 22, c.width + 2);
        EXPECT_EQ(draw(lazy), draw(first));
        EXPECT_EQ(describe(lazy), describe(first));
        // The boxes that were filled now need line ends for the first time in the lazy figure,
        // while the other figure has carried its part through all earlier states. Anything stale
        // in that older part would show as a difference here.
        for (CProbeGeometryFigure* figure : {&first, &lazy}) {
            for (auto& section : figure->m_Sections)
                section->m_Filled.SetValue(0);
        }
        EXPECT_EQ(draw(lazy), draw(first));
        EXPECT_EQ(describe(lazy), describe(first));
    }
    m_Context.SetDC(nullptr);
}

} // namespace
