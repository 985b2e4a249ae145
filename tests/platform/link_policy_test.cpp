/*
 * Checks the rules that decide what may be opened from a link. An address is sorted into open, ask
 * or refuse and comes back in the form to be opened, argument text is split into words without any
 * shell meaning, and a path is judged to be a program or not. The first two are table-driven on
 * plain strings; the last needs real files in a scratch folder.
 */
#include "platform/shell/link_policy.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(LinkPolicy, WebSchemesOpenOthersAskAndOptionsAreRefused)
{
    using C = WebAddressCheck;
    const struct {
        const char* address;
        C check;
        const char* opened;
    } cases[] = {
        {"http://example.org", C::Open, "http://example.org"},
        {"HTTPS://Example.org/a", C::Open, "HTTPS://Example.org/a"},
        {"mailto:ann@example.org", C::Open, "mailto:ann@example.org"},
        {"ftp://ftp.example.org", C::Open, "ftp://ftp.example.org"},
        {"www.example.org", C::Open, "http://www.example.org"},
        {"  WWW.example.org ", C::Open, "http://WWW.example.org"},
        {"file:///etc/passwd", C::Ask, "file:///etc/passwd"},
        {"news:comp.graphics", C::Ask, "news:comp.graphics"},
        {"telnet://host", C::Ask, "telnet://host"},
        {"gopher://host", C::Ask, "gopher://host"},
        {"wais://host", C::Ask, "wais://host"},
        {"javascript:alert(1)", C::Ask, "javascript:alert(1)"},
        {"example.org", C::Ask, "example.org"},
        {"/usr/bin/xterm", C::Ask, "/usr/bin/xterm"},
        {"-new-window", C::Refuse, "-new-window"},
        {" --help", C::Refuse, "--help"},
        {"", C::Refuse, ""},
        {"http://a\nb", C::Refuse, "http://a\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const CWebAddress result = CheckWebAddress(c.address);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.address, c.opened);
    }
}

TEST(LinkPolicy, ArgumentTextSplitsAtBlanksOutsideQuotes)
{
    // Blanks and double quotes are the only special characters here. Semicolons, pipes, $( ) and
    // backquotes stay ordinary text, and an empty pair of quotes yields one empty word where
    // blanks alone yield none.
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-p file.txt", {"-p", "file.txt"}},
        {"-p \"my file.txt\"  x", {"-p", "my file.txt", "x"}},
        {"a;b | c && d", {"a;b", "|", "c", "&&", "d"}},
        {"\"\"", {""}},
        {"$(reboot) `id`", {"$(reboot)", "`id`"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitArgumentText(c.text), c.words);
    }
}

TEST(LinkPolicy, ProgramsAreExecutableFilesOrScriptsByTheirExtension)
{
    CScratchFolder folder;
    folder.WriteFile("tool", "#!/bin/sh\n");
    // The name has no extension, so the execute permission is what makes it a program.
    std::filesystem::permissions(folder.File("tool"), std::filesystem::perms::owner_all);
    folder.WriteFile("notes.txt", "x");
    EXPECT_TRUE(IsProgramFile(folder.File("tool")));
    EXPECT_FALSE(IsProgramFile(folder.File("notes.txt")));
    EXPECT_FALSE(IsProgramFile(folder.GetPath())) << "a folder";
    // None of these files is written, so the extension alone decides, whatever its case.
    for (const char* name : {"setup.sh", "run.PY", "x.exe", "a.bat", "app.desktop", "b.jar"})
        EXPECT_TRUE(IsProgramFile(folder.File(name))) << name << ": even when missing";
    // Also missing, but without a program's extension, so nothing marks them as programs.
    for (const char* name : {"plan.sgd", "readme", "photo.png"})
        EXPECT_FALSE(IsProgramFile(folder.File(name))) << name;
    EXPECT_FALSE(IsProgramFile(""));
}

} // namespace
