#include "platform/shell/mail.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace {

/// The exit code with which xdg-email reports that no mail program could be found.
constexpr int kToolNotFoundExit = 3;

QString FromNativePath(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

/// The path as the mail command receives it: an option-like relative path is made absolute.
std::string AttachmentArgument(std::string_view path)
{
    if (path.empty() || path.front() != '-')
        return std::string(path);
    return QFile::encodeName(QFileInfo(FromNativePath(path)).absoluteFilePath()).toStdString();
}

} // namespace

CMailSender& CMailSender::Get()
{
    static CMailSender sender;
    return sender;
}

MailResult CMailSender::SendAttachment(std::string_view path)
{
    if (path.empty())
        return MailResult::Failure;
    CMailRequest request{m_Program, {"--attach", AttachmentArgument(path)}};
    m_Requests.push_back(request);
    if (m_Launching == MailLaunching::Record)
        return m_RecordedResult;
    return Run(request);
}

MailResult CMailSender::Run(const CMailRequest& request) const
{
    const QString program = FromNativePath(request.program);
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty() || !QFileInfo(found).isExecutable())
        return MailResult::NoMailSystem;
    QStringList arguments;
    for (const std::string& argument : request.arguments)
        arguments.push_back(FromNativePath(argument));
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return MailResult::NoMailSystem;
    // The mail command opens the composer and returns; the program waits as it did for the
    // mail dialog it replaced.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return MailResult::Failure;
    if (process.exitCode() == 0)
        return MailResult::Success;
    if (process.exitCode() == kToolNotFoundExit)
        return MailResult::NoMailSystem;
    return MailResult::Failure;
}

std::string GetMailResultMessage(MailResult result)
{
    switch (result) {
    case MailResult::NoMailSystem:
        return "No mail system is available: the desktop's mail command (xdg-email) could not "
               "be started.";
    case MailResult::Failure: return "The mail program failed to send the message.";
    default: return {};
    }
}
