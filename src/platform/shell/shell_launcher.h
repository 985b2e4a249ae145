#pragma once

#include "platform/win_types.h"

#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

/// One request to the desktop: an address to open, or a program to start with its arguments.
struct CShellRequest {
    enum class Kind { OpenUrl, StartProgram };

    Kind kind = Kind::OpenUrl;
    std::string target; // the address, or the program
    std::vector<std::string> arguments;

    friend bool operator==(const CShellRequest&, const CShellRequest&) = default;
};

/// What the launcher does with a request.
enum class ShellLaunching {
    Record, // keeps it in the list of requests: the default, deterministic under test
    Run,    // hands it to the desktop (the program switches this on at start)
};

/// Opens addresses and starts programs without ever building a command line: a program gets its
/// arguments as a list, so no text from a document can become an option or a second command.
/// Requests are checked the same way in both modes; the ones that pass are recorded in either
/// mode, so a test sees exactly what the program would have run.
class CShellLauncher {
public:
    static CShellLauncher& Get();

    CShellLauncher(const CShellLauncher&) = delete;
    CShellLauncher& operator=(const CShellLauncher&) = delete;

    void SetLaunching(ShellLaunching launching) { m_Launching = launching; }
    ShellLaunching GetLaunching() const { return m_Launching; }

    /// Opens an address (UTF-8, with its scheme: "https://…", "mailto:…", "file:///…") with the
    /// desktop's handler. False for an address without a scheme or that does not parse, or when
    /// the desktop refuses it.
    bool OpenUrl(std::string_view url);
    /// Opens a local file (a path in the file system's encoding) with the desktop's handler.
    bool OpenFile(std::string_view path);
    /// Starts a program detached, with these arguments exactly. False for an empty program or
    /// when it cannot be started.
    bool StartProgram(std::string_view program, std::span<const std::string> arguments);

    std::span<const CShellRequest> GetRequests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

    // ---- links and help
    /// Shows a page of the program's help ("file://…", with an anchor) in the help window of
    /// the program; recorded as an address. FALSE for an address that is not a local file.
    bool ShowHelpPage(std::string_view url);
    /// While set, every request is recorded and then fails with this text (a test's way to
    /// see how failures are reported); an empty text makes requests succeed again.
    void SetFailure(std::string errorText) { m_Failure = std::move(errorText); }
    /// The text of the last failure: what the desktop or the system said.
    const std::string& GetLastErrorText() const { return m_LastError; }
    // ---- end of links and help

private:
    CShellLauncher() = default;

    bool Launch(const CShellRequest& request);

    ShellLaunching m_Launching = ShellLaunching::Record;
    std::vector<CShellRequest> m_Requests;
    std::string m_Failure;   // ---- links and help
    std::string m_LastError; // ---- links and help
};

/// Shows a topic of the program's help. The help is a folder of HTML pages: a help file
/// "<folder>/<name>.chm" stands for the folder "<folder>/<name>", and a topic
/// "<help>::/HelpHtml/Page.html#Anchor" for the page "HelpHtml/Page.html" in it at "Anchor".
/// Without a topic the folder's "index.html" is shown. FALSE when the launcher refuses.
BOOL HtmlHelpDisplayTopic(std::string_view helpFileAndTopic);
