/*
 * Tests the low layers of a compound file: the 512-byte header, the page cache over a stream, the
 * FAT table and the streams that follow sector chains. The header tests and the cache tests build
 * their objects directly on memory streams. The table and chain tests start from an initialised
 * file in memory, shape its FAT through SetSize or SetEntry, and then check links, counts and
 * header fields. A file and the sector streams on it work on the same FAT, so an entry set through
 * one table is seen through another. The tests of bulk counting compare it with a loop that takes
 * one link or page at a time.
 */
#include "compound_test_support.h"
#include "storage/compound/fat_stream.h"
#include "storage/compound/little_endian.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

/// A memory stream whose reads give the first byte inverted: a medium that does not keep what
/// was written.
class CForgetfulStream : public CMemoryStream {
public:
    // No buffering, so that a read goes to DoRead instead of being answered from a buffer that the
    // inversion has not touched.
    CForgetfulStream() : CMemoryStream(0, 4096) { SetBufferSize(0); }

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override
    {
        const std::uint32_t got = CMemoryStream::DoRead(buffer, count);
        // An empty read leaves the buffer alone. XOR with 0xFF changes every bit, so the byte
        // always differs from the stored one: 0x11 comes back as 0xEE.
        if (got > 0 && m_Forget)
            static_cast<std::uint8_t*>(buffer)[0] ^= 0xFF;
        return got;
    }

public:
    // Off at first, so that a test can limit the fault to a single operation.
    bool m_Forget = false;
};

/// A new file whose FAT entries are all in use except the runs given ({first, length}); the
/// entries keep their own FAT sector (-3) and the directory (-2) as they are.
struct CFatWithRuns : CMemoryCompoundFile {
    explicit CFatWithRuns(std::initializer_list<std::pair<SectorId, std::uint32_t>> runs)
    {
        // Init must come before the table is used. The base constructor has already attached the
        // memory stream.
        file.Init();
        CFatTable& table = GetDirectory().GetTable();
        // One FAT sector of 512 bytes holds 128 entries of four bytes. Sectors 0 and 1 are the FAT
        // sector and the directory, so the loop starts at 2. An end-of-chain entry counts as in
        // use without leading to another sector.
        for (SectorId s = 2; s < 128; ++s)
            table.SetEntry(s, kEndOfChain);
        // Freed last, over the entries just filled: the run {20, 5} frees sectors 20 to 24 and
        // leaves 25 in use.
        for (const auto& [first, length] : runs) {
            for (std::uint32_t i = 0; i < length; ++i)
                table.SetEntry(first + static_cast<SectorId>(i), kFreeSector);
        }
    }
};

} // namespace

