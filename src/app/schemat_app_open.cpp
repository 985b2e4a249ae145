// Opening and creating documents: the Open command with its dispatch by extension, the
// application's OpenDocumentFile, the command-line file, New with the start template and
// Browse Templates.

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_access.h"
#include "platform/files/win16_file.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr UINT IDS_NOT_SCHEMOGRAPH_FILE = 33123;
constexpr UINT IDS_CANNOT_OPEN = 33140;
constexpr UINT IDS_OPEN = 33142;
constexpr UINT IDS_NOT_TEMPLATE = 33143;
constexpr UINT IDS_OPEN_TEMPLATE = 33144;
constexpr UINT IDS_TEMPLATE_PATH_HINT = 33250;
constexpr UINT IDS_REOPEN_MODIFIED = 33256;
constexpr UINT IDS_TEMPLATE_FILTER = 33126;

/// The answer to a picture chosen to be opened.
constexpr const char* kPictureNotOpenedText = "Schemograph cannot open the picture.";

/// The system's words for a file another program holds open.
constexpr const char* kSharingViolationText =
    "The process cannot access the file because it is being used by another process.";

struct PictureKind {
    const char* extension;
    int kind;
};

constexpr std::array kPictureKinds{
    PictureKind{"BMP", 1}, PictureKind{"WMF", 2},  PictureKind{"EMF", 3}, PictureKind{"JPG", 4},
    PictureKind{"GIF", 4}, PictureKind{"PCT", 5},  PictureKind{"VSD", 6}, PictureKind{"DXF", 7},
    PictureKind{"TIF", 8}, PictureKind{"TIFF", 8}, PictureKind{"PNG", 9}, PictureKind{"TGA", 10},
};

/// The file name part of a path ('/' ends a folder).
std::string_view FileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/// "Cannot open the file <path>."
std::string CannotOpenText(std::string_view path)
{
    return LoadString(IDS_CANNOT_OPEN) + " " + std::string(path) + ".";
}

void ShowFailure(const std::string& text, UINT captionId)
{
    MessageBox(text, LoadString(captionId), MB_OK | MB_ICONEXCLAMATION);
}

/// Whether the document is still one of its template's open documents (a closed one lingers
/// in the lists until the next idle pass deletes it).
bool IsLive(const CDocument* document)
{
    const CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    if (!docTemplate)
        return document != nullptr;
    const std::vector<CDocument*> documents = docTemplate->GetDocuments();
    return std::find(documents.begin(), documents.end(), document) != documents.end();
}

/// The probe of a file before it is opened: no access wanted and no sharing allowed, so that a
/// file another program holds open is told apart. Answers 0 or the error number.
WORD ProbeFile(const std::string& path)
{
    OFSTRUCT record;
    const HFILE probe = OpenFile(path.c_str(), &record, OF_READ | OF_SHARE_EXCLUSIVE);
    if (probe == HFILE_ERROR)
        return record.nErrCode != 0 ? record.nErrCode : ERROR_GEN_FAILURE;
    _lclose(probe);
    return 0;
}

/// Probes the file; while another program holds it, asks whether to try again. TRUE when the
/// file can be opened now.
BOOL ProbeWithRetry(const std::string& path)
{
    WORD error = ProbeFile(path);
    UINT icon = MB_ICONHAND;
    while (error == ERROR_SHARING_VIOLATION) {
        if (MessageBox(kSharingViolationText, LoadString(IDS_OPEN), MB_RETRYCANCEL | icon) !=
            IDRETRY)
            return FALSE;
        icon = MB_ICONASTERISK;
        error = ProbeFile(path);
    }
    return error == 0 ? TRUE : FALSE;
}

/// The first document template: the drawing's.
CDocTemplate* DrawingTemplate(const CWinApp& app)
{
    return app.GetDocTemplates().empty() ? nullptr : app.GetDocTemplates().front().get();
}

/// Keeps the process's current folder and puts it back when it goes.
class CCurrentFolderScope {
public:
    CCurrentFolderScope() : m_Kept(GetCurrentFolder()) {}
    ~CCurrentFolderScope() { Restore(); }
    CCurrentFolderScope(const CCurrentFolderScope&) = delete;
    CCurrentFolderScope& operator=(const CCurrentFolderScope&) = delete;

