/*
 * Keeps a file's bytes in memory in one of three forms: a global block it owns (m_hBlock set and
 * locked, m_Data pointing into it), a caller's writable buffer (m_Data set, m_hBlock 0), or a
 * caller's read-only bytes (m_ReadOnly set). Reads go through Contents(), which picks the pointer
 * for the form in use. Write and SetLength first refuse a read-only file, then let Reserve make
 * room. ReleaseBlock is the common way back to the empty state, so the attaching calls run it
 * before they set their own fields.
 */
#include "platform/files/mem_file.h"

#include "platform/memory/global_memory_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CMemFile::CMemFile(UINT growBytes) : CMemFile(growBytes, GMEM_MOVEABLE) {}

CMemFile::CMemFile(UINT growBytes, UINT allocFlags)
    : m_GrowBytes(growBytes), m_AllocFlags(allocFlags), m_AllowGrow(growBytes != 0)
{
}

CMemFile::~CMemFile()
{
    ReleaseBlock();
}

BOOL CMemFile::Open(const char* /*path*/, UINT /*flags*/, CFileException* error)
{
    if (error)
        *error = CFileException(CFileException::genericException);
    return FALSE;
}

// The early return keeps the subtraction below from wrapping when a seek went past the end, and
// keeps an empty file's null pointer out of memcpy.
UINT CMemFile::Read(void* buffer, UINT count)
{
    if (m_Position >= m_FileSize || count == 0)
        return 0;
    const auto position = static_cast<std::size_t>(m_Position);
    const std::size_t got = std::min<std::size_t>(count, m_FileSize - position);
    std::memcpy(buffer, Contents() + position, got);
    m_Position += got;
    return static_cast<UINT>(got);
}

// With a length of 10 and a position of 15, writing 3 bytes zeroes bytes 10 to 14 and leaves
// length and position at 18. A count of 0 returns before that, so it never fills a gap or
// lengthens the file.
void CMemFile::Write(const void* buffer, UINT count)
{
    RefuseReadOnlyWrite();
    if (count == 0)
        return;
    if (m_Position > kMaxGlobalBlockBytes || count > kMaxGlobalBlockBytes - m_Position)
        throw CMemoryException();
    const auto position = static_cast<std::size_t>(m_Position);
    const std::size_t newEnd = position + count;
    // Reserve throws before the length or position changes, so a failed write leaves the file as
    // it was.
    Reserve(newEnd);
    if (position > m_FileSize)
        std::memset(m_Data + m_FileSize, 0, position - m_FileSize); // the gap after a seek
    std::memcpy(m_Data + position, buffer, count);
    m_FileSize = std::max(m_FileSize, newEnd);
    m_Position = newEnd;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    ULONGLONG base = 0;
    switch (from) {
    case begin: base = 0; break;
    case current: base = m_Position; break;
    case end: base = m_FileSize; break;
    default: throw CFileException(CFileException::badSeek, EINVAL, GetFilePath());
    }
    // Both bounds are checked without forming a sum that could overflow.
    const bool beforeStart = offset < 0 && static_cast<ULONGLONG>(-(offset + 1)) + 1 > base;
    const bool beyondLimit =
        offset > 0 && static_cast<ULONGLONG>(offset) > kMaxGlobalBlockBytes - base;
    if (beforeStart || beyondLimit)
        throw CFileException(CFileException::badSeek, EINVAL, GetFilePath());
    // -(offset + 1) + 1 is the size of a negative offset, formed without negating the smallest
    // LONGLONG: -5 gives 4 + 1 = 5, so a base of 12 becomes 7.
    m_Position = offset < 0 ? base - (static_cast<ULONGLONG>(-(offset + 1)) + 1)
                            : base + static_cast<ULONGLONG>(offset);
    return m_Position;
}

ULONGLONG CMemFile::GetLength() const
{
    return m_FileSize;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_Position;
}

// Cutting keeps the capacity and the position, which may then lie past the end.
void CMemFile::SetLength(ULONGLONG length)
{
    RefuseReadOnlyWrite();
    if (length > kMaxGlobalBlockBytes)
        throw CMemoryException();
    const auto newSize = static_cast<std::size_t>(length);
    if (newSize > m_FileSize) {
        Reserve(newSize);
        // The room may still hold bytes from before an earlier cut, so it is cleared here.
        std::memset(m_Data + m_FileSize, 0, newSize - m_FileSize);
    }
    m_FileSize = newSize;
}

void CMemFile::Close()
{
    ReleaseBlock();
}

void CMemFile::Abort()
{
    ReleaseBlock();
}

BOOL CMemFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus{};
    status.m_size = m_FileSize;
    status.m_szFullName = GetFilePath();
    return TRUE;
}

