/*
 * Writes Escher drawing records into a stream: a container is opened with length 0, filled, and
 * given its real length when it closes, with a stack holding those still open. Fields whose values
 * come later are found again through marked positions, which InsertSpace shifts together with
 * record lengths and the stack when bytes go in before data already written. The base writer needs
 * the drawing group container opened first, then the drawings, then Finish for totals and
 * pictures. CPptEscherWriter instead collects the cluster entries in a memory stream and writes
 * the drawing group separately, after the drawings.
 */
#include "ppt/export/escher_writer.h"

#include "ppt/export/escher_properties.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/rgb_color.h"
#include "storage/stream/stream.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Upper limit of the bytes InsertSpace holds in its buffer per step when it has to move data by
// reading and writing.
constexpr std::uint32_t kMoveChunk = 0x40000;

/// Puts the low size bytes of the value at out, least significant first.
void PutEscherBytes(BYTE* out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}
// Must stay a power of two and agree with the shifts by 10 in both CloseContainer methods:
// StartDrawing uses it as a mask to round ids.
constexpr std::uint32_t kIdsPerCluster = 1024;

/// Writes four values of `size` bytes each (2 or 4), in one write unless the stream swaps
/// bytes, where each goes through the stream's own writer.
void WriteFour(CStream& stream, const std::array<LONG, 4>& values, int size)
{
    if (stream.IsByteSwapped()) {
        for (const LONG value : values) {
            if (size == 2)
                stream.WriteShort(static_cast<std::int16_t>(value));
            else
                stream.WriteLong(value);
        }
        return;
    }
    BYTE bytes[16];
    for (std::size_t i = 0; i < values.size(); ++i)
        PutEscherBytes(bytes + i * static_cast<std::size_t>(size),
                       static_cast<std::uint32_t>(values[i]), size);
    stream.Write(bytes, static_cast<std::uint32_t>(4 * size));
}

/// Writes an anchor atom of the given type, header and four values of `size` bytes each, in
/// one write (the stream must not swap bytes).
void WriteAnchorAtom(CStream& stream, std::uint32_t type, const std::array<LONG, 4>& values,
                     int size)
{
    // Room for the 8 header bytes and four values of at most 4 bytes; the first two bytes are zero
    // because version and instance are both 0.
    BYTE bytes[24];
    PutEscherBytes(bytes, 0, 2);
    PutEscherBytes(bytes + 2, type, 2);
    PutEscherBytes(bytes + 4, static_cast<std::uint32_t>(4 * size), 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        PutEscherBytes(bytes + 8 + i * static_cast<std::size_t>(size),
                       static_cast<std::uint32_t>(values[i]), size);
    stream.Write(bytes, static_cast<std::uint32_t>(8 + 4 * size));
}

/// The stream's size; the position stays.
std::uint32_t StreamSize(CStream& stream)
{
    const std::uint32_t here = stream.Tell();
    const std::uint32_t size = stream.Seek(kStreamEnd);
    stream.Seek(here);
    return size;
}

/// The last cluster entry's count: the ids modulo 1024, or 1024 when that is 0.
std::uint32_t LastClusterCount(std::uint32_t ids)
{
    // For example 1024 ids give 1024, 1025 give 1 and 2500 give 452. Zero ids would also give
    // 1024, so callers ask only when ids were used.
    return ids % kIdsPerCluster == 0 ? kIdsPerCluster : ids % kIdsPerCluster;
}

} // namespace

void CEscherOffsetTable::Add(std::uint32_t key, std::uint32_t value)
{
    // Appends without looking for the key, and Lookup answers with the first match, so a key that
    // may already be present has to go through Set.
    m_Marks.emplace_back(key, value);
}

void CEscherOffsetTable::Set(std::uint32_t key, std::uint32_t value)
{
    for (auto& mark : m_Marks)
        if (mark.first == key) {
            mark.second = value;
            return;
        }
    Add(key, value);
}

std::uint32_t CEscherOffsetTable::Lookup(std::uint32_t key) const
{
    for (const auto& mark : m_Marks)
        if (mark.first == key)
            return mark.second;
    // 0 is also a possible stored position; a caller that must tell the two apart asks Contains.
    return 0;
}

BOOL CEscherOffsetTable::Contains(std::uint32_t key) const
{
    return std::any_of(m_Marks.begin(), m_Marks.end(),
                       [key](const auto& mark) { return mark.first == key; })
               ? TRUE
               : FALSE;
}

void CEscherOffsetTable::Remove(std::uint32_t key)
{
    std::erase_if(m_Marks, [key](const auto& mark) { return mark.first == key; });
}

std::uint32_t CEscherOffsetTable::Replace(std::uint32_t key, std::uint32_t value)
{
    const std::uint32_t old = Lookup(key);
    Set(key, value);
    return old;
}

