// The main window as the program builds it: its bars and boxes, the status bar, prompts, the
// closing commands and the list of document windows, without a display.

#include "app/app_settings.h"
#include "app/blank_template.h" // ---- document windows
#include "app/frame_list.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "app/toolbar_calc_edit.h"
#include "document/edit_record.h"
#include "document/open_documents.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "document/schemat_doc.h"
#include "library/library_bar.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/dock_features.h"
#include "platform/controls/static_ctrl.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/framework/program_text.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "view/schemat_view.h"
#include "view/zoom_combo.h"

#include <QtGui/QAction>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each fixture test starts a real application object in its own scratch folder, drives it by
// commands, messages and direct calls, and reads back windows, menus, settings and the written
// profile. SetUp prepares the files and global state the program reads, Start launches it with a
// chosen profile, and TearDown destroys it and restores that state. The settings path, profile
// cache, dialog hooks, string table and key toggles are shared by the whole process, so a test
// that changes one has to put it back. Commands are often followed by an idle pass before their
// effect is checked. The frame list is also tested alone, on bare frames without a program.
constexpr UINT kCloseAll = 33205;
constexpr UINT kCloseWindow = 33370;
constexpr UINT kStatusBar = 1260;
constexpr UINT kNextWindow = 33063;
constexpr UINT kCloseActiveWindow = 33062;
constexpr UINT kEditUndo = 57643;
constexpr UINT kEditRedo = 57644;

/// The program started without a start dialog: one blank drawing in its window.
class MainFrameTest : public ::testing::Test {
protected:
    // One test also calls this by hand after TearDown, so it has to work a second time on the same
    // fixture object and the same scratch folder.
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        // The working folder belongs to the process; it is remembered here so that TearDown can
        // put it back whatever the run did to it.
        m_StartFolder = std::filesystem::current_path();
        // The path is set before the cache is dropped, so the next profile read goes to the
        // scratch file and not to values cached from an earlier test.
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        ResetProfileCache();
        // ---- document windows: the start template ships in the libraries folder
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        // A failure here makes gtest skip the test body but still run TearDown, which then finds
        // m_App null.
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        // ---- end of document windows
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        CFileDialogHook::Get().Reset();
        CFileDialogHook::Get().BeginScript();
    }

    // The application is destroyed first, while the settings path still points into the scratch
    // folder, so anything it writes on the way out lands there. Only then are the path and the
    // cache cleared. m_App is already null when a test has destroyed the program itself.
    void TearDown() override
    {
        if (m_App) {
            m_App.reset();
            // Events left queued by the destruction are handled here and do not run into the next
            // test.
            FrameworkDriver::ProcessEvents();
        }
        CFileDialogHook::Get().Reset();
        SetSettingsFilePath({});
        ResetProfileCache();
        // The folder is left before m_Folder is destroyed, which happens with the fixture object
        // after TearDown has returned.
        std::filesystem::current_path(m_StartFolder);
    }

    /// Starts the program with the profile's text; fails the test when it does not start.
    void Start(const std::string& profile = "[Default values]\nShowStartDlg=0\n")
    {
        // The text has to be on disk and the cache dropped before InitInstance; otherwise the
        // program would start with the settings cached before.
        m_Folder.WriteFile("Schemograph.ini", profile);
        ResetProfileCache();
        m_App = std::make_unique<CSchematApp>();
        // The program path lies in the scratch folder, beside the Libraries folder that SetUp
        // made. The argument list is empty, so no drawing is named to be opened.
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
        ASSERT_TRUE(m_App->InitInstance());
        // An idle pass completes work that the program leaves until it is idle, such as updating
        // its controls, before the test looks.
        FrameworkDriver::RunIdle();
    }

    // Usable only between Start and the reset of m_App, which it dereferences without a check.
    CMainFrame* Frame() const { return m_App->GetMainFrame(); }
    // Reads the file itself, not the settings in memory, so a match proves that the value was
    // written.
    std::string ReadProfile() const { return m_Folder.ReadFile("Schemograph.ini"); }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    // Declared after m_Folder, so by the order of member destruction it goes before the folder
    // does.
    std::unique_ptr<CSchematApp> m_App;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Lists the ids in bar order, separators included as 0, so one comparison covers the buttons,
// their order and their grouping.
std::vector<UINT> BarIds(const CToolBarEx& bar)
{
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    return ids;
}

} // namespace

// ---- Closing.

TEST_F(MainFrameTest, ClosingTheMainWindowWithADocumentWindowWritesTheSettingsAndEndsCleanly)
{
    Start();
    ASSERT_EQ(m_App->GetOpenDocumentCount(), 1u);
    ASSERT_NE(Frame()->MDIGetActive(), nullptr);
    // Changed in memory only: the profile written by Start has no such key, so finding it in the
    // file later shows that closing wrote it.
    GetAppSettings().m_nRollTextToolBar = 1;
    // SendMessage returns after the message has been handled, so the checks below need no waiting.
    // They read m_pMainWnd, as the frame itself is expected to be gone.
    m_App->m_pMainWnd->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_App->m_pMainWnd, nullptr);
    EXPECT_EQ(m_App->GetOpenDocumentCount(), 0u);
    EXPECT_TRUE(Contains(ReadProfile(), "RollTextToolBar=1")) << ReadProfile();
    // The idle work must also cope with an application that no longer has a main window.
    FrameworkDriver::RunIdle();
    // The application goes with its (destroyed) main window; the sanitizer watches.
    m_App.reset();
    // Runs whatever the destruction left queued while the sanitizer can still catch a late use of
    // a freed object. TearDown then skips its own branch.
    FrameworkDriver::ProcessEvents();
}

