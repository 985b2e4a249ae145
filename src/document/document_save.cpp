// Saving documents: File Save, Save As and Save Copy As. A save writes a temporary file in the
// target's folder and renames it over the target only when it is complete, so that a failed
// save never destroys the previous file.

#include "core/archive_ex.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_access.h"
#include "platform/files/file_exception.h"
#include "platform/files/file_replace.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Large files go out in few large writes; the bytes do not depend on the buffer's size.
constexpr int kSaveBufferSize = 1 << 20;
/// The framework's message for a file name that cannot be created.
constexpr UINT AFX_IDP_INVALID_FILENAME = 61696;
constexpr const char* kSaveAsCaption = "Save As";
constexpr const char* kDocumentFilter =
    "Schemograph Drawing (*.sgd)|*.sgd|Schemograph Template (*.sgt)|*.sgt|"
    "Schemograph Workspace (*.sgw)|*.sgw|Text Data (*.txt)|*.txt|All Files (*.*)|*.*||";

/// The extension of the path's file name in capitals; empty without one.
std::string UpperExtension(std::string_view path)
{
    const std::size_t folderEnd = path.find_last_of("\\/");
    const std::string_view name =
        folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

/// The file title of the path up to its first dot: "plan" for ".../plan.final.sgd".
std::string TitleUpToFirstDot(std::string_view path)
{
    const std::size_t folderEnd = path.find_last_of("\\/");
    std::string_view name = folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
    return std::string(name.substr(0, name.find('.')));
}

/// A new file beside the target that no other file has: "<name>.~N.tmp" in the same folder, so
/// that the finished file can replace the target by a rename within one file system.
BOOL CreateTempBeside(const std::string& target, CFile& file, std::string& tempPath,
                      CFileException& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".~" + std::to_string(attempt) + ".tmp";
        std::error_code ignored;
        if (std::filesystem::exists(tempPath, ignored))
            continue;
        return file.Open(tempPath.c_str(),
                         CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error);
    }
    return FALSE;
}

/// The finished file takes the target's permissions, when there is a target, and its place. The
/// replaced file is given back to the file system after the save returns (ReplaceFile).
bool ReplaceTarget(const std::string& tempPath, const std::string& target)
{
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (!error && std::filesystem::is_regular_file(status))
        std::filesystem::permissions(tempPath, status.permissions(), error);
    ReplaceFile(tempPath, target, error);
    return !error;
}

} // namespace

BOOL CSchematDoc::IsOpenElsewhere(std::string_view path)
{
    if (!FindOtherOpenDocument(path, this))
        return FALSE;
    MessageBox("The File " + std::string(path) + " is already open.", kSaveAsCaption,
               MB_ICONEXCLAMATION);
    return TRUE;
}

BOOL CSchematDoc::WriteDocumentFile(const char* path)
{
    CFile file;
    CFileException error;
    std::string tempPath;
    if (!CreateTempBeside(path, file, tempPath, error)) {
        ReportSaveLoadException(path, &error, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }
    CArchiveEx ar(&file, CArchiveEx::store, kSaveBufferSize);
    ar.m_pDocument = this;
    try {
        {
            // Only while the file is written: a message about it comes with the usual cursor.
            const CWaitCursor wait;
            SerializeFile(ar);
            SerializeDataBlocks(ar);
            ar.Close();
            file.Close();
        }
        if (!ReplaceTarget(tempPath, path))
            throw CFileException(CFileException::accessDenied);
        return TRUE;
    } catch (const CException& exception) {
        ar.Abort();
        file.Abort();
        std::error_code ignored;
        std::filesystem::remove(tempPath, ignored); // the target itself is left alone
        ReportSaveLoadException(path, &exception, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    }
    return FALSE;
}

BOOL CSchematDoc::OnSaveDocument(const char* path)
{
    if (IsOpenElsewhere(path))
        return FALSE;
    const bool firstSave = GetPathName().empty();
    const std::string previousTitle = m_drawing.GetTitle();
    if (firstSave && m_drawing.GetTitle() == GetTitle())
        m_drawing.SetTitle(TitleUpToFirstDot(path));
    if (!WriteDocumentFile(path)) {
        m_drawing.SetTitle(previousTitle);
        if (m_bFromStorage) {
            CreateTempStorage();
            m_bFromStorage = FALSE;
        }
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    SetPathName(path);
    RememberFolder(path);
    if (m_bFromStorage) {
        CreateTempStorage();
        m_bFromStorage = FALSE;
    }
    RefreshAllViews();
    return TRUE;
}

std::optional<std::string> CSchematDoc::AskSavePath()
{
    for (;;) {
        CFileDialog dialog(FALSE, "sgd", GetTitle(), kDocumentFilter);
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        const std::string path = dialog.GetPathName();
        if (!FileExists(path.c_str()))
            return path;
        if (IsFileReadOnly(path.c_str())) {
            MessageBox("The File " + path + " is read only.", kSaveAsCaption, MB_ICONEXCLAMATION);
            continue;
        }
        if (!CanWriteFile(path.c_str())) {
            MessageBox("Access to " + path + " was denied.", kSaveAsCaption, MB_ICONEXCLAMATION);
            return std::nullopt;
        }
        return path;
    }
}

void CSchematDoc::OnFileSave()
{
    const std::string path = GetPathName();
    if (path.empty() || UpperExtension(path) != "SGD") {
        OnFileSaveAs();
        return;
    }
    DoFileSave(); // a failure is reported by the writer
}

BOOL CSchematDoc::PromptSavePath(std::string& path)
{
    const std::string folder = GetCurrentFolder();
    const std::optional<std::string> chosen = AskSavePath();
    if (!folder.empty())
        SetCurrentFolder(folder);
    if (!chosen)
        return FALSE;
    path = *chosen;
    return TRUE;
}

void CSchematDoc::OnFileSaveAs()
{
    const std::string folder = GetCurrentFolder();
    if (const std::optional<std::string> path = AskSavePath()) {
        const std::string extension = UpperExtension(*path);
        if (extension == "SGD") {
            // A failed save leaves any earlier file at the path as it was.
            if (!IsOpenElsewhere(*path) && OnSaveDocument(path->c_str()))
                SetPathName(*path);
        } else if (extension == "SGW") {
            SaveWorkspace(path->c_str());
        } else if (extension == "SGT") {
            SaveTemplate(path->c_str());
        } else if (extension == "TXT") {
            ExportTextDataFile(path->c_str());
        } else {
            ExportGraphicFile(path->c_str());
        }
    }
    if (!folder.empty())
        SetCurrentFolder(folder);
}

BOOL CSchematDoc::SaveCopyAs(std::string& path)
{
    const std::string folder = GetCurrentFolder();
    BOOL written = FALSE;
    if (const std::optional<std::string> chosen = AskSavePath()) {
        // Only documents are written here; reporting success for anything else would hand a
        // file that was never written to the caller (Send mails it).
        if (UpperExtension(*chosen) == "SGD" && !IsOpenElsewhere(*chosen) &&
            WriteDocumentFile(chosen->c_str())) {
            path = *chosen;
            written = TRUE;
        }
    }
    if (!folder.empty())
        SetCurrentFolder(folder);
    return written;
}
