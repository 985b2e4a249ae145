/*
 * Exercises geometry figures built row by row: construction, row counts, hit tests, snapping,
 * bounds, re-anchoring to a box, transform checks and cloning. A test fills a figure's sections,
 * cells and text block. Where the answer depends on recalculated state, it then calls Recalc
 * before asking for hits, snap points or bounds. Larger tests run a table of cases that adds a new
 * figure to the same fixture drawing for each case and queries that figure directly, so figures
 * from earlier cases do not affect the result.
 */
#include "figure_snapshot.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry_figure_fixtures.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The helpers work only on the figure passed to them and do not call Recalc themselves, so a test
// that goes on to hit-test or measure the figure has to do it after its last change.
class GeometryFigureCaseTest : public GeometryFigureTest {
protected:
    /// A closed rectangle path of the figure, local units.
    static CGeometrySection& AddRectangle(CGeometryFigure& figure, CDPoint min, CDPoint max,
                                          bool filled)
    {
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, min);
        AddRow(figure, section, RowKind::LineTo, {max.x, min.y});
        AddRow(figure, section, RowKind::LineTo, max);
        AddRow(figure, section, RowKind::LineTo, {min.x, max.y});
        // The path returns to its starting point with a row of its own, so one rectangle makes
        // five rows. The row count test relies on that number.
        AddRow(figure, section, RowKind::LineTo, min);
        section.m_Filled.SetValue(filled ? 1 : 0);
        return section;
    }

    /// Text whose laid-out bounds cover the local rectangle (the text frame on the figure's
    /// own coordinates).
    static void SetLaidOutText(CGeometryFigure& figure, const std::string& text, CDPoint min,
                               CDPoint max)
    {
        CTextBlock& block = *figure.GetTextBlock();
        block.SetText(text);
        // The origin, pin and angle cells are all brought to 0, so that min and max can be given
        // in the figure's own coordinates. The formula is dropped before the value is set, so no
        // formula remains that could replace the 0. The casts give the list a single element type.
        for (CCell* cell :
             {static_cast<CCell*>(&block.TextOriginX), static_cast<CCell*>(&block.TextOriginY),
              static_cast<CCell*>(&block.TextPinX), static_cast<CCell*>(&block.TextPinY),
              static_cast<CCell*>(&block.TextAngle)}) {
            cell->ClearFormula();
            cell->SetValue(0);
        }
        // These calls follow the zeroing because they build on the cells just set, and the bounds
        // come last, once the block has its placement.
        block.UpdateNegPin();
        block.SetOwnerPlacement(figure.GetChildTransform());
        block.SetLaidOutBounds(min, max);
    }
};

TEST_F(GeometryFigureCaseTest, TheDefaultConstructorMakesAnEmptyFigureForReaders)
{
    CGeometryFigure figure;
    EXPECT_EQ(figure.GetGeometrySectionCount(), 0);
    // An index of 0 does not prove that a section exists: with no sections the current section is
    // still 0, and only the null current row shows that there is nothing to edit.
    EXPECT_EQ(figure.GetCurSection(), 0);
    EXPECT_EQ(figure.GetCurRow(), nullptr);
    EXPECT_TRUE(figure.GetShowText());
    EXPECT_EQ(figure.GetDblClick(), 2);
    EXPECT_EQ(figure.GetType(), FigureType::Geometry);
    ASSERT_NE(figure.GetTextBlock(), nullptr);
    EXPECT_EQ(figure.GetTextHost(), &figure);
    EXPECT_EQ(figure.GetTextBlock(0), figure.GetTextBlock());
    EXPECT_EQ(figure.GetShowTextCell(), &figure.GetShowTextCellRef());
    // Without the drawing's defaults the run lists stay empty for a reader to fill.
    EXPECT_EQ(figure.GetCharRunCount(), 0);
    EXPECT_EQ(figure.GetParaRunCount(), 0);
    EXPECT_EQ(figure.GetText(), "");
    // The section queries answer true although the section count is 0, so they cannot be used to
    // find out whether the figure has a path.
    EXPECT_TRUE(figure.HasGeometrySection());
    EXPECT_TRUE(figure.HasCharacterSection() && figure.HasParagraphSection() &&
                figure.HasTextBlockSection() && figure.HasTextFieldSection());
}