TEST(CompoundHeaderTest, NewHeaderReadsBackWithZeroReservedBytes)
{
    CMemoryStream memory(0, 1024);
    CPageCache cache;
    cache.SetStream(&memory);
    CCompoundHeader header;
    header.Init();
    ASSERT_TRUE(header.Store(cache));
    const auto* bytes = static_cast<const std::uint8_t*>(memory.GetData());
    ASSERT_EQ(memory.GetEndOfData(), 512u);
    for (int i = 34; i < 44; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    CCompoundHeader loaded;
    ASSERT_TRUE(loaded.Load(memory));
    EXPECT_TRUE(loaded.Check());
    EXPECT_EQ(loaded.GetImage(), header.GetImage());
    EXPECT_EQ(loaded.GetFirstDirSector(), kEndOfChain);
    EXPECT_EQ(loaded.GetFatSector(0), kFreeSector);
    // The header has slots 0 to 108 for FAT sectors. An unused slot reads as free, while an index
    // on either side of the slots reads as end of chain, so the two results must not be taken for
    // each other.
    EXPECT_EQ(loaded.GetFatSector(109), kEndOfChain);
    EXPECT_EQ(loaded.GetFatSector(-1), kEndOfChain);

    // Unchanged: nothing is written.
    std::free(memory.SetBuffer(0, 1024)); // the old block is ours to free
    // The stream now has an empty buffer, so a write would move its end of data from 0 to 512.
    // Store still reports success when it has nothing to do.
    EXPECT_TRUE(header.Store(cache));
    EXPECT_EQ(memory.GetEndOfData(), 0u);
}

TEST(CompoundHeaderTest, RefusesHeadersTheEngineCannotRead)
{
    struct HeaderCase {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Each case overwrites one field of a good header. The numbers are little-endian: {0, 8, 0, 0}
    // is 0x0800, or 2048. The shifts are powers of two, so a mini sector shift of 10 means 1024
    // bytes, more than the 512 of a sector.
    const HeaderCase cases[] = {
        {"signature", 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE2}},
        {"major version 4", 26, {4, 0}},
        {"sector shift 6", 30, {6, 0}},
        {"sector shift 16", 30, {16, 0}},
        {"sector shift 0xFFFF", 30, {0xFF, 0xFF}},
        {"mini sector larger than a sector", 32, {10, 0}},
        {"cutoff 2048", 56, {0, 8, 0, 0}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCompoundHeader header;
        // A fresh header for each case, so that the only bad field is the one under test.
        header.Init();
        std::array<std::uint8_t, 512> image = header.GetImage();
        std::copy(c.bytes.begin(), c.bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(c.offset));
        CMemoryStream memory(image.data(), 512, kStreamRead);
        // Load only has to get the 512 bytes. Judging them is left to Check, so a TRUE from Load
        // does not mean that the header can be used.
        ASSERT_TRUE(header.Load(memory));
        EXPECT_FALSE(header.Check());
        EXPECT_FALSE(CCompoundFile::IsCompoundStream(memory));
    }
}

TEST(PageCacheTest, CountsWholePagesAfterTheHeader)
{
    // The header takes the first 512 bytes and a partial last page is not counted: 2148 bytes
    // leave 1636 after the header, which is 3 pages and 100 bytes. A stream shorter than the
    // header must give 0, not an unsigned wrap.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {511, 0}, {512, 0}, {512 + 511, 0}, {512 + 3 * 512 + 100, 3}};
    for (const auto& [size, pages] : cases) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        CMemoryStream memory(bytes.data(), size, kStreamRead);
        CPageCache cache;
        cache.SetStream(&memory);
        cache.SetPageSize(512);
        EXPECT_EQ(cache.GetPageCount(), pages);
    }
}

TEST(PageCacheTest, PagePastTheEndReadsAsZeros)
{
    std::vector<std::uint8_t> bytes(1024 + 100, 0xAB);
    CMemoryStream memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStreamRead);
    CPageCache cache;
    cache.SetStream(&memory);
    cache.SetPageSize(512);
    // Page n starts at byte 512 * (n + 1), so page 1 starts at 1024 and only its first 100 bytes
    // exist. The rest must be zeros, not leftovers in the page memory.
    const CCachePage* partial = cache.GetPage(1, TRUE);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->GetData()[99], 0xAB);
    EXPECT_EQ(partial->GetData()[100], 0);
    // Page 7 would start at byte 4096, far past the end. It is still handed out, filled with
    // zeros, and the cache records no error.
    const CCachePage* beyond = cache.GetPage(7, TRUE);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(std::count(beyond->GetData(), beyond->GetData() + 512, 0), 512);
    EXPECT_EQ(cache.GetError(), kStreamNoError);
}

TEST(PageCacheTest, ReadBackThatDiffersFailsTheNextOperation)
{
    CForgetfulStream memory;
    CPageCache cache;
    cache.SetStream(&memory);
    std::vector<std::uint8_t> page(512, 0x11);
    // The fault is on only during WritePages, so it is the cache's own read-back there that sees
    // 0xEE where 0x11 was written.
    memory.m_Forget = true;
    EXPECT_TRUE(cache.WritePages(0, page.data(), 1)); // the write itself reports success
    memory.m_Forget = false;
    // The medium reads correctly again by now, so this failure comes from the difference found
    // earlier. A caller that looks only at the result of the last write would miss it.
    EXPECT_FALSE(cache.ReadPages(0, page.data(), 1));
    EXPECT_EQ(cache.GetError(), kStreamWriteError);
}

TEST(PageCacheTest, CommitWritesDirtyPagesOnly)
{
    CMemoryStream memory(0, 4096);
    CPageCache cache;
    cache.SetStream(&memory);
    ASSERT_TRUE(cache.SetSize(4));
    // The pages are changed out of order, and each gets its own fill byte, so a page written to
    // the wrong place would show: page 2 holds 0x42 and belongs at 512 * 3 = 1536.
    for (SectorId n : {2, 0, 3}) {
        CCachePage* page = cache.CopyPage(n, -1);
        std::memset(page->GetData(), 0x40 + n, 512);
    }
    cache.GetPage(1, FALSE); // read, clean
    ASSERT_TRUE(cache.Commit());
    const auto* bytes = static_cast<const std::uint8_t*>(memory.GetData());
    EXPECT_EQ(bytes[512], 0x40);
    EXPECT_EQ(bytes[1024], 0);
    EXPECT_EQ(bytes[1536], 0x42);
    EXPECT_EQ(bytes[2048], 0x43);
    // Commit clears the dirty mark but keeps the page in the cache, as Find still returns it.
    EXPECT_FALSE(cache.Find(2)->IsDirty());
}

