// Following, making and removing hyperlinks; the launcher records what would have opened.

#include "app/app_settings.h"
#include "app/hyperlink.h"
#include "document/edit_record.h"
#include "platform/dialogs/dialog.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/string_table.h"
#include "platform/shell/shell_launcher.h"
#include "resources/command_ids.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "interaction/finish_fixture.h"
#include "interaction/schemat_view_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

/// An application that notes the documents it is asked to open.
class CRecordingApp : public CWinApp {
public:
    // Notes the path, a null one as an empty string, and answers m_pResult. That is null unless a
    // test sets it, so the caller sees an open that failed.
    CDocument* OpenDocumentFile(const char* path) override
    {
        m_Opened.push_back(path ? path : "");
        return m_pResult;
    }
    std::vector<std::string> m_Opened;
    CDocument* m_pResult = nullptr;
};

/// A view with one rectangle; the launcher's records and the browser settings are reset around
/// every test.
class LinksTest : public ::testing::Test {
protected:
    // The settings are copied before the browser path is cleared, so the destructor can put back
    // what was there. The launcher is one shared object, so requests or a failure left by another
    // test are dropped here too.
    LinksTest()
    {
        m_Saved = GetAppSettings();
        GetAppSettings().m_strPathBrowser.clear();
        m_Launcher.ClearRequests();
        m_Launcher.SetFailure({});
        figure = &window.AddRectangle({100, 100}, {400, 300}, display_colors::kRed);
    }
    // Undoes every change to shared state, including a failure set by SetFailure and dialog
    // answers still waiting, so that the next test starts clean.
    ~LinksTest() override
    {
        GetAppSettings() = m_Saved;
        m_Launcher.ClearRequests();
        m_Launcher.SetFailure({});
        CDialogHook::Get().Reset();
    }

    // Puts a new link straight on the figure, replacing the one it had. No undo step is recorded,
    // which lets the tests count only the steps that the view makes.
    void Link(int kind, const std::string& target)
    {
        auto link = std::make_unique<CHyperlink>();
        link->SetKind(kind);
        link->SetTarget(target);
        figure->SetHyperlink(std::move(link));
    }

    // Copies the recorded requests into a vector, so that a whole list can be compared with the
    // expected one in a single check.
    std::vector<CShellRequest> Requests() const
    {
        return {m_Launcher.GetRequests().begin(), m_Launcher.GetRequests().end()};
    }

    CShellLauncher& m_Launcher = CShellLauncher::Get();
    CAppSettings m_Saved;
    FinishWindow window;
    CFigure* figure = nullptr;
};

// Covers the plain string functions without a window: which targets count as absolute, how a
// relative one is joined to a folder, and how a command line is split into program and arguments.
TEST(LinkTargets, AbsolutenessSplittingAndJoining)
{
    EXPECT_TRUE(IsAbsoluteLinkTarget("/srv/plans/a.sgd"));
    EXPECT_TRUE(IsAbsoluteLinkTarget("C:\\work\\a.sgd"));
    EXPECT_TRUE(IsAbsoluteLinkTarget("\\\\server\\share\\a.sgd"));
    EXPECT_FALSE(IsAbsoluteLinkTarget("plans\\a.sgd"));
    // A colon marks a drive only when at least two characters follow its letter's place: in
    // "C:\work\a.sgd" it stands well before the end, while in "a:" it is the last character.
    EXPECT_FALSE(IsAbsoluteLinkTarget("a:")) << "only before the last two characters";
    // Joining turns backslashes into slashes and adds a separator only when the folder lacks one,
    // so both spellings of the folder give the same path.
    EXPECT_EQ(MakeLinkTargetAbsolute("plans\\a.sgd", "/home/ann/work"),
              "/home/ann/work/plans/a.sgd");
    EXPECT_EQ(MakeLinkTargetAbsolute("plans\\a.sgd", "/home/ann/work/"),
              "/home/ann/work/plans/a.sgd");
    // An absolute target ignores the folder altogether.
    EXPECT_EQ(MakeLinkTargetAbsolute("/srv/a.sgd", "/home/ann"), "/srv/a.sgd");

    // A quoted program ends at the closing quote and may hold blanks; an unquoted one ends at the
    // first blank. Without a closing quote the whole rest is the program and the arguments are
    // empty.
    const struct {
        const char* target;
        const char* program;
        const char* arguments;
    } splits[] = {
        {"\"/opt/my tools/viewer\" -p file.txt", "/opt/my tools/viewer", "-p file.txt"},
        {"/usr/bin/viewer -p file.txt", "/usr/bin/viewer", "-p file.txt"},
        {"/usr/bin/viewer", "/usr/bin/viewer", ""},
        {"\"/opt/viewer\"", "/opt/viewer", ""},
        {"\"/opt/unclosed", "/opt/unclosed", ""},
    };
    for (const auto& s : splits) {
        SCOPED_TRACE(s.target);
        std::string program;
        std::string arguments;
        SplitProgramTarget(s.target, program, arguments);
        EXPECT_EQ(program, s.program);
        EXPECT_EQ(arguments, s.arguments);
    }
}