void CEscherOffsetTable::MoveMarksFrom(std::uint32_t position, std::uint32_t amount)
{
    // A mark exactly at the position moves too, as the data it points to ends up behind the gap.
    for (auto& mark : m_Marks)
        if (mark.second >= position)
            mark.second += amount;
}

CEscherWriterExtras::~CEscherWriterExtras()
{
    // The rules go out at the stream's current position when the extras are destroyed, so the
    // stream must still exist and stand where the records belong.
    if (m_Rules)
        m_Rules->Write(m_Writer.GetStream());
}

CConnectorRuleList& CEscherWriterExtras::GetRuleList()
{
    if (!m_Rules)
        m_Rules = std::make_unique<CConnectorRuleList>();
    return *m_Rules;
}

// The start position is where InsertSpace begins its walk over the records, so it must be a record
// boundary. m_Memory stays null for other kinds of stream, which turns the in-place shortcuts off.
CEscherWriter::CEscherWriter(CStream& stream, int drawingCount)
    : m_Stream(stream), m_Memory(dynamic_cast<CMemoryStream*>(&stream)),
      m_Extras(std::make_unique<CEscherWriterExtras>(*this)), m_StartPosition(stream.Tell()),
      m_DrawingCount(drawingCount),
      m_ClusterCount(static_cast<std::uint32_t>(std::max(drawingCount, 0)))
{
}

CEscherWriter::~CEscherWriter()
{
    // Reset by hand because the extras' destructor calls back into this writer for its stream,
    // which needs the writer's members still alive.
    m_Extras.reset();
}

void CEscherWriter::SetGroupMark(std::vector<std::uint32_t>& marks, int depth, std::uint32_t at)
{
    if (depth < 0)
        return;
    const auto index = static_cast<std::size_t>(depth);
    if (index >= marks.size()) {
        // Clearing a depth that was never marked needs no room; GroupMark answers kNoMark beyond
        // the end anyway.
        if (at == kNoMark)
            return;
        marks.resize(index + 1, kNoMark);
    }
    marks[index] = at;
}

std::uint32_t CEscherWriter::GroupMark(const std::vector<std::uint32_t>& marks, int depth)
{
    if (depth < 0 || static_cast<std::size_t>(depth) >= marks.size())
        return kNoMark;
    return marks[static_cast<std::size_t>(depth)];
}

void CEscherWriter::WriteAtomHeader(std::uint32_t length, std::uint16_t type, std::uint16_t version,
                                    std::uint16_t instance)
{
    // The instance takes the upper 12 bits and the version the lower 4: instance 6 with version 3
    // gives 0x0063.
    const auto word = static_cast<std::uint16_t>(instance << 4 | (version & 0xF));
    if (m_Stream.IsByteSwapped()) {
        m_Stream.WriteUInt16(word);
        m_Stream.WriteUInt16(type);
        m_Stream.WriteUInt32(length);
        return;
    }
    // One write of the eight bytes: every record starts with one.
    BYTE bytes[8];
    PutEscherBytes(bytes, word, 2);
    PutEscherBytes(bytes + 2, type, 2);
    PutEscherBytes(bytes + 4, length, 4);
    m_Stream.Write(bytes, sizeof bytes);
}

BOOL CEscherWriter::PatchInPlace(std::uint32_t at, const BYTE* bytes, std::uint32_t count)
{
    // The bytes come in already laid out least significant first, so a byte-swapped stream must
    // refuse them and leave the caller to its seek-and-write path.
    return m_Memory != nullptr && !m_Stream.IsByteSwapped() && m_Memory->PatchAt(at, bytes, count)
               ? TRUE
               : FALSE;
}

void CEscherWriter::PatchUInt32(std::uint32_t at, std::uint32_t value)
{
    BYTE bytes[4];
    PutEscherBytes(bytes, value, 4);
    if (PatchInPlace(at, bytes, sizeof bytes))
        return;
    const std::uint32_t here = m_Stream.Tell();
    m_Stream.Seek(at);
    m_Stream.WriteUInt32(value);
    m_Stream.Seek(here);
}

void CEscherWriter::PushContainer(std::uint16_t type)
{
    // Has to follow the header directly: the last four bytes written are then the length field
    // that CloseContainer patches.
    m_Stack.push_back(OpenEntry{m_Stream.Tell() - 4, type});
}

void CEscherWriter::StartDrawing()
{
    m_InDrawing = TRUE;
    ++m_DrawingsWritten;
    m_ShapeCount = 0;
    m_IdsUsed = 0;
    // Each drawing begins at a fresh multiple of 1024, so no two drawings share a cluster: a last
    // id of 0 gives 1024, and 1030 gives 2048.
    m_NextShapeId = (m_LastShapeId & ~(kIdsPerCluster - 1)) + kIdsPerCluster;
    WriteAtomHeader(8, 0xF008, 0, static_cast<std::uint16_t>(m_DrawingsWritten));
    // Marks the two zero words that follow; CompleteDrawing overwrites them with the shape count
    // and last id once these are known.
    Set(kMarkDrawing + m_DrawingsWritten, m_Stream.Tell());
    m_Stream.WriteUInt32(0);
    m_Stream.WriteUInt32(0);
}

