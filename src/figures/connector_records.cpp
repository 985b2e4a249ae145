/*
 * Applies connector edits through the connector's own setters and makes the record that undoes
 * one. Both functions treat a kind other than SetRouted as a route style, so callers must pass
 * connector kinds. The inverse reads the present state and has to be made before the record runs.
 */
#include "figures/connector_records.h"

#include "document/edit_record.h"
#include "figures/connector_figure.h"

BOOL RunConnectorRecord(CFigure& figure, const CEditRecord& record)
{
    auto* connector = dynamic_cast<CConnectorFigure*>(&figure);
    if (!connector)
        return FALSE;
    if (record.GetKind() == ConnectorEditKind::SetRouted)
        connector->SetRouted(record.GetValue());
    else
        connector->SetRouteStyle(record.GetValue());
    return TRUE;
}

std::unique_ptr<CEditRecord> MakeConnectorInverse(const CEditRecord& record, CFigure& figure)
{
    auto* connector = dynamic_cast<CConnectorFigure*>(&figure);
    if (!connector)
        return nullptr;
    // The state the record replaces: the routed flag as it is now, or the route style.
    const int value = record.GetKind() == ConnectorEditKind::SetRouted ? connector->GetRoutedFlag()
                                                                       : connector->GetRouteStyle();
    return std::make_unique<CEditRecord>(record.GetKind(), &figure, value);
}
