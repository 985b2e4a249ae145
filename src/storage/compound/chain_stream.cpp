/*
 * Presents a chain of sectors from an allocation table as a stream of bytes with a size and a
 * position. CChainStream follows links, seeks and resizes; CSectorStream moves data in whole file
 * sectors, through the page cache or past it; CMiniStream maps its small sectors to offsets in the
 * mini data stream and reads and writes through that. They share a cursor (current sector, its
 * index and the offset in it) and a list of the sectors learned so far. Reads and writes advance
 * the cursor and seek again once a sector is used up. Resizing moves the cursor too, so a write
 * that grows the stream must seek back.
 */
#include "storage/compound/chain_stream.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/fat_stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Adding the remainder test instead of rounding the value up beforehand cannot overflow: 1025 by
// 512 gives 2 + 1 = 3.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t divisor)
{
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

} // namespace

CChainStream::CChainStream(CCompoundFile& file, CChainStream* tableStream, BOOL isFat,
                           SectorId first, std::uint32_t size, std::uint16_t sectorSize)
    : m_File(&file), m_First(first), m_Size(size), m_SectorSize(sectorSize)
{
    // Without a separate table stream this stream is the source of its own table. The table is
    // made in the body, after the first sector and the size are set.
    m_Table =
        std::make_unique<CFatTable>(file, tableStream != nullptr ? *tableStream : *this, isFat);
}

CChainStream::~CChainStream() = default;

std::uint32_t CChainStream::PageCount() const
{
    return static_cast<std::uint32_t>(CeilDiv(m_Size, m_SectorSize));
}

std::uint64_t CChainStream::GetSectorRoom() const
{
    // A sector needs both an entry in the table and a place in the file, so the smaller number
    // counts.
    return std::min<std::uint64_t>(m_Table->GetEntryCount(), m_File->GetSectorLimit());
}

bool CChainStream::FitsTable(std::uint64_t size) const
{
    return CeilDiv(size, m_SectorSize) <= GetSectorRoom();
}

void CChainStream::ChainEndedEarly()
{
    // A read within the size found no sector: the chain is shorter than the size says.
    m_File->SetError(kStreamWrongFormat);
}

void CChainStream::ForgetCurrent()
{
    // A negative current sector makes the next access walk again. The learned sector list stays
    // valid and is kept.
    m_Current = kEndOfChain;
    m_CurrentIndex = 0;
}

// Tells a regular end from a damaged link. Both return kEndOfChain, but a link that is another
// negative mark or lies outside the table also sets the file's error and `broken`.
SectorId CChainStream::NextLink(SectorId s, bool& broken)
{
    const SectorId next = m_Table->GetNext(s);
    if (next == kEndOfChain)
        return kEndOfChain;
    if (next < 0 || !m_Table->IsInTable(next)) {
        m_File->SetError(kStreamWrongFormat);
        broken = true;
        return kEndOfChain;
    }
    return next;
}

BOOL CChainStream::Seek(std::uint32_t p)
{
    // A position past the end is pulled back to the size. With 512-byte sectors, position 600
    // becomes index 1, offset 88.
    p = std::min(p, m_Size);
    m_Position = p;
    std::uint32_t index = p / m_SectorSize;
    std::uint32_t offset = p % m_SectorSize;
    // At the end of a stream of whole sectors the last sector stays current, used up.
    if (offset == 0 && p == m_Size && p > 0) {
        // In a stream of 1024 bytes, position 1024 becomes index 1, offset 512. SetSize relies on
        // this to find the last sector, to which it appends.
        --index;
        offset = m_SectorSize;
    }
    return WalkTo(index, offset);
}

BOOL CChainStream::WalkTo(std::uint32_t index, std::uint32_t offset)
{
    m_Offset = offset;
    // Moving within the current sector needs no lookup in the table.
    if (m_Current >= 0 && index == m_CurrentIndex)
        return TRUE;
    bool broken = false;
    const SectorId s = SectorAt(index, broken);
    if (s < 0) {
        ForgetCurrent();
        // The offset marks the sector as used up, so no caller takes bytes from it.
        if (broken)
            m_Offset = m_SectorSize;
        return FALSE;
    }
    m_Current = s;
    m_CurrentIndex = index;
    return TRUE;
}

