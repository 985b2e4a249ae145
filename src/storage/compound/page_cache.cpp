/*
 * Keeps the sectors of a compound file in memory as pages and moves them between a stream and
 * those pages, recording the first failure instead of throwing. A lookup goes through a two-level
 * slot table, and a miss makes a page and fills it straight from the stream. Changes only mark
 * pages dirty; Commit gathers them, joins neighbours into larger writes and passes them to the
 * checked write path. The read, write and resize paths share the recorded error, the page count
 * and two lengths, one for the file's data and one for the stream, which may be longer. A stream
 * has to be set and its pages counted before those lengths limit reads or allow growth ahead.
 */
#include "storage/compound/page_cache.h"

#include "storage/compound/little_endian.h"
#include "storage/compound/storage_element.h"
#include "storage/stream/file_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kReadBackBytes = 512;
// Stream positions are 32-bit and 0xFFFFFFFF means "the end".
constexpr std::uint64_t kLastStreamPosition = 0xFFFFFFFE;
// Dirty pages that follow each other go to the file in one write of at most this many pages.
constexpr std::size_t kMaxPagesPerWrite = 128;
// The least a growing file grows ahead of what it needs.
constexpr std::uint64_t kMinGrowth = 1u << 20;

} // namespace

// make_unique clears the array, so a new page is already zero-filled. It counts as wholly filled
// until GetPage lowers that to what the file gave.
CCachePage::CCachePage(CPageCache& owner, SectorId number, std::uint16_t size)
    : m_Owner(&owner), m_Number(number), m_Data(std::make_unique<std::uint8_t[]>(size)),
      m_Size(size), m_Filled(size)
{
}

void CCachePage::SetInt(int i, std::int32_t value)
{
    // A 512-byte page holds 512 / 4 = 128 entries, so indexes 0 to 127 pass and 128 is ignored
    // without marking the page dirty.
    if (i < 0 || static_cast<std::uint32_t>(i) >= m_Size / 4u)
        return;
    SetLeInt32(m_Data.get() + 4 * i, value);
    SetDirty(TRUE);
}

std::int32_t CCachePage::GetInt(int i) const
{
    // The -1 for an index outside the page looks the same as a stored -1, so a caller that must
    // tell them apart has to check the index itself.
    if (i < 0 || static_cast<std::uint32_t>(i) >= m_Size / 4u)
        return -1;
    return GetLeInt32(m_Data.get() + 4 * i);
}

CPageCache::CPageCache() = default;

CPageCache::~CPageCache()
{
    // Dirty pages are dropped here without being written; whatever must reach the file needs a
    // Commit first.
    Clear();
}

// The size has to be settled before sector pages are made: a page keeps the size it was created
// with, while Commit copies and positions by the current one.
void CPageCache::SetPageSize(std::uint16_t size)
{
    m_PageSize = size;
    CountPages();
}

// With 512-byte pages, a file of 1800 bytes leaves 1288 after the header: two whole pages and 264
// bytes over, so the count is 2 and the partial flag is set.
void CPageCache::CountPages()
{
    m_PageCount = 0;
    m_PartialPage = false;
    if (m_Stream == nullptr || m_PageSize == 0) {
        m_SizeKnown = false;
        return;
    }
    std::uint32_t size = 0;
    if (m_SizeKnown && m_StreamSize > m_FileSize) {
        size = static_cast<std::uint32_t>(m_FileSize); // the room grown ahead is no file data
    } else {
        // The length is found by seeking to the end, so the position is saved and put back for the
        // caller.
        const std::uint32_t position = m_Stream->Tell();
        size = m_Stream->Seek(kStreamEnd);
        m_Stream->Seek(position);
        m_FileSize = size;
        m_StreamSize = size;
        m_SizeKnown = true;
    }
    // Stopping here also keeps the unsigned subtraction below from wrapping for a file shorter
    // than its header.
    if (size < CCompoundHeader::kSize)
        return;
    m_PageCount = (size - CCompoundHeader::kSize) / m_PageSize;
    m_PartialPage = (size - CCompoundHeader::kSize) % m_PageSize != 0;
}

