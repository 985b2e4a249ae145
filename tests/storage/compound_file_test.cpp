/*
 * These tests check the compound file format at byte level: the layout of a new file, the refusal
 * of damaged ones, and the agreement of the allocation tables. Most build a good file in memory,
 * take its bytes, patch chosen fields at their fixed offsets and load the result. CSampleBytes and
 * NestedStorages supply such bytes and find sectors and directory entries by following the FAT, as
 * a reader would. A damaged directory or header must stop the load, while damage confined to one
 * stream must leave the file loadable and show up only when that stream is used. The last test
 * works on a file on disk and alters its FAT in memory only.
 */
#include "compound_test_support.h"
#include "storage/compound/allocation_checker.h"
#include "storage/compound/fat_stream.h"
#include "storage/compound/little_endian.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

TEST(CompoundFileTest, NewEmptyFileHasTheStandardLayout)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    const std::vector<std::uint8_t> bytes = target.GetBytes();
    // Three blocks of 512 bytes: the header, FAT sector 0 and directory sector 1. Sector n starts
    // at 512 * (n + 1), so the FAT is at 512 and the directory at 1024.
    ASSERT_EQ(bytes.size(), 1536u);
    const std::uint8_t* b = bytes.data();
    // Two 16-bit fields read at once: the low half at offset 24 is 0x3B, the high half at offset
    // 26 is the major version 3.
    EXPECT_EQ(GetLe32(b + 24), 0x0003003Bu);
    EXPECT_EQ(GetLe16(b + 28), 0xFFFE);
    // Sizes are stored as shifts: 9 gives sectors of 512 bytes, and the 6 that follows gives mini
    // sectors of 64.
    EXPECT_EQ(GetLe16(b + 30), 9);
    EXPECT_EQ(GetLe16(b + 32), 6);
    EXPECT_EQ(GetLe32(b + 44), 1u);   // one FAT sector
    EXPECT_EQ(GetLeInt32(b + 48), 1); // the directory in sector 1
    EXPECT_EQ(GetLe32(b + 56), 4096u);
    // -2 ends a chain, so as a first sector it says that there is no mini FAT, and at offset 68
    // that there is no DIFAT chain.
    EXPECT_EQ(GetLeInt32(b + 60), -2);
    EXPECT_EQ(GetLeInt32(b + 68), -2);
    EXPECT_EQ(GetLeInt32(b + 76), 0); // DIFAT slot 0: sector 0
    EXPECT_EQ(GetLeInt32(b + 80), -1);
    EXPECT_EQ(GetLeInt32(b + 512), -3); // FAT: its own sector
    EXPECT_EQ(GetLeInt32(b + 516), -2); // the directory's one sector
    EXPECT_EQ(GetLeInt32(b + 520), -1);
    // The length counts bytes with the terminator: 10 characters and a zero make 11 units of 2
    // bytes.
    EXPECT_EQ(GetLe16(b + 1024 + 64), 22); // "Root Entry"
    EXPECT_EQ(b[1024 + 66], 5);
}

namespace {

/// A small file with a few streams, its bytes, and where things lie in it.
struct CSampleBytes {
    std::vector<std::uint8_t> bytes;
    SectorId dirSector = 0;
    std::map<std::string, std::int32_t> slots; // entry numbers by name

    // With the root this makes five directory entries. A directory sector holds four, so the
    // directory takes two sectors and its chain has a link to follow.
    CSampleBytes()
    {
        CMemoryCompoundFile target;
        target.file.Init();
        AddStream(target.file, target.GetRoot(), "Big", PatternBytes(9000, 1));
        AddStream(target.file, target.GetRoot(), "Small", PatternBytes(700, 2));
        CDirEntry* storage =
            target.GetDirectory().Create(target.GetRoot(), "Storage", kDirEntryStorage);
        AddStream(target.file, *storage, "Inner", PatternBytes(5000, 3));
        CommitAll(target.file);
        // The bytes, the directory's first sector and the entry numbers are all taken after the
        // commit, so that they describe the same stored state.
        bytes = target.GetBytes();
        dirSector = target.file.GetHeader().GetFirstDirSector();
        for (const char* name : {"Big", "Small", "Storage"})
            slots[name] = target.GetDirectory().Find(target.GetRoot(), name)->GetEntryNumber();
    }

