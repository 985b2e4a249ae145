#include "platform/shell/mail.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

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

/// The result of a mail command that ended.
MailResult ResultOf(const QProcess& process)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return MailResult::Failure;
    if (process.exitCode() == 0)
        return MailResult::Success;
    if (process.exitCode() == kToolNotFoundExit)
        return MailResult::NoMailSystem;
    return MailResult::Failure;
}

/// The mail command's executable: a path, or a name found in PATH; empty when there is none.
QString FindMailProgram(const std::string& name)
{
    const QString program = FromNativePath(name);
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() || !QFileInfo(found).isExecutable() ? QString() : found;
}

void SetUpProcess(QProcess& process, const QString& program, const CMailRequest& request)
{
    QStringList arguments;
    for (const std::string& argument : request.arguments)
        arguments.push_back(FromNativePath(argument));
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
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

void CMailSender::StartAttachment(std::string_view path, std::function<void(MailResult)> done)
{
    if (path.empty() || m_Launching == MailLaunching::Record) {
        done(SendAttachment(path));
        return;
    }
    CMailRequest request{m_Program, {"--attach", AttachmentArgument(path)}};
    m_Requests.push_back(request);
    const QString found = FindMailProgram(request.program);
    if (found.isEmpty()) {
        done(MailResult::NoMailSystem);
        return;
    }
    // The process lives until it has ended and told its result; the desktop's mail command may
    // take seconds to find (or not find) a mail program.
    auto* process = new QProcess();
    SetUpProcess(*process, found, request);
    auto finish = std::make_shared<std::function<void(MailResult)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process, [process, finish] {
        const MailResult result = ResultOf(*process);
        process->deleteLater();
        (*finish)(result);
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // the end comes with finished
                         process->deleteLater();
                         (*finish)(MailResult::NoMailSystem);
                     });
    process->start();
}

MailResult CMailSender::Run(const CMailRequest& request) const
{
    const QString found = FindMailProgram(request.program);
    if (found.isEmpty())
        return MailResult::NoMailSystem;
    QProcess process;
    SetUpProcess(process, found, request);
    process.start();
    if (!process.waitForStarted())
        return MailResult::NoMailSystem;
    process.waitForFinished(-1);
    return ResultOf(process);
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
