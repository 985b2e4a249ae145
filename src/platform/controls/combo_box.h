#pragma once

#include "platform/controls/bar_control.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Combo box styles.
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

// Notification codes a combo box sends its owner in the high word of WM_COMMAND.
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;

class CComboListWnd;

/// A combo box: a list of entries with item data, the edit text (the selected entry's text,
/// or text of its own for CBS_DROPDOWN), a text limit and the dropped-down list's height. Its
/// window shows the edit text and the arrow button; the list is the owner's to drop.
class CComboBox : public CBarControl {
public:
    const char* GetRuntimeClassName() const override { return "CComboBox"; }
    /// Makes the box; the rectangle's height is the dropped-down list's height.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(std::string_view text);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    /// The entry's text; empty for an index outside the list.
    std::string GetLBText(int index) const;
    int GetCurSel() const { return m_nCurSel; }
    /// Selects the entry (its text becomes the edit text); -1 selects none. Answers the index,
    /// CB_ERR (-1) for an index outside the list.
    int SetCurSel(int index);
    std::uintptr_t GetItemData(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    /// The first entry whose text reads the same; -1 when none.
    int FindStringExact(std::string_view text) const;
    void LimitText(int limit) { m_nLimit = limit; }
    int GetLimitText() const { return m_nLimit; }
    /// The edit text (typed, cut to the limit, or the selected entry's).
    void SetEditText(std::string_view text);
    int GetDroppedHeight() const { return m_nDroppedHeight; }

    // ---- The dropped list.

    /// Drops the list down below the box (TRUE) or closes it; the owner hears CBN_DROPDOWN
    /// and CBN_CLOSEUP.
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    /// The entry chosen in the dropped list: it is selected, the list closes and the owner
    /// hears CBN_SELCHANGE and CBN_SELENDOK.
    void ChooseEntry(int index);
    /// The rows of the dropped list, in its client coordinates.
    static constexpr int kRowHeight = 16;

    CComboBox();
    ~CComboBox() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    /// The box lost the focus to another window (not to its own dropped list): the owner
    /// hears CBN_KILLFOCUS once.
    void OnKillFocus(CWnd* newWnd) override;

    std::string GetShownText() const override { return m_strEdit; }

protected:
    void DrawFace(CDC* dc, const CRect& client) override;
    /// Tells the owner (WM_COMMAND with the code in the high word).
    void Notify(UINT code);
    /// The entries as the list shows them; boxes that show a model's list give theirs.
    virtual std::vector<std::string> GetShownEntries() const;
    /// The shown entry at index was chosen: the base selects it.
    virtual void OnEntryChosen(int index);
    /// Text typed into an editable box (CBS_DROPDOWN); the base keeps it as the edit text.
    virtual void OnTextTyped(std::string_view text);

private:
    struct Entry {
        std::string text;
        std::uintptr_t data = 0;
    };
    std::vector<Entry> m_Entries;
    std::string m_strEdit;
    int m_nCurSel = -1;
    int m_nLimit = 0;
    int m_nDroppedHeight = 0;
    BOOL m_bFocused = FALSE;
    std::unique_ptr<CComboListWnd> m_pList;
};
