#include "platform/framework/document.h"

#include "platform/framework/message_box.h"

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

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(std::string_view /*path*/, const CException* /*exception*/,
                                        BOOL /*saving*/, UINT defaultPromptId)
{
    AfxMessageBox(defaultPromptId, MB_ICONEXCLAMATION);
}
