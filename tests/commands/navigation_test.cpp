// The keys that walk the figures and the document: Tab and Shift+Tab through the members of the
// shown group and of a group the user works inside, the scroll keys, the page keys, and the
// page-tab menu's Delete with the links of the other pages to the deleted one.

#include "app/hyperlink.h"
#include "commands/commands_fixture.h"
#include "document/page.h"
#include "interaction/layer_box.h"
#include "platform/controls/combo_box.h"
#include "platform/dialogs/layer_dlgs.h"
#include "platform/dialogs/page_dlgs.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace command_ids;

// Runs the commands that move through figures, pages and layers and checks the selection, the
// shown page, the page order and the undo history afterwards. Each test works on a
// NavigationWindow, which adds pages and boxes directly to the document and then sends commands by
// number, as the menus and keys do. Commands that open a dialog take their answer from a script
// queued just before they run, and message boxes from a script that lives in a block around the
// command. Pages are told apart by their addresses, because ids and names change whenever pages
// are removed or moved. Several tests open a second view on the same document to see how a window
// that did not run the command reacts.
constexpr UINT kNextFigure = 33169;
constexpr UINT kPreviousFigure = 33204;
constexpr UINT kScrollHome = 1201;
constexpr UINT kScrollEnd = 1202;
constexpr UINT kScrollPageDown = 1204;
constexpr UINT kScrollPageUp = 1203;
constexpr UINT kNextPage = 1205;
constexpr UINT kPreviousPage = 1206;
// Deletes the page shown without a dialog, whereas kPageDelete opens one in which the page is
// chosen.
constexpr UINT kDeleteCurrentPage = 33213;
// The id of the question asked before a page is deleted that other pages lead to; the message box
// script is given it together with the answer.
constexpr UINT kLinksToDeletedPage = 33265;
constexpr UINT kPageAdd = 32846;
constexpr UINT kPageDelete = 32842;
constexpr UINT kPageReorder = 32844;
constexpr UINT kPageProperties = 32840;
constexpr UINT kPageGoTo = 104;
constexpr UINT kPageBreaks = 32923;
constexpr UINT kSetLayer = 32905;
constexpr UINT kLayerProperties = 32906;

/// Answers the next dialog of the class with the filling and OK (or Cancel).
template <typename Dialog, typename Fill>
void AnswerDialog(const char* className, Fill fill, int answer = IDOK)
{
    // The filling and the answer are copied into the script, which is called later from inside the
    // command. The static_cast does not check the class, so className and Dialog must name the
    // same one.
    CDialogHook::Get().ScriptAnswer(className, [fill, answer](CWnd& window) {
        fill(static_cast<Dialog&>(window));
        return answer;
    });
}

// Adds pages and figures to the fixture without going through the commands, so the undo history
// stays empty until a test runs a command that makes a step.
struct NavigationWindow : CommandsWindow {
    /// The figures of the shown group that are selected, in selection order.
    std::vector<CFigure*> Selected() { return view.GetSelectedFigures(); }

    /// An empty page appended to the drawing; its index.
    int AddPage()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        CDrawing& drawing = document.GetDrawing();
        // The count is read before the page is added, so the id equals the index the page will
        // get: the second page gets id 1.
        page->SetId(drawing.GetPageCount());
        drawing.AddPage(std::move(page));
        return drawing.GetPageCount() - 1;
    }
    CPage* Page(int index) { return document.GetDrawing().GetPage(index); }

    /// A rectangle drawn on the page the view shows.
    CFigure* ShownBox(CDPoint at)
    {
        // Drawn as a drag of 100 to the right and 60 down. The figure belongs to the caller until
        // it is inserted below.
        std::unique_ptr<CFigure> drawn =
            view.CreateShapeFromDrag(at, CDPoint(at.x + 100, at.y + 60));
        // The plain pointer is taken before the ownership moves to the document; afterwards drawn
        // is empty.
        CFigure* box = drawn.get();
        document.InsertFigure(std::move(drawn), *view.GetShownFigure(), -1);
        return box;
    }
};

