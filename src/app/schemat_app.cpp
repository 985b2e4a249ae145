#include "app/schemat_app.h"

#include "app/app_settings.h"
#include "app/child_frm.h"
#include "app/main_frm.h"
#include "app/preferences.h"
#include "library/library.h" // ---- the PowerPoint objects' library
#include "library/library_bar.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/start_dlg.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/settings/profile.h"
#include "view/schemat_view.h"
#include "platform/shell/help_window.h" // ---- help
#include "platform/shell/single_instance.h" // ---- the desktop

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr UINT IDR_MAINFRAME = 110;
constexpr UINT ID_PREFERENCES = 33160;
constexpr UINT ID_BROWSE_TEMPLATES = 33167;
constexpr UINT IDS_PREFERENCES = 32987;
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;

} // namespace

CSchematApp::CSchematApp() : CWinApp("Schemograph")
{
    GetAppSettings().SetDefaults(GetProgramFolder());
    CopyFolders();
    AddCommand(ID_BROWSE_TEMPLATES, [this] { OnBrowseTemplates(); });
    AddCommand(ID_PREFERENCES, [this] { OnPreferences(); });
    AddFrameListCommands();
    AddWorkspaceCommands();
    AddHelpCommands(); // ---- help, web links and the About box
    AddImportCommands(); // ---- import commands and Page Setup
}

CSchematApp::~CSchematApp()
{
    CloseHelpWindow(); // ---- help: the help window goes with the program
    if (m_pMainFrame && m_pMainFrame->IsWindow())
        m_pMainFrame->DestroyWindow();
    if (m_pMainWnd == m_pMainFrame.get())
        m_pMainWnd = nullptr;
    m_pMainFrame.reset();
}

CSchematApp* GetSchematApp()
{
    return dynamic_cast<CSchematApp*>(AfxGetApp());
}

// ---- Start-up and shutdown.

BOOL CSchematApp::InitInstance()
{
    CCommandLineInfo info;
    ParseCommandLine(info);
    // ---- the desktop: the program already running takes the files, and this start ends.
    SetShortExeName();
    if (HandOverToRunningInstance(info)) {
        PostQuitMessage(0);
        return FALSE;
    }
    if (TakeRegisterOption(info)) {
        std::string error;
        const BOOL registered = RegisterFileTypes(error);
        if (!registered)
            std::fprintf(stderr, "%s: %s\n", m_pszExeName.c_str(), error.c_str());
        PostQuitMessage(registered ? 0 : 1);
        return FALSE;
    }
    // ---- end of the desktop
    EnableSplashFor(info); // ---- the splash: shown as the main frame is made
    ReportCommandLineProblems(info);

    LoadStdProfileSettings(4);
    LoadSettings();
    UpdatePrinterMetrics(); // ---- printing: the printer's sheets that documents lay out on

    AddDocumentTemplates(*this);

    // Embedding and automation would make a server without a window that nothing reaches.
    if (info.m_bRunEmbedded || info.m_bRunAutomated) {
        std::fprintf(stderr, "Schemograph: running as an embedding or automation server is "
                             "not supported\n");
        PostQuitMessage(kExitNoServer);
        return FALSE;
    }

    if (!CreateMainWindow())
        return FALSE;

    // The command-line file is already absolute, so the drawings folder may become current.
    std::error_code error;
    std::filesystem::current_path(m_strDrawFolder, error);

    m_pMainFrame->DragAcceptFiles(TRUE);
    m_pMainFrame->ActivateFrame(SW_SHOWMAXIMIZED);
    m_pMainFrame->UpdateWindow();
    ListenForLaterStarts(); // ---- the desktop
    return ProcessShellCommand(info);
}

