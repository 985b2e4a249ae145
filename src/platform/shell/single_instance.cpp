/*
 * Passes file paths from a newly started program to one already running, over a Unix domain
 * socket. PrepareSocketPath yields the path that SendToRunning connects to and Listen binds. Once
 * Listen succeeds, a QSocketNotifier drives OnReadyToAccept from the message loop, which accepts
 * the waiting connections and hands each to ServeConnection. Sender and server both check lines
 * with ParseRequestLine, so they agree on what is valid. The answer is sent before any file is
 * opened, because the opener runs later through PostDeferredCall.
 */
#include "platform/shell/single_instance.h"

#include "platform/framework/popup_window.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

/// A request is refused beyond this size, and a path beyond PATH_MAX.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kMaxRequestPath = 4096;
/// How long a peer may take to send its request, and a sender to wait for the answer.
constexpr int kServeTimeoutMs = 2000;
// Connections are served one after another on the server's message loop, so a sender may also wait
// for those ahead of it; the longer limit leaves room for that.
constexpr int kAnswerTimeoutMs = 10000;

constexpr std::string_view kOpenVerb = "open ";
constexpr std::string_view kAccepted = "ok\n";
constexpr std::string_view kRefused = "refused\n";

/// A folder that is the user's own and closed to everyone else.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link to a private folder fails the S_ISDIR test.
    // Any group or other permission bit fails too: 0700 passes, while 0750 & 077 leaves 050.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path that fills sun_path completely is refused, because the zeroed byte after the copied
    // text must remain as its terminator. PrepareSocketPath calls this function for that length
    // check alone.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