TEST(NextFigure, TabAndShiftTabWalkTheSelectableFiguresOfTheShownGroup)
{
    // Five boxes; layer 1 is hidden and layer 2 locked. `selected` by index (-1 none); `layers`
    // per box; the answer is the box selected afterwards.
    const struct {
        // Each case gets a fresh window, so neither selection nor layers carry over from one case
        // to the next.
        const char* name;
        std::vector<int> layers;
        int selected;
        UINT command;
        int expected;
    } cases[] = {
        {"nothing selected, Tab: the first", {0, 0, 0, 0, 0}, -1, kNextFigure, 0},
        {"nothing selected, Shift+Tab: the last", {0, 0, 0, 0, 0}, -1, kPreviousFigure, 4},
        {"nothing selected, the first hidden", {1, 0, 0, 0, 0}, -1, kNextFigure, 1},
        {"the next", {0, 0, 0, 0, 0}, 1, kNextFigure, 2},
        {"the previous", {0, 0, 0, 0, 0}, 1, kPreviousFigure, 0},
        {"the last wraps to the first", {0, 0, 0, 0, 0}, 4, kNextFigure, 0},
        {"the first wraps to the last", {0, 0, 0, 0, 0}, 0, kPreviousFigure, 4},
        {"hidden and locked skipped", {0, 1, 2, 0, 0}, 0, kNextFigure, 3},
        {"skipped backwards too", {0, 0, 0, 1, 2}, 0, kPreviousFigure, 2},
        {"no layer never skipped", {0, -1, 0, 0, 0}, 0, kNextFigure, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationWindow w;
        CDrawing& drawing = w.document.GetDrawing();
        drawing.GetLayer(1).bVisible = 0;
        drawing.GetLayer(2).bLock = 1;
        std::vector<CFigure*> boxes;
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            // The boxes are drawn from left to right in index order, and that drawing order is
            // what the keys walk.
            boxes.push_back(w.Box(CDPoint(100.0 + 150.0 * static_cast<double>(i), 100)));
            boxes.back()->SetLayer(c.layers[i]);
        }
        if (c.selected >= 0)
            w.Select({boxes[static_cast<std::size_t>(c.selected)]});
        // Two cases traced: from box 0, Tab passes the hidden box 1 and the locked box 2 and
        // selects 3; from box 0, Shift+Tab wraps to the end, passes boxes 4 and 3 and selects 2.
        w.Run(c.command);
        EXPECT_EQ(w.Selected(), std::vector<CFigure*>{boxes[static_cast<std::size_t>(c.expected)]});
        EXPECT_FALSE(w.document.CanUndo()); // selecting is no edit
    }
}

TEST(NextFigure, ASingleMemberIsAnsweredUntestedAndAnEmptyGroupGivesNone)
{
    // A group without members has nothing at position 0, so the search must answer null instead of
    // reading a member.
    CGroupFigure empty;
    EXPECT_EQ(empty.NextMember(0), nullptr);
    EXPECT_EQ(empty.PreviousMember(0), nullptr);

    // A lone box on a hidden layer is still the answer of the search (the view then declines to
    // select it: nothing on a hidden layer is selected).
    NavigationWindow w;
    w.document.GetDrawing().GetLayer(1).bVisible = 0;
    CFigure* lone = w.Box(CDPoint(100, 100));
    lone->SetLayer(1);
    // With a single member the search comes straight back to where it started, so both directions
    // give the same figure.
    EXPECT_EQ(w.Root().NextMember(0), lone);
    EXPECT_EQ(w.Root().PreviousMember(0), lone);
}

TEST(NextFigure, InsideAGroupTheActiveMemberMovesAndTheGroupStaysSelected)
{
    NavigationWindow w;
    CFigure* first = w.Box(CDPoint(100, 100));
    CFigure* second = w.Box(CDPoint(300, 100));
    CFigure* third = w.Box(CDPoint(500, 100));
    CFigure* outside = w.Box(CDPoint(100, 400));
    // The fourth box stays out of the group. It shows whether the walk leaves the group.
    w.Select({first, second, third});
    w.Run(kGroup);
    ASSERT_EQ(w.Selected().size(), 1u);
    CFigure* group = w.Selected().front();
    ASSERT_NE(group, outside);

    // Starts at the last member, so the next step has to wrap. Going on at the top level would
    // select the box outside instead.
    ASSERT_TRUE(w.view.SetActiveMember(group, third));
    w.Run(kNextFigure);
    EXPECT_EQ(w.Selected(), std::vector<CFigure*>{group});
    EXPECT_EQ(w.view.GetActiveFigure(group), first); // wrapped inside the group

    w.Run(kPreviousFigure);
    EXPECT_EQ(w.view.GetActiveFigure(group), third);
    EXPECT_EQ(w.Selected(), std::vector<CFigure*>{group});

    // At the top level the group is one figure among the others.
    w.Select({group});
    // The top level holds two figures, the group and the box outside. A walk still inside the
    // group would have kept the group selected.
    w.Run(kPreviousFigure);
    EXPECT_EQ(w.Selected(), std::vector<CFigure*>{outside});
}

