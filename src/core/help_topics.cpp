/*
 * Turns a help context number into a topic address and shows that topic from a help file. The
 * table is indexed by number minus one, so its order is the numbering: a topic that goes away must
 * leave an empty string behind, or the numbers after it shift. HelpTopicPath does the lookup and
 * reports a missing topic as an empty string, which ShowHelpTopic takes as its signal not to call
 * the viewer.
 */
#include "core/help_topics.h"

#include "platform/shell/shell_launcher.h"

#include <array>
#include <string_view>

namespace {

/// Topics by help context number from 1; empty entries have none.
constexpr std::array<std::string_view, 38> HelpTopicTable = {
    "::/HelpHtml/ObjProperties.html#Behavior",
    "::/HelpHtml/Settings.html#Settings",
    "::/HelpHtml/Settings.html#FilePaths",
    "::/HelpHtml/Settings.html#Internet",
    "::/HelpHtml/Settings.html#Miscellaneous",
    "::/HelpHtml/Pages.html#DeletePage",
    "::/HelpHtml/ObjProperties.html#DoubleClick",
    "::/HelpHtml/Files.html#EPS",
    "::/HelpHtml/TextData.html#ExportTextData",
    "::/HelpHtml/ObjPropertiesVisual.html#FillShadowDialog",
    "::/HelpHtml/DocProperties.html#PrGeneral",
    "::/HelpHtml/DocProperties.html#PrPage",
    "::/HelpHtml/DocProperties.html#PrSettings",
    "::/HelpHtml/DocProperties.html#PrPrinting",
    "::/HelpHtml/Pages.html#GotoPage",
    "::/HelpHtml/Internet.html#HTML",
    "::/HelpHtml/Files.html#PictureDialog",
    "::/HelpHtml/TextData.html#ImportTextData",
    "::/HelpHtml/Internet.html#LinksDialog",
    "::/HelpHtml/ObjProperties.html#Information",
    "::/HelpHtml/Sections.html#InsertSections",
    "::/HelpHtml/Layers.html#LayerProp",
    "::/HelpHtml/EditLibraries.html#LibObjProp",
    "::/HelpHtml/EditLibraries.html#PropLib",
    "::/HelpHtml/ObjPropertiesVisual.html#LinePropDialog",
    "",
    "",
    "::/HelpHtml/Pages.html#NamePage",
    "::/HelpHtml/Documents.html#ColorPaletteDialog",
    "::/HelpHtml/ObjProperties.html#Protection",
    "::/HelpHtml/Pages.html#ReorderPage",
    "::/HelpHtml/Drawing.html#GridDialog",
    "::/HelpHtml/Layers.html#SetLayer",
    "::/HelpHtml/Drawing.html#SnapGlueDialog",
    "::/HelpHtml/TextProperties.html#TextPropDialog",
    "::/HelpHtml/TextProperties.html#Paragraph",
    "::/HelpHtml/TextProperties.html#TextBlock",
    "::/HelpHtml/Sections.html#ViewSections",
};

} // namespace

std::string HelpTopicPath(int number)
{
    // Zero has to be caught by the first test: it would pass the size test, and the index below,
    // zero minus one in an unsigned type, would wrap to a huge number.
    if (number < 1 || static_cast<std::size_t>(number) > HelpTopicTable.size())
        return {};
    return std::string(HelpTopicTable[static_cast<std::size_t>(number) - 1]);
}

BOOL ShowHelpTopic(const std::string& helpFile, int number)
{
    const std::string topic = HelpTopicPath(number);
    // Without this test an empty topic would pass the bare help file on, and an empty file name a
    // path that starts with "::".
    if (topic.empty() || helpFile.empty())
        return FALSE;
    return HtmlHelpDisplayTopic(helpFile + topic);
}
