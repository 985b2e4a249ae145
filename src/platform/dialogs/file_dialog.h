#pragma once

#include "platform/win_types.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;

// Flags of the file dialog.
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

/// The framework's file dialog for opening or saving one file. DoModal shows it and answers
/// IDOK with the chosen path, or IDCANCEL.
///
/// Tests script the answers (CFileDialogHook) instead of showing the dialog.
class CFileDialog {
public:
    /// openFile: a dialog that opens a file; else one that saves. The filter is the framework's
    /// "Name|*.ext|...||" form; the default extension has no dot.
    CFileDialog(BOOL openFile, std::string defaultExtension, std::string fileName,
                std::string filter);
    virtual ~CFileDialog() = default;

    int DoModal();
    std::string GetPathName() const { return m_PathName; }
    /// OFN_ALLOWMULTISELECT lets an open dialog choose several files.
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    DWORD GetFlags() const { return m_dwFlags; }
    /// The folder the dialog opens in; empty for the current folder.
    void SetInitialFolder(std::string folder) { m_InitialFolder = std::move(folder); }
    const std::string& GetInitialFolder() const { return m_InitialFolder; }
    const std::string& GetDefaultExtension() const { return m_DefaultExtension; }
    const std::string& GetFilter() const { return m_Filter; }
    /// Every chosen file in the order the dialog gave them (one without multi-select).
    const std::vector<std::string>& GetPathNames() const { return m_PathNames; }
    /// The folder the dialog showed last, also after Cancel; empty before DoModal.
    const std::string& GetFolderShown() const { return m_FolderShown; }
    BOOL IsOpenDialog() const { return m_bOpenFile; }
    const std::string& GetFileName() const { return m_FileName; }
    // ---- type list and title
    /// The 1-based line of the type list shown first; after IDOK the line last chosen.
    void SetFilterIndex(int index) { m_nFilterIndex = index; }
    int GetFilterIndex() const { return m_nFilterIndex; }
    /// The dialog's title; empty for the toolkit's own.
    void SetTitle(std::string title) { m_Title = std::move(title); }
    const std::string& GetTitle() const { return m_Title; }
    // ---- end of type list and title

protected:
    // ---- preview
    /// Called with the toolkit's dialog before it shows: a derived dialog adds its controls.
    virtual void PrepareToolkitDialog(QFileDialog& /*dialog*/) {}
    /// The preview kinds the scripting hook notes; -1 for a dialog without a preview.
    virtual int GetAskedPreviewKinds() const { return -1; }
    // ---- end of preview

private:
    BOOL m_bOpenFile = TRUE;
    std::string m_DefaultExtension;
    std::string m_FileName;
    std::string m_Filter;
    std::string m_PathName;
    DWORD m_dwFlags = 0;
    std::string m_InitialFolder;
    std::vector<std::string> m_PathNames;
    std::string m_FolderShown;
    int m_nFilterIndex = 1;
    std::string m_Title;
};

/// A scripted answer to a file dialog: the chosen files (none: Cancel) and the folder the
/// dialog showed last (empty: that of the first file, else the initial folder).
struct CFileDialogAnswer {
    std::vector<std::string> paths;
    std::string folderShown;
    /// The type-list line chosen last (1-based); 0 leaves the one the dialog was given.
    int filterIndex = 0;
};

/// Answers file dialogs without showing them, in order: each dialog takes the oldest scripted
/// answer, a path (IDOK) or none (IDCANCEL). A dialog without a scripted answer is cancelled
/// and counted as unexpected. With nothing scripted and a widget application, dialogs are shown.
class CFileDialogHook {
public:
    static CFileDialogHook& Get();

    void ScriptAnswer(std::optional<std::string> path);
    /// Several files chosen at once (an empty list cancels), and the folder shown last.
    void ScriptAnswer(CFileDialogAnswer answer);
    /// Starts scripting: from now on, dialogs are never shown.
    void BeginScript();
    void Reset();
    BOOL IsScripting() const { return m_bScripting; }
    std::size_t GetScriptedAnswerCount() const { return m_Script.size(); }
    int GetUnexpectedCount() const { return m_Unexpected; }
    /// The file names the dialogs were opened with, in order.
    const std::vector<std::string>& GetAskedNames() const { return m_Asked; }
    // ---- type list and title
    /// The dialogs as they were opened: filter, type-list line, default extension and title.
    struct CAskedDialog {
        std::string filter;
        int filterIndex = 0;
        std::string defaultExtension;
        std::string title;
        int previewKinds = -1; // ---- preview: the kinds previewed, -1 without a preview
    };
    const std::vector<CAskedDialog>& GetAskedDialogs() const { return m_AskedDialogs; }
    void NoteAskedDialog(CAskedDialog dialog) { m_AskedDialogs.push_back(std::move(dialog)); }
    // ---- end of type list and title

    /// The answer to a dialog; none when it must be shown.
    std::optional<std::optional<std::string>> Answer(const std::string& fileName);
    /// The same with every chosen file and the folder shown; none when it must be shown.
    std::optional<CFileDialogAnswer> AnswerDialog(const std::string& fileName);

private:
    CFileDialogHook() = default;

    std::deque<CFileDialogAnswer> m_Script;
    std::vector<std::string> m_Asked;
    std::vector<CAskedDialog> m_AskedDialogs;
    BOOL m_bScripting = FALSE;
    int m_Unexpected = 0;
};
