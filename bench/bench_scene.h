#pragma once

// What the drawing view's benchmarks share: the size of the view and a filled rectangle made
// the way the tools make one, its rows and cached points ready.

#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"

#include <memory>

namespace bench_scene {

constexpr int kClientWidth = 1600;
constexpr int kClientHeight = 1000;
constexpr double kUnitsPerPixel = 2.5; // 0.4 pixels per unit at 100 %
constexpr double kFigureWidth = 40;
constexpr double kFigureHeight = 30;

/// A geometry figure of the given size at the page point, pinned at its corner, with an empty
/// first section for the caller's rows.
inline CGeometryFigure& AddEmptyFigure(CGroupFigure& root, CDPoint at,
                                       double width = kFigureWidth, double height = kFigureHeight)
{
    auto created = std::make_unique<CGeometryFigure>(&root, at);
    CGeometryFigure& figure = *created;
    root.AddChild(std::move(created));
    figure.Width.SetValue(width);
    figure.Height.SetValue(height);
    figure.LocPinX.ClearFormula();
    figure.LocPinY.ClearFormula();
    figure.LocPinX.SetValue(0);
    figure.LocPinY.SetValue(0);
    figure.UpdateNegLocPin();
    figure.SetParentTransform(root.GetChildTransform());
    figure.SetTrackMode(-1);
    figure.ClearChangeFlags(~DWORD{0});

    CGeometrySection& section = *figure.GetGeometrySection(0);
    section.m_Rows.clear();
    figure.SetCurRow(nullptr);
    return figure;
}

/// Brings the rows' factors, the geometry, the bounds and the display rectangle up to date.
inline void FinishFigure(CGeometryFigure& figure)
{
    for (const auto& each : figure.GetGeometrySection(0)->m_Rows) {
        each->UpdateFactors();
        each->UpdateAuxCells();
    }
    figure.RecalcGeometry();
    figure.UpdateBounds();
    figure.GetDisplayRect();
}

/// A rectangle path filled with a solid colour, placed at the page point.
inline CGeometryFigure& AddRectangle(CGroupFigure& root, CDPoint at)
{
    CGeometryFigure& figure = AddEmptyFigure(root, at);
    CGeometrySection& section = *figure.GetGeometrySection(0);
    auto start = std::make_unique<CStartRow>(&figure, &section, 0);
    start->X.SetDouble(0);
    start->Y.SetDouble(0);
    section.AppendRow(std::move(start));
    for (const CDPoint corner : {CDPoint(kFigureWidth, 0), CDPoint(kFigureWidth, kFigureHeight),
                                 CDPoint(0, kFigureHeight), CDPoint(0, 0)}) {
        auto row = std::make_unique<CPathRow>(&figure, section.GetRowCount(), &section, 0,
                                              RowKind::LineTo);
        row->X.SetDouble(corner.x);
        row->Y.SetDouble(corner.y);
        section.AppendRow(std::move(row));
    }
    section.m_Filled.SetValue(1);
    figure.SetFillPattern(1);
    figure.SetFillForegnd(2);
    FinishFigure(figure);
    return figure;
}

} // namespace bench_scene
