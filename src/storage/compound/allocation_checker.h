#pragma once

#include "storage/compound/compound_header.h"

#include <cstdint>
#include <vector>

class CChainStream;
class CCompoundFile;

/// Chain check codes.
inline constexpr int kChainFine = 0;
inline constexpr int kChainWrong = 1;       // a chain whose length or end marker is wrong
inline constexpr int kChainLostSectors = 2; // a sector in use that no chain reaches
inline constexpr int kChainOutside = 4;     // a link outside the table

/// A copy of one allocation table with a visited flag per entry.
class CChainCheckTable {
public:
    CChainCheckTable(CCompoundFile& file, CChainStream* tableStream, std::uint16_t sectorSize);

    /// Follows the chain from `first` for `size` bytes (0: nothing; -1: up to the end marker)
    /// and marks its sectors visited. A chain whose length is not given ends on a loop with
    /// kChainWrong.
    int MarkChain(SectorId first, std::int64_t size, SectorId endMarker);
    /// kChainLostSectors when an entry in use was never visited.
    int FindLost() const;
    std::size_t GetEntryCount() const { return m_Entries.size(); }

private:
    std::vector<SectorId> m_Entries;
    std::vector<bool> m_Visited;
    std::uint16_t m_SectorSize;
};

/// Checks the allocation tables of one file object: FAT and DIFAT sectors, the chain of every
/// stream, the system chains, and sectors in use that nothing reaches. Changes nothing.
class CAllocationChecker {
public:
    explicit CAllocationChecker(CCompoundFile& file);

    /// The first problem found, or kChainFine.
    int GetCode() const { return m_Code; }

private:
    void Note(int code);

    int m_Code = kChainFine;
};
