// Saving documents: the temporary file and its rename, the title of a first save, refusing the
// path of another open document, Save As by extension and Save Copy As.

#include "core/archive_ex.h"
#include "core/font_table.h"
#include "document/rich_document.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/mem_file.h"
#include "platform/framework/document.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

/// Scripts the file dialogs of one test and checks that each scripted answer was used.
class CFileDialogScript {
public:
    // The hook is reached through a shared accessor, so a script belongs to one scope at a time:
    // the constructor starts it and the destructor clears it for whatever runs next.
    CFileDialogScript() { CFileDialogHook::Get().BeginScript(); }
    ~CFileDialogScript()
    {
        // The checks run when the scope closes, so a script has to enclose the call that shows the
        // dialog. They are EXPECT checks because a destructor cannot use ASSERT, and because Reset
        // must still run after a failure.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }
    CFileDialogScript(const CFileDialogScript&) = delete;
    CFileDialogScript& operator=(const CFileDialogScript&) = delete;

    // Queues one answer: a path is the file chosen, nullopt a cancelled dialog. Returning the
    // script lets answers be chained in the order in which the dialogs will ask for them.
    CFileDialogScript& Answer(std::optional<std::string> path)
    {
        CFileDialogHook::Get().ScriptAnswer(std::move(path));
        return *this;
    }
};

/// A document whose other writers only record where they were asked to write.
class CRecordingDoc : public CSchematDoc {
public:
    // Touches no file but reports success, so the caller goes on as after a real save. The entry
    // is a word for the kind, a space and the path, which SaveAsChoosesByTheExtension compares
    // whole.
    BOOL SaveWorkspace(const char* path) override
    {
        m_Written.push_back("workspace " + std::string(path));
        return TRUE;
    }
    BOOL SaveTemplate(const char* path) override
    {
        m_Written.push_back("template " + std::string(path));
        return TRUE;
    }
    void ExportTextDataFile(const char* path) override
    {
        m_Written.push_back("text " + std::string(path));
    }
    void ExportGraphicFile(const char* path) override
    {
        m_Written.push_back("picture " + std::string(path));
    }

    std::vector<std::string> m_Written;
};

class DocumentSaveTest : public ::testing::Test {
protected:
    DocumentSaveTest() { RegisterCompoundStorageProvider(); }

