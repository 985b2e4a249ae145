// Opening workspaces: the windows of a drawing on their pages with their tools, placements
// and stacking order; documents found again after they moved, or by the user; records that no
// longer fit their document; and damaged files, which open nothing and lose nothing.

#include "app/document_windows_fixture.h"
#include "app/workspace.h"
#include "core/archive_ex.h"
#include "document/flat_file_fixtures.h"
#include "document/workspace_records.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/dock_state.h"
#include "platform/framework/framework_ids.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each test puts drawings and a workspace file into a scratch folder, opens the workspace through
// the application and checks the documents, windows and library bar that result. Many of the files
// are built from these plain structs by WorkspaceBytes, which keeps the reader's tests independent
// of our writer; others are saved by the application or serialized from records. Answers to
// message boxes and the file dialog are queued before OpenWorkspace runs, since it asks while it
// works. Views are compared in the document's own order, which follows the order of the window
// records.
struct Window {
    int kind = 1;
    int page = 0;
    int figureId = 0;
    int tool = 0;
    std::optional<RECT> placement;
    int zOrder = 0;
};

// A document with an empty window list is still written, with a window count of 0.
struct Document {
    std::string path;
    std::vector<Window> windows;
};

// A placement is eleven integers, 44 bytes, and the first integer is that length. The file holds
// the rectangle as left, right, top, bottom, which is not the member order of RECT: RECT{10, 20,
// 410, 320} is written as 10, 410, 20, 320.
std::string PlacementBytes(const RECT& rect)
{
    return CByteWriter()
        .Int(44)
        .Int(0)
        .Int(1)
        .Int(-1)
        .Int(-1)
        .Int(-1)
        .Int(-1)
        .Int(rect.left)
        .Int(rect.right)
        .Int(rect.top)
        .Int(rect.bottom)
        .Get();
}

/// A workspace file written from the layout, without our writer.
std::string WorkspaceBytes(const std::string& base, const std::vector<Document>& documents,
                           const std::vector<std::string>& libraries = {})
{
    CByteWriter bytes;
    // The head is version 1, variant byte 0 for the full layout, the base folder and the document
    // count. Each list in the file is preceded by its count, so the counts must match what the
    // loops write.
    bytes.Int(1).Byte(0).String(base).Int(static_cast<int>(documents.size()));
    for (const Document& document : documents) {
        bytes.String(document.path).Int(static_cast<int>(document.windows.size()));
        for (const Window& window : document.windows) {
            bytes.Int(window.kind).Int(window.page).Int(window.figureId).Int(window.tool);
            // This byte tells the reader whether 44 bytes of placement follow. The z order comes
            // after it in either case.
            bytes.Byte(window.placement ? 1 : 0);
            if (window.placement)
                bytes.Bytes(PlacementBytes(*window.placement));
            bytes.Int(window.zOrder);
        }
    }
    bytes.Int(static_cast<int>(libraries.size()));
    for (const std::string& library : libraries)
        bytes.String(library);
    // The byte for the bar state exists only after a list that holds libraries. A file without
    // libraries ends with the library count of 0.
    if (!libraries.empty())
        bytes.Byte(0); // no bar state
    return bytes.Get();
}

// The normal position is the rectangle of the restored window even while it is maximised, so tests
// that care about the maximised state check IsZoomed as well.
RECT PlacementOf(CSchematView* view)
{
    WINDOWPLACEMENT placement;
    EXPECT_TRUE(view->GetParentFrame()->GetWindowPlacement(&placement));
    return placement.rcNormalPosition;
}

// The box shows the file name without its folder, so callers pass "lost.sgd" for a document stored
// as C:\Work\lost.sgd.
std::string FindItYourself(const std::string& name)
{
    return "Cannot open the file " + name + "\nDo you want to find it yourself?";
}

} // namespace