TEST_F(MainFrameTest, TheSettingsAreWrittenEvenWhenTheUserKeepsAModifiedDocument)
{
    Start();
    CDocument* document = Frame()->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    // The modified flag is what makes closing ask about saving; without it there would be no box
    // to cancel.
    document->SetModifiedFlag(TRUE);
    GetAppSettings().m_nRollMainToolBar = 1;
    {
        // The script answers boxes only inside this block, and Cancel makes the program give up
        // the close.
        CMessageBoxScript boxes;
        boxes.Answer(IDCANCEL);
        m_App->m_pMainWnd->SendMessage(WM_CLOSE);
    }
    // The setting is in the file although the close was cancelled, so it is written on the attempt
    // to close and does not depend on the user's answer.
    EXPECT_TRUE(Contains(ReadProfile(), "RollMainToolBar=1")) << ReadProfile();
    ASSERT_EQ(m_App->m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->IsWindow());
    EXPECT_EQ(m_App->GetOpenDocumentCount(), 1u);
    // Cleared so that no question about saving comes up, with no script to answer it, when
    // TearDown destroys the program.
    document->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameTest, CloseAllClosesTheDocumentsButKeepsTheProgram)
{
    Start();
    // A second drawing, so that the command has more than one window to close.
    m_App->OnFileNew();
    ASSERT_EQ(m_App->GetOpenDocumentCount(), 2u);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kCloseAll));
    FrameworkDriver::RunIdle();
    EXPECT_EQ(m_App->GetOpenDocumentCount(), 0u);
    EXPECT_EQ(m_App->m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
}

TEST_F(MainFrameTest, CloseWindowAndCtrlF4ActOnlyOnADocumentWindow)
{
    // Each command gets a whole program run of its own: closing the only document, then the same
    // command again with none open.
    for (const UINT command : {kCloseWindow, kCloseActiveWindow}) {
        SCOPED_TRACE(command);
        Start();
        ASSERT_EQ(m_App->GetOpenDocumentCount(), 1u);
        // Sent to the application too: the main window is never closed by it.
        if (command == kCloseActiveWindow)
            m_App->OnCloseActiveWindow();
        else
            EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), command));
        FrameworkDriver::RunIdle();
        EXPECT_EQ(m_App->GetOpenDocumentCount(), 0u);
        EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
        // No document window: nothing happens.
        if (command == kCloseActiveWindow)
            m_App->OnCloseActiveWindow();
        else
            FrameworkDriver::SendCommand(Frame(), command);
        FrameworkDriver::RunIdle();
        // The answer to the second command is not checked; what counts is that the main window
        // survives it.
        ASSERT_EQ(m_App->m_pMainWnd, Frame());
        EXPECT_TRUE(Frame()->IsWindow());
        // The fixture is renewed by hand so that the next command starts again from one blank
        // drawing. After the last round gtest's own TearDown finds m_App null and only clears what
        // this SetUp prepared.
        TearDown();
        SetUp();
    }
}

TEST_F(MainFrameTest, StatusBarCommandFlipsTheBarAndItsSetting)
{
    Start();
    CIndicatorStatusBar* bar = Frame()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsWindowVisible()); // hidden at a first start
    EXPECT_EQ(FrameworkDriver::ShowMenuItem(Frame(), kStatusBar).checked, FALSE);
    // Starting from a hidden bar, the three commands show, hide and show it again, so both
    // directions are covered and the bar ends visible for the check mark tested after the loop.
    for (const int expected : {1, 0, 1}) {
        EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kStatusBar));
        EXPECT_EQ(bar->IsWindowVisible() != 0, expected == 1);
        EXPECT_EQ(GetAppSettings().m_nViewStatusBar, expected);
    }
    EXPECT_EQ(FrameworkDriver::ShowMenuItem(Frame(), kStatusBar).checked, TRUE);
}

// ---- Bars and boxes.

