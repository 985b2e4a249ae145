#pragma once

#include "platform/win_types.h"
#include "storage/compound/compound_header.h"
#include "storage/stream/stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDirEntry;
class CPageCache;
class CStorageElement;

/// One sector of a compound file in memory.
class CCachePage {
public:
    CCachePage(CPageCache& owner, SectorId number, std::uint16_t size);

    CPageCache& GetOwner() const { return *m_Owner; }
    SectorId GetNumber() const { return m_Number; }
    std::uint8_t* GetData() { return m_Data.get(); }
    const std::uint8_t* GetData() const { return m_Data.get(); }
    std::uint16_t GetSize() const { return m_Size; }
    BOOL IsDirty() const { return m_Dirty ? TRUE : FALSE; }
    /// A dirty page goes to the file whole, so every byte of it then holds data.
    void SetDirty(BOOL dirty)
    {
        m_Dirty = dirty != FALSE;
        if (m_Dirty)
            m_Filled = m_Size;
    }
    /// How many leading bytes hold data: the bytes the file gave when the page was read (its
    /// end may cut a page short), or all of a page made or changed here. The rest is zero fill.
    std::uint16_t GetFilled() const { return m_Filled; }
    void SetFilled(std::uint16_t filled) { m_Filled = std::min(filled, m_Size); }
    /// True when bytes [offset, offset + count) hold data.
    bool Holds(std::uint32_t offset, std::uint32_t count) const
    {
        return std::uint64_t{offset} + count <= m_Filled;
    }
    /// The directory entry that last touched the page (recorded only).
    CDirEntry* GetOwnerEntry() const { return m_OwnerEntry; }
    void SetOwnerEntry(CDirEntry* entry) { m_OwnerEntry = entry; }

    /// Stores the 32-bit entry i and marks the page dirty; nothing outside the page.
    void SetInt(int i, std::int32_t value);
    /// Entry i, or -1 outside the page.
    std::int32_t GetInt(int i) const;

private:
    CPageCache* m_Owner;
    SectorId m_Number; // -1: the header
    std::unique_ptr<std::uint8_t[]> m_Data;
    std::uint16_t m_Size;
    std::uint16_t m_Filled;
    bool m_Dirty = false;
    CDirEntry* m_OwnerEntry = nullptr;
};

/// Every sector of a compound file is read and written through this cache; one page is one
/// sector, page n lying at file offset (n + 1) x page size behind the 512-byte header. Pages
/// stay until the cache is cleared. Nothing throws: the first error is kept, and while one is
/// recorded no page is read or written.
class CPageCache {
public:
    CPageCache();
    CPageCache(const CPageCache&) = delete;
    CPageCache& operator=(const CPageCache&) = delete;
    virtual ~CPageCache();

    /// Sets the page size and counts the pages of the file anew (the position is kept).
    void SetPageSize(std::uint16_t size);
    /// Opens the file by name (a deny-all share becomes deny-write). A file asked for writing
    /// that opens read-only records kStreamAccessDenied. TRUE when no error is recorded.
    BOOL Open(const std::string& name, StreamOpenMode mode);
    /// Closes a file opened by name.
    void Close();
    /// Works on a stream the cache owns from now on.
    void SetStream(std::unique_ptr<CStream> stream);
    /// Works on a stream the caller keeps alive (null: none).
    void SetStream(CStream* stream);
    CStream* GetStream() const { return m_Stream; }

    /// The page, read from the file when it is not cached yet. A page that fails to read is
    /// zero-filled, or, with mustRead, dropped with kStreamReadError recorded (null). Reading
    /// past the end of the file is no failure: the page is zero-filled, and its filled count
    /// tells how many of its bytes came from the file.
    CCachePage* GetPage(SectorId n, BOOL mustRead);
    CCachePage* Find(SectorId n) const
    {
        if (n < 0)
            return FindHeaderPage(n);
        const auto number = static_cast<std::uint32_t>(n);
        const std::size_t block = number >> kBlockBits;
        if (block >= m_Blocks.size() || !m_Blocks[block])
            return nullptr;
        return (*m_Blocks[block])[number & (kBlockSize - 1)].get();
    }
    /// How many pages from n on, at most maxCount, are not cached.
    std::uint32_t CountUncached(SectorId n, std::uint32_t maxCount) const;
    /// A zero-filled page entered in the cache (the cached one when it exists).
    CCachePage* Create(SectorId n);
    /// Page `to` (made without reading when missing) receives the bytes of page `from`; with
    /// from = -1 a new page stays zero-filled and an existing one keeps its bytes. The page
    /// is marked dirty. Null when `from` cannot be read.
    CCachePage* CopyPage(SectorId to, SectorId from);
    void Erase(CCachePage* page);
    void Clear();