// File names given to these helpers are relative to the scratch folder, while the paths they
// return are full ones that can go straight into a workspace or to OpenWorkspace.
class WorkspaceOpenTest : public DocumentWindowsTest {
protected:
    /// Writes the workspace file into the folder (made when missing) and answers its path.
    std::string WriteWorkspace(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_Folder.File(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        m_Folder.WriteFile(name, bytes);
        return path;
    }

    /// A drawing of three pages saved at the relative path (folders made when missing).
    std::string SaveDrawingAt(const std::string& relative)
    {
        std::filesystem::create_directories(
            std::filesystem::path(m_Folder.File(relative)).parent_path());
        // The drawing is first saved under one fixed name and then moved, so the target folder has
        // to exist before the rename. Moving it also frees the name for the next call.
        const std::string saved = SaveDrawing("tmp-drawing.sgd", {"", "", ""});
        std::filesystem::rename(saved, m_Folder.File(relative));
        return m_Folder.File(relative);
    }

    // A null document gives an empty list, because the loop tests the pointer before it asks for
    // the views.
    std::vector<CSchematView*> ViewsOf(CSchematDoc* document)
    {
        std::vector<CSchematView*> views;
        for (std::size_t i = 0; document && i < document->GetViews().size(); ++i)
            views.push_back(ViewOf(document, i));
        return views;
    }
};

TEST_F(WorkspaceOpenTest, TwoWindowsOnOneDrawingComeBackOnTheirPagesWithTheirTools)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    const RECT first{10, 20, 410, 320};
    const RECT second{60, 70, 560, 470};
    // The window values are kind, page, figure, tool, placement and z order. The second record is
    // thus a drawing window on page 2 with tool 3, and its z order of 0 puts it on top.
    const std::string workspace = WriteWorkspace(
        "w.sgw", WorkspaceBytes(m_Folder.GetPath(),
                                {{plan, {{1, 0, 0, 5, first, 1}, {1, 2, 0, 3, second, 0}}}}));
    m_App->OpenWorkspace(workspace.c_str());

    const std::vector<CSchematDoc*> documents = LiveDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->GetPathName(), plan);
    const std::vector<CSchematView*> views = ViewsOf(documents[0]);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->GetPageIndex(), 0);
    EXPECT_EQ(views[0]->GetTool(), 5);
    EXPECT_EQ(PlacementOf(views[0]), first);
    EXPECT_EQ(views[1]->GetPageIndex(), 2);
    EXPECT_EQ(views[1]->GetTool(), 3);
    EXPECT_EQ(PlacementOf(views[1]), second);
    EXPECT_FALSE(views[0]->GetParentFrame()->IsZoomed());
    // After opening, the loading counter is back at 0 and the waiting records and library paths
    // are used up, so nothing carries over into the next workspace.
    EXPECT_EQ(GetOpenDocuments().m_nWorkspaceLoading, 0);
    EXPECT_TRUE(GetWorkspaceState().documents.empty());
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());
}

