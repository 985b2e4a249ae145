/*
 * Runs a modal open or save dialog, either from scripted answers or with the toolkit's own window.
 * DoModal asks the process-wide hook first, and builds a real dialog only when the hook is not
 * scripting and a widget application exists. Both routes leave paths, folder and filter line in
 * the same members, so callers read results alike. Scripted answers are used up in order and stay
 * queued across dialogs until Reset.
 */
#include "platform/dialogs/file_dialog.h"

#include "platform/framework/message_box.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <cstdio>
#include <utility>

namespace {

/// The framework's "Name|*.ext|...||" filter as Qt's "Name (*.ext);;..." form.
QString ToQtFilter(const std::string& filter)
{
    // "Text|*.txt;*.text||" splits into "Text", "*.txt;*.text" and two empty parts, and gives
    // "Text (*.txt *.text)". The empty name ends the list.
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        filters << parts[i] + " (" + parts[i + 1].replace(';', ' ') + ")";
    }
    return filters.join(";;");
}

} // namespace

CFileDialog::CFileDialog(BOOL openFile, std::string defaultExtension, std::string fileName,
                         std::string filter)
    : m_bOpenFile(openFile), m_DefaultExtension(std::move(defaultExtension)),
      m_FileName(std::move(fileName)), m_Filter(std::move(filter))
{
}

namespace {

/// A file name typed without an extension gets the default one, as the save dialog adds it.
std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    // A dot counts only after the last slash: with "txt", "/a.b/plan" becomes "/a.b/plan.txt",
    // while "/a.b/plan.v2" stays as it is.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (extension.empty() || (dot != std::string::npos && (slash == std::string::npos || dot > slash)))
        return path;
    return path + "." + extension;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t end = path.find_last_of('/');
    if (end == std::string::npos)
        return {};
    // For a file directly under the root, such as "/plan", the part before the slash would be
    // empty, so the root itself is returned.
    return end == 0 ? std::string("/") : path.substr(0, end);
}

} // namespace

int CFileDialog::DoModal()
{
    // Cleared first, so that a cancelled run does not leave the paths of an earlier one.
    m_PathNames.clear();
    m_PathName.clear();
    const bool multiple = m_bOpenFile && (m_dwFlags & OFN_ALLOWMULTISELECT) != 0;
    // Noted before the answer is applied, because the answer may overwrite the filter index the
    // dialog was opened with.
    if (CFileDialogHook::Get().IsScripting())
        CFileDialogHook::Get().NoteAskedDialog(
            {m_Filter, m_nFilterIndex, m_DefaultExtension, m_Title, GetAskedPreviewKinds()});
    if (auto answer = CFileDialogHook::Get().AnswerDialog(m_FileName)) {
        // Filter line and folder are taken before the test for Cancel, since the real dialog
        // reports both after Cancel too.
        if (answer->filterIndex > 0)
            m_nFilterIndex = answer->filterIndex;
        m_FolderShown = !answer->folderShown.empty() ? answer->folderShown
                        : !answer->paths.empty()     ? FolderOf(answer->paths.front())
                                                     : m_InitialFolder;
        if (answer->paths.empty())
            return IDCANCEL;
        m_PathNames = std::move(answer->paths);
        // The list is not empty here, so this can only cut it down to the first path.
        if (!multiple)
            m_PathNames.resize(1);
        m_PathName = m_PathNames.front();
        // The toolkit adds the suffix itself through setDefaultSuffix; a scripted save has to do
        // it here, in both members.
        if (!m_bOpenFile)
            m_PathName = m_PathNames.front() = WithDefaultExtension(m_PathName, m_DefaultExtension);
        return IDOK;
    }
    // The cast also gives null for a console application object or none at all, and widgets cannot
    // be created then.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "file dialog for \"%s\" cancelled: no window system\n",
                     m_FileName.c_str());
        m_FolderShown = m_InitialFolder;
        return IDCANCEL;
    }
    QFileDialog dialog(nullptr, {}, QString::fromStdString(m_InitialFolder), ToQtFilter(m_Filter));
    dialog.setAcceptMode(m_bOpenFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(multiple      ? QFileDialog::ExistingFiles
                       : m_bOpenFile ? QFileDialog::ExistingFile
                                     : QFileDialog::AnyFile);
    if (!m_DefaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(m_DefaultExtension));
    if (!m_FileName.empty())
        dialog.selectFile(QString::fromStdString(m_FileName));
    if (!m_Title.empty())
        dialog.setWindowTitle(QString::fromStdString(m_Title));
    // Runs before the name filters are read, so the index counts the filters as a derived dialog
    // leaves them.
    PrepareToolkitDialog(dialog);
    const QStringList nameFilters = dialog.nameFilters();
    if (m_nFilterIndex >= 1 && m_nFilterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[m_nFilterIndex - 1]);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // An unknown filter leaves the index alone; of two identical lines the first is reported.
    if (const qsizetype line = nameFilters.indexOf(dialog.selectedNameFilter()); line >= 0)
        m_nFilterIndex = static_cast<int>(line) + 1;
    // The folder is reported whether or not a file was chosen.
    m_FolderShown = dialog.directory().absolutePath().toStdString();
    if (!chosen || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    for (const QString& file : dialog.selectedFiles())
        m_PathNames.push_back(file.toStdString());
    m_PathName = m_PathNames.front();
    return IDOK;
}

CFileDialogHook& CFileDialogHook::Get()
{
    static CFileDialogHook hook;
    return hook;
}

void CFileDialogHook::ScriptAnswer(std::optional<std::string> path)
{
    CFileDialogAnswer answer;
    if (path)
        answer.paths.push_back(std::move(*path));
    ScriptAnswer(std::move(answer));
}

void CFileDialogHook::ScriptAnswer(CFileDialogAnswer answer)
{
    m_bScripting = TRUE;
    m_Script.push_back(std::move(answer));
}

void CFileDialogHook::BeginScript()
{
    m_bScripting = TRUE;
}

void CFileDialogHook::Reset()
{
    m_Script.clear();
    m_Asked.clear();
    m_AskedDialogs.clear();
    m_bScripting = FALSE;
    m_Unexpected = 0;
}

std::optional<std::optional<std::string>> CFileDialogHook::Answer(const std::string& fileName)
{
    // Uses up a scripted answer just as AnswerDialog does. The outer optional is empty when the
    // dialog must be shown, the inner one when it was cancelled; paths after the first are
    // dropped.
    std::optional<CFileDialogAnswer> answer = AnswerDialog(fileName);
    if (!answer)
        return std::nullopt;
    if (answer->paths.empty())
        return std::optional<std::string>{};
    return std::optional<std::string>(std::move(answer->paths.front()));
}

std::optional<CFileDialogAnswer> CFileDialogHook::AnswerDialog(const std::string& fileName)
{
    if (!m_bScripting)
        return std::nullopt;
    m_Asked.push_back(fileName);
    // Scripting stays on once the queue runs dry, so a surplus dialog is cancelled and counted
    // instead of waiting for a user.
    if (m_Script.empty()) {
        ++m_Unexpected;
        return CFileDialogAnswer{};
    }
    CFileDialogAnswer answer = std::move(m_Script.front());
    m_Script.pop_front();
    return answer;
}
