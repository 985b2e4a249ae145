// The child frames of the document windows: their bars, rulers and titles, the placement a
// workspace asks for, the window numbers, and the document's functions that open and close
// its windows.

#include "app/document_windows_fixture.h"
#include "document/main_menu_link.h"
#include "app/screen_font.h"
#include "figure/figure_fixtures.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/system_metrics.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

/// The control id of the bar that holds the scroll bar; 0 without one.
UINT BarIdOf(const CScrollBar* bar)
{
    // The scroll bar itself is not identified here but the child bar that holds it, so the id
    // tells which bar of the frame it sits in. A null bar or one without a parent gives 0, which
    // none of the expected ids (100, 101, 102) equals, so the comparison fails instead of
    // crashing.
    return bar && bar->GetParent() ? bar->GetParent()->GetDlgCtrlID() : 0;
}

/// A group of the page root with the id, 200 x 100 units at (300, 200).
CGroupFigure& AddGroup(CSchematDoc& document, int pageIndex, int id)
{
    CGroupFigure& root = *document.GetDrawing().GetPage(pageIndex)->GetRoot();
    auto owned = std::make_unique<CGroupFigure>();
    // The reference is taken before the move below. Moving the unique_ptr hands the object over to
    // the root without relocating it, so the reference stays valid for as long as the root keeps
    // the group.
    CGroupFigure& group = *owned;
    root.AddChild(std::move(owned));
    group.SetId(id);
    Place(group, {.width = 200, .height = 100, .originX = 300, .originY = 200});
    return group;
}

/// The main window's Undo and Redo items as a document writes them.
class CRecordingMenu : public CMainMenuLink {
public:
    std::string_view GetWindowClassName() const override { return "CMainFrame"; }
    BOOL GetMenuItemText(UINT id, std::string& text) const override
    {
        // An id that was never written answers with the fallback "Can't &Undo", whichever item is
        // asked for, and the call still reports success. A text stored through SetMenuItemText
        // takes precedence.
        const auto found = m_Items.find(id);
        text = found == m_Items.end() ? std::string("Can't &Undo") : found->second;
        return TRUE;
    }
    void SetMenuItemText(UINT id, std::string_view text) override
    {
        m_Items[id] = std::string(text);
    }

    std::map<UINT, std::string> m_Items;
};

bool Has(const std::vector<CSchematDoc*>& documents, const CSchematDoc* document)
{
    // Only the addresses are compared and nothing is read through the pointer, so a caller may ask
    // about a document that has already been deleted.
    return std::find(documents.begin(), documents.end(), document) != documents.end();
}

std::string TitleOf(CFrameWnd* frame)
{
    // A missing frame yields a text that no expected title equals, so the expectation fails with a
    // readable message instead of dereferencing null.
    return frame ? frame->GetWindowText() : std::string("(no frame)");
}

} // namespace