TEST_F(LinksTest, ADocumentLinkOpensItsPathFromTheDocumentsFolderOrTheLastFolder)
{
    CRecordingApp app;
    // The fallback for a document without a path: in the second row "plans\a.sgd" is looked up
    // here rather than in the document's folder.
    GetAppSettings().m_strPathDraw = "/home/ann/drawings";
    const struct {
        const char* documentPath; // empty: unsaved
        const char* target;
        const char* opened;
    } cases[] = {
        {"/home/ann/work/main.sgd", "plans\\a.sgd", "/home/ann/work/plans/a.sgd"},
        {"", "plans\\a.sgd", "/home/ann/drawings/plans/a.sgd"},
        {"/home/ann/work/main.sgd", "/srv/shared/b.sgd", "/srv/shared/b.sgd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The application outlives the rows, so its list is emptied to let the check for exactly
        // one opened path hold for each row.
        app.m_Opened.clear();
        window.document.SetPathName(c.documentPath, FALSE);
        Link(CHyperlink::File, c.target);
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, LoadString(33115)); // the recording application opens nothing
        window.view.OpenHyperlink(figure);
        // Stops the test before the index below could read past an empty list.
        ASSERT_EQ(app.m_Opened.size(), 1u);
        EXPECT_EQ(app.m_Opened[0], c.opened);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Warning");
        // The type also carries button bits, so only the icon bits are compared.
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type & MB_ICONMASK, MB_ICONINFORMATION);
    }
    // Another kind of file reports on its own: no box here.
    Link(CHyperlink::File, "notes.txt");
    window.view.OpenHyperlink(figure);
    EXPECT_TRUE(Requests().empty()) << "documents open in the program, never by the desktop";
}

