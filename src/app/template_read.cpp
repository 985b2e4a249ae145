// Reading a template into a new untitled drawing: the document body, the template's tail
// (base folder and library files) and the data blocks.

#include "app/schemat_app.h"
#include "core/archive_ex.h"
#include "core/file_utilities.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/framework/wait_cursor.h"

#include <new>
#include <string>

namespace {

constexpr int kLoadBufferSize = 4096;
constexpr UINT IDS_CANNOT_OPEN = 33140;
constexpr UINT IDS_OPEN_TEMPLATE = 33144;
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;

/// Reads the template's tail: a word kept for later use, the Macintosh-paths flag, the base
/// folder and the library files, appended to the open library files. A file that ends right
/// after the body (a drawing read as a template) has no tail.
void ReadTemplateTail(CArchiveEx& ar)
{
    if (ar.GetBytesLeft() == 0)
        return;
    COpenDocuments& lists = GetOpenDocuments();
    LONG unused = 0;
    ar.ReadLong(unused);
    BYTE macPaths = 0;
    ar.ReadByte(macPaths);
    std::string baseFolder;
    ar.ReadString(baseFolder);
    LONG count = 0;
    ar.ReadLong(count);
    // Every path takes at least its 4-byte length: a count the file cannot hold is damage.
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / sizeof(LONG))
        throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
    std::vector<std::string> libraries;
    libraries.reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        std::string path;
        ar.ReadString(path);
        libraries.push_back(std::move(path));
    }
    // Taken over only when the whole tail was read.
    lists.m_bMacPaths = macPaths;
    lists.m_strBaseFolder = std::move(baseFolder);
    lists.m_LibraryFiles.insert(lists.m_LibraryFiles.end(), libraries.begin(), libraries.end());
}

} // namespace

BOOL CSchematApp::ConvertColonPath(std::string& path)
{
    const std::size_t colon = path.find(':');
    if (colon == std::string::npos)
        return FALSE;
    std::string rest = path.substr(colon + 1);
    for (char& c : rest) {
        if (c == ':')
            c = '\\';
    }
    path = path.substr(0, colon + 1) + "\\" + rest;
    return TRUE;
}

BOOL CSchematApp::SerializeTemplateFile(CArchiveEx& ar, CSchematDoc& document)
{
    // Reading only: templates are written by Save As Template.
    if (!ar.IsLoading() || !document.SerializeFile(ar))
        return FALSE;
    ReadTemplateTail(ar);
    return TRUE;
}

CSchematDoc* CSchematApp::NewDocumentFromTemplate(const char* path)
{
    CDocTemplate* drawing = GetDocTemplates().empty() ? nullptr : GetDocTemplates().front().get();
    auto* document =
        drawing ? dynamic_cast<CSchematDoc*>(drawing->OpenDocumentFile(nullptr, FALSE)) : nullptr;
    if (!document || !path)
        return nullptr;
    COpenDocuments& lists = GetOpenDocuments();
    lists.m_strBaseFolder.clear();
    {
        const CWaitCursor wait;
        if (document->IsCompoundFile(path)) {
            try {
                document->OpenStorageFile(path);
            } catch (const CException& exception) {
                document->ReportSaveLoadException(path, &exception, FALSE,
                                                  AFX_IDP_FAILED_TO_OPEN_DOC);
                document->OnCloseDocument();
                return nullptr;
            }
        } else {
            CFile file;
            CFileException error;
            if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
                document->ReportSaveLoadException(path, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
                document->OnCloseDocument();
                return nullptr;
            }
            lists.m_LibraryFiles.clear();
            document->DeleteContents();
            document->CreateTempStorage();
            const bool empty = file.GetLength() == 0;
            BOOL read = FALSE;
            CArchiveEx ar(&file, CArchiveEx::load, kLoadBufferSize);
            ar.m_pDocument = document;
            try {
                if (!empty) {
                    read = SerializeTemplateFile(ar, *document);
                    if (read)
                        document->SerializeDataBlocks(ar);
                }
                ar.Close();
                file.Close();
            } catch (const CException& exception) {
                ar.Abort();
                file.Abort();
                document->GetDrawing().DeletePages();
                document->ReportSaveLoadException(path, &exception, FALSE,
                                                  AFX_IDP_FAILED_TO_OPEN_DOC);
                document->OnCloseDocument();
                return nullptr;
            } catch (const std::bad_alloc&) {
                ar.Abort();
                file.Abort();
                document->GetDrawing().DeletePages();
                AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
                document->OnCloseDocument();
                return nullptr;
            }
            if (!read) {
                MessageBox(LoadString(IDS_CANNOT_OPEN) + " " + path + ".",
                           LoadString(IDS_OPEN_TEMPLATE), MB_OK | MB_ICONEXCLAMATION);
                document->OnCloseDocument();
                return nullptr;
            }
        }
    }
    lists.m_nOpeningTemplate = 0;
    document->RenumberPages();
    document->OnDocumentLoaded();
    document->GetDrawing().SetTitle(document->GetTitle());
    if (!document->GetViews().empty())
        drawing->InitialUpdateFrame(document->GetViews().front()->GetParentFrame(), document, TRUE);
    document->SetModifiedFlag(FALSE);

    if (lists.m_bMacPaths != 0 && !ConvertColonPath(lists.m_strBaseFolder))
        lists.m_strBaseFolder.clear();
    for (std::string& library : lists.m_LibraryFiles) {
        if (lists.m_bMacPaths != 0)
            ConvertColonPath(library);
        // FIXME: the library is looked for (from the template's folder, asking under "Open
        // Template") and opened in the library bar, which is then shown, once the library bar
        // reads library files.
    }
    lists.m_LibraryFiles.clear();
    m_strTemplateFolder = GetFolderOfPath(path);
    return document;
}
