// A drawing view and its pages: the first binding with its zoom limit and centring, going to
// another page with its remembered zoom and scroll, the view settings a file carries and the
// page tabs rebuilt from the pages.

#include "app/document_windows_fixture.h"
#include "view/draw_context.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds `count` pages to those already there. Each takes the page count as its identifier before it
// is added, so a document of one page gets 1 and 2 next. Each page also gets an empty root group,
// and the pages are renumbered once at the end.
void AddPages(CSchematDoc& document, int count)
{
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<CPage>();
        page->SetId(document.GetDrawing().GetPageCount());
        page->SetRoot(std::make_unique<CGroupFigure>());
        document.GetDrawing().AddPage(std::move(page));
    }
    document.RenumberPages();
}

// A missing frame or tab bar gives an empty list, so a comparison fails with a readable message
// instead of a crash.
std::vector<std::string> TabNames(CChildFrame* frame)
{
    std::vector<std::string> names;
    CLayerBar* tabs = frame ? frame->GetPageTabBar() : nullptr;
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
        names.push_back(tabs->GetTab(i).name);
    return names;
}

} // namespace

// The zoom is the smaller of 1.0 and the limit. A limit of 2.58 or 1.32 leaves it at 1.0, while
// the page 20000 units wide is held to 0.4, which makes it 20000 * 4 * 0.4 = 32000 pixels wide.
TEST(ViewPages, TheFirstZoomIsAtMostTheLimitCutToHundredths)
{
    struct Case {
        const char* name;
        double pixelsPerUnit;
        double width;
        double height;
        double limit;
        double zoom;
    };
    const Case cases[] = {
        {"A4 landscape at 4 pixels a unit", 4.0, 2970, 2100, 2.58, 1.0},
        {"a wide page", 4.0, 6000, 2100, 1.32, 1.0},
        {"a huge page", 4.0, 20000, 2100, 0.4, 0.4},
        {"a page beyond every limit", 4.0, 2000000, 2100, 0.01, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewWindow window(600, 400, c.width, c.height);
        CDrawContext& context = window.Context();
        // The scale must be set before SetActivePage, because the limit worked out for the page
        // depends on it.
        context.SetPixelsPerUnitX(c.pixelsPerUnit);
        context.SetPixelsPerUnitY(c.pixelsPerUnit);
        window.view.SetActivePage(0);
        EXPECT_DOUBLE_EQ(window.view.GetZoomLimit(), c.limit);
        EXPECT_DOUBLE_EQ(window.view.GetZoomFactor(), c.zoom);
    }
}

// The offset is half the space left over, in whole pixels: (800 - 400) / 2 = 200, while (800 -
// 799) / 2 = 0.5 is cut to 0. A page as large as the window or larger gets no offset.
TEST(ViewPages, ASmallPageIsCentredInTheWindow)
{
    struct Case {
        int client;
        double page;
        double offset;
    };
    const Case cases[] = {{800, 400, 200}, {800, 799, 0}, {800, 800, 0}, {800, 1200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ViewWindow window(c.client, c.client, c.page, c.page);
        // One pixel per unit lets the page sizes in the table be read as pixels.
        window.Context().SetPixelsPerUnitX(1.0);
        window.Context().SetPixelsPerUnitY(1.0);
        window.view.SetActivePage(0);
        EXPECT_EQ(window.Context().GetScrollOffset().x, c.offset);
        // Window and page are both square, so the two offsets must agree.
        EXPECT_EQ(window.Context().GetScrollOffset().y, window.Context().GetScrollOffset().x);
    }
}

TEST(ViewPages, GoingToAPageOutOfRangeChangesNothingAndTheSamePageOnlyDeselects)
{
    ViewWindow window(400, 300, 2000, 1500);
    // With the page the window starts with this makes three, so 3 is the first index out of range.
    AddPages(window.document, 2);
    CSchematView& view = window.view;
    view.GoToPage(1);
    ASSERT_EQ(view.GetPageIndex(), 1);
    CGroupFigure* shown = view.GetShownFigure();
    CGroupFigure& root = *window.document.GetDrawing().GetPage(1)->GetRoot();
    auto owned = std::make_unique<CGroupFigure>();
    // The reference is taken before the pointer moves into the root. The figure itself stays where
    // it is, so the reference remains good for selecting it.
    CGroupFigure& member = *owned;
    root.AddChild(std::move(owned));
    view.SelectFigure(&member, FALSE);

    // The selection must survive too, which tells a refused index apart from going to the page
    // already shown.
    for (const int index : {-1, 3, 99}) {
        SCOPED_TRACE(index);
        view.GoToPage(index);
        EXPECT_EQ(view.GetPageIndex(), 1);
        EXPECT_EQ(view.GetShownFigure(), shown);
        EXPECT_EQ(view.GetSelection().size(), 1u);
    }
    window.document.SetTitle("Plan - Page-2");
    view.GoToPage(1);
    EXPECT_EQ(view.GetPageIndex(), 1);
    EXPECT_TRUE(view.GetSelection().empty());
    // Going to the page already shown does not count as leaving it, so no state is saved.
    EXPECT_EQ(view.FindPageViewState(window.document.GetDrawing().GetPage(1)), nullptr);
    EXPECT_EQ(window.document.GetTitle(), "Plan"); // retitled for the frames
    // Leaving the page saves its state.
    view.GoToPage(0);
    EXPECT_NE(view.FindPageViewState(window.document.GetDrawing().GetPage(1)), nullptr);
}

TEST_F(DocumentWindowsTest, ATabClickShowsThePageWithTheZoomAndScrollItHad)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(
        m_App->OpenDocumentFile(SaveDrawing("two.sgd", {"", ""}).c_str()));
    ASSERT_NE(document, nullptr);
    CChildFrame* frame = FrameOf(document);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TabNames(frame), (std::vector<std::string>{"Page-1", "Page-2"}));

    view->OnZoomPreset(2.0);
    // The scroll ranges must match the new zoom before their limits are read.
    view->UpdateScrollPositions();
    CScrollBar* horizontal = frame->GetScrollBarCtrl(SB_HORZ);
    CScrollBar* vertical = frame->GetScrollBarCtrl(SB_VERT);
    const int middleX = horizontal->GetScrollLimit() / 2;
    const int middleY = vertical->GetScrollLimit() / 2;
    view->ScrollToPosition(middleX, middleY, FALSE);
    // Guards the test itself: with no scroll range the middle would be 0, and the check at the end
    // would pass without anything being restored.
    ASSERT_GT(middleX, 0);
    // The zoom is read back from the context, so the later comparison is with what the page really
    // had.
    const double pageOneZoom = view->GetContext()->GetZoom();

    // A click on the second tab.
    CLayerBar* tabs = frame->GetPageTabBar();
    const RECT second = tabs->GetTab(1).rect;
    tabs->OnLButtonDown(0, CPoint((second.left + second.right) / 2, 5));
    EXPECT_EQ(view->GetPageIndex(), 1);
    EXPECT_EQ(tabs->GetCurrent(), 1);
    // Page 2 gets another zoom, so that page 1 can show the right one only if its own was
    // remembered.
    view->OnZoomPreset(1.0);

    const RECT first = tabs->GetTab(0).rect;
    tabs->OnLButtonDown(0, CPoint((first.left + first.right) / 2, 5));
    EXPECT_EQ(view->GetPageIndex(), 0);
    EXPECT_EQ(view->GetContext()->GetZoom(), pageOneZoom);
    EXPECT_EQ(horizontal->GetScrollPos(), middleX);
    EXPECT_EQ(vertical->GetScrollPos(), middleY);
}