TEST(NextFigure, NothingHappensDuringADragAndTheNewFigureIsScrolledIntoView)
{
    NavigationWindow w;
    CFigure* near = w.Box(CDPoint(100, 100));
    CFigure* far = w.Box(CDPoint(1800, 1300));
    w.Select({near});
    // A drag action other than 0 means that a drag is under way, and Tab must then leave the
    // selection alone.
    w.Context().SetDragAction(1);
    w.Run(kNextFigure);
    EXPECT_EQ(w.Selected(), std::vector<CFigure*>{near});
    w.Context().SetDragAction(0);

    // The same document point is converted before and after Tab. The zoom does not change in
    // between, so a new device position means that the view has scrolled.
    const POINT before = w.Context().DocToDevicePoint(CDPoint(1850, 1330));
    RECT client{};
    w.view.GetClientRect(&client);
    // Without this the final checks could pass on a window large enough to show the far box
    // without scrolling.
    ASSERT_GT(before.y, client.bottom); // far is below the window to begin with
    w.Run(kNextFigure);
    EXPECT_EQ(w.Selected(), std::vector<CFigure*>{far});
    const POINT centre = w.Context().DocToDevicePoint(CDPoint(1850, 1330));
    EXPECT_GE(centre.x, client.left);
    EXPECT_LE(centre.x, client.right);
    EXPECT_GE(centre.y, client.top);
    EXPECT_LE(centre.y, client.bottom);
}

TEST(ScrollKeys, HomeEndAndThePageKeysScrollAsTheyShould)
{
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        NavigationWindow w;
        if (w.view.SetZoom(zoom))
            w.view.ApplyZoom(TRUE);
        RECT client{};
        w.view.GetClientRect(&client);

        // End comes first so that the view is at the bottom and has room to go one page up.
        w.Run(kScrollEnd);
        // The left edge of the page and its bottom on the window's bottom row.
        EXPECT_EQ(w.Bar(SB_HORZ).GetScrollPos(), 0);
        const POINT bottom =
            w.Context().DocToDevicePoint(CDPoint(0, w.view.GetPageHeight()));
        // Two pixels are allowed for rounding between document and device coordinates.
        EXPECT_NEAR(bottom.y, client.bottom, 2);

        const int before = w.Bar(SB_VERT).GetScrollPos();
        w.Run(kScrollPageUp);
        const int page = before - w.Bar(SB_VERT).GetScrollPos();
        // A page is nine tenths of the window's height, so a strip of the old view stays visible:
        // a window 300 pixels high moves by 270.
        EXPECT_NEAR(page, client.bottom * 9 / 10, 1);
        w.Run(kScrollPageDown);
        // Up and down use the same distance, so the position must be exactly the one from before,
        // with no rounding left over.
        EXPECT_EQ(w.Bar(SB_VERT).GetScrollPos(), before);

        w.Run(kScrollHome);
        EXPECT_EQ(w.Bar(SB_HORZ).GetScrollPos(), 0);
        EXPECT_EQ(w.Bar(SB_VERT).GetScrollPos(), 0);
    }
}

TEST(PageKeys, CtrlPageDownAndUpStepThroughThePagesAndStopAtTheEnds)
{
    NavigationWindow w;
    w.AddPage();
    w.AddPage();
    ASSERT_EQ(w.view.GetPageIndex(), 0);
    // Already on the first page: the key neither wraps to the last page nor leaves the range.
    w.Run(kPreviousPage);
    EXPECT_EQ(w.view.GetPageIndex(), 0);
    w.Run(kNextPage);
    EXPECT_EQ(w.view.GetPageIndex(), 1);
    EXPECT_EQ(w.view.GetShownFigure(), w.Page(1)->GetRoot());
    // Two steps from page 1 of 0 to 2: the first reaches the last page, the second must stay
    // there.
    w.Run(kNextPage);
    w.Run(kNextPage);
    EXPECT_EQ(w.view.GetPageIndex(), 2);
    EXPECT_EQ(w.view.GetShownFigure(), w.Page(2)->GetRoot());
    w.Run(kPreviousPage);
    EXPECT_EQ(w.view.GetPageIndex(), 1);
    EXPECT_FALSE(w.document.CanUndo());
}

