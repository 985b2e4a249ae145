#pragma once

#include "platform/win_types.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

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

    int DoModal();
    std::string GetPathName() const { return m_PathName; }
    BOOL IsOpenDialog() const { return m_bOpenFile; }
    const std::string& GetFileName() const { return m_FileName; }

private:
    BOOL m_bOpenFile = TRUE;
    std::string m_DefaultExtension;
    std::string m_FileName;
    std::string m_Filter;
    std::string m_PathName;
};

/// Answers file dialogs without showing them, in order: each dialog takes the oldest scripted
/// answer, a path (IDOK) or none (IDCANCEL). A dialog without a scripted answer is cancelled
/// and counted as unexpected. With nothing scripted and a widget application, dialogs are shown.
class CFileDialogHook {
public:
    static CFileDialogHook& Get();

    void ScriptAnswer(std::optional<std::string> path);
    /// Starts scripting: from now on, dialogs are never shown.
    void BeginScript();
    void Reset();
    BOOL IsScripting() const { return m_bScripting; }
    std::size_t GetScriptedAnswerCount() const { return m_Script.size(); }
    int GetUnexpectedCount() const { return m_Unexpected; }
    /// The file names the dialogs were opened with, in order.
    const std::vector<std::string>& GetAskedNames() const { return m_Asked; }

    /// The answer to a dialog; none when it must be shown.
    std::optional<std::optional<std::string>> Answer(const std::string& fileName);

private:
    CFileDialogHook() = default;

    std::deque<std::optional<std::string>> m_Script;
    std::vector<std::string> m_Asked;
    BOOL m_bScripting = FALSE;
    int m_Unexpected = 0;
};
