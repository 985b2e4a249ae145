/*
 * Loads menus 110 and 111 and accelerator table 110 and compares them with expectations written
 * out here: the top-level names, the text of each drawing command and the command behind selected
 * keys. A menu text carries its key after a tab, and the tests hold that against what the table
 * reports for the same command, so menu and keyboard can't drift apart unnoticed. The helpers walk
 * the nested items; the few keys shown in a menu but not expected in the table are listed as
 * exceptions in the last test.
 */
#include "platform/framework/accel.h"
#include "platform/framework/menu.h"
#include "platform/framework/wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the top level only, with the mnemonic marks left in the texts.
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
        // A plain item has no submenu and falls through to the check. A pop-up is only descended
        // into, as it has no command and so no key of its own.
        if (CMenu* sub = menu.GetSubMenu(position)) {
            ExpectKeysAsInTable(*sub, table);
            continue;
        }
        const CMenu::Item& item = menu.GetItems()[static_cast<std::size_t>(position)];
        // Empty when the table has no key for the command.
        const std::string key = table.GetKeyText(item.id);
        const std::size_t tab = item.text.find('\t');
        // Skips items that lack either side, so this helper finds contradictions but not missing
        // keys. The last test does the stricter check for the drawing menu.
        if (key.empty() || tab == std::string::npos)
            continue;
        // Some drawing commands show a blank before their key ("\t Ctrl+B").
        const std::size_t start = item.text.find_first_not_of(' ', tab + 1);
        // With "Send To &Back\t Ctrl+B" the tab is at 13 and the key starts at 15, so "Ctrl+B" is
        // compared. If only blanks follow the tab, the search returns npos; the minimum turns that
        // into the text's length, giving an empty string where substr would otherwise throw.
        EXPECT_EQ(item.text.substr(std::min(start, item.text.size())), key) << item.text;
    }
}

/// Every command item of the menu and its pop-ups, as (id, text), in menu order.
void CollectCommands(const std::vector<CMenu::Item>& items,
                     std::vector<std::pair<UINT, std::string>>& commands)
{
    for (const CMenu::Item& item : items) {
        // Either children or the flag marks a pop-up, so an empty pop-up isn't mistaken for a
        // command. Items with id 0 stand for no command and are left out.
        if (!item.popup.empty() || (item.flags & MF_POPUP) != 0)
            CollectCommands(item.popup, commands);
        else if (item.id != 0)
            commands.emplace_back(item.id, item.text);
    }
}

