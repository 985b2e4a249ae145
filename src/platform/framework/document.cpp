#include "platform/framework/document.h"

void CDocument::SetTitle(std::string_view title)
{
    m_strTitle = title;
}

void CDocument::SetPathName(std::string_view path, BOOL /*addToRecentFiles*/)
{
    // FIXME: the recent-file list belongs to the application object, which does not exist yet.
    m_strPathName = path;
    const std::size_t folderEnd = path.find_last_of("\\/:");
    SetTitle(folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1));
}