void CEscherWriter::CompleteDrawing()
{
    m_InDrawing = FALSE;
    const std::uint32_t key = kMarkDrawing + m_DrawingsWritten;
    if (!Contains(key))
        return;
    // Leaves the stream just behind the patched words, so the calling CloseContainer has to seek
    // back to the end.
    m_Stream.Seek(Lookup(key));
    m_TotalShapes += m_ShapeCount;
    m_Stream.WriteUInt32(m_ShapeCount);
    m_Stream.WriteUInt32(m_LastShapeId);
}

void CEscherWriter::OpenContainer(std::uint16_t type, std::uint16_t instance)
{
    WriteAtomHeader(0, type, 0xF, instance);
    PushContainer(type);
    if (type == kDggContainer) {
        m_InDrawingGroup = TRUE;
        // One cluster entry is reserved per drawing; a drawing with more than 1024 ids gets its
        // further entries through InsertSpace when it closes.
        m_ClusterCount = static_cast<std::uint32_t>(std::max(m_DrawingCount, 0));
        m_DrawingsWritten = 0;
        m_NextShapeId = 0;
        m_TotalShapes = 0;
        m_LastShapeId = 0;
        // The body is four fixed words plus 8 bytes per cluster, so three drawings give 40. Finish
        // fills the words, and closing each drawing fills its entries.
        WriteAtomHeader(8 * m_ClusterCount + 16, 0xF006, 0, 0);
        Set(kMarkDrawingGroup, m_Stream.Tell());
        for (int i = 0; i < 4; ++i)
            m_Stream.WriteUInt32(0);
        Set(kMarkNextCluster, m_Stream.Tell());
        for (std::uint32_t i = 0; i < 2 * m_ClusterCount; ++i)
            m_Stream.WriteUInt32(0);
        Set(kMarkBlipStore, m_Stream.Tell());
    } else if (type == kDgContainer) {
        // A drawing is counted only after a drawing group was opened, since its totals and cluster
        // entries need the places reserved there.
        if (m_InDrawingGroup && !m_InDrawing)
            StartDrawing();
    } else if (type == kSpgrContainer) {
        if (m_InDrawing)
            m_InGroup = TRUE;
    }
}

void CEscherWriter::CloseContainer()
{
    if (m_Stack.empty())
        return;
    std::uint32_t end = m_Stream.Tell();
    const OpenEntry entry = m_Stack.back();
    // With the length field at 104 and the end at 140 the body starts at 108, and 140 - 104 - 4
    // gives its 32 bytes.
    PatchUInt32(entry.lengthPosition, end - entry.lengthPosition - 4);
    if (entry.type == kDgContainer && m_InDrawing) {
        CompleteDrawing();
        if (Contains(kMarkNextCluster)) {
            m_Stream.Seek(Lookup(kMarkNextCluster));
            if (m_ShapeCount == 0) {
                // A drawing without shapes keeps its reserved entry as zeros and only moves the
                // mark on, so the next drawing finds its own entry.
                m_Stream.Seek(m_Stream.Tell() + 8);
            } else if (m_IdsUsed > 0) {
                // Counts the clusters beyond the reserved one: 1024 ids give 0, 1025 give 1 and
                // 2500 give 2, the last case writing counts of 1024, 1024 and 452.
                const std::uint32_t more = (m_IdsUsed - 1) >> 10;
                if (more != 0) {
                    // The drawing normally lies behind the table, so its end shifts with the
                    // inserted entries; the old value would send the final seek into the drawing's
                    // own data.
                    if (end > m_Stream.Tell())
                        end += 8 * more;
                    m_ClusterCount += more;
                    InsertSpace(8 * more, FALSE);
                }
                for (std::uint32_t i = 0; i <= more; ++i) {
                    m_Stream.WriteUInt32(m_DrawingsWritten);
                    m_Stream.WriteUInt32(i < more ? kIdsPerCluster : LastClusterCount(m_IdsUsed));
                }
            }
            // InsertSpace has shifted this mark along with the data, so it is set anew from the
            // stream, which stands behind the last entry written.
            Set(kMarkNextCluster, m_Stream.Tell());
        }
    } else if (entry.type == kSpgrContainer && m_InGroup) {
        m_InGroup = FALSE;
    }
    m_Stack.pop_back();
    if (m_Stream.Tell() != end)
        m_Stream.Seek(end);
}

