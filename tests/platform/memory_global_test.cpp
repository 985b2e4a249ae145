/*
 * Tests the global memory functions, where a block is known by a handle and its bytes are reached
 * between GlobalLock and GlobalUnlock. The helpers fill a block with a pattern or look for it, so
 * that each test can tell kept bytes from zeroed ones after a resize. Further tests cover lock
 * counts, dead and reused handles, sizes beyond the limit and use from several threads. Failures
 * are reported through return values, and a failed resize must leave the block as it was.
 */
#include "platform/memory/global_memory.h"
#include "platform/memory/global_memory_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Covers the low 20 bits of a handle. Two handles that agree in them name the same slot, and the
// bits above tell its successive uses apart.
constexpr std::uint32_t kSlotMask = 0xFFFFF; // the registry's slot index bits

/// Fills a locked block with a recognisable pattern.
void FillPattern(HGLOBAL block, std::size_t bytes, BYTE seed)
{
    // A failed ASSERT here ends only this helper; the calling test goes on.
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<BYTE>(seed + i * 7);
    GlobalUnlock(block);
}

// Counterpart of FillPattern: the same seed gives the same bytes, so seed 3 means 3, 10, 17. It
// takes and drops one lock of its own, so it also works on a block the caller holds locked. A dead
// handle gives false.
bool HasPattern(HGLOBAL block, std::size_t bytes, BYTE seed)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data)
        return false;
    // The loop stops at the first difference but still reaches the unlock below.
    bool same = true;
    for (std::size_t i = 0; i < bytes && same; ++i)
        same = data[i] == static_cast<BYTE>(seed + i * 7);
    GlobalUnlock(block);
    return same;
}

// Checks from up to but not including to; an empty range counts as zero.
bool IsZero(HGLOBAL block, std::size_t from, std::size_t to)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data)
        return false;
    const bool zero = std::all_of(data + from, data + to, [](BYTE b) { return b == 0; });
    GlobalUnlock(block);
    return zero;
}

TEST(GlobalMemoryTest, SizeIsExactlyWhatWasAskedAndNewBlocksAreZero)
{
    const UINT flagSets[] = {GMEM_FIXED, GMEM_MOVEABLE, GHND, GPTR, GMEM_MOVEABLE | GMEM_DDESHARE};
    const std::size_t sizes[] = {0, 1, 3, 14, 4095, 4096, 4097, 100001};
    for (const UINT flags : flagSets) {
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", size " << size);
            const HGLOBAL block = GlobalAlloc(flags, size);
            ASSERT_NE(block, 0u);
            EXPECT_EQ(GlobalSize(block), size);
            EXPECT_NE(GlobalLock(block), nullptr); // even an empty block can be locked
            GlobalUnlock(block);
            // Holds for GMEM_FIXED and GMEM_MOVEABLE too, although neither asks for zeroed memory.
            EXPECT_TRUE(IsZero(block, 0, size));
            EXPECT_EQ(GlobalFlags(block) & GMEM_DDESHARE, flags & GMEM_DDESHARE);
            EXPECT_EQ(GlobalFree(block), 0u);
        }
    }
}

TEST(GlobalMemoryTest, AllocCopyHoldsExactlyTheBytesAndFailsAsAllocDoes)
{
    const std::size_t sizes[] = {0, 1, 3, 4096, 4097, 100001};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<BYTE> bytes(size);
        // The same formula as in HasPattern with seed 5, so that helper can check the copy.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<BYTE>(5 + i * 7);
        const HGLOBAL block = GlobalAllocCopy(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.data(), size);
        ASSERT_NE(block, 0u);
        EXPECT_EQ(GlobalSize(block), size);
        EXPECT_TRUE(HasPattern(block, size, 5));
        EXPECT_EQ(GlobalFlags(block) & GMEM_DDESHARE, GMEM_DDESHARE);
        // The copy behaves as any block: it grows with zeros and frees once.
        ASSERT_EQ(GlobalReAlloc(block, size + 10, GMEM_MOVEABLE), block);
        EXPECT_TRUE(HasPattern(block, size, 5));
        // The ten added bytes are zero even though GMEM_ZEROINIT was not passed.
        EXPECT_TRUE(IsZero(block, size, size + 10));
        EXPECT_EQ(GlobalFree(block), 0u);
    }
    // A null source is accepted when there is nothing to copy; with a size of 4 below it fails.
    const HGLOBAL empty = GlobalAllocCopy(GMEM_MOVEABLE, nullptr, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    GlobalFree(empty);

    const BYTE one = 1;
    EXPECT_EQ(GlobalAllocCopy(GMEM_MOVEABLE, nullptr, 4), 0u); // no bytes to copy
    EXPECT_EQ(GlobalAllocCopy(GMEM_MOVEABLE, &one, kMaxGlobalBlockBytes + 1), 0u);
    // Makes the next allocation fail, once. The failure must be used up within this test, or it
    // would hit a later allocation.
    ScriptGlobalAllocFailures(1);
    EXPECT_EQ(GlobalAllocCopy(GMEM_MOVEABLE, &one, 1), 0u);
    const HGLOBAL after = GlobalAllocCopy(GMEM_MOVEABLE, &one, 1); // the script is used up
    EXPECT_NE(after, 0u);
    GlobalFree(after);
}

