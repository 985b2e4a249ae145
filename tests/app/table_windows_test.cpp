// The "Object Properties" window in the program: Show Table opens it on the selected figure's
// active member, and a workspace's table window record opens it again.

#include "app/document_windows_fixture.h"
#include "app/toolbar.h"
#include "app/toolbar_calc_edit.h"
#include "document/flat_file_fixtures.h"
#include "document/workspace_records.h"
#include "figures/guide_figure.h"
#include "platform/framework/system_metrics.h"
#include "table/grid_frame.h"
#include "table/grid_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TableWindowsTest : public DocumentWindowsTest {
protected:
    /// A document with a group (ObjID 6) holding a member (ObjID 7), and a guide (ObjID 8).
    CSchematDoc* OpenDocumentWithGroup()
    {
        auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        CGroupFigure& root = *document->GetDrawing().GetPage(0)->GetRoot();
        auto group = std::make_unique<CGroupFigure>();
        auto member = std::make_unique<CGroupFigure>();
        m_pMember = member.get();
        m_pGroup = group.get();
        member->SetId(7);
        group->SetId(6);
        group->AddChild(std::move(member));
        root.AddChild(std::move(group));
        auto guide = std::make_unique<CGuideFigure>();
        m_pGuide = guide.get();
        guide->SetId(8);
        root.AddChild(std::move(guide));
        return document;
    }

    static CGridFrame* FrameOfTable(CGridView* table)
    {
        return table ? dynamic_cast<CGridFrame*>(table->GetParentFrame()) : nullptr;
    }

    CGroupFigure* m_pGroup = nullptr;
    CGroupFigure* m_pMember = nullptr;
    CGuideFigure* m_pGuide = nullptr;
};

TEST_F(TableWindowsTest, ShowTableOpensTheActiveMembersTableWithTheFormulaBar)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);

    // Only a guide selected: nothing to show.
    view->SelectFigure(m_pGuide, FALSE);
    EXPECT_EQ(view->ShowShapeTable(nullptr), nullptr);

    view->SelectFigure(m_pGroup, FALSE);
    ASSERT_TRUE(view->SetActiveMember(m_pGroup, m_pMember));
    CGridView* table = view->ShowShapeTable(nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetFigure(), m_pMember);
    EXPECT_EQ(table->GetSchematDoc(), document);
    CGridFrame* frame = FrameOfTable(table);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->GetWindowText().find(" - Page-1 - Item Properties - ObjID7"),
              std::string::npos)
        << frame->GetWindowText();
    // The table edits its entries in the main frame's formula box, which is shown.
    EXPECT_EQ(table->GetFormulaEdit(), Main().GetFormulaEdit());
    ASSERT_NE(Main().GetFormulaBar(), nullptr);
    EXPECT_TRUE(Main().GetFormulaBar()->IsWindowVisible());

    // A change of the figure made in the drawing reaches the table.
    const std::size_t sections = table->GetSectionCount();
    m_pMember->AddVariable();
    document->UpdateViewsOfFigure(m_pMember, {});
    EXPECT_EQ(table->GetSectionCount(), sections + 1);
}

TEST_F(TableWindowsTest, AWorkspaceRecordOfATableWindowOpensItAgain)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    WorkspaceWindowRecord table;
    table.kind = WorkspaceWindowRecord::kShapeTableWindow;
    table.figureId = 7;
    table.placement.flags = 0;
    table.hasPlacement = TRUE;
    table.placement.showCmd = SW_SHOWNORMAL;
    table.placement.rcNormalPosition = RECT{10, 20, 310, 220};
    WorkspaceWindowRecord guide = table;
    guide.figureId = 8; // a guide has no table
    WorkspaceDocumentRecord entry;
    entry.views = {guide, table};
    EXPECT_FALSE(document->RestoreWorkspaceWindows(entry)); // the guide's record is skipped
    CGridView* opened = nullptr;
    for (CView* shown : document->GetViews()) {
        if (auto* grid = dynamic_cast<CGridView*>(shown))
            opened = grid;
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFigure(), m_pMember);
    // The frame stands where the record says.
    CFrameWnd* frame = opened->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    WINDOWPLACEMENT placement{};
    frame->GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition, (RECT{10, 20, 310, 220}));
}

