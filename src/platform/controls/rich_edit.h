#pragma once

#include "platform/framework/wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---- Messages, keys and codes of the rich-edit control and its notifications.

inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_SETCHARFORMAT = 0x0444;
inline constexpr UINT EM_SETPARAFORMAT = 0x0447;

// Notification codes (NMHDR::code) and the event mask bits that enable them.
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int EN_REQUESTRESIZE = 0x0701;
inline constexpr int EN_SELCHANGE = 0x0702;
inline constexpr int EN_PROTECTED = 0x0704;
inline constexpr int NM_RETURN = -4;
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_REQUESTRESIZE = 0x00040000;
inline constexpr DWORD ENM_SELCHANGE = 0x00080000;
inline constexpr DWORD ENM_PROTECTED = 0x00200000;

// CHARFORMAT mask and effect bits.
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_PROTECTED = 0x00000010;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_OFFSET = 0x10000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_ALL = 0xF800001F;
inline constexpr DWORD CFE_BOLD = 0x0001;
inline constexpr DWORD CFE_ITALIC = 0x0002;
inline constexpr DWORD CFE_UNDERLINE = 0x0004;
inline constexpr DWORD CFE_STRIKEOUT = 0x0008;
inline constexpr DWORD CFE_PROTECTED = 0x0010;

// PARAFORMAT mask bits and alignments.
inline constexpr DWORD PFM_STARTINDENT = 0x0001;
inline constexpr DWORD PFM_RIGHTINDENT = 0x0002;
inline constexpr DWORD PFM_OFFSET = 0x0004;
inline constexpr DWORD PFM_ALIGNMENT = 0x0008;
inline constexpr DWORD PFM_TABSTOPS = 0x0010;
inline constexpr WORD PFA_LEFT = 1;
inline constexpr WORD PFA_RIGHT = 2;
inline constexpr WORD PFA_CENTER = 3;
inline constexpr int MAX_TAB_STOPS = 32;

/// A range of character positions [cpMin, cpMax); cpMax -1 is the end of the text.
struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

/// Character properties; lengths in twips (1/1440 inch at the control's logical resolution).
struct CHARFORMAT {
    UINT cbSize = 60;
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[32] = {};
};

/// Paragraph properties; lengths in twips.
struct PARAFORMAT {
    UINT cbSize = 156;
    DWORD dwMask = 0;
    WORD wNumbering = 0;
    WORD wReserved = 0;
    LONG dxStartIndent = 0;
    LONG dxRightIndent = 0;
    LONG dxOffset = 0;
    WORD wAlignment = PFA_LEFT;
    short cTabCount = 0;
    LONG rgxTabs[MAX_TAB_STOPS] = {};
};

/// The head of every notification: the control, its id and the code.
struct NMHDR {
    CWnd* hwndFrom = nullptr;
    UINT idFrom = 0;
    int code = 0;
};

/// EN_PROTECTED: the message about to change protected text and the range it changes.
struct ENPROTECTED {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CHARRANGE chrg;
};

/// EN_REQUESTRESIZE: the rectangle the control wants to show its whole text.
struct REQRESIZE {
    NMHDR nmhdr;
    RECT rc{};
};

/// EN_SELCHANGE: the new selection.
struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp = 0;
};

/// A window that takes the notifications of its child controls (WM_NOTIFY). The answer is the
/// notification's result: for EN_PROTECTED non-zero refuses the change.
class CNotifyTarget {
public:
    virtual ~CNotifyTarget() = default;
    virtual LRESULT OnNotify(NMHDR* header) = 0;
};

/// Sends a notification to the window when it takes notifications; 0 otherwise.
LRESULT SendNotify(CWnd* target, NMHDR* header);

class CRichEditWidget;
class CRichEditShowFilter;

