/*
 * Keeps a working copy in a memory block: chooses the starting capacity, resizes by seeking or
 * cutting, and copies another such stream piece by piece.
 */
#include "storage/compound/spill_stream.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kCopyPiece = 4096;

std::uint32_t InitialCapacity(std::uint32_t expectedSize)
{
    if (expectedSize >= 1 && expectedSize <= CSpillStream::kMaxInitialSize)
        return expectedSize;
    return 16;
}

} // namespace

CSpillStream::CSpillStream(std::uint32_t expectedSize)
    : CMemoryStream(InitialCapacity(expectedSize), kGrowBy)
{
    SetBufferSize(0);
}

BOOL CSpillStream::SetSize(std::uint32_t n)
{
    const std::uint32_t position = Tell();
    if (n > GetEndOfData()) {
        // Seeking past the data extends it; the gap reads as zero.
        Seek(n);
    } else if (n < GetEndOfData()) {
        DoSetSize(n);
    }
    // Clamped to the new end, because a seek past it would extend the data again: position 100
    // after a cut to 40 becomes 40.
    Seek(std::min(position, GetEndOfData()));
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CSpillStream::CopyFrom(CSpillStream& source)
{
    const std::uint32_t size = source.GetSize();
    const std::uint32_t back = source.Tell();
    // Sizing first drops old bytes beyond the source's length and makes room for the rest.
    if (!SetSize(size))
        return FALSE;
    Seek(0);
    source.Seek(0);
    std::vector<std::uint8_t> piece(kCopyPiece);
    std::uint32_t copied = 0;
    while (copied < size) {
        const std::uint32_t want = std::min(kCopyPiece, size - copied);
        const std::uint32_t got = source.Read(piece.data(), want);
        const std::uint32_t put = Write(piece.data(), got);
        copied += put;
        // A short read or write ends the loop, and the comparison of copied with size then answers
        // FALSE.
        if (got < want || put < got)
            break;
    }
    source.Seek(back);
    Seek(back);
    return copied == size ? TRUE : FALSE;
}
