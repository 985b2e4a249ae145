#include "core/formula_engine.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item_link.h"
#include "figure/figure_fixtures.h"
#include "figures/group_figure.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/cmd_ui.h"
#include "platform/ole/structured_storage.h"
#include "resources/command_ids.h"
#include "resources/handle_glyph_sheet.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

FontDescription Font(const char* name, BYTE charset)
{
    FontDescription font;
    font.Set(name, charset, 0);
    return font;
}

/// A drawing window as the document sees it: it shows pages through its own drawing context
/// and notes what the document asked of it.
class CTestView : public CDrawingViewLink {
public:
    // The document is given a plain pointer to the view, so in every test the view is declared
    // after the document and destroyed before it.
    explicit CTestView(CSchematDoc& document, std::vector<FontDescription> comboFonts = {})
        : m_Document(document), m_ComboFonts(std::move(comboFonts))
    {
        m_Document.AddDrawingView(this);
    }
    ~CTestView() override { m_Document.RemoveDrawingView(this); }
    // A copy would not be registered with the document, yet its destructor would still try to take
    // it off the list.
    CTestView(const CTestView&) = delete;
    CTestView& operator=(const CTestView&) = delete;

    CDrawContext* GetDrawContext() override { return &m_Context; }
    void BindToDrawing() override
    {
        m_Calls.push_back("BindToDrawing");
        // The context has to know the drawing before a page is set in it.
        m_Context.SetDrawing(&m_Document.GetDrawing());
    }
    void SetActivePage(int index) override
    {
        m_Calls.push_back("SetActivePage " + std::to_string(index));
        // This selects the page and its scale but does not ask the document to lay the page out;
        // GoToPage does that.
        m_Context.SetPage(m_Document.GetDrawing().GetPage(index));
        m_Context.RecalcScale();
    }
    void GoToPage(int index) override
    {
        m_Calls.push_back("GoToPage " + std::to_string(index));
        CPage* page = m_Document.GetDrawing().GetPage(index);
        // Binding may lay the page out, but it leaves the context on the page it had before, so
        // the view has to set the new page itself afterwards.
        m_Document.BindPageToContext(*page, m_Context);
        m_Context.SetPage(page);
    }
    void SetShownFigure(CGroupFigure* figure) override
    {
        m_Calls.push_back("SetShownFigure");
        m_pShown = figure;
    }
    // The numbers are kept in order and with repeats, since the toggle test counts how often each
    // was asked for.
    void DeselectByLayer(int what) override { m_Deselected.push_back(what); }
    int GetTool() const override { return m_nTool; }
    void SetTool(int tool) override { m_nTool = tool; }
    void Redraw() override { ++m_nRedraws; }
    void AddPageTab(std::string_view name, int index) override
    {
        m_Tabs.emplace_back(std::string(name), index);
    }
    void SelectPageTab(int index) override { m_nSelectedTab = index; }
    std::string_view GetFrameClassName() const override { return m_FrameClass; }
    std::vector<FontDescription> GetFontComboEntries() override { return m_ComboFonts; }
    // What edit records ask of a view; these tests need none of it.
    CGroupFigure* GetShownFigure() const override { return m_pShown; }
    // A fixed answer; the tests read page changes from the noted calls instead.
    int GetCurrentPageIndex() const override { return 0; }
    BOOL IsFigureSelected(const CFigure*) const override { return FALSE; }
    void SelectFigure(CFigure*) override {}
    void DeselectFigure(CFigure*) override {}
    void MarkFigurePoint(CFigure*, int, int, int) override {}
    void ClearSelectionCopy() override {}
    void RemovePageTab(int) override {}
    void RenamePageTab(int, std::string_view) override {}
    void CloseFrame() override {}
    void SuspendTextEditor() override {}
    void RestoreTextSelection(CFigure*, int, int, BOOL, int) override {}
    void MirrorCharFormat(const CharFormatChange&) override {}
    void MirrorParagraphFormat(int, const ParaFormatChange&) override {}
    void MirrorTextBlockFormat(int, double) override {}
    void ReplayTextReplace(const TextRangeChange&) override {}

    CSchematDoc& m_Document;
    CDrawContext m_Context;
    std::vector<FontDescription> m_ComboFonts;
    std::vector<std::string> m_Calls;
    CGroupFigure* m_pShown = nullptr;
    std::vector<int> m_Deselected;
    int m_nTool = 0;
    int m_nRedraws = 0;
    std::vector<std::pair<std::string, int>> m_Tabs;
    // Starts at -1 so that selecting tab 0 can be told from selecting no tab.
    int m_nSelectedTab = -1;
    // The closing test gives one view another class name, so that it does not count as a drawing
    // window.
    std::string m_FrameClass = "CChildFrame";
};