BOOL CPageCache::Open(const std::string& name, StreamOpenMode mode)
{
    if ((mode & kStreamDenyAll) != 0)
        mode = static_cast<StreamOpenMode>((mode & ~kStreamDenyAll) | kStreamDenyWrite);
    auto file = std::make_unique<CFileStream>(name, mode);
    // The cache moves whole pages: a buffer in between would only copy them once more, and
    // reading ahead past a page would cost a seek back before the next read.
    file->SetBufferSize(0);
    StreamError denied = kStreamNoError;
    if ((mode & kStreamWrite) != 0 && !file->IsWritable() && file->GetError() == kStreamNoError) {
        file->Close();
        denied = kStreamAccessDenied;
    }
    const bool isOpen = file->IsOpen() != FALSE && file->GetError() == kStreamNoError;
    // The error has to be read before the move below, which leaves `file` null.
    const StreamError streamError = file->GetError();
    SetStream(std::move(file));
    m_SizeKnown = false;
    if (isOpen && denied == kStreamNoError) {
        CountPages();
        m_Stream->Seek(0);
    } else {
        m_PageCount = 0;
        m_PartialPage = false;
    }
    // Set only after SetStream, which clears the flag. Close relies on it to know that the stream
    // is a CFileStream.
    m_OpenedByName = true;
    m_FileName = name;
    // An error recorded before the call stays in place, so Open then answers FALSE even if this
    // file opened well.
    SetError(denied != kStreamNoError ? denied : streamError);
    return m_Error == kStreamNoError ? TRUE : FALSE;
}

void CPageCache::Close()
{
    if (!m_OpenedByName || m_Stream == nullptr)
        return;
    // Trimming needs the stream still open, so it comes before the close. Dirty pages are not
    // written here; that is Commit's work.
    TrimGrowth();
    auto* file = static_cast<CFileStream*>(m_Stream);
    file->Flush();
    SetError(file->GetError());
    file->Close();
}

void CPageCache::SetStream(std::unique_ptr<CStream> stream)
{
    // The raw pointer is taken before the move empties `stream`. Replacing the owner on the next
    // line destroys the stream owned before.
    m_Stream = stream.get();
    m_OwnedStream = std::move(stream);
    m_OpenedByName = false;
    m_SizeKnown = false;
}

void CPageCache::SetStream(CStream* stream)
{
    m_OwnedStream.reset();
    m_Stream = stream;
    m_OpenedByName = false;
    // Until CountPages runs again, reads are not cut to the file's length and SetSize grows the
    // stream by exactly what is asked.
    m_SizeKnown = false;
}

CCachePage* CPageCache::GetPage(SectorId n, BOOL mustRead)
{
    if (CCachePage* page = Find(n))
        return page;
    // The page enters the cache before it is read, so the bytes land in their final place without
    // a copy. Create and ReadPages both use the header size for a negative number, so buffer and
    // read length agree.
    CCachePage* page = Create(n);
    std::uint32_t got = 0;
    const BOOL read = ReadPages(n, page->GetData(), 1, &got);
    page->SetFilled(static_cast<std::uint16_t>(std::min<std::uint32_t>(got, page->GetSize())));
    if (read)
        return page;
    if (!mustRead) {
        std::memset(page->GetData(), 0, page->GetSize());
        page->SetFilled(0);
        return page;
    }
    // This destroys the page, so that a later call tries the file again instead of finding an
    // unread page.
    Erase(page);
    SetError(kStreamReadError);
    return nullptr;
}