/// A connected stream socket to the path; -1 when nobody listens there.
int ConnectTo(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone away into an error return; without it, SIGPIPE
        // would by default end the program. A send may take only part of the text, so the loop
        // continues with the rest.
        const ssize_t written = ::send(descriptor, text.data(), text.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// Reads until the peer ends its stream, at most `limit` bytes, for at most the time given;
/// false when it sends more, stops answering or fails.
bool ReadToEnd(int descriptor, std::string& text, std::size_t limit, int timeoutMs)
{
    char buffer[4096];
    int waited = 0;
    while (true) {
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        // Idle slices of 100 ms are added up: with a limit of 2000, the twentieth one ends the
        // wait.
        if (ready == 0) {
            waited += 100;
            if (waited >= timeoutMs)
                return false;
            continue;
        }
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // Zero bytes means the peer closed the connection or shut down its sending side, which is
        // how both requests and answers end.
        if (got == 0)
            return true;
        // Tested before appending, so the text never grows past the limit; exactly `limit` bytes
        // are still accepted.
        if (text.size() + static_cast<std::size_t>(got) > limit)
            return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

// What exists only while listening. A null m_pListener is the "not listening" state that
// IsListening, Close and OnReadyToAccept test. The descriptor is a plain int, so destroying this
// struct does not close it; Close does.
struct CSingleInstance::Listener {
    int descriptor = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> notifier;
};

CSingleInstance::CSingleInstance() = default;

// Defined here because unique_ptr needs the complete Listener type to delete it, and the header
// only declares it.
CSingleInstance::~CSingleInstance()
{
    Close();
}

std::string CSingleInstance::PrepareSocketPath(std::string_view programName)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/' || !IsPrivateFolder(runtime))
        return {};
    std::string folder = std::string(runtime) + "/" + std::string(programName);
    // An existing folder is no error at this point; the IsPrivateFolder check that follows decides
    // whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsPrivateFolder(folder))
        return {};
    std::string path = folder + "/instance";
    sockaddr_un address;
    return FillAddress(path, address) ? path : std::string();
}

std::optional<std::string> CSingleInstance::ParseRequestLine(std::string_view line)
{
    if (line.substr(0, kOpenVerb.size()) != kOpenVerb)
        return std::nullopt;
    // The verb test above guarantees at least five characters, so this substr cannot throw. "open
    // /a" leaves "/a".
    const std::string_view path = line.substr(kOpenVerb.size());
    if (path.empty() || path.front() != '/' || path.size() > kMaxRequestPath)
        return std::nullopt;
    for (const char c : path) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    }
    return std::string(path);
}

std::optional<std::vector<std::string>> CSingleInstance::ParseRequest(std::string_view request)
{
    if (request.empty() || request.back() != '\n')
        return std::nullopt;
    std::vector<std::string> paths;
    while (!request.empty()) {
        // The request is known to end in a newline, and each round removes text up to and
        // including one, so find always succeeds. "open /a\nopen /b\n" gives end = 7, and dropping
        // 8 characters leaves "open /b\n". A blank line fails in ParseRequestLine.
        const std::size_t end = request.find('\n');
        std::optional<std::string> path = ParseRequestLine(request.substr(0, end));
        if (!path)
            return std::nullopt;
        paths.push_back(std::move(*path));
        request.remove_prefix(end + 1);
    }
    return paths;
}

bool CSingleInstance::IsPeerServed(unsigned peerUserId)
{
    return peerUserId == static_cast<unsigned>(::geteuid());
}

bool CSingleInstance::SendToRunning(const std::string& socketPath,
                                    const std::vector<std::string>& paths)
{
    std::string request;
    for (const std::string& path : paths) {
        const std::string line = std::string(kOpenVerb) + path;
        // Checked with the server's own parser before connecting. A path holding a newline would
        // otherwise be split into two lines on the other side.
        if (!ParseRequestLine(line))
            return false;
        request += line + "\n";
    }
    if (request.empty())
        return false;
    const int descriptor = ConnectTo(socketPath);
    if (descriptor < 0)
        return false;
    std::string answer;
    // Shutting down the sending side gives the server the end of stream its ReadToEnd waits for,
    // while the answer can still come back. Without it the server would wait until its time ran
    // out and refuse.
    const bool sent = WriteAll(descriptor, request) && ::shutdown(descriptor, SHUT_WR) == 0 &&
                      ReadToEnd(descriptor, answer, 64, kAnswerTimeoutMs);
    ::close(descriptor);
    return sent && answer == kAccepted;
}

bool CSingleInstance::Listen(const std::string& socketPath, Opener opener)
{
    // An earlier listener is given up first, even when the new attempt then fails.
    Close();
    sockaddr_un address;
    if (!FillAddress(socketPath, address))
        return false;
    // A socket nobody answers at was left by a program that ended without removing it.
    const int running = ConnectTo(socketPath);
    if (running >= 0) {
        ::close(running);
        return false;
    }
    struct stat status {};
    if (::lstat(socketPath.c_str(), &status) == 0) {
        // Only a socket owned by this user is removed to make room; a regular file or someone
        // else's socket stays and Listen fails.
        if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid())
            return false;
        ::unlink(socketPath.c_str());
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    // bind creates the socket file with permissions cut down by the umask, so 077 leaves access to
    // the owner alone. The umask belongs to the whole process and is therefore put back straight
    // after bind.
    const mode_t previous = ::umask(077);
    const bool bound =
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(descriptor, 8) != 0) {
        ::close(descriptor);
        return false;
    }
    m_pListener = std::make_unique<Listener>();
    m_pListener->descriptor = descriptor;
    m_pListener->path = socketPath;
    // The notifier fires from the event loop, not from within this function, so m_Opener is set
    // before the first request is served.
    m_pListener->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(m_pListener->notifier.get(), &QSocketNotifier::activated,
                     [this] { OnReadyToAccept(); });
    m_Opener = std::move(opener);
    return true;
}

void CSingleInstance::Close()
{
    if (!m_pListener)
        return;
    // The notifier goes before the descriptor is closed, so that it never watches a closed number
    // or one reused for another file.
    m_pListener->notifier.reset();
    ::close(m_pListener->descriptor);
    struct stat status {};
    if (::lstat(m_pListener->path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
        ::unlink(m_pListener->path.c_str());
    m_pListener.reset();
}

bool CSingleInstance::IsListening() const
{
    return m_pListener != nullptr;
}

void CSingleInstance::OnReadyToAccept()
{
    if (!m_pListener)
        return;
    while (true) {
        // The listening socket is non-blocking, so accept4 fails once the queue is empty and the
        // loop ends. On Linux the accepted connection does not inherit that flag and is blocking.
        const int connection = ::accept4(m_pListener->descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        ServeConnection(connection);
        // Close may have run while the connection was served; its descriptor would then be gone,
        // so the listener is tested again before the next accept.
        if (!m_pListener)
            return;
    }
}

void CSingleInstance::ServeConnection(int descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known =
        ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer;
    if (!known || !IsPeerServed(peer.uid)) {
        // Another user's program learns nothing and changes nothing.
        ::close(descriptor);
        return;
    }
    std::string request;
    std::optional<std::vector<std::string>> paths;
    // On a failed read, `paths` stays empty, so an oversized or unfinished request gets the same
    // "refused" as a malformed one.
    if (ReadToEnd(descriptor, request, kMaxRequestBytes, kServeTimeoutMs))
        paths = ParseRequest(request);
    WriteAll(descriptor, paths ? kAccepted : kRefused);
    ::close(descriptor);
    if (!paths || !m_Opener)
        return;
    // The files are opened from the message loop, so that a message box the opening shows
    // does not keep the sender waiting.
    Opener opener = m_Opener;
    // The call holds its own copies of the opener and the paths and does not capture `this`, so it
    // can still run after Close or after this object is gone.
    PostDeferredCall([opener, files = std::move(*paths)] {
        for (const std::string& path : files)
            opener(path);
    });
}
