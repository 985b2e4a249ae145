#pragma once

// The program's heap set-up: called first thing in main (the program's and the benchmarks'), so
// that drawings of many figures do not spend their time on the kernel's page faults.

#include <optional>
#include <string>
#include <string_view>

/// How the system hands out transparent huge pages (/sys/kernel/mm/transparent_hugepage/enabled).
enum class HugePageMode { Unknown, Always, Madvise, Never };

/// The environment variable through which the C library reads its malloc settings at start.
inline constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
/// Set for the restarted program only: what the user's own tunables were ("-" none, "+value").
inline constexpr const char* kHeapRestartVariable = "SCHEMOGRAPH_HEAP_RESTART";
/// The C library's setting that backs its heap by huge pages.
inline constexpr std::string_view kHugePageTunable = "glibc.malloc.hugetlb=1";

/// Sets up the C library's heap for this process. In the huge pages' "madvise" mode the C library
/// backs its heap by huge pages (a fault per 2 MiB, not per 4 KiB) only when the setting is in
/// the environment at start: the program then starts itself anew, once, with the setting added
/// to the user's own tunables; the restarted program gives the user's own value back, so that
/// programs it starts see the environment the user gave it. Then it keeps freed memory at the
/// top of the heap and large blocks in the heap, so that memory freed and allocated again is not
/// given back and faulted in again. A user's own huge-page setting is kept as it is. Does nothing
/// under AddressSanitizer, whose allocator is not the C library's.
void SetUpProgramHeap(char** argv);

/// The tunables to restart with, for the user's own (nullptr: none set) in the given huge-page
/// mode; nothing when a restart would change nothing (the mode is not "madvise", or the user
/// chose a huge-page setting).
std::optional<std::string> GetRestartTunables(const char* userTunables, HugePageMode mode);

/// The huge-page mode of a line as the system's settings file shows it ("always [madvise] never").
HugePageMode ParseHugePageMode(std::string_view line);

/// The marker's value for the user's own tunables, and the tunables a marker stands for (nothing:
/// none set). The restarted program gives them back through these.
std::string MakeHeapRestartMarker(const char* userTunables);
std::optional<std::string> GetMarkedUserTunables(std::string_view marker);
