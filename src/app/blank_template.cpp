/*
 * Writes a document to disk as a template, and builds the blank one from a temporary document. The
 * body, the tail and the data blocks go through one archive in that order, which a reader has to
 * follow.
 */
#include "app/blank_template.h"

#include "core/archive_ex.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/template_file.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"

namespace {

constexpr int kSaveBufferSize = 4096;

} // namespace

BOOL WriteTemplateFile(CSchematDoc& document, const char* path, const std::string& baseFolder,
                       const std::vector<std::string>& libraries)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    CArchiveEx ar(&file, CArchiveEx::store, kSaveBufferSize);
    ar.m_pDocument = &document;
    try {
        document.SerializeFile(ar);
        TemplateTail tail{0, baseFolder, libraries}; // no Macintosh paths
        SerializeTemplateTail(ar, tail);
        document.SerializeDataBlocks(ar);
        // The archive closes first, because its buffered bytes still have to reach the open file.
        ar.Close();
        file.Close();
    } catch (const CException&) {
        ar.Abort();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL WriteBlankTemplate(const char* path)
{
    CSchematDoc document;
    // A new drawing of its own, whatever a caller is reading at the moment.
    COpenDocuments& lists = GetOpenDocuments();
    const int opening = lists.m_nOpeningTemplate;
    lists.m_nOpeningTemplate = 0;
    const BOOL made = document.OnNewDocument();
    // The shared flag is put back before the result is tested, so a failed OnNewDocument leaves it
    // as the caller had it.
    lists.m_nOpeningTemplate = opening;
    return made && WriteTemplateFile(document, path);
}