// FindFree takes the wanted length in count and puts the length found there. It can give less than
// was asked: with runs of 2, 5 and 4, a request for 3 gets the 2 sectors at 10. The caller must
// therefore use the returned count, not its request.
TEST(FatTableTest, FindFreeChoosesAmongFreeRuns)
{
    struct FindCase {
        const char* what;
        std::initializer_list<std::pair<SectorId, std::uint32_t>> runs;
        // Given to SetLimit before the search. For the same runs of 5 and 7 and a request for 2, a
        // limit of 128 gives two sectors at 10, but a limit of 0 gives one sector at 20.
        std::uint32_t limit;
        std::uint32_t request;
        SectorId first;
        std::uint32_t count;
    };
    const FindCase cases[] = {
        {"runs 2, 5, 4 for 3: the shorter run", {{10, 2}, {20, 5}, {30, 4}}, 128, 3, 10, 2},
        {"runs 5, 7 for 2: the start of the 5", {{10, 5}, {20, 7}}, 128, 2, 10, 2},
        {"limit 0 stops at the next run", {{10, 5}, {20, 7}}, 0, 2, 20, 1},
        {"exact fit", {{10, 3}, {20, 3}}, 128, 3, 10, 3},
        {"nothing free", {}, 128, 1, kEndOfChain, 1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFatWithRuns fat(c.runs);
        CSectorStream stream(fat.file, kEndOfChain, 0);
        stream.GetTable().SetLimit(c.limit);
        std::uint32_t count = c.request;
        // With nothing free the result is kEndOfChain and count stays 1, so count alone does not
        // show that the search failed.
        EXPECT_EQ(stream.GetTable().FindFree(count), c.first);
        EXPECT_EQ(count, c.count);
    }
}

// With all 128 entries in use, even one data sector needs a larger table. The new FAT sector takes
// number 128, which is the first entry of the part it adds, so it must mark itself there before
// the data can go to 129.
TEST(FatTableTest, FullFatGrowsByASectorThatMarksItself)
{
    CFatWithRuns fat({});
    CSectorStream stream(fat.file, kEndOfChain, 0);
    ASSERT_TRUE(stream.SetSize(512));
    CFatTable& table = stream.GetTable();
    EXPECT_EQ(fat.file.GetHeader().GetFatSectorCount(), 2u);
    EXPECT_EQ(fat.file.GetHeader().GetFatSector(1), 128);
    EXPECT_EQ(table.GetNext(128), kFatSectorMark);
    EXPECT_EQ(stream.GetFirstSector(), 129);
    EXPECT_EQ(table.GetNext(129), kEndOfChain);
    // Sectors 0 to 129 exist now, so the file must have at least 130 pages.
    EXPECT_GE(fat.file.GetPageCount(), 130u);
}

TEST(ChainStreamTest, GrowsByAppendingAndShrinksByFreeing)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    CSectorStream stream(target.file, kEndOfChain, 0);
    CSectorStream other(target.file, kEndOfChain, 0);
    ASSERT_TRUE(stream.SetSize(1024));
    ASSERT_TRUE(other.SetSize(512)); // so that the next run is not contiguous
    const SectorId first = stream.GetFirstSector();
    CFatTable& table = stream.GetTable();
    const SectorId second = table.GetNext(first);
    // Two more sectors are needed. The sector after second belongs to the other stream, so the old
    // tail has to link to a sector elsewhere.
    ASSERT_TRUE(stream.SetSize(2048));
    const SectorId third = table.GetNext(second);
    EXPECT_GE(third, 0);
    EXPECT_NE(third, second + 1); // appended after the other stream's sector
    EXPECT_EQ(table.GetNext(table.GetNext(third)), kEndOfChain);

    // At the end of two whole sectors the second stays current, used up.
    ASSERT_TRUE(stream.SetSize(1024));
    EXPECT_EQ(table.GetNext(second), kEndOfChain);
    EXPECT_EQ(table.GetNext(third), kFreeSector);
    // Position 1024 lies on a sector boundary with no third sector behind it. The stream therefore
    // stands at offset 512 of second, not at offset 0 of a next sector.
    EXPECT_TRUE(stream.Seek(1024));
    EXPECT_EQ(stream.GetCurrentSector(), second);
    EXPECT_EQ(stream.GetOffset(), 512u);

    ASSERT_TRUE(stream.SetSize(512));
    EXPECT_EQ(table.GetNext(first), kEndOfChain);
    EXPECT_EQ(table.GetNext(second), kFreeSector);
    // Size 0 also gives back the first sector, so the stream must forget its number, or it would
    // point at a free entry.
    ASSERT_TRUE(stream.SetSize(0));
    EXPECT_EQ(stream.GetFirstSector(), kEndOfChain);
    EXPECT_EQ(table.GetNext(first), kFreeSector);
}