TEST_F(WorkspaceOpenTest, AMovedWorkspaceFindsItsDocumentsByEachSearchStep)
{
    StartEmpty();
    struct Case {
        const char* name;
        std::string stored;    // the path the workspace holds
        std::string base;      // the folder it recorded
        std::string workspace; // where the workspace lies now, relative
        std::string document;  // where the document lies now, relative
    };
    // Each case leaves the document where the named step finds it. In the first, the stored path
    // exists while the workspace lies in another folder. In the fourth, C:\Work\Proj\docs\four.sgd
    // without the base C:\Work\Proj leaves docs\four.sgd, which is looked for under Proj4; the
    // bare file name beside the workspace would miss it, because the drawing is one folder deeper.
    const std::vector<Case> cases = {
        {"the stored path", m_Folder.File("a/one.sgd"), "/elsewhere", "w1/w.sgw", "a/one.sgd"},
        {"the workspace folder, Windows path", "C:\\Work\\two.sgd", "C:\\Work", "w2/w.sgw",
         "w2/two.sgd"},
        {"the workspace folder, our path", "/gone/three.sgd", "/gone", "w3/w.sgw", "w3/three.sgd"},
        {"moved from the base, Windows paths", "C:\\Work\\Proj\\docs\\four.sgd", "C:\\Work\\Proj",
         "Proj4/w.sgw", "Proj4/docs/four.sgd"},
        {"moved from the base, our paths", "/old/Proj/docs/five.sgd", "/old/Proj", "Proj5/w.sgw",
         "Proj5/docs/five.sgd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document = SaveDrawingAt(c.document);
        const std::string workspace = WriteWorkspace(
            c.workspace, WorkspaceBytes(c.base, {{c.stored, {{1, 1, 0, 0, {}, 0}}}}));
        // Documents from earlier cases stay open, so the check is for one more than before, and
        // the new one is last in the list.
        const std::size_t before = LiveDocuments().size();
        m_App->OpenWorkspace(workspace.c_str());
        const std::vector<CSchematDoc*> documents = LiveDocuments();
        ASSERT_EQ(documents.size(), before + 1);
        EXPECT_EQ(documents.back()->GetPathName(), document);
        // The record asks for page 1, so a window left on the first page would show that the
        // record was not applied.
        EXPECT_EQ(ViewOf(documents.back())->GetPageIndex(), 1);
    }
}

TEST_F(WorkspaceOpenTest, ADocumentNotFoundIsAskedForAndNoSkipsIt)
{
    StartEmpty();
    const std::string chosen = SaveDrawingAt("found/elsewhere.sgd");
    const std::string workspace = WriteWorkspace(
        "w.sgw", WorkspaceBytes("/old", {{"/old/gone.sgd", {{1, 0, 0, 0, {}, 0}}},
                                         {"C:\\Work\\lost.sgd", {{1, 2, 0, 0, {}, 0}}}}));
    {
        CMessageBoxScript boxes;
        // Answering No skips only this document; the opening goes on and asks about the next one.
        boxes.Answer(IDNO, FindItYourself("gone.sgd"));
        // Yes leads to the file dialog, whose answer is the drawing prepared above under an
        // unrelated name.
        boxes.Answer(IDYES, FindItYourself("lost.sgd"));
        CFileDialogHook::Get().ScriptAnswer(chosen);
        m_App->OpenWorkspace(workspace.c_str());
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 2u);
        for (const CAnsweredMessageBox& box : boxes.GetAnsweredBoxes()) {
            EXPECT_EQ(box.request.caption, "Open Workspace");
            EXPECT_EQ(box.request.type, MB_YESNO | MB_ICONEXCLAMATION);
        }
    }
    // The dialog came up once, and its suggested name has lost the Windows folder even though the
    // path uses backslashes.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(), std::vector<std::string>{"lost.sgd"});
    const std::vector<CSchematDoc*> documents = LiveDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->GetPathName(), chosen);
    // Page 2 comes from the record of lost.sgd, so the file the user chose takes over the windows
    // of the document it stands in for.
    EXPECT_EQ(ViewOf(documents[0])->GetPageIndex(), 2);
}

