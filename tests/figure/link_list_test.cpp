#include "figure/link_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct ListKey {
    int id = 0;
};

using PlainList = CLinkList<ListKey, int>;
using CompactList = CCompactLinkList<ListKey, int>;

/// The live items met by visiting the slots, as the registry's walk meets them.
template <class List>
std::vector<std::pair<const ListKey*, int>> VisitedItems(const List& list)
{
    std::vector<std::pair<const ListKey*, int>> items;
    for (std::size_t slot = 0; slot < list.GetSlotCount(); ++slot) {
        const auto& item = list.GetSlot(slot);
        if (item.key)
            items.emplace_back(item.key, item.extra);
    }
    return items;
}

template <class List>
std::vector<std::pair<const ListKey*, int>> CopiedItems(const List& list)
{
    std::vector<std::pair<const ListKey*, int>> items;
    for (const auto& item : list.GetItems())
        items.emplace_back(item.key, item.extra);
    return items;
}

/// Runs one operation on both lists: a key index >= 0 adds that key, below 0 removes key
/// (-index - 1); index kNull adds or removes the null key. Every answer and the state after
/// must agree.
class ListPair {
public:
    static constexpr int kNull = 1000;

    void Add(int index, int extra)
    {
        ListKey* key = index == kNull ? nullptr : &m_Keys[static_cast<std::size_t>(index)];
        EXPECT_EQ(m_Compact.Add(key, extra), m_Plain.Add(key, extra)) << "add " << index;
        Check();
    }

    void Remove(int index)
    {
        const ListKey* key = index == kNull ? nullptr : &m_Keys[static_cast<std::size_t>(index)];
        EXPECT_EQ(m_Compact.Remove(key), m_Plain.Remove(key)) << "remove " << index;
        Check();
    }

    void Check()
    {
        EXPECT_EQ(m_Compact.GetCount(), m_Plain.GetCount());
        EXPECT_EQ(m_Compact.IsEmpty(), m_Plain.IsEmpty());
        EXPECT_EQ(VisitedItems(m_Compact), VisitedItems(m_Plain));
        EXPECT_EQ(CopiedItems(m_Compact), CopiedItems(m_Plain));
        EXPECT_FALSE(m_Compact.Contains(nullptr));
        for (ListKey& key : m_Keys) {
            ASSERT_EQ(m_Compact.Contains(&key), m_Plain.Contains(&key));
            const int* compact = m_Compact.Find(&key);
            const int* plain = m_Plain.Find(&key);
            ASSERT_EQ(compact != nullptr, plain != nullptr);
            if (compact) {
                EXPECT_EQ(*compact, *plain);
            }
        }
    }

    std::array<ListKey, 40> m_Keys{};
    CompactList m_Compact;
    PlainList m_Plain;
};

TEST(CompactLinkListTest, ScriptedOperationsAnswerAsTheFullList)
{
    // Each script: adds (key >= 0), removes (key < 0, key -k-1), around the move from the
    // one kept item to the full list and back through empty.
    struct Script {
        const char* name;
        std::vector<int> steps;
    };
    const std::vector<Script> scripts{
        {"one item added twice, removed twice", {3, 3, -4, -4}},
        {"second item moves the list", {1, 2, 1, 2, -2, -3}},
        {"removed single slot refilled by another key", {5, -6, 7, 7, -8, 5}},
        {"remove from empty and an unknown key", {-1, 0, -2, -1}},
        {"null key is never listed", {ListPair::kNull, 0, -ListPair::kNull - 1, ListPair::kNull}},
        {"block grows from two slots to the longest searched in place",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, -16, 15}},
        {"holes of the block carried into the full list, then swept",
         {0,   1,   2,   -2,  3,   -4,  4,  5,  6,  7,   8,   9,  10,  11,
          12,  13,  14,  15,  16,  -1,  -3, -5, -6, -7,  -8,  -9, -10, -11,
          -12, -13, -14, -15, -16, -17, 18, 19, 1,  -19, -20, -2, 20}},
        {"block emptied by removals and filled again", {4, 5, -5, -6, -5, 6, 4, 5, -7, 7}},
        {"past the index size, holes swept",
         {0,  1,   2,   3,   4,   5,   6,   7,  8,  9,   10,  11,  12, 13,
          14, 15,  16,  17,  18,  19,  -1,  -2, -3, -4,  -5,  -6,  -7, -8,
          -9, -10, -11, -12, -13, -14, -15, 1,  2,  -17, -18, -19, -20}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        ListPair pair;
        int extra = 0;
        for (const int step : script.steps) {
            if (step == -ListPair::kNull - 1)
                pair.Remove(ListPair::kNull);
            else if (step >= 0)
                pair.Add(step, ++extra);
            else
                pair.Remove(-step - 1);
        }
    }
}

