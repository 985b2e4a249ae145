// The status-bar prompts and tooltips of the commands, as the string table hands them to the
// message pane and the toolbars: every text whole, so that a lost word, a missing command or a
// third field shows.

#include "platform/framework/string_table.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

struct CommandTextCase {
    UINT id;
    const char* prompt;
    const char* tooltip;
};

void ExpectCommandTexts(std::span<const CommandTextCase> cases)
{
    for (const CommandTextCase& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string text = LoadString(c.id);
        EXPECT_EQ(text, std::string(c.prompt) + "\n" + c.tooltip);
        EXPECT_EQ(GetPromptText(text), c.prompt);
        EXPECT_EQ(GetTooltipText(text), c.tooltip);
    }
}

// The Arrange menu and its toolbar buttons, the hyperlink commands, Show Table, Edit Group and
// Copy Object of the drawing view. The distribute prompts say "Vertically" for the horizontal
// commands and "Horizontally" for the vertical ones, as the program has always shown them.
TEST(CommandPromptsTest, ArrangeHyperlinkAndViewCommandsShowTheirTexts)
{
    const CommandTextCase cases[] = {
        {32862, "Align Figures", "Align Figures"},
        {32863, "Align Left", "Align Left"},
        {32864, "Align Centre", "Align Centre"},
        {32865, "Align Right", "Align Right"},
        {32866, "Align Top", "Align Top"},
        {32867, "Align Middle", "Align Middle"},
        {32868, "Align Bottom", "Align Bottom"},
        {32869, "Distributes Vertically So There Is A Uniform Space Between Figures",
         "Distribute Horizontal Spacing"},
        {32870, "Distributes Vertically So There Is A Uniform Space Between Figures",
         "Distribute Horizontal Spacing"},
        {32871, "Distributes Figures So Their Left Edges Are Uniformly Spaced", "Distribute Left"},
        {32872, "Distributes Figures Vertically So Their Centres Are Uniformly Spaced",
         "Distribute Centre"},
        {32873, "Distributes Figures So Their Right Edges Are Uniformly Spaced",
         "Distribute Right"},
        {32874, "Distributes Figures Horizontally So There Is A Uniform Space Between Figures",
         "Distribute Vertical Spacing"},
        {32875, "Distributes Figures So Their Top Edges Are Uniformly Spaced", "Distribute Top"},
        {32876, "Distributes Figures Horizontally So Their Centres Are Uniformly Spaced",
         "Distribute Middle"},
        {32877, "Distributes Figures So Their Bottom Edges Are Uniformly Spaced",
         "Distribute Bottom"},
        {32991, "Make Same...", "Make Same..."},
        {33002, "Make Same Width", "Same Width"},
        {33000, "Make Same Height", "Same Height"},
        {33001, "Make Same Size", "Same Size"},
        {32924, "Insert HyperLink", "Insert HyperLink"},
        {32927, "Open HyperLink", "Open HyperLink"},
        {33029, "Remove HyperLink", "Remove HyperLink"},
        {32860, "Edit Figure Parameters", "Show Table"},
        {32796, "Open Edit Group Window", "Edit Group"},
        {32985, "Copy Selection As OLE Object", "Copy Object"},
    };
    ExpectCommandTexts(cases);
}

// The tool commands: the prompt stands in the message pane while the pointer is over the tool's
// button or menu item. "Insert Vertex " keeps its trailing blank.
TEST(CommandPromptsTest, ToolCommandsShowTheirTexts)
{
    const CommandTextCase cases[] = {
        {32774, "Select Object", "Select"},
        {32778, "Rotate Object", "Rotate"},
        {1189, "Edit Text", "Edit Text"},
        {1190, "Draw Text Box", "Text Box"},
        {32787, "Sector Tool", "Sector"},
        {32777, "Line Tool", "Line"},
        {32788, "Arc Tool", "Arc"},
        {32790, "Rectangle Tool", "Rectangle"},
        {32789, "Spline Tool", "Spline"},
        {32791, "Ellipse Tool", "Ellipse"},
        {32815, "Zoom Selected Rectangle", "Zoom Box"},
        {32823, "Connector Tool", "Connector"},
        {32824, "Connection Point Tool", "Connection Point"},
        {33158, "Insert Vertex ", "Insert Vertex"},
        {33027, "Scroll Hand Tool", "Scroll Hand Tool"},
        {33214, "Direct Connector Tool", "Direct Connector"},
        {33224, "Stamp", "Stamp"},
    };
    ExpectCommandTexts(cases);
}

// The other commands of the toolbars and the view whose texts are fixed: clipboard, flip and
// turn, connecting, snap and glue, the formula bar, the library and the Internet search.
TEST(CommandPromptsTest, ToolbarAndEditCommandsShowTheirTexts)
{
    const CommandTextCase cases[] = {
        {57634, "Copy The Selection And Put It On The Clipboard", "Copy"},
        {57635, "Cut The Selection And Put It On The Clipboard", "Cut"},
        {57637, "Insert Clipboard Contents", "Paste"},
        {33166, "Insert Clipboard Contents", "Paste"},
        {32820, "Duplicate", "Duplicate"},
        {32792, "Flip The Selected Figure(s) About Their Horizontal Centreline",
         "Flip Horizontally"},
        {32793, "Flip The Selected Figure(s) About Their Vertical Centreline", "Flip Vertically"},
        {32785, "Rotate The Selected figure(s) 90\xB0 Counterclockwise",
         "Rotate 90\xB0 Counterclockwise"},
        {32784, "Rotate The Selected Figure(s) 90\xB0 Clockwise", "Rotate 90\xB0 Clockwise"},
        {32841, "Connect With Smart Connector", "Connect With Smart Connector"},
        {33215, "Connect With Direct Connector", "Connect With Direct Connector"},
        {33232, "Smart Connection Mode.", "Smart Connection Mode"},
        {33233, "Direct Connection Mode.", "Direct Connection Mode"},
        {32843, "Snap On / Off", "Snap On / Off"},
        {33159, "Glue On / Off", "Glue On / Off"},
        {33235, "Make Same Style", "Same Style"},
        {32880, "Accept Changes", "Accept"},
        {32879, "Cancel Changes", "Cancel"},
        {32852, "Open Library...", "Open Library..."},
        {32847, "Search the Internet", "Search the Internet"},
    };
    ExpectCommandTexts(cases);
}

// The view's own prompts in the message pane: the idle prompt and the start of a page link's.
TEST(CommandPromptsTest, ViewPromptsReadAsShown)
{
    EXPECT_EQ(LoadString(33141), "Ready");
    EXPECT_EQ(LoadString(33146), "Page To:");
}

} // namespace