TEST_F(GeometryFigureCaseTest, TheConstructorAtAPointStartsAPathThere)
{
    // Both coordinates are exact in binary, so the stored page point can be compared below without
    // a tolerance.
    const CDPoint point{123.25, 80.5};
    auto owned = std::make_unique<CGeometryFigure>(&Root(), point);
    // The reference is taken before the move, because owned is null once AddChild has received the
    // figure.
    CGeometryFigure& figure = *owned;
    Root().AddChild(std::move(owned));
    ASSERT_EQ(figure.GetGeometrySectionCount(), 1);
    ASSERT_EQ(figure.GetGeometryRowCount(0), 1);
    CGeometryRow& row = *figure.GetGeometrySection(0)->GetRow(0);
    EXPECT_EQ(row.GetRowType(), RowType::Start);
    ASSERT_EQ(row.GetPoints().size(), 1U);
    EXPECT_EQ(row.GetPoints()[0], point);
    // The row keeps the page point as it was given, while its end point is in local units. The end
    // point went through a conversion and therefore gets a tolerance.
    ExpectNear(row.GetEndPoint(), figure.PageToLocal(point), 1e-12);
    EXPECT_EQ(figure.GetCurRow(), &row);
    EXPECT_EQ(figure.GetCurSection(), 0);
    // The drag index is one past the start row, which has index 0 and is the only row so far.
    EXPECT_EQ(figure.GetDragIndex(), 1);
    EXPECT_EQ(figure.GetDblClick(), 2);
    EXPECT_TRUE(figure.GetShowText());
    // The text block takes the drawing's default runs.
    EXPECT_EQ(figure.GetCharRunCount(), 1);
    EXPECT_EQ(figure.GetParaRunCount(), 1);
    EXPECT_EQ(figure.GetTextBlock()->GetOwner(), &figure);
}

TEST_F(GeometryFigureCaseTest, RowCountsOfSectionsInsideAndOutside)
{
    CGeometryFigure& figure = AddGeometryFigure();
    AddRectangle(figure, {0, 0}, {10, 10}, false);
    CGeometrySection& second = AddSection(figure);
    AddRow(figure, second, RowKind::Start, {0, 0});
    AddRow(figure, second, RowKind::LineTo, {5, 5});
    // An index outside the sections gives -1 rather than 0, so it can be told apart from an empty
    // section. With two sections, index 2 is the first one past the end, and the INT_MIN and
    // INT_MAX entries cover the extremes of the range.
    const std::pair<int, int> cases[] = {{0, 5},  {1, 2},        {-1, -1},
                                         {2, -1}, {INT_MIN, -1}, {INT_MAX, -1}};
    for (const auto& [section, expected] : cases)
        EXPECT_EQ(figure.GetGeometryRowCount(section), expected) << section;
}

