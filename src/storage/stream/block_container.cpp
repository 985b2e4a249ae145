/*
 * Keeps an ordered sequence of untyped pointers in a doubly linked chain of arrays, so that an
 * insertion or removal shifts entries within one block rather than the whole sequence. Calls that
 * take a position walk the chain from the first block, and edits then go through InsertIntoBlock
 * or RemoveFromBlock, which split, grow, shrink or drop blocks and maintain the total. The
 * navigation calls share one cursor, a block plus an index in it, which must be adjusted whenever
 * entries move. A block without entries remains only as the sole block of an empty container. The
 * objects pointed to are never deleted here.
 */
#include "storage/stream/block_container.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// Bounds for a requested block size, counted in entries and not in bytes.
constexpr std::uint16_t kMinBlockSize = 4;
constexpr std::uint16_t kMaxBlockSize = 16368;

} // namespace

// The block size is clamped first because the growth step is then limited by it: a requested block
// size of 2 with a step of 10 gives 4 for both, and the initial size ends at 4 as well.
CBlockContainer::CBlockContainer(std::uint16_t blockSize, std::uint16_t initialSize,
                                 std::uint16_t reSize)
{
    blockSize = std::clamp(blockSize, kMinBlockSize, kMaxBlockSize);
    if (reSize >= blockSize) {
        reSize = blockSize;
    } else {
        // The minimum of 2 also keeps a step of 0 from reaching the modulo below.
        reSize = std::max<std::uint16_t>(reSize, 2);
        if (blockSize % reSize != 0)
            blockSize = static_cast<std::uint16_t>(blockSize - (reSize - blockSize % reSize));
    }
    if (initialSize <= reSize)
        initialSize = reSize;
    else if (initialSize >= blockSize)
        initialSize = blockSize;
    else if (initialSize % reSize != 0)
        initialSize = static_cast<std::uint16_t>(initialSize - (reSize - initialSize % reSize));
    m_blockSize = blockSize;
    m_initSize = initialSize;
    m_reSize = reSize;
}

CBlockContainer::CBlockContainer(std::uint16_t initialSize, std::uint16_t reSize)
    : CBlockContainer(1024, initialSize, reSize)
{
}

// Starts with count null entries packed into blocks of the largest size: 20000 entries make one
// block of 16368 and one of 3632. The cursor starts on the first entry; a count of 0 creates no
// block and leaves the cursor null.
CBlockContainer::CBlockContainer(std::uint32_t count)
    : m_blockSize(kMaxBlockSize), m_initSize(1), m_reSize(1)
{
    AppendNullBlocks(count);
    m_current = m_first;
    m_curIndex = 0;
}

CBlockContainer::CBlockContainer(const CBlockContainer& other)
{
    Assign(other);
}