    std::uint8_t* Sector(SectorId s)
    {
        // The header fills the first 512 bytes, hence the + 1: sector 0 starts at 512.
        return bytes.data() + 512 * (static_cast<std::size_t>(s) + 1);
    }
    std::uint8_t* Fat(SectorId s) { return Sector(0) + 4 * s; } // the one FAT sector is sector 0
    std::uint8_t* Entry(const std::string& name)
    {
        // The directory's slots, following its chain in the FAT.
        SectorId s = dirSector;
        // Each link followed skips four slots of 128 bytes. Slot 4, for example, takes one link
        // and is then entry 0 of the second sector. The walk reads the FAT as it is now, so
        // entries must be looked up before the directory's chain is damaged.
        for (std::int32_t slot = slots.at(name); slot >= 4; slot -= 4)
            s = GetLeInt32(Fat(s));
        return Sector(s) + 128 * (slots.at(name) % 4);
    }
};

} // namespace

TEST(CompoundFileLoadTest, RefusesFilesThatDoNotFitOrLoop)
{
    struct DamageCase {
        const char* what;
        std::function<void(CSampleBytes&)> damage;
        StreamError error; // 0: not a compound file, no error
    };
    const DamageCase cases[] = {
        {"version 4", [](CSampleBytes& s) { SetLe16(s.bytes.data() + 26, 4); }, kStreamNoError},
        {"sector shift 20", [](CSampleBytes& s) { SetLe16(s.bytes.data() + 30, 20); },
         kStreamNoError},
        {"more FAT sectors than the file has",
         [](CSampleBytes& s) { SetLe32(s.bytes.data() + 44, 0x7FFFFFFF); }, kStreamWrongFormat},
        {"a FAT sector beyond the file",
         [](CSampleBytes& s) { SetLeInt32(s.bytes.data() + 76, 0x10000000); }, kStreamWrongFormat},
        {"a DIFAT chain beyond the file",
         [](CSampleBytes& s) {
             // 110 is one more than the header's 109 slots, so the list of FAT sectors has to go
             // on in the DIFAT chain, whose start is then set beyond the file.
             SetLe32(s.bytes.data() + 44, 110);
             SetLeInt32(s.bytes.data() + 68, 5000);
         },
         kStreamWrongFormat},
        {"a directory chain that loops",
         [](CSampleBytes& s) { SetLeInt32(s.Fat(s.dirSector), s.dirSector); }, kStreamWrongFormat},
        {"a directory entry reached twice",
         [](CSampleBytes& s) { SetLeInt32(s.Entry("Storage") + 76, s.slots.at("Big")); },
         kStreamWrongFormat},
        {"a name longer than 31 characters",
         [](CSampleBytes& s) { SetLe16(s.Entry("Small") + 64, 66); }, kStreamGeneralError},
        {"the root's mini data larger than the file",
         [](CSampleBytes& s) { SetLe32(s.Sector(s.dirSector) + 120, 0x40000000); },
         kStreamWrongFormat},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sample for each case keeps one kind of damage from hiding another.
        CSampleBytes sample;
        c.damage(sample);
        CLoadedCompoundFile loaded(sample.bytes);
        EXPECT_FALSE(loaded.loaded);
        EXPECT_EQ(loaded.file.GetError(), c.error);
    }
}

TEST(CompoundFileLoadTest, AStreamLargerThanTheFileIsNotOpened)
{
    CSampleBytes sample;
    // Only the size field of one entry is wrong, so the load has to succeed and the refusal has to
    // come from OpenStream.
    SetLe32(sample.Entry("Big") + 120, 0x7FFFFF00);
    CLoadedCompoundFile loaded(sample.bytes);
    ASSERT_TRUE(loaded.loaded);
    CDirEntry* big = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(), "Big");
    big->OpenStream(FALSE);
    EXPECT_EQ(big->GetStream(), nullptr);
    EXPECT_EQ(loaded.file.GetError(), kStreamWrongFormat);
    char byte = 0;
    EXPECT_EQ(big->Read(&byte, 1), 0u);
    // The refusal of Big left an error on the file; it is cleared before the undamaged neighbour
    // is read.
    loaded.file.ResetError();
    CDirEntry* small = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(), "Small");
    EXPECT_EQ(ReadEntry(*small), PatternBytes(700, 2));
}