TEST_F(GeometryFigureCaseTest, HitCases)
{
    // Coordinates are large against the hit tolerance (10 pixels in document units).
    struct Case {
        const char* name;
        int lineStyle;
        int fillPattern;
        bool innerSection; // a second filled rectangle inside the first
        bool outerFilled;
        bool outerVisible;
        const char* text; // shown text laid out over (400, 200)..(600, 300)
        bool showText;
        CDPoint point;
        bool hit;
    };
    // The inner rectangle spans (300, 150) to (700, 350). The point (500, 250) lies in both filled
    // sections and misses, while (150, 250) lies in the outer one alone and hits, so an inner
    // section cuts a hole instead of adding fill. With line style 0, shown text stops the outline
    // from being hit. Once that text is hidden, the outline is hit again despite the missing line,
    // so the figure can still be picked.
    const Case cases[] = {
        {"on the outline", 1, 0, false, true, true, "", true, {500, 0}, true},
        {"hidden section's outline", 1, 1, false, true, false, "", true, {500, 0}, false},
        {"interior without a fill pattern", 1, 0, false, true, true, "", true, {150, 250}, false},
        {"interior of an unfilled section", 1, 1, false, false, true, "", true, {150, 250}, false},
        {"interior with a fill pattern", 1, 1, false, true, true, "", true, {150, 250}, true},
        {"hole of an inner filled section", 1, 1, true, true, true, "", true, {500, 250}, false},
        {"ring between the sections", 1, 1, true, true, true, "", true, {150, 250}, true},
        {"outside the box", 1, 1, false, true, true, "", true, {1500, 250}, false},
        {"text without line: in the text", 0, 0, false, true, true, "Hi", true, {500, 250}, true},
        {"text without line: in the fill", 0, 1, false, true, true, "Hi", true, {150, 250}, true},
        {"text without line: on the outline", 0, 0, false, true, true, "Hi", true, {500, 0}, false},
        {"hidden text without line: on the outline",
         0,
         0,
         false,
         true,
         true,
         "Hi",
         false,
         {500, 0},
         true},
        {"hidden text is not hit", 1, 0, false, true, true, "Hi", false, {500, 250}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure({.width = 1000, .height = 500});
        CGeometrySection& outer = AddRectangle(figure, {0, 0}, {1000, 500}, c.outerFilled);
        outer.m_Visible.SetValue(c.outerVisible ? 1 : 0);
        if (c.innerSection)
            AddRectangle(figure, {300, 150}, {700, 350}, true);
        figure.GetFillFormat().FillPattern = c.fillPattern;
        figure.SetLineStyle(c.lineStyle);
        figure.SetShowText(c.showText);
        SetLaidOutText(figure, c.text, {400, 200}, {600, 300});
        Recalc(figure);
        // The pointer is compared with the figure first, so a null result and a hit on some other
        // object both count as a miss.
        EXPECT_EQ(figure.HitTest(c.point, 3) == &figure, c.hit);
    }
}

TEST_F(GeometryFigureCaseTest, AFilledPathOfTwoPointsAddsNoFill)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 1000, .height = 500});
    CGeometrySection& section = AddSection(figure);
    AddRow(figure, section, RowKind::Start, {0, 0});
    AddRow(figure, section, RowKind::LineTo, {1000, 500});
    section.m_Filled.SetValue(1);
    figure.GetFillFormat().FillPattern = 1;
    Recalc(figure);
    // At x = 800 the path runs through y = 400, so this point is far from the line yet inside the
    // figure's box. It would be hit if the box or a fill counted. The next point lies on the
    // diagonal and shows that the outline still works.
    EXPECT_EQ(figure.HitTest({800, 100}, 3), nullptr);
    EXPECT_EQ(figure.HitTest({500, 250}, 3), &figure);
}

TEST_F(GeometryFigureCaseTest, TextAndOutlineHitTestsOnTheirOwn)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 1000, .height = 500});
    AddRectangle(figure, {0, 0}, {1000, 500}, true);
    SetLaidOutText(figure, "Hi", {400, 200}, {600, 300});
    // The fill is switched on so that the outline test at (500, 250) has a fill to ignore.
    figure.GetFillFormat().FillPattern = 1;
    Recalc(figure);
    EXPECT_EQ(figure.HitTestTextBlock({500, 250}), &figure);
    EXPECT_EQ(figure.HitTestTextBlock({150, 250}), nullptr);
    EXPECT_EQ(figure.HitTestOutline({500, 0}), &figure);
    EXPECT_EQ(figure.HitTestOutline({500, 250}), nullptr); // fill does not count
    // Hiding the text takes effect at once: the point that hit before now misses without another
    // Recalc.
    figure.SetTextVisible(0);
    EXPECT_EQ(figure.HitTestTextBlock({500, 250}), nullptr);
}

