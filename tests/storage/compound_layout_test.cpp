// The bytes the engine writes for a set of write patterns are fixed: the size and CRC of each
// file are recorded, so that a change to how sectors are found, cached, read or written that
// moved a single byte of a file shows here. Each pattern runs on a memory stream and on a file
// on disk, which must come out alike, and every stream reads back whole in pieces of several
// sizes.

#include "compound_test_support.h"
#include "storage/compound/allocation_checker.h"
#include "storage/stream/crc32.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

/// What a pattern leaves behind: every stream's contents by path.
using StreamContents = std::map<std::string, std::vector<std::uint8_t>>;

/// Writes the bytes into the entry in pieces of the given size, from its current position.
bool WriteInPieces(CDirEntry& entry, const std::vector<std::uint8_t>& bytes, std::size_t piece)
{
    for (std::size_t done = 0; done < bytes.size(); done += piece) {
        const auto count = static_cast<std::uint32_t>(std::min(piece, bytes.size() - done));
        if (entry.Write(bytes.data() + done, count) != count)
            return false;
    }
    return true;
}

CDirEntry* OpenNewStream(CCompoundFile& file, CDirEntry& parent, const std::string& name)
{
    CDirEntry* entry = file.GetDirectory()->Create(parent, name, kDirEntryStream);
    if (entry != nullptr) {
        entry->OpenStream(FALSE);
        entry->Seek(0);
    }
    return entry;
}

/// A write pattern: fills an initialised file, commits it, and tells what its streams hold.
struct CWritePattern {
    const char* name;
    std::uint32_t size;
    std::uint32_t crc;
    std::function<bool(CCompoundFile&, StreamContents&)> write;
};

bool ManySmallStreams(CCompoundFile& file, StreamContents& contents)
{
    // Sizes on both sides of the mini-stream cutoff and of sector and mini-sector ends.
    const std::uint32_t sizes[] = {0,    1,    63,   64,   65,   511,  512,  513,  1000,
                                   4095, 4096, 4097, 5000, 8191, 8192, 8193, 20000};
    int seed = 0;
    for (const std::uint32_t size : sizes) {
        const std::string name = "S" + std::to_string(size);
        CDirEntry* entry = OpenNewStream(file, *file.GetRootEntry(), name);
        const auto bytes = PatternBytes(size, static_cast<std::uint8_t>(++seed));
        if (entry == nullptr || !WriteInPieces(*entry, bytes, 4096))
            return false;
        contents[name] = bytes;
    }
    return CommitAll(file);
}

bool InterleavedGrowth(CCompoundFile& file, StreamContents& contents)
{
    // Four streams growing in turns by pieces of odd sizes: their chains interleave.
    const std::size_t pieces[] = {100, 1000, 513, 4097};
    std::vector<CDirEntry*> entries;
    std::vector<std::vector<std::uint8_t>> data;
    for (int i = 0; i < 4; ++i) {
        entries.push_back(OpenNewStream(file, *file.GetRootEntry(), "Grow" + std::to_string(i)));
        if (entries.back() == nullptr)
            return false;
        data.push_back(PatternBytes(60000 + 777 * static_cast<std::size_t>(i),
                                    static_cast<std::uint8_t>(40 + i)));
    }
    std::vector<std::size_t> done(4, 0);
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t count = std::min(pieces[i], data[i].size() - done[i]);
            if (count == 0)
                continue;
            if (entries[i]->Write(data[i].data() + done[i], static_cast<std::uint32_t>(count)) !=
                count)
                return false;
            done[i] += count;
            more = true;
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        contents["Grow" + std::to_string(i)] = data[i];
    return CommitAll(file);
}

bool BigStreamPastTheHeaderSlots(CCompoundFile& file, StreamContents& contents)
{
    // 8 MiB needs more FAT sectors than the header names: the DIFAT grows too.
    CDirEntry* storage =
        file.GetDirectory()->Create(*file.GetRootEntry(), "Data", kDirEntryStorage);
    if (storage == nullptr)
        return false;
    CDirEntry* entry = OpenNewStream(file, *storage, "Big");
    const auto bytes = PatternBytes(std::size_t{8} << 20, 9);
    if (entry == nullptr || !WriteInPieces(*entry, bytes, 65536))
        return false;
    contents["Data/Big"] = bytes;
    CDirEntry* small = OpenNewStream(file, *storage, "After");
    const auto after = PatternBytes(3000, 10);
    if (small == nullptr || !WriteInPieces(*small, after, 3000))
        return false;
    contents["Data/After"] = after;
    return CommitAll(file);
}

