#pragma once

#include "platform/controls/bar_control.h"

#include <cstdint>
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

    std::string GetShownText() const override { return m_strEdit; }

protected:
    void DrawFace(CDC* dc, const CRect& client) override;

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
};