TEST_F(WorkspaceOpenTest, AnOpenDocumentIsReusedAndRecordsThatNoLongerFitAreReported)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    auto* open = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(plan.c_str()));
    ASSERT_NE(open, nullptr);
    // Its window restored: opening the workspace must not maximise it again.
    WINDOWPLACEMENT normal;
    ASSERT_TRUE(FrameOf(open)->GetWindowPlacement(&normal));
    normal.showCmd = SW_SHOWNORMAL;
    FrameOf(open)->SetWindowPlacement(&normal);
    // The checks for an unmaximised window in the loop mean something only if the window starts
    // that way.
    ASSERT_FALSE(FrameOf(open)->IsZoomed());
    // The field reported says whether a message box is expected, and addedWindows is how many
    // views the document gains.
    struct Case {
        const char* name;
        std::vector<Window> windows;
        bool reported;
        std::size_t addedWindows;
    };
    // The first fitting record reuses the window that is already open, so two good records add one
    // window. In the second case page 7 does not exist in a drawing of three pages; the other two
    // records still apply and again add one. The last two cases have no record that fits and add
    // none.
    const std::vector<Case> cases = {
        {"all fit", {{1, 1, 0, 0, {}, 0}, {1, 2, 0, 0, {}, 0}}, false, 1},
        {"a page since deleted",
         {{1, 0, 0, 0, {}, 0}, {1, 7, 0, 0, {}, 0}, {1, 1, 0, 0, {}, 0}},
         true,
         1},
        {"a library-object window", {{1, -1, 12, 0, {}, 0}}, true, 0},
        {"a group since deleted", {{1, 0, 99, 0, {}, 0}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = open->GetViews().size();
        const std::string workspace =
            WriteWorkspace("w.sgw", WorkspaceBytes(m_Folder.GetPath(), {{plan, c.windows}}));
        CMessageBoxScript boxes;
        if (c.reported)
            boxes.Answer(IDOK, std::string("The File plan.sgd Is Modified"));
        m_App->OpenWorkspace(workspace.c_str());
        if (c.reported) {
            ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
            EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Workspace");
        }
        // The same document pointer must remain the only one: the workspace uses the open document
        // and does not load the file a second time.
        EXPECT_EQ(LiveDocuments(), std::vector<CSchematDoc*>{open});
        EXPECT_EQ(open->GetViews().size(), before + c.addedWindows);
        EXPECT_FALSE(FrameOf(open)->IsZoomed());
    }
    // The first page record went to the existing window, the others opened new ones.
    EXPECT_EQ(ViewOf(open, 0)->GetPageIndex(), 0);
    // Windows add up across the cases. The first case leaves pages 1 and 2, the second moves the
    // first window to page 0 and adds one on page 1, and the last two change nothing.
    EXPECT_EQ(ViewOf(open, 1)->GetPageIndex(), 2);
    EXPECT_EQ(ViewOf(open, 2)->GetPageIndex(), 1);
}

TEST_F(WorkspaceOpenTest, WindowsComeBackInTheSavedStackingOrder)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    // Saved with the middle window on top, the first at the bottom.
    const std::string workspace = WriteWorkspace(
        "w.sgw", WorkspaceBytes(m_Folder.GetPath(), {{plan,
                                                      {{1, 0, 0, 0, RECT{0, 0, 300, 200}, 2},
                                                       {1, 1, 0, 0, RECT{20, 20, 320, 220}, 0},
                                                       {1, 2, 0, 0, RECT{40, 40, 340, 240}, 1}}}}));
    m_App->OpenWorkspace(workspace.c_str());
    // The order holds once the windows have been shown and the idle pass has run.
    FrameworkDriver::ProcessEvents();
    FrameworkDriver::RunIdle();
    CSchematDoc* document = LiveDocuments().at(0);
    ASSERT_EQ(document->GetViews().size(), 3u);
    EXPECT_EQ(Main().MDIGetActive(), ViewOf(document, 1)->GetParentFrame());
    // Index 0 is the top window. The saved z orders 2, 0, 1 for pages 0, 1, 2 therefore give the
    // order page 1, page 2, page 0.
    const std::vector<CMDIChildWnd*>& order = Main().GetChildrenInZOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], ViewOf(document, 1)->GetParentFrame());
    EXPECT_EQ(order[1], ViewOf(document, 2)->GetParentFrame());
    EXPECT_EQ(order[2], ViewOf(document, 0)->GetParentFrame());
}

TEST_F(WorkspaceOpenTest, OurOwnWorkspaceReopensWhatWasOpen)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(plan.c_str()));
    ASSERT_NE(document, nullptr);
    // Pages and tools differ between the two windows and from the starting page, so swapped or
    // skipped records would show.
    ViewOf(document)->GoToPage(1);
    ViewOf(document)->SetTool(4);
    ASSERT_NE(document->OpenPageWindow(nullptr, 2), nullptr);
    ViewOf(document, 1)->SetTool(6);
    const std::string workspace = m_Folder.File("all.sgw");
    m_App->SaveWorkspace(workspace.c_str());
    // The rectangle has to be taken now, while the window still exists, to compare it with the
    // reopened one.
    const RECT firstRect = PlacementOf(ViewOf(document, 0));
    m_App->CloseAllDocuments(TRUE);
    FrameworkDriver::RunIdle();
    ASSERT_TRUE(LiveDocuments().empty());

    m_App->OpenWorkspace(workspace.c_str());
    // The earlier document pointer is no longer valid after closing, so the reopened document is
    // fetched afresh.
    CSchematDoc* reopened = LiveDocuments().at(0);
    ASSERT_EQ(reopened->GetViews().size(), 2u);
    EXPECT_EQ(ViewOf(reopened, 0)->GetPageIndex(), 1);
    EXPECT_EQ(ViewOf(reopened, 0)->GetTool(), 4);
    EXPECT_EQ(ViewOf(reopened, 1)->GetPageIndex(), 2);
    EXPECT_EQ(ViewOf(reopened, 1)->GetTool(), 6);
    EXPECT_EQ(PlacementOf(ViewOf(reopened, 0)), firstRect);
    // The second window was opened last and so was on top when the workspace was saved.
    EXPECT_EQ(Main().GetChildrenInZOrder().at(0), ViewOf(reopened, 1)->GetParentFrame());
}

