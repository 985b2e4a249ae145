/*
 * Carries the application from construction to exit code. The entry routine stores the command
 * line, makes the Qt application, installs the event filter, then calls InitInstance and Run.
 * During the loop the filter turns Qt key and mouse events into MSG values and offers them to the
 * window chain before the widget gets them, while an idle pass updates command states and deletes
 * closed windows and documents. Opening, saving and closing documents is delegated to the document
 * templates. The application pointer and the quit flag are shared by the free functions and the
 * application object.
 */
#include "platform/framework/app.h"

#include "platform/dialogs/file_dialog.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/context_help.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/key_data.h"
#include "platform/framework/mdi.h"
#include "platform/framework/menu.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/gui_application.h"
#include "platform/settings/profile.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>

namespace {

CWinApp* g_pApp = nullptr;
// Remembers a quit that was posted before the loop started, when there is no running loop to end;
// Run reads it.
BOOL g_bQuitPosted = FALSE;

// "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/", and a bare "tool" gives ".".
std::string FolderOf(const std::string& path)
{
    const std::size_t end = path.find_last_of('/');
    if (end == std::string::npos)
        return ".";
    return end == 0 ? std::string("/") : path.substr(0, end);
}

std::string BaseNameOf(const std::string& path)
{
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A leading dot is kept, so ".tool"
    // stays whole.
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

/// The window of the nearest host at or above the widget; the main window for its own
/// widgets (menu bar, dock areas); none for other widgets.
CWnd* WindowOfWidget(QObject* object)
{
    // The host test comes before the window test, so a host that is itself a top-level window is
    // still found.
    for (QObject* at = object; at; at = at->parent()) {
        if (auto* host = dynamic_cast<CWndHost*>(at))
            return host->GetWnd();
        // ---- context help: a toolkit window of its own (a dialog) is not its parent's
        if (auto* window = dynamic_cast<QWidget*>(at); window && window->isWindow())
            break;
    }
    CWnd* main = AfxGetMainWnd();
    auto* widget = dynamic_cast<QWidget*>(object);
    if (main && widget && ShellOf(main) && widget->window() == ShellOf(main))
        return main;
    return nullptr;
}

/// Gives every key and mouse message to the application's pre-translation chain before the
/// widget sees it.
class CPreTranslateFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        CWinApp* app = AfxGetApp();
        if (!app)
            return false;
        MSG message;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The modifiers as the event has them: a test's synthetic key has no presses of
            // its own for them.
            RecordKeyState(VK_SHIFT, (key->modifiers() & Qt::ShiftModifier) != 0);
            RecordKeyState(VK_CONTROL, (key->modifiers() & Qt::ControlModifier) != 0);
            RecordKeyState(VK_MENU, (key->modifiers() & Qt::AltModifier) != 0);
            // The modifier states are already recorded here, so they stay current even when the
            // key has no virtual key and the event passes on untranslated.
            const int virtualKey = VirtualKeyOf(key);
            if (virtualKey == 0)
                return false;
            const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
            // As on Windows, keys pressed with Alt, and F10 by itself, arrive as system keys;
            // TranslateAccelerator accepts both messages.
            message.message = alt || virtualKey == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
            message.wParam = static_cast<WPARAM>(virtualKey);
            message.lParam = KeyDataOf(key, virtualKey, false); // ---- key data
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool press = event->type() == QEvent::MouseButtonPress;
            // A middle-button release and the extra buttons have no message here and go straight
            // to the widget.
            if (mouse->button() == Qt::LeftButton)
                message.message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (mouse->button() == Qt::RightButton)
                message.message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if (mouse->button() == Qt::MiddleButton && press)
                message.message = WM_MBUTTONDOWN;
            else
                return false;
            // The position is in screen coordinates, not relative to the widget.
            const QPoint global = mouse->globalPosition().toPoint();
            message.pt = POINT{global.x(), global.y()};
            break;
        }
        default: return false;
        }
        message.hwnd = WindowOfWidget(object);
        if (!message.hwnd)
            return false;
        // Returning true stops Qt from delivering the event, so a consumed key or click never
        // reaches the widget.
        if (app->PreTranslateMessage(&message))
            return true;
        SetPreTranslatedEvent(event);
        return false;
    }
};

} // namespace