    CScratchFolder m_Folder;
};

// The title is cut at the first dot, not the last: plan.final.sgd gives plan, where dropping only
// the extension would give plan.final.
TEST_F(DocumentSaveTest, AFirstSaveGivesTheDrawingTheFileTitleUpToItsFirstDot)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    document.SetTitle("Drawing1");
    document.GetDrawing().SetTitle("Drawing1");
    document.SetModifiedFlag(TRUE);
    ASSERT_TRUE(document.OnSaveDocument(m_Folder.File("plan.final.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetTitle(), "plan");
    EXPECT_EQ(document.GetPathName(), m_Folder.File("plan.final.sgd"));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(m_Folder.List(), std::vector<std::string>{"plan.final.sgd"}); // no temporary left

    ASSERT_TRUE(document.OnSaveDocument(m_Folder.File("other.name.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetTitle(), "plan");
}

// The refusal depends on the open documents and not on the disk, since no file is ever created
// here. The first document must stay alive through the loop, and its path is all it needs.
TEST_F(DocumentSaveTest, ThePathOfAnotherOpenDocumentIsRefusedWhateverItsLetterCase)
{
    const std::string path = m_Folder.File("Shared.sgd");
    CSchematDoc first;
    first.SetPathName(path);
    CSchematDoc second;
    second.SetModifiedFlag(TRUE);
    for (const std::string& asked :
         {path, m_Folder.File("SHARED.SGD"), m_Folder.File("shared.sgd")}) {
        SCOPED_TRACE(asked);
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The File " + asked + " is already open.");
        EXPECT_FALSE(second.OnSaveDocument(asked.c_str()));
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Save As");
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_TRUE(second.IsModified());
    }
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(DocumentSaveTest, AFailedSaveLeavesThePreviousFileAndNoTemporary)
{
    CSchematDoc document;
    rich_document::Build(document);
    // A folder where the file should be: the finished file cannot replace it.
    std::filesystem::create_directory(m_Folder.File("target.sgd"));
    // The file inside keeps the folder from being empty, so it cannot be cleared away by a simple
    // remove, and its text shows afterwards that the failed save left the old content alone.
    m_Folder.WriteFile("target.sgd/keep.txt", "kept");
    document.SetModifiedFlag(TRUE);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_SAVE_DOC);
        EXPECT_FALSE(document.OnSaveDocument(m_Folder.File("target.sgd").c_str()));
    }
    EXPECT_EQ(m_Folder.ReadFile("target.sgd/keep.txt"), "kept");
    // The listing names only the top level, so keep.txt does not appear; a temporary file beside
    // the target would.
    EXPECT_EQ(m_Folder.List(), std::vector<std::string>{"target.sgd"});
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetPathName(), "");

    // A folder that does not exist: nothing can be created there.
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK);
        EXPECT_FALSE(document.OnSaveDocument(m_Folder.File("absent/x.sgd").c_str()));
    }
}

TEST_F(DocumentSaveTest, SavingOverAFileReplacesItWhole)
{
    m_Folder.WriteFile("old.sgd", std::string(100000, 'x'));
    CSchematDoc document;
    rich_document::Build(document);
    ASSERT_TRUE(document.OnSaveDocument(m_Folder.File("old.sgd").c_str()));
    CSchematDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(m_Folder.File("old.sgd").c_str()));
    EXPECT_EQ(reopened.GetDrawing().GetPageCount(), 3);
}

TEST_F(DocumentSaveTest, SaveAsChoosesByTheExtension)
{
    struct Case {
        const char* name;
        const char* written; // what the dispatch wrote, "" for the document itself
    };
    // SGW and Txt are spelt with capitals to show that the extension is compared without regard to
    // case.
    for (const Case& c : {Case{"a.sgd", ""}, Case{"b.SGW", "workspace"}, Case{"c.sgt", "template"},
                          Case{"d.Txt", "text"}, Case{"e.png", "picture"}}) {
        SCOPED_TRACE(c.name);
        CRecordingDoc document;
        rich_document::Build(document);
        document.SetPathName("/drawings/kept.sgd");
        const std::string path = m_Folder.File(c.name);
        {
            CFileDialogScript dialogs;
            dialogs.Answer(path);
            document.OnFileSaveAs();
        }
        if (std::string(c.written).empty()) {
            EXPECT_TRUE(document.m_Written.empty());
            EXPECT_EQ(document.GetPathName(), path);
            EXPECT_TRUE(std::filesystem::exists(path));
            continue;
        }
        // Comparing the whole list proves that exactly one writer ran, and with the full path from
        // the dialog.
        EXPECT_EQ(document.m_Written,
                  std::vector<std::string>{std::string(c.written) + " " + path});
        EXPECT_EQ(document.GetPathName(), "/drawings/kept.sgd");
    }
}

TEST_F(DocumentSaveTest, SaveAsAsksAgainForAReadOnlyFile)
{
    m_Folder.WriteFile("locked.sgd", "locked");
    std::filesystem::permissions(m_Folder.File("locked.sgd"),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read);
    CSchematDoc document;
    rich_document::Build(document);
    {
        CFileDialogScript dialogs;
        // The first answer picks the locked file, the second cancels. The script's destructor
        // wants both used, which proves that the dialog came up again after the message.
        dialogs.Answer(m_Folder.File("locked.sgd")).Answer(std::nullopt);
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The File " + m_Folder.File("locked.sgd") + " is read only.");
        document.OnFileSaveAs();
    }
    EXPECT_EQ(m_Folder.ReadFile("locked.sgd"), "locked");
    EXPECT_EQ(document.GetPathName(), "");
}

TEST_F(DocumentSaveTest, SaveCopyAsWritesOnlyDocumentsAndLeavesTheDocumentAlone)
{
    CSchematDoc document;
    rich_document::Build(document);
    document.SetPathName("/drawings/mine.sgd");
    document.SetModifiedFlag(TRUE);

    std::string written;
    {
        CFileDialogScript dialogs;
        dialogs.Answer(m_Folder.File("copy.txt"));
        EXPECT_FALSE(document.SaveCopyAs(written)); // nothing was written: no success
    }
    EXPECT_EQ(written, "");
    EXPECT_TRUE(m_Folder.List().empty());

    {
        CFileDialogScript dialogs;
        dialogs.Answer(m_Folder.File("copy.sgd"));
        EXPECT_TRUE(document.SaveCopyAs(written));
    }
    EXPECT_EQ(written, m_Folder.File("copy.sgd"));
    EXPECT_TRUE(std::filesystem::exists(written));
    // A copy is not a save of the document: path and change flag stay, so the user is still asked
    // to save on closing.
    EXPECT_EQ(document.GetPathName(), "/drawings/mine.sgd");
    EXPECT_TRUE(document.IsModified());

    {
        CFileDialogScript dialogs;
        dialogs.Answer(std::nullopt);
        EXPECT_FALSE(document.SaveCopyAs(written));
    }
}

TEST_F(DocumentSaveTest, TheWaitCursorIsUpOnceWhileAFileIsWrittenOrRead)
{
    CSchematDoc document;
    rich_document::Build(document);
    const std::string path = m_Folder.File("plan.sgd");
    CSchematDoc reopened;
    struct Case {
        const char* name;
        std::function<BOOL()> run;
    };
    // The order matters: the open case reads the file that the save case has just written. The
    // functions capture by reference, so the documents and the path must outlive them.
    const Case cases[] = {
        {"save", [&] { return document.OnSaveDocument(path.c_str()); }},
        {"open", [&] { return reopened.OnOpenDocument(path.c_str()); }},
        {"copy", [&] { return document.WriteDocumentFile(m_Folder.File("copy.sgd").c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count runs on across cases, so each is measured from its own start. A nested second
        // wait cursor that was counted would give before + 2.
        const int before = CWaitCursor::GetShowCount();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(CWaitCursor::GetShowCount(), before + 1);
        EXPECT_FALSE(CWaitCursor::IsShown());
    }
    EXPECT_EQ(reopened.GetDrawing().GetPageCount(), 3);
}

TEST_F(DocumentSaveTest, SavingADocumentWithoutAFileAsksForOneAsSaveAsDoes)
{
    const std::string path = m_Folder.File("named.sgd");
    struct Case {
        const char* name;
        std::optional<std::string> chosen; // the dialog's answer; none cancels
        BOOL saved;
    };
    for (const Case& c :
         {Case{"a name chosen", path, TRUE}, Case{"cancelled", std::nullopt, FALSE}}) {
        SCOPED_TRACE(c.name);
        CSchematDoc document;
        rich_document::Build(document);
        document.SetTitle("Drawing1");
        document.SetModifiedFlag(TRUE);
        // The hook is driven by hand in this test, so the count check and the Reset below stand in
        // for the destructor of CFileDialogScript and keep the first case out of the second.
        CFileDialogHook::Get().BeginScript();
        CFileDialogHook::Get().ScriptAnswer(c.chosen);
        {
            // Closing asks to save; Yes asks for the file the untitled drawing goes to.
            CMessageBoxScript boxes;
            boxes.Answer(IDYES);
            // TRUE lets the closing go on. Yes followed by a cancelled file dialog gives FALSE, so
            // the unsaved document stays open.
            EXPECT_EQ(document.SaveModified(), c.saved);
        }
        EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(), std::vector<std::string>{"Drawing1"});
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        CFileDialogHook::Get().Reset();
        EXPECT_EQ(document.GetPathName(), c.saved ? path : "");
        EXPECT_EQ(document.IsModified(), !c.saved);
        EXPECT_EQ(std::filesystem::exists(path), c.saved != FALSE);
        std::filesystem::remove(path);
    }
}

} // namespace

// A save goes out through a large buffer; the file holds exactly the bytes of the document's
// serialisation written through a buffer of a few bytes, also where the file is longer than
// the large buffer.
TEST_F(DocumentSaveTest, ASaveWritesTheSerialisationWhateverTheBufferSize)
{
    CSchematDoc document;
    rich_document::Build(document);
    CGroupFigure& root = *document.GetDrawing().GetPage(0)->GetRoot();
    // The ids run from 100 to 3099, which gives 3000 extra figures. The size check at the end
    // confirms that they push the file past one megabyte.
    for (int id = 100; id < 100 + 3000; ++id) // beyond a megabyte
        root.AddChild(rich_document::MakeGeometry(id, nullptr));
    ASSERT_TRUE(document.WriteDocumentFile(m_Folder.File("saved.sgd").c_str()));

    CFile file;
    ASSERT_TRUE(
        file.Open(m_Folder.File("small.sgd").c_str(), CFile::modeCreate | CFile::modeReadWrite));
    // With 61 bytes the buffer fills many times and in the middle of values, so a fault at a
    // buffer's edge would show as a difference.
    CArchiveEx ar(&file, CArchiveEx::store, 61);
    ar.m_pDocument = &document;
    document.SerializeFile(ar);
    document.SerializeDataBlocks(ar);
    // The archive is closed before the file, because bytes still in its buffer have to go out
    // while the file is open.
    ar.Close();
    file.Close();

    const std::string saved = m_Folder.ReadFile("saved.sgd");
    EXPECT_GT(saved.size(), std::size_t{1} << 20);
    // The strings are compared inside EXPECT_TRUE so that a failure does not print both files,
    // each more than a megabyte long.
    EXPECT_TRUE(saved == m_Folder.ReadFile("small.sgd"));
}

// A save gathers the used fonts while it writes the pages; the table it writes is the one
// CollectUsedFonts finds in a walk of its own before the save, whichever figure alone uses a
// font: one nested in groups, one on a later page, the default character format, a run that
// writing drops, or none.
TEST_F(DocumentSaveTest, TheSavedFontTableIsTheTableOfTheUsedFonts)
{
    struct Case {
        const char* name;
        // Applied to a freshly built document, whose font list the cases index as 0 for Arial, 1
        // for Courier New and 2 for Symbol.
        std::function<void(CSchematDoc&)> change;
        int fonts;
    };
    const auto setRunFont = [](CFigure& figure, int run, int font) {
        figure.GetTextBlock(0)->GetCharRuns()[static_cast<std::size_t>(run)]->Font.SetValue(font);
    };
    const auto page = [](CSchematDoc& document, int index) -> CGroupFigure& {
        return *document.GetDrawing().GetPage(index)->GetRoot();
    };
    const auto nested = [&page](CSchematDoc& document) -> CFigure& {
        // Figure 5 inside three groups on the first page.
        CFigure* group = page(document, 0).GetChildren()[1].get();
        for (int depth = 0; depth < 2; ++depth)
            group = static_cast<CGroupFigure*>(group)->GetChildren()[0].get();
        return *static_cast<CGroupFigure*>(group)->GetChildren()[0];
    };
    // The lambda is stored in a std::function so that it can call itself through the captured
    // reference. Groups are descended into, and for other figures each run of the first text block
    // gets the font.
    const std::function<void(CGroupFigure&, int)> everyRun = [&everyRun](CGroupFigure& group,
                                                                       int font) {
        for (const auto& child : group.GetChildren()) {
            if (auto* inner = dynamic_cast<CGroupFigure*>(child.get())) {
                everyRun(*inner, font);
            } else if (CTextBlock* block = child->GetTextBlock(0)) {
                for (auto& run : block->GetCharRuns())
                    run->Font.SetValue(font);
            }
        }
    };
    const std::vector<Case> cases = {
        {"as built", [](CSchematDoc&) {}, 3},
        {"only a nested figure uses Symbol",
         [&](CSchematDoc& document) {
             // The count is 2 since the other runs, all set to font 0, keep Arial in the table
             // beside Symbol.
             everyRun(page(document, 0), 0);
             everyRun(page(document, 1), 0);
             setRunFont(nested(document), 1, 2);
         },
         2},
        {"only the second page uses Courier New",
         [&](CSchematDoc& document) {
             everyRun(page(document, 0), 0);
             everyRun(page(document, 1), 0);
             setRunFont(*page(document, 1).GetChildren()[1], 0, 1);
         },
         2},
        {"only the default character format uses Courier New",
         [&](CSchematDoc& document) {
             everyRun(page(document, 0), 2);
             everyRun(page(document, 1), 2);
             // Runs use 2 and the default format 1, so the font at 0 drops out and the count is 2.
             document.GetDrawing().GetDefaultChar().Font.SetValue(1);
         },
         2},
        {"only a run that formats nothing uses Symbol, and writing drops it",
         [&](CSchematDoc& document) {
             everyRun(page(document, 0), 0);
             everyRun(page(document, 1), 0);
             auto empty = std::make_unique<CharRun>();
             // Ending at 0, the run covers no character and is left out of the file, yet its font
             // still counts: the table holds font 0 and font 2.
             empty->End = 0;
             empty->Font.SetValue(2);
             auto& runs = page(document, 1).GetChildren()[0]->GetTextBlock(0)->GetCharRuns();
             runs.insert(runs.begin(), std::move(empty));
         },
         2},
        {"no font at all, runs outside the list",
         [&](CSchematDoc& document) {
             // The indices 7, -1 and 9 lie outside the list, so they add nothing and the table
             // ends up empty.
             everyRun(page(document, 0), 7);
             everyRun(page(document, 1), -1);
             document.GetDrawing().GetDefaultChar().Font.SetValue(9);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSchematDoc document;
        rich_document::Build(document);
        c.change(document);
        CFontTable used;
        // Collected before the save, so the expected table cannot come from anything the save
        // itself gathers.
        document.CollectUsedFonts(used);
        EXPECT_EQ(used.GetSize(), c.fonts);

        // The table as CollectUsedFonts's walk finds it is in the file.
        CMemFile memory;
        {
            CArchiveEx ar(&memory, CArchiveEx::store);
            used.SerializeFile(ar);
            ar.Close();
        }
        const std::vector<BYTE> table = memory.Detach();
        const std::string path = m_Folder.File("fonts.sgd");
        ASSERT_TRUE(document.WriteDocumentFile(path.c_str()));
        const std::string saved = m_Folder.ReadFile("fonts.sgd");
        const std::string expected(table.begin(), table.end());
        EXPECT_NE(saved.find(expected), std::string::npos);
        // A used font's name is in the file once, in the table; an unused one's not at all.
        for (const char* name : {"Arial", "Courier New", "Symbol"}) {
            bool inUse = false;
            for (int i = 0; i < used.GetSize(); ++i)
                inUse = inUse || used.GetAt(i).font.GetName() == name;
            const std::size_t first = saved.find(name);
            EXPECT_EQ(first != std::string::npos, inUse) << name;
            // Equal first and last positions mean a single occurrence; for a name that is absent
            // both are npos, so the check holds there too.
            EXPECT_EQ(first, saved.rfind(name)) << name;
        }
    }
}
