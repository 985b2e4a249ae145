// The workspace file against fixtures built by an independent script from the file's layout:
// our writer's bytes equal them, our reader reads them, and the script reads our output.

#include "core/archive_ex.h"
#include "document/flat_file_fixtures.h"
#include "document/workspace_records.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

// The same four workspace contents exist twice, as structs built by Fixtures() and as files made
// by a Python script, and the tests compare the two in both directions. The writer's bytes must
// equal the files, the reader must turn the files back into the structs, and the script must print
// what our writer wrote. Since the script shares no code with the serializer, a mistake made alike
// in our reading and writing still shows.
std::string Script()
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/../app/tools/workspace_files.py";
}

std::string FixtureBytes(const std::string& name)
{
    std::ifstream in(std::string(SCHEMOGRAPH_TEST_DATA) + "/app/workspace/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard error is merged into the answer, so a script that fails puts its message into the
// compared text. The exit status is not looked at.
std::string RunScript(const std::string& arguments)
{
    const std::string command = "python3 \"" + Script() + "\" " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "cannot run python3";
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    return output;
}

WINDOWPLACEMENT PlaceWindow(UINT flags, UINT show, POINT maxPosition, RECT normal)
{
    WINDOWPLACEMENT placement;
    // 44 bytes are eleven 4-byte values: length, flags, show command, two points of two values and
    // a rectangle of four.
    placement.length = 44;
    placement.flags = flags;
    placement.showCmd = show;
    placement.ptMinPosition = POINT{-1, -1};
    placement.ptMaxPosition = maxPosition;
    placement.rcNormalPosition = normal;
    return placement;
}

const WINDOWPLACEMENT kFirst = PlaceWindow(0, 1, POINT{-1, -1}, RECT{10, 20, 410, 320});
// Flags, show command and maximised position all differ from those of kFirst, so the Macintosh
// case can tell that a short placement drops them.
const WINDOWPLACEMENT kSecond = PlaceWindow(2, 3, POINT{-8, -8}, RECT{60, 70, 560, 470});

// Without a placement the record only has hasPlacement set to FALSE, and its placement member
// keeps its default value.
WorkspaceWindowRecord View(int kind, int page, int figure, int tool,
                           std::optional<WINDOWPLACEMENT> placement, int zOrder)
{
    WorkspaceWindowRecord view;
    view.kind = kind;
    view.pageIndex = page;
    view.figureId = figure;
    view.tool = tool;
    view.hasPlacement = placement ? TRUE : FALSE;
    if (placement)
        view.placement = *placement;
    view.zOrder = zOrder;
    return view;
}

/// Two windows on pages 0 and 2, a group window and a shape table.
std::vector<WorkspaceWindowRecord> DrawingWindows()
{
    // The stacking numbers 2, 0, 1, 3 differ from the list positions, so code that confused a
    // window's index with its z order would be caught.
    return {View(1, 0, 0, 5, kFirst, 2), View(1, 2, 0, 3, kSecond, 0), View(1, 1, 12, 0, kFirst, 1),
            View(2, 1, 7, 0, std::nullopt, 3)};
}

LibraryBarState Bar(BYTE floating, POINT floatingPosition, BYTE asText)
{
    LibraryBarState bar;
    bar.placement = PlaceWindow(0, 1, POINT{-1, -1}, RECT{0, 60, 130, 700});
    bar.sizes = {32767, 120, 120, 32767, 150, 300};
    bar.floating = floating;
    bar.lastFloatingPosition = floatingPosition;
    bar.lastDockRect = RECT{0, 60, 130, 700};
    bar.dockBarId = 59420;
    // The member last carries the show-as-text byte, which the script prints as "text".
    bar.last = asText;
    return bar;
}

// The name is also the file name in the fixture folder, so it ties the content to the bytes it
// must match.
struct Fixture {
    const char* name;
    WorkspaceContent content;
};

// Each call builds new contents, so a test may pass them to the serializer by non-const reference
// without affecting another test.
std::vector<Fixture> Fixtures()
{
    const std::vector<std::string> libraries = {"C:\\Libs\\Basic.sgl", "/home/user/libs/Flow.sgl"};
    std::vector<Fixture> fixtures;
    WorkspaceContent docked;
    docked.folder = "C:\\Work";
    docked.documents = {{"C:\\Work\\plan.sgd", DrawingWindows()}};
    docked.libraries = libraries;
    docked.libraryBar = Bar(0, POINT{-1, -1}, 0);
    fixtures.push_back({"drawing-docked.sgw", docked});

    WorkspaceContent floating;
    floating.folder = "/home/user/work";
    // The second document has no windows, which covers a window count of zero.
    floating.documents = {{"/home/user/work/plan.sgd", DrawingWindows()},
                          {"/home/user/work/other.sgd", {}}};
    floating.libraries = libraries;
    floating.libraryBar = Bar(1, POINT{300, 200}, 1);
    fixtures.push_back({"drawing-floating.sgw", floating});

    // Without libraries there is no bar state either, so libraryBar stays empty, and the only
    // window has no placement.
    WorkspaceContent none;
    none.folder = "/w";
    none.documents = {{"/w/a.sgd", {View(1, 0, 0, 0, std::nullopt, 0)}}};
    fixtures.push_back({"no-library.sgw", none});

    WorkspaceContent mac;
    // Variant 1 selects the Macintosh layout with its shorter placements; the paths use colons as
    // separators.
    mac.variant = 1;
    mac.folder = "HD:Work";
    mac.documents = {{"HD:Work:plan.sgd", DrawingWindows()}};
    mac.libraries = {"HD:Libs:Basic.sgl"};
    mac.libraryBar = Bar(0, POINT{-1, -1}, 0);
    fixtures.push_back({"macintosh.sgw", mac});
    return fixtures;
}

TEST(WorkspaceGoldenTest, OurWriterWritesTheScriptsBytes)
{
    // The fixture is not const because the same SerializeWorkspace call both stores and loads, and
    // so takes the content by plain reference.
    for (Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const std::string expected = FixtureBytes(fixture.name);
        // A fixture that cannot be opened reads as an empty string; this stops here instead of
        // reporting a byte difference.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, fixture.content); }),
                  expected);
    }
}

TEST(WorkspaceGoldenTest, OurReaderReadsTheScriptsFiles)
{
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        WorkspaceContent read;
        EXPECT_EQ(ReadRecord(FixtureBytes(fixture.name),
                             [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); }),
                  0u);
        EXPECT_EQ(read.variant, fixture.content.variant);
        EXPECT_EQ(read.folder, fixture.content.folder);
        EXPECT_EQ(read.libraries, fixture.content.libraries);
        ASSERT_EQ(read.documents.size(), fixture.content.documents.size());
        // The full layout keeps every compared field, so whole records can be compared. The
        // Macintosh file cannot give back all that Bar() and View() set, so it is checked field by
        // field.
        if (fixture.content.variant == 0) {
            EXPECT_EQ(read.documents, fixture.content.documents);
            EXPECT_EQ(read.libraryBar, fixture.content.libraryBar);
            continue;
        }
        // The short layout keeps the rectangles only; the bar keeps its placement alone.
        const WorkspaceWindowRecord& second = read.documents[0].views[1];
        EXPECT_EQ(second.placement.rcNormalPosition, kSecond.rcNormalPosition);
        EXPECT_EQ(second.placement.flags, 0u);
        EXPECT_EQ(second.placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
        EXPECT_EQ(second.placement.ptMaxPosition, (POINT{-1, -1}));
        EXPECT_EQ(second.tool, 3);
        ASSERT_TRUE(read.libraryBar.has_value());
        EXPECT_EQ(read.libraryBar->placement.rcNormalPosition, (RECT{0, 60, 130, 700}));
        // Bar() set 59420, but the short layout has no place for it, so the field reads as 0.
        EXPECT_EQ(read.libraryBar->dockBarId, 0);
    }
}