/// Four pages; the view shows page 0, a second window page 3. Page 1 holds a figure whose
/// hyperlink leads to page 0, page 2 one whose double-click jumps to page 0, and one whose
/// double-click jumps to page 2.
struct LinkedPages : NavigationWindow {
    // ShownBox draws on the page the view shows, so the view has to go to each page before its
    // figures are made, and back to page 0 at the end because that is the page the tests delete.
    LinkedPages()
    {
        for (int i = 0; i < 3; ++i)
            AddPage();
        Box(CDPoint(100, 100)); // something on the page to delete
        view.GoToPage(1);
        linked = ShownBox(CDPoint(100, 100));
        auto link = std::make_unique<CHyperlink>();
        link->SetKind(CHyperlink::Page);
        link->SetTarget("first");
        link->SetFlag(0);
        linked->SetHyperlink(std::move(link));
        // The link to a page has two parts, the hyperlink with its kind and text and a pointer to
        // the page's root; deleting that page has to deal with both.
        linked->SetHyperlinkPage(Page(0)->GetRoot());
        view.GoToPage(2);
        jumping = ShownBox(CDPoint(100, 100));
        // Action 9 makes the double-click jump to the page whose index is in the page setting.
        jumping->GetDblClickSettings().action = 9;
        jumping->GetDblClickSettings().page = 0;
        other = ShownBox(CDPoint(300, 100));
        other->GetDblClickSettings().action = 9;
        other->GetDblClickSettings().page = 2;
        view.GoToPage(0);

        const int bar = CFrameWnd::kScrollBarSize;
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(secondFrame.CreateFrame(RECT{0, 0, 400 + bar, 300 + bar}, nullptr, true));
        EXPECT_TRUE(second.Create(0, RECT{0, 0, 400, 300}, &secondFrame, 1, &document));
        second.OnInitialUpdate();
        second.GoToPage(3);
    }
    // The second view is closed while the document it shows still exists; the document belongs to
    // the base and goes after this body and the members.
    ~LinkedPages() { second.DestroyWindow(); }

    CFigure* linked = nullptr;
    CFigure* jumping = nullptr;
    CFigure* other = nullptr;
    CRecordingFrame secondFrame;
    // Declared after its frame, so it is destroyed before the frame.
    CSchematView second;
};

TEST(DeleteCurrentPage, LinksAreClearedOnlyOnTheUsersWordAndOneUndoBringsAllBack)
{
    LinkedPages w;
    CPage* first = w.Page(0);
    CPage* fourth = w.Page(3);
    const auto before = w.Model();
    {
        CMessageBoxScript boxes;
        // With No the command has to stop before it touches anything: four pages, an unchanged
        // model and no undo step.
        boxes.Answer(IDNO, kLinksToDeletedPage);
        w.Run(kDeleteCurrentPage);
    }
    ExpectSameDocument(w.Model(), before, "after No", 1e-6);
    EXPECT_EQ(w.document.GetDrawing().GetPageCount(), 4);
    EXPECT_FALSE(w.document.CanUndo());

    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES, kLinksToDeletedPage);
        w.Run(kDeleteCurrentPage);
    }
    CDrawing& drawing = w.document.GetDrawing();
    ASSERT_EQ(drawing.GetPageCount(), 3);
    // The old page is compared by address; it must no longer be the first one.
    EXPECT_NE(drawing.GetPage(0), first);
    ASSERT_NE(w.linked->GetHyperlink(), nullptr);
    // The hyperlink object stays on the figure and loses its kind, while its text remains for the
    // user.
    EXPECT_EQ(w.linked->GetHyperlink()->GetKind(), CHyperlink::None);
    EXPECT_EQ(w.linked->GetHyperlink()->GetTarget(), "first"); // the text stays
    EXPECT_EQ(w.linked->GetHyperlink()->GetFlag(), 0);
    EXPECT_NE(w.jumping->GetDblClickSettings().action, 9);
    EXPECT_EQ(w.other->GetDblClickSettings().action, 9); // a jump to another page stays
    // The first page deleted while shown: the view shows the new first page; the second
    // window stays on its page, which is now the third.
    EXPECT_EQ(w.view.GetPageIndex(), 0);
    EXPECT_EQ(w.view.GetShownFigure(), drawing.GetPage(0)->GetRoot());
    // The second window goes from index 3 to 2 because a page before its own is gone, and its
    // shown figure is still the fourth page's root.
    EXPECT_EQ(w.second.GetPageIndex(), 2);
    EXPECT_EQ(w.second.GetShownFigure(), fourth->GetRoot());
    // After the deletion the ids run from 0 without a gap, which keeps the page names in step with
    // the order.
    for (int i = 0; i < drawing.GetPageCount(); ++i)
        EXPECT_EQ(drawing.GetPage(i)->GetId(), i) << "page " << i;
    const auto after = w.Model();

    w.ExpectUndoRedo(before, after);
    // ExpectUndoRedo has left the deletion undone, so redo and then undo take the same step
    // through one more round before the details are checked.
    w.Run(kRedo);
    EXPECT_EQ(drawing.GetPageCount(), 3);
    w.Run(kUndo);
    EXPECT_EQ(drawing.GetPage(0), first); // the very page comes back
    EXPECT_EQ(w.linked->GetHyperlink()->GetKind(), CHyperlink::Page);
    // The pointer to the page is back as well as the kind, and it leads to the original root
    // rather than to a copy.
    EXPECT_EQ(w.linked->GetHyperlinkPage(), first->GetRoot());
    EXPECT_EQ(w.jumping->GetDblClickSettings().action, 9);
    EXPECT_EQ(w.jumping->GetDblClickSettings().page, 0);
}

