// The growing byte block that metafile recordings are written into.

#include "platform/metafile/byte_block.h"

#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<BYTE> Copy(const CByteBlock& block)
{
    return {block.data(), block.data() + block.size()};
}

TEST(ByteBlockTest, AppendsKeepEveryByteAcrossEachWayOfGrowing)
{
    // Pieces of changing sizes, so that the block grows on the heap, moves into a mapping of
    // its own and grows that mapping several times, with the bytes checked against a vector.
    CByteBlock block;
    std::vector<BYTE> expected;
    std::uint32_t seed = 7;
    std::vector<BYTE> piece;
    while (expected.size() < (std::size_t{3} << 20)) {
        seed = seed * 1664525u + 1013904223u;
        const std::size_t count = (seed >> 8) % (expected.size() < 4096 ? 13 : 70000);
        piece.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            piece[i] = static_cast<BYTE>(seed >> (i % 24));
        if (count == 1)
            block.Append(piece[0]);
        else
            block.Append(piece.data(), piece.size());
        expected.insert(expected.end(), piece.begin(), piece.end());
        ASSERT_EQ(block.size(), expected.size());
    }
    EXPECT_EQ(Copy(block), expected);
    // Writing in place, as a record's size is filled in after its fields.
    block[5] = 0xAB;
    expected[5] = 0xAB;
    EXPECT_EQ(block.Bytes()[5], 0xAB);

    CByteBlock moved(std::move(block));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(Copy(moved), expected);
    CByteBlock assigned;
    assigned.Append(BYTE{1});
    assigned = std::move(moved);
    EXPECT_EQ(Copy(assigned), expected);
    // Empty again, the block keeps working.
    moved.Append(BYTE{9});
    EXPECT_EQ(Copy(moved), std::vector<BYTE>{9});
}

TEST(ByteBlockTest, ResizeZeroesWhatItAddsAndClearKeepsNothing)
{
    struct Case {
        std::size_t filled; // bytes of 0xFF before the resize
        std::size_t size;
    };
    const Case cases[] = {{0, 0}, {0, 88}, {10, 4}, {100, 300000}, {300000, 1 << 21}};
    for (const Case& c : cases) {
        CByteBlock block;
        for (std::size_t i = 0; i < c.filled; ++i)
            block.Append(BYTE{0xFF});
        block.Resize(c.size);
        ASSERT_EQ(block.size(), c.size);
        for (std::size_t i = 0; i < c.size; ++i) {
            ASSERT_EQ(block[i], i < c.filled ? 0xFF : 0) << c.filled << " " << c.size << " " << i;
        }
        block.Clear();
        EXPECT_TRUE(block.empty());
        block.Append(BYTE{3});
        EXPECT_EQ(Copy(block), std::vector<BYTE>{3});
    }
}

TEST(ByteBlockTest, ALargeRecordingKeepsEveryPolylineItWasGiven)
{
    // Enough polylines for megabytes of records: each comes back with its own points.
    constexpr int kLines = 40000;
    auto pointsOf = [](int i) {
        std::vector<POINT> points;
        for (int k = 0; k < 2 + i % 7; ++k)
            points.push_back({(i * 37 + k * 11) % 30000, (i * 13 + k * 101) % 30000});
        return points;
    };
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    for (int i = 0; i < kLines; ++i) {
        const std::vector<POINT> points = pointsOf(i);
        dc->Polyline(points.data(), static_cast<int>(points.size()));
    }
    const HENHMETAFILE metafile = CloseEnhMetaFile(std::move(dc));
    ASSERT_NE(metafile, 0u);
    const std::span<const BYTE> bytes = GetEnhMetaFileBytes(metafile);
    EXPECT_GT(bytes.size(), std::size_t{1} << 20);
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->nBytes, bytes.size());

    CEmfRecordReader reader(bytes);
    CEmfRecord record;
    int line = 0;
    DWORD records = 0;
    while (reader.Next(record)) {
        ++records;
        if (record.type != EMR_POLYLINE16)
            continue;
        const std::vector<POINT> expected = pointsOf(line);
        const DWORD count = ReadDword(record.bytes, 24);
        ASSERT_EQ(count, expected.size()) << line;
        for (DWORD k = 0; k < count; ++k) {
            const POINT p{ReadShort(record.bytes, 28 + k * 4), ReadShort(record.bytes, 30 + k * 4)};
            ASSERT_EQ(p.x, expected[k].x) << line;
            ASSERT_EQ(p.y, expected[k].y) << line;
        }
        ++line;
    }
    EXPECT_EQ(reader.GetError(), "");
    EXPECT_EQ(line, kLines);
    EXPECT_EQ(records, header->nRecords);
    DeleteEnhMetaFile(metafile);
}