TEST(GlobalMemoryTest, LockCountRisesAndFalls)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, 0u);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    EXPECT_EQ(first, second);
    // The lock count sits in the low bits of the flags, so it is masked out before comparing.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    // TRUE means that locks remain, so FALSE is no sign of failure: both the last unlock and a
    // surplus one return it, and the count stays at 0.
    EXPECT_EQ(GlobalUnlock(block), TRUE); // still locked once
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GlobalUnlock(block), FALSE); // was not locked
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(block);
}

TEST(GlobalMemoryTest, ReAllocKeepsContentsAndZeroesNewBytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1000);
    ASSERT_NE(block, 0u);
    FillPattern(block, 1000, 3);

    struct Step {
        std::size_t size;
        std::size_t keep; // bytes of the pattern that must survive
    };
    // The steps run in order on one block, so keep is the smallest size reached so far: after
    // shrinking to 10, growing to 700 keeps only 10 bytes of the pattern.
    const Step steps[] = {{5000, 1000}, {1000, 1000}, {10, 10}, {700, 10}, {300000, 10}, {0, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.size);
        const HGLOBAL same = GlobalReAlloc(block, step.size, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_EQ(same, block);
        EXPECT_EQ(GlobalSize(block), step.size);
        EXPECT_TRUE(HasPattern(block, step.keep, 3));
        // A block that shrank and grew again shows zeros, not its old bytes.
        EXPECT_TRUE(IsZero(block, step.keep, step.size));
    }
    GlobalFree(block);
}

TEST(GlobalMemoryTest, LockedBlockMovesOnlyWhenAllowed)
{
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, 64);
    ASSERT_NE(block, 0u);
    FillPattern(block, 64, 9);
    // This lock is held on purpose to the end of the test, as the resizes below depend on it.
    ASSERT_NE(GlobalLock(block), nullptr);

    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, 0), 0u); // would have to move under the lock
    EXPECT_EQ(GlobalSize(block), 64u);
    // Cuts the pattern to 32 bytes, which is why only 32 are checked after the block grows.
    EXPECT_EQ(GlobalReAlloc(block, 32, 0), block); // shrinking stays in place
    EXPECT_EQ(GlobalSize(block), 32u);

    // GMEM_MOVEABLE allows the move despite the lock. The handle stays the same, but an address
    // from the earlier GlobalLock must not be used any more.
    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 1u << 20);
    EXPECT_TRUE(HasPattern(block, 32, 9));
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u); // the lock count survives the move
    GlobalFree(block);
}

TEST(GlobalMemoryTest, DeadHandlesAreDetectedNotUsed)
{
    const HGLOBAL freed = GlobalAlloc(GHND, 32);
    ASSERT_NE(freed, 0u);
    ASSERT_EQ(GlobalFree(freed), 0u);

    // A freed handle, all bits set, the freed handle with its top bit flipped, which keeps the
    // slot but changes the bits above, and a slot index with nothing above it.
    const HGLOBAL deadHandles[] = {freed, 0xFFFFFFFFu, freed ^ 0x80000000u, kSlotMask};
    for (const HGLOBAL dead : deadHandles) {
        SCOPED_TRACE(testing::Message() << "handle " << dead);
        EXPECT_EQ(GlobalLock(dead), nullptr);
        EXPECT_EQ(GlobalUnlock(dead), FALSE);
        EXPECT_EQ(GlobalSize(dead), 0u);
        EXPECT_EQ(GlobalFlags(dead), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(dead, 8, GMEM_MOVEABLE), 0u);
        EXPECT_EQ(GlobalFree(dead), dead); // a second free fails
    }
    EXPECT_EQ(GlobalLock(0), nullptr);
    // Zero is a special case: the result is 0, the same value as for success.
    EXPECT_EQ(GlobalFree(0), 0u);
}

