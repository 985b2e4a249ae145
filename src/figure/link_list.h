#pragma once

#include "figure/pointer_map.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/// Where the compact lists below keep their blocks by default: the general heap. Each list
/// frees its own block.
struct CHeapBlocks {
    static constexpr bool kListsFreeBlocks = true;
    static void* Take(std::size_t bytes) { return ::operator new(bytes); }
    static void Give(void* block, std::size_t /*bytes*/) noexcept { ::operator delete(block); }
};

/// Storage of one owner's compact lists (the link registry's): blocks cut one after another
/// from chunks the store owns, so that lists made one after another lie together, and blocks
/// given back are kept in a list per size, the last one given taken first. Blocks larger than
/// the sizes cut from chunks come from the heap, linked to the store. Everything goes with the
/// store: a list kept here frees nothing itself (Clear gives its block back), and the store
/// must outlive its lists.
class CListStore {
public:
    static constexpr bool kListsFreeBlocks = false;

    CListStore() = default;
    CListStore(const CListStore&) = delete;
    CListStore& operator=(const CListStore&) = delete;
    ~CListStore()
    {
        while (m_pLarge) {
            Large* next = m_pLarge->next;
            ::operator delete(m_pLarge);
            m_pLarge = next;
        }
        for (unsigned char* chunk : m_Chunks) {
            ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkBytes);
            ::operator delete(chunk);
        }
    }

    void* Take(std::size_t bytes)
    {
        const std::size_t size = Rounded(bytes);
        if (size > kMaxCut)
            return TakeLarge(size);
        void*& head = m_Free[size / kGrain - 1];
        if (head) {
            void* block = head;
            ASAN_UNPOISON_MEMORY_REGION(block, size);
            head = *static_cast<void**>(block);
            return block;
        }
        if (m_Left < size)
            NewChunk();
        void* block = m_pCut;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        m_pCut += size;
        m_Left -= size;
        return block;
    }

    /// The block and the size it was taken with.
    void Give(void* block, std::size_t bytes) noexcept
    {
        const std::size_t size = Rounded(bytes);
        if (size > kMaxCut) {
            GiveLarge(block);
            return;
        }
        void*& head = m_Free[size / kGrain - 1];
        *static_cast<void**>(block) = head;
        head = block;
        ASAN_POISON_MEMORY_REGION(block, size);
    }

private:
    static constexpr std::size_t kGrain = alignof(void*); // size step and alignment of blocks
    static constexpr std::size_t kMaxCut = 512;           // larger blocks come from the heap
    static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

    // Ahead of a large block: its neighbours in the store's list of them.
    struct Large {
        Large* prev = nullptr;
        Large* next = nullptr;
    };
    static constexpr std::size_t kLargeAt =
        (sizeof(Large) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
        alignof(std::max_align_t);

    static std::size_t Rounded(std::size_t bytes)
    {
        return std::max(kGrain, (bytes + kGrain - 1) / kGrain * kGrain);
    }

    void NewChunk()
    {
        m_Chunks.reserve(m_Chunks.size() + 1); // throws before the chunk is made
        auto* chunk = static_cast<unsigned char*>(::operator new(kChunkBytes));
        ASAN_POISON_MEMORY_REGION(chunk, kChunkBytes);
        m_Chunks.push_back(chunk);
        m_pCut = chunk; // what was left of the previous chunk stays unused
        m_Left = kChunkBytes;
    }

    void* TakeLarge(std::size_t size)
    {
        auto* large = new (::operator new(kLargeAt + size)) Large;
        large->next = m_pLarge;
        if (m_pLarge)
            m_pLarge->prev = large;
        m_pLarge = large;
        return reinterpret_cast<unsigned char*>(large) + kLargeAt;
    }

    void GiveLarge(void* block) noexcept
    {
        auto* large = reinterpret_cast<Large*>(static_cast<unsigned char*>(block) - kLargeAt);
        if (large->prev)
            large->prev->next = large->next;
        else
            m_pLarge = large->next;
        if (large->next)
            large->next->prev = large->prev;
        ::operator delete(large);
    }

    std::vector<unsigned char*> m_Chunks;
    unsigned char* m_pCut = nullptr; // where the next block is cut
    std::size_t m_Left = 0;          // bytes left to cut in the current chunk
    // The blocks given back, by size, each linked to the next through its first word.
    void* m_Free[kMaxCut / kGrain] = {};
    Large* m_pLarge = nullptr;
};

