#pragma once

#include "figure/figure_fixtures.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row_builder.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "text/text_block.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

/// A geometry figure whose sections a test builds and whose steps a test may follow.
class CProbeGeometryFigure : public CGeometryFigure {
public:
    using CGeometryFigure::CGeometryFigure;
    using CGeometryFigure::m_Sections;
    using CGeometryFigure::m_TextBlock;

    /// Replaces every section by nothing, leaving the figure's cells and handles alone.
    void ClearSections()
    {
        for (auto& section : m_Sections)
            section->m_Rows.clear();
        m_Sections.clear();
        m_CurRow = nullptr;
        m_CurSection = -1;
    }

    /// A new section: a Start row at the first point and rows of the kind to the others (local
    /// units), each cell a scaled cell of Width or Height keeping its value, the points
    /// recalculated.
    CGeometrySection& AddPath(std::initializer_list<CDPoint> points, int kind = RowKind::LineTo)
    {
        const int index = GetGeometrySectionCount();
        auto section = std::make_unique<CGeometrySection>(this);
        CGeometrySection& added = *section;
        m_Sections.push_back(std::move(section));
        AppendPathRows(*this, added, index, points, kind, [](CGeometryRow& row) {
            row.UpdateAuxCells();
            row.RecalcPoints();
        });
        return added;
    }

    /// A closed rectangle path over the local box (x0, y0)-(x1, y1).
    CGeometrySection& AddRectangle(double x0, double y0, double x1, double y1, bool filled = true)
    {
        CGeometrySection& section = AddPath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
        section.m_Filled.SetValue(filled ? 1 : 0);
        return section;
    }

    void AppendRowAt(CGeometrySection& section, std::unique_ptr<CGeometryRow> row, CDPoint point)
    {
        row->X.SetDouble(point.x);
        row->Y.SetDouble(point.y);
        row->UpdateFactors();
        row->SetRowIndex(section.GetRowCount());
        CGeometryRow& added = section.AppendRow(std::move(row));
        added.UpdateAuxCells();
        added.RecalcPoints();
    }

    /// Recalculates the rows and the bounds, as the end of a change does.
    void Refresh()
    {
        RederiveRows();
        RecalcGeometry();
        UpdateBounds();
    }

    // Steps a test may follow.
    void FitToContents() override
    {
        if (m_Log)
            m_Log->push_back("fit");
        if (!m_SkipFit)
            CGeometryFigure::FitToContents();
    }
    void Invalidate() override
    {
        if (m_Log)
            m_Log->push_back(m_TextBlock->GetChangeFlags() != 0 ? "text flush" : "invalidate");
        CGeometryFigure::Invalidate();
    }
    void ResetHandleRecords() override
    {
        if (m_Log)
            m_Log->push_back("base: handles");
        CGeometryFigure::ResetHandleRecords();
    }

    std::vector<std::string>* m_Log = nullptr;
    bool m_SkipFit = false;
};

/// A path row that notes the row operations of the change processing.
class CLoggingRow : public CPathRow {
public:
    CLoggingRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex,
                std::vector<std::string>* log)
        : CPathRow(figure, rowIndex, section, sectionIndex, RowKind::LineTo), m_Log(log)
    {
    }

    void ReclassifyArc() override { Note("re-derive from cells"); }
    void UpdateAuxCells() override
    {
        Note("rederive rows");
        CPathRow::UpdateAuxCells();
    }
    void WriteDefaultFormulas() override
    {
        Note(GetSection() && GetSection()->m_Closed ? "defaults (closed)" : "defaults (open)");
        CPathRow::WriteDefaultFormulas();
    }

private:
    void Note(const std::string& text)
    {
        if (m_Log && m_Armed)
            m_Log->push_back(text);
    }

public:
    std::vector<std::string>* m_Log;
    bool m_Armed = false;
};

/// A page with geometry figures drawn through its context.
class DrawnFigureTest : public FigureTreeTest {
protected:
    /// A figure with no sections, placed by the placement in the root group.
    CProbeGeometryFigure& AddGeometry(const Placement& placement = {})
    {
        auto figure = std::make_unique<CProbeGeometryFigure>(&Root(), CDPoint());
        CProbeGeometryFigure& added = *figure;
        Root().AddChild(std::move(figure));
        added.ClearSections();
        Place(added, placement);
        added.SetParentTransform(Root().GetChildTransform());
        added.SetTrackMode(-1);
        added.ClearStateFlags(~DWORD{0});
        return added;
    }
};