TEST(GlobalMemoryTest, ReusedSlotDoesNotAliasTheOldHandle)
{
    const HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(stale, 0u);
    GlobalFree(stale);

    // Slots come back only once many others are free: free a few thousand blocks behind the
    // stale one, then allocate until its slot is used again.
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < 3000; ++i)
        blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
    for (const HGLOBAL block : blocks)
        EXPECT_EQ(GlobalFree(block), 0u);
    // Forget the freed handles, so that the list holds just live blocks for the final loop.
    blocks.clear();

    HGLOBAL reused = 0;
    // Each block stays allocated, so every round has to take another slot until the old one comes
    // up. The bound ends the search if it never does.
    for (int i = 0; i < 100000 && reused == 0; ++i) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
        ASSERT_NE(block, 0u);
        blocks.push_back(block);
        if ((block & kSlotMask) == (stale & kSlotMask))
            reused = block;
    }
    ASSERT_NE(reused, 0u) << "the freed slot was never reused";
    // Same slot, yet a different handle: the bits above the slot index must have changed.
    EXPECT_NE(reused, stale);
    EXPECT_EQ(GlobalLock(stale), nullptr);
    EXPECT_EQ(GlobalSize(stale), 0u);
    EXPECT_EQ(GlobalFree(stale), stale); // and it cannot free the new block
    EXPECT_EQ(GlobalSize(reused), 8u);
    // The reused block is in this list as well, so it is freed here and not separately.
    for (const HGLOBAL block : blocks)
        EXPECT_EQ(GlobalFree(block), 0u);
}

TEST(GlobalMemoryTest, AbsurdSizesFailWithoutThrowing)
{
    // One byte over the limit, then sizes so large that adding even a little to the first of them
    // would wrap around to a small number.
    const std::size_t absurd[] = {kMaxGlobalBlockBytes + 1, std::numeric_limits<std::size_t>::max(),
                                  std::numeric_limits<std::size_t>::max() / 2};
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, 0u);
    FillPattern(block, 16, 1);
    for (const std::size_t size : absurd) {
        SCOPED_TRACE(size);
        EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, size), 0u);
        EXPECT_EQ(GlobalReAlloc(block, size, GMEM_MOVEABLE), 0u);
        EXPECT_EQ(GlobalSize(block), 16u); // a failed reallocation leaves the block whole
        EXPECT_TRUE(HasPattern(block, 16, 1));
    }
    GlobalFree(block);
}

TEST(GlobalMemoryTest, ConcurrentUseKeepsBlocksApart)
{
    // Reports failure by its return value, so that the expectations run on the main thread after
    // the join.
    auto work = [](BYTE seed) {
        for (int i = 0; i < 2000; ++i) {
            // Sizes run from 1 to 97. The block is then doubled, and the first and last old bytes
            // must still hold this thread's seed; for size 5 those are bytes 0 and 4.
            const std::size_t size = 1 + static_cast<std::size_t>(i % 97);
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
            if (block == 0)
                return false;
            auto* data = static_cast<BYTE*>(GlobalLock(block));
            std::memset(data, seed, size);
            GlobalUnlock(block);
            const HGLOBAL grown = GlobalReAlloc(block, size * 2, GMEM_MOVEABLE);
            const auto* check = static_cast<const BYTE*>(GlobalLock(grown));
            const bool kept = check && check[0] == seed && check[size - 1] == seed;
            GlobalUnlock(grown);
            if (!kept || GlobalFree(grown) != 0)
                return false;
        }
        return true;
    };
    // Each thread writes its own element, so no lock is needed as long as the array is read after
    // the joins.
    bool results[4] = {};
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. The seeds 0x10 to
    // 0x13 differ, so a block shared by two threads could show a foreign byte.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = work(static_cast<BYTE>(0x10 + t)); });
    for (auto& thread : threads)
        thread.join();
    for (const bool ok : results)
        EXPECT_TRUE(ok);
}

} // namespace