TEST_F(LinksTest, AFileOrProgramLinkAsksFirstAndStartsProgramsWithoutAShell)
{
    CScratchFolder folder;
    // Gives the document a path in the scratch folder, so that the relative targets below resolve
    // to places inside it.
    window.document.SetPathName(folder.File("main.sgd"), FALSE);
    const std::string tool = folder.File("tool");
    folder.WriteFile("tool", "#!/bin/sh\n");
    // The execute permission is what this row is about: the name "tool" has no extension, yet the
    // link has to be treated as a program and not as a file to open.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);

    using K = CShellRequest::Kind;
    // Each row gives the stored target, the answer to the question, the string the question starts
    // with, the lines it has to show and the requests that should reach the launcher. Programs ask
    // with 33461 and ordinary files with 33460. The "echo" row shows that ";" and "$HOME" pass
    // through as plain argument text and only the quotes are taken off. The script row counts as a
    // program by its extension, since no such file is written to the folder.
    const struct Case {
        const char* name;
        std::string target;
        int answer;
        UINT question;
        std::vector<std::string> details;
        std::vector<CShellRequest> launched;
    } cases[] = {
        {"quoted program with arguments",
         "\"/opt/my tools/viewer\" -p file.txt",
         IDYES,
         33461,
         {"Program: /opt/my tools/viewer", "Argument 1: -p", "Argument 2: file.txt"},
         {{K::StartProgram, "/opt/my tools/viewer", {"-p", "file.txt"}}}},
        {"the user says no",
         "\"/opt/my tools/viewer\" -p file.txt",
         IDNO,
         33461,
         {"Program: /opt/my tools/viewer", "Argument 1: -p", "Argument 2: file.txt"},
         {}},
        {"a command line is not a shell's",
         "/bin/echo hi; rm -rf \"$HOME\"",
         IDYES,
         33461,
         {"Program: /bin/echo", "Argument 1: hi;", "Argument 2: rm", "Argument 3: -rf",
          "Argument 4: $HOME"},
         {{K::StartProgram, "/bin/echo", {"hi;", "rm", "-rf", "$HOME"}}}},
        {"relative file, blanks kept",
         "docs\\read me.txt",
         IDYES,
         33460,
         {folder.File("docs/read me.txt")},
         {{K::OpenUrl, "file://" + folder.File("docs/read%20me.txt"), {}}}},
        {"relative script",
         "scripts\\setup.sh",
         IDYES,
         33461,
         {"Program: " + folder.File("scripts/setup.sh")},
         {{K::StartProgram, folder.File("scripts/setup.sh"), {}}}},
        {"executable file",
         tool,
         IDYES,
         33461,
         {"Program: " + tool},
         {{K::StartProgram, tool, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up in the shared launcher; without this a row would also see those of the
        // rows before it.
        m_Launcher.ClearRequests();
        Link(CHyperlink::Program, c.target);
        CMessageBoxScript boxes;
        boxes.Answer(c.answer);
        window.view.OpenHyperlink(figure);
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        const CMessageBoxRequest& box = boxes.GetAnsweredBoxes()[0].request;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // box text begins with the question.
        EXPECT_EQ(box.text.rfind(LoadString(c.question), 0), 0u) << box.text;
        EXPECT_EQ(box.caption, "HyperLink");
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
        // The default button decides what a careless Enter does, so the test pins it to the second
        // button of the Yes/No box.
        EXPECT_EQ(box.type & MB_DEFMASK, MB_DEFBUTTON2) << "No is the default";
        // The leading line break ties each detail to the start of a line, so a match in the middle
        // of another line does not count.
        for (const std::string& line : c.details)
            EXPECT_NE(box.text.find("\n" + line), std::string::npos) << line;
        // Compares kind, target and arguments together. In the row answered with No the expected
        // list is empty, so nothing may have been launched.
        EXPECT_EQ(Requests(), c.launched);
        // Resolving and splitting work on a copy: a relative target stays relative in the figure
        // even after it was opened.
        EXPECT_EQ(figure->GetHyperlink()->GetTarget(), c.target) << "the stored target stays";
    }
}

TEST_F(LinksTest, AFailedStartShowsTheSystemsText)
{
    Link(CHyperlink::Program, "/usr/bin/viewer -p");
    // Makes the launcher report this text for the start that follows; the fixture's destructor
    // takes it away again.
    m_Launcher.SetFailure("No such file or directory");
    CMessageBoxScript boxes;
    // The answers are used in order: Yes to the question whether to start, then OK to the box that
    // carries the launcher's error text.
    boxes.Answer(IDYES).Answer(IDOK, "No such file or directory");
    window.view.OpenHyperlink(figure);
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 2u);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[1].request.caption, "Warning");
    // A failed start shows the error icon, unlike a document that could not be opened, which shows
    // the information icon.
    EXPECT_EQ(boxes.GetAnsweredBoxes()[1].request.type & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(LinksTest, WebAddressesOpenAsOneArgumentAndOnlyWebSchemesWithoutAsking)
{
    CScratchFolder folder;
    // Gives the rows with a browser path a file that really exists; it is never run, because the
    // launcher only records.
    folder.WriteFile("browser", "");
    const std::string browser = folder.File("browser");
    using K = CShellRequest::Kind;
    const struct Case {
        std::string address;
        std::string browser;
        UINT box;   // 0 none, else the string the box shows first
        int answer; // to the box
        std::vector<CShellRequest> launched;
    } cases[] = {
        {"www.example.org", "", 0, 0, {{K::OpenUrl, "http://www.example.org", {}}}},
        {"https://example.org/a?b=c", "", 0, 0, {{K::OpenUrl, "https://example.org/a?b=c", {}}}},
        {"mailto:ann@example.org", "", 0, 0, {{K::OpenUrl, "mailto:ann@example.org", {}}}},
        {"ftp://ftp.example.org/x", "", 0, 0, {{K::OpenUrl, "ftp://ftp.example.org/x", {}}}},
        {"news:comp.graphics", "", 33462, IDYES, {{K::OpenUrl, "news:comp.graphics", {}}}},
        {"file:///etc/passwd", "", 33462, IDNO, {}},
        {"telnet://host.example", "", 33462, IDNO, {}},
        {"example.org/page", "", 33462, IDYES, {{K::OpenUrl, "http://example.org/page", {}}}},
        {"-oProxyCommand=evil", "", 33463, IDOK, {}},
        {"www.example.org",
         browser,
         0,
         0,
         {{K::StartProgram, browser, {"http://www.example.org"}}}},
        {"https://example.org/a b --new-window",
         browser,
         0,
         0,
         {{K::StartProgram, browser, {"https://example.org/a b --new-window"}}}},
        {"gopher://old.example",
         browser,
         33462,
         IDYES,
         {{K::StartProgram, browser, {"gopher://old.example"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        m_Launcher.ClearRequests();
        // Empty means the desktop opens the address (OpenUrl); a path means that program is
        // started with it (StartProgram).
        GetAppSettings().m_strPathBrowser = c.browser;
        Link(CHyperlink::Address, c.address);
        CMessageBoxScript boxes;
        // An answer is scripted only for rows that expect a box.
        if (c.box != 0)
            boxes.Answer(c.answer);
        window.view.OpenHyperlink(figure);
        if (c.box != 0) {
            ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
            EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.text.rfind(LoadString(c.box), 0), 0u);
            // The user has to see what they are agreeing to, so the address must appear
            // unshortened somewhere in the text.
            EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find(c.address), std::string::npos)
                << "the address is shown in full";
        }
        EXPECT_EQ(Requests(), c.launched);
    }
}

// The command sends the configured search address to the launcher as it stands, with no question
// and with the empty browser path leading to OpenUrl.
TEST_F(LinksTest, SearchTheInternetOpensTheSearchAddress)
{
    GetAppSettings().m_strInetSearcher = "https://search.example/?q=";
    window.view.OnCmdMsg(CSchematView::kSearchInternetCommand, CN_COMMAND, nullptr, nullptr);
    const std::vector<CShellRequest> expected = {
        {CShellRequest::Kind::OpenUrl, "https://search.example/?q=", {}}};
    EXPECT_EQ(Requests(), expected);
}

TEST_F(LinksTest, WithoutALinkTheHyperlinkDialogOpensAndOkMakesAnUndoableLink)
{
    // Two starting states have to behave alike: no link object at all, and a link object whose
    // kind is None.
    for (const bool noneKind : {false, true}) {
        SCOPED_TRACE(noneKind);
        if (noneKind)
            Link(CHyperlink::None, "");
        // Stands in for the user: when the dialog of this name opens, the function fills its
        // fields and answers OK. The cast to a reference throws if some other dialog arrives, so a
        // wrong one cannot pass unnoticed.
        CDialogHook::Get().ScriptAnswer("CPaintLinkDlg", [](CWnd& dialog) {
            auto& links = dynamic_cast<CPaintLinkDlg&>(dialog);
            links.m_nKind = CHyperlink::Address;
            links.m_strTarget = "https://example.org/";
            return IDOK;
        });
        // The command carries no figure, so the selection tells it where to put the link.
        window.Select({figure});
        window.view.OnCmdMsg(ID_VIEW_OPEN_HYPERLINK, CN_COMMAND, nullptr, nullptr);
        ASSERT_NE(figure->GetHyperlink(), nullptr);
        EXPECT_EQ(figure->GetHyperlink()->GetKind(), CHyperlink::Address);
        EXPECT_EQ(figure->GetHyperlink()->GetTarget(), "https://example.org/");
        EXPECT_TRUE(Requests().empty()) << "the dialog only makes the link";
        window.document.Undo();
        // Undo has to return to the exact earlier state: a link of kind None comes back as an
        // object, not as a null pointer.
        if (noneKind)
            EXPECT_EQ(figure->GetHyperlink()->GetKind(), CHyperlink::None);
        else
            EXPECT_EQ(figure->GetHyperlink(), nullptr);
        // Leaves the figure without a link, whichever starting state the pass used.
        figure->SetHyperlink(nullptr);
    }
}

TEST_F(LinksTest, RemovingReportsAMissingLinkAndUndoRestoresLinkAndDoubleClick)
{
    window.Select({figure});
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, LoadString(33107));
        window.view.OnCmdMsg(ID_VIEW_REMOVE_HYPERLINK, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Warning");
        // Only the warning is shown; a removal that found nothing must not leave an empty undo
        // step.
        EXPECT_FALSE(window.document.CanUndo());
    }
    // Read before the link exists, to compare with the code that removal has to bring back.
    const int defaultCode = figure->GetDblClick();
    Link(CHyperlink::Address, "www.example.org");
    // Sets the double-click code that goes with following a link, so the test can see removal
    // reset it and Undo restore it.
    figure->GetDblClickSettings().action = 5;
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, LoadString(33109));
        // With a null figure the selected one is used, as with the command above.
        window.view.RemoveHyperlink(nullptr);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "HyperLink");
    }
    EXPECT_EQ(figure->GetHyperlink(), nullptr);
    EXPECT_EQ(figure->GetDblClick(), defaultCode);
    window.document.Undo();
    ASSERT_NE(figure->GetHyperlink(), nullptr);
    EXPECT_EQ(figure->GetHyperlink()->GetTarget(), "www.example.org");
    EXPECT_EQ(figure->GetDblClick(), 5);
    // Link and double-click code came back with one Undo and nothing is left to undo, so both were
    // recorded in the same step.
    EXPECT_FALSE(window.document.CanUndo()) << "one step";
}

// Command ids count from 33049 over the rows whose Action is zero. With the values 0, 5, 0 the
// middle row is skipped, so 33049 means "first" and 33050 means "third".
TEST_F(LinksTest, ActionCommandsCountOnlyRowsWhoseActionIsZero)
{
    const double values[] = {0.0, 5.0, 0.0};
    const char* prompts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<CActionRow>();
        row->Action.SetValue(values[i]);
        row->Prompt.SetText(prompts[i]);
        figure->AppendAction(std::move(row));
    }
    window.Select({figure});
    std::string prompt;
    EXPECT_TRUE(window.view.GetActionPrompt(33050, prompt));
    EXPECT_EQ(prompt, "third");
    EXPECT_TRUE(window.view.GetActionPrompt(33049, prompt));
    EXPECT_EQ(prompt, "first");
    EXPECT_FALSE(window.view.GetActionPrompt(33051, prompt)) << "no third counted row";
    // One below the first action id, so no row can belong to it.
    EXPECT_FALSE(window.view.GetActionPrompt(33048, prompt));

    const struct {
        UINT id;
        BOOL enabled;
    } updates[] = {{33049, TRUE}, {33050, TRUE}, {33051, FALSE}, {33058, FALSE}};
    for (const auto& u : updates) {
        CCmdUI ui(u.id);
        // The update is handled, and so answers TRUE, even for ids without a row; those are merely
        // disabled.
        EXPECT_TRUE(window.view.OnCmdMsg(u.id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.IsEnabled(), u.enabled) << u.id;
    }
    // Action2 runs one undo step with the action record of the figure.
    window.view.OnCmdMsg(33050, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(window.document.CanUndo());
    EXPECT_TRUE(window.document.IsModified());
}

} // namespace
