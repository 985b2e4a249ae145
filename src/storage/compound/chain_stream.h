#pragma once

#include "platform/win_types.h"
#include "storage/compound/compound_header.h"
#include "storage/compound/fat_table.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCachePage;
class CCompoundFile;
class CDirEntry;

/// A stream over a chain of sectors of a compound file, walked through an allocation table.
/// Positions and sizes are bytes. The stream keeps its current sector, so reading and writing
/// onward takes one link per sector; every walk is bounded by the table, and a link that leaves
/// the table or is negative inside a chain records kStreamWrongFormat in the file.
class CChainStream {
public:
    /// Passed as a size: find the size by following the chain to its end.
    static constexpr std::int64_t kWalkSize = -1;

    CChainStream(const CChainStream&) = delete;
    CChainStream& operator=(const CChainStream&) = delete;
    virtual ~CChainStream();

    virtual BOOL SetSize(std::uint32_t n);
    /// Positions at p (p past the size: at the end). TRUE when the stream stands on a sector.
    virtual BOOL Seek(std::uint32_t p);
    virtual std::uint32_t Read(void* buffer, std::uint32_t n);
    virtual std::uint32_t Write(const void* buffer, std::uint32_t n);
    /// The cache page of the sector holding byte p.
    virtual CCachePage* GetPage(std::uint32_t p, BOOL mustRead);
    virtual BOOL IsSmall() const { return FALSE; }

    /// Writes the first sector and size into the entry, which becomes the owner and is marked
    /// dirty.
    void SetEntry(CDirEntry* entry);
    CDirEntry* GetEntry() const { return m_Entry; }
    /// Sectors of the present size.
    std::uint32_t PageCount() const;
    /// Each sector of this chain, for `bytes` bytes, receives a copy of the sector of the chain
    /// that starts at `source` (or becomes a new zero-filled dirty page when source < 0).
    BOOL CopyPages(SectorId source, std::uint32_t bytes);
    /// The address of byte p inside its cache page; null when it cannot be had.
    std::uint8_t* GetPointer(std::uint32_t p, BOOL mustRead, BOOL markDirty);

    SectorId GetFirstSector() const { return m_First; }
    std::uint32_t GetSize() const { return m_Size; }
    std::uint32_t GetPosition() const { return m_Position; }
    SectorId GetCurrentSector() const { return m_Current; }
    std::uint32_t GetOffset() const { return m_Offset; }
    std::uint16_t GetSectorSize() const { return m_SectorSize; }
    CFatTable& GetTable() const { return *m_Table; }
    CCompoundFile& GetFile() const { return *m_File; }

    /// For a table stream: no entry below this index is free. Only ever lowered by freeing and
    /// raised by a scan, so searches for free entries need not look below it.
    std::uint32_t GetFreeHint() const { return m_FreeHint; }
    void SetFreeHint(std::uint32_t hint) { m_FreeHint = hint; }

    /// True when a stream of `size` bytes can have a chain in the table and the file: every
    /// sector of a chain is a different table entry and lies in the file (or, for mini sectors,
    /// in the mini data stream).
    bool FitsTable(std::uint64_t size) const;

protected:
    /// tableStream null: the table is walked through the stream itself (the FAT stream).
    CChainStream(CCompoundFile& file, CChainStream* tableStream, BOOL isFat, SectorId first,
                 std::uint32_t size, std::uint16_t sectorSize);

    /// The sectors a chain of this kind can hold at most in this file.
    virtual std::uint64_t GetSectorRoom() const;
    /// Follows the link of s; a link outside the table or a negative one other than the end
    /// marker records kStreamWrongFormat and answers kEndOfChain through `broken`.
    SectorId NextLink(SectorId s, bool& broken);
    /// Counts the sectors of the chain from the first sector up to a negative link or a repeat
    /// (a repeat, a sector linking to itself or a link outside the table records
    /// kStreamWrongFormat).
    std::uint32_t CountChain();
    /// Moves to the sector with this index in the chain and the offset inside it.
    BOOL WalkTo(std::uint32_t index, std::uint32_t offset);
    /// The sector with this index in the chain, following links past the ones known; kEndOfChain
    /// when the chain ends before, with `broken` set when it broke (error recorded).
    SectorId SectorAt(std::uint32_t index, bool& broken);
    /// When the sector with this index is known, takes up at once the sectors that follow the
    /// last one known one after another in the table, so that up to `count` sectors from the
    /// index are known where the table links them so.
    void LearnRun(std::uint32_t index, std::uint32_t count);
    void ForgetCurrent();
    /// Records that a read inside the size ran out of chain.
    void ChainEndedEarly();

