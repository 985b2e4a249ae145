#pragma once

#include "figure/figure_fixtures.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row_builder.h"
#include "geometry/geometry_section.h"

#include <initializer_list>
#include <memory>
#include <vector>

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
        return section.AppendRow(
            MakeGeometryRow(figure, section, SectionIndexOf(figure, section), kind, point, cells));
    }

    /// An open path through the points: a Start row, then LineTo rows.
    static CGeometrySection& Polyline(CGeometryFigure& figure,
                                      std::initializer_list<CDPoint> points)
    {
        CGeometrySection& section = AddSection(figure);
        for (const CDPoint point : points)
            AddRow(figure, section, section.GetRowCount() == 0 ? RowKind::Start : RowKind::LineTo,
                   point);
        return section;
    }

    /// A closed, filled path through the points: the closing row follows the first point by
    /// formula.
    static CGeometrySection& Polygon(CGeometryFigure& figure, std::initializer_list<CDPoint> points)
    {
        CGeometrySection& section = Polyline(figure, points);
        CGeometryRow& closing = AddRow(figure, section, RowKind::LineTo, *points.begin());
        figure.WriteClosingFormulas(SectionIndexOf(figure, section), closing);
        section.m_Closed = 1;
        section.m_Filled.SetValue(1);
        return section;
    }

    /// Lets the figure fit its box (when asked) and work off its change bits as a finished
    /// edit does.
    void Settle(CGeometryFigure& figure, bool fit = true)
    {
        m_Context.BeginChange();
        figure.AddChangeFlags(ChangeBit::Rows | ChangeBit::Geometry |
                              (fit ? ChangeBit::FitToContents : 0));
        m_Context.AddChangedFigure(&figure);
        m_Context.EndChange();
    }

    /// Runs the edit inside one undo step and one change, as the view and the commands do;
    /// answers whether the step was kept.
    template <class Edit>
    BOOL Step(Edit edit)
    {
        m_Document.BeginEdit();
        m_Context.BeginChange();
        edit();
        m_Context.EndChange();
        return m_Document.EndEdit();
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

/// A page with one geometry figure, 200 x 100 with its pin at the local origin at page
/// (300, 200), made at its first use without sections.
class PlacedGeometryTest : public GeometryFigureTest {
protected:
    CGeometryFigure& Figure()
    {
        if (!m_Figure) {
            m_Figure =
                &AddGeometryFigure({.width = 200, .height = 100, .originX = 300, .originY = 200});
            m_Figure->SetParentTransform(Root().GetChildTransform());
        }
        return *m_Figure;
    }

    /// The page points of the section's rows.
    std::vector<CDPoint> PagePoints(int section)
    {
        std::vector<CDPoint> points;
        for (const auto& row : Figure().GetGeometrySection(section)->m_Rows)
            points.push_back(Figure().LocalToPage(row->GetEndPoint()));
        return points;
    }

    /// The kinds of the section's rows.
    std::vector<int> Kinds(int section)
    {
        std::vector<int> kinds;
        for (const auto& row : Figure().GetGeometrySection(section)->m_Rows)
            kinds.push_back(row->GetKind());
        return kinds;
    }

    CDPoint Page(CDPoint local) { return Figure().LocalToPage(local); }

    using GeometryFigureTest::Settle;
    /// The box fitted to the geometry at once, as it is outside an edit.
    void Settle()
    {
        m_Context.BeginChange();
        Figure().FitToContents();
        m_Context.EndChange();
        Recalc(Figure());
    }

    CGeometryFigure* m_Figure = nullptr;
};