// Page 300 lies in block 300 >> 8 = 1, slot 300 & 255 = 44. The slot returned may be empty, so
// callers test what it holds.
std::unique_ptr<CCachePage>* CPageCache::Slot(SectorId n, bool make)
{
    if (n < 0) {
        if (make)
            return &m_HeaderPages[n];
        const auto it = m_HeaderPages.find(n);
        return it != m_HeaderPages.end() ? &it->second : nullptr;
    }
    const auto number = static_cast<std::uint32_t>(n);
    const std::size_t block = number >> kBlockBits;
    if (block >= m_Blocks.size()) {
        if (!make)
            return nullptr;
        // Growing the table moves only the pointers to blocks. The slots and pages stay where they
        // are, so page pointers handed out earlier remain valid.
        m_Blocks.resize(block + 1);
    }
    std::unique_ptr<CPageBlock>& slots = m_Blocks[block];
    if (!slots) {
        if (!make)
            return nullptr;
        slots = std::make_unique<CPageBlock>();
    }
    return &(*slots)[number & (kBlockSize - 1)];
}

// Negative numbers come first, then the blocks from low to high, an order Commit needs to find
// runs. The visitor must not add or clear pages, since that could change the containers being
// walked.
template <typename Visit>
void CPageCache::ForEachPage(Visit visit)
{
    for (const auto& [number, page] : m_HeaderPages) {
        if (page)
            visit(*page);
    }
    for (const auto& block : m_Blocks) {
        if (!block)
            continue;
        for (const auto& page : *block) {
            if (page)
                visit(*page);
        }
    }
}

CCachePage* CPageCache::FindHeaderPage(SectorId n) const
{
    const auto it = m_HeaderPages.find(n);
    // An erased header page leaves an empty slot in the map, so a found entry can still give null.
    return it != m_HeaderPages.end() ? it->second.get() : nullptr;
}

// Works block by block: from page 250 with maxCount 20 it looks at 6 slots of block 0, then 14 of
// block 1. It stops at the first cached page and answers the number of pages before it.
std::uint32_t CPageCache::CountUncached(SectorId n, std::uint32_t maxCount) const
{
    if (n < 0)
        return Find(n) == nullptr && maxCount > 0 ? 1 : 0;
    std::uint64_t number = static_cast<std::uint32_t>(n);
    std::uint32_t count = 0;
    while (count < maxCount) {
        const std::size_t block = number >> kBlockBits;
        const auto inBlock = static_cast<std::uint32_t>(number & (kBlockSize - 1));
        const std::uint32_t here = std::min(kBlockSize - inBlock, maxCount - count);
        if (block >= m_Blocks.size() || !m_Blocks[block]) {
            count += here; // a block never made holds no page
            number += here;
            continue;
        }
        const CPageBlock& slots = *m_Blocks[block];
        for (std::uint32_t i = 0; i < here; ++i) {
            if (slots[inBlock + i])
                return count + i;
        }
        count += here;
        number += here;
    }
    return count;
}

CCachePage* CPageCache::Create(SectorId n)
{
    std::unique_ptr<CCachePage>& slot = *Slot(n, true);
    if (!slot) {
        const std::uint16_t size =
            n < 0 ? static_cast<std::uint16_t>(CCompoundHeader::kSize) : m_PageSize;
        slot = std::make_unique<CCachePage>(*this, n, size);
    }
    return slot.get();
}

CCachePage* CPageCache::CopyPage(SectorId to, SectorId from)
{
    // With a negative `from` the source stays null and no bytes are copied.
    const CCachePage* source = nullptr;
    if (from >= 0) {
        source = GetPage(from, TRUE);
        if (source == nullptr)
            return nullptr;
    }
    CCachePage* page = Create(to);
    // Copying a page onto itself is skipped because memcpy must not overlap. The smaller size is
    // the bound, since a header page and a sector page can differ in size.
    if (source != nullptr && source != page)
        std::memcpy(page->GetData(), source->GetData(),
                    std::min(page->GetSize(), source->GetSize()));
    page->SetDirty(TRUE);
    return page;
}

