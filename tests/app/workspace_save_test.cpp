// Saving workspaces and templates: the questions about unsaved documents, the file name asked
// for, read-only targets, the libraries written with them; finding a stored library file; and
// the library bar put back where a workspace recorded it.

#include "app/document_windows_fixture.h"
#include "app/workspace.h"
#include "core/archive_ex.h"
#include "document/flat_file_fixtures.h"
#include "document/template_file.h"
#include "document/workspace_records.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/dock_state.h"
#include "platform/framework/framework_ids.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Drives the application object through saving workspaces and templates and through restoring what
// they recorded, then checks the files on disk, the open documents and the library bar. Each test
// begins with StartEmpty() and queues its answers to message boxes and file dialogs before the
// call that raises them, because those calls run to their end without a user. Workspace files are
// read back by SerializeWorkspace into a WorkspaceContent, so the checks compare records and not
// raw bytes. Box answers belong to a local CMessageBoxScript, while dialog answers go to the one
// shared CFileDialogHook.
WorkspaceContent ReadWorkspaceBytes(const std::string& bytes)
{
    WorkspaceContent content;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }), 0u);
    return content;
}

// Keeps the order of the records, so a comparison with a list of paths also checks the order in
// which the documents were written.
std::vector<std::string> PathsOf(const WorkspaceContent& content)
{
    std::vector<std::string> paths;
    for (const WorkspaceDocumentRecord& document : content.documents)
        paths.push_back(document.path);
    return paths;
}

// Takes a full path, and the temporary stream is closed at the end of the statement, so the bytes
// can be read on return. The parent folder must exist already: a stream creates no folders, and a
// failed open would go unnoticed here.
void WriteAt(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The permissions replace the old ones, which takes the write bit from owner, group and others
// alike. The file has to exist, or the call throws, and its content has to be written before this.
void MakeReadOnly(const std::string& path)
{
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
}

} // namespace

class WorkspaceSaveTest : public DocumentWindowsTest {
protected:
    // Writes a drawing to the test folder and opens it from there, so the document has a path from
    // the start. The cast gives null when the open fails or yields another kind of document, which
    // callers check first.
    CSchematDoc* OpenSaved(const std::string& name)
    {
        return dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(SaveDrawing(name).c_str()));
    }
    // A null path asks for a new document without a file. Saving a workspace asks about such a
    // document even when nobody has marked it as modified, unlike one made by OpenSaved().
    CSchematDoc* NewUntitled()
    {
        return dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    }
    // Dereferences without a check, so the main window must already have its library bar.
    CLibraryBar& Bar() { return *Main().GetLibraryBar(); }
};

// No means two things here. The drawing with a file can still be listed by its path, with its
// changes left unsaved, while the untitled one has no path that a workspace could record.
TEST_F(WorkspaceSaveTest, UnsavedDocumentsAreAskedAboutAndNoLeavesAnUntitledOneOut)
{
    StartEmpty();
    CSchematDoc* plan = OpenSaved("plan.sgd");
    CSchematDoc* untitled = NewUntitled();
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(untitled, nullptr);
    // Without this flag the drawing would raise no question: the tests below that leave it clear
    // script no answer for plan.sgd.
    plan->SetModifiedFlag(TRUE);
    const std::string path = m_Folder.File("w.sgw");
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDNO, "Save changes to " + plan->GetTitle() + "?");
        boxes.Answer(IDNO, "Save changes to " + untitled->GetTitle() + "?");
        m_App->SaveWorkspace(path.c_str());
        for (const CAnsweredMessageBox& box : boxes.GetAnsweredBoxes()) {
            EXPECT_EQ(box.request.caption, "Save As Workspace");
            EXPECT_EQ(box.request.type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        }
    }
    // The modified drawing is listed as it is; the untitled one is left out.
    const WorkspaceContent content = ReadWorkspaceBytes(m_Folder.ReadFile("w.sgw"));
    EXPECT_EQ(PathsOf(content), std::vector<std::string>{plan->GetPathName()});
    EXPECT_EQ(content.folder, m_Folder.GetPath());
    // The folder of the written file becomes the base folder of the open documents, the one that
    // stored library paths are later moved from.
    EXPECT_EQ(GetOpenDocuments().m_strBaseFolder, m_Folder.GetPath());
    // Leaving the untitled document out concerns the file alone; both documents stay open.
    EXPECT_EQ(GetOpenDocuments().GetDocuments().size(), 2u);
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());
    EXPECT_TRUE(content.libraries.empty());
    // The record of the bar is optional. It is absent here with no library open, and present in
    // the tests below that open one.
    EXPECT_FALSE(content.libraryBar.has_value());
}

