#pragma once

#include "platform/controls/key_indicators.h"
#include "platform/framework/status_bar.h"

#include <string_view>

// The indicator commands of the status bar's key panes.
inline constexpr UINT ID_INDICATOR_MOUSE = 33045;
inline constexpr UINT ID_INDICATOR_OVR = 59140;
inline constexpr UINT ID_INDICATOR_NUM = 59138;
inline constexpr UINT ID_INDICATOR_CAPS = 59137;

/// The main frame's status bar: the message pane, the size and mouse panes of drags, and the
/// OVR, NUM and CAP indicators, whose texts are grey while their mode is off. A double-click
/// on OVR switches the open in-place text editor's insert mode; on CAP, Caps Lock.
class CIndicatorStatusBar : public CStatusBar {
public:
    static constexpr int kPaneCount = 6;
    static constexpr COLORREF kGrey = RGB(128, 128, 128);

    const char* GetRuntimeClassName() const override { return "CIndicatorStatusBar"; }

    /// The six panes with their styles and widths: 0 (stretching), 255, 180, 22, 24, 19.
    BOOL SetUpPanes();
    /// The size and mouse texts, shown at once.
    void SetPositionPanes(std::string_view size, std::string_view mouse);
    /// One space in each of the two position panes, shown at once.
    void ClearPositionPanes();
    /// The colour the pane's text is drawn in now.
    COLORREF GetPaneTextColor(int index) const;

    void DrawItem(CDC* dc, int index, const RECT& rect) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
};
