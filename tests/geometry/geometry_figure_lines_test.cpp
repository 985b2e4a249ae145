/*
 * Checks the figure built from two points as a straight line, and the start of a new path in an
 * existing figure. The begin and end cells drive the line: width, angle and origin are formulas
 * over them, while the pin and the line's end row are fractions of width and height. After
 * changing a cell the tests call ForceRecalc on its dependants before reading them. One helper
 * switches the process-wide locale and puts it back when it goes out of scope.
 */
#include "figure_draw_fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

constexpr double kExactPi = 3.14159265358979323846;

/// Switches to a locale with a decimal comma where one is installed, and back at the end.
class CommaLocale {
public:
    // A null name asks for the current locale without changing it. The answer is copied into a
    // string because a later setlocale call may overwrite the buffer it points to.
    CommaLocale() : m_Previous(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
            // The same locale is spelled differently from system to system, hence the list.
            // Success alone is not enough, so the decimal point is looked at too.
            if (std::setlocale(LC_ALL, name) &&
                std::string(std::localeconv()->decimal_point) == ",")
                return;
        }
        // None of the names gave a comma, and a failed candidate may have been left active, so the
        // old locale is restored and the test runs under that.
        std::setlocale(LC_ALL, m_Previous.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_Previous.c_str()); }
    // A copy would restore the locale a second time, at the end of its own life.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::string m_Previous;
};

class StraightLineTest : public DrawnFigureTest {};

struct LineCase {
    const char* name;
    CDPoint begin;
    CDPoint end;
    bool flipX;
    double width;
    double angle;
    CDPoint origin;
};

TEST_F(StraightLineTest, TheLineFollowsItsEndPoints)
{
    // The slanted line spans 30 by 40, which gives width 50 and the middle (25, 40). Coinciding
    // ends give width 0 and angle 0, since atan2(0, 0) is 0; FlipX then adds pi to whatever angle
    // the ends give.
    const LineCase cases[] = {
        {"along x", {0, 0}, {100, 0}, false, 100, 0, {50, 0}},
        {"along y", {0, 0}, {0, 100}, false, 100, kExactPi / 2, {0, 50}},
        {"slanted", {10, 20}, {40, 60}, false, 50, std::atan2(40.0, 30.0), {25, 40}},
        {"coinciding", {30, 40}, {30, 40}, false, 0, 0, {30, 40}},
        {"coinciding, FlipX", {30, 40}, {30, 40}, true, 0, kExactPi, {30, 40}},
        {"along x, FlipX", {0, 0}, {100, 0}, true, 100, kExactPi, {50, 0}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeGeometryFigure line(&Root(), c.begin, c.end);
        if (c.flipX) {
            line.FlipX.SetValue(1);
            line.Angle.ForceRecalc(); // the Angle formula adds pi
        }
        EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), c.begin.x);
        EXPECT_DOUBLE_EQ(line.BeginY().GetValue(), c.begin.y);
        EXPECT_DOUBLE_EQ(line.EndX().GetValue(), c.end.x);
        EXPECT_DOUBLE_EQ(line.EndY().GetValue(), c.end.y);
        EXPECT_NEAR(line.Width.GetValue(), c.width, 1e-9);
        EXPECT_NEAR(line.Angle.GetValue(), c.angle, 1e-9);
        EXPECT_NEAR(line.OriginX.GetValue(), c.origin.x, 1e-9);
        EXPECT_NEAR(line.OriginY.GetValue(), c.origin.y, 1e-9);
        // A line has no height of its own: the cell holds a plain 1, and the line runs along the
        // middle of that strip. This is why the local y below is 0.5 in each case.
        EXPECT_DOUBLE_EQ(line.Height.GetValue(), 1.0);
        EXPECT_TRUE(line.Height.IsPlainValue());
        EXPECT_NEAR(line.LocPinX.GetValue(), c.width / 2, 1e-9);
        EXPECT_DOUBLE_EQ(line.LocPinY.GetValue(), 0.5);
        EXPECT_TRUE(line.LocPinX.IsScaled());
        EXPECT_TRUE(line.LocPinY.IsScaled());
        ExpectNear(line.GetNegLocPin(), {-c.width / 2, -0.5});

        ASSERT_EQ(line.GetGeometrySectionCount(), 1);
        const CGeometrySection& section = *line.GetGeometrySection(0);
        EXPECT_EQ(section.m_Visible.GetValue(), 1);
        EXPECT_EQ(section.m_Filled.GetValue(), 0);
        EXPECT_FALSE(section.IsClosed());
        ASSERT_EQ(section.GetRowCount(), 2);
        EXPECT_EQ(section.GetRow(0)->GetKind(), RowKind::Start);
        EXPECT_EQ(section.GetRow(1)->GetKind(), RowKind::LineTo);
        ExpectNear(section.GetRow(0)->GetEndPoint(), {0, 0.5});
        ExpectNear(section.GetRow(1)->GetEndPoint(), {c.width, 0.5});
        // The drawn line runs from the begin point to the end point on the page.
        if (!c.flipX && c.width > 0) {
            ASSERT_FALSE(section.GetRow(1)->GetPoints().empty());
            // Row points are in page coordinates, so this checks width, angle, origin and pin
            // together. Mirrored and zero-length lines are left out by the condition above.
            ExpectNear(section.GetRow(0)->GetPoints().front(), c.begin, 1e-6);
            ExpectNear(section.GetRow(1)->GetPoints().back(), c.end, 1e-6);
        }
    }
}

