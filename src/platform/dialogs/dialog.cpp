/*
 * Runs the program's dialogs and property sheets in Qt windows, with a scriptable hook that can
 * answer them before any window exists. A modal run asks the hook first, then checks for a widget
 * application, and only then makes the window, lets OnInitDialog fill it and pumps events until
 * EndDialog marks the run ended. A sheet keeps the same order but hosts its pages as tabs of a
 * QDialog that lives only for the run. A page's data is read when the page is left, so OK has to
 * ask only the page shown at that moment. The hook is one object for the whole process, and its
 * script is used up from the front.
 */
#include "platform/dialogs/dialog.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/app.h"
#include "platform/framework/context_help.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd_host.h"
#include "platform/framework/program_text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QScreen>
#include <QWindow>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A QCoreApplication without widgets, or no application at all, gives false, since qobject_cast
// passes null through. The modal paths ask this before making a window because Qt aborts when a
// widget is made without a QApplication.
bool HasWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString DialogText(std::string_view text)
{
    return ProgramText(text);
}

/// The program's name, the title of a dialog that names itself nothing.
std::string ProgramTitle()
{
    const CWinApp* app = AfxGetApp();
    return app && !app->m_pszAppName.empty() ? app->m_pszAppName : std::string("Schemograph");
}

} // namespace

// ---- how dialogs stand on the screen

QWidget* DialogOwnerWidget(const CWnd* owner)
{
    // window() climbs to the top-level window, so an owner that is only a control still yields the
    // frame around it.
    if (owner && owner->GetHost())
        return owner->GetHost()->window();
    return QApplication::activeWindow();
}

int TitleFitWidth(std::string_view title)
{
    // Window managers draw titles in a bold face of about the program's font size, beside an
    // icon and three buttons about as wide as the title bar is high.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title 120 pixels wide in a font 16 pixels high needs 120 + 8 * 16 = 248 pixels.
    return metrics.horizontalAdvance(DialogText(title)) + 8 * metrics.height();
}

