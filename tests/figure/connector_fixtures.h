#pragma once

#include "document/drawing.h"
#include "figure_fixtures.h"
#include "figures/connector_figure.h"
#include "geometry/geometry_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A page with boxes and routed connectors, and the change batches and undo steps that edits
/// run in.
class ConnectorTest : public FigureTreeTest {
protected:
    /// A box centred on the page point, its pin at its centre.
    CBoxFigure& Box(CDPoint centre, double width = 100, double height = 50)
    {
        CBoxFigure& box = AddBox(Root());
        Place(box, {.width = width,
                    .height = height,
                    .originX = centre.x,
                    .originY = centre.y,
                    .pinX = width / 2,
                    .pinY = height / 2});
        box.ResetHandleRecords();
        box.SetParentTransform(Root().GetChildTransform());
        box.SetId(++m_NextId);
        box.SetContext(&m_Context);
        box.SetTrackMode(-1);
        box.m_OnProcess = [](CBoxFigure& figure) { figure.QueueGluedConnectors(); };
        return box;
    }

    /// A routed connector from begin to end, routed once.
    CConnectorFigure& Connector(CDPoint begin, CDPoint end)
    {
        auto created = CConnectorFigure::CreateOrthogonal(&Root(), begin);
        CConnectorFigure& connector = *created;
        Root().AddChild(std::move(created));
        connector.SetParentTransform(Root().GetChildTransform());
        connector.SetId(++m_NextId);
        connector.SetTrackMode(-1);
        SetEnds(connector, begin, end);
        return connector;
    }

    /// Puts the ends at the page points in a change batch, as a drag's end does.
    void SetEnds(CConnectorFigure& connector, CDPoint begin, CDPoint end)
    {
        m_Context.BeginChange();
        connector.BeginX().SetValue(begin.x);
        connector.BeginY().SetValue(begin.y);
        connector.EndX().SetValue(end.x);
        connector.EndY().SetValue(end.y);
        for (CCell* cell :
             {static_cast<CCell*>(&connector.BeginX()), static_cast<CCell*>(&connector.BeginY()),
              static_cast<CCell*>(&connector.EndX()), static_cast<CCell*>(&connector.EndY())}) {
            m_Context.CellChanged(cell, &connector);
            connector.OnCellChanged(cell);
        }
        m_Context.EndChange();
    }

    /// Glues the ends by their positions and routes again.
    void GlueByPosition(CConnectorFigure& connector)
    {
        m_Context.BeginChange();
        connector.RecalcConnector(TRUE);
        connector.AddChangeFlags(ChangeBit::EndpointsMoved);
        m_Context.AddChangedFigure(&connector);
        m_Context.EndChange();
    }

    /// Runs an edit inside an undo step and a change batch.
    template <class Edit>
    void Step(Edit edit)
    {
        m_Document.BeginEdit();
        m_Context.BeginChange();
        edit();
        m_Context.EndChange();
        m_Document.EndEdit();
    }

    /// The rows of the first section as page points.
    static std::vector<CDPoint> Rows(CConnectorFigure& connector)
    {
        std::vector<CDPoint> rows;
        const CGeometrySection* section = connector.GetGeometrySection(0);
        for (int i = 0; section && i < section->GetRowCount(); ++i)
            rows.push_back(connector.LocalToPage(section->GetRow(i)->GetEndPoint()));
        return rows;
    }

    static void ExpectRows(CConnectorFigure& connector, const std::vector<CDPoint>& expected)
    {
        const std::vector<CDPoint> rows = Rows(connector);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            ExpectNear(rows[i], expected[i], 1e-6);
        }
    }

    /// The controls shown, by index.
    static std::vector<int> ShownControls(CConnectorFigure& connector)
    {
        std::vector<int> shown;
        const auto controls = connector.GetControls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i]->m_ShowHandle)
                shown.push_back(static_cast<int>(i));
        }
        return shown;
    }

    CDPoint ControlOnPage(CConnectorFigure& connector, int index)
    {
        const CControlRow& control = *connector.GetControls()[static_cast<std::size_t>(index)];
        return connector.LocalToPage({control.X.GetValue(), control.Y.GetValue()});
    }

    int m_NextId = 0;
};
