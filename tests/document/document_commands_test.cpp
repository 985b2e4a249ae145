// The document's own commands: Send with its mail hand-off, Save As Template, the Document
// Properties sheet applied in order, and the automation table.

#include "core/length_text.h"
#include "document/automation.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/recording_view.h"
#include "document/rich_document.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/dialogs/docum_sheet.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/framework/framework_ids.h"
#include "platform/gdi/gui_application.h"
#include "platform/shell/mail.h"
#include "resources/command_ids.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT IDS_DOCUMENT_PROPERTIES = 32988;

/// Scripts the file dialogs a test expects, in order; an unexpected one fails the test.
class CFileAnswers {
public:
    CFileAnswers() { CFileDialogHook::Get().BeginScript(); }
    ~CFileAnswers()
    {
        // An answer still queued here means that a dialog the test expected was never opened. The
        // next check catches the opposite case, a dialog with no answer waiting. Both must run
        // before Reset clears the hook, which is shared by the whole program.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }
    CFileAnswers(const CFileAnswers&) = delete;
    CFileAnswers& operator=(const CFileAnswers&) = delete;

    // Queues one answer; an empty optional stands for a cancelled dialog.
    void Choose(std::optional<std::string> path) { CFileDialogHook::Get().ScriptAnswer(path); }
};

// The mail sender is one object for the whole program, so the fixture puts it into a known state
// before and after a test: requests are recorded, not launched, and the recorded result is
// Success. A test that switches to Run or sets another program therefore doesn't affect the next
// one.
class SendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMailSender::Get().ClearRequests();
        CMailSender::Get().SetLaunching(MailLaunching::Record);
        CMailSender::Get().SetProgram(CMailSender::kDefaultProgram);
        CMailSender::Get().SetRecordedResult(MailResult::Success);
    }
    void TearDown() override { SetUp(); }

    /// A document saved at "plan.sgd", then changed.
    void MakeSavedDocument(bool modified)
    {
        m_Document.OnNewDocument();
        // The save comes before the flag is set, so the document has a path and a file on disk
        // whichever state the test asks for. A failed ASSERT leaves just this helper, not the
        // calling test.
        ASSERT_TRUE(m_Document.OnSaveDocument(m_Path.c_str()));
        m_Document.SetModifiedFlag(modified ? TRUE : FALSE);
    }

    // The folder must stay declared before m_Path: members are initialized in declaration order,
    // and the path is built from the folder.
    CScratchFolder m_Folder;
    std::string m_Path = m_Folder.File("plan.sgd");
    CSchematDoc m_Document;
};

TEST_F(SendTest, CancellingTheQuestionSendsAndSavesNothing)
{
    MakeSavedDocument(true);
    const auto before = std::filesystem::last_write_time(m_Path);
    // With the file gone, its absence after the command proves that nothing was saved.
    std::filesystem::remove(m_Path);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDCANCEL, std::string("Save changes to plan.sgd?"));
        m_Document.OnSend();
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Send");
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    }
    EXPECT_FALSE(std::filesystem::exists(m_Path));
    EXPECT_TRUE(CMailSender::Get().GetRequests().empty());
    EXPECT_TRUE(m_Document.IsModified());
    (void)before;
}

TEST_F(SendTest, AModifiedDocumentIsSavedFirstAndItsFileIsHandedOver)
{
    MakeSavedDocument(true);
    // The file is deleted first, so finding it again below can only come from a save made by the
    // command.
    std::filesystem::remove(m_Path);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, std::string("Save changes to plan.sgd?"));
        // Sent as a command rather than by calling OnSend, so the routing of ID_FILE_SEND is
        // covered as well.
        EXPECT_TRUE(m_Document.OnCmdMsg(ID_FILE_SEND));
    }
    EXPECT_TRUE(std::filesystem::exists(m_Path));
    EXPECT_FALSE(m_Document.IsModified());
    ASSERT_EQ(CMailSender::Get().GetRequests().size(), 1u);
    EXPECT_EQ(CMailSender::Get().GetRequests()[0],
              (CMailRequest{"xdg-email", {"--attach", m_Path}}));
}

