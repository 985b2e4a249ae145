// The help pages beside the program, the help commands and F1, and the web commands with their
// browser checks; the launcher records what would have opened.

#include "app/document_windows_fixture.h"
#include "app/help_links.h"
#include "app/status_panes.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/framework/string_table.h"
#include "platform/shell/help_window.h"
#include "platform/shell/shell_launcher.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks help pages and web commands from two sides. The first test reads the pages as plain files
// and needs no running program. The others start the program with its help folder set, send
// commands, context ids or F1, then compare the help window's state or the launcher's recorded
// requests with what is expected. Launcher and help window are reached through process-wide
// functions, so the fixture resets them between tests. Scripts that answer message boxes and the
// preferences sheet must be in place before the command that raises them is sent.
std::string HelpFolder()
{
    return std::filesystem::path(SCHEMOGRAPH_PROGRAM).parent_path().string() + "/Help";
}

// Gives the file's bytes unchanged; a file that cannot be opened reads as "", so the searches in
// it find nothing and the checks on them fail.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpPages, EveryContextTopicLeadsToAnExistingPageAndAnchor)
{
    const std::string folder = HelpFolder() + "/SchemographHelp/";
    int topics = 0;
    for (DWORD id = 0; id <= 40; ++id) {
        std::string topic;
        GetHelpTopicForContext(topic, id);
        if (topic.empty())
            continue;
        SCOPED_TRACE(topic);
        ++topics;
        // Searching backwards from position 0 can match only there, so this is a prefix test.
        ASSERT_EQ(topic.rfind("::/", 0), 0u);
        const std::size_t hash = topic.find('#');
        // For "::/HelpHtml/Pages.html#GotoPage" the hash is at 22, so 19 characters from 3 on give
        // "HelpHtml/Pages.html". Without a '#', hash is npos and the count is still so large that
        // substr runs to the end.
        const std::string page = topic.substr(3, hash - 3);
        ASSERT_TRUE(std::filesystem::is_regular_file(folder + page));
        if (hash != std::string::npos) {
            const std::string anchor = topic.substr(hash + 1);
            EXPECT_NE(ReadText(folder + page).find("id=\"" + anchor + "\""), std::string::npos);
        }
    }
    // Ids without a topic are skipped above, so this count is what notices a topic that has gone
    // missing.
    EXPECT_EQ(topics, 36);
    // What's New and every page the contents link to exist.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + LoadString(33282).substr(3)));
    const std::string contents = ReadText(folder + "index.html");
    int links = 0;
    for (std::size_t at = contents.find("href=\""); at != std::string::npos;
         at = contents.find("href=\"", at + 1), ++links) {
        // href=" is 6 characters long. The target ends at the closing quote or at a '#', so an
        // anchor is cut off and not checked. Each link has to name a file relative to the help
        // folder: an address or a bare "#anchor" fails.
        const std::size_t start = at + 6;
        const std::string target =
            contents.substr(start, contents.find_first_of("\"#", start) - start);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + target)) << target;
    }
    // Also catches a contents page that is missing or empty, for which the loop never runs.
    EXPECT_GT(links, 30);
}

/// The program started without a document, its help folder the one beside the program.
class HelpCommandsTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        m_Launcher.ClearRequests();
        m_Launcher.SetFailure({});
    }
    void TearDown() override
    {
        CloseHelpWindow();
        m_Launcher.ClearRequests();
        m_Launcher.SetFailure({});
        DocumentWindowsTest::TearDown();
    }

    // The extra settings go after the fixed ones, each line ending in a newline. A failed
    // assertion leaves only this helper, not the test that called it.
    void StartWith(const std::string& extra)
    {
        ASSERT_TRUE(
            Start("ShowStartDlg=0\nStartUsingTemplate=0\nPathHelp=" + HelpFolder() + "\n" + extra,
                  {"--dde"}));
    }

    // The shown page relative to the help folder, anchor included; 17 is the length of
    // "/SchemographHelp/". A source outside that folder comes back whole, so a failed comparison
    // prints it.
    std::string ShownPage() const
    {
        const std::string source = GetHelpWindowState().source;
        const std::size_t at = source.find("/SchemographHelp/");
        return at == std::string::npos ? source : source.substr(at + 17);
    }

    // A copy, so it can be compared with a vector and does not change with later launches.
    std::vector<CShellRequest> Requests() const
    {
        return {m_Launcher.GetRequests().begin(), m_Launcher.GetRequests().end()};
    }

    CShellLauncher& m_Launcher = CShellLauncher::Get();
};