// Cancelling the Save As dialog does not settle the question about the document, so the same
// question comes back. Only Cancel in the question itself gives up the whole save.
TEST_F(WorkspaceSaveTest, YesWithACancelledSaveAsAsksAgainAndCancelWritesNothing)
{
    StartEmpty();
    CSchematDoc* untitled = NewUntitled();
    ASSERT_NE(untitled, nullptr);
    const std::string path = m_Folder.File("w.sgw");
    const std::string question = "Save changes to " + untitled->GetTitle() + "?";
    {
        // The answers are used up in this order: Yes, the cancelled dialog, then Cancel when the
        // question is repeated.
        CMessageBoxScript boxes;
        boxes.Answer(IDYES, question);
        CFileDialogHook::Get().ScriptAnswer(std::nullopt); // the Save As dialog, cancelled
        boxes.Answer(IDCANCEL, question);
        m_App->SaveWorkspace(path.c_str());
    }
    // Giving up must come before the target is created, or an empty workspace would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(GetOpenDocuments().GetDocuments(), std::vector<CSchematDoc*>{untitled});
    // Yes with a name saves the drawing, which the workspace then lists.
    {
        CMessageBoxScript boxes;
        // The text composed before the first attempt still fits, since the cancelled dialog gave
        // the document no name and its title is unchanged.
        boxes.Answer(IDYES, question);
        CFileDialogHook::Get().ScriptAnswer(m_Folder.File("named.sgd"));
        m_App->SaveWorkspace(path.c_str());
    }
    EXPECT_EQ(PathsOf(ReadWorkspaceBytes(m_Folder.ReadFile("w.sgw"))),
              std::vector<std::string>{m_Folder.File("named.sgd")});
}

TEST_F(WorkspaceSaveTest, WithEveryDocumentLeftOutNothingIsWrittenAndNothingAsked)
{
    StartEmpty();
    ASSERT_NE(NewUntitled(), nullptr);
    CMessageBoxScript boxes;
    boxes.Answer(IDNO);
    // No path is passed in, so a save that went on after the answer would have to open the file
    // dialog. The checks below show that it stopped before that.
    m_App->OnSaveWorkspace();
    EXPECT_TRUE(CFileDialogHook::Get().GetAskedNames().empty());
    EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
}

// Two names are queued for one command. The first leads to a message and a second dialog; the
// second has no extension and gets one, so "work" is written as work.sgw.
TEST_F(WorkspaceSaveTest, TheDialogAddsTheExtensionAndAsksAgainForAReadOnlyFile)
{
    StartEmpty();
    ASSERT_NE(OpenSaved("plan.sgd"), nullptr);
    const std::string readOnly = m_Folder.File("old.sgw");
    // The content is deliberately not a workspace, so that any write to the file would show. It is
    // written before the file is made read-only, as it could not be afterwards.
    m_Folder.WriteFile("old.sgw", "kept");
    MakeReadOnly(readOnly);
    CFileDialogHook::Get().ScriptAnswer(readOnly);
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("work"));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The File " + readOnly + " is read only.");
        // Goes through the main window's command routing instead of calling the save directly, so
        // this also covers the link from the command to its handler.
        EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33030));
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Save As Workspace");
    }
    EXPECT_EQ(m_Folder.ReadFile("old.sgw"), "kept");
    EXPECT_TRUE(std::filesystem::exists(m_Folder.File("work.sgw")));
    EXPECT_EQ(ReadWorkspaceBytes(m_Folder.ReadFile("work.sgw")).documents.size(), 1u);
    // Cancel in the dialog writes nothing.
    CFileDialogHook::Get().ScriptAnswer(std::nullopt);
    // A null path makes the save ask for a name.
    m_App->SaveWorkspace(nullptr);
    // Adding the extension to an empty name would give ".sgw", so this looks for the file that a
    // cancelled dialog taken for an empty answer would leave.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File(".sgw")));
}