TEST(ChildFrameTitle, TheTitleNamesTheDocumentThePageAndTheWindow)
{
    struct Case {
        FrameTitleParts parts;
        const char* title;
    };
    // The parts are, in order, the document title, the page name, the zero-based page index, the
    // window number and the group id. A window number of 0 adds no suffix and a group id of -1
    // adds no group part, so index 1 with window 2 ends in "Page-2:2". The document title is
    // expected to end at its first dot: "a.b.c" gives "a". Of what remains, 23 characters stay
    // whole, while the 29 of "Quarterly sales forecast 2001" become the first 20 and three dots.
    const std::vector<Case> cases = {
        {{"Quarterly sales forecast 2001.sgd", "", 1, 2, -1}, "Quarterly sales fore... - Page-2:2"},
        {{"Quarterly sales forecast 2001.sgd", "", 1, 0, -1}, "Quarterly sales fore... - Page-2"},
        {{"Plan.sgd", "Ground floor", 0, 0, -1}, "Plan - Ground floor"},
        {{"Plan", "", 0, 0, 17}, "Plan - Page-1 - Edit Group ( Object.17) "},
        {{"Plan", "", 0, 2, 17}, "Plan - Page-1 - Edit Group ( Object.17) :2"},
        {{"Exactly twenty three ch.sgd", "", 0, 0, -1}, "Exactly twenty three ch - Page-1"},
        {{"a.b.c", "", 4, 3, -1}, "a - Page-5:3"},
        {{"", "", 0, 0, -1}, " - Page-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CChildFrame::BuildTitle(c.parts), c.title);
    }
    // A page name of any length is cut so that the title fits its 516-character buffer, the
    // window number kept.
    const std::string title = CChildFrame::BuildTitle({"Plan", std::string(2000, 'x'), 0, 3, -1});
    // 515 characters and the terminating zero fill the 516-character buffer exactly. The next
    // check shows that the cut is taken from the page name and not from the end of the title,
    // where ":3" stands.
    EXPECT_EQ(title.size(), 515u);
    EXPECT_EQ(title.substr(title.size() - 2), ":3");
}

TEST_F(DocumentWindowsTest, EachKindOfWindowAnswersWithItsOwnBars)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CGroupFigure& group = AddGroup(*document, 0, 17);
    struct Case {
        const char* name;
        // Opening is deferred to a function so that each window is created in its own turn of the
        // loop, under its own trace name, while the earlier ones stay open.
        std::function<CFrameWnd*()> open;
        const char* className;
        bool tabs;
        UINT horizontalBar;
        UINT verticalBar;
        bool guides;
    };
    const std::vector<Case> cases = {
        {"drawing window", [&] { return static_cast<CFrameWnd*>(FrameOf(document)); },
         "CChildFrame", true, 100, 101, true},
        {"group window",
         [&]() -> CFrameWnd* {
             CSchematView* view = document->OpenEditGroupWindow(&group, 1, nullptr,
                                                                document->GetDrawing().GetPage(0));
             return view ? view->GetParentFrame() : nullptr;
         },
         "CEditFrame", false, 102, 101, false},
        {"library object window",
         [&] { return m_App->GetDocTemplates()[1]->CreateNewFrame(document, nullptr); },
         "CObjFrame", false, 100, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null from the opener passes through dynamic_cast as null, so a window that failed to
        // open and a frame of another type both stop at the assertion below.
        auto* frame = dynamic_cast<CChildFrame*>(c.open());
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(frame->GetRuntimeClassName(), c.className);
        EXPECT_EQ(frame->GetPageTabBar() != nullptr, c.tabs);
        CScrollBar* horizontal = frame->GetScrollBarCtrl(SB_HORZ);
        CScrollBar* vertical = frame->GetScrollBarCtrl(SB_VERT);
        ASSERT_NE(horizontal, nullptr);
        ASSERT_NE(vertical, nullptr);
        EXPECT_EQ(horizontal, frame->GetHorzScrollBar());
        EXPECT_EQ(vertical, frame->GetVertScrollBar());
        EXPECT_EQ(horizontal->GetBarKind(), SB_HORZ);
        EXPECT_EQ(vertical->GetBarKind(), SB_VERT);
        EXPECT_EQ(BarIdOf(horizontal), c.horizontalBar);
        EXPECT_EQ(BarIdOf(vertical), c.verticalBar);
        if (c.tabs) {
            // In a window with page tabs the horizontal scroll bar is a child of the tab bar, so
            // both ids must be the same. The other two kinds hold it in a bar without tabs.
            EXPECT_EQ(BarIdOf(horizontal), frame->GetPageTabBar()->GetDlgCtrlID());
        }
        // The bars are as thick as a system scroll bar; the rulers 18 pixels.
        RECT rect;
        horizontal->GetParent()->GetWindowRect(&rect);
        // The tab bar holding a drawing window's horizontal scroll bar is as tall as the screen
        // font's line needs.
        EXPECT_EQ(rect.bottom - rect.top,
                  c.tabs ? PageTabBarHeight() : GetSystemMetrics(SM_CYHSCROLL));
        vertical->GetParent()->GetWindowRect(&rect);
        EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CYHSCROLL));
        auto* top = dynamic_cast<CRulerBar*>(frame->GetHorzRuler());
        auto* left = dynamic_cast<CRulerBar*>(frame->GetVertRuler());
        ASSERT_NE(top, nullptr);
        ASSERT_NE(left, nullptr);
        EXPECT_TRUE(top->IsHorizontal());
        EXPECT_FALSE(left->IsHorizontal());
        // The cursor shows whether guides can be pulled from a ruler: drawing windows are expected
        // to have a separate cursor for each direction, the other two kinds the same no-guides
        // cursor on both rulers.
        EXPECT_EQ(top->GetClassCursor(),
                  c.guides ? CRulerBar::kCursorHorizontal : CRulerBar::kCursorNoGuides);
        EXPECT_EQ(left->GetClassCursor(),
                  c.guides ? CRulerBar::kCursorVertical : CRulerBar::kCursorNoGuides);
        top->GetWindowRect(&rect);
        EXPECT_EQ(rect.bottom - rect.top, CRulerBar::kThickness);
        // The view fills what the bars leave.
        if (CView* view = frame->GetActiveView()) {
            RECT client;
            view->GetClientRect(&client);
            RECT frameClient;
            frame->GetClientRect(&frameClient);
            EXPECT_EQ(client.right,
                      frameClient.right - CRulerBar::kThickness - GetSystemMetrics(SM_CYHSCROLL));
        }
    }
    // The drawing window's first tab is the first page's.
    CLayerBar* tabs = FrameOf(document)->GetPageTabBar();
    ASSERT_EQ(tabs->GetTabCount(), 1);
    EXPECT_EQ(tabs->GetTab(0).name, "Page-1");
    EXPECT_EQ(tabs->GetCommandId(), 32903u);
    EXPECT_NE(tabs->GetBarStyle() & CBRS_TOOLTIPS, 0u);
}