void CPageCache::Erase(CCachePage* page)
{
    if (page == nullptr)
        return;
    if (std::unique_ptr<CCachePage>* slot = Slot(page->GetNumber(), false))
        slot->reset();
}

void CPageCache::Clear()
{
    m_HeaderPages.clear();
    m_Blocks.clear();
}

std::uint64_t CPageCache::PagePosition(SectorId n) const
{
    if (n < 0)
        return 0;
    // With 512-byte pages, page 0 starts at 512 and page 3 at 4 x 512 = 2048. The sum is done in
    // 64 bits so that high sector numbers do not wrap before the callers check the range.
    return (std::uint64_t{static_cast<std::uint32_t>(n)} + 1) * m_PageSize;
}

bool CPageCache::MoveTo(std::uint64_t position)
{
    if (position > kLastStreamPosition)
        return false;
    const auto target = static_cast<std::uint32_t>(position);
    // Reads and writes that follow on from the last one need no seek.
    if (m_Stream->Tell() != target)
        m_Stream->Seek(target);
    return true;
}

BOOL CPageCache::ReadPages(SectorId n, void* buffer, std::uint32_t count, std::uint32_t* gotOut)
{
    if (gotOut != nullptr)
        *gotOut = 0;
    if (m_Error != kStreamNoError || m_Stream == nullptr)
        return FALSE;
    SetError(m_Stream->GetError()); // a read-back failure of an earlier write
    if (m_Error != kStreamNoError)
        return FALSE;
    const std::uint64_t bytes =
        n < 0 ? std::uint64_t{CCompoundHeader::kSize} : std::uint64_t{count} * m_PageSize;
    const std::uint64_t position = PagePosition(n);
    std::uint64_t got = 0;
    // A position out of reach leaves `got` at 0: the buffer is zero-filled and the call can still
    // succeed, unlike in WritePages, where it is an error.
    if (position + bytes <= kLastStreamPosition && MoveTo(position))
        got = m_Stream->Read(buffer, static_cast<std::uint32_t>(bytes));
    // The room the stream grew ahead of the file holds no file data.
    if (m_SizeKnown && position + got > m_FileSize)
        got = m_FileSize > position ? m_FileSize - position : 0;
    // A read that ends at the end of the file is no error; the missing bytes read as zero.
    if (got < bytes)
        std::memset(static_cast<std::uint8_t*>(buffer) + got, 0, bytes - got);
    if (gotOut != nullptr)
        *gotOut = static_cast<std::uint32_t>(got);
    SetError(m_Stream->GetError());
    return m_Error == kStreamNoError ? TRUE : FALSE;
}

BOOL CPageCache::ReadPagePieces(SectorId n, const CStream::ReadPiece* pieces, std::size_t count,
                                std::uint32_t* gotOut)
{
    if (gotOut != nullptr)
        *gotOut = 0;
    // The header is refused because its length is not counted in pages. On this early return the
    // pieces are left untouched.
    if (m_Error != kStreamNoError || m_Stream == nullptr || n < 0)
        return FALSE;
    SetError(m_Stream->GetError());
    if (m_Error != kStreamNoError)
        return FALSE;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += pieces[i].size;
    const std::uint64_t position = PagePosition(n);
    std::uint64_t got = 0;
    if (position + bytes <= kLastStreamPosition && MoveTo(position))
        got = m_Stream->ReadPieces(pieces, count);
    if (m_SizeKnown && position + got > m_FileSize)
        got = m_FileSize > position ? m_FileSize - position : 0;
    // As ReadPages: what the file did not hold reads as zero.
    std::uint64_t at = 0;
    // With pieces of 1024 and 512 bytes and 1200 bytes read, the first is left alone and the
    // second keeps 1200 - 1024 = 176 bytes and has its last 336 cleared. A piece that starts
    // beyond `got` is cleared whole.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t end = at + pieces[i].size;
        if (end > got) {
            const std::uint64_t from = got > at ? got - at : 0;
            std::memset(static_cast<std::uint8_t*>(pieces[i].data) + from, 0,
                        pieces[i].size - from);
        }
        at = end;
    }
    if (gotOut != nullptr)
        *gotOut = static_cast<std::uint32_t>(got);
    SetError(m_Stream->GetError());
    return m_Error == kStreamNoError ? TRUE : FALSE;
}

