#pragma once

#include "core/cell.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <string>

class CFigure;

/// What a double-click on a figure does, and the figure's name and prompt texts.
struct DoubleClickSettings {
    int action = 1; // 1 nothing, 2 edit text, 3 open group, 4 shape table, 5 hyperlink,
                    // 6 open OLE object, 9 go to page, 10 next action row
    int page = -1;  // target page index of action 9; -1 none
    std::string name;
    std::string prompt;

    friend bool operator==(const DoubleClickSettings&, const DoubleClickSettings&) = default;
};

/// One of the eight selection handles of a figure, in the figure's local units. Even indexes
/// are the corners, odd ones the side middles.
struct HandlePoint {
    double x = 0.0;
    double y = 0.0;
    int InUse = 1; // the handle drawing stops at the first record not in use
    int Glued = 0; // the handle lies on a line a glue formula holds: drawn red

    friend bool operator==(const HandlePoint&, const HandlePoint&) = default;
};

/// What GetHandleAt found under a point: the mark's index and kind (HandleHitKind), and for an
/// end of a 1-D figure its page position.
struct HandleHit {
    int index = -1;
    int kind = -1;
    CDPoint point;
};

/// The kinds of mark GetHandleAt reports.
struct HandleHitKind {
    static constexpr int Rotation = 0; // a box corner or a 1-D end under the rotate tool
    static constexpr int Pin = 1;
    static constexpr int Size = 6; // a box handle, or a thickness handle of a 1-D figure
    static constexpr int End = 14; // an end of a 1-D figure
    static constexpr int Control = 15;
};

/// A figure's placement formulas and glue, taken when a live drag begins and put back when it
/// ends. A 2-D figure fills only the figure and the origin entries; a 1-D figure everything but
/// the origin entries.
struct PlacementSnapshot {
    CFigure* figure = nullptr;
    CFigure* beginTarget = nullptr;
    CFigure* endTarget = nullptr;
    int beginKind = 0;
    int endKind = 0;
    std::string beginX, beginY, endX, endY;
    std::string originX, originY;
    BYTE beginXKind = 0, beginYKind = 0, endXKind = 0, endYKind = 0;
    BYTE originXKind = 0, originYKind = 0;
    CCell* beginXRef = nullptr;
    CCell* beginYRef = nullptr;
    CCell* endXRef = nullptr;
    CCell* endYRef = nullptr;
};