TEST(DeleteCurrentPage, APageWithoutLinksGoesWithoutAQuestionAndTheLastPageStays)
{
    NavigationWindow w;
    EXPECT_FALSE(w.IsEnabled(kDeleteCurrentPage)); // one page
    // Sent although it is disabled, as a key could do: the command itself must refuse to delete
    // the last page.
    w.Run(kDeleteCurrentPage);
    EXPECT_EQ(w.document.GetDrawing().GetPageCount(), 1);

    w.AddPage();
    w.AddPage();
    EXPECT_TRUE(w.IsEnabled(kDeleteCurrentPage));
    CPage* third = w.Page(2);
    w.view.GoToPage(1);
    // The middle one of three pages goes. The view falls back from index 1 to 0, and the third
    // page moves up from index 2 to 1.
    w.Run(kDeleteCurrentPage); // no box: nothing links to it
    ASSERT_EQ(w.document.GetDrawing().GetPageCount(), 2);
    EXPECT_EQ(w.view.GetPageIndex(), 0); // stepped back to the page before
    EXPECT_EQ(w.Page(1), third);
    EXPECT_EQ(w.document.GetPageName(1), "Page-2"); // the names follow the new numbers
    EXPECT_TRUE(w.document.CanUndo());
}

TEST(DeleteCurrentPage, AfterAnAddedPageOneUndoBringsTheDeletedPageBack)
{
    NavigationWindow w;
    w.AddPage();
    // An empty filling with OK accepts the proposed name.
    AnswerDialog<CPagePropertyDlg>("CPagePropertyDlg", [](CPagePropertyDlg&) {});
    w.Run(kPageAdd);
    CDrawing& drawing = w.document.GetDrawing();
    ASSERT_EQ(drawing.GetPageCount(), 3);
    // Adding a page also shows it, at index 2, so one step back leads to the page that is deleted
    // next.
    w.Run(kPreviousPage);
    ASSERT_EQ(w.view.GetPageIndex(), 1);
    CPage* second = w.Page(1);
    const auto before = w.Model();
    w.Run(kDeleteCurrentPage);
    ASSERT_EQ(drawing.GetPageCount(), 2);
    const auto after = w.Model();
    // One undo must bring back the deleted page and nothing more: three pages, with the added one
    // still among them.
    w.Run(kUndo);
    ASSERT_EQ(drawing.GetPageCount(), 3);
    EXPECT_EQ(w.Page(1), second);
    ExpectSameDocument(w.Model(), before, "after Undo", 1e-6);
    w.Run(kRedo);
    ExpectSameDocument(w.Model(), after, "after Redo", 1e-6);
}

TEST(PageCommands, AddProposesTheNextNameNumberAndUndoTakesThePageAway)
{
    NavigationWindow w;
    w.AddPage();
    w.AddPage();
    // The new number follows the highest id and not the count of pages: after 5 comes id 6, and
    // the name shown is one higher, Page-7. Counting pages would have proposed Page-4.
    w.Page(2)->SetId(5); // name numbers 0, 1 and 5
    const auto before = w.Model();
    std::string proposed;
    AnswerDialog<CPagePropertyDlg>("CPagePropertyDlg",
                                   [&](CPagePropertyDlg& d) { proposed = d.m_strName; });
    w.Run(kPageAdd);
    EXPECT_EQ(proposed, "Page-7");
    CDrawing& drawing = w.document.GetDrawing();
    ASSERT_EQ(drawing.GetPageCount(), 4);
    EXPECT_EQ(w.Page(3)->GetName(), ""); // the proposal accepted: the name follows the number
    EXPECT_EQ(w.Page(3)->GetId(), 6);
    EXPECT_EQ(w.document.GetPageName(3), "Page-7");
    EXPECT_EQ(w.view.GetPageIndex(), 3);
    EXPECT_EQ(w.view.GetShownFigure(), w.Page(3)->GetRoot());
    w.ExpectUndoRedo(before, w.Model());

    // A name of the user's own is kept; Cancel adds nothing.
    AnswerDialog<CPagePropertyDlg>("CPagePropertyDlg",
                                   [](CPagePropertyDlg& d) { d.m_strName = "Plan"; });
    // The page added before was taken away again by ExpectUndoRedo, so this one is the fourth
    // page.
    w.Run(kPageAdd);
    EXPECT_EQ(w.document.GetPageName(drawing.GetPageCount() - 1), "Plan");
    const int count = drawing.GetPageCount();
    // The filling still runs, but with Cancel the count must stay the same.
    AnswerDialog<CPagePropertyDlg>("CPagePropertyDlg", [](CPagePropertyDlg&) {}, IDCANCEL);
    w.Run(kPageAdd);
    EXPECT_EQ(drawing.GetPageCount(), count);
}

