/*
 * Converts the fixed 512-byte header between its stored little-endian form and the fields held in
 * memory. Parse and GetImage are mirror images that share one table of offsets, so a field added
 * to one has to be added to the other. Load only fills the fields; whether they are usable is a
 * separate question that Check answers. The setters raise a changed flag when a value differs, and
 * Store uses that flag to skip needless writes.
 */
#include "storage/compound/compound_header.h"

#include "storage/compound/little_endian.h"
#include "storage/compound/page_cache.h"
#include "storage/stream/stream.h"

#include <algorithm>

namespace {

// Field offsets of the stored header.
constexpr std::size_t kClassIdOffset = 8;
constexpr std::size_t kVersionOffset = 24;
constexpr std::size_t kByteOrderOffset = 28;
constexpr std::size_t kSectorShiftOffset = 30;
constexpr std::size_t kMiniSectorShiftOffset = 32;
// The two-byte field before this one ends at 34, so bytes 34 to 43 are the reserved ones: Parse
// skips them and GetImage leaves them zero.
constexpr std::size_t kFatSectorCountOffset = 44;
constexpr std::size_t kFirstDirSectorOffset = 48;
constexpr std::size_t kTransactionOffset = 52;
constexpr std::size_t kCutoffOffset = 56;
constexpr std::size_t kFirstMiniFatOffset = 60;
constexpr std::size_t kMiniFatCountOffset = 64;
constexpr std::size_t kFirstDifatOffset = 68;
constexpr std::size_t kDifatCountOffset = 72;
// The slots fill the rest of the header exactly: 76 + 109 * 4 = 512.
constexpr std::size_t kDifatOffset = 76;

// Major version 3 in the high half, minor version 0x3B in the low half.
constexpr std::uint32_t kVersion3 = 0x0003003B;
constexpr std::uint16_t kByteOrderMark = 0xFFFE;
// Shifts are powers of two: 1 << 9 is a 512-byte sector and 1 << 6 a 64-byte mini sector.
constexpr std::uint16_t kSectorShift = 9;
constexpr std::uint16_t kMiniSectorShift = 6;

} // namespace

void CCompoundHeader::Init()
{
    m_Signature = kSignature;
    m_ClassId.fill(0);
    m_Version = kVersion3;
    m_ByteOrder = kByteOrderMark;
    m_SectorShift = kSectorShift;
    m_MiniSectorShift = kMiniSectorShift;
    m_FatSectorCount = 0;
    m_FirstDirSector = kEndOfChain;
    m_TransactionSignature = 0;
    m_MiniStreamCutoff = kMiniStreamCutoff;
    m_FirstMiniFatSector = kEndOfChain;
    m_MiniFatSectorCount = 0;
    m_FirstDifatSector = kEndOfChain;
    m_DifatSectorCount = 0;
    m_Difat.fill(kFreeSector);
    // Set directly, not through Change, so a new header is written by the next Store even if its
    // values equal the old ones.
    m_Changed = true;
}

BOOL CCompoundHeader::Load(CStream& stream)
{
    // Bytes the stream does not deliver keep the values held so far.
    std::array<std::uint8_t, kSize> image = GetImage();
    // A stream of 100 bytes replaces only bytes 0 to 99 of the image. The fields are parsed even
    // when the stream then shows an error, so after FALSE they may be partly new. The changed flag
    // is left as it was.
    stream.Seek(0);
    stream.Read(image.data(), kSize);
    Parse(image);
    return stream.GetError() == kStreamNoError ? TRUE : FALSE;
}

void CCompoundHeader::Parse(std::span<const std::uint8_t, kSize> image)
{
    const std::uint8_t* bytes = image.data();
    std::copy_n(bytes, m_Signature.size(), m_Signature.begin());
    std::copy_n(bytes + kClassIdOffset, m_ClassId.size(), m_ClassId.begin());
    m_Version = GetLe32(bytes + kVersionOffset);
    m_ByteOrder = GetLe16(bytes + kByteOrderOffset);
    m_SectorShift = GetLe16(bytes + kSectorShiftOffset);
    m_MiniSectorShift = GetLe16(bytes + kMiniSectorShiftOffset);
    m_FatSectorCount = GetLe32(bytes + kFatSectorCountOffset);
    m_FirstDirSector = GetLeInt32(bytes + kFirstDirSectorOffset);
    m_TransactionSignature = GetLe32(bytes + kTransactionOffset);
    m_MiniStreamCutoff = GetLe32(bytes + kCutoffOffset);
    m_FirstMiniFatSector = GetLeInt32(bytes + kFirstMiniFatOffset);
    m_MiniFatSectorCount = GetLe32(bytes + kMiniFatCountOffset);
    m_FirstDifatSector = GetLeInt32(bytes + kFirstDifatOffset);
    m_DifatSectorCount = GetLe32(bytes + kDifatCountOffset);
    // Slot 108 is read from offset 76 + 432 = 508, the last four bytes of the image.
    for (int i = 0; i < kDifatSlots; ++i)
        m_Difat[static_cast<std::size_t>(i)] = GetLeInt32(bytes + kDifatOffset + 4 * i);
}

