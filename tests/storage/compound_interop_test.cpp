// Files written by the engine, read back by other programs: python3-olefile and libgsf's "gsf"
// tool (scripts/deps installs both). A missing program fails its check.
#include "compound_test_support.h"
#include "support/test_paths.h"
#include "storage/compound/allocation_checker.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/crc32.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kGsf = "/usr/bin/gsf";

// Returns what the command writes to its standard output. The exit status is not looked at, so a
// failed command shows only in its text; callers add 2>&1 where the error text should appear in
// the test's message.
std::string RunShell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    // The output is added by byte count and not as C strings, so stream contents with zero bytes
    // come through whole.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

bool HasOlefile()
{
    if (!std::filesystem::exists(kPython))
        return false;
    // Python prints the 1 only if the import succeeded, so comparing the output tests for the
    // module as well as the interpreter.
    return RunShell(std::string(kPython) + " -c 'import olefile; print(1)' 2>/dev/null") == "1\n";
}

std::string Quote(const std::string& text)
{
    // Within single quotes the shell takes everything literally except the quote itself, which is
    // written by closing, escaping and reopening: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string CrcText(const std::vector<std::uint8_t>& bytes)
{
    // Eight hex digits and the terminator need 9 bytes. The leading zeros matter, as the text is
    // compared with the script's output.
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(Crc32Update(0, bytes.data(), bytes.size())));
    return text;
}

