#include "app/hyperlink.h"
#include "figures/guide_figure.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr double kTenDigitPi = 3.1415926535;

/// Keys held for the length of a case.
struct HeldKey {
    explicit HeldKey(int key, bool down = true) : m_Key(key), m_Down(down)
    {
        if (down)
            RecordKeyState(key, true);
    }
    ~HeldKey()
    {
        if (m_Down)
            RecordKeyState(m_Key, false);
    }
    int m_Key;
    bool m_Down;
};

/// The page point of a figure's handle point.
CDPoint HandlePagePoint(CFigure& figure, int index)
{
    const HandlePoint& h = figure.GetHandles()[static_cast<std::size_t>(index)];
    return figure.LocalToPage(CDPoint(h.x, h.y));
}

struct CursorWindow : FinishWindow {
    CursorWindow() { view.SetTool(ToolSelect); }

    int At(CDPoint point)
    {
        view.UpdateCursor(point);
        return view.m_nCursorId;
    }
};

} // namespace

TEST(CursorChoice, EmptyPaperShowsTheArrowAndReady)
{
    for (int tool : {ToolSelect, ToolRotate, ToolConnectionPoint, ToolInsertVertex}) {
        CursorWindow window;
        window.view.SetTool(tool);
        EXPECT_EQ(window.At(CDPoint(500, 500)), 253) << tool;
        EXPECT_EQ(window.view.GetCursorPrompt(), "Ready") << tool;
        EXPECT_EQ(CSchematView::GetViewClassCursor(), 253u) << tool;
    }
}

TEST(CursorChoice, DefaultsByTool)
{
    const struct {
        int tool;
        int cursor;
    } cases[] = {
        {ToolText, 214},      {ToolTextBox, 214},     {ToolSector, 192},
        {ToolLine, 191},      {ToolArc, 193},         {ToolRectangle, 190},
        {ToolSpline, 194},    {ToolEllipse, 195},     {ToolZoomBox, 314},
        {ToolConnector, 103}, {ToolScrollHand, 1195}, {ToolDirectConnector, 105},
        {ToolStamp, 253}, // nothing to stamp: the select tool's
    };
    for (const auto& c : cases) {
        CursorWindow window;
        window.view.SetTool(c.tool);
        EXPECT_EQ(window.At(CDPoint(1500, 1200)), c.cursor) << c.tool;
    }
}

// Handles 0 and 4, 1 and 5, 2 and 6, 3 and 7 of an unturned figure; turned figures by their
// direction on the page, an exact limit giving the diagonal.
TEST(CursorChoice, ResizeCursorFollowsTheHandleAndTheFiguresTurn)
{
    const struct {
        double angle; // radians
        int handle;
        int cursor;
    } cases[] = {
        {0, 0, 147}, {0, 1, 149}, {0, 2, 146}, {0, 3, 148},       {0, 4, 147},
        {0, 5, 149}, {0, 6, 146}, {0, 7, 148}, {kTenDigitPi / 4, 0, 148}, {22 * kTenDigitPi / 180, 0, 146},
    };
    for (const auto& c : cases) {
        CursorWindow window;
        CFigure& box = window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
        box.Angle.SetValue(c.angle);
        box.Refresh();
        box.ResetHandleRecords();
        window.Select({&box});
        EXPECT_EQ(window.At(HandlePagePoint(box, c.handle)), c.cursor)
            << c.angle << " handle " << c.handle;
    }
}

TEST(CursorChoice, ControlCursorByItsBehaviour)
{
    const struct {
        int x;
        int y;
        int cursor;
    } cases[] = {{1, 0, 148}, {0, 1, 149}, {1, 1, 144}, {0, 0, 144}};
    for (const auto& c : cases) {
        CursorWindow window;
        CFigure& box = window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
        box.AddControl();
        CControlRow& control = *box.GetControls().back();
        control.X.SetValue(100);
        control.Y.SetValue(50);
        control.XBehaviour.SetValue(c.x);
        control.YBehaviour.SetValue(c.y);
        box.SetCtrlHandles(TRUE);
        window.Select({&box});
        EXPECT_EQ(window.At(box.LocalToPage(CDPoint(100, 50))), c.cursor) << c.x << c.y;
    }
}

TEST(CursorChoice, ManySelectedShowNoHandleCursor)
{
    CursorWindow window;
    std::vector<CFigure*> boxes;
    for (int i = 0; i < 26; ++i)
        boxes.push_back(&window.AddRectangle({100.0 + 60 * (i % 10), 100.0 + 60 * (i / 10)},
                                             {40, 40}, display_colors::kRed));
    window.view.DeselectByLayer(-1);
    for (CFigure* box : boxes)
        window.view.SelectFigure(box, FALSE);
    window.view.m_bHandleKindsShown = 0;
    const CDPoint corner = HandlePagePoint(*boxes[0], 4);
    EXPECT_NE(window.At(corner), 147);
    window.view.DeselectFigure(boxes[25], FALSE);
    EXPECT_EQ(window.At(corner), 147);
}

