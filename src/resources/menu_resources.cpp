#include "resources/menu_resources.h"

#include "platform/framework/menu.h"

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

void RegisterResourceMenus()
{
    RegisterMenuResource(220, kViewContextMenu);
    RegisterMenuResource(116, kArrowStyleMenu); // ---- line-end picker
    RegisterMenuResource(109, kRichEditMenu); // ---- in-place text editor
}
