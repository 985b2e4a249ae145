#pragma once

#include <cstdint>
#include <memory>

/// One block of a CBlockContainer: an array of item pointers in a doubly linked chain.
struct CContainerBlock {
    CContainerBlock* previous = nullptr;
    CContainerBlock* next = nullptr;
    std::uint16_t capacity = 0;
    std::uint16_t count = 0;
    std::unique_ptr<void*[]> items;
};

/// An ordered container of untyped item pointers, kept in a chain of blocks so that inserting
/// or removing in the middle moves at most one block's items. It remembers a current position
/// for First/Next/Prev/Last walks. It does not own the items: its users delete them.
/// Positions count from 0 across all blocks; kNoPosition means none.
class CBlockContainer {
public:
    static constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;

    /// The block size (the item count at which a full block splits) is brought into 4..16368
    /// and made to suit the resize step; the initial size (capacity of a first block) is made a
    /// multiple of the step within the block size.
    CBlockContainer(std::uint16_t blockSize, std::uint16_t initialSize, std::uint16_t reSize);
    /// A block size of 1024 with the given initial size and step.
    CBlockContainer(std::uint16_t initialSize, std::uint16_t reSize);
    /// A container of count null items in blocks of 16368, the first item current.
    explicit CBlockContainer(std::uint32_t count);
    CBlockContainer(const CBlockContainer& other);
    CBlockContainer& operator=(const CBlockContainer& other);
    ~CBlockContainer();

    void Assign(const CBlockContainer& other);
    void Clear();

    /// Inserts before the item at the position; at or beyond the count, appends.
    void Insert(void* item, std::uint32_t position);
    void InsertAtCurrent(void* item);
    /// Inserts at the position of another item; kNoPosition (and nothing inserted) when that
    /// item is absent.
    std::uint32_t InsertBefore(void* item, void* other);

    /// The removed item; null beyond the count.
    void* Remove(std::uint32_t position);
    void* RemoveCurrent();
    /// The old item; null beyond the count (nothing replaced).
    void* Replace(void* item, std::uint32_t position);
    void* ReplaceCurrent(void* item);

    void* GetObject(std::uint32_t position) const;
    void** GetObjectPtr(std::uint32_t position) const;
    void* GetCurObject() const;

    /// The first position that holds the pointer, or kNoPosition.
    std::uint32_t GetPos(const void* item) const;
    /// Searches from the start position (included) towards the end or the beginning.
    std::uint32_t GetPos(const void* item, std::uint32_t start, bool forward) const;

    /// Makes the position current and returns its item; null and no change beyond the count.
    void* Seek(std::uint32_t position);
    void* First();
    void* Last();
    /// Null without moving at the last item.
    void* Next();
    /// Null without moving at the first item.
    void* Prev();
    std::uint32_t GetCurPos() const;

    /// Cuts the container to the count, or fills it up with null items.
    void SetSize(std::uint32_t count);

    std::uint32_t Count() const { return m_count; }
    bool Equals(const CBlockContainer& other) const;

    // The settings the constructor derived.
    std::uint16_t GetBlockSize() const { return m_blockSize; }
    std::uint16_t GetInitSize() const { return m_initSize; }
    std::uint16_t GetReSize() const { return m_reSize; }
    /// The chain of blocks, for walking it; null when there is none.
    const CContainerBlock* GetFirstBlock() const { return m_first; }

private:
    struct Location {
        CContainerBlock* block = nullptr;
        std::uint16_t index = 0;
    };

    /// The block and index of an existing position.
    Location Locate(std::uint32_t position) const;
    void InsertIntoBlock(CContainerBlock* block, std::uint16_t index, void* item);
    void SplitBlock(CContainerBlock* block, std::uint16_t index, void* item);
    void* RemoveFromBlock(CContainerBlock* block, std::uint16_t index);
    void LinkAfter(CContainerBlock* block, CContainerBlock* after);
    void LinkBefore(CContainerBlock* block, CContainerBlock* before);
    void Unlink(CContainerBlock* block);
    void AppendNullBlocks(std::uint32_t count);
    std::uint32_t PositionOf(const CContainerBlock* block, std::uint16_t index) const;

    static CContainerBlock* NewBlock(std::uint16_t capacity);
    static void SetCapacity(CContainerBlock* block, std::uint16_t capacity);

    // The container owns the blocks of the chain from m_first to m_last.
    CContainerBlock* m_first = nullptr;
    CContainerBlock* m_current = nullptr;
    CContainerBlock* m_last = nullptr;
    std::uint16_t m_curIndex = 0;
    std::uint16_t m_blockSize = 0;
    std::uint16_t m_initSize = 0;
    std::uint16_t m_reSize = 0;
    std::uint32_t m_count = 0;
};
