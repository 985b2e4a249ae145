/*
 * Extends the rich-edit control with the program's own key handling, context menu, dotted border
 * and change-tracking state. Keys pass through PreTranslateMessage first, which either consumes
 * them or lets the control act on them too. Two pieces of shared state tie the methods together:
 * the notification flag, raised while the program itself alters text or formats, and the style
 * flag with which SyncInsertMode tells the key handler to pass over one Insert press.
 */
#include "text/editing/text_edit_ctrl.h"

#include "platform/framework/menu.h"

#include <algorithm>

CTextEditCtrl::CTextEditCtrl() = default;

CTextEditCtrl::~CTextEditCtrl() = default;

BOOL CTextEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CRichEditCtrl::Create(style, rect, parent, id))
        return FALSE;
    SetDottedBorder(TRUE, m_crBorder);
    return TRUE;
}

// Emptying the undo buffer means that edits made before this call can no longer be undone. Insert
// mode, style flags, alignment and band keep their values.
void CTextEditCtrl::ResetTracking()
{
    m_nCommitStart = 0;
    m_nCommitEnd = 0;
    m_nLastChangeStart = 0;
    m_nLastChangeEnd = 0;
    m_nReplacedLength = 0;
    m_nLastChangeKind = kChangeOther;
    m_Text.clear();
    EmptyUndoBuffer();
    SetModify(FALSE);
}

// Calls do not nest: the flag is a plain switch, so the first EndUpdate allows notifications again
// however many BeginUpdate calls came before.
void CTextEditCtrl::BeginUpdate()
{
    m_bNotifySuppressed = TRUE;
    LockWindowUpdate();
}

void CTextEditCtrl::EndUpdate()
{
    m_bNotifySuppressed = FALSE;
    UnlockWindowUpdate();
}

void CTextEditCtrl::ApplyCaretFormat(const CHARFORMAT& format)
{
    // The former state is put back instead of FALSE, so a call made between BeginUpdate and
    // EndUpdate leaves notifications suppressed.
    const BOOL suppressed = m_bNotifySuppressed;
    m_bNotifySuppressed = TRUE;
    AddStyleFlags(kCaretFormatPending);
    SetSelectionCharFormat(format);
    m_bNotifySuppressed = suppressed;
}

// Moves the control's selection to the stretch it measures, so a caller that needs the old
// selection must save it. With start 4, end 10 and a change at 7, it selects [4, 7) and returns 7;
// with start and end both 5, it reads the format at the caret and returns 6.
int CTextEditCtrl::FindUniformFormatEnd(CHARFORMAT& format, int start, int end)
{
    // The stretch ends where one of the properties first changes; reading the format of the
    // shrinking selection one character at a time finds the same end.
    if (start < end)
        end = static_cast<int>(FindFormatChange(start, end, kUniformMask));
    SetSel(start, std::max(start, end));
    GetSelectionCharFormat(format);
    return start < end ? end : end + 1;
}

// For a band from 100 to 200 and height 40, alignment 1 gives 130, alignment 2 gives 160 and other
// values give 100. A box taller than the band starts above its top under 1 and 2: height 140
// centred gives 80.
int CTextEditCtrl::AlignInBand(int height) const
{
    switch (m_nVerticalAlign) {
    case 1: return m_nBandTop + (m_nBandBottom - m_nBandTop - height) / 2;
    case 2: return m_nBandBottom - height;
    default: return m_nBandTop;
    }
}

void CTextEditCtrl::SyncInsertMode(BOOL insert)
{
    // Compared as truth values, since a BOOL may hold a nonzero value other than TRUE.
    if ((m_bInsertMode != FALSE) == (insert != FALSE))
        return;
    m_bInsertMode = m_bInsertMode ? FALSE : TRUE;
    // Must be set before the key is typed: PreTranslateMessage would otherwise take it for the
    // user's press, flip m_bInsertMode back and notify the frame.
    AddStyleFlags(kIgnoreNextInsert);
    // The control switches its own mode on the Insert key: a press of the program's own.
    TypeKey(VK_INSERT, {}, false, false, false);
    RecordKeyState(VK_INSERT, false);
}

