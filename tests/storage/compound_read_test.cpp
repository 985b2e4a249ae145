// Reading streams whose chains are broken by the table's own sectors: the sectors of a run, the
// table sector behind it and the sectors after it come in one read, and every piece size, start
// and layout reads the bytes that were written.

#include "compound_test_support.h"
#include "storage/stream/file_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// A memory stream that counts the reads its medium is asked for.
class CCountingMemoryStream : public CMemoryStream {
public:
    CCountingMemoryStream() : CMemoryStream(0, 4096) {}

    int reads = 0;

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override
    {
        if (!m_InPieces)
            ++reads;
        return CMemoryStream::DoRead(buffer, count);
    }
    std::uint32_t DoReadPieces(const ReadPiece* pieces, std::size_t count) override
    {
        ++reads;
        m_InPieces = true;
        const std::uint32_t got = CMemoryStream::DoReadPieces(pieces, count);
        m_InPieces = false;
        return got;
    }

private:
    bool m_InPieces = false;
};

struct StreamContent {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

/// A file of streams laid out as a growing file lays them: "Long" written in pieces of 64 KiB,
/// so that the table's sectors sit inside its chain every 128 sectors; "Left" and "Right"
/// written in turns of 4.5 KiB, so that their chains skip each other's sectors and the
/// table's; "Short" of a few sectors after them; "Whole" written at once.
std::vector<std::uint8_t> MakeFile(std::vector<StreamContent>& contents)
{
    contents = {{"Long", PatternBytes(700 * 512 + 100, 1)},
                {"Left", PatternBytes(90 * 1024, 2)},
                {"Right", PatternBytes(90 * 1024 + 7, 3)},
                {"Short", PatternBytes(3 * 512, 4)},
                {"Whole", PatternBytes(300 * 512 + 3, 5)}};
    CMemoryCompoundFile made;
    EXPECT_TRUE(made.file.Init());
    CDirEntry& root = made.GetRoot();
    // Written in pieces, as a program saves: each growth that fills the table takes a new
    // table sector where the stream's sectors go.
    CDirEntry* long_ = AddStream(made.file, root, "Long", {});
    EXPECT_NE(long_, nullptr);
    for (std::size_t at = 0; long_ && at < contents[0].bytes.size(); at += 65536) {
        const auto piece =
            static_cast<std::uint32_t>(std::min<std::size_t>(65536, contents[0].bytes.size() - at));
        EXPECT_EQ(long_->Write(contents[0].bytes.data() + at, piece), piece);
    }
    CDirEntry* left = AddStream(made.file, root, "Left", {});
    CDirEntry* right = AddStream(made.file, root, "Right", {});
    EXPECT_TRUE(left && right);
    constexpr std::size_t kTurn = 4608;
    for (std::size_t at = 0; at < contents[2].bytes.size(); at += kTurn) {
        for (auto [entry, bytes] :
             {std::pair{left, &contents[1].bytes}, std::pair{right, &contents[2].bytes}}) {
            if (at >= bytes->size())
                continue;
            const auto piece = static_cast<std::uint32_t>(std::min(kTurn, bytes->size() - at));
            EXPECT_EQ(entry->Write(bytes->data() + at, piece), piece);
        }
    }
    EXPECT_NE(AddStream(made.file, root, "Short", contents[3].bytes), nullptr);
    // Sized at once: its table sectors come in one block before its sectors.
    EXPECT_NE(AddStream(made.file, root, "Whole", contents[4].bytes), nullptr);
    EXPECT_TRUE(CommitAll(made.file));
    return made.GetBytes();
}

/// The stream read from `start` to its end in pieces of `piece` bytes.
std::vector<std::uint8_t> ReadInPieces(CDirEntry& entry, std::uint32_t start, std::uint32_t piece)
{
    entry.OpenStream(FALSE);
    entry.Seek(start);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> buffer(piece);
    while (const std::uint32_t got = entry.Read(buffer.data(), piece))
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    return bytes;
}

TEST(CompoundReadTest, EveryPieceSizeAndStartReadsTheWrittenBytesFromAFile)
{
    std::vector<StreamContent> contents;
    const std::vector<std::uint8_t> bytes = MakeFile(contents);
    CScratchFolder folder;
    const std::string path = folder.File("streams.cfs");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    const std::uint32_t pieces[] = {512, 1536, 4096, 65536, 65536 + 512, 100000, 400000};
    const std::uint32_t starts[] = {0, 512, 700, 63 * 512, 130 * 512};
    for (const StreamContent& content : contents) {
        for (const std::uint32_t piece : pieces) {
            for (const std::uint32_t start : starts) {
                if (start > content.bytes.size())
                    continue;
                SCOPED_TRACE(content.name + " piece " + std::to_string(piece) + " from " +
                             std::to_string(start));
                // A fresh open each time: nothing of an earlier read is cached.
                CCompoundFile file;
                ASSERT_TRUE(file.Open(path, kStreamRead | kStreamNoCreate | kStreamDenyNone));
                ASSERT_TRUE(file.Load());
                CDirEntry* entry = file.GetDirectory()->Find(*file.GetRootEntry(), content.name);
                ASSERT_NE(entry, nullptr);
                const std::vector<std::uint8_t> expected(content.bytes.begin() + start,
                                                         content.bytes.end());
                EXPECT_EQ(ReadInPieces(*entry, start, piece), expected);
                EXPECT_EQ(file.GetError(), kStreamNoError);
            }
        }
    }
}

TEST(CompoundReadTest, AChainBrokenByTableSectorsIsReadInOneReadPerPiece)
{
    std::vector<StreamContent> contents;
    const std::vector<std::uint8_t> bytes = MakeFile(contents);
    CCountingMemoryStream memory;
    memory.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    memory.Seek(0);
    CCompoundFile file;
    file.SetStream(&memory);
    ASSERT_TRUE(file.Load());
    CDirEntry* entry = file.GetDirectory()->Find(*file.GetRootEntry(), "Long");
    ASSERT_NE(entry, nullptr);
    entry->OpenStream(FALSE);
    entry->Seek(0);
    memory.reads = 0;
    // 700 sectors in pieces of 128: the table sectors at every 128th sector break four of the
    // six pieces, which read them along with the data.
    std::vector<std::uint8_t> read(contents[0].bytes.size());
    std::uint32_t done = 0;
    int pieces = 0;
    while (done < read.size()) {
        const auto piece =
            static_cast<std::uint32_t>(std::min<std::size_t>(65536, read.size() - done));
        ASSERT_EQ(entry->Read(read.data() + done, piece), piece);
        done += piece;
        ++pieces;
    }
    EXPECT_EQ(read, contents[0].bytes);
    EXPECT_EQ(file.GetError(), kStreamNoError);
    // One read per piece, the last sector's part and the first table page's read besides.
    EXPECT_LE(memory.reads, pieces + 2);
}

TEST(CompoundReadTest, AChainBrokenBeforeATableSectorDeliversTheRunBeforeTheBreak)
{
    std::vector<StreamContent> contents;
    std::vector<std::uint8_t> bytes = MakeFile(contents);
    // "Long" starts at sector 2; its first run ends at sector 127, which links past the table
    // sector 128 to 129. That link now leaves the table.
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          bytes[at + 3] << 24);
    };
    const std::size_t link = (std::size_t{le32(0x4C)} + 1) * 512 + 127 * 4;
    ASSERT_EQ(le32(link), 129u);
    for (int i = 0; i < 4; ++i)
        bytes[link + i] = static_cast<std::uint8_t>(0x7FFFFFF0u >> (8 * i));
    CLoadedCompoundFile loaded(bytes);
    ASSERT_TRUE(loaded.loaded);
    CDirEntry* entry = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(), "Long");
    ASSERT_NE(entry, nullptr);
    entry->OpenStream(FALSE);
    entry->Seek(0);
    std::vector<std::uint8_t> read(contents[0].bytes.size());
    const std::uint32_t got = entry->Read(read.data(), static_cast<std::uint32_t>(read.size()));
    EXPECT_EQ(got, 126u * 512);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + got, contents[0].bytes.begin()));
    EXPECT_EQ(loaded.file.GetError(), kStreamWrongFormat);
}

