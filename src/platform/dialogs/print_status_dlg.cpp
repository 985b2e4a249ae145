/*
 * Keeps a small modeless Qt window with the progress of a print job and passes its Cancel button
 * on through a process-wide abort flag. Create clears the flag and makes the window the active
 * one; OnCancel sets the flag and destroys the window. PrintAbortProc runs the waiting Qt events,
 * in which a click can arrive, and then reports the flag. The item texts are stored in the object,
 * so they can be read back without widgets too.
 */
#include "platform/dialogs/print_status_dlg.h"

#include "platform/framework/wnd_host.h"
#include "platform/gdi/gui_application.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Outlives the window: after Cancel has destroyed it, PrintAbortProc goes on reporting the abort
// until Create or SetPrintUserAbort resets the flag.
BOOL s_bUserAbort = FALSE;
CPrintStatusDlg* s_pActive = nullptr;

constexpr int kFirstItem = AFX_IDC_PRINT_DOCNAME;

QString FromBytes(std::string_view text)
{
    return ProgramText(text);
}

// Must hold before an id is used as an index: less kFirstItem, 201 to 204 become 0 to 3, the slots
// of m_Items and labels.
bool IsItem(int id)
{
    return id >= AFX_IDC_PRINT_DOCNAME && id <= AFX_IDC_PRINT_PAGENUM;
}

} // namespace

struct CPrintStatusDlg::Impl {
    std::unique_ptr<QDialog> dialog;
    std::array<QLabel*, 4> labels{}; // owned by the dialog
};

CPrintStatusDlg::CPrintStatusDlg() : m_pImpl(std::make_unique<Impl>()) {}

CPrintStatusDlg::~CPrintStatusDlg()
{
    DestroyWindow();
}

CPrintStatusDlg* CPrintStatusDlg::GetActive()
{
    return s_pActive;
}

BOOL CPrintStatusDlg::Create(CWnd* parent, std::string_view caption)
{
    if (m_bCreated)
        return FALSE;
    m_bCreated = TRUE;
    m_strCaption = caption;
    s_bUserAbort = FALSE;
    s_pActive = this;
    EnsureGuiApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return TRUE; // no widgets in this process: the texts are kept all the same

    QWidget* owner = parent && parent->GetHost() ? parent->GetHost()->window() : nullptr;
    auto dialog = std::make_unique<QDialog>(owner, Qt::Dialog | Qt::WindowTitleHint);
    dialog->setModal(false);
    dialog->setWindowTitle(FromBytes(caption));
    auto* layout = new QVBoxLayout(dialog.get());
    for (QLabel*& label : m_pImpl->labels) {
        label = new QLabel(dialog.get());
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog.get());
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    QObject::connect(cancel, &QPushButton::clicked, [this] { OnCancel(); });
    dialog->adjustSize();
    const QRect area = owner ? owner->geometry()
                             : (QGuiApplication::primaryScreen()
                                    ? QGuiApplication::primaryScreen()->availableGeometry()
                                    : QRect(0, 0, 640, 480));
    // Lays centre on centre: the 640 x 480 fallback has its centre at (319, 239), so a 200 x 100
    // dialog, centred at (99, 49), moves to (220, 190).
    dialog->move(area.center() - dialog->rect().center());
    m_pImpl->dialog = std::move(dialog);
    return TRUE;
}

BOOL CPrintStatusDlg::ShowWindow(int show)
{
    const BOOL wasVisible = m_bVisible;
    if (!m_bCreated)
        return FALSE;
    m_bVisible = show != 0 ? TRUE : FALSE;
    if (m_pImpl->dialog)
        m_pImpl->dialog->setVisible(m_bVisible != 0);
    return wasVisible;
}

void CPrintStatusDlg::UpdateWindow()
{
    if (m_pImpl->dialog && m_pImpl->dialog->isVisible())
        m_pImpl->dialog->repaint();
}

BOOL CPrintStatusDlg::DestroyWindow()
{
    if (!m_bCreated)
        return FALSE;
    m_bCreated = FALSE;
    m_bVisible = FALSE;
    // The labels go with the dialog, so their pointers are dropped here; a later SetDlgItemText
    // finds null and only stores the text.
    m_pImpl->labels = {};
    // Cancel may close the window from inside the button's own signal: the widget goes once
    // the signal has returned.
    if (QDialog* dialog = m_pImpl->dialog.release()) {
        dialog->hide();
        dialog->deleteLater();
    }
    // A window created later may already be the active one, and destroying this one must not clear
    // that.
    if (s_pActive == this)
        s_pActive = nullptr;
    return TRUE;
}

void CPrintStatusDlg::SetDlgItemText(int id, std::string_view text)
{
    if (!IsItem(id))
        return;
    const auto index = static_cast<std::size_t>(id - kFirstItem);
    m_Items[index] = text;
    if (QLabel* label = m_pImpl->labels[index])
        label->setText(FromBytes(text));
}

std::string CPrintStatusDlg::GetDlgItemText(int id) const
{
    return IsItem(id) ? m_Items[static_cast<std::size_t>(id - kFirstItem)] : std::string();
}

void CPrintStatusDlg::OnCancel()
{
    s_bUserAbort = TRUE;
    DestroyWindow();
}

BOOL IsPrintUserAbort()
{
    return s_bUserAbort;
}

void SetPrintUserAbort(BOOL abort)
{
    s_bUserAbort = abort;
}

BOOL PrintAbortProc()
{
    // The flag is read again after processEvents, because a Cancel click handled in there sets it;
    // the same call then returns FALSE. Once it is set, no more events are run from here.
    if (!s_bUserAbort && QCoreApplication::instance())
        QCoreApplication::processEvents();
    return s_bUserAbort ? FALSE : TRUE;
}
