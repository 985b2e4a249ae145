/*
 * Checks that a table of indexed entries and the holders it hands out keep one shared reference
 * count per entry. Each test fills holders through NewIndex or GetIndexRef and then reads entry
 * counts or the used count. An entry kept by the table and one holder counts 2, so one that has
 * fallen to 1 in the table has no holder left and goes at the next purge.
 */
#include "storage/stream/ref_index_table.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RefIndexTableTest, HoldersAndTheTableShareEntries)
{
    CRefIndexTable table(1, 4, 4);
    CRefIndexHolder first;
    EXPECT_EQ(table.NewIndex(first), 1u);
    ASSERT_NE(first.GetEntry(), nullptr);
    EXPECT_EQ(first.GetEntry()->refCount, 2u); // the table's and the holder's

    {
        const CRefIndexHolder copy = first;
        EXPECT_EQ(first.GetEntry()->refCount, 3u);
    }
    CRefIndexHolder second;
    table.GetIndexRef(second, 1);
    EXPECT_EQ(second.GetEntry(), first.GetEntry());
    second.Release();
    EXPECT_EQ(first.GetEntry()->refCount, 2u);
}

TEST(RefIndexTableTest, PurgeDropsEntriesOnlyTheTableHolds)
{
    CRefIndexTable table(1, 4, 4);
    CRefIndexHolder kept;
    {
        CRefIndexHolder dropped;
        table.NewIndex(dropped);
    }
    // Takes index 2. By the time of the purge, index 1 has lost its holder to the end of the inner
    // scope and index 3 to Release, so only this entry still counts 2.
    table.NewIndex(kept);
    CRefIndexHolder alsoDropped;
    table.NewIndex(alsoDropped);
    alsoDropped.Release();
    EXPECT_EQ(table.GetUsedCount(), 3u);

    table.Purge(false);
    EXPECT_EQ(table.GetUsedCount(), 1u);
    EXPECT_FALSE(table.IsIndexValid(1));
    EXPECT_TRUE(table.IsIndexValid(2));
    EXPECT_FALSE(table.IsIndexValid(3));

    table.Purge(true);
    EXPECT_EQ(table.GetUsedCount(), 0u);
    EXPECT_EQ(kept.GetIndex(), 2u); // the holder keeps its entry
    EXPECT_EQ(kept.GetEntry()->refCount, 1u);
}

TEST(RefIndexTableTest, EveryFiftyFirstNewIndexPurgesFirst)
{
    CRefIndexTable table(0, 8, 8);
    CRefIndexHolder holder;
    for (DWORD i = 1; i < CRefIndexTable::kPurgeInterval; ++i)
        table.NewIndex(holder); // each replaces the one before; the table keeps all
    EXPECT_EQ(table.GetUsedCount(), 50u);
    // The purge runs before the new entry is made, while the holder still keeps the 50th. The 49
    // abandoned entries go, and 1 + 1 = 2 remain.
    table.NewIndex(holder);
    EXPECT_EQ(table.GetUsedCount(), 2u); // the held one and the new one
}

TEST(RefIndexTableTest, IndexRefsOfFreeIndexesMakeEntries)
{
    CRefIndexTable table(5, 2, 2);
    CRefIndexHolder holder;
    table.GetIndexRef(holder, 20);
    EXPECT_EQ(holder.GetIndex(), 20u);
    EXPECT_TRUE(table.IsIndexValid(20));
    EXPECT_EQ(holder.GetEntry()->refCount, 2u);

    CRefIndexHolder below;
    table.GetIndexRef(below, 3); // below the table: a bare index
    EXPECT_EQ(below.GetIndex(), 3u);
    EXPECT_EQ(below.GetEntry()->refCount, 0u);
    const CRefIndexHolder copy = below;
    EXPECT_NE(copy.GetEntry(), below.GetEntry());
    EXPECT_EQ(copy.GetIndex(), 3u);

    // The copied table takes its own reference to the entry, which makes 3 with the first table
    // and the holder.
    const CRefIndexTable copied = table;
    EXPECT_EQ(holder.GetEntry()->refCount, 3u);
}