TEST(CompoundReadTest, AScatteredReadOfAFileIsOneReadOfItsTotal)
{
    CScratchFolder folder;
    const std::string path = folder.File("bytes");
    const std::vector<std::uint8_t> bytes = PatternBytes(5000, 9);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    struct Case {
        std::uint32_t before; // bytes read with Read first, filling the buffer
        std::uint32_t start;
        std::vector<std::uint32_t> sizes;
    };
    const Case cases[] = {
        {0, 100, {1000, 512, 3000}}, // inside the file
        {10, 10, {2000, 10}},        // after a small read that the buffer holds
        {0, 4000, {600, 600}},       // across the end: the second piece half filled
        {0, 4999, {700, 700}},       // the last byte only
        {0, 0, {300, 200}},          // no more than the buffer: through Read
        {0, 0, {0, 3000, 0, 2000}},  // empty pieces
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + ", " + std::to_string(c.sizes.size()) +
                     " pieces of " + std::to_string(c.sizes[0]) + "..");
        CFileStream scattered(path, kStreamRead);
        CFileStream plain(path, kStreamRead);
        std::vector<std::uint8_t> first(c.before);
        if (c.before > 0) {
            scattered.Read(first.data(), c.before);
            plain.Read(first.data(), c.before);
        }
        scattered.Seek(c.start);
        plain.Seek(c.start);
        std::uint32_t total = 0;
        for (const std::uint32_t size : c.sizes)
            total += size;
        std::vector<std::uint8_t> got(total, 0xEE);
        std::vector<CStream::ReadPiece> pieces;
        std::uint32_t at = 0;
        for (const std::uint32_t size : c.sizes) {
            pieces.push_back({got.data() + at, size});
            at += size;
        }
        std::vector<std::uint8_t> expected(total, 0xEE);
        const std::uint32_t delivered = scattered.ReadPieces(pieces.data(), pieces.size());
        EXPECT_EQ(delivered, plain.Read(expected.data(), total));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(scattered.Tell(), plain.Tell());
        EXPECT_EQ(scattered.IsEof(), plain.IsEof());
        EXPECT_EQ(scattered.GetError(), plain.GetError());
        // Reading on goes on from the same place.
        std::uint8_t next[8] = {};
        std::uint8_t plainNext[8] = {};
        EXPECT_EQ(scattered.Read(next, 8), plain.Read(plainNext, 8));
        EXPECT_TRUE(std::equal(next, next + 8, plainNext));
    }
}

} // namespace