CPage& AddPage(CSchematDoc& document, std::string name = {}, int id = 0)
{
    auto page = std::make_unique<CPage>();
    // A page needs a root group before figures can be added to it, so even a page meant to stay
    // empty gets one.
    page->SetRoot(std::make_unique<CGroupFigure>());
    page->SetName(std::move(name));
    page->SetId(id);
    // The drawing owns the page from here; the reference stays usable for as long as the drawing
    // keeps it.
    return document.GetDrawing().AddPage(std::move(page));
}

CBoxFigure& AddBox(CGroupFigure& parent, int id, const Placement& placement)
{
    auto box = std::make_unique<CBoxFigure>(&parent, CDPoint{});
    // The reference is taken while the pointer is still owned here; after the move into the parent
    // it is the way left to reach the box.
    CBoxFigure& added = *box;
    added.SetId(id);
    Place(added, placement);
    parent.AddChild(std::move(box));
    return added;
}

CGroupFigure& AddGroup(CGroupFigure& parent, int id, const Placement& placement)
{
    // Built like a box, but the result can itself be a parent: the loading fixture puts two boxes
    // into such a group.
    auto group = std::make_unique<CGroupFigure>(&parent, CDPoint{});
    CGroupFigure& added = *group;
    added.SetId(id);
    Place(added, placement);
    parent.AddChild(std::move(group));
    return added;
}

std::vector<UINT> HandlePixels(CBitmap& bitmap)
{
    // One UINT holds one pixel, so the byte count asked for below is four times the number of
    // elements.
    std::vector<UINT> pixels(static_cast<std::size_t>(kGlyphSheetWidth) * kGlyphSheetHeight);
    bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
    return pixels;
}

