/*
 * Locates and grows the sectors that hold the FAT itself. A byte position becomes a FAT sector
 * index, which is looked up in the header or, past the header's slots, in a DIFAT page reached
 * through m_DifatChain, the cached start of that chain. Growth runs in a fixed order: secure the
 * DIFAT slot, choose and blank a sector, enlarge the stream, name the sector, then mark it and any
 * new DIFAT sectors. The marks come last because their entries may lie in the sector just added.
 */
#include "storage/compound/fat_stream.h"

#include "storage/compound/compound_file.h"

#include <algorithm>

namespace {

std::uint32_t FatStreamSize(const CCompoundFile& file)
{
    // The product is taken in 64 bits and capped, so a huge sector count in the header cannot wrap
    // round to a small size.
    const std::uint64_t bytes =
        std::uint64_t{file.GetHeader().GetFatSectorCount()} * file.GetPageSize();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFF));
}

} // namespace

CFatStream::CFatStream(CCompoundFile& file)
    : CChainStream(file, nullptr, TRUE, kEndOfChain, FatStreamSize(file), file.GetPageSize())
{
}

std::uint32_t CFatStream::SlotsPerDifatSector() const
{
    // A 512-byte sector holds 128 four-byte entries; less the closing link, that leaves 127 slots.
    return m_SectorSize / 4u - 1u;
}

BOOL CFatStream::Seek(std::uint32_t p)
{
    // Positions past the end are pulled back to the last byte, so success does not show that p was
    // in range.
    if (m_Size == 0)
        p = 0;
    else if (p >= m_Size)
        p = m_Size - 1;
    m_Position = p;
    m_Offset = p % m_SectorSize;
    m_CurrentIndex = p / m_SectorSize;
    m_Current = GetFatSector(m_CurrentIndex, FALSE, nullptr);
    return m_Current >= 0 ? TRUE : FALSE;
}

CCachePage* CFatStream::GetPage(std::uint32_t p, BOOL mustRead)
{
    if (!Seek(p))
        return nullptr;
    return m_File->GetPage(m_Current, mustRead);
}

SectorId CFatStream::GetFatSector(std::uint32_t i, BOOL create, std::uint32_t* newCount)
{
    if (i < static_cast<std::uint32_t>(CCompoundHeader::kDifatSlots))
        return m_File->GetHeader().GetFatSector(static_cast<int>(i));
    // With 109 header slots and 127 per DIFAT sector, i = 300 gives k = 191: DIFAT sector 1 of the
    // chain, slot 64.
    const std::uint32_t k = i - CCompoundHeader::kDifatSlots;
    const std::uint32_t slots = SlotsPerDifatSector();
    const CCachePage* page = GetDifatPage(k / slots, create, newCount);
    if (page == nullptr)
        return kEndOfChain;
    return page->GetInt(static_cast<int>(k % slots));
}

CCachePage* CFatStream::GetDifatPage(std::uint32_t index, BOOL create, std::uint32_t* newCount)
{
    const std::uint32_t slots = SlotsPerDifatSector();
    std::uint32_t madeNow = 0;
    // The known prefix grows by one link per turn until it reaches index, so later lookups need
    // not walk the chain again.
    while (m_DifatChain.size() <= index) {
        SectorId next = m_File->GetHeader().GetFirstDifatSector();
        if (!m_DifatChain.empty()) {
            const CCachePage* last = m_File->GetPage(m_DifatChain.back(), TRUE);
            if (last == nullptr)
                return nullptr;
            next = last->GetInt(static_cast<int>(slots));
        }
        if (next < 0) {
            if (!create) {
                m_File->SetError(kStreamGeneralError);
                return nullptr;
            }
            if (AppendDifatSector(newCount, madeNow) == nullptr)
                return nullptr;
            ++madeNow;
            continue;
        }
        // A DIFAT sector lies in the file and appears once in the chain.
        const bool repeated =
            std::find(m_DifatChain.begin(), m_DifatChain.end(), next) != m_DifatChain.end();
        // The check comes before the sector is cached; otherwise a looping chain would name the
        // same FAT sectors again under higher indexes.
        if (static_cast<std::uint32_t>(next) >= m_File->GetSectorLimit() || repeated) {
            m_File->SetError(kStreamWrongFormat);
            return nullptr;
        }
        m_DifatChain.push_back(next);
    }
    return m_File->GetPage(m_DifatChain[index], TRUE);
}