// Keeps the sector of each index in m_Known, so seeking back reads no links. With 3 sectors known,
// index 5 follows three more links. The index bounds the walk, so it ends even on a chain that
// loops. A stream without a first sector ends at once with no error.
SectorId CChainStream::SectorAt(std::uint32_t index, bool& broken)
{
    if (index < m_Known.size())
        return m_Known[index];
    if (m_Known.empty()) {
        if (m_First < 0)
            return kEndOfChain;
        if (!m_Table->IsInTable(m_First)) {
            m_File->SetError(kStreamWrongFormat);
            broken = true;
            return kEndOfChain;
        }
        m_Known.push_back(m_First);
    }
    while (m_Known.size() <= index) {
        const SectorId next = NextLink(m_Known.back(), broken);
        if (next < 0)
            return kEndOfChain;
        m_Known.push_back(next);
    }
    return m_Known[index];
}

// Learns sectors that follow one another in one step instead of link by link. With index 2, count
// 4 and 3 sectors known, the last being 10, three more are wanted; a contiguous count of 4, which
// includes sector 10, adds 11, 12 and 13.
void CChainStream::LearnRun(std::uint32_t index, std::uint32_t count)
{
    const std::uint64_t wanted = std::uint64_t{index} + count; // sectors to know
    // The sector at `index` must already be known, since the run is continued from the end of the
    // list.
    if (count < 2 || m_Known.size() <= index || m_Known.size() >= wanted)
        return;
    const SectorId from = m_Known.back();
    const auto more = static_cast<std::uint32_t>(wanted - m_Known.size());
    const std::uint32_t run = m_Table->CountContiguous(from, more + 1);
    for (std::uint32_t k = 1; k < run; ++k)
        m_Known.push_back(from + static_cast<SectorId>(k));
}

// Measures a chain whose length is not recorded. On a damaged link or a loop the file's error is
// set and the sectors counted up to there are still returned.
std::uint32_t CChainStream::CountChain()
{
    if (m_First < 0)
        return 0;
    if (!m_Table->IsInTable(m_First)) {
        m_File->SetError(kStreamWrongFormat);
        return 0;
    }
    // A chain can visit each table entry once; a repeat is a loop (a sector linking to itself
    // included).
    std::vector<bool> seen(m_Table->GetEntryCount());
    std::uint32_t count = 0;
    SectorId s = m_First;
    while (s >= 0) {
        const auto index = static_cast<std::size_t>(s);
        if (seen[index]) {
            m_File->SetError(kStreamWrongFormat);
            break;
        }
        seen[index] = true;
        ++count;
        const SectorId next = m_Table->GetNext(s);
        // Checked before the next turn, because the number is used as an index into `seen`.
        if (next >= 0 && !m_Table->IsInTable(next)) {
            m_File->SetError(kStreamWrongFormat);
            break;
        }
        s = next;
    }
    return count;
}

