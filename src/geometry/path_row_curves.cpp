// The bodies of the path-row operations for circular arcs (ArcTo) and elliptical arcs
// (EllipseTo). Until the curve mathematics is in, an arc row has no cached points: it draws,
// hits and bounds nothing, and its control point is never hit.

#include "geometry/path_row.h"

// FIXME: the circular arc's points, drawing, hit test, nearest point, bounds, control-point
// hit and curve update wait for the arc mathematics.
void CPathRow::ArcDrawRow(CDPoint /*from*/, int /*fromCut*/, CDPoint /*to*/, int /*toCut*/) {}

BOOL CPathRow::ArcHitTestRow(std::vector<POINT>* /*points*/, CDPoint /*pagePoint*/)
{
    return FALSE;
}

BOOL CPathRow::ArcGetNearestPoint(CDPoint pagePoint, CDPoint& out)
{
    out = pagePoint;
    return TRUE;
}

void CPathRow::ArcExtendBounds(const FigureTransform& /*transform*/, CDPoint& /*min*/,
                               CDPoint& /*max*/, BOOL /*exact*/)
{
}

void CPathRow::ArcUpdateAuxCells() {}

void CPathRow::ArcRecalcPoints()
{
    m_Points.clear();
}

BOOL CPathRow::ArcHitControlPoint(CDPoint /*local*/, HandleHit& /*hit*/, double /*h*/,
                                  BOOL /*take*/)
{
    return FALSE;
}

// FIXME: the elliptical arc's points, drawing, bounds, axis-handle hit and ellipse fitting
// wait for the ellipse mathematics.
void CPathRow::EllipseDrawRow(CDPoint /*from*/, int /*fromCut*/, CDPoint /*to*/, int /*toCut*/) {}

void CPathRow::EllipseExtendBounds(const FigureTransform& /*transform*/, CDPoint& /*min*/,
                                   CDPoint& /*max*/, BOOL /*exact*/)
{
}

void CPathRow::EllipseUpdateAuxCells() {}

void CPathRow::EllipseRecalcPoints()
{
    m_Points.clear();
}

BOOL CPathRow::EllipseHitControlPoint(CDPoint /*local*/, HandleHit& /*hit*/, double /*h*/,
                                      BOOL /*take*/)
{
    return FALSE;
}
