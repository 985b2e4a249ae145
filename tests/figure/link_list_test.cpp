#include "figure/link_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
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

TEST(CompactLinkListTest, AnEmptyOrOneItemListTakesLessRoomThanTheFullList)
{
    EXPECT_LT(sizeof(CompactList) * 2, sizeof(PlainList));
}

} // namespace