// Changes the chain first and the directory entry and m_Size last, so a failed allocation leaves
// the recorded size as it was. When the sector count stays the same, as from 1000 to 1010 bytes,
// just the size is updated.
BOOL CChainStream::SetSize(std::uint32_t n)
{
    const std::uint32_t oldSectors = PageCount();
    const auto newSectors = static_cast<std::uint32_t>(CeilDiv(n, m_SectorSize));
    if (newSectors > oldSectors) {
        // Makes the last sector current as the point to append to. Growing from 1000 to 1600 bytes
        // with 512-byte sectors goes from 2 to 4 sectors, so two are allocated behind it.
        Seek(m_Size);
        SectorId last = kEndOfChain;
        if (oldSectors > 0) {
            if (m_Current < 0) {
                // The chain ends before its size says: nothing to append to.
                m_File->SetError(kStreamWrongFormat);
                return FALSE;
            }
            last = m_Current;
        }
        const SectorId s = m_Table->Allocate(last, newSectors - oldSectors);
        if (s == kEndOfChain)
            return FALSE;
        // A stream that had no sectors starts at the first one allocated.
        if (m_First < 0) {
            m_First = s;
            m_Current = s;
            m_CurrentIndex = 0;
            m_Offset = 0;
        }
    } else if (newSectors < oldSectors) {
        SectorId s = m_First;
        if (n != 0) {
            // The sector of byte n - 1 is the last one kept. Shrinking from 2000 to 600 bytes
            // seeks to 599, index 1, and the chain is freed behind it; for n = 0 it is freed from
            // the first sector on.
            if (!Seek(n - 1))
                return FALSE;
            s = m_Current;
        }
        if (!m_Table->FreeChain(s, n == 0 ? TRUE : FALSE))
            return FALSE;
        // The numbers past the new end belong to freed sectors and must not be found by SectorAt.
        if (m_Known.size() > newSectors)
            m_Known.resize(newSectors);
        if (n == 0) {
            m_First = kEndOfChain;
            m_Known.clear();
            ForgetCurrent();
        } else if (m_CurrentIndex >= newSectors) {
            ForgetCurrent();
        }
    }
    if (m_Entry != nullptr) {
        CDirEntryRecord& record = m_Entry->GetRecord();
        // The first sector changes just when the stream starts from or returns to empty. m_Size
        // must still hold the old size here.
        if (m_Size == 0 || n == 0)
            record.SetFirstSector(m_First);
        record.SetSize(n);
        m_Entry->SetDirty(TRUE);
    }
    m_Size = n;
    // PageCount() is computed from m_Size, so the limit has to be set after it.
    m_Table->SetLimit(PageCount());
    return TRUE;
}

std::uint32_t CChainStream::Read(void*, std::uint32_t)
{
    // The base class moves no data; the derived streams do.
    return 0;
}

std::uint32_t CChainStream::Write(const void*, std::uint32_t)
{
    return 0;
}

CCachePage* CChainStream::GetPage(std::uint32_t p, BOOL mustRead)
{
    // Asking for a page also moves the stream's position to p.
    if (!Seek(p))
        return nullptr;
    return m_File->GetPage(m_Current, mustRead);
}

// Binds the stream to an entry and writes its first sector and size there at once. Null just ends
// the binding and leaves the old entry as it is.
void CChainStream::SetEntry(CDirEntry* entry)
{
    m_Entry = entry;
    if (entry == nullptr)
        return;
    CDirEntryRecord& record = entry->GetRecord();
    record.SetFirstSector(m_First);
    record.SetSize(m_Size);
    entry->SetDirty(TRUE);
}

// Fills this chain with the sectors of the chain starting at `source`, whose links are looked up
// in the same table. This chain must already be long enough, or the file gets kStreamWrongFormat;
// 1100 bytes need 3 sectors of 512.
BOOL CChainStream::CopyPages(SectorId source, std::uint32_t bytes)
{
    const auto count = static_cast<std::uint32_t>(CeilDiv(bytes, m_SectorSize));
    SectorId s = m_First;
    SectorId from = source;
    bool broken = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (s < 0 || !m_Table->IsInTable(s)) {
            m_File->SetError(kStreamWrongFormat);
            return FALSE;
        }
        CCachePage* page = m_File->CopyPage(s, from >= 0 ? from : -1);
        if (page == nullptr)
            return FALSE;
        // Once the source chain has ended, the remaining sectors are filled with zeros.
        if (from < 0)
            std::memset(page->GetData(), 0, page->GetSize());
        if (from >= 0) {
            from = NextLink(from, broken);
            if (broken)
                return FALSE;
        }
        // The link behind the last sector needed is not followed, so damage there does not fail
        // the copy.
        if (i + 1 < count) {
            s = NextLink(s, broken);
            if (broken)
                return FALSE;
        }
    }
    return TRUE;
}

std::uint8_t* CChainStream::GetPointer(std::uint32_t p, BOOL mustRead, BOOL markDirty)
{
    CCachePage* page = GetPage(p, mustRead);
    // At the end of a stream of whole sectors the offset equals the page size, and there is no
    // byte to point to.
    if (page == nullptr || m_Offset >= page->GetSize())
        return nullptr;
    page->SetOwnerEntry(m_Entry);
    if (markDirty)
        page->SetDirty(TRUE);
    return page->GetData() + m_Offset;
}