TEST(SchematDocTest, NewDocumentHasOnePageTheDefaultColoursAndArialAsDefaultFont)
{
    // defaultFont is an index into the combo list: Arial is found by face name whatever its
    // charset, as with 238 at index 1, and without Arial the index is 0.
    const struct {
        const char* name;
        bool withView;
        std::vector<FontDescription> combo;
        int defaultFont;
        const char* defaultFace;
    } cases[] = {
        {"Arial in the combo",
         true,
         {Font("Times New Roman", 0), Font("Symbol", 2), Font("Arial", 0)},
         2,
         "Arial"},
        {"Arial with another charset",
         true,
         {Font("Courier New", 0), Font("Arial", 238)},
         1,
         "Arial"},
        {"no Arial", true, {Font("Times New Roman", 0)}, 0, "Times New Roman"},
        {"no window yet", false, {}, 0, "Arial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSchematDoc document;
        // The title is set before the document is made new, because the drawing is expected to
        // take it over.
        document.SetTitle("Drawing1");
        std::unique_ptr<CTestView> view;
        // The view has to exist before OnNewDocument, which fills the drawing's font list from the
        // view's combo entries.
        if (c.withView)
            view = std::make_unique<CTestView>(document, c.combo);
        ASSERT_TRUE(document.OnNewDocument());

        const CDrawing& drawing = document.GetDrawing();
        ASSERT_EQ(drawing.GetPageCount(), 1);
        const CPage* page = drawing.GetPage(0);
        EXPECT_EQ(page->GetId(), 0);
        EXPECT_EQ(page->GetNumber(), 0);
        EXPECT_EQ(page->GetName(), "");
        ASSERT_NE(page->GetRoot(), nullptr);
        EXPECT_EQ(page->GetRoot()->GetChildCount(), 0u);
        // The first page took number 0, so the next one gets 1.
        EXPECT_EQ(drawing.GetNextPageNumber(), 1);
        for (int i = 0; i < CDrawing::kColorCount; ++i)
            ASSERT_EQ(drawing.GetColor(i), CDrawing::GetDefaultColor(i)) << "colour " << i;
        // Sizes are compared first, so the index in the loop below is valid for both lists.
        ASSERT_EQ(drawing.GetFonts().size(), c.combo.size());
        for (std::size_t i = 0; i < c.combo.size(); ++i)
            EXPECT_STREQ(drawing.GetFonts()[i].name.data(), c.combo[i].name.data());
        EXPECT_EQ(drawing.GetDefaultChar().Font.GetInt(), c.defaultFont);
        // Without a window the font list is empty and index 0 points at nothing in it, so the face
        // name is asked for instead of a font record.
        if (c.combo.empty()) {
            EXPECT_EQ(drawing.GetFontFaceName(c.defaultFont), c.defaultFace); // outside the list
        } else {
            EXPECT_STREQ(drawing.GetFontRecord(c.defaultFont).name.data(), c.defaultFace);
        }
        EXPECT_EQ(drawing.GetTitle(), "Drawing1");
        EXPECT_FALSE(document.IsModified());
        if (view) {
            // A new document makes one call here. Loading one, by contrast, also binds the
            // drawing, sets the shown figure and goes to the page.
            EXPECT_EQ(view->m_Calls, std::vector<std::string>{"SetActivePage 0"});
        }

        // The rest are the settings a document starts with; they are the same with and without a
        // window.
        EXPECT_EQ(document.GetGridColor(), RGB(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(document.GetPageColor(), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_TRUE(document.IsGridShown());
        EXPECT_FALSE(*document.GetPageBreaksFlag());
        EXPECT_FALSE(document.IsDrawingLocked());
        EXPECT_FALSE(document.IsOpenedAsItem());
        EXPECT_FALSE(document.IsContentLoaded());
        EXPECT_EQ(document.GetPrintOrder(), 1);
        EXPECT_EQ(document.GetPrintPlacement(), 2);
    }
}

TEST(SchematDocTest, NewEmbeddedDocumentGetsASquarePageAndASecondInitAddsNothing)
{
    for (const BOOL embedded : {FALSE, TRUE}) {
        SCOPED_TRACE(embedded);
        CSchematDoc document;
        // The flag must be set before OnNewDocument, which picks the page size by it.
        document.SetEmbedded(embedded);
        // The sizes are read beforehand, so the plain document is compared with its own starting
        // values and not with fixed numbers.
        const double width = document.GetDrawing().GetPageWidth();
        const double height = document.GetDrawing().GetPageHeight();
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_EQ(document.GetDrawing().GetPageWidth(), embedded ? 1000.0 : width);
        EXPECT_EQ(document.GetDrawing().GetPageHeight(), embedded ? 1000.0 : height);

        // The document has a page by now, so running the set-up again must not add a second one.
        document.InitNewContents();
        EXPECT_EQ(document.GetDrawing().GetPageCount(), 1);
    }
}

TEST(SchematDocTest, RenumberingLoadsTheHandleGlyphSheet)
{
    CSchematDoc document;
    // No bitmap exists until the pages are renumbered for the first time.
    EXPECT_EQ(document.GetHandleBitmap().GetSafeHandle(), HGDIOBJ{0});
    AddPage(document);
    document.RenumberPages();
    // The plain handle is kept so that it can be tested after the bitmap object has moved on to
    // another sheet.
    const HGDIOBJ first = document.GetHandleBitmap().GetSafeHandle();
    ASSERT_NE(first, HGDIOBJ{0});
    BITMAP info{};
    ASSERT_NE(document.GetHandleBitmap().GetBitmap(&info), 0);
    EXPECT_EQ(info.bmWidth, kGlyphSheetWidth);
    EXPECT_EQ(info.bmHeight, kGlyphSheetHeight);

    CBitmap sheet;
    // The sheet is drawn a second time to compare with, and the local bitmap object takes over its
    // handle.
    ASSERT_TRUE(sheet.Attach(CreateHandleGlyphSheet()));
    EXPECT_EQ(HandlePixels(document.GetHandleBitmap()), HandlePixels(sheet));

    document.RenumberPages(); // the old sheet is deleted and a new one loaded
    // GetObjectType gives 0 for a handle that no longer names a graphics object, so the first
    // sheet was really freed.
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_NE(document.GetHandleBitmap().GetSafeHandle(), HGDIOBJ{0});
}

TEST(SchematDocTest, PageNames)
{
    CSchematDoc document;
    // The ids differ from the positions, so a name made from the index instead of the id would be
    // caught.
    AddPage(document, "", 4);
    AddPage(document, "Plan", 7);
    AddPage(document, "", 0);
    AddPage(document, "", INT_MAX);
    // A page without a name is called after its id plus one: id 4 gives "Page-5". For INT_MAX the
    // sum is 2147483648, so it must be worked out in a type wider than int. Indexes outside the
    // four pages give an empty name.
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "Page-5"}, {1, "Plan"}, {2, "Page-1"}, {3, "Page-2147483648"}, {-1, ""}, {4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(document.GetPageName(c.index), c.name);
    }
}

/// A loaded document of three pages: page 0 holds a box and a group of two boxes (ids 1, 2, 3
/// and 5), page 1 a box, page 2 nothing. The pages carry stale numbers and id counters, as a reader
/// leaves them.
class LoadedDocumentTest : public ::testing::Test {
protected:
    LoadedDocumentTest()
    {
        m_Document.SetTitle("plan.sgd");
        CPage& first = AddPage(m_Document);
        AddBox(*first.GetRoot(), 1, {.width = 100, .height = 50, .originX = 300, .originY = 200});
        // With its pin at (100, 50) and its origin at (600, 400), the group's own zero point lies
        // at (500, 350) on the page.
        CGroupFigure& group = AddGroup(
            *first.GetRoot(), 2,
            {.width = 200, .height = 100, .originX = 600, .originY = 400, .pinX = 100, .pinY = 50});
        AddBox(group, 3, {.width = 20, .height = 20, .originX = 10, .originY = 10});
        AddBox(group, 5, {.width = 20, .height = 20, .originX = 150, .originY = 80});
        CPage& second = AddPage(m_Document, "Plan", 1);
        AddBox(*second.GetRoot(), 1, {.originX = 50, .originY = 50});
        CPage& third = AddPage(m_Document, "", 2);
        // The numbers become 7, 6 and 5, none of which matches the page's position.
        for (int i = 0; i < 3; ++i)
            m_Document.GetDrawing().GetPage(i)->SetNumber(7 - i);
        // The counters set how far the search for unused ids goes: below 6 on the first page and
        // below 3 on the empty third one.
        first.SetIdCounter(6);
        third.SetIdCounter(3);
        // The recorder is shared by the whole program, so the destructor has to take it away
        // before m_Progress is gone.
        CProgressDlg::SetRecorder(&m_Progress);
    }
    ~LoadedDocumentTest() override { CProgressDlg::SetRecorder(nullptr); }

    CPage& Page(int index) { return *m_Document.GetDrawing().GetPage(index); }

    std::vector<CProgressRecord> m_Progress;
    // Declared after m_Progress and so destroyed first, while the records still exist.
    CSchematDoc m_Document;
};

TEST_F(LoadedDocumentTest, LoadingRenumbersPurgesAndLaysOutPageZeroUnderProgress)
{
    CTestView view(m_Document);
    m_Document.RenumberPages();
    m_Document.OnDocumentLoaded();

    // Each page gets its position as its number, and its root takes the view's context. Only the
    // page shown first is laid out; the others wait for their first visit.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Page(i).GetNumber(), i);
        EXPECT_EQ(Page(i).GetRoot()->GetParent(), nullptr);
        EXPECT_EQ(Page(i).GetRoot()->GetContext(), &view.m_Context);
        EXPECT_EQ(Page(i).IsLaidOut(), i == 0);
    }
    // Ids 1, 2, 3 and 5 are taken, so 0 and 4 are free below 6. The empty page has all of 0 to 2
    // free.
    EXPECT_EQ(Page(0).GetFreeIds(), (std::vector<int>{0, 4}));
    EXPECT_EQ(Page(2).GetFreeIds(), (std::vector<int>{0, 1, 2}));

    // The order matters: the context gets its drawing before a page is chosen, and the figure
    // shown is set before GoToPage lays that page out.
    EXPECT_EQ(view.m_Calls, (std::vector<std::string>{"BindToDrawing", "SetActivePage 0",
                                                      "SetShownFigure", "GoToPage 0"}));
    EXPECT_EQ(view.m_pShown, Page(0).GetRoot());
    // The tabs use the same names as GetPageName: the ids 0 and 2 of the unnamed pages give
    // "Page-1" and "Page-3".
    EXPECT_EQ(view.m_Tabs, (std::vector<std::pair<std::string, int>>{
                               {"Page-1", 0}, {"Plan", 1}, {"Page-3", 2}}));
    EXPECT_EQ(view.m_nSelectedTab, 0);

    // One window, titled after the document, stepped once for each figure of page 0 (the
    // root group is counted in the range but never stepped).
    ASSERT_EQ(m_Progress.size(), 1u);
    EXPECT_EQ(m_Progress[0].caption, "Open Document plan.sgd");
    EXPECT_EQ(m_Progress[0].lower, 0);
    // Box 1, group 2 and its boxes 3 and 5 make four figures, and the root makes five.
    EXPECT_EQ(m_Progress[0].upper, 5);
    EXPECT_EQ(m_Progress[0].steps, 4);
    EXPECT_TRUE(m_Progress[0].shown);
    EXPECT_TRUE(m_Progress[0].destroyed);
    // The window is destroyed by now, so the drawing must not keep a pointer to it.
    EXPECT_EQ(m_Document.GetDrawing().GetLoadProgress(), nullptr);

    // Page 0's root is laid out to its display rectangle without the drawing margin: out to
    // the far corner of its members' bounds.
    const CDRect laidOut = Page(0).GetRoot()->GetDisplayRectValue();
    // Box 5 reaches furthest: on the page it ends at 500 + 150 + 20 = 670 to the right and at 350
    // + 80 + 20 = 450 downwards, past box 1, which ends at 400 and 250.
    EXPECT_DOUBLE_EQ(laidOut.right, 670);
    EXPECT_DOUBLE_EQ(laidOut.bottom, 450);
    // The call updates the stored rectangle and adds a margin of 2 on each side. The earlier one
    // was copied by value, so it still holds the numbers from the layout.
    Page(0).GetRoot()->GetDisplayRect();
    const CDRect& drawn = Page(0).GetRoot()->GetDisplayRectValue();
    EXPECT_DOUBLE_EQ(drawn.left, laidOut.left - 2);
    EXPECT_DOUBLE_EQ(drawn.top, laidOut.top - 2);
    EXPECT_DOUBLE_EQ(drawn.right, laidOut.right + 2);
    EXPECT_DOUBLE_EQ(drawn.bottom, laidOut.bottom + 2);
}

TEST_F(LoadedDocumentTest, LaterVisitsLayOutEachPageOnceWithoutProgress)
{
    CTestView view(m_Document);
    m_Document.RenumberPages();
    m_Document.OnDocumentLoaded();
    // Checked first, because the steps are read from element 0 further down.
    ASSERT_EQ(m_Progress.size(), 1u);

    // A second context stands for another window that shows the same pages.
    CDrawContext other;
    other.SetDrawing(&m_Document.GetDrawing());
    view.GoToPage(1);
    EXPECT_TRUE(Page(1).IsLaidOut());
    // Laying out page 1 would have raised this if the window from loading were still being
    // stepped.
    EXPECT_EQ(m_Progress[0].steps, 4); // no window while browsing
    EXPECT_EQ(view.m_Context.GetPage(), &Page(1));

    // A page laid out already only takes the context; the context keeps its own page.
    other.SetPage(&Page(2));
    m_Document.BindPageToContext(Page(0), other);
    // The root follows the context it was bound to last, even though no new layout was needed.
    EXPECT_EQ(Page(0).GetRoot()->GetContext(), &other);
    EXPECT_EQ(other.GetPage(), &Page(2));
    // A first visit through another context gives that context its page back afterwards.
    m_Document.BindPageToContext(Page(2), other);
    EXPECT_TRUE(Page(2).IsLaidOut());
    EXPECT_EQ(other.GetPage(), &Page(2));
    // The global switch has to be on again once the visits are over.
    EXPECT_TRUE(g_bRemoveOldLinks);
}

TEST_F(LoadedDocumentTest, LoadingWithoutAWindowPurgesAndShowsNothing)
{
    m_Document.RenumberPages();
    m_Document.OnDocumentLoaded();
    // With no view there is nothing to show, so neither progress nor layout is due; finding the
    // free ids happens all the same.
    EXPECT_TRUE(m_Progress.empty());
    EXPECT_FALSE(Page(0).IsLaidOut());
    EXPECT_EQ(Page(2).GetFreeIds(), (std::vector<int>{0, 1, 2}));
}

struct ToggleCase {
    const char* name;
    UINT id;
    // Some switches belong to the document and some to its drawing; reading them through a
    // function lets one loop test both.
    std::function<BOOL(CSchematDoc&)> state;
    std::vector<int> deselected; // what every view was asked to drop
};

TEST(SchematDocTest, ViewTogglesFlipTheirSwitchAndTheirCheckMarks)
{
    // Switching the grid makes the views drop nothing, guides ask for -2, and both connection
    // point switches ask for -3.
    const ToggleCase cases[] = {
        {"grid", ID_VIEW_GRID, [](CSchematDoc& d) { return d.IsGridShown(); }, {}},
        {"guides",
         ID_VIEW_GUIDES,
         [](CSchematDoc& d) { return d.GetDrawing().GetShowGuides(); },
         {-2}},
        {"connection points",
         ID_VIEW_CONNECTION_POINTS,
         [](CSchematDoc& d) { return d.GetDrawing().GetShowConnectionPoints(); },
         {-3}},
        {"connection points in groups",
         ID_VIEW_CONNECTION_POINTS_IN_GROUPS,
         [](CSchematDoc& d) { return d.GetDrawing().GetConnectionPointsInGroups(); },
         {-3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSchematDoc document;
        CTestView first(document);
        CTestView second(document);
        // Two rounds turn the switch over and back, so both directions are tested whatever value
        // it starts with.
        for (int round = 0; round < 2; ++round) {
            const BOOL before = c.state(document);
            // A new object is used for each question, so a check mark from the question before
            // cannot stay behind.
            CCmdUI beforeUi(c.id);
            ASSERT_TRUE(document.OnUpdateCmdUI(beforeUi));
            EXPECT_EQ(beforeUi.GetCheck(), before ? 1 : 0);

            ASSERT_TRUE(document.OnCmdMsg(c.id));
            EXPECT_EQ(c.state(document), !before);
            CCmdUI afterUi(c.id);
            ASSERT_TRUE(document.OnUpdateCmdUI(afterUi));
            EXPECT_EQ(afterUi.GetCheck(), before ? 0 : 1);
            EXPECT_TRUE(afterUi.IsEnabled());
        }
        for (const CTestView* view : {&first, &second}) {
            // Two rounds mean the list twice: {-2, -2} for guides, nothing for the grid. Both
            // views must get it, not just the first.
            std::vector<int> expected = c.deselected;
            expected.insert(expected.end(), c.deselected.begin(), c.deselected.end());
            EXPECT_EQ(view->m_Deselected, expected);
            EXPECT_EQ(view->m_nRedraws, 2);
        }
    }
}

TEST(SchematDocTest, ConnectionPointsToggleEndsTheConnectionPointTool)
{
    CSchematDoc document;
    CTestView withTool(document);
    CTestView otherTool(document);
    withTool.m_nTool = CSchematDoc::kConnectionPointTool;
    otherTool.m_nTool = 5;
    // Connection points are shown at the start, so this hides them. A window in the tool for
    // placing them goes back to tool 0, and one with tool 5 keeps it.
    document.OnCmdMsg(ID_VIEW_CONNECTION_POINTS);
    EXPECT_EQ(withTool.m_nTool, 0);
    EXPECT_EQ(otherTool.m_nTool, 5);

    // Connection points in groups can only be switched while connection points are shown.
    CCmdUI inGroups(ID_VIEW_CONNECTION_POINTS_IN_GROUPS);
    document.OnUpdateCmdUI(inGroups);
    EXPECT_FALSE(inGroups.IsEnabled());
    // Shows the points again, which makes the switch for groups available once more.
    document.OnCmdMsg(ID_VIEW_CONNECTION_POINTS);
    CCmdUI inGroupsAgain(ID_VIEW_CONNECTION_POINTS_IN_GROUPS);
    document.OnUpdateCmdUI(inGroupsAgain);
    EXPECT_TRUE(inGroupsAgain.IsEnabled());

    // Guides cannot be switched while the document is edited in place.
    document.SetInPlaceActive(TRUE);
    CCmdUI guides(ID_VIEW_GUIDES);
    document.OnUpdateCmdUI(guides);
    EXPECT_FALSE(guides.IsEnabled());
    // The command is disabled but still ticked: editing in place blocks the change and leaves the
    // guides shown.
    EXPECT_EQ(guides.GetCheck(), 1);
}

TEST(SchematDocTest, SavingAndWindowCommandsAreDisabledForADocumentOpenedAsItem)
{
    const UINT itemDisabled[] = {ID_DOCUMENT_PROPERTIES,   ID_FILE_SAVE,           ID_FILE_SAVE_AS,
                                 ID_FILE_SAVE_AS_TEMPLATE, ID_FILE_SAVE_WORKSPACE, ID_WINDOW_NEW,
                                 ID_WINDOW_NEW_DRAWING};
    // The plain document is asked the same questions, to show that it is being opened as an item
    // that disables these commands.
    CSchematDoc plain;
    CSchematDoc item;
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC); // no container storage to read here
        // A null path opens the document as an item. The load fails for want of a storage, but the
        // document stays marked as an item.
        item.OnOpenDocument(nullptr);
    }
    ASSERT_TRUE(item.IsOpenedAsItem());
    for (const UINT id : itemDisabled) {
        SCOPED_TRACE(id);
        CCmdUI plainUi(id);
        EXPECT_TRUE(plain.OnUpdateCmdUI(plainUi));
        EXPECT_TRUE(plainUi.IsEnabled());
        CCmdUI itemUi(id);
        EXPECT_TRUE(item.OnUpdateCmdUI(itemUi));
        EXPECT_FALSE(itemUi.IsEnabled());
        // The document sets the state of these commands without carrying them out.
        EXPECT_FALSE(item.OnCmdMsg(id)); // handled elsewhere
    }
    CCmdUI send(ID_FILE_SEND);
    // Disabled beforehand, so the check below proves that the document enabled it.
    send.Enable(FALSE);
    EXPECT_TRUE(item.OnUpdateCmdUI(send));
    EXPECT_TRUE(send.IsEnabled());

    CCmdUI unknown(1);
    // For an id the document does not know, both calls return FALSE.
    EXPECT_FALSE(item.OnUpdateCmdUI(unknown));
    EXPECT_FALSE(item.OnCmdMsg(1));
}

class OpenFileTest : public ::testing::Test {
protected:
    // Registered before any test body runs, since the tests open and create compound files.
    OpenFileTest() { RegisterCompoundStorageProvider(); }

    CScratchFolder m_Folder;
};

TEST_F(OpenFileTest, AFileTooShortForADocumentIsRefusedAndLeftAsItIs)
{
    // The smallest size tried, a middle one, and 99, one byte short of the 100 that the format
    // test further down accepts.
    for (const std::size_t size : {std::size_t{1}, std::size_t{50}, std::size_t{99}}) {
        SCOPED_TRACE(size);
        const std::string bytes(size, '\x25');
        m_Folder.WriteFile("short.sgd", bytes);

        CSchematDoc document;
        CTestView view(document);
        ASSERT_TRUE(document.OnNewDocument());
        // Name, modified flag and path are set so that the checks can tell an untouched document
        // from one that was emptied before the refusal.
        document.GetDrawing().GetPage(0)->SetName("Mine");
        document.SetModifiedFlag(TRUE);
        document.SetPathName("/drawings/mine.sgd");
        {
            CMessageBoxScript boxes;
            // The refusal must raise exactly this message; the block ends the script before the
            // state is checked.
            boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
            EXPECT_FALSE(document.OnOpenDocument(m_Folder.File("short.sgd").c_str()));
        }
        EXPECT_EQ(m_Folder.ReadFile("short.sgd"), bytes);
        ASSERT_EQ(document.GetDrawing().GetPageCount(), 1);
        EXPECT_EQ(document.GetDrawing().GetPage(0)->GetName(), "Mine");
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(document.GetPathName(), "/drawings/mine.sgd");
        // The load path stays empty, since nothing was loaded.
        EXPECT_EQ(document.GetLoadPath(), "");
    }
}

TEST_F(OpenFileTest, AnEmptyFileOpensAsANewDocument)
{
    // Zero bytes are treated differently from one byte: the file counts as a new drawing and not
    // as a broken one.
    m_Folder.WriteFile("empty.sgd", "");
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("empty.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetPageCount(), 1);
    EXPECT_EQ(document.GetPathName(), m_Folder.File("empty.sgd"));
    // The title is the file name without its folder.
    EXPECT_EQ(document.GetTitle(), "empty.sgd");
    EXPECT_EQ(document.GetLoadPath(), m_Folder.File("empty.sgd"));
    // The document has a storage to work with although the file held none.
    EXPECT_NE(document.GetRootStorage(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_Folder.File("empty.sgd")));
}

TEST_F(OpenFileTest, AMissingFileIsReported)
{
    CSchematDoc document;
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
    EXPECT_FALSE(document.OnOpenDocument(m_Folder.File("absent.sgd").c_str()));
    // The document had no page before, and the failed open must not leave one behind.
    EXPECT_EQ(document.GetDrawing().GetPageCount(), 0);
}

// Makes the start of a file with zeros for the rest; size must be at least 4, or 20 with the
// magic.
std::string FlatHeader(int format, bool magic, std::size_t size)
{
    std::string bytes(size, '\0');
    // The format goes in lowest byte first: 37 is written as 0x25, 0, 0, 0 and -1 as four bytes of
    // 0xFF.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
    if (magic)
        std::memcpy(bytes.data() + 12, "SCHEMAT", 8);
    return bytes;
}

TEST_F(OpenFileTest, CompoundFilesAreToldFromFlatFiles)
{
    {
        // The storage is opened for exclusive use, so the block releases it before the document
        // looks at the file.
        CInterfacePtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(m_Folder.File("compound.sgd").c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   &storage),
                  S_OK);
        ASSERT_EQ(storage->Commit(0), S_OK);
    }
    // The magic makes a file flat whatever its format number. Without it, 31 and 37 count as
    // compound while 30 and -1 count as flat, and at 99 bytes even 37 does.
    const struct {
        const char* name;
        std::string bytes;
        BOOL compound;
    } cases[] = {
        {"format 37 with magic", FlatHeader(37, true, 120), FALSE},
        {"format 37 without magic", FlatHeader(37, false, 120), TRUE},
        {"format 31 without magic", FlatHeader(31, false, 100), TRUE},
        {"format 30 without magic", FlatHeader(30, false, 120), FALSE},
        {"negative format", FlatHeader(-1, false, 120), FALSE},
        {"99 bytes", FlatHeader(37, false, 99), FALSE},
    };
    CSchematDoc document;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is overwritten for each case, so nothing may be remembered from the one
        // before.
        m_Folder.WriteFile("file.sgd", c.bytes);
        EXPECT_EQ(document.IsCompoundFile(m_Folder.File("file.sgd").c_str()), c.compound);
    }
    EXPECT_TRUE(document.IsCompoundFile(m_Folder.File("compound.sgd").c_str()));
    // A missing file gives FALSE and raises no message box.
    EXPECT_FALSE(document.IsCompoundFile(m_Folder.File("absent.sgd").c_str()));
}

TEST_F(OpenFileTest, TemporaryFilesAreListedOnceAndDeletedOnRelease)
{
    CInterfacePtr<IStorage> first;
    CInterfacePtr<IStorage> second;
    const std::string firstPath = m_Folder.File("first.tmp");
    const std::string secondPath = m_Folder.File("second.tmp");
    ASSERT_EQ(StgCreateDocfile(firstPath.c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &first),
              S_OK);
    ASSERT_EQ(StgCreateDocfile(secondPath.c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &second),
              S_OK);
    first->Commit(0);
    second->Commit(0);

    CSchematDoc document;
    document.AddTempFile(first.Get(), firstPath);
    // Either match is enough to turn an entry down, so the second path must still be unknown after
    // both attempts.
    document.AddTempFile(first.Get(), secondPath); // the storage is listed already
    document.AddTempFile(second.Get(), firstPath); // the path is listed already
    EXPECT_EQ(document.FindTempFile(firstPath), first.Get());
    EXPECT_EQ(document.FindTempFile(secondPath), nullptr);
    // Now neither the storage nor the path is listed, so the pair is accepted.
    document.AddTempFile(second.Get(), secondPath);
    EXPECT_EQ(document.FindTempFile(secondPath), second.Get());

    // The test lets go of its own references first, so that they do not keep the files open when
    // the document deletes them.
    first.Reset();
    second.Reset();
    document.ReleaseTempFiles();
    EXPECT_FALSE(std::filesystem::exists(firstPath));
    EXPECT_FALSE(std::filesystem::exists(secondPath));
    EXPECT_EQ(document.FindTempFile(firstPath), nullptr);
}

/// A server item that only holds its extent.
class CTestServerItem : public CServerItemLink {
public:
    SIZE GetExtent() const override { return m_Extent; }
    void SetExtent(SIZE extent) override { m_Extent = extent; }

    SIZE m_Extent{};
};

TEST(SchematDocTest, OpeningTheServerItemTakesThePageSizeFromItsExtent)
{
    // An extent is ten times the page size, and the division drops the rest: 12345 gives 1234 and
    // 999 gives 99. With keepExtent the page keeps its 2100 by 2970.
    const struct {
        SIZE extent;
        BOOL keepExtent;
        double width;
        double height;
    } cases[] = {
        {{21000, 29700}, FALSE, 2100, 2970},
        {{12345, 999}, FALSE, 1234, 99},
        {{5000, 5000}, TRUE, 2100, 2970},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent.cx);
        CSchematDoc document;
        CTestView view(document);
        document.OnNewDocument();
        document.GetDrawing().SetPageWidth(2100);
        document.GetDrawing().SetPageHeight(2970);
        // Must be set before the item is opened, as it decides whether the extent is used at all.
        document.SetKeepItemExtent(c.keepExtent);
        view.m_Calls.clear();
        CTestServerItem item;
        item.m_Extent = c.extent;
        document.OnServerItemOpen(item);
        EXPECT_EQ(document.GetDrawing().GetPageWidth(), c.width);
        EXPECT_EQ(document.GetDrawing().GetPageHeight(), c.height);
        // The item is remembered, and the view redrawn, just when the page took its size.
        EXPECT_EQ(document.GetOpeningItem(), c.keepExtent ? nullptr : &item);
        EXPECT_EQ(view.m_nRedraws, c.keepExtent ? 0 : 1);
    }
}