    CCompoundFile* m_File;
    std::unique_ptr<CFatTable> m_Table;
    CDirEntry* m_Entry = nullptr;
    SectorId m_First = kEndOfChain;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Position = 0;
    SectorId m_Current = kEndOfChain;
    std::uint32_t m_CurrentIndex = 0; // index of the current sector in the chain
    std::uint32_t m_Offset = 0;       // inside the current sector; may equal the sector size
    std::uint16_t m_SectorSize;
    std::uint32_t m_FreeHint = 0;
    // The sectors of the chain met so far, by index, so that going back costs no walk.
    std::vector<SectorId> m_Known;
};

/// A chain of big sectors through the FAT.
class CSectorStream : public CChainStream {
public:
    /// size kWalkSize: the size is the sector size times the sectors of the chain.
    CSectorStream(CCompoundFile& file, SectorId first, std::int64_t size);
    /// On the entry's first sector and size (the entry becomes the owner).
    CSectorStream(CCompoundFile& file, CDirEntry& entry);

    /// Rounds up to the granularity; grows the file to the table's high-water mark.
    BOOL SetSize(std::uint32_t n) override;
    std::uint32_t Read(void* buffer, std::uint32_t n) override;
    std::uint32_t Write(const void* buffer, std::uint32_t n) override;

    void SetGranularity(std::uint16_t granularity) { m_Granularity = granularity; }
    std::uint16_t GetGranularity() const { return m_Granularity; }

private:
    /// From the current sector (offset 0), the count of sectors that follow one another in the
    /// file and in the chain, none of them cached, within `maxCount`; `last` receives the
    /// last of them.
    std::uint32_t CountUncachedRun(std::uint32_t maxCount, SectorId& last);
    /// Stands on the last sector of a run of `count` sectors just transferred.
    void FinishRun(std::uint32_t count, SectorId last);
    /// A run of `run` uncached sectors from the current one (ending at `last`) whose chain
    /// goes on after skipping the one sector behind it, the table sector that holds the next
    /// links (a file whose table grew along with its streams has one every so many sectors):
    /// reads the run, that table sector into the cache and up to `wanted` - `run` sectors
    /// after it in one read, then keeps the sectors the table shows to follow on. Answers the
    /// sectors delivered into `out` and stands behind them; 0, having delivered nothing, where
    /// the chain does not run so.
    std::uint32_t ReadAcrossTableSector(std::uint8_t* out, std::uint32_t run, SectorId last,
                                        std::uint32_t wanted);
    /// Copies what a page cut short by the end of the file holds from the current offset on,
    /// then ends the read as `CutShort` does; answers the count copied.
    std::uint32_t TakeShortPage(const CCachePage& page, std::uint8_t* out);
    /// Ends a read that met the end of the file after `got` bytes: records kStreamReadError
    /// and advances the position by `got`.
    std::uint32_t CutShort(std::uint32_t got);

    std::uint16_t m_Granularity = 1;
};

/// A chain of mini sectors through the mini FAT; the bytes live in the mini data stream.
class CMiniStream : public CChainStream {
public:
    CMiniStream(CCompoundFile& file, SectorId first, std::uint32_t size);
    CMiniStream(CCompoundFile& file, CDirEntry& entry);

    /// Also grows the mini data stream over every mini sector allocated, so that no chain ends
    /// outside it.
    BOOL SetSize(std::uint32_t n) override;
    std::uint32_t Read(void* buffer, std::uint32_t n) override;
    std::uint32_t Write(const void* buffer, std::uint32_t n) override;
    BOOL IsSmall() const override { return TRUE; }

protected:
    std::uint64_t GetSectorRoom() const override;

private:
    /// Positions the mini data stream on the current mini sector; false when it lies outside.
    bool SeekMiniData(CChainStream& data);
};