    void Restore() const
    {
        if (!m_Kept.empty())
            SetCurrentFolder(m_Kept);
    }
    const std::string& GetKept() const { return m_Kept; }

private:
    std::string m_Kept;
};

/// A folder the dialog reported ("/a/b/") as the settings keep folders ("/a/b").
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

// ---- Extensions.

std::string CSchematApp::GetFileExtension(std::string_view path)
{
    // The extension belongs to the file name: a dot in a folder's name does not count.
    const std::string_view name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

int CSchematApp::GetImportFileKind(std::string_view extension)
{
    for (const PictureKind& picture : kPictureKinds) {
        if (extension == picture.extension)
            return picture.kind;
    }
    return 0;
}

CSchematApp::FileClass CSchematApp::ClassifyExtension(std::string_view extension, bool openCommand)
{
    if (extension.empty() || extension == "SGD" || extension == "SMT")
        return FileClass::Drawing;
    if (extension == "SGW")
        return FileClass::Workspace;
    if (extension == "SGT")
        return FileClass::Template;
    if (extension == "SGL")
        return FileClass::Library;
    if (!openCommand)
        return FileClass::Other;
    if (GetImportFileKind(extension) != 0)
        return FileClass::Picture;
    if (extension == "TXT")
        return FileClass::TextData;
    if (extension == "PPT")
        return FileClass::PowerPoint;
    return FileClass::Other;
}

std::string CSchematApp::BuildOpenFilter()
{
    struct Entry {
        UINT name;
        const char* pattern;
    };
    static constexpr std::array kEntries{
        Entry{33172, "|*.sgd; *.sgt; *.sgw; *.sgl|"},
        Entry{33125, "|*.sgd|"},
        Entry{33126, "|*.sgt|"},
        Entry{33136, "|*.sgl|"},
        Entry{33127, "|*.sgw|"},
        Entry{33129, "|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.dxf;*.tif;*.tiff;*.png;*.tga|"},
        Entry{33130, "|*.bmp|"},
        Entry{33131, "|*.jpg|"},
        Entry{33161, "|*.gif|"},
        Entry{33132, "|*.wmf|"},
        Entry{33133, "|*.emf|"},
        Entry{33221, "|*.pct|"},
        Entry{33287, "|*.dxf|"},
        Entry{33318, "|*.tif; *tiff|"},
        Entry{33216, "|*.png|"},
        Entry{33319, "|*.tga|"},
        Entry{33369, "|*.ppt|"},
        Entry{33135, "|*.txt|"},
        Entry{33128, "|*.*|"},
    };
    std::string filter;
    for (const Entry& entry : kEntries)
        filter += LoadString(entry.name) + entry.pattern;
    return filter + "|";
}

std::string CSchematApp::NormalizePath(std::string_view path)
{
    if (path.empty())
        return {};
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        full = std::filesystem::path(path);
    return full.lexically_normal().string();
}

BOOL CSchematApp::CheckFreeResources()
{
    return FALSE;
}

// ---- Opening.

CDocument* CSchematApp::OpenDocumentFile(const char* path)
{
    CDocTemplate* drawing = DrawingTemplate(*this);
    if (!path)
        return drawing ? drawing->OpenDocumentFile(nullptr, TRUE) : nullptr;
    const std::string full = NormalizePath(path);
    // A file that cannot be opened (a recent file gone meanwhile) gives no document and no
    // message; one another program holds asks whether to try again.
    if (!ProbeWithRetry(full))
        return nullptr;
    switch (ClassifyExtension(GetFileExtension(full), false)) {
    case FileClass::Drawing: return OpenDrawingFile(full);
    case FileClass::Library: OpenLibraryFile(full); return nullptr;
    case FileClass::Workspace: OpenWorkspace(full.c_str()); return nullptr;
    case FileClass::Template: NewDocumentFromTemplateFile(full); return nullptr;
    default: return nullptr;
    }
}

CSchematDoc* CSchematApp::OpenDrawingFile(const std::string& path)
{
    COpenDocuments& lists = GetOpenDocuments();
    const std::vector<CSchematDoc*> documents = lists.GetDocuments();
    for (CSchematDoc* open : documents) {
        // Paths are compared as they are, letter case included.
        if (!IsLive(open) || open->GetPathName() != path)
            continue;
        if (open->IsModified() && AfxMessageBox(IDS_REOPEN_MODIFIED, MB_OKCANCEL) == IDOK) {
            // The changes are dropped and the file is read anew.
            open->SetModifiedFlag(FALSE);
            open->CloseAllFrames();
            if (IsLive(open))
                open->OnCloseDocument();
            break;
        }
        if (lists.m_nWorkspaceLoading == 0 && !open->GetViews().empty()) {
            if (CFrameWnd* frame = open->GetViews().front()->GetParentFrame()) {
                WINDOWPLACEMENT placement;
                frame->GetWindowPlacement(&placement);
                placement.showCmd = SW_SHOWMAXIMIZED;
                frame->SetWindowPlacement(&placement);
                frame->ActivateFrame(SW_SHOWMAXIMIZED);
                frame->BringWindowToTop();
            }
        }
        return open;
    }

    CDocTemplate* drawing = DrawingTemplate(*this);
    const unsigned reported = CDocument::GetLoadReportCount();
    auto* document = drawing
                         ? dynamic_cast<CSchematDoc*>(drawing->OpenDocumentFile(path.c_str(), TRUE))
                         : nullptr;
    if (!document) {
        // A file the document read and refused was reported with its path already.
        if (CDocument::GetLoadReportCount() == reported)
            ShowFailure(CannotOpenText(path), IDS_OPEN);
        return nullptr;
    }
    CloseStartupBlank(document);
    return document;
}

void CSchematApp::CloseStartupBlank(const CDocument* opened)
{
    // The blank drawing made at start-up gives way to the first file opened, but only while
    // the user has neither drawn in it nor saved it; a failed open leaves it alone.
    COpenDocuments& lists = GetOpenDocuments();
    if (lists.m_nStartupBlank == 0 || !opened || lists.GetDocuments().empty())
        return;
    CSchematDoc* blank = lists.GetDocuments().front();
    if (blank == opened || !IsLive(blank) || blank->IsModified() || !blank->GetPathName().empty())
        return;
    blank->OnCloseDocument();
}

BOOL CSchematApp::OpenFileFromCommandLine(const char* path)
{
    if (!path || !*path) {
        OpenDocumentFile(nullptr);
        return TRUE;
    }
    const std::string full = NormalizePath(path);
    if (ProbeFile(full) != 0) {
        ShowFailure(CannotOpenText(full), IDS_OPEN);
        return TRUE;
    }
    // The same road as a file chosen in the Open dialog.
    OpenChosenFile(full, std::string());
    return TRUE;
}

void CSchematApp::OnFileOpen()
{
    if (CheckFreeResources())
        return;
    const std::string keptFolder = GetCurrentFolder();
    COpenFileDialog dialog(TRUE, "sgd", "*.sgd; *.sgt; *.sgw; *.sgl",
                           OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                           BuildOpenFilter(), m_pMainWnd);
    SetCurrentFolder(GetProgramFolder());
    dialog.SetInitialFolder(m_strDrawFolder);
    dialog.m_strFolder = m_strDrawFolder.empty() ? std::string() : m_strDrawFolder + "/";
    if (dialog.DoModal() != IDOK) {
        if (!keptFolder.empty())
            SetCurrentFolder(keptFolder);
        // The folder the user browsed to is where the next dialog starts.
        if (!dialog.m_strFolder.empty())
            m_strDrawFolder = WithoutTrailingSeparator(dialog.m_strFolder);
        return;
    }
    // The dialog leaves its folder current; a drawing opened keeps it so.
    if (!dialog.m_strFolder.empty())
        SetCurrentFolder(dialog.m_strFolder);
    for (const std::string& path : dialog.GetPathNames())
        OpenChosenFile(path, keptFolder);
}

void CSchematApp::OpenChosenFile(const std::string& path, const std::string& keptFolder)
{
    const auto restore = [&keptFolder] {
        if (!keptFolder.empty())
            SetCurrentFolder(keptFolder);
    };
    const std::string extension = GetFileExtension(path);
    if (extension.empty() && !CSchematDoc::IsDocumentFile(path.c_str())) {
        MessageBox(LoadString(IDS_NOT_SCHEMOGRAPH_FILE), LoadString(IDS_OPEN),
                   MB_OK | MB_ICONEXCLAMATION);
        restore();
        return;
    }
    switch (ClassifyExtension(extension, true)) {
    case FileClass::Drawing: OpenDocumentFile(path.c_str()); return;
    case FileClass::Workspace: OpenWorkspace(path.c_str()); return;
    case FileClass::Template:
        NewDocumentFromTemplateFile(path);
        restore();
        return;
    case FileClass::Library:
        OpenLibraryFile(path);
        restore();
        return;
    case FileClass::Picture: {
        // A picture opens as a new drawing holding it.
        std::string reason;
        if (!ImportPictureAsDrawing(path, reason))
            MessageBox(std::string(kPictureNotOpenedText) + "\n" + path + "\n" + reason,
                       LoadString(IDS_OPEN), MB_OK | MB_ICONEXCLAMATION);
        restore();
        return;
    }
    case FileClass::PowerPoint:
        ImportPowerPoint(path);
        restore();
        return;
    case FileClass::TextData:
        ImportTextData(path.c_str());
        restore();
        return;
    case FileClass::Other:
        MessageBox(LoadString(IDS_NOT_SCHEMOGRAPH_FILE), LoadString(IDS_OPEN),
                   MB_OK | MB_ICONEXCLAMATION);
        restore();
        return;
    }
}

// ---- New documents.

void CSchematApp::OnFileNew()
{
    if (CheckFreeResources())
        return;
    NewDocument();
}

std::optional<std::string> CSchematApp::FindReadableFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return std::nullopt;
    std::string full = file.GetFilePath();
    file.Close();
    return NormalizePath(full.empty() ? path : full);
}

