#pragma once

#include "geometry/figure/geometry_figure.h"
#include "geometry_fixtures.h"

#include <cmath>
#include <memory>

/// The stored pi of the curve code.
inline constexpr double kStoredPi = 3.1415926535;

/// A path row whose curve members a test may read and set.
class CCurveRow : public CPathRow {
public:
    using CPathRow::CPathRow;
    using CPathRow::m_Points;

    // The members of the row's curve, which the row keeps apart.
    CDPoint& m_AuxPoint = Arc().auxPoint;
    CDPoint& m_Center = Arc().center;
    double& m_CtrlAngle = Arc().ctrlAngle;
    double& m_Radius = Arc().radius;
    double& m_Radius2 = Arc().radius2;
    CDPoint& m_RelCenter = Arc().relCenter;
    double& m_StartAngle = Arc().startAngle;
    double& m_Sweep = Arc().sweep;

    /// Sets the end point, control point and C, D as plain numbers.
    void SetCells(CDPoint end, CDPoint control, double c = 0, double d = 0)
    {
        X.SetDouble(end.x);
        Y.SetDouble(end.y);
        A.SetDouble(control.x);
        B.SetDouble(control.y);
        C().SetDouble(c);
        D().SetDouble(d);
    }
    void Update()
    {
        UpdateAuxCells();
        RecalcPoints();
    }
    CDPoint Control() const { return {A.GetValue(), B.GetValue()}; }
    bool CellsAreFinite() const
    {
        for (const CDoubleCell* cell : {&X, &Y, &A, &B, &C(), &D()}) {
            if (!std::isfinite(cell->GetValue()))
                return false;
        }
        return true;
    }
};

/// A known ellipse: centre, semi-axis a along the axis angle d, b across it.
struct Ellipse {
    CDPoint centre;
    double a;
    double b;
    double d;

    CDPoint At(double t) const
    {
        const double x = a * std::cos(t);
        const double y = b * std::sin(t);
        return {centre.x + x * std::cos(d) - y * std::sin(d),
                centre.y + x * std::sin(d) + y * std::cos(d)};
    }
};

/// Figures of one section: a Start row at p0 and one curve row of the kind.
class CurveTest : public GeometryTest {
protected:
    CCurveRow& AddCurve(CSectionBoxFigure& figure, CDPoint p0, int kind)
    {
        CGeometrySection& section = figure.AddPath({p0});
        const int index = figure.GetGeometrySectionCount() - 1;
        auto row = std::make_unique<CCurveRow>(&figure, 1, &section, index, kind);
        CCurveRow& added = *row;
        section.AppendRow(std::move(row));
        section.m_LastRow = 1;
        return added;
    }
    /// A figure 100 x 100 at the page origin with one curve row.
    CCurveRow& AddCurve(CDPoint p0, int kind,
                        const Placement& placement = {.width = 100, .height = 100})
    {
        return AddCurve(AddFigure(placement), p0, kind);
    }
    /// A geometry figure on the page, placed, whose first section's Start row is at p0 (local
    /// units), with one curve row of the kind after it.
    CCurveRow& AddGeometryCurve(CDPoint p0, int kind,
                                const Placement& placement = {.width = 100, .height = 100})
    {
        auto owned = std::make_unique<CGeometryFigure>(&Root(), CDPoint());
        CGeometryFigure& figure = *owned;
        Root().AddChild(std::move(owned));
        Place(figure, placement);
        figure.SetTrackMode(-1);
        CGeometrySection& section = *figure.GetGeometrySection(0);
        CGeometryRow& start = *section.GetRow(0);
        start.X.SetDouble(p0.x);
        start.Y.SetDouble(p0.y);
        start.UpdateFactors();
        start.RecalcPoints();
        auto row = std::make_unique<CCurveRow>(&figure, 1, &section, 0, kind);
        CCurveRow& added = *row;
        section.AppendRow(std::move(row));
        section.m_LastRow = 1;
        return added;
    }
    /// An EllipseTo row from the ellipse's point at t0 to its point at t1 through tm, fitted
    /// through its control point with C as the aspect; the cells scaled.
    CCurveRow& AddFitted(const Ellipse& e, double t0, double tm, double t1,
                         const Placement& placement = {.width = 100, .height = 100},
                         bool geometryFigure = false)
    {
        CCurveRow& row = geometryFigure ? AddGeometryCurve(e.At(t0), RowKind::EllipseTo, placement)
                                        : AddCurve(e.At(t0), RowKind::EllipseTo, placement);
        row.SetCells(e.At(t1), e.At(tm), e.a / e.b, e.d);
        row.UpdateFactors();
        row.Update();
        return row;
    }
};
