#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

/// More replaced files than this being given back at once: the next one is given back by the
/// caller, so that a burst of saves cannot pile up threads or hold on to the disk's space.
constexpr int kMostReleasing = 4;

/// The files being given back on threads of their own.
struct Releasing {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

Releasing& GetReleasing()
{
    // Never destroyed: a thread may still finish its file while the program exits.
    static Releasing* const releasing = new Releasing;
    return *releasing;
}

/// Closes a descriptor that holds the last reference to a replaced file: the closing gives the
/// file's blocks back.
void CloseDescriptor(int descriptor)
{
    ::close(descriptor); // nothing was written through it: there is no error to see
}

/// Gives the file that `descriptor` alone keeps back on a thread of its own, or here when too
/// many are under way or no thread can be started.
void Release(int descriptor)
{
    Releasing& releasing = GetReleasing();
    bool busy = false;
    {
        const std::lock_guard lock(releasing.mutex);
        busy = releasing.count >= kMostReleasing;
        if (!busy)
            ++releasing.count;
    }
    if (busy) {
        CloseDescriptor(descriptor);
        return;
    }
    try {
        std::thread([descriptor, &releasing] {
            CloseDescriptor(descriptor);
            const std::lock_guard lock(releasing.mutex);
            --releasing.count;
            releasing.done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        CloseDescriptor(descriptor);
        const std::lock_guard lock(releasing.mutex);
        --releasing.count;
        releasing.done.notify_all();
    }
}

} // namespace

void ReplaceFile(const std::string& from, const std::string& to, std::error_code& error)
{
    error.clear();
    // A reference to what stands at `to` (the link itself, when it is one) keeps it from being
    // given back inside the rename; without one the rename gives it back as usual.
    const int replaced = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        if (replaced >= 0)
            CloseDescriptor(replaced); // still named at `to`: nothing is given back
        return;
    }
    if (replaced >= 0)
        Release(replaced);
}

void WaitForReplacedFiles()
{
    Releasing& releasing = GetReleasing();
    std::unique_lock lock(releasing.mutex);
    releasing.done.wait(lock, [&releasing] { return releasing.count == 0; });
}