/// A list of distinct pointers in the order they were added, each with a value riding along.
/// Adding, removing and finding cost O(1) on average however long the list grows: short lists
/// are searched in place, longer ones through an index, and a removed item leaves a hole that
/// is swept out once holes outnumber the items.
///
/// Items are visited by slot (0 .. GetSlotCount() - 1, skipping holes). Adding while visiting is
/// safe; removing may sweep the holes and move items to other slots.
template <class T, class Extra = std::nullptr_t>
class CLinkList {
public:
    struct Item {
        T* key = nullptr; // nullptr marks a hole
        Extra extra{};
    };

    /// FALSE, changing nothing, when the key is already listed.
    bool Add(T* key, Extra extra = {})
    {
        if (!key || Contains(key))
            return false;
        m_Items.PushBack({key, std::move(extra)});
        ++m_Live;
        if (m_pIndex)
            *m_pIndex->Insert(key).first = m_Items.GetSize() - 1;
        else if (m_Items.GetSize() > kIndexFrom)
            BuildIndex();
        return true;
    }

    /// FALSE when the key was not listed.
    bool Remove(const T* key)
    {
        const std::size_t slot = FindSlot(key);
        if (slot == kNone)
            return false;
        m_Items[slot] = Item{};
        if (m_pIndex)
            m_pIndex->Erase(key);
        --m_Live;
        const std::size_t holes = m_Items.GetSize() - m_Live;
        if (holes > m_Live && holes > kIndexFrom)
            Sweep();
        return true;
    }

    bool Contains(const T* key) const { return FindSlot(key) != kNone; }

    /// The value added with the key; nullptr when the key is not listed.
    const Extra* Find(const T* key) const
    {
        const std::size_t slot = FindSlot(key);
        return slot == kNone ? nullptr : &m_Items[slot].extra;
    }

    bool IsEmpty() const { return m_Live == 0; }
    std::size_t GetCount() const { return m_Live; }
    std::size_t GetSlotCount() const { return m_Items.GetSize(); }
    /// The item in a slot; its key is nullptr for a hole.
    const Item& GetSlot(std::size_t slot) const { return m_Items[slot]; }

    /// Appends the listed items in order to `out`: a copy that is safe to walk while the list
    /// changes.
    void CopyItems(std::vector<Item>& out) const
    {
        for (const Item& item : m_Items) {
            if (item.key)
                out.push_back(item);
        }
    }

    std::vector<Item> GetItems() const
    {
        std::vector<Item> items;
        items.reserve(m_Live);
        CopyItems(items);
        return items;
    }

private:
    template <class, class, class>
    friend class CCompactLinkList;

    static constexpr std::size_t kIndexFrom = 16; // shorter lists are searched in place
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    /// Takes the slots of a list that grew elsewhere, holes and all, as if they had been
    /// added and removed here: into an empty list.
    void TakeSlots(const Item* slots, std::size_t count)
    {
        for (std::size_t slot = 0; slot < count; ++slot) {
            m_Items.PushBack(slots[slot]);
            if (slots[slot].key)
                ++m_Live;
        }
        if (m_Items.GetSize() > kIndexFrom)
            BuildIndex();
    }

    std::size_t FindSlot(const T* key) const
    {
        if (!key)
            return kNone;
        if (m_pIndex) {
            const std::size_t* slot = m_pIndex->Find(key);
            return slot ? *slot : kNone;
        }
        for (std::size_t slot = 0; slot < m_Items.GetSize(); ++slot) {
            if (m_Items[slot].key == key)
                return slot;
        }
        return kNone;
    }

