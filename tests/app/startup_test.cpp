// Program start-up without a display: the command line, the start dialog, the settings file,
// the main window and the Preferences sheet, answered by the dialog hooks.

#include "app/app_settings.h"
#include "app/blank_template.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/start_dlg.h"
#include "platform/framework/framework_ids.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the program's start-up without a display, in a scratch folder holding its settings file and
// start template. A test writes the settings file, calls Start with a command line, then inspects
// the application, the open documents and the file written back. Dialogs are answered by scripts
// set up before the call that opens them. The open documents, settings path, file dialog hook and
// current folder outlive the application object, so SetUp and TearDown put them back. Some tests
// call both by hand to start the program several times, so each must bear being called twice in a
// row.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        m_StartFolder = std::filesystem::current_path();
        // The settings path is set before the cache is reset, and both before a test starts the
        // program, so that settings come from the scratch file.
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        ResetProfileCache();
        // The start template ships in the libraries folder beside the program.
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        // The list of open documents exists without an application, so a value left by an earlier
        // start would still be here.
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        // The start dialog test compares the asked names as a whole list, so names from an earlier
        // case must not remain.
        CFileDialogHook::Get().Reset();
        CFileDialogHook::Get().BeginScript();
    }

    void TearDown() override
    {
        // After a TearDown called by hand m_App is null, and the framework's own call at the end
        // of the test skips this block.
        if (m_App) {
            // The server switches end start-up without a main window. Otherwise documents are
            // closed while the application still exists, and idle work runs before it is
            // destroyed.
            if (m_App->m_pMainWnd)
                m_App->CloseAllDocuments(TRUE);
            FrameworkDriver::RunIdle();
            m_App.reset();
            FrameworkDriver::ProcessEvents();
        }
        CFileDialogHook::Get().Reset();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    // Writes the file directly, not through the settings code, so call it after SetUp and before
    // Start. It replaces the whole file: an empty text removes what an earlier case left in the
    // same folder.
    void WriteProfile(const std::string& text) { m_Folder.WriteFile("Schemograph.ini", text); }
    std::string ReadProfile() const { return m_Folder.ReadFile("Schemograph.ini"); }

    /// Starts the program with the arguments; answers InitInstance's result.
    BOOL Start(std::vector<std::string> arguments)
    {
        m_App = std::make_unique<CSchematApp>();
        // The program's path lies in the scratch folder, which makes the Libraries folder from
        // SetUp the one beside the program.
        m_App->SetCommandLine(m_Folder.File("schemograph"), std::move(arguments));
        return m_App->InitInstance();
    }

    // Needs a Start first, since m_App is null until then.
    std::size_t DocumentCount() const { return m_App->GetOpenDocumentCount(); }

    /// A saved drawing in the scratch folder.
    std::string SavedDrawing()
    {
        const std::string path = m_Folder.File("plan.sgd");
        CSchematDoc document;
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void.
        EXPECT_TRUE(document.OnNewDocument());
        EXPECT_TRUE(document.OnSaveDocument(path.c_str()));
        return path;
    }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(StartupTest, WithoutAFileTheStartDialogOrABlankDrawingIsWaiting)
{
    // One start without arguments: the settings file, what the user does in the start dialog, and
    // what must follow. The fields state and showAgain are used only when dialogResult has a
    // value.
    struct Case {
        const char* name;
        const char* profile;
        std::optional<int> dialogResult; // none: no start dialog expected
        int state;
        int showAgain;
        std::vector<std::string> fileDialogNames; // file dialogs asked (all cancelled)
        std::size_t documents;
        int blank;
        // Tells whether the file holds ShowStartDlg=0 afterwards, whoever wrote it: in the "dialog
        // off" row the line was there from the start.
        bool writesShowStartDlg0;
    };
    const std::string templates = "*.sgt";
    const std::vector<Case> cases = {
        {"dialog off", "[Default values]\nShowStartDlg=0\n", std::nullopt, 0, 0, {}, 1, 1, true},
        {"new drawing", "", IDOK, CStartDlg::kNewDrawing, 1, {}, 1, 0, false},
        {"browse templates",
         "[Default values]\nPathTemplate=/opt/sg/Templates\n",
         IDOK,
         CStartDlg::kBrowseTemplates,
         1,
         {templates},
         0,
         0,
         false},
        {"open a file",
         "",
         IDOK,
         CStartDlg::kOpenFile,
         1,
         {"*.sgd; *.sgt; *.sgw; *.sgl"},
         0,
         0,
         false},
        {"cancelled, not again", "", IDCANCEL, CStartDlg::kNewDrawing, 0, {}, 0, 0, true},
        {"new drawing, not again", "", IDOK, CStartDlg::kNewDrawing, 0, {}, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the first case this is the second SetUp in a row; for later ones it follows the
        // TearDown that ends the loop body.
        SetUp();
        WriteProfile(c.profile);
        // An empty answer cancels a file dialog, so one is queued for each dialog the case
        // expects.
        for (std::size_t i = 0; i < c.fileDialogNames.size(); ++i)
            CFileDialogHook::Get().ScriptAnswer(std::nullopt);
        {
            CDialogScript dialogs;
            if (c.dialogResult) {
                // Plays the user: sets the choice and the tick box, then returns the button
                // pressed. The files of these cases have no ShowStartDlg key, so the box ticked on
                // opening shows the default of 1.
                dialogs.Answer("CStartDlg", [&c](CWnd& window) {
                    auto& dialog = dynamic_cast<CStartDlg&>(window);
                    EXPECT_EQ(dialog.GetShowThisDialog(), 1);
                    dialog.m_nCurState = c.state;
                    dialog.m_bShowThisDialog = c.showAgain;
                    return *c.dialogResult;
                });
            }
            EXPECT_TRUE(Start({}));
        }
        EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(), c.fileDialogNames);
        EXPECT_EQ(DocumentCount(), c.documents);
        EXPECT_EQ(GetOpenDocuments().m_nStartupBlank, c.blank);
        EXPECT_EQ(Contains(ReadProfile(), "ShowStartDlg=0"), c.writesShowStartDlg0)
            << ReadProfile();
        // The tick box counts even on Cancel: "cancelled, not again" opens no document, yet the
        // setting becomes 0.
        EXPECT_EQ(GetAppSettings().m_nShowStartDlg,
                  c.writesShowStartDlg0 || !c.dialogResult ? 0 : 1);
        TearDown();
    }
}

TEST_F(StartupTest, TheMainWindowIsTheMaximisedMainFrameAcceptingFiles)
{
    // A drawing made without the start template follows the page settings.
    WriteProfile("[Default values]\nShowStartDlg=0\nPageOrientation=2\nStartUsingTemplate=0\n");
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = m_App->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_App->m_pMainWnd, frame);
    EXPECT_STREQ(frame->GetRuntimeClassName(), "CMainFrame");
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_TRUE(frame->IsAcceptingFiles());
    EXPECT_EQ(frame->GetTitle(), "Schemograph");
    // The blank drawing follows the settings: landscape swaps the page.
    ASSERT_EQ(GetOpenDocuments().GetDocuments().size(), 1u);
    const CDrawing& drawing = GetOpenDocuments().GetDocuments().front()->GetDrawing();
    // The default page is 2100 wide and 2970 high; PageOrientation=2 exchanges the two.
    EXPECT_EQ(drawing.GetPageWidth(), 2970.0);
    EXPECT_EQ(drawing.GetPageHeight(), 2100.0);
}

