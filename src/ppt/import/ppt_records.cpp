/*
 * Reads PowerPoint 97 record headers from a stream into a list that can be stepped through and
 * searched by type, and holds the colour scheme lookup and the bounded slide list. Loading takes a
 * header, checks that its record ends within the limit, stores it and jumps to the record's end,
 * so bodies are not parsed here. Searching and stepping share one cursor, so a match moves the
 * place the next step starts from. Loading puts the stream back, whereas reading a single header
 * leaves it at the body.
 */
#include "ppt/import/ppt_records.h"

#include "ppt/import/ppt_document_stream.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/stream.h"

void PptRecordHeader::SeekToHeader(CStream& stream) const
{
    stream.Seek(position);
}

void PptRecordHeader::SeekToBody(CStream& stream) const
{
    stream.Seek(GetBodyStart());
}

void PptRecordHeader::SkipRecord(CStream& stream) const
{
    // Compared in 64 bits before it is narrowed. At position 16 with length 0xFFFFFFF0 the end is
    // 0x100000008; cut to 32 bits that would be 8, before the header itself.
    const std::uint64_t end = GetEnd();
    stream.Seek(end >= kStreamEnd ? kStreamEnd : static_cast<std::uint32_t>(end));
}

CStream& ReadPptRecordHeader(CStream& stream, PptRecordHeader& header)
{
    // Taken before any byte is read, since the body start and the end are worked out from it.
    header.position = stream.Tell();
    std::uint16_t word = 0;
    if (stream.IsByteSwapped()) {
        stream.ReadUInt16(word);
        stream.ReadUInt16(header.type);
        stream.ReadUInt32(header.length);
    } else {
        // One read of the eight little-endian bytes: headers are most of what a walk reads.
        // Bytes a short read leaves out stay zero, as they do with field-by-field reads.
        BYTE bytes[PptRecordHeader::kSize] = {};
        stream.Read(bytes, PptRecordHeader::kSize);
        word = GetLe16(bytes);
        header.type = GetLe16(bytes + 2);
        header.length = GetLe32(bytes + 4);
    }
    header.word = word;
    // The low 4 bits are the version, the upper 12 the instance: 0x1A2F gives version 0xF, a
    // container, and instance 0x1A2.
    header.version = static_cast<BYTE>(word & 0xF);
    header.instance = static_cast<std::uint16_t>(word >> 4);
    return stream;
}

// ---- The record list.

PptRecordList::PptRecordList(CStream& stream, std::uint32_t end)
{
    Load(stream, FALSE, end);
}

void PptRecordList::Clear()
{
    m_Headers.clear();
    m_Cursor = 0;
}

void PptRecordList::Load(CStream& stream, BOOL append, std::uint32_t end)
{
    if (!append)
        Clear();
    const std::uint32_t start = stream.Tell();
    std::uint64_t limit = end;
    if (end == 0) {
        PptRecordHeader container;
        // Reading the container's header also moves the stream to its first child, where the walk
        // below starts. For an atom or a failed read the list keeps only what append left in it.
        ReadPptRecordHeader(stream, container);
        if (stream.GetError() != kStreamNoError || !container.IsContainer()) {
            stream.Seek(start);
            return;
        }
        limit = container.GetEnd();
    }
    const auto add = [this](const PptRecordHeader& header) { m_Headers.push_back(header); };
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        // The headers from the bytes: the stream returns to the start all the same.
        const std::span<const BYTE> bytes = document->GetBytes();
        std::uint32_t position = stream.Tell();
        PptRecordHeader header;
        // A record at 100 with length 20 ends at 128. With a limit of 130 the next header would
        // need bytes up to 136, so the listing stops there.
        while (stream.GetError() == kStreamNoError &&
               std::uint64_t{position} + PptRecordHeader::kSize <= limit &&
               DecodePptRecordHeader(bytes, position, header) && header.GetEnd() <= limit) {
            add(header);
            position = PptRecordEndWithin(header, bytes);
        }
        stream.Seek(start);
        return;
    }
    while (stream.GetError() == kStreamNoError &&
           std::uint64_t{stream.Tell()} + PptRecordHeader::kSize <= limit) {
        PptRecordHeader header;
        ReadPptRecordHeader(stream, header);
        if (stream.GetError() != kStreamNoError || stream.IsEof() || header.GetEnd() > limit)
            break;
        add(header);
        header.SkipRecord(stream);
    }
    stream.Seek(start);
}

PptRecordHeader* PptRecordList::Find(std::uint16_t type, int mode)
{
    // Kept so that a search without a match can put the cursor back. A match leaves the cursor on
    // the found header, so repeated calls with mode 1 step through the records of one type.
    const std::ptrdiff_t kept = m_Cursor;
    PptRecordHeader* header = mode == 0 ? First() : Next();
    for (; header != nullptr; header = Next())
        if (header->type == type)
            return header;
    if (mode == 2) {
        // Round from the first up to the header the search started at.
        const std::ptrdiff_t stop =
            kept >= 0 && kept < static_cast<std::ptrdiff_t>(m_Headers.size())
                ? kept
                : static_cast<std::ptrdiff_t>(m_Headers.size());
        for (m_Cursor = 0; m_Cursor < stop; ++m_Cursor)
            if (m_Headers[static_cast<std::size_t>(m_Cursor)].type == type)
                return &m_Headers[static_cast<std::size_t>(m_Cursor)];
    }
    m_Cursor = kept;
    return nullptr;
}

BOOL PptRecordList::FindHeader(std::uint16_t type, int mode, PptRecordHeader& header)
{
    const PptRecordHeader* found = Find(type, mode);
    if (found == nullptr)
        return FALSE;
    header = *found;
    return TRUE;
}

// ---- Colour schemes and the slide lists.

COLORREF PptColorScheme::GetColor(int i) const
{
    if (i < 0 || i > 7)
        return 0;
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    // The scheme stores red first and COLORREF has red in its lowest byte: stored 00 CC 99 becomes
    // 0x99CC00.
    return COLORREF{bytes[at]} | COLORREF{bytes[at + 1]} << 8 | COLORREF{bytes[at + 2]} << 16;
}

const PptColorScheme& DefaultColorScheme()
{
    static const PptColorScheme scheme = [] {
        PptColorScheme made;
        const std::uint32_t colors[8] = {0xFFFFFF, 0x000000, 0x808080, 0x000000,
                                         0x00CC99, 0x3333CC, 0xCCCCFF, 0xB2B2B2};
        for (std::size_t i = 0; i < 8; ++i) {
            made.bytes[i * 4] = static_cast<BYTE>(colors[i] >> 16);
            made.bytes[i * 4 + 1] = static_cast<BYTE>(colors[i] >> 8);
            made.bytes[i * 4 + 2] = static_cast<BYTE>(colors[i]);
        }
        return made;
    }();
    return scheme;
}

PptSlideEntry* PptSlideList::AppendNew()
{
    // With at most 0xFFFE entries the last index is 0xFFFD, so no entry can sit at kNone and the
    // 16-bit count cannot wrap.
    if (m_Entries.size() >= kMaxCount)
        return nullptr;
    return &m_Entries.emplace_back();
}

BOOL PptSlideList::InsertAt(std::size_t index, const PptSlideEntry& entry)
{
    if (m_Entries.size() >= kMaxCount)
        return FALSE;
    const std::size_t at = index < m_Entries.size() ? index : m_Entries.size();
    m_Entries.insert(m_Entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return TRUE;
}

std::uint16_t PptSlideList::FindBySlideId(std::uint32_t id) const
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].slideId == id)
            return static_cast<std::uint16_t>(i);
    return kNone;
}