/// A multi-line rich-edit control on a toolkit text editor. It keeps one position per
/// character and one per line feed ("\n"); text goes in and out as bytes in the code page of
/// each character's character set, so bytes in any charset survive a round trip. It keeps its
/// selection shown (ES_NOHIDESEL), has no undo of its own, and keeps a modify flag.
///
/// Every edit by the user (typed characters and input-method text, Backspace, Delete, cut,
/// paste, drop), every ReplaceSel/SetWindowText/Clear of the program and every format given to a
/// non-empty selection (EM_SETCHARFORMAT, EM_SETPARAFORMAT) is first reported to
/// the parent as EN_PROTECTED with its message and range; a non-zero answer refuses it and the
/// text stays unchanged. While IsNotifySuppressed answers TRUE, no notification is sent. After
/// a change the parent gets EN_SELCHANGE (when the selection moved), EN_REQUESTRESIZE (when the
/// text's height changed) and EN_CHANGE, each only when enabled by the event mask.
///
/// The toolkit editor inside is made when first needed (text, selection, formats, layout,
/// focus, keys) or when the window is shown; until then the control answers as an empty
/// editor and keeps what it is given for the editor.
class CRichEditCtrl : public CWnd {
public:
    CRichEditCtrl();
    ~CRichEditCtrl() override;

    /// Makes the control as a child of the parent, hidden unless WS_VISIBLE is given.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const { return m_dwEventMask; }

    // ---- Text.

    /// Replaces the whole text (WM_SETTEXT); the bytes are in the default format's charset.
    void SetWindowText(std::string_view text);
    /// The whole text as bytes, each character in its own charset.
    std::string GetWindowText() const;
    /// The number of positions (WM_GETTEXTLENGTH).
    long GetTextLength() const;
    /// The bytes of [start, end), each character in its own charset.
    std::string GetTextRange(long start, long end) const;
    std::string GetSelText() const;
    /// Replaces the selection by the bytes (in the caret's charset) without undo; the new text
    /// takes the caret's format and the caret follows it.
    void ReplaceSel(std::string_view text, BOOL canUndo = FALSE);
    /// Deletes the selection (WM_CLEAR).
    void Clear();
    void Cut();
    void Copy();
    void Paste();

    // ---- Selection.

    void GetSel(CHARRANGE& range) const;
    void GetSel(long& start, long& end) const;
    /// Selects [start, end); the caret goes to end. -1 as end is the end of the text.
    void SetSel(long start, long end);
    void SetSel(const CHARRANGE& range) { SetSel(range.cpMin, range.cpMax); }
    /// Selects [0, text length).
    void SelectAll();
    void HideSelection(BOOL hide, BOOL changeStyle = FALSE);

    // ---- Formats.

    /// The format of the selection (of the caret for an empty one); answers the mask of the
    /// properties that are the same over the whole selection.
    DWORD GetSelectionCharFormat(CHARFORMAT& format) const;
    /// Applies the masked properties to the selection (to the caret for an empty one).
    BOOL SetSelectionCharFormat(const CHARFORMAT& format);
    /// The format new text takes where no other applies.
    BOOL SetDefaultCharFormat(const CHARFORMAT& format);
    DWORD GetDefaultCharFormat(CHARFORMAT& format) const;
    DWORD GetParaFormat(PARAFORMAT& format) const;
    /// Applies the masked paragraph properties to the paragraphs of the selection.
    BOOL SetParaFormat(const PARAFORMAT& format);
    /// The end of the stretch from start (below end) over which every property of the mask
    /// stays the same; start + 1 at least.
    long FindFormatChange(long start, long end, DWORD mask) const;

    // ---- State.

