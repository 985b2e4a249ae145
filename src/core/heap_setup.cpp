#include "core/heap_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gnu/libc-version.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace {

// AddressSanitizer brings its own allocator: the C library's settings do not reach it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapIsTheLibrarys = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapIsTheLibrarys = false;
#else
constexpr bool kHeapIsTheLibrarys = true;
#endif
#else
constexpr bool kHeapIsTheLibrarys = true;
#endif

// Freed memory up to this much stays at the top of the heap: a document closed and the next one
// opened reuse its pages instead of faulting them in again.
constexpr int kHeapTrimThreshold = 256 << 20;
// Blocks below this size come from the heap (and its huge pages), not from a mapping of their
// own that is faulted in anew at every allocation. Setting the trim threshold fixes this one
// too (the C library stops adjusting it), so it is set with it.
constexpr int kHeapMappingThreshold = 32 << 20;

bool HasTunablePrefix(std::string_view tunables, std::string_view name)
{
    while (!tunables.empty()) {
        const std::size_t end = tunables.find(':');
        const std::string_view item = tunables.substr(0, end);
        if (item.substr(0, name.size()) == name && item.size() > name.size()
            && item[name.size()] == '=')
            return true;
        if (end == std::string_view::npos)
            break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

HugePageMode ReadHugePageMode()
{
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return HugePageMode::Unknown;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read ? ParseHugePageMode(line) : HugePageMode::Unknown;
}

// The C library reads glibc.malloc.hugetlb from 2.35 on.
bool LibraryKnowsHugePageTunable()
{
    int major = 0;
    int minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2)
        return false;
    return major > 2 || (major == 2 && minor >= 35);
}

// In the restarted program: the user's own tunables back in the environment, the marker gone.
// The C library read its settings when the program started; changing them now changes nothing.
void RestoreUserTunables(const char* marker)
{
    const std::optional<std::string> user = GetMarkedUserTunables(marker);
    if (user)
        setenv(kTunablesVariable, user->c_str(), 1);
    else
        unsetenv(kTunablesVariable);
    unsetenv(kHeapRestartVariable);
}

// Starts the program anew with the huge-page setting; returns only when that failed, with the
// environment as it was.
void RestartWithTunables(char** argv, const std::string& tunables)
{
    const char* user = std::getenv(kTunablesVariable);
    const std::string marker = MakeHeapRestartMarker(user);
    if (setenv(kHeapRestartVariable, marker.c_str(), 1) != 0)
        return;
    if (setenv(kTunablesVariable, tunables.c_str(), 1) == 0) {
        std::fflush(nullptr);
        execv("/proc/self/exe", argv);
    }
    RestoreUserTunables(marker.c_str());
}

void KeepFreedHeapMemory()
{
    mallopt(M_MMAP_THRESHOLD, kHeapMappingThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
}

} // namespace

HugePageMode ParseHugePageMode(std::string_view line)
{
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return HugePageMode::Unknown;
    const std::string_view mode = line.substr(open + 1, close - open - 1);
    if (mode == "always")
        return HugePageMode::Always;
    if (mode == "madvise")
        return HugePageMode::Madvise;
    if (mode == "never")
        return HugePageMode::Never;
    return HugePageMode::Unknown;
}

std::optional<std::string> GetRestartTunables(const char* userTunables, HugePageMode mode)
{
    // "always" gives the heap huge pages anyway; "never" gives none whatever the setting.
    if (mode != HugePageMode::Madvise)
        return std::nullopt;
    const std::string_view user = userTunables ? userTunables : "";
    const std::string_view name = kHugePageTunable.substr(0, kHugePageTunable.find('='));
    if (HasTunablePrefix(user, name))
        return std::nullopt;
    if (user.empty())
        return std::string(kHugePageTunable);
    return std::string(user) + ":" + std::string(kHugePageTunable);
}

std::string MakeHeapRestartMarker(const char* userTunables)
{
    return userTunables ? "+" + std::string(userTunables) : std::string("-");
}

std::optional<std::string> GetMarkedUserTunables(std::string_view marker)
{
    if (marker.empty() || marker.front() != '+')
        return std::nullopt;
    return std::string(marker.substr(1));
}

void SetUpProgramHeap(char** argv)
{
    if (!kHeapIsTheLibrarys)
        return;
    if (const char* marker = std::getenv(kHeapRestartVariable)) {
        RestoreUserTunables(marker);
        KeepFreedHeapMemory();
        return;
    }
    // A program with raised rights gets no tunables from the environment.
    const bool restartable = argv && argv[0] && getauxval(AT_SECURE) == 0
                             && LibraryKnowsHugePageTunable();
    if (restartable) {
        const std::optional<std::string> tunables =
            GetRestartTunables(std::getenv(kTunablesVariable), ReadHugePageMode());
        if (tunables)
            RestartWithTunables(argv, *tunables);
    }
    KeepFreedHeapMemory();
}
