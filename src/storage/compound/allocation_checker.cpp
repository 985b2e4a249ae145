/*
 * Checks a compound file by replaying its chains on copies of the FAT and the mini FAT. Each chain
 * the file knows of is walked and its sectors are marked visited; afterwards an entry that is in
 * use but unmarked counts as lost. The marking must therefore be complete before the search for
 * lost sectors starts. The first problem found decides the code, so the order of the checks
 * decides which one is reported.
 */
#include "storage/compound/allocation_checker.h"

#include "storage/compound/chain_stream.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"
#include "storage/compound/fat_stream.h"

CChainCheckTable::CChainCheckTable(CCompoundFile& file, CChainStream* tableStream,
                                   std::uint16_t sectorSize)
    : m_SectorSize(sectorSize)
{
    // A missing table stays empty, and a chain of non-zero size looked up in it comes out as
    // kChainOutside.
    if (tableStream == nullptr)
        return;
    const std::uint16_t pageSize = file.GetPageSize();
    const std::uint32_t size = tableStream->GetSize();
    m_Entries.reserve(size / 4);
    for (std::uint32_t offset = 0; offset + pageSize <= size; offset += pageSize) {
        const CCachePage* page = tableStream->GetPage(offset, TRUE);
        // An unreadable page is entered as free sectors. That keeps the indexes of later pages
        // right, and its entries do not count as lost.
        for (int i = 0; i < pageSize / 4; ++i)
            m_Entries.push_back(page != nullptr ? page->GetInt(i) : kFreeSector);
    }
    m_Visited.assign(m_Entries.size(), false);
}

int CChainCheckTable::MarkChain(SectorId first, std::int64_t size, SectorId endMarker)
{
    if (size == 0)
        return kChainFine;
    // Sectors needed, rounded up: with 512-byte sectors 1024 bytes give 2 and 1025 give 3. The
    // value -1 stands for an unknown length.
    std::int64_t left = size < 0 ? -1 : (size - 1) / m_SectorSize + 1;
    SectorId s = first;
    // No chain is longer than the table: a longer walk goes round a loop.
    for (std::size_t steps = 0; steps <= m_Entries.size(); ++steps) {
        if (s < 0 || static_cast<std::size_t>(s) >= m_Entries.size())
            return kChainOutside;
        const auto index = static_cast<std::size_t>(s);
        // Marks are shared by all chains of the table, so a chain of unknown length also fails
        // when it runs into a sector that another chain has claimed.
        if (size < 0 && m_Visited[index])
            return kChainWrong;
        m_Visited[index] = true;
        const SectorId next = m_Entries[index];
        // The last sector needed must carry the end marker. A FAT sector is checked as a chain of
        // one sector, so its own entry has to be kFatSectorMark.
        if (left > 0 && --left == 0)
            return next == endMarker ? kChainFine : kChainWrong;
        if (next == endMarker)
            return left < 0 ? kChainFine : kChainWrong;
        s = next;
    }
    return kChainWrong;
}

int CChainCheckTable::FindLost() const
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i] != kFreeSector && !m_Visited[i])
            return kChainLostSectors;
    }
    return kChainFine;
}

CAllocationChecker::CAllocationChecker(CCompoundFile& file)
{
    CFatStream* fatStream = file.GetFatStream();
    CDirectoryStream* directory = file.GetDirectory();
    CDirEntry* root = file.GetRootEntry();
    if (fatStream == nullptr || directory == nullptr || root == nullptr) {
        Note(kChainWrong);
        return;
    }
    const CCompoundHeader& header = file.GetHeader();
    const std::uint16_t pageSize = file.GetPageSize();
    CChainCheckTable mini(file, file.GetMiniFatStream(), file.MiniSectorSize());
    CChainCheckTable fat(file, fatStream, pageSize);

    for (std::uint32_t i = 0; i < header.GetFatSectorCount(); ++i)
        Note(fat.MarkChain(fatStream->GetFatSector(i, FALSE, nullptr), pageSize, kFatSectorMark));
    // Every DIFAT sector, not only the first, is one sector marked as such.
    SectorId difat = header.GetFirstDifatSector();
    for (std::uint32_t i = 0; i < header.GetDifatSectorCount(); ++i) {
        Note(fat.MarkChain(difat, pageSize, kDifatSectorMark));
        // The number comes from the file, so it is held against the table before a page is asked
        // for.
        const CCachePage* page = difat >= 0 && static_cast<std::size_t>(difat) < fat.GetEntryCount()
                                     ? file.GetPage(difat, TRUE)
                                     : nullptr;
        if (page == nullptr)
            break;
        // The last entry of a DIFAT page links to the next one: index 127 in a 512-byte page.
        difat = page->GetInt(pageSize / 4 - 1);
    }

    // An explicit stack replaces recursion, so a deep directory tree does not use up the call
    // stack.
    std::vector<const CDirEntry*> pending{root};
    while (!pending.empty()) {
        const CDirEntry* entry = pending.back();
        pending.pop_back();
        for (const auto& child : entry->GetChildren())
            pending.push_back(child.get());
        if (entry == root || entry->GetType() != kDirEntryStream)
            continue;
        const CDirEntryRecord& record = entry->GetRecord();
        // The size decides the table: streams below the cutoff live in mini sectors, the others in
        // whole ones.
        CChainCheckTable& table =
            record.GetSize() < CCompoundHeader::kMiniStreamCutoff ? mini : fat;
        Note(table.MarkChain(record.GetFirstSector(), record.GetSize(), kEndOfChain));
    }

    // The root entry's chain holds the mini sectors' data, which is why the loop above leaves the
    // root out.
    Note(fat.MarkChain(root->GetRecord().GetFirstSector(), root->GetRecord().GetSize(),
                       kEndOfChain));
    if (const CChainStream* miniFat = file.GetMiniFatStream())
        Note(fat.MarkChain(miniFat->GetFirstSector(), miniFat->GetSize(), kEndOfChain));
    Note(fat.MarkChain(directory->GetFirstSector(), -1, kEndOfChain));
    Note(fat.FindLost());
    Note(mini.FindLost());
}

void CAllocationChecker::Note(int code)
{
    // Later problems do not replace the first one.
    if (m_Code == kChainFine)
        m_Code = code;
}