CCachePage* CFatStream::AppendDifatSector(std::uint32_t* newCount, std::uint32_t madeNow)
{
    // The new DIFAT sector goes just past the FAT's reach; the FAT sector added next covers it.
    const std::uint64_t sector = std::uint64_t{m_Table->GetEntryCount()} + madeNow;
    if (sector > 0x7FFFFFFF) {
        m_File->SetError(kStreamDiskFull);
        return nullptr;
    }
    const auto s = static_cast<SectorId>(sector);
    if (!GrowFileTo(s))
        return nullptr;
    CCachePage* page = MakeFreePage(s);
    if (page == nullptr)
        return nullptr;
    CCompoundHeader& header = m_File->GetHeader();
    if (m_DifatChain.empty()) {
        header.SetFirstDifatSector(s);
    } else {
        CCachePage* previous = m_File->GetPage(m_DifatChain.back(), TRUE);
        if (previous == nullptr)
            return nullptr;
        previous->SetInt(static_cast<int>(SlotsPerDifatSector()), s);
    }
    m_DifatChain.push_back(s);
    // This sector lies past the last FAT entry, so with a counter its mark waits until SetSize has
    // added the FAT sector that covers it.
    if (newCount != nullptr)
        ++*newCount;
    else
        m_Table->SetEntry(s, kDifatSectorMark);
    // Sectors are appended only once the walk has met the chain's end, so the cached prefix is the
    // whole chain here.
    header.SetDifatSectorCount(static_cast<std::uint32_t>(m_DifatChain.size()));
    return page;
}

CCachePage* CFatStream::MakeFreePage(SectorId s)
{
    CCachePage* page = m_File->CopyPage(s, -1);
    if (page == nullptr)
        return nullptr;
    // The closing link of a DIFAT sector is filled too; being negative, the free mark reads as the
    // end of the chain in GetDifatPage.
    for (int i = 0; i < page->GetSize() / 4; ++i)
        page->SetInt(i, kFreeSector);
    return page;
}

BOOL CFatStream::GrowFileTo(SectorId s)
{
    const auto sector = static_cast<std::uint32_t>(s);
    if (sector < m_File->GetPageCount())
        return TRUE;
    return m_File->SetSize(sector + 1);
}

BOOL CFatStream::SetFatSector(std::uint32_t i, SectorId s)
{
    if (i < static_cast<std::uint32_t>(CCompoundHeader::kDifatSlots)) {
        m_File->GetHeader().SetFatSector(static_cast<int>(i), s);
    } else {
        const std::uint32_t k = i - CCompoundHeader::kDifatSlots;
        const std::uint32_t slots = SlotsPerDifatSector();
        // Nothing is created here: the DIFAT sector must exist already, which SetSize ensures by
        // calling GetFatSector with create first.
        CCachePage* page = GetDifatPage(k / slots, FALSE, nullptr);
        if (page == nullptr)
            return FALSE;
        page->SetInt(static_cast<int>(k % slots), s);
    }
    return m_Table->SetEntry(s, kFatSectorMark);
}

BOOL CFatStream::SetSize(std::uint32_t n)
{
    // A smaller n leaves the loop unentered and the size as it was.
    std::uint32_t count = m_Size / m_SectorSize;
    std::uint64_t bytes = n;
    std::uint64_t target = (bytes + m_SectorSize - 1) / m_SectorSize;
    while (count < target) {
        const std::uint32_t i = count;
        std::uint32_t made = 0;
        GetFatSector(i, TRUE, &made);
        // The returned value is just the content of a slot not yet filled, so success is judged by
        // the file's error state; an error recorded earlier stops the growth too.
        if (m_File->GetError() != kStreamNoError)
            return FALSE;
        std::uint32_t one = 1;
        SectorId s = m_Table->FindFree(one);
        if (s == kEndOfChain) {
            // New DIFAT sectors took the first numbers past the table. With 13952 entries and one
            // made, DIFAT gets 13952 and this FAT sector 13953.
            const std::uint64_t past = std::uint64_t{m_Table->GetEntryCount()} + made;
            if (past > 0x7FFFFFFF) {
                m_File->SetError(kStreamDiskFull);
                return FALSE;
            }
            s = static_cast<SectorId>(past);
        }
        if (!GrowFileTo(s) || MakeFreePage(s) == nullptr)
            return FALSE;
        // The size must grow before SetFatSector, since SetEntry refuses sectors outside the table
        // and the entry of s may lie in this very sector.
        m_Size = (i + 1) * std::uint32_t{m_SectorSize};
        if (!SetFatSector(i, s))
            return FALSE;
        // The last `made` items of the chain are the ones appended in this turn.
        for (std::uint32_t d = 0; d < made; ++d)
            m_Table->SetEntry(m_DifatChain[m_DifatChain.size() - made + d], kDifatSectorMark);
        ++count;
        // The new sectors need entries of their own.
        bytes += 4 + 4 * std::uint64_t{made};
        // With 512-byte sectors, one present and n = 1024, the first addition raises bytes to 1028
        // and the target from 2 to 3; the second gives 1032, still 3, and the loop ends.
        target = (bytes + m_SectorSize - 1) / m_SectorSize;
    }
    m_Size = count * std::uint32_t{m_SectorSize};
    m_File->GetHeader().SetFatSectorCount(count);
    return TRUE;
}
