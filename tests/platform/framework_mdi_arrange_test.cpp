#include "framework_fixture.h"
#include "platform/framework/mdi_arrange.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd_host.h"
#include "support/win_type_printers.h"

#include <QtWidgets/QMdiSubWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace FrameworkFixture;

struct TileCase {
    std::size_t count;
    bool horizontal;
    std::vector<RECT> places;
};

TEST(MdiArrangeTest, TilesShareTheClientAreaExactlyTheActiveWindowTopLeft)
{
    const RECT client{0, 0, 600, 400};
    const TileCase cases[] = {
        {1, false, {{0, 0, 600, 400}}},
        {3, false, {{0, 0, 200, 400}, {200, 0, 400, 400}, {400, 0, 600, 400}}},
        {3, true, {{0, 0, 600, 133}, {0, 133, 600, 266}, {0, 266, 600, 400}}},
        {4,
         false,
         {{0, 0, 300, 200}, {0, 200, 300, 400}, {300, 0, 600, 200}, {300, 200, 600, 400}}},
        // Five side by side: three columns, the extra windows in the last two.
        {5,
         false,
         {{0, 0, 200, 400},
          {200, 0, 400, 200},
          {200, 200, 400, 400},
          {400, 0, 600, 200},
          {400, 200, 600, 400}}},
        {0, true, {}},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << (c.horizontal ? " stacked" : " side by side"));
        EXPECT_EQ(ArrangeTiled(client, c.count, c.horizontal), c.places);
    }
}

TEST(MdiArrangeTest, CascadeStepsDownToTheActiveWindowAndStartsOverAtTheEdge)
{
    const RECT client{0, 0, 300, 240};
    const std::vector<RECT> three = ArrangeCascade(client, 3, 20);
    ASSERT_EQ(three.size(), 3u);
    // The window at the bottom of the z-order sits at the corner, the active one furthest in.
    EXPECT_EQ(three[2], (RECT{0, 0, 260, 200}));
    EXPECT_EQ(three[1], (RECT{20, 20, 280, 220}));
    EXPECT_EQ(three[0], (RECT{40, 40, 300, 240}));
    for (const RECT& place : ArrangeCascade(client, 12, 20)) {
        SCOPED_TRACE(testing::Message() << place);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, 300);
        EXPECT_LE(place.bottom, 240);
        EXPECT_GE(place.right - place.left, 200); // at least two thirds of the width
    }
}

using MdiArrangeFrameTest = CProgram;

TEST_F(MdiArrangeFrameTest, TheWindowCommandsPlaceEveryDocumentWindowAndRestoreAMaximisedOne)
{
    App()->OnFileNew();
    App()->OnFileNew();
    App()->OnFileNew();
    CMDIChildWnd* active = Active();
    active->MDIMaximize();
    const RECT client = Frame()->GetMdiClientRect();
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);

    FrameworkDriver::SendCommand(Frame(), ID_WINDOW_TILE_VERT);
    EXPECT_FALSE(active->IsZoomed());
    const std::vector<RECT> columns = ArrangeTiled(client, 3, false);
    const std::vector<CMDIChildWnd*>& children = Frame()->GetChildrenInZOrder();
    ASSERT_EQ(children.size(), 3u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        WINDOWPLACEMENT placement;
        ASSERT_TRUE(children[i]->GetWindowPlacement(&placement));
        EXPECT_EQ(placement.rcNormalPosition, columns[i]) << i;
    }

    FrameworkDriver::SendCommand(Frame(), ID_WINDOW_CASCADE);
    WINDOWPLACEMENT front;
    ASSERT_TRUE(Active()->GetWindowPlacement(&front));
    WINDOWPLACEMENT back;
    ASSERT_TRUE(children.back()->GetWindowPlacement(&back));
    EXPECT_GT(front.rcNormalPosition.top, back.rcNormalPosition.top);
    EXPECT_EQ(Active(), active);
}

/// The toolkit's frame (title bar and borders) around a document window.
QMdiSubWindow* ShellOfChild(const CMDIChildWnd* child)
{
    return child->GetHost() ? qobject_cast<QMdiSubWindow*>(child->GetHost()->parentWidget())
                            : nullptr;
}

QRect QRectOf(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

TEST_F(MdiArrangeFrameTest, ArrangedWindowsShowTheirTitleBarsAtTheirPlacesWithTheViewBelow)
{
    App()->OnFileNew();
    FrameworkDriver::SendCommand(Frame(), 57648); // Window > New Window
    App()->OnFileNew();
    const RECT client = Frame()->GetMdiClientRect();
    struct Case {
        UINT command;
        std::vector<RECT> places;
    };
    const std::vector<RECT> cascade = ArrangeCascade(
        client, 3, GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE));
    for (const Case& c : {Case{ID_WINDOW_TILE_VERT, ArrangeTiled(client, 3, false)},
                          Case{ID_WINDOW_TILE_HORZ, ArrangeTiled(client, 3, true)},
                          Case{ID_WINDOW_CASCADE, cascade}}) {
        SCOPED_TRACE(c.command);
        FrameworkDriver::SendCommand(Frame(), c.command);
        FrameworkDriver::ProcessEvents();
        const std::vector<CMDIChildWnd*>& children = Frame()->GetChildrenInZOrder();
        ASSERT_EQ(children.size(), 3u);
        for (std::size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE(i);
            QMdiSubWindow* shell = ShellOfChild(children[i]);
            ASSERT_NE(shell, nullptr);
            EXPECT_TRUE(shell->isVisible());
            EXPECT_EQ(shell->geometry(), QRectOf(c.places[i]));
            // The window fills the frame below its title bar: nothing of it is pushed out.
            const QRect inside = children[i]->GetHost()->geometry();
            EXPECT_TRUE(shell->rect().contains(inside)) << inside.x() << "," << inside.y();
            EXPECT_GT(inside.top(), 0);
            EXPECT_GE(inside.width(), shell->width() - 2 * inside.left());
            EXPECT_GE(inside.height(), shell->height() - inside.top() - inside.left());
            RECT clientArea;
            children[i]->GetClientRect(&clientArea);
            EXPECT_EQ(clientArea.right, inside.width());
            EXPECT_EQ(clientArea.bottom, inside.height());
        }
    }
}