TEST_F(StartupTest, PrintOpensTheFileSendsDirectPrintAndEnds)
{
    const std::string path = SavedDrawing();
    // FALSE does not mean failure here: the file was opened and one print request sent. The exit
    // code tells the cases apart, 0 for printing and kExitNoServer for the server switches.
    EXPECT_FALSE(Start({"--print", path}));
    ASSERT_EQ(GetOpenDocuments().GetDocuments().size(), 1u);
    EXPECT_EQ(GetOpenDocuments().GetDocuments().front()->GetPathName(), path);
    EXPECT_EQ(m_App->GetMainFrame()->GetPrintRequestCount(), 1);
    EXPECT_EQ(m_App->ExitInstance(), 0);
}

TEST_F(StartupTest, DdeAndUnregisterAndServerSwitches)
{
    {
        SCOPED_TRACE("dde");
        // No settings file is written, so a start without arguments would show the start dialog;
        // with this switch there is neither a dialog nor a blank drawing.
        EXPECT_TRUE(Start({"--dde"}));
        EXPECT_EQ(DocumentCount(), 0u);
        TearDown();
    }
    {
        SCOPED_TRACE("unregister");
        SetUp();
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 61707);
        EXPECT_TRUE(Start({"--unregister"}));
        // Start succeeds, yet the program is to end. The posted quit is checked before
        // ProcessEvents handles what is waiting.
        EXPECT_TRUE(IsQuitPosted());
        EXPECT_EQ(DocumentCount(), 0u);
        FrameworkDriver::ProcessEvents();
        TearDown();
    }
    for (const char* server : {"--embedding", "--automation"}) {
        SCOPED_TRACE(server);
        SetUp();
        EXPECT_FALSE(Start({server}));
        EXPECT_EQ(m_App->m_pMainWnd, nullptr);
        EXPECT_EQ(m_App->ExitInstance(), CSchematApp::kExitNoServer);
        FrameworkDriver::ProcessEvents();
        TearDown();
    }
}

