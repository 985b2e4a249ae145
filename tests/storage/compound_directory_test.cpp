/*
 * Checks the directory of a compound file: the tree of named storages and streams, and the
 * 128-byte records it is written as. Tests create, rename, move and remove entries in a file held
 * in memory, commit, and then look at the raw bytes or load them into a second file. Removal takes
 * two steps: an entry is first marked invalid and leaves the tree at the next commit, which also
 * frees its sectors. The last tests damage a link in the written bytes and walk the children with
 * an iterator.
 */
#include "compound_test_support.h"
#include "storage/compound/allocation_checker.h"
#include "storage/compound/fat_stream.h"
#include "storage/compound/little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

class CompoundDirectoryTest : public ::testing::Test {
protected:
    // Without a successful Init there is no root entry for the tests to work on, so a failure
    // stops the test here.
    void SetUp() override { ASSERT_TRUE(m_Target.file.Init()); }

    CDirectoryStream& Directory() { return m_Target.GetDirectory(); }
    CDirEntry& Root() { return m_Target.GetRoot(); }

    CMemoryCompoundFile m_Target;
};

TEST_F(CompoundDirectoryTest, NewDirectoryHoldsTheRootAndThreeEmptyEntries)
{
    const std::vector<std::uint8_t> bytes = m_Target.GetBytes();
    // The header fills the first 512 bytes and sector n starts at 512 * (n + 1), so the directory
    // is expected in sector 1.
    const std::uint8_t* root = bytes.data() + 1024;
    // The length counts bytes with the terminator: "Root Entry" has 10 characters, and 11 * 2 =
    // 22.
    EXPECT_EQ(GetLe16(root + 64), 22);
    EXPECT_EQ(root[66], kDirEntryRoot);
    for (int link = 0; link < 3; ++link)
        EXPECT_EQ(GetLeInt32(root + 68 + 4 * link), -1);
    // The links at 68, 72 and 76 are left, right and child, with -1 for no entry. The first sector
    // at 116 uses another marker, -2, for an empty chain.
    EXPECT_EQ(GetLeInt32(root + 116), -2);
    EXPECT_EQ(GetLe32(root + 120), 0u);
    // A 512-byte sector holds four records, so the three unused ones have to be written as proper
    // empty entries.
    for (int slot = 1; slot < 4; ++slot) {
        const std::uint8_t* empty = root + 128 * slot;
        EXPECT_EQ(GetLe16(empty + 64), 0);
        EXPECT_EQ(empty[66], kDirEntryEmpty);
        EXPECT_EQ(GetLeInt32(empty + 68), -1);
        EXPECT_EQ(GetLeInt32(empty + 116), -2);
    }
}

TEST_F(CompoundDirectoryTest, NamesCompareWithoutRegardToCase)
{
    CDirEntry* pictures = Directory().Create(Root(), "Pictures", kDirEntryStorage);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(Directory().Find(Root(), "pictures"), pictures);
    EXPECT_EQ(Directory().Find(Root(), "PICTURES"), pictures);
    EXPECT_EQ(Directory().Create(Root(), "pICTURES", kDirEntryStream), nullptr);
    EXPECT_EQ(m_Target.file.GetError(), kStreamCannotCreate);
    m_Target.file.ResetError();
    // Windows-1252 letters pair up too.
    CDirEntry* accented = Directory().Create(Root(), "\xE9t\xE9", kDirEntryStream);
    // In Windows-1252, E9 and C9 are the small and capital forms of one accented letter.
    EXPECT_EQ(Directory().Find(Root(), "\xC9T\xC9"), accented);
}

