/*
 * Tests an ordered list of pointers that is kept in a chain of linked blocks and remembers a
 * current position. Filled builds a container by appending numbered items; ItemsOf then shows the
 * order a caller sees, and ShapeOf the capacity and fill of the blocks beneath. Comparing both
 * tells a wrong order apart from a wrong split. The random test runs the same edits on a plain
 * vector, and the current item has to stay with its pointer while positions shift around it.
 */
#include "storage/stream/block_container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Turns a number into a pointer that the tests compare and never dereference. Numbers start at 1,
// because Item(0) would be null, the answer the container gives for no item.
void* Item(std::uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Capacity is the number of slots a block has, count the number in use. The defaulted comparison
// lets whole lists of shapes be compared at once.
struct BlockShape {
    int capacity;
    int count;

    friend bool operator==(const BlockShape&, const BlockShape&) = default;
};

std::vector<BlockShape> ShapeOf(const CBlockContainer& container)
{
    std::vector<BlockShape> shape;
    // A container without blocks has a null first block and yields an empty list.
    for (const CContainerBlock* block = container.GetFirstBlock(); block != nullptr;
         block = block->next)
        shape.push_back({block->capacity, block->count});
    return shape;
}

std::vector<void*> ItemsOf(const CBlockContainer& container)
{
    std::vector<void*> items;
    for (std::uint32_t i = 0; i < container.Count(); ++i)
        items.push_back(container.GetObject(i));
    return items;
}

CBlockContainer Filled(std::uint16_t blockSize, std::uint16_t initialSize, std::uint16_t reSize,
                       std::uintptr_t count)
{
    CBlockContainer container(blockSize, initialSize, reSize);
    // kNoPosition lies past the end, so each insert appends, and position i ends up holding Item(i
    // + 1).
    for (std::uintptr_t i = 1; i <= count; ++i)
        container.Insert(Item(i), CBlockContainer::kNoPosition);
    return container;
}

} // namespace

TEST(BlockContainerTest, ConstructorNormalisesItsSettings)
{
    struct Case {
        std::uint16_t block, initial, step;
        std::uint16_t wantBlock, wantInitial, wantStep;
    };
    // Limits show in the expected values: a step below 2 becomes 2, a block below 4 becomes 4, and
    // 16368 is the ceiling. With a step of 16 an initial size of 40 drops to 32 while 48 stays,
    // and 2000 is cut to the block size of 1024.
    const Case cases[] = {
        {1024, 16, 16, 1024, 16, 16}, {100, 16, 16, 88, 16, 16},
        {2, 0, 0, 4, 2, 2},           {20000, 5000, 20000, 16368, 16368, 16368},
        {1024, 40, 16, 1024, 32, 16}, {1024, 2000, 16, 1024, 1024, 16},
        {1024, 48, 16, 1024, 48, 16}, {10, 3, 1, 10, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << "," << c.initial << "," << c.step);
        const CBlockContainer container(c.block, c.initial, c.step);
        EXPECT_EQ(container.GetBlockSize(), c.wantBlock);
        EXPECT_EQ(container.GetInitSize(), c.wantInitial);
        EXPECT_EQ(container.GetReSize(), c.wantStep);
    }
}

TEST(BlockContainerTest, AFullBlockSplitsAtTheEndIntoASmallNewBlock)
{
    // The first block starts with 16 slots and grows to its limit of 1024. Item 1025 then opens a
    // block of the initial size and the full one is not halved, so appending leaves full blocks
    // behind.
    const CBlockContainer container = Filled(1024, 16, 16, 1025);
    EXPECT_EQ(ShapeOf(container), (std::vector<BlockShape>{{1024, 1024}, {16, 1}}));
    EXPECT_EQ(container.GetObject(1024), Item(1025));
}

