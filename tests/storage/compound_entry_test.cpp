/*
 * Each test writes streams through directory entries of a compound file held in memory, then
 * checks where the bytes ended up: in mini sectors below 4096 bytes, in big sectors from there on.
 * The fixture keeps two files. Streams are made in m_Target, and Reloaded commits that file and
 * loads its bytes into m_Loaded, so a result is checked both live and as stored. Tests that change
 * chains also run the allocation checker on the loaded copy, which would show sectors left in a
 * wrong state.
 */
#include "compound_test_support.h"
#include "storage/compound/allocation_checker.h"
#include "storage/compound/fat_stream.h"

#include <gtest/gtest.h>

class CompoundEntryTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the root and
    // directory without checking Init again.
    void SetUp() override { ASSERT_TRUE(m_Target.file.Init()); }

    CDirEntry* NewStream(const char* name)
    {
        CDirEntry* entry =
            m_Target.GetDirectory().Create(m_Target.GetRoot(), name, kDirEntryStream);
        if (entry != nullptr)
            entry->OpenStream(FALSE);
        return entry;
    }
    /// The stream named so after committing and loading the file again.
    CDirEntry* Reloaded(const char* name)
    {
        // The commit has to come first, as GetBytes is what the second file is loaded from. The
        // loaded file lives in m_Loaded because the returned entry is found in its directory;
        // another call replaces that file, so entries from an earlier call must not be used
        // afterwards.
        if (!CommitAll(m_Target.file))
            return nullptr;
        m_Loaded = std::make_unique<CLoadedCompoundFile>(m_Target.GetBytes());
        if (!m_Loaded->loaded)
            return nullptr;
        CDirEntry* entry =
            m_Loaded->file.GetDirectory()->Find(*m_Loaded->file.GetRootEntry(), name);
        if (entry != nullptr)
            entry->OpenStream(FALSE);
        return entry;
    }

    CMemoryCompoundFile m_Target;
    std::unique_ptr<CLoadedCompoundFile> m_Loaded;
};

TEST_F(CompoundEntryTest, StreamsCrossTheCutoffBothWays)
{
    CDirEntry* entry = NewStream("Data");
    const std::vector<std::uint8_t> bytes = PatternBytes(5000);
    // The two writes need no Seek between them: the first leaves the position at 4095 and the
    // second adds byte 4096 there.
    ASSERT_EQ(entry->Write(bytes.data(), 4095), 4095u);
    EXPECT_TRUE(entry->GetStream()->IsSmall());
    ASSERT_EQ(entry->Write(bytes.data() + 4095, 1), 1u); // exactly the cutoff: big sectors
    EXPECT_FALSE(entry->GetStream()->IsSmall());
    EXPECT_EQ(ReadEntry(*entry), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4096));
    CDirEntry* reloaded = Reloaded("Data");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->GetStream()->IsSmall());
    EXPECT_EQ(ReadEntry(*reloaded), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4096));
}

