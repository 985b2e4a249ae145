#pragma once

#include "platform/win_types.h"

#include <array>
#include <deque>
#include <optional>
#include <vector>

/// The colour palette control of the colour dialog: the 256 colours of a drawing shown as a
/// grid of 16 x 16 cells, one of which may be the current colour.
class CPaletteWeb {
public:
    static constexpr int kColorCount = 256;

    /// Takes the colours (missing entries are black; entries past 256 are ignored).
    void SetColors(const COLORREF* colors, int count);
    COLORREF GetColorValue(int index) const;
    /// The preselected or chosen colour index; -1 none.
    void SetCurColor(int index);
    int GetColor() const { return m_nCurrent; }

private:
    std::array<COLORREF, kColorCount> m_Colors{};
    int m_nCurrent = -1;
};

/// The colour dialog of the dialog library: its palette control holds the drawing's colours and
/// the preselected one; after OK, the palette's current colour is the chosen one.
///
/// Tests answer it through CColorPalDlgHook instead of showing it.
class CColorPalDlg {
public:
    /// The dialog's context-help id.
    static constexpr DWORD kHelpId = 29;
    CPaletteWeb& GetPalette() { return m_Palette; }
    /// IDOK with the chosen colour in the palette, or IDCANCEL.
    int DoModal();

private:
    CPaletteWeb m_Palette;
};

/// Answers colour dialogs without showing them, in order: a colour index (IDOK) or none
/// (IDCANCEL). A dialog without a scripted answer while scripting is cancelled and counted as
/// unexpected. The preselected index of every dialog asked is kept.
class CColorPalDlgHook {
public:
    static CColorPalDlgHook& Get();

    void ScriptAnswer(std::optional<int> index);
    void Reset();
    BOOL IsScripting() const { return m_bScripting; }
    int GetUnexpectedCount() const { return m_nUnexpected; }
    /// The preselected colour of each dialog asked (-1 for none), in order.
    const std::vector<int>& GetPreselections() const { return m_Preselections; }
    /// The answer to the dialog; none when it must be shown.
    std::optional<std::optional<int>> Answer(const CPaletteWeb& palette);

private:
    CColorPalDlgHook() = default;

    std::deque<std::optional<int>> m_Script;
    std::vector<int> m_Preselections;
    BOOL m_bScripting = FALSE;
    int m_nUnexpected = 0;
};