// Opens a gap of size bytes at the current position and returns there. The gap is not cleared, so
// the caller must overwrite all of it. With inclusive, a record ending exactly at the gap keeps
// its length and only those reaching past it grow; this keeps the blip store out of the 0xF006
// record before it. Without inclusive, a record ending at the gap grows as well.
void CEscherWriter::InsertSpace(std::uint32_t size, BOOL inclusive)
{
    const std::uint32_t p = m_Stream.Tell();
    const std::uint32_t streamSize = StreamSize(m_Stream);
    MoveMarksFrom(p, size);
    for (auto* marks : {&m_GroupRectMarks, &m_GroupAnchorMarks})
        for (std::uint32_t& at : *marks)
            if (at != kNoMark && at >= p)
                at += size;
    // Every written record that reaches the gap takes its size.
    const std::uint64_t reach = inclusive ? std::uint64_t{p} + 1 : p;
    // Positions are 64 bits wide here so that adding a large length cannot wrap round and send the
    // walk backwards.
    std::uint64_t position = m_StartPosition;
    while (position < p && position + 8 <= streamSize) {
        m_Stream.Seek(static_cast<std::uint32_t>(position));
        std::uint32_t word = 0;
        std::uint32_t length = 0;
        m_Stream.ReadUInt32(word);
        m_Stream.ReadUInt32(length);
        const std::uint64_t body = position + 8;
        if (body + length >= reach) {
            m_Stream.Seek(static_cast<std::uint32_t>(body - 4));
            m_Stream.WriteUInt32(length + size);
            // A container that grew is entered, as a child may reach the gap too; an atom is
            // stepped over. A container still open has length 0, so the walk goes from its header
            // straight to its children.
            position = (word & 0xF) == 0xF ? body : body + length;
        } else {
            position = body + length;
        }
    }
    // Open containers behind the gap have moved, and CloseContainer would otherwise patch their
    // lengths at the old places.
    for (OpenEntry& entry : m_Stack)
        if (entry.lengthPosition > p)
            entry.lengthPosition += size;
    // Move the bytes after the gap: in a memory stream at once, once the data reaches as far
    // as they go (the gap keeps what it held, as below); elsewhere from the end backwards.
    if (streamSize > p && m_Memory != nullptr && !m_Stream.IsByteSwapped() &&
        std::uint64_t{streamSize} + size <= 0xFFFFFFFFu) {
        m_Stream.Seek(streamSize + size);
        // Fetched after the seek, which may have made the stream grow, so that the pointer belongs
        // to the present buffer.
        const BYTE* block = static_cast<const BYTE*>(m_Memory->GetData());
        if (m_Stream.Tell() == streamSize + size && block != nullptr &&
            m_Memory->PatchAt(p + size, block + p, streamSize - p)) {
            m_Stream.Seek(p);
            return;
        }
    }
    std::vector<BYTE> chunk;
    for (std::uint32_t remaining = streamSize > p ? streamSize - p : 0; remaining > 0;) {
        const std::uint32_t piece = std::min(remaining, kMoveChunk);
        // Taking the last piece first keeps unread bytes from being overwritten. With 0x50000
        // bytes to move, the first step takes the 0x40000 from p + 0x10000 and the second the
        // 0x10000 from p.
        const std::uint32_t from = p + remaining - piece;
        // Cleared for each piece, so that bytes a short read does not deliver are written as zeros
        // and not as leftovers of the piece before.
        chunk.assign(piece, 0);
        m_Stream.Seek(from);
        m_Stream.Read(chunk.data(), piece);
        m_Stream.Seek(from + size);
        m_Stream.Write(chunk.data(), piece);
        remaining -= piece;
    }
    m_Stream.Seek(p);
}

void CEscherWriter::BeginRecord()
{
    // There is one start position, not a stack, so these records cannot nest: EndRecord must come
    // before the next BeginRecord.
    m_RecordStart = m_Stream.Tell();
    m_Stream.WriteUInt32(0);
    m_Stream.WriteUInt32(0);
}

void CEscherWriter::EndRecord(std::uint16_t type, std::uint16_t version, std::uint16_t instance)
{
    const std::uint32_t end = m_Stream.Tell();
    m_Stream.Seek(m_RecordStart);
    WriteAtomHeader(end - m_RecordStart - 8, type, version, instance);
    m_Stream.Seek(end);
}

BOOL CEscherWriter::SeekToMark(std::uint32_t key)
{
    const std::uint32_t value = Lookup(key);
    // Only a result of 0 is ambiguous, so the second search is made just for that case.
    if (value == 0 && !Contains(key))
        return FALSE;
    m_Stream.Seek(value);
    return TRUE;
}

BOOL CEscherWriter::PatchPptMark(std::uint32_t key, std::uint32_t value)
{
    if (!Contains(key | kPptMark))
        return FALSE;
    // The mark holds the position of a 32-bit field, and the stream's own position is unchanged
    // afterwards.
    PatchUInt32(Lookup(key | kPptMark), value);
    return TRUE;
}