TEST(BlockContainerTest, AFullBlockSplitsInTheMiddleIntoTwoHalves)
{
    struct Case {
        std::uint32_t position;
        std::vector<BlockShape> shape;
    };
    // 1024 items split into 512 and 512, and the new one makes 513 on its side. Both halves get
    // 528 slots, the next multiple of 16 above 512. Position 512 lies on the seam and goes to the
    // first half; position 0 puts a small block in front and splits nothing.
    const Case cases[] = {
        {700, {{528, 512}, {528, 513}}},
        {300, {{528, 513}, {528, 512}}},
        {512, {{528, 513}, {528, 512}}},
        {0, {{16, 1}, {1024, 1024}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CBlockContainer container = Filled(1024, 16, 16, 1024);
        std::vector<void*> expected = ItemsOf(container);
        container.Insert(Item(9999), c.position);
        expected.insert(expected.begin() + c.position, Item(9999));
        EXPECT_EQ(ShapeOf(container), c.shape);
        EXPECT_EQ(ItemsOf(container), expected);
    }
}

TEST(BlockContainerTest, RemovingEveryItemKeepsOneEmptyBlock)
{
    CBlockContainer container = Filled(8, 4, 4, 20);
    // Taking the middle item makes blocks shrink and vanish inside the chain as well as at its
    // ends.
    while (container.Count() > 0)
        container.Remove(container.Count() / 2);
    EXPECT_EQ(ShapeOf(container).size(), 1u);
    EXPECT_EQ(container.First(), nullptr);
    EXPECT_EQ(container.GetCurObject(), nullptr);
    EXPECT_EQ(container.GetCurPos(), CBlockContainer::kNoPosition);
    EXPECT_EQ(container.RemoveCurrent(), nullptr);

    // Position 3 is past the end of an empty container, so the item lands at 0 and becomes the
    // current one.
    container.Insert(Item(5), 3);
    EXPECT_EQ(ItemsOf(container), (std::vector<void*>{Item(5)}));
    EXPECT_EQ(container.GetCurObject(), Item(5));
}

TEST(BlockContainerTest, WalksStopAtTheEnds)
{
    CBlockContainer container = Filled(4, 2, 2, 9); // several blocks
    EXPECT_EQ(container.Last(), Item(9));
    // Running off the end returns null but leaves the position on the last item, so a Prev would
    // continue from there.
    EXPECT_EQ(container.Next(), nullptr);
    EXPECT_EQ(container.GetCurPos(), 8u);
    EXPECT_EQ(container.First(), Item(1));
    EXPECT_EQ(container.Prev(), nullptr);
    EXPECT_EQ(container.GetCurPos(), 0u);

    std::vector<void*> forward;
    // A null return ends the walk, so this loop suits containers without null items; those that
    // SetSize fills would stop it early.
    for (void* item = container.First(); item != nullptr; item = container.Next())
        forward.push_back(item);
    EXPECT_EQ(forward, ItemsOf(container));
    std::vector<void*> backward;
    for (void* item = container.Last(); item != nullptr; item = container.Prev())
        backward.insert(backward.begin(), item);
    EXPECT_EQ(backward, forward);
}

TEST(BlockContainerTest, PositionsBeyondTheCountChangeNothing)
{
    CBlockContainer container = Filled(8, 4, 4, 5);
    container.Seek(2);
    // With five items, 5 is the first position out of range. Insert treats such a position as the
    // end, whereas these calls return null and leave both the items and the current position of 2
    // alone.
    EXPECT_EQ(container.GetObject(5), nullptr);
    EXPECT_EQ(container.GetObjectPtr(5), nullptr);
    EXPECT_EQ(container.Remove(5), nullptr);
    EXPECT_EQ(container.Replace(Item(77), 5), nullptr);
    EXPECT_EQ(container.Seek(5), nullptr);
    EXPECT_EQ(container.GetCurPos(), 2u);
    EXPECT_EQ(container.Count(), 5u);
    // The item to insert before is not in the container, so nothing is added.
    EXPECT_EQ(container.InsertBefore(Item(1), Item(99)), CBlockContainer::kNoPosition);
    EXPECT_EQ(container.Count(), 5u);
    EXPECT_EQ(container.GetPos(Item(1), 5, true), CBlockContainer::kNoPosition);
}

TEST(BlockContainerTest, GetPosSearchesBothWaysFromAStart)
{
    CBlockContainer container(4, 2, 2);
    // The value 3 sits at positions 2, 5 and 8, spread over several blocks, so a search has to
    // cross block borders.
    const std::uintptr_t values[] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    for (const std::uintptr_t v : values)
        container.Insert(Item(v), CBlockContainer::kNoPosition);
    EXPECT_EQ(container.GetPos(Item(3)), 2u);
    EXPECT_EQ(container.GetPos(Item(3), 3, true), 5u);
    // The start itself is part of the search: from 5 the match is 5. Searching backward from 4
    // gives 2, and from 1 there is nothing left to find.
    EXPECT_EQ(container.GetPos(Item(3), 5, true), 5u);
    EXPECT_EQ(container.GetPos(Item(3), 4, false), 2u);
    EXPECT_EQ(container.GetPos(Item(3), 1, false), CBlockContainer::kNoPosition);
    EXPECT_EQ(container.GetPos(Item(1), 8, false), 6u);
    EXPECT_EQ(container.GetPos(Item(4)), CBlockContainer::kNoPosition);
}

// Random inserts, removals and replacements against a plain vector, with small blocks so that
// blocks split, grow, shrink and vanish often; the current item must follow its item.
TEST(BlockContainerTest, KeepsOrderAndCurrentItemThroughRandomEdits)
{
    for (const auto& [block, initial, step] :
         {std::tuple{4, 2, 2}, std::tuple{8, 4, 4}, std::tuple{16, 4, 4}, std::tuple{30, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << block << "," << initial << "," << step);
        CBlockContainer container(static_cast<std::uint16_t>(block),
                                  static_cast<std::uint16_t>(initial),
                                  static_cast<std::uint16_t>(step));
        std::vector<void*> model;
        std::mt19937 random(12345);
        std::uintptr_t next = 1;
        for (int round = 0; round < 4000; ++round) {
            // Six rolls in ten insert, three remove and one moves the current position, so the
            // list grows over time. An empty list forces an insert, as the other branches take a
            // remainder by its size.
            const auto roll = random() % 10;
            void* const current = container.GetCurObject();
            if (roll < 6 || model.empty()) {
                // The range reaches one past the end, a position the container treats as an
                // append; the model has to clamp it with std::min to do the same.
                const std::uint32_t position =
                    static_cast<std::uint32_t>(random() % (model.size() + 2));
                container.Insert(Item(next), position);
                model.insert(model.begin() + std::min<std::size_t>(position, model.size()),
                             Item(next));
                // Numbers are not reused, so comparing pointers identifies an item without doubt.
                ++next;
                if (current != nullptr) {
                    ASSERT_EQ(container.GetCurObject(), current);
                }
            } else if (roll < 9) {
                const std::uint32_t position = static_cast<std::uint32_t>(random() % model.size());
                void* const removed = container.Remove(position);
                ASSERT_EQ(removed, model[position]);
                model.erase(model.begin() + position);
                // When the current item itself is removed, another takes its place, and which one
                // is not checked here.
                if (current != nullptr && current != removed) {
                    ASSERT_EQ(container.GetCurObject(), current);
                }
            } else {
                const std::uint32_t position = static_cast<std::uint32_t>(random() % model.size());
                container.Seek(position);
                ASSERT_EQ(container.GetCurPos(), position);
            }
            ASSERT_EQ(container.Count(), model.size());
        }
        EXPECT_EQ(ItemsOf(container), model);
        // Splitting and shrinking must not leave a block holding more than its slots or more than
        // the block limit.
        for (const BlockShape& shape : ShapeOf(container)) {
            EXPECT_LE(shape.count, shape.capacity);
            EXPECT_LE(shape.count, container.GetBlockSize());
        }
    }
}

TEST(BlockContainerTest, SetSizeCutsAndFillsWithNull)
{
    CBlockContainer container = Filled(8, 4, 4, 20);
    // Makes item 20 current, so the cut below removes the block it is in and the position has to
    // fall back to the last item kept.
    container.Last();
    container.SetSize(5);
    EXPECT_EQ(ItemsOf(container),
              (std::vector<void*>{Item(1), Item(2), Item(3), Item(4), Item(5)}));
    EXPECT_EQ(container.GetCurObject(), Item(5)); // the current block was dropped

    container.SetSize(21);
    EXPECT_EQ(container.Count(), 21u);
    EXPECT_EQ(container.GetObject(4), Item(5));
    for (std::uint32_t i = 5; i < 21; ++i)
        EXPECT_EQ(container.GetObject(i), nullptr);
    for (const BlockShape& shape : ShapeOf(container))
        EXPECT_LE(shape.count, 8);

    // Cutting to zero drops the whole chain, unlike removing items one by one, which keeps an
    // empty block. Growing from that state has to create the first block again.
    container.SetSize(0);
    EXPECT_EQ(container.Count(), 0u);
    EXPECT_EQ(container.GetFirstBlock(), nullptr);
    container.SetSize(3);
    EXPECT_EQ(ItemsOf(container), (std::vector<void*>(3, nullptr)));
    EXPECT_EQ(container.GetCurPos(), 0u);
}

TEST(BlockContainerTest, ACountMakesFullBlocksOfNullItems)
{
    // The explicit type picks the constructor that takes a count. 40000 is 2 * 16368 + 7264, so
    // the last block is just as large as it needs to be.
    CBlockContainer container(std::uint32_t{40000});
    EXPECT_EQ(ShapeOf(container),
              (std::vector<BlockShape>{{16368, 16368}, {16368, 16368}, {7264, 7264}}));
    EXPECT_EQ(container.GetCurPos(), 0u);
    EXPECT_EQ(container.GetObject(39999), nullptr);
    container.Replace(Item(3), 39999);
    EXPECT_EQ(container.GetPos(Item(3)), 39999u);
}

TEST(BlockContainerTest, CopiesHoldTheSamePointersAndCurrentPosition)
{
    CBlockContainer original = Filled(4, 2, 2, 11);
    original.Seek(6);
    const CBlockContainer copy(original);
    EXPECT_TRUE(copy.Equals(original));
    EXPECT_EQ(ShapeOf(copy), ShapeOf(original));
    EXPECT_EQ(copy.GetCurPos(), 6u);

    // Equals looks at the items and their order, so a different division into blocks makes no
    // difference.
    CBlockContainer other = Filled(16, 16, 16, 11); // same items, other blocks
    EXPECT_TRUE(other.Equals(original));
    other.Replace(Item(100), 10);
    EXPECT_FALSE(other.Equals(original));
    other = original;
    EXPECT_TRUE(other.Equals(original));
    // Editing the assigned container has to leave the original as it was; if they shared blocks,
    // the two would still compare equal.
    other.Remove(0);
    EXPECT_FALSE(other.Equals(original));
}

TEST(BlockContainerTest, InsertAtCurrentAndBefore)
{
    CBlockContainer container = Filled(8, 4, 4, 3);
    container.Seek(1);
    // Item 10 takes position 1 and pushes Item(2) to position 2, so the current position moves
    // along with its item.
    container.InsertAtCurrent(Item(10));
    EXPECT_EQ(container.GetCurObject(), Item(2)); // the current item stays current
    EXPECT_EQ(container.InsertBefore(Item(20), Item(3)), 3u);
    EXPECT_EQ(ItemsOf(container),
              (std::vector<void*>{Item(1), Item(10), Item(2), Item(20), Item(3)}));
    EXPECT_EQ(container.ReplaceCurrent(Item(30)), Item(2));
    // Removing the current item returns it and makes the one after it current, here Item(20).
    EXPECT_EQ(container.RemoveCurrent(), Item(30));
    EXPECT_EQ(container.GetCurObject(), Item(20));
}