TEST_F(WorkspaceOpenTest, DamagedWorkspacesOpenNothingAndLoseNothing)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    const std::string other = SaveDrawingAt("other.sgd");
    // This document has no part in the workspace; it must stay open with its single view through
    // every failed opening.
    auto* kept = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(other.c_str()));
    ASSERT_NE(kept, nullptr);
    // The intact file has a window with a placement, one without, a library and the byte for the
    // bar state, so the cuts fall inside or between all of these.
    const std::string whole = WorkspaceBytes(
        m_Folder.GetPath(), {{plan, {{1, 0, 0, 0, RECT{1, 2, 3, 4}, 0}, {1, 2, 0, 0, {}, 1}}}},
        {m_Folder.File("Basic.sgl")});
    std::vector<std::pair<std::string, std::string>> damaged;
    // The cuts start at 1 because a file of no bytes behaves differently and is tested at the end.
    // The last cut lacks only the final byte, the one for the bar state.
    for (std::size_t cut = 1; cut < whole.size(); ++cut)
        damaged.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    damaged.emplace_back("negative document count",
                         CByteWriter().Int(1).Byte(0).String("").Int(-1).Get());
    damaged.emplace_back("document count beyond the bytes",
                         CByteWriter().Int(1).Byte(0).String("").Int(0x7FFFFFFF).Get());
    // The integer stands where the length of the base folder belongs, and no characters follow it.
    damaged.emplace_back("string beyond the bytes",
                         CByteWriter().Int(1).Byte(0).Int(0x7FFFFFF0).Get());
    // The drawing named here exists, so a reader that opened documents before it had read the
    // whole file would leave it open and fail the check on the live documents.
    damaged.emplace_back(
        "window count beyond the bytes",
        CByteWriter().Int(1).Byte(0).String("").Int(1).String(plan).Int(1000).Get());
    damaged.emplace_back("negative library count",
                         CByteWriter().Int(1).Byte(0).String("").Int(0).Int(-5).Get());
    const std::string path = m_Folder.File("bad.sgw");
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        m_Folder.WriteFile("bad.sgw", bytes);
        // A leftover path is planted before every round, so the later check for an empty list
        // shows that a refused workspace clears it too.
        GetOpenDocuments().m_LibraryFiles = {"/left/over.sgl"};
        CMessageBoxScript boxes;
        // Every kind of damage gives this one message with the full path, whichever field was
        // wrong.
        boxes.Answer(IDOK, "Cannot open the file " + path + ".");
        m_App->OpenWorkspace(path.c_str());
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Workspace");
        EXPECT_EQ(LiveDocuments(), std::vector<CSchematDoc*>{kept});
        EXPECT_EQ(kept->GetViews().size(), 1u);
        // A file cut near its end has already yielded good document records; none of them may
        // remain in the shared state after the refusal.
        EXPECT_TRUE(GetWorkspaceState().documents.empty());
        EXPECT_FALSE(GetWorkspaceState().libraryBar.has_value());
        EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());
        EXPECT_EQ(GetOpenDocuments().m_nWorkspaceLoading, 0);
    }
    // A file of no bytes does nothing, silently.
    m_Folder.WriteFile("empty.sgw", "");
    // No answer is prepared, because no message box is expected.
    CMessageBoxScript none;
    m_App->OpenWorkspace(m_Folder.File("empty.sgw").c_str());
    EXPECT_EQ(LiveDocuments(), std::vector<CSchematDoc*>{kept});
}

TEST_F(WorkspaceOpenTest, AWorkspaceThatListsItselfOrATemplateOpensNoneOfThem)
{
    StartEmpty();
    const std::string path = m_Folder.File("loop.sgw");
    // The workspace file itself lies at the first stored path, yet it is treated as not found and
    // asked for. Opening it would lead back to the same list again.
    m_Folder.WriteFile("loop.sgw",
                       WorkspaceBytes(m_Folder.GetPath(), {{path, {}}, {TemplatePath(), {}}}));
    CMessageBoxScript boxes;
    boxes.Answer(IDNO, FindItYourself("loop.sgw"));
    boxes.Answer(IDNO, FindItYourself("Blank Drawing.sgt"));
    m_App->OpenWorkspace(path.c_str());
    EXPECT_TRUE(LiveDocuments().empty());
}

