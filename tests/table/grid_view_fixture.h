#pragma once

#include "core/formula_names.h"
#include "document/drawing.h"
#include "figure/figure_records.h"
#include "figure/figure_types.h"
#include "figures/connector_figure.h"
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

    /// A 200 x 100 ellipse as the ellipse tool draws it: a start on the left and two half
    /// ellipses through the bottom and the top, closed and filled.
    CGeometryFigure& AddEllipse()
    {
        CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 100});
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, {0, 50});
        AddRow(figure, section, RowKind::EllipseTo, {200, 50}, {100, 0, 2, 0});
        AddRow(figure, section, RowKind::EllipseTo, {0, 50}, {100, 100, 2, 0});
        section.m_Closed = 1;
        section.m_Filled.SetValue(1);
        return figure;
    }

    /// A text figure as the text tool makes it: a frame without line and fill around its
    /// text.
    CGeometryFigure& AddTextFigure(const std::string& text = "Note")
    {
        CGeometryFigure& figure = AddRectangle();
        figure.SetLineStyle(0);
        figure.SetFillPattern(0);
        figure.GetTextBlock()->SetPlainText(text, nullptr, nullptr);
        return figure;
    }

    /// A connector routed between two page points, (100, 100) to (400, 300).
    CConnectorFigure& AddConnector()
    {
        auto created = CConnectorFigure::CreateOrthogonal(&Root(), {100, 100});
        CConnectorFigure& connector = *created;
        Root().AddChild(std::move(created));
        connector.SetParentTransform(Root().GetChildTransform());
        connector.SetId(900);
        connector.SetTrackMode(-1);
        m_Context.BeginChange();
        connector.BeginX().SetValue(100);
        connector.BeginY().SetValue(100);
        connector.EndX().SetValue(400);
        connector.EndY().SetValue(300);
        for (CCell* cell :
             {static_cast<CCell*>(&connector.BeginX()), static_cast<CCell*>(&connector.BeginY()),
              static_cast<CCell*>(&connector.EndX()), static_cast<CCell*>(&connector.EndY())}) {
            m_Context.CellChanged(cell, &connector);
            connector.OnCellChanged(cell);
        }
        m_Context.EndChange();
        return connector;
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
