#pragma once

#include "platform/framework/owner_draw_menu.h"

/// The line-end picker of the toolbar's arrow button (menu 116): "No Arrows", twelve pictures of
/// a short line with its begin and end heads, and "More Arrows...". The items' texts in the
/// resource are keys ("N", "1" ... "12", "M"); the two text items show their strings.
class CArrowStyleMenu : public COwnerDrawMenu {
public:
    static constexpr UINT kMenuId = 116;
    static constexpr UINT kNoArrows = 32945;
    static constexpr UINT kMoreArrows = 32955;
    static constexpr UINT kNoArrowsText = 32914;
    static constexpr UINT kMoreArrowsText = 32916;

    /// Width 100, height the menu's item height minus 4, for every item.
    void MeasureItem(OwnerDrawMeasure* measure) override;
    void DrawItem(OwnerDrawItem* item) override;
};
