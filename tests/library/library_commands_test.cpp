// The library bar's item and library commands: Remove, Cut, Change Icon, Item Properties and
// Library Properties, their effect on the selection and the modified flag, and the saved file.

#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/file_dialog_preview.h"
#include "platform/dialogs/lib_item_dlg.h"
#include "platform/framework/frame_wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Passed beside each scripted Yes or No, so the remove and cut tests name the question they are
// answering as well as the reply.
constexpr UINT IDS_REMOVE_ITEM_QUESTION = 33202;

// Gives the tests a real frame, a bar and a scratch folder, with file dialogs answered from a
// script. The bar starts without a library. A test may call AddLibrary several times; the
// libraries then pile up in the bar and the newest is the current one, which the commands act on.
class LibraryCommandsTest : public ::testing::Test {
protected:
    // The script is on before SetUp runs, so it already covers the creation of the windows.
    LibraryCommandsTest() { CFileDialogHook::Get().BeginScript(); }
    // Runs after the test body but before the members are destroyed. A scripted answer still
    // queued means that an expected dialog did not open. The hooks are shared through Get(), so
    // both are reset here to keep leftovers out of the next test; EXPECT lets the resets run even
    // when a count is wrong.
    ~LibraryCommandsTest() override
    {
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
        EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
        CDialogHook::Get().Reset();
    }

    void SetUp() override
    {
        // The frame comes first because it is the bar's parent. A fatal failure here makes the
        // framework skip the test body.
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        // A fixed size keeps the item layout the same in every test.
        m_Bar.MoveWindow(0, 0, 200, 400);
    }

    /// A library of the items "Item 0" …, icons of the colours 0x100 + index, not modified.
    CShapeLibrary& AddLibrary(int count)
    {
        // The path ends in "Lib", but the library's name gets a number: the properties test reads
        // "Lib1" for the first one.
        m_Bar.OnNewLibrary(m_Folder.File("Lib"));
        // Relies on OnNewLibrary having made the new library current. The library stays in the
        // bar, and tests go on using the reference after adding further libraries.
        CShapeLibrary& library = *m_Bar.GetLibrary(m_Bar.GetCurrentLibrary());
        for (int i = 0; i < count; ++i) {
            // One colour per index, so a single pixel tells whose icon it is: item 0 has 0x100,
            // item 1 has 0x101.
            std::vector<DWORD> pixels(29 * 29, 0x100 + static_cast<DWORD>(i));
            CBitmap icon;
            icon.CreateBitmap(29, 29, 1, 32, pixels.data());
            // Position -1 appends, which is why the next line can name the new item by the loop
            // index.
            library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, &icon);
            library.SetItemName(i, "Item " + std::to_string(i));
        }
        // Cleared after the items are in, so that a later IsModified reports just what the tested
        // command did.
        library.SetModified(FALSE);
        m_Bar.Relayout();
        return library;
    }

    // Names in library order, so one comparison of vectors checks the count, the order and the
    // names together.
    static std::vector<std::string> Names(const CShapeLibrary& library)
    {
        std::vector<std::string> names;
        for (int i = 0; i < library.GetItemCount(); ++i)
            names.push_back(library.GetItemName(i));
        return names;
    }

    /// Writes a 29 x 29 bitmap file of one colour.
    std::string WriteBmp(const std::string& name, DWORD colour)
    {
        // The contents are a BMP whatever the name says. The change icon test uses this to get a
        // readable bitmap under the name icon.png.
        std::vector<DWORD> pixels(29 * 29, colour);
        CBitmap bitmap;
        bitmap.CreateBitmap(29, 29, 1, 32, pixels.data());
        // The block belongs to this function, which frees it once the file is written.
        const HGLOBAL dib = BitmapToDib(static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0);
        const std::string path = m_Folder.File(name);
        // EXPECT, because ASSERT needs a function returning void, and because the block must still
        // be freed after a failed write.
        EXPECT_TRUE(WriteDibToBmpFile(path, dib));
        GlobalFree(dib);
        return path;
    }

    // Members are destroyed in reverse order: the bar goes before the frame that is its parent,
    // and the folder goes last.
    CScratchFolder m_Folder;
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
};