CSectorStream::CSectorStream(CCompoundFile& file, SectorId first, std::int64_t size)
    : CChainStream(file, file.GetFatStream(), TRUE, first, 0, file.GetPageSize())
{
    // The base starts with size 0 because the chain can be counted only after the base has built
    // the table. Sizes are held to 32 bits.
    if (size == kWalkSize)
        m_Size = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{CountChain()} * m_SectorSize, 0xFFFFFFFF));
    else
        m_Size = static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 0, 0xFFFFFFFF));
}

CSectorStream::CSectorStream(CCompoundFile& file, CDirEntry& entry)
    : CChainStream(file, file.GetFatStream(), TRUE, entry.GetRecord().GetFirstSector(),
                   entry.GetRecord().GetSize(), file.GetPageSize())
{
    // The values come from the entry, so it is bound directly; SetEntry would mark it dirty
    // without a change.
    m_Entry = &entry;
}

BOOL CSectorStream::SetSize(std::uint32_t n)
{
    // Sizes grow in steps: with a granularity of 512, 1000 becomes 1024. The 64-bit product lets a
    // size past the 32-bit range be caught as kStreamDiskFull.
    const std::uint64_t rounded = CeilDiv(n, m_Granularity) * m_Granularity;
    if (rounded > 0xFFFFFFFF) {
        m_File->SetError(kStreamDiskFull);
        return FALSE;
    }
    const auto size = static_cast<std::uint32_t>(rounded);
    if (size == m_Size)
        return TRUE;
    const std::int64_t oldLast = (std::int64_t{m_Size} - 1) / m_SectorSize;
    if (!CChainStream::SetSize(size))
        return FALSE;
    // The table may have handed out sectors behind the end of the file, so the file is made long
    // enough to hold the highest one.
    if (m_Table->GetHighWater() > m_File->GetPageCount() &&
        !m_File->SetSize(m_Table->GetHighWater()))
        return FALSE;
    const std::int64_t newLast = (std::int64_t{size} - 1) / m_SectorSize;
    // A stream that grew by one sector gets that sector made in the cache instead of read.
    if (newLast == oldLast + 1 && Seek(size))
        m_File->CopyPage(m_Current, -1);
    return TRUE;
}

// Counts how many sectors one transfer can cover, at least 1, for a current sector that the caller
// found uncached. With sectors 20, 21, 22, 30 ahead and room for 4, the count is 3 and `last` is
// 22; if 22 is cached, it is 2 and `last` is 21.
std::uint32_t CSectorStream::CountUncachedRun(std::uint32_t maxCount, SectorId& last)
{
    // The links of a run that follows one another in the table are read page by page.
    LearnRun(m_CurrentIndex, maxCount);
    // The sectors known to follow the current one in the file, then those not cached.
    std::uint32_t count = 1;
    while (count < maxCount && m_CurrentIndex + count < m_Known.size() &&
           m_Known[m_CurrentIndex + count] == m_Current + static_cast<SectorId>(count))
        ++count;
    if (count > 1)
        count = 1 + m_File->CountUncached(m_Current + 1, count - 1);
    last = m_Current + static_cast<SectorId>(count - 1);
    return count;
}

// Leaves the last sector of the run current but used up, so the next turn seeks on. A run of 3
// from index 4 ends at index 6.
void CSectorStream::FinishRun(std::uint32_t count, SectorId last)
{
    m_Position += count * m_SectorSize;
    m_Current = last;
    m_CurrentIndex += count - 1;
    m_Offset = m_SectorSize;
}