TEST_F(DocumentWindowsTest, ScrollMessagesOfTheBarsReachTheView)
{
    // The large page, together with the zoom preset of 1.0 set below, is there to leave room for
    // scrolling. If the whole page fitted the window, a page down could not move the position and
    // the check for growth would fail.
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\nPageSizeX=30000\nPageSizeY=30000\n"));
    ASSERT_EQ(LiveDocuments().size(), 1u);
    CSchematDoc* document = LiveDocuments().front();
    CChildFrame* frame = FrameOf(document);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    view->OnZoomPreset(1.0);
    for (const int bar : {SB_HORZ, SB_VERT}) {
        SCOPED_TRACE(bar);
        CScrollBar* control = frame->GetScrollBarCtrl(bar);
        ASSERT_NE(control, nullptr);
        const int before = control->GetScrollPos();
        // The code is sent through the control, as a click on the bar would do it, and not to the
        // view. The two checks that follow then cover both ends: the bar has moved, and the view
        // reports the same position for that direction.
        control->SendScrollCode(SB_PAGEDOWN);
        EXPECT_GT(control->GetScrollPos(), before);
        EXPECT_EQ(view->GetScrollPosition(bar), control->GetScrollPos());
    }
}

TEST_F(DocumentWindowsTest, RulersHidesBothAndCarriesTheCheckMark)
{
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n"));
    CChildFrame* frame = FrameOf(LiveDocuments().front());
    ASSERT_NE(frame, nullptr);
    // A fresh CCmdUI is built on each call, so the check mark read back comes from this update and
    // not from an earlier one.
    const auto check = [frame] {
        CCmdUI state(CChildFrame::kRulersCommand);
        frame->UpdateCommandState(state);
        return state.GetCheck();
    };
    EXPECT_EQ(check(), 1);
    // The command toggles, so the order of the values matters: the rulers start out shown, the
    // first command hides them and the second brings them back.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown again" : "hidden");
        EXPECT_TRUE(FrameworkDriver::SendCommand(frame, CChildFrame::kRulersCommand));
        frame->RecalcLayout();
        EXPECT_EQ(frame->GetTopRulerBar().IsWindowVisible() != 0, shown);
        EXPECT_EQ(frame->GetLeftRulerBar().IsWindowVisible() != 0, shown);
        EXPECT_EQ(check(), shown ? 1 : 0);
        RECT client;
        frame->GetActiveView()->GetClientRect(&client);
        RECT frameClient;
        frame->GetClientRect(&frameClient);
        // Hiding the rulers must give their height back to the view, while the tab bar at the
        // bottom keeps its own. With 18-pixel rulers the view is 18 pixels taller when they are
        // hidden.
        EXPECT_EQ(client.bottom, frameClient.bottom - PageTabBarHeight() -
                                     (shown ? CRulerBar::kThickness : 0));
    }
}

TEST_F(DocumentWindowsTest, AWorkspaceWindowOpensWhereItWasSaved)
{
    StartEmpty();
    struct Case {
        const char* name;
        int loading;
        UINT flags;
        bool maximised;
    };
    // The flags count only while a workspace is being loaded. Then 0 opens the window at its saved
    // rectangle and 1 or 2 open it maximised; outside loading the new window is maximised as well.
    const Case cases[] = {
        {"not restoring a workspace", 0, 0, true},
        {"restored with flags 0", 1, 0, false},
        {"restored with flag 1", 1, 1, true},
        {"restored with flag 2", 1, 2, true},
    };
    const RECT saved{40, 30, 440, 330};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COpenDocuments& lists = GetOpenDocuments();
        // These fields are shared state read while the window is being created, so they have to be
        // filled in before the document is opened.
        lists.m_nWorkspaceLoading = c.loading;
        lists.m_nPendingPlacementFlags = c.flags;
        lists.m_PendingNormalRect = saved;
        auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
        // Loading is switched off before the first assertion, because a failing ASSERT returns
        // from the test at once and would leave the shared lists in the loading state.
        lists.m_nWorkspaceLoading = 0;
        ASSERT_NE(document, nullptr);
        CChildFrame* frame = FrameOf(document);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->IsZoomed() != 0, c.maximised);
        if (!c.maximised) {
            WINDOWPLACEMENT placement;
            ASSERT_TRUE(frame->GetWindowPlacement(&placement));
            EXPECT_EQ(placement.rcNormalPosition, saved);
        }
        // Closing the document at the end of each turn keeps its window from still being open when
        // the next case creates its own.
        document->OnCloseDocument();
    }
}