TEST(CompoundFileLoadTest, AChainRunningPastTheEndOfTheFileReadsShortWithAFault)
{
    CSampleBytes sample;
    SectorId last = GetLeInt32(sample.Entry("Big") + 116);
    SectorId before = last;
    // Stops at the negative end mark with last on the final sector and before on the one that
    // links to it, the link that is changed next.
    while (GetLeInt32(sample.Fat(last)) >= 0) {
        before = last;
        last = GetLeInt32(sample.Fat(last));
    }
    // The last sector of the chain moves past the end of the file (still inside the FAT).
    const auto beyond = static_cast<SectorId>(sample.bytes.size() / 512 + 3);
    // Fat() reaches one FAT sector of 128 entries, so a larger number would patch bytes outside
    // the table.
    ASSERT_LT(beyond, 128);
    SetLeInt32(sample.Fat(before), beyond);
    SetLeInt32(sample.Fat(beyond), kEndOfChain);
    SetLeInt32(sample.Fat(last), kFreeSector);
    CLoadedCompoundFile loaded(sample.bytes);
    ASSERT_TRUE(loaded.loaded);
    CDirEntry* big = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(), "Big");
    for (int pass = 0; pass < 2; ++pass) { // the second read finds the zero-filled page cached
        SCOPED_TRACE(pass);
        const std::vector<std::uint8_t> got = ReadEntry(*big);
        const std::vector<std::uint8_t> real = PatternBytes(9000, 1);
        // 9000 bytes take 18 sectors. The last is now beyond the file, which leaves 17 * 512 =
        // 8704 bytes of real data.
        EXPECT_EQ(got.size(), 17u * 512);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), real.begin()));
        EXPECT_EQ(loaded.file.TakeError(), kStreamReadError);
    }
}

TEST(CompoundFileLoadTest, AChainLoopInsideAStreamEndsWithTheStream)
{
    CSampleBytes sample;
    const SectorId first = GetLeInt32(sample.Entry("Big") + 116);
    SetLeInt32(sample.Fat(first + 3), first); // the fourth sector links back to the first
    CLoadedCompoundFile loaded(sample.bytes);
    ASSERT_TRUE(loaded.loaded);
    CDirEntry* big = loaded.file.GetDirectory()->Find(*loaded.file.GetRootEntry(), "Big");
    // Only the size is compared: from byte 2048 on the walk goes through the first four sectors
    // again.
    EXPECT_EQ(ReadEntry(*big).size(), 9000u); // sized: the walk ends with the size
    EXPECT_EQ(CAllocationChecker(loaded.file).GetCode(), kChainWrong);
}

namespace {

/// A file whose storages S0 .. S(depth - 1) each hold the next: written flat, then relinked.
std::vector<std::uint8_t> NestedStorages(int depth)
{
    CMemoryCompoundFile target;
    target.file.Init();
    // All storages are created in the root, and nesting is made later by changing links in the
    // bytes. The in-memory directory stays flat, so each entry number can still be found by name
    // under the root.
    for (int i = 0; i < depth; ++i)
        target.GetDirectory().Create(target.GetRoot(), "S" + std::to_string(i), kDirEntryStorage);
    CommitAll(target.file);
    std::vector<std::uint8_t> bytes = target.GetBytes();
    // The directory's sectors, followed through the FAT (whose sectors the header lists).
    const auto fatEntry = [&](std::int32_t sector) {
        // The header lists the FAT sectors from offset 76. Sector 300, for example, is entry 44 of
        // the FAT sector in slot 2.
        const std::int32_t fatSector = GetLeInt32(bytes.data() + 76 + 4 * (sector / 128));
        return GetLeInt32(bytes.data() + 512 * (static_cast<std::size_t>(fatSector) + 1) +
                          4 * static_cast<std::size_t>(sector % 128));
    };
    std::vector<std::int32_t> chain;
    for (std::int32_t s = target.file.GetHeader().GetFirstDirSector(); s >= 0; s = fatEntry(s))
        chain.push_back(s);
    // Links 0, 1 and 2 are left, right and child, at offsets 68, 72 and 76 of the entry. Entry 9,
    // for example, is slot 1 of the third directory sector.
    const auto patch = [&](std::int32_t number, int link, std::int32_t value) {
        const std::size_t sector = static_cast<std::size_t>(chain.at(number / 4)) + 1;
        SetLeInt32(bytes.data() + 512 * sector + 128 * static_cast<std::size_t>(number % 4) + 68 +
                       4 * link,
                   value);
    };
    std::int32_t previous = 0;
    for (int i = 0; i < depth; ++i) {
        const std::int32_t number =
            target.GetDirectory().Find(target.GetRoot(), "S" + std::to_string(i))->GetEntryNumber();
        // Clearing all three links takes the storage out of the flat sibling tree. Its child link
        // is set one round later, when it is the previous one, so clearing must come first; the
        // last storage stays without a child.
        for (int link = 0; link < 3; ++link)
            patch(number, link, -1);
        patch(previous, 2, number);
        previous = number;
    }
    return bytes;
}

} // namespace

