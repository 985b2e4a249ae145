// Reading a template into a new untitled drawing: the document body, the template's tail
// (base folder and library files) and the data blocks.

#include "app/schemat_app.h"
#include "core/archive_ex.h"
#include "core/file_utilities.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/template_file.h"
#include "library/library_bar.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/framework/wait_cursor.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLoadBufferSize = 4096;
constexpr UINT IDS_CANNOT_OPEN = 33140;
constexpr UINT IDS_OPEN_TEMPLATE = 33144;
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;

/// Clears the opening-template flag when the reading ends, however it ends.
class COpeningTemplateScope {
public:
    // The flag is set and cleared, not counted, so two scopes must not overlap: the end of the
    // inner one would clear it for the outer.
    COpeningTemplateScope() { GetOpenDocuments().m_nOpeningTemplate = 1; }
    ~COpeningTemplateScope() { GetOpenDocuments().m_nOpeningTemplate = 0; }
    // A copy would clear the flag at its own end, while the original is still in force.
    COpeningTemplateScope(const COpeningTemplateScope&) = delete;
    COpeningTemplateScope& operator=(const COpeningTemplateScope&) = delete;
};

} // namespace

// Keeps the first colon as the drive's and turns the later ones into backslashes:
// "Disk:Folder:File" becomes "Disk:\Folder\File". A path without a colon is left as it is and
// gives FALSE.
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
    // The leading :: picks the free function; without it this method would call itself.
    return ::SerializeTemplateFile(ar, document);
}

// Makes the document, fills it from a compound or a plain file, then shows it and opens the
// template's libraries. Every failure after the document is made reports itself, closes the
// document and returns null, so the caller never gets a half-read one.
CSchematDoc* CSchematApp::NewDocumentFromTemplate(const char* path)
{
    CDocTemplate* drawing = GetDocTemplates().empty() ? nullptr : GetDocTemplates().front().get();
    if (!drawing || !path)
        return nullptr;
    // The new document is made without a page of its own: the template brings the pages, and
    // no window may show a page that the reading replaces.
    COpenDocuments& lists = GetOpenDocuments();
    // Raised before the document is made. It is an optional so that it can end before the windows
    // are updated, while an early return still clears it.
    std::optional<COpeningTemplateScope> opening(std::in_place);
    auto* document = dynamic_cast<CSchematDoc*>(drawing->OpenDocumentFile(nullptr, FALSE));
    if (!document)
        return nullptr;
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
            // Names left from an earlier reading must not be opened for this template.
            lists.m_LibraryFiles.clear();
            document->DeleteContents();
            document->CreateTempStorage();
            // An empty file throws nothing: reading is skipped, read stays FALSE and the user gets
            // the message below.
            const bool empty = file.GetLength() == 0;
            BOOL read = FALSE;
            CArchiveEx ar(&file, CArchiveEx::load, kLoadBufferSize);
            ar.m_pDocument = document;
            try {
                if (!empty) {
                    // The data blocks follow the body in the archive, so they are read only when
                    // the body was accepted.
                    read = SerializeTemplateFile(ar, *document);
                    if (read)
                        document->SerializeDataBlocks(ar);
                }
                // Closed inside the try, so an exception here takes the same way out as one during
                // reading. The archive goes before the file it works on.
                ar.Close();
                file.Close();
            } catch (const CException& exception) {
                ar.Abort();
                file.Abort();
                // Pages read before the exception are dropped before the message is shown and the
                // document closed.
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
            // Reached without an exception, when the file was empty or its body was not accepted.
            if (!read) {
                MessageBox(LoadString(IDS_CANNOT_OPEN) + " " + path + ".",
                           LoadString(IDS_OPEN_TEMPLATE), MB_OK | MB_ICONEXCLAMATION);
                document->OnCloseDocument();
                return nullptr;
            }
        }
    }
    // The pages are complete now, so the flag comes down before the document is announced as
    // loaded and its frame is updated.
    opening.reset();
    document->RenumberPages();
    document->OnDocumentLoaded();
    document->GetDrawing().SetTitle(document->GetTitle());
    if (!document->GetViews().empty())
        drawing->InitialUpdateFrame(document->GetViews().front()->GetParentFrame(), document, TRUE);
    // Comes after the loading, the renumbering and the first update, so a modified flag raised by
    // any of them does not stay.
    document->SetModifiedFlag(FALSE);

    // With colon paths, a base folder that holds no colon cannot be converted and is emptied. A
    // library name without one is kept as it stands further down.
    if (lists.m_bMacPaths != 0 && !ConvertColonPath(lists.m_strBaseFolder))
        lists.m_strBaseFolder.clear();
    // The libraries the template names, found where they went and opened in the library bar.
    const std::vector<std::string> libraries = std::move(lists.m_LibraryFiles);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    lists.m_LibraryFiles.clear();
    const std::string templateFolder = GetFolderOfPath(path);
    const CLibraryBar* bar = GetLibraryBar();
    // Taken by value, because ConvertColonPath may rewrite it in place.
    for (std::string library : libraries) {
        if (lists.m_bMacPaths != 0)
            ConvertColonPath(library);
        std::string found;
        // A library that is not found is passed over silently and the rest are still tried.
        // Without a library bar none is opened.
        if (!bar || !FindLibraryFile(found, library, templateFolder, TRUE))
            continue;
        OpenLibraryFile(found);
    }
    m_strTemplateFolder = GetFolderOfPath(path);
    return document;
}
