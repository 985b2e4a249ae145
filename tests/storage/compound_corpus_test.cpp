/*
 * Loads real compound files from a corpus folder and compares every stream found in them with a
 * text listing. A walk over the entry tree turns each stream into a line of path, size and CRC-32,
 * so names, structure and content are checked together. Files listed as refused have to fail in
 * Load with a format error. Both sides are sorted first, so the order in which entries are visited
 * does not matter.
 */
#include "compound_test_support.h"
#include "support/test_paths.h"
#include "storage/stream/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

/// UTF-16 name as UTF-8, with units below 0x20 and the backslash written as \xNN (the form of
/// the listing).
std::string EscapeName(const std::u16string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // below as four bytes. A high unit at the very end of the name has no partner and goes
            // out in the three-byte form.
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x20 || c == U'\\') {
            // Room for the backslash, the x, two digits and the terminator. The largest value that
            // gets here is the backslash, 0x5C, so two digits suffice.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Goes down into storages depth first and adds their names to the path. A storage has no line of
// its own, so an empty one leaves no trace in the listing.
void ListLines(CDirEntry& entry, const std::string& prefix, std::vector<std::string>& lines)
{
    for (const auto& child : entry.GetChildren()) {
        const std::string path = prefix + EscapeName(child->GetRecord().GetUnitName());
        if (child->GetType() == kDirEntryStorage) {
            ListLines(*child, path + "/", lines);
            continue;
        }
        if (child->GetType() != kDirEntryStream)
            continue;
        const std::vector<std::uint8_t> bytes = ReadEntry(*child);
        // The longest tail has two tabs, 20 digits of a 64-bit size, 8 of the CRC and the
        // terminator: 31 characters.
        char tail[32];
        std::snprintf(tail, sizeof tail, "\t%zu\t%08X", bytes.size(),
                      static_cast<unsigned>(Crc32Update(0, bytes.data(), bytes.size())));
        lines.push_back(path + tail);
    }
}

/// The listing fixture: per file, its sorted lines ("path<TAB>size<TAB>crc") or "refused".
std::map<std::string, std::vector<std::string>> ReadListing()
{
    std::map<std::string, std::vector<std::string>> listing;
    std::ifstream in(std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/compound_listing.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        // Splits at the first tab only; the tabs between path, size and CRC stay in the line.
        listing[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    for (auto& [file, lines] : listing)
        std::sort(lines.begin(), lines.end());
    return listing;
}

} // namespace

TEST(CompoundCorpusTest, ListsEveryStreamAsOlefileDoes)
{
    const std::string folder = CorpusPath("compound/");
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no compound corpus";
    const auto listing = ReadListing();
    // A listing that cannot be opened yields an empty map, and the loop below would then pass
    // without testing a file.
    ASSERT_GT(listing.size(), 30u);
    for (const auto& [name, expected] : listing) {
        SCOPED_TRACE(name);
        CCompoundFile file;
        ASSERT_TRUE(file.Open(folder + name, kStreamRead | kStreamNoCreate | kStreamDenyNone));
        const BOOL loaded = file.Load();
        // A stream's line always contains tabs, so this bare word cannot be mistaken for one.
        if (expected.size() == 1 && expected[0] == "refused") {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(file.GetError(), kStreamWrongFormat);
            continue;
        }
        ASSERT_TRUE(loaded) << "error " << file.GetError();
        std::vector<std::string> lines;
        ListLines(*file.GetRootEntry(), "", lines);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(file.GetError(), kStreamNoError);
    }
}