TEST_F(DocumentWindowsTest, TitlesFollowThePageTheWindowAndTheGroup)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    auto second = std::make_unique<CPage>();
    // The page needs a root before it is used, since the second window below is opened on the root
    // of page 1.
    second->SetRoot(std::make_unique<CGroupFigure>());
    document->GetDrawing().AddPage(std::move(second));
    document->RenumberPages();
    document->SetTitle("Quarterly sales forecast 2001.sgd");
    CChildFrame* first = FrameOf(document);
    document->UpdateFrameCounts();
    EXPECT_EQ(TitleOf(first), "Quarterly sales fore... - Page-1");

    CSchematView* view = document->OpenPageWindow(document->GetDrawing().GetPage(1)->GetRoot(), 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TitleOf(view->GetParentFrame()), "Quarterly sales fore... - Page-2:2");
    // A second window also renames the first: a window on its own has no number, but as soon as
    // there are two they become ":1" and ":2".
    EXPECT_EQ(TitleOf(first), "Quarterly sales fore... - Page-1:1");

    // A named page shows its name; going there renames the window.
    document->GetDrawing().GetPage(1)->SetName("Budget");
    ViewOf(document)->GoToPage(1);
    EXPECT_EQ(TitleOf(first), "Quarterly sales fore... - Budget:1");

    // While a template is read into a document its windows keep their titles.
    GetOpenDocuments().m_nOpeningTemplate = 1;
    document->SetTitle("Other.sgd");
    first->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(TitleOf(first), "Quarterly sales fore... - Budget:1");
    GetOpenDocuments().m_nOpeningTemplate = 0;
    document->SetTitle("Quarterly sales forecast 2001.sgd");

    // With one window left there is no number.
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(TitleOf(first), "Quarterly sales fore... - Budget");

    // A group window names the group.
    document->SetTitle("Plan");
    CGroupFigure& group = AddGroup(*document, 0, 17);
    CSchematView* groupView =
        document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(groupView, nullptr);
    EXPECT_EQ(TitleOf(groupView->GetParentFrame()), "Plan - Page-1 - Edit Group ( Object.17) ");
}

TEST_F(DocumentWindowsTest, ActivationPutsTheDocumentsUndoTextsInTheMenu)
{
    StartEmpty();
    CRecordingMenu menu;
    CSchematDoc::SetMainMenuLink(&menu);
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    // Whatever was written while the document opened is dropped, so the texts checked below can
    // come only from the activation call. A text that is not written would then read as an empty
    // string, because operator[] creates the entry.
    menu.m_Items.clear();
    FrameOf(document)->OnUpdateFrameMenu(TRUE, nullptr, nullptr);
    EXPECT_EQ(menu.m_Items[57643], document->GetUndoMenuText());
    EXPECT_EQ(menu.m_Items[57644], document->GetRedoMenuText());
    EXPECT_EQ(menu.m_Items[57643], "Can't Undo");
    // The link is a static pointer to a local object, so it must be cleared before the menu goes
    // out of scope.
    CSchematDoc::SetMainMenuLink(nullptr);
}

