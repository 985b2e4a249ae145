/*
 * Reads and edits the links of a sector allocation table, where each four-byte entry names the
 * sector that follows its own. The table stream turns an entry's byte offset into a sector, and
 * the file supplies that sector's page, so lookups move the stream's position. Allocate combines
 * the rest: FindFree picks runs, MakeChain links each one, SetEntry joins it to the chain before
 * it, and the table grows when free entries run out. The stream's free hint is shared state: no
 * entry below it may be free, so whatever frees entries has to lower it.
 */
#include "storage/compound/fat_table.h"

#include "storage/compound/chain_stream.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/little_endian.h"

#include <algorithm>

CFatTable::CFatTable(CCompoundFile& file, CChainStream& tableStream, BOOL isFat)
    : m_File(&file), m_TableStream(&tableStream), m_SectorSize(file.GetPageSize()),
      m_EntriesPerSector(static_cast<std::uint16_t>(file.GetPageSize() / 4)),
      m_IsFat(isFat != FALSE)
{
}

std::uint32_t CFatTable::GetEntryCount() const
{
    return m_TableStream->GetSize() / 4;
}

bool CFatTable::IsInTable(SectorId s) const
{
    return s >= 0 && static_cast<std::uint32_t>(s) < GetEntryCount();
}

// For the FAT with 512-byte sectors, entry 130 is at byte 520: table sector 1, offset 8, index 2.
// An empty place means the seek or the page read failed.
CFatTable::EntryPlace CFatTable::GetPage(std::uint32_t byteOffset)
{
    if (!m_TableStream->Seek(byteOffset))
        return {};
    const SectorId sector = m_TableStream->GetCurrentSector();
    CCachePage* page = m_File->GetPage(sector, TRUE);
    if (page == nullptr)
        return {};
    m_Offset = static_cast<std::uint16_t>(m_TableStream->GetOffset());
    return {page, static_cast<int>(m_Offset / 4)};
}

SectorId CFatTable::TableSectorOf(SectorId s)
{
    if (!IsInTable(s) || !m_TableStream->Seek(static_cast<std::uint32_t>(s) * 4))
        return kEndOfChain;
    return m_TableStream->GetCurrentSector();
}

SectorId CFatTable::GetNext(SectorId s)
{
    // Negative values are marks, not sectors, and come back unchanged, so a walk can pass its end
    // mark in again.
    if (s < 0)
        return s;
    if (!IsInTable(s))
        return kEndOfChain;
    const EntryPlace place = GetPage(static_cast<std::uint32_t>(s) * 4);
    if (place.page == nullptr)
        return kEndOfChain;
    // A table sector cut short by the end of the file holds no links past its end.
    if (!place.page->Holds(static_cast<std::uint32_t>(place.index) * 4, 4)) {
        m_File->SetError(kStreamReadError);
        return kEndOfChain;
    }
    return place.page->GetInt(place.index);
}

// Counts how many sectors of the chain from s lie side by side, up to maxCount. With links 5 to 6,
// 6 to 7 and 7 to 20, starting at 5 gives 3.
std::uint32_t CFatTable::CountContiguous(SectorId s, std::uint32_t maxCount)
{
    if (maxCount == 0)
        return 0;
    // A sector without an entry still counts as itself.
    if (!IsInTable(s))
        return 1;
    // No run reaches past the table's last entry.
    const std::uint64_t inTable = GetEntryCount() - static_cast<std::uint32_t>(s);
    const auto limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxCount, inTable));
    std::uint32_t count = 1;
    while (count < limit) {
        const std::int64_t at = std::int64_t{s} + count - 1; // the sector whose link is read
        const EntryPlace place = GetPage(static_cast<std::uint32_t>(at) * 4);
        if (place.page == nullptr)
            return count;
        // A table sector cut short by the end of the file holds no links past its end.
        const std::uint32_t end =
            std::min<std::uint32_t>(m_EntriesPerSector, place.page->GetFilled() / 4u);
        auto index = static_cast<std::uint32_t>(place.index);
        const std::uint8_t* links = place.page->GetData();
        for (; index < end && count < limit; ++index, ++count) {
            // The sum is formed in 64 bits, so a run near the largest sector number cannot
            // overflow.
            if (GetLeInt32(links + std::size_t{4} * index) != std::int64_t{s} + count)
                return count;
        }
        // Stopping short of a full page here means the page was cut off; after a full page the
        // outer loop goes on with the next table sector.
        if (index < m_EntriesPerSector && count < limit)
            return count;
    }
    return count;
}

