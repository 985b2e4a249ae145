#include "platform/shell/shell_launcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

#include <cctype>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromNativePath(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto a = static_cast<unsigned char>(end[i]);
        const auto b = static_cast<unsigned char>(suffix[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

} // namespace

CShellLauncher& CShellLauncher::Get()
{
    static CShellLauncher launcher;
    return launcher;
}

bool CShellLauncher::OpenUrl(std::string_view url)
{
    const QUrl parsed(FromUtf8(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return false;
    return Launch({CShellRequest::Kind::OpenUrl, ToUtf8(parsed.toString(QUrl::FullyEncoded)), {}});
}

bool CShellLauncher::OpenFile(std::string_view path)
{
    if (path.empty())
        return false;
    const QUrl url = QUrl::fromLocalFile(FromNativePath(path));
    return Launch({CShellRequest::Kind::OpenUrl, ToUtf8(url.toString(QUrl::FullyEncoded)), {}});
}

bool CShellLauncher::StartProgram(std::string_view program, std::span<const std::string> arguments)
{
    if (program.empty())
        return false;
    return Launch({CShellRequest::Kind::StartProgram, std::string(program),
                   std::vector<std::string>(arguments.begin(), arguments.end())});
}

bool CShellLauncher::Launch(const CShellRequest& request)
{
    m_Requests.push_back(request);
    if (m_Launching == ShellLaunching::Record)
        return true;

    if (request.kind == CShellRequest::Kind::OpenUrl) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false; // the desktop's handlers need the application's connection
        return QDesktopServices::openUrl(QUrl(FromUtf8(request.target), QUrl::StrictMode));
    }
    QStringList arguments;
    for (const std::string& argument : request.arguments)
        arguments.push_back(FromNativePath(argument));
    return QProcess::startDetached(FromNativePath(request.target), arguments);
}

BOOL HtmlHelpDisplayTopic(std::string_view helpFileAndTopic)
{
    const std::size_t split = helpFileAndTopic.find("::");
    std::string_view file = helpFileAndTopic.substr(0, split);
    std::string_view topic =
        split == std::string_view::npos ? std::string_view() : helpFileAndTopic.substr(split + 2);
    if (file.empty())
        return FALSE;
    if (EndsWithNoCase(file, ".chm"))
        file.remove_suffix(4);

    while (!topic.empty() && topic.front() == '/')
        topic.remove_prefix(1);
    const std::size_t hash = topic.find('#');
    const std::string_view page = topic.substr(0, hash);
    const std::string_view anchor =
        hash == std::string_view::npos ? std::string_view() : topic.substr(hash + 1);

    QUrl url = QUrl::fromLocalFile(FromNativePath(file) + '/' +
                                   (page.empty() ? QStringLiteral("index.html") : FromUtf8(page)));
    if (!anchor.empty())
        url.setFragment(FromUtf8(anchor));
    return CShellLauncher::Get().OpenUrl(ToUtf8(url.toString(QUrl::FullyEncoded))) ? TRUE : FALSE;
}
