// The drawing tools chosen as a person chooses them in the running program: the tool bar's
// button clicked, the menu's key pressed, the command sent to the main window. Each reaches the
// active drawing view, and a drag of real mouse events on the view then draws the figure.

#include "app/blank_template.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/mdi.h"
#include "platform/framework/wnd_host.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The tests start the whole program on a blank drawing, choose a tool by command, tool bar click
// or key, and read the result from the active view's draw context. Mouse events sent to the view's
// widget then draw a figure, which is counted under the page's root group. SetUp stores the active
// view in m_pView, and the helpers that read the tool or count figures depend on it. The command
// below puts the view back on ToolSelect, so that a later choice shows as a change.
constexpr UINT kSelectTool = 32774;

// The members are public because the lambdas in the test's table reach them through a
// DrawingToolRouteTest reference; protected members would not be accessible that way from the
// class TEST_F derives.
class DrawingToolRouteTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        m_StartFolder = std::filesystem::current_path();
        // The settings path, the file's content and the cache reset all come before InitInstance,
        // so the program starts with the scratch settings and not with values cached by an earlier
        // test.
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        m_Folder.WriteFile("Schemograph.ini", "[Default values]\nShowStartDlg=0\n");
        ResetProfileCache();
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        // The template has to be in the Libraries folder before the program starts, as the tests
        // need a drawing window to be open right after the start.
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
        ASSERT_TRUE(m_App->InitInstance());
        FrameworkDriver::RunIdle();
        // Checked before use, because the next line goes through the active child window to reach
        // its view.
        ASSERT_NE(Frame()->MDIGetActive(), nullptr);
        m_pView = dynamic_cast<CSchematView*>(Frame()->MDIGetActive()->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
    }

    void TearDown() override
    {
        // The program goes first, while its settings file and folder still exist; events it left
        // behind are processed before the settings are reset. m_pView dangles from here on.
        m_App.reset();
        FrameworkDriver::ProcessEvents();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    CMainFrame* Frame() const { return m_App->GetMainFrame(); }
    int Tool() const { return m_pView->GetContext()->GetToolCode(); }

    std::size_t FigureCount() const
    {
        // The cast is unchecked and relies on the view belonging to a CSchematDoc. Only direct
        // children of the root are counted, so a group would count as one figure.
        auto* document = static_cast<CSchematDoc*>(m_pView->GetDocument());
        return document->GetDrawing().GetPage(m_pView->GetPageIndex())->GetRoot()->GetChildCount();
    }

    /// A mouse event as the toolkit delivers it to the window's widget.
    static void SendMouse(CWnd* window, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held)
    {
        QWidget* widget = window->GetHost();
        ASSERT_NE(widget, nullptr);
        // The point is in the widget's own coordinates and the global position is derived from it.
        // For a press, held already includes the button; for a release it no longer does; a move
        // passes NoButton as the button and names the pressed ones in held.
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the handler has run when it returns and the event can
        // live on the stack.
        QApplication::sendEvent(widget, &event);
    }

    /// A click on the standard tool bar's button of the command.
    void ClickToolBarButton(UINT id)
    {
        CToolBarEx* bar = Frame()->GetStandardToolBar();
        const int index = bar->CommandToIndex(id);
        // A command without a button gives a negative index, which must not reach GetItemRect.
        ASSERT_GE(index, 0);
        RECT rect{};
        bar->GetItemRect(index, &rect);
        const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        // The pointer moves onto the button before the press, as it would with a real mouse.
        SendMouse(bar, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
        SendMouse(bar, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        SendMouse(bar, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        // Lets events queued by the click run, so the caller can check the tool right away.
        FrameworkDriver::ProcessEvents();
    }

    // Declared first and therefore destroyed last, after the program that uses the folder.
    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
    CSchematView* m_pView = nullptr;
};

} // namespace

TEST_F(DrawingToolRouteTest, EveryWayOfChoosingAToolReachesTheActiveView)
{
    // The command identifies the tool bar button to check afterwards, even for the key routes,
    // whose lambdas ignore the id they are given.
    struct Way {
        const char* name;
        UINT command;
        int tool;
        std::function<void(DrawingToolRouteTest&, UINT)> choose;
    };
    // The rectangle is reached by command, button and Ctrl+7. The key is sent once to the view and
    // once to the main window, since it must work wherever it arrives.
    const Way ways[] = {
        {"command to the main window", 32790, ToolRectangle,
         [](DrawingToolRouteTest& test, UINT id) {
             EXPECT_TRUE(FrameworkDriver::SendCommand(test.Frame(), id));
         }},
        {"tool bar button", 32790, ToolRectangle,
         [](DrawingToolRouteTest& test, UINT id) { test.ClickToolBarButton(id); }},
        {"tool bar button", 32791, ToolEllipse,
         [](DrawingToolRouteTest& test, UINT id) { test.ClickToolBarButton(id); }},
        {"tool bar button", 32777, ToolLine,
         [](DrawingToolRouteTest& test, UINT id) { test.ClickToolBarButton(id); }},
        {"Ctrl+7 on the view", 32790, ToolRectangle,
         [](DrawingToolRouteTest& test, UINT) {
             FrameworkDriver::PressKey(test.m_pView, '7', TRUE);
         }},
        {"Ctrl+7 on the main window", 32790, ToolRectangle,
         [](DrawingToolRouteTest& test, UINT) {
             FrameworkDriver::PressKey(test.Frame(), '7', TRUE);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SCOPED_TRACE(way.command);
        // Several neighbouring rows choose the rectangle. Without going back to the select tool, a
        // route that did nothing would pass on the tool left by the row before.
        ASSERT_TRUE(FrameworkDriver::SendCommand(Frame(), kSelectTool));
        ASSERT_EQ(Tool(), ToolSelect);
        way.choose(*this, way.command);
        EXPECT_EQ(Tool(), way.tool);
        // The tool bar shows the chosen tool pressed after the idle pass.
        FrameworkDriver::RunIdle();
        CToolBarEx* bar = Frame()->GetStandardToolBar();
        // The state holds several bits, so the checked bit is masked out. The select button must
        // have lost it, which shows that the two are not pressed together.
        EXPECT_NE(bar->GetButtonState(bar->CommandToIndex(way.command)) & TBBS_CHECKED, 0u);
        EXPECT_EQ(bar->GetButtonState(bar->CommandToIndex(kSelectTool)) & TBBS_CHECKED, 0u);
    }
}

TEST_F(DrawingToolRouteTest, ARealDragAfterTheToolBarClickDrawsOneRectangle)
{
    ClickToolBarButton(32790);
    ASSERT_EQ(Tool(), ToolRectangle);
    // Counted before the drag, so the check does not depend on how many figures the page starts
    // with.
    const std::size_t before = FigureCount();
    SendMouse(m_pView, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    SendMouse(m_pView, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    // Eight moves with the button held run from (125, 108) to (300, 164), the point of the
    // release. They must produce one figure, not one for each move.
    for (int step = 1; step <= 8; ++step)
        SendMouse(m_pView, QEvent::MouseMove, QPoint(100 + 25 * step, 100 + 8 * step), Qt::NoButton,
                  Qt::LeftButton);
    SendMouse(m_pView, QEvent::MouseButtonRelease, QPoint(300, 164), Qt::LeftButton, Qt::NoButton);
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(FigureCount(), before + 1);
}

TEST_F(DrawingToolRouteTest, CtrlSWritesTheDrawingToItsFile)
{
    // The drawing's file holds an empty page; a rectangle is drawn, then Ctrl+S pressed.
    auto* document = static_cast<CSchematDoc*>(m_pView->GetDocument());
    const std::string path = m_Folder.File("plan.sgd");
    // The file is first written with an empty page, so the one figure read back at the end can
    // only have got there through Ctrl+S.
    ASSERT_EQ(FigureCount(), 0u);
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    // Gives the document its file name, so that Ctrl+S has a file to write to. FALSE keeps the
    // path out of the recent file list.
    document->SetPathName(path, FALSE);
    ASSERT_TRUE(FrameworkDriver::SendCommand(Frame(), 32790));
    FrameworkDriver::ProcessEvents(); // the view lays itself out
    SendMouse(m_pView, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    SendMouse(m_pView, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    SendMouse(m_pView, QEvent::MouseMove, QPoint(200, 160), Qt::NoButton, Qt::LeftButton);
    SendMouse(m_pView, QEvent::MouseButtonRelease, QPoint(200, 160), Qt::LeftButton, Qt::NoButton);
    FrameworkDriver::ProcessEvents();
    ASSERT_EQ(FigureCount(), 1u);
    // The drawing has to be modified before the key is pressed, or the unmodified state afterwards
    // would say nothing about the save.
    ASSERT_TRUE(document->IsModified());

    FrameworkDriver::PressKey(Frame(), 'S', TRUE);
    EXPECT_FALSE(document->IsModified());
    // A second document reads the file from disk, so the count comes from what was written and not
    // from the drawing in memory.
    CSchematDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path.c_str()));
    EXPECT_EQ(reread.GetDrawing().GetPage(0)->GetRoot()->GetChildCount(), 1u);
}