/// Names as the listing script writes them: \x01 and \x05 escaped.
std::string EscapeAscii(const std::string& name)
{
    std::string out;
    // Taken as unsigned, since where char is signed a byte from 0x80 up would be negative and
    // count as a control character.
    for (unsigned char c : name) {
        // The backslash is escaped too, so that an escaped name cannot be mistaken for one that
        // contains the same characters.
        if (c < 0x20 || c == '\\') {
            // Room for the backslash, the x, two digits and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct WrittenStream {
    std::string path; // '/' between names, as stored
    std::vector<std::uint8_t> bytes;
};

/// Storages and streams of every kind: many siblings of mixed name lengths and cases, nested
/// storages, streams around the sector sizes and the mini stream cutoff, names beginning with
/// control characters, an empty stream and an empty storage.
std::vector<WrittenStream> WriteSampleFile(CCompoundFile& file)
{
    std::vector<WrittenStream> written;
    CDirectoryStream& directory = *file.GetDirectory();
    CDirEntry& root = *file.GetRootEntry();
    const auto add = [&](CDirEntry& parent, const std::string& prefix, const std::string& name,
                         std::size_t size) {
        // The seed is the number of streams written so far. Fewer than 256 are made, so no two
        // share a seed and contents read from the wrong stream can be told apart.
        std::vector<std::uint8_t> bytes =
            PatternBytes(size, static_cast<std::uint8_t>(written.size()));
        EXPECT_NE(AddStream(file, parent, name, bytes), nullptr) << name;
        written.push_back({prefix + name, std::move(bytes)});
    };
    const std::size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};
    for (std::size_t size : sizes)
        add(root, "", "Stream" + std::to_string(size), size);
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // C of CompObj would become part of the character code.
    add(root, "",
        "\x01"
        "CompObj",
        106);
    add(root, "",
        "\x05"
        "SummaryInformation",
        4096);
    add(root, "", "a", 10);
    add(root, "", "Zz", 10);
    add(root, "", "mixedCASE", 10);
    CDirEntry* storage = directory.Create(root, "Pictures", kDirEntryStorage);
    EXPECT_NE(storage, nullptr);
    // Names run from 1 to 7 equal letters and then the number, such as a0, ii8 or eee30, so
    // siblings differ in length as well as in letters. Sizes grow by 331 bytes and cross the
    // cutoff between 12 (3972 bytes) and 13 (4303 bytes).
    for (int i = 0; i < 40; ++i)
        add(*storage, "Pictures/",
            std::string(1 + i % 7, static_cast<char>('a' + i % 26)) + std::to_string(i),
            static_cast<std::size_t>(i) * 331);
    CDirEntry* inner = directory.Create(*storage, "Inner", kDirEntryStorage);
    EXPECT_NE(inner, nullptr);
    add(*inner, "Pictures/Inner/", "Deep", 9000);
    // It holds no stream and so is not in the returned list, which names streams only.
    EXPECT_NE(directory.Create(root, "Empty storage", kDirEntryStorage), nullptr);
    return written;
}

/// Reads back the sibling trees of every storage from the written directory and checks that
/// each is a valid red-black tree whose in-order walk gives the names in the readers' order.
void CheckSiblingTrees(const std::vector<std::uint8_t>& bytes)
{
    // The links are read from the raw bytes and not through the engine's reader, so a fault shared
    // by its writer and reader would still show.
    const std::uint32_t firstDir = GetLe32(bytes.data() + 48);
    // The test file's directory is one contiguous run only if we follow the FAT.
    std::vector<std::uint8_t> directory;
    const auto fatEntry = [&](std::uint32_t sector) {
        // FAT sectors from the header's DIFAT (the test files need no DIFAT sectors here).
        const std::uint32_t fatIndex = sector / 128;
        const std::uint32_t fatSector = GetLe32(bytes.data() + 76 + 4 * fatIndex);
        return GetLeInt32(bytes.data() + 512 + fatSector * 512 + (sector % 128) * 4);
    };
    // Gathers the directory's sectors in chain order. A link is an entry number, which is valid as
    // an index only in that order.
    for (std::int32_t s = static_cast<std::int32_t>(firstDir); s >= 0; s = fatEntry(s)) {
        const auto* sector = bytes.data() + 512 + static_cast<std::size_t>(s) * 512;
        directory.insert(directory.end(), sector, sector + 512);
    }
    struct Node {
        std::u16string name;
        int type;
        int color;
        std::int32_t left, right, child;
    };
    std::vector<Node> nodes;
    // Unused slots are kept as nodes as well; leaving one out would shift the index of every entry
    // after it.
    for (std::size_t i = 0; i + 128 <= directory.size(); i += 128) {
        const std::uint8_t* e = directory.data() + i;
        Node node;
        // The stored length is in bytes and includes the terminator: 22 gives 10 characters. A
        // length of 0, as in an unused slot, would wrap below zero without the test.
        const std::size_t length = GetLe16(e + 64) >= 2 ? GetLe16(e + 64) / 2 - 1 : 0;
        for (std::size_t k = 0; k < length; ++k)
            node.name += static_cast<char16_t>(GetLe16(e + 2 * k));
        node.type = e[66];
        node.color = e[67];
        node.left = GetLeInt32(e + 68);
        node.right = GetLeInt32(e + 72);
        node.child = GetLeInt32(e + 76);
        nodes.push_back(node);
    }
    // Walks one sibling tree: in-order names, black height; fails on a red node with a red
    // child.
    std::function<int(std::int32_t, std::vector<std::u16string>&)> walk =
        [&](std::int32_t index, std::vector<std::u16string>& names) -> int {
        // An absent child counts as black, with height 1. A red leaf then returns 1 and a black
        // leaf 2.
        if (index < 0)
            return 1;
        const Node& node = nodes.at(static_cast<std::size_t>(index));
        for (std::int32_t kid : {node.left, node.right}) {
            // Colour 0 is red and 1 is black.
            if (kid >= 0 && node.color == 0) {
                EXPECT_EQ(nodes.at(static_cast<std::size_t>(kid)).color, 1) << "red under red";
            }
        }
        // Left subtree, own name, right subtree: this order puts the names in the sequence in
        // which readers sort them.
        const int leftHeight = walk(node.left, names);
        names.push_back(node.name);
        const int rightHeight = walk(node.right, names);
        // Every path down must pass the same number of black nodes. With the rule against red
        // under red, this keeps the tree balanced.
        EXPECT_EQ(leftHeight, rightHeight) << "black heights differ";
        return leftHeight + (node.color == 1 ? 1 : 0);
    };
    int storages = 0;
    for (const Node& node : nodes) {
        // Only storages (type 1) and the root (type 5) own a sibling tree, and an empty storage
        // has none to walk.
        if ((node.type != 1 && node.type != 5) || node.child < 0)
            continue;
        ++storages;
        EXPECT_EQ(nodes.at(static_cast<std::size_t>(node.child)).color, 1) << "a red tree root";
        std::vector<std::u16string> names;
        walk(node.child, names);
        // Strictly ascending neighbours rule out duplicate names as well as wrong order.
        for (std::size_t i = 1; i < names.size(); ++i)
            EXPECT_LT(CompareNamesForTree(names[i - 1], names[i]), 0) << "siblings out of order";
    }
    // The root, Pictures and Inner have children; Empty storage has not. The count keeps the test
    // from passing when no tree was found at all.
    EXPECT_GE(storages, 3);
}

} // namespace

class CompoundInteropTest : public ::testing::Test {
protected:
    // The file is closed before its bytes are read back, so the tests and the outside programs
    // work on the finished file on disk.
    void SetUp() override
    {
        const std::string path = m_Folder.File("written.cfs");
        CCompoundFile file;
        ASSERT_TRUE(file.Open(path, kStreamRead | kStreamWrite | kStreamDenyWrite));
        ASSERT_TRUE(file.Init());
        m_Written = WriteSampleFile(file);
        ASSERT_TRUE(CommitAll(file));
        file.Close();
        const std::string bytes = m_Folder.ReadFile("written.cfs");
        m_Bytes.assign(bytes.begin(), bytes.end());
    }

