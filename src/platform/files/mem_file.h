#pragma once

#include "platform/files/file.h"
#include "platform/memory/global_memory.h"

#include <cstddef>
#include <span>
#include <vector>

/// A file in memory, kept in one global memory block that grows as it is written. Seeking
/// past the end is allowed; reading there gives nothing, and writing there fills the gap with
/// zeros. A file that cannot grow (no memory, above kMaxGlobalBlockBytes, or a block attached
/// without growth) throws CMemoryException from Write and SetLength.
///
/// The block grows to at least the next multiple of the grow size, and by at least half its
/// size each time, so that writing a large file costs linear time.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    ~CMemFile() override;

    /// A memory file has no path to open: always FALSE (genericException).
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    /// Frees the block; the file is then empty and may be written again.
    void Close() override;
    void Abort() override;
    BOOL GetStatus(CFileStatus& status) const override;

    /// Hands the contents over (exactly GetLength() bytes); the file is empty afterwards.
    [[nodiscard]] std::vector<BYTE> Detach();

    /// Makes the file the `size` bytes at `buffer`, positioned at 0, without copying them (what
    /// the file held before is freed). The buffer stays the caller's and must outlive the file
    /// or the next Attach, Close or Detach: the file never frees it and never grows it (a write
    /// beyond it throws CMemoryException), so reading data in place costs no copy.
    void Attach(BYTE* buffer, std::size_t size);
    /// Makes the file the given bytes for reading in place, positioned at 0, as Attach does;
    /// the bytes are never written: Write and SetLength throw CFileException (accessDenied).
    void AttachReadOnly(std::span<const BYTE> bytes);

protected:
    CMemFile(UINT growBytes, UINT allocFlags);

    /// Hands the block over, shrunk to the file's length so that GlobalSize is exactly the
    /// data; the file is empty afterwards. A file never written gives an empty block. 0 when
    /// not even an empty block can be allocated.
    [[nodiscard]] HGLOBAL DetachBlock();
    /// Takes ownership of `block`: the file holds its GlobalSize bytes, positioned at 0.
    void AttachBlock(HGLOBAL block, bool allowGrow);

private:
    void Reserve(std::size_t bytes);
    void ReleaseBlock() noexcept;
    void RefuseReadOnlyWrite() const;
    [[nodiscard]] const BYTE* Contents() const { return m_ReadOnly ? m_ReadOnlyData : m_Data; }

    UINT m_GrowBytes;
    UINT m_AllocFlags;
    bool m_AllowGrow = true;
    HGLOBAL m_hBlock = 0; // owned; kept locked once while attached
    BYTE* m_Data = nullptr;
    const BYTE* m_ReadOnlyData = nullptr; // the caller's bytes while attached read-only
    bool m_ReadOnly = false;
    std::size_t m_Capacity = 0;
    std::size_t m_FileSize = 0;
    ULONGLONG m_Position = 0;
};

/// A memory file in a block that may be handed to another owner (the clipboard, a saved
/// state): GMEM_MOVEABLE | GMEM_DDESHARE by default, growing by 4096 bytes.
class CSharedFile : public CMemFile {
public:
    explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096)
        : CMemFile(growBytes, allocFlags)
    {
    }

    /// Hands the block over, shrunk to exactly the file's length (where the framework handed
    /// over its whole allocation, slack included): readers that take GlobalSize as the size of
    /// the data see exactly the data. The new owner frees it with GlobalFree.
    [[nodiscard]] HGLOBAL Detach() { return DetachBlock(); }

    /// Takes ownership of `block` (freeing any block held before); the file holds the block's
    /// GlobalSize bytes, positioned at the start. Without `allowGrow` a write beyond the block
    /// throws CMemoryException. A dead handle throws CFileException(invalidFile).
    void SetHandle(HGLOBAL block, BOOL allowGrow = TRUE) { AttachBlock(block, allowGrow != FALSE); }
};
