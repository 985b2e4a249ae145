#pragma once

// Context help: F1 asks for help on behalf of the window that has the key; the request (WM_HELP)
// carries the context-help id that applies to that window and goes up to the window that
// answers it, at the latest the main window.

#include "platform/framework/wnd.h"

#include <functional>

class QWidget;

/// The input message the application is pre-translating now (a key on its way to the
/// accelerators); none outside that.
const MSG* AfxGetCurrentMessage();

/// Marks the message as the one being pre-translated while the object lives.
class CCurrentMessageScope {
public:
    explicit CCurrentMessageScope(const MSG* message);
    ~CCurrentMessageScope();
    CCurrentMessageScope(const CCurrentMessageScope&) = delete;
    CCurrentMessageScope& operator=(const CCurrentMessageScope&) = delete;

private:
    const MSG* m_pPrevious;
};

/// The context-help id that applies to the window: its own, else the nearest one of its parents
/// and owners; 0 when none has one.
DWORD GetContextHelpIdOf(const CWnd* window);

/// Asks for help on behalf of the window: WM_HELP with the id that applies goes to the window,
/// then its parents and owners, and last to the main window, until one answers. TRUE when one
/// did.
BOOL SendHelpRequest(CWnd* window);
/// The same for a toolkit dialog (no window of its own) with the id that applies to it.
BOOL SendHelpRequest(DWORD contextId);

/// F1 in a dialog made of toolkit controls asks for help with the id the callback gives for
/// the dialog's present state (the id of the tab shown, for a sheet).
void SetToolkitDialogHelp(QWidget* dialog, std::function<DWORD()> contextId);
