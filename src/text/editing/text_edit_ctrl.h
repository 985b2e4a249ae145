#pragma once

#include "platform/controls/rich_edit.h"

#include <string>

/// The rich-edit control in which a figure's text is edited in place: the drawing program's
/// keys and context menu, a thin dotted border, and the state the drawing view keeps to track
/// the user's changes. Each drawing view makes one as its child 1172; it stays hidden until
/// editing opens.
class CTextEditCtrl : public CRichEditCtrl {
public:
    // Style flags.
    static constexpr WORD kCaretFormatPending = 0x01; // a format was given to the caret
    static constexpr WORD kReadOnly = 0x02;           // the text is guarded
    static constexpr WORD kRebuildAfterZoom = 0x04;   // reopen at the new zoom at the next paint
    static constexpr WORD kZoomRestorePending = 0x08; // the next click restores the zoom
    static constexpr WORD kIgnoreNextInsert = 0x10;   // the next Insert key is the program's

    // Last change kinds.
    static constexpr int kChangeOther = 1;
    static constexpr int kChangeInsert = 2;
    static constexpr int kChangeDelete = 3;
    static constexpr int kChangeProgramInsert = 6;

    /// The notification code sent to the owner frame when the Insert key toggles the mode.
    static constexpr int kInsertModeNotify = -60;
    /// The context menu resource ("RichEdit") and its offset from the client's top-left.
    static constexpr UINT kContextMenuId = 109;
    static constexpr int kContextMenuOffset = 5;
    /// Properties FindUniformFormatEnd wants uniform: the effects, size, colour, face, offset
    /// and charset.
    static constexpr DWORD kUniformMask = 0xF800000F;

    CTextEditCtrl();
    ~CTextEditCtrl() override;

    /// Makes the control as the parent's child with its dotted border.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// Drops the pending unit: ranges and replaced length 0, last change kind 1, text empty,
    /// modify flag cleared.
    void ResetTracking();
    /// Suppresses notifications and stops painting; EndUpdate allows both again.
    void BeginUpdate();
    void EndUpdate();
    /// Gives the format to the selection (usually the caret) without notifications, and marks
    /// the caret format pending.
    void ApplyCaretFormat(const CHARFORMAT& format);
    /// The end of the stretch from start within [start, end) whose effects, size, colour, face,
    /// offset and charset are uniform; the stretch's format is left in `format`. Never an empty
    /// stretch: start + 1 at least.
    int FindUniformFormatEnd(CHARFORMAT& format, int start, int end);
    /// The top y of a box of the height inside the band, by the vertical alignment.
    int AlignInBand(int height) const;
    /// Brings the control's overtype state in line with the insert mode given.
    void SyncInsertMode(BOOL insert);
    /// With an empty selection at p deletes [p, p + n) (nothing when p + n is below 0), else
    /// the selection.
    void DeleteChars(int n);
    /// Deletes the selection.
    void Clear();

    // ---- Members.

    BYTE GetVerticalAlign() const { return m_nVerticalAlign; }
    void SetVerticalAlign(BYTE align) { m_nVerticalAlign = align; }
    BYTE GetInputCharset() const { return m_nInputCharset; }
    void SetInputCharset(BYTE charset) { m_nInputCharset = charset; }
    int GetTrackY1() const { return m_nBandTop; }
    int GetTrackY2() const { return m_nBandBottom; }
    void SetTrackY1(int y) { m_nBandTop = y; }
    void SetTrackY2(int y) { m_nBandBottom = y; }
    COLORREF GetBorderColor() const { return m_crBorder; }
    void SetBorderColor(COLORREF color);
    BOOL IsNotifySuppressed() const override { return m_bNotifySuppressed; }
    void SetNotifySuppressed(BOOL suppressed) { m_bNotifySuppressed = suppressed; }
    BOOL GetInsertMode() const { return m_bInsertMode; }
    void SetInsertMode(BOOL insert) { m_bInsertMode = insert; }
    int GetLastChangeKind() const { return m_nLastChangeKind; }
    void SetLastChangeKind(int kind) { m_nLastChangeKind = kind; }
    int GetLastChangeStart() const { return m_nLastChangeStart; }
    int GetLastChangeEnd() const { return m_nLastChangeEnd; }
    void SetLastChangeRange(int start, int end)
    {
        m_nLastChangeStart = start;
        m_nLastChangeEnd = end;
    }
    int GetCommitStart() const { return m_nCommitStart; }
    int GetCommitEnd() const { return m_nCommitEnd; }
    void SetCommitRange(int start, int end)
    {
        m_nCommitStart = start;
        m_nCommitEnd = end;
    }
    int GetReplacedLength() const { return m_nReplacedLength; }
    void SetReplacedLength(int length) { m_nReplacedLength = length; }
    WORD GetStyleFlags() const { return m_wStyleFlags; }
    /// ORs the bits in.
    void AddStyleFlags(WORD flags) { m_wStyleFlags = static_cast<WORD>(m_wStyleFlags | flags); }
    void ClearStyleFlags(WORD flags) { m_wStyleFlags = static_cast<WORD>(m_wStyleFlags & ~flags); }
    void SetStyleFlags(WORD flags) { m_wStyleFlags = flags; }
    const std::string& GetText() const { return m_Text; }
    float GetZoomBeforeAutoZoom() const { return m_fZoomBeforeAutoZoom; }
    void SetZoomBeforeAutoZoom(float zoom) { m_fZoomBeforeAutoZoom = zoom; }

    // ---- Wrappers.

    long GetWindowTextLength() const { return GetTextLength(); }
    /// Selects the whole text, from character 0 to the length the control reports.
    void SelectAllText() { SetSel(0, GetWindowTextLength()); }

    // ---- Messages.

    /// The drawing program's keys before the control sees them.
    BOOL PreTranslateMessage(MSG* message) override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnInputLangChange(BYTE charset) override;
    /// The border: the client rectangle shrinks by 1 pixel on each side, and the dotted line
    /// goes around the window in the border colour.
    void OnNcCalcSize(RECT* client) const;
    void OnNcPaint();

private:
    BYTE m_nVerticalAlign = 0;
    BYTE m_nInputCharset = 0;
    int m_nBandTop = 0;
    int m_nBandBottom = 0;
    COLORREF m_crBorder = 0;
    BOOL m_bNotifySuppressed = FALSE;
    BOOL m_bInsertMode = TRUE;
    int m_nLastChangeKind = kChangeOther;
    int m_nLastChangeStart = 0;
    int m_nLastChangeEnd = 0;
    int m_nCommitStart = 0;
    int m_nCommitEnd = 0;
    int m_nReplacedLength = 0;
    WORD m_wStyleFlags = 0;
    std::string m_Text;
    float m_fZoomBeforeAutoZoom = 1.0F;
};