TEST(CompactLinkListTest, RandomOperationsAnswerAsTheFullList)
{
    for (const int keys : {1, 2, 3, 20, 40}) {
        SCOPED_TRACE("keys " + std::to_string(keys));
        std::mt19937 random(static_cast<unsigned>(keys));
        std::uniform_int_distribution<int> key(0, keys - 1);
        std::bernoulli_distribution add(0.6);
        ListPair pair;
        for (int step = 0; step < 600 && !testing::Test::HasFailure(); ++step) {
            if (add(random))
                pair.Add(key(random), step);
            else
                pair.Remove(key(random));
        }
    }
}

// The registry walks a reader list by slot while the walk may add readers: every item listed
// when the walk starts is met once, in order, whichever form the list moves to on the way.
TEST(CompactLinkListTest, WalkThatAddsMeetsEveryItemListedBeforeOnce)
{
    struct Case {
        const char* name;
        std::vector<int> before; // steps as in the scripts: adds, and removes as -key - 1
    };
    const std::vector<Case> cases{
        {"one item", {0}},
        {"two items, the block fills on the walk", {0, 1}},
        {"holes in the block", {0, 1, 2, 3, -2, 4, -4}},
        {"block that moves to the full list on the walk",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -3, -7, 13, 14, 15}},
        {"holes behind the walk when the block moves to the full list",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1, -2}},
        {"full list with holes",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, -1, -5, -17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListPair pair;
        for (const int step : c.before) {
            if (step >= 0)
                pair.Add(step, step);
            else
                pair.Remove(-step - 1);
        }
        auto walk = [&pair](auto& list) {
            const auto listed = VisitedItems(list);
            std::vector<std::pair<const ListKey*, int>> met;
            int added = 20;
            for (std::size_t slot = 0; slot < list.GetSlotCount(); ++slot) {
                const auto item = list.GetSlot(slot);
                if (item.key && item.extra < 20)
                    met.emplace_back(item.key, item.extra);
                if (added < 40) {
                    list.Add(&pair.m_Keys[static_cast<std::size_t>(added)], added);
                    ++added;
                }
            }
            EXPECT_EQ(met, listed);
        };
        walk(pair.m_Compact);
        walk(pair.m_Plain);
        pair.Check();
    }
}

TEST(NumberListTest, OperationsAnswerAsAVector)
{
    // Each script: numbers >= 0 are added, -n - 1 removes n; a reserve step asks for room.
    constexpr int kReserve = 1000;
    struct Script {
        const char* name;
        std::vector<int> steps;
        std::size_t reserve = 0; // the room a reserve step asks for
    };
    const std::vector<Script> scripts{
        {"kept in place", {1, 2, -2, 3, -4, -2, 5}},
        {"grows onto the heap and keeps its order", {1, 2, 3, 4, 5, 6, 7, 8, 9, -5, -1, -9, 10}},
        {"removes the first of equal numbers", {7, 3, 7, 3, -8, -4, -8, 7}},
        {"room reserved before the first number", {kReserve, 1, 2, 3, 4, 5, -3, 6}, 5},
        {"room reserved past what it holds", {1, 2, 3, kReserve, 4, 5, 6, 7, 8, 9, -1}, 7},
        {"reserve below what it holds keeps it", {1, 2, 3, 4, kReserve, 5, -2}, 1},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        CNumberList list;
        std::vector<std::uint32_t> plain;
        for (const int step : script.steps) {
            if (step == kReserve) {
                list.Reserve(script.reserve);
                EXPECT_GE(list.GetCapacity(), script.reserve);
            } else if (step >= 0) {
                list.PushBack(static_cast<std::uint32_t>(step));
                plain.push_back(static_cast<std::uint32_t>(step));
            } else {
                const auto value = static_cast<std::uint32_t>(-step - 1);
                const auto found = std::find(plain.begin(), plain.end(), value);
                EXPECT_EQ(list.Remove(value), found != plain.end()) << "remove " << value;
                if (found != plain.end())
                    plain.erase(found);
            }
            ASSERT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()), plain);
            ASSERT_EQ(list.GetSize(), plain.size());
            ASSERT_EQ(list.IsEmpty(), plain.empty());
            for (std::size_t i = 0; i < plain.size(); ++i)
                ASSERT_EQ(list[i], plain[i]);
        }
        // A moved list takes the numbers and leaves an empty list that serves again.
        CNumberList moved = std::move(list);
        EXPECT_EQ(std::vector<std::uint32_t>(moved.begin(), moved.end()), plain);
        EXPECT_TRUE(list.IsEmpty());
        list.PushBack(42);
        EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()),
                  std::vector<std::uint32_t>{42});
        moved = std::move(list);
        EXPECT_EQ(std::vector<std::uint32_t>(moved.begin(), moved.end()),
                  std::vector<std::uint32_t>{42});
    }
}