TEST_F(CompoundDirectoryTest, ChildrenAreWrittenAsABalancedTreeInReaderOrder)
{
    CDirEntry* storage = Directory().Create(Root(), "S", kDirEntryStorage);
    for (const char* name : {"C", "A", "B"})
        ASSERT_NE(Directory().Create(*storage, name, kDirEntryStream), nullptr);
    ASSERT_TRUE(CommitAll(m_Target.file));
    CLoadedCompoundFile loaded(m_Target.GetBytes());
    ASSERT_TRUE(loaded.loaded);
    // Read the written records through the directory's slots.
    CDirectoryStream& directory = *loaded.file.GetDirectory();
    std::map<std::string, std::pair<std::int32_t, CDirEntryRecord>> slots;
    // The slot number is the index used by the links, and the loop ends at the first number for
    // which there are no bytes.
    for (std::uint32_t i = 0; const std::uint8_t* bytes = directory.GetEntryBytes(i, FALSE); ++i) {
        CDirEntryRecord record;
        record.Load(std::span<const std::uint8_t, 128>(bytes, 128));
        // Unused slots share the empty name and overwrite one another here, which does not disturb
        // the lookups by name below.
        slots[record.GetName()] = {static_cast<std::int32_t>(i), record};
    }
    // Link 0 is left, 1 is right and 2 is the child, which for a storage is the top of its own
    // tree.
    const auto link = [&](const char* name, int which) {
        return slots.at(name).second.GetLink(which);
    };
    const auto slotOf = [&](const char* name) { return slots.at(name).first; };
    // Insertion order C, A, B is written as B with A on its left and C on its right, all black.
    EXPECT_EQ(link("S", 2), slotOf("B"));
    EXPECT_EQ(link("B", 0), slotOf("A"));
    EXPECT_EQ(link("B", 1), slotOf("C"));
    for (const char* leaf : {"A", "C"}) {
        EXPECT_EQ(link(leaf, 0), -1);
        EXPECT_EQ(link(leaf, 1), -1);
    }
    for (const char* name : {"A", "B", "C"})
        EXPECT_EQ(slots.at(name).second.GetColor(), 1) << name;
    // Reading keeps the stored order of the tree: entry, left, right.
    std::vector<std::string> order;
    // These children belong to m_Target, which wrote the bytes: in memory they stay in creation
    // order, although the written tree has B on top.
    for (const auto& child : Directory().Find(Root(), "S")->GetChildren())
        order.push_back(child->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(CompoundDirectoryTest, ShorterNamesComeFirstInTheTree)
{
    // Length decides before any letter does: two characters sort before three, even though Z comes
    // after a.
    EXPECT_LT(CompareNamesForTree(u"Zz", u"aaa"), 0);
    EXPECT_LT(CompareNamesForTree(u"abc", u"ABD"), 0);
    EXPECT_EQ(CompareNamesForTree(u"abc", u"ABC"), 0);
    // Compared as stored, 'a' (0x61) would come after 'B' (0x42); in upper case AB precedes BA.
    EXPECT_LT(CompareNamesForTree(u"ab", u"BA"), 0); // upper-cased, not as stored
}

TEST_F(CompoundDirectoryTest, RecreatingARemovedElementBringsItBack)
{
    CDirEntry* entry = AddStream(m_Target.file, Root(), "Data", PatternBytes(100));
    ASSERT_NE(entry, nullptr);
    // This only marks the entry. Until a commit drops it, the object and its data are still there,
    // so Create can return the same pointer with the 100 bytes intact.
    entry->Invalidate(TRUE);
    EXPECT_TRUE(entry->IsRemoved());
    CDirEntry* again = Directory().Create(Root(), "DATA", kDirEntryStream);
    EXPECT_EQ(again, entry);
    EXPECT_FALSE(again->IsInvalid());
    EXPECT_EQ(ReadEntry(*again), PatternBytes(100));
}

TEST_F(CompoundDirectoryTest, RemovedAndTemporaryEntriesAreDroppedAndTheirDataFreed)
{
    // 9000 bytes exceed the 4096-byte limit for mini streams, so this data occupies ordinary
    // sectors whose release can be seen in the FAT. The 100 bytes of the other entry go to the
    // mini stream.
    CDirEntry* removed = AddStream(m_Target.file, Root(), "Removed", PatternBytes(9000));
    CDirEntry* temporary = AddStream(m_Target.file, Root(), "", PatternBytes(100));
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(temporary, nullptr);
    temporary->SetTemporary(TRUE);
    ASSERT_TRUE(CommitAll(m_Target.file));
    // Taken now because the second commit drops the entry, after which the pointer is no longer
    // used.
    const SectorId removedFirst = removed->GetRecord().GetFirstSector();
    CFatTable& fat = m_Target.file.GetFatStream()->GetTable();
    // Shows that the chain really exists before the removal, so that the free mark found later
    // means something.
    ASSERT_EQ(fat.GetNext(removedFirst), removedFirst + 1);

    removed->Invalidate(TRUE);
    temporary->AddRef(kStreamRead | kStreamWrite);
    temporary->Release(); // the last close of an unnamed element
    EXPECT_TRUE(temporary->IsInvalid());
    ASSERT_TRUE(CommitAll(m_Target.file));
    EXPECT_EQ(Root().GetChildCount(), 0u);
    EXPECT_EQ(fat.GetNext(removedFirst), kFreeSector);
    CLoadedCompoundFile loaded(m_Target.GetBytes());
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.file.GetRootEntry()->GetChildCount(), 0u);
    // Beyond the one sector tested above, the allocation of the whole reloaded file has to be
    // consistent.
    EXPECT_EQ(CAllocationChecker(loaded.file).GetCode(), kChainFine);
}

TEST_F(CompoundDirectoryTest, AnOpenEntryLeavesTheTreeAsAZombieUntilClosed)
{
    CDirEntry* entry = AddStream(m_Target.file, Root(), "Open", PatternBytes(10));
    // The open count keeps the object alive through the commit. The entry leaves the tree at once,
    // but its memory goes with the last Release.
    entry->AddRef(kStreamRead);
    entry->Invalidate(TRUE);
    ASSERT_TRUE(CommitAll(m_Target.file));
    EXPECT_EQ(Root().GetChildCount(), 0u);
    EXPECT_TRUE(entry->IsZombie());
    EXPECT_EQ(entry->Release(), 0); // deletes it; ASan would report a leak or a double free
}

TEST_F(CompoundDirectoryTest, RenameAndMoveRefuseWithoutLosingAnything)
{
    CDirEntry* a = Directory().Create(Root(), "A", kDirEntryStream);
    CDirEntry* b = Directory().Create(Root(), "B", kDirEntryStream);
    CDirEntry* storage = Directory().Create(Root(), "S", kDirEntryStorage);
    CDirEntry* inner = Directory().Create(*storage, "Inner", kDirEntryStorage);
    ASSERT_TRUE(a && b && storage && inner);

    // "b" equals the existing B when case is ignored. The refusal must leave both entries findable
    // under their old names, as the same objects.
    EXPECT_FALSE(Directory().Rename(Root(), "A", "b"));
    EXPECT_EQ(Directory().Find(Root(), "A"), a);
    EXPECT_EQ(Directory().Find(Root(), "B"), b);
    m_Target.file.ResetError();
    EXPECT_FALSE(Directory().Rename(Root(), "Missing", "C"));
    EXPECT_EQ(m_Target.file.GetError(), kStreamNotFound);
    m_Target.file.ResetError();
    // Here the only entry that matches the new name is the renamed one itself, so this is no
    // conflict.
    EXPECT_TRUE(Directory().Rename(Root(), "A", "a")); // the same element, another case
    EXPECT_EQ(a->GetName(), "a");
    EXPECT_FALSE(Directory().Rename(Root(), "a", std::string(32, 'x')));
    m_Target.file.ResetError();

    // Into itself, or onto a name the target has: refused, the storage stays where it was.
    EXPECT_FALSE(Directory().Move(Root(), *inner, "S"));
    // Inner lies inside S, so carrying out the move would have cut both off from the root in a
    // cycle.
    EXPECT_EQ(Directory().Find(Root(), "S"), storage);
    m_Target.file.ResetError();
    // Gives S a B of its own, which makes the next move collide.
    ASSERT_NE(Directory().Create(*storage, "B", kDirEntryStream), nullptr);
    EXPECT_FALSE(Directory().Move(Root(), *storage, "B"));
    EXPECT_EQ(Directory().Find(Root(), "B"), b);
    m_Target.file.ResetError();
    // The lower-case name is the one set by the rename above. The entry changes its parent but
    // remains the same object.
    EXPECT_TRUE(Directory().Move(Root(), *inner, "a"));
    EXPECT_EQ(a->GetParent(), inner);
}

TEST_F(CompoundDirectoryTest, NamesLongerThan31CharactersAreRefused)
{
    // The name field of a record has 64 bytes, that is 32 UTF-16 units, and one of them is the
    // terminator.
    EXPECT_NE(Directory().Create(Root(), std::string(31, 'n'), kDirEntryStream), nullptr);
    EXPECT_EQ(Directory().Create(Root(), std::string(32, 'n'), kDirEntryStream), nullptr);
    EXPECT_EQ(m_Target.file.GetError(), kStreamInvalidParameter);
}

TEST_F(CompoundDirectoryTest, StoringMovesTheDirectoryOnlyWhenSomethingChanged)
{
    AddStream(m_Target.file, Root(), "Data", PatternBytes(100));
    ASSERT_TRUE(CommitAll(m_Target.file));
    const std::vector<std::uint8_t> bytes = m_Target.GetBytes();
    const SectorId before = m_Target.file.GetHeader().GetFirstDirSector();
    // Nothing has changed since the last commit, so the file has to stay the same byte for byte.
    ASSERT_TRUE(CommitAll(m_Target.file));
    EXPECT_EQ(m_Target.GetBytes(), bytes);

    // A loaded file: binding the mini data stream marks the root, so the first commit writes
    // the directory to new sectors and frees the old; the second writes nothing.
    CLoadedCompoundFile loaded(bytes);
    ASSERT_TRUE(loaded.loaded);
    ASSERT_TRUE(CommitAll(loaded.file));
    const SectorId after = loaded.file.GetHeader().GetFirstDirSector();
    EXPECT_NE(after, before);
    EXPECT_EQ(loaded.file.GetFatStream()->GetTable().GetNext(before), kFreeSector);
    // Brings the written data into the memory block before it is copied.
    loaded.memory.Flush();
    // A copy, not a pointer, because the next commit works on the same memory and is compared with
    // this state.
    const std::vector<std::uint8_t> once(static_cast<const std::uint8_t*>(loaded.memory.GetData()),
                                         static_cast<const std::uint8_t*>(loaded.memory.GetData()) +
                                             loaded.memory.GetEndOfData());
    ASSERT_TRUE(CommitAll(loaded.file));
    EXPECT_EQ(loaded.file.GetHeader().GetFirstDirSector(), after);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(loaded.memory.GetData()),
                                        static_cast<const std::uint8_t*>(loaded.memory.GetData()) +
                                            loaded.memory.GetEndOfData()),
              once);
}