std::uint32_t CEscherWriter::NewShapeId()
{
    const std::uint32_t id = m_NextShapeId;
    // The last id is what CompleteDrawing writes and what StartDrawing rounds up from; the number
    // of ids used decides how many cluster entries the drawing gets.
    m_LastShapeId = id;
    ++m_NextShapeId;
    ++m_IdsUsed;
    return id;
}

void CEscherWriter::WriteShapeAtom(std::uint16_t shapeType, std::uint32_t flags, std::uint32_t id)
{
    // 0 asks for a new id. An id given by the caller leaves the id counters alone and so does not
    // count towards the clusters.
    if (id == 0)
        id = NewShapeId();
    // Depth 1 is inside the outermost group only, whose members are not marked as children; from
    // depth 2 on they are, except when the flags are exactly 1.
    if (flags != 1 && m_GroupDepth > 1)
        flags |= 0x2;
    if (m_InGroup)
        ++m_ShapeCount;
    if (m_Stream.IsByteSwapped()) {
        WriteAtomHeader(8, 0xF00A, 2, shapeType);
        m_Stream.WriteUInt32(id);
        m_Stream.WriteUInt32(flags);
        return;
    }
    // Header, id and flags in one write: every shape has one.
    BYTE bytes[16];
    // Same bytes as the header call above: the type sits in the upper 12 bits over version 2, so
    // type 1 gives 0x0012.
    PutEscherBytes(bytes, static_cast<std::uint32_t>(shapeType) << 4 | 2, 2);
    PutEscherBytes(bytes + 2, 0xF00A, 2);
    PutEscherBytes(bytes + 4, 8, 4);
    PutEscherBytes(bytes + 8, id, 4);
    PutEscherBytes(bytes + 12, flags, 4);
    m_Stream.Write(bytes, sizeof bytes);
}

void CEscherWriter::WriteLongs(const CLongRect& rect)
{
    WriteFour(m_Stream, {rect.left, rect.top, rect.right, rect.bottom}, 4);
}

void CEscherWriter::WriteShorts(const CLongRect& rect)
{
    // The order is top, left, right, bottom, unlike WriteLongs. Each value keeps only its low 16
    // bits, so 40000 would read back as -25536.
    WriteFour(m_Stream, {rect.top, rect.left, rect.right, rect.bottom}, 2);
}

void CEscherWriter::WriteClientAnchor(const CLongRect& rect)
{
    if (m_Stream.IsByteSwapped()) {
        WriteAtomHeader(8, 0xF010, 0, 0);
        WriteShorts(rect);
        return;
    }
    // Every shape at page level has one.
    WriteAnchorAtom(m_Stream, 0xF010, {rect.top, rect.left, rect.right, rect.bottom}, 2);
}

void CEscherWriter::WriteChildAnchor(const CLongRect& rect)
{
    if (m_Stream.IsByteSwapped()) {
        WriteAtomHeader(16, 0xF00F, 0, 0);
        WriteLongs(rect);
        return;
    }
    // Every shape in a group has one.
    WriteAnchorAtom(m_Stream, 0xF00F, {rect.left, rect.top, rect.right, rect.bottom}, 4);
}

// Opens the group and its own shape but closes only the shape; the group container stays open for
// its members until EndGroup. Without a rect a default one is used, and without an anchor the
// group's rect.
void CEscherWriter::AddGroupShape(const CLongRect* rect, LONG rotation, CStream* clientData,
                                  const CLongRect* anchor, BOOL flipX, BOOL flipY)
{
    const CLongRect groupRect = rect != nullptr ? *rect : CLongRect();
    const CLongRect anchorRect = anchor != nullptr ? *anchor : groupRect;
    OpenContainer(kSpgrContainer, 0);
    OpenContainer(kSpContainer, 0);
    WriteAtomHeader(16, 0xF009, 1, 0);
    // Stored under the depth before it is raised, so SetGroupRect and SetGroupAnchor, which take
    // the raised depth, look one lower.
    SetGroupMark(m_GroupRectMarks, m_GroupDepth, m_Stream.Tell());
    WriteLongs(groupRect);
    if (m_GroupDepth == 0) {
        WriteShapeAtom(0, 5, 0);
    } else {
        // Horizontal flipping adds 0x40 and vertical flipping 0x80 to the same base flags.
        std::uint32_t flags = flipX ? 0x241 : 0x201;
        if (flipY)
            flags |= 0x80;
        WriteShapeAtom(0, flags, 0);
        if (rotation != 0) {
            CEscherPropertyList properties;
            properties.AddRotation(rotation);
            properties.Write(m_Stream, 3);
        }
        // Only the 16-bit anchor is marked, so a later SetGroupAnchor finds nothing to change for
        // a group written with a child anchor.
        if (m_GroupDepth > 1 && m_ChildAnchorsInGroups) {
            WriteChildAnchor(anchorRect);
        } else {
            WriteAtomHeader(8, 0xF010, 0, 0);
            SetGroupMark(m_GroupAnchorMarks, m_GroupDepth, m_Stream.Tell());
            WriteShorts(anchorRect);
        }
    }
    if (clientData != nullptr) {
        const std::uint32_t size = StreamSize(*clientData);
        if (size != 0) {
            m_Stream.WriteUInt32(0xF011000F);
            m_Stream.WriteUInt32(size);
            // The length just written covers the whole stream, so copying must start at its
            // beginning wherever the caller left it.
            clientData->Seek(0);
            clientData->CopyTo(m_Stream);
        }
    }
    CloseContainer();
    ++m_GroupDepth;
}

