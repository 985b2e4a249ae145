// The program on the desktop: its file types and menu entry, and one running program that
// takes the files of later starts.

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "app/splash_wnd.h"
#include "platform/framework/command_line.h"
#include "platform/framework/string_table.h"
#include "platform/shell/desktop_types.h"
#include "platform/shell/single_instance.h"
#include "platform/version.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

// Makes the program and its file types known to the user's desktop, and lets one running program
// take the files of later starts. A later start sends its file names over a socket; the listening
// program wraps each path in an open command, which OnDDECommand checks and passes on to the
// command line's file handling. Both ends build the socket path from m_pszExeName, so that name
// must be the same whenever either end runs. The two flags start out false, so without a call to
// their setters nothing is handed over or listened for and the splash stays off.
bool g_bSingleInstance = false;
bool g_bSplashAllowed = false;

struct FileTypeResource {
    const char* extension;
    const char* mimeType;
    UINT description; // the string of the type's description
    const char* iconName;
    COLORREF iconColor;
    char iconLetter;
};

// The four types in the order of their registration; the icons are the program's 1, 2, 5, 6.
constexpr FileTypeResource kFileTypes[] = {
    {"sgd", "application/x-schemograph-drawing", 126, "application-x-schemograph-drawing",
     RGB(0, 96, 160), 'D'},
    {"sgl", "application/x-schemograph-library", 124, "application-x-schemograph-library",
     RGB(0, 128, 64), 'L'},
    {"sgw", "application/x-schemograph-workspace", 127, "application-x-schemograph-workspace",
     RGB(160, 96, 0), 'W'},
    {"sgt", "application/x-schemograph-template", 129, "application-x-schemograph-template",
     RGB(128, 0, 128), 'T'},
};

// ListenForLaterStarts wraps a path in these two pieces and OnDDECommand strips them again, so
// both must go on using the same text.
constexpr std::string_view kOpenCommandStart = "[open(\"";
constexpr std::string_view kOpenCommandEnd = "\")]";

} // namespace

void CSchematApp::SetShortExeName()
{
    std::string title = m_pszExeName;
    const std::size_t separator = title.find_last_of("\\/:");
    if (separator != std::string::npos)
        title.erase(0, separator + 1);
    // "/opt/bin/schemat.bin" has lost its folder by now and is cut at its first dot, which leaves
    // "schemat". A name such as ".x" comes out empty here, and the old name is then kept.
    title = title.substr(0, title.find('.'));
    if (!title.empty())
        m_pszExeName = title;
}

BOOL CSchematApp::RegisterFileTypes(std::string& error)
{
    CDesktopRegistration registration;
    registration.desktopId = m_pszExeName;
    registration.name = GetProgramName();
    registration.comment = "Diagrams and technical drawings";
    // The entry starts the program file that registers.
    std::error_code failure;
    // On Linux this link leads to the running executable, however it was started. When it cannot
    // be read, the program folder and the short name are joined instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    registration.programPath = failure ? GetProgramFolder() + "/" + m_pszExeName : self.string();
    registration.iconName = m_pszExeName;
    for (const FileTypeResource& type : kFileTypes) {
        registration.types.push_back({type.extension, type.mimeType, LoadString(type.description),
                                      type.iconName, type.iconColor, type.iconLetter});
    }
    return RegisterWithDesktop(registration, error) ? TRUE : FALSE;
}

BOOL CSchematApp::OnDDECommand(const std::string& command)
{
    const std::string_view text = command;
    // The wrapper takes 7 + 3 characters, so a text of 10 or fewer holds no path and is refused.
    // That also keeps the length computed below above zero and path.front() valid.
    if (text.size() <= kOpenCommandStart.size() + kOpenCommandEnd.size() ||
        text.substr(0, kOpenCommandStart.size()) != kOpenCommandStart ||
        text.substr(text.size() - kOpenCommandEnd.size()) != kOpenCommandEnd)
        return FALSE;
    const std::string path(text.substr(kOpenCommandStart.size(), text.size() -
                                                                      kOpenCommandStart.size() -
                                                                      kOpenCommandEnd.size()));
    // Only an absolute path is taken, because a relative one would depend on the folder of
    // whichever program reads it.
    if (path.find('"') != std::string::npos || path.front() != '/')
        return FALSE;
    return OpenFileFromCommandLine(path.c_str());
}

void CSchematApp::EnableSingleInstance(bool enable)
{
    g_bSingleInstance = enable;
}

void CSchematApp::AllowSplash(bool allow)
{
    g_bSplashAllowed = allow;
}

BOOL CSchematApp::PreTranslateMessage(MSG* message)
{
    if (CSplashWnd::PreTranslateAppMessage(message))
        return TRUE;
    return CWinApp::PreTranslateMessage(message);
}

void CSchematApp::EnableSplashFor(const CCommandLineInfo& info)
{
    CSplashWnd::EnableSplash(g_bSplashAllowed && info.m_bShowSplash ? TRUE : FALSE);
}

BOOL CSchematApp::TakeRegisterOption(CCommandLineInfo& info)
{
    const auto found = std::find_if(info.m_Unknown.begin(), info.m_Unknown.end(),
                                    [](const std::string& option) {
                                        return option == "--register" || option == "-register";
                                    });
    if (found == info.m_Unknown.end())
        return FALSE;
    info.m_Unknown.erase(found);
    return TRUE;
}

BOOL CSchematApp::HandOverToRunningInstance(const CCommandLineInfo& info)
{
    // A start on behalf of another program keeps its files to itself, even when single-instance
    // mode is on.
    if (!g_bSingleInstance || info.m_bRunEmbedded || info.m_bRunAutomated)
        return FALSE;
    if (info.m_nShellCommand != CCommandLineInfo::FileOpen &&
        info.m_nShellCommand != CCommandLineInfo::FileDDE)
        return FALSE;
    std::vector<std::string> files;
    if (!info.m_strFileName.empty())
        files.push_back(info.m_strFileName);
    for (const std::string& file : info.m_ExtraFiles)
        files.push_back(file);
    if (files.empty())
        return FALSE;
    const std::string socket = CSingleInstance::PrepareSocketPath(m_pszExeName);
    // FALSE means that no running program took the files, so the caller has to carry on and open
    // them itself.
    return !socket.empty() && CSingleInstance::SendToRunning(socket, files) ? TRUE : FALSE;
}

void CSchematApp::ListenForLaterStarts()
{
    if (!g_bSingleInstance)
        return;
    const std::string socket = CSingleInstance::PrepareSocketPath(m_pszExeName);
    if (socket.empty())
        return;
    m_pSingleInstance = std::make_unique<CSingleInstance>();
    // The callback uses this object, which also owns the listener. The main window is raised
    // whether or not the path was accepted, since the result of OnDDECommand is not used.
    const bool listening = m_pSingleInstance->Listen(socket, [this](const std::string& path) {
        OnDDECommand(std::string(kOpenCommandStart) + path + std::string(kOpenCommandEnd));
        if (m_pMainWnd && m_pMainWnd->IsWindow())
            m_pMainWnd->BringWindowToTop();
    });
    // Another program of the user serves already (it started meanwhile): this one runs alone.
    if (!listening)
        m_pSingleInstance.reset();
}