TEST(PageCommands, DeleteRemovesTheChosenPageAndTheNamesFollowARenumbering)
{
    NavigationWindow w;
    w.AddPage();
    w.AddPage();
    CPage* first = w.Page(0);
    CPage* third = w.Page(2);
    w.view.GoToPage(2);
    int offered = -1;
    AnswerDialog<CDeletePagesDlg>("CDeletePagesDlg", [&](CDeletePagesDlg& d) {
        offered = d.m_nPage;
        // Chooses a page other than the one offered, so the test shows that the dialog's choice
        // counts and not the page in view.
        d.m_nPage = 1;
    });
    w.Run(kPageDelete);
    EXPECT_EQ(offered, 2); // the view's page to begin with
    CDrawing& drawing = w.document.GetDrawing();
    ASSERT_EQ(drawing.GetPageCount(), 2);
    EXPECT_EQ(w.Page(0), first);
    EXPECT_EQ(w.Page(1), third);
    EXPECT_EQ(w.document.GetPageName(1), "Page-2");
    EXPECT_EQ(w.view.GetShownFigure(), third->GetRoot()); // the view stays on its page
    // The index drops from 2 to 1 because the deleted page lay before the one shown.
    EXPECT_EQ(w.view.GetPageIndex(), 1);

    // -1: nothing.
    AnswerDialog<CDeletePagesDlg>("CDeletePagesDlg", [](CDeletePagesDlg& d) { d.m_nPage = -1; });
    w.Run(kPageDelete);
    EXPECT_EQ(drawing.GetPageCount(), 2);
}

TEST(PageCommands, ReorderMovesThePagesAndOnlyThisViewFollowsItsPage)
{
    NavigationWindow w;
    w.AddPage();
    w.AddPage();
    // The pages are remembered by address, since reordering gives them new ids and names.
    CPage* pages[] = {w.Page(0), w.Page(1), w.Page(2)};
    const int bar = CFrameWnd::kScrollBarSize;
    CRecordingFrame secondFrame;
    ASSERT_TRUE(secondFrame.CreateFrame(RECT{0, 0, 400 + bar, 300 + bar}, nullptr, true));
    CSchematView second;
    ASSERT_TRUE(second.Create(0, RECT{0, 0, 400, 300}, &secondFrame, 1, &w.document));
    second.OnInitialUpdate();
    second.GoToPage(2);

    AnswerDialog<CReorderPageDlg>("CReorderPageDlg", [](CReorderPageDlg& d) {
        ASSERT_EQ(d.m_nPages, 3);
        EXPECT_EQ(d.m_pOrder[2], 2); // the order offered is the present one
        // The entry at a new position holds the old index, so the order 2, 0, 1 puts the former
        // third page first and moves the other two back by one.
        d.m_pOrder[0] = 2;
        d.m_pOrder[1] = 0;
        d.m_pOrder[2] = 1;
    });
    w.Run(kPageReorder);
    EXPECT_EQ(w.Page(0), pages[2]);
    EXPECT_EQ(w.Page(1), pages[0]);
    EXPECT_EQ(w.Page(2), pages[1]);
    EXPECT_EQ(w.view.GetPageIndex(), 1); // it showed the former first page
    EXPECT_EQ(w.view.GetShownFigure(), pages[0]->GetRoot());
    EXPECT_EQ(second.GetPageIndex(), 2); // another window keeps its index
    EXPECT_EQ(second.GetShownFigure(), pages[1]->GetRoot());
    EXPECT_EQ(w.document.GetPageName(0), "Page-1"); // renumbered
    // Reordering makes no undo step but marks the document as modified, so the change is not lost
    // on closing.
    EXPECT_FALSE(w.document.CanUndo());
    EXPECT_TRUE(w.document.IsModified());

    // An order that does not name every page once changes nothing.
    EXPECT_FALSE(w.view.ReorderPages({0, 0, 1}, TRUE));
    // Too short for three pages. The order above has the right length but names page 0 twice and
    // page 2 not at all.
    EXPECT_FALSE(w.view.ReorderPages({0, 1}, TRUE));
    EXPECT_EQ(w.Page(0), pages[2]);
    // Closed by hand while the document and the frame are still there.
    second.DestroyWindow();
}