    CScratchFolder m_Folder;
    std::vector<WrittenStream> m_Written;
    std::vector<std::uint8_t> m_Bytes;
};

TEST_F(CompoundInteropTest, SiblingsFormRedBlackTreesInReaderOrder)
{
    CheckSiblingTrees(m_Bytes);
}

TEST_F(CompoundInteropTest, OlefileReadsTheSameTreeAndBytes)
{
    ASSERT_TRUE(HasOlefile()) << "python3-olefile is not installed (scripts/deps installs it)";
    const std::string script =
        std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/make_compound_listing.py";
    // The script is given the whole folder, and the lines about this file begin with its name and
    // a tab. Error output is joined in so that a failing script can be read in the test's message.
    const std::vector<std::string> lines = SplitLines(RunShell(
        std::string(kPython) + " " + Quote(script) + " " + Quote(m_Folder.GetPath()) + " 2>&1"));
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#')
            continue;
        // Searching with rfind from position 0 matches only at the start of the line. Any
        // unexpected output, such as a Python error, stops the test here and is printed.
        ASSERT_EQ(line.rfind("written.cfs\t", 0), 0u) << line;
        listed.push_back(line.substr(std::string("written.cfs\t").size()));
    }
    std::vector<std::string> expected;
    for (const WrittenStream& stream : m_Written)
        expected.push_back(EscapeAscii(stream.path) + "\t" + std::to_string(stream.bytes.size()) +
                           "\t" + CrcText(stream.bytes));
    // The script need not list streams in the order they were written, so both lists are sorted
    // before they are compared.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST_F(CompoundInteropTest, GsfListsTheSameTreeAndBytes)
{
    ASSERT_TRUE(std::filesystem::exists(kGsf))
        << "gsf (libgsf-bin) is not installed (scripts/deps installs it)";
    const std::string path = m_Folder.File("written.cfs");
    const std::string listing = RunShell(std::string(kGsf) + " list " + Quote(path) + " 2>&1");
    for (const WrittenStream& stream : m_Written) {
        SCOPED_TRACE(EscapeAscii(stream.path));
        // The tool's line gives the size, a space and the path; the newline in the search text
        // keeps a name from matching the beginning of a longer one.
        const std::string line = std::to_string(stream.bytes.size()) + " " + stream.path + "\n";
        EXPECT_NE(listing.find(line), std::string::npos) << listing;
        if (stream.path[0] < 0x20)
            continue; // the shell would need the control character quoted
        // Error output is not joined in here, as it would mix with the stream's bytes.
        const std::string bytes =
            RunShell(std::string(kGsf) + " cat " + Quote(path) + " " + Quote(stream.path));
        EXPECT_EQ(bytes, std::string(stream.bytes.begin(), stream.bytes.end()));
    }
    EXPECT_NE(listing.find("d "), std::string::npos);
    EXPECT_NE(listing.find(" Pictures/Inner\n"), std::string::npos);
}

TEST_F(CompoundInteropTest, OurReaderReadsItBack)
{
    CLoadedCompoundFile loaded(m_Bytes);
    ASSERT_TRUE(loaded.loaded);
    std::vector<std::pair<std::string, CDirEntry*>> streams;
    ListStreams(*loaded.file.GetRootEntry(), "", streams);
    ASSERT_EQ(streams.size(), m_Written.size());
    std::map<std::string, const std::vector<std::uint8_t>*> expected;
    // The map keeps pointers into m_Written, which must not change while they are in use.
    for (const WrittenStream& stream : m_Written)
        expected[stream.path] = &stream.bytes;
    for (auto& [path, entry] : streams) {
        SCOPED_TRACE(path);
        // Stops before the lookups below, where operator[] would add a null pointer for an unknown
        // path and the test would follow it.
        ASSERT_TRUE(expected.contains(path));
        EXPECT_EQ(ReadEntry(*entry), *expected[path]);
        // Comparing with FALSE turns the engine's flag into a bool, so any nonzero value counts as
        // small.
        EXPECT_EQ(entry->GetStream()->IsSmall() != FALSE,
                  expected[path]->size() < CCompoundHeader::kMiniStreamCutoff);
    }
    EXPECT_EQ(CAllocationChecker(loaded.file).GetCode(), kChainFine);
}