TEST_F(CompoundEntryTest, CuttingABigStreamMovesItToMiniSectors)
{
    CDirEntry* entry = NewStream("Data");
    const std::vector<std::uint8_t> bytes = PatternBytes(5000);
    ASSERT_EQ(entry->Write(bytes.data(), 5000), 5000u);
    // Taken before the cut, since afterwards the record describes the mini chain and the old big
    // chain could no longer be found.
    const SectorId oldFirst = entry->GetRecord().GetFirstSector();
    ASSERT_TRUE(entry->SetSize(100));
    EXPECT_TRUE(entry->GetStream()->IsSmall());
    // A free mark in the old first sector shows that the move gave the big chain back instead of
    // leaving it allocated without an owner.
    EXPECT_EQ(m_Target.file.GetFatStream()->GetTable().GetNext(oldFirst), kFreeSector);
    EXPECT_EQ(ReadEntry(*entry), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    CDirEntry* reloaded = Reloaded("Data");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(reloaded->GetStream()->IsSmall());
    EXPECT_EQ(ReadEntry(*reloaded), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    EXPECT_EQ(CAllocationChecker(m_Loaded->file).GetCode(), kChainFine);
}

TEST_F(CompoundEntryTest, SeekingPastTheEndOfADirectStreamGrowsIt)
{
    CDirEntry* entry = NewStream("Data");
    ASSERT_EQ(entry->Write(PatternBytes(10).data(), 10), 10u);
    // Only 10 bytes exist, so moving to 600 has to add 590 bytes without any write.
    EXPECT_EQ(entry->Seek(600), 600u);
    EXPECT_EQ(entry->GetSize(), 600u);
    // A negative position leaves the result at 600, which here is both the current position and
    // the end.
    EXPECT_EQ(entry->Seek(-1), 600u);
}

TEST_F(CompoundEntryTest, TransactedWritesCommitRevertAndStore)
{
    CDirEntry* entry = NewStream("Data");
    const std::vector<std::uint8_t> first = PatternBytes(6000, 1);
    ASSERT_EQ(entry->Write(first.data(), 6000), 6000u);
    ASSERT_TRUE(CommitAll(m_Target.file));
    const SectorId storedFirst = entry->GetRecord().GetFirstSector();

    // From here on writes go to a working copy, so the stored chain has to keep its first sector
    // until the file itself commits.
    entry->SetDirect(FALSE);
    const std::vector<std::uint8_t> second = PatternBytes(7000, 2);
    // The 6000 byte write left the position at its end; without this Seek the second pattern would
    // follow the first instead of replacing it.
    entry->Seek(0);
    ASSERT_EQ(entry->Write(second.data(), 7000), 7000u);
    EXPECT_TRUE(entry->HasWorkingCopy());
    EXPECT_EQ(entry->GetRecord().GetFirstSector(), storedFirst); // the chain is untouched
    ASSERT_TRUE(entry->Commit());
    EXPECT_TRUE(entry->HasCommittedCopy());
    const std::vector<std::uint8_t> third = PatternBytes(100, 3);
    entry->Seek(0);
    ASSERT_EQ(entry->Write(third.data(), 100), 100u);
    // Drops the 100 byte write and falls back to the committed copy, so all 7000 bytes of the
    // second pattern are expected, not a mix of both.
    entry->Revert();
    EXPECT_EQ(ReadEntry(*entry), second);

    ASSERT_TRUE(entry->Commit());
    ASSERT_TRUE(m_Target.file.Commit()); // stores the committed copy into a new chain
    EXPECT_FALSE(entry->HasCommittedCopy());
    EXPECT_NE(entry->GetRecord().GetFirstSector(), storedFirst);
    EXPECT_EQ(m_Target.file.GetFatStream()->GetTable().GetNext(storedFirst), kFreeSector);
    CDirEntry* reloaded = Reloaded("Data");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(ReadEntry(*reloaded), second);
    EXPECT_EQ(CAllocationChecker(m_Loaded->file).GetCode(), kChainFine);
}

TEST_F(CompoundEntryTest, ManyStreamsRoundTripAtEverySize)
{
    // The sizes lie on and beside the limits of a mini sector (64), a sector (512) and the cutoff
    // (4096), plus an empty stream and a long one.
    const std::size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 100000};
    for (std::size_t size : sizes) {
        const std::string name = "S" + std::to_string(size);
        // The cast keeps the low byte of the size as the seed, for example 160 for 100000. The
        // comparison after loading must use the same cast.
        ASSERT_NE(AddStream(m_Target.file, m_Target.GetRoot(), name,
                            PatternBytes(size, static_cast<std::uint8_t>(size))),
                  nullptr);
    }
    // Rewrite some streams in place, smaller and larger, before storing.
    CDirEntry* grown = m_Target.GetDirectory().Find(m_Target.GetRoot(), "S65");
    const std::vector<std::uint8_t> longer = PatternBytes(9000, 9);
    grown->Seek(0);
    // Growing from 65 to 9000 bytes takes this stream across the cutoff, from mini sectors to big
    // ones, while its neighbours keep their mini sectors.
    ASSERT_EQ(grown->Write(longer.data(), 9000), 9000u);
    ASSERT_TRUE(CommitAll(m_Target.file));
    CLoadedCompoundFile loaded(m_Target.GetBytes());
    ASSERT_TRUE(loaded.loaded);
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        CDirEntry* entry = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(),
                                                            "S" + std::to_string(size));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ReadEntry(*entry),
                  size == 65 ? longer : PatternBytes(size, static_cast<std::uint8_t>(size)));
    }
    EXPECT_EQ(CAllocationChecker(loaded.file).GetCode(), kChainFine);
}

TEST_F(CompoundEntryTest, ALargeStreamNeedsDifatSectorsAndReadsBack)
{
    // 109 FAT sectors map 13952 sectors; this stream needs more.
    const std::size_t size = 110 * 128 * 512;
    // The size is 7208960 bytes or 14080 sectors, 128 more than the header's 109 FAT slots can
    // map.
    const std::vector<std::uint8_t> bytes = PatternBytes(size, 5);
    CDirEntry* entry = NewStream("Large");
    for (std::size_t done = 0; done < size; done += 65536) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(65536, size - done));
        ASSERT_EQ(entry->Write(bytes.data() + done, piece), piece);
    }
    // At 300 bytes this stream goes to mini sectors, so the checker sees both kinds of chain in a
    // file with DIFAT sectors.
    AddStream(m_Target.file, m_Target.GetRoot(), "Small", PatternBytes(300, 6));
    CDirEntry* reloaded = Reloaded("Large");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_GE(m_Loaded->file.GetHeader().GetDifatSectorCount(), 1u);
    EXPECT_GT(m_Loaded->file.GetHeader().GetFatSectorCount(), 109u);
    EXPECT_EQ(ReadEntry(*reloaded), bytes);
    EXPECT_EQ(CAllocationChecker(m_Loaded->file).GetCode(), kChainFine);
}