TEST(CompoundDirectoryLoadTest, ALinkToTheRootSlotDropsOnlyThatBranch)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    for (const char* name : {"A", "B", "C", "D", "E"})
        AddStream(target.file, target.GetRoot(), name, PatternBytes(10));
    ASSERT_TRUE(CommitAll(target.file));
    std::vector<std::uint8_t> bytes = target.GetBytes();
    // The tree of five is C(B(A), E(D)); E's left link pointing at slot 0 drops E and D.
    const CDirEntry* e = target.GetDirectory().Find(target.GetRoot(), "E");
    // The root and five entries need 6 * 128 = 768 bytes, so the directory spans two sectors. The
    // offset below counts on the second one following directly after the first.
    const std::size_t dirSector =
        static_cast<std::size_t>(target.file.GetHeader().GetFirstDirSector());
    const std::size_t slot = static_cast<std::size_t>(e->GetEntryNumber());
    // Offset 68 is the left link. With the directory in sector 1, the link of slot 2 would be at
    // 1024 + 256 + 68 = 1348. The value 0 is the slot of the root, which no sibling link may name.
    SetLeInt32(bytes.data() + 512 * (dirSector + 1) + 128 * slot + 68, 0);
    CLoadedCompoundFile loaded(bytes);
    // Loading still succeeds. D is undamaged itself but can be reached through E alone, so it
    // disappears with it.
    ASSERT_TRUE(loaded.loaded);
    std::vector<std::string> names;
    for (const auto& child : loaded.file.GetRootEntry()->GetChildren())
        names.push_back(child->GetName());
    // The loaded order follows the shape of the tree, which is not what this test is about.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(CompoundDirectoryLoadTest, IteratorWalksBothWays)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    for (const char* name : {"one", "two", "three"})
        target.GetDirectory().Create(target.GetRoot(), name, kDirEntryStream);
    CDirIterator iterator;
    iterator.Start(target.GetRoot());
    std::vector<std::string> forward;
    for (CDirEntry* e = iterator.First(); e != nullptr; e = iterator.Next())
        forward.push_back(e->GetName());
    std::vector<std::string> backward;
    // Last starts over from the other end, without a new Start, after the forward walk has run
    // out. In both directions a null pointer ends the walk.
    for (CDirEntry* e = iterator.Last(); e != nullptr; e = iterator.Prev())
        backward.push_back(e->GetName());
    EXPECT_EQ(forward, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"three", "two", "one"}));
}