BOOL CPageCache::WritePages(SectorId n, const void* buffer, std::uint32_t count)
{
    if (m_Error != kStreamNoError || m_Stream == nullptr)
        return FALSE;
    SetError(m_Stream->GetError());
    if (m_Error != kStreamNoError)
        return FALSE;
    const std::uint64_t bytes =
        n < 0 ? std::uint64_t{CCompoundHeader::kSize} : std::uint64_t{count} * m_PageSize;
    const std::uint64_t position = PagePosition(n);
    if (position + bytes > kLastStreamPosition || !MoveTo(position)) {
        SetError(kStreamWriteError);
        return FALSE;
    }
    const std::uint32_t written = m_Stream->Write(buffer, static_cast<std::uint32_t>(bytes));
    if (written < bytes)
        SetError(kStreamWriteError);
    else
        SetError(m_Stream->GetError());
    // Only whole pages are credited to the count, while the lengths below take in the bytes of a
    // short write too.
    if (written > 0 && n >= 0)
        NotePagesWritten(n, written / m_PageSize);
    if (m_SizeKnown) {
        m_FileSize = std::max(m_FileSize, position + written);
        m_StreamSize = std::max(m_StreamSize, position + written);
    }

    // Read the first bytes back: a medium that silently drops writes shows here.
    m_Stream->Flush();
    m_Stream->Seek(static_cast<std::uint32_t>(position));
    const std::uint32_t checked =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kReadBackBytes));
    std::uint8_t back[kReadBackBytes];
    const std::uint32_t got = m_Stream->Read(back, checked);
    // The mismatch goes to the stream, not the cache, so this call can still answer TRUE; the next
    // operation picks it up through GetError.
    if (got < checked || std::memcmp(back, buffer, checked) != 0)
        m_Stream->SetError(kStreamWriteError);
    return m_Error == kStreamNoError ? TRUE : FALSE;
}

void CPageCache::NotePagesWritten(SectorId n, std::uint32_t count)
{
    // A write past the counted end lengthens the file; count those pages so that a later
    // SetSize from a lagging count never cuts them off.
    const std::uint64_t end = std::uint64_t{static_cast<std::uint32_t>(n)} + count;
    // With two whole pages and a partial third, writing page 2 gives end = 3: the count becomes 3
    // and the partial flag falls, as the write covered that remainder.
    if (end > m_PageCount) {
        m_PageCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFF));
        m_PartialPage = false;
    }
}

BOOL CPageCache::SetSize(std::uint32_t pages)
{
    if (pages <= m_PageCount)
        return m_Error == kStreamNoError ? TRUE : FALSE;
    if (m_Stream == nullptr) {
        SetError(kStreamWriteError);
        return FALSE;
    }
    // Done in 64 bits, so a large page count is caught by the check below instead of wrapping to a
    // small size.
    const std::uint64_t bytes = std::uint64_t{pages} * m_PageSize + CCompoundHeader::kSize;
    if (bytes > kLastStreamPosition) {
        SetError(kStreamDiskFull);
        return FALSE;
    }
    if (!m_SizeKnown) {
        m_Stream->SetStreamSize(static_cast<std::uint32_t>(bytes));
    } else if (bytes > m_StreamSize) {
        // A file written stream by stream grows by many small steps: the stream grows ahead by
        // an eighth of its size (at least 1 MiB), and what the file did not take is cut off
        // again when it is committed or closed.
        const std::uint64_t ahead = std::max<std::uint64_t>(kMinGrowth, m_StreamSize / 8);
        // For a 16 MiB stream asked for slightly more, an eighth is 2 MiB and the stream grows to
        // 18 MiB. A request beyond that is taken as it is, and the last stream position caps both.
        const std::uint64_t grown =
            std::min(std::max(bytes, m_StreamSize + ahead), std::uint64_t{kLastStreamPosition});
        m_Stream->SetStreamSize(static_cast<std::uint32_t>(grown));
        m_StreamSize = grown;
    }
    SetError(m_Stream->GetError());
    if (m_Error != kStreamNoError)
        return FALSE;
    // Only the size asked for counts as file data, not the room grown ahead; ReadPages and
    // TrimGrowth depend on this difference.
    if (m_SizeKnown)
        m_FileSize = std::max(m_FileSize, bytes);
    m_PageCount = pages;
    m_PartialPage = false;
    return TRUE;
}