TEST_F(SendTest, AnUnchangedDocumentIsSentWithoutAQuestion)
{
    MakeSavedDocument(false);
    m_Document.OnSend();
    ASSERT_EQ(CMailSender::Get().GetRequests().size(), 1u);
    EXPECT_EQ(CMailSender::Get().GetRequests()[0].arguments.back(), m_Path);
}

TEST_F(SendTest, AnEmbeddedDocumentMailsOnlyACopyThatWasWritten)
{
    CSchematDoc item;
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC); // no container storage to read here
        // Opening with a null path marks the document as an embedded item even though the load
        // fails and reports it. InitNewContents then gives it contents to copy, since nothing was
        // read.
        item.OnOpenDocument(nullptr);
    }
    ASSERT_TRUE(item.IsOpenedAsItem());
    item.InitNewContents();
    const std::string copy = m_Folder.File("copy.sgd");
    const std::string text = m_Folder.File("copy.txt");
    struct CopyCase {
        const char* what;
        std::optional<std::string> chosen;
        bool sent;
    };
    // The three cases are a cancelled dialog, a name with a .txt extension and a .sgd name. The
    // last one alone may lead to a mail request.
    const CopyCase cases[] = {
        {"cancelled", std::nullopt, false},
        {"not a document: nothing is written", text, false},
        {"a document copy", copy, true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMailSender::Get().ClearRequests();
        // Created anew for each case, so its destructor checks at the end of each round that
        // exactly one file dialog was asked for.
        CFileAnswers files;
        files.Choose(c.chosen);
        item.OnSend();
        ASSERT_EQ(CMailSender::Get().GetRequests().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(CMailSender::Get().GetRequests()[0].arguments.back(), copy);
            EXPECT_TRUE(std::filesystem::exists(copy));
        }
    }
    // Checked after the loop: the refused .txt name must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(text));
}

TEST_F(SendTest, MailResultsAreReportedOrSilentAsTheyMean)
{
    MakeSavedDocument(false);
    struct ResultCase {
        MailResult result;
        bool reported;
    };
    // Silence and success are separate things here: UserAbort and LoginFailure show no message,
    // yet SendMail returns FALSE for them as it does for the two reported failures.
    const ResultCase cases[] = {{MailResult::Success, false},
                                {MailResult::UserAbort, false},
                                {MailResult::LoginFailure, false},
                                {MailResult::Failure, true},
                                {MailResult::NoMailSystem, true}};
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        CMailSender::Get().SetRecordedResult(c.result);
        CMessageBoxScript boxes;
        if (c.reported)
            boxes.Answer(IDOK, GetMailResultMessage(c.result));
        EXPECT_EQ(m_Document.SendMail(m_Path), c.result == MailResult::Success ? TRUE : FALSE);
    }
}

TEST_F(SendTest, TheMailCommandRunsWithoutAShellAndReportsWhatWentWrong)
{
    CMailSender& sender = CMailSender::Get();
    sender.SetLaunching(MailLaunching::Run);
    struct RunCase {
        const char* program;
        MailResult result;
    };
    // These cases start real processes. A missing absolute path and a name not found on the search
    // path both count as no mail system. The standard commands false and true exit with 1 and 0,
    // giving Failure and Success.
    const RunCase cases[] = {
        {"/nonexistent/xdg-email", MailResult::NoMailSystem},
        {"sg-no-such-mail-command", MailResult::NoMailSystem},
        {"false", MailResult::Failure},
        {"true", MailResult::Success},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.program);
        sender.SetProgram(c.program);
        // The file name holds shell syntax. If a shell ran the command line, the part after the
        // semicolon would create a file named "injected"; passed as a plain argument, it is just
        // an odd name. The checks below look both in the scratch folder and in the working
        // directory.
        EXPECT_EQ(sender.SendAttachment(m_Folder.File("a; touch injected")), c.result);
    }
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File("injected")));
    EXPECT_FALSE(std::filesystem::exists("injected"));
    // A path that looks like an option reaches the command as a path.
    sender.SetLaunching(MailLaunching::Record);
    sender.ClearRequests();
    // The relative name "-h" must be recorded as an absolute path. Its first character is then a
    // slash, so the mail command can't take it for an option.
    sender.SendAttachment("-h");
    ASSERT_EQ(sender.GetRequests().size(), 1u);
    EXPECT_EQ(sender.GetRequests()[0].arguments.back().front(), '/');
}

