// F1 in each kind of window and dialog: the help window shows that window's own topic, the
// contents for windows without one, and the contents with Shift, Ctrl or Alt held.

#include "app/about_dlg.h"
#include "app/document_windows_fixture.h"
#include "platform/controls/static_ctrl.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/dialogs/docum_sheet.h"
#include "platform/dialogs/print_dlg.h"
#include "platform/dialogs/start_dlg.h"
#include "platform/gdi/printer_setup.h"
#include "platform/shell/help_window.h"
#include "platform/shell/shell_launcher.h"
#include "support/test_paths.h"
#include "interaction/schemat_view_links.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

namespace {

std::string HelpFolder()
{
    return std::filesystem::path(SCHEMOGRAPH_PROGRAM).parent_path().string() + "/Help";
}

constexpr const char* kContents = "index.html";

class HelpContextTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        CShellLauncher::Get().ClearRequests();
        ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\nPathHelp=" + HelpFolder() + "\n",
                          {"--dde"}));
    }
    void TearDown() override
    {
        CloseHelpWindow();
        CShellLauncher::Get().ClearRequests();
        DocumentWindowsTest::TearDown();
    }

    /// The page the help window shows, relative to the help folder; "" when none.
    static std::string ShownPage()
    {
        const std::string source = GetHelpWindowState().source;
        const std::size_t at = source.find("/SchemographHelp/");
        return at == std::string::npos ? source : source.substr(at + 17);
    }

    /// Shows a page other than the one expected, so that each F1 must show its own.
    void ShowOtherPage() { ASSERT_TRUE(m_App->OnHelpInfo(15)); }
};

/// A toolkit dialog run for real: once it is up, the tab is chosen and F1 (with the modifiers)
/// goes to the control with the focus (else the tab widget, else the dialog); then it closes.
void PressF1InModalDialog(int tab, Qt::KeyboardModifiers modifiers, bool& pressed)
{
    QTimer::singleShot(0, [tab, modifiers, &pressed] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        QWidget* target = dialog;
        if (auto* tabs = dialog->findChild<QTabWidget*>()) {
            if (tab >= 0)
                tabs->setCurrentIndex(tab);
            target = tabs->currentWidget() ? tabs->currentWidget() : tabs;
        }
        if (QWidget* focus = dialog->focusWidget())
            target = focus;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, modifiers);
        QApplication::sendEvent(target, &press);
        pressed = true;
        dialog->close();
    });
}

/// The end of the program in an earlier test asks the toolkit to quit, which ends every toolkit
/// loop at once from then on; one application loop run and left clears that.
void ClearQuitOfEarlierTests()
{
    QCoreApplication::processEvents();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(HelpContextTest, F1InAWindowShowsItsOwnTopicOrTheContents)
{
    ASSERT_TRUE(m_App->OpenDocumentFile(SaveDrawing("plan.sgd").c_str()));
    CSchematView* view = ViewOf(LiveDocuments().front());
    ASSERT_NE(view, nullptr);

    CPaintLinkDlg links(&Main());
    ASSERT_TRUE(links.Create(0, &Main()));
    CStatic label; // a control of the dialog without a context of its own
    ASSERT_TRUE(label.Create("Target", WS_CHILD | WS_VISIBLE, RECT{4, 4, 80, 20}, &links, 1001));
    CAboutDlg about(&Main());
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, &Main()));

    struct Case {
        const char* window;
        CWnd* wnd;
        std::string page;
    };
    const Case cases[] = {
        {"main window", &Main(), kContents},
        {"drawing view", view, kContents},
        {"drawing window", view->GetParentFrame(), kContents},
        {"hyperlink dialog", &links, "HelpHtml/Internet.html#LinksDialog"},
        {"control of the hyperlink dialog", &label, "HelpHtml/Internet.html#LinksDialog"},
        {"About box", &about, kContents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ShowOtherPage();
        FrameworkDriver::PressKey(c.wnd, VK_F1);
        EXPECT_EQ(ShownPage(), c.page);
    }
    // A modifier asks for the contents even where the window has a topic.
    ShowOtherPage();
    FrameworkDriver::PressKey(&links, VK_F1, FALSE, TRUE, FALSE);
    EXPECT_EQ(ShownPage(), kContents);
    about.DestroyWindow();
    label.DestroyWindow();
    links.DestroyWindow();
}

TEST_F(HelpContextTest, F1InAToolkitDialogShowsTheTopicOfWhatItShowsOrTheContents)
{
    // These dialogs run for real here: nobody answers them.
    struct RealDialogs {
        CDialogHook::CProblemHandler previous = CDialogHook::Get().SetProblemHandler({});
        ~RealDialogs() { CDialogHook::Get().SetProblemHandler(previous); }
    } const realDialogs;
    ClearQuitOfEarlierTests();
    struct Case {
        const char* dialog;
        int tab;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> run;
        std::string page;
    };
    const auto preferences = [this](int start) {
        return [this, start] {
            CDefaultSheet sheet("Preferences", &Main(), start);
            sheet.DoModal();
        };
    };
    const auto properties = [this] {
        CDocumSheet sheet("Document Properties", &Main());
        sheet.DoModal();
    };
    const auto colours = [] {
        CColorPalDlg dialog;
        dialog.DoModal();
    };
    const auto start = [this] {
        CStartDlg dialog(&Main());
        dialog.DoModal();
    };
    const auto print = [] {
        // The print dialog comes up only for a printer.
        const CPrinterSetup saved = GetPrinterSetup();
        GetPrinterSetup().deviceName = "Test printer";
        GetPrinterSetup().paperWidth = 2100;
        GetPrinterSetup().paperHeight = 2970;
        CPrintDialog dialog;
        dialog.DoModal();
        GetPrinterSetup() = saved;
    };
    const Case cases[] = {
        {"Preferences, page 0", -1, Qt::NoModifier, preferences(0),
         "HelpHtml/Settings.html#Settings"},
        {"Preferences, page 1", -1, Qt::NoModifier, preferences(1),
         "HelpHtml/Settings.html#FilePaths"},
        {"Preferences, page 2", -1, Qt::NoModifier, preferences(2),
         "HelpHtml/Settings.html#Internet"},
        {"Preferences, page 3 chosen", 3, Qt::NoModifier, preferences(0),
         "HelpHtml/Settings.html#Miscellaneous"},
        {"Preferences with Ctrl", -1, Qt::ControlModifier, preferences(2), kContents},
        {"Document Properties, Properties", 0, Qt::NoModifier, properties,
         "HelpHtml/DocProperties.html#PrGeneral"},
        {"Document Properties, Page", 1, Qt::NoModifier, properties,
         "HelpHtml/DocProperties.html#PrPage"},
        {"Document Properties, Scale", 2, Qt::NoModifier, properties,
         "HelpHtml/DocProperties.html#PrSettings"},
        {"Document Properties, Print", 3, Qt::NoModifier, properties,
         "HelpHtml/DocProperties.html#PrPrinting"},
        {"Colours", -1, Qt::NoModifier, colours, "HelpHtml/Documents.html#ColorPaletteDialog"},
        // Dialogs without a topic of their own show the contents.
        {"Start", -1, Qt::NoModifier, start, kContents},
        {"Print", -1, Qt::NoModifier, print, kContents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ShowOtherPage();
        bool pressed = false;
        PressF1InModalDialog(c.tab, c.modifiers, pressed);
        c.run();
        ASSERT_TRUE(pressed) << "the dialog never came up";
        EXPECT_EQ(ShownPage(), c.page);
        RecordKeyState(VK_CONTROL, false);
    }
}

} // namespace