TEST_F(DocumentWindowsTest, UndoingAPageDeletedAmongOthersBringsItsTabBack)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(
        m_App->OpenDocumentFile(SaveDrawing("three.sgd", {"", "", ""}).c_str()));
    ASSERT_NE(document, nullptr);
    CChildFrame* frame = FrameOf(document);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> three{"Page-1", "Page-2", "Page-3"};
    ASSERT_EQ(TabNames(frame), three);
    // The middle page is the one to go, so undo has to put it back between two others and not just
    // at the end.
    view->GoToPage(1);
    EXPECT_TRUE(view->OnCmdMsg(33213, CN_COMMAND, nullptr, nullptr)); // Delete the current page
    // The former third page has moved up and is now called Page-2, so its tab needs a new name as
    // well as a new place.
    EXPECT_EQ(TabNames(frame), (std::vector<std::string>{"Page-1", "Page-2"}));
    EXPECT_TRUE(view->OnCmdMsg(57643, CN_COMMAND, nullptr, nullptr)); // Undo
    ASSERT_EQ(document->GetDrawing().GetPageCount(), 3);
    EXPECT_EQ(TabNames(frame), three);
    // The selected tab must agree with the page shown, whichever page the undo leaves in view.
    EXPECT_EQ(frame->GetPageTabBar()->GetCurrent(), view->GetPageIndex());
    // The document no longer counts as changed, so closing it after the test raises no question
    // about saving.
    document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowsTest, AFilesViewSettingsAreTakenOnceAndTheTabsRebuilt)
{
    StartEmpty();
    // A drawing of three pages saved from a view with its own grid, snap and glue settings.
    const std::string path = m_Folder.File("settings.sgd");
    {
        auto* source = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
        ASSERT_NE(source, nullptr);
        AddPages(*source, 2);
        // A name given by hand must come back from the file as it is, among pages with numbered
        // names.
        source->GetDrawing().GetPage(2)->SetName("Notes");
        CSchematView* view = ViewOf(source);
        // The X and Y values differ, so a mix-up of the two on saving or loading would show.
        view->m_dGridSpacingX = 50.0;
        view->m_dGridSpacingY = 25.0;
        view->m_ptGridOrigin.x = 10.0;
        view->m_ptGridOrigin.y = 123.0;
        view->m_nGridDensityX = 4;
        view->m_bPrintGrid = 1;
        view->m_bSnap = 0;
        view->m_bSnapToConnectionPoints = 0;
        view->GetContext()->SetGlueOn(FALSE);
        ASSERT_TRUE(source->OnSaveDocument(path.c_str()));
        // The source is closed and the idle work done before the file is opened again, so the
        // settings checked below come from the file and not from this view.
        source->OnCloseDocument();
        FrameworkDriver::RunIdle();
    }
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    EXPECT_EQ(view->m_dGridSpacingX, 50.0);
    EXPECT_EQ(view->m_dGridSpacingY, 25.0);
    EXPECT_EQ(view->m_ptGridOrigin.x, 10.0);
    EXPECT_EQ(view->m_ptGridOrigin.y, 123.0);
    EXPECT_EQ(view->m_nGridDensityX, 4);
    EXPECT_EQ(view->m_bPrintGrid, 1);
    EXPECT_EQ(view->m_bSnap, 0);
    EXPECT_EQ(view->m_bSnapToConnectionPoints, 0);
    EXPECT_FALSE(view->GetContext()->IsGlueOn());
    EXPECT_EQ(document->GetSavedViewState(), nullptr); // taken once
    EXPECT_EQ(TabNames(FrameOf(document)), (std::vector<std::string>{"Page-1", "Page-2", "Notes"}));

    // Rebuilding keeps one tab per page; a second window starts with its own settings.
    view->RestoreViewSettings();
    EXPECT_EQ(TabNames(FrameOf(document)), (std::vector<std::string>{"Page-1", "Page-2", "Notes"}));
    // The saved settings went to the first view, so this one starts with a grid origin of 0 and
    // not 123. It opens on page index 2 with a full set of tabs of its own.
    CSchematView* second = document->OpenPageWindow(nullptr, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_ptGridOrigin.y, 0.0);
    EXPECT_EQ(second->GetPageIndex(), 2);
    auto* secondFrame = dynamic_cast<CChildFrame*>(second->GetParentFrame());
    EXPECT_EQ(TabNames(secondFrame), (std::vector<std::string>{"Page-1", "Page-2", "Notes"}));
    EXPECT_EQ(secondFrame->GetPageTabBar()->GetCurrent(), 2);
}

