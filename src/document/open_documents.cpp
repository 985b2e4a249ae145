/*
 * Keeps two separate lists of document pointers: the one inside COpenDocuments, whose changes also
 * steer the start-up blank flag, and a file-local one that the search by path walks. Entering a
 * document in one does not enter it in the other, so it must leave each list it joined before it
 * is destroyed. The library paths go through an archive as a count followed by the strings.
 */
#include "document/open_documents.h"

#include "document/schemat_doc.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::vector<CSchematDoc*>& LiveDocuments()
{
    static std::vector<CSchematDoc*> documents; // not owned
    return documents;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a signed char
               // above 127 would give.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void COpenDocuments::RegisterDocument(CSchematDoc* document)
{
    // Judged before the document joins, so front() is an earlier document, if there is one.
    if (m_nStartupBlank != 0) {
        const bool keep = !document->GetPathName().empty() && !m_Documents.empty() &&
                          !m_Documents.front()->IsModified() &&
                          m_Documents.front()->GetPathName().empty();
        if (!keep)
            m_nStartupBlank = 0;
    }
    if (std::find(m_Documents.begin(), m_Documents.end(), document) == m_Documents.end())
        m_Documents.push_back(document);
}

void COpenDocuments::UnregisterDocument(CSchematDoc* document)
{
    m_nStartupBlank = 0;
    const auto found = std::find(m_Documents.begin(), m_Documents.end(), document);
    if (found != m_Documents.end())
        m_Documents.erase(found);
}

BOOL COpenDocuments::SerializeLibraryList(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_LibraryFiles.size());
        for (const std::string& path : m_LibraryFiles)
            ar << path;
        return TRUE;
    }
    m_LibraryFiles.clear();
    int count = 0;
    try {
        ar >> count;
    } catch (const CException&) {
        return TRUE; // the stream ends with the document: it has no list
    }
    if (count == 0)
        return TRUE;
    // Every path takes at least its length byte, so the file's size bounds the count.
    const CFile* file = ar.GetFile();
    const ULONGLONG size = file ? file->GetLength() : 0;
    // The sign is tested first, since the cast would turn -1 into a huge count. Without a file the
    // size is 0, so every positive count fails.
    if (count < 0 || static_cast<ULONGLONG>(count) > size)
        return FALSE;
    // Read into a local list, so a failure at the third of five paths leaves m_LibraryFiles empty,
    // not holding two.
    std::vector<std::string> paths;
    try {
        for (int i = 0; i < count; ++i) {
            std::string path;
            ar >> path;
            paths.push_back(std::move(path));
        }
    } catch (const CException&) {
        return FALSE;
    }
    m_LibraryFiles = std::move(paths);
    return TRUE;
}

COpenDocuments& GetOpenDocuments()
{
    static COpenDocuments lists;
    return lists;
}

void RegisterOpenDocument(CSchematDoc* document)
{
    auto& documents = LiveDocuments();
    if (std::find(documents.begin(), documents.end(), document) == documents.end())
        documents.push_back(document);
}

void UnregisterOpenDocument(CSchematDoc* document)
{
    std::erase(LiveDocuments(), document);
}

CSchematDoc* FindOtherOpenDocument(std::string_view path, const CSchematDoc* except)
{
    // Untitled documents have empty paths and would otherwise match each other.
    if (path.empty())
        return nullptr;
    for (CSchematDoc* document : LiveDocuments()) {
        if (document != except && EqualIgnoringCase(document->GetPathName(), path))
            return document;
    }
    return nullptr;
}
