#pragma once

#include "platform/win_types.h"
#include "storage/object/class_id.h"

#include <array>
#include <cstdint>
#include <span>

class CStream;
class CPageCache;

/// A sector number of a compound file. The negative values have fixed meanings in every table
/// and header field.
using SectorId = std::int32_t;

inline constexpr SectorId kFreeSector = -1;
inline constexpr SectorId kEndOfChain = -2; // also: no sector
inline constexpr SectorId kFatSectorMark = -3;
inline constexpr SectorId kDifatSectorMark = -4;

/// The 512-byte header at the start of a compound file (format version 3: 512-byte sectors,
/// 64-byte mini sectors, a mini stream cutoff of 4096 bytes). Setters mark the header changed
/// only when the value differs; Store writes it only when changed.
class CCompoundHeader {
public:
    static constexpr std::uint32_t kSize = 512;
    static constexpr int kDifatSlots = 109;
    static constexpr std::uint32_t kMiniStreamCutoff = 4096;
    static constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};
    // The sector sizes the engine can work with: a sector of at least 128 bytes whose size
    // fits in 16 bits, and a mini sector no larger than a sector.
    static constexpr std::uint16_t kMinSectorShift = 7;
    static constexpr std::uint16_t kMaxSectorShift = 15;

    /// A cleared image: every byte zero.
    CCompoundHeader() = default;

    /// The values of a new file.
    void Init();
    /// Reads the 512 bytes from the start of the stream; a header cut short keeps the values
    /// it held for the missing part. TRUE when the stream shows no error afterwards.
    BOOL Load(CStream& stream);
    /// TRUE for the signature, major version 3, sector shifts the engine can work with and the
    /// mini stream cutoff of 4096. Anything else is not a file this engine reads.
    BOOL Check() const;
    /// Writes the header at offset 0 of the file's stream when it changed. TRUE when nothing
    /// needed writing or the file has no error recorded afterwards.
    BOOL Store(CPageCache& file);

    /// The 512 bytes as they are stored; the reserved bytes are zero.
    std::array<std::uint8_t, kSize> GetImage() const;

    CClassId GetClassId() const { return CClassId(std::span<const BYTE, 16>(m_ClassId)); }
    void SetClassId(const CClassId& classId);
    std::uint32_t GetVersion() const { return m_Version; }
    std::uint16_t GetMajorVersion() const { return static_cast<std::uint16_t>(m_Version >> 16); }
    std::uint16_t GetByteOrder() const { return m_ByteOrder; }
    std::uint16_t GetSectorShift() const { return m_SectorShift; }
    std::uint16_t GetMiniSectorShift() const { return m_MiniSectorShift; }
    std::uint32_t GetFatSectorCount() const { return m_FatSectorCount; }
    void SetFatSectorCount(std::uint32_t count);
    SectorId GetFirstDirSector() const { return m_FirstDirSector; }
    void SetFirstDirSector(SectorId sector);
    std::uint32_t GetTransactionSignature() const { return m_TransactionSignature; }
    std::uint32_t GetMiniStreamCutoff() const { return m_MiniStreamCutoff; }
    SectorId GetFirstMiniFatSector() const { return m_FirstMiniFatSector; }
    void SetFirstMiniFatSector(SectorId sector);
    std::uint32_t GetMiniFatSectorCount() const { return m_MiniFatSectorCount; }
    void SetMiniFatSectorCount(std::uint32_t count);
    SectorId GetFirstDifatSector() const { return m_FirstDifatSector; }
    void SetFirstDifatSector(SectorId sector);
    std::uint32_t GetDifatSectorCount() const { return m_DifatSectorCount; }
    void SetDifatSectorCount(std::uint32_t count);

    /// DIFAT slot i (the sector of the i-th FAT sector); kEndOfChain outside 0..108.
    SectorId GetFatSector(int i) const;
    /// Outside 0..108 nothing happens.
    void SetFatSector(int i, SectorId sector);

    BOOL IsChanged() const { return m_Changed ? TRUE : FALSE; }

private:
    void Parse(std::span<const std::uint8_t, kSize> image);
    template <class T>
    void Change(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        m_Changed = true;
    }

    std::array<std::uint8_t, 8> m_Signature{};
    std::array<BYTE, 16> m_ClassId{}; // in the stored byte order
    std::uint32_t m_Version = 0;      // minor in the low 16 bits, major in the high 16 bits
    std::uint16_t m_ByteOrder = 0;
    std::uint16_t m_SectorShift = 0;
    std::uint16_t m_MiniSectorShift = 0;
    std::uint32_t m_FatSectorCount = 0;
    SectorId m_FirstDirSector = 0;
    std::uint32_t m_TransactionSignature = 0;
    std::uint32_t m_MiniStreamCutoff = 0;
    SectorId m_FirstMiniFatSector = 0;
    std::uint32_t m_MiniFatSectorCount = 0;
    SectorId m_FirstDifatSector = 0;
    std::uint32_t m_DifatSectorCount = 0;
    std::array<SectorId, kDifatSlots> m_Difat{};
    bool m_Changed = false;
};
