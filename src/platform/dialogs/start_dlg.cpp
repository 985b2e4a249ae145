/*
 * Asks at start what to open, with three radio buttons and a check box in a Qt window. DoModal
 * returns an answer from CDialogHook if there is one; otherwise RunStartDialog builds the window
 * from the dialog's members and runs it. The choices are copied back whichever way the window
 * closed, so a caller must go by the returned IDOK or IDCANCEL to know whether they were
 * confirmed.
 */
#include "platform/dialogs/start_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/context_help.h"
#include "platform/framework/message_box.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace {

/// Shows the dialog over the active window and copies the choice into the members.
int RunStartDialog(CStartDlg& dialog)
{
    // Without a QApplication no widget can exist; the members stay as they were.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("What would you like to do?"), &window));
    auto* choices = new QButtonGroup(&window);
    const struct {
        int state;
        const char* text;
    } lines[] = {
        {CStartDlg::kNewDrawing, "Create a &new drawing"},
        {CStartDlg::kBrowseTemplates, "Start from a &template"},
        {CStartDlg::kOpenFile, "&Open an existing drawing"},
    };
    for (const auto& line : lines) {
        auto* button = new QRadioButton(QString::fromLatin1(line.text), &window);
        // The state doubles as the button's id, so checkedId later gives a value for m_nCurState
        // directly. With kNothing no line matches and none starts ticked.
        button->setChecked(line.state == dialog.m_nCurState);
        choices->addButton(button, line.state);
        layout->addWidget(button);
    }
    auto* show = new QCheckBox(QStringLiteral("&Show this dialog at start"), &window);
    show->setChecked(dialog.m_bShowThisDialog != 0);
    layout->addWidget(show);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog has no topic of its own: F1 asks for help without one, which is the contents.
    SetToolkitDialogHelp(&window, [] { return DWORD{0}; });
    // Wide enough to show the title whole, centred on the main window.
    PrepareDialogWindow(window, "Welcome to Schemograph", dialog.GetParentWnd());
    const int result = window.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    // checkedId is -1 while no button is ticked; the member then keeps its value.
    if (choices->checkedId() > 0)
        dialog.m_nCurState = choices->checkedId();
    // Not tied to the result: unticking the box and pressing Cancel still sets the member to 0.
    dialog.m_bShowThisDialog = show->isChecked() ? 1 : 0;
    return result;
}

} // namespace

INT_PTR CStartDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunStartDialog(*this);
}
