#pragma once

#include "geometry_fixtures.h"

#include <cmath>
#include <memory>

/// The stored pi of the curve code.
inline constexpr double kStoredPi = 3.1415926535;

/// A path row whose curve members a test may read and set.
class CCurveRow : public CPathRow {
public:
    using CPathRow::CPathRow;
    using CPathRow::m_AuxPoint;
    using CPathRow::m_Center;
    using CPathRow::m_CtrlAngle;
    using CPathRow::m_Points;
    using CPathRow::m_Radius;
    using CPathRow::m_Radius2;
    using CPathRow::m_RelCenter;
    using CPathRow::m_StartAngle;
    using CPathRow::m_Sweep;

    /// Sets the end point, control point and C, D as plain numbers.
    void SetCells(CDPoint end, CDPoint control, double c = 0, double d = 0)
    {
        X.SetDouble(end.x);
        Y.SetDouble(end.y);
        A.SetDouble(control.x);
        B.SetDouble(control.y);
        C.SetDouble(c);
        D.SetDouble(d);
    }
    void Update()
    {
        UpdateAuxCells();
        RecalcPoints();
    }
    CDPoint Control() const { return {A.GetValue(), B.GetValue()}; }
    bool CellsAreFinite() const
    {
        for (const CDoubleCell* cell : {&X, &Y, &A, &B, &C, &D}) {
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
    /// An EllipseTo row from the ellipse's point at t0 to its point at t1 through tm, fitted
    /// through its control point with C as the aspect; the cells scaled.
    CCurveRow& AddFitted(const Ellipse& e, double t0, double tm, double t1,
                         const Placement& placement = {.width = 100, .height = 100})
    {
        CCurveRow& row = AddCurve(e.At(t0), RowKind::EllipseTo, placement);
        row.SetCells(e.At(t1), e.At(tm), e.a / e.b, e.d);
        row.UpdateFactors();
        row.Update();
        return row;
    }
};
