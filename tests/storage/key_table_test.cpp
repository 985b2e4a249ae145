/*
 * Exercises two tables that map numbers to item pointers. CSortedKeyTable keeps pairs in unsigned
 * key order under keys the caller chooses, while CAutoIndexTable hands out indexes itself or
 * places an item at a given one, growing in steps. Both keep a current position that First, Next,
 * Prev, Last and the seek calls move. The items are addresses of elements in one shared array and
 * are compared as pointers, without their contents being read.
 */
#include "storage/stream/index_table.h"
#include "storage/stream/key_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

/// Distinct item pointers for the tables.
std::array<int, 64> g_Items{};

// The bounds check of at() throws for n of 64 or more, so a wrong test number cannot yield a stray
// pointer.
void* Item(std::size_t n)
{
    return &g_Items.at(n);
}

std::vector<DWORD> KeysOf(CSortedKeyTable& table)
{
    std::vector<DWORD> keys;
    for (DWORD pair = 0; pair < table.GetPairCount(); ++pair)
        keys.push_back(table.GetKeyAt(pair));
    return keys;
}

} // namespace

TEST(SortedKeyTableTest, KeepsPairsInKeyOrder)
{
    CSortedKeyTable table;
    EXPECT_TRUE(table.Insert(5, Item(0)));
    EXPECT_TRUE(table.Insert(1, Item(1)));
    EXPECT_TRUE(table.Insert(3, Item(2)));
    // A key already present is refused and its old item stays, as Get(3) shows below.
    EXPECT_FALSE(table.Insert(3, Item(3)));

    ASSERT_EQ(table.GetPairCount(), 3u);
    EXPECT_EQ(KeysOf(table), (std::vector<DWORD>{1, 3, 5}));
    EXPECT_EQ(table.GetValueAt(0), Item(1));
    EXPECT_EQ(table.GetValueAt(1), Item(2));
    EXPECT_EQ(table.GetValueAt(2), Item(0));
    EXPECT_EQ(table.Get(3), Item(2));
    EXPECT_EQ(table.Get(4), nullptr);
    EXPECT_EQ(table.GetKey(Item(0)), 5u);
    EXPECT_EQ(table.GetKey(Item(9)), CSortedKeyTable::kNone);

    EXPECT_EQ(table.Replace(3, Item(4)), Item(2));
    // Replace does not add a missing key: 4 is absent from the keys listed afterwards.
    EXPECT_EQ(table.Replace(4, Item(5)), nullptr);
    EXPECT_EQ(table.Remove(1), Item(1));
    EXPECT_EQ(table.Remove(1), nullptr);
    EXPECT_EQ(KeysOf(table), (std::vector<DWORD>{3, 5}));
    EXPECT_FALSE(table.IsKeyValid(1));
    EXPECT_TRUE(table.IsKeyValid(5));
}

TEST(SortedKeyTableTest, LargeTablesAgreeWithAnOrderedMap)
{
    // Past 24 pairs the insertion point comes from the bisection; keys at the ends of the
    // unsigned range check that the order is unsigned.
    CSortedKeyTable table;
    // The map serves as the model: each insert and removal is done on both, and the results must
    // agree.
    std::map<DWORD, void*> expected;
    std::mt19937 random(7);
    std::uniform_int_distribution<DWORD> anyKey;
    std::vector<DWORD> keys = {0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
    // 3000 draws from only 5000 possible keys bring repeats, so refused inserts are covered too.
    // The fixed seed of the generator keeps the keys the same from run to run.
    for (int i = 0; i < 3000; ++i)
        keys.push_back(anyKey(random) % 5000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        void* value = Item(i % g_Items.size());
        const bool inserted = expected.emplace(keys[i], value).second;
        ASSERT_EQ(table.Insert(keys[i], value), inserted ? TRUE : FALSE) << keys[i];
    }
    // Removes every third drawn key. A repeated key may come up again after its removal, and then
    // both sides must report nothing. Of the four special keys, 0 and 0x7FFFFFFF go, while
    // 0x80000000 and 0xFFFFFFFF stay for the order check.
    for (std::size_t i = 0; i < keys.size(); i += 3) {
        const auto found = expected.find(keys[i]);
        void* value = found == expected.end() ? nullptr : found->second;
        EXPECT_EQ(table.Remove(keys[i]), value);
        expected.erase(keys[i]);
    }

    ASSERT_EQ(table.GetPairCount(), expected.size());
    DWORD pair = 0;
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(table.GetKeyAt(pair), key);
        ASSERT_EQ(table.GetValueAt(pair), value);
        ++pair;
    }
    for (DWORD key = 0; key < 5000; key += 7) {
        // A start value that is no possible position here, so a search that leaves the output
        // untouched is noticed.
        DWORD insertAt = 0xDEAD;
        const DWORD found = table.SearchPair(key, &insertAt);
        const auto lower = expected.lower_bound(key);
        const auto index = static_cast<DWORD>(std::distance(expected.begin(), lower));
        // The insertion point equals the map's lower bound: the pair's own position if the key
        // exists, otherwise the place where it would go.
        EXPECT_EQ(insertAt, index) << key;
        EXPECT_EQ(found,
                  lower != expected.end() && lower->first == key ? index : CSortedKeyTable::kNone);
    }
}