BOOL CFatTable::SetEntry(SectorId s, SectorId value)
{
    if (!IsInTable(s))
        return FALSE;
    const EntryPlace place = GetPage(static_cast<std::uint32_t>(s) * 4);
    if (place.page == nullptr)
        return FALSE;
    place.page->SetInt(place.index, value);
    // Lowering the hint keeps the freed entry within reach of FindFree, which skips everything
    // below it.
    if (value == kFreeSector && static_cast<std::uint32_t>(s) < m_TableStream->GetFreeHint())
        m_TableStream->SetFreeHint(static_cast<std::uint32_t>(s));
    return TRUE;
}

// Keeps the two best fits: the longest run not above the request (the later of equals) and the
// shortest run above it (the earlier of equals). Only an exact fit returns true, which ends the
// scan.
bool CFatTable::JudgeRun(const Run& run, std::uint32_t request, Run& shorter, Run& longer)
{
    if (run.length > request) {
        if (longer.length == 0 || run.length < longer.length)
            longer = run;
        return false;
    }
    if (run.length >= shorter.length)
        shorter = run;
    return run.length == request;
}

// On return count is the usable length: lower than asked when a shorter run is taken, unchanged
// when a longer one is, of which the caller uses just the beginning. A table page that cannot be
// read gives the same answer as a full table.
SectorId CFatTable::FindFree(std::uint32_t& count)
{
    const std::uint32_t request = count;
    const std::uint32_t total = GetEntryCount();
    Run shorter;
    Run longer;
    Run run;
    bool stopped = false;
    bool leadingUsed = true; // every entry scanned so far is in use
    // Entries below the hint are all in use: no run can start there.
    std::uint32_t index = std::min(m_TableStream->GetFreeHint(), total);
    CCachePage* page = nullptr;
    for (; index < total && !stopped; ++index) {
        const std::uint32_t inSector = index % m_EntriesPerSector;
        // The scan may begin in the middle of a table sector, so a page is fetched at the start as
        // well as at each sector boundary.
        if (page == nullptr || inSector == 0) {
            page = GetPage(index * 4).page;
            if (page == nullptr)
                return kEndOfChain;
        }
        if (page->GetInt(static_cast<int>(inSector)) != kFreeSector) {
            if (run.length != 0)
                stopped = JudgeRun(run, request, shorter, longer);
            run = {};
            continue;
        }
        if (leadingUsed) {
            m_TableStream->SetFreeHint(index);
            leadingUsed = false;
        }
        if (run.length == 0)
            run.start = static_cast<SectorId>(index);
        ++run.length;
        const bool haveCandidate = shorter.length != 0 || longer.length != 0;
        // The run cut off here is still judged after the loop.
        if (haveCandidate && inSector >= m_Limit)
            stopped = true;
        // A run far longer than asked (the free space at the end of a grown table) is taken
        // as it stands, so that one request never walks all the free space there is.
        if (run.length > request && run.length - request > m_EntriesPerSector)
            stopped = true;
    }
    // No free entry was found, so the hint moves to the table's end, where entries added by growth
    // will begin.
    if (leadingUsed)
        m_TableStream->SetFreeHint(index);
    // The loop judges a run only when a used entry closes it; one still open at the end of the
    // scan is judged here.
    if (run.length != 0)
        JudgeRun(run, request, shorter, longer);

    // The nearer length wins, and a tie goes to the shorter run. For a request of 4, runs of 3 and
    // 6 give the 3 (one short against two over), while runs of 1 and 5 give the 5.
    if (shorter.length != 0 && longer.length != 0 &&
        request - shorter.length > longer.length - request)
        shorter = {};
    if (shorter.length != 0) {
        count = shorter.length;
        return shorter.start;
    }
    if (longer.length != 0)
        return longer.start;
    return kEndOfChain;
}

BOOL CFatTable::MakeChain(SectorId first, std::uint32_t count)
{
    if (count == 0 || first < 0)
        return FALSE;
    // The links go in table page by table page; a link no page holds ends the chain there.
    std::uint32_t i = 0;
    while (i < count) {
        const std::int64_t s = std::int64_t{first} + i;
        if (s > 0x7FFFFFFF || !IsInTable(static_cast<SectorId>(s)))
            return FALSE;
        const EntryPlace place = GetPage(static_cast<std::uint32_t>(s) * 4);
        if (place.page == nullptr)
            return FALSE;
        const std::uint32_t inTable = GetEntryCount() - static_cast<std::uint32_t>(s);
        // With 128 entries per sector, first = 126 and count = 4, the first turn writes entries
        // 126 and 127 and the second 128 and 129.
        const std::uint32_t onPage = std::min<std::uint32_t>(
            inTable, m_EntriesPerSector - static_cast<std::uint32_t>(place.index));
        const std::uint32_t here = std::min(onPage, count - i);
        for (std::uint32_t k = 0; k < here; ++k, ++i) {
            const SectorId value =
                i + 1 < count ? first + static_cast<SectorId>(i) + 1 : kEndOfChain;
            place.page->SetInt(place.index + static_cast<int>(k), value);
        }
    }
    return TRUE;
}

