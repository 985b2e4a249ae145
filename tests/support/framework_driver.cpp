/*
 * Feeds commands, keys and pending events to the framework from a test, and scripts the answers to
 * modal dialogs. Keys travel as Qt events to the window's host widget, while commands go straight
 * to SendMessage. CDialogScript keeps no state of its own but works on the shared CDialogHook, so
 * two scripts must not be alive together.
 */
#include "support/framework_driver.h"

#include "platform/framework/app.h"
#include "platform/framework/wnd_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

namespace FrameworkDriver {

BOOL SendCommand(CWnd* window, UINT id, UINT highWord)
{
    if (!window)
        return FALSE;
    // The id fills the low word and highWord the next 16 bits: id 0x8001 with highWord 1 gives
    // 0x18001.
    const WPARAM param = static_cast<WPARAM>(id & 0xFFFF) | (static_cast<WPARAM>(highWord) << 16);
    return window->SendMessage(WM_COMMAND, param, 0) != 0 ? TRUE : FALSE;
}

CShownMenuItem ShowMenuItem(CFrameWnd* frame, UINT id)
{
    CShownMenuItem shown;
    if (!frame || !frame->GetShownMenuItem(id, shown))
        ADD_FAILURE() << "the menu bar shows no item " << id;
    return shown;
}

void PressKey(CWnd* window, int virtualKey, BOOL control, BOOL shift, BOOL alt)
{
    if (!window || !window->GetHost()) {
        ADD_FAILURE() << "no window for the key";
        return;
    }
    // Letters, digits and F keys are mapped by their distance from the first of the range, so
    // VK_F1 + 3 becomes Key_F4. Other unlisted keys are sent as 0.
    int key = 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = Qt::Key_A + (virtualKey - 'A');
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = Qt::Key_0 + (virtualKey - '0');
    else if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12)
        key = Qt::Key_F1 + (virtualKey - VK_F1);
    else if (virtualKey == VK_TAB)
        key = Qt::Key_Tab;
    else if (virtualKey == VK_ESCAPE)
        key = Qt::Key_Escape;
    Qt::KeyboardModifiers modifiers;
    if (control)
        modifiers |= Qt::ControlModifier;
    if (shift)
        modifiers |= Qt::ShiftModifier;
    if (alt)
        modifiers |= Qt::AltModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(window->GetHost(), &press);
    // The modifiers are released again, as the user's hand leaves the keys.
    RecordKeyState(VK_CONTROL, false);
    RecordKeyState(VK_SHIFT, false);
    RecordKeyState(VK_MENU, false);
}

void RunIdle()
{
    if (CWinApp* app = AfxGetApp())
        app->RunIdle();
}

void ProcessEvents()
{
    // Deferred deletions are sent explicitly, because processEvents does not carry them out by
    // itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace FrameworkDriver

CDialogScript::CDialogScript()
{
    CDialogHook::Get().Reset();
}

CDialogScript::~CDialogScript()
{
    // The count has to be read before Reset clears the script.
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u) << "scripted dialogs never shown";
    CDialogHook::Get().Reset();
}

// Returns the script itself, so that answers can be chained in the order the dialogs will appear.
CDialogScript& CDialogScript::Answer(std::string className, std::function<int(CWnd& dialog)> fill)
{
    CDialogHook::Get().ScriptAnswer(std::move(className), std::move(fill));
    return *this;
}
