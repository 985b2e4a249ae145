#pragma once

#include "platform/win_types.h"
#include "storage/compound/compound_header.h"

#include <cstdint>

class CCachePage;
class CChainStream;
class CCompoundFile;

/// Reads and changes one allocation table of a compound file: the FAT, which links the sectors
/// of the file, or the mini FAT, which links the 64-byte mini sectors inside the mini data
/// stream. The table itself is read and written through its table stream (the FAT stream or
/// the mini-FAT stream). Every chain stream makes its own table object, so the high-water mark
/// and the limit belong to that stream.
class CFatTable {
public:
    struct EntryPlace {
        CCachePage* page = nullptr; // null when the page cannot be had
        int index = 0;              // entry index inside the page
    };

    CFatTable(CCompoundFile& file, CChainStream& tableStream, BOOL isFat);

    /// The cache page holding the entry at this byte offset of the table.
    EntryPlace GetPage(std::uint32_t byteOffset);
    /// The table sector that holds the link of sector s, found without reading it;
    /// kEndOfChain when there is none.
    SectorId TableSectorOf(SectorId s);
    /// The link of sector s: a negative s comes back unchanged; kEndOfChain when the entry is
    /// outside the table or its page cannot be had.
    SectorId GetNext(SectorId s);
    /// How many sectors from s on follow one another in the table, s linking to s + 1, that to
    /// s + 2 and so on, counting s and at most maxCount. Each table page is fetched once for
    /// all the links it holds; nothing is recorded where the run ends.
    std::uint32_t CountContiguous(SectorId s, std::uint32_t maxCount);
    /// Stores an entry; FALSE outside the table or when its page cannot be had.
    BOOL SetEntry(SectorId s, SectorId value);
    /// Entries in the table (the table stream's size / 4).
    std::uint32_t GetEntryCount() const;
    /// True for a sector number that has an entry in the table.
    bool IsInTable(SectorId s) const;

    /// Chooses where `count` new sectors go: the first sector of a free run, with count set to
    /// the run's length when it is shorter than asked; kEndOfChain when nothing is free.
    SectorId FindFree(std::uint32_t& count);
    /// Links first .. first + count - 1 into one chain ending in kEndOfChain.
    BOOL MakeChain(SectorId first, std::uint32_t count);
    /// Adds count sectors behind `last` (or a new chain when last is kEndOfChain), growing the
    /// table when it is full. Answers `last` when a chain existed, else the new chain's first
    /// sector; kEndOfChain on failure (kStreamWrongFormat recorded when no room was found).
    SectorId Allocate(SectorId last, std::uint32_t count);
    /// Makes every table sector from entry e to the end of the table free (-1).
    BOOL InitPages(std::uint32_t firstEntry);
    /// Frees the chain from s; with freeAll FALSE, s stays as the new end of the chain.
    BOOL FreeChain(SectorId s, BOOL freeAll);

    std::uint32_t GetHighWater() const { return m_HighWater; }
    std::uint32_t GetLimit() const { return m_Limit; }
    void SetLimit(std::uint32_t limit) { m_Limit = limit; }
    BOOL IsFat() const { return m_IsFat ? TRUE : FALSE; }
    CChainStream& GetTableStream() const { return *m_TableStream; }

private:
    struct Run {
        SectorId start = kEndOfChain;
        std::uint32_t length = 0;
    };
    /// Takes a finished free run as a candidate; true for a run of exactly the request.
    static bool JudgeRun(const Run& run, std::uint32_t request, Run& shorter, Run& longer);

    CCompoundFile* m_File;
    CChainStream* m_TableStream;
    std::uint16_t m_SectorSize;       // of the file
    std::uint16_t m_EntriesPerSector; // sector size / 4
    std::uint16_t m_Offset = 0;       // inside the table sector last reached
    std::uint32_t m_HighWater = 0;    // one past the highest sector allocated here
    std::uint32_t m_Limit = 0;        // the owning stream's sector count at its last resize
    bool m_IsFat;
};