TEST_F(HelpCommandsTest, WhatsNewAndTheContentsShowInTheHelpWindow)
{
    StartWith("");
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33281));
    CHelpWindowState state = GetHelpWindowState();
    ASSERT_TRUE(state.exists);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(ShownPage(), "HelpHtml/WhatsNews.html");
    EXPECT_NE(state.text.find("What's New"), std::string::npos);

    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 57670));
    EXPECT_EQ(ShownPage(), "index.html");
    EXPECT_NE(GetHelpWindowState().text.find("Schemograph Help"), std::string::npos);
    // Back and forward walk the pages shown.
    EXPECT_TRUE(GetHelpWindowState().canGoBack);
    HelpWindowBack();
    EXPECT_EQ(ShownPage(), "HelpHtml/WhatsNews.html");
    HelpWindowForward();
    EXPECT_EQ(ShownPage(), "index.html");
    // Counted after going back and forward: walking the history records no request of its own.
    EXPECT_TRUE(Requests().size() == 2u) << "each page shown once";
    EXPECT_TRUE(Requests()[0].target.ends_with("/Help/SchemographHelp/HelpHtml/WhatsNews.html"));
}

// Every context id shown through the help request: the help window shows the topic's page, with
// its text, or the contents for an id without a topic.
TEST_F(HelpCommandsTest, EveryContextTopicShowsItsPageWithTextInTheHelpWindow)
{
    StartWith("");
    int shown = 0;
    std::vector<DWORD> ids;
    for (DWORD id = 0; id <= 39; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), {1000, 1001});
    for (const DWORD id : ids) {
        SCOPED_TRACE(id);
        std::string topic;
        GetHelpTopicForContext(topic, id);
        // Another page first, so that each request must show its own.
        m_App->OnHelpInfo(id == 15 ? 4 : 15);
        EXPECT_TRUE(m_App->OnHelpInfo(id));
        const CHelpWindowState state = GetHelpWindowState();
        ASSERT_TRUE(state.visible);
        // The anchor is compared too, not just the page.
        EXPECT_EQ(ShownPage(), topic.empty() ? "index.html" : topic.substr(3));
        EXPECT_GT(state.text.size(), 20u) << "the page shows no text";
        EXPECT_FALSE(state.title.empty());
        shown += topic.empty() ? 0 : 1;
    }
    // Of the 42 ids tried, 36 have a topic; the other six must have shown the contents.
    EXPECT_EQ(shown, 36);
}

TEST_F(HelpCommandsTest, ContextHelpShowsTheTopicAndWithAModifierTheContents)
{
    StartWith("");
    EXPECT_TRUE(m_App->OnHelpInfo(15));
    EXPECT_EQ(ShownPage(), "HelpHtml/Pages.html#GotoPage");
    EXPECT_TRUE(m_App->OnHelpInfo(4));
    EXPECT_EQ(ShownPage(), "HelpHtml/Settings.html#Internet");
    // F1 from the main window asks for its context, which is the contents.
    FrameworkDriver::PressKey(&Main(), VK_F1);
    EXPECT_EQ(ShownPage(), "index.html");
    for (const auto& [control, shift, alt] :
         {std::tuple{TRUE, FALSE, FALSE}, std::tuple{FALSE, TRUE, FALSE},
          std::tuple{FALSE, FALSE, TRUE}}) {
        // The pass before ended on the contents, so without this a key press that did nothing
        // would go unnoticed.
        m_App->OnHelpInfo(15);
        ASSERT_EQ(ShownPage(), "HelpHtml/Pages.html#GotoPage");
        FrameworkDriver::PressKey(&Main(), VK_F1, control, shift, alt);
        EXPECT_EQ(ShownPage(), "index.html") << control << shift << alt;
    }
}

