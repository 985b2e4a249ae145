#pragma once

#include "platform/framework/owner_draw_menu.h"

/// The line-width palette of the format bar's Line Width button (menu 113): "No Line", eight
/// samples labelled "1:" to "28:" whose thickness is the width in hundredths of a millimetre at
/// 96 dots per inch, and "More Line Width...".
class CLineWidthMenu : public COwnerDrawMenu {
public:
    static constexpr UINT kMenuId = 113;
    static constexpr UINT kNoLine = 32938;
    static constexpr UINT kMoreWidths = 32937;

    void DrawItem(OwnerDrawItem* item) override;
    void InitItemData(MenuItemData* /*record*/) override {}
    /// The sample's thickness in pixels for the item's number.
    static int SampleThickness(int number);
};

/// The line-style palette of the Styles Of Line button (menu 114): "No Line", five dash
/// patterns in a band, and "More Line Style...".
class CLineStyleMenu : public COwnerDrawMenu {
public:
    static constexpr UINT kMenuId = 114;
    static constexpr UINT kNoLine = 32931;
    static constexpr UINT kMoreStyles = 32944;
    static constexpr UINT kFirstStyle = 32939;
    static constexpr UINT kLastStyle = 32943;

    void DrawItem(OwnerDrawItem* item) override;
    void InitItemData(MenuItemData* /*record*/) override {}
};

/// The fill-pattern palette of the Fill Pattern button (menu 120): "No Pattern", a white swatch
/// and six hatches, and "More Pattern...". Its "N" and "M" items are known by their texts.
class CFillPatternMenu : public COwnerDrawMenu {
public:
    static constexpr UINT kMenuId = 120;

    void DrawItem(OwnerDrawItem* item) override;
    void InitItemData(MenuItemData* /*record*/) override {}
};

/// Draws an "N" or "M" item with the string's text in place of its key, which it keeps;
/// FALSE for another item.
BOOL DrawKeyItemWithText(COwnerDrawMenu& menu, OwnerDrawItem* item, BOOL isKeyItem, UINT textId);
