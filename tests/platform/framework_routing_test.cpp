#include "framework_fixture.h"
#include "platform/framework/control_bar.h"
#include "platform/settings/profile.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace FrameworkFixture;
using FrameworkDriver::PressKey;
using FrameworkDriver::SendCommand;
using FrameworkDriver::ShowMenuItem;

/// A bar with one button per command, its state kept as the idle pass leaves it; a press sends
/// the command to the frame as a tool button does.
class CButtonBar : public CControlBar {
public:
    std::vector<UINT> m_Ids;
    std::map<UINT, BOOL> m_Enabled;

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override
    {
        for (const UINT id : m_Ids) {
            CControlBarCmdUI ui(id);
            ui.m_pBar = this;
            ui.DoUpdate(target, disableIfNoHandler);
            m_Enabled[id] = ui.IsEnabled();
        }
    }
    void Press(UINT id) { GetDockingFrame()->SendMessage(WM_COMMAND, id, 0); }
};

using FrameworkRoutingTest = CProgram;

TEST_F(FrameworkRoutingTest, CommandsReachTheFirstHandlerOnTheRouteAndOnlyEnabledOnesRun)
{
    App()->OnFileNew();
    ASSERT_NE(Active(), nullptr);
    CButtonBar bar;
    ASSERT_TRUE(bar.CreateBar(Frame(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
    struct Case {
        UINT id;
        const char* runs; // who runs it: "view", "frame", ...; "" for nobody
        BOOL enabled;     // as the menu, the bar and the accelerator see it
        BOOL checked;
    };
    const Case cases[] = {
        {kViewAndFrame, "view", TRUE, FALSE},     {kFrameOnly, "frame", TRUE, FALSE},
        {kDocumentOnly, "document", TRUE, FALSE}, {kAppOnly, "app", TRUE, FALSE},
        {kChildFrameOnly, "child", TRUE, FALSE},  {kUnhandled, "", FALSE, FALSE},
        {kDisabledByView, "", FALSE, FALSE},      {kCheckedWithText, "view", TRUE, TRUE},
    };
    for (const Case& c : cases)
        bar.m_Ids.push_back(c.id);
    FrameworkDriver::RunIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CShownMenuItem shown = ShowMenuItem(Frame(), c.id);
        EXPECT_EQ(shown.enabled, c.enabled);
        EXPECT_EQ(shown.checked, c.checked);
        EXPECT_EQ(bar.m_Enabled[c.id], c.enabled);

        // Sent by code, by the bar's button, and by the menu: each runs the handler once
        // when the command is enabled, never when it is not.
        Runs() = CRuns{};
        SendCommand(Frame(), c.id);
        bar.Press(c.id);
        Frame()->TriggerShownMenuItem(c.id);
        const int expected = c.enabled ? 3 : 0;
        EXPECT_EQ(Runs().Total(), expected);
        if (c.runs[0] != '\0') {
            EXPECT_EQ(Runs().Count(c.runs, c.id), expected);
        }
    }
    EXPECT_EQ(ShowMenuItem(Frame(), kCheckedWithText).text, "Checked &Now");
}

TEST_F(FrameworkRoutingTest, AcceleratorsRunOnlyEnabledCommands)
{
    App()->OnFileNew();
    CView* view = Active()->GetActiveView();
    ASSERT_NE(view, nullptr);
    struct Case {
        int key;
        UINT id;
        int runs;
    };
    const Case cases[] = {
        {'B', kViewAndFrame, 1}, // the view's handler, not the frame's
        {'D', kDisabledByView, 0},
        {'U', kUnhandled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Runs() = CRuns{};
        PressKey(view, c.key, TRUE);
        EXPECT_EQ(Runs().Total(), c.runs);
        EXPECT_EQ(Runs().Count("frame", c.id), 0);
    }
    // Without Ctrl the key is no accelerator.
    Runs() = CRuns{};
    PressKey(view, 'B');
    EXPECT_EQ(Runs().Total(), 0);
}

TEST_F(FrameworkRoutingTest, TheHighWordReachesTheHandler)
{
    App()->OnFileNew();
    for (const UINT high : {0u, 1u, 15u, 0xFFFFu}) {
        SCOPED_TRACE(high);
        Runs() = CRuns{};
        EXPECT_TRUE(SendCommand(Frame(), kViewAndFrame, high));
        EXPECT_EQ(Runs().Count("view", kViewAndFrame), 1);
        EXPECT_EQ(Runs().lastHighWord, high);
    }
    EXPECT_EQ(CCmdTarget::GetCommandParam(), 0u); // only while the command runs
}

// ---- Document windows.

std::vector<std::string> TitlesInCreationOrder(const CMDIFrameWnd* frame,
                                               const std::vector<CMDIChildWnd*>& children)
{
    std::vector<std::string> titles;
    for (CMDIChildWnd* child : children) {
        (void)frame;
        titles.push_back(child->GetWindowText());
    }
    return titles;
}

TEST_F(FrameworkRoutingTest, TwoDocumentsInThreeWindowsAreNumberedAndSwapTheMenu)
{
    const std::vector<std::string> mainMenu{"&File", "&Help"};
    const std::vector<std::string> documentMenu{"&File", "&Edit", "&Window"};
    EXPECT_EQ(Frame()->GetMenuBarTexts(), mainMenu);

    App()->OnFileNew();
    CMDIChildWnd* first = Active();
    EXPECT_EQ(Frame()->GetMenuBarTexts(), documentMenu);
    App()->OnFileNew();
    CMDIChildWnd* second = Active();
    ASSERT_NE(first, second);
    Frame()->MDIActivate(first);
    ASSERT_TRUE(SendCommand(Frame(), 57648)); // a new window on the first document
    CMDIChildWnd* third = Active();
    ASSERT_NE(third, first);
    ASSERT_EQ(Frame()->GetChildCount(), 3u);
    EXPECT_EQ(first->GetActiveDocument(), third->GetActiveDocument());
    EXPECT_EQ(TitlesInCreationOrder(Frame(), {first, second, third}),
              (std::vector<std::string>{"Untitled1:1", "Untitled2", "Untitled1:2"}));
    // The active window is the top of the z-order.
    EXPECT_EQ(Frame()->GetChildrenInZOrder().front(), third);

    // Closing one of two windows numbers the other no more; the document stays.
    third->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(first->GetWindowText(), "Untitled1");
    EXPECT_EQ(App()->GetOpenDocumentCount(), 2u);
    EXPECT_EQ(Frame()->GetMenuBarTexts(), documentMenu);

    // The last window of a document closes the document; the last window of all brings the
    // main window's own menu back.
    first->SendMessage(WM_CLOSE);
    second->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(Frame()->GetChildCount(), 0u);
    EXPECT_EQ(App()->GetOpenDocumentCount(), 0u);
    EXPECT_EQ(Frame()->GetMenuBarTexts(), mainMenu);
    EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
}

TEST_F(FrameworkRoutingTest, CtrlF4AndCtrlF6ReachOnlyTheProgramsCommands)
{
    App()->OnFileNew();
    App()->OnFileNew();
    CMDIChildWnd* active = Active();
    ASSERT_EQ(Frame()->GetChildCount(), 2u);
    struct Case {
        int key;
        UINT id;
    };
    for (const Case c : {Case{VK_F4, kCloseWindow}, Case{VK_F6, kNextWindow}}) {
        SCOPED_TRACE(c.id);
        Runs() = CRuns{};
        PressKey(active->GetActiveView(), c.key, TRUE);
        FrameworkDriver::ProcessEvents();
        EXPECT_EQ(Runs().Count("frame", c.id), 1);
        // The toolkit's own window handling did nothing: same windows, same active one.
        EXPECT_EQ(Frame()->GetChildCount(), 2u);
        EXPECT_EQ(Active(), active);
    }
}

TEST_F(FrameworkRoutingTest, NextWindowCyclesTheZOrder)
{
    App()->OnFileNew();
    CMDIChildWnd* a = Active();
    App()->OnFileNew();
    CMDIChildWnd* b = Active();
    App()->OnFileNew();
    CMDIChildWnd* c = Active();
    ASSERT_EQ(Frame()->GetChildrenInZOrder(), (std::vector<CMDIChildWnd*>{c, b, a}));
    Frame()->MDINext();
    EXPECT_EQ(Frame()->GetChildrenInZOrder(), (std::vector<CMDIChildWnd*>{b, a, c}));
    Frame()->MDINext(TRUE);
    EXPECT_EQ(Active(), c);
}

TEST_F(FrameworkRoutingTest, AMaximisedChildHandsItsStateToTheNextAndKeepsItsPlacement)
{
    App()->OnFileNew();
    CMDIChildWnd* first = Active();
    first->MDIMaximize();
    App()->OnFileNew();
    CMDIChildWnd* second = Active();
    EXPECT_TRUE(second->IsZoomed());
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(second->GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{10, 20, 310, 220};
    ASSERT_TRUE(second->SetWindowPlacement(&placement));
    EXPECT_FALSE(second->IsZoomed());
    RECT rect;
    second->GetWindowRect(&rect);
    EXPECT_EQ(CRect(rect), CRect(10, 20, 310, 220));
}

// ---- Recent files.

TEST_F(FrameworkRoutingTest, RecentFilesListNewestFirstAndDropAFileThatNoLongerOpens)
{
    CScratchFolder folder;
    SetSettingsFilePath(folder.File("Schemograph.ini"));
    App()->LoadStdProfileSettings(4);
    ASSERT_NE(App()->GetRecentFileList(), nullptr);
    for (const char* path : {"/data/a.sgd", "/missing/b.sgd", "/data/c.sgd"})
        App()->AddToRecentFileList(path);
    EXPECT_EQ(App()->GetRecentFileList()->GetFiles(),
              (std::vector<std::string>{"/data/c.sgd", "/missing/b.sgd", "/data/a.sgd"}));
    // The menu shows the entries in the recent-file slot.
    App()->OnFileNew();
    EXPECT_EQ(ShowMenuItem(Frame(), ID_FILE_MRU_FILE1 + 1).text, "&2 /missing/b.sgd");
    EXPECT_TRUE(ShowMenuItem(Frame(), ID_FILE_MRU_FILE1 + 2).enabled);

    // The second entry fails to open: it leaves the list.
    ASSERT_TRUE(SendCommand(Frame(), ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(App()->GetRecentFileList()->GetFiles(),
              (std::vector<std::string>{"/data/c.sgd", "/data/a.sgd"}));
    // The third opens and moves to the top.
    ASSERT_TRUE(SendCommand(Frame(), ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(App()->GetRecentFileList()->GetFiles(),
              (std::vector<std::string>{"/data/a.sgd", "/data/c.sgd"}));

    // The list survives the program's end.
    App()->SaveStdProfileSettings();
    CRecentFileList reread(4);
    reread.ReadList();
    EXPECT_EQ(reread.GetFiles(), App()->GetRecentFileList()->GetFiles());
    EXPECT_EQ(GetProfileString("Recent File List", "File2", ""), "/data/c.sgd");
    EXPECT_EQ(GetProfileString("Recent File List", "File3", "none"), "none");
    SetSettingsFilePath({});
}

} // namespace