void CEscherWriter::EndGroup()
{
    if (m_GroupDepth > 0) {
        --m_GroupDepth;
        // The depth is lowered first so that it names the entries AddGroupShape or BeginGroup set;
        // clearing them stops later calls from patching a closed group.
        SetGroupMark(m_GroupRectMarks, m_GroupDepth, kNoMark);
        SetGroupMark(m_GroupAnchorMarks, m_GroupDepth, kNoMark);
    }
    CloseContainer();
}

void CEscherWriter::SetGroupRect(int depth, const CLongRect& rect)
{
    const std::uint32_t at = GroupMark(m_GroupRectMarks, depth - 1);
    if (depth == 0 || at == kNoMark)
        return;
    BYTE bytes[16];
    const LONG values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    for (int i = 0; i < 4; ++i)
        PutEscherBytes(bytes + 4 * i, static_cast<std::uint32_t>(values[i]), 4);
    if (PatchInPlace(at, bytes, sizeof bytes))
        return;
    const std::uint32_t here = m_Stream.Tell();
    m_Stream.Seek(at);
    WriteLongs(rect);
    m_Stream.Seek(here);
}

void CEscherWriter::SetGroupAnchor(int depth, const CLongRect& rect)
{
    const std::uint32_t at = GroupMark(m_GroupAnchorMarks, depth - 1);
    if (depth == 0 || at == kNoMark)
        return;
    // The fields must follow the order of WriteShorts, which wrote them first.
    const std::uint32_t here = m_Stream.Tell();
    m_Stream.Seek(at);
    m_Stream.WriteShort(static_cast<std::int16_t>(rect.top));
    m_Stream.WriteShort(static_cast<std::int16_t>(rect.left));
    m_Stream.WriteShort(static_cast<std::int16_t>(rect.right));
    m_Stream.WriteShort(static_cast<std::int16_t>(rect.bottom));
    m_Stream.Seek(here);
}

void CEscherWriter::Finish(CStream* blipStream)
{
    if (!m_InDrawingGroup)
        return;
    // Set before the pictures go in, so that InsertSpace moves the mark along and the last seek
    // lands on the true end.
    Set(kMarkEnd, m_Stream.Tell());
    if (Contains(kMarkDrawingGroup)) {
        m_Stream.Seek(Lookup(kMarkDrawingGroup));
        m_Stream.WriteUInt32(m_NextShapeId);
        m_Stream.WriteUInt32(m_ClusterCount + 1);
        m_Stream.WriteUInt32(m_TotalShapes);
        m_Stream.WriteUInt32(static_cast<std::uint32_t>(m_DrawingCount));
    }
    if (m_BlipStore.GetCount() > 0 && Contains(kMarkBlipStore)) {
        const std::uint32_t size = m_BlipStore.GetSize(blipStream);
        if (size != 0) {
            // The pictures belong right behind the cluster table, before data already written.
            // GetSize and Write get the same blip stream because the gap must match what is
            // written.
            m_Stream.Seek(Lookup(kMarkBlipStore));
            InsertSpace(size, TRUE);
            m_BlipStore.Write(m_Stream, blipStream);
        }
    }
    m_Stream.Seek(Lookup(kMarkEnd));
}