BOOL CSchematApp::ProcessShellCommand(CCommandLineInfo& info)
{
    COpenDocuments& lists = GetOpenDocuments();
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew: {
        if (!m_pMainWnd)
            return FALSE;
        m_nCmdShow = SW_SHOWNORMAL;
        CAppSettings& settings = GetAppSettings();
        if (settings.m_nShowStartDlg != 0) {
            CStartDlg dialog(m_pMainWnd);
            if (dialog.DoModal() == IDOK) {
                switch (dialog.GetCurState()) {
                case CStartDlg::kNewDrawing:
                    lists.m_nOpeningTemplate = 0;
                    OnFileNew();
                    break;
                case CStartDlg::kBrowseTemplates: OnBrowseTemplates(); break;
                case CStartDlg::kOpenFile: OnFileOpen(); break;
                default: break;
                }
            }
            // The choice not to show the dialog again counts at once, also after Cancel.
            settings.m_nShowStartDlg = dialog.GetShowThisDialog();
            if (settings.m_nShowStartDlg == 0)
                WriteProfileInt(kSettingsSection, "ShowStartDlg", 0);
        } else {
            lists.m_nOpeningTemplate = 0;
            OnFileNew();
            lists.m_nStartupBlank = 1;
        }
        lists.m_nOpeningTemplate = 0;
        return TRUE;
    }
    case CCommandLineInfo::FileOpen:
        m_nCmdShow = SW_SHOWNORMAL;
        return OpenFileFromCommandLine(info.m_strFileName.c_str());
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        m_nCmdShow = SW_HIDE;
        OpenDocumentFile(info.m_strFileName.c_str());
        m_pCmdInfo = &info;
        if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        m_pCmdInfo = nullptr;
        return FALSE;
    case CCommandLineInfo::FileDDE:
        // The document comes with the open request of the program already running.
        m_pCmdInfo = nullptr;
        m_nCmdShow = SW_SHOWNORMAL;
        return TRUE;
    case CCommandLineInfo::AppUnregister:
        // Nothing of the program is registered with the desktop yet, so there is nothing left
        // to remove: the unregistration succeeds.
        if (!info.m_bRunEmbedded)
            AfxMessageBox(AFX_IDS_UNREGISTER_OK, MB_OK);
        PostQuitMessage(0);
        return TRUE;
    case CCommandLineInfo::FileNothing: return TRUE;
    }
    return TRUE;
}

int CSchematApp::ExitInstance()
{
    m_pSingleInstance.reset(); // ---- the desktop: later starts run on their own
    FreePptObjectsLibrary(); // ---- the PowerPoint objects' library
    return CWinApp::ExitInstance();
}

BOOL CSchematApp::SaveAllAndCloseFirstDocument()
{
    if (!SaveAllModified())
        return FALSE;
    if (!GetDocTemplates().empty()) {
        const std::vector<CDocument*> documents = GetDocTemplates().front()->GetDocuments();
        if (!documents.empty())
            documents.front()->OnCloseDocument();
    }
    return TRUE;
}

// ---- Settings.

void CSchematApp::CopyFolders()
{
    const CAppSettings& settings = GetAppSettings();
    m_strDrawFolder = settings.m_strPathDraw;
    m_strLibraryFolder = settings.m_strPathLibrary;
    m_strTemplateFolder = settings.m_strPathTemplate;
    m_strHelpFilePath = GetHelpFilePath(settings);
}

void CSchematApp::LoadSettings()
{
    CAppSettings& settings = GetAppSettings();
    CAppProfile profile;
    LoadAppSettings(settings, profile, GetProgramFolder());
    CopyFolders();
}

void CSchematApp::SaveSettings()
{
    CAppProfile profile;
    SaveAppSettings(GetAppSettings(), profile);
}

void CSchematApp::ShowPreferences(int page)
{
    CDefaultSheet sheet(LoadString(IDS_PREFERENCES), m_pMainWnd, page);
    if (sheet.IsNoValid()) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return;
    }
    CAppSettings& settings = GetAppSettings();
    FillPreferencesSheet(sheet, settings);
    if (sheet.DoModal() != IDOK)
        return;
    const BOOL smartSelectionChanged = ReadPreferencesSheet(sheet, settings);
    if (smartSelectionChanged) {
        for (CSchematDoc* document : GetOpenDocuments().GetDocuments())
            document->RefreshSmartSelections();
    }
    SaveSettings();
    CopyFolders();
    if (CLibraryBar* bar = GetLibraryBar())
        bar->ApplyDockingSetting(settings.m_nLibDocking);
    if (m_pMainWnd)
        m_pMainWnd->Invalidate(TRUE);
    for (CSchematDoc* document : GetOpenDocuments().GetDocuments())
        document->RefreshAllViews(nullptr, FALSE);
}

// ---- Documents.

void CSchematApp::RegisterDocument(CSchematDoc* document)
{
    GetOpenDocuments().RegisterDocument(document);
}

void CSchematApp::UnregisterDocument(CSchematDoc* document)
{
    GetOpenDocuments().UnregisterDocument(document);
}

BOOL CSchematApp::SerializeLibraryList(CArchive& ar)
{
    return GetOpenDocuments().SerializeLibraryList(ar);
}

// ---- Commands.

// OnFileNew and OnBrowseTemplates: schemat_app_open.cpp.
