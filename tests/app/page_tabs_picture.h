#pragma once

#include "app/layer_bar.h"
#include "platform/framework/frame_wnd.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

/// The page-tab bar with the tabs, the one of the page `current` selected, painted off the
/// screen: the part from its left end to just past the last tab. `tabs` receives the tabs'
/// rectangles (bar coordinates).
inline CScreenImage PaintedPageTabs(const std::vector<std::string>& names, int current,
                                    std::vector<RECT>* tabs = nullptr)
{
    CFrameWnd frame;
    CLayerBar bar;
    EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 800, 200}, nullptr, false));
    EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, 100));
    bar.SetCommandId(CLayerBar::kSetActivePageCommand);
    frame.RecalcLayout();
    for (std::size_t i = 0; i < names.size(); ++i)
        bar.AddTab(names[i], static_cast<int>(i));
    bar.SelectTab(current);
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    RECT client;
    bar.GetClientRect(&client);
    CScreenImage image;
    const int last = bar.GetTabCount() - 1;
    image.width = static_cast<int>(bar.GetTab(last).rect.right) + 2;
    image.height = static_cast<int>(client.bottom);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const COLORREF color = bar.GetWindowPixel(x, y);
            image.pixels.push_back((std::uint32_t{GetRValue(color)} << 16) |
                                   (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color));
        }
    }
    if (tabs) {
        tabs->clear();
        for (int i = 0; i <= last; ++i)
            tabs->push_back(bar.GetTab(i).rect);
    }
    return image;
}
