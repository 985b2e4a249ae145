#pragma once

#include "storage/stream/stream.h"

#include <cstdint>

/// A stream over one heap block: either a block the caller lends it (read as data in full,
/// written in place, never grown or freed) or a block of its own that grows with the writes.
/// Blocks are malloc-style: one handed over by SetBuffer is freed by the caller with std::free,
/// and one given with AttachBuffer to own must come from std::malloc. Bytes of a block that were
/// never written read as zero.
class CMemoryStream : public CStream {
public:
    static constexpr std::uint16_t kKind = 3;

    /// Over the caller's block; writable when the mode has the write bit; unbuffered.
    CMemoryStream(void* block, std::uint32_t size, StreamOpenMode mode);
    /// Over a block of its own, allocated at once when the initial size is not 0 (failure
    /// records kStreamOutOfMemory). A growth step of 0 never grows; others are at least 16.
    CMemoryStream(std::uint32_t initialSize, std::uint32_t growBy);
    ~CMemoryStream() override;

    std::uint16_t GetKind() const override { return kKind; }

    /// Flushes and answers the block; its first GetEndOfData() bytes are the data.
    void* GetData();
    /// Hands the block over to the caller and starts afresh with a block of the initial size.
    /// Null, and nothing changed, for a block the stream does not own.
    void* SetBuffer(std::uint32_t initialSize, std::uint32_t growBy);
    /// Takes another block (the end of data cut to its size). The old block is freed when the
    /// stream owned it (null is returned), else it is returned.
    void* AttachBuffer(void* block, std::uint32_t size, BOOL ownsBlock, std::uint32_t endOfData);

    /// Overwrites `count` bytes of the data at the position without moving the position, as a
    /// seek there, a write and a seek back would; the bytes may come from the stream's own
    /// block, overlapping their place. FALSE, with nothing written, when they reach past the
    /// end of the data or when that sequence would not be plain: a buffer in front,
    /// scrambling, an error recorded, or a stream not writable.
    BOOL PatchAt(std::uint32_t position, const void* bytes, std::uint32_t count);

    std::uint32_t GetBlockSize() const { return m_size; }
    std::uint32_t GetEndOfData() const { return m_end; }
    std::uint32_t GetGrowBy() const { return m_growBy; }
    BOOL OwnsBlock() const { return m_ownsBlock; }

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override {}
    void DoSetSize(std::uint32_t size) override;

    virtual BOOL AllocateMemory(std::uint32_t size);
    /// Gives the block a size larger or smaller by the difference, keeping what fits.
    virtual BOOL ReAllocateMemory(std::int64_t difference);
    virtual void FreeMemory();

private:
    static std::uint32_t NormalGrowBy(std::uint32_t growBy);
    void StartOwnBlock(std::uint32_t initialSize, std::uint32_t growBy);
    /// Grows an owned, growable block by the amount; false when that is not possible.
    bool Grow(std::uint64_t amount);

    std::uint32_t m_size = 0;   // size of the block
    std::uint32_t m_growBy = 0; // growth step; 0: the block never grows
    std::uint32_t m_pos = 0;
    std::uint32_t m_end = 0; // count of valid bytes
    std::uint8_t* m_block = nullptr;
    BOOL m_ownsBlock = FALSE;
};

/// A second memory stream class; its growable form starts with 1024 bytes when 0 is given.
class CMemoryStreamEx : public CMemoryStream {
public:
    static constexpr std::uint16_t kKind = 4;

    CMemoryStreamEx(void* block, std::uint32_t size, StreamOpenMode mode)
        : CMemoryStream(block, size, mode)
    {
    }
    CMemoryStreamEx(std::uint32_t initialSize, std::uint32_t growBy)
        : CMemoryStream(initialSize == 0 ? 1024 : initialSize, growBy)
    {
    }

    std::uint16_t GetKind() const override { return kKind; }
};
