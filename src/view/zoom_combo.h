#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

/// The zoom combo box (control 1171) as the view sees it: its list of entries, its edit text
/// and its selection. The tool bar that hosts it shows this state and passes its notifications
/// (drop-down, close-up, kill-focus) to the active view.
class CZoomCombo {
public:
    static constexpr UINT kControlId = 1171;
    /// Typed text is limited to this many characters.
    static constexpr std::size_t kTextLimit = 5;
    /// The first of the four keyword entries ("Last", "Page", "Width", "All Objects").
    static constexpr int kFirstKeyword = 7;
    static constexpr int kEntryCount = 11;

    /// The entries 400 % ... 50 % and the keywords; entry 4 ("100%") selected.
    CZoomCombo();

    const std::vector<std::string>& GetEntries() const { return m_Entries; }
    int GetCurSel() const { return m_nSelection; }
    /// Selects an entry: the edit text becomes its text. -1 keeps the text and selects none.
    void SetCurSel(int index);
    const std::string& GetText() const { return m_Text; }
    /// The text typed into the edit field, cut to the text limit; the selection is dropped.
    void TypeText(std::string_view text);
    /// The text set by the program (the zoom shown); the selection is dropped.
    void SetText(std::string_view text);
    /// Replaces the text of an entry in place.
    void SetEntryText(int index, std::string_view text);
    /// Whether the whole edit text is selected (after a drop-down).
    bool IsTextSelected() const { return m_bTextSelected; }

    /// The list drops down: the keyword entries are put back from the string table; the edit
    /// text stays and is selected whole.
    void OnDropDown();

private:
    std::vector<std::string> m_Entries;
    std::string m_Text;
    int m_nSelection = -1;
    bool m_bTextSelected = false;
};