TEST_F(MainFrameTest, TheBarsHoldTheirButtonsAndBoxesInOrder)
{
    Start();
    CToolBarEx* standard = Frame()->GetStandardToolBar();
    CToolBarEx* format = Frame()->GetFormatToolBar();
    CToolBarEx* text = Frame()->GetTextToolBar();
    CToolBarEx* formula = Frame()->GetFormulaBar();
    ASSERT_TRUE(standard && format && text && formula);
    // Two bars share 59392: each is reached by its member, never by the id.
    EXPECT_NE(standard, format);
    EXPECT_EQ(standard->GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(format->GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(text->GetDlgCtrlID(), 59394u);
    EXPECT_EQ(formula->GetDlgCtrlID(), 59395u);

    // The whole list is compared, because the box positions used further down depend on it:
    // counted from 0 with the separators, 1171 stands at 34 here, and 1192 at 33 in the format
    // bar.
    EXPECT_EQ(
        BarIds(*standard),
        (std::vector<UINT>{57600, 57601, 57603, 0,     57607, 57609, 0,     57635, 57634, 57637,
                           0,     57643, 57644, 0,     32852, 0,     32774, 32778, 0,     32777,
                           32787, 32788, 32789, 32790, 32791, 0,     32823, 33214, 32824, 33224,
                           0,     1189,  1190,  0,     1171,  0,     32799, 32813, 32815, 33027}));
    EXPECT_EQ(BarIds(*format),
              (std::vector<UINT>{32897, 32899, 32900, 32901, 32896, 0,     32897, 32786, 32902,
                                 32854, 0,     32862, 32869, 33235, 33238, 0,     32841, 33215,
                                 33232, 33233, 33158, 0,     32792, 32793, 32784, 32785, 0,
                                 32843, 33159, 0,     32927, 32847, 0,     1192}));
    EXPECT_EQ(BarIds(*text),
              (std::vector<UINT>{32897, 1187, 1188, 1173, 1174, 1175, 1249, 1176, 1177, 1178,
                                 0,     1179, 1180, 1181, 0,    1183, 1184, 1185, 0,    33236}));
    EXPECT_EQ(BarIds(*formula), (std::vector<UINT>{32879, 32880, 32878, 0}));

    // The boxes at their positions, with their sizes (one pixel per point at 96 dpi).
    struct Box {
        CToolBarEx* bar;
        // Position in the bar counted from 0, separators included, as in the id lists above.
        int index;
        UINT id;
        // A width of 0 means that the width is not checked, as for the formula bar's box.
        int width;
        int height;
    };
    for (const Box& box :
         {Box{standard, 34, 1171, 55, 18}, Box{format, 33, 1192, 65, 18},
          Box{text, 1, 1187, 200, 18}, Box{text, 2, 1188, 45, 18}, Box{formula, 2, 32878, 0, 18}}) {
        SCOPED_TRACE(box.id);
        CBarControl* found = nullptr;
        // A bar keeps its labels and boxes in one list, so the box is picked out by its id.
        for (const auto& control : box.bar->GetControls()) {
            if (control->GetDlgCtrlID() == box.id)
                found = control.get();
        }
        ASSERT_NE(found, nullptr);
        CRect item;
        box.bar->GetItemRect(box.index, &item);
        CRect rect;
        found->GetWindowRect(&rect);
        EXPECT_EQ(rect.left, item.left);
        EXPECT_EQ(rect.Height(), box.height);
        // The box is centred in a height of 22 pixels: with a height of 18 it starts (22 - 18) / 2
        // = 2 pixels below the top of its item.
        EXPECT_EQ(rect.top, item.top + (22 - box.height) / 2);
        if (box.width > 0) {
            EXPECT_EQ(rect.Width(), box.width);
        }
    }

    // The labels read as their strings.
    std::vector<std::string> labels;
    // Only the CStatic controls are labels; the cast drops the boxes. Taking the format bar before
    // the text bar gives the order expected below.
    for (CToolBarEx* bar : {format, text}) {
        for (const auto& control : bar->GetControls()) {
            if (auto* label = dynamic_cast<CStatic*>(control.get()))
                labels.push_back(label->GetWindowText());
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Line :", "Fill :", "Text :"}));
}

TEST_F(MainFrameTest, TheBoxesStartWithTheirEntriesAndTheBarsWithTheirVisibility)
{
    Start();
    ASSERT_NE(Frame()->GetZoomBox(), nullptr);
    EXPECT_EQ(Frame()->GetZoomBox()->GetShownText(), "100%");
    EXPECT_EQ(Frame()->GetZoomBox()->GetCount(), CZoomCombo::kEntryCount);
    CComboBox* layers = Frame()->GetLayerCombo();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetCount(), 9);
    EXPECT_EQ(layers->GetLBText(0), "Layer 1");
    EXPECT_EQ(layers->GetLBText(8), "Layer 9");
    EXPECT_EQ(layers->GetCurSel(), 0);
    // An entry's data is not its index: the fifth entry carries 1.
    EXPECT_EQ(layers->GetItemData(4), 1u);
    ASSERT_NE(Frame()->GetFontSizeCombo(), nullptr);
    // With 17 entries, index 16 is the last one, so the next check fixes the end of the list.
    EXPECT_EQ(Frame()->GetFontSizeCombo()->GetCount(), 17);
    EXPECT_EQ(Frame()->GetFontSizeCombo()->GetLBText(16), "72");
    // The documents and views reach the same boxes through the platform's accessors.
    EXPECT_EQ(::GetFontNameCombo(), Frame()->GetFontNameCombo());
    EXPECT_EQ(::GetFontSizeCombo(), Frame()->GetFontSizeCombo());

    // The profile given by Start says nothing about these bars, so this is their visibility by
    // default.
    EXPECT_FALSE(Frame()->GetFormulaBar()->IsWindowVisible());
    EXPECT_TRUE(Frame()->GetTextToolBar()->IsWindowVisible());
    EXPECT_TRUE(Frame()->GetStandardToolBar()->IsWindowVisible());
    ASSERT_NE(Frame()->GetLibraryBar(), nullptr);
    EXPECT_FALSE(Frame()->GetLibraryBar()->IsWindowVisible());
    EXPECT_EQ(Frame()->GetLibraryBar()->GetTitle(), "Libraries");
    EXPECT_EQ(Frame()->GetLibraryBar()->GetDlgCtrlID(), 182u);
    // The style holds other bits as well, so only the left alignment is masked out and tested.
    EXPECT_NE(Frame()->GetLibraryBar()->GetBarStyle() & CBRS_ALIGN_LEFT, 0u);
}

TEST_F(MainFrameTest, TheAccessorsAnswerTheMainFramesBarsAndBoxes)
{
    Start();
    EXPECT_EQ(m_App->GetActiveMainFrame(), Frame());
    EXPECT_EQ(m_App->GetStatusBar(), Frame()->GetStatusBar());
    EXPECT_EQ(m_App->GetStandardToolBar(), Frame()->GetStandardToolBar());
    EXPECT_EQ(m_App->GetFormatToolBar(), Frame()->GetFormatToolBar());
    EXPECT_EQ(m_App->GetTextToolBar(), Frame()->GetTextToolBar());
    EXPECT_EQ(m_App->GetFormulaBar(), Frame()->GetFormulaBar());
    EXPECT_EQ(m_App->GetLibraryBar(), Frame()->GetLibraryBar());
    EXPECT_EQ(m_App->GetZoomCombo(), Frame()->GetZoomCombo());
    EXPECT_EQ(m_App->GetLayerCombo(), Frame()->GetLayerCombo());
    EXPECT_EQ(m_App->GetFontNameCombo(), Frame()->GetFontNameCombo());
    EXPECT_EQ(m_App->GetFontSizeCombo(), Frame()->GetFontSizeCombo());
    EXPECT_EQ(m_App->GetFormulaEdit(), Frame()->GetFormulaEdit());
    // The comparisons above would also hold between two null pointers; these samples show that
    // real objects were compared.
    for (const void* bar : {static_cast<const void*>(m_App->GetStatusBar()),
                            static_cast<const void*>(m_App->GetZoomCombo()),
                            static_cast<const void*>(m_App->GetFormulaEdit())})
        EXPECT_NE(bar, nullptr);
}

TEST_F(MainFrameTest, TheBoxesServeOnlyWhileADocumentWindowIsActive)
{
    Start();
    // The round with a window comes first, because the second one closes every document and
    // nothing opens one again.
    for (const bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow);
        if (!withWindow)
            FrameworkDriver::SendCommand(Frame(), kCloseAll);
        // The boxes are enabled or disabled as part of the idle update, so their state is read
        // only after such a pass.
        FrameworkDriver::RunIdle();
        EXPECT_EQ(Frame()->GetLayerCombo()->IsWindowEnabled() != 0, withWindow);
        EXPECT_EQ(Frame()->GetZoomBox()->IsWindowEnabled() != 0, withWindow);
    }
}

// ---- Prompts and the wheel.

TEST_F(MainFrameTest, PromptsComeFromTheStringUpToItsNewline)
{
    Start();
    struct Case {
        UINT id;
        const char* prompt;
    };
    for (const Case c : {Case{57600, "Create a new document"}, Case{33187, "Line :"},
                         Case{33049, ""}, Case{33058, ""}, Case{1, ""}}) {
        SCOPED_TRACE(c.id);
        // The old text shows that an id without a prompt empties the string and does not merely
        // leave it alone.
        std::string text = "old";
        Frame()->GetCommandPrompt(c.id, text);
        EXPECT_EQ(text, c.prompt);
    }
    // The prompt reaches the message pane; a given text wins over the id.
    Frame()->SetStatusText(57600, nullptr);
    EXPECT_EQ(Frame()->GetStatusBar()->GetPaneText(0), "Create a new document");
    // The return value is the id set before, here 57600 from the call above. The text is given
    // directly, so the id 0 is not looked up.
    EXPECT_EQ(Frame()->SetStatusText(0, "Drag to draw"), 57600u);
    EXPECT_EQ(Frame()->GetStatusBar()->GetPaneText(0), "Drag to draw");
}

/// What a text of the program looks like on the screen when it was decoded in the wrong code
/// page (its bytes UTF-8, shown as Windows-1252), or holds a byte the code page leaves unused.
bool LooksMisdecoded(const QString& shown)
{
    // Windows-1252 puts printable characters on most of the bytes 80 to 9F, so a character still
    // in this range after decoding comes from a byte without one.
    for (const QChar ch : shown) {
        if (ch.unicode() >= 0x80 && ch.unicode() < 0xA0)
            return true;
    }
    // The degree sign is C2 B0 in UTF-8 and reads as U+00C2 and U+00B0 in Windows-1252; a dash
    // begins with E2 80, which reads as U+00E2 and U+20AC. The test relies on the program's texts
    // never using U+00C2 as a letter.
    return shown.contains(QChar(0xC2)) || shown.contains(QStringLiteral("\u00E2\u20AC"));
}

// Walks the submenus by calling itself; an item with an empty popup ends the descent. The menu id
// serves only to name the menu in a failure message.
void ExpectItemsReadable(const std::vector<CMenu::Item>& items, UINT menu)
{
    for (const CMenu::Item& item : items) {
        EXPECT_FALSE(LooksMisdecoded(ProgramText(item.text)))
            << "menu " << menu << ": " << item.text;
        // Converting back must give the same bytes. This catches a conversion that loses a
        // character without leaving any of the traces LooksMisdecoded knows.
        EXPECT_EQ(FromProgramText(ProgramText(item.text)), item.text);
        ExpectItemsReadable(item.popup, menu);
    }
}

TEST_F(MainFrameTest, EveryMenuAndStringTextReadsAsWritten)
{
    // Every text of every menu and of the string table, as the screen shows it.
    const std::vector<UINT> menus = GetMenuResourceIds();
    // A lower bound, so that the loop cannot pass merely because there were no menus to look at.
    // The string table gets the same guard below.
    EXPECT_GE(menus.size(), 5u);
    for (const UINT id : menus) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        ExpectItemsReadable(menu.GetItems(), id);
    }
    // Registering a table returns the one registered before, so an empty table is swapped in to
    // get hold of the real one. It has to go back at once, before the program starts and loads its
    // strings.
    const std::span<const CStringTableEntry> strings = RegisterStringTable({});
    RegisterStringTable(strings);
    EXPECT_GE(strings.size(), 100u);
    for (const CStringTableEntry& entry : strings)
        EXPECT_FALSE(LooksMisdecoded(ProgramText(entry.text))) << entry.id << ": " << entry.text;

    // The menu bar of a document window shows the degree sign and the dash themselves.
    Start();
    struct Case {
        UINT id;
        const char* shown; // UTF-8
    };
    for (const Case c : {Case{32785, "Rotate &Left (90\u00B0)\t Ctrl+L"},
                         Case{32813, "Zoom &Out\tCtrl  \u2014"}}) {
        SCOPED_TRACE(c.id);
        const CShownMenuItem item = FrameworkDriver::ShowMenuItem(Frame(), c.id);
        ASSERT_NE(item.action, nullptr);
        // The text is taken from the Qt action, which is what the menu paints, and not from the
        // item's own program text.
        EXPECT_EQ(static_cast<QAction*>(item.action)->text().toStdString(), c.shown);
    }
}

TEST_F(MainFrameTest, AWheelTurnWithCtrlOrShiftDoesNothing)
{
    Start();
    // The library bar is hidden by default; it is shown here so that the answers hold with the bar
    // on the screen too.
    Frame()->ShowControlBar(Frame()->GetLibraryBar(), TRUE, FALSE);
    // 120 is one notch of the wheel. The last value, 0, is a turn with no key held, which is
    // refused here as well.
    for (const UINT flags : {MK_CONTROL, MK_SHIFT, MK_CONTROL | MK_SHIFT, 0u})
        EXPECT_FALSE(Frame()->OnMouseWheel(flags, 120, CPoint(5, 100)));
}

// ---- Status bar.

namespace {

// The lock states that TestToggles reports. They stand outside the test so that the plain function
// and the test body can share them.
bool g_NumLock = false;
bool g_CapsLock = false;

// Stands in for the keyboard, so the result does not depend on the lock keys of the machine. Any
// key but the two locks reads as off.
bool TestToggles(int key)
{
    return key == VK_NUMLOCK ? g_NumLock : key == VK_CAPITAL ? g_CapsLock : false;
}

} // namespace

TEST_F(MainFrameTest, StatusBarPanesIndicatorsAndPositionTexts)
{
    Start("[Default values]\nShowStartDlg=0\nViewStatusBar=1\n");
    // The provider is global; the previous one is kept and put back at the end of the test.
    const KeyToggleProvider old = SetKeyToggleProvider(&TestToggles);
    CIndicatorStatusBar* bar = Frame()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsWindowVisible());
    ASSERT_EQ(bar->GetCount(), 6);
    // The first pane has width 0 because it is the one that stretches and takes the space the
    // others leave.
    const std::vector<int> widths{0, 255, 180, 22, 24, 19};
    const std::vector<UINT> ids{0, 0, 33045, 59140, 59138, 59137};
    for (int i = 0; i < 6; ++i) {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        bar->GetPaneInfo(i, id, style, width);
        EXPECT_EQ(id, ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(width, widths[static_cast<std::size_t>(i)]);
        EXPECT_NE(style & SBPS_OWNERDRAW, 0u);
        EXPECT_EQ((style & SBPS_STRETCH) != 0, i == 0);
    }
    EXPECT_EQ(bar->GetPaneText(3), "OVR");
    EXPECT_EQ(bar->GetPaneText(4), "NUM");
    EXPECT_EQ(bar->GetPaneText(5), "CAP");

    // OVR grey while inserting, black after the editor reports overwrite.
    const COLORREF black = RGB(0, 0, 0);
    EXPECT_EQ(bar->GetPaneTextColor(3), CIndicatorStatusBar::kGrey);
    // The notification carries no mode of its own: each one flips the insert mode. The first makes
    // it 0 and OVR black, the same one sent again turns OVR grey.
    NMHDR notice;
    notice.idFrom = 1172;
    notice.code = -60;
    SendNotify(Frame(), &notice);
    EXPECT_EQ(m_App->m_nInsertMode, 0);
    EXPECT_EQ(bar->GetPaneTextColor(3), black);
    SendNotify(Frame(), &notice);
    EXPECT_EQ(bar->GetPaneTextColor(3), CIndicatorStatusBar::kGrey);

    // NUM and CAP follow their keys' modes, grey and still shown when off.
    g_NumLock = false;
    g_CapsLock = true;
    EXPECT_EQ(bar->GetPaneTextColor(4), CIndicatorStatusBar::kGrey);
    EXPECT_EQ(bar->GetPaneTextColor(5), black);
    // No event is sent after the change: the colour follows because the bar asks the provider when
    // it is queried.
    g_NumLock = true;
    EXPECT_EQ(bar->GetPaneTextColor(4), black);
    EXPECT_EQ(bar->GetPaneText(4), "NUM");

    // Position texts show at once; clearing leaves one space in each.
    bar->SetPositionPanes("W: 10 mm", "X: 5 mm");
    CRect update;
    // No area is waiting to be painted, which shows that SetPositionPanes has already repainted
    // the bar itself.
    EXPECT_FALSE(bar->GetUpdateRect(&update));
    EXPECT_EQ(bar->GetPaneText(1), "W: 10 mm");
    EXPECT_EQ(bar->GetPaneText(2), "X: 5 mm");
    bar->ClearPositionPanes();
    EXPECT_EQ(bar->GetPaneText(1), " ");
    EXPECT_EQ(bar->GetPaneText(2), " ");
    SetKeyToggleProvider(old);
}

// ---- The frame list.

namespace {

/// A document window that joins the frame list as the program's own do.
class CListedFrame : public CMDIChildWnd {
public:
    // Joining in the constructor means that the list follows the order of construction, even
    // before the window is created.
    CListedFrame() { JoinFrameList(this); }
    // The list holds plain pointers, so the frame takes itself out before it is gone.
    ~CListedFrame() override { LeaveFrameList(this); }
};

// The plain pointer is taken before ownership moves to the main frame; it is valid until that
// window is closed. Null is returned when the window cannot be created.
CListedFrame* OpenListedFrame(CMainFrame* main, const char* title)
{
    auto frame = std::make_unique<CListedFrame>();
    CListedFrame* raw = frame.get();
    main->AdoptChild(std::move(frame)); // the main frame holds its children
    if (!raw->Create(WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 150}, main))
        return nullptr;
    raw->SetWindowText(title);
    return raw;
}

} // namespace