// The target lies in a folder that does not exist. The save must not create that folder, and it
// must tell the user instead of failing silently.
TEST_F(WorkspaceSaveTest, AWorkspaceThatCannotBeWrittenIsReported)
{
    StartEmpty();
    ASSERT_NE(OpenSaved("plan.sgd"), nullptr);
    const std::string missingFolder = m_Folder.File("gone/w.sgw");
    CMessageBoxScript boxes;
    // The expected message is given by its id here, not by its text as in the other tests.
    boxes.Answer(IDOK, AFX_IDP_FAILED_TO_SAVE_DOC);
    m_App->SaveWorkspace(missingFolder.c_str());
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

// Both libraries are changed, but only the first can be written. A failure in the second must
// neither stop the workspace from being written nor drop the library from its list.
TEST_F(WorkspaceSaveTest, OnlyChangedLibrariesAreSavedAndOneThatFailsIsStillListed)
{
    StartEmpty();
    ASSERT_NE(OpenSaved("plan.sgd"), nullptr);
    // An empty file opens as a library with nothing in it. That makes the later check simple:
    // Basic.sgl is no longer empty once it has been saved.
    m_Folder.WriteFile("Basic.sgl", "");
    m_Folder.WriteFile("Flow.sgl", "");
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Basic.sgl")));
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Flow.sgl")));
    EXPECT_TRUE(Bar().IsVisible());
    // A new name counts as a change, which is enough to have the library written.
    Bar().GetLibrary(0)->SetName("Changed"); // saved with the workspace
    Bar().GetLibrary(1)->SetName("Stuck");
    // The path is switched only after opening, so the library loads from a real file and just its
    // save meets the missing folder.
    Bar().GetLibrary(1)->SetPath(m_Folder.File("no folder/Flow.sgl")); // its save fails
    const std::string before = m_Folder.ReadFile("Flow.sgl");
    {
        CMessageBoxScript boxes;
        // A single answer is scripted, so the library that saves well must do so without a
        // message.
        boxes.Answer(IDOK, "Can't save library\n" + m_Folder.File("no folder/Flow.sgl"));
        m_App->SaveWorkspace(m_Folder.File("w.sgw").c_str());
    }
    EXPECT_FALSE(Bar().GetLibrary(0)->IsModified());
    EXPECT_NE(m_Folder.ReadFile("Basic.sgl"), "");
    EXPECT_TRUE(Bar().GetLibrary(1)->IsModified());
    const WorkspaceContent content = ReadWorkspaceBytes(m_Folder.ReadFile("w.sgw"));
    // The list follows the order of the bar and holds each library's present path, which for the
    // second is not the file it was opened from.
    EXPECT_EQ(content.libraries, (std::vector<std::string>{m_Folder.File("Basic.sgl"),
                                                           m_Folder.File("no folder/Flow.sgl")}));
    ASSERT_TRUE(content.libraryBar.has_value());
    // The bar has not been moved in this test, so the record names the left dock. The record keeps
    // the id as an int, hence the cast.
    EXPECT_EQ(content.libraryBar->dockBarId, static_cast<int>(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_EQ(content.libraryBar->floating, 0);
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());
    // A changed library is offered for saving as the bar goes; this one has been seen to fail.
    Bar().GetLibrary(1)->SetModified(FALSE);
}

TEST_F(WorkspaceSaveTest, SaveAsToAWorkspaceNameWritesTheBarsLibrariesAndTheyOpenAgain)
{
    StartEmpty();
    CSchematDoc* plan = OpenSaved("plan.sgd");
    ASSERT_NE(plan, nullptr);
    const std::vector<std::string> libraries = {m_Folder.File("Basic.sgl"),
                                                m_Folder.File("Flow.sgl")};
    for (const std::string& library : libraries) {
        // Creates an empty file and closes it at once, so that the library can be opened on the
        // next line.
        std::ofstream(library) << "";
        ASSERT_TRUE(m_App->OpenLibraryFile(library));
    }
    const std::string workspace = m_Folder.File("work.sgw");
    CFileDialogHook::Get().ScriptAnswer(workspace);
    plan->OnFileSaveAs();
    EXPECT_EQ(plan->GetPathName(), m_Folder.File("plan.sgd")) << "the drawing keeps its file";

    // Written as File > Save Workspace writes it: the drawing, the libraries and the bar.
    const WorkspaceContent content = ReadWorkspaceBytes(m_Folder.ReadFile("work.sgw"));
    EXPECT_EQ(PathsOf(content), std::vector<std::string>{m_Folder.File("plan.sgd")});
    EXPECT_EQ(content.libraries, libraries);
    EXPECT_TRUE(content.libraryBar.has_value());
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());

    // The bar and the documents are emptied first, so the two libraries and the one drawing
    // counted below can only have come from the workspace file.
    Bar().CloseAllLibraries();
    m_App->CloseAllDocuments(TRUE);
    FrameworkDriver::RunIdle();
    m_App->OpenWorkspace(workspace.c_str());
    ASSERT_EQ(Bar().GetLibraryCount(), 2);
    EXPECT_EQ(Bar().GetLibraryPath(0), libraries[0]);
    EXPECT_EQ(Bar().GetLibraryPath(1), libraries[1]);
    ASSERT_EQ(LiveDocuments().size(), 1u);
    EXPECT_EQ(LiveDocuments().front()->GetPathName(), m_Folder.File("plan.sgd"));
}

// ---- Finding a stored library file.

TEST_F(WorkspaceSaveTest, EachOfTheFivePlacesIsFoundFirstInItsTurn)
{
    StartEmpty();
    m_App->m_strLibraryFolder = m_Folder.File("libs");
    // The fifth place depends on this base: stored/sub/Lib.sgl has "stored" replaced by "moved",
    // which gives moved/sub/Lib.sgl. The other places do not use it.
    GetOpenDocuments().m_strBaseFolder = m_Folder.File("stored");
    const std::string stored = m_Folder.File("stored/sub/Lib.sgl");
    // The order of this list is the order of the search: the bare name in the new folder, the
    // stored path, the program's Libraries folder, the chosen library folder, and last the path
    // moved with its subfolder.
    const std::vector<std::string> places = {
        m_Folder.File("moved/Lib.sgl"), stored, m_Folder.File("Libraries/Lib.sgl"),
        m_Folder.File("libs/Lib.sgl"), m_Folder.File("moved/sub/Lib.sgl")};
    // Each round leaves the file in one place fewer, dropping the best one. With first at 2 only
    // the last three places hold a file, so the search has to pass two misses and return
    // Libraries/Lib.sgl.
    for (std::size_t first = 0; first < places.size(); ++first) {
        SCOPED_TRACE(places[first]);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Removing a file that is not there is no error, so the first round needs no special
            // case.
            std::filesystem::remove(places[i]);
            if (i >= first) {
                // The folders have to be made before WriteAt(), which does not create them.
                std::filesystem::create_directories(std::filesystem::path(places[i]).parent_path());
                WriteAt(places[i], "library");
            }
        }
        std::string found;
        EXPECT_TRUE(m_App->FindLibraryFile(found, stored, m_Folder.File("moved"), FALSE));
        EXPECT_EQ(found, places[first]);
    }
    // The program's own "Libraries" folder, whatever machine the stored path names.
    for (const std::string& place : places)
        std::filesystem::remove(place);
    // Relies on the loop above having created the Libraries folder.
    WriteAt(m_Folder.File("Libraries/Net.sgl"), "library");
    std::string found;
    // The stored path shares no folder with the base and cannot be moved, so the search depends on
    // its last part, Net.sgl, taken after the last backslash.
    EXPECT_TRUE(m_App->FindLibraryFile(found, "\\\\Other\\Share\\Shapes\\Net.sgl",
                                       m_Folder.File("moved"), FALSE));
    EXPECT_EQ(found, m_Folder.File("Libraries/Net.sgl"));
}

