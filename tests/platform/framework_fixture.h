/*
 * Each command handler here only counts itself in the shared CRuns object under the label of its
 * class, so a test can send a command and read from Runs() who received it. Some commands have two
 * handlers, one has none and one is disabled, which makes the routing order and its fallbacks
 * visible. CProgram builds the application, its template and the main window anew for each test
 * and takes them down in a fixed order.
 */
#pragma once

// A small multiple-document program for the framework's tests: an application with one
// template (document, document window, view), a main window with its menu and accelerators,
// and counters of the handlers that ran.

#include "platform/framework/accel.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/mdi.h"
#include "platform/framework/menu.h"
#include "platform/framework/view.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace FrameworkFixture {

// Resource numbers of the test program (clear of the program's own).
inline constexpr UINT kMainResource = 9110;
inline constexpr UINT kDocResource = 9111;

// Commands, by who handles them.
inline constexpr UINT kViewAndFrame = 41001;
inline constexpr UINT kFrameOnly = 41002;
inline constexpr UINT kDocumentOnly = 41003;
inline constexpr UINT kAppOnly = 41004;
// No class here adds a handler for this one, though the document menu and Ctrl+U both offer it.
inline constexpr UINT kUnhandled = 41005;
// The view has both a handler and an update that disables the command, so a count above zero means
// that a disabled command ran.
inline constexpr UINT kDisabledByView = 41006;
// The view's update checks this item and replaces its menu text "Checked" with "Checked &Now".
inline constexpr UINT kCheckedWithText = 41007;
inline constexpr UINT kChildFrameOnly = 41008;
// The main frame answers this and the next command with a counter only. Neither is in the menus
// below; they are reached through the accelerators.
inline constexpr UINT kCloseWindow = 33062;
inline constexpr UINT kNextWindow = 33063;

/// Which handler ran how often, by name ("view 41001"...), and the high word last seen.
struct CRuns {
    std::map<std::string, int> counts;
    UINT lastHighWord = 0;
    void Ran(const std::string& who, UINT id)
    {
        // A missing entry starts at zero, so the first run gives 1.
        ++counts[who + " " + std::to_string(id)];
        // Read while the handler is running, because the value belongs to the command being
        // dispatched. Only that of the latest handler is kept.
        lastHighWord = CCmdTarget::GetCommandHighWord();
    }
    int Count(const std::string& who, UINT id) const
    {
        // Uses find instead of the index operator, so asking about a handler that never ran gives
        // 0 and adds no entry.
        const auto found = counts.find(who + " " + std::to_string(id));
        return found == counts.end() ? 0 : found->second;
    }
    // Sums the runs of all handlers; 0 shows that nobody took the command.
    int Total() const
    {
        int total = 0;
        for (const auto& [name, count] : counts)
            total += count;
        return total;
    }
};

// The handlers capture nothing and reach their counters through this one object. Being an inline
// function, it gives the same object in every source file that includes the header.
inline CRuns& Runs()
{
    static CRuns runs;
    return runs;
}

class CTestDoc : public CDocument {
public:
    CTestDoc()
    {
        // The label names the class, not the object: two open documents add to the same count.
        AddCommand(kDocumentOnly, [] { Runs().Ran("document", kDocumentOnly); });
    }
    /// A path starting with "/missing" does not open.
    BOOL OnOpenDocument(const char* path) override
    {
        // Searching backwards from position 0 can match only at the start, so
        // "/missing/drawing.tst" fails while "/data/missing" opens. No file is read, so the path
        // need not exist.
        return std::string(path).rfind("/missing", 0) == 0 ? FALSE : TRUE;
    }
};

class CTestView : public CView {
public:
    CTestView()
    {
        // The main frame handles this command as well; the label in the count tells which of the
        // two got it.
        AddCommand(kViewAndFrame, [] { Runs().Ran("view", kViewAndFrame); });
        AddCommand(kDisabledByView, [] { Runs().Ran("view", kDisabledByView); });
        AddUpdate(kDisabledByView, [](CCmdUI& ui) { ui.Enable(FALSE); });
        AddCommand(kCheckedWithText, [] { Runs().Ran("view", kCheckedWithText); });
        AddUpdate(kCheckedWithText, [](CCmdUI& ui) {
            ui.SetCheck(1);
            ui.SetText("Checked &Now");
        });
    }
    void OnDraw(CDC* /*dc*/) override {}
};

class CTestChild : public CMDIChildWnd {
public:
    CTestChild()
    {
        AddCommand(kChildFrameOnly, [] { Runs().Ran("child", kChildFrameOnly); });
    }
};

class CTestMainFrame : public CMDIFrameWnd {
public:
    CTestMainFrame()
    {
        AddCommand(kViewAndFrame, [] { Runs().Ran("frame", kViewAndFrame); });
        AddCommand(kFrameOnly, [] { Runs().Ran("frame", kFrameOnly); });
        AddCommand(kCloseWindow, [] { Runs().Ran("frame", kCloseWindow); });
        AddCommand(kNextWindow, [] { Runs().Ran("frame", kNextWindow); });
    }
};

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Test")
    {
        AddCommand(kAppOnly, [] { Runs().Ran("app", kAppOnly); });
    }
};