TEST_F(MainFrameTest, NextWindowFollowsTheOrderOfOpeningWhateverTheStacking)
{
    Start();
    // Closes the drawing opened at the start, so that the list holds nothing but the frames of
    // this test.
    FrameworkDriver::SendCommand(Frame(), kCloseAll);
    FrameworkDriver::RunIdle();
    ASSERT_EQ(m_App->GetFrameList().GetCount(), 0u);

    // One window: nothing.
    CListedFrame* a = OpenListedFrame(Frame(), "A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Frame()->MDIGetActive(), a);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNextWindow));
    EXPECT_EQ(Frame()->MDIGetActive(), a);

    CListedFrame* b = OpenListedFrame(Frame(), "B");
    CListedFrame* c = OpenListedFrame(Frame(), "C");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(m_App->GetFrameList().GetFrames(), (std::vector<CFrameWnd*>{a, b, c}));
    // B is stacked just below C: the order of opening decides, not the stacking.
    Frame()->MDIActivate(b);
    Frame()->MDIActivate(c);
    ASSERT_EQ(Frame()->MDIGetActive(), c);
    // C is active at the start, so the first command wraps to A, followed by B, C and A again. A
    // is therefore the window closed below.
    const std::vector<CListedFrame*> expected{a, b, c, a};
    for (CListedFrame* next : expected) {
        EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNextWindow));
        EXPECT_EQ(Frame()->MDIGetActive(), next) << next->GetWindowText();
    }

    // Ctrl+F4 closes the active one, which leaves the list.
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kCloseActiveWindow));
    // The closed frame is destroyed by now, so a must not be used any more; only b and c are
    // compared.
    FrameworkDriver::RunIdle();
    EXPECT_EQ(m_App->GetFrameList().GetFrames(), (std::vector<CFrameWnd*>{b, c}));
}

