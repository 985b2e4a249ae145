#pragma once

#include "figure/figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"

#include <initializer_list>
#include <memory>

/// A row of the kind for the section (index `sectionIndex` of the figure), to stand at the
/// section's end: its point (local units) and further cells A, B, C, D as given, each scaled
/// cell's factor fitted to its value. Start, SplineStart and SplineKnot rows are of their own
/// classes, every other kind a path row.
inline std::unique_ptr<CGeometryRow> MakeGeometryRow(CFigure& figure, CGeometrySection& section,
                                                     int sectionIndex, int kind, CDPoint point,
                                                     std::initializer_list<double> cells = {})
{
    const int rowIndex = section.GetRowCount();
    std::unique_ptr<CGeometryRow> row;
    switch (kind) {
    case RowKind::Start: row = std::make_unique<CStartRow>(&figure, &section, sectionIndex); break;
    case RowKind::SplineStart:
        row = std::make_unique<CSplineStartRow>(&figure, rowIndex, &section, sectionIndex);
        break;
    case RowKind::SplineKnot:
        row = std::make_unique<CSplineKnotRow>(&figure, rowIndex, &section, sectionIndex);
        break;
    default:
        row = std::make_unique<CPathRow>(&figure, rowIndex, &section, sectionIndex, kind);
        break;
    }
    row->SetRowIndex(rowIndex);
    row->X.SetDouble(point.x);
    row->Y.SetDouble(point.y);
    int part = RowPart::A;
    for (const double value : cells) {
        if (CCell* cell = row->GetCell(part++))
            cell->SetValue(value);
    }
    row->UpdateFactors();
    return row;
}

/// Appends to the section a path through the points: a Start row at the first and rows of the
/// kind to the others, each made by MakeGeometryRow; `appended` is called with each row as it
/// stands in the section.
template <typename Appended>
void AppendPathRows(CFigure& figure, CGeometrySection& section, int sectionIndex,
                    std::initializer_list<CDPoint> points, int kind, Appended appended)
{
    for (const CDPoint point : points) {
        const int rowKind = section.GetRowCount() == 0 ? RowKind::Start : kind;
        appended(section.AppendRow(MakeGeometryRow(figure, section, sectionIndex, rowKind, point)));
    }
}