// The header lists 109 FAT sectors. A DIFAT sector has 128 numbers, 127 for FAT sectors and the
// last for the next DIFAT sector. FAT indexes 0 to 108 are thus in the header, 109 to 235 in the
// first DIFAT sector, and 236 starts the second.
TEST(FatStreamTest, DifatSectorsAreMadeAndLinkedAsTheFatGrows)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    CFatStream& fat = *target.file.GetFatStream();
    const CCompoundHeader& header = target.file.GetHeader();
    ASSERT_TRUE(fat.SetSize(100 * 512));
    EXPECT_LT(header.GetFatSectorCount(), 109u);
    EXPECT_EQ(header.GetDifatSectorCount(), 0u);
    EXPECT_EQ(header.GetFirstDifatSector(), kEndOfChain);

    ASSERT_TRUE(fat.SetSize(110 * 512)); // the 110th FAT sector on
    // At least, not exactly: the new FAT and DIFAT sectors need entries of their own, so the table
    // may grow beyond the size asked for.
    EXPECT_GE(header.GetFatSectorCount(), 110u);
    EXPECT_EQ(header.GetDifatSectorCount(), 1u);
    const SectorId firstDifat = header.GetFirstDifatSector();
    ASSERT_GE(firstDifat, 0);
    const SectorId fat109 = fat.GetFatSector(109, FALSE, nullptr);
    ASSERT_GE(fat109, 0);
    EXPECT_EQ(target.file.GetPage(firstDifat, TRUE)->GetInt(0), fat109);
    EXPECT_EQ(fat.GetTable().GetNext(firstDifat), kDifatSectorMark);
    EXPECT_EQ(fat.GetTable().GetNext(fat109), kFatSectorMark);

    ASSERT_TRUE(fat.SetSize(237 * 512)); // the 237th FAT sector makes the second DIFAT sector
    EXPECT_EQ(header.GetDifatSectorCount(), 2u);
    // Slot 127 of the first DIFAT sector is the link, not a FAT sector number.
    const SectorId secondDifat = target.file.GetPage(firstDifat, TRUE)->GetInt(127);
    ASSERT_GE(secondDifat, 0);
    EXPECT_EQ(fat.GetTable().GetNext(secondDifat), kDifatSectorMark);
    EXPECT_EQ(target.file.GetPage(secondDifat, TRUE)->GetInt(0),
              fat.GetFatSector(236, FALSE, nullptr));
    EXPECT_GE(header.GetFatSectorCount(), 237u);
}

TEST(FatTableTest, ContiguousRunsCountAsFollowingEachLinkDoes)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    CSectorStream stream(target.file, kEndOfChain, 0);
    ASSERT_TRUE(stream.SetSize(400 * 512)); // runs over several FAT sectors
    CFatTable& table = stream.GetTable();
    const SectorId first = stream.GetFirstSector();
    // Breaks in the runs: a jump back, a sector linking to itself, a link past the table, an
    // early end and a free entry, one of them on the last entry of a FAT sector.
    ASSERT_TRUE(table.SetEntry(first + 50, first + 20));
    ASSERT_TRUE(table.SetEntry(first + 90, first + 90));
    ASSERT_TRUE(table.SetEntry(first + 150, static_cast<SectorId>(table.GetEntryCount())));
    // Entry 255 is the last of the second FAT sector, since each covers 128 entries.
    ASSERT_TRUE(table.SetEntry(255, kEndOfChain));
    ASSERT_TRUE(table.SetEntry(first + 300, kFreeSector));

    // The slow model. A sector counts as one whatever its own entry says, and the count goes on
    // only while each entry names the very next sector. From 255, which ends its chain, the result
    // is 1 for any limit above 0. IsInTable stops the count at the last entry.
    const auto followed = [&table](SectorId s, std::uint32_t maxCount) {
        if (maxCount == 0)
            return std::uint32_t{0};
        std::uint32_t count = 1;
        while (count < maxCount && table.IsInTable(s + static_cast<SectorId>(count)) &&
               table.GetNext(s + static_cast<SectorId>(count) - 1) ==
                   s + static_cast<SectorId>(count))
            ++count;
        return count;
    };
    const auto entries = static_cast<SectorId>(table.GetEntryCount());
    for (SectorId s = 0; s < entries; ++s) {
        // 128 and 129 lie on both sides of the entries in one FAT sector; 1000 is more than the
        // stream's 400 sectors.
        for (const std::uint32_t maxCount : {0u, 1u, 2u, 7u, 128u, 129u, 1000u}) {
            SCOPED_TRACE(testing::Message() << "sector " << s << ", at most " << maxCount);
            ASSERT_EQ(table.CountContiguous(s, maxCount), followed(s, maxCount));
        }
    }
    // The link past the table must only end a run, not leave an error on the file.
    EXPECT_EQ(target.file.GetError(), kStreamNoError);
}