TEST(PageCommands, PropertiesGoToPageBreaksAndTheUpdateRules)
{
    NavigationWindow w;
    // With a single page there is nothing to delete or to reorder, while adding and going to a
    // page stay possible.
    for (UINT id : {kPageDelete, kPageReorder, kDeleteCurrentPage})
        EXPECT_FALSE(w.IsEnabled(id)) << id; // one page
    EXPECT_TRUE(w.IsEnabled(kPageAdd));
    EXPECT_TRUE(w.IsEnabled(kPageGoTo));
    w.AddPage();
    w.AddPage();
    for (UINT id : {kPageDelete, kPageReorder, kDeleteCurrentPage})
        EXPECT_TRUE(w.IsEnabled(id)) << id;

    AnswerDialog<CPagePropertyDlg>("CPagePropertyDlg", [](CPagePropertyDlg& d) {
        EXPECT_EQ(d.m_strName, "Page-1");
        d.m_strName = "Ground floor";
    });
    w.Run(kPageProperties);
    EXPECT_EQ(w.document.GetPageName(0), "Ground floor");
    // A new page name is applied without an undo step.
    EXPECT_FALSE(w.document.CanUndo());

    AnswerDialog<CGoToPage>("CGoToPage", [](CGoToPage& d) {
        EXPECT_EQ(d.m_nCurPage, 0);
        d.m_nPage = 2;
    });
    w.Run(kPageGoTo);
    EXPECT_EQ(w.view.GetPageIndex(), 2);
    // There is no page at index 7, so the view must stay on page 2.
    AnswerDialog<CGoToPage>("CGoToPage", [](CGoToPage& d) { d.m_nPage = 7; });
    w.Run(kPageGoTo);
    EXPECT_EQ(w.view.GetPageIndex(), 2);

    // The state is read first and compared later, so the test does not depend on whether page
    // breaks are shown at the start; running the command twice must lead back to it.
    const int check = w.Check(kPageBreaks);
    w.Run(kPageBreaks);
    EXPECT_NE(w.Check(kPageBreaks), check);
    w.Run(kPageBreaks);
    EXPECT_EQ(w.Check(kPageBreaks), check);
}

TEST(LayerBox, ListsTheLayersAndTakesOnlyAUsableOneAsTheCurrentLayer)
{
    NavigationWindow w;
    CDrawing& drawing = w.document.GetDrawing();
    drawing.GetLayer(3).bVisible = 0;
    drawing.GetLayer(4).bLock = 1;
    drawing.GetLayer(6).name = "Walls";
    drawing.SetCurrentLayer(2);
    CComboBox box;
    // Filling the list has to remove what was in it, or the count below would be 10.
    box.AddString("placeholder");
    FillLayerCombo(box, drawing);
    ASSERT_EQ(box.GetCount(), 9);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.GetLBText(6), "Walls");
    // The item data tells a usable layer (1) from a hidden or locked one (0), which is how the
    // list can refuse a choice.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(box.GetItemData(i), i == 3 || i == 4 ? 0u : 1u) << i;

    const struct {
        int chosen;
        BOOL changed;
        int current;
    } cases[] = {{3, FALSE, 2}, {4, FALSE, 2}, {-1, FALSE, 2}, {6, TRUE, 6}, {6, FALSE, 6}};
    // The cases share one drawing and run in order: the fourth makes layer 6 current, so the fifth
    // chooses the current layer again and reports no change. The value -1 is a list with nothing
    // chosen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        box.SetCurSel(c.chosen);
        EXPECT_EQ(ChooseLayerFromCombo(box, drawing), c.changed);
        EXPECT_EQ(drawing.GetCurrentLayer(), c.current);
        EXPECT_EQ(box.GetCurSel(), c.current); // a refused choice shows the current layer again
    }
}