    BOOL GetModify() const { return m_bModified ? TRUE : FALSE; }
    void SetModify(BOOL modified = TRUE) { m_bModified = modified != FALSE; }
    /// The control keeps no undo of its own; kept for its callers.
    void EmptyUndoBuffer() {}
    /// Overtype (TRUE) or insert (FALSE); the Insert key toggles it.
    BOOL GetOverwriteMode() const;
    void SetOverwriteMode(BOOL overwrite);
    /// The user may not change the text (the program still may).
    void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly != FALSE; }

    // ---- Layout and display.

    /// The formatting rectangle, in client coordinates.
    void GetRect(RECT* rect) const;
    void SetRect(const RECT& rect);
    /// The client position of the top-left corner of the character's cell.
    POINT PosFromChar(long position) const;
    /// The height in pixels of the line holding the position.
    int GetLineHeightAt(long position) const;
    COLORREF SetBackgroundColor(BOOL useSystem, COLORREF color);
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    /// Sends EN_REQUESTRESIZE with the rectangle the whole text needs (EM_REQUESTRESIZE).
    void RequestResize();
    /// Stops and restarts painting of the control (LockWindowUpdate).
    void LockWindowUpdate();
    void UnlockWindowUpdate();
    BOOL IsUpdateLocked() const { return m_bLocked ? TRUE : FALSE; }
    /// The border drawn around the client area: a one-pixel dotted line in the colour; the
    /// client area shrinks by 1 pixel on each side while it is on.
    void SetDottedBorder(BOOL on, COLORREF color);
    /// The charset of the input method's current language.
    BYTE GetInputLanguageCharset() const;

    // ---- Messages.

    /// Keys (WM_KEYDOWN) and characters (WM_CHAR, UTF-16 units) as the control handles them
    /// after pre-translation.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    /// Runs a key through pre-translation and the handlers as the message loop does: the key
    /// (WM_KEYDOWN or, with Alt or F10, WM_SYSKEYDOWN), then its text as WM_CHAR. The
    /// modifiers are recorded as key states first.
    void TypeKey(int virtualKey, std::u16string_view text, bool shift, bool control, bool alt);
    /// Text that the input method commits, each unit as WM_CHAR.
    void CommitInputText(std::u16string_view text);
    /// A right-button release at the client point (WM_RBUTTONUP).
    virtual void OnRButtonUp(UINT flags, CPoint point);
    /// The input language changed to one with the charset (WM_INPUTLANGCHANGE).
    virtual void OnInputLangChange(BYTE charset);
    void OnSetFocus(CWnd* oldWnd) override;
    void OnDestroy() override;

protected:
    /// TRUE while the owner changes the control itself: then nothing is reported.
    virtual BOOL IsNotifySuppressed() const { return FALSE; }
    /// Sends a notification to the parent when its event-mask bit is set; answers the result.
    LRESULT Notify(NMHDR& header, DWORD maskBit);

private:
    friend class CRichEditWidget;
    friend class CRichEditShowFilter;

    /// The toolkit editor, made at the first call once the window exists; none before Create.
    CRichEditWidget* Widget() const;
    void MakeWidget();
    /// Makes the editor of a window being shown, and shows it.
    void ShowWidget();
    void ApplyHideSelection();

    /// Asks the parent about a change of [start, end) by the message; TRUE when allowed.
    bool AskProtected(UINT message, WPARAM wParam, LPARAM lParam, long start, long end);
    /// Replaces [start, end) by UTF-16 text in the format, then reports the change.
    void ReplaceRange(long start, long end, std::u16string_view text);
    void AfterChange();
    void ReportSelection();
    int ContentHeight() const;
    /// Brings the toolkit widgets' sizes in line with the window's.
    void SyncLayout() const;
    void ApplyClientInset();

    CRichEditWidget* m_pWidget = nullptr; // owned by the window's host
    bool m_bWidgetPending = false;        // made by Create, the editor not yet
    bool m_bMarginsSet = false;
    RECT m_Margins{};                     // the editor's margins from the format rectangle
    DWORD m_dwEventMask = 0;
    bool m_bModified = false;
    bool m_bReadOnly = false;
    bool m_bLocked = false;
    bool m_bHideSelection = false;
    bool m_bBorder = false;
    bool m_bRectSet = false;
    int m_nInChange = 0;
    COLORREF m_crBorder = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    RECT m_FormatRect{};
    CHARRANGE m_LastSel{-1, -1};
    int m_nLastHeight = -1;
    BYTE m_bInputCharset = 0;
};