TEST_F(WorkspaceSaveTest, ALibraryNotFoundIsAskedForUnderTheReadersCaption)
{
    StartEmpty();
    // The chosen file has another name than the missing one, and it is accepted all the same.
    const std::string chosen = m_Folder.File("picked.sgl");
    m_Folder.WriteFile("picked.sgl", "library");
    struct Case {
        BOOL openingTemplate;
        int answer;
        std::optional<std::string> dialog; // none: no dialog is shown
        BOOL found;
    };
    const Case cases[] = {
        {TRUE, IDNO, std::nullopt, FALSE},
        {FALSE, IDNO, std::nullopt, FALSE},
        {FALSE, IDYES, chosen, TRUE},
        {TRUE, IDYES, std::optional<std::string>(""), FALSE}, // the dialog cancelled
    };
    for (const Case& c : cases) {
        // Drops the names recorded for the previous case, so that the count checked below belongs
        // to this case alone.
        CFileDialogHook::Get().Reset();
        CFileDialogHook::Get().BeginScript();
        // Three situations are packed into one field: no value means that no dialog may appear, an
        // empty string stands for a cancelled dialog, and anything else is the file picked.
        if (c.dialog)
            CFileDialogHook::Get().ScriptAnswer(c.dialog->empty() ? std::nullopt : c.dialog);
        CMessageBoxScript boxes;
        // The question shows the bare file name, Gone.sgl, and not the stored folder.
        boxes.Answer(c.answer, std::string("Cannot open the file Gone.sgl\nDo you want to find "
                                           "it yourself?"));
        std::string found;
        EXPECT_EQ(m_App->FindLibraryFile(found, "C:\\Old\\Gone.sgl", m_Folder.File("x"),
                                         c.openingTemplate),
                  c.found);
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption,
                  c.openingTemplate ? "Open Template" : "Open Workspace");
        EXPECT_EQ(CFileDialogHook::Get().GetAskedNames().size(), c.dialog ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found, chosen);
        }
    }
}