TEST_F(StraightLineTest, TheLineIsOneDimensionalUngluedTrackedAndLockedInHeight)
{
    CProbeGeometryFigure line(&Root(), {0, 0}, {100, 0});
    EXPECT_FALSE(line.Is2D());
    // A new line is glued to nothing: both connect kinds are 0, and neither the connected figures
    // nor the end cell references have a target.
    EXPECT_EQ(line.GetBeginConnectKind(), 0);
    EXPECT_EQ(line.GetEndConnectKind(), 0);
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_EQ(line.BeginXRef().GetTarget(), nullptr);
    EXPECT_EQ(line.EndYRef().GetTarget(), nullptr);
    EXPECT_TRUE(line.GetLockHeight());
    EXPECT_FALSE(line.GetAlignBox());
    EXPECT_EQ(line.GetTrackMode(), 9);
    EXPECT_EQ(line.GetDragIndex(), -1);
    EXPECT_EQ(line.GetCurSection(), -1);
    EXPECT_EQ(line.GetCurRow(), nullptr);
    EXPECT_TRUE(line.GetShowText());
    ASSERT_NE(line.GetTextBlock(), nullptr);
    EXPECT_EQ(line.GetTextBlock()->GetOwner(), &line);
    EXPECT_EQ(line.GetTextBlock()->GetCharRunCount(), 1u); // the drawing's default formats
    EXPECT_EQ(line.GetParent(), &Root());
    EXPECT_EQ(line.GetContext(), &m_Context);
}

