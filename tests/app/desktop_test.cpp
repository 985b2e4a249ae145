// The program on the desktop: the desktop entry and MIME types written by "--register", the
// program name, the open requests of the desktop, the socket a later start hands its files
// over, and the drawing converter.

#include "app/document_windows_fixture.h"
#include "platform/framework/popup_window.h"
#include "platform/framework/string_table.h"
#include "platform/gdi/gui_application.h"
#include "platform/shell/desktop_types.h"
#include "platform/shell/shell_launcher.h"
#include "platform/shell/single_instance.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Sets environment variables for the scope and puts the old values back.
class CDesktopEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~CDesktopEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

/// Runs the call on another thread while this one serves the message loop; its answer.
bool WhileServing(const std::function<bool()>& call)
{
    std::atomic<bool> done = false;
    bool answer = false;
    std::thread worker([&] {
        answer = call();
        done = true;
    });
    while (!done) {
        FrameworkDriver::ProcessEvents();
        RunDeferredCalls();
        usleep(1000);
    }
    worker.join();
    FrameworkDriver::ProcessEvents();
    RunDeferredCalls();
    return answer;
}

/// Sends the bytes to the socket as one request and answers what came back.
std::string SendRawRequest(const std::string& socketPath, const std::string& bytes)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return "no connection";
    }
    ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(descriptor, SHUT_WR);
    std::string answer;
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(descriptor);
    return answer;
}

std::string RunTool(const std::string& tool, const std::vector<std::string>& arguments,
                    bool* succeeded = nullptr)
{
    std::string output;
    const bool ok = RunProgramAndWait(tool, arguments, 60000, &output);
    if (succeeded)
        *succeeded = ok;
    return output;
}

} // namespace

TEST_F(DocumentWindowsTest, TheDesktopEntryIsValidAndAfterRegisterEachExtensionHasOurType)
{
    ASSERT_TRUE(fs::exists("/usr/bin/desktop-file-validate"))
        << "desktop-file-validate is missing (scripts/deps installs desktop-file-utils)";
    ASSERT_TRUE(fs::exists("/usr/bin/xdg-mime")) << "xdg-mime is missing (scripts/deps)";
    ASSERT_TRUE(fs::exists("/usr/bin/gio")) << "gio is missing (scripts/deps)";
    CScratchFolder folder;
    CDesktopEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.File("data"));
    environment.Set("XDG_CURRENT_DESKTOP", "GNOME");

    m_App = std::make_unique<CSchematApp>();
    m_App->SetCommandLine(folder.File("schemograph"), {});
    m_App->SetShortExeName();
    std::string error;
    ASSERT_TRUE(m_App->RegisterFileTypes(error)) << error;

    const std::string entry = folder.File("data/applications/schemograph.desktop");
    bool valid = false;
    const std::string complaints = RunTool("/usr/bin/desktop-file-validate", {entry}, &valid);
    EXPECT_TRUE(valid) << complaints;
    EXPECT_EQ(complaints, "");
    const std::string text = folder.ReadFile("data/applications/schemograph.desktop");
    // The program that registers (here the test itself) is the one the entry starts.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(text.find("Exec=\"" + self + "\" %f\n"), std::string::npos) << text;

    // A program folder with a blank, a quote, a dollar sign and a percent sign: the Exec key
    // quotes and escapes them, and the entry stays valid.
    CDesktopRegistration odd;
    odd.desktopId = "odd";
    odd.name = "Odd";
    odd.comment = "A test";
    odd.programPath = "/opt/My $Programs \"new\" 100%/schemograph";
    odd.iconName = "odd";
    const std::string oddEntry = MakeDesktopEntry(odd);
    EXPECT_NE(oddEntry.find("Exec=\"/opt/My \\\\$Programs \\\\\"new\\\\\" 100%%/schemograph\" %f\n"),
              std::string::npos)
        << oddEntry;
    folder.WriteFile("odd.desktop", oddEntry);
    const std::string oddComplaints =
        RunTool("/usr/bin/desktop-file-validate", {folder.File("odd.desktop")}, &valid);
    EXPECT_TRUE(valid) << oddComplaints;

    struct Case {
        const char* file;
        const char* type;
        UINT description;
    };
    const Case cases[] = {
        {"plan.sgd", "application/x-schemograph-drawing", 126},
        {"parts.SGL", "application/x-schemograph-library", 124},
        {"desk.sgw", "application/x-schemograph-workspace", 127},
        {"form.sgt", "application/x-schemograph-template", 129},
    };
    const std::string package = folder.ReadFile("data/mime/packages/schemograph.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        folder.WriteFile(c.file, "not much");
        const std::string type = RunTool("/usr/bin/xdg-mime", {"query", "filetype", folder.File(c.file)});
        EXPECT_EQ(type, std::string(c.type) + "\n");
        EXPECT_NE(package.find("<comment>" + LoadString(c.description) + "</comment>"),
                  std::string::npos);
        EXPECT_NE(text.find(std::string(c.type) + ";"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(
        folder.File("data/icons/hicolor/48x48/mimetypes/application-x-schemograph-template.png")));
}

TEST_F(DocumentWindowsTest, ProgramNamesAreCutToTheirTitle)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/opt/Schemograph 2/schemograph", "schemograph"},
        {"/usr/bin/schemo.graph.bin", "schemo"},
        {"/home/u/SCHEMO~1.EXE", "SCHEMO~1"},
    };
    for (const Case& c : cases) {
        m_App.reset();
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(c.path, {});
        m_App->SetShortExeName();
        EXPECT_EQ(m_App->m_pszExeName, c.name) << c.path;
    }
}