TEST_F(GeometryFigureCaseTest, SnapTiesKeepTheEarlierRow)
{
    struct Case {
        const char* name;
        double firstX; // the vertical line of section 0
        double secondX;
        CDPoint point;
        bool snaps;
        CDPoint expected;
    };
    // The point at x = 10 is 10 away from both lines, and the first section wins whether it lies
    // left or right, so row order decides and not position. At x = 12 the distances are 12 and 8,
    // and the later row wins. A later row must therefore be strictly nearer to replace the earlier
    // one.
    const Case cases[] = {
        {"tie, first section left", 0, 20, {10, 50}, true, {0, 50}},
        {"tie, first section right", 20, 0, {10, 50}, true, {20, 50}},
        {"later row strictly nearer", 0, 20, {12, 50}, true, {20, 50}},
        {"far from the figure", 0, 20, {5000, 50}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        for (const double x : {c.firstX, c.secondX}) {
            CGeometrySection& section = AddSection(figure);
            AddRow(figure, section, RowKind::Start, {x, 0});
            AddRow(figure, section, RowKind::LineTo, {x, 100});
        }
        Recalc(figure);
        CDPoint out{-1, -1};
        EXPECT_EQ(figure.SnapToFigure(c.point, out) != 0, c.snaps);
        // Without a snap the output point is not checked, so callers should go by the return
        // value.
        if (c.snaps) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST_F(GeometryFigureCaseTest, BoundsCases)
{
    // Half the line width, in whole units, times this scale is added on each side. Width 3 halves
    // to 1 and moves each edge by one scale, and width 1 halves to 0 and leaves the box alone.
    const double scale = m_Context.GetDrawingScale();
    struct Case {
        const char* name;
        bool visible;
        const char* text;
        bool showText;
        int lineWidth;
        int shadow;
        BOOL exact;
        // The answer is 0 when no visible section or shown text contributes. The bounds are still
        // filled in then, with the figure's own box, here (10, 20) to (110, 70).
        int answer;
        CDPoint min;
        CDPoint max;
    };
    // The figure lies at (10, 20), 100 x 50; its path runs from local (10, 10) to (60, 30).
    const Case cases[] = {
        {"hidden sections, no text", false, "", true, 1, 0, FALSE, 0, {10, 20}, {110, 70}},
        {"hidden sections, hidden text", false, "Hi", false, 1, 0, FALSE, 0, {10, 20}, {110, 70}},
        {"exact flag takes rows only", true, "Hi", true, 21, 1, TRUE, 1, {20, 30}, {70, 50}},
        {"odd line width halves downward",
         true,
         "",
         true,
         3,
         0,
         FALSE,
         1,
         {20 - scale, 30 - scale},
         {70 + scale, 50 + scale}},
        {"line width 1 adds nothing", true, "", true, 1, 0, FALSE, 1, {20, 30}, {70, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure({.originX = 10, .originY = 20});
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, {10, 10});
        AddRow(figure, section, RowKind::LineTo, {60, 30});
        section.m_Visible.SetValue(c.visible ? 1 : 0);
        figure.SetLineWidth(c.lineWidth);
        // The arrow is set only in the exact case, where the call must leave the line end alone.
        // The other cases stay without one, so their expected boxes follow from the rows and the
        // line width.
        figure.SetEndArrow(c.exact ? 4 : 0);
        figure.GetFillFormat().ShadowPattern = c.shadow;
        figure.SetShowText(c.showText);
        // This text would lie at (10, 20) to (15, 25) in parent units, outside the path's box that
        // starts at (20, 30). Text counted by mistake in the exact case would therefore show in
        // min.
        SetLaidOutText(figure, c.text, {0, 0}, {5, 5});
        Recalc(figure);
        section.GetLineEnds().end.SetType(0); // so that a placement by the call would show
        CDPoint min;
        CDPoint max;
        EXPECT_EQ(figure.GetRotatedBounds(figure.GetParentTransform(), min, max, c.exact),
                  c.answer);
        ExpectNear(min, c.min, 1e-9);
        ExpectNear(max, c.max, 1e-9);
        if (c.exact) {
            EXPECT_EQ(section.GetLineEnds().end.GetType(), 0); // line ends are left where they were
        }
    }
}

TEST_F(GeometryFigureCaseTest, BoundsPlaceTheLineEndsOfOpenPaths)
{
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSection(figure);
    AddRow(figure, section, RowKind::Start, {100, 100});
    AddRow(figure, section, RowKind::LineTo, {300, 100});
    figure.SetBeginArrow(4);
    figure.SetEndArrow(13);
    Recalc(figure);
    ASSERT_NE(section.FindLineEnds(), nullptr);
    const LineEnd& begin = section.FindLineEnds()->begin;
    const LineEnd& end = section.FindLineEnds()->end;
    EXPECT_EQ(begin.GetType(), 4);
    EXPECT_EQ(end.GetType(), 13);
    ExpectNear(begin.GetTip(), {100, 100}, 1e-9);
    ExpectNear(end.GetTip(), {300, 100}, 1e-9);
    // The box starts inside out, so the first line end replaces both corners and the second can
    // only widen the result.
    CDPoint min{1e9, 1e9};
    CDPoint max{-1e9, -1e9};
    begin.GetLineEndBounds(min, max);
    end.GetLineEndBounds(min, max);
    // The figure's bounds may be larger than the line ends, so containment is checked and not
    // equality.
    EXPECT_LE(figure.GetBoundsMin().x, min.x);
    EXPECT_LE(figure.GetBoundsMin().y, min.y);
    EXPECT_GE(figure.GetBoundsMax().x, max.x);
    EXPECT_GE(figure.GetBoundsMax().y, max.y);
    EXPECT_LT(figure.GetBoundsMin().y, 100); // the arrowheads reach across the line
    // The begin line end is hit as the figure's outline; the path was cut back under it.
    EXPECT_EQ(section.m_FirstRow, 1);
    EXPECT_NE(section.m_BeginCut, -1);
}

TEST_F(GeometryFigureCaseTest, ReanchoringKeepsTheOutlineOnThePage)
{
    struct Case {
        bool flipX;
        bool flipY;
        double degrees;
    };
    const Case cases[] = {
        {false, false, 30}, {true, false, 30}, {false, true, -70}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY << c.degrees);
        CGeometryFigure& figure = AddGeometryFigure({.originX = 200,
                                                     .originY = 100,
                                                     .angleDegrees = c.degrees,
                                                     .flipX = c.flipX,
                                                     .flipY = c.flipY,
                                                     .pinX = 10,
                                                     .pinY = 5});
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, {30, 20});
        AddRow(figure, section, RowKind::LineTo, {80, 60});
        AddRow(figure, section, RowKind::LineTo, {50, 90});
        // The page positions are recorded before re-anchoring and compared by index afterwards, so
        // the rows must also keep their number and order.
        std::vector<CDPoint> before;
        for (const auto& row : section.m_Rows)
            before.push_back(figure.LocalToPage(row->GetEndPoint()));
        // The geometry's box in parent units with the angle set to 0.
        const double angle = figure.Angle.GetValue();
        // ReanchorToBox is given a box measured without rotation, so the angle is 0 only while
        // measuring. It is restored before the call because the recorded page positions belong to
        // the rotated figure.
        figure.Angle.SetValue(0);
        CDPoint min{1e9, 1e9};
        CDPoint max{-1e9, -1e9};
        for (const auto& row : section.m_Rows) {
            const CDPoint p = figure.LocalToParent(FigureTransform(), row->GetEndPoint());
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y)};
        }
        figure.Angle.SetValue(angle);
        figure.ReanchorToBox(min, max);
        for (std::size_t i = 0; i < before.size(); ++i)
            ExpectNear(figure.LocalToPage(section.m_Rows[i]->GetEndPoint()), before[i], 1e-9);
        // The local box now begins at the origin.
        double left = 1e9;
        double top = 1e9;
        for (const auto& row : section.m_Rows) {
            left = std::fmin(left, row->X.GetValue());
            top = std::fmin(top, row->Y.GetValue());
        }
        // The smallest local coordinates start at X = 30 and Y = 20, and both must end at 0
        // whichever way the figure is flipped.
        EXPECT_NEAR(left, 0, 1e-9);
        EXPECT_NEAR(top, 0, 1e-9);
    }
}