void CentreOnOwner(QWidget& window, const QWidget* owner)
{
    // The larger of the framed and the bare size is taken in each direction, so the result is
    // never smaller than the window itself.
    const QSize size = window.frameGeometry().size().expandedTo(window.size());
    QRect area;
    if (const QScreen* screen = owner ? owner->screen() : window.screen())
        area = screen->availableGeometry();
    // A hidden owner gives no useful place, so the window is then centred on the free area of the
    // screen.
    const QRect around = owner && owner->isVisible() ? owner->frameGeometry() : area;
    QPoint corner(around.center().x() - size.width() / 2, around.center().y() - size.height() / 2);
    if (!area.isEmpty()) {
        // QRect's right() is left + width - 1, hence the + 1: on an area from 0 to 1919 a window
        // 400 wide may start at 1520 at most. For one 2000 wide that limit would be -80; the inner
        // max lifts it to the left edge, because std::clamp must not get an upper bound below the
        // lower one.
        corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    window.move(corner);
}

void PrepareDialogWindow(QDialog& dialog, std::string_view title, const CWnd* owner)
{
    QWidget* ownerWidget = DialogOwnerWidget(owner);
    // The flags are passed along because a widget given a parent without a window flag would
    // become a child drawn inside the owner.
    if (ownerWidget && dialog.parentWidget() != ownerWidget)
        dialog.setParent(ownerWidget, dialog.windowFlags() | Qt::Dialog);
    // The view of the temporary title lives until the end of this statement, which is long enough
    // for DialogText to make its QString.
    dialog.setWindowTitle(DialogText(title.empty() ? std::string_view(ProgramTitle()) : title));
    dialog.adjustSize();
    dialog.setMinimumWidth(std::max(dialog.minimumSizeHint().width(),
                                    TitleFitWidth(FromProgramText(dialog.windowTitle()))));
    dialog.resize(std::max(dialog.width(), dialog.minimumWidth()), dialog.height());
    CentreOnOwner(dialog, ownerWidget);
}
// ---- end of how dialogs stand on the screen

// ---- CDialog.

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
    // The lambdas call through this at run time, so a derived class's OnOK or OnCancel runs
    // although the commands are registered in the base constructor.
    AddCommand(IDOK, [this] { OnOK(); });
    AddCommand(IDCANCEL, [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    // Both are reset so that the same object can run again without the end of the previous run
    // stopping the new one.
    m_nResult = 0;
    m_bEnded = FALSE;
    // A scripted answer is the whole run: no window is made, and neither OnInitDialog nor OnOK is
    // called from here.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this)) {
        m_nResult = *answer;
        return m_nResult;
    }
    if (!HasWidgetApplication()) {
        std::fprintf(stderr, "dialog %s cancelled: no window system\n", GetRuntimeClassName());
        return IDCANCEL;
    }
    // Set before OnInitDialog, so that an EndDialog call made there only marks the run as ended
    // and leaves the window to this function.
    m_bModal = TRUE;
    if (!IsWindow() && !CreateEx(WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr, 0)) {
        m_bModal = FALSE;
        return -1;
    }
    ShowAsDialogOf(m_pParentWnd);
    // FALSE from OnInitDialog does not stop the dialog by itself; EndDialog must have been called
    // too. With TRUE and EndDialog, the test below skips the loop instead.
    if (!OnInitDialog() && m_bEnded) {
        m_bModal = FALSE;
        DestroyWindow();
        return m_nResult;
    }
    if (!m_bEnded) {
        PlaceOverOwner();
        // Qt applies a change of modality only when the window is next shown, so this has to come
        // before ShowWindow.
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
    // A window that vanished without EndDialog has set no result, so it counts as Cancel.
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
    ShowAsDialogOf(parent);
    // The modeless path neither asks the hook nor looks at the result of OnInitDialog.
    OnInitDialog();
    PlaceOverOwner();
    return TRUE;
}

void CDialog::ShowAsDialogOf(const CWnd* owner)
{
    CWndHost* host = GetHost();
    if (!host)
        return;
    // The window manager keeps a dialog above the window it belongs to and frames it as a
    // dialog.
    host->setWindowFlag(Qt::Dialog, true);
    // windowHandle() is null until a native window exists, and winId() forces one to be made on
    // both sides. The host is compared with the owner because the active window may be the dialog
    // itself, which cannot be its own transient parent.
    if (QWidget* ownerWidget = DialogOwnerWidget(owner); ownerWidget && ownerWidget != host) {
        host->winId();
        ownerWidget->winId();
        if (QWindow* window = host->windowHandle())
            window->setTransientParent(ownerWidget->windowHandle());
    }
}

void CDialog::PlaceOverOwner()
{
    CWndHost* host = GetHost();
    if (!host)
        return;
    if (GetWindowText().empty())
        SetWindowText(ProgramTitle());
    // Wide enough for its title, and centred on the window it belongs to.
    RECT rect;
    GetWindowRect(&rect);
    const int width = std::max<int>(rect.right - rect.left, TitleFitWidth(GetWindowText()));
    if (width != rect.right - rect.left)
        MoveWindow(rect.left, rect.top, width, rect.bottom - rect.top, FALSE);
    // The toolkit window is centred directly; its corner is then read back and passed to
    // MoveWindow with the size unchanged, so that the CWnd is given the same place.
    CentreOnOwner(*host, DialogOwnerWidget(m_pParentWnd));
    const QPoint corner = host->pos();
    GetWindowRect(&rect);
    MoveWindow(corner.x(), corner.y(), rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

BOOL CDialog::PreTranslateMessage(MSG* message)
{
    // Escape is the Cancel button and Enter the default button (OK), unless the control with
    // the focus takes Enter itself.
    if (message && message->message == WM_KEYDOWN && IsWindow() &&
        (message->wParam == static_cast<WPARAM>(VK_ESCAPE) ||
         message->wParam == static_cast<WPARAM>(VK_RETURN))) {
        const CWnd* target = message->hwnd;
        // The style bit is tested on controls only, since the low style bits mean something else
        // for each window class. It holds back Enter alone; Escape cancels from such a control as
        // well.
        const bool wantsReturn = target && target != this && (target->GetStyle() & ES_WANTRETURN);
        if (message->wParam == static_cast<WPARAM>(VK_ESCAPE) || !wantsReturn) {
            SendMessage(WM_COMMAND,
                        message->wParam == static_cast<WPARAM>(VK_ESCAPE) ? IDCANCEL : IDOK);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(message);
}

BOOL CDialog::OnInitDialog()
{
    // This fills the controls from the members, so a derived class has to make its controls before
    // it calls the base.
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
    // The modal loop watches this flag, and DoModal destroys the window afterwards. A modeless
    // dialog has no loop, so it is hidden here and keeps its window.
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

// Empty so that a page does not reach CDialog::OnOK, which would end and hide that single page.
// The data was already read by OnKillActive; a page that was never shown keeps the values the
// caller gave it.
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
    // The old page is asked first and the index changes only after both agree. If the new page
    // refuses, the old one stays active although its OnKillActive has already run. Activating the
    // current page again calls only its OnSetActive.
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
    // Set directly so that a scripted answer finds the start page active; its OnSetActive is not
    // called on that path.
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
    // Cleared so that the start page becomes active through SetActivePage, with its OnSetActive.
    // If it refuses, no page is active.
    m_nActive = -1;
    SetActivePage(start);
    RunSheetWindow();
    return m_nResult;
}

// ---- the sheet's own window
void CPropertySheet::RunSheetWindow()
{
    QDialog window(DialogOwnerWidget(m_pParentWnd));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    // Each page is a window of its own whose toolkit side the tab shows while the sheet runs;
    // the pages make their controls in OnInitDialog.
    std::vector<CPropertyPage*> shown;
    for (CPropertyPage* page : m_Pages) {
        // A page whose window cannot be made gets no tab, so tab numbers and page numbers can
        // differ: if the second of three pages fails, tab 1 shows page 2. The list of shown pages
        // translates between them.
        if (!page->IsWindow() && !page->CreateEx(WS_CHILD, RECT{0, 0, 400, 300}, nullptr, 0))
            continue;
        page->OnInitDialog();
        const std::string caption = LoadString(page->GetCaptionId());
        tabs->addTab(page->GetHost(), ProgramText(caption));
        shown.push_back(page);
    }
    const auto indexOf = [&](CPropertyPage* page) {
        const auto found = std::find(shown.begin(), shown.end(), page);
        return found == shown.end() ? 0 : static_cast<int>(found - shown.begin());
    };
    // Chosen before the signal is connected, so the first selection does not activate the page a
    // second time.
    tabs->setCurrentIndex(indexOf(GetActivePage()));
    QObject::connect(tabs, &QTabWidget::currentChanged, &window, [&](int index) {
        if (index < 0 || index >= static_cast<int>(shown.size()))
            return;
        const auto page =
            std::find(m_Pages.begin(), m_Pages.end(), shown[static_cast<std::size_t>(index)]);
        if (SetActivePage(static_cast<int>(page - m_Pages.begin())))
            return;
        // The tab has already changed when the signal arrives, so a refusal has to turn it back.
        // Without the blocker that would emit currentChanged and enter this handler again.
        const QSignalBlocker blocker(tabs); // the shown page refused to be left
        tabs->setCurrentIndex(indexOf(GetActivePage()));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    // The window closes only when PressButton agrees; a page with invalid data keeps the sheet
    // open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        if (PressButton(PSBTN_OK))
            window.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // ---- context help: F1 on the sheet's own controls asks for the page shown
    SetToolkitDialogHelp(&window, [this] { return GetContextHelpIdOf(GetActivePage()); });
    PrepareDialogWindow(window, m_strCaption, m_pParentWnd);
    // Cancel, Escape and closing the window all end here, so the pages' OnCancel has this one
    // place.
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
    // The previous handler is returned so that the caller can put it back later.
    return std::exchange(m_ProblemHandler, std::move(handler));
}

void CDialogHook::Reset()
{
    // The problem handler is kept; only the script and the record of answers are emptied.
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
        // The text is built before the pop because it reads the front entry. The entry is used up
        // even though it did not match, and the dialog is not recorded as answered.
        const std::string problem =
            "dialog of another class than scripted (" + m_Script.front().className + ")";
        m_Script.pop_front();
        return m_ProblemHandler ? m_ProblemHandler(className, problem) : IDCANCEL;
    }
    // Taken out of the queue before it is called, because an answer may open another dialog, which
    // then has to find the next entry at the front.
    CScripted scripted = std::move(m_Script.front());
    m_Script.pop_front();
    m_Answered.emplace_back(className);
    // Calling an empty std::function would throw, so an entry without an answer counts as Cancel.
    return scripted.answer ? scripted.answer(dialog) : IDCANCEL;
}
