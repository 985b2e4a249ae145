#pragma once

#include "platform/framework/wnd.h"

/// The small tip window of a drawing view: made with the view, it sees the view's mouse
/// messages first and is hidden on demand.
// FIXME: the tip texts (figure names and values under the pointer) wait for the mouse engine.
class CTipWnd : public CWnd {
public:
    /// Makes the hidden tip window as a child of the view.
    BOOL Create(CWnd* parent);
    /// Looks at a message before the view handles it.
    void RelayEvent(const MSG* message);
    void Hide();
};