// ---- The library bar where the workspace left it.

TEST_F(WorkspaceSaveTest, TheLibraryBarFloatsAtItsPositionOrDocksByItsId)
{
    StartEmpty();
    m_Folder.WriteFile("Basic.sgl", "");
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Basic.sgl")));
    LibraryBarState entry;
    // The numbers are pairs of width and height. The third and fourth become the vertical size,
    // 110 by 400, and the last two the floating size, 150 by 250.
    entry.sizes = {300, 90, 110, 400, 150, 250};
    entry.last = 1;
    entry.lastDockRect = RECT{0, 40, 120, 500};

    entry.floating = 1;
    entry.lastFloatingPosition = POINT{200, 150};
    m_App->ApplyLibraryBarState(Bar(), entry, false);
    CBarDockState state;
    ASSERT_TRUE(GetBarDockState(&Bar(), state));
    EXPECT_TRUE(state.floating);
    EXPECT_EQ(state.floatingPosition, (POINT{200, 150}));
    EXPECT_EQ(Bar().IsShowAsText(), 1);
    EXPECT_EQ(Bar().GetBarSize(CLibraryBar::kVerticalSize), CSize(110, 400));
    EXPECT_EQ(Bar().GetBarSize(CLibraryBar::kFloatingSize), CSize(150, 250));

    // A negative position takes the dock rectangle's corner on the screen.
    entry.lastFloatingPosition = POINT{-1, 30};
    m_App->ApplyLibraryBarState(Bar(), entry, false);
    ASSERT_TRUE(GetBarDockState(&Bar(), state));
    // One negative coordinate is enough to drop the whole position: the valid 30 is not kept, and
    // both values come from the rectangle's left and top, 0 and 40. These are dock coordinates and
    // have to be converted to the screen.
    EXPECT_EQ(state.floatingPosition, DockClientToScreen(&Bar(), POINT{0, 40}));

    entry.floating = 0;
    // The bar is still floating from the step before, so this also covers bringing it back into a
    // dock.
    entry.dockBarId = static_cast<int>(AFX_IDW_DOCKBAR_RIGHT);
    m_App->ApplyLibraryBarState(Bar(), entry, false);
    EXPECT_EQ(GetBarDockBarId(&Bar()), AFX_IDW_DOCKBAR_RIGHT);
    ASSERT_TRUE(GetBarDockState(&Bar(), state));
    EXPECT_FALSE(state.floating);

    // A record of the placement alone changes nothing.
    entry.last = 0;
    // The record now differs from the bar in both its dock and its text display, so applying
    // either one would show below.
    entry.dockBarId = static_cast<int>(AFX_IDW_DOCKBAR_LEFT);
    m_App->ApplyLibraryBarState(Bar(), entry, true);
    EXPECT_EQ(GetBarDockBarId(&Bar()), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(Bar().IsShowAsText(), 1);
}

// ---- Save As Template.

TEST_F(WorkspaceSaveTest, SaveAsTemplateAddsTheExtensionAndWritesBodyTailAndBlocks)
{
    StartEmpty();
    CSchematDoc* plan = OpenSaved("plan.sgd");
    ASSERT_NE(plan, nullptr);
    std::filesystem::create_directories(m_Folder.File("templates"));
    const std::string readOnly = m_Folder.File("templates/old.sgt");
    m_Folder.WriteFile("templates/old.sgt", "kept");
    MakeReadOnly(readOnly);
    CFileDialogHook::Get().ScriptAnswer(readOnly);
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("templates/plan.txt"));
    // The argument works both ways: it goes in as the name the dialog suggests and comes back as
    // the path written.
    std::string path = "plan";
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The File " + readOnly + " is read only.");
        EXPECT_TRUE(m_App->SaveDocumentAsTemplate(*plan, path, TRUE));
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Save As Template");
    }
    // The second dialog offers the original suggestion again, not the read-only file that was just
    // refused.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(), (std::vector<std::string>{"plan", "plan"}));
    // The name ends in "txt" and not "sgt", so the extension is added after it, not put in its
    // place.
    EXPECT_EQ(path, m_Folder.File("templates/plan.txt.sgt"));
    EXPECT_EQ(m_App->m_strTemplateFolder, m_Folder.File("templates"));
    EXPECT_EQ(m_Folder.ReadFile("templates/old.sgt"), "kept");

    // Body, tail (0, 0, the folder, no library), then the data blocks to the end.
    const std::string bytes = m_Folder.ReadFile("templates/plan.txt.sgt");
    CSchematDoc reread;
    TemplateTail tail;
    EXPECT_EQ(ReadRecord(bytes,
                         [&](CArchiveEx& ar) {
                             ar.m_pDocument = &reread;
                             // A failed assertion here leaves only the lambda, so the rest of the
                             // reading is skipped while the test itself goes on.
                             ASSERT_TRUE(reread.SerializeFile(ar));
                             // Starts at -1 so that a read that stores nothing cannot pass for the
                             // expected zero.
                             LONG reserved = -1;
                             ar.ReadLong(reserved);
                             EXPECT_EQ(reserved, 0);
                             ar.ReadByte(tail.variant);
                             ar.ReadString(tail.folder);
                             LONG count = -1;
                             ar.ReadLong(count);
                             EXPECT_EQ(count, 0);
                             reread.SerializeDataBlocks(ar);
                         }),
              0u);
    EXPECT_EQ(tail.variant, 0);
    EXPECT_EQ(tail.folder, m_Folder.File("templates"));
    EXPECT_EQ(reread.GetDrawing().GetPageCount(), plan->GetDrawing().GetPageCount());
}

