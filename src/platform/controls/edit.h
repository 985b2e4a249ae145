#pragma once

#include "platform/controls/bar_control.h"
#include "platform/controls/rich_edit.h" // WM_CUT, WM_CLEAR, EN_CHANGE

#include <string>
#include <string_view>

inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD WS_BORDER = 0x00800000;

/// A single-line edit box: its text, the selection (start and end, the caret at the end) and
/// the typing keys. Every change of the text calls OnChange and tells the owner (WM_COMMAND
/// with EN_CHANGE in the high word).
class CEdit : public CBarControl {
public:
    const char* GetRuntimeClassName() const override { return "CEdit"; }
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// The text limit in characters; 0 for none.
    void LimitText(int limit) { m_nLimit = limit; }
    int GetLimitText() const { return m_nLimit; }
    /// Sets the text (through SetWindowText): the caret goes to its start, a change notifies.
    void SetEditText(std::string_view text);
    /// Selects characters start to end (-1 as end: to the end of the text); the caret is at end.
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    /// Replaces the selection with the text, as typing does.
    void ReplaceSel(std::string_view text);
    /// Deletes the selection (WM_CLEAR).
    void Clear();
    /// Copies the selection to the clipboard and deletes it (WM_CUT).
    void Cut();
    int LineLength() const { return static_cast<int>(GetWindowText().size()); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

protected:
    /// The text changed; the base tells the owner.
    virtual void OnChange();
    void DrawFace(CDC* dc, const CRect& client) override;

private:
    void ChangeText(std::string text, int caret);

    int m_nLimit = 0;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
};