TEST(SingleInstance, RequestsAreOpenLinesWithAbsolutePathsOnly)
{
    struct Case {
        const char* request;
        std::vector<std::string> paths; // empty: refused
    };
    const Case cases[] = {
        {"open /home/u/plan.sgd\n", {"/home/u/plan.sgd"}},
        {"open /a b.sgd\nopen /c.sgl\n", {"/a b.sgd", "/c.sgl"}},
        {"open relative.sgd\n", {}},
        {"print /home/u/plan.sgd\n", {}},
        {"open /a.sgd\nrun /bin/sh\n", {}},
        {"open /a\tb.sgd\n", {}},
        {"open /a.sgd", {}}, // cut short
        {"", {}},
        {"\n", {}},
    };
    for (const Case& c : cases) {
        const auto paths = CSingleInstance::ParseRequest(c.request);
        if (c.paths.empty())
            EXPECT_FALSE(paths.has_value()) << c.request;
        else
            EXPECT_EQ(paths.value_or(std::vector<std::string>{}), c.paths) << c.request;
    }
    EXPECT_FALSE(CSingleInstance::ParseRequestLine("open /" + std::string(5000, 'a')));
    EXPECT_TRUE(CSingleInstance::IsPeerServed(static_cast<unsigned>(geteuid())));
    EXPECT_FALSE(CSingleInstance::IsPeerServed(static_cast<unsigned>(geteuid()) + 1));
}

TEST(SingleInstance, ALaterStartHandsItsFilesToTheListeningProgramAndNothingElsePasses)
{
    EnsureGuiApplication();
    CScratchFolder runtime; // made 0700 like the user's runtime folder
    CDesktopEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.GetPath());
    const std::string socket = CSingleInstance::PrepareSocketPath("schemograph");
    ASSERT_EQ(socket, runtime.File("schemograph/instance"));
    struct stat status {};
    ASSERT_EQ(::stat(runtime.File("schemograph").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Nobody listens yet: the files stay with this start.
    EXPECT_FALSE(CSingleInstance::SendToRunning(socket, {"/tmp/a.sgd"}));

    std::vector<std::string> opened;
    CSingleInstance server;
    ASSERT_TRUE(server.Listen(socket, [&](const std::string& path) { opened.push_back(path); }));
    ASSERT_EQ(::stat(socket.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
    // A second program of the same user cannot listen there as well.
    CSingleInstance second;
    EXPECT_FALSE(second.Listen(socket, [](const std::string&) {}));

    EXPECT_TRUE(WhileServing(
        [&] { return CSingleInstance::SendToRunning(socket, {"/tmp/a b.sgd", "/tmp/c.sgl"}); }));
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a b.sgd", "/tmp/c.sgl"}));

    // Malformed requests change nothing and are told so.
    opened.clear();
    for (const std::string& request :
         {std::string("print /tmp/a.sgd\n"), std::string("open /tmp/a.sgd\nrun /bin/sh\n"),
          std::string("open tmp/a.sgd\n"), std::string(70000, 'x')}) {
        std::string answer;
        WhileServing([&] {
            answer = SendRawRequest(socket, request);
            return true;
        });
        EXPECT_EQ(answer, "refused\n") << request.substr(0, 40);
    }
    EXPECT_TRUE(opened.empty());

    // A program of another user is not served (it could only connect as root made the folder
    // open to everyone). Only root can start a program as another user; the tests run as root.
    if (geteuid() == 0) {
        ::chmod(runtime.GetPath().c_str(), 0711);
        ::chmod(runtime.File("schemograph").c_str(), 0777);
        ::chmod(socket.c_str(), 0777);
        std::string childAnswer = "unset";
        int childExit = -1;
        WhileServing([&] {
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0)
                return false;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipeEnds[0]);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() != 65534)
                    ::_exit(2);
                // "reply:" shows that the request reached the socket; what follows is the
                // answer, which must be nothing.
                const std::string answer =
                    "reply:" + SendRawRequest(socket, "open /tmp/other.sgd\n");
                (void)!::write(pipeEnds[1], answer.data(), answer.size());
                ::_exit(0);
            }
            ::close(pipeEnds[1]);
            int exitStatus = 0;
            ::waitpid(child, &exitStatus, 0);
            char buffer[64];
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            ::close(pipeEnds[0]);
            childAnswer = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
            childExit = WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
            return true;
        });
        EXPECT_EQ(childExit, 0) << "the other user's program did not run";
        EXPECT_EQ(childAnswer, "reply:");
        EXPECT_TRUE(opened.empty());
    }

    server.Close();
    EXPECT_FALSE(fs::exists(socket));
}

