#pragma once

#include "figure/figure_fixtures.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"

#include <initializer_list>
#include <memory>

/// A page with geometry figures built row by row.
class GeometryFigureTest : public FigureTreeTest {
protected:
    /// A geometry figure on the page root without sections, placed with plain cells.
    CGeometryFigure& AddGeometryFigure(const Placement& placement = {})
    {
        auto figure = std::make_unique<CGeometryFigure>(&Root(), CDPoint());
        CGeometryFigure& added = *figure;
        Root().AddChild(std::move(figure));
        added.DeleteSections();
        Place(added, placement);
        added.SetTrackMode(-1);
        return added;
    }

    static CGeometrySection& AddSection(CGeometryFigure& figure)
    {
        auto section = std::make_unique<CGeometrySection>(&figure);
        CGeometrySection& added = *section;
        figure.AppendGeometrySection(std::move(section));
        return added;
    }

    /// Appends a row of the kind at the local point with the further cells A, B, C, D given,
    /// every scaled cell's factor fitted to its value.
    static CGeometryRow& AddRow(CGeometryFigure& figure, CGeometrySection& section, int kind,
                                CDPoint point, std::initializer_list<double> cells = {})
    {
        const int sectionIndex = SectionIndexOf(figure, section);
        const int rowIndex = section.GetRowCount();
        std::unique_ptr<CGeometryRow> row;
        switch (kind) {
        case RowKind::Start:
            row = std::make_unique<CStartRow>(&figure, &section, sectionIndex);
            break;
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
        return section.AppendRow(std::move(row));
    }

    /// A spline section: a Start row, a SplineStart and a knot for each further point, with
    /// the handles placed automatically as the spline tool places them.
    static CGeometrySection& AddSpline(CGeometryFigure& figure,
                                       std::initializer_list<CDPoint> points)
    {
        CGeometrySection& section = AddSection(figure);
        auto point = points.begin();
        AddRow(figure, section, RowKind::Start, *point);
        AddRow(figure, section, RowKind::SplineStart, *point, {point->x, point->y});
        for (++point; point != points.end(); ++point)
            AddRow(figure, section, RowKind::SplineKnot, *point,
                   {point->x, point->y, point->x, point->y});
        for (int i = 2; i < section.GetRowCount(); ++i)
            section.GetRow(i)->RecomputeHandles();
        section.GetRow(1)->RecomputeHandles();
        return section;
    }

    /// Every row's curve values and points, then the figure's bounds.
    static void Recalc(CGeometryFigure& figure)
    {
        for (const auto& section : figure.GetSections()) {
            for (const auto& row : section->m_Rows) {
                row->UpdateAuxCells();
                row->RecalcPoints();
            }
            section->m_FirstRow = 0;
            section->m_LastRow = section->GetLastIndex();
        }
        figure.UpdateBounds();
    }

    static int SectionIndexOf(CGeometryFigure& figure, const CGeometrySection& section)
    {
        for (int i = 0; i < figure.GetGeometrySectionCount(); ++i) {
            if (figure.GetGeometrySection(i) == &section)
                return i;
        }
        return -1;
    }
};
