#pragma once

#include "platform/dialogs/file_dialog.h"

#include <string>
#include <string_view>

class CWnd;

/// The explorer style of the file dialog (the only style the toolkit's dialog has).
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

/// The explorer-style file dialog of the shell's file commands: it remembers the folder the
/// user showed last, with a trailing separator, also when the dialog is cancelled. Callers
/// set the folder to their start folder before DoModal and read it afterwards.
class COpenFileDialog : public CFileDialog {
public:
    COpenFileDialog(BOOL openFile, std::string defaultExtension, std::string fileName, DWORD flags,
                    std::string filter, CWnd* parent = nullptr);

    const char* GetRuntimeClassName() const { return "COpenFileDialog"; }

    /// Shows the dialog; afterwards the folder is the one it showed last.
    int DoModal();
    /// The user moved to another folder: the folder becomes the path name's folder.
    void OnFolderChange(std::string_view pathName);

    CWnd* GetParentWnd() const { return m_pParent; }

    /// The part of a path name up to and including its last separator; empty without one.
    static std::string FolderOfPathName(std::string_view pathName);

    /// The folder last shown, ending in a separator; empty at construction.
    std::string m_strFolder;

private:
    CWnd* m_pParent = nullptr;
};