TEST(SortedKeyTableTest, UniqueKeysAvoidTheTakenOnes)
{
    struct Case {
        const char* what;
        std::vector<DWORD> keys;
        DWORD start;
        DWORD unique;
    };
    // The start is returned if the table is empty or all keys lie below it. Otherwise the answer
    // is the largest key plus one, even if the start is free: keys 1 and 50 with start 10 give 51.
    // Only when the largest key is 0xFFFFFFFF is the run of taken keys followed upwards from the
    // start; if that run reaches the top, it wraps to 0.
    const Case cases[] = {
        {"empty", {}, 10, 10},
        {"all below the start", {1, 2, 3}, 10, 10},
        {"start taken", {10, 11, 12}, 10, 13},
        {"largest plus one", {1, 50}, 10, 51},
        {"top taken: after the run from the start", {5, 6, 7, 0xFFFFFFFF}, 5, 8},
        {"top taken, start free", {5, 6, 7, 0xFFFFFFFF}, 4, 4},
        {"run reaches the top", {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF}, 0xFFFFFFFD, 0},
        {"largest is 0xFFFFFFFD", {1, 0xFFFFFFFD}, 1, 0xFFFFFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSortedKeyTable table;
        for (const DWORD key : c.keys)
            table.Insert(key, Item(0));
        EXPECT_EQ(table.GetUniqueKey(c.start), c.unique);
    }
}

TEST(SortedKeyTableTest, WalksGiveValuesInKeyOrder)
{
    CSortedKeyTable table;
    EXPECT_EQ(table.First(), nullptr);
    EXPECT_EQ(table.Next(), nullptr);
    table.Insert(20, Item(2));
    table.Insert(10, Item(1));
    table.Insert(30, Item(3));

    EXPECT_EQ(table.First(), Item(1));
    EXPECT_EQ(table.GetCurKey(), 10u);
    EXPECT_EQ(table.Next(), Item(2));
    EXPECT_EQ(table.Next(), Item(3));
    EXPECT_EQ(table.Next(), nullptr);
    EXPECT_EQ(table.GetCurValue(), Item(3)); // stays on the last pair
    EXPECT_EQ(table.Prev(), Item(2));
    EXPECT_EQ(table.Last(), Item(3));
    EXPECT_EQ(table.Seek(10), Item(1));
    EXPECT_EQ(table.Prev(), nullptr);
    // Finding by value also moves the current position, so the current key becomes 20.
    EXPECT_EQ(table.SeekValue(Item(2)), Item(2));
    EXPECT_EQ(table.GetCurKey(), 20u);
    EXPECT_EQ(table.Seek(15), nullptr);
}

TEST(AutoIndexTableTest, HandsOutRisingIndexesAndReusesAfterAWrap)
{
    // The arguments are the first index, the number of slots and the growth step: indexes 1 to 4
    // at first, then four more.
    CAutoIndexTable table(1, 4, 4);
    EXPECT_EQ(table.Insert(Item(1)), 1u);
    EXPECT_EQ(table.Insert(Item(2)), 2u);
    EXPECT_EQ(table.Insert(Item(3)), 3u);
    EXPECT_EQ(table.Insert(Item(4)), 4u);
    EXPECT_EQ(table.Remove(2), Item(2));
    EXPECT_EQ(table.GetUsedCount(), 3u);
    // The freed index 2 is not reused at once after a removal in general; it comes up here because
    // the search has passed the last slot, index 4.
    EXPECT_EQ(table.Insert(Item(5)), 2u); // the search wraps to the freed slot
    EXPECT_EQ(table.GetSize(), 4u);
    EXPECT_EQ(table.Insert(Item(6)), 5u); // full: the table grows
    EXPECT_EQ(table.GetSize(), 8u);
    EXPECT_EQ(table.Get(5), Item(6));
    EXPECT_EQ(table.GetIndex(Item(5)), 2u);
    EXPECT_EQ(table.GetHighestIndex(), 5u);
}

TEST(AutoIndexTableTest, RefusesNullItemsAndIndexesOutsideTheTable)
{
    // Two slots from index 10, so 10 and 11 exist without growing.
    CAutoIndexTable table(10, 2, 2);
    EXPECT_EQ(table.Insert(nullptr), CAutoIndexTable::kNone);
    // Index 12 could be reached by growing, but the null item is refused first; the size checked
    // below is still 2.
    EXPECT_EQ(table.Insert(12, nullptr), CAutoIndexTable::kNone);
    EXPECT_EQ(table.Insert(9, Item(0)), CAutoIndexTable::kNone); // below the start index
    EXPECT_EQ(table.GetUsedCount(), 0u);
    EXPECT_EQ(table.GetSize(), 2u);

    EXPECT_EQ(table.Remove(9), nullptr);
    EXPECT_EQ(table.Remove(50), nullptr);
    EXPECT_EQ(table.Get(0xFFFFFFFF), nullptr);
    EXPECT_EQ(table.Replace(10, Item(1)), nullptr); // not occupied
    EXPECT_FALSE(table.IsIndexValid(10));

    CAutoIndexTable fixed(0, 0, 0);
    EXPECT_EQ(fixed.Insert(Item(0)), CAutoIndexTable::kNone); // no slot and no growth
}

TEST(AutoIndexTableTest, PlacedItemsGrowTheTableAndCountOnce)
{
    CAutoIndexTable table(1, 2, 3);
    EXPECT_EQ(table.Insert(7, Item(7)), 7u);
    // Index 7 with a first index of 1 is slot 6, and 6 + 3 gives 9.
    EXPECT_EQ(table.GetSize(), 9u); // slot 6 plus the growth step
    // Unlike the sorted table, inserting at an occupied index overwrites the item, and the used
    // count stays at 1.
    EXPECT_EQ(table.Insert(7, Item(8)), 7u);
    EXPECT_EQ(table.GetUsedCount(), 1u);
    EXPECT_EQ(table.Get(7), Item(8));
    EXPECT_EQ(table.Replace(7, Item(9)), Item(8));
    // A null replacement is refused and the old item kept; emptying a slot is left to Remove.
    EXPECT_EQ(table.Replace(7, nullptr), nullptr);
    EXPECT_EQ(table.Get(7), Item(9));
}

TEST(AutoIndexTableTest, WalksSkipEmptySlots)
{
    CAutoIndexTable table(1, 8, 8);
    EXPECT_EQ(table.First(), nullptr);
    table.Insert(3, Item(3));
    table.Insert(6, Item(6));
    table.Insert(7, Item(7));

    EXPECT_EQ(table.First(), Item(3));
    EXPECT_EQ(table.GetCurIndex(), 3u);
    EXPECT_EQ(table.Next(), Item(6));
    EXPECT_EQ(table.Next(), Item(7));
    EXPECT_EQ(table.Next(), nullptr);
    // Running off the end leaves the position on the last item, whereas seeking an empty slot, as
    // below, clears it.
    EXPECT_EQ(table.GetCurIndex(), 7u);
    EXPECT_EQ(table.Last(), Item(7));
    EXPECT_EQ(table.Prev(), Item(6));
    EXPECT_EQ(table.Prev(), Item(3));
    EXPECT_EQ(table.Prev(), nullptr);
    EXPECT_EQ(table.Seek(4), nullptr);
    EXPECT_EQ(table.GetCurIndex(), CAutoIndexTable::kNone); // an empty slot
    EXPECT_EQ(table.SeekItem(Item(6)), Item(6));
}

TEST(AutoIndexTableTest, CopiesCompareEqual)
{
    CAutoIndexTable table(1, 4, 4);
    table.Insert(Item(1));
    table.Insert(Item(2));
    // The copy starts with a different first index, size and growth step, so Assign has to take
    // over more than the items.
    CAutoIndexTable copy(0, 0, 0);
    EXPECT_FALSE(copy.Equals(table));
    copy.Assign(table);
    EXPECT_TRUE(copy.Equals(table));
    // The next index is 3, as it would be in the source table. The insert changes the copy alone,
    // which is why the two then differ.
    EXPECT_EQ(copy.Insert(Item(3)), 3u);
    EXPECT_FALSE(copy.Equals(table));
}