// Each row works on a fresh library of three. Removing index 2 leaves two items, so the selection
// falls back to 1. Removing index 0 moves "Item 1" up into its place and the selection stays 0.
// Answering No must leave items, selection and flag alone.
TEST_F(LibraryCommandsTest, RemoveItemAsksAndKeepsTheSelectionInTheList)
{
    const struct {
        const char* name;
        int selected;
        int answer;
        std::vector<std::string> names;
        int selectedAfter;
    } cases[] = {
        {"last selected: the new last", 2, IDYES, {"Item 0", "Item 1"}, 1},
        {"first selected: stays first", 0, IDYES, {"Item 1", "Item 2"}, 0},
        {"No keeps it", 1, IDNO, {"Item 0", "Item 1", "Item 2"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeLibrary& library = AddLibrary(3);
        m_Bar.SelectItem(c.selected);
        {
            CMessageBoxScript script;
            script.Answer(c.answer, IDS_REMOVE_ITEM_QUESTION);
            // TRUE means that the command was handled, so it is expected after a No as well.
            EXPECT_TRUE(m_Bar.OnCommand(CLibraryBar::kCmdRemoveItem, 0));
        }
        EXPECT_EQ(Names(library), c.names);
        EXPECT_EQ(m_Bar.GetSelectedItem(), c.selectedAfter);
        EXPECT_EQ(library.IsModified(), c.answer == IDYES ? TRUE : FALSE);
        // The icons went with their items.
        ASSERT_EQ(library.GetIcons().GetImageCount(), static_cast<int>(c.names.size()));
        // The first remaining name decides the icon expected at index 0: "Item 0" gives 0x100, and
        // after the first item's removal "Item 1" gives 0x101.
        const int first = c.names[0] == "Item 0" ? 0 : 1;
        EXPECT_EQ(library.GetItemIcon(0)->pixels[0] & 0xFFFFFF, 0x100u + first);
        library.SetModified(FALSE);
    }
}

// Runs through one library being emptied, a second whose item enables Remove again, and a third
// that loses its middle item by Cut and is then saved and read back.
TEST_F(LibraryCommandsTest, TheOnlyItemRemovedLeavesNoSelectionAndTheSavedFileLacksIt)
{
    CShapeLibrary& library = AddLibrary(2);
    m_Bar.SelectItem(0);
    {
        CMessageBoxScript script;
        // Two answers, as each removal asks once. There is no SelectItem between the calls: after
        // the first removal the selection stays at 0, which is now the former item 1.
        script.Answer(IDYES, IDS_REMOVE_ITEM_QUESTION).Answer(IDYES, IDS_REMOVE_ITEM_QUESTION);
        m_Bar.OnRemoveItem();
        m_Bar.OnRemoveItem();
    }
    EXPECT_EQ(library.GetItemCount(), 0);
    EXPECT_EQ(m_Bar.GetSelectedItem(), -1);
    EXPECT_FALSE(m_Bar.IsItemCommandEnabled(CLibraryBar::kCmdRemoveItem));
    // Library Properties concerns the library itself, so it stays enabled without a selected item.
    EXPECT_TRUE(m_Bar.IsItemCommandEnabled(CLibraryBar::kCmdLibraryProperties));
    // Nothing selected: the command does nothing and asks nothing.
    m_Bar.OnRemoveItem();
    AddLibrary(1);
    m_Bar.SelectItem(0);
    EXPECT_TRUE(m_Bar.IsItemCommandEnabled(CLibraryBar::kCmdRemoveItem));
    // Without a main window that takes the item, Copy, Cut and Edit stay greyed.
    for (const UINT id :
         {CLibraryBar::kCmdCopyItem, CLibraryBar::kCmdCutItem, CLibraryBar::kCmdEditItem})
        EXPECT_FALSE(m_Bar.IsItemCommandEnabled(id)) << id;

    // Stands outside the bar and serves to read the saved file back.
    CShapeLibrary two;
    CShapeLibrary& three = AddLibrary(3);
    m_Bar.SelectItem(1);
    {
        CMessageBoxScript script;
        script.Answer(IDYES, IDS_REMOVE_ITEM_QUESTION);
        // Called directly, since the command is greyed here. Cut asks the same question as Remove
        // before the item goes.
        m_Bar.OnCutItem();
    }
    const std::string path = m_Folder.File("cut.sgl");
    ASSERT_TRUE(three.SaveToFile(path));
    ASSERT_TRUE(two.Open(path));
    EXPECT_EQ(Names(two), (std::vector<std::string>{"Item 0", "Item 2"}));
    // The first library was emptied and the third lost an item, so both flags are set by now; the
    // one between them was not changed.
    library.SetModified(FALSE);
    three.SetModified(FALSE);
}

// OK marks the library modified even when neither text was edited, while Cancel drops edits
// already made in the dialog. A null newName stands for leaving the texts as shown.
TEST_F(LibraryCommandsTest, ItemPropertiesWritesBothTextsAndOkMarksTheLibraryModified)
{
    const struct {
        const char* name;
        int answer;
        const char* newName;
        const char* newPrompt;
        BOOL modified;
    } cases[] = {
        {"OK, unchanged", IDOK, nullptr, nullptr, TRUE},
        {"OK, changed", IDOK, "Valve", "A valve", TRUE},
        {"Cancel", IDCANCEL, "Valve", "A valve", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeLibrary& library = AddLibrary(2);
        library.SetItemPrompt(1, "Old prompt");
        // Setting the prompt came after AddLibrary had cleared the flag. Without this second
        // clearing the Cancel row could not show that the flag stays off.
        library.SetModified(FALSE);
        m_Bar.SelectItem(1);
        std::string shownName;
        std::string shownPrompt;
        // The callback plays the user: it reads the fields, edits them and returns the button. It
        // holds references to locals of this pass, so the command below has to use it up before
        // the pass ends.
        CDialogHook::Get().ScriptAnswer("CLibItemDlg", [&](CWnd& wnd) {
            // A cast to a reference throws when the dialog is of another class, so a wrong dialog
            // cannot pass unnoticed.
            auto& dialog = dynamic_cast<CLibItemDlg&>(wnd);
            shownName = dialog.m_Name;
            shownPrompt = dialog.m_Prompt;
            if (c.newName) {
                dialog.m_Name = c.newName;
                dialog.m_Prompt = c.newPrompt;
            }
            return c.answer;
        });
        EXPECT_TRUE(m_Bar.OnCommand(CLibraryBar::kCmdItemProperties, 0));
        EXPECT_EQ(shownName, "Item 1");
        EXPECT_EQ(shownPrompt, "Old prompt");
        // Needs both OK and a new text: the first row fails on the null name, the third on the
        // answer, and so both expect the old texts.
        const bool changed = c.answer == IDOK && c.newName;
        EXPECT_EQ(library.GetItemName(1), changed ? c.newName : "Item 1");
        EXPECT_EQ(library.GetItemPrompt(1), changed ? c.newPrompt : "Old prompt");
        EXPECT_EQ(library.IsModified(), c.modified);
        library.SetModified(FALSE);
    }
}

// Follows the texts from the library into the dialog, back into the library, and through a saved
// file.
TEST_F(LibraryCommandsTest, LibraryPropertiesWritesTheFourTextsAndTheNameToTheFile)
{
    CShapeLibrary& library = AddLibrary(1);
    // Headers count from 1: header 2 turns up in the dialog's m_Header2.
    library.SetHeader(2, "second");
    library.SetModified(FALSE);
    std::vector<std::string> shown;
    CDialogHook::Get().ScriptAnswer("CLibProperties", [&](CWnd& wnd) {
        auto& dialog = dynamic_cast<CLibProperties&>(wnd);
        // Copied before the edits below, so this holds what the library put into the dialog.
        shown = {dialog.m_Header1, dialog.m_Header2, dialog.m_Header3, dialog.m_Header4,
                 dialog.m_Name};
        // Headers 2 and 3 are left alone; "second" must survive the OK and the file.
        dialog.m_Header1 = "one";
        dialog.m_Header4 = "four";
        dialog.m_Name = "Pumps";
        return IDOK;
    });
    EXPECT_TRUE(m_Bar.OnCommand(CLibraryBar::kCmdLibraryProperties, 0));
    EXPECT_EQ(shown, (std::vector<std::string>{"", "second", "", "", "Lib1"}));
    EXPECT_TRUE(library.IsModified());

    const std::string path = m_Folder.File("props.sgl");
    ASSERT_TRUE(library.SaveToFile(path));
    CShapeLibrary read;
    ASSERT_TRUE(read.Open(path));
    // The file is called props.sgl, so "Pumps" can only have come from its contents.
    EXPECT_EQ(read.GetName(), "Pumps");
    EXPECT_EQ(read.GetHeader(1), "one");
    EXPECT_EQ(read.GetHeader(2), "second");
    EXPECT_EQ(read.GetHeader(4), "four");

    // Cancel changes nothing.
    library.SetModified(FALSE);
    // The name is edited before cancelling, so a library that took the field regardless of the
    // button would be caught.
    CDialogHook::Get().ScriptAnswer("CLibProperties", [](CWnd& wnd) {
        dynamic_cast<CLibProperties&>(wnd).m_Name = "Other";
        return IDCANCEL;
    });
    m_Bar.OnLibraryProperties();
    EXPECT_EQ(library.GetName(), "Pumps");
    EXPECT_FALSE(library.IsModified());
}

// Covers cancelling, a wrong extension, unreadable contents and an extension in capitals. A
// refused file brings one message box and leaves icon and flag alone.
TEST_F(LibraryCommandsTest, ChangeIconTakesOnlyReadableBmpFilesWhateverTheExtensionsCase)
{
    const std::string good = WriteBmp("ICON.BMP", 0x00336699);
    // Holds the same valid bitmap data as the good file, so its refusal turns on the extension.
    const std::string png = WriteBmp("icon.png", 0x00336699);
    const std::string damaged = m_Folder.File("damaged.bmp");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // dialog answers with its path.
    std::ofstream(damaged, std::ios::binary) << "BM\x10\0\0\0 not a picture";
    const struct {
        const char* name;
        // An empty optional stands for the dialog being cancelled.
        std::optional<std::string> path;
        bool refused;
        bool changed;
    } cases[] = {
        {"Cancel", std::nullopt, false, false},
        {"png", png, true, false},
        {"damaged bmp", damaged, true, false},
        {"BMP in capitals", good, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeLibrary& library = AddLibrary(2);
        m_Bar.SelectItem(1);
        CFileDialogHook::Get().ScriptAnswer(c.path);
        {
            CMessageBoxScript script;
            if (c.refused)
                script.Answer(IDOK, std::string("Unable to change icon."));
            EXPECT_TRUE(m_Bar.OnCommand(CLibraryBar::kCmdChangeIcon, 0));
            if (c.refused) {
                // ASSERT, because the next line reads the first box and needs one to be there.
                ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
                EXPECT_EQ(script.GetAnsweredBoxes()[0].request.caption, "Change Icon");
            }
        }
        // Index 14 * 29 + 14 = 420 is the centre pixel. The mask drops the top byte, which carries
        // no colour. An unchanged item 1 keeps 0x101.
        EXPECT_EQ(library.GetItemIcon(1)->pixels[14 * 29 + 14] & 0xFFFFFF,
                  c.changed ? 0x336699u : 0x101u);
        EXPECT_EQ(library.GetItemIcon(0)->pixels[0] & 0xFFFFFF, 0x100u);
        EXPECT_EQ(library.IsModified(), c.changed ? TRUE : FALSE);
        library.SetModified(FALSE);
        // The open dialog with a picture preview, for bitmaps.
        const auto& asked = CFileDialogHook::Get().GetAskedDialogs();
        // The list grows with each pass, so its last entry is the dialog this pass opened.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().defaultExtension, "bmp");
        EXPECT_EQ(asked.back().filter, "Windows Bitmap (*.bmp)|*.bmp|");
        EXPECT_NE(asked.back().previewKinds & PreviewKind::Bitmap, 0);
    }
}

// Both commands report themselves handled, yet items, selection, library count and flag stay as
// they were.
TEST_F(LibraryCommandsTest, TheEmptyCommandsChangeNothing)
{
    CShapeLibrary& library = AddLibrary(3);
    m_Bar.SelectItem(2);
    for (const UINT id : {32889u, 32895u}) {
        EXPECT_TRUE(m_Bar.OnCommand(id, 0));
        EXPECT_EQ(library.GetItemCount(), 3);
        EXPECT_EQ(m_Bar.GetSelectedItem(), 2);
        EXPECT_EQ(m_Bar.GetLibraryCount(), 1);
        EXPECT_FALSE(library.IsModified());
    }
}

} // namespace
