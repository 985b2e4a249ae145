#include "document/open_documents.h"

#include "document/schemat_doc.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::vector<CSchematDoc*>& OpenDocuments()
{
    static std::vector<CSchematDoc*> documents; // not owned
    return documents;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void RegisterOpenDocument(CSchematDoc* document)
{
    auto& documents = OpenDocuments();
    if (std::find(documents.begin(), documents.end(), document) == documents.end())
        documents.push_back(document);
}

void UnregisterOpenDocument(CSchematDoc* document)
{
    std::erase(OpenDocuments(), document);
}

CSchematDoc* FindOtherOpenDocument(std::string_view path, const CSchematDoc* except)
{
    if (path.empty())
        return nullptr;
    for (CSchematDoc* document : OpenDocuments()) {
        if (document != except && EqualIgnoringCase(document->GetPathName(), path))
            return document;
    }
    return nullptr;
}
