/*
 * Runs the stored seeds of two fuzz targets as ordinary tests. ReadSeeds loads one target's folder
 * into byte arrays, and the test for that target passes them to its Run, which must return 0. The
 * contents test first calls WriteSeedsWhenAsked, which can rewrite the seeds of both targets from
 * freshly built documents. The clipboard test doesn't call it, so it sees new seeds in the same
 * run only if it comes after the contents test.
 */
#include "document/clipboard_fuzz.h"
#include "support/test_paths.h"
#include "document/contents_fuzz.h"
#include "document/rich_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<std::uint8_t>> ReadSeeds(const char* target)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz" / target;
    std::vector<std::filesystem::path> files;
    // A missing folder gives an empty list instead of an exception; the tests then fail on their
    // check that seeds exist.
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so sorting keeps the replay order the same from run
    // to run.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

/// The seeds are our own output: a rich document's stream and the native data of its first
/// page. SCHEMOGRAPH_WRITE_SEEDS=1 writes them again into the source tree.
void WriteSeedsWhenAsked()
{
    const char* asked = std::getenv("SCHEMOGRAPH_WRITE_SEEDS");
    if (!asked || std::string(asked) != "1")
        return;
    CSchematDoc document;
    rich_document::Build(document);
    const std::filesystem::path root =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz";
    std::filesystem::create_directories(root / "contents");
    std::filesystem::create_directories(root / "clipboard");
    const std::vector<BYTE> contents = contents_fuzz::WriteContents(document);
    std::ofstream(root / "contents" / "rich", std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    CSchematDoc small;
    rich_document::AddPage(small, "P", 0, 1);
    const std::vector<BYTE> empty = contents_fuzz::WriteContents(small);
    std::ofstream(root / "contents" / "one-page", std::ios::binary)
        .write(reinterpret_cast<const char*>(empty.data()),
               static_cast<std::streamsize>(empty.size()));

    auto group = std::make_unique<CGroupFigure>();
    for (std::size_t i = 0; i < 4; ++i) {
        CFigure* child = document.GetDrawing().GetPage(0)->GetRoot()->GetChild(i);
        // A group among the first four children is skipped but still uses up a number: if the
        // child at index 1 is a group, the new figures get 1, 3 and 4.
        if (child->GetType() != FigureType::Group)
            group->AddChild(rich_document::MakeGeometry(static_cast<int>(i) + 1, nullptr));
    }
    CSchmSrvrItem item(&document, group.release(), TRUE);
    item.SetOrigin(CDPoint(1.5, 2.5));
    const std::string native = clipboard_fuzz::NativeBytes(item);
    std::ofstream(root / "clipboard" / "geometry", std::ios::binary)
        .write(native.data(), static_cast<std::streamsize>(native.size()));
}

TEST(CompoundFuzzReplay, ContentsSeedsRunCleanly)
{
    WriteSeedsWhenAsked();
    const auto seeds = ReadSeeds("contents");
    ASSERT_FALSE(seeds.empty());
    // A broken rule inside Run ends the test program through abort(), so it doesn't show up as a
    // failed comparison here.
    for (const auto& seed : seeds)
        EXPECT_EQ(contents_fuzz::Run(seed), 0);
}

TEST(CompoundFuzzReplay, ClipboardSeedsRunCleanly)
{
    const auto seeds = ReadSeeds("clipboard");
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        // The whole seed runs first, then its prefixes from the empty one up: a 10-byte seed is
        // cut to 0, 3, 6 and 9 bytes.
        EXPECT_EQ(clipboard_fuzz::Run(seed), 0);
        // Cut anywhere, the data is refused cleanly.
        for (std::size_t cut = 0; cut < seed.size(); cut += 3)
            EXPECT_EQ(clipboard_fuzz::Run(std::span(seed.data(), cut)), 0);
    }
}

} // namespace
