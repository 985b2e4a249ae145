#pragma once

#include "platform/win_types.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The outcome of handing a file to the user's mail program, with the values of the mail
/// interface the program was written against.
enum class MailResult : ULONG {
    Success = 0,
    UserAbort = 1,
    Failure = 2,
    LoginFailure = 3,
    /// No mail program can be reached (the desktop's mail command is missing).
    NoMailSystem = 0xFFFF,
};

/// One hand-off to the mail program: the program and its arguments, exactly as passed.
struct CMailRequest {
    std::string program;
    std::vector<std::string> arguments;

    friend bool operator==(const CMailRequest&, const CMailRequest&) = default;
};

/// What the sender does with a hand-off.
enum class MailLaunching {
    Record, // records it and answers the scripted result: the default, deterministic under test
    Run,    // starts the mail program (the program switches this on at start)
};

/// Hands a file to the user's mail program as an attachment of a new message: the desktop's
/// "xdg-email --attach <path>", started with an argument vector, never through a shell, so
/// that no character of the path becomes an option or a command. The path is passed as one
/// argument after "--attach"; a path that begins with "-" is made absolute first.
class CMailSender {
public:
    static constexpr const char* kDefaultProgram = "xdg-email";

    static CMailSender& Get();
    CMailSender(const CMailSender&) = delete;
    CMailSender& operator=(const CMailSender&) = delete;

    void SetLaunching(MailLaunching launching) { m_Launching = launching; }
    MailLaunching GetLaunching() const { return m_Launching; }
    /// The mail command: a name looked up in PATH, or a path.
    void SetProgram(std::string program) { m_Program = std::move(program); }
    const std::string& GetProgram() const { return m_Program; }
    /// The result a recorded hand-off answers.
    void SetRecordedResult(MailResult result) { m_RecordedResult = result; }

    /// Sends the file and waits for the mail command. Run: NoMailSystem when the command cannot
    /// be found or started, Success when it ended with 0, NoMailSystem for its "tool not found"
    /// code 3, Failure otherwise.
    MailResult SendAttachment(std::string_view path);
    /// Sends the file without waiting: `done` gets the result (as SendAttachment's) once the
    /// mail command has ended, from the event loop, while the program goes on meanwhile; at
    /// once when the command cannot be found or started, and always at once when recording.
    void StartAttachment(std::string_view path, std::function<void(MailResult)> done);

    std::span<const CMailRequest> GetRequests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

private:
    CMailSender() = default;

    MailResult Run(const CMailRequest& request) const;

    MailLaunching m_Launching = MailLaunching::Record;
    std::string m_Program = kDefaultProgram;
    MailResult m_RecordedResult = MailResult::Success;
    std::vector<CMailRequest> m_Requests;
};

/// The message shown for a mail result that is reported: the missing mail system, and the
/// failed send. Empty for the silent results (success, user abort, login failure).
std::string GetMailResultMessage(MailResult result);