TEST(CursorChoice, FiguresGuidesCtrlAndSpace)
{
    CursorWindow window;
    window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 800), TRUE);
    CFigure* g = guide.get();
    window.Root().AddChild(std::move(guide));
    g->SetContext(&window.Context());
    g->UpdateBounds();
    const CDPoint inside(400, 350);
    EXPECT_EQ(window.At(inside), 379);
    EXPECT_EQ(window.At(CDPoint(1000, 800)), 148);
    {
        // Ctrl pressed: nothing changes until the next mouse message.
        HeldKey ctrl(VK_CONTROL);
        EXPECT_EQ(window.view.m_nCursorId, 148);
        EXPECT_EQ(window.At(inside), 264);
    }
    {
        HeldKey space(VK_SPACE);
        EXPECT_EQ(window.At(inside), 1195);
        EXPECT_EQ(window.At(CDPoint(1500, 1200)), 1195);
        // During a drag Space changes nothing; the scroll hand's drag keeps the closed hand.
        window.Context().SetDragAction(DragScroll);
        window.view.SetCapture();
        EXPECT_EQ(window.At(inside), 1196);
        window.Context().SetDragAction(DragRubberBand);
        EXPECT_EQ(window.At(inside), 130);
        CWnd::ReleaseCapture();
        window.Context().SetDragAction(DragNone);
    }
}

TEST(CursorChoice, DragStatesWithoutACursorKeepThePressesCursor)
{
    for (int action : {PressFigure, DragRectangle, DragRotate, DragBoxHandle, DragPin}) {
        CursorWindow window;
        window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
        EXPECT_EQ(window.At(CDPoint(400, 350)), 379);
        window.view.SetCapture();
        window.Context().SetDragAction(action);
        EXPECT_EQ(window.At(CDPoint(1500, 1200)), 379) << action;
        EXPECT_EQ(window.view.GetCursorPrompt(), "Ready");
        CWnd::ReleaseCapture();
        window.Context().SetDragAction(DragNone);
    }
}

// A page link shows its prompt only through the frame of a selected figure; other links show
// their target text.
TEST(CursorChoice, LinkPrompts)
{
    CursorWindow window;
    auto second = std::make_unique<CPage>();
    second->SetRoot(std::make_unique<CGroupFigure>());
    second->SetName("Details");
    window.document.GetDrawing().AddPage(std::move(second));
    CFigure& box = window.AddRectangle({300, 300}, {1000, 600}, display_colors::kRed);
    auto page = std::make_unique<CHyperlink>();
    page->SetKind(CHyperlink::Page);
    page->SetTargetPage(window.document.GetDrawing().GetPage(1)->GetRoot());
    box.SetHyperlink(std::move(page));
    EXPECT_EQ(window.At(CDPoint(400, 350)), 379);
    EXPECT_EQ(window.view.GetCursorPrompt(), "Ready");
    window.Select({&box});
    // On the selection frame: the hand and the page's name.
    // On the selection frame of a figure that a locked layer keeps from answering the figure
    // tests: the hand and the page's name.
    box.SetLayer(1);
    window.document.GetDrawing().GetLayer(1).bLock = 1;
    EXPECT_EQ(window.At(CDPoint(300, 450)), 254);
    EXPECT_EQ(window.view.GetCursorPrompt(), "Page To: Details");
    // Where the figure itself answers, the later figure test decides: a page link is no link
    // there.
    window.document.GetDrawing().GetLayer(1).bLock = 0;
    EXPECT_EQ(window.At(CDPoint(300, 450)), 379);
    EXPECT_EQ(window.view.GetCursorPrompt(), "Ready");

    auto web = std::make_unique<CHyperlink>();
    web->SetKind(3);
    web->SetTarget("http://example.org/");
    box.SetHyperlink(std::move(web));
    window.view.DeselectByLayer(-1);
    EXPECT_EQ(window.At(CDPoint(400, 350)), 254);
    EXPECT_EQ(window.view.GetCursorPrompt(), "http://example.org/");
}

// The connector tool frames the glue target under the pointer: a connection point 5 pixels
// around, a whole figure by its corners.
TEST(CursorChoice, ConnectorToolFramesTheGlueTarget)
{
    CursorWindow window;
    window.view.SetTool(ToolConnector);
    CFigure& box = window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
    box.AddConnectionPoint(CDPoint(300, 350));
    EXPECT_EQ(window.At(CDPoint(300, 350)), 142);
    EXPECT_EQ(window.view.m_pCursorFigure, &box);
    const POINT p = window.Context().DocToDevicePoint(CDPoint(300, 350));
    EXPECT_EQ(window.view.m_NewTargetFrame.left, p.x - 5);
    EXPECT_EQ(window.view.m_NewTargetFrame.right, p.x + 5);
    EXPECT_EQ(window.view.m_NewTargetFrame.top, p.y - 5);
    EXPECT_EQ(window.view.m_NewTargetFrame.bottom, p.y + 5);
    // Off every target: the frame is emptied.
    EXPECT_EQ(window.At(CDPoint(1500, 1200)), 103);
    EXPECT_EQ(window.view.m_pCursorFigure, nullptr);
    EXPECT_TRUE(IsRectEmpty(&window.view.m_NewTargetFrame));
}
