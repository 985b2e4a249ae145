/*
 * Checks requests to open addresses, files and help pages or to start programs, records them, and
 * carries them out when launching is switched on. OpenUrl, OpenFile and StartProgram build a
 * CShellRequest and pass it to Launch, which alone talks to the desktop or starts a process.
 * ShowHelpPage records in the same list and honours the same forced failure, but goes to the
 * program's own help window. HtmlHelpDisplayTopic translates a help file and topic into a page
 * address for it.
 */
#include "platform/shell/shell_launcher.h"

#include "platform/shell/help_window.h" // ---- links and help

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
    // The length test above keeps this subtraction from wrapping around.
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
    // The fully encoded form is what gets recorded, and Launch parses it strictly once more.
    return Launch({CShellRequest::Kind::OpenUrl, ToUtf8(parsed.toString(QUrl::FullyEncoded)), {}});
}

bool CShellLauncher::OpenFile(std::string_view path)
{
    if (path.empty())
        return false;
    // fromLocalFile takes the path literally, so a "#" or "?" in a file name is encoded instead of
    // starting a fragment or a query.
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
    // Recording comes first, so a request that fails afterwards is still in the list. The error is
    // cleared next, so that a success leaves no text of an earlier failure.
    m_Requests.push_back(request);
    m_LastError.clear();
    if (!m_Failure.empty()) {
        m_LastError = m_Failure;
        return false;
    }
    // A forced failure is answered before this, so it works in both modes.
    if (m_Launching == ShellLaunching::Record)
        return true;

    if (request.kind == CShellRequest::Kind::OpenUrl) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            m_LastError = "There is no desktop to open the address with.";
            return false; // the desktop's handlers need the application's connection
        }
        if (QDesktopServices::openUrl(QUrl(FromUtf8(request.target), QUrl::StrictMode)))
            return true;
        m_LastError = "The desktop could not open \"" + request.target + "\".";
        return false;
    }
    QStringList arguments;
    for (const std::string& argument : request.arguments)
        arguments.push_back(FromNativePath(argument));
    QProcess process;
    process.setProgram(FromNativePath(request.target));
    process.setArguments(arguments);
    // A detached process does not depend on the local QProcess and outlives it. True means only
    // that it started; its exit status is not seen.
    if (process.startDetached())
        return true;
    m_LastError = "\"" + request.target + "\" could not be started: " +
                  ToUtf8(process.errorString());
    return false;
}

// ---- links and help

bool CShellLauncher::ShowHelpPage(std::string_view url)
{
    const QUrl parsed(FromUtf8(url), QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return false;
    const std::string target = ToUtf8(parsed.toString(QUrl::FullyEncoded));
    m_Requests.push_back({CShellRequest::Kind::OpenUrl, target, {}});
    m_LastError.clear();
    if (!m_Failure.empty()) {
        m_LastError = m_Failure;
        return false;
    }
    // The help window is the program's own: it shows under test as well, when there are
    // windows at all.
    const bool shown = ShowHelpWindowPage(target);
    // While recording, a missing window still counts as success, so the result does not depend on
    // a window system. When running, the page must really have been shown.
    return shown || m_Launching == ShellLaunching::Record;
}

// ---- end of links and help

BOOL HtmlHelpDisplayTopic(std::string_view helpFileAndTopic)
{
    // For "/opt/app/guide.chm::/HelpHtml/Page.html#Top" the file becomes "/opt/app/guide", the
    // page "HelpHtml/Page.html" and the anchor "Top". The tests for npos matter: npos + 2 wraps to
    // 1, and the file's name would be taken for the topic.
    const std::size_t split = helpFileAndTopic.find("::");
    std::string_view file = helpFileAndTopic.substr(0, split);
    std::string_view topic =
        split == std::string_view::npos ? std::string_view() : helpFileAndTopic.substr(split + 2);
    if (file.empty())
        return FALSE;
    if (EndsWithNoCase(file, ".chm"))
        file.remove_suffix(4);

    // The separator is added when the address is built, so leading slashes are dropped here.
    while (!topic.empty() && topic.front() == '/')
        topic.remove_prefix(1);
    const std::size_t hash = topic.find('#');
    const std::string_view page = topic.substr(0, hash);
    const std::string_view anchor =
        hash == std::string_view::npos ? std::string_view() : topic.substr(hash + 1);

    QUrl url = QUrl::fromLocalFile(FromNativePath(file) + '/' +
                                   (page.empty() ? QStringLiteral("index.html") : FromUtf8(page)));
    // The anchor is set apart from the path, because fromLocalFile would encode its "#" as part of
    // the file name.
    if (!anchor.empty())
        url.setFragment(FromUtf8(anchor));
    return CShellLauncher::Get().ShowHelpPage(ToUtf8(url.toString(QUrl::FullyEncoded))) ? TRUE
                                                                                         : FALSE;
}