TEST(FrameList, RemovesTheFirstOccurrenceAndWrapsFromTheLast)
{
    // The frames are declared before the list and so outlive it, as it keeps only their addresses.
    CFrameWnd a;
    CFrameWnd b;
    CFrameWnd c;
    CFrameList list;
    EXPECT_EQ(list.GetNext(&a), nullptr);
    list.Add(&a);
    EXPECT_EQ(list.GetNext(&a), nullptr); // one frame
    list.Add(&b);
    // The same frame is added twice on purpose: the list is now a, b, a, c, which tells the first
    // occurrence from the later one.
    list.Add(&a);
    list.Add(&c);
    // c is last, so the search wraps to the front. After b comes the second a.
    EXPECT_EQ(list.GetNext(&c), &a);
    EXPECT_EQ(list.GetNext(&b), &a);
    // Only the first a goes, which leaves b, a, c; removing the last one would have left a, b, c.
    list.Remove(&a);
    EXPECT_EQ(list.GetFrames(), (std::vector<CFrameWnd*>{&b, &a, &c}));
    list.Remove(&a);
    list.Remove(&a); // not there any more: nothing
    EXPECT_EQ(list.GetFrames(), (std::vector<CFrameWnd*>{&b, &c}));
    EXPECT_EQ(list.GetNext(&a), nullptr); // not in the list
}

