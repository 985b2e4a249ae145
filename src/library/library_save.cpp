// Choosing where a library is written and asking before a changed library closes.

#include "library/library.h"

#include "app/schemat_app.h"
#include "core/file_utilities.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"

namespace {

constexpr UINT IDS_LIBRARY_FILTER = 33136;
constexpr UINT IDS_THE_FILE = 33137;
constexpr UINT IDS_IS_READ_ONLY = 33178;
constexpr UINT IDS_SAVE_LIBRARY_AS = 33181;
constexpr UINT IDS_LIBRARY = 33182;
constexpr UINT IDS_WAS_CHANGED = 33183;

/// Makes the program folder current while a library dialog is shown, and puts the previous
/// current folder back afterwards.
class CProgramFolderScope {
public:
    // The old folder is read in the initialiser, before the body changes it. With no application
    // object or no program folder the current folder stays as it is.
    CProgramFolderScope() : m_Previous(GetCurrentFolder())
    {
        if (const CSchematApp* app = GetSchematApp(); app && !app->GetProgramFolder().empty())
            SetCurrentFolder(app->GetProgramFolder());
    }
    ~CProgramFolderScope()
    {
        if (!m_Previous.empty())
            SetCurrentFolder(m_Previous);
    }
    CProgramFolderScope(const CProgramFolderScope&) = delete;
    CProgramFolderScope& operator=(const CProgramFolderScope&) = delete;

private:
    std::string m_Previous;
};

} // namespace

std::string LibraryFileFilter()
{
    return LoadString(IDS_LIBRARY_FILTER) + "|*.sgl||";
}

BOOL AskLibrarySavePath(const std::string& currentPath, std::string& chosen)
{
    CProgramFolderScope folder;
    std::string name = GetFileNameOfPath(currentPath);
    // When no file name comes out of the path, text without a backslash, slash or colon is taken
    // whole; other text is dropped and the box starts with the pattern "*.sgl".
    if (name.empty())
        name = currentPath.find_first_of("\\/:") == std::string::npos ? currentPath : "";
    if (name.empty())
        name = "*.sgl";
    for (;;) {
        CFileDialog dialog(FALSE, "sgl", name, LibraryFileFilter());
        dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        if (const CSchematApp* app = GetSchematApp())
            dialog.SetInitialFolder(app->m_strLibraryFolder);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        const std::string path = CSchematApp::NormalizePath(dialog.GetPathName());
        // A read-only target brings the dialog up again, so the loop ends only with a cancel,
        // which leaves chosen untouched, or with a path that is new or not read-only.
        if (FileExists(path.c_str()) && IsFileReadOnly(path.c_str())) {
            MessageBox(LoadString(IDS_THE_FILE) + " " + path + " " + LoadString(IDS_IS_READ_ONLY),
                       LoadString(IDS_SAVE_LIBRARY_AS), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        chosen = path;
        return TRUE;
    }
}

BOOL CShapeLibrary::ChooseSavePath(std::string& path) const
{
    return AskLibrarySavePath(m_Path, path);
}

BOOL CShapeLibrary::Save()
{
    if (!m_HasPath) {
        std::string path;
        if (!ChooseSavePath(path))
            return FALSE;
        // Path and flag change only after the user has chosen, so a cancel leaves the library
        // without a path; both are in place before SaveToFile runs.
        m_Path = path;
        if (CSchematApp* app = GetSchematApp())
            app->m_strLibraryFolder = GetFolderOfPath(path.c_str());
        m_HasPath = TRUE;
    }
    return SaveToFile(m_Path);
}

// TRUE lets the caller go on closing: nothing had changed, the user gave up the changes, or they
// were written. FALSE means a cancel, in the question or in the path dialog, or a failed write.
BOOL CShapeLibrary::SaveModified()
{
    if (!m_Modified)
        return TRUE;
    const std::string question =
        LoadString(IDS_LIBRARY) + " " + m_Name + " " + LoadString(IDS_WAS_CHANGED);
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDNO)
        return TRUE;
    // Save asks for the path itself, so the read-only check below is for libraries that already
    // have one.
    if (!m_HasPath)
        return Save();
    if (FileExists(m_Path.c_str()) && IsFileReadOnly(m_Path.c_str())) {
        std::string path;
        if (!ChooseSavePath(path))
            return FALSE;
        m_Path = path;
    }
    // A failed write keeps the library open and modified: its changes would be lost otherwise.
    return SaveToFile(m_Path);
}
