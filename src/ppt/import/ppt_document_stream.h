#pragma once

#include "ppt/import/ppt_records.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/memory_stream.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>

/// The bytes of a presentation's document stream, held in memory and read through a memory
/// stream. Record walks over it decode each header straight from the bytes and move the stream
/// only to hand a record over: a header read through the stream costs several calls, and walks
/// pass over far more records than they read.
class CPptDocumentStream final : public CMemoryStream {
public:
    /// Over the caller's bytes, which outlive the stream; read-only.
    explicit CPptDocumentStream(std::span<const BYTE> bytes);

    std::span<const BYTE> GetBytes() const { return m_Bytes; }

    /// The stream as a document stream whose bytes a walk may decode directly (the stream's
    /// plain byte order, nothing scrambled), else null.
    static const CPptDocumentStream* From(const CStream& stream)
    {
        // The class is final: no other class has its type.
        if (typeid(stream) != typeid(CPptDocumentStream) || stream.IsByteSwapped() ||
            stream.GetScrambleMask() != 0)
            return nullptr;
        return static_cast<const CPptDocumentStream*>(&stream);
    }

private:
    std::span<const BYTE> m_Bytes;
};

/// The header at the position, as ReadPptRecordHeader reads it from a little-endian stream;
/// false, and the header untouched, when fewer than eight bytes lie there.
inline bool DecodePptRecordHeader(std::span<const BYTE> bytes, std::uint32_t position,
                                  PptRecordHeader& header)
{
    if (position > bytes.size() || bytes.size() - position < PptRecordHeader::kSize)
        return false;
    const BYTE* at = bytes.data() + position;
    const auto word = static_cast<std::uint16_t>(at[0] | at[1] << 8);
    header.position = position;
    header.word = word;
    header.version = static_cast<BYTE>(word & 0xF);
    header.instance = static_cast<std::uint16_t>(word >> 4);
    header.type = static_cast<std::uint16_t>(at[2] | at[3] << 8);
    header.length = std::uint32_t{at[4]} | std::uint32_t{at[5]} << 8 | std::uint32_t{at[6]} << 16 |
                    std::uint32_t{at[7]} << 24;
    return true;
}

/// Where a memory stream over the bytes stands after seeking the record's end: a position past
/// the data stops at its end.
inline std::uint32_t PptRecordEndWithin(const PptRecordHeader& header, std::span<const BYTE> bytes)
{
    const std::uint64_t end = header.GetEnd();
    return end < bytes.size() ? static_cast<std::uint32_t>(end)
                              : static_cast<std::uint32_t>(bytes.size());
}

/// The record of the type that comes after skip others, looking from the position up to end
/// as CPptImporter::FindRecord does through a stream: a record reaching past end (or past the
/// bytes) ends the search, the first one looked at is read whatever end is. None when there
/// is none.
inline std::optional<PptRecordHeader> FindPptRecordInBytes(std::span<const BYTE> bytes,
                                                           std::uint32_t position,
                                                           std::uint16_t type, std::uint32_t end,
                                                           int skip)
{
    PptRecordHeader read;
    while (DecodePptRecordHeader(bytes, position, read)) {
        if (read.type == type) {
            if (skip <= 0)
                return read;
            --skip;
        }
        if (read.GetEnd() > std::max<std::uint64_t>(end, read.GetBodyStart()))
            break;
        position = PptRecordEndWithin(read, bytes);
        if (position >= end)
            break;
    }
    return std::nullopt;
}

/// Visits the records lying one after another from the position up to end, decoded from the
/// bytes, as WalkPptRecords visits them over a document stream at that position (without an
/// error): a record reaching past end (or a header cut by the bytes' end) or a visit answering
/// false ends the walk. No stream moves: for walks that read the records' fields from the bytes.
template <typename Visit>
void WalkPptRecordsInBytes(std::span<const BYTE> bytes, std::uint32_t position, std::uint64_t end,
                           Visit&& visit)
{
    PptRecordHeader header;
    while (std::uint64_t{position} + PptRecordHeader::kSize <= end &&
           DecodePptRecordHeader(bytes, position, header) && header.GetEnd() <= end &&
           visit(header))
        position = PptRecordEndWithin(header, bytes);
}