TEST_F(WorkspaceSaveTest, SaveAsTemplateNamesTheOpenLibrariesAndReportsFailures)
{
    StartEmpty();
    CSchematDoc* plan = OpenSaved("plan.sgd");
    ASSERT_NE(plan, nullptr);
    m_Folder.WriteFile("Basic.sgl", "");
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Basic.sgl")));
    // The extension is compared without regard to letter case, so nothing is added to this name.
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("T.SGT"));
    std::string path;
    ASSERT_TRUE(m_App->SaveDocumentAsTemplate(*plan, path, TRUE));
    EXPECT_EQ(path, m_Folder.File("T.SGT"));
    const std::string bytes = m_Folder.ReadFile("T.SGT");
    // The tail holds the number of libraries and then their paths. The sequence is searched for
    // anywhere in the file, because the drawing's body of unknown length comes first.
    const std::string library = CByteWriter().Int(1).String(m_Folder.File("Basic.sgl")).Get();
    EXPECT_NE(bytes.find(library), std::string::npos);
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());

    // Cancel: FALSE and an empty path.
    CFileDialogHook::Get().ScriptAnswer(std::nullopt);
    // Filled beforehand, so that the check below sees the path being cleared.
    path = "suggested";
    EXPECT_FALSE(m_App->SaveDocumentAsTemplate(*plan, path, TRUE));
    EXPECT_EQ(path, "");
    // A file that cannot be created: the framework's invalid-file-name report.
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("gone/T.sgt"));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 61696);
        EXPECT_FALSE(m_App->SaveDocumentAsTemplate(*plan, path, TRUE));
    }
    EXPECT_EQ(path, "");
    // Still the folder of T.SGT, the last template written; the failed attempt in "gone" does not
    // replace it.
    EXPECT_EQ(m_App->m_strTemplateFolder, m_Folder.GetPath());
}