TEST_F(TableWindowsTest, AWorkspaceKeepsAnOpenTableWindowAndOpensItAgainWhereItStood)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CGridView* table = view->ShowShapeTable(m_pMember);
    ASSERT_NE(table, nullptr);
    CFrameWnd* frame = table->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    WINDOWPLACEMENT placed{};
    ASSERT_TRUE(frame->GetWindowPlacement(&placed));
    placed.rcNormalPosition = RECT{30, 40, 330, 260};
    frame->SetWindowPlacement(&placed);

    WorkspaceContent content = CollectWorkspace("/spaces/one.sgw", {document});
    ASSERT_EQ(content.documents.size(), 1u);
    const std::vector<WorkspaceWindowRecord>& views = content.documents[0].views;
    // The drawing window first, then the table: kind 2, the member's page and id, no tool.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].kind, WorkspaceWindowRecord::kDrawingWindow);
    const WorkspaceWindowRecord& record = views[1];
    EXPECT_EQ(record.kind, WorkspaceWindowRecord::kShapeTableWindow);
    EXPECT_EQ(record.pageIndex, 0);
    EXPECT_EQ(record.figureId, 7);
    EXPECT_EQ(record.tool, 0);
    ASSERT_TRUE(record.hasPlacement);
    EXPECT_EQ(record.placement.rcNormalPosition, (RECT{30, 40, 330, 260}));
    EXPECT_LT(record.zOrder, static_cast<int>(Main().GetChildrenInZOrder().size()));

    // The record written and read back opens the table again on the same figure and place.
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); });
    WorkspaceContent read;
    ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); });
    ASSERT_EQ(read.documents.size(), 1u);
    EXPECT_EQ(read.documents[0].views, views);
    frame->DestroyWindow();
    WorkspaceDocumentRecord entry;
    entry.views = {read.documents[0].views[1]};
    EXPECT_TRUE(document->RestoreWorkspaceWindows(entry));
    CGridView* opened = nullptr;
    for (CView* shown : document->GetViews()) {
        if (auto* grid = dynamic_cast<CGridView*>(shown))
            opened = grid;
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFigure(), m_pMember);
    WINDOWPLACEMENT placement{};
    ASSERT_NE(opened->GetParentFrame(), nullptr);
    opened->GetParentFrame()->GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition, (RECT{30, 40, 330, 260}));
}

// The table's New Window opens a drawing window on the whole page of its figure, also when the
// figure is a member of a group.
TEST_F(TableWindowsTest, NewWindowFromTheTableOfAGroupMemberOpensTheWholePage)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CGridView* table = view->ShowShapeTable(m_pMember);
    ASSERT_NE(table, nullptr);
    CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
    const auto pageViews = [document, root] {
        int count = 0;
        for (CView* each : document->GetViews()) {
            const auto* drawing = dynamic_cast<CSchematView*>(each);
            count += drawing && drawing->GetShownFigure() == root ? 1 : 0;
        }
        return count;
    };
    const int before = pageViews();
    table->OnNewWindow();
    EXPECT_EQ(pageViews(), before + 1);
}