    void BuildIndex()
    {
        m_pIndex = std::make_unique<CPointerMap<T, std::size_t>>();
        for (std::size_t slot = 0; slot < m_Items.GetSize(); ++slot) {
            if (m_Items[slot].key)
                *m_pIndex->Insert(m_Items[slot].key).first = slot;
        }
    }

    void Sweep()
    {
        CSmallList<Item, 2> items;
        for (Item& item : m_Items) {
            if (item.key)
                items.PushBack(std::move(item));
        }
        m_Items = std::move(items);
        m_pIndex.reset();
        if (m_Items.GetSize() > kIndexFrom)
            BuildIndex();
    }

    CSmallList<Item, 2> m_Items;
    std::unique_ptr<CPointerMap<T, std::size_t>> m_pIndex;
    std::size_t m_Live = 0;
};

/// CLinkList for lists that mostly hold one item: the first item is kept in place; the second
/// moves the items to a block of the heap sized to them, which holds up to CLinkList's length
/// of lists searched in place; past it the items move to a CLinkList of their own, which
/// serves from then on. The items, their order, the results of every operation and the
/// visiting rules are those of CLinkList; an empty or one-item list takes a third of its room
/// (a page numbers ten of these a figure), and a list of two a block of two thirds of its.
///
/// The blocks of two to sixteen slots come from `Store`: the heap by default, or a CListStore
/// passed to every call that may take or give back a block; such a list frees no block when it
/// is destroyed or assigned to (the store holds them), so it is emptied with Clear.
template <class T, class Extra = std::nullptr_t, class Store = CHeapBlocks>
class CCompactLinkList {
public:
    using Item = typename CLinkList<T, Extra>::Item;

    CCompactLinkList() = default;
    CCompactLinkList(const CCompactLinkList&) = delete;
    CCompactLinkList& operator=(const CCompactLinkList&) = delete;
    CCompactLinkList(CCompactLinkList&& other) noexcept
        : m_One(std::exchange(other.m_One, Item{})),
          m_pBlock(std::exchange(other.m_pBlock, nullptr))
    {
    }
    CCompactLinkList& operator=(CCompactLinkList&& other) noexcept
    {
        if (this != &other) {
            FreeOwnBlock();
            m_One = std::exchange(other.m_One, Item{});
            m_pBlock = std::exchange(other.m_pBlock, nullptr);
        }
        return *this;
    }
    ~CCompactLinkList() { FreeOwnBlock(); }

    /// FALSE, changing nothing, when the key is already listed.
    bool Add(T* key, Extra extra = {})
        requires Store::kListsFreeBlocks
    {
        Store store;
        return Add(key, std::move(extra), store);
    }
    bool Add(T* key, Extra extra, Store& store)
    {
        if (CLinkList<T, Extra>* many = Many())
            return many->Add(key, std::move(extra));
        if (!key || Contains(key))
            return false;
        if (FewBlock* few = Few()) {
            if (few->slots < few->capacity) {
                few->Slots()[few->slots++] = Item{key, std::move(extra)};
                ++few->live;
            } else if (few->slots < kFewSlots) {
                GrowFew(*few, key, std::move(extra), store);
            } else {
                MoveToMany(*few, key, std::move(extra), store);
            }
            return true;
        }
        if (!m_One.key) {
            m_One = Item{key, std::move(extra)};
            return true;
        }
        FewBlock* made = FewBlock::Make(2, store);
        made->Slots()[0] = m_One;
        made->Slots()[1] = Item{key, std::move(extra)};
        made->slots = 2;
        made->live = 2;
        m_pBlock = made;
        m_One = Item{};
        return true;
    }

    /// FALSE when the key was not listed.
    bool Remove(const T* key)
    {
        if (CLinkList<T, Extra>* many = Many())
            return many->Remove(key);
        if (!key)
            return false;
        if (FewBlock* few = Few()) {
            // A hole stays, as in CLinkList: a list this short is never swept.
            Item* slots = few->Slots();
            for (std::size_t slot = 0; slot < few->slots; ++slot) {
                if (slots[slot].key == key) {
                    slots[slot] = Item{};
                    --few->live;
                    return true;
                }
            }
            return false;
        }
        if (m_One.key != key)
            return false;
        m_One = Item{};
        return true;
    }