bool RewriteShrinkAndRemove(CCompoundFile& file, StreamContents& contents)
{
    auto first = PatternBytes(30000, 20);
    auto second = PatternBytes(9000, 21);
    CDirEntry* a = OpenNewStream(file, *file.GetRootEntry(), "A");
    CDirEntry* b = OpenNewStream(file, *file.GetRootEntry(), "B");
    CDirEntry* c = OpenNewStream(file, *file.GetRootEntry(), "C");
    if (a == nullptr || b == nullptr || c == nullptr || !WriteInPieces(*a, first, 7000) ||
        !WriteInPieces(*b, second, 9000) || !WriteInPieces(*c, PatternBytes(12000, 22), 512) ||
        !CommitAll(file))
        return false;
    // Overwrite across sector ends, shrink one stream, remove another, then add a new one
    // that takes the freed sectors.
    const auto patch = PatternBytes(2000, 23);
    a->Seek(1000);
    if (!WriteInPieces(*a, patch, 333))
        return false;
    std::copy(patch.begin(), patch.end(), first.begin() + 1000);
    if (!b->SetSize(4500))
        return false;
    second.resize(4500);
    c->Invalidate(TRUE);
    CDirEntry* d = OpenNewStream(file, *file.GetRootEntry(), "D");
    const auto fourth = PatternBytes(15000, 24);
    if (d == nullptr || !WriteInPieces(*d, fourth, 1500))
        return false;
    contents["A"] = first;
    contents["B"] = second;
    contents["D"] = fourth;
    return CommitAll(file);
}

bool GrowAcrossTheMiniCutoff(CCompoundFile& file, StreamContents& contents)
{
    // A stream that starts in mini sectors and moves to big ones as it grows.
    CDirEntry* entry = OpenNewStream(file, *file.GetRootEntry(), "Moving");
    const auto bytes = PatternBytes(12000, 30);
    if (entry == nullptr || !WriteInPieces(*entry, bytes, 700))
        return false;
    contents["Moving"] = bytes;
    CDirEntry* mini = OpenNewStream(file, *file.GetRootEntry(), "Mini");
    const auto small = PatternBytes(2000, 31);
    if (mini == nullptr || !WriteInPieces(*mini, small, 100))
        return false;
    contents["Mini"] = small;
    return CommitAll(file);
}

const CWritePattern kPatterns[] = {
    {"many small streams", 71680, 0x59D98731, ManySmallStreams},
    {"interleaved growth", 257024, 0x7FD97324, InterleavedGrowth},
    {"big stream past the header slots", 8460800, 0xFADF503A, BigStreamPastTheHeaderSlots},
    {"rewrite, shrink and remove", 69120, 0xB2B40AAA, RewriteShrinkAndRemove},
    {"growth across the mini cutoff", 18432, 0xEEC57E3D, GrowAcrossTheMiniCutoff},
};

std::uint32_t CrcOf(const std::vector<std::uint8_t>& bytes)
{
    return Crc32Update(0, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> BytesOnDisk(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every stream of the loaded file read whole in pieces of `piece` bytes.
StreamContents ReadEveryStream(CCompoundFile& file, std::size_t piece)
{
    std::vector<std::pair<std::string, CDirEntry*>> streams;
    ListStreams(*file.GetRootEntry(), "", streams);
    StreamContents contents;
    std::vector<std::uint8_t> buffer(piece);
    for (const auto& [path, entry] : streams) {
        entry->OpenStream(FALSE);
        entry->Seek(0);
        std::vector<std::uint8_t>& bytes = contents[path];
        while (const std::uint32_t got =
                   entry->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())))
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
        entry->Close();
    }
    return contents;
}

} // namespace

TEST(CompoundLayoutTest, WritePatternsGiveTheRecordedBytesInMemoryAndOnDisk)
{
    CScratchFolder folder;
    ASSERT_FALSE(folder.GetPath().empty());
    for (const CWritePattern& pattern : kPatterns) {
        SCOPED_TRACE(pattern.name);
        CMemoryCompoundFile inMemory;
        ASSERT_TRUE(inMemory.file.Init());
        StreamContents contents;
        ASSERT_TRUE(pattern.write(inMemory.file, contents));
        const std::vector<std::uint8_t> bytes = inMemory.GetBytes();
        EXPECT_EQ(bytes.size(), pattern.size);
        EXPECT_EQ(CrcOf(bytes), pattern.crc) << std::hex << CrcOf(bytes);

        const std::string path = folder.File("pattern.cfs");
        {
            CCompoundFile onDisk;
            ASSERT_TRUE(
                onDisk.Open(path, kStreamRead | kStreamWrite | kStreamTruncate | kStreamDenyWrite));
            ASSERT_TRUE(onDisk.Init());
            StreamContents ignored;
            ASSERT_TRUE(pattern.write(onDisk, ignored));
            // Committed, the file is as long as the file it holds, before any close.
            EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
            onDisk.Close();
            EXPECT_EQ(onDisk.GetError(), kStreamNoError);
        }
        EXPECT_TRUE(BytesOnDisk(path) == bytes);

        CCompoundFile loaded;
        ASSERT_TRUE(loaded.Open(path, kStreamRead | kStreamNoCreate | kStreamDenyNone));
        ASSERT_TRUE(loaded.Load());
        EXPECT_EQ(CAllocationChecker(loaded).GetCode(), kChainFine);
        for (const std::size_t piece : {1u, 100u, 511u, 512u, 513u, 4096u, 65536u, 1u << 20}) {
            SCOPED_TRACE(piece);
            if (piece < 4096 && bytes.size() > 1000000)
                continue; // small pieces through 8 MiB say nothing the small files do not
            EXPECT_TRUE(ReadEveryStream(loaded, piece) == contents);
        }
        EXPECT_EQ(loaded.GetError(), kStreamNoError);
    }
}