TEST_F(MainFrameTest, TheWindowMenuListsTheDocumentWindowsAndActivatesThem)
{
    Start();
    CMDIChildWnd* first = Frame()->MDIGetActive();
    m_App->OnFileNew();
    CMDIChildWnd* second = Frame()->MDIGetActive();
    ASSERT_TRUE(first && second && first != second);
    // The id of the first window's entry; the second window has the next id, and the entries are
    // numbered from 1 in their text.
    constexpr UINT kFirst = 0xFF00;
    const CShownMenuItem one = FrameworkDriver::ShowMenuItem(Frame(), kFirst);
    const CShownMenuItem two = FrameworkDriver::ShowMenuItem(Frame(), kFirst + 1);
    EXPECT_EQ(one.text, "&1 " + first->GetWindowText());
    EXPECT_EQ(two.text, "&2 " + second->GetWindowText());
    EXPECT_FALSE(one.checked);
    EXPECT_TRUE(two.checked);

    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kFirst));
    EXPECT_EQ(Frame()->MDIGetActive(), first);
    // A shown item is a copy of the state at the time of asking, so it is fetched again after the
    // switch.
    EXPECT_TRUE(FrameworkDriver::ShowMenuItem(Frame(), kFirst).checked);

    // A closed window leaves the list.
    second->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    // Asked from the frame directly, because here the item is expected to be missing and the
    // answer is what is tested.
    CShownMenuItem gone;
    EXPECT_FALSE(Frame()->GetShownMenuItem(kFirst + 1, gone));
    EXPECT_EQ(FrameworkDriver::ShowMenuItem(Frame(), kFirst).text, "&1 " + first->GetWindowText());
}