    /// Empties the list, giving its block back.
    void Clear(Store& store) noexcept
    {
        FreeBlock(store);
        m_One = Item{};
    }

    bool Contains(const T* key) const { return Find(key) != nullptr; }

    /// The value added with the key; nullptr when the key is not listed.
    const Extra* Find(const T* key) const
    {
        if (const CLinkList<T, Extra>* many = Many())
            return many->Find(key);
        if (!key)
            return nullptr;
        if (const FewBlock* few = Few()) {
            const Item* slots = few->Slots();
            for (std::size_t slot = 0; slot < few->slots; ++slot) {
                if (slots[slot].key == key)
                    return &slots[slot].extra;
            }
            return nullptr;
        }
        return m_One.key == key ? &m_One.extra : nullptr;
    }

    bool IsEmpty() const { return GetCount() == 0; }
    std::size_t GetCount() const
    {
        if (const CLinkList<T, Extra>* many = Many())
            return many->GetCount();
        if (const FewBlock* few = Few())
            return few->live;
        return m_One.key ? 1 : 0;
    }
    std::size_t GetSlotCount() const
    {
        if (const CLinkList<T, Extra>* many = Many())
            return many->GetSlotCount();
        if (const FewBlock* few = Few())
            return few->slots;
        return 1;
    }
    /// The item in a slot; its key is nullptr for a hole.
    const Item& GetSlot(std::size_t slot) const
    {
        if (const CLinkList<T, Extra>* many = Many())
            return many->GetSlot(slot);
        if (const FewBlock* few = Few())
            return few->Slots()[slot];
        return m_One;
    }

    /// Appends the listed items in order to `out`: a copy that is safe to walk while the list
    /// changes.
    void CopyItems(std::vector<Item>& out) const
    {
        if (const CLinkList<T, Extra>* many = Many()) {
            many->CopyItems(out);
            return;
        }
        if (const FewBlock* few = Few()) {
            const Item* slots = few->Slots();
            for (std::size_t slot = 0; slot < few->slots; ++slot) {
                if (slots[slot].key)
                    out.push_back(slots[slot]);
            }
            return;
        }
        if (m_One.key)
            out.push_back(m_One);
    }