// The desktop's mail command may take seconds before it says that no mail program exists: the
// program goes on meanwhile, and the message comes when the command has ended.
TEST_F(SendTest, TheMailCommandRunsWhileTheProgramGoesOn)
{
    EnsureGuiApplication(); // the program's event loop, which hears of the command's end
    MakeSavedDocument(false);
    // A mail command that ends, as "no mail program" (3), only once the test lets it (or after
    // about ten seconds, so that nothing waits for ever).
    const std::string go = m_Folder.File("go");
    const std::string command = m_Folder.File("slow-mail");
    m_Folder.WriteFile("slow-mail", "#!/bin/sh\nfor i in $(seq 100); do [ -e '" + go +
                                        "' ] && exit 3; sleep 0.1; done\nexit 3\n");
    // The script was written as a plain file and needs the execute permission before it can be
    // started as a program.
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    CMailSender::Get().SetLaunching(MailLaunching::Run);
    CMailSender::Get().SetProgram(command);
    CMessageBoxScript boxes;
    // The answer is queued before sending, because the message box comes up later, from inside the
    // event loop.
    boxes.Answer(IDOK, GetMailResultMessage(MailResult::NoMailSystem));

    // TRUE means here that the command was started; its result isn't known yet. The script exits
    // with 3, which becomes NoMailSystem and reaches the user through the message box alone.
    EXPECT_TRUE(m_Document.SendMail(m_Path)) << "handed over";
    EXPECT_TRUE(boxes.GetAnsweredBoxes().empty()) << "Send returned before the command ended";
    // Creating this file lets the script leave its loop. Up to here it was still waiting, which is
    // why the check above can demand that no box has been answered.
    m_Folder.WriteFile("go", "");
    // Waits at most 400 times 50 ms, about 20 seconds plus the event handling. That is longer than
    // the script's own limit of about ten seconds, so the end of the command is seen even if the
    // "go" file were missed. Events must be processed in the loop, or the end would never be
    // reported.
    for (int i = 0; i < 400 && boxes.GetAnsweredBoxes().empty(); ++i) {
        FrameworkDriver::ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(boxes.GetAnsweredBoxes().size(), 1u) << "the end was reported";
}

// ---- Save As Template.

TEST(SaveAsTemplateTest, TheTemplateIsWrittenAndTheDocumentKeepsItsOwnPath)
{
    CScratchFolder folder;
    // The folder name contains a dot on purpose. The name offered by the dialog must lose the
    // extension of the file alone: "a.b/plan.sgd" becomes "a.b/plan", while cutting at the first
    // dot of that part would leave "a".
    std::filesystem::create_directories(folder.File("a.b"));
    const std::string path = folder.File("a.b/plan.sgd");
    CSchematDoc document;
    document.OnNewDocument();
    ASSERT_TRUE(document.OnSaveDocument(path.c_str()));
    const std::string title = document.GetTitle();
    const std::string chosen = folder.File("a.b/plan.sgt");
    {
        CFileAnswers files;
        files.Choose(chosen);
        EXPECT_TRUE(document.OnCmdMsg(ID_FILE_SAVE_AS_TEMPLATE));
        ASSERT_EQ(CFileDialogHook::Get().GetAskedNames().size(), 1u);
        EXPECT_EQ(CFileDialogHook::Get().GetAskedNames()[0], folder.File("a.b/plan"));
    }
    EXPECT_TRUE(std::filesystem::exists(chosen));
    // Unlike Save As, writing a template leaves the document tied to its own file, so a later Save
    // still goes to plan.sgd.
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_EQ(document.GetTitle(), title);
}

// ---- Save and Save As.

TEST(SaveCommandTest, SaveWritesADrawingsOwnFileAndAnUntitledOneGoesThroughSaveAs)
{
    RegisterCompoundStorageProvider(); // the drawings are read back as the program reads them
    CScratchFolder folder;
    const std::string path = folder.File("plan.sgd");
    CSchematDoc document;
    document.OnNewDocument();
    ASSERT_TRUE(document.OnSaveDocument(path.c_str()));
    // Opens the file in a fresh document, so the width comes from what was written to disk and not
    // from the drawing in memory.
    const auto pageWidthIn = [](const std::string& file) {
        CSchematDoc read;
        EXPECT_TRUE(read.OnOpenDocument(file.c_str()));
        return read.GetDrawing().GetPageWidth();
    };

    // A drawing with its own file: written there, no dialog.
    document.GetDrawing().SetPageWidth(1234);
    document.SetModifiedFlag(TRUE);
    {
        // No answer is queued, so a file dialog opened by this Save would be counted as unexpected
        // and fail the test.
        CFileAnswers files;
        EXPECT_TRUE(document.OnCmdMsg(ID_FILE_SAVE));
    }
    EXPECT_EQ(pageWidthIn(path), 1234);
    EXPECT_FALSE(document.IsModified());

    // Untitled, and Save As on a titled one: the dialog names the file.
    struct Case {
        bool untitled;
        UINT command;
        const char* chosen;
    };
    // The first case saves a drawing that has no path, the second one uses Save As on a drawing
    // already stored as titled.sgd. Both must ask for a name, write the new width there and take
    // the chosen path as their own.
    for (const Case& each : {Case{true, ID_FILE_SAVE, "new.sgd"},
                             Case{false, ID_FILE_SAVE_AS, "other.sgd"}}) {
        SCOPED_TRACE(each.chosen);
        CSchematDoc drawing;
        drawing.OnNewDocument();
        if (!each.untitled) {
            ASSERT_TRUE(drawing.OnSaveDocument(folder.File("titled.sgd").c_str()));
        }
        drawing.GetDrawing().SetPageWidth(2345);
        {
            CFileAnswers files;
            files.Choose(folder.File(each.chosen));
            EXPECT_TRUE(drawing.OnCmdMsg(each.command));
        }
        EXPECT_EQ(pageWidthIn(folder.File(each.chosen)), 2345);
        EXPECT_EQ(drawing.GetPathName(), folder.File(each.chosen));
    }
}

// ---- Document Properties.

class DocumentPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rich_document::Build(m_Document);
        // The printer record belongs to the application, not to the document. A copy is kept here
        // and put back in TearDown, so that orientation changes don't reach other tests.
        m_Printer = GetAppPrinterRecord();
    }
    void TearDown() override { GetAppPrinterRecord() = m_Printer; }

    /// Runs the command with the sheet answered by `fill`.
    void Run(std::function<int(CDocumSheet&)> fill)
    {
        CDialogScript dialogs;
        dialogs.Answer("CDocumSheet", [&](CWnd& window) {
            // The cast to a reference throws if another kind of window comes up under this name,
            // so fill never gets a wrong sheet.
            auto& sheet = dynamic_cast<CDocumSheet&>(window);
            EXPECT_EQ(sheet.GetCaption(), "Document Properties...");
            return fill(sheet);
        });
        m_Document.DoDocumentProperties(m_Document.GetDrawing().GetPageWidth(),
                                        m_Document.GetDrawing().GetPageHeight());
    }

    // Stores the given number of undo steps. A step gets one record of kind Nothing, and EndStep
    // must return true, which confirms that the step was accepted.
    void StoreSteps(int count)
    {
        CUndoHistory& history = m_Document.GetDrawing().GetUndoHistory();
        for (int i = 0; i < count; ++i) {
            history.BeginStep();
            history.AddRecord(std::make_unique<CEditRecord>(EditKind::Nothing, nullptr, i));
            ASSERT_TRUE(history.EndStep());
        }
    }

    CSchematDoc m_Document;
    PrinterRecord m_Printer;
};