CBlockContainer& CBlockContainer::operator=(const CBlockContainer& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

CBlockContainer::~CBlockContainer()
{
    Clear();
}

// Copies the pointers, not their targets, so both containers then refer to the same objects. Block
// division and capacities are kept, which lets the cursor be carried over by matching the source's
// current block during the walk.
void CBlockContainer::Assign(const CBlockContainer& other)
{
    // Without this test Clear would destroy the source before it is copied.
    if (this == &other)
        return;
    Clear();
    m_blockSize = other.m_blockSize;
    m_initSize = other.m_initSize;
    m_reSize = other.m_reSize;
    for (const CContainerBlock* source = other.m_first; source != nullptr; source = source->next) {
        CContainerBlock* copy = NewBlock(source->capacity);
        copy->count = source->count;
        std::copy_n(source->items.get(), source->count, copy->items.get());
        LinkAfter(copy, m_last);
        if (source == other.m_current) {
            m_current = copy;
            m_curIndex = other.m_curIndex;
        }
    }
    m_count = other.m_count;
}

// The configured sizes survive, so the next insertion starts again with a block of the initial
// size.
void CBlockContainer::Clear()
{
    CContainerBlock* block = m_first;
    while (block != nullptr) {
        CContainerBlock* next = block->next;
        delete block;
        block = next;
    }
    m_first = m_current = m_last = nullptr;
    m_curIndex = 0;
    m_count = 0;
}

// No position is rejected: one at or past the end appends.
void CBlockContainer::Insert(void* item, std::uint32_t position)
{
    if (m_first == nullptr) {
        CContainerBlock* block = NewBlock(m_initSize);
        LinkAfter(block, nullptr);
        m_current = block;
        m_curIndex = 0;
    }
    if (position >= m_count) {
        InsertIntoBlock(m_last, m_last->count, item);
        return;
    }
    CContainerBlock* block = m_first;
    // With > rather than >=, a position on a block boundary goes to the end of the earlier block:
    // with blocks of 3 and 5 entries, position 3 becomes index 3 of the first.
    while (position > block->count) {
        position -= block->count;
        block = block->next;
    }
    InsertIntoBlock(block, static_cast<std::uint16_t>(position), item);
}

// The new entry lands in front of the current one, which stays current. In an empty container the
// new entry itself becomes current.
void CBlockContainer::InsertAtCurrent(void* item)
{
    Insert(item, m_count == 0 ? 0 : GetCurPos());
}

// Uses the first entry equal to other; if there is none, nothing is inserted and kNoPosition is
// returned.
std::uint32_t CBlockContainer::InsertBefore(void* item, void* other)
{
    const std::uint32_t position = GetPos(other);
    if (position != kNoPosition)
        Insert(item, position);
    return position;
}

void* CBlockContainer::Remove(std::uint32_t position)
{
    if (position >= m_count)
        return nullptr;
    const Location at = Locate(position);
    return RemoveFromBlock(at.block, at.index);
}

void* CBlockContainer::RemoveCurrent()
{
    if (m_count == 0)
        return nullptr;
    return RemoveFromBlock(m_current, m_curIndex);
}

void* CBlockContainer::Replace(void* item, std::uint32_t position)
{
    void** slot = GetObjectPtr(position);
    if (slot == nullptr)
        return nullptr;
    return std::exchange(*slot, item);
}

void* CBlockContainer::ReplaceCurrent(void* item)
{
    if (m_count == 0)
        return nullptr;
    return std::exchange(m_current->items[m_curIndex], item);
}

// Null can mean a position out of range or a stored null entry; GetObjectPtr tells the two apart.
void* CBlockContainer::GetObject(std::uint32_t position) const
{
    void** slot = GetObjectPtr(position);
    return slot != nullptr ? *slot : nullptr;
}

// The slot lies inside a block's array, so the pointer must not be kept across insertions,
// removals or SetSize, which can shift entries or replace the array.
void** CBlockContainer::GetObjectPtr(std::uint32_t position) const
{
    if (position >= m_count)
        return nullptr;
    const Location at = Locate(position);
    return &at.block->items[at.index];
}

void* CBlockContainer::GetCurObject() const
{
    if (m_count == 0)
        return nullptr;
    return m_current->items[m_curIndex];
}

std::uint32_t CBlockContainer::GetPos(const void* item) const
{
    std::uint32_t base = 0;
    for (const CContainerBlock* block = m_first; block != nullptr; block = block->next) {
        for (std::uint16_t i = 0; i < block->count; ++i) {
            if (block->items[i] == item)
                return base + i;
        }
        base += block->count;
    }
    return kNoPosition;
}

std::uint32_t CBlockContainer::GetPos(const void* item, std::uint32_t start, bool forward) const
{
    if (start >= m_count)
        return kNoPosition;
    const Location at = Locate(start);
    std::uint32_t position = start;
    const CContainerBlock* block = at.block;
    // Signed, because the backward walk recognises the start of a block by the index reaching -1.
    int index = at.index;
    while (block != nullptr) {
        if (block->items[index] == item)
            return position;
        if (forward) {
            ++position;
            if (++index < block->count)
                continue;
            block = block->next;
            index = 0;
        } else {
            if (position == 0)
                break;
            --position;
            if (--index >= 0)
                continue;
            block = block->previous;
            index = block != nullptr ? block->count - 1 : 0;
        }
    }
    return kNoPosition;
}

// A position out of range returns null and leaves the cursor where it was.
void* CBlockContainer::Seek(std::uint32_t position)
{
    if (position >= m_count)
        return nullptr;
    const Location at = Locate(position);
    m_current = at.block;
    m_curIndex = at.index;
    return GetCurObject();
}

void* CBlockContainer::First()
{
    if (m_count == 0)
        return nullptr;
    m_current = m_first;
    m_curIndex = 0;
    return GetCurObject();
}

void* CBlockContainer::Last()
{
    if (m_count == 0)
        return nullptr;
    m_current = m_last;
    m_curIndex = static_cast<std::uint16_t>(m_last->count - 1);
    return GetCurObject();
}

// At the last entry this returns null without moving, so GetCurObject still gives that entry
// afterwards.
void* CBlockContainer::Next()
{
    if (m_count == 0)
        return nullptr;
    if (m_curIndex + 1 < m_current->count) {
        ++m_curIndex;
    } else if (m_current->next != nullptr) {
        m_current = m_current->next;
        m_curIndex = 0;
    } else {
        return nullptr;
    }
    return GetCurObject();
}

void* CBlockContainer::Prev()
{
    if (m_count == 0)
        return nullptr;
    if (m_curIndex > 0) {
        --m_curIndex;
    } else if (m_current->previous != nullptr) {
        m_current = m_current->previous;
        m_curIndex = static_cast<std::uint16_t>(m_current->count - 1);
    } else {
        return nullptr;
    }
    return GetCurObject();
}

// The position is not stored but summed from the counts of the preceding blocks, so the cost grows
// with the length of the chain.
std::uint32_t CBlockContainer::GetCurPos() const
{
    if (m_count == 0)
        return kNoPosition;
    return PositionOf(m_current, m_curIndex);
}

// Truncates the sequence or pads it with null entries. When the current entry is cut off, the
// cursor moves to the last one kept.
void CBlockContainer::SetSize(std::uint32_t count)
{
    if (count == 0) {
        Clear();
        return;
    }
    if (count < m_count) {
        const Location at = Locate(count - 1);
        bool currentDropped = false;
        for (CContainerBlock* block = at.block->next; block != nullptr;) {
            CContainerBlock* next = block->next;
            // Noted while the block still exists; the cursor is repaired only after the loop.
            currentDropped = currentDropped || block == m_current;
            Unlink(block);
            delete block;
            block = next;
        }
        const auto kept = static_cast<std::uint16_t>(at.index + 1);
        at.block->count = kept;
        SetCapacity(at.block, kept);
        m_count = count;
        if (currentDropped || (m_current == at.block && m_curIndex >= kept)) {
            m_current = at.block;
            m_curIndex = static_cast<std::uint16_t>(kept - 1);
        }
        return;
    }
    if (count == m_count)
        return;
    std::uint32_t extra = count - m_count;
    if (m_last == nullptr) {
        AppendNullBlocks(extra);
        m_current = m_first;
        m_curIndex = 0;
        return;
    }
    // The last block is filled up before new ones are added: with a block size of 1024, 1000
    // entries in the last block and 100 extra, 24 go into it and 76 into a new block.
    const std::uint32_t room = m_blockSize > m_last->count ? m_blockSize - m_last->count : 0;
    const std::uint32_t intoLast = std::min(extra, room);
    if (intoLast > 0) {
        const auto newCount = static_cast<std::uint16_t>(m_last->count + intoLast);
        SetCapacity(m_last, newCount);
        std::fill_n(m_last->items.get() + m_last->count, intoLast, nullptr);
        m_last->count = newCount;
        m_count += intoLast;
        extra -= intoLast;
    }
    AppendNullBlocks(extra);
}

// Compares the pointers in sequence, so containers whose blocks are divided differently can still
// be equal. Equal totals guarantee that neither chain runs out inside the loop.
bool CBlockContainer::Equals(const CBlockContainer& other) const
{
    if (m_count != other.m_count)
        return false;
    const CContainerBlock* a = m_first;
    const CContainerBlock* b = other.m_first;
    int i = 0;
    int j = 0;
    for (std::uint32_t left = m_count; left > 0; --left) {
        while (i >= a->count) {
            a = a->next;
            i = 0;
        }
        while (j >= b->count) {
            b = b->next;
            j = 0;
        }
        if (a->items[i++] != b->items[j++])
            return false;
    }
    return true;
}

// Callers must check the range first: with asserts disabled, a position past the end would walk
// off the chain.
CBlockContainer::Location CBlockContainer::Locate(std::uint32_t position) const
{
    assert(position < m_count && "only existing positions are located");
    CContainerBlock* block = m_first;
    while (position >= block->count) {
        position -= block->count;
        block = block->next;
    }
    return {block, static_cast<std::uint16_t>(position)};
}

// Requires index to be at most the block's count. A block that has reached the block size is split
// instead of grown.
void CBlockContainer::InsertIntoBlock(CContainerBlock* block, std::uint16_t index, void* item)
{
    if (block->count >= m_blockSize) {
        SplitBlock(block, index, item);
        ++m_count;
        return;
    }
    if (block->count == block->capacity) {
        const std::uint32_t grown = std::min<std::uint32_t>(block->capacity + m_reSize, 0xFFFF);
        SetCapacity(block, static_cast<std::uint16_t>(grown));
    }
    void** items = block->items.get();
    // Copied from the back because the ranges overlap; a forward copy would overwrite entries not
    // yet moved.
    std::copy_backward(items + index, items + block->count, items + block->count + 1);
    items[index] = item;
    ++block->count;
    // Keeps the cursor on its entry, which has moved up one slot. The total is still the old one
    // here, so the first insertion leaves the cursor at index 0, on the new entry.
    if (m_count > 0 && block == m_current && index <= m_curIndex)
        ++m_curIndex;
    ++m_count;
}

// Makes room by adding a block next to the full one and places the item during the move. It leaves
// the total to InsertIntoBlock.
void CBlockContainer::SplitBlock(CContainerBlock* block, std::uint16_t index, void* item)
{
    const std::uint16_t count = block->count;
    const std::uint16_t half = count / 2;
    std::uint16_t capacity = m_reSize;
    // At either end no entries move and one step of capacity is enough. In the middle each half
    // needs room: 1024 entries with a step of 16 give h = 512 and a capacity of (32 + 1) * 16 =
    // 528, which holds the 513 entries of the new block.
    if (index != 0 && index != count) {
        const std::uint32_t h = (count + 1u) / 2;
        if (h >= m_reSize)
            capacity = static_cast<std::uint16_t>((h / m_reSize + 1) * m_reSize);
    }

    // Where the current item ends up, if it is in this block.
    const bool currentHere = block == m_current;
    const std::uint16_t current = m_curIndex;
    CContainerBlock* fresh = nullptr;

    if (index > half) {
        if (index == count) {
            fresh = NewBlock(capacity);
            fresh->items[0] = item;
            fresh->count = 1;
            LinkAfter(fresh, block);
            return;
        }
        // The upper half moves out together with the item. With 8 entries and index 6, the new
        // block gets entries 4, 5, the item, 6 and 7; a cursor on entry 6 ends at 6 - 4 + 1 = 3.
        fresh = NewBlock(capacity);
        void** from = block->items.get();
        void** to = fresh->items.get();
        std::copy(from + half, from + index, to);
        to[index - half] = item;
        std::copy(from + index, from + count, to + (index - half) + 1);
        fresh->count = static_cast<std::uint16_t>(count - half + 1);
        block->count = half;
        LinkAfter(fresh, block);
        if (currentHere && current >= half) {
            m_current = fresh;
            m_curIndex = static_cast<std::uint16_t>(current - half + (current >= index ? 1 : 0));
        }
    } else {
        if (index == 0) {
            fresh = NewBlock(capacity);
            fresh->items[0] = item;
            fresh->count = 1;
            LinkBefore(fresh, block);
            return;
        }
        // The lower half moves into a block in front. With 8 entries and index 2, it gets entries
        // 0, 1, the item, 2 and 3, while entries 4 to 7 slide to the start of the old block.
        fresh = NewBlock(capacity);
        void** items = block->items.get();
        void** to = fresh->items.get();
        std::copy(items, items + index, to);
        to[index] = item;
        std::copy(items + index, items + half, to + index + 1);
        fresh->count = static_cast<std::uint16_t>(half + 1);
        std::copy(items + half, items + count, items);
        block->count = static_cast<std::uint16_t>(count - half);
        LinkBefore(fresh, block);
        if (currentHere) {
            if (current < index) {
                m_current = fresh;
            } else if (current < half) {
                m_current = fresh;
                m_curIndex = static_cast<std::uint16_t>(current + 1);
            } else {
                m_curIndex = static_cast<std::uint16_t>(current - half);
            }
        }
    }
    if (block->capacity != capacity)
        SetCapacity(block, capacity);
}

// Frees a block that loses its last entry, unless it is the only one, which is kept for reuse. If
// the current entry is removed, the cursor takes a neighbouring one.
void* CBlockContainer::RemoveFromBlock(CContainerBlock* block, std::uint16_t index)
{
    void* item = block->items[index];
    if (m_count == 1) {
        block->count = 0;
        m_current = block;
        m_curIndex = 0;
    } else if (block->count == 1) {
        if (block == m_current) {
            // The total is above 1 here, so a block without a successor has a predecessor, and
            // that one is not empty.
            if (block->next != nullptr) {
                m_current = block->next;
                m_curIndex = 0;
            } else {
                m_current = block->previous;
                m_curIndex = static_cast<std::uint16_t>(m_current->count - 1);
            }
        }
        Unlink(block);
        delete block;
    } else {
        void** items = block->items.get();
        std::copy(items + index + 1, items + block->count, items + index);
        --block->count;
        // Shrinking waits until four slots would remain spare, so alternating removals and
        // insertions do not reallocate each time: with a step of 16, a capacity of 48 drops to 32
        // at 28 entries.
        if (static_cast<int>(block->count) == block->capacity - m_reSize - 4)
            SetCapacity(block, static_cast<std::uint16_t>(block->capacity - m_reSize));
        if (block == m_current) {
            // Steps back when an earlier entry went, or when the current entry was the block's
            // last. Otherwise the index stays and the following entry becomes current.
            if (index < m_curIndex || (m_curIndex == block->count && m_curIndex != 0))
                --m_curIndex;
        }
    }
    --m_count;
    return item;
}

// A null after puts the block at the head of the chain. Neither the total nor the cursor is
// touched.
void CBlockContainer::LinkAfter(CContainerBlock* block, CContainerBlock* after)
{
    block->previous = after;
    block->next = after != nullptr ? after->next : m_first;
    if (block->next != nullptr)
        block->next->previous = block;
    else
        m_last = block;
    if (after != nullptr)
        after->next = block;
    else
        m_first = block;
}

void CBlockContainer::LinkBefore(CContainerBlock* block, CContainerBlock* before)
{
    LinkAfter(block, before->previous);
}

// Only detaches the block: the caller still has to delete it and move the cursor off it.
void CBlockContainer::Unlink(CContainerBlock* block)
{
    if (block->previous != nullptr)
        block->previous->next = block->next;
    else
        m_first = block->next;
    if (block->next != nullptr)
        block->next->previous = block->previous;
    else
        m_last = block->previous;
    block->previous = block->next = nullptr;
}

void CBlockContainer::AppendNullBlocks(std::uint32_t count)
{
    while (count > 0) {
        const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, m_blockSize));
        CContainerBlock* block = NewBlock(size);
        std::fill_n(block->items.get(), size, nullptr);
        block->count = size;
        LinkAfter(block, m_last);
        m_count += size;
        count -= size;
    }
}

std::uint32_t CBlockContainer::PositionOf(const CContainerBlock* block, std::uint16_t index) const
{
    std::uint32_t position = index;
    for (const CContainerBlock* b = m_first; b != block; b = b->next)
        position += b->count;
    return position;
}

CContainerBlock* CBlockContainer::NewBlock(std::uint16_t capacity)
{
    auto* block = new CContainerBlock;
    block->capacity = capacity;
    block->items = std::make_unique<void*[]>(capacity);
    return block;
}

// Replaces the array, so slot pointers into the old one become invalid. The block's count is not
// adjusted; a caller that goes below it must lower the count itself.
void CBlockContainer::SetCapacity(CContainerBlock* block, std::uint16_t capacity)
{
    auto items = std::make_unique<void*[]>(capacity);
    std::copy_n(block->items.get(), std::min(block->count, capacity), items.get());
    block->items = std::move(items);
    block->capacity = capacity;
}
