/*
 * Checks a map from int to int that keeps its pairs sorted by key, and LookupIdPair, which
 * searches a plain list of pairs.
 */
#include "core/int_to_int_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Inserts in the given order, so tests can pass unsorted or repeated keys.
CIntToIntMap MapOf(std::initializer_list<IntPair> pairs)
{
    CIntToIntMap map;
    for (const IntPair& pair : pairs)
        map.SetAt(pair.key, pair.value);
    return map;
}

} // namespace

TEST(IntToIntMapTest, FindGivesTheMatchOrTheInsertionPosition)
{
    // No valid position, so the 0 below proves that Find writes one even for an empty map.
    int position = -7;
    EXPECT_FALSE(CIntToIntMap().Find(3, &position));
    EXPECT_EQ(position, 0);

    const CIntToIntMap map = MapOf({{2, 20}, {5, 50}, {9, 90}});
    struct Case {
        int key;
        bool found;
        int position;
    };
    // Among the keys 2, 5 and 9, 7 belongs before index 2, and 10 at 3, the map's size.
    const Case cases[] = {{7, false, 2}, {10, false, 3}, {5, true, 1},
                          {-1, false, 0}, {2, true, 0}, {9, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(map.Find(c.key, &position), c.found);
        EXPECT_EQ(position, c.position);
    }
}

TEST(IntToIntMapTest, SetAtKeepsKeysUniqueAndSorted)
{
    CIntToIntMap map = MapOf({{5, 1}, {5, 2}});
    ASSERT_EQ(map.GetSize(), 1);
    EXPECT_EQ(map.ElementAt(0), (IntPair{5, 2}));

    // The smallest int is written as a difference because 2147483648 does not fit an int. Ordering
    // keys by subtraction would overflow on it.
    map = MapOf({{9, 0}, {-3, 1}, {4, 2}, {0, 3}, {-2147483647 - 1, 4}});
    const std::vector<IntPair> expected = {
        {-2147483647 - 1, 4}, {-3, 1}, {0, 3}, {4, 2}, {9, 0}};
    EXPECT_EQ(std::vector<IntPair>(map.GetPairs().begin(), map.GetPairs().end()), expected);
}

TEST(IntToIntMapTest, LookupLeavesTheVariableAloneWhenAbsent)
{
    const CIntToIntMap map = MapOf({{1, 10}, {3, 30}});
    int value = 99;
    EXPECT_FALSE(map.Lookup(2, &value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(map.Lookup(3, &value));
    EXPECT_EQ(value, 30);
    EXPECT_TRUE(map.Lookup(1));
}

// The answer -1 means absent, so a stored -1 would look the same.
TEST(IntToIntMapTest, LookupIdPairTakesTheFirstOfRepeatedKeys)
{
    const std::vector<IntPair> pairs = {{4, 1}, {7, 2}, {4, 3}};
    EXPECT_EQ(LookupIdPair(4, pairs), 1);
    EXPECT_EQ(LookupIdPair(7, pairs), 2);
    EXPECT_EQ(LookupIdPair(8, pairs), -1);
    EXPECT_EQ(LookupIdPair(0, {}), -1);
}
