/*
 * Implements the stream's storage operations on a block of memory that is either lent by the
 * caller or owned and released with std::free. m_size is the block's capacity, m_end the end of
 * the data in it and m_pos the place of the next transfer. DoWrite and DoSeek enlarge an owned
 * block through Grow and ReAllocateMemory when a growth step is set, which moves the data to a new
 * address. Bytes may still wait in the base class's buffer, so methods that hand out or exchange
 * the block flush first.
 */
#include "storage/stream/memory_stream.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::uint32_t kMinGrowBy = 16;
constexpr std::uint16_t kGrowableBufferSize = 64;

} // namespace

CMemoryStream::CMemoryStream(void* block, std::uint32_t size, StreamOpenMode mode)
    : m_size(size), m_end(size), m_block(static_cast<std::uint8_t*>(block))
{
    SetWritable((mode & kStreamWrite) != 0 ? TRUE : FALSE);
    SetBufferSize(0);
}

CMemoryStream::CMemoryStream(std::uint32_t initialSize, std::uint32_t growBy)
{
    m_ownsBlock = TRUE;
    StartOwnBlock(initialSize, growBy);
    SetBufferSize(kGrowableBufferSize);
}

CMemoryStream::~CMemoryStream()
{
    if (m_block == nullptr)
        return;
    // An owned block disappears with the stream, so pending bytes need no writing. A lent block
    // outlives it and must receive them here, while DoWrite of this class can still be called.
    if (m_ownsBlock)
        FreeMemory();
    else
        Flush();
}

void* CMemoryStream::GetData()
{
    // Flushing can grow and so replace the block, which is why the pointer is read afterwards. It
    // goes stale at the next reallocation.
    Flush();
    return m_block;
}

void* CMemoryStream::SetBuffer(std::uint32_t initialSize, std::uint32_t growBy)
{
    Flush();
    if (!m_ownsBlock)
        return nullptr;
    Seek(0);
    // Ownership of the old block passes to the caller, who has to release it with std::free.
    // Clearing the member keeps the stream from freeing it as well.
    void* old = std::exchange(m_block, nullptr);
    m_size = 0;
    // The error is cleared before the new allocation so that a failure there stays recorded.
    ResetError();
    StartOwnBlock(initialSize, growBy);
    SetBufferSize(kGrowableBufferSize);
    return old;
}

void* CMemoryStream::AttachBuffer(void* block, std::uint32_t size, BOOL ownsBlock,
                                  std::uint32_t endOfData)
{
    SetBufferSize(0);
    Seek(0);
    void* result = nullptr;
    if (m_ownsBlock) {
        // Attaching the block already held must not free it. A different owned block is freed and
        // null is answered; a lent one is handed back instead.
        if (m_block != block)
            FreeMemory();
    } else {
        result = m_block;
    }
    m_block = static_cast<std::uint8_t*>(block);
    m_size = size;
    m_ownsBlock = ownsBlock;
    m_pos = 0;
    // Writes and seeks no longer enlarge the block, though DoSetSize still can if it is owned.
    m_growBy = 0;
    m_end = std::min(endOfData, size);
    ResetError();
    return result;
}

BOOL CMemoryStream::PatchAt(std::uint32_t position, const void* bytes, std::uint32_t count)
{
    // Patching goes straight to the block, so it is refused while a buffer or scrambling is in
    // use. Testing position first keeps the subtraction from wrapping: with m_end 100, position 90
    // takes 10 bytes but not 11.
    if (GetBufferSize() != 0 || GetScrambleMask() != 0 || GetError() != kStreamNoError ||
        !IsWritable() || position > m_end || count > m_end - position)
        return FALSE;
    if (count != 0)
        std::memmove(m_block + position, bytes, count);
    return TRUE;
}

std::uint32_t CMemoryStream::DoRead(void* buffer, std::uint32_t count)
{
    if (m_pos >= m_end)
        return 0;
    count = std::min(count, m_end - m_pos);
    std::memcpy(buffer, m_block + m_pos, count);
    m_pos += count;
    return count;
}

std::uint32_t CMemoryStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (GetError() != kStreamNoError)
        return 0;
    const std::uint32_t room = m_pos <= m_size ? m_size - m_pos : 0;
    if (count > room) {
        if (m_growBy == 0) {
            // A block that cannot grow takes the bytes that fit, and the error tells the caller
            // that the write was cut short.
            count = room;
            SetError(kStreamOutOfMemory);
        } else {
            // Once the block is larger than the step it doubles, so long writes cost
            // amortised constant time per byte.
            const std::uint64_t step = m_size > m_growBy ? m_size : m_growBy;
            const std::uint64_t shortfall = count - room;
            // With size 64, step setting 16 and position 60, writing 10 bytes lacks 6, so the
            // block grows by 64 to 128; writing 104 bytes lacks 100 and grows it by 164 to 228.
            if (!Grow(shortfall < m_growBy ? step : shortfall + step)) {
                SetError(kStreamWriteError);
                count = 0;
            }
        }
    }
    if (count == 0)
        return 0;
    std::memcpy(m_block + m_pos, buffer, count);
    m_pos += count;
    m_end = std::max(m_end, m_pos);
    return count;
}