TEST(SchematDocTest, ItemRectanglesGiveTheEmbeddedItemItsExtent)
{
    CSchematDoc document;
    CTestServerItem item;
    item.m_Extent = {7, 7};
    document.OnSetItemRects({10, 10, 106, 58}, {}); // no embedded item: nothing
    document.SetEmbeddedItem(&item);
    // The width is 0, so the rectangle is empty and the extent stays at (7, 7).
    document.OnSetItemRects({0, 0, 0, 30}, {}); // empty
    EXPECT_EQ(item.m_Extent, (SIZE{7, 7}));
    // 96 units of the rectangle make 2540 of the extent: this one is 96 by 48 and gives 2540 by
    // 1270.
    document.OnSetItemRects({10, 10, 106, 58}, {});
    EXPECT_EQ(item.m_Extent, (SIZE{2540, 1270}));
    // Sides of 5 and 1 give 132.3 and 26.5, cut to 132 and 26. The negative left edge shows that
    // the width counts, not the position.
    document.OnSetItemRects({-5, 0, 0, 1}, {});
    EXPECT_EQ(item.m_Extent, (SIZE{132, 26}));
    // This width does not fit an int, so the subtraction has to be done in a wider type before the
    // result is limited.
    document.OnSetItemRects({INT_MIN, 0, INT_MAX, 96}, {}); // held within the LONG range
    EXPECT_EQ(item.m_Extent, (SIZE{INT_MAX, 2540}));
}