TEST(WorkspaceGoldenTest, TheScriptMakesTheFixturesAndReadsOurOutput)
{
    CScratchFolder folder;
    // Empty output means the script printed neither results nor errors. Comparing its new files
    // with the stored ones then shows whether the fixtures still match the script.
    EXPECT_EQ(RunScript("write \"" + folder.GetPath() + "\""), "");
    for (Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        EXPECT_EQ(folder.ReadFile(fixture.name), FixtureBytes(fixture.name));
    }
    // The content is copied because the vector returned by Fixtures() is gone at the end of this
    // statement.
    WorkspaceContent docked = Fixtures().front().content;
    folder.WriteFile("ours.sgw",
                     WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, docked); }));
    // Rectangles are printed as left, top, right, bottom. The shape table window has no placement,
    // so its line goes straight from the tool to the z order.
    EXPECT_EQ(RunScript("read \"" + folder.File("ours.sgw") + "\""),
              "version=1\n"
              "mac=0\n"
              "base=C:\\Work\n"
              "document0=C:\\Work\\plan.sgd\n"
              "window0.0=kind 1 page 0 figure 0 tool 5 placement 44,0,1,-1,-1,-1,-1 rect "
              "10,20,410,320 z 2\n"
              "window0.1=kind 1 page 2 figure 0 tool 3 placement 44,2,3,-1,-1,-8,-8 rect "
              "60,70,560,470 z 0\n"
              "window0.2=kind 1 page 1 figure 12 tool 0 placement 44,0,1,-1,-1,-1,-1 rect "
              "10,20,410,320 z 1\n"
              "window0.3=kind 2 page 1 figure 7 tool 0 z 3\n"
              "library0=C:\\Libs\\Basic.sgl\n"
              "library1=/home/user/libs/Flow.sgl\n"
              "bar=44,0,1,-1,-1,-1,-1 rect 0,60,130,700 sizes 32767,120,120,32767,150,300 "
              "floating 0 at -1,-1 dock 0,60,130,700 bar 59420 text 0\n");
}

} // namespace
