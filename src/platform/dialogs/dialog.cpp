#include "platform/dialogs/dialog.h"

#include "platform/framework/context_help.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd_host.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

bool HasWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// ---- CDialog.

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
    AddCommand(IDOK, [this] { OnOK(); });
    AddCommand(IDCANCEL, [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    m_nResult = 0;
    m_bEnded = FALSE;
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this)) {
        m_nResult = *answer;
        return m_nResult;
    }
    if (!HasWidgetApplication()) {
        std::fprintf(stderr, "dialog %s cancelled: no window system\n", GetRuntimeClassName());
        return IDCANCEL;
    }
    m_bModal = TRUE;
    if (!IsWindow() && !CreateEx(WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr, 0)) {
        m_bModal = FALSE;
        return -1;
    }
    if (!OnInitDialog() && m_bEnded) {
        m_bModal = FALSE;
        DestroyWindow();
        return m_nResult;
    }
    if (!m_bEnded) {
        GetHost()->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        QEventLoop loop;
        // EndDialog leaves the loop; closing the window is Cancel.
        while (!m_bEnded && IsWindow())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_bModal = FALSE;
    if (IsWindow())
        DestroyWindow();
    return m_bEnded ? m_nResult : IDCANCEL;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    m_bModal = FALSE;
    m_bEnded = FALSE;
    if (!CreateEx(WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr, 0))
        return FALSE;
    OnInitDialog();
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_nResult = result;
    m_bEnded = TRUE;
    if (!m_bModal && IsWindow())
        ShowWindow(SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL /*saveAndValidate*/)
{
    return TRUE;
}

// ---- CPropertyPage.

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId, nullptr), m_nIDCaption(captionId)
{
}

CPropertyPage::~CPropertyPage() = default;

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// ---- CPropertySheet.

CPropertySheet::CPropertySheet(std::string_view caption, CWnd* parent, UINT startPage)
    : m_nStartPage(startPage), m_strCaption(caption), m_pParentWnd(parent)
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (page)
        m_Pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_Pages[static_cast<std::size_t>(index)]
                                                : nullptr;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next)
        return FALSE;
    if (CPropertyPage* shown = GetActivePage(); shown && shown != next && !shown->OnKillActive())
        return FALSE;
    if (!next->OnSetActive())
        return FALSE;
    m_nActive = index;
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    m_nResult = 0;
    if (m_Pages.empty())
        return -1;
    // The sheet opens at its start page (the first one when that is out of range).
    m_nActive = -1;
    const int start =
        static_cast<int>(m_nStartPage) < GetPageCount() ? static_cast<int>(m_nStartPage) : 0;
    m_nActive = start;
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this)) {
        m_nResult = *answer;
        return m_nResult;
    }
    if (!HasWidgetApplication()) {
        std::fprintf(stderr, "property sheet %s cancelled: no window system\n",
                     GetRuntimeClassName());
        return IDCANCEL;
    }
    m_nActive = -1;
    SetActivePage(start);
    RunSheetWindow();
    return m_nResult;
}

// ---- the sheet's own window
void CPropertySheet::RunSheetWindow()
{
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(
        QString::fromLocal8Bit(m_strCaption.data(), static_cast<qsizetype>(m_strCaption.size())));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    // Each page is a window of its own whose toolkit side the tab shows while the sheet runs;
    // the pages make their controls in OnInitDialog.
    std::vector<CPropertyPage*> shown;
    for (CPropertyPage* page : m_Pages) {
        if (!page->IsWindow() && !page->CreateEx(WS_CHILD, RECT{0, 0, 400, 300}, nullptr, 0))
            continue;
        page->OnInitDialog();
        const std::string caption = LoadString(page->GetCaptionId());
        tabs->addTab(page->GetHost(), QString::fromLocal8Bit(
                                          caption.data(), static_cast<qsizetype>(caption.size())));
        shown.push_back(page);
    }
    const auto indexOf = [&](CPropertyPage* page) {
        const auto found = std::find(shown.begin(), shown.end(), page);
        return found == shown.end() ? 0 : static_cast<int>(found - shown.begin());
    };
    tabs->setCurrentIndex(indexOf(GetActivePage()));
    QObject::connect(tabs, &QTabWidget::currentChanged, &window, [&](int index) {
        if (index < 0 || index >= static_cast<int>(shown.size()))
            return;
        const auto page =
            std::find(m_Pages.begin(), m_Pages.end(), shown[static_cast<std::size_t>(index)]);
        if (SetActivePage(static_cast<int>(page - m_Pages.begin())))
            return;
        const QSignalBlocker blocker(tabs); // the shown page refused to be left
        tabs->setCurrentIndex(indexOf(GetActivePage()));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        if (PressButton(PSBTN_OK))
            window.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // ---- context help: F1 on the sheet's own controls asks for the page shown
    SetToolkitDialogHelp(&window, [this] { return GetContextHelpIdOf(GetActivePage()); });
    if (window.exec() != QDialog::Accepted)
        PressButton(PSBTN_CANCEL);
    // The pages own their toolkit sides: they go before the window that shows them.
    for (CPropertyPage* page : shown)
        page->DestroyWindow();
}
// ---- end of the sheet's own window

BOOL CPropertySheet::PressButton(int button)
{
    if (button == PSBTN_OK) {
        if (CPropertyPage* shown = GetActivePage(); shown && !shown->OnKillActive())
            return FALSE;
        for (CPropertyPage* page : m_Pages)
            page->OnOK();
        m_nResult = IDOK;
        return TRUE;
    }
    if (button == PSBTN_CANCEL) {
        for (CPropertyPage* page : m_Pages)
            page->OnCancel();
        m_nResult = IDCANCEL;
        return TRUE;
    }
    return FALSE;
}

// ---- CDialogHook.

CDialogHook& CDialogHook::Get()
{
    static CDialogHook hook;
    return hook;
}

void CDialogHook::ScriptAnswer(std::string className, CDialogAnswer answer)
{
    m_Script.push_back({std::move(className), std::move(answer)});
}

CDialogHook::CProblemHandler CDialogHook::SetProblemHandler(CProblemHandler handler)
{
    return std::exchange(m_ProblemHandler, std::move(handler));
}

void CDialogHook::Reset()
{
    m_Script.clear();
    m_Answered.clear();
}

std::optional<int> CDialogHook::Answer(std::string_view className, CWnd& dialog)
{
    if (m_Script.empty()) {
        if (!m_ProblemHandler)
            return std::nullopt;
        return m_ProblemHandler(className, "unscripted dialog");
    }
    if (m_Script.front().className != className) {
        const std::string problem =
            "dialog of another class than scripted (" + m_Script.front().className + ")";
        m_Script.pop_front();
        return m_ProblemHandler ? m_ProblemHandler(className, problem) : IDCANCEL;
    }
    CScripted scripted = std::move(m_Script.front());
    m_Script.pop_front();
    m_Answered.emplace_back(className);
    return scripted.answer ? scripted.answer(dialog) : IDCANCEL;
}
