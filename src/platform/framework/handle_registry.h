#pragma once

#include "platform/win_types.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

/// The kinds of object that 32-bit handles name. The kind is part of every handle, so a handle
/// of one kind is never taken for an object of another, and a generic call such as DeleteObject
/// can tell what it was given.
enum class HandleKind : std::uint8_t {
    Object = 0, // objects the system keeps in its own 32-bit fields
    Global = 1,
    Region = 2,
    Pen = 3,
    Brush = 4,
    Font = 5,
    Bitmap = 6,
    Palette = 7,
    EnhMetaFile = 8,
    Window = 9,
    Cursor = 10,
    Menu = 11,
    Cell = 12, // cells named by formula tokens
};

/// Hands out 32-bit handles for slots and checks handles given back. A handle packs the kind
/// (4 bits), the slot's generation (8 bits, never 0, so no handle is 0) and the slot index
/// (20 bits). Releasing a slot bumps its generation, so the old handle no longer matches.
///
/// A released slot is reused only once kMinFreeSlots others wait behind it: a stale handle
/// could only come back to life after its slot went round all 255 generations, that is after
/// hundreds of thousands of releases in between.
///
/// Not thread-safe: every handle lives on the user-interface thread.
class CHandleSlots {
public:
    static constexpr std::uint32_t kIndexBits = 20;
    static constexpr std::uint32_t kMaxSlots = 1u << kIndexBits;
    static constexpr std::size_t kMinFreeSlots = 1024;

    explicit CHandleSlots(HandleKind kind) : m_Kind(kind) {}

    struct CAllocation {
        std::uint32_t index = 0;
        DWORD handle = 0;
    };

    /// A new slot, or none when all kMaxSlots slots are live.
    [[nodiscard]] std::optional<CAllocation> Allocate();
    /// The slot a live handle of this kind names; none for 0, a released, foreign or
    /// malformed handle.
    [[nodiscard]] std::optional<std::uint32_t> FindIndex(DWORD handle) const;
    /// Releases the slot of a live handle (found with FindIndex).
    void Free(std::uint32_t index);

    HandleKind GetKind() const { return m_Kind; }
    std::size_t GetLiveCount() const { return m_LiveCount; }

    static HandleKind GetKindOf(DWORD handle) { return static_cast<HandleKind>(handle >> 28); }

private:
    struct CSlot {
        BYTE generation = 1;
        bool live = false;
    };

    DWORD MakeHandle(std::uint32_t index) const;

    HandleKind m_Kind;
    std::vector<CSlot> m_Slots;
    std::deque<std::uint32_t> m_FreeSlots; // oldest release first
    std::size_t m_LiveCount = 0;
};

// Inline: every drawing call looks its objects up, and an out-of-line call returning an
// optional costs more than the look-up itself.
inline std::optional<std::uint32_t> CHandleSlots::FindIndex(DWORD handle) const
{
    if (GetKindOf(handle) != m_Kind)
        return std::nullopt;
    const std::uint32_t index = handle & (kMaxSlots - 1);
    if (index >= m_Slots.size())
        return std::nullopt;
    const CSlot& slot = m_Slots[index];
    if (!slot.live || handle != MakeHandle(index))
        return std::nullopt;
    return index;
}

inline DWORD CHandleSlots::MakeHandle(std::uint32_t index) const
{
    const auto kind = static_cast<std::uint32_t>(m_Kind);
    return (kind << 28) | (static_cast<std::uint32_t>(m_Slots[index].generation) << kIndexBits) |
           index;
}

/// Gives handles to objects owned elsewhere and turns them back into the objects. The owner
/// releases the handle before the object dies; a handle kept after that is detected as dead
/// and Lookup answers nullptr instead of pointing at freed memory.
template <class T>
class CHandleRegistry {
public:
    explicit CHandleRegistry(HandleKind kind = HandleKind::Object) : m_Slots(kind) {}
    CHandleRegistry(const CHandleRegistry&) = delete;
    CHandleRegistry& operator=(const CHandleRegistry&) = delete;

    /// The object's handle; an object already registered keeps its handle. 0 when full.
    [[nodiscard]] DWORD Register(T& object)
    {
        if (const DWORD existing = GetHandle(object))
            return existing;
        const auto slot = m_Slots.Allocate();
        if (!slot)
            return 0;
        if (slot->index == m_Objects.size())
            m_Objects.push_back(nullptr);
        m_Objects[slot->index] = &object;
        m_Handles.emplace(&object, slot->handle);
        return slot->handle;
    }

    /// Forgets a handle; FALSE when it was not live.
    bool Release(DWORD handle)
    {
        const auto index = m_Slots.FindIndex(handle);
        if (!index)
            return false;
        m_Handles.erase(m_Objects[*index]);
        m_Objects[*index] = nullptr;
        m_Slots.Free(*index);
        return true;
    }

    /// The object of a live handle; nullptr for 0 and for dead or foreign handles.
    T* Lookup(DWORD handle) const
    {
        const auto index = m_Slots.FindIndex(handle);
        return index ? m_Objects[*index] : nullptr;
    }

    /// The handle of a registered object; 0 when it has none.
    DWORD GetHandle(const T& object) const
    {
        const auto found = m_Handles.find(&object);
        return found == m_Handles.end() ? 0 : found->second;
    }

    std::size_t GetCount() const { return m_Slots.GetLiveCount(); }

private:
    CHandleSlots m_Slots;
    std::vector<T*> m_Objects; // by slot index
    std::unordered_map<const T*, DWORD> m_Handles;
};

/// Owns objects that are known by their handles, as GDI owns regions and pens until
/// DeleteObject. Lookups of dead handles answer nullptr.
template <class T>
class COwningHandleRegistry {
public:
    explicit COwningHandleRegistry(HandleKind kind) : m_Slots(kind) {}
    COwningHandleRegistry(const COwningHandleRegistry&) = delete;
    COwningHandleRegistry& operator=(const COwningHandleRegistry&) = delete;

    /// Takes the object and returns its handle; 0 (and the object destroyed) when full.
    [[nodiscard]] DWORD Add(std::unique_ptr<T> object)
    {
        assert(object && "only live objects get handles");
        const auto slot = m_Slots.Allocate();
        if (!slot)
            return 0;
        if (slot->index == m_Objects.size())
            m_Objects.emplace_back();
        m_Handles.emplace(object.get(), slot->handle);
        m_Objects[slot->index] = std::move(object);
        return slot->handle;
    }

    /// Gives the object of a live handle back to the caller and kills the handle; nullptr for
    /// a dead handle.
    [[nodiscard]] std::unique_ptr<T> Remove(DWORD handle)
    {
        const auto index = m_Slots.FindIndex(handle);
        if (!index)
            return nullptr;
        std::unique_ptr<T> object = std::move(m_Objects[*index]);
        m_Handles.erase(object.get());
        m_Slots.Free(*index);
        return object;
    }

    T* Lookup(DWORD handle) const
    {
        const auto index = m_Slots.FindIndex(handle);
        return index ? m_Objects[*index].get() : nullptr;
    }

    DWORD GetHandle(const T& object) const
    {
        const auto found = m_Handles.find(&object);
        return found == m_Handles.end() ? 0 : found->second;
    }

    std::size_t GetCount() const { return m_Slots.GetLiveCount(); }

private:
    CHandleSlots m_Slots;
    std::vector<std::unique_ptr<T>> m_Objects; // by slot index
    std::unordered_map<const T*, DWORD> m_Handles;
};