std::vector<BYTE> CMemFile::Detach()
{
    // Copied before the release, which drops the storage that Contents() points to.
    std::vector<BYTE> bytes(Contents(), Contents() + m_FileSize);
    ReleaseBlock();
    return bytes;
}

void CMemFile::Attach(BYTE* buffer, std::size_t size)
{
    ReleaseBlock();
    m_Data = size > 0 ? buffer : nullptr;
    m_Capacity = m_Data ? size : 0;
    m_FileSize = m_Capacity;
    // Set after ReleaseBlock, which turns growth back on. With m_hBlock at 0 the buffer is never
    // freed here.
    m_AllowGrow = false;
}

void CMemFile::AttachReadOnly(std::span<const BYTE> bytes)
{
    ReleaseBlock();
    m_ReadOnly = true;
    m_ReadOnlyData = bytes.empty() ? nullptr : bytes.data();
    m_Capacity = m_ReadOnlyData ? bytes.size() : 0;
    m_FileSize = m_Capacity;
    m_AllowGrow = false;
}

void CMemFile::RefuseReadOnlyWrite() const
{
    if (m_ReadOnly)
        throw CFileException(CFileException::accessDenied, EACCES, GetFilePath());
}

HGLOBAL CMemFile::DetachBlock()
{
    if (m_hBlock == 0) {
        // Nothing written yet, or the caller's buffer: a block of its own.
        const HGLOBAL block = GlobalAllocCopy(m_AllocFlags, Contents(), m_FileSize);
        ReleaseBlock();
        return block;
    }
    const HGLOBAL block = m_hBlock;
    const std::size_t size = m_FileSize;
    GlobalUnlock(block);
    // Cleared before ReleaseBlock, which would otherwise free the block being handed over; the
    // length was saved above for the same reason.
    m_hBlock = 0;
    ReleaseBlock(); // resets the file; the block is no longer ours
    // Shrinking keeps the contents and cannot fail for lack of memory.
    const HGLOBAL shrunk = GlobalReAlloc(block, size, GMEM_MOVEABLE);
    return shrunk != 0 ? shrunk : block;
}

void CMemFile::AttachBlock(HGLOBAL block, bool allowGrow)
{
    // Locked before the old contents are released, so a dead handle throws with the file
    // unchanged.
    void* data = GlobalLock(block);
    if (!data)
        throw CFileException(CFileException::invalidFile, EINVAL, GetFilePath());
    ReleaseBlock();
    m_hBlock = block;
    m_Data = static_cast<BYTE*>(data);
    m_Capacity = GlobalSize(block);
    m_FileSize = m_Capacity;
    m_AllowGrow = allowGrow;
}

// Makes the capacity at least `bytes`, possibly moving m_Data. New room is not cleared; the
// callers zero what they expose.
void CMemFile::Reserve(std::size_t bytes)
{
    if (bytes <= m_Capacity)
        return;
    if (!m_AllowGrow || m_GrowBytes == 0 || bytes > kMaxGlobalBlockBytes)
        throw CMemoryException();

    // Grow geometrically, in whole steps of the grow size, but never past the block limit.
    std::size_t target = std::max(bytes, m_Capacity + m_Capacity / 2);
    // Rounds up to a whole step: with a capacity of 1024, a step of 1024 and 1025 bytes asked for,
    // 1536 becomes 2048.
    target = (target + m_GrowBytes - 1) / m_GrowBytes * m_GrowBytes;
    target = std::max(bytes, std::min(target, kMaxGlobalBlockBytes));

    if (m_hBlock == 0) {
        const HGLOBAL block = GlobalAlloc(m_AllocFlags, target);
        if (block == 0)
            throw CMemoryException();
        m_hBlock = block;
    } else {
        // Unlocked because resizing may move the block, which would leave m_Data stale.
        GlobalUnlock(m_hBlock);
        m_Data = nullptr;
        const HGLOBAL grown = GlobalReAlloc(m_hBlock, target, GMEM_MOVEABLE);
        if (grown == 0) {
            m_Data = static_cast<BYTE*>(GlobalLock(m_hBlock)); // the old block stays whole
            throw CMemoryException();
        }
    }
    m_Data = static_cast<BYTE*>(GlobalLock(m_hBlock));
    m_Capacity = target;
}

// A caller's buffer is only forgotten. Growth returns to what the constructor's grow size allows.
void CMemFile::ReleaseBlock() noexcept
{
    if (m_hBlock != 0) {
        GlobalUnlock(m_hBlock);
        GlobalFree(m_hBlock);
    }
    m_hBlock = 0;
    m_Data = nullptr;
    m_ReadOnlyData = nullptr;
    m_ReadOnly = false;
    m_Capacity = 0;
    m_FileSize = 0;
    m_Position = 0;
    m_AllowGrow = m_GrowBytes != 0;
}