BOOL CCompoundHeader::Check() const
{
    // Only the major half of the version counts; the minor half may hold any value.
    if (m_Signature != kSignature || GetMajorVersion() != 3)
        return FALSE;
    // The shifts are used to size every sector and table: refuse what the engine cannot hold
    // rather than shift by a value from the file.
    if (m_SectorShift < kMinSectorShift || m_SectorShift > kMaxSectorShift)
        return FALSE;
    // Equal shifts pass, so a mini sector may be as large as a sector; 10 against a sector shift
    // of 9 is refused.
    if (m_MiniSectorShift > m_SectorShift)
        return FALSE;
    // Streams below the cutoff live in mini sectors; the engine's own cutoff is 4096, and a
    // file that puts it elsewhere would be read with the wrong kind of chain.
    return m_MiniStreamCutoff == kMiniStreamCutoff ? TRUE : FALSE;
}

BOOL CCompoundHeader::Store(CPageCache& file)
{
    // An unchanged header answers TRUE without looking at the stream or at the file's error.
    if (!m_Changed)
        return TRUE;
    CStream* stream = file.GetStream();
    if (stream == nullptr) {
        file.SetError(kStreamWriteError);
        return FALSE;
    }
    const std::array<std::uint8_t, kSize> image = GetImage();
    stream->Seek(0);
    if (stream->Write(image.data(), kSize) < kSize)
        file.SetError(kStreamWriteError);
    // This tests the file's recorded error, not just the result of this write. On failure the
    // changed flag stays set, so a later Store writes the header again.
    if (file.GetError() != kStreamNoError)
        return FALSE;
    m_Changed = false;
    return TRUE;
}

std::array<std::uint8_t, CCompoundHeader::kSize> CCompoundHeader::GetImage() const
{
    // Zero filling matters for the reserved bytes, which no line below sets: whatever a loaded
    // file held there is not carried over when the header is stored.
    std::array<std::uint8_t, kSize> image{};
    std::uint8_t* bytes = image.data();
    std::copy(m_Signature.begin(), m_Signature.end(), bytes);
    std::copy(m_ClassId.begin(), m_ClassId.end(), bytes + kClassIdOffset);
    SetLe32(bytes + kVersionOffset, m_Version);
    SetLe16(bytes + kByteOrderOffset, m_ByteOrder);
    SetLe16(bytes + kSectorShiftOffset, m_SectorShift);
    SetLe16(bytes + kMiniSectorShiftOffset, m_MiniSectorShift);
    SetLe32(bytes + kFatSectorCountOffset, m_FatSectorCount);
    SetLeInt32(bytes + kFirstDirSectorOffset, m_FirstDirSector);
    SetLe32(bytes + kTransactionOffset, m_TransactionSignature);
    SetLe32(bytes + kCutoffOffset, m_MiniStreamCutoff);
    SetLeInt32(bytes + kFirstMiniFatOffset, m_FirstMiniFatSector);
    SetLe32(bytes + kMiniFatCountOffset, m_MiniFatSectorCount);
    SetLeInt32(bytes + kFirstDifatOffset, m_FirstDifatSector);
    SetLe32(bytes + kDifatCountOffset, m_DifatSectorCount);
    for (int i = 0; i < kDifatSlots; ++i)
        SetLeInt32(bytes + kDifatOffset + 4 * i, m_Difat[static_cast<std::size_t>(i)]);
    return image;
}

void CCompoundHeader::SetClassId(const CClassId& classId)
{
    // Compared in stored byte order, the form m_ClassId keeps, so setting the same id again does
    // not cause a write.
    const std::array<BYTE, 16> bytes = classId.GetBytes();
    if (bytes == m_ClassId)
        return;
    m_ClassId = bytes;
    m_Changed = true;
}

void CCompoundHeader::SetFatSectorCount(std::uint32_t count)
{
    Change(m_FatSectorCount, count);
}

void CCompoundHeader::SetFirstDirSector(SectorId sector)
{
    Change(m_FirstDirSector, sector);
}

void CCompoundHeader::SetFirstMiniFatSector(SectorId sector)
{
    Change(m_FirstMiniFatSector, sector);
}

void CCompoundHeader::SetMiniFatSectorCount(std::uint32_t count)
{
    Change(m_MiniFatSectorCount, count);
}

void CCompoundHeader::SetFirstDifatSector(SectorId sector)
{
    Change(m_FirstDifatSector, sector);
}

void CCompoundHeader::SetDifatSectorCount(std::uint32_t count)
{
    Change(m_DifatSectorCount, count);
}

SectorId CCompoundHeader::GetFatSector(int i) const
{
    // The header lists only the first 109 FAT sectors. With 128 entries in a 512-byte FAT sector
    // they cover 13952 sectors; a larger file continues the list in DIFAT sectors.
    if (i < 0 || i >= kDifatSlots)
        return kEndOfChain;
    return m_Difat[static_cast<std::size_t>(i)];
}

void CCompoundHeader::SetFatSector(int i, SectorId sector)
{
    if (i < 0 || i >= kDifatSlots)
        return;
    Change(m_Difat[static_cast<std::size_t>(i)], sector);
}