std::uint32_t CMemoryStream::DoSeek(std::uint32_t position)
{
    if (position < m_end) {
        m_pos = position;
    } else if (position == kStreamEnd) {
        m_pos = m_end;
    } else if (position > m_size) {
        // The extra 1 and m_growBy leave room after the new position: size 100, m_growBy 16 and
        // position 150 grow by 67 to 167. The added bytes are zero.
        if (m_growBy != 0 && Grow(std::uint64_t{position} - m_size + 1 + m_growBy)) {
            m_pos = m_end = position;
        } else {
            // A position beyond the block would let a later write run past it: stay at the
            // end of the data, and report a growth that failed.
            if (m_growBy != 0)
                SetError(kStreamOutOfMemory);
            m_pos = m_end;
        }
    } else {
        // Seeking past the data but within the block moves the end of the data there, so the
        // skipped bytes count as data with whatever they hold.
        m_pos = m_end = position;
    }
    return m_pos;
}

void CMemoryStream::DoSetSize(std::uint32_t size)
{
    if (!m_ownsBlock) {
        // A lent block is never freed or replaced: it can only hold less data.
        if (size > m_size) {
            SetError(kStreamOutOfMemory);
            return;
        }
        if (m_pos > size)
            m_pos = 0;
        // m_size keeps the full capacity, so later writes can extend the data again.
        m_end = std::min(m_end, size);
        return;
    }
    if (!ReAllocateMemory(std::int64_t{size} - std::int64_t{m_size}))
        SetError(kStreamOutOfMemory);
}

// Overwrites m_block without freeing it, so a caller must have released or handed over the old
// block.
BOOL CMemoryStream::AllocateMemory(std::uint32_t size)
{
    m_block = static_cast<std::uint8_t*>(std::calloc(size, 1));
    return m_block != nullptr ? TRUE : FALSE;
}

BOOL CMemoryStream::ReAllocateMemory(std::int64_t difference)
{
    if (!m_ownsBlock)
        return FALSE;
    const std::int64_t newSize = std::int64_t{m_size} + difference;
    if (newSize < 0 || newSize > std::int64_t{0xFFFFFFFF})
        return FALSE;
    if (newSize == 0) {
        FreeMemory();
        m_size = m_end = m_pos = 0;
        return TRUE;
    }
    const auto size = static_cast<std::uint32_t>(newSize);
    auto* fresh = static_cast<std::uint8_t*>(std::calloc(size, 1));
    // The old block is still untouched here, so a failed allocation loses no data.
    if (fresh == nullptr)
        return FALSE;
    if (m_block != nullptr)
        std::memcpy(fresh, m_block, std::min(size, m_size));
    if (size < m_size) {
        // A position beyond the shrunken block goes back to the start; one exactly at its end is
        // kept.
        if (m_pos > size)
            m_pos = 0;
        m_end = std::min(m_end, size);
    }
    FreeMemory();
    m_block = fresh;
    m_size = size;
    return TRUE;
}

// The size, end and position are left for the caller to set.
void CMemoryStream::FreeMemory()
{
    std::free(m_block);
    m_block = nullptr;
}

// 0 stays 0 and means that the block does not grow; 1 to 15 are raised to 16.
std::uint32_t CMemoryStream::NormalGrowBy(std::uint32_t growBy)
{
    return growBy != 0 && growBy < kMinGrowBy ? kMinGrowBy : growBy;
}

void CMemoryStream::StartOwnBlock(std::uint32_t initialSize, std::uint32_t growBy)
{
    m_end = 0;
    m_pos = 0;
    m_size = 0;
    m_growBy = NormalGrowBy(growBy);
    if (initialSize == 0)
        return;
    if (AllocateMemory(initialSize))
        m_size = initialSize;
    else
        SetError(kStreamOutOfMemory);
}

bool CMemoryStream::Grow(std::uint64_t amount)
{
    if (!m_ownsBlock || std::uint64_t{m_size} + amount > 0xFFFFFFFF)
        return false;
    return ReAllocateMemory(static_cast<std::int64_t>(amount)) != FALSE;
}