using Line = CMenuResourceLine;
using Kind = CMenuResourceLine::Kind;

// The menu is a flat list: Popup opens a level and EndPopup closes it, so the two must stay
// paired. Pop-ups and separators carry id 0.
inline constexpr std::array kMainMenu{
    Line{Kind::Popup, 0, "&File"},
    Line{Kind::Item, ID_FILE_NEW, "&New\tCtrl+N"},
    Line{Kind::Item, ID_FILE_OPEN, "&Open..."},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, ID_FILE_MRU_FILE1, "Recent File"},
    Line{Kind::Separator, 0, ""},
    Line{Kind::Item, ID_APP_EXIT, "E&xit"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Help"},
    Line{Kind::Item, kAppOnly, "&About"},
    Line{Kind::EndPopup, 0, ""},
};

// Its Edit pop-up has an item for each routing case above, so both the handlers and the item
// states can be tested through the menu.
inline constexpr std::array kDocumentMenu{
    Line{Kind::Popup, 0, "&File"},
    Line{Kind::Item, ID_FILE_NEW, "&New\tCtrl+N"},
    Line{Kind::Item, ID_FILE_MRU_FILE1, "Recent File"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Edit"},
    Line{Kind::Item, kViewAndFrame, "View and frame"},
    Line{Kind::Item, kFrameOnly, "Frame only"},
    Line{Kind::Item, kDocumentOnly, "Document only"},
    Line{Kind::Item, kAppOnly, "Application only"},
    Line{Kind::Item, kUnhandled, "Nobody"},
    Line{Kind::Item, kDisabledByView, "Disabled"},
    Line{Kind::Item, kCheckedWithText, "Checked"},
    Line{Kind::Item, kChildFrameOnly, "Child frame only"},
    Line{Kind::EndPopup, 0, ""},
    Line{Kind::Popup, 0, "&Window"},
    Line{Kind::Item, 57648, "&New Window"},
    Line{Kind::Item, ID_WINDOW_CASCADE, "&Cascade"},
    Line{Kind::EndPopup, 0, ""},
};

// Includes a command without a handler and a disabled one, so tests can see what their keys do.
inline constexpr std::array kAccelerators{
    ACCEL{FVIRTKEY | FCONTROL, VK_F4, kCloseWindow},
    ACCEL{FVIRTKEY | FCONTROL, VK_F6, kNextWindow},
    ACCEL{FVIRTKEY | FCONTROL, 'U', kUnhandled},
    ACCEL{FVIRTKEY | FCONTROL, 'D', kDisabledByView},
    ACCEL{FVIRTKEY | FCONTROL, 'B', kViewAndFrame},
};

/// The running test program: the application, its template and its main window.
class CProgram : public ::testing::Test {
protected:
    // The resources are registered before LoadFrame asks for them by number, and the template is
    // added before the window exists.
    void SetUp() override
    {
        // The counters outlive a single test, so they are cleared here.
        Runs() = CRuns{};
        RegisterMenuResource(kMainResource, kMainMenu);
        RegisterMenuResource(kDocResource, kDocumentMenu);
        RegisterAcceleratorResource(kMainResource, kAccelerators);
        InstallPreTranslateFilter();
        m_App = std::make_unique<CTestApp>();
        m_App->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            kDocResource, MakeFactory<CTestDoc, CDocument>(),
            MakeFactory<CTestChild, CMDIChildWnd>(), MakeFactory<CTestView, CView>()));
        m_Frame = new CTestMainFrame;
        m_OwnedFrame.reset(m_Frame);
        m_App->m_pMainWnd = m_Frame;
        // If the window fails to load, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(m_Frame->LoadFrame(kMainResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_Frame->ShowWindow(SW_SHOW);
    }

    void TearDown() override
    {
        // Documents are closed while the main window still exists. Then one idle pass runs, the
        // window is destroyed and the remaining events are processed, and the application goes
        // last.
        if (m_App->m_pMainWnd)
            m_App->CloseAllDocuments(TRUE);
        FrameworkDriver::RunIdle();
        m_OwnedFrame.reset();
        FrameworkDriver::ProcessEvents();
        m_App.reset();
    }

    CTestMainFrame* Frame() const { return m_Frame; }
    CWinApp* App() const { return m_App.get(); }
    CMDIChildWnd* Active() const { return m_Frame->MDIGetActive(); }
    // The first template is the one added in SetUp, also when a test appends more.
    CDocTemplate* Template() const { return m_App->GetDocTemplates().front().get(); }

    // Doesn't own the window; it is valid from SetUp until TearDown resets m_OwnedFrame.
    CTestMainFrame* m_Frame = nullptr;

private:
    std::unique_ptr<CTestApp> m_App;
    // Declared after m_App and therefore destroyed before it, the same order as in TearDown.
    std::unique_ptr<CTestMainFrame> m_OwnedFrame;
};

} // namespace FrameworkFixture
