#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/framework/frame_wnd.h"

#include <functional>
#include <string>

/// Drives the application framework as the user and the program do, without a display:
/// commands by id (with a high word), keys through the application's pre-translation chain,
/// menu items as the menu bar shows them once opened, and the idle pass.
namespace FrameworkDriver {

/// WM_COMMAND to the window; TRUE when something handled it (a disabled command counts as
/// handled and does not run).
BOOL SendCommand(CWnd* window, UINT id, UINT highWord = 0);

/// The item of the command as the frame's menu bar shows it after its pop-up opened; fails the
/// test when the menu bar has no such item.
CShownMenuItem ShowMenuItem(CFrameWnd* frame, UINT id);

/// A key press on the window's widget as the toolkit delivers it (the application's filter
/// sees it first). `virtualKey` is a letter, a digit, F1...F12, Tab or Esc.
void PressKey(CWnd* window, int virtualKey, BOOL control = FALSE, BOOL shift = FALSE,
              BOOL alt = FALSE);

/// The application's idle pass (bars and panes brought up to date, closed windows deleted).
void RunIdle();

/// Processes the toolkit's pending events (posted messages, deferred deletions).
void ProcessEvents();

} // namespace FrameworkDriver

/// Scripts the modal dialogs and sheets a test expects, in order; a dialog beyond the script
/// fails the test, and so does an answer still unused when the script goes out of scope.
class CDialogScript {
public:
    CDialogScript();
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;
    ~CDialogScript();

    /// The next dialog must be of the class; `fill` sets its members (after a cast) and
    /// answers IDOK or IDCANCEL.
    CDialogScript& Answer(std::string className, std::function<int(CWnd& dialog)> fill);
};