TEST_F(HelpCommandsTest, WebCommandsOpenTheirAddressesWithTheDesktopsOpener)
{
    StartWith("");
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33208));
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33210));
    const std::vector<CShellRequest> expected = {
        {CShellRequest::Kind::OpenUrl, LoadString(33240), {}},
        {CShellRequest::Kind::OpenUrl, LoadString(33242), {}},
    };
    // Comparing the whole list also checks the order and that nothing else was launched.
    EXPECT_EQ(Requests(), expected);
}

TEST_F(HelpCommandsTest, ABrowserThatIsGoneAsksForAnotherAndOpensNothingUnlessFixed)
{
    const std::string browser = m_Folder.File("browser");
    // An empty file will do as the browser, since the launcher only records the start.
    m_Folder.WriteFile("browser", "");
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        StartWith("PathBrowser=" + m_Folder.File("gone/browser") + "\n");
        m_Launcher.ClearRequests();
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, LoadString(33342));
        CDialogScript dialogs;
        // -1 tells a sheet that never opened from one opened at page 0.
        int startPage = -1;
        dialogs.Answer("CDefaultSheet", [&](CWnd& window) {
            auto& sheet = dynamic_cast<CDefaultSheet&>(window);
            startPage = sheet.GetStartPage();
            // The new path is entered in both passes; only IDOK may make it count, so the
            // cancelled pass must launch nothing.
            sheet.m_InternetPage.m_strPathBrowser = browser;
            return fixed ? IDOK : IDCANCEL;
        });
        FrameworkDriver::SendCommand(&Main(), 33208);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, LoadString(33341));
        EXPECT_EQ(startPage, 2);
        if (fixed) {
            // Once the path is mended the same command goes on by itself: the chosen browser is
            // started with the address as its argument, where no configured browser would give an
            // OpenUrl request.
            const std::vector<CShellRequest> expected = {
                {CShellRequest::Kind::StartProgram, browser, {LoadString(33240)}}};
            EXPECT_EQ(Requests(), expected);
        } else {
            EXPECT_TRUE(Requests().empty());
        }
        // The next pass starts the program again, so this one is taken down completely first:
        // documents, idle work, the application object, then the events still queued.
        m_App->CloseAllDocuments(TRUE);
        FrameworkDriver::RunIdle();
        m_App.reset();
        FrameworkDriver::ProcessEvents();
    }
}

TEST_F(HelpCommandsTest, AFailedLaunchShowsItsErrorThenTheBrowserHintAndThePreferences)
{
    StartWith("");
    m_Launcher.SetFailure("The desktop could not open the address.");
    CMessageBoxScript boxes;
    // The launcher's own error must come first, then the browser hint.
    boxes.Answer(IDOK, "The desktop could not open the address.").Answer(IDOK, LoadString(33108));
    CDialogScript dialogs;
    int startPage = -1;
    dialogs.Answer("CDefaultSheet", [&](CWnd& window) {
        startPage = dynamic_cast<CDefaultSheet&>(window).GetStartPage();
        return IDCANCEL;
    });
    FrameworkDriver::SendCommand(&Main(), 33210);
    // Must stop the test on a wrong count, as both boxes are indexed below.
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 2u);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Warning");
    EXPECT_EQ(boxes.GetAnsweredBoxes()[1].request.caption, "HyperLink");
    EXPECT_EQ(startPage, 2);
}

} // namespace
