#include "app/arrow_style_menu.h"
#include "golden_image.h"
#include "platform/framework/string_table.h"
#include "support/gdi_test_surface.h"
#include "text/text_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kPictureItems[] = {32946, 32947, 32948, 32949, 32950, 32951,
                                  32952, 32953, 32954, 33031, 33032, 33033};
constexpr COLORREF kBlack = RGB(0, 0, 0);

/// The arrow style menu loaded from its resource, drawing into a surface of the menu colour.
class ArrowStyleMenuTest : public ::testing::Test {
protected:
    ArrowStyleMenuTest() { EXPECT_TRUE(m_Menu.LoadOwnerDrawMenu(CArrowStyleMenu::kMenuId)); }

    OwnerDrawMeasure Measure(UINT id)
    {
        OwnerDrawMeasure measure{id, 0, 0, m_Menu.FindRecord(id)};
        m_Menu.MeasureItem(&measure);
        return measure;
    }

    /// Draws the item into the surface's band at the top.
    void Draw(CTestSurface& surface, UINT id, BOOL selected, int top = 0)
    {
        const OwnerDrawMeasure size = Measure(id);
        OwnerDrawItem item;
        item.itemID = id;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.pDC = &surface.GetDC();
        item.rcItem = RECT{0, top, static_cast<LONG>(size.itemWidth),
                           top + static_cast<LONG>(size.itemHeight)};
        item.itemData = m_Menu.FindRecord(id);
        m_Menu.DrawItem(&item);
    }

    CArrowStyleMenu m_Menu;
};

TEST_F(ArrowStyleMenuTest, EveryItemIsOwnerDrawnWithItsKeyAndTheSameSize)
{
    const std::vector<CMenu::Item>& items = m_Menu.GetItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "__ARROWSTYLE__");
    std::vector<std::string> keys;
    for (const CMenu::Item& item : items[0].popup) {
        if (item.flags & MF_SEPARATOR) {
            keys.push_back("-");
            continue;
        }
        EXPECT_NE(item.flags & MF_OWNERDRAW, 0u) << item.text;
        keys.push_back(item.text);
        const OwnerDrawMeasure size = Measure(item.id);
        EXPECT_EQ(size.itemWidth, 100u);
        EXPECT_EQ(static_cast<int>(size.itemHeight), m_Menu.GetItemHeight() - 4);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"N", "-", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                              "10", "11", "12", "-", "M"}));
    EXPECT_EQ(m_Menu.GetItemHeight(), COwnerDrawMenu::kSystemMenuHeight + 2);
    // The prompts name the pictures in table order.
    EXPECT_EQ(LoadString(32945), "No Arrow\nNo Arrow");
    EXPECT_EQ(LoadString(33033), "Arrow Style12\nArrow Style12");
}

TEST_F(ArrowStyleMenuTest, TextItemsShowTheirStringsAndKeepTheirKeys)
{
    struct Case {
        UINT id;
        const char* key;
        const char* shown;
    };
    const Case cases[] = {{32945, "N", "No Arrows"}, {32955, "M", "More Arrows..."}};
    for (const Case& c : cases) {
        CTestSurface surface(100, 17, COwnerDrawMenu::GetMenuColor());
        Draw(surface, c.id, TRUE);
        EXPECT_EQ(m_Menu.FindRecord(c.id)->text, c.key);
        // The text drawn is the string's: the first and last calls draw it centred.
        bool drewText = false;
        for (const std::string& call : surface.GetDC().GetCallTexts())
            drewText = drewText || call.find(c.shown) != std::string::npos;
        EXPECT_TRUE(drewText) << c.shown;
        // Selected: the highlight fills the item.
        EXPECT_EQ(surface.GetPixel(50, 1), COwnerDrawMenu::GetHighlightColor());
    }
}

