#pragma once

// The desktop's user-interface font as the program's windows measure it: the page tabs' names
// are written in it and the tab bar is as tall as its line needs.

#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

#include <algorithm>
#include <string>

/// The width of the text in the screen font.
inline int ScreenFontTextWidth(const std::string& text)
{
    const LOGFONT screenFont = GetScreenFont();
    CFont font;
    font.CreateFontIndirect(&screenFont);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return width;
}

/// The height of the screen font's line.
inline int ScreenFontLineHeight()
{
    const LOGFONT screenFont = GetScreenFont();
    CFont font;
    font.CreateFontIndirect(&screenFont);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    TEXTMETRIC metrics;
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    return static_cast<int>(metrics.tmHeight);
}

/// The page-tab bar's height: the screen font's line with a 2-pixel edge above and below, at
/// least a scroll bar's thickness.
inline int PageTabBarHeight()
{
    return std::max(GetSystemMetrics(SM_CYHSCROLL),
                    ScreenFontLineHeight() + 2 * GetSystemMetrics(SM_CYEDGE));
}