CWinApp::CWinApp(const char* appName)
{
    // AfxWinMain finds the application through this pointer, so the object must be constructed
    // before the entry routine runs.
    g_pApp = this;
    if (appName)
        m_pszAppName = appName;
    // The error_code overloads report failure without throwing; a failed lookup leaves the
    // corresponding strings empty.
    std::error_code error;
    m_strStartFolder = std::filesystem::current_path(error).string();
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        m_strProgramFolder = FolderOf(self.string());
        m_pszExeName = BaseNameOf(self.string());
    }
    // OnFileNew and OnFileOpen are virtual and are called when the command arrives, so a derived
    // class's override is the one that runs.
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    // Exit only sends WM_CLOSE to the main window, leaving the decision to its close handling;
    // without a main window nothing happens.
    AddCommand(ID_APP_EXIT, [this] {
        if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_CLOSE);
    });
    AddCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4,
                    [this](UINT id) { OnOpenRecentFile(id); });
    AddUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CCmdUI& ui) {
        // With two files in the list, indexes 0 and 1 are enabled and 2 and 3 are greyed.
        const std::size_t index = ui.m_nID - ID_FILE_MRU_FILE1;
        ui.Enable(m_pRecentFileList && index < m_pRecentFileList->GetSize() ? TRUE : FALSE);
    });
}

CWinApp::~CWinApp()
{
    // The templates go while g_pApp is still set, so code run by their destructors can still reach
    // the application.
    m_Templates.clear();
    // Another application object constructed later keeps its registration.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    EnsureGuiApplication();
    // The idle pass runs whenever the loop is about to wait.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QMetaObject::Connection idle;
    if (dispatcher)
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                [this] { RunIdle(); });
    // A quit posted during InitInstance comes before exec, where QCoreApplication::exit has no
    // effect; the flag skips the loop instead.
    if (!g_bQuitPosted)
        QApplication::exec();
    // The idle lambda holds this object, so it is detached before the shutdown work begins.
    QObject::disconnect(idle);
    // The program's result comes from ExitInstance, not from exec, so an override can change it.
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG count)
{
    // The work is split over two calls: 0 updates the command states and asks for another call,
    // and 1 deletes closed windows and documents and ends the pass.
    if (count == 0) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd); frame && frame->IsWindow())
            frame->OnIdleUpdateCmdUI();
        return TRUE;
    }
    // Windows before documents: a closed window's view still knows its document.
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd))
        frame->PurgeDestroyedChildren();
    for (const auto& docTemplate : m_Templates)
        docTemplate->PurgeRemovedDocuments();
    return FALSE;
}

void CWinApp::RunIdle()
{
    // There is no upper limit, so an OnIdle override must answer FALSE at some count or the
    // message loop stalls here.
    for (LONG count = 0; OnIdle(count); ++count) {
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* message)
{
    // Stays in scope until the method returns, so it covers each window asked below, on every
    // return path.
    const CCurrentMessageScope current(message); // ---- context help
    // From the message's window up through its parents to the main window.
    bool reachedMain = false;
    for (CWnd* window = message->hwnd; window; window = window->GetParent()) {
        if (window->PreTranslateMessage(message))
            return TRUE;
        // Stopping here, with the flag set, keeps the main window from being asked a second time
        // below.
        if (window == m_pMainWnd) {
            reachedMain = true;
            break;
        }
    }
    // A window of its own (a palette, a modeless dialog) still gets the main window's
    // accelerators.
    if (!reachedMain && m_pMainWnd && m_pMainWnd->IsWindow())
        return m_pMainWnd->PreTranslateMessage(message);
    return FALSE;
}

void CWinApp::SetCommandLine(const std::string& programPath, std::vector<std::string> arguments)
{
    m_Arguments = std::move(arguments);
    // An empty path keeps the folder and name that the constructor worked out; the arguments are
    // replaced regardless.
    if (programPath.empty())
        return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(programPath, error);
    // Normalising works on the text alone: "/opt/app/../tool.bin" becomes "/opt/tool.bin", giving
    // folder "/opt" and name "tool". If no absolute path can be formed, the path is used as given.
    const std::string path = error ? programPath : absolute.lexically_normal().string();
    m_strProgramFolder = FolderOf(path);
    m_pszExeName = BaseNameOf(path);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    ::ParseCommandLine(info, m_Arguments, m_strStartFolder);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew: OnFileNew(); return TRUE;
    case CCommandLineInfo::FileOpen: OpenDocumentFile(info.m_strFileName.c_str()); return TRUE;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Set before the file is opened, so code that shows windows during the opening already
        // sees SW_HIDE.
        m_nCmdShow = SW_HIDE;
        if (OpenDocumentFile(info.m_strFileName.c_str()) && m_pMainWnd) {
            // Points at the caller's object only while the print command is being sent; it is
            // cleared afterwards so that no stale pointer remains.
            m_pCmdInfo = &info;
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
            m_pCmdInfo = nullptr;
        }
        // FALSE ends the program whether or not the file could be opened and printed.
        return FALSE;
    case CCommandLineInfo::FileDDE: m_pCmdInfo = nullptr; return TRUE;
    // Answers TRUE although the program is to end: the posted quit makes Run skip its loop.
    case CCommandLineInfo::AppUnregister: PostQuitMessage(0); return TRUE;
    case CCommandLineInfo::FileNothing: return TRUE;
    }
    return TRUE;
}

