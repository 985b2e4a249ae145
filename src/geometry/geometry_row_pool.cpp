// Where geometry rows and connection points live: a pool of large blocks cut in the order rows
// are made, so that the passes over every row of a page (recalculating points, drawing) read
// memory that lies together instead of rows scattered among the other objects of the heap.

#include "geometry/geometry_row.h"
#include "geometry/row_pool.h"

#include <sys/mman.h>

#include <array>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SCHEMOGRAPH_ROW_POOL 0 // the address checker watches each row itself
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHEMOGRAPH_ROW_POOL 0
#endif
#endif
#ifndef SCHEMOGRAPH_ROW_POOL
#define SCHEMOGRAPH_ROW_POOL 1
#endif

namespace {

#if SCHEMOGRAPH_ROW_POOL

// Pieces start on cache lines: a row's first bytes (its end point, points and figure), read by
// every pass over the rows, then take the fewest lines.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kLargestPooled = 1024;
constexpr std::size_t kClassCount = kLargestPooled / kGranule;
constexpr std::size_t kBlockSize = 2 * 1024 * 1024;

/// Pieces of one size class are handed out from the current block or taken back from the
/// free list of their class; blocks are kept for the life of the program.
class RowPool {
public:
    void* Allocate(std::size_t size)
    {
        const std::size_t index = ClassOf(size);
        const std::lock_guard lock(m_Mutex);
        if (FreePiece* piece = m_Free[index]) {
            m_Free[index] = piece->next;
            return piece;
        }
        const std::size_t bytes = (index + 1) * kGranule;
        if (m_Left < bytes) {
            // The tail of the old block is too small for this size; it stays unused.
            m_Next = static_cast<char*>(::operator new (kBlockSize, std::align_val_t{kBlockSize}));
            // One large page where the system offers them: passes over the rows of a large
            // page then seldom miss the address cache.
            madvise(m_Next, kBlockSize, MADV_HUGEPAGE);
            m_Left = kBlockSize;
        }
        void* piece = m_Next;
        m_Next += bytes;
        m_Left -= bytes;
        return piece;
    }

    void Release(void* pointer, std::size_t size) noexcept
    {
        const std::size_t index = ClassOf(size);
        const std::lock_guard lock(m_Mutex);
        auto* piece = static_cast<FreePiece*>(pointer);
        piece->next = m_Free[index];
        m_Free[index] = piece;
    }

    static bool Takes(std::size_t size) { return size > 0 && size <= kLargestPooled; }

private:
    struct FreePiece {
        FreePiece* next;
    };
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

    std::mutex m_Mutex;
    std::array<FreePiece*, kClassCount> m_Free{};
    char* m_Next = nullptr;
    std::size_t m_Left = 0;
};

RowPool& GetRowPool()
{
    // Never destroyed: rows that die during exit still give their memory back to it.
    alignas(RowPool) static unsigned char storage[sizeof(RowPool)];
    static auto* const pool = new (storage) RowPool();
    return *pool;
}

#endif

} // namespace

void* TakeRowMemory(std::size_t size)
{
#if SCHEMOGRAPH_ROW_POOL
    static_assert(alignof(std::max_align_t) <= kGranule);
    if (RowPool::Takes(size))
        return GetRowPool().Allocate(size);
#endif
    return ::operator new(size);
}

void GiveRowMemory(void* pointer, [[maybe_unused]] std::size_t size) noexcept
{
    if (!pointer)
        return;
#if SCHEMOGRAPH_ROW_POOL
    if (RowPool::Takes(size)) {
        GetRowPool().Release(pointer, size);
        return;
    }
#endif
    ::operator delete(pointer); // the unsized form: not every compiler offers the sized one
}

void* CGeometryRow::operator new(std::size_t size)
{
    return TakeRowMemory(size);
}

void CGeometryRow::operator delete(void* pointer, std::size_t size) noexcept
{
    GiveRowMemory(pointer, size);
}