TEST_F(DocumentPropertiesTest, TheSheetShowsTheDocument)
{
    CDrawing& drawing = m_Document.GetDrawing();
    drawing.SetUnits(8); // millimetres
    drawing.SetOrientation(2);
    drawing.SetScreenTolerance(7.9);
    Run([&](CDocumSheet& sheet) {
        EXPECT_EQ(sheet.m_strAuthor, drawing.GetAuthor());
        EXPECT_EQ(sheet.m_strTitle, drawing.GetTitle());
        EXPECT_EQ(sheet.m_nUnits, 8);
        // Landscape: the width field shows the page's height.
        EXPECT_EQ(sheet.m_strPageWidth, FormatLength(drawing.GetPageHeight(), 8, FALSE));
        EXPECT_EQ(sheet.m_strPageHeight, FormatLength(drawing.GetPageWidth(), 8, FALSE));
        EXPECT_EQ(sheet.m_strUndoLevels, std::to_string(drawing.GetUndoHistory().GetLimit()));
        // The tolerance is shown as a whole number, cut off and not rounded: 7.9 appears as "7".
        EXPECT_EQ(sheet.m_strScreenTolerance, "7");
        EXPECT_EQ(sheet.m_strShadowOffsetX, FormatLength(20.0, 8, FALSE));
        return IDCANCEL;
    });
}

