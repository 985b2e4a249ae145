#pragma once

#include "platform/win_types.h"

class CWnd;

/// The OLE drop target of a window: registered with the window, it will pass the drags over it
/// to the window's drag handlers.
class COleDropTarget {
public:
    virtual ~COleDropTarget() = default;
    /// Registers the window as a place to drop on; FALSE without a window.
    // FIXME: dragging data onto the window waits for the drag-and-drop of the view commands;
    // until then the registration only remembers the window.
    BOOL Register(CWnd* window);
    void Revoke() { m_pWnd = nullptr; }
    CWnd* GetWindow() const { return m_pWnd; }

private:
    CWnd* m_pWnd = nullptr;
};
