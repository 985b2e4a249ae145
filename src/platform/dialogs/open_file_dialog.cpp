/*
 * Extends the base file dialog with a record of the folder shown last, kept in m_strFolder whether
 * the user accepted or cancelled.
 */
#include "platform/dialogs/open_file_dialog.h"

#include <utility>

COpenFileDialog::COpenFileDialog(BOOL openFile, std::string defaultExtension, std::string fileName,
                                 DWORD flags, std::string filter, CWnd* parent)
    : CFileDialog(openFile, std::move(defaultExtension), std::move(fileName), std::move(filter)),
      m_pParent(parent)
{
    SetFlags(flags | OFN_EXPLORER);
}

int COpenFileDialog::DoModal()
{
    const int result = CFileDialog::DoModal();
    const std::string& shown = GetFolderShown();
    // FolderOfPathName cuts after the last slash, so a bare "/home/a" would shrink to "/home/";
    // the added slash keeps it whole as "/home/a/".
    if (!shown.empty())
        OnFolderChange(shown.back() == '/' ? shown : shown + "/");
    return result;
}

void COpenFileDialog::OnFolderChange(std::string_view pathName)
{
    m_strFolder = FolderOfPathName(pathName);
}

std::string COpenFileDialog::FolderOfPathName(std::string_view pathName)
{
    const std::size_t separator = pathName.find_last_of('/');
    if (separator == std::string_view::npos)
        return {};
    return std::string(pathName.substr(0, separator + 1));
}