TEST_F(ArrowStyleMenuTest, PicturesMatchTheirGoldenImages)
{
    const int height = static_cast<int>(Measure(32946).itemHeight);
    const int count = static_cast<int>(std::size(kPictureItems));
    CTestSurface surface(100, 2 * count * height, COwnerDrawMenu::GetMenuColor());
    for (int i = 0; i < count; ++i) {
        Draw(surface, kPictureItems[i], FALSE, 2 * i * height);
        Draw(surface, kPictureItems[i], TRUE, (2 * i + 1) * height);
    }
    golden::ExpectMatchesGolden(surface, "arrow_style_menu.png");
}

TEST_F(ArrowStyleMenuTest, PicturesFollowTheLineEndsTheyStandFor)
{
    // Item height 17: the band is rows 6 to 10, the line on row 8; L = 4, R = 96.
    const int mid = 8;
    struct Case {
        UINT id;
        COLORREF atLeftTip;   // (4, 8)
        COLORREF insideLeft;  // (9, 8): inside a closed head, on the line for an open one
        COLORREF leftBack;    // (13, 6): inside the head's back
        COLORREF atRightTip;  // (95, 8)
        COLORREF insideRight; // (90, 8)
    };
    const COLORREF menu = COwnerDrawMenu::GetMenuColor();
    const Case cases[] = {
        {32946, kBlack, kBlack, kBlack, kBlack, kBlack}, // filled triangle left
        {32949, kBlack, kBlack, menu, kBlack, kBlack},   // open arrowhead: the line runs to it
        {32952, kBlack, menu, menu, kBlack, kBlack},     // hollow triangle: empty inside
        {33031, kBlack, kBlack, kBlack, kBlack, kBlack}, // filled circle
        {32953, kBlack, kBlack, menu, kBlack, menu},     // hollow triangle right
    };
    for (const Case& c : cases) {
        CTestSurface surface(100, 17, menu);
        Draw(surface, c.id, FALSE);
        EXPECT_EQ(surface.GetPixel(4, mid), c.atLeftTip) << c.id;
        EXPECT_EQ(surface.GetPixel(9, mid), c.insideLeft) << c.id;
        EXPECT_EQ(surface.GetPixel(13, mid - 2), c.leftBack) << c.id;
        EXPECT_EQ(surface.GetPixel(95, mid), c.atRightTip) << c.id;
        EXPECT_EQ(surface.GetPixel(90, mid), c.insideRight) << c.id;
        // The line in the middle; the frame of an unselected item is the menu colour.
        EXPECT_EQ(surface.GetPixel(50, mid), kBlack) << c.id;
        EXPECT_EQ(surface.GetPixel(50, 1), menu) << c.id;
    }
    // Selected: frame and picture in the highlight colour.
    CTestSurface surface(100, 17, menu);
    Draw(surface, 32948, TRUE);
    EXPECT_EQ(surface.GetPixel(50, 1), COwnerDrawMenu::GetHighlightColor());
    EXPECT_EQ(surface.GetPixel(50, mid), COwnerDrawMenu::GetHighlightColor());
    EXPECT_EQ(surface.GetPixel(50, 4), menu);
}

TEST_F(ArrowStyleMenuTest, PopupChoiceGoesToTheOwner)
{
    UINT shown = 0;
    TrackPopupMenuHook previous = SetTrackPopupMenuHook(
        [&shown](const CMenu& menu, int /*x*/, int /*y*/, CWnd* /*owner*/) -> UINT {
            shown = static_cast<UINT>(menu.GetMenuItemCount());
            return 32950;
        });
    EXPECT_EQ(m_Menu.TrackOwnerDrawPopup(0, TPM_RETURNCMD, 0, 0, nullptr), 32950u);
    EXPECT_EQ(shown, 16u);
    SetTrackPopupMenuHook(std::move(previous));
    int begin = -1;
    int end = -1;
    ASSERT_TRUE(GetLineEndPair(32950, begin, end));
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 3);
}

} // namespace
