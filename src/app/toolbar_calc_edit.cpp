/*
 * Acts on the formula bar's editing keys itself and passes Enter, Esc and text changes as
 * WM_COMMAND messages to the active view, which is looked up afresh each time. Without an active
 * view, keys take the base class's path and changes go unreported.
 */
#include "app/toolbar_calc_edit.h"

#include "platform/framework/app.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/view.h"

#include <algorithm>

CWnd* GetActiveViewOfMainWindow()
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* frame = main ? main->GetActiveFrame() : nullptr;
    return frame ? frame->GetActiveView() : nullptr;
}

void CCalcEdit::FitToWidth(int cx, CWnd* bar)
{
    CRect rect;
    GetWindowRect(&rect);
    // The box's rectangle is in the bar's client coordinates, like cx.
    (void)bar;
    // With cx 500 and left 120 the box becomes 370 wide; a bar too narrow for it gives zero, not a
    // negative width.
    const int width = cx - rect.left - 10;
    MoveWindow(rect.left, rect.top, std::max(width, 0), rect.Height(), TRUE);
}

BOOL CCalcEdit::PreTranslateMessage(MSG* message)
{
    if (message->message != WM_KEYDOWN)
        return CEdit::PreTranslateMessage(message);
    CWnd* view = GetActiveViewOfMainWindow();
    if (!view)
        return CEdit::PreTranslateMessage(message);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    switch (static_cast<int>(message->wParam)) {
    case VK_BACK:
        // With nothing selected, the character before the caret is selected first, because
        // WM_CLEAR removes only a selection; at position 0 nothing is removed.
        if (start == end && start > 0)
            SetSel(start - 1, start);
        SendMessage(WM_CLEAR);
        return TRUE;
    case VK_DELETE:
        if (GetKeyState(VK_SHIFT) < 0) {
            SendMessage(WM_CUT);
            return TRUE;
        }
        if (start == end && end < LineLength())
            SetSel(start, end + 1);
        SendMessage(WM_CLEAR);
        return TRUE;
    case VK_RETURN: view->SendMessage(WM_COMMAND, LOWORD(m_nEnterCommand), 0); return TRUE;
    case VK_ESCAPE:
        view->SendMessage(WM_COMMAND, LOWORD(m_nEscapeCommand), 0);
        view->SetFocus();
        return TRUE;
    default: return CEdit::PreTranslateMessage(message);
    }
}

void CCalcEdit::OnSetFocus(CWnd* oldWnd)
{
    CEdit::OnSetFocus(oldWnd);
    SetSel(LineLength(), LineLength());
}

void CCalcEdit::OnChange()
{
    if (CWnd* view = GetActiveViewOfMainWindow())
        view->SendMessage(WM_COMMAND, LOWORD(m_nChangeCommand), 0);
}