    /// Reads count pages straight from the file; bytes past the end of the file read as zero.
    /// `got` (when given) receives how many bytes the file really held.
    BOOL ReadPages(SectorId n, void* buffer, std::uint32_t count, std::uint32_t* got = nullptr);
    /// ReadPages of whole pages from page n (n >= 0) into several pieces, in one read of the
    /// stream: each piece's size is a multiple of the page size.
    BOOL ReadPagePieces(SectorId n, const CStream::ReadPiece* pieces, std::size_t count,
                        std::uint32_t* got = nullptr);
    /// Writes count pages straight to the file, then reads the first 512 bytes back; a
    /// difference is recorded in the stream as kStreamWriteError, which the cache takes up at
    /// its next operation. TRUE when no error is recorded in the cache.
    BOOL WritePages(SectorId n, const void* buffer, std::uint32_t count);

    /// Makes the file hold at least this many pages; it never cuts pages off. The stream may
    /// grow further ahead, up to the next commit or close.
    BOOL SetSize(std::uint32_t pages);
    /// Writes every dirty page in ascending order, cuts off what the stream grew ahead of the
    /// file, then flushes. FALSE when a write failed; that page and the later ones stay dirty.
    BOOL Commit();
    /// Cuts off the room the stream grew ahead of the file, so that the stream is exactly as
    /// long as the file.
    void TrimGrowth();
    /// File offset of page n (0 for the header page -1).
    std::uint64_t PagePosition(SectorId n) const;
    /// Whole pages present in the file after the header.
    std::uint32_t GetPageCount() const { return m_PageCount; }
    /// Pages that hold file data, a last partial page included: no sector of a chain read
    /// from the file can lie at or beyond this.
    std::uint32_t GetSectorLimit() const { return m_PageCount + (m_PartialPage ? 1u : 0u); }
    std::uint16_t GetPageSize() const { return m_PageSize; }

    /// Keeps the first error.
    void SetError(StreamError error);
    StreamError GetError() const { return m_Error; }
    /// Clears the cache's error and the stream's.
    void ResetError();
    /// Answers the recorded error and clears it in the cache.
    StreamError TakeError();
    /// The recorded error moves into the element that started the operation.
    void MoveError(CStorageElement& element);

    /// Counts the elements that use the file.
    std::uint32_t AddRef() { return ++m_RefCount; }
    std::uint32_t Release() { return m_RefCount == 0 ? 0 : --m_RefCount; }
    std::uint32_t GetRefCount() const { return m_RefCount; }

    BOOL IsOpenedByName() const { return m_OpenedByName ? TRUE : FALSE; }
    const std::string& GetFileName() const { return m_FileName; }

private:
    /// Counts the pages from the stream's size.
    void CountPages();
    /// Seeks the stream to a page position unless it stands there already; false when the
    /// position is beyond what a stream can address.
    bool MoveTo(std::uint64_t position);
    /// Gives page `n` the file's page-count credit for a write that reached that far.
    void NotePagesWritten(SectorId n, std::uint32_t count);

    CCachePage* FindHeaderPage(SectorId n) const;
    /// The slot of page n, made when asked; null when absent and not made.
    std::unique_ptr<CCachePage>* Slot(SectorId n, bool make);
    /// Every cached page in ascending number order.
    template <typename Visit>
    void ForEachPage(Visit visit);

    // Pages by number: the header page (and any other negative number) in a map, the sectors
    // in blocks of slots indexed by the number, so that finding a page reads two arrays. The
    // block table grows with the highest sector met, which lies within the FAT's reach and so
    // within a bounded multiple of the file's sectors.
    static constexpr unsigned kBlockBits = 8;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    using CPageBlock = std::array<std::unique_ptr<CCachePage>, kBlockSize>;
    std::map<SectorId, std::unique_ptr<CCachePage>> m_HeaderPages;
    std::vector<std::unique_ptr<CPageBlock>> m_Blocks;
    StreamError m_Error = kStreamNoError;
    std::uint32_t m_PageCount = 0;
    bool m_PartialPage = false; // the file ends inside a page after the counted ones
    // The file's length as the pages and writes made it, and the stream's real length, which
    // SetSize grows ahead of it; both only while m_SizeKnown (counted from the stream).
    std::uint64_t m_FileSize = 0;
    std::uint64_t m_StreamSize = 0;
    bool m_SizeKnown = false;
    std::uint32_t m_RefCount = 0; // 32 bits: any number of elements may share the file
    std::uint16_t m_PageSize = 512;
    CStream* m_Stream = nullptr;
    std::unique_ptr<CStream> m_OwnedStream;
    bool m_OpenedByName = false;
    std::string m_FileName;
};
