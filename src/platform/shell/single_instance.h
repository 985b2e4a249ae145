#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One running program per user: the first start listens on a local socket in the user's
/// runtime folder, and a later start hands its files to it there and ends.
///
/// The socket lives in a folder of its own under $XDG_RUNTIME_DIR, made with mode 0700 and
/// used only when it belongs to the user and no one else may enter it. A request is a few lines
/// "open <absolute path>", the last one followed by the end of the stream; the server answers
/// "ok" or "refused". It serves only peers of the same user (the kernel's peer credentials),
/// takes nothing but file paths to open, and refuses a request as a whole when any line is
/// malformed, so nothing can print or run through it.
class CSingleInstance {
public:
    /// Called with each path of an accepted request, in the order sent.
    using Opener = std::function<void(const std::string& path)>;

    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    /// The socket's path for the program, "<runtime>/<program>/instance", with the folder made
    /// (0700) when missing; empty when there is no usable runtime folder.
    static std::string PrepareSocketPath(std::string_view programName);

    /// Hands the paths to the program listening at the socket; true when it accepted them all.
    /// False at once when nobody listens.
    static bool SendToRunning(const std::string& socketPath, const std::vector<std::string>& paths);

    /// Listens at the socket (a stale one left by an ended program is replaced); requests are
    /// served from the message loop. False when another program listens there or the socket
    /// cannot be made.
    bool Listen(const std::string& socketPath, Opener opener);
    /// Stops listening and removes the socket.
    void Close();
    bool IsListening() const;

    /// The path of a request line "open <absolute path>"; none for anything else (another verb,
    /// a relative path, control characters, a path longer than 4096 bytes).
    static std::optional<std::string> ParseRequestLine(std::string_view line);
    /// The paths of a whole request; none when any line is malformed or there is none.
    static std::optional<std::vector<std::string>> ParseRequest(std::string_view request);
    /// Whether a peer of this user id is served (only the user who runs the program).
    static bool IsPeerServed(unsigned peerUserId);

    /// Serves one connection already accepted (its descriptor is closed here); the peer's
    /// user id is read from the kernel. Public so that a test can hand it a socket pair.
    void ServeConnection(int descriptor);

private:
    void OnReadyToAccept();

    struct Listener;
    std::unique_ptr<Listener> m_pListener;
    Opener m_Opener;
};