TEST(FrameworkMenusTest, TheMainWindowsMenusAndKeys)
{
    CMenu main;
    ASSERT_TRUE(main.LoadMenu(110));
    EXPECT_EQ(PopupTexts(main), (std::vector<std::string>{"&File", "&View", "&Library", "&Help"}));
    CMenu drawing;
    ASSERT_TRUE(drawing.LoadMenu(111));
    EXPECT_EQ(PopupTexts(drawing),
              (std::vector<std::string>{"&File", "&Edit", "&View", "&Insert", "F&ormat", "Fi&gure",
                                        "&Tools", "&Library", "&Window", "&Help"}));
    // One table serves both menus, so each of them is checked against it below.
    const CAcceleratorTable* table = LoadAccelerators(110);
    // A missing table is reported as null; the assertion stops the test before the pointer is
    // used.
    ASSERT_NE(table, nullptr);
    struct Case {
        int key;
        BOOL shift;
        BOOL control;
        BOOL alt;
        UINT command;
    };
    // Modifiers must match exactly: N gives 57600 with Ctrl, 32969 with Ctrl+Shift, 33167 with
    // Ctrl+Alt and 0, meaning no command, on its own. A command may have several keys: Ctrl+F6 and
    // Ctrl+Tab both lead to 33063, and Alt+Backspace reaches 57643, whose menu text shows Ctrl+Z.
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

// The texts are compared byte for byte, including mnemonic marks, tabs and the blanks before some
// keys. A changed menu text, or an item added or removed, therefore needs the same change in the
// list below.
TEST(FrameworkMenusTest, TheDrawingWindowsItemsHaveTheirOwnTextsAndKeys)
{
    // Each command of the drawing window's menu with its text; the File and Library menus
    // both hold 32969 and 32852, with different texts.
    const std::vector<std::pair<UINT, std::string>> expected{
        {104, "&Go To..."},
        {1176, "&Bold"},
        {1177, "&Italic"},
        {1178, "&Underline"},
        {1253, "&Text Data..."},
        {1257, "&HTML..."},
        {1260, "Status Bar"},
        {1280, "Substitute\tCtrl+Space"},
        {32772, "Pas&te in Place\tCtrl+Shift+V"},
        {32774, "Select\tCtrl+1"},
        {32775, "&Delete\tDel"},
        {32777, "Line Segment\tCtrl+3"},
        {32778, "Rotate\tCtrl+2"},
        {32779, "&Group\tCtrl+G"},
        {32780, "&Ungroup\tCtrl+U"},
        {32782, "Bring To &Front\t Ctrl+F"},
        {32783, "Send To &Back\t Ctrl+B"},
        {32784, "Rotate &Right (90\xB0)\t Ctrl+R"},
        {32785, "Rotate &Left (90\xB0)\t Ctrl+L"},
        {32787, "Sector Segment\tCtrl+4"},
        {32788, "Arc Segment\tCtrl+5"},
        {32789, "Spline Segment\tCtrl+6"},
        {32790, "Rectangle\tCtrl+7"},
        {32791, "Ellipse\tCtrl+8"},
        {32792, "Flip &Horizontal\t Ctrl+H"},
        {32793, "Flip &Vertical\t Ctrl+J"},
        {32796, "&Edit Group\tCtrl+E"},
        {32799, "Zoom &In\tCtrl  +"},
        {32802, "Last Zoo&m"},
        {32803, "&Actual Size"},
        {32804, "&Page Width"},
        {32805, "&Whole Page"},
        {32806, "&400%"},
        {32807, "&200%"},
        {32808, "15&0%"},
        {32809, "&100%"},
        {32810, "&75%"},
        {32811, "&50%"},
        {32813, "Zoom &Out\tCtrl  \x97"},
        {32820, "Dup&licate\tCtrl+D"},
        {32821, "&Grid...\tCtrl+Shift+G"},
        {32822, "&Centre Page"},
        {32823, "Connector\tCtrl+9"},
        {32824, "Connector Point\tCtrl+0"},
        {32840, "&Properties..."},
        {32841, "Smart Connect"},
        {32842, "&Delete..."},
        {32844, "&Reorder..."},
        {32846, "&Add..."},
        {32850, "&Line...\tCtrl+K"},
        {32851, "Edit &Text\tF2"},
        {32852, "&Open...\tCtrl+Shift+O"},
        {32852, "Open L&ibrary...\tCtrl+Shift+O"},
        {32853, "&Snap && Glue...\tCtrl+Shift+U"},
        {32856, "&Protection...\tCtrl+Shift+R"},
        {32860, "&Show Table\tF3"},
        {32861, "&Behaviour...\tCtrl+Shift+K"},
        {32863, "&Left"},
        {32864, "&Centre"},
        {32865, "&Right"},
        {32866, "&Top"},
        {32867, "&Middle"},
        {32868, "&Bottom"},
        {32870, "&Horizontal Spacing"},
        {32871, "&Left"},
        {32872, "&Centre"},
        {32873, "&Right"},
        {32874, "&Vertical Spacing"},
        {32875, "&Top"},
        {32876, "&Middle"},
        {32877, "&Bottom"},
        {32887, "Put I&nto Library"},
        {32890, "&Close"},
        {32892, "C&hange Icon..."},
        {32893, "View As &Icon"},
        {32894, "View As &Text"},
        {32904, "&Double-Click..."},
        {32905, "Set L&ayer..."},
        {32906, "&Layer Properties..."},
        {32919, "Color &Palette..."},
        {32921, "&Rulers"},
        {32923, "Page &Breaks"},
        {32924, "&Hyperlink..."},
        {32925, "&Object..."},
        {32926, "&Text Data...\tCtrl+Shift+T"},
        {32927, "&Open\t Ctrl+Shift+H"},
        {32929, "&Properties..."},
        {32930, "&Save"},
        {32965, "Document Proper&ties..."},
        {32969, "&New\tCtrl+Shift+N"},
        {32969, "New &Library\tCtrl+Shift+N"},
        {32977, "&Copy"},
        {32980, "&Combine"},
        {32981, "&Properties..."},
        {33000, "&Height"},
        {33001, "Si&ze"},
        {33002, "&Width"},
        {33022, "&Remove"},
        {33025, "&Information...\tCtrl+Shift+M"},
        {33028, "Save &As..."},
        {33030, "Save &Workspace...\tCtrl+Alt+S"},
        {33034, "Send To &Step Back\t Ctrl+Shift+B"},
        {33035, "Bring To Ste&p Front\t Ctrl+Shift+F"},
        {33036, "Save As Te&mplate..."},
        {33039, "&Join"},
        {33041, "&Scattering"},
        {33059, "&Graphic File..."},
        {33064, "&Graphic File..."},
        {33060, "&Picture..."},
        {33155, "&Fill && Shadow...\tCtrl+M"},
        {33158, "Insert Vertex"},
        {33160, "Pre&ferences...\tCtrl+*"},
        {33167, "&Browse Templates...\tCtrl+Alt+N"},
        {33168, "&Replace Library Object\tCtrl+Shift+I"},
        {33170, "&Paste"},
        {33195, "Li&braries\tF4"},
        {33196, "Close A&ll"},
        {33198, "C&ut"},
        {33205, "Close &All"},
        {33208, "Schemograph on the &Web"},
        {33210, "Technical &Support"},
        {33214, "Direct Connector"},
        {33215, "Direct Connect"},
        {33224, "Stamp"},
        {33226, "125%"},
        {33228, "S&end"},
        {33229, "Centre &Vertically"},
        {33230, "Centre &Horizontally"},
        {33232, "Smart Connection"},
        {33233, "Direct Connection"},
        {33234, "Save Cop&y As..."},
        {33235, "&Style"},
        {33236, "Text Auto Expand"},
        {33238, "Fit To &Text"},
        {33281, "What's &New"},
        {33292, "All Object&s"},
        {33349, "Schemograph Drawing Converter"},
        {33363, "&Text Data..."},
        {33366, "&Power Point..."},
        {33367, "&Power Point..."},
        {33370, "C&lose Window\tCtrl+F4"},
        {57600, "&Document\tCtrl+N"},
        {57601, "&Open...\tCtrl+O"},
        {57602, "&Close"},
        {57603, "&Save\tCtrl+S"},
        {57604, "Save &As...\tCtrl+Shift+S"},
        {57606, "Page Set&up...\tCtrl+Shift+P"},
        {57607, "&Print...\tCtrl+P"},
        {57609, "Print Pre&view\tCtrl+Alt+P"},
        {57616, "Recent File"},
        {57634, "&Copy\tCtrl+C"},
        {57635, "Cu&t\tCtrl+X"},
        {57637, "&Paste\tCtrl+V"},
        {57639, "Pa&ste Special...\tCtrl+Alt+V"},
        {57642, "Select &All\tCtrl+A"},
        {57643, "Can't &Undo\tCtrl+Z"},
        {57644, "Can't &Redo\tCtrl+Y"},
        {57648, "&New Window"},
        {57650, "&Cascade"},
        {57651, "Tile &Horizontally"},
        {57652, "Tile &Vertically"},
        {57664, "&About Schemograph..."},
        {57665, "E&xit\tCtrl+Q"},
        {57670, "&Contents"},
    };
    CMenu drawing;
    ASSERT_TRUE(drawing.LoadMenu(111));
    std::vector<std::pair<UINT, std::string>> commands;
    CollectCommands(drawing.GetItems(), commands);
    // Counts how often each id occurs. The list comparison further down would also fail on a
    // duplicate, but this names the id at fault.
    std::map<UINT, int> uses;
    for (const auto& command : commands)
        ++uses[command.first];
    // These two ids must occur exactly twice and all others exactly once, so a new shared command
    // has to be entered here as well.
    const std::set<UINT> sharedByFileAndLibrary{32969, 32852};
    for (const auto& [id, count] : uses) {
        if (sharedByFileAndLibrary.count(id) != 0)
            EXPECT_EQ(count, 2) << id;
        else
            EXPECT_EQ(count, 1) << id;
    }
    // Sorting both sides by id and then text makes the position in the menu irrelevant: 33064
    // stands before 33060 in the list above and still matches. Copies are sorted, which leaves the
    // collected commands in menu order.
    std::vector<std::pair<UINT, std::string>> sorted = commands;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<UINT, std::string>> wanted = expected;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);

    const CAcceleratorTable* table = LoadAccelerators(110);
    ASSERT_NE(table, nullptr);
    // A key counts together with its modifier flags, so Ctrl+G and Ctrl+Shift+G are two entries.
    // The same pair twice would be ambiguous, since Find returns a single command.
    std::set<std::pair<BYTE, WORD>> keys;
    for (const ACCEL& entry : table->GetEntries())
        EXPECT_TRUE(keys.emplace(entry.fVirt, entry.key).second)
            << "key " << entry.key << " with flags " << int{entry.fVirt} << " maps twice";
    struct Case {
        int key;
        BOOL shift;
        BOOL control;
        BOOL alt;
        UINT command;
    };
    // Rows with the same letter check that Shift and Alt select different commands: V gives 57637
    // with Ctrl, 32772 with Ctrl+Shift and 57639 with Ctrl+Alt. VK_F1 + 2 is F3, which shares
    // command 32860 with Ctrl+W.
    const Case cases[] = {
        {'1', FALSE, TRUE, FALSE, 32774},
        {'0', FALSE, TRUE, FALSE, 32824},
        {'9', FALSE, TRUE, FALSE, 32823},
        {'G', FALSE, TRUE, FALSE, 32779},
        {'G', TRUE, TRUE, FALSE, 32821},
        {'B', FALSE, TRUE, FALSE, 32783},
        {'B', TRUE, TRUE, FALSE, 33034},
        {'V', TRUE, TRUE, FALSE, 32772},
        {'V', FALSE, TRUE, TRUE, 57639},
        {'V', FALSE, TRUE, FALSE, 57637},
        {VK_F1 + 2, FALSE, FALSE, FALSE, 32860},
        {'W', FALSE, TRUE, FALSE, 32860},
        {'U', TRUE, TRUE, FALSE, 32853},
        {'H', TRUE, TRUE, FALSE, 32927},
        // The in-place text editor keeps these keys.
        {VK_DELETE, FALSE, FALSE, FALSE, 0},
        {'A', FALSE, TRUE, FALSE, 0},
        {VK_TAB, FALSE, FALSE, FALSE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->Find(c.key, c.shift, c.control, c.alt), c.command) << c.key;
    // Every drawing command the menu shows with a key has that key in the table.
    for (const auto& [id, text] : commands) {
        const std::size_t tab = text.find('\t');
        // Takes what follows the tab and any blanks; a text without a tab gives an empty string
        // and isn't checked. A tab must have a key behind it, because substr throws when the
        // search finds nothing.
        const std::string shown = tab == std::string::npos
                                      ? std::string()
                                      : text.substr(text.find_first_not_of(' ', tab + 1));
        // Del and Ctrl+A are the keys expected to find no command above. The prefix with two
        // blanks matches the zoom items, such as "Ctrl  +", but not ordinary keys like "Ctrl+C".
        const bool editorKey = shown == "Del" || shown == "Ctrl+A" || shown.starts_with("Ctrl  ");
        // Ctrl+F4 closes the child window through its own command (33062).
        const bool otherCommand = shown == "Ctrl+*" || shown == "Ctrl+F4";
        // Ctrl+* is skipped too, so nothing here checks the key shown for command 33160.
        if (!shown.empty() && !editorKey && !otherCommand) {
            // Unlike in ExpectKeysAsInTable, a command without a key in the table fails here,
            // because its key text is empty. Where a command has two keys, the table must report
            // the one the menu shows: "F3" and not "Ctrl+W" for 32860.
            EXPECT_EQ(table->GetKeyText(id), shown) << text;
        }
    }
}

} // namespace