TEST_F(DocumentWindowsTest, NewWindowsAreNumberedInViewOrderAndGroupWindowsPerGroup)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CChildFrame* first = FrameOf(document);
    EXPECT_EQ(first->m_nWindow, 0);

    // New Window on the first window's view.
    EXPECT_TRUE(FrameworkDriver::SendCommand(first, 57648));
    ASSERT_EQ(document->GetViews().size(), 2u);
    CSchematView* second = ViewOf(document, 1);
    EXPECT_EQ(second->GetShownFigure(), document->GetDrawing().GetPage(0)->GetRoot());
    EXPECT_EQ(first->m_nWindow, 1);
    EXPECT_EQ(second->GetParentFrame()->m_nWindow, 2);
    CSchematView* third = document->OpenPageWindow(nullptr, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetParentFrame()->m_nWindow, 3);
    auto* thirdFrame = dynamic_cast<CChildFrame*>(third->GetParentFrame());
    ASSERT_NE(thirdFrame, nullptr);
    ASSERT_EQ(thirdFrame->GetPageTabBar()->GetTabCount(), 1);

    CGroupFigure& group = AddGroup(*document, 0, 17);
    CGroupFigure& other = AddGroup(*document, 0, 18);
    CSchematView* groupView =
        document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(groupView, nullptr);
    // Three drawing windows are open at this point, yet the group window gets 0: it is counted
    // only with windows of the same group.
    EXPECT_EQ(groupView->GetParentFrame()->m_nWindow, 0);
    EXPECT_EQ(groupView->GetShownFigure(), &group);
    const int record[7] = {1, 2, 3, 4, 5, 6, 7};
    CSchematView* again =
        document->OpenEditGroupWindow(&group, 5, record, document->GetDrawing().GetPage(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetParentFrame()->m_nWindow, 2);
    // The second window on the same group takes number 2 and turns the earlier one from 0 into 1,
    // just as with drawing windows.
    EXPECT_EQ(groupView->GetParentFrame()->m_nWindow, 1);
    EXPECT_EQ(again->m_nEditGroupValue, 5);
    // The record is copied except for its fourth element, which is set to 0: {1, 2, 3, 4, 5, 6, 7}
    // is kept as {1, 2, 3, 0, 5, 6, 7}. The 5 passed as the second argument is stored separately.
    EXPECT_EQ(again->m_EditGroupRecord, (std::array<int, 7>{1, 2, 3, 0, 5, 6, 7}));
    CSchematView* otherView =
        document->OpenEditGroupWindow(&other, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(otherView, nullptr);
    EXPECT_EQ(otherView->GetParentFrame()->m_nWindow, 0);
    // The drawing windows keep their numbers among themselves.
    EXPECT_EQ(first->m_nWindow, 1);
    EXPECT_EQ(third->GetParentFrame()->m_nWindow, 3);
}

TEST_F(DocumentWindowsTest, GridAndEditFramesCloseDrawingWindowsStay)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CGroupFigure& group = AddGroup(*document, 0, 17);
    ASSERT_NE(document->OpenPageWindow(nullptr, 0), nullptr);
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(
            document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0)),
            nullptr);
    // Two drawing windows and two windows on the same group make four, so the closing function has
    // to get through more than one group window while the list of views shrinks.
    ASSERT_EQ(document->GetViews().size(), 4u);

    document->CloseGridAndEditFrames();
    FrameworkDriver::RunIdle();
    ASSERT_EQ(document->GetViews().size(), 2u);
    for (CView* view : document->GetViews())
        EXPECT_STREQ(view->GetParentFrame()->GetRuntimeClassName(), "CChildFrame");

    // Closing every window closes the document (unmodified: no question).
    document->CloseAllFrames();
    FrameworkDriver::RunIdle();
    EXPECT_TRUE(LiveDocuments().empty());
}

TEST_F(DocumentWindowsTest, OnlyTheLastDrawingWindowAsksToSaveAndTakesTheGroupWindowsAlong)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CGroupFigure& group = AddGroup(*document, 0, 17);
    CSchematView* second = document->OpenPageWindow(nullptr, 0);
    ASSERT_NE(second, nullptr);
    CSchematView* groupView =
        document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(groupView, nullptr);
    CSchematView* otherGroupView =
        document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(otherGroupView, nullptr);
    // The flag is what makes closing ask at all. It is set once all four windows are open, two on
    // the drawing and two on the group.
    document->SetModifiedFlag(TRUE);

    // A group window and one of two drawing windows close without a question.
    groupView->GetParentFrame()->SendMessage(WM_CLOSE);
    second->GetParentFrame()->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    ASSERT_EQ(document->GetViews().size(), 2u);
    EXPECT_TRUE(Has(LiveDocuments(), document));

    // The last drawing window asks; Cancel keeps everything.
    CChildFrame* last = FrameOf(document);
    ASSERT_NE(last, nullptr);
    {
        CMessageBoxScript boxes;
        // The answer has to be scripted before the message is sent, because SendMessage returns
        // only after the close has been handled, the question included.
        boxes.Answer(IDCANCEL);
        last->SendMessage(WM_CLOSE);
    }
    EXPECT_EQ(document->GetViews().size(), 2u);
    // No: the document closes with its group window.
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDNO);
        // The frame may be gone after this message, so only the list of live documents is checked
        // from here on.
        last->SendMessage(WM_CLOSE);
    }
    FrameworkDriver::RunIdle();
    EXPECT_TRUE(LiveDocuments().empty());
}
