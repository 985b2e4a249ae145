/*
 * Draws seven arcs and ellipses side by side on one sheet, once at zoom 1 and once at zoom 4, and
 * compares each sheet with its stored image. Every curve starts as pixel sizes in a table, is
 * converted to document units, becomes a curve row in a figure of its own and is drawn by its
 * section. The drawing goes through the shared m_Context, which needs its zoom, scale and DC set
 * beforehand.
 */
#include "curve_fixtures.h"
#include "golden_image.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int kCell = 100; // pixels

/// One drawn curve: an arc through three points given in pixels about the cell's middle, or
/// an ellipse of semi-axes a, b (pixels) at an axis angle from parameter t0 through tm to t1.
struct GoldenCurve {
    int kind;
    CDPoint p0;
    CDPoint control;
    CDPoint p1;
    Ellipse ellipse;
    double t0;
    double tm;
    double t1;
};

class CurveGoldenTest : public CurveTest {
protected:
    // Puts the figure's origin in the middle of its cell: column 2 gives 2 * 100 + 50 = 250 pixels
    // across, divided by perUnit.
    void Draw(const GoldenCurve& curve, int column, double perUnit)
    {
        const auto units = [perUnit](CDPoint p) { return CDPoint(p.x / perUnit, p.y / perUnit); };
        CSectionBoxFigure& figure = AddFigure({.width = kCell / perUnit,
                                               .height = kCell / perUnit,
                                               .originX = (column * kCell + kCell / 2) / perUnit,
                                               .originY = (kCell / 2) / perUnit});
        if (curve.kind == RowKind::ArcTo) {
            CCurveRow& row = AddCurve(figure, units(curve.p0), RowKind::ArcTo);
            row.SetCells(units(curve.p1), units(curve.control));
            row.Update();
        } else {
            // Only the semi-axes are lengths that need converting. The angle and the aspect, 42 /
            // 20 = 2.1, are the same in either unit, and the centres in the table are zero.
            Ellipse e = curve.ellipse;
            e.a /= perUnit;
            e.b /= perUnit;
            CCurveRow& row = AddCurve(figure, e.At(curve.t0), RowKind::EllipseTo);
            row.SetCells(e.At(curve.t1), e.At(curve.tm), e.a / e.b, e.d);
            row.Update();
        }
        figure.GetGeometrySection(0)->DrawPath();
    }
};

TEST_F(CurveGoldenTest, ArcsAndEllipsesMatchTheirGoldenImages)
{
    const double degrees30 = kStoredPi / 6;
    // The second arc makes a three-quarter turn, the third is shallow with a radius of 92.5
    // pixels, and the last ellipse runs backwards from 5.8 to 0.3.
    const GoldenCurve curves[] = {
        {RowKind::ArcTo, {-40, 0}, {0, -40}, {40, 0}, {}, 0, 0, 0},
        {RowKind::ArcTo, {0, 40}, {40, 0}, {-40, 0}, {}, 0, 0, 0},
        {RowKind::ArcTo, {-30, 20}, {0, 25}, {30, 20}, {}, 0, 0, 0},
        {RowKind::EllipseTo, {}, {}, {}, {{0, 0}, 42, 20, 0}, 0.3, 3.0, 5.8},
        {RowKind::EllipseTo, {}, {}, {}, {{0, 0}, 42, 20, kStoredPi / 2}, 0.3, 3.0, 5.8},
        {RowKind::EllipseTo, {}, {}, {}, {{0, 0}, 42, 20, degrees30}, 0.3, 3.0, 5.8},
        {RowKind::EllipseTo, {}, {}, {}, {{0, 0}, 38, 14, degrees30}, 5.8, 3.0, 0.3},
    };
    constexpr int columns = static_cast<int>(std::size(curves));
    // The curves are laid out in pixels at zoom 1; zoom 4 draws the same document four times
    // larger.
    const double perUnit = m_Context.GetDocToDeviceX();
    for (const int zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        CTestSurface sheet(columns * kCell * zoom, kCell * zoom, RGB(255, 255, 255));
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
        m_Context.SetDC(&sheet.GetDC());
        CGdiSurface& surface = *m_Context.GetSurface();
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* previous = surface.SelectPen(&pen);
        for (int i = 0; i < columns; ++i)
            Draw(curves[i], i, perUnit);
        // The pen and the sheet live for one pass only, so the old pen is selected again and the
        // DC detached before they go.
        surface.SelectPen(previous);
        m_Context.SetDC(nullptr);
        golden::ExpectMatchesGolden(sheet, "curves_zoom" + std::to_string(zoom) + ".png");
    }
}

} // namespace
