// The template file: a flat document body, a short tail naming the library files a new
// document opens, then the document's data blocks.

#include "document/template_file.h"

#include "app/schemat_app.h"
#include "core/archive_ex.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/message_box.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int kTemplateBufferSize = 4096;
/// The framework's report of a file that cannot be created.
constexpr UINT kInvalidFileName = 61696;
// Least room one stored path is taken to need. The tail reader divides the bytes left by it, so
// with 40 bytes left a count of 10 passes and 11 is refused.
constexpr ULONGLONG kMinPathBytes = 4;
constexpr const char* kTemplateFilter = "Schemograph Template (*.sgt)|*.sgt|All Files (*.*)|*.*||";

} // namespace

// Both branches handle the fields in the same order, so a change to one needs the same change in
// the other. Loading appends to tail.libraries, so the caller passes a fresh tail.
void SerializeTemplateTail(CArchiveEx& ar, TemplateTail& tail)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(0));
        ar.WriteByte(tail.variant);
        ar.WriteString(tail.folder);
        ar.WriteLong(static_cast<LONG>(tail.libraries.size()));
        for (const std::string& path : tail.libraries)
            ar.WriteString(path);
        return;
    }
    // Read only to move past the zero that storing puts first; the value is dropped.
    LONG reserved = 0;
    ar.ReadLong(reserved);
    ar.ReadByte(tail.variant);
    ar.ReadString(tail.folder);
    LONG count = 0;
    ar.ReadLong(count);
    // The count comes from the file, so it is bounded before the loop lets it drive any reading or
    // growth of the list.
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / kMinPathBytes)
        throw CArchiveException(CArchiveException::badSchema);
    for (LONG i = 0; i < count; ++i) {
        std::string path;
        ar.ReadString(path);
        tail.libraries.push_back(std::move(path));
    }
}

// Handles the body and then the tail; the data blocks that follow are left to the caller, in both
// directions.
BOOL SerializeTemplateFile(CArchiveEx& ar, CSchematDoc& document)
{
    if (!document.SerializeFile(ar))
        return FALSE;
    COpenDocuments& lists = GetOpenDocuments();
    if (ar.IsStoring()) {
        TemplateTail tail{lists.m_bMacPaths, lists.m_strBaseFolder, lists.m_LibraryFiles};
        SerializeTemplateTail(ar, tail);
        return TRUE;
    }
    // A file that ends right after the body (a drawing read as a template) has no tail; a tail
    // is taken over only when it was read whole.
    if (ar.GetBytesLeft() == 0)
        return TRUE;
    // Reading into a local keeps the shared lists untouched if the tail throws halfway. Afterwards
    // the variant and folder are replaced, but the libraries are appended: two already listed and
    // three read give five, duplicates included.
    TemplateTail tail;
    SerializeTemplateTail(ar, tail);
    lists.m_bMacPaths = tail.variant;
    lists.m_strBaseFolder = std::move(tail.folder);
    lists.m_LibraryFiles.insert(lists.m_LibraryFiles.end(), tail.libraries.begin(),
                                tail.libraries.end());
    return TRUE;
}

// Writes to a temporary file beside the target and renames it at the end, so a write that throws
// leaves an existing template as it was.
BOOL WriteTemplateFile(CSchematDoc& document, std::string_view path)
{
    const std::string target(path);
    // Set before serializing, because the tail stores this folder.
    GetOpenDocuments().m_strBaseFolder = FolderOfPath(target);
    const std::string tempPath = target + ".~sgt.tmp";
    CFile file;
    CFileException error;
    if (!file.Open(tempPath.c_str(), CFile::modeCreate | CFile::modeReadWrite, &error)) {
        document.ReportSaveLoadException(target, &error, TRUE, kInvalidFileName);
        return FALSE;
    }
    CArchiveEx ar(&file, CArchiveEx::store, kTemplateBufferSize);
    ar.m_pDocument = &document;
    std::error_code fileError;
    try {
        SerializeTemplateFile(ar, document);
        document.SerializeDataBlocks(ar);
        // The archive closes first, since it still has buffered bytes to hand to the file. Both
        // closes stay inside the try, so a failure in the last write is also reported, and both
        // precede the rename.
        ar.Close();
        file.Close();
        // The error_code form is needed: a filesystem_error is not a CException and would pass the
        // handler below.
        std::filesystem::rename(tempPath, target, fileError);
        if (!fileError)
            return TRUE;
        std::filesystem::remove(tempPath, fileError);
        document.ReportSaveLoadException(target, nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    } catch (const CException& exception) {
        ar.Abort();
        file.Abort();
        std::filesystem::remove(tempPath, fileError);
        document.ReportSaveLoadException(target, &exception, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    }
    return FALSE;
}

BOOL ReadTemplateFile(CSchematDoc& document, std::string_view path)
{
    const std::string source(path);
    CFile file;
    if (!file.Open(source.c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    CArchiveEx ar(&file, CArchiveEx::load, kTemplateBufferSize);
    ar.m_pDocument = &document;
    COpenDocuments& lists = GetOpenDocuments();
    // The earlier value is kept and put back after the try block, on success and on a caught
    // exception alike.
    const int openingTemplate = std::exchange(lists.m_nOpeningTemplate, 1);
    BOOL read = FALSE;
    try {
        read = SerializeTemplateFile(ar, document);
        if (read)
            document.SerializeDataBlocks(ar);
        ar.Close();
    } catch (const CException&) {
        ar.Abort();
        // The flag may already be TRUE when the data blocks or the close throw.
        read = FALSE;
    }
    lists.m_nOpeningTemplate = openingTemplate;
    return read;
}

// Cuts the extension only when the last dot lies in the file name: "C:\a\plan.x" gives
// "C:\a\plan", while "C:\a.b\plan" comes back whole.
std::string ProposedTemplateName(std::string_view documentPath)
{
    const std::size_t folderEnd = documentPath.find_last_of("\\/");
    const std::size_t nameStart = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
    const std::size_t dot = documentPath.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return std::string(documentPath);
    return std::string(documentPath.substr(0, dot));
}

BOOL SaveAsTemplate(CSchematDoc& document, std::string& path)
{
    // The program asks through its application object, which knows the templates folder and
    // the open libraries.
    if (CSchematApp* app = GetSchematApp())
        return app->SaveDocumentAsTemplate(document, path, TRUE);
    CFileDialog dialog(FALSE, "sgt", path, kTemplateFilter);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const std::string chosen = dialog.GetPathName();
    if (!WriteTemplateFile(document, chosen))
        return FALSE;
    // The caller's path, which also seeded the dialog, changes only after a successful write.
    path = chosen;
    return TRUE;
}