TEST_F(StraightLineTest, FormulaTextsAreExactUnderAnyLocale)
{
    // The locale is switched before the line is made, so formulas written by the constructor are
    // covered as well as texts formatted later. A decimal comma in them would be a different
    // formula.
    CommaLocale locale;
    CProbeGeometryFigure line(&Root(), {0, 0}, {100, 0});
    EXPECT_EQ(line.Width.GetFormula(), "_HYP(EndX-BeginX;EndY-BeginY)");
    EXPECT_EQ(line.Angle.GetFormula(), "FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
    EXPECT_EQ(line.OriginX.GetFormula(), "(BeginX+EndX)/2");
    EXPECT_EQ(line.OriginY.GetFormula(), "(BeginY+EndY)/2");
    // A scaled cell shows its factor of width or height with six decimals after the given prefix:
    // 50 of 100 gives 0.500000.
    EXPECT_EQ(line.LocPinX.GetFormulaText("Width*"), "Width*0.500000");
    EXPECT_EQ(line.LocPinY.GetFormulaText("Height*"), "Height*0.500000");
    const CGeometrySection& section = *line.GetGeometrySection(0);
    EXPECT_EQ(section.GetRow(1)->X.GetFormulaText("Width*"), "Width*1.000000");
    EXPECT_EQ(section.GetRow(1)->Y.GetFormulaText("Height*"), "Height*0.500000");
}

TEST_F(StraightLineTest, MovingAnEndMovesTurnsAndStretchesTheLine)
{
    CProbeGeometryFigure line(&Root(), {0, 0}, {100, 0});
    // The end moves to (0, -60): the width becomes 60, the angle atan2(-60, 0), which is -pi/2,
    // and the middle lies at y = -30.
    line.EndX().SetValue(0);
    line.EndY().SetValue(-60);
    // The casts give the list one element type, as the cells are of different classes. Height is
    // not in it because it holds no formula.
    for (CCell* cell : {static_cast<CCell*>(&line.Width), static_cast<CCell*>(&line.Angle),
                        static_cast<CCell*>(&line.OriginX), static_cast<CCell*>(&line.OriginY)})
        cell->ForceRecalc();
    EXPECT_DOUBLE_EQ(line.Width.GetValue(), 60);
    EXPECT_NEAR(line.Angle.GetValue(), -kExactPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(line.OriginY.GetValue(), -30);
    EXPECT_DOUBLE_EQ(line.Height.GetValue(), 1.0);
}

TEST_F(StraightLineTest, StartPathAppendsAPathAndLeavesTheOthers)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 200, 300, 0, false, false, 0, 0});
    figure.AddRectangle(0, 0, 100, 50);
    figure.AddPath({{10, 10}, {90, 40}});
    figure.Refresh();
    // The snapshot reads the first two sections by index, so it covers the same rows before and
    // after the third is added.
    auto snapshot = [&figure] {
        std::vector<double> values;
        for (int s = 0; s < 2; ++s) {
            for (const auto& row : figure.GetGeometrySection(s)->m_Rows) {
                values.push_back(row->X.GetValue());
                values.push_back(row->Y.GetValue());
                for (const CDPoint& p : row->GetPoints()) {
                    values.push_back(p.x);
                    values.push_back(p.y);
                }
            }
        }
        return values;
    };
    const std::vector<double> before = snapshot();

    // The result is the index of the new section, behind the rectangle and the path.
    EXPECT_EQ(figure.StartPath({240, 330}), 2);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(figure.GetGeometrySectionCount(), 3);
    const CGeometrySection& added = *figure.GetGeometrySection(2);
    ASSERT_EQ(added.GetRowCount(), 1);
    CGeometryRow& start = *added.GetRow(0);
    EXPECT_EQ(start.GetKind(), RowKind::Start);
    EXPECT_EQ(start.GetSectionIndex(), 2);
    EXPECT_EQ(start.GetRowIndex(), 0);
    EXPECT_EQ(start.GetFigure(), &figure);
    // StartPath takes a page point and stores it relative to the figure: (240, 330) less the
    // origin (200, 300) is (40, 30). In a box of 100 by 50 that is 0.4 of the width and 0.6 of the
    // height.
    ExpectNear(start.GetEndPoint(), {40, 30});
    EXPECT_TRUE(start.X.IsScaled());
    EXPECT_TRUE(start.Y.IsScaled());
    EXPECT_EQ(start.X.GetFormulaText("Width*"), "Width*0.400000");
    EXPECT_EQ(start.Y.GetFormulaText("Height*"), "Height*0.600000");
    ASSERT_EQ(start.GetPoints().size(), 1u);
    ExpectNear(start.GetPoints().front(), {240, 330});
    // The new section and its Start row also become the figure's current ones.
    EXPECT_EQ(figure.GetCurSection(), 2);
    EXPECT_EQ(figure.GetCurRow(), &start);
}

} // namespace