// ---- Documents.

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    if (docTemplate)
        m_Templates.push_back(std::move(docTemplate));
}

CDocument* CWinApp::OpenDocumentFile(const char* path)
{
    if (m_Templates.empty() || !path)
        return nullptr;
    // A document already open is shown instead of opened again.
    for (const auto& docTemplate : m_Templates) {
        // All templates are searched for an open document, while a file not yet open goes to the
        // first template whatever its extension. An open document without views is returned with
        // nothing activated.
        if (CDocument* open = docTemplate->FindOpenDocument(path)) {
            if (!open->GetViews().empty()) {
                if (CFrameWnd* frame = open->GetViews().front()->GetParentFrame())
                    frame->ActivateFrame(-1);
            }
            return open;
        }
    }
    return m_Templates.front()->OpenDocumentFile(path, TRUE);
}

void CWinApp::OnFileNew()
{
    // A null path asks the template for a new, empty document.
    if (!m_Templates.empty())
        m_Templates.front()->OpenDocumentFile(nullptr, TRUE);
}

void CWinApp::OnFileOpen()
{
    std::string filter;
    if (!m_Templates.empty()) {
        std::string name;
        std::string extension;
        m_Templates.front()->GetDocString(name, CDocTemplate::filterName);
        m_Templates.front()->GetDocString(extension, CDocTemplate::filterExt);
        // A name "Text" with extension ".txt" gives "Text|*.txt|All Files (*.*)|*.*||"; if either
        // string is missing, only the last pair is offered.
        if (!name.empty() && !extension.empty())
            filter = name + "|*" + extension + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, {}, {}, filter);
    if (dialog.DoModal() != IDOK)
        return;
    OpenDocumentFile(dialog.GetPathName().c_str());
}

BOOL CWinApp::SaveAllModified()
{
    for (const auto& docTemplate : m_Templates) {
        // The first refusal stops the round, so the templates after it are not asked.
        if (!docTemplate->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (const auto& docTemplate : m_Templates)
        docTemplate->CloseAllDocuments(endSession);
}

std::size_t CWinApp::GetOpenDocumentCount() const
{
    std::size_t count = 0;
    for (const auto& docTemplate : m_Templates)
        count += docTemplate->GetDocuments().size();
    return count;
}

// ---- Settings.

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    // With 0 the list pointer is null, which is why each user of the list tests it first. A second
    // call with another size replaces the list and reads it again.
    if (maxRecentFiles == 0) {
        m_pRecentFileList.reset();
        return;
    }
    m_pRecentFileList = std::make_unique<CRecentFileList>(maxRecentFiles);
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    // The leading :: selects the free function; without it this method would call itself. A
    // negative setting comes back as a large unsigned number, so -1 must be cast back to int by
    // the caller.
    return static_cast<UINT>(::GetProfileInt(section, entry, defaultValue));
}

std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* defaultValue)
{
    return ::GetProfileString(section, entry, defaultValue, 4096);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    return ::WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    return ::WriteProfileString(section, entry, value);
}

void CWinApp::AddToRecentFileList(const char* path)
{
    if (m_pRecentFileList && path)
        m_pRecentFileList->Add(path);
}