TEST(SingleInstance, NoRuntimeFolderOrOneOthersMayEnterMeansNoSocket)
{
    CScratchFolder runtime;
    CDesktopEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(CSingleInstance::PrepareSocketPath("schemograph"), "");
    environment.Set("XDG_RUNTIME_DIR", "relative/folder");
    EXPECT_EQ(CSingleInstance::PrepareSocketPath("schemograph"), "");
    ::chmod(runtime.GetPath().c_str(), 0755);
    environment.Set("XDG_RUNTIME_DIR", runtime.GetPath());
    EXPECT_EQ(CSingleInstance::PrepareSocketPath("schemograph"), "");
    ::chmod(runtime.GetPath().c_str(), 0700);
    fs::create_directory(runtime.File("schemograph"));
    ::chmod(runtime.File("schemograph").c_str(), 0770);
    EXPECT_EQ(CSingleInstance::PrepareSocketPath("schemograph"), "");
}

TEST_F(DocumentWindowsTest, OpenRequestsOfTheDesktopOpenFilesAndNothingElse)
{
    StartEmpty();
    const std::string drawing = SaveDrawing("request.sgd");
    struct Case {
        std::string command;
        BOOL accepted;
    };
    const Case cases[] = {
        {"[print(\"" + drawing + "\")]", FALSE},
        {"[open(\"relative.sgd\")]", FALSE},
        {"[open(\"" + drawing + "\")][print(\"" + drawing + "\")]", FALSE},
        {"[open(\"\")]", FALSE},
        {"[open(\"" + drawing + "\")]", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_App->OnDDECommand(c.command), c.accepted) << c.command;
    ASSERT_EQ(LiveDocuments().size(), 1u);
    EXPECT_EQ(LiveDocuments()[0]->GetPathName(), drawing);
}

// ---- the drawing converter

class ConverterTest : public DocumentWindowsTest {
protected:
    void TearDown() override
    {
        CShellLauncher::Get().ClearRequests();
        DocumentWindowsTest::TearDown();
    }

    /// The desktop knows a program for the other program's drawings, or none.
    void SetHandler(bool present)
    {
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.File("config"));
        m_Environment.Set("XDG_DATA_HOME", m_Folder.File("data"));
        // The system's MIME database, but none of the system's programs.
        fs::create_directories(m_Folder.File("system"));
        std::error_code error;
        fs::create_directory_symlink("/usr/share/mime", m_Folder.File("system/mime"), error);
        m_Environment.Set("XDG_DATA_DIRS", m_Folder.File("system"));
        fs::create_directories(m_Folder.File("config"));
        fs::create_directories(m_Folder.File("data/applications"));
        const std::string type = GetMimeTypeOfExtension(".vsd");
        ASSERT_FALSE(type.empty());
        // Without one, no program of the desktop names the type at all.
        m_Folder.WriteFile("config/mimeapps.list",
                           present ? "[Default Applications]\n" + type + "=viewer.desktop\n" : "");
        m_Folder.WriteFile("data/applications/viewer.desktop",
                           "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\n" +
                               (present ? "MimeType=" + type + ";\n" : std::string()));
    }

    CDesktopEnvironment m_Environment;
};

TEST_F(ConverterTest, StartedWithoutArgumentsOnlyWhenPresentAndTheDrawingsHaveAProgram)
{
    ASSERT_TRUE(fs::exists("/usr/bin/xdg-mime")) << "xdg-mime is missing (scripts/deps)";
    StartEmpty();
    m_App->SetCommandLine(m_Folder.File("schemograph"), {});
    const std::string converter = m_Folder.File("SchematConvert");
    ASSERT_EQ(m_App->GetConverterPath(), converter);
    struct Case {
        bool converterPresent;
        bool handler;
        bool started;
    };
    const Case cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, false},
        {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.converterPresent) + std::to_string(c.handler));
        fs::remove(converter);
        if (c.converterPresent) {
            m_Folder.WriteFile("SchematConvert", "#!/bin/sh\n");
            fs::permissions(converter, fs::perms::owner_all);
        }
        SetHandler(c.handler);
        EXPECT_EQ(HasClassesRootValue(".vsd"), c.handler ? TRUE : FALSE);
        CShellLauncher::Get().ClearRequests();
        EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33349));
        const CShellRequest expected =
            c.started ? CShellRequest{CShellRequest::Kind::StartProgram, converter, {}}
                      : CShellRequest{CShellRequest::Kind::OpenUrl, LoadString(33351), {}};
        ASSERT_EQ(CShellLauncher::Get().GetRequests().size(), 1u);
        EXPECT_EQ(CShellLauncher::Get().GetRequests()[0], expected);
    }
    EXPECT_EQ(HasClassesRootValue(".no-such-kind"), FALSE);
}