DWORD CEscherWriter::ToEscherColor(DWORD color, BOOL swap)
{
    if (!swap)
        return color & 0xFFFFFF;
    // Exchanges the lowest and third bytes and drops the top one: 0x00112233 becomes 0x00332211.
    return (color & 0xFF) << 16 | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

DWORD CEscherWriter::FromRgbColor(const CRgbColor& color, BOOL keep)
{
    // Red starts in the lowest byte. Red 0x11, green 0x22 and blue 0x33 give 0x332211 with keep
    // and 0x112233 without.
    const DWORD value =
        DWORD{color.GetRed()} | DWORD{color.GetGreen()} << 8 | DWORD{color.GetBlue()} << 16;
    return ToEscherColor(value, keep ? FALSE : TRUE);
}

// Searches from the current position, which must be a record boundary, entering containers and
// skipping atom bodies. A hit leaves the stream at the record's header, a miss where it started.
BOOL CEscherWriter::FindRecordType(std::uint16_t type)
{
    const std::uint32_t start = m_Stream.Tell();
    const std::uint32_t size = StreamSize(m_Stream);
    std::uint64_t position = start;
    while (position + 8 <= size) {
        m_Stream.Seek(static_cast<std::uint32_t>(position));
        std::uint32_t word = 0;
        std::uint32_t length = 0;
        m_Stream.ReadUInt32(word);
        m_Stream.ReadUInt32(length);
        if ((word >> 16) == type) {
            m_Stream.Seek(static_cast<std::uint32_t>(position));
            return TRUE;
        }
        position += 8;
        if ((word & 0xF) != 0xF)
            position += length;
    }
    m_Stream.Seek(start);
    return FALSE;
}

// Shifts the rect so that turning it about its centre gives the same picture as turning it about
// its old top left corner, then adds the rotation property. The record's angle is replaced by its
// fixed point form, so a record must pass through here only once.
void CEscherWriter::GetRotatedRect(EscherShapeRecord& record, CEscherPropertyList& properties)
{
    // Counter-clockwise hundredths of a degree become clockwise ones, negative angles too.
    const LONG r = 36000 - ((record.rotation % 36000) + 36000) % 36000;
    // The factor is pi / 18000, from hundredths of a degree to radians. An angle of 9000 has
    // become 27000 here, -9000 has become 9000, and 0 a full turn of 36000.
    const double theta = r * 0.0001745329251994;
    const double hw = record.rect.GetWidth() / 2.0;
    const double hh = record.rect.GetHeight() / 2.0;
    const auto dx = static_cast<LONG>(hw * (std::cos(theta) - 1) - hh * std::sin(theta));
    const auto dy = static_cast<LONG>(hh * (std::cos(theta) - 1) + hw * std::sin(theta));
    record.rect.left += dx;
    // kEmpty marks an unset edge; shifting it would turn it into an ordinary coordinate.
    if (record.rect.right != CLongRect::kEmpty)
        record.rect.right += dx;
    record.rect.top += dy;
    if (record.rect.bottom != CLongRect::kEmpty)
        record.rect.bottom += dy;
    // 655 is close to 65536 / 100, and adding half a degree before masking rounds to whole
    // degrees: 9000 gives 5895000, then 5927768, and 0x005A0000 remains, which is 90.
    const auto rotation =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(r) * 655 + 0x8000) & 0xFFFF0000u;
    properties.AddSimple(0x0004, rotation);
    record.rotation = static_cast<LONG>(rotation);
}

void CEscherWriter::WriteEmptyShape()
{
    OpenContainer(kSpContainer, 0);
    WriteShapeAtom(1, 0xA00, 0);
    CloseContainer();
}

void CEscherWriter::BeginGroup(const CLongRect& rect, const CEscherPropertyList* properties,
                               const CLongRect& anchor)
{
    OpenContainer(kSpgrContainer, 0);
    OpenContainer(kSpContainer, 0);
    WriteAtomHeader(16, 0xF009, 1, 0);
    SetGroupMark(m_GroupRectMarks, m_GroupDepth, m_Stream.Tell());
    m_Stream.WriteLong(rect.left);
    m_Stream.WriteLong(rect.top);
    m_Stream.WriteLong(rect.right);
    m_Stream.WriteLong(rect.bottom);
    WriteShapeAtom(0, m_GroupDepth == 0 ? 5 : 0x201, 0);
    if (properties != nullptr)
        properties->Write(m_Stream, 3);
    // Anchor and client data come from writers that may be absent, and nothing is written then. No
    // anchor position is marked, so SetGroupAnchor does not reach groups begun here.
    if (m_Extras->m_AnchorWriter != nullptr)
        m_Extras->m_AnchorWriter->WriteClientAnchor(*this, anchor);
    if (m_Extras->m_DataWriter != nullptr)
        m_Extras->m_DataWriter->WriteClientData(*this);
    CloseContainer();
    ++m_GroupDepth;
}

void CEscherWriter::WriteShapeAsGroupChild(std::uint16_t shapeType, std::uint32_t flags,
                                           const CEscherPropertyList* properties,
                                           const CLongRect& rect)
{
    OpenContainer(kSpContainer, 0);
    // The child flag is set at every depth here, whereas WriteShapeAtom alone adds it only from
    // depth 2.
    WriteShapeAtom(shapeType, flags | 0x2, 0);
    if (properties != nullptr)
        properties->Write(m_Stream, 3);
    WriteChildAnchor(rect);
    CloseContainer();
}

CPptEscherWriter::CPptEscherWriter(CStream& stream, int drawingCount)
    : CEscherWriter(stream, drawingCount), m_Clusters(std::make_unique<CMemoryStream>(512, 64))
{
    m_ChildAnchorsInGroups = TRUE;
}