TEST_F(WorkspaceSaveTest, ATemplateMovedWithItsLibrariesReopensThem)
{
    StartEmpty();
    CSchematDoc* plan = OpenSaved("plan.sgd");
    ASSERT_NE(plan, nullptr);
    std::filesystem::create_directories(m_Folder.File("kit/libs"));
    m_Folder.WriteFile("kit/libs/Basic.sgl", "");
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("kit/libs/Basic.sgl")));
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("kit/T.sgt"));
    std::string path;
    ASSERT_TRUE(m_App->SaveDocumentAsTemplate(*plan, path, TRUE));
    Bar().CloseAllLibraries();
    // After the rename neither the stored library path nor the stored folder exists. The
    // template's tail still names "kit" as its folder, so kit/libs/Basic.sgl can be moved to
    // "moved kit" and keep its libs subfolder.
    std::filesystem::rename(m_Folder.File("kit"), m_Folder.File("moved kit"));

    ASSERT_NE(m_App->NewDocumentFromTemplate(m_Folder.File("moved kit/T.sgt").c_str()), nullptr);
    ASSERT_EQ(Bar().GetLibraryCount(), 1);
    EXPECT_EQ(Bar().GetLibraryPath(0), m_Folder.File("moved kit/libs/Basic.sgl"));
}
