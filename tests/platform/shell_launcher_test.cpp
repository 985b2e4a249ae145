/*
 * Checks that addresses, files, programs and help topics become the right launch requests, without
 * opening anything. The launcher is one object shared by the process and, in record mode, stores
 * requests in a list that the tests compare. Refused calls must return false and leave that list
 * unchanged.
 */
#include "platform/shell/shell_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ShellLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is launched if
        // the mode is wrong.
        ASSERT_EQ(m_Launcher.GetLaunching(), ShellLaunching::Record) << "tests never launch";
        m_Launcher.ClearRequests();
    }
    void TearDown() override { m_Launcher.ClearRequests(); }

    // Copies the requests into a vector, so a whole list can be compared with the expected one,
    // order included.
    std::vector<CShellRequest> Requests() const
    {
        return {m_Launcher.GetRequests().begin(), m_Launcher.GetRequests().end()};
    }

    CShellLauncher& m_Launcher = CShellLauncher::Get();
};

TEST_F(ShellLauncherTest, RecordsAddressesWithASchemeOnly)
{
    EXPECT_TRUE(m_Launcher.OpenUrl("https://example.org/a?b=c#d"));
    EXPECT_TRUE(m_Launcher.OpenUrl("mailto:ann@example.org"));
    EXPECT_FALSE(m_Launcher.OpenUrl("www.example.org")) << "no scheme: the caller decides one";
    EXPECT_FALSE(m_Launcher.OpenUrl(""));
    EXPECT_FALSE(m_Launcher.OpenUrl("http://exa mple.org"));
    EXPECT_TRUE(m_Launcher.OpenFile("/home/ann/Plan 1.sgd"));
    EXPECT_FALSE(m_Launcher.OpenFile(""));

    // Three entries for seven calls. The file path is recorded as a file address with its blank
    // written as %20.
    const std::vector<CShellRequest> expected = {
        {CShellRequest::Kind::OpenUrl, "https://example.org/a?b=c#d", {}},
        {CShellRequest::Kind::OpenUrl, "mailto:ann@example.org", {}},
        {CShellRequest::Kind::OpenUrl, "file:///home/ann/Plan%201.sgd", {}},
    };
    EXPECT_EQ(Requests(), expected);
}

TEST_F(ShellLauncherTest, ProgramArgumentsStayOneArgumentEach)
{
    // Blanks, semicolons and $( ) would split or run something in a shell. The list must arrive
    // unchanged, with "-x y" still a single argument.
    const std::vector<std::string> arguments = {"--print", "a.sgd; rm -rf ~", "$(id)", "-x y"};
    EXPECT_TRUE(m_Launcher.StartProgram("/usr/bin/viewer", arguments));
    EXPECT_FALSE(m_Launcher.StartProgram("", arguments));
    const std::vector<CShellRequest> expected = {
        {CShellRequest::Kind::StartProgram, "/usr/bin/viewer", arguments},
    };
    EXPECT_EQ(Requests(), expected);
}

TEST_F(ShellLauncherTest, HelpTopicsMapToPagesOfTheHelpFolder)
{
    struct Case {
        const char* request;
        const char* url;
    };
    // The .chm ending is dropped in either case and the text after :: becomes a path below the
    // folder of that name: Help::/HelpHtml/Files.html gives Help/HelpHtml/Files.html. Without a
    // topic the page is index.html, and the part from # on is kept.
    const Case cases[] = {
        {"/opt/sg/help/SchemographHelp.chm::/HelpHtml/Settings.html#FilePaths",
         "file:///opt/sg/help/SchemographHelp/HelpHtml/Settings.html#FilePaths"},
        {"/opt/sg/help/SchemographHelp.CHM::/HelpHtml/Pages.html",
         "file:///opt/sg/help/SchemographHelp/HelpHtml/Pages.html"},
        {"/opt/sg/help/SchemographHelp.chm", "file:///opt/sg/help/SchemographHelp/index.html"},
        {"/opt/my help/Help::/HelpHtml/Files.html#EPS",
         "file:///opt/my%20help/Help/HelpHtml/Files.html#EPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Starts each case with an empty list, so entry 0 below belongs to this request.
        m_Launcher.ClearRequests();
        EXPECT_TRUE(HtmlHelpDisplayTopic(c.request));
        ASSERT_EQ(m_Launcher.GetRequests().size(), 1u);
        EXPECT_EQ(m_Launcher.GetRequests()[0].target, c.url);
    }
    m_Launcher.ClearRequests();
    // With no help file named before the ::, there is no folder to look in, so the call is refused
    // and records nothing.
    EXPECT_FALSE(HtmlHelpDisplayTopic("::/HelpHtml/Files.html"));
    EXPECT_TRUE(m_Launcher.GetRequests().empty());
}

} // namespace