// Edit Group, New Window and Show Table from a drawing window: which group or figure each opens,
// and when the commands are offered.
TEST_F(TableWindowsTest, GroupWindowsOpenOnTheRightGroupWithTheViewsSnapSettings)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    const auto enabled = [view](UINT id) {
        CCmdUI state(id);
        view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.IsEnabled() != FALSE;
    };
    const auto groupViews = [document](const CFigure* shown) {
        int count = 0;
        for (CView* each : document->GetViews()) {
            const auto* drawing = dynamic_cast<CSchematView*>(each);
            count += drawing && drawing->GetShownFigure() == shown ? 1 : 0;
        }
        return count;
    };

    // Nothing or only a guide selected: neither Edit Group nor Show Table, and nothing opens.
    EXPECT_FALSE(enabled(32796));
    EXPECT_FALSE(enabled(32860));
    EXPECT_EQ(view->OpenGroupWindow(nullptr), nullptr);
    view->SelectFigure(m_pGuide, FALSE);
    EXPECT_FALSE(enabled(32796));
    EXPECT_FALSE(enabled(32860));
    EXPECT_EQ(view->OpenGroupWindow(m_pGuide), nullptr); // not a group
    EXPECT_EQ(view->OpenGroupWindow(nullptr), nullptr);
    view->DeselectByLayer(-1);

    // A group selected with a group member active: Edit Group opens on the outer group.
    view->m_bSnap = FALSE;
    view->m_bSnapToGrid = FALSE;
    view->m_bSnapToVertices = TRUE;
    view->SelectFigure(m_pGroup, FALSE);
    ASSERT_TRUE(view->SetActiveMember(m_pGroup, m_pMember));
    EXPECT_TRUE(enabled(32796));
    EXPECT_TRUE(enabled(32860));
    EXPECT_TRUE(FrameworkDriver::SendCommand(FrameOf(document), 32796));
    ASSERT_EQ(groupViews(m_pGroup), 1);
    EXPECT_EQ(groupViews(m_pMember), 0);
    CSchematView* groupView = nullptr;
    for (CView* each : document->GetViews()) {
        auto* drawing = dynamic_cast<CSchematView*>(each);
        if (drawing && drawing->GetShownFigure() == m_pGroup)
            groupView = drawing;
    }
    ASSERT_NE(groupView, nullptr);
    EXPECT_FALSE(groupView->m_bSnap);
    EXPECT_FALSE(groupView->m_bSnapToGrid);
    EXPECT_TRUE(groupView->m_bSnapToVertices);
    EXPECT_TRUE(groupView->m_bSnapToConnectionPoints);
    EXPECT_FALSE(groupView->m_bSnapToGuides); // a group window does not snap to guides

    // New Window from the page view: a second window on the page's root group, showing the
    // same drawing.
    CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
    const int rootViews = groupViews(root);
    ASSERT_TRUE(view->OnArrangeCommand(32986));
    EXPECT_EQ(groupViews(root), rootViews + 1);
    CFrameWnd* opened = view->OpenGroupWindow(root);
    ASSERT_NE(opened, nullptr);
    auto* rootView = dynamic_cast<CSchematView*>(opened->GetActiveView());
    ASSERT_NE(rootView, nullptr);
    EXPECT_EQ(rootView->GetShownFigure(), root);
    EXPECT_EQ(rootView->GetSchematDoc(), document);
    // A group window over a figure that is not a group opens nothing.
    EXPECT_EQ(view->OpenGroupWindow(m_pGuide, document->GetDrawing().GetPage(0)), nullptr);
}

} // namespace

// What the screen shows of a table window is what it painted: the window keeps an image.
TEST_F(TableWindowsTest, TheTableWindowShowsWhatItPaints)
{
    StartEmpty();
    CSchematDoc* document = OpenDocumentWithGroup();
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CGridView* table = view->ShowShapeTable(m_pMember);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->HasWindowImage());
    table->Invalidate(FALSE);
    table->UpdateWindow();
    // The current section's caption in the active caption colour.
    const RECT caption = table->GetSection(table->GetCurrentSectionIndex())->GetCaptionRect();
    EXPECT_EQ(table->GetWindowPixel(caption.right - 3, caption.top + 2),
              GetSysColor(COLOR_ACTIVECAPTION));
}
