#pragma once

#include "platform/win_types.h"

#include <span>

/// The operations of the view that the arrange, hyperlink, Show Table, Edit Group and Copy
/// Object commands call, each with a fixed argument.
enum class ArrangeOperation {
    AlignSelection,         // side 1 left … 6 bottom
    DistributeHorizontally, // mode 1 spacing, 2 left, 3 centre, 4 right
    DistributeVertically,   // mode 1 spacing, 2 top, 3 middle, 4 bottom
    MakeSameSize,           // 1 width, 2 height, 3 both
    EditHyperlink,
    OpenHyperlink,
    RemoveHyperlink,
    ShowShapeTable,
    OpenGroupWindow,
    CopySelectionAsObject, // mode 1
};

struct ArrangeCommand {
    UINT id;
    ArrangeOperation operation;
    int argument; // 0 where the operation takes none
};

/// The command table of the handlers, in command number order.
std::span<const ArrangeCommand> GetArrangeCommands();
/// The entry of a command number; none for another number.
const ArrangeCommand* FindArrangeCommand(UINT id);
