// The main window's library commands in the running program, with scripted file dialogs: Open
// Library with its folder rules, New Library, the object-editing window, the Libraries switch
// (F4) and the states of the commands it hands to the library bar.

#include "app/blank_template.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "document/open_documents.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/ole/clipboard.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kOpenLibrary = 32852;
constexpr UINT kNewLibrary = 32969;
constexpr UINT kEditObject = 32917;
constexpr UINT kViewLibraries = 33195;

class LibraryCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        m_StartFolder = std::filesystem::current_path();
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        m_Folder.WriteFile("Schemograph.ini", "[Default values]\nShowStartDlg=0\n");
        ResetProfileCache();
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        std::filesystem::create_directories(m_Folder.File("Shapes"));
        std::filesystem::create_directories(m_Folder.File("Elsewhere"));
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        CFileDialogHook::Get().Reset();
        CFileDialogHook::Get().BeginScript();
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
        ASSERT_TRUE(m_App->InitInstance());
        FrameworkDriver::RunIdle();
    }

    void TearDown() override
    {
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        // New libraries are not to be saved when the program ends.
        for (int i = 0; Bar() && i < Bar()->GetLibraryCount(); ++i)
            Bar()->GetLibrary(i)->SetModified(FALSE);
        m_App.reset();
        FrameworkDriver::ProcessEvents();
        CFileDialogHook::Get().Reset();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    CMainFrame* Frame() const { return m_App->GetMainFrame(); }
    CLibraryBar* Bar() const { return Frame()->GetLibraryBar(); }

    std::string WriteLibrary(const std::string& name, int items)
    {
        CShapeLibrary library;
        library.SetName(name);
        for (int i = 0; i < items; ++i)
            library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
        const std::string path = m_Folder.File("Shapes/" + name + ".sgl");
        EXPECT_TRUE(library.SaveToFile(path));
        return path;
    }

    /// The command's state as a menu item would show it: enabled, checked.
    std::pair<bool, int> State(UINT id) const
    {
        CCmdUI state(id);
        state.DoUpdate(Frame(), TRUE);
        return {state.IsEnabled() != 0, state.GetCheck()};
    }

    /// Lets the frame apply a delayed show or hide of its bars.
    void Layout()
    {
        Frame()->RecalcLayout();
        FrameworkDriver::RunIdle();
    }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
};

} // namespace

TEST_F(LibraryCommandsTest, OpenLibraryOpensEveryChosenFileOnceAndFollowsTheFolders)
{
    const std::string first = WriteLibrary("First", 2);
    const std::string second = WriteLibrary("Second", 3);
    const std::string third = WriteLibrary("Third", 4);
    const std::string kept = GetCurrentFolder();
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{first, second, third}, {}});
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kOpenLibrary));
    ASSERT_EQ(Bar()->GetLibraryCount(), 3);
    EXPECT_EQ(Bar()->GetCurrentLibrary(), 2);
    EXPECT_EQ(Bar()->GetLibrary(2)->GetName(), "Third");
    EXPECT_EQ(std::filesystem::path(m_App->m_strLibraryFolder),
              std::filesystem::path(third).parent_path());
    EXPECT_EQ(GetCurrentFolder(), kept);
    Layout();
    EXPECT_TRUE(Bar()->IsVisible());

    // An open library becomes current and is not opened twice.
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{first}, {}});
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kOpenLibrary));
    EXPECT_EQ(Bar()->GetLibraryCount(), 3);
    EXPECT_EQ(Bar()->GetCurrentLibrary(), 0);

    // Cancel: only the folder the user moved to is kept.
    const std::string elsewhere = m_Folder.File("Elsewhere") + "/";
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{}, elsewhere});
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kOpenLibrary));
    EXPECT_EQ(Bar()->GetLibraryCount(), 3);
    EXPECT_EQ(std::filesystem::path(m_App->m_strLibraryFolder).lexically_normal(),
              std::filesystem::path(elsewhere).lexically_normal());
    EXPECT_EQ(GetCurrentFolder(), kept);
}

TEST_F(LibraryCommandsTest, NewLibraryIsUntitledAndTheObjectWindowOpensItsTemplate)
{
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNewLibrary));
    ASSERT_EQ(Bar()->GetLibraryCount(), 1);
    EXPECT_EQ(Bar()->GetLibrary(0)->GetName(), "Untitled1");
    EXPECT_EQ(std::filesystem::path(Bar()->GetLibraryPath(0)).parent_path(),
              std::filesystem::path(m_App->m_strLibraryFolder));
    Layout();
    EXPECT_TRUE(Bar()->IsVisible());

    CDocTemplate* editObject = nullptr;
    for (const auto& docTemplate : m_App->GetDocTemplates()) {
        std::string name;
        if (docTemplate->GetDocString(name, CDocTemplate::docName) && name == "EditObject")
            editObject = docTemplate.get();
    }
    ASSERT_NE(editObject, nullptr);
    const std::size_t before = editObject->GetDocuments().size();
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kEditObject));
    EXPECT_EQ(editObject->GetDocuments().size(), before + 1);
}

