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

int CFileDialog::DoModal()
{
    if (auto answer = CFileDialogHook::Get().Answer(m_FileName)) {
        if (!*answer)
            return IDCANCEL;
        m_PathName = **answer;
        return IDOK;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "file dialog for \"%s\" cancelled: no window system\n",
                     m_FileName.c_str());
        return IDCANCEL;
    }
    const QString start = QString::fromStdString(m_FileName);
    const QString filter = ToQtFilter(m_Filter);
    const QString chosen = m_bOpenFile ? QFileDialog::getOpenFileName(nullptr, {}, start, filter)
                                       : QFileDialog::getSaveFileName(nullptr, {}, start, filter);
    if (chosen.isEmpty())
        return IDCANCEL;
    m_PathName = chosen.toStdString();
    if (!m_bOpenFile && !m_DefaultExtension.empty() && !chosen.contains('.'))
        m_PathName += "." + m_DefaultExtension;
    return IDOK;
}

CFileDialogHook& CFileDialogHook::Get()
{
    static CFileDialogHook hook;
    return hook;
}

void CFileDialogHook::ScriptAnswer(std::optional<std::string> path)
{
    m_bScripting = TRUE;
    m_Script.push_back(std::move(path));
}

void CFileDialogHook::BeginScript()
{
    m_bScripting = TRUE;
}

void CFileDialogHook::Reset()
{
    m_Script.clear();
    m_Asked.clear();
    m_bScripting = FALSE;
    m_Unexpected = 0;
}

std::optional<std::optional<std::string>> CFileDialogHook::Answer(const std::string& fileName)
{
    if (!m_bScripting)
        return std::nullopt;
    m_Asked.push_back(fileName);
    if (m_Script.empty()) {
        ++m_Unexpected;
        return std::optional<std::string>{};
    }
    std::optional<std::string> answer = std::move(m_Script.front());
    m_Script.pop_front();
    return answer;
}
