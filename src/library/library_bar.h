#pragma once

#include "platform/framework/control_bar.h"

#include <string>
#include <string_view>

/// The bar of the open shape libraries ("Libraries", id 182), docked on the left of the main
/// frame. It holds no libraries yet: it has a title, can be shown and hidden, and agrees to
/// every close.
class CLibraryBar : public CControlBar {
public:
    static constexpr UINT kBarId = 182;
    static constexpr int kDefaultWidth = 120;

    const char* GetRuntimeClassName() const override { return "CLibraryBar"; }

    BOOL Create(std::string_view title, CWnd* parent, UINT id, DWORD style);
    const std::string& GetTitle() const { return m_strTitle; }
    /// Asks to save every modified library and closes them all; FALSE when the user cancels.
    BOOL CloseAllLibraries();
    /// The tooltip of item `item`; FALSE when it has none.
    BOOL GetItemToolTip(int item, std::string& text) const;
    /// Whether the screen point lies over the visible bar.
    BOOL HitTestScreenPoint(POINT screenPoint) const;
    /// A wheel turn over the bar scrolls its list; answers whether it scrolled.
    BOOL OnWheelScroll(UINT flags, short delta, CPoint point);
    /// The bar's docking sides follow the "LibDocking" setting: any side when it is non-zero.
    void ApplyDockingSetting(int libDocking);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void DoPaint(CDC* dc) override;

private:
    std::string m_strTitle;
};
