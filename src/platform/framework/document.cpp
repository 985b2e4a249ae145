#include "platform/framework/document.h"

#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"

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

void CDocument::ReportSaveLoadException(std::string_view path, const CException* /*exception*/,
                                        BOOL /*saving*/, UINT defaultPromptId)
{
    AfxMessageBox(defaultPromptId, path, MB_ICONEXCLAMATION); // the path says which file
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    std::string prompt = LoadString(AFX_IDP_ASK_TO_SAVE);
    const std::string title = m_strTitle.empty() ? std::string("Untitled") : m_strTitle;
    if (const std::size_t at = prompt.find("%1"); at != std::string::npos)
        prompt.replace(at, 2, title);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoFileSave()
{
    // FIXME: a document without a file asks for one with the Save As dialog; it comes with
    // the document frames.
    if (m_strPathName.empty())
        return FALSE;
    return OnSaveDocument(m_strPathName.c_str());
}
