#pragma once

#include "storage/compound/chain_stream.h"

#include <cstdint>
#include <vector>

/// The FAT of a compound file as a stream. Its sectors are not chained: the i-th FAT sector is
/// named by DIFAT slot i, the first 109 slots in the header and the rest in DIFAT sectors of
/// 127 slots each, chained through their last entry. Growing the FAT takes free sectors (or
/// sectors past its reach) and adds DIFAT sectors as needed; it never shrinks.
class CFatStream : public CChainStream {
public:
    /// Its size is the header's FAT sector count x page size.
    explicit CFatStream(CCompoundFile& file);

    /// Adds FAT sectors until the FAT holds n bytes, the entries of its own new sectors
    /// included.
    BOOL SetSize(std::uint32_t n) override;
    BOOL Seek(std::uint32_t p) override;
    CCachePage* GetPage(std::uint32_t p, BOOL mustRead) override;

    /// The sector of the i-th FAT sector. With create, missing DIFAT sectors are made (counted
    /// in newCount; without a counter each is marked in the FAT at once). kEndOfChain, with
    /// kStreamGeneralError recorded, when the DIFAT sector does not exist and is not made.
    SectorId GetFatSector(std::uint32_t i, BOOL create, std::uint32_t* newCount);
    /// Names sector s as the i-th FAT sector and marks it in the FAT.
    BOOL SetFatSector(std::uint32_t i, SectorId s);
    /// The DIFAT sectors met so far, in chain order.
    const std::vector<SectorId>& GetDifatChain() const { return m_DifatChain; }

private:
    /// Slots in one DIFAT sector; the last entry links to the next DIFAT sector.
    std::uint32_t SlotsPerDifatSector() const;
    /// The page of the DIFAT sector with this index in the chain, made when asked; null when
    /// it does not exist (and is not made) or cannot be read.
    CCachePage* GetDifatPage(std::uint32_t index, BOOL create, std::uint32_t* newCount);
    /// Makes a new DIFAT sector at the end of the chain.
    CCachePage* AppendDifatSector(std::uint32_t* newCount, std::uint32_t madeNow);
    /// Makes page s hold only free entries.
    CCachePage* MakeFreePage(SectorId s);
    /// Lengthens the file so that sector s lies in it.
    BOOL GrowFileTo(SectorId s);

    std::vector<SectorId> m_DifatChain; // known prefix of the DIFAT chain
    bool m_DifatChainEnded = false;     // the known prefix is the whole chain
};