TEST_F(DocumentPropertiesTest, UndoLevelsOutsideOneToAThousandLeaveTheLimit)
{
    struct LevelCase {
        const char* text;
        int limit;
        int stepsLeft;
    };
    // The limit starts at 30 with five steps stored. "0", "1001" and "ten" are refused and change
    // nothing. "40" raises the limit and keeps the steps. "10" and "1" lower it, and that empties
    // the history, even though a limit of 10 would have room for five steps.
    const LevelCase cases[] = {
        {"0", 30, 5}, {"1001", 30, 5}, {"ten", 30, 5}, {"40", 40, 5}, {"10", 10, 0}, {"1", 1, 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.text);
        CUndoHistory& history = m_Document.GetDrawing().GetUndoHistory();
        // The history is emptied and the limit put back for each case, as the case before may have
        // changed both.
        history.Clear();
        ASSERT_TRUE(history.SetLimit(30));
        StoreSteps(5);
        Run([&](CDocumSheet& sheet) {
            sheet.m_strUndoLevels = c.text;
            return IDOK;
        });
        EXPECT_EQ(history.GetLimit(), c.limit);
        EXPECT_EQ(history.GetStepCount(), c.stepsLeft);
    }
}

TEST_F(DocumentPropertiesTest, ANewScalePresetRecalculatesScaleFormulas)
{
    CPage& page = *m_Document.GetDrawing().GetPage(0);
    auto box = rich_document::MakeGeometry(40, nullptr);
    box->Width.SetFormula("scale*10");
    // The reference is taken before the pointer is moved into the group. The figure itself stays
    // where it is on the heap, so the reference remains usable for the checks below.
    CFigure& added = *box;
    page.GetRoot()->AddChild(std::move(box));
    CRecordingView view(m_Document, 0);
    const double before = added.Width.GetValue();
    Run([&](CDocumSheet& sheet) {
        sheet.m_nScaleMode = 1;
        sheet.m_nScalePreset = 3; // 1:100
        return IDOK;
    });
    EXPECT_EQ(m_Document.GetDrawing().GetScalePreset(), 3);
    EXPECT_EQ(m_Document.GetDrawing().GetScaleDenominator(), "100");
    EXPECT_NE(added.Width.GetValue(), before);
    // The width must equal the formula worked out again with the new factor. A changed value alone
    // would not show that the right scale was used.
    EXPECT_DOUBLE_EQ(added.Width.GetValue(), 10 * m_Document.GetDrawing().GetScaleFactor());
    EXPECT_TRUE(m_Document.IsModified());
}

