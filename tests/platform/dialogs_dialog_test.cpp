/*
 * Tests dialogs in two ways: with answers scripted through CDialogHook, and with real Qt windows
 * driven by key events. In the scripted tests a callback stands in for the user: it gets the
 * window, reads or sets members and returns the result that DoModal then gives. The real-window
 * tests first create a CShownDialogs, which clears the hook, then a COwnerWindow, and hand the
 * dialog and their checks to RunShown. The hook is shared through Get(), so a test that replaces
 * its problem handler has to put the old one back.
 */
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_window.h"
#include "platform/dialogs/paint_link_dlg.h"
#include "platform/dialogs/start_dlg.h"
#include "platform/framework/wnd_host.h"
#include "support/framework_driver.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/// A dialog as the program's are: members filled before DoModal and read back after OK.
class CNameDlg : public CDialog {
public:
    CNameDlg() : CDialog(500) {}
    // Scripts are matched by this name, so it has to equal the string passed to script.Answer.
    const char* GetRuntimeClassName() const override { return "CNameDlg"; }
    std::string m_strName;
    int m_nCount = 0;
};

// Writes its activations, leaves and OKs into a log shared with the other pages, so one vector
// shows the order of calls across the sheet. The log is held by reference and has to outlive the
// page.
class CCountPage : public CPropertyPage {
public:
    explicit CCountPage(std::vector<std::string>& log, std::string name)
        : CPropertyPage(600), m_Log(log), m_Name(std::move(name))
    {
    }
    BOOL OnSetActive() override
    {
        m_Log.push_back(m_Name + " shown");
        return TRUE;
    }
    BOOL OnKillActive() override
    {
        // Logged before the answer is given, so a refused attempt to leave the page is recorded
        // too.
        m_Log.push_back(m_Name + " left");
        return m_bValid;
    }
    void OnOK() override { m_Log.push_back(m_Name + " ok"); }
    int m_nValue = 0;
    BOOL m_bValid = TRUE;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// The second case shows that cancelling rolls nothing back: the script writes "ignored" and
// returns IDCANCEL, and m_strName still holds "ignored" after DoModal. A caller has to look at the
// result before using the members.
TEST(DialogsDialogTest, AScriptFillsTheMembersAndGivesTheResult)
{
    struct Case {
        int answer;
        const char* name;
    };
    for (const Case c : {Case{IDOK, "filled"}, Case{IDCANCEL, "ignored"}}) {
        SCOPED_TRACE(c.answer);
        CDialogScript script;
        script.Answer("CNameDlg", [&](CWnd& window) {
            // A cast to a reference throws std::bad_cast if the window is of another class, so a
            // mismatch cannot go unnoticed.
            auto& dialog = dynamic_cast<CNameDlg&>(window);
            EXPECT_EQ(dialog.m_nCount, 3); // what the program set before
            dialog.m_strName = c.name;
            return c.answer;
        });
        CNameDlg dialog;
        dialog.m_nCount = 3;
        EXPECT_EQ(dialog.DoModal(), c.answer);
        EXPECT_EQ(dialog.m_strName, c.name);
        EXPECT_EQ(dialog.GetResult(), c.answer);
    }
}

TEST(DialogsDialogTest, AnUnscriptedOrUnexpectedDialogGoesToTheProblemHandler)
{
    std::vector<std::string> problems;
    // What the handler returns becomes the result of DoModal, hence IDCANCEL in both checks below.
    auto previous = CDialogHook::Get().SetProblemHandler(
        [&](std::string_view className, std::string_view problem) {
            problems.push_back(std::string(className) + ": " + std::string(problem));
            return IDCANCEL;
        });
    CDialogHook::Get().Reset();
    CNameDlg unscripted;
    EXPECT_EQ(unscripted.DoModal(), IDCANCEL);
    // This answer is meant for another class. Opening a CNameDlg reports a problem that names
    // CStartDlg, and the answer is used up all the same, as the final count of 0 confirms.
    CDialogHook::Get().ScriptAnswer("CStartDlg", [](CWnd&) { return IDOK; });
    CNameDlg wrongClass;
    EXPECT_EQ(wrongClass.DoModal(), IDCANCEL);
    // Put back before the ASSERT: a failing ASSERT returns from the test at once and would leave
    // the hook with a handler that refers to a destroyed vector.
    CDialogHook::Get().SetProblemHandler(std::move(previous));
    ASSERT_EQ(problems.size(), 2u);
    // With position 0, rfind can match only at the start, so this tests for a prefix.
    EXPECT_EQ(problems[0].rfind("CNameDlg", 0), 0u);
    EXPECT_NE(problems[1].find("CStartDlg"), std::string::npos);
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
}

TEST(DialogsDialogTest, ASheetOpensAtItsStartPageAndItsButtonsAskThePages)
{
    std::vector<std::string> log;
    CCountPage first(log, "first");
    CCountPage second(log, "second");
    // Page indexes start at 0, so the 1 opens the sheet at the page named "second".
    CPropertySheet sheet("Preferences", nullptr, 1);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    {
        CDialogScript script;
        script.Answer("CPropertySheet", [&](CWnd& window) {
            auto& shown = dynamic_cast<CPropertySheet&>(window);
            EXPECT_EQ(shown.GetActiveIndex(), 1);
            second.m_nValue = 7;
            return IDOK;
        });
        EXPECT_EQ(sheet.DoModal(), IDOK);
    }
    EXPECT_EQ(second.m_nValue, 7);

    // The buttons as the user presses them: a page that refuses to be left keeps the sheet.
    log.clear();
    // The sheet still stands on page 1 after DoModal, so this move logs "second left" and then
    // "first shown".
    ASSERT_TRUE(sheet.SetActivePage(0));
    second.m_bValid = FALSE;
    ASSERT_TRUE(sheet.SetActivePage(1));
    // The page being left is asked first. It logs "second left" and returns FALSE, so the other
    // page gets no "shown" entry.
    EXPECT_FALSE(sheet.SetActivePage(0));
    // OK asks the active page in the same way before OnOK runs on either page, so a refusal adds
    // another "second left" and no "ok".
    EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
    second.m_bValid = TRUE;
    EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    // Of the three "second left" entries in a row, the first is the refused page change, the
    // second the refused OK and the third the accepted OK. After that, both pages get OnOK in the
    // order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"second left", "first shown", "first left",
                                             "second shown", "second left", "second left",
                                             "second left", "first ok", "second ok"}));
}