// Works in pieces. From position 100, 1500 bytes in 512-byte sectors become 412 through a page,
// two whole sectors and 64 through a page again. The result can be shorter than asked when the
// chain or the file ends early.
std::uint32_t CSectorStream::Read(void* buffer, std::uint32_t n)
{
    if (m_Position >= m_Size)
        return 0;
    n = std::min(n, m_Size - m_Position);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        if ((m_Current < 0 || m_Offset >= m_SectorSize) && !Seek(m_Position)) {
            ChainEndedEarly();
            break;
        }
        const std::uint32_t left = n - done;
        if (m_Offset == 0 && left >= m_SectorSize) {
            // A cached page goes first, as it may hold changes that are not in the file yet.
            if (const CCachePage* page = m_File->Find(m_Current)) {
                if (!page->Holds(0, m_SectorSize)) {
                    done += TakeShortPage(*page, out + done);
                    break;
                }
                std::memcpy(out + done, page->GetData(), m_SectorSize);
                done += m_SectorSize;
                m_Position += m_SectorSize;
                m_Offset = m_SectorSize;
                continue;
            }
            // Whole sectors that are not cached go straight from the file into the caller's
            // buffer, as many at once as lie one after the other.
            SectorId last = kEndOfChain;
            const std::uint32_t run = CountUncachedRun(left / m_SectorSize, last);
            // A result of 0 means the combined read was not possible, and the run is read by
            // itself below.
            if (const std::uint32_t across =
                    ReadAcrossTableSector(out + done, run, last, left / m_SectorSize)) {
                done += across * m_SectorSize;
                continue;
            }
            std::uint32_t got = 0;
            if (!m_File->ReadPages(m_Current, out + done, run, &got))
                break;
            if (got < run * m_SectorSize) {
                done += CutShort(got);
                break;
            }
            done += run * m_SectorSize;
            FinishRun(run, last);
            continue;
        }
        const std::uint32_t piece = std::min(m_SectorSize - m_Offset, left);
        const CCachePage* page = m_File->GetPage(m_Current, FALSE);
        if (page == nullptr)
            break;
        if (!page->Holds(m_Offset, piece)) {
            done += TakeShortPage(*page, out + done);
            break;
        }
        std::memcpy(out + done, page->GetData() + m_Offset, piece);
        done += piece;
        m_Position += piece;
        m_Offset += piece;
    }
    return done;
}

// Reads a run, the table sector interrupting it and the run behind that in one go. With sectors
// 120 to 127, table sector 128 and 20 sectors wanted, it reads up to 21, the last 12 being 129 to
// 140. Returns the data sectors delivered, or 0 with the cursor unchanged.
std::uint32_t CSectorStream::ReadAcrossTableSector(std::uint8_t* out, std::uint32_t run,
                                                   SectorId last, std::uint32_t wanted)
{
    if (run >= wanted || last < 0 || last > std::numeric_limits<SectorId>::max() - 2)
        return 0;
    const CStream* medium = m_File->GetStream();
    // Starting without an error makes sure that the reset further down clears just what this
    // attempt raised.
    if (m_File->GetError() != kStreamNoError ||
        (medium != nullptr && medium->GetError() != kStreamNoError))
        return 0;
    // The chain must skip exactly the sector behind the run, and that sector must be the
    // table page the links after it are read from, not cached yet (a cached page may hold
    // changes the file does not).
    bool broken = false;
    const SectorId skipped = last + 1;
    const SectorId resumed = last + 2;
    if (SectorAt(m_CurrentIndex + run, broken) != resumed || m_File->Find(skipped) != nullptr ||
        m_Table->TableSectorOf(resumed) != skipped) {
        // A damaged link or table met here is the plain way's to report, after it delivered
        // the run: the file's error goes back to none, as it was.
        if (m_File->GetError() != kStreamNoError)
            m_File->ResetError();
        return 0;
    }
    const std::uint32_t after = m_File->CountUncached(resumed, wanted - run);
    if (after == 0)
        return 0;
    // The page is made beforehand so that the read can put the table sector straight into the
    // cache and the caller's buffer gets data alone.
    CCachePage* table = m_File->Create(skipped);
    const CStream::ReadPiece pieces[] = {
        {out, run * m_SectorSize},
        {table->GetData(), m_SectorSize},
        {out + std::size_t{run} * m_SectorSize, after * m_SectorSize},
    };
    std::uint32_t got = 0;
    const BOOL read = m_File->ReadPagePieces(m_Current, pieces, std::size(pieces), &got);
    // The page must leave the cache again, or later lookups would take its incomplete contents for
    // the table.
    if (!read || got < (run + 1 + after) * m_SectorSize) {
        // The end of the file or a failure: the plain way reads again and reports it.
        m_File->Erase(table);
        return 0;
    }
    // Must come before LearnRun, which reads its links from this page.
    table->SetFilled(m_SectorSize);
    // The table page is cached now: learning the links after it reads nothing more.
    const std::uint32_t index = m_CurrentIndex + run; // of the resumed sector
    LearnRun(index, after);
    std::uint32_t kept = 0;
    while (kept < after && index + kept < m_Known.size() &&
           m_Known[index + kept] == resumed + static_cast<SectorId>(kept))
        ++kept;
    // The sectors past those the table confirms were read on a guess; later reads overwrite
    // them in the caller's buffer.
    const std::uint32_t count = run + kept;
    // The table sector is not part of the stream, so the position moves by the data sectors alone.
    m_Position += count * m_SectorSize;
    if (kept > 0) {
        m_Current = resumed + static_cast<SectorId>(kept - 1);
        m_CurrentIndex = index + kept - 1;
    } else {
        m_Current = last;
        m_CurrentIndex += run - 1;
    }
    m_Offset = m_SectorSize;
    return count;
}