    std::vector<Item> GetItems() const
    {
        std::vector<Item> items;
        items.reserve(GetCount());
        CopyItems(items);
        return items;
    }

private:
    // The slots a block holds at most: CLinkList's lists up to this length are searched in
    // place and never swept, as the block's are.
    static constexpr std::size_t kFewSlots = CLinkList<T, Extra>::kIndexFrom;
    static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_destructible_v<Item>);

    // Both blocks start with the byte that tells them apart.
    enum class BlockKind : std::uint8_t { Few, Many };

    /// Two to kFewSlots slots: this header, then room for `capacity` slots.
    struct FewBlock {
        BlockKind kind = BlockKind::Few;
        std::uint8_t capacity = 0;
        std::uint8_t slots = 0; // used, holes included
        std::uint8_t live = 0;

        static constexpr std::size_t kSlotsAt =
            (sizeof(BlockKind) + 3 + alignof(Item) - 1) / alignof(Item) * alignof(Item);

        static std::size_t Bytes(std::size_t capacity)
        {
            return kSlotsAt + capacity * sizeof(Item);
        }

        static FewBlock* Make(std::size_t capacity, Store& store)
        {
            void* memory = store.Take(Bytes(capacity));
            FewBlock* block = new (memory) FewBlock;
            block->capacity = static_cast<std::uint8_t>(capacity);
            Item* slots = block->Slots();
            for (std::size_t slot = 0; slot < capacity; ++slot)
                new (&slots[slot]) Item{};
            return block;
        }
        static void Free(FewBlock* block, Store& store) noexcept
        {
            store.Give(block, Bytes(block->capacity));
        }

        Item* Slots() { return std::launder(reinterpret_cast<Item*>(Bytes() + kSlotsAt)); }
        const Item* Slots() const
        {
            return std::launder(reinterpret_cast<const Item*>(Bytes() + kSlotsAt));
        }

    private:
        unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this); }
        const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
    };
    static_assert(sizeof(FewBlock) <= FewBlock::kSlotsAt && alignof(FewBlock) <= alignof(Item));

    struct ManyBlock {
        BlockKind kind = BlockKind::Many;
        CLinkList<T, Extra> list;
    };

    BlockKind Kind() const { return *static_cast<const BlockKind*>(m_pBlock); }
    FewBlock* Few()
    {
        return m_pBlock && Kind() == BlockKind::Few ? static_cast<FewBlock*>(m_pBlock) : nullptr;
    }
    const FewBlock* Few() const
    {
        return m_pBlock && Kind() == BlockKind::Few ? static_cast<const FewBlock*>(m_pBlock)
                                                    : nullptr;
    }
    CLinkList<T, Extra>* Many()
    {
        return m_pBlock && Kind() == BlockKind::Many ? &static_cast<ManyBlock*>(m_pBlock)->list
                                                     : nullptr;
    }
    const CLinkList<T, Extra>* Many() const
    {
        return m_pBlock && Kind() == BlockKind::Many
                   ? &static_cast<const ManyBlock*>(m_pBlock)->list
                   : nullptr;
    }

    // A full block of fewer than kFewSlots slots: into a block of twice the room.
    void GrowFew(FewBlock& few, T* key, Extra extra, Store& store)
    {
        FewBlock* grown =
            FewBlock::Make(std::min(kFewSlots, std::size_t{few.capacity} * 2), store);
        std::copy(few.Slots(), few.Slots() + few.slots, grown->Slots());
        grown->slots = few.slots;
        grown->live = few.live;
        grown->Slots()[grown->slots++] = Item{key, std::move(extra)};
        ++grown->live;
        FewBlock::Free(&few, store);
        m_pBlock = grown;
    }

    // A full block of kFewSlots slots: the slots and the new item into a CLinkList.
    void MoveToMany(FewBlock& few, T* key, Extra extra, Store& store)
    {
        auto many = std::make_unique<ManyBlock>();
        many->list.TakeSlots(few.Slots(), few.slots);
        many->list.Add(key, std::move(extra));
        FewBlock::Free(&few, store);
        m_pBlock = many.release();
    }

    void FreeBlock(Store& store) noexcept
    {
        if (!m_pBlock)
            return;
        if (Kind() == BlockKind::Many)
            delete static_cast<ManyBlock*>(m_pBlock);
        else
            FewBlock::Free(static_cast<FewBlock*>(m_pBlock), store);
        m_pBlock = nullptr;
    }

    // What a list frees without its store: any block of the heap; a block of a CListStore
    // stays with the store.
    void FreeOwnBlock() noexcept
    {
        if constexpr (Store::kListsFreeBlocks) {
            Store store;
            FreeBlock(store);
        } else if (m_pBlock && Kind() == BlockKind::Many) {
            delete static_cast<ManyBlock*>(m_pBlock);
            m_pBlock = nullptr;
        }
    }

    Item m_One;
    void* m_pBlock = nullptr; // a FewBlock or a ManyBlock once the list held two items
};