/// A document window that opens shown and maximised, as the program's do.
class CMaximizedChild : public CMDIChildWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.style |= WS_VISIBLE | WS_MAXIMIZE;
        return TRUE;
    }
};

TEST_F(MdiArrangeFrameTest, AFailedOpenLeavesTheMaximisedWindowMaximisedAndTheOthersInPlace)
{
    App()->OnFileNew();
    App()->OnFileNew();
    FrameworkDriver::SendCommand(Frame(), ID_WINDOW_TILE_VERT);
    FrameworkDriver::ProcessEvents();
    CMDIChildWnd* behind = Frame()->GetChildrenInZOrder().back();
    const QRect behindPlace = ShellOfChild(behind)->geometry();
    CMDIChildWnd* active = Active();
    active->MDIMaximize();
    FrameworkDriver::ProcessEvents();

    App()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kDocResource, MakeFactory<CTestDoc, CDocument>(),
        MakeFactory<CMaximizedChild, CMDIChildWnd>(), MakeFactory<CTestView, CView>()));
    EXPECT_EQ(App()->GetDocTemplates().back()->OpenDocumentFile("/missing/drawing.tst", TRUE),
              nullptr);
    FrameworkDriver::RunIdle();
    FrameworkDriver::ProcessEvents();

    EXPECT_EQ(Active(), active);
    EXPECT_TRUE(active->IsZoomed());
    EXPECT_TRUE(ShellOfChild(active)->isMaximized());
    EXPECT_FALSE(behind->IsZoomed());
    EXPECT_FALSE(ShellOfChild(behind)->isMaximized());
    EXPECT_EQ(ShellOfChild(behind)->geometry(), behindPlace);
}

} // namespace

namespace {

TEST_F(MdiArrangeFrameTest, ANewNameShowsAtOnceInTheWindowTitleAndTheWindowMenu)
{
    App()->OnFileNew();
    CDocument* document = Active()->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    const std::string before = Active()->GetWindowText();
    // Save As names the document anew: the window and the Window menu follow without waiting
    // for anything else to change.
    document->SetPathName("/data/renamed.tst", FALSE);
    EXPECT_NE(Active()->GetWindowText(), before);
    EXPECT_EQ(Active()->GetWindowText(), "renamed.tst");
    EXPECT_EQ(FrameworkDriver::ShowMenuItem(Frame(), 0xFF00).text, "&1 renamed.tst");
}

} // namespace

namespace {

/// The main window's title as the window manager shows it.
std::string ShownTitle(const CFrameWnd* frame)
{
    return frame->GetHost()->window()->windowTitle().toStdString();
}

TEST_F(MdiArrangeFrameTest, AMaximisedWindowIsNamedOnceInBracketsInTheMainWindowsTitle)
{
    const std::string program = "Tester";
    Frame()->SetTitle(program);
    App()->OnFileNew();
    CMDIChildWnd* behind = Active();
    App()->OnFileNew();
    CMDIChildWnd* front = Active();
    ASSERT_NE(behind, front);
    FrameworkDriver::ProcessEvents();
    const std::string frontName = front->GetWindowText();
    EXPECT_EQ(ShownTitle(Frame()), program + " - " + front->GetActiveDocument()->GetTitle());

    front->MDIMaximize();
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(ShownTitle(Frame()), program + " - [" + frontName + "]");

    // A new name replaces the old one in the brackets; nothing is repeated.
    front->GetActiveDocument()->SetPathName("/data/renamed.tst", FALSE);
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(ShownTitle(Frame()), program + " - [renamed.tst]");

    // A window that renames itself without telling the main window is named there too, once
    // the toolkit's events have run.
    front->SetWindowText("Retitled");
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(ShownTitle(Frame()), program + " - [Retitled]");

    // The maximised state passes to the window activated next, and so does the name.
    Frame()->MDIActivate(behind);
    FrameworkDriver::ProcessEvents();
    ASSERT_TRUE(behind->IsZoomed());
    EXPECT_EQ(ShownTitle(Frame()), program + " - [" + behind->GetWindowText() + "]");

    // Restored with the toolkit's own button: the window is no longer maximised for the
    // program either, and the title names the document without brackets.
    ShellOfChild(behind)->showNormal();
    FrameworkDriver::ProcessEvents();
    EXPECT_FALSE(behind->IsZoomed());
    EXPECT_EQ(ShownTitle(Frame()), program + " - " + behind->GetActiveDocument()->GetTitle());

    // Maximised the same way.
    ShellOfChild(behind)->showMaximized();
    FrameworkDriver::ProcessEvents();
    EXPECT_TRUE(behind->IsZoomed());
    EXPECT_EQ(ShownTitle(Frame()), program + " - [" + behind->GetWindowText() + "]");

    behind->MDIRestore();
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(ShownTitle(Frame()), program + " - " + behind->GetActiveDocument()->GetTitle());
}

} // namespace