TEST(SchematDocTest, OnlyTheLastDrawingWindowAsksToSaveChanges)
{
    // The question comes up when a modified document loses its last drawing window. No lets it
    // close, Cancel keeps it open, and closing a window of another class asks nothing.
    const struct {
        const char* name;
        int drawingWindows;
        const char* closingFrame;
        BOOL modified;
        std::vector<int> answers; // the boxes expected, with their answers
        BOOL canClose;
    } cases[] = {
        {"one of two windows", 2, "CChildFrame", TRUE, {}, TRUE},
        {"the last window, answer No", 1, "CChildFrame", TRUE, {IDNO}, TRUE},
        {"the last window, answer Cancel", 1, "CChildFrame", TRUE, {IDCANCEL}, FALSE},
        {"the last window, not modified", 1, "CChildFrame", FALSE, {}, TRUE},
        {"a shape table window", 1, "CGridFrame", TRUE, {}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSchematDoc document;
        document.SetTitle("plan.sgd");
        // Declared after the document, so the views take themselves off its list while it still
        // exists.
        std::vector<std::unique_ptr<CTestView>> views;
        for (int i = 0; i < c.drawingWindows; ++i)
            views.push_back(std::make_unique<CTestView>(document));
        // Registered in every case, so with one drawing window there are still two views, and
        // counting views alone would give the wrong answer.
        CTestView shapeTable(document); // a window of another kind does not count
        shapeTable.m_FrameClass = "CGridFrame";
        document.SetModifiedFlag(c.modified);
        CMessageBoxScript boxes;
        // Where the list of answers is empty, the script is given no box to expect.
        for (const int answer : c.answers)
            boxes.Answer(answer, "Save changes to plan.sgd?");
        EXPECT_EQ(document.CanCloseFrame(c.closingFrame), c.canClose);
    }
}

} // namespace