// ---- dialogs as the user meets them

/// Shows dialogs for real while it lives: nothing answers them in the test's place.
class CShownDialogs {
public:
    // SetProblemHandler returns the handler it replaces, which is kept here until the destructor
    // puts it back.
    CShownDialogs() : m_Previous(CDialogHook::Get().SetProblemHandler(nullptr))
    {
        CDialogHook::Get().Reset();
    }
    ~CShownDialogs() { CDialogHook::Get().SetProblemHandler(std::move(m_Previous)); }
    CShownDialogs(const CShownDialogs&) = delete;
    CShownDialogs& operator=(const CShownDialogs&) = delete;

private:
    CDialogHook::CProblemHandler m_Previous;
};

/// The window the dialogs belong to: a top-level window of the program, shown.
class COwnerWindow : public CWnd {
public:
    COwnerWindow()
    {
        // RECT holds the left, top, right and bottom edges, so the window is 760 - 120 = 640 wide
        // and 570 - 90 = 480 high.
        CreateEx(WS_OVERLAPPEDWINDOW, RECT{120, 90, 760, 570}, nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~COwnerWindow() override { DestroyWindow(); }
    QWidget* Widget() const { return GetHost()->window(); }
};

// sendEvent delivers straight to the widget and returns when it has been handled, whatever has the
// focus. The press may already end the dialog, so the widget has to stay alive until the release
// has been sent too.
void PressKeyOn(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

/// Runs `look` on the dialog's window once the dialog shows (the toolkit's modal window, or
/// the window of a dialog made on its own window); a dialog still shown after `look` is closed
/// so that the test never waits.
template <class Dialog>
INT_PTR RunShown(Dialog& dialog, const std::function<void(QWidget& window)>& look)
{
    bool looked = false;
    // Set before DoModal, which does not return until the dialog has ended. The delay of 0 lets
    // the callback run as soon as the dialog's event loop does.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window && dialog.GetHost())
            window = dialog.GetHost()->window();
        looked = window != nullptr;
        if (window)
            look(*window);
        if (QWidget* still = QApplication::activeModalWidget())
            still->close();
        // The value -2 is neither IDOK nor IDCANCEL, the two results the tests compare with.
        if (dialog.IsWindow())
            dialog.EndDialog(-2);
    });
    const INT_PTR result = dialog.DoModal();
    // Without this check, a run in which no window was found would skip the expectations in `look`
    // unnoticed.
    EXPECT_TRUE(looked);
    return result;
}

/// The title and every text the dialog shows, which read as written: no bytes of another code
/// page's encoding.
void ExpectTitledAndReadable(const QWidget& window)
{
    EXPECT_FALSE(window.windowTitle().isEmpty());
    QStringList texts{window.windowTitle()};
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        texts << box->title();
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QChar(0xC2))) << text.toStdString();
        // UTF-8 punctuation such as the ellipsis is E2 80 A6. Read as Windows-1252, its first two
        // bytes become U+00E2 and U+20AC, the pair looked for here.
        EXPECT_FALSE(text.contains(QStringLiteral("\u00E2\u20AC"))) << text.toStdString();
    }
}