/// Records `lines` polylines of a few points each, some in the 16-bit and some in the 32-bit
/// records, and a text.
void RecordLines(CMetaFileDC& dc, int lines)
{
    for (int i = 0; i < lines; ++i) {
        std::vector<POINT> points;
        for (int k = 0; k < 2 + i % 5; ++k)
            points.push_back({(i * 37 + k * 11) % 30000, (i % 3 == 0 ? 70000 : 0) + k * 7});
        dc.Polyline(points.data(), static_cast<int>(points.size()));
    }
    dc.TextOut(10, 20, "end");
}

std::vector<BYTE> ReadWhole(std::FILE* file)
{
    std::vector<BYTE> bytes;
    std::fseek(file, 0, SEEK_SET);
    BYTE buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

TEST(ByteBlockTest, AStreamedRecordingWritesTheBytesOfTheSameRecordingKeptWhole)
{
    // Nothing drawn, less than one block, and many blocks.
    for (const int lines : {0, 3, 30000}) {
        const RECT frame{0, 0, 5000, 3000};
        std::unique_ptr<CMetaFileDC> kept =
            CreateEnhMetaFile(nullptr, nullptr, &frame, "App\0Picture\0");
        RecordLines(*kept, lines);
        const HENHMETAFILE metafile = CloseEnhMetaFile(std::move(kept));
        ASSERT_NE(metafile, 0u) << lines;
        const std::span<const BYTE> whole = GetEnhMetaFileBytes(metafile);

        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::unique_ptr<CMetaFileDC> streamed =
            CreateEnhMetaFile(nullptr, nullptr, &frame, "App\0Picture\0");
        ASSERT_TRUE(streamed->StreamTo(file)) << lines;
        EXPECT_FALSE(streamed->StreamTo(file)) << lines;
        RecordLines(*streamed, lines);
        const std::optional<CByteBlock> header = streamed->CloseStreamed();
        ASSERT_TRUE(header.has_value()) << lines;
        std::vector<BYTE> bytes = ReadWhole(file);
        std::fclose(file);
        ASSERT_EQ(bytes.size(), whole.size()) << lines;
        ASSERT_LE(header->size(), bytes.size()) << lines;
        // The room for the header is left zero; the header answered goes there.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + header->size(),
                                [](BYTE b) { return b == 0; }))
            << lines;
        std::copy(header->data(), header->data() + header->size(), bytes.begin());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole.begin())) << lines;
        // The device context records again, kept whole.
        ASSERT_TRUE(streamed->CreateEnhanced(nullptr, nullptr, &frame, nullptr));
        RecordLines(*streamed, 2);
        const HENHMETAFILE again = streamed->CloseEnhanced();
        EXPECT_NE(again, 0u) << lines;
        DeleteEnhMetaFile(again);
        DeleteEnhMetaFile(metafile);
    }
}

TEST(ByteBlockTest, AStreamedRecordingReportsAFailedWriteAndGivesNoMetafile)
{
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    dc->MoveTo(0, 0);
    dc->LineTo(5, 5);
    std::FILE* spare = std::tmpfile();
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(dc->StreamTo(spare)); // records were made already
    // A recording kept whole is not ended as a streamed one.
    EXPECT_FALSE(dc->CloseStreamed().has_value());
    const HENHMETAFILE kept = dc->CloseEnhanced();
    EXPECT_NE(kept, 0u);
    DeleteEnhMetaFile(kept);
    std::fclose(spare);

    // A device that refuses every write: small and large recordings alike report it.
    for (const int lines : {3, 30000}) {
        std::FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        ASSERT_TRUE(dc->CreateEnhanced(nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(dc->StreamTo(full));
        RecordLines(*dc, lines);
        EXPECT_FALSE(dc->CloseStreamed().has_value()) << lines;
        std::fclose(full);
    }
    // Closed as a kept metafile, a streamed recording gives none.
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(dc->CreateEnhanced(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(dc->StreamTo(file));
    RecordLines(*dc, 3);
    EXPECT_EQ(dc->CloseEnhanced(), 0u);
    std::fclose(file);
}

} // namespace