TEST(CompoundInteropLargeTest, OtherReadersFollowTheDifat)
{
    ASSERT_TRUE(HasOlefile()) << "python3-olefile is not installed (scripts/deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kGsf))
        << "gsf (libgsf-bin) is not installed (scripts/deps installs it)";
    CScratchFolder folder;
    const std::string path = folder.File("large.cfs");
    // More than 109 FAT sectors map: the FAT needs a DIFAT sector.
    const std::vector<std::uint8_t> bytes = PatternBytes(110 * 128 * 512 + 1000, 9);
    {
        // The block closes and destroys the file before the other programs open it.
        CCompoundFile file;
        ASSERT_TRUE(file.Open(path, kStreamRead | kStreamWrite | kStreamDenyWrite));
        ASSERT_TRUE(file.Init());
        ASSERT_NE(AddStream(file, *file.GetRootEntry(), "Large", bytes), nullptr);
        ASSERT_NE(AddStream(file, *file.GetRootEntry(), "Small", PatternBytes(100)), nullptr);
        ASSERT_TRUE(CommitAll(file));
        EXPECT_GE(file.GetHeader().GetDifatSectorCount(), 1u);
        file.Close();
    }
    {
        const std::string script =
            std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/make_compound_listing.py";
        const std::string listing = RunShell(std::string(kPython) + " " + Quote(script) + " " +
                                             Quote(folder.GetPath()) + " 2>&1");
        EXPECT_NE(listing.find("large.cfs\tLarge\t" + std::to_string(bytes.size()) + "\t" +
                               CrcText(bytes)),
                  std::string::npos)
            << listing;
        EXPECT_NE(listing.find("large.cfs\tSmall\t100\t" + CrcText(PatternBytes(100))),
                  std::string::npos);
    }
    {
        const std::string cat = RunShell(std::string(kGsf) + " cat " + Quote(path) + " Large");
        // A plain truth test, since EXPECT_EQ would print both strings of about 7 MB on a
        // mismatch.
        EXPECT_TRUE(cat == std::string(bytes.begin(), bytes.end()));
    }
}

TEST(CompoundInteropDeepTest, StoragesNestedThreeHundredDeepReadEverywhere)
{
    ASSERT_TRUE(HasOlefile()) << "python3-olefile is not installed (scripts/deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kGsf))
        << "gsf (libgsf-bin) is not installed (scripts/deps installs it)";
    constexpr int kDepth = 300;
    CScratchFolder folder;
    const std::string path = folder.File("deep.cfs");
    const std::vector<std::uint8_t> leaf = PatternBytes(700, 3);
    std::string inner;
    {
        CCompoundFile file;
        ASSERT_TRUE(file.Open(path, kStreamRead | kStreamWrite | kStreamDenyWrite));
        ASSERT_TRUE(file.Init());
        CDirEntry* at = file.GetRootEntry();
        for (int i = 0; i < kDepth; ++i) {
            at = file.GetDirectory()->Create(*at, "S" + std::to_string(i), kDirEntryStorage);
            ASSERT_NE(at, nullptr) << i;
            // Builds the leaf's full path along the way, S0/S1/ and so on up to S299/, to be
            // compared with what each reader reports.
            inner += "S" + std::to_string(i) + "/";
        }
        ASSERT_NE(AddStream(file, *at, "Leaf", leaf), nullptr);
        ASSERT_TRUE(CommitAll(file));
        file.Close();
    }
    inner += "Leaf";

    // Our reader, down to the leaf, and a stream made at that depth.
    {
        CCompoundFile file;
        ASSERT_TRUE(file.Open(path, kStreamRead | kStreamWrite | kStreamDenyWrite));
        ASSERT_TRUE(file.Load());
        std::vector<std::pair<std::string, CDirEntry*>> streams;
        ListStreams(*file.GetRootEntry(), "", streams);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].first, inner);
        EXPECT_EQ(ReadEntry(*streams[0].second), leaf);
        // The storage at the bottom is reached through the leaf's parent, which also checks that
        // parent links hold at this depth after loading.
        CDirEntry* deepest = streams[0].second->GetParent();
        EXPECT_NE(AddStream(file, *deepest, "Added", PatternBytes(10)), nullptr);
        // The new stream is checked only through the result and the file's error state; the
        // listings below look for Leaf alone.
        EXPECT_EQ(file.GetError(), kStreamNoError);
        file.Close();
    }

    const std::string script =
        std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/make_compound_listing.py";
    const std::string listing = RunShell(std::string(kPython) + " " + Quote(script) + " " +
                                         Quote(folder.GetPath()) + " 2>&1");
    // One line has to hold the whole path, the size and the checksum, so a reader that cuts the
    // path or stops at a depth limit fails here.
    EXPECT_NE(listing.find("deep.cfs\t" + inner + "\t700\t" + CrcText(leaf) + "\n"),
              std::string::npos)
        << listing;

    const std::string gsfListing = RunShell(std::string(kGsf) + " list " + Quote(path) + " 2>&1");
    EXPECT_NE(gsfListing.find("700 " + inner + "\n"), std::string::npos) << gsfListing;
    const std::string cat =
        RunShell(std::string(kGsf) + " cat " + Quote(path) + " " + Quote(inner));
    EXPECT_TRUE(cat == std::string(leaf.begin(), leaf.end()));
}