/// The dialog's window stands centred on the owner's (within the width of window borders, which
/// the window manager adds once the window shows).
void ExpectCentredOn(const QWidget& window, const QWidget& owner)
{
    // Each axis is compared on its own: with the owner's centre at x = 440, a dialog centre from
    // 432 to 448 passes.
    const QPoint centre = window.frameGeometry().center();
    const QPoint ownerCentre = owner.frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 8) << centre.x() << " " << ownerCentre.x();
    EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 8) << centre.y() << " " << ownerCentre.y();
}

TEST(DialogsDialogTest, ADialogOnItsOwnWindowIsTitledCentredAndEndsWithEscapeOrEnter)
{
    const CShownDialogs shown;
    const COwnerWindow owner;
    struct Case {
        Qt::Key key;
        INT_PTR result;
    };
    for (const Case c : {Case{Qt::Key_Escape, IDCANCEL}, Case{Qt::Key_Return, IDOK}}) {
        SCOPED_TRACE(c.key);
        // The constructor of CNameDlg takes no parent, so this subclass sets m_pParentWnd before
        // DoModal runs.
        class COwnedDlg : public CNameDlg {
        public:
            explicit COwnedDlg(CWnd* parent) { m_pParentWnd = parent; }
        } dialog(const_cast<COwnerWindow*>(&owner));
        const INT_PTR result = RunShown(dialog, [&](QWidget& window) {
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(window.windowFlags().testFlag(Qt::Dialog));
            // A failed ASSERT returns from this lambda only; RunShown still goes on to close the
            // dialog.
            ASSERT_NE(window.windowHandle(), nullptr);
            EXPECT_EQ(window.windowHandle()->transientParent(), owner.Widget()->windowHandle());
            EXPECT_FALSE(dialog.GetWindowText().empty());
            ExpectCentredOn(window, *owner.Widget());
            PressKeyOn(&window, c.key);
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST(DialogsDialogTest, TheHyperlinkDialogShowsItsFieldsAndGivesBackWhatTheUserTyped)
{
    const CShownDialogs shown;
    const COwnerWindow owner;
    const std::string pages[] = {"Page-1", "Plans"};
    struct Case {
        Qt::Key key;
        INT_PTR result;
        const char* target; // after the dialog
    };
    // Both cases type the same new address and differ only in the key: Escape has to leave
    // m_strTarget as it was, Return has to store the new text.
    for (const Case c : {Case{Qt::Key_Escape, IDCANCEL, "https://example.org"},
                         Case{Qt::Key_Return, IDOK, "https://example.org/new"}}) {
        SCOPED_TRACE(c.key);
        CPaintLinkDlg dialog(const_cast<COwnerWindow*>(&owner));
        dialog.m_nKind = 3;
        dialog.m_strTarget = "https://example.org";
        dialog.m_nPages = 2;
        // The dialog gets a pointer and a count, so the array is declared outside the loop, where
        // it outlives both dialogs.
        dialog.m_pPageNames = pages;
        const INT_PTR result = RunShown(dialog, [&](QWidget& window) {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Hyperlink"));
            ExpectTitledAndReadable(window);
            ExpectCentredOn(window, *owner.Widget());
            const auto edits = window.findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 1);
            EXPECT_EQ(edits[0]->text(), QStringLiteral("https://example.org"));
            EXPECT_TRUE(edits[0]->isEnabled());
            int checked = 0;
            for (const QRadioButton* button : window.findChildren<QRadioButton*>()) {
                // Kind 3, set before DoModal, has to check the button whose text contains "web",
                // and no other.
                if (button->isChecked()) {
                    ++checked;
                    EXPECT_TRUE(button->text().contains(QStringLiteral("web")));
                }
            }
            EXPECT_EQ(checked, 1);
            const auto combos = window.findChildren<QComboBox*>();
            ASSERT_EQ(combos.size(), 1);
            ASSERT_EQ(combos[0]->count(), 2);
            EXPECT_EQ(combos[0]->itemText(1), QStringLiteral("Plans"));
            edits[0]->setText(QStringLiteral("https://example.org/new"));
            PressKeyOn(&window, c.key);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.m_nKind, 3);
        EXPECT_EQ(dialog.m_strTarget, c.target);
    }
}

TEST(DialogsDialogTest, TheStartDialogIsWideEnoughForItsTitle)
{
    const CShownDialogs shown;
    const COwnerWindow owner;
    CStartDlg dialog(const_cast<COwnerWindow*>(&owner));
    const INT_PTR result = RunShown(dialog, [&](QWidget& window) {
        ExpectTitledAndReadable(window);
        // The needed width is worked out from the title actually shown, so the check holds if the
        // title changes.
        EXPECT_GE(window.width(), TitleFitWidth(window.windowTitle().toStdString()));
        ExpectCentredOn(window, *owner.Widget());
        PressKeyOn(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