void CPageCache::TrimGrowth()
{
    if (!m_SizeKnown || m_StreamSize <= m_FileSize || m_Stream == nullptr)
        return;
    m_Stream->SetStreamSize(static_cast<std::uint32_t>(m_FileSize));
    m_StreamSize = m_FileSize;
    SetError(m_Stream->GetError());
}

BOOL CPageCache::Commit()
{
    std::vector<CCachePage*> dirty;
    ForEachPage([&dirty](CCachePage& page) {
        if (page.IsDirty())
            dirty.push_back(&page);
    });
    std::vector<std::uint8_t> run;
    std::size_t at = 0;
    while (at < dirty.size()) {
        // Dirty pages with consecutive numbers go out in one write, in ascending order.
        CCachePage* first = dirty[at];
        std::size_t end = at + 1;
        // Dirty pages -1, 4, 5, 6 and 9 go out as three writes: -1, then 4 to 6, then 9. The
        // header page goes alone because its size need not be the page size.
        while (first->GetNumber() >= 0 && end < dirty.size() && end - at < kMaxPagesPerWrite &&
               dirty[end]->GetNumber() == dirty[end - 1]->GetNumber() + 1)
            ++end;
        // A single page is written from its own memory; only longer runs are gathered in the
        // buffer.
        const void* data = first->GetData();
        if (end - at > 1) {
            run.resize((end - at) * m_PageSize);
            for (std::size_t i = at; i < end; ++i)
                std::memcpy(run.data() + (i - at) * m_PageSize, dirty[i]->GetData(), m_PageSize);
            data = run.data();
        }
        // Runs written before the failure are already marked clean, so a later Commit begins with
        // the failed one.
        if (!WritePages(first->GetNumber(), data, static_cast<std::uint32_t>(end - at)))
            return FALSE;
        for (std::size_t i = at; i < end; ++i)
            dirty[i]->SetDirty(FALSE);
        at = end;
    }
    // Trimming waits until the writes are done, because they can still lengthen the file.
    TrimGrowth();
    if (m_Stream != nullptr) {
        m_Stream->Flush();
        SetError(m_Stream->GetError());
    }
    return TRUE;
}

void CPageCache::SetError(StreamError error)
{
    // Passing kStreamNoError never clears a recorded error, which lets callers hand over the
    // stream's state after each operation without testing it.
    if (m_Error == kStreamNoError)
        m_Error = error;
}

void CPageCache::ResetError()
{
    m_Error = kStreamNoError;
    // The stream has to be cleared as well, or the next read or write would take its old error up
    // again.
    if (m_Stream != nullptr)
        m_Stream->ResetError();
}

void CPageCache::MoveError(CStorageElement& element)
{
    element.SetError(TakeError());
}

StreamError CPageCache::TakeError()
{
    // Only the cache's copy is cleared; an error still held by the stream comes back with the next
    // operation.
    const StreamError error = m_Error;
    m_Error = kStreamNoError;
    return error;
}