CSchematDoc* CSchematApp::NewDocumentFromTemplateFile(const std::string& path)
{
    COpenDocuments& lists = GetOpenDocuments();
    lists.m_nOpeningTemplate = 1;
    CSchematDoc* document = NewDocumentFromTemplate(path.c_str());
    lists.m_nOpeningTemplate = 0;
    return document;
}

CSchematDoc* CSchematApp::NewDocument()
{
    const CAppSettings& settings = GetAppSettings();
    if (settings.m_nStartUsingTemplate == 0)
        return dynamic_cast<CSchematDoc*>(OpenDocumentFile(nullptr));

    // A relative template file is found in the templates folder.
    const CCurrentFolderScope folder;
    SetCurrentFolder(settings.m_strPathTemplate);
    if (const std::optional<std::string> full = FindReadableFile(settings.m_strTemplateFile))
        return NewDocumentFromTemplateFile(*full);

    ShowFailure(LoadString(IDS_CANNOT_OPEN) + " " + settings.m_strTemplateFile + ".\n" +
                    LoadString(IDS_TEMPLATE_PATH_HINT),
                IDS_OPEN_TEMPLATE);
    ShowPreferences(0);
    SetCurrentFolder(GetAppSettings().m_strPathTemplate);
    if (const std::optional<std::string> full =
            FindReadableFile(GetAppSettings().m_strTemplateFile))
        return NewDocumentFromTemplateFile(*full);
    return dynamic_cast<CSchematDoc*>(OpenDocumentFile(nullptr));
}

void CSchematApp::OnBrowseTemplates()
{
    if (CheckFreeResources())
        return;
    GetOpenDocuments().m_nOpeningTemplate = 0;
    COpenFileDialog dialog(TRUE, "sgt", "*.sgt", OFN_HIDEREADONLY,
                           LoadString(IDS_TEMPLATE_FILTER) + "|*.sgt||", m_pMainWnd);
    SetCurrentFolder(GetProgramFolder());
    dialog.SetInitialFolder(m_strTemplateFolder);
    if (dialog.DoModal() == IDOK) {
        const std::string path = dialog.GetPathName();
        if (GetFileExtension(path) == "SGT")
            NewDocumentFromTemplateFile(NormalizePath(path));
        else
            ShowFailure(LoadString(IDS_NOT_TEMPLATE), IDS_OPEN_TEMPLATE);
    }
    SetCurrentFolder(m_strDrawFolder);
    if (!dialog.m_strFolder.empty())
        m_strTemplateFolder = WithoutTrailingSeparator(dialog.m_strFolder);
}