// The idle pass leaves the page tabs enabled: the view answers their command, so a tab is
// neither grey nor deaf to clicks.
TEST_F(DocumentWindowsTest, TheIdlePassLeavesThePageTabsEnabledAndClickable)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(
        m_App->OpenDocumentFile(SaveDrawing("two.sgd", {"", ""}).c_str()));
    ASSERT_NE(document, nullptr);
    CChildFrame* frame = FrameOf(document);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CLayerBar* tabs = frame->GetPageTabBar();
    ASSERT_EQ(tabs->GetTabCount(), 2);

    // Runs the idle update directly, so the test does not depend on when the message loop falls
    // idle.
    frame->OnIdleUpdateCmdUI();
    // Only the disabled bit is looked at; other flags do not matter here.
    for (int i = 0; i < tabs->GetTabCount(); ++i)
        EXPECT_EQ(tabs->GetTab(i).flags & CLayerBar::kDisabled, 0) << "tab " << i;
    // A disabled tab ignores clicks, so reaching page 1 shows that the tab works and is not merely
    // painted as enabled.
    const RECT second = tabs->GetTab(1).rect;
    tabs->OnLButtonDown(0, CPoint((second.left + second.right) / 2, 5));
    EXPECT_EQ(view->GetPageIndex(), 1);
}
