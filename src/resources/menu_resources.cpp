/*
 * Keeps the program's menus and keyboard shortcuts as constant tables and hands them to the
 * framework under resource numbers. A menu is a flat list of lines: a Popup line opens a level, an
 * EndPopup line closes the innermost open one, and Items between them carry a command number and a
 * text. The shortcut after the tab in a text is only a label; a row of kMainAccelerators binds the
 * key, so changing one such as Ctrl+N means editing both. The array sizes are deduced, so a new
 * line needs no count changed.
 */
#include "resources/menu_resources.h"

#include "platform/framework/accel.h"
#include "platform/framework/menu.h"
#include "platform/framework/wnd.h"

#include <array>

namespace {

using Line = CMenuResourceLine;
using Kind = CMenuResourceLine::Kind;

// Menu 220: the drawing view's context menu; the view adds the figure's own entries (Reverse
// Link, the actions, the OLE verbs) around these.
constexpr std::array kViewContextMenu{
    Line{Kind::Popup, 0, "View"},
    Line{Kind::Item, 57635, "Cu&t\tCtrl+X"},
    Line{Kind::Item, 57634, "&Copy\tCtrl+C"},
    Line{Kind::Item, 57637, "&Paste\tCtrl+V"},
    Line{Kind::Item, 57632, "De&lete\tDel"},
    Line{Kind::EndPopup, 0, ""},
};

// ---- framework: the main window's menus and accelerators

// Menu 110: the main window without a document window.
constexpr std::array kMainMenu{
    Line{Kind::Popup, 0, "&File"},
    Line{Kind::Popup, 0, "&New"},
    Line{Kind::Item, 33167, "&Browse Templates...\tCtrl+Alt+N"},
    Line{Kind::Item, 57600, "&Document\tCtrl+N"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Item, 57601, "&Open...\tCtrl+O"},
    Line{Kind::Item, 32969, "New &Library\tCtrl+Shift+N"},
    Line{Kind::Item, 32852, "Open L&ibrary...\tCtrl+Shift+O"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57616, "Recent File"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57665, "E&xit\tCtrl+Q"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&View"},
    Line{Kind::Item, 33195, "Li&braries\tF4"},
    Line{Kind::Item, 1260, "Status Bar"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Library"},
    Line{Kind::Item, 32969, "&New\tCtrl+Shift+N"},
    Line{Kind::Item, 32852, "&Open...\tCtrl+Shift+O"},
    Line{Kind::Item, 32890, "&Close"},
    Line{Kind::Item, 33196, "Close A&ll"},
    Line{Kind::Item, 32930, "&Save"},
    Line{Kind::Item, 33028, "Save &As..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Popup, 0, "O&bject"},
    Line{Kind::Item, 33198, "C&ut"},
    Line{Kind::Item, 32977, "&Copy"},
    Line{Kind::Item, 33170, "&Paste"},
    Line{Kind::Item, 33022, "&Remove"},
    Line{Kind::Item, 32892, "C&hange Icon..."},
    Line{Kind::Item, 32929, "&Properties..."},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Item, 32981, "&Properties..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32893, "View As &Icon"},
    Line{Kind::Item, 32894, "View As &Text"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Help"},
    Line{Kind::Item, 57670, "&Contents"},
    Line{Kind::Item, 33281, "What's &New"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 33208, "Schemograph on the &Web"},
    Line{Kind::Item, 33210, "Technical &Support"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57664, "&About Schemograph..."},
    Line{Kind::EndPopup, 0, ""},
};

// Menu 111: a drawing window is active. Items of commands no window handles yet stay greyed.
constexpr std::array kDrawingMenu{
    Line{Kind::Popup, 0, "&File"},
    Line{Kind::Popup, 0, "&New"},
    Line{Kind::Item, 33167, "&Browse Templates...\tCtrl+Alt+N"},
    Line{Kind::Item, 57600, "&Document\tCtrl+N"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Item, 57601, "&Open...\tCtrl+O"},
    Line{Kind::Item, 32969, "New &Library\tCtrl+Shift+N"},
    Line{Kind::Item, 32852, "Open L&ibrary...\tCtrl+Shift+O"},
    Line{Kind::Item, 57602, "&Close"},
    Line{Kind::Item, 57603, "&Save\tCtrl+S"},
    Line{Kind::Item, 57604, "Save &As...\tCtrl+Shift+S"},
    Line{Kind::Item, 33234, "Save Cop&y As..."},
    Line{Kind::Item, 33036, "Save As Te&mplate..."},
    Line{Kind::Item, 33030, "Save &Workspace...\tCtrl+Alt+S"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57606, "Page Set&up..."},
    Line{Kind::Item, 57609, "Print Pre&view\tCtrl+Alt+P"},
    Line{Kind::Item, 57607, "&Print...\tCtrl+P"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57616, "Recent File"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57665, "E&xit\tCtrl+Q"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Edit"},
    Line{Kind::Item, 57643, "Can't &Undo\tCtrl+Z"},
    Line{Kind::Item, 57644, "Can't &Redo\tCtrl+Y"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57635, "Cu&t\tCtrl+X"},
    Line{Kind::Item, 57634, "&Copy\tCtrl+C"},
    Line{Kind::Item, 57637, "&Paste\tCtrl+V"},
    Line{Kind::Item, 57632, "De&lete\tDel"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 33160, "Pre&ferences...\tCtrl+*"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&View"},
    Line{Kind::Item, 32921, "&Rulers"},
    Line{Kind::Item, 33195, "Li&braries\tF4"},
    Line{Kind::Item, 1260, "Status Bar"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Library"},
    Line{Kind::Item, 32969, "&New\tCtrl+Shift+N"},
    Line{Kind::Item, 32852, "&Open...\tCtrl+Shift+O"},
    Line{Kind::Item, 32890, "&Close"},
    Line{Kind::Item, 33196, "Close A&ll"},
    Line{Kind::Item, 32930, "&Save"},
    Line{Kind::Item, 33028, "Save &As..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32887, "Put I&nto Library"},
    Line{Kind::Item, 33168, "&Replace Library Object\tCtrl+Shift+I"},
    Line{Kind::Popup, 0, "O&bject"},
    Line{Kind::Item, 33198, "C&ut"},
    Line{Kind::Item, 32977, "&Copy"},
    Line{Kind::Item, 33170, "&Paste"},
    Line{Kind::Item, 33022, "&Remove"},
    Line{Kind::Item, 32892, "C&hange Icon..."},
    Line{Kind::Item, 32929, "&Properties..."},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Item, 32981, "&Properties..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32893, "View As &Icon"},
    Line{Kind::Item, 32894, "View As &Text"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Window"},
    Line{Kind::Item, 57648, "&New Window"},
    Line{Kind::Item, 57650, "&Cascade"},
    Line{Kind::Item, 57652, "Tile &Vertically"},
    Line{Kind::Item, 57651, "Tile &Horizontally"},
    Line{Kind::Item, 33370, "C&lose Window\tCtrl+F4"},
    Line{Kind::Item, 33205, "Close &All"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Help"},
    Line{Kind::Item, 57670, "&Contents"},
    Line{Kind::Item, 33281, "What's &New"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 33208, "Schemograph on the &Web"},
    Line{Kind::Item, 33210, "Technical &Support"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 57664, "&About Schemograph..."},
    Line{Kind::EndPopup, 0, ""},
};

// FVIRTKEY makes the row's key a virtual-key code instead of a character, and Win32 regards the
// Ctrl and Shift flags only together with it. The virtual-key code of a letter is its capital,
// which is why the rows say 'N'; a small 'n' is 0x6E, the code of the keypad's decimal point, and
// would bind that key instead.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
// Modifiers have to match exactly, so Ctrl+Shift+N does not set off the Ctrl+N row. That lets one
// letter serve several commands: N stands for 57600 with Ctrl, 32969 with Ctrl+Shift and 33167
// with Ctrl+Alt, whatever the order of the rows.
constexpr BYTE kCtrlShift = FVIRTKEY | FCONTROL | FSHIFT;
constexpr BYTE kCtrlAlt = FVIRTKEY | FCONTROL | FALT;
// A virtual-key code, so its row needs FVIRTKEY; as a character 0x6A would be 'j'. It names the
// key and not the sign: a '*' typed with Shift on a digit key has that digit's code and does not
// match the row.
constexpr WORD kMultiply = 0x6A; // the keypad's '*'

// Accelerator table 110: the main window's keys, for every window of the program.
constexpr std::array kMainAccelerators{
    ACCEL{kCtrl, 'N', 57600},
    ACCEL{kCtrlAlt, 'N', 33167},
    ACCEL{kCtrl, 'O', 57601},
    ACCEL{kCtrlShift, 'N', 32969},
    ACCEL{kCtrlShift, 'O', 32852},
    ACCEL{kCtrl, 'S', 57603},
    ACCEL{kCtrlShift, 'S', 57604},
    ACCEL{kCtrlAlt, 'S', 33030},
    ACCEL{kCtrl, 'Q', 57665},
    ACCEL{kCtrl, 'P', 57607},
    ACCEL{kCtrlAlt, 'P', 57609},
    ACCEL{kCtrl, 'Z', 57643},
    ACCEL{FVIRTKEY | FALT, VK_BACK, 57643},
    ACCEL{kCtrl, 'Y', 57644},
    ACCEL{kCtrl, 'X', 57635},
    ACCEL{FVIRTKEY | FSHIFT, VK_DELETE, 57635},
    ACCEL{kCtrl, 'C', 57634},
    ACCEL{kCtrl, VK_INSERT, 57634},
    ACCEL{kCtrl, 'V', 57637},
    ACCEL{FVIRTKEY | FSHIFT, VK_INSERT, 57637},
    ACCEL{kCtrl, kMultiply, 33160},
    ACCEL{kCtrlShift, 'I', 33168},
    ACCEL{FVIRTKEY, VK_F4, 33195},
    ACCEL{kCtrl, VK_F4, 33062},
    ACCEL{kCtrl, VK_F6, 33063},
    ACCEL{kCtrl, VK_TAB, 33063},
};

// ---- end of framework
// ---- line-end picker
// Menu 116: the toolbar's line-end picker; each item's text is a key, its picture is drawn by
// the arrow style menu.
constexpr std::array kArrowStyleMenu{
    Line{Kind::Popup, 0, "__ARROWSTYLE__"},
    Line{Kind::Item, 32945, "N"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32946, "1"},
    Line{Kind::Item, 32947, "2"},
    Line{Kind::Item, 32948, "3"},
    Line{Kind::Item, 32949, "4"},
    Line{Kind::Item, 32950, "5"},
    Line{Kind::Item, 32951, "6"},
    Line{Kind::Item, 32952, "7"},
    Line{Kind::Item, 32953, "8"},
    Line{Kind::Item, 32954, "9"},
    Line{Kind::Item, 33031, "10"},
    Line{Kind::Item, 33032, "11"},
    Line{Kind::Item, 33033, "12"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32955, "M"},
    Line{Kind::EndPopup, 0, ""},
};
// ---- end of line-end picker
// ---- page tabs
// Menu 267: the context menu of a drawing window's page tabs.
constexpr std::array kPageTabMenu{
    Line{Kind::Popup, 0, "Page"},
    Line{Kind::Item, 32846, "&Add..."},
    Line{Kind::Item, 33213, "&Delete"},
    Line{Kind::Item, 32844, "&Reorder..."},
    Line{Kind::Item, 104, "&Go To..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32840, "&Properties..."},
    Line{Kind::EndPopup, 0, ""},
};
// ---- end of page tabs
// ---- in-place text editor
// Menu 109: the in-place text editor's context menu ("RichEdit").
constexpr std::array kRichEditMenu{
    Line{Kind::Popup, 0, "RichEdit"},
    Line{Kind::Item, 57635, "Cu&t\tCtrl+X"},
    Line{Kind::Item, 57634, "&Copy\tCtrl+C"},
    Line{Kind::Item, 57637, "&Paste\tCtrl+V"},
    Line{Kind::Item, 57642, "Sellect &All\tCtrl+A"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 1176, "&Bold"},
    Line{Kind::Item, 1177, "&Italic"},
    Line{Kind::Item, 1178, "&Underline"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, 32926, "&Text Data...\tCtrl+Shift+T"},
    Line{Kind::EndPopup, 0, ""},
};
// ---- end of in-place text editor

} // namespace

// The tables registered here are namespace-level constants, so they exist for the whole run of the
// program, whether the framework copies the lines or refers to them. The picker's commands, menu
// 116, run from 32946 to 32954 for styles 1 to 9 and go on at 33031 to 33033 for 10 to 12, so a
// style cannot be had from its command by one subtraction. The string table holds texts under the
// same numbers.
void RegisterResourceMenus()
{
    // Menus 220, 116, 109 and 267 each consist of one outer popup that wraps the entries, so the
    // entries lie one level below the loaded menu. Menus 110 and 111 instead hold several popups
    // side by side, the titles of a menu bar.
    RegisterMenuResource(220, kViewContextMenu);
    // ---- framework
    RegisterMenuResource(110, kMainMenu);
    // Every command of menu 110 occurs in this menu as well, next to those for a drawing, such as
    // the Edit and Window popups. The two arrays share no lines, so a change to a common entry,
    // say 33195 for the libraries, has to be made in both.
    RegisterMenuResource(111, kDrawingMenu);
    // Some commands have two keys in this table: 57643 answers Ctrl+Z and Alt+Backspace, 57635
    // answers Ctrl+X and Shift+Delete. Taking a shortcut away from such a command, or giving it a
    // new number, means changing both rows.
    RegisterAcceleratorResource(110, kMainAccelerators);
    // ---- end of framework
    RegisterMenuResource(116, kArrowStyleMenu); // ---- line-end picker
    // Cut, Copy and Paste have the numbers they have in the drawing menu, 57635, 57634 and 57637,
    // so the keys of accelerator table 110 send the same commands as these entries.
    RegisterMenuResource(109, kRichEditMenu); // ---- in-place text editor
    // ---- page tabs: the tabs' menu; the group and library-object windows use the drawing menu
    RegisterMenuResource(267, kPageTabMenu);
    // The same array goes in under 111, 221 and 237, so an edit to kDrawingMenu shows in all three
    // kinds of window; one that is to differ needs an array of its own.
    RegisterMenuResource(237, kDrawingMenu);
    RegisterMenuResource(221, kDrawingMenu);
    // ---- end of page tabs
}