// Delivers what the file really held. With 300 bytes filled and offset 100, that is 200 bytes;
// with 80 filled, none.
std::uint32_t CSectorStream::TakeShortPage(const CCachePage& page, std::uint8_t* out)
{
    const std::uint32_t filled = page.GetFilled();
    const std::uint32_t got = filled > m_Offset ? filled - m_Offset : 0;
    if (got > 0)
        std::memcpy(out, page.GetData() + m_Offset, got);
    return CutShort(got);
}

std::uint32_t CSectorStream::CutShort(std::uint32_t got)
{
    // The chain runs on past the end of the file: the zero fill there is no data, so the read
    // ends with what the file held and reports the fault.
    m_File->SetError(kStreamReadError);
    // The position counts just the delivered bytes, and the next access has to walk to its sector
    // again.
    m_Position += got;
    ForgetCurrent();
    m_Offset = m_SectorSize;
    return got;
}

std::uint32_t CSectorStream::Write(const void* buffer, std::uint32_t n)
{
    if (n == 0)
        return 0;
    const std::uint64_t end = std::uint64_t{m_Position} + n;
    if (end > 0xFFFFFFFF)
        return 0;
    if (end > m_Size) {
        // SetSize moves the cursor while it grows the chain, so the position is kept and restored.
        const std::uint32_t position = m_Position;
        if (!SetSize(static_cast<std::uint32_t>(end)))
            return 0;
        Seek(position);
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        if ((m_Current < 0 || m_Offset >= m_SectorSize) && !Seek(m_Position))
            break;
        const std::uint32_t left = n - done;
        // Whole sectors that are not cached are written directly. A cached one takes the way
        // through its page, so that page and file do not come to differ.
        if (m_Offset == 0 && left >= m_SectorSize && m_File->Find(m_Current) == nullptr) {
            SectorId last = kEndOfChain;
            const std::uint32_t run = CountUncachedRun(left / m_SectorSize, last);
            if (!m_File->WritePages(m_Current, in + done, run))
                break;
            done += run * m_SectorSize;
            FinishRun(run, last);
            continue;
        }
        const std::uint32_t piece = std::min(m_SectorSize - m_Offset, left);
        CCachePage* page = m_File->GetPage(m_Current, FALSE);
        if (page == nullptr)
            break;
        std::memcpy(page->GetData() + m_Offset, in + done, piece);
        // The change stays in the cache for now; the dirty mark is what gets it written later.
        page->SetDirty(TRUE);
        page->SetOwnerEntry(m_Entry);
        done += piece;
        m_Position += piece;
        m_Offset += piece;
    }
    return done;
}

CMiniStream::CMiniStream(CCompoundFile& file, SectorId first, std::uint32_t size)
    : CChainStream(file, file.GetMiniFatStream(), FALSE, first, size, file.MiniSectorSize())
{
}

CMiniStream::CMiniStream(CCompoundFile& file, CDirEntry& entry)
    : CChainStream(file, file.GetMiniFatStream(), FALSE, entry.GetRecord().GetFirstSector(),
                   entry.GetRecord().GetSize(), file.MiniSectorSize())
{
    m_Entry = &entry;
}

