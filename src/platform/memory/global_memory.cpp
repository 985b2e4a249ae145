#include "platform/memory/global_memory.h"
#include "platform/memory/global_memory_copy.h"

#include "platform/framework/handle_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace {

// Handles are global-memory handles of the shared handle slots: a stale or foreign handle is
// never taken for a live block.
struct CBlockSlot {
    std::vector<BYTE> bytes; // the storage; at least one byte, so a lock never yields nullptr
    std::size_t size = 0;    // the size asked for
    UINT flags = 0;
    UINT lockCount = 0;
};

/// Allocates zeroed storage for `bytes` bytes, or nothing when memory is short.
std::optional<std::vector<BYTE>> MakeStorage(std::size_t bytes)
{
    try {
        return std::vector<BYTE>(std::max<std::size_t>(bytes, 1));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

/// Allocates storage holding a copy of `size` bytes, or nothing when memory is short.
std::optional<std::vector<BYTE>> MakeStorageCopy(const BYTE* bytes, std::size_t size)
{
    try {
        if (size == 0)
            return std::vector<BYTE>(1);
        return std::vector<BYTE>(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

class CGlobalRegistry {
public:
    // Never destroyed: objects that free their blocks in their own destructors at exit still
    // find the registry. Its storage stays reachable, so leak checkers see no leak.
    static CGlobalRegistry& Get()
    {
        alignas(CGlobalRegistry) static unsigned char storage[sizeof(CGlobalRegistry)];
        static CGlobalRegistry* const registry = new (storage) CGlobalRegistry;
        return *registry;
    }

    HGLOBAL Alloc(UINT flags, std::size_t bytes)
    {
        if (bytes > kMaxGlobalBlockBytes)
            return 0;
        return Register(flags, bytes, MakeStorage(bytes));
    }

    HGLOBAL AllocCopy(UINT flags, const BYTE* bytes, std::size_t size)
    {
        if (size > kMaxGlobalBlockBytes || (size > 0 && !bytes))
            return 0;
        return Register(flags, size, MakeStorageCopy(bytes, size));
    }

    /// Gives the storage a handle; 0 when there is no storage or no handle is free.
    HGLOBAL Register(UINT flags, std::size_t bytes, std::optional<std::vector<BYTE>> storage)
    {
        if (!storage)
            return 0;
        const std::lock_guard lock(m_Mutex);
        try {
            const auto allocation = m_Handles.Allocate();
            if (!allocation)
                return 0;
            if (allocation->index >= m_Slots.size())
                m_Slots.resize(allocation->index + 1);
            m_Slots[allocation->index] = {std::move(*storage), bytes, flags, 0};
            return allocation->handle;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    void* Lock(HGLOBAL block)
    {
        const std::lock_guard lock(m_Mutex);
        CBlockSlot* slot = Find(block);
        if (!slot)
            return nullptr;
        if (slot->lockCount < GMEM_LOCKCOUNT)
            ++slot->lockCount; // the count saturates as the flag byte does
        return slot->bytes.data();
    }

    BOOL Unlock(HGLOBAL block)
    {
        const std::lock_guard lock(m_Mutex);
        CBlockSlot* slot = Find(block);
        if (!slot || slot->lockCount == 0)
            return FALSE;
        --slot->lockCount;
        return slot->lockCount > 0 ? TRUE : FALSE;
    }

    std::size_t Size(HGLOBAL block)
    {
        const std::lock_guard lock(m_Mutex);
        const CBlockSlot* slot = Find(block);
        return slot ? slot->size : 0;
    }

    UINT Flags(HGLOBAL block)
    {
        const std::lock_guard lock(m_Mutex);
        const CBlockSlot* slot = Find(block);
        if (!slot)
            return GMEM_INVALID_HANDLE;
        return slot->lockCount | (slot->flags & GMEM_DDESHARE);
    }

    HGLOBAL ReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);

    HGLOBAL Free(HGLOBAL block)
    {
        if (block == 0)
            return 0;
        std::vector<BYTE> released; // freed after the mutex is let go
        const std::lock_guard lock(m_Mutex);
        const auto index = m_Handles.FindIndex(block);
        if (!index)
            return block;
        released.swap(m_Slots[*index].bytes);
        m_Slots[*index] = {};
        m_Handles.Free(*index);
        return 0;
    }

private:
    CGlobalRegistry() = default;

    CBlockSlot* Find(HGLOBAL block)
    {
        const auto index = m_Handles.FindIndex(block);
        return index ? &m_Slots[*index] : nullptr;
    }

    std::mutex m_Mutex;
    CHandleSlots m_Handles{HandleKind::Global};
    std::vector<CBlockSlot> m_Slots; // by slot index
};

HGLOBAL CGlobalRegistry::ReAlloc(HGLOBAL block, std::size_t bytes, UINT flags)
{
    if (bytes > kMaxGlobalBlockBytes)
        return 0;
    const std::lock_guard lock(m_Mutex);
    CBlockSlot* slot = Find(block);
    if (!slot)
        return 0;

    const std::size_t capacity = slot->bytes.size();
    const bool fitsInPlace = bytes <= capacity;
    const bool mayMove = slot->lockCount == 0 || (flags & GMEM_MOVEABLE) != 0;
    if (fitsInPlace && (bytes >= capacity / 2 || !mayMove)) {
        // Grows or shrinks in place: bytes beyond the old size are zeroed, so a block that
        // shrank and grew again shows no stale contents.
        if (bytes > slot->size)
            std::memset(slot->bytes.data() + slot->size, 0, bytes - slot->size);
        slot->size = bytes;
        return block;
    }
    if (!mayMove)
        return 0;

    // Moves into storage of exactly the new size: a larger block, or a much smaller one whose
    // slack would otherwise stay allocated for the block's whole life.
    auto storage = MakeStorage(bytes);
    if (!storage) {
        if (!fitsInPlace)
            return 0;
        slot->size = bytes; // shrinking cannot fail: keep the old storage
        return block;
    }
    std::memcpy(storage->data(), slot->bytes.data(), std::min(bytes, slot->size));
    slot->bytes.swap(*storage);
    slot->size = bytes;
    return block;
}

} // namespace

namespace {
std::atomic<int> g_ScriptedAllocFailures{0}; // ---- scripted allocation failures
} // namespace

namespace {
/// Whether a scripted failure stands for the system refusing the next block.
bool TakeScriptedAllocFailure()
{
    for (int left = g_ScriptedAllocFailures.load(); left > 0;) {
        if (g_ScriptedAllocFailures.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    if (TakeScriptedAllocFailure())
        return 0;
    return CGlobalRegistry::Get().Alloc(flags, bytes);
}

HGLOBAL GlobalAllocCopy(UINT flags, const void* bytes, std::size_t size)
{
    if (TakeScriptedAllocFailure())
        return 0;
    return CGlobalRegistry::Get().AllocCopy(flags, static_cast<const BYTE*>(bytes), size);
}

void ScriptGlobalAllocFailures(int count)
{
    g_ScriptedAllocFailures.store(count > 0 ? count : 0);
}

void* GlobalLock(HGLOBAL block)
{
    return CGlobalRegistry::Get().Lock(block);
}

BOOL GlobalUnlock(HGLOBAL block)
{
    return CGlobalRegistry::Get().Unlock(block);
}

std::size_t GlobalSize(HGLOBAL block)
{
    return CGlobalRegistry::Get().Size(block);
}

UINT GlobalFlags(HGLOBAL block)
{
    return CGlobalRegistry::Get().Flags(block);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags)
{
    return CGlobalRegistry::Get().ReAlloc(block, bytes, flags);
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    return CGlobalRegistry::Get().Free(block);
}
