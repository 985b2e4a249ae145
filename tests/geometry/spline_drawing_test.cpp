#include "geometry/spline_rows.h"
#include "geometry_figure_fixtures.h"
#include "golden_image.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// Splines drawn through their rows' DrawRow into a picture, compared with the golden pictures
/// tests/data/geometry/splines_zoom<z>.png (SCHEMOGRAPH_UPDATE_GOLDEN=1 writes them again).
class SplineDrawingTest : public GeometryFigureTest {
protected:
    void DrawSplines(double zoom, int width, int height)
    {
        CTestSurface picture(width, height, RGB(255, 255, 255));
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
        m_Context.SetDC(&picture.GetDC());

        CGeometryFigure& figure = AddGeometryFigure({.width = 260, .height = 180});
        // Automatic handles through five knots, as the spline tool places them.
        AddSpline(figure, {{10, 60}, {50, 10}, {100, 60}, {150, 20}, {190, 70}, {240, 30}});
        // A loop with handles set by hand, and a knot followed by a straight line.
        CGeometrySection& loop = AddSection(figure);
        AddRow(figure, loop, RowKind::Start, {20, 170});
        AddRow(figure, loop, RowKind::SplineStart, {20, 170}, {140, 60});
        AddRow(figure, loop, RowKind::SplineKnot, {100, 120}, {-20, 60, 220, 180});
        AddRow(figure, loop, RowKind::SplineKnot, {170, 150}, {150, 100, 190, 200});
        AddRow(figure, loop, RowKind::LineTo, {250, 170});
        // A piece whose control points coincide with its ends: a straight line.
        AddSpline(figure, {{200, 100}, {250, 140}});
        Recalc(figure);

        CGdiSurface& surface = *m_Context.GetSurface();
        CPen pen(PS_SOLID, 1, RGB(0, 0, 128));
        CPen* previous = surface.SelectPen(&pen);
        for (const auto& section : figure.GetSections())
            section->DrawPath();
        surface.SelectPen(previous);
        m_Context.SetDC(nullptr);
        golden::ExpectMatchesGolden(picture, "splines_zoom" +
                                                 std::to_string(static_cast<int>(zoom)) + ".png");
    }
};

TEST_F(SplineDrawingTest, SplinesAtZoomOneMatchTheGoldenPicture)
{
    DrawSplines(1, 110, 80);
}

TEST_F(SplineDrawingTest, SplinesAtZoomFourMatchTheGoldenPicture)
{
    DrawSplines(4, 420, 300);
}

TEST_F(SplineDrawingTest, AKnotDrawsBetweenItsCutsAndNothingBeforeItsPoints)
{
    CTestSurface picture(10, 10, RGB(255, 255, 255));
    m_Context.SetDC(&picture.GetDC());
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSpline(figure, {{0, 0}, {100, 0}});
    Recalc(figure);
    CGeometryRow& knot = *section.GetRow(2);
    struct Case {
        const char* name;
        int fromCut;
        int toCut;
        std::size_t lines; // LineTo calls
        bool moves;
    };
    const Case cases[] = {
        {"whole", -1, -1, 34, false},      {"from a cut", 5, -1, 28, true},
        {"to a cut", -1, 10, 11, false},   {"between cuts", 5, 10, 5, true},
        {"crossed cuts", 10, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture.GetDC().ClearCalls();
        knot.DrawRow({1, 1}, c.fromCut, {2, 2}, c.toCut);
        EXPECT_EQ(picture.GetDC().GetCallTexts({"LineTo"}).size(), c.lines);
        EXPECT_EQ(picture.GetDC().GetCallTexts({"MoveTo"}).size(), c.moves ? 1U : 0U);
    }
    // After RecomputeHandles the knot draws nothing until its points are rebuilt.
    knot.RecomputeHandles();
    picture.GetDC().ClearCalls();
    knot.DrawRow({}, -1, {}, -1);
    EXPECT_TRUE(picture.GetDC().GetCallTexts({"LineTo"}).empty());
    m_Context.SetDC(nullptr);
}

} // namespace