/// The little-endian field of count bytes (at most 4) at the position, as a stream over the
/// bytes reads it: bytes past their end read as zero.
inline std::uint32_t PptFieldAt(std::span<const BYTE> bytes, std::uint64_t position,
                                std::uint32_t count)
{
    if (count == 4 && position <= bytes.size() && bytes.size() - position >= 4)
        return GetLe32(bytes.data() + position);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count && position + i < bytes.size(); ++i)
        value |= std::uint32_t{bytes[static_cast<std::size_t>(position + i)]} << (8 * i);
    return value;
}

/// Walks the records lying one after another from the stream's position up to end. Each is
/// handed to visit with the stream at its body, and the stream is then set to its end; a
/// record reaching past end, a stream error or a visit answering false ends the walk. Over a
/// document stream the headers come from its bytes; the stream ends where a walk reading every
/// header through it leaves it, with the same end-of-data flag.
template <typename Visit>
void WalkPptRecords(CStream& stream, std::uint64_t end, Visit&& visit)
{
    const CPptDocumentStream* document = CPptDocumentStream::From(stream);
    if (document == nullptr) {
        while (stream.GetError() == kStreamNoError &&
               std::uint64_t{stream.Tell()} + PptRecordHeader::kSize <= end) {
            PptRecordHeader header;
            ReadPptRecordHeader(stream, header);
            if (stream.GetError() != kStreamNoError || stream.IsEof() || header.GetEnd() > end)
                return;
            if (!visit(header))
                return;
            header.SkipRecord(stream);
        }
        return;
    }
    const std::span<const BYTE> bytes = document->GetBytes();
    std::uint32_t position = stream.Tell();
    bool moved = false;
    while (stream.GetError() == kStreamNoError &&
           std::uint64_t{position} + PptRecordHeader::kSize <= end) {
        PptRecordHeader header;
        if (!DecodePptRecordHeader(bytes, position, header)) {
            // The few bytes left are read through the stream, which marks the end of data.
            stream.Seek(position);
            ReadPptRecordHeader(stream, header);
            return;
        }
        stream.Seek(header.GetBodyStart());
        if (header.GetEnd() > end || !visit(header))
            return;
        position = PptRecordEndWithin(header, bytes);
        moved = true;
    }
    if (moved)
        stream.Seek(position);
}

/// Walks the records from the stream's position up to end as WalkPptRecords does, but hands
/// each to visit without moving the stream to it: a visit that reads through the stream first
/// seeks the record's body. Over a document stream the headers come from its bytes and the
/// stream stays where the visits leave it (a walk that only looks at headers, or reads fields
/// from the bytes, moves it not at all); over any other stream this is WalkPptRecords.
template <typename Visit>
void WalkPptRecordsLazily(CStream& stream, std::uint64_t end, Visit&& visit)
{
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        if (stream.GetError() == kStreamNoError)
            WalkPptRecordsInBytes(document->GetBytes(), stream.Tell(), end, visit);
        return;
    }
    WalkPptRecords(stream, end, std::forward<Visit>(visit));
}

/// Walks the records from start up to end as WalkPptRecordsLazily does from a stream set to
/// start, but over a document stream without setting it there: the headers come from its bytes
/// and the stream stays where it is (a visit that reads through the stream first seeks the
/// record's body). Over any other stream, the stream is set to start and walked as
/// WalkPptRecords walks it.
template <typename Visit>
void WalkPptRecordsFrom(CStream& stream, std::uint32_t start, std::uint64_t end, Visit&& visit)
{
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        if (stream.GetError() == kStreamNoError)
            WalkPptRecordsInBytes(document->GetBytes(), start, end, visit);
        return;
    }
    stream.Seek(start);
    WalkPptRecords(stream, end, std::forward<Visit>(visit));
}
