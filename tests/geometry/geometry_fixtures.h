#pragma once

#include "figure/figure_fixtures.h"
#include "geometry/geometry_row_builder.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"

#include <initializer_list>
#include <memory>
#include <vector>

/// A box that owns geometry sections, the way a geometry figure does, so that rows can be
/// tested on a real figure.
class CSectionBoxFigure : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    int GetGeometrySectionCount() override { return static_cast<int>(m_Sections.size()); }
    CGeometrySection* GetGeometrySection(int index) override
    {
        if (index < 0 || index >= GetGeometrySectionCount())
            return nullptr;
        return m_Sections[static_cast<std::size_t>(index)].get();
    }
    int AppendGeometrySection(std::unique_ptr<CGeometrySection> section) override
    {
        m_Sections.push_back(std::move(section));
        return GetGeometrySectionCount() - 1;
    }
    void GetGeometrySections(std::vector<CGeometrySection*>& sections) override
    {
        for (const auto& section : m_Sections)
            sections.push_back(section.get());
    }

    /// A new section: a Start row at the first point and rows of the kind to the others (local
    /// units), each cell scaled by Width or Height with the factor of its value, the points
    /// recalculated.
    CGeometrySection& AddPath(std::initializer_list<CDPoint> points, int kind = RowKind::LineTo)
    {
        const int index = GetGeometrySectionCount();
        auto section = std::make_unique<CGeometrySection>(this);
        CGeometrySection& added = *section;
        m_Sections.push_back(std::move(section));
        AppendPathRows(*this, added, index, points, kind, [](CGeometryRow&) {});
        Recalc(added);
        added.m_FirstRow = 0;
        added.m_LastRow = added.GetLastIndex();
        return added;
    }

    static void Recalc(CGeometrySection& section)
    {
        for (const auto& row : section.m_Rows) {
            row->UpdateAuxCells();
            row->RecalcPoints();
        }
    }

    std::vector<std::unique_ptr<CGeometrySection>> m_Sections;
};

/// A path row whose cached points and curve members a test may set.
class CTestPathRow : public CPathRow {
public:
    using CPathRow::CPathRow;
    using CPathRow::m_Points;

    // The members of the row's curve, which the row keeps apart.
    CDPoint& m_RelCenter = Arc().relCenter;
    double& m_Sweep = Arc().sweep;
};

/// A page with a figure that owns geometry sections, 100 x 50 at page (0, 0) unless placed
/// otherwise.
class GeometryTest : public FigureTreeTest {
protected:
    CSectionBoxFigure& AddFigure(const Placement& placement = {})
    {
        auto figure = std::make_unique<CSectionBoxFigure>(&Root(), CDPoint());
        CSectionBoxFigure& added = *figure;
        Root().AddChild(std::move(figure));
        Place(added, placement);
        added.SetTrackMode(-1);
        return added;
    }
};