// Extends the chain ending at last, or starts a new one when last is kEndOfChain; returns last or
// the new first sector accordingly. The first pass uses free entries already present, the second
// those gained by growing the table, so one request may be pieced together from several runs.
SectorId CFatTable::Allocate(SectorId last, std::uint32_t count)
{
    SectorId result = kEndOfChain;
    SectorId previous = last; // the sector the next run is linked from
    std::uint32_t wanted = count;
    for (int pass = 0; pass < 2; ++pass) {
        while (wanted > 0) {
            std::uint32_t n = wanted;
            const SectorId s = FindFree(n);
            if (s == kEndOfChain)
                break;
            m_HighWater = std::max(m_HighWater, static_cast<std::uint32_t>(s) + n);
            if (!MakeChain(s, n))
                return kEndOfChain;
            if (previous == kEndOfChain)
                result = s;
            else if (!SetEntry(previous, s))
                return kEndOfChain;
            // The next run is linked from the final sector of this one.
            previous = s + static_cast<SectorId>(n - 1);
            wanted -= n;
        }
        if (pass != 0 || wanted == 0)
            continue;
        const std::uint32_t present = GetEntryCount();
        // Only the shortfall is added: 4 sectors still wanted in a table of 128 entries ask for
        // 528 bytes. The sum is 64-bit because the stream's size must fit in 32.
        const std::uint64_t bytes = (std::uint64_t{wanted} + present) * 4;
        if (bytes > 0xFFFFFFFF || !m_TableStream->SetSize(static_cast<std::uint32_t>(bytes)))
            return kEndOfChain;
        // CFatStream::SetSize fills its own new sectors with free marks; for another table it has
        // to happen here, before the second pass searches them.
        if (!m_IsFat && !InitPages(present))
            return kEndOfChain;
    }
    if (wanted == 0)
        return last != kEndOfChain ? last : result;
    m_File->SetError(kStreamWrongFormat);
    return kEndOfChain;
}

BOOL CFatTable::InitPages(std::uint32_t firstEntry)
{
    const std::uint32_t total = GetEntryCount();
    // Whole table sectors are filled, so firstEntry is expected to begin one: 130 with 128 per
    // sector rounds down to 128 and clears entries 128 and 129 too.
    for (std::uint32_t entry = firstEntry - firstEntry % m_EntriesPerSector; entry < total;
         entry += m_EntriesPerSector) {
        if (!m_TableStream->Seek(entry * 4))
            return FALSE;
        CCachePage* page = m_File->CopyPage(m_TableStream->GetCurrentSector(), -1);
        if (page == nullptr)
            return FALSE;
        for (int i = 0; i < m_EntriesPerSector; ++i)
            page->SetInt(i, kFreeSector);
    }
    if (firstEntry < m_TableStream->GetFreeHint())
        m_TableStream->SetFreeHint(firstEntry);
    return TRUE;
}

// Frees the chain from s; without freeAll, s itself stays allocated as a chain of one. A negative
// s is an empty chain and succeeds.
BOOL CFatTable::FreeChain(SectorId s, BOOL freeAll)
{
    const SectorId first = s;
    // Each entry is freed before its link is followed further, so even a chain that loops
    // back ends; the count bounds a chain that runs into another one's loop.
    std::uint32_t steps = GetEntryCount();
    bool isFirst = true;
    while (s >= 0 && steps-- > 0) {
        if (!IsInTable(s)) {
            m_File->SetError(kStreamWrongFormat);
            return FALSE;
        }
        // The link has to be read before SetEntry overwrites it.
        const SectorId next = GetNext(s);
        if (!SetEntry(s, isFirst && !freeAll ? kEndOfChain : kFreeSector))
            return FALSE;
        isFirst = false;
        // Going round again would put a free mark on the first sector, even when it is to be kept.
        if (next == first)
            break; // looped back to the sector that stays as the end
        s = next;
    }
    return TRUE;
}