TEST_F(StartupTest, SavedSettingsAreReadByPythonsConfigParser)
{
    WriteProfile("[Default values]\nShowStartDlg=0\n");
    ASSERT_TRUE(Start({}));
    // Changed in memory only; SaveSettings must carry both values to the file.
    GetAppSettings().m_nSmartSelection = 1;
    GetAppSettings().m_dPageSizeX = 1234.5;
    m_App->SaveSettings();
    const std::string text = ReadProfile();
    EXPECT_TRUE(Contains(text, "SmartSelection=1")) << text;

    // Every key of the settings, read back by Python's configparser.
    ASSERT_EQ(std::system("command -v python3 >/dev/null"), 0) << "python3 is needed";
    const std::string script = m_Folder.File("read.py");
    // Setting optionxform to str keeps the capitals of the keys. By default configparser turns
    // them into small letters, and PageSizeX and the others below would not be found.
    m_Folder.WriteFile("read.py", "import configparser, sys\n"
                                  "p = configparser.RawConfigParser()\n"
                                  "p.optionxform = str\n"
                                  "p.read(sys.argv[1])\n"
                                  "for k, v in p['Default values'].items():\n"
                                  "    print(k + '=' + v)\n");
    const std::string out = m_Folder.File("keys.txt");
    const std::string command =
        "python3 '" + script + "' '" + m_Folder.File("Schemograph.ini") + "' > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string keys = m_Folder.ReadFile("keys.txt");
    // The line end belongs to each expected text, so SmartSelection=1 is not satisfied by a value
    // of 10. Fractional values are written with six decimals: 1234.5 becomes 1234.500000.
    for (const char* expected :
         {"PageSizeX=1234.500000\n", "ImpOutlineFieldSeparator=44\n", "SmartSelection=1\n",
          "PageSizeY=2970.000000\n", "ShowStartDlg=0\n", "MeasureIndex=7\n", "GridColor=12632256\n",
          "ImpOutlineDistanceY=100.000000\n"})
        EXPECT_TRUE(Contains(keys, expected)) << expected;
    std::istringstream lines(keys);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        ++count;
    // The script prints one line per key, so this number changes whenever a setting is added to or
    // removed from the file.
    EXPECT_EQ(count, 38);
}

TEST_F(StartupTest, PreferencesCancelChangesNothingAndOkStoresTheStandardPaper)
{
    WriteProfile("[Default values]\nShowStartDlg=0\nSnapSensitive=15.7\n");
    ASSERT_TRUE(Start({}));
    // Read after Start, so that anything start-up itself writes does not count as a change made by
    // the sheet.
    const std::string before = ReadProfile();
    {
        CDialogScript dialogs;
        dialogs.Answer("CDefaultSheet", [](CWnd& window) {
            auto& sheet = dynamic_cast<CDefaultSheet&>(window);
            EXPECT_EQ(sheet.GetStartPage(), 0);
            // The sheet shows 15.7 without its fraction. Cancel must leave the stored 15.7 alone,
            // while OK below stores the shown text and gives 15.0.
            EXPECT_EQ(sheet.m_GeneralPage.m_strSnapSensitive, "15");
            sheet.m_GeneralPage.m_nCasePageSize = 0;
            sheet.m_ViewPage.m_bSmartSelection = 1;
            return IDCANCEL;
        });
        EXPECT_TRUE(FrameworkDriver::SendCommand(m_App->m_pMainWnd, 33160));
    }
    EXPECT_EQ(ReadProfile(), before);
    EXPECT_EQ(GetAppSettings().m_nSmartSelection, 0);
    EXPECT_EQ(GetAppSettings().m_dSnapSensitive, 15.7);
    {
        CDialogScript dialogs;
        dialogs.Answer("CDefaultSheet", [](CWnd& window) {
            auto& sheet = dynamic_cast<CDefaultSheet&>(window);
            sheet.m_GeneralPage.m_nPageSizeIndex = 2;
            // With 0 here the paper chosen by index counts and the typed sizes are ignored: the
            // result is 1480 by 2100, not the 1 mm and 2 mm entered below.
            sheet.m_GeneralPage.m_nCasePageSize = 0;
            sheet.m_GeneralPage.m_strPageWidth = "1 mm";
            sheet.m_GeneralPage.m_strPageHeight = "2 mm";
            return IDOK;
        });
        m_App->ShowPreferences(0);
    }
    EXPECT_EQ(GetAppSettings().m_dPageSizeX, 1480.0);
    EXPECT_EQ(GetAppSettings().m_dPageSizeY, 2100.0);
    EXPECT_EQ(GetAppSettings().m_dSnapSensitive, 15.0);
    const std::string after = ReadProfile();
    EXPECT_TRUE(Contains(after, "PageSizeX=1480.000000")) << after;
    EXPECT_TRUE(Contains(after, "SnapSensitive=15.000000")) << after;
}