TEST_F(WorkspaceOpenTest, AMacintoshWorkspaceFindsItsDrawingAndLibraryBesideIt)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("mac/plan.sgd");
    // An empty file is enough here: the test only checks that the library is on the bar under the
    // right path.
    m_Folder.WriteFile("mac/Basic.sgl", "");
    WorkspaceContent content;
    content.variant = 1;
    // The colon paths name places that do not exist here, so both files have to be found from
    // where the workspace lies now, the mac folder.
    content.folder = "HD:Work";
    WorkspaceWindowRecord view;
    view.pageIndex = 2;
    view.hasPlacement = TRUE;
    view.placement.flags = 2; // not used from a short placement
    view.placement.rcNormalPosition = RECT{30, 40, 330, 240};
    content.documents = {{"HD:Work:plan.sgd", {view}}};
    // The library was recorded in HD:Libs, outside the base HD:Work, so it turns up by its file
    // name beside the workspace.
    content.libraries = {"HD:Libs:Basic.sgl"};
    content.libraryBar = LibraryBarState{};
    const std::string workspace = WriteWorkspace(
        "mac/w.sgw", WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }));
    m_App->OpenWorkspace(workspace.c_str());
    CSchematDoc* document = LiveDocuments().at(0);
    EXPECT_EQ(document->GetPathName(), plan);
    EXPECT_EQ(ViewOf(document)->GetPageIndex(), 2);
    EXPECT_EQ(PlacementOf(ViewOf(document)), (RECT{30, 40, 330, 240}));
    EXPECT_FALSE(FrameOf(document)->IsZoomed());
    CLibraryBar* bar = Main().GetLibraryBar();
    ASSERT_EQ(bar->GetLibraryCount(), 1);
    EXPECT_EQ(bar->GetLibraryPath(0), m_Folder.File("mac/Basic.sgl"));
}

TEST_F(WorkspaceOpenTest, TheLibrariesAndTheFloatingBarComeBackWithTheWorkspace)
{
    StartEmpty();
    const std::string plan = SaveDrawingAt("plan.sgd");
    ASSERT_NE(m_App->OpenDocumentFile(plan.c_str()), nullptr);
    m_Folder.WriteFile("Basic.sgl", "");
    m_Folder.WriteFile("Flow.sgl", "");
    CLibraryBar* bar = Main().GetLibraryBar();
    // The order of opening matters, since the libraries must come back at the same positions,
    // Basic first and Flow second.
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Basic.sgl")));
    ASSERT_TRUE(m_App->OpenLibraryFile(m_Folder.File("Flow.sgl")));
    bar->SetShowAsText(1);
    ASSERT_TRUE(FloatBarAt(bar, POINT{250, 180}));
    const std::string workspace = m_Folder.File("w.sgw");
    m_App->SaveWorkspace(workspace.c_str());

    // The libraries are closed, the text setting is reversed and the bar is docked, so the values
    // checked after reopening can come only from the workspace file.
    bar->CloseAllLibraries();
    bar->SetShowAsText(0);
    ASSERT_TRUE(DockBarInto(bar, AFX_IDW_DOCKBAR_LEFT, RECT{0, 0, 120, 400}));
    m_App->CloseAllDocuments(TRUE);
    FrameworkDriver::RunIdle();

    m_App->OpenWorkspace(workspace.c_str());
    ASSERT_EQ(bar->GetLibraryCount(), 2);
    EXPECT_EQ(bar->GetLibraryPath(0), m_Folder.File("Basic.sgl"));
    EXPECT_EQ(bar->GetLibraryPath(1), m_Folder.File("Flow.sgl"));
    EXPECT_EQ(bar->IsShowAsText(), 1);
    CBarDockState state;
    ASSERT_TRUE(GetBarDockState(bar, state));
    EXPECT_TRUE(state.floating);
    EXPECT_EQ(state.floatingPosition, (POINT{250, 180}));
    // The bar state waits in the shared workspace state only until it is applied. If it stayed
    // there, a later workspace could pick up this one's bar.
    EXPECT_FALSE(GetWorkspaceState().libraryBar.has_value());
}