TEST(CompoundFileLoadTest, StoragesNestedDeeplyLoadAndTakeNewElements)
{
    // Depth is no damage: only links that reach a slot twice are (see the damage cases).
    for (const int nesting : {300, 3000}) {
        SCOPED_TRACE(nesting);
        CLoadedCompoundFile deep(NestedStorages(nesting));
        ASSERT_TRUE(deep.loaded);
        CDirEntry* deepest = deep.file.GetRootEntry();
        int depth = 0;
        // Each storage holds just the next one, so the walk ends at the innermost, which has no
        // children. It has to run before Leaf and Below are added there.
        while (deepest->GetChildCount() == 1) {
            deepest = deepest->GetChild(0);
            ++depth;
        }
        EXPECT_EQ(depth, nesting);

        CDirEntry* stream = AddStream(deep.file, *deepest, "Leaf", PatternBytes(5000, 4));
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(deep.file.GetDirectory()->Create(*deepest, "Below", kDirEntryStorage), nullptr);
        ASSERT_TRUE(CommitAll(deep.file));
        EXPECT_EQ(CAllocationChecker(deep.file).GetCode(), kChainFine);

        // The data is flushed before its address and length are taken, so that the copy holds all
        // that was committed.
        deep.memory.Flush();
        const auto* data = static_cast<const std::uint8_t*>(deep.memory.GetData());
        CLoadedCompoundFile again(
            std::vector<std::uint8_t>(data, data + deep.memory.GetEndOfData()));
        ASSERT_TRUE(again.loaded);
        CDirEntry* at = again.file.GetRootEntry();
        for (int i = 0; i < nesting; ++i) {
            at = again.file.GetDirectory()->Find(*at, "S" + std::to_string(i));
            ASSERT_NE(at, nullptr) << i;
        }
        CDirEntry* leaf = again.file.GetDirectory()->Find(*at, "Leaf");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(ReadEntry(*leaf), PatternBytes(5000, 4));
        EXPECT_NE(again.file.GetDirectory()->Find(*at, "Below"), nullptr);
    }
}

TEST(CompoundFileValidateTest, ReportsTablesThatDisagreeOnce)
{
    CScratchFolder folder;
    CCompoundFile file;
    ASSERT_TRUE(file.Open(folder.File("check.cfs"), kStreamRead | kStreamWrite | kStreamDenyWrite));
    ASSERT_TRUE(file.Init());
    CDirEntry* big = AddStream(file, *file.GetRootEntry(), "Big", PatternBytes(5000));
    ASSERT_TRUE(CommitAll(file));
    EXPECT_EQ(file.Validate(), kAllocationConsistent);

    struct Report {
        int calls = 0;
        int code = 0;
    } report;
    // The lambda captures nothing; the report reaches it through the data pointer.
    g_storageErrorHandler = {&report, [](void* data, const char*, int code) {
                                 auto* r = static_cast<Report*>(data);
                                 ++r->calls;
                                 r->code = code;
                                 return 0;
                             }};
    // In memory only: the chain gets one sector too many.
    CFatTable& fat = file.GetFatStream()->GetTable();
    // Follows the chain to its last sector and links a free one behind it. 5000 bytes need 10
    // sectors and the chain now has 11, while the file on disk keeps the correct table.
    SectorId last = big->GetRecord().GetFirstSector();
    while (fat.GetNext(last) >= 0)
        last = fat.GetNext(last);
    std::uint32_t one = 1;
    const SectorId extra = fat.FindFree(one);
    fat.SetEntry(last, extra);
    fat.SetEntry(extra, kEndOfChain);
    EXPECT_EQ(file.Validate(), kAllocationMemoryBad);
    // The second call must still return the bad state but must not call the handler again, so one
    // call is counted in total.
    EXPECT_EQ(file.Validate(), kAllocationMemoryBad);
    // The handler is global and points at a local variable, so it is cleared before the test
    // returns.
    g_storageErrorHandler = {};
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.code, kAllocationMemoryBad);
    file.Close();
}
