#pragma once

#include "platform/win_types.h"

#include <memory>
#include <optional>

class CEditRecord;
class CFigure;

/// The edit kinds of connectors: 45 sets the routed flag, 46 the route style.
struct ConnectorEditKind {
    static constexpr int SetRouted = 45;
    static constexpr int SetRouteStyle = 46;

    static constexpr bool IsConnectorKind(int kind)
    {
        return kind == SetRouted || kind == SetRouteStyle;
    }
};

/// Runs a record of a connector kind; FALSE when its object is not a connector.
BOOL RunConnectorRecord(CFigure& figure, const CEditRecord& record);
/// The record that takes a connector kind's record back, read from the figure as it is now;
/// none when the figure is not a connector.
[[nodiscard]] std::unique_ptr<CEditRecord> MakeConnectorInverse(const CEditRecord& record,
                                                                CFigure& figure);