CPptEscherWriter::~CPptEscherWriter() = default;

void CPptEscherWriter::OpenContainer(std::uint16_t type, std::uint16_t instance)
{
    WriteAtomHeader(0, type, 0xF, instance);
    PushContainer(type);
    // No drawing group container is needed beforehand, because cluster entries do not go into this
    // stream.
    if (type == kDgContainer && !m_InDrawing)
        StartDrawing();
    else if (type == kSpgrContainer && m_InDrawing)
        m_InGroup = TRUE;
}

void CPptEscherWriter::CloseContainer()
{
    if (m_Stack.empty())
        return;
    const std::uint32_t end = m_Stream.Tell();
    const OpenEntry entry = m_Stack.back();
    PatchUInt32(entry.lengthPosition, end - entry.lengthPosition - 4);
    if (entry.type == kDgContainer && m_InDrawing) {
        CompleteDrawing();
        if (m_ShapeCount == 0) {
            // An empty drawing still adds a zero entry: the cluster count starts at one per
            // drawing, and the table must match it.
            m_Clusters->WriteUInt32(0);
            m_Clusters->WriteUInt32(0);
        } else if (m_IdsUsed > 0) {
            const std::uint32_t more = (m_IdsUsed - 1) >> 10;
            // The extra entries are simply appended to the separate stream, so nothing already
            // written has to move.
            m_ClusterCount += more;
            for (std::uint32_t i = 0; i <= more; ++i) {
                m_Clusters->WriteUInt32(m_DrawingsWritten);
                m_Clusters->WriteUInt32(i < more ? kIdsPerCluster : LastClusterCount(m_IdsUsed));
            }
        }
    } else if (entry.type == kSpgrContainer && m_InGroup) {
        m_InGroup = FALSE;
    }
    m_Stack.pop_back();
    if (m_Stream.Tell() != end)
        m_Stream.Seek(end);
}

std::uint32_t CPptEscherWriter::GetDrawingGroupSize() const
{
    m_Clusters->GetData(); // flushes what the stream still buffers
    const std::uint32_t fdgg = m_Clusters->GetEndOfData() + 24;
    // Adds the 44 bytes of default properties, the 24 of colours and the inner container's 8-byte
    // header. One cluster entry and no picture bytes give 32, then 108, and 116 with the outer
    // header.
    const std::uint32_t dgg = fdgg + m_BlipStore.GetSize(nullptr) + 44 + 24 + 8;
    return dgg + 8;
}

// Call it once all drawings are closed, since the ids, totals and cluster entries are final only
// then. It writes as many bytes as GetDrawingGroupSize answers, so both must change together.
void CPptEscherWriter::WriteDrawingGroup(CStream& stream)
{
    // Must come before GetEndOfData, as it brings buffered entries into the block whose length is
    // asked next.
    const void* clusters = m_Clusters->GetData();
    const std::uint32_t clusterBytes = m_Clusters->GetEndOfData();
    const std::uint32_t fdgg = clusterBytes + 24;
    const std::uint32_t dgg = fdgg + m_BlipStore.GetSize(nullptr) + 44 + 24 + 8;
    stream.WriteUInt32(0x040B000F);
    stream.WriteUInt32(dgg);
    stream.WriteUInt32(0xF000000F);
    stream.WriteUInt32(dgg - 8);
    stream.WriteUInt32(0xF0060000);
    stream.WriteUInt32(fdgg - 8);
    stream.WriteUInt32(m_NextShapeId);
    stream.WriteUInt32(m_ClusterCount + 1);
    stream.WriteUInt32(m_TotalShapes);
    stream.WriteUInt32(static_cast<std::uint32_t>(m_DrawingCount));
    stream.Write(clusters, clusterBytes);
    m_BlipStore.Write(stream, nullptr);
    // Instance 6 is the number of properties below and 36 their size at 6 bytes each; adding one
    // changes both, and the 44 in the size sums.
    stream.WriteUInt32(0xF00B0063);
    stream.WriteUInt32(36);
    const std::pair<std::uint16_t, std::uint32_t> defaults[] = {
        {0x0181, 0x00FFB800}, {0x0183, 0},          {0x01BF, 0x00100010},
        {0x01C0, 0x08000001}, {0x01FF, 0x00080008}, {0x0201, 0x08000002},
    };
    for (const auto& [id, value] : defaults) {
        stream.WriteUInt16(id);
        stream.WriteUInt32(value);
    }
    // Instance 4 counts the colours and 16 is their size in bytes.
    stream.WriteUInt32(0xF11E0040);
    stream.WriteUInt32(16);
    for (const std::uint32_t color : {0x08000004u, 0x08000001u, 0x08000002u, 0x100000F7u})
        stream.WriteUInt32(color);
}