// Mini sectors lie in the mini data stream, so its size sets the bound instead of the file's: 1000
// bytes hold 16 sectors of 64, the last one in part.
std::uint64_t CMiniStream::GetSectorRoom() const
{
    const CChainStream* data = m_File->GetMiniDataStream();
    const std::uint64_t inData = data != nullptr ? CeilDiv(data->GetSize(), m_SectorSize) : 0;
    return std::min<std::uint64_t>(m_Table->GetEntryCount(), inData);
}

// Grows the chain first and then the data stream, so that the highest mini sector in use has a
// place: a high water of 20 with 64-byte sectors needs 1280 bytes. Shrinking leaves the data
// stream's size alone.
BOOL CMiniStream::SetSize(std::uint32_t n)
{
    if (!CChainStream::SetSize(n))
        return FALSE;
    CChainStream* data = m_File->GetMiniDataStream();
    if (data == nullptr)
        return FALSE;
    const std::uint64_t needed = std::uint64_t{m_Table->GetHighWater()} * m_SectorSize;
    if (needed <= data->GetSize())
        return TRUE;
    if (needed > 0xFFFFFFFF)
        return FALSE;
    return data->SetSize(static_cast<std::uint32_t>(needed));
}

// Turns the cursor into an offset in the mini data stream: sector 5 of 64 bytes at offset 10 is
// byte 330.
bool CMiniStream::SeekMiniData(CChainStream& data)
{
    const std::uint64_t position =
        std::uint64_t{static_cast<std::uint32_t>(m_Current)} * m_SectorSize + m_Offset;
    if (position >= data.GetSize()) {
        // The chain leaves the mini data stream.
        m_File->SetError(kStreamWrongFormat);
        return false;
    }
    return data.Seek(static_cast<std::uint32_t>(position)) != FALSE;
}

std::uint32_t CMiniStream::Read(void* buffer, std::uint32_t n)
{
    CChainStream* data = m_File->GetMiniDataStream();
    if (data == nullptr || m_Position >= m_Size)
        return 0;
    n = std::min(n, m_Size - m_Position);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        if ((m_Current < 0 || m_Offset >= m_SectorSize) && !Seek(m_Position)) {
            ChainEndedEarly();
            break;
        }
        // A piece ends at the mini sector's end, because the next one can lie anywhere in the data
        // stream.
        const std::uint32_t piece = std::min(m_SectorSize - m_Offset, n - done);
        if (!SeekMiniData(*data))
            break;
        const std::uint32_t got = data->Read(out + done, piece);
        done += got;
        m_Position += got;
        m_Offset += got;
        // A short read below ends this one too, with the cursor moved by what arrived.
        if (got < piece)
            break;
    }
    return done;
}

std::uint32_t CMiniStream::Write(const void* buffer, std::uint32_t n)
{
    CChainStream* data = m_File->GetMiniDataStream();
    if (data == nullptr || n == 0)
        return 0;
    const std::uint64_t end = std::uint64_t{m_Position} + n;
    if (end > 0xFFFFFFFF)
        return 0;
    if (end > m_Size) {
        const std::uint32_t position = m_Position;
        if (!SetSize(static_cast<std::uint32_t>(end)))
            return 0;
        Seek(position);
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        if ((m_Current < 0 || m_Offset >= m_SectorSize) && !Seek(m_Position))
            break;
        const std::uint32_t piece = std::min(m_SectorSize - m_Offset, n - done);
        const std::uint64_t position =
            std::uint64_t{static_cast<std::uint32_t>(m_Current)} * m_SectorSize + m_Offset;
        // Where a read would report a damaged chain, a write extends the data stream to cover the
        // piece.
        if (position + piece > data->GetSize()) {
            if (position + piece > 0xFFFFFFFF ||
                !data->SetSize(static_cast<std::uint32_t>(position + piece)))
                break;
        }
        // Has to follow the resize, which moves the data stream's own cursor.
        if (!data->Seek(static_cast<std::uint32_t>(position)))
            break;
        const std::uint32_t put = data->Write(in + done, piece);
        done += put;
        m_Position += put;
        m_Offset += put;
        if (put < piece)
            break;
    }
    return done;
}