TEST(NumberListTest, TakesLessRoomThanASmallListOfTwo)
{
    EXPECT_LT(sizeof(CNumberList), sizeof(CSmallList<std::uint32_t, 2>));
}

TEST(CompactLinkListTest, AnEmptyOrOneItemListTakesLessRoomThanTheFullList)
{
    EXPECT_LT(sizeof(CompactList) * 2, sizeof(PlainList));
}

// A store's blocks: aligned for pointers, never overlapping while taken, the last block given
// back taken first for its size; blocks past the sizes cut from chunks come from the heap.
TEST(ListStoreTest, BlocksAreAlignedApartAndTheLastGivenIsTakenFirst)
{
    struct Case {
        std::size_t bytes;
        std::size_t count; // blocks taken at once; past 64 KiB for the smaller sizes
        bool reused;       // a given block comes back for the next take of its size
    };
    const Case cases[] = {
        {1, 10, true},      {8, 9000, true},   {12, 100, true},  {56, 3000, true},
        {104, 1000, true},  {392, 400, true},  {512, 300, true}, {513, 20, false},
        {4000, 20, false},
    };
    for (const bool shared : {false, true}) {
        CListStore sharedStore; // every case in one store, or each in its own
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.bytes) + (shared ? " shared" : " own"));
            CListStore ownStore;
            CListStore& store = shared ? sharedStore : ownStore;
            std::vector<unsigned char*> blocks;
            for (std::size_t i = 0; i < c.count; ++i) {
                auto* block = static_cast<unsigned char*>(store.Take(c.bytes));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(void*), 0u);
                std::fill(block, block + c.bytes, static_cast<unsigned char>(i));
                blocks.push_back(block);
            }
            std::vector<unsigned char*> sorted = blocks;
            std::sort(sorted.begin(), sorted.end());
            for (std::size_t i = 1; i < sorted.size(); ++i)
                ASSERT_GE(static_cast<std::size_t>(sorted[i] - sorted[i - 1]), c.bytes);
            // Every other block back, newest first; each comes back in turn.
            for (std::size_t i = 0; i < blocks.size(); i += 2) {
                store.Give(blocks[i], c.bytes);
                void* again = store.Take(c.bytes);
                if (c.reused) {
                    EXPECT_EQ(again, blocks[i]);
                }
                blocks[i] = static_cast<unsigned char*>(again);
                std::fill(blocks[i], blocks[i] + c.bytes, static_cast<unsigned char>(i));
            }
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                ASSERT_EQ(std::count(blocks[i], blocks[i] + c.bytes, static_cast<unsigned char>(i)),
                          static_cast<std::ptrdiff_t>(c.bytes));
            }
            // Half of them given back in a scrambled order; the store frees the rest.
            std::mt19937 random(static_cast<unsigned>(c.bytes));
            std::shuffle(blocks.begin(), blocks.end(), random);
            for (std::size_t i = 0; i < blocks.size() / 2; ++i)
                store.Give(blocks[i], c.bytes);
        }
    }
}