/// A list of 32-bit numbers, in the order they were added, that keeps up to two in itself and
/// the rest in one array of the heap, as long as Reserve asked for or doubled when it fills. The
/// registry keeps one per numbered cell (the cells its formula reads): most are empty or hold
/// one or two numbers, a few a dozen. It takes two thirds of the room of a CSmallList of two,
/// and a longer list one block instead of a vector and its block.
///
/// The array comes from `Store`, as CCompactLinkList's blocks do: with a CListStore, every call
/// that may take or give back the array is passed the store, and the list is emptied with Clear.
template <class Store = CHeapBlocks>
class CBasicNumberList {
public:
    CBasicNumberList() = default;
    CBasicNumberList(const CBasicNumberList&) = delete;
    CBasicNumberList& operator=(const CBasicNumberList&) = delete;
    CBasicNumberList(CBasicNumberList&& other) noexcept
        : m_Size(std::exchange(other.m_Size, 0)),
          m_Capacity(std::exchange(other.m_Capacity, kInline))
    {
        std::memcpy(m_Room, other.m_Room, sizeof(m_Room));
    }
    CBasicNumberList& operator=(CBasicNumberList&& other) noexcept
    {
        if (this != &other) {
            FreeOwnHeap();
            m_Size = std::exchange(other.m_Size, 0);
            m_Capacity = std::exchange(other.m_Capacity, kInline);
            std::memcpy(m_Room, other.m_Room, sizeof(m_Room));
        }
        return *this;
    }
    ~CBasicNumberList() { FreeOwnHeap(); }

    /// Room for `count` numbers at least, so that adding up to them allocates no more; room is
    /// given back only by Clear.
    void Reserve(std::size_t count)
        requires Store::kListsFreeBlocks
    {
        Store store;
        Reserve(count, store);
    }
    void Reserve(std::size_t count, Store& store)
    {
        if (count > m_Capacity)
            Grow(count, store);
    }

    void PushBack(std::uint32_t value)
        requires Store::kListsFreeBlocks
    {
        Store store;
        PushBack(value, store);
    }
    void PushBack(std::uint32_t value, Store& store)
    {
        if (m_Size == m_Capacity)
            Grow(std::size_t{m_Capacity} * 2, store);
        Data()[m_Size++] = value;
    }

    /// Empties the list, giving its array back.
    void Clear(Store& store) noexcept
    {
        FreeHeap(store);
        m_Size = 0;
    }

    /// Removes the first number equal to the value, keeping the order of the others.
    bool Remove(std::uint32_t value)
    {
        std::uint32_t* items = Data();
        std::uint32_t* found = std::find(items, items + m_Size, value);
        if (found == items + m_Size)
            return false;
        std::copy(found + 1, items + m_Size, found);
        --m_Size;
        return true;
    }

    std::size_t GetSize() const { return m_Size; }
    std::size_t GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Size == 0; }
    std::uint32_t operator[](std::size_t index) const { return Data()[index]; }
    const std::uint32_t* begin() const { return Data(); }
    const std::uint32_t* end() const { return Data() + m_Size; }

private:
    static constexpr std::uint32_t kInline = 2;

    bool OnHeap() const { return m_Capacity > kInline; }
    std::uint32_t* Data() { return OnHeap() ? HeapData() : m_Room; }
    const std::uint32_t* Data() const { return OnHeap() ? HeapData() : m_Room; }
    // The heap array's address is kept in the room of the two numbers kept in place.
    std::uint32_t* HeapData() const
    {
        std::uint32_t* heap = nullptr;
        std::memcpy(&heap, m_Room, sizeof(heap));
        return heap;
    }

    void Grow(std::size_t count, Store& store)
    {
        auto* heap = static_cast<std::uint32_t*>(store.Take(count * sizeof(std::uint32_t)));
        std::copy(Data(), Data() + m_Size, heap);
        FreeHeap(store);
        std::memcpy(m_Room, &heap, sizeof(heap));
        m_Capacity = static_cast<std::uint32_t>(count);
    }

    void FreeHeap(Store& store) noexcept
    {
        if (OnHeap())
            store.Give(HeapData(), std::size_t{m_Capacity} * sizeof(std::uint32_t));
        m_Capacity = kInline;
    }

    // A heap array is freed here; a CListStore's stays with the store.
    void FreeOwnHeap() noexcept
    {
        if constexpr (Store::kListsFreeBlocks) {
            Store store;
            FreeHeap(store);
        }
        m_Capacity = kInline;
    }

    static_assert(sizeof(std::uint32_t*) <= 2 * sizeof(std::uint32_t));
    alignas(std::uint32_t*) std::uint32_t m_Room[kInline] = {};
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = kInline; // kInline while the numbers are kept in place
};

using CNumberList = CBasicNumberList<>;
