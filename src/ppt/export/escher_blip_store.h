#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CFigure;
class CStream;

/// Picture kinds of the Office drawing format.
enum class EscherBlipKind : std::uint8_t {
    None = 1,
    Emf = 2,
    Wmf = 3,
    Jpeg = 5,
    Png = 6,
    Dib = 7,
};

/// One picture of the picture store: its 16-byte id, where its blip record lies in the
/// "Pictures" stream and how long that record is.
struct EscherBlip {
    /// A blip with the next id of the owning store's counter.
    EscherBlip(std::uint32_t number, std::uint32_t offset, EscherBlipKind kind);

    /// The FBSE record: delayed ones point into the "Pictures" stream, others are followed by
    /// their blip record (extra is its length).
    void WriteFbse(CStream& stream, BOOL delayed, std::uint32_t extra) const;
    std::uint32_t GetRecordSize() const { return m_DataSize + m_HeaderSize; }

    std::uint8_t m_Id[16] = {};
    std::uint32_t m_Offset = 0;
    std::uint32_t m_DataSize = 0;
    std::uint32_t m_HeaderSize = 0;
    std::uint32_t m_RefCount = 1;
    EscherBlipKind m_Kind = EscherBlipKind::None;
    BYTE m_Skip = 0;
};

/// The pictures of one export: every picture is written once as a blip record and then named
/// by its 1-based index; the store is written as a BStoreContainer of FBSE records. Blip ids
/// count from 1 for every store, so one document always exports to the same bytes.
class CEscherBlipStore {
public:
    explicit CEscherBlipStore(std::uint32_t tag) : m_Tag(tag) {}

    std::uint32_t GetTag() const { return m_Tag; }
    int GetCount() const { return static_cast<int>(m_Blips.size()); }
    const EscherBlip* GetBlip(int index) const;

    /// Appends the blip; answers the new count (its 1-based index).
    int Add(std::unique_ptr<EscherBlip> blip);
    /// The BStoreContainer's size with its header, 0 when it would be empty; with a blip stream
    /// the blip records it then holds are counted too.
    std::uint32_t GetSize(CStream* blipStream) const;
    /// The BStoreContainer: delayed FBSEs without a blip stream, else each FBSE followed by its
    /// record copied from the blip stream. Nothing for an empty store.
    void Write(CStream& stream, CStream* blipStream) const;
    /// Writes the figure's picture as a blip record at the pictures stream's position: JPEG for
    /// a raster picture, deflated EMF for a metafile. Answers the blip index, 0 (and nothing
    /// added) when the picture gave no bytes.
    int WriteBlip(CStream& pictures, CFigure* figure, const CLongRect* rect);
    /// A JPEG blip of bytes already encoded; 0 for none.
    int WriteJpegBlip(CStream& pictures, std::span<const BYTE> jpeg);
    /// An EMF blip of the metafile's bytes, deflated; w and h size the bounds. 0 for none.
    int WriteEmfBlip(CStream& pictures, std::span<const BYTE> emf, const CLongRect* rect);
    /// A 1-bit 8-pixel-wide DIB blip of the pattern rows (top row first).
    int AddPatternBlip(CStream& pictures, std::span<const BYTE> rows);
    /// The record size and kind of the blip at the 1-based index; FALSE when there is none.
    BOOL GetBlipInfo(int index, std::uint32_t* size, EscherBlipKind* kind) const;
    /// Moves every blip's stream offset by the delta.
    void ShiftOffsets(std::int32_t delta);

private:
    std::unique_ptr<EscherBlip> NewBlip(std::uint32_t offset, EscherBlipKind kind);

    std::uint32_t m_Tag;
    std::uint32_t m_NextNumber = 1;
    std::vector<std::unique_ptr<EscherBlip>> m_Blips;
};

/// Whether two triples of 32-bit values are equal.
BOOL EqualTriples(const std::uint32_t* a, const std::uint32_t* b);

/// The picture figure's bitmap as a JPEG of quality 90 in memory (24 bits, rows top down);
/// empty when the figure has no bitmap or the encoder fails.
std::vector<BYTE> WriteBitmapAsJpeg(CFigure* figure);