TEST_F(DocumentPropertiesTest, PaperAndOrientationChangeThePageSize)
{
    CDrawing& drawing = m_Document.GetDrawing();
    drawing.SetPaperFamily(2);
    drawing.SetPaperSize(1); // A4
    drawing.SetOrientation(1);
    drawing.UpdateScale();
    // Lengths are in tenths of a millimetre: the A4 width of 210 mm is 2100. The size must be
    // right before the sheet opens, so that the change below comes from the sheet.
    ASSERT_DOUBLE_EQ(drawing.GetPageWidth(), 2100);
    Run([&](CDocumSheet& sheet) {
        sheet.m_nPaperIndex = 2; // A3
        sheet.m_nOrientation = 2;
        return IDOK;
    });
    // A3 is 297 by 420 mm; in landscape the long side becomes the width, giving 4200 by 2970.
    EXPECT_DOUBLE_EQ(drawing.GetPageWidth(), 4200);
    EXPECT_DOUBLE_EQ(drawing.GetPageHeight(), 2970);

    drawing.SetPaperFamily(0); // a typed size: the texts count, exchanged in landscape
    Run([&](CDocumSheet& sheet) {
        sheet.m_nUnits = 8;
        sheet.m_strPageWidth = "300";
        sheet.m_strPageHeight = "200";
        return IDOK;
    });
    // Orientation 2 is still set from the first run, so the fields are exchanged: the typed height
    // of 200 mm becomes a width of 2000, and the typed width of 300 mm a height of 3000.
    EXPECT_DOUBLE_EQ(drawing.GetPageWidth(), 2000);
    EXPECT_DOUBLE_EQ(drawing.GetPageHeight(), 3000);
}

TEST_F(DocumentPropertiesTest, CancelPutsBackThePrinterOrientationThePrintPageChanged)
{
    GetAppPrinterRecord().orientation = 1;
    m_Document.GetDrawing().SetAuthor("Kept");
    Run([](CDocumSheet& sheet) {
        EXPECT_EQ(sheet.m_nPrinterOrientation, 1);
        sheet.ChangePrinterOrientation(2);
        EXPECT_EQ(GetAppPrinterRecord().orientation, 2); // the print page acted at once
        sheet.m_strAuthor = "Dropped";
        return IDCANCEL;
    });
    // Cancel has two effects to prove: the printer orientation, already changed while the sheet
    // was open, goes back to 1, and the author typed into the sheet never reaches the drawing.
    EXPECT_EQ(GetAppPrinterRecord().orientation, 1);
    EXPECT_EQ(m_Document.GetDrawing().GetAuthor(), "Kept");
}

TEST_F(DocumentPropertiesTest, PrintSettingsAndTextsAreCopiedBack)
{
    Run([](CDocumSheet& sheet) {
        sheet.m_strCompany = "Acme";
        // The print settings have two homes: order and placement are read back from the document,
        // fit mode and sheet count from its drawing.
        sheet.m_nPrintOrder = 2;
        sheet.m_nPrintPlacement = 3;
        sheet.m_nPrintFitMode = 1;
        sheet.m_nPrintSheets = 2;
        sheet.m_strShadowOffsetX = "5"; // millimetres or not, the display unit's decimals
        return IDOK;
    });
    EXPECT_EQ(m_Document.GetDrawing().GetCompany(), "Acme");
    EXPECT_EQ(m_Document.GetPrintOrder(), 2);
    EXPECT_EQ(m_Document.GetPrintPlacement(), 3);
    EXPECT_EQ(m_Document.GetDrawing().GetPrintFitMode(), 1);
    EXPECT_EQ(m_Document.GetDrawing().GetPrintSheets(), 2);
    // The expected offset is parsed with the decimal unit that belongs to the drawing's units, so
    // the check holds whichever units the built document uses.
    EXPECT_DOUBLE_EQ(m_Document.GetDrawing().GetShadowOffsetX(),
                     ParseLength("5", DecimalUnitOf(m_Document.GetDrawing().GetUnits())));
}