// Lists kept in a store answer as the same lists on the heap and as the plain ones, through
// many stores made and destroyed, with lists of every form grown, emptied and removed from in
// any order, and lists still holding blocks when their store goes.
TEST(ListStoreTest, ListsKeptInAStoreAnswerAsListsOnTheHeap)
{
    using StoredList = CCompactLinkList<ListKey, int, CListStore>;
    using StoredNumbers = CBasicNumberList<CListStore>;
    constexpr std::size_t kLists = 24;
    std::array<ListKey, 40> keys{};
    for (unsigned round = 0; round < 6 && !testing::Test::HasFailure(); ++round) {
        SCOPED_TRACE("store " + std::to_string(round));
        CListStore store; // before the lists: it outlives them
        std::vector<StoredList> stored(kLists);
        std::vector<CompactList> heap(kLists);
        std::vector<PlainList> plain(kLists);
        std::vector<StoredNumbers> numbers(kLists);
        std::vector<std::vector<std::uint32_t>> vectors(kLists);
        std::mt19937 random(round);
        // Lists of a round take up to 2, 17 or 40 keys, and hold up to 6 or 300 numbers.
        const int keyCount = round % 3 == 0 ? 2 : round % 3 == 1 ? 17 : 40;
        const std::size_t numberCount = round % 2 ? 300 : 6;
        std::uniform_int_distribution<std::size_t> which(0, kLists - 1);
        std::uniform_int_distribution<int> key(0, keyCount - 1);
        std::uniform_int_distribution<int> op(0, 99);
        for (int step = 0; step < 4000; ++step) {
            const std::size_t i = which(random);
            const int choice = op(random);
            ListKey* k = &keys[static_cast<std::size_t>(key(random))];
            if (choice < 45) {
                const bool added = plain[i].Add(k, step);
                ASSERT_EQ(stored[i].Add(k, step, store), added);
                ASSERT_EQ(heap[i].Add(k, step), added);
            } else if (choice < 75) {
                const bool removed = plain[i].Remove(k);
                ASSERT_EQ(stored[i].Remove(k), removed);
                ASSERT_EQ(heap[i].Remove(k), removed);
            } else if (choice < 77) {
                stored[i].Clear(store);
                heap[i] = CompactList();
                plain[i] = PlainList();
            } else if (choice < 92) {
                if (vectors[i].size() < numberCount) {
                    numbers[i].PushBack(static_cast<std::uint32_t>(step), store);
                    vectors[i].push_back(static_cast<std::uint32_t>(step));
                }
            } else if (choice < 95) {
                numbers[i].Reserve(vectors[i].size() + static_cast<std::size_t>(choice % 7),
                                   store);
            } else if (choice < 99) {
                if (!vectors[i].empty()) {
                    const std::size_t at = static_cast<std::size_t>(step) % vectors[i].size();
                    ASSERT_TRUE(numbers[i].Remove(vectors[i][at]));
                    vectors[i].erase(vectors[i].begin() + static_cast<std::ptrdiff_t>(at));
                }
            } else {
                numbers[i].Clear(store);
                vectors[i].clear();
            }
            ASSERT_EQ(VisitedItems(stored[i]), VisitedItems(plain[i])) << step;
            ASSERT_EQ(CopiedItems(heap[i]), CopiedItems(plain[i])) << step;
            ASSERT_EQ(stored[i].GetCount(), plain[i].GetCount());
            ASSERT_EQ(std::vector<std::uint32_t>(numbers[i].begin(), numbers[i].end()),
                      vectors[i])
                << step;
        }
        // Every list is whole at the end, whatever its neighbours in the store did.
        for (std::size_t i = 0; i < kLists; ++i) {
            EXPECT_EQ(VisitedItems(stored[i]), VisitedItems(plain[i]));
            EXPECT_EQ(std::vector<std::uint32_t>(numbers[i].begin(), numbers[i].end()),
                      vectors[i]);
            for (ListKey& each : keys)
                ASSERT_EQ(stored[i].Contains(&each), plain[i].Contains(&each));
        }
        // Half the lists given back in a scrambled order; the others go with the store.
        std::vector<std::size_t> order(kLists);
        for (std::size_t i = 0; i < kLists; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i = 0; i < kLists / 2; ++i) {
            stored[order[i]].Clear(store);
            numbers[order[i]].Clear(store);
        }
    }
}

} // namespace