TEST_F(LibraryCommandsTest, TheLibraryCommandsAreEnabledByTheBarsStateAndF4SwitchesTheBar)
{
    Layout();
    ASSERT_FALSE(Bar()->IsVisible());
    // Hidden bar, no library.
    const std::map<UINT, std::pair<bool, int>> hidden{
        {kViewLibraries, {false, 0}}, {kNewLibrary, {true, 0}}, {32888, {true, 0}},
        {32930, {false, 0}},          {33028, {false, 0}},      {32890, {false, 0}},
        {33196, {false, 0}},          {32893, {false, 0}},      {32894, {false, 0}},
        {33022, {false, 0}},          {32892, {false, 0}},      {32929, {false, 0}},
        {33170, {false, 0}},          {32977, {false, 0}},      {33198, {false, 0}},
    };
    for (const auto& [id, state] : hidden)
        EXPECT_EQ(State(id), state) << id;
    // F4 does nothing while it is disabled.
    FrameworkDriver::PressKey(Frame(), VK_F4);
    Layout();
    EXPECT_FALSE(Bar()->IsVisible());

    // A library open and shown: the library's commands (its properties the bar's own) and F4,
    // checked; an empty library has no item to edit, cut or remove.
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNewLibrary));
    Layout();
    ASSERT_TRUE(Bar()->IsVisible());
    for (const UINT id : {33022u, 32892u, 32929u, 33198u, 32977u})
        EXPECT_EQ(State(id), std::make_pair(false, 0)) << id;
    for (const UINT id : {32930u, 33028u, 32890u, 33196u, 32893u, 32894u, 32981u})
        EXPECT_EQ(State(id), std::make_pair(true, 0)) << id;
    EXPECT_EQ(State(kViewLibraries), std::make_pair(true, 1));
    // F4 hides the bar and shows it again; hidden with a library open it stays enabled.
    FrameworkDriver::PressKey(Frame(), VK_F4);
    Layout();
    EXPECT_FALSE(Bar()->IsVisible());
    EXPECT_EQ(State(kViewLibraries), std::make_pair(true, 0));
    EXPECT_EQ(State(32930), std::make_pair(false, 0)) << "the library is not shown";
    FrameworkDriver::PressKey(Frame(), VK_F4);
    Layout();
    EXPECT_TRUE(Bar()->IsVisible());
    // The bar's views run through the frame.
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 32894));
    EXPECT_EQ(Bar()->IsShowAsText(), 1);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 32893));
    EXPECT_EQ(Bar()->IsShowAsText(), 0);
}

TEST_F(LibraryCommandsTest, CopyAndCutGoThroughTheActiveViewAndPasteItemTakesTheClipboard)
{
    const auto emptyClipboard = [] {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        CloseClipboard();
    };
    emptyClipboard();
    // No drawing window to start with (Close All).
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 33205));
    FrameworkDriver::RunIdle();
    ASSERT_EQ(Frame()->GetActiveDocument(), nullptr);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNewLibrary));
    Layout();
    CShapeLibrary& first = *Bar()->GetLibrary(0);
    for (int i = 0; i < 2; ++i) {
        first.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
        first.SetItemName(i, "Item " + std::to_string(i));
    }
    Bar()->Relayout();
    Bar()->SelectItem(0);
    // Without a drawing window nobody takes the item.
    for (const UINT id : {32977u, 33198u})
        EXPECT_EQ(State(id), std::make_pair(false, 0)) << id;
    EXPECT_EQ(State(33170), std::make_pair(false, 0)) << "nothing on the clipboard";

    m_App->OnFileNew();
    FrameworkDriver::RunIdle();
    for (const UINT id : {32977u, 33198u})
        EXPECT_EQ(State(id), std::make_pair(true, 0)) << id;
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 32977));
    EXPECT_EQ(first.GetItemCount(), 2);
    EXPECT_EQ(State(33170), std::make_pair(true, 0));

    // Paste Item puts it into the current library with its name.
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kNewLibrary));
    CShapeLibrary& second = *Bar()->GetLibrary(1);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 33170));
    ASSERT_EQ(second.GetItemCount(), 1);
    EXPECT_EQ(second.GetItemName(0), "Item 0");

    // Cut: the item on the clipboard, then gone from its library after the question.
    Bar()->SelectItem(0);
    {
        CMessageBoxScript script;
        script.Answer(IDYES, 33202);
        EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 33198));
    }
    EXPECT_EQ(second.GetItemCount(), 0);
    EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), 33170));
    ASSERT_EQ(second.GetItemCount(), 1);
    EXPECT_EQ(second.GetItemName(0), "Item 0");
    emptyClipboard();
    EXPECT_EQ(State(33170), std::make_pair(false, 0));
    if (CDocument* document = Frame()->GetActiveDocument())
        document->SetModifiedFlag(FALSE);
}
