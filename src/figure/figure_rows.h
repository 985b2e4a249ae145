#pragma once

#include "core/cell.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

// The rows of a figure's own sections. A figure owns its rows; a copy of a row carries the
// values and formula texts of its cells, not their compiled formulas.

/// A row of the "Connect" section: a connection point in the figure's local units.
class CConnectRow {
public:
    CDoubleCell X;
    CDoubleCell Y;

    [[nodiscard]] std::unique_ptr<CConnectRow> Copy() const;
};

/// A row of the "Controls" section: a control handle with its dynamic point and behaviours.
class CControlRow {
public:
    CDoubleCell X;
    CDoubleCell Y;
    CDoubleCell XDyn;
    CDoubleCell YDyn;
    CByteCell XBehaviour;
    CByteCell YBehaviour;
    BYTE m_Flag = 0;       // copied and stored with the row
    BYTE m_ShowHandle = 1; // 0: the control gets no handle mark
    std::string m_Comment;

    [[nodiscard]] std::unique_ptr<CControlRow> Copy() const;
};

/// A row of the "Variables" section: two user cells.
class CVariableRow {
public:
    CDoubleCell X;
    CDoubleCell Y;

    [[nodiscard]] std::unique_ptr<CVariableRow> Copy() const;
};

/// A row of the "Actions" section: a formula run for its effect and the menu entry that runs it.
class CActionRow {
public:
    CDoubleCell Action;
    CStringCell Menu;
    CStringCell Prompt;
    CBoolCell Checked;
    CBoolCell Disabled;

    [[nodiscard]] std::unique_ptr<CActionRow> Copy() const;
};