void CTextEditCtrl::DeleteChars(int n)
{
    long start = 0;
    long end = 0;
    GetSel(start, end);
    if (start == end) {
        // A negative n deletes backwards: from caret 5, n = -1 selects [4, 5). With n = -6 the
        // target is -1 and nothing is deleted, rather than the five characters before the caret.
        const long target = start + n;
        if (target < 0)
            return;
        SetSel(std::min(start, target), std::max(start, target));
    }
    Clear();
}

void CTextEditCtrl::Clear()
{
    CRichEditCtrl::Clear();
}

void CTextEditCtrl::SetBorderColor(COLORREF color)
{
    m_crBorder = color;
    SetDottedBorder(TRUE, color);
}

// TRUE means the message is consumed; FALSE lets it go on to the control.
BOOL CTextEditCtrl::PreTranslateMessage(MSG* message)
{
    if (!message || message->hwnd != this)
        return CRichEditCtrl::PreTranslateMessage(message);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    // The menu opens at a fixed offset from the client corner, whatever position the message
    // carries.
    if ((keyDown && message->wParam == VK_F10 && shift) || message->message == WM_CONTEXTMENU) {
        POINT corner{kContextMenuOffset, kContextMenuOffset};
        ClientToScreen(&corner);
        OnContextMenu(this, CPoint(corner.x, corner.y));
        return TRUE;
    }
    if (message->message != WM_KEYDOWN)
        return CRichEditCtrl::PreTranslateMessage(message);
    switch (message->wParam) {
    case VK_TAB: ReplaceSel("\t", FALSE); return TRUE;
    case VK_RETURN: break;
    case 'M':
        if (!control)
            return CRichEditCtrl::PreTranslateMessage(message);
        break;
    case VK_ESCAPE: {
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = GetDlgCtrlID();
        header.code = NM_RETURN;
        SendNotify(GetParent(), &header);
        return TRUE;
    }
    case VK_INSERT: {
        if ((m_wStyleFlags & kIgnoreNextInsert) != 0) {
            ClearStyleFlags(kIgnoreNextInsert);
            return FALSE;
        }
        // Shift+Insert and Ctrl+Insert are the control's clipboard keys, so they leave the mode
        // alone.
        if (shift || control)
            return FALSE;
        m_bInsertMode = m_bInsertMode ? FALSE : TRUE;
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = GetDlgCtrlID();
        header.code = kInsertModeNotify;
        SendNotify(GetTopLevelParent(), &header);
        // The control must still receive the key to switch its own overtype state, which keeps it
        // in step with m_bInsertMode.
        return FALSE;
    }
    default: return CRichEditCtrl::PreTranslateMessage(message);
    }
    // Enter and Ctrl+M: a line feed, and the new paragraph goes on in the caret's format.
    CHARFORMAT format;
    // Read before the line feed replaces the selection, because afterwards the caret may report
    // another format. Suppression starts only after the insertion and so covers just the format
    // change.
    GetSelectionCharFormat(format);
    ReplaceSel("\n", FALSE);
    const BOOL suppressed = m_bNotifySuppressed;
    m_bNotifySuppressed = TRUE;
    SetSelectionCharFormat(format);
    m_bNotifySuppressed = suppressed;
    return TRUE;
}

void CTextEditCtrl::OnContextMenu(CWnd* /*window*/, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(kContextMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // The top-level parent owns the popup, so the chosen command goes to that window and not to
    // this control.
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, GetTopLevelParent());
}

void CTextEditCtrl::OnRButtonUp(UINT flags, CPoint point)
{
    CRichEditCtrl::OnRButtonUp(flags, point);
}

void CTextEditCtrl::OnInputLangChange(BYTE charset)
{
    m_nInputCharset = charset;
    CRichEditCtrl::OnInputLangChange(charset);
}

// A window rectangle of (0, 0, 100, 20) leaves a client area of (1, 1, 99, 19), and the pixel
// freed on each side is where the border is drawn.
void CTextEditCtrl::OnNcCalcSize(RECT* client) const
{
    if (!client)
        return;
    client->left += 1;
    client->top += 1;
    client->right -= 1;
    client->bottom -= 1;
}

void CTextEditCtrl::OnNcPaint()
{
    SetDottedBorder(TRUE, m_crBorder);
}