void CWinApp::UpdateRecentFileMenu(CMenu& menu) const
{
    // Find the slot: the first recent-file item of this menu (pop-ups are searched by their
    // own update).
    int slot = -1;
    for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
        const UINT id = menu.GetMenuItemID(position);
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4) {
            slot = position;
            break;
        }
    }
    if (slot < 0)
        return;
    std::string slotText;
    menu.GetMenuString(static_cast<UINT>(slot), slotText, MF_BYPOSITION);
    // Each removal moves the following items up, so the same position is tested again until
    // another item or the end of the menu is reached.
    while (slot < menu.GetMenuItemCount()) {
        const UINT id = menu.GetMenuItemID(slot);
        if (id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE4)
            break;
        menu.RemoveMenu(static_cast<UINT>(slot), MF_BYPOSITION);
    }
    // The placeholder carries the first recent-file ID, so the next update finds the slot again.
    if (!m_pRecentFileList || m_pRecentFileList->GetSize() == 0) {
        menu.InsertMenu(static_cast<UINT>(slot), MF_BYPOSITION | MF_STRING | MF_GRAYED,
                        ID_FILE_MRU_FILE1, "Recent File");
        return;
    }
    const std::string folder = m_strStartFolder;
    // With the slot at position 5, the entry with index 2 goes to position 7 under
    // ID_FILE_MRU_FILE1 + 2.
    for (std::size_t i = 0; i < m_pRecentFileList->GetSize(); ++i) {
        menu.InsertMenu(static_cast<UINT>(slot) + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING,
                        ID_FILE_MRU_FILE1 + static_cast<UINT>(i),
                        m_pRecentFileList->GetMenuText(i, folder));
    }
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    // A smaller ID would wrap round in the unsigned subtraction below.
    if (!m_pRecentFileList || id < ID_FILE_MRU_FILE1)
        return FALSE;
    const std::size_t index = id - ID_FILE_MRU_FILE1;
    if (index >= m_pRecentFileList->GetSize())
        return FALSE;
    // A copy, because opening the file may reorder the list and the path is needed again for the
    // removal.
    const std::string path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path.c_str()))
        return TRUE;
    // A file that does not open any more leaves the list.
    m_pRecentFileList->Remove(std::string_view(path));
    // TRUE means the command was handled, even though the file did not open; FALSE is kept for an
    // entry that does not exist.
    return TRUE;
}

// ---- The program.

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

void PostQuitMessage(int exitCode)
{
    // The flag and the exit code are stored first, so they count even when no Qt application
    // exists yet.
    g_bQuitPosted = TRUE;
    if (g_pApp)
        g_pApp->m_nExitCode = exitCode;
    // The exit is queued, so the handler that posted the quit finishes before the event loop ends.
    if (QCoreApplication* core = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            core, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    }
}

BOOL IsQuitPosted()
{
    return g_bQuitPosted;
}

void InstallPreTranslateFilter()
{
    EnsureGuiApplication();
    static CPreTranslateFilter* filter = nullptr;
    // Further calls do nothing; a second filter would offer each message to the chain twice.
    if (filter)
        return;
    filter = new CPreTranslateFilter;
    filter->setParent(QCoreApplication::instance());
    // A filter on the application object sees the events of every object in the main thread before
    // the object's own filters do. As its parent, the application also deletes it.
    QCoreApplication::instance()->installEventFilter(filter);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    std::vector<std::string> arguments;
    // A null argument becomes an empty string, so the later ones keep their positions.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // The link to the running program is preferred, since argv[0] may be a bare name without a
    // folder; it serves only when the link cannot be read.
    app->SetCommandLine(error ? std::string(argc > 0 && argv[0] ? argv[0] : "") : self.string(),
                        std::move(arguments));
    // The toolkit's application comes after the process-wide objects.
    EnsureGuiApplication();
    // Closing the last window must not end the loop by itself; ending is left to PostQuitMessage.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallPreTranslateFilter();
    // Cleared before InitInstance, not after it, so that a quit posted during start-up is still
    // seen by Run.
    g_bQuitPosted = FALSE;
    // A failed start never enters the loop, but it still destroys a window already made and runs
    // ExitInstance, which writes the recent-file list and supplies the exit code.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->IsWindow())
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
