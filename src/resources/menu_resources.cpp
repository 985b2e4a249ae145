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

} // namespace

void RegisterResourceMenus()
{
    RegisterMenuResource(220, kViewContextMenu);
}
