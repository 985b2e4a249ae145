#pragma once

#include "core/formula_names.h"
#include "document/drawing.h"
#include "figure/figure_records.h"
#include "figure/figure_types.h"
#include "geometry/geometry_figure_fixtures.h"
#include "platform/controls/edit.h"
#include "platform/framework/wnd.h"
#include "table/grid_view.h"
#include "text/text_block.h"
#include "text/text_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A page with geometry figures shown in a shape table, whose formula edit box is a real
/// edit box.
class GridViewTest : public GeometryFigureTest {
protected:
    GridViewTest()
    {
        EXPECT_TRUE(m_Parent.CreateEx(0, RECT{0, 0, 400, 100}, nullptr, 0));
        EXPECT_TRUE(m_Box.Create(WS_VISIBLE | ES_AUTOHSCROLL, RECT{0, 0, 300, 20}, &m_Parent, 1));
        m_View.AttachDocument(&m_Document);
        m_View.SetFormulaEdit(&m_Box);
        m_View.SetShowFormulas(FALSE);
        Drawing().SetUnits(kUnitMillimeters);
    }

    /// A 200 x 100 rectangle: one closed geometry section of five rows.
    CGeometryFigure& AddRectangle()
    {
        CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 100});
        Polygon(figure, {{0, 0}, {200, 0}, {200, 100}, {0, 100}});
        return figure;
    }

    /// A figure whose first geometry section has an EllipseTo as its third row.
    CGeometryFigure& AddCurvedFigure()
    {
        CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 100});
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, {0, 0});
        AddRow(figure, section, RowKind::LineTo, {200, 0});
        AddRow(figure, section, RowKind::EllipseTo, {200, 100}, {100, 50, 2, 0.5});
        return figure;
    }

    /// A 1-D line between two points.
    CGeometryFigure& AddLine()
    {
        CGeometryFigure& figure = AddGeometryFigure({.width = 100, .height = 0});
        Polyline(figure, {{0, 0}, {100, 0}});
        figure.Set2DFlag(FALSE);
        return figure;
    }

    std::vector<DWORD> Kinds() const
    {
        std::vector<DWORD> kinds;
        for (std::size_t i = 0; i < m_View.GetSectionCount(); ++i)
            kinds.push_back(m_View.GetSection(static_cast<int>(i))->GetKind());
        return kinds;
    }

    int IndexOf(DWORD kind, int nth = 0) const
    {
        for (std::size_t i = 0; i < m_View.GetSectionCount(); ++i) {
            if (m_View.GetSection(static_cast<int>(i))->GetKind() == kind && nth-- == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    CShapeSheetSection& Section(DWORD kind, int nth = 0) const
    {
        const int index = IndexOf(kind, nth);
        EXPECT_GE(index, 0) << "no section of kind " << kind;
        return *m_View.GetSection(index);
    }

    /// Makes the section of the kind current and selects the entry.
    void Select(DWORD kind, int row, int column, int nth = 0)
    {
        m_View.SetCurrentSection(IndexOf(kind, nth));
        m_View.SelectEntry(column, row);
    }

    /// Selects the entry and commits the text as the edit box's Enter does.
    BOOL Commit(DWORD kind, int row, int column, const std::string& text)
    {
        Select(kind, row, column);
        return m_View.CommitCellText(text);
    }

    CWnd m_Parent;
    CEdit m_Box;
    CGridView m_View;
};
