/*
 * Checks the numbered program data: action numbers lead to command ids and help numbers to page
 * paths, while numbers outside the tables give 0 or an empty path. The last test follows a help
 * topic as far as the shell launcher, which records the request.
 */
#include "core/help_topics.h"
#include "core/program_info.h"
#include "platform/shell/shell_launcher.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramInfoTest, ActionsOneToTenHaveCommands)
{
    // Within the range the id is 33048 plus the action number.
    EXPECT_EQ(ActionCommandId(1), 33049);
    EXPECT_EQ(ActionCommandId(10), 33058);
    EXPECT_EQ(ActionCommandId(0), 0);
    EXPECT_EQ(ActionCommandId(11), 0);
    EXPECT_EQ(ActionCommandId(-1), 0);
    EXPECT_EQ(GetVersionMajor(), 1);
    EXPECT_EQ(GetVersionMinor(), 5);
}

TEST(HelpTopicsTest, EveryNumberHasItsTopicOrNone)
{
    EXPECT_EQ(HelpTopicPath(1), "::/HelpHtml/ObjProperties.html#Behavior");
    EXPECT_EQ(HelpTopicPath(25), "::/HelpHtml/ObjPropertiesVisual.html#LinePropDialog");
    EXPECT_EQ(HelpTopicPath(28), "::/HelpHtml/Pages.html#NamePage");
    EXPECT_EQ(HelpTopicPath(38), "::/HelpHtml/Sections.html#ViewSections");
    for (const int none : {-1, 0, 26, 27, 39, 1000}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(HelpTopicPath(none), "");
    }
    for (int number = 1; number <= 38; ++number) {
        if (number == 26 || number == 27)
            continue;
        SCOPED_TRACE(number);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(HelpTopicPath(number).rfind("::/HelpHtml/", 0), 0u);
    }
}

TEST(HelpTopicsTest, ShowingATopicOpensItsPageInTheHelpFolder)
{
    CShellLauncher& launcher = CShellLauncher::Get();
    // The launcher is shared, so the test stops here unless it only records, and then clears
    // requests left by others.
    ASSERT_EQ(launcher.GetLaunching(), ShellLaunching::Record);
    launcher.ClearRequests();

    EXPECT_TRUE(ShowHelpTopic("/opt/schemograph/help/SchemographHelp.chm", 15));
    EXPECT_FALSE(ShowHelpTopic("/opt/schemograph/help/SchemographHelp.chm", 26));
    // Topic 26 has no page and must leave no request. The assertion also protects the index below.
    ASSERT_EQ(launcher.GetRequests().size(), 1u);
    const CShellRequest& request = launcher.GetRequests()[0];
    EXPECT_EQ(request.kind, CShellRequest::Kind::OpenUrl);
    // The file name without its extension becomes a folder, and the topic path follows without its
    // leading colons.
    EXPECT_EQ(request.target,
              "file:///opt/schemograph/help/SchemographHelp/HelpHtml/Pages.html#GotoPage");
    // This comes last because request refers into the list being cleared.
    launcher.ClearRequests();
}

} // namespace