TEST_F(GeometryFigureCaseTest, InvalidTransforms)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width;
        double height;
        double originX;
        bool invalid;
    };
    // Only a width and height that are both 0 make the size invalid. A single 0 is allowed, as a
    // horizontal or vertical line has such a box. A NaN origin is invalid even when the size is
    // good.
    const Case cases[] = {
        {0, 0, 0, true}, {0, 5, 0, false}, {5, 0, 0, false}, {5, 5, nan, true}, {5, 5, 0, false}};
    for (const Case& c : cases) {
        CGeometryFigure& figure =
            AddGeometryFigure({.width = c.width, .height = c.height, .originX = c.originX});
        EXPECT_EQ(figure.HasInvalidTransform() != 0, c.invalid)
            << c.width << " " << c.height << " " << c.originX;
    }
}

TEST_F(GeometryFigureCaseTest, CloneOfEveryRowKindEqualsTheSourceAndSharesNothing)
{
    CGeometryFigure& source = AddGeometryFigure(
        {.width = 200, .height = 120, .originX = 40, .originY = 30, .angleDegrees = 15});
    CGeometrySection& paths = AddSection(source);
    AddRow(source, paths, RowKind::Start, {0, 0});
    AddRow(source, paths, RowKind::LineTo, {50, 0});
    AddRow(source, paths, RowKind::ArcTo, {100, 20}, {80, -5});
    AddRow(source, paths, RowKind::EllipseTo, {150, 80}, {140, 30, 2, 0.5});
    CGeometrySection& spline = AddSpline(source, {{10, 100}, {60, 60}, {120, 110}, {190, 70}});
    spline.m_Visible.SetValue(0);
    spline.m_Filled.SetValue(1);
    spline.m_Closed = 1;
    // The second row gets a formula in place of its plain 0, so the clone has to deal with a cell
    // that depends on the figure. With a height of 120 it gives 30.
    paths.GetRow(1)->Y.SetFormula("Height*0.25");
    source.SetLineWidth(7);
    source.GetFillFormat().FillPattern = 3;
    source.SetShowText(FALSE);
    source.GetTextBlock()->SetText("Hello");
    Recalc(source);
    // The snapshot is taken after Recalc and before cloning, and it serves twice: against the
    // fresh copy and against the copy after the source has changed.
    const GeometrySnapshot before = TakeSnapshot(source);

    std::unique_ptr<CFigure> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    auto* copy = dynamic_cast<CGeometryFigure*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(TakeSnapshot(*copy) == before) << Describe(TakeSnapshot(*copy), before);
    ExpectSharesNothing(source, *copy);

    // Changing the source leaves the copy as it was.
    source.GetGeometrySection(1)->GetRow(3)->X.SetDouble(999);
    source.Width.SetValue(321);
    source.GetTextBlock()->SetText("Changed");
    // The sections are deleted last, since the change to the spline's row above still needs them.
    // A copy that pointed into the source's rows would now be left without them.
    source.DeleteSections();
    EXPECT_TRUE(TakeSnapshot(*copy) == before) << Describe(TakeSnapshot(*copy), before);
}

} // namespace
