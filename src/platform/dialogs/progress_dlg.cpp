#include "platform/dialogs/progress_dlg.h"

#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/gui_application.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

std::vector<CProgressRecord>*& Recorder()
{
    static std::vector<CProgressRecord>* s_Records = nullptr;
    return s_Records;
}

QString FromBytes(std::string_view text)
{
    return ProgramText(text);
}

// The window's size in pixels of a 96-dpi screen: 186 x 36 dialog units of an 8-point font.
constexpr int kWidth = 279;
constexpr int kHeight = 59;

} // namespace

struct CProgressDlg::Impl {
    // Owned here; guarded, since a parent window that goes first takes its children along.
    QPointer<QDialog> dialog;
    QLabel* label = nullptr;     // owned by the dialog
    QProgressBar* bar = nullptr; // owned by the dialog
    /// The thousandths of the range the bar shows; -1 before it was first set.
    int shownPermille = -1;
};

CProgressDlg::CProgressDlg() : m_pImpl(std::make_unique<Impl>())
{
    m_pRecords = Recorder();
    if (!m_pRecords)
        return;
    m_nRecord = m_pRecords->size();
    m_pRecords->push_back(CProgressRecord{});
    Record()->caption = m_strCaption;
    Record()->upper = m_nUpper;
}

CProgressDlg::CProgressDlg(CWnd* parent) : CProgressDlg()
{
    m_pParent = parent;
}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

void CProgressDlg::SetRecorder(std::vector<CProgressRecord>* records)
{
    Recorder() = records;
}

CProgressRecord* CProgressDlg::Record()
{
    return m_pRecords ? &(*m_pRecords)[m_nRecord] : nullptr;
}

BOOL CProgressDlg::Create()
{
    if (m_bCreated)
        return FALSE;
    m_bCreated = TRUE;
    m_nStep = 1;
    if (CProgressRecord* record = Record())
        record->created = TRUE;
    EnsureGuiApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return TRUE; // no widgets in this process: the state is kept all the same

    QWidget* owner = m_pParent && m_pParent->GetHost() ? m_pParent->GetHost()->window() : nullptr;
    auto dialog = std::make_unique<QDialog>(owner, Qt::Dialog | Qt::WindowTitleHint);
    dialog->setModal(false);
    dialog->setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(dialog.get());
    m_pImpl->label = new QLabel(dialog.get());
    m_pImpl->label->setAlignment(Qt::AlignHCenter);
    m_pImpl->bar = new QProgressBar(dialog.get());
    m_pImpl->shownPermille = -1;
    m_pImpl->bar->setTextVisible(false);
    layout->addWidget(m_pImpl->label);
    layout->addWidget(m_pImpl->bar);
    const QRect area = owner ? owner->geometry()
                             : (QGuiApplication::primaryScreen()
                                    ? QGuiApplication::primaryScreen()->availableGeometry()
                                    : QRect(0, 0, kWidth, kHeight));
    dialog->move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    m_pImpl->dialog = dialog.release();
    m_pImpl->dialog->setWindowTitle(FromBytes(m_strCaption));
    m_pImpl->label->setText(FromBytes(m_strText));
    UpdateBar();
    return TRUE;
}

BOOL CProgressDlg::ShowWindow(int show)
{
    const BOOL wasVisible = m_bVisible;
    if (!m_bCreated)
        return FALSE;
    m_bVisible = show != 0 ? TRUE : FALSE;
    if (CProgressRecord* record = Record(); record && m_bVisible)
        record->shown = TRUE;
    if (m_pImpl->dialog)
        m_pImpl->dialog->setVisible(m_bVisible != 0);
    RepaintNow();
    return wasVisible;
}

BOOL CProgressDlg::DestroyWindow()
{
    if (!m_bCreated)
        return FALSE;
    m_bCreated = FALSE;
    m_bVisible = FALSE;
    m_pImpl->label = nullptr;
    m_pImpl->bar = nullptr;
    delete m_pImpl->dialog.data();
    m_pImpl->dialog = nullptr;
    if (CProgressRecord* record = Record())
        record->destroyed = TRUE;
    return TRUE;
}

BOOL CProgressDlg::IsWindowVisible() const
{
    return m_bVisible;
}

void CProgressDlg::SetWindowText(std::string_view caption)
{
    m_strCaption = caption;
    if (CProgressRecord* record = Record())
        record->caption = m_strCaption;
    if (m_pImpl->dialog)
        m_pImpl->dialog->setWindowTitle(FromBytes(caption));
    RepaintNow();
}

std::string CProgressDlg::GetWindowText() const
{
    return m_strCaption;
}

void CProgressDlg::SetText(std::string_view text)
{
    m_strText = text;
    if (CProgressRecord* record = Record())
        record->text = m_strText;
    if (m_pImpl->dialog && m_pImpl->label)
        m_pImpl->label->setText(FromBytes(text));
    RepaintNow();
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = std::max(lower, upper);
    m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);
    if (CProgressRecord* record = Record()) {
        record->lower = m_nLower;
        record->upper = m_nUpper;
    }
    UpdateBar();
}

void CProgressDlg::GetRange(int& lower, int& upper) const
{
    lower = m_nLower;
    upper = m_nUpper;
}

void CProgressDlg::SetStep(int step)
{
    m_nStep = step;
}

int CProgressDlg::SetPos(int position)
{
    const int previous = m_nPos;
    m_nPos = std::clamp(position, m_nLower, m_nUpper);
    UpdateBar();
    return previous;
}

int CProgressDlg::GetPos() const
{
    return m_nPos;
}

int CProgressDlg::StepIt()
{
    const int previous = m_nPos;
    // Computed wide: a step near the end of the int range must not overflow.
    const long long next = static_cast<long long>(m_nPos) + m_nStep;
    m_nPos = next > m_nUpper || next < m_nLower ? m_nLower : static_cast<int>(next);
    if (CProgressRecord* record = Record())
        ++record->steps;
    UpdateBar();
    return previous;
}

void CProgressDlg::UpdateBar()
{
    if (CProgressRecord* record = Record())
        record->position = m_nPos;
    if (!m_pImpl->dialog || !m_pImpl->bar)
        return;
    // A long run steps far more often than a bar can show (an import steps once per item): the
    // bar is set and painted again when it moves by a thousandth of its range, or reaches an end.
    const long long span = static_cast<long long>(m_nUpper) - m_nLower;
    const int permille =
        span > 0 ? static_cast<int>((static_cast<long long>(m_nPos) - m_nLower) * 1000 / span) : 0;
    QProgressBar& bar = *m_pImpl->bar;
    if (permille == m_pImpl->shownPermille && bar.minimum() == m_nLower &&
        bar.maximum() == m_nUpper && m_nPos != m_nLower && m_nPos != m_nUpper)
        return;
    m_pImpl->shownPermille = permille;
    bar.setRange(m_nLower, m_nUpper);
    bar.setValue(m_nPos);
    RepaintNow();
}

void CProgressDlg::RepaintNow()
{
    // A synchronous paint of the window's widgets: the work that steps the bar runs on, and no
    // event is taken from the queue meanwhile.
    if (m_pImpl->dialog && m_bVisible && m_pImpl->dialog->isVisible())
        m_pImpl->dialog->repaint();
}
