#pragma once

#include "platform/framework/handle_registry.h"
#include "platform/win_types.h"

class CFigure;

/// The registry of live figures whose handles are kept in 32-bit fields (the target page of a
/// hyperlink, the figure of an edit record). A figure releases its handle when it dies, so a
/// kept handle then finds nothing instead of freed memory.
CHandleRegistry<CFigure>& GetFigureHandles();

/// The figure's handle, registering it on first use; 0 for no figure.
DWORD GetFigureHandle(CFigure* figure);

/// The live figure of a handle; nullptr for 0 and for a figure that is gone.
CFigure* LookupFigureHandle(DWORD handle);