TEST(LayerCommands, SetLayerCountsTheUnlockedLayersAndUndoRestoresEveryLayer)
{
    NavigationWindow w;
    CDrawing& drawing = w.document.GetDrawing();
    CFigure* first = w.Box(CDPoint(100, 100));
    CFigure* second = w.Box(CDPoint(300, 100));
    CFigure* loose = w.Box(CDPoint(100, 300));
    // The members of the coming group are on layers 5 and 6, so undo has to give each figure its
    // own layer back.
    first->SetLayer(5);
    second->SetLayer(6);
    loose->SetLayer(5);
    w.Select({first, second});
    w.Run(kGroup);
    ASSERT_EQ(w.Selected().size(), 1u);
    CFigure* group = w.Selected().front();
    // With layers 0 and 1 locked, the dialog's entry 0 means layer 2: entries count the unlocked
    // layers and not all of them.
    drawing.GetLayer(0).bLock = 1;
    drawing.GetLayer(1).bLock = 1;
    // The loose figure is selected first, so its layer 5 is the one the dialog has to offer.
    w.Select({loose, group});
    ASSERT_EQ(w.Selected().size(), 2u);
    const auto before = w.Model();
    int offered = -1;
    AnswerDialog<CSetLayerDlg>("CSetLayerDlg", [&](CSetLayerDlg& d) {
        offered = d.m_nLayer;
        EXPECT_EQ(d.m_bLayerLocked[1], 1);
        // A layer renamed in this dialog keeps its new name even though another layer is chosen.
        d.m_strLayerNames[8] = "Notes";
        d.m_nLayer = 0; // the first unlocked layer: 2
    });
    w.Run(kSetLayer);
    EXPECT_EQ(offered, 5); // the first selected figure's layer
    // The group passes the layer on to its members, so all four figures end on layer 2.
    for (CFigure* figure : {group, first, second, loose})
        EXPECT_EQ(figure->GetLayer(), 2);
    EXPECT_EQ(drawing.GetLayer(8).name, "Notes");
    w.ExpectUndoRedo(before, w.Model());
    w.Run(kUndo);
    EXPECT_EQ(first->GetLayer(), 5);
    EXPECT_EQ(second->GetLayer(), 6);

    // Every layer locked: no layer to move to, nothing changes and no step is made.
    w.Select({loose});
    for (int i = 0; i < 9; ++i)
        drawing.GetLayer(i).bLock = 1;
    // A new step would discard the steps that can be redone, so CanRedo is compared before and
    // after the command.
    const bool couldRedo = w.document.CanRedo();
    AnswerDialog<CSetLayerDlg>("CSetLayerDlg", [](CSetLayerDlg& d) { d.m_nLayer = 0; });
    w.Run(kSetLayer);
    EXPECT_EQ(loose->GetLayer(), 5);
    EXPECT_EQ(w.document.CanRedo(), couldRedo);

    // A hidden target layer: the figures leave the selection.
    drawing.GetLayer(0).bLock = 0;
    // Layer 0 is now the one unlocked layer, so entry 0 leads to it, and it is hidden. The figure
    // moves there and can no longer stay selected.
    drawing.GetLayer(0).bVisible = 0;
    ASSERT_EQ(w.Selected(), std::vector<CFigure*>{loose});
    AnswerDialog<CSetLayerDlg>("CSetLayerDlg", [](CSetLayerDlg& d) { d.m_nLayer = 0; });
    w.Run(kSetLayer);
    EXPECT_EQ(loose->GetLayer(), 0);
    EXPECT_TRUE(w.Selected().empty());
}

TEST(LayerCommands, LayerPropertiesTakesTheLastCurrentLayerAndDeselectsHiddenFigures)
{
    NavigationWindow w;
    CDrawing& drawing = w.document.GetDrawing();
    CFigure* box = w.Box(CDPoint(100, 100));
    box->SetLayer(4);
    w.Select({box});
    // The dialog works on its own list of layers; the edits reach the drawing after OK, together
    // with the name and the lock.
    AnswerDialog<CLeydlgDlg>("CLeydlgDlg", [](CLeydlgDlg& d) {
        ASSERT_EQ(d.GetLayerCount(), 9);
        EXPECT_EQ(d.colors.size(), 256u);
        EXPECT_TRUE(d.GetLayer(0).bCurrent);
        d.GetLayerToEdit(4)->bVisible = FALSE;
        d.GetLayerToEdit(5)->name = "Doors";
        d.GetLayerToEdit(5)->bLocked = TRUE;
    });
    w.Run(kLayerProperties);
    // Hiding and locking other layers leaves the current layer alone.
    EXPECT_EQ(drawing.GetCurrentLayer(), 0);
    EXPECT_FALSE(drawing.GetLayerVisible(4));
    EXPECT_TRUE(drawing.GetLayerLocked(5));
    EXPECT_EQ(drawing.GetLayer(5).name, "Doors");
    EXPECT_TRUE(w.Selected().empty()); // its layer is hidden now
    // Layer properties change without an undo step, so the modified mark is what records them.
    EXPECT_FALSE(w.document.CanUndo());
    EXPECT_TRUE(w.document.IsModified());

    // Several layers marked current: the last one.
    AnswerDialog<CLeydlgDlg>("CLeydlgDlg", [](CLeydlgDlg& d) {
        // Layers 3 and 7 are both marked and layer 0 is not; the later mark wins, so the current
        // layer becomes 7.
        d.GetLayerToEdit(0)->bCurrent = FALSE;
        d.GetLayerToEdit(3)->bCurrent = TRUE;
        d.GetLayerToEdit(7)->bCurrent = TRUE;
    });
    w.Run(kLayerProperties);
    EXPECT_EQ(drawing.GetCurrentLayer(), 7);
}

} // namespace
