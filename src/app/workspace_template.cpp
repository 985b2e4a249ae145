// Save As Template: the file name asked for until it is not a read-only file, then the
// document written as a template naming the open libraries.

#include "app/schemat_app.h"
#include "app/workspace.h"
#include "core/file_utilities.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/template_file.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_access.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"

namespace {

constexpr UINT IDS_TEMPLATE_FILTER = 33126;
constexpr UINT IDS_ALL_FILES = 33128;
constexpr UINT IDS_THE_FILE = 33137;
constexpr UINT IDS_IS_READ_ONLY = 33178;
constexpr UINT IDS_SAVE_AS_TEMPLATE = 33179;

} // namespace

BOOL CSchematApp::SaveDocumentAsTemplate(CSchematDoc& document, std::string& path, BOOL /*ask*/)
{
    const std::string keptFolder = GetCurrentFolder();
    const auto restoreFolder = [&keptFolder] {
        if (!keptFolder.empty())
            SetCurrentFolder(keptFolder);
    };
    std::string target;
    for (;;) {
        CFileDialog dialog(FALSE, "sgt", path,
                           LoadString(IDS_TEMPLATE_FILTER) + "|*.sgt|" + LoadString(IDS_ALL_FILES) +
                               "|*.*||");
        dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        dialog.SetInitialFolder(m_strTemplateFolder);
        if (dialog.DoModal() != IDOK) {
            path.clear();
            restoreFolder();
            return FALSE;
        }
        target = WithFileExtension(dialog.GetPathName(), "sgt");
        CFileStatus status;
        if (!CFile::GetStatus(target.c_str(), status) ||
            (status.m_attribute & CFile::readOnly) == 0)
            break;
        MessageBox(LoadString(IDS_THE_FILE) + " " + target + " " + LoadString(IDS_IS_READ_ONLY),
                   LoadString(IDS_SAVE_AS_TEMPLATE), MB_OK | MB_ICONEXCLAMATION);
    }

    // The libraries of the bar in its order: one with unsaved changes is saved first; one whose
    // save fails was named in a message and is listed all the same.
    COpenDocuments& lists = GetOpenDocuments();
    lists.m_LibraryFiles.clear();
    if (CLibraryBar* bar = GetLibraryBar()) {
        for (int i = 0; i < bar->GetLibraryCount(); ++i) {
            if (bar->GetLibrary(i)->IsModified())
                bar->SaveLibrary(i);
            lists.m_LibraryFiles.push_back(bar->GetLibraryPath(i));
        }
    }
    lists.m_bMacPaths = 0;
    const BOOL written = WriteTemplateFile(document, target);
    lists.m_LibraryFiles.clear();
    if (!written) {
        path.clear();
        restoreFolder();
        return FALSE;
    }
    path = target;
    m_strTemplateFolder = GetFolderOfPath(target.c_str());
    restoreFolder();
    return TRUE;
}