TEST_F(MainFrameTest, ChoosingInTheDroppedListsReachesTheActiveDrawingView)
{
    Start();
    auto* view = dynamic_cast<CSchematView*>(Frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Fixes the starting zoom, so that 2.0 below can only come from the choice in the box.
    ASSERT_EQ(view->GetZoomFactor(), 1.0);

    // The zoom box: "200%" from its list zooms the view.
    CComboBox* zoom = Frame()->GetZoomBox();
    // The press opens the list; ChooseEntry then takes an entry as a click in the list would and
    // closes it. Index 1 is the second entry, 200%.
    zoom->OnLButtonDown(0, CPoint(3, 3));
    EXPECT_TRUE(zoom->GetDroppedState());
    zoom->ChooseEntry(1);
    EXPECT_FALSE(zoom->GetDroppedState());
    EXPECT_EQ(view->GetZoomFactor(), 2.0);
    EXPECT_EQ(zoom->GetShownText(), "200%");

    // The layer box keeps its choice.
    CComboBox* layers = Frame()->GetLayerCombo();
    layers->OnLButtonDown(0, CPoint(3, 3));
    EXPECT_TRUE(layers->GetDroppedState());
    // Entries count from 0, so index 3 is Layer 4.
    layers->ChooseEntry(3);
    EXPECT_EQ(layers->GetCurSel(), 3);
    EXPECT_EQ(layers->GetShownText(), "Layer 4");
}

TEST_F(MainFrameTest, TheLibraryBarDocksOnEverySideOnlyWithLibDocking)
{
    Start("[Default values]\nShowStartDlg=0\nLibDocking=0\n");
    CLibraryBar* bar = Frame()->GetLibraryBar();
    ASSERT_NE(bar, nullptr);
    // The bar is docked even with the setting off; what the setting governs is whether it can be
    // moved to another side.
    ASSERT_TRUE(bar->IsDocked());
    EXPECT_EQ(bar->GetEnabledDocking(), 0u);
    EXPECT_FALSE(IsDockMovable(bar));
    {
        CDialogScript dialogs;
        // The script acts as the user in the preferences: it sets the option on the view page and
        // answers OK. The cast to a reference throws if some other window comes up under that
        // name.
        dialogs.Answer("CDefaultSheet", [](CWnd& window) {
            dynamic_cast<CDefaultSheet&>(window).m_ViewPage.m_bLibDocking = 1;
            return IDOK;
        });
        m_App->ShowPreferences(3);
    }
    // The new setting acts on the bar that already exists, without a restart.
    EXPECT_EQ(bar->GetEnabledDocking(), CBRS_ALIGN_ANY);
    EXPECT_TRUE(IsDockMovable(bar));
}

namespace {

TEST_F(MainFrameTest, UndoAndRedoNameTheStepTheyWouldTakeBack)
{
    Start();
    const CShownMenuItem before = FrameworkDriver::ShowMenuItem(Frame(), kEditUndo);
    // rfind with position 0 can match only at the start, so this tests for a prefix: the text
    // begins with the words, whatever follows.
    EXPECT_EQ(before.text.rfind("Can't", 0), 0u) << before.text;
    EXPECT_FALSE(before.enabled);
    auto* view = dynamic_cast<CSchematView*>(Frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    auto* document = dynamic_cast<CSchematDoc*>(view->GetDocument());
    ASSERT_NE(document, nullptr);
    // A step the user takes: the items name it as soon as it is there.
    document->BeginEdit();
    document->RecordEdit(std::make_unique<CEditRecord>(EditKind::RunAction, nullptr));
    document->EndEdit();
    // Fetched without an idle pass in between: the item's text is made when the menu is shown.
    const CShownMenuItem undo = FrameworkDriver::ShowMenuItem(Frame(), kEditUndo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text.rfind("&Undo ", 0), 0u) << undo.text;
    EXPECT_EQ(undo.text, document->GetUndoMenuText());
    // A new step can be undone but leaves nothing to redo, so the other item still refuses.
    EXPECT_EQ(FrameworkDriver::ShowMenuItem(Frame(), kEditRedo).text.rfind("Can't", 0), 0u);
}

} // namespace

// Every item the menu bar of a drawing window shows enabled has a command handler behind it: an
// enabled item that does nothing when chosen is a fault (the routed handler is only looked up,
// nothing runs).
TEST_F(MainFrameTest, EveryEnabledMenuItemOfADrawingWindowHasAHandler)
{
    Start();
    m_App->OnFileNew();
    FrameworkDriver::RunIdle();
    // With figures selected, so that the selection's commands are enabled too.
    auto* view = dynamic_cast<CSchematView*>(Frame()->GetActiveFrame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    std::unique_ptr<CFigure> first = view->CreateShapeFromDrag({100, 100}, {400, 300});
    std::unique_ptr<CFigure> second = view->CreateShapeFromDrag({600, 100}, {900, 300});
    // InsertFigure takes over the figures, so their addresses are kept here for the selection
    // below.
    CFigure* a = first.get();
    CFigure* b = second.get();
    CSchematDoc& document = *static_cast<CSchematDoc*>(view->GetDocument());
    CGroupFigure& root = *document.GetDrawing().GetPage(0)->GetRoot();
    document.InsertFigure(std::move(first), root, -1);
    document.InsertFigure(std::move(second), root, -1);
    view->SelectFigure(a, FALSE);
    view->SelectFigure(b, TRUE);

    // Items whose handler the route can only find by running it (the view's zoom, tool and
    // text groups) run for real; their dialogs and boxes are cancelled.
    std::vector<std::pair<UINT, std::string>> runOnly;
    int enabled = 0;
    for (const UINT resource : GetMenuResourceIds()) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(resource));
        // The submenus are walked with a list of pending items instead of recursion. The pointers
        // lead into this menu's items and are valid only while it lives, that is, for this round
        // of the loop.
        std::vector<const CMenu::Item*> pending;
        for (const CMenu::Item& item : menu.GetItems())
            pending.push_back(&item);
        while (!pending.empty()) {
            const CMenu::Item* item = pending.back();
            pending.pop_back();
            for (const CMenu::Item& inner : item->popup)
                pending.push_back(&inner);
            // Separators, items without a command id and items that only open a submenu have
            // nothing to handle.
            if (item->id == 0 || item->id == UINT(-1) || !item->popup.empty())
                continue;
            CShownMenuItem shown;
            // The resources also hold menus that a drawing window does not show; their items are
            // not found here and are passed over, as are disabled ones.
            if (!Frame()->GetShownMenuItem(item->id, shown) || !shown.enabled)
                continue;
            ++enabled;
            AFX_CMDHANDLERINFO info{};
            // With a handler info passed in, the route only reports whether a handler exists and
            // runs nothing. The text is stored now, because running other commands later may
            // change it.
            if (!Frame()->OnCmdMsg(item->id, CN_COMMAND, nullptr, &info))
                runOnly.emplace_back(item->id, shown.text);
        }
    }
    // Guards against a pass in which hardly any item was enabled and so hardly any was looked up.
    EXPECT_GT(enabled, 50);
    CDialogHook& dialogs = CDialogHook::Get();
    CMessageBoxHook& boxes = CMessageBoxHook::Get();
    // Any dialog that no script answers is now cancelled. The handler in place before is returned
    // and kept, so that it can be put back after the loop.
    const auto keptDialogs =
        dialogs.SetProblemHandler([](std::string_view, std::string_view) { return IDCANCEL; });
    const auto keptBoxes =
        boxes.SetProblemHandler([](const CMessageBoxRequest&, std::string_view) { return IDCANCEL; });
    std::vector<std::string> inert;
    for (const auto& [id, text] : runOnly) {
        if (!FrameworkDriver::SendCommand(Frame(), id))
            inert.push_back(std::to_string(id) + " " + text);
        // A command may have switched the tool, so each one starts from the select tool and does
        // not depend on the one before.
        view->OnCmdMsg(32774, CN_COMMAND, nullptr, nullptr); // back to the select tool
    }
    // Both hooks are shared by the process: the kept handlers go back first, then Reset clears the
    // hooks for the tests that follow.
    dialogs.SetProblemHandler(keptDialogs);
    boxes.SetProblemHandler(keptBoxes);
    dialogs.Reset();
    boxes.Reset();
    // The idle items are gathered into one message, so a single run names them all and does not
    // stop at the first.
    std::string list;
    for (const std::string& entry : inert)
        list += "\n  " + entry;
    EXPECT_TRUE(inert.empty()) << "enabled items without a handler:" << list;
}
