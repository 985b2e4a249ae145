#include "core/heap_setup.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <gnu/libc-version.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

TEST(HeapSetupTest, ReadsTheHugePageModeTheSystemMarks)
{
    const struct {
        const char* line;
        HugePageMode mode;
    } cases[] = {
        {"always [madvise] never\n", HugePageMode::Madvise},
        {"[always] madvise never\n", HugePageMode::Always},
        {"always madvise [never]", HugePageMode::Never},
        {"always madvise never", HugePageMode::Unknown},
        {"[inherit] always", HugePageMode::Unknown},
        {"[madvise", HugePageMode::Unknown},
        {"", HugePageMode::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHugePageMode(c.line), c.mode) << c.line;
}

TEST(HeapSetupTest, AddsTheHugePageSettingToTheUsersOwnTunablesOnlyWhereItChangesSomething)
{
    const struct {
        const char* user;
        HugePageMode mode;
        const char* restart; // nullptr: no restart
    } cases[] = {
        {nullptr, HugePageMode::Madvise, "glibc.malloc.hugetlb=1"},
        {"", HugePageMode::Madvise, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", HugePageMode::Madvise,
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0", HugePageMode::Madvise,
         "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        // The user's own choice stands, whatever its value.
        {"glibc.malloc.hugetlb=0", HugePageMode::Madvise, nullptr},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", HugePageMode::Madvise, nullptr},
        // A name that only begins like the setting's is another setting.
        {"glibc.malloc.hugetlbx=0", HugePageMode::Madvise,
         "glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1"},
        // Huge pages always or never: the setting would change nothing.
        {nullptr, HugePageMode::Always, nullptr},
        {nullptr, HugePageMode::Never, nullptr},
        {"glibc.malloc.arena_max=2", HugePageMode::Unknown, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> restart = GetRestartTunables(c.user, c.mode);
        const std::string label = c.user ? c.user : "(unset)";
        ASSERT_EQ(restart.has_value(), c.restart != nullptr) << label;
        if (c.restart) {
            EXPECT_EQ(*restart, c.restart) << label;
        }
    }
}

TEST(HeapSetupTest, TheRestartMarkerGivesBackTheUsersOwnTunables)
{
    EXPECT_FALSE(GetMarkedUserTunables(MakeHeapRestartMarker(nullptr)).has_value());
    for (const char* user : {"", "glibc.malloc.arena_max=2", "a=1:b=+2", "-", "+"}) {
        const std::optional<std::string> back = GetMarkedUserTunables(MakeHeapRestartMarker(user));
        ASSERT_TRUE(back.has_value()) << user;
        EXPECT_EQ(*back, user);
    }
    // A marker the program did not write stands for no tunables.
    EXPECT_FALSE(GetMarkedUserTunables("").has_value());
    EXPECT_FALSE(GetMarkedUserTunables("x").has_value());
}

// What the probe printed: how often its main started, and its "name=value" lines.
struct CProbeRun {
    int starts = 0;
    std::map<std::string, std::string> values;
};

CProbeRun RunProbe(const char* userTunables)
{
    const std::filesystem::path probe =
        std::filesystem::path(SCHEMOGRAPH_PROGRAM).parent_path() / "heap_setup_probe";
    std::string command = "env -u GLIBC_TUNABLES -u SCHEMOGRAPH_HEAP_RESTART";
    if (userTunables)
        command += std::string(" GLIBC_TUNABLES='") + userTunables + "'";
    command += " '" + probe.string() + "'";
    CProbeRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text == "start") {
            ++run.starts;
            continue;
        }
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            run.values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return run;
}

HugePageMode GetSystemHugePageMode()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(file, line);
    return ParseHugePageMode(line);
}

bool LibraryReadsHugePageTunable()
{
    int major = 0;
    int minor = 0;
    std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor);
    return major > 2 || (major == 2 && minor >= 35);
}

// The probe runs the set-up as the program's main does. In the huge pages' "madvise" mode it
// starts once more with the setting, its heap is advised for huge pages, and it goes on with the
// user's own environment; a user's own huge-page choice is kept without a restart. Freed memory
// stays at the heap's top and a 4 MiB block comes from the heap in every case.
TEST(HeapSetupTest, TheProgramStartsWithHugePagesAndTheUsersOwnEnvironment)
{
    const bool restarts =
        GetSystemHugePageMode() == HugePageMode::Madvise && LibraryReadsHugePageTunable();
    const struct {
        const char* user;
        bool userChoseHugePages; // the user's tunables already hold the setting
        const char* hugePagesAdvised; // in the "madvise" mode: "yes" or "no"
    } cases[] = {
        {nullptr, false, "yes"},
        {"", false, "yes"},
        {"glibc.malloc.arena_max=4", false, "yes"},
        {"glibc.malloc.hugetlb=0", true, "no"},
        {"glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1", true, "yes"},
    };
    for (const auto& c : cases) {
        const std::string label = c.user ? c.user : "(unset)";
        const CProbeRun run = RunProbe(c.user);
        const bool restarted = restarts && !c.userChoseHugePages;
        EXPECT_EQ(run.starts, restarted ? 2 : 1) << label;
        EXPECT_EQ(run.values.at("GLIBC_TUNABLES"), c.user ? c.user : "(unset)") << label;
        EXPECT_EQ(run.values.at("SCHEMOGRAPH_HEAP_RESTART"), "(unset)") << label;
        if (restarts) {
            EXPECT_EQ(run.values.at("huge-pages"), c.hugePagesAdvised) << label;
        }
        EXPECT_GE(std::stoull(run.values.at("kept-after-free")), 8ull << 20) << label;
        EXPECT_EQ(run.values.at("mapped-blocks"), "0") << label;
    }
}

} // namespace
