#include "platform/framework/accel.h"
#include "platform/framework/menu.h"
#include "platform/framework/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> PopupTexts(CMenu& menu)
{
    std::vector<std::string> texts;
    for (const CMenu::Item& item : menu.GetItems())
        texts.push_back(item.text);
    return texts;
}

/// Every item whose command has a key in the table shows that key after its tab.
void ExpectKeysAsInTable(CMenu& menu, const CAcceleratorTable& table)
{
    for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
        if (CMenu* sub = menu.GetSubMenu(position)) {
            ExpectKeysAsInTable(*sub, table);
            continue;
        }
        const CMenu::Item& item = menu.GetItems()[static_cast<std::size_t>(position)];
        const std::string key = table.GetKeyText(item.id);
        const std::size_t tab = item.text.find('\t');
        if (key.empty() || tab == std::string::npos)
            continue;
        EXPECT_EQ(item.text.substr(tab + 1), key) << item.text;
    }
}

TEST(FrameworkMenusTest, TheMainWindowsMenusAndKeys)
{
    CMenu main;
    ASSERT_TRUE(main.LoadMenu(110));
    EXPECT_EQ(PopupTexts(main), (std::vector<std::string>{"&File", "&View", "&Library", "&Help"}));
    CMenu drawing;
    ASSERT_TRUE(drawing.LoadMenu(111));
    EXPECT_EQ(PopupTexts(drawing), (std::vector<std::string>{"&File", "&Edit", "&View", "&Library",
                                                             "&Window", "&Help"}));
    const CAcceleratorTable* table = LoadAccelerators(110);
    ASSERT_NE(table, nullptr);
    struct Case {
        int key;
        BOOL shift;
        BOOL control;
        BOOL alt;
        UINT command;
    };
    const Case cases[] = {
        {VK_F4, FALSE, TRUE, FALSE, 33062},   {VK_F6, FALSE, TRUE, FALSE, 33063},
        {VK_TAB, FALSE, TRUE, FALSE, 33063},  {VK_F4, FALSE, FALSE, FALSE, 33195},
        {'N', FALSE, TRUE, FALSE, 57600},     {'N', TRUE, TRUE, FALSE, 32969},
        {'N', FALSE, TRUE, TRUE, 33167},      {'N', FALSE, FALSE, FALSE, 0},
        {VK_BACK, FALSE, FALSE, TRUE, 57643},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->Find(c.key, c.shift, c.control, c.alt), c.command) << c.key;
    ExpectKeysAsInTable(main, *table);
    ExpectKeysAsInTable(drawing, *table);
}

} // namespace