// ---- Automation.

TEST(AutomationTest, TheTableHasTenMethodsInDispatchOrder)
{
    // The order matters: a method's dispatch id is its place in this list plus one, so ShowWindow
    // is 1 and AddArc is 10. Moving a name would change the ids that callers use.
    const char* names[] = {"ShowWindow",   "CreateBox", "MoveObject",    "RotateObject",
                           "ResizeObject", "NewObject", "CreateEllipse", "RefreshWindow",
                           "AddLine",      "AddArc"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(GetAutomationDispatchId(names[i]), i + 1);
    }
    // Names are matched without regard to case, and an unknown name gives -1.
    EXPECT_EQ(GetAutomationDispatchId("createbox"), 2);
    EXPECT_EQ(GetAutomationDispatchId("Quit"), -1);
}

TEST(AutomationTest, OnlyCreateBoxChangesTheDocument)
{
    CSchematDoc document;
    rich_document::Build(document);
    const std::size_t members = document.GetDrawing().GetPage(0)->GetRoot()->GetChildren().size();
    const double arguments[] = {1, 2, 3, 4};
    for (int id = 3; id <= 10; ++id) {
        SCOPED_TRACE(id);
        // Ids start at 1 and the table at 0, hence the subtraction. The span is cut from the four
        // values above, so a method with more than four arguments would need a longer array.
        const int count = kAutomationMethods[static_cast<std::size_t>(id - 1)].argumentCount;
        EXPECT_EQ(InvokeAutomation(document, id, std::span(arguments, count)), 0);
    }
    // Without an active view there is nowhere to put a box.
    EXPECT_EQ(InvokeAutomation(document, 2, std::span(arguments, 2)), -1);
    EXPECT_EQ(InvokeAutomation(document, 2, std::span(arguments, 3)), std::nullopt);
    EXPECT_EQ(InvokeAutomation(document, 11, {}), std::nullopt);
    EXPECT_EQ(document.GetDrawing().GetPage(0)->GetRoot()->GetChildren().size(), members);
    EXPECT_FALSE(document.IsModified());
}

} // namespace

namespace {

TEST(AutomationTest, CreateBoxAddsARectangleToTheActiveViewsGroup)
{
    ViewWindow window(200, 150, 2100, 2970);
    // CreateBox puts its figure where the active view works; without this line the call would
    // return -1, as in the test above.
    window.frame.SetActiveView(&window.view);
    CGroupFigure& root = *window.document.GetDrawing().GetPage(0)->GetRoot();
    // Counted beforehand because the page may already hold figures; the test relies on growth by
    // one and on the new box being last.
    const std::size_t members = root.GetChildren().size();
    const double size[] = {300, 200};
    const std::optional<LONG> id = InvokeAutomation(window.document, 2, size);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(root.GetChildren().size(), members + 1);
    CFigure& box = *root.GetChildren().back();
    // The value returned to the caller is the id of the new figure, and it must be positive, which
    // keeps it apart from the 0 and -1 that other calls return.
    EXPECT_EQ(*id, box.GetId());
    EXPECT_GT(*id, 0);
    EXPECT_EQ(box.GetType(), FigureType::Geometry);
    // Width and height come from the two arguments in that order; the small tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(box.Width.GetValue(), 300, 1e-6);
    EXPECT_NEAR(box.Height.GetValue(), 200, 1e-6);
    EXPECT_EQ(box.GetLayer(), window.document.GetDrawing().GetCurrentLayer());
}

} // namespace
