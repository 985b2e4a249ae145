// Replays the seeds of the library and workspace fuzz target, whole and cut anywhere.
// SCHEMOGRAPH_WRITE_SEEDS=1 writes the seeds again into the source tree from our own output.

#include "document/library_workspace_fuzz.h"
#include "support/test_paths.h"
#include "document/rich_document.h"
#include "library/library_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fuzz = library_workspace_fuzz;

// The path is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::filesystem::path& SeedFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz" / "library_workspace";
    return folder;
}

// The layout mirrors what Run takes apart: one reader byte, then the content. Binary mode keeps
// newline bytes as they are, and trunc drops the rest of a longer old seed.
void WriteSeed(const char* name, BYTE reader, const std::vector<BYTE>& bytes)
{
    std::ofstream out(SeedFolder() / name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteSeedsWhenAsked()
{
    // getenv gives null for an unset variable, so that is tested before a string is made of it. A
    // value other than "1" leaves the source tree alone.
    const char* asked = std::getenv("SCHEMOGRAPH_WRITE_SEEDS");
    if (!asked || std::string(asked) != "1")
        return;
    std::filesystem::create_directories(SeedFolder());
    CShapeLibrary empty;
    WriteSeed("library-empty", fuzz::FlatLibrary,
              fuzz::WriteOwn([&](CArchiveEx& ar) { empty.SerializeFile(ar); }));

    CShapeLibrary library;
    library.SetName("Seeds");
    const auto add = [&library](const char* name, std::unique_ptr<CFigure> figure) {
        auto item = std::make_unique<CLibraryItem>();
        item->m_Name = name;
        item->m_Figure = std::move(figure);
        library.InsertItemRecord(std::move(item));
    };
    auto group = std::make_unique<CGroupFigure>();
    group->AddChild(rich_document::MakeGeometry(2, nullptr));
    add("Box", rich_document::MakeGeometry(1, nullptr));
    add("Pair", std::move(group));
    add("Link", rich_document::MakeConnector(3, true));
    FontDescription font;
    library.GetFontTable().Add(0, font.Set("Arial", 0, 0));
    library.GetFontTable().Add(1, font.Set("Courier New", 0, 0));
    HGLOBAL dib = rich_document::MakeDib(4);
    const auto* bits = static_cast<const BYTE*>(GlobalLock(dib));
    library.SetIconStrip(std::vector<BYTE>(bits, bits + GlobalSize(dib)));
    GlobalUnlock(dib);
    GlobalFree(dib);
    WriteSeed("library-items", fuzz::FlatLibrary,
              fuzz::WriteOwn([&](CArchiveEx& ar) { library.SerializeFile(ar); }));
    // The same library serves both forms, so the two seeds differ in layout and not in items.
    WriteSeed("library-compound", fuzz::CompoundLibrary, fuzz::WriteCompound(library));

    WorkspaceContent content;
    content.folder = "/work";
    WorkspaceWindowRecord view;
    view.hasPlacement = TRUE;
    view.placement.rcNormalPosition = RECT{1, 2, 300, 400};
    WorkspaceWindowRecord table;
    table.kind = WorkspaceWindowRecord::kShapeTableWindow;
    table.figureId = 4;
    // One document with two windows, so the seed covers a view with a placement as well as a shape
    // table tied to figure 4.
    content.documents.push_back({"/work/a.sgd", {view, table}});
    content.libraries = {"/work/Basic.sgl"};
    content.libraryBar = LibraryBarState{};
    WriteSeed("workspace", fuzz::Workspace,
              fuzz::WriteOwn([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }));
    // The content stays the same and only the variant changes, so this seed exercises the other
    // form of the workspace record.
    content.variant = 1;
    WriteSeed("workspace-short", fuzz::Workspace,
              fuzz::WriteOwn([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }));
    TemplateTail tail{0, "/templates", {"/work/Basic.sgl", "/work/Flow.sgl"}};
    WriteSeed("template-tail", fuzz::TemplateTail,
              fuzz::WriteOwn([&](CArchiveEx& ar) { SerializeTemplateTail(ar, tail); }));
}

// A missing folder gives an empty list instead of an exception, and the test then fails on its
// count of seeds.
std::vector<std::vector<std::uint8_t>> ReadSeeds()
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(SeedFolder())) {
        for (const auto& entry : std::filesystem::directory_iterator(SeedFolder()))
            files.push_back(entry.path());
    }
    // directory_iterator promises no order; sorting makes a failure turn up at the same seed on
    // each run.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST(LibraryWorkspaceFuzzReplay, SeedsRunCleanlyWholeAndCutAnywhere)
{
    // Comes before ReadSeeds, so freshly written seeds are replayed in the same run.
    WriteSeedsWhenAsked();
    const auto seeds = ReadSeeds();
    // WriteSeedsWhenAsked writes six files. The check keeps an empty or incomplete folder from
    // passing without testing anything.
    ASSERT_GE(seeds.size(), 6u);
    for (const auto& seed : seeds) {
        // Run returns nothing but 0, so a broken round trip shows as an abort of the test program
        // and not as a failed comparison.
        EXPECT_EQ(fuzz::Run(seed), 0);
        // Cuts keep 1, 8, 15 and so on bytes, always short of the whole. The first leaves just the
        // reader byte, so the reader gets an empty file; the step of 7 keeps the number of runs
        // down.
        for (std::size_t cut = 1; cut < seed.size(); cut += 7)
            EXPECT_EQ(fuzz::Run(std::span(seed.data(), cut)), 0);
        // Every reader is offered every seed's bytes.
        for (std::uint8_t reader = 0; reader < 4; ++reader) {
            // A copy is changed so that the seed keeps its own reader byte. Bytes meant for
            // another reader are mostly nonsense to this one and test how it refuses them.
            std::vector<std::uint8_t> other = seed;
            other[0] = reader;
            EXPECT_EQ(fuzz::Run(other), 0);
        }
    }
}

} // namespace