TEST(FatTableTest, ChainsAreMadeLinkByLinkAcrossTablePages)
{
    struct Case {
        SectorId first;
        std::uint32_t count;
        bool made; // false: the chain runs past the table, linked up to its end
    };
    // 127 + 2 crosses from the first FAT sector into the second, and 256 + 128 ends exactly on the
    // last entry, 383. 380 + 10 does not fit: entries 380 to 383 are linked, 383 names 384, and
    // the result is FALSE.
    const Case cases[] = {{300, 1, true}, {300, 2, true},   {127, 2, true},   {100, 250, true},
                          {383, 1, true}, {256, 128, true}, {380, 10, false}, {0, 512, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
        // A new file each time, because the chains also overwrite entries of the FAT and directory
        // sectors.
        CMemoryCompoundFile target;
        ASSERT_TRUE(target.file.Init());
        CSectorStream stream(target.file, kEndOfChain, 0);
        // 380 data sectors, one directory sector and three FAT sectors make 384, exactly 3 * 128
        // entries.
        ASSERT_TRUE(stream.SetSize(380 * 512)); // a table of three FAT sectors
        CFatTable& table = stream.GetTable();
        const auto entries = static_cast<SectorId>(table.GetEntryCount());
        ASSERT_EQ(entries, 384);
        std::vector<SectorId> expected;
        // The whole table is copied first, so that a change to an entry outside the chain is found
        // too.
        for (SectorId s = 0; s < entries; ++s)
            expected.push_back(table.GetNext(s));
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const SectorId s = c.first + static_cast<SectorId>(i);
            if (s < entries)
                expected[static_cast<std::size_t>(s)] = i + 1 < c.count ? s + 1 : kEndOfChain;
        }
        EXPECT_EQ(table.MakeChain(c.first, c.count), c.made ? TRUE : FALSE);
        for (SectorId s = 0; s < entries; ++s)
            ASSERT_EQ(table.GetNext(s), expected[static_cast<std::size_t>(s)]) << "entry " << s;
    }
}

TEST(PageCacheTest, UncachedRunsCountAsFindingEachPageDoes)
{
    CMemoryStream memory(0, 4096);
    CPageCache cache;
    cache.SetStream(&memory);
    cache.SetPageSize(512);
    // Pages in the first block, at block ends, far out, and the header page.
    for (const SectorId n : {-1, 0, 3, 4, 255, 256, 700, 1023, 5000})
        cache.Create(n);
    // Counts pages up to the first cached one: from page 1 with a limit of 7, pages 1 and 2 are
    // not cached and 3 is, so the result is 2.
    const auto found = [&cache](SectorId n, std::uint32_t maxCount) {
        std::uint32_t count = 0;
        while (count < maxCount && cache.Find(n + static_cast<SectorId>(count)) == nullptr)
            ++count;
        return count;
    };
    // Each start up to 1100 is tried, which covers the block ends; after that steps of 37 are
    // enough to approach page 5000.
    for (SectorId n = -1; n < 5100; n += n < 1100 ? 1 : 37) {
        for (const std::uint32_t maxCount : {0u, 1u, 2u, 255u, 256u, 300u, 4000u}) {
            if (n < 0 && maxCount > 1)
                continue; // only the header page has a negative number
            SCOPED_TRACE(testing::Message() << "page " << n << ", at most " << maxCount);
            ASSERT_EQ(cache.CountUncached(n, maxCount), found(n, maxCount));
        }
    }
}

TEST(PageCacheTest, CountsMoreUsersThanSixteenBitsHold)
{
    // 70,000 elements on one file: a 16-bit count would wrap and let the file go early.
    CPageCache cache;
    for (int i = 0; i < 70000; ++i)
        cache.AddRef();
    EXPECT_EQ(cache.GetRefCount(), 70000U);
    // One release fewer than the references added, so the count does not reach zero while the
    // cache is a local variable.
    for (int i = 0; i < 69999; ++i)
        cache.Release();
    EXPECT_EQ(cache.GetRefCount(), 1U);
}
