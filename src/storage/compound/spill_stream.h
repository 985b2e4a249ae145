#pragma once

#include "platform/win_types.h"
#include "storage/stream/memory_stream.h"

#include <cstdint>

/// The working copy of a stream element in transacted mode: an unbuffered stream over a
/// growable memory block. The copy stays in memory whatever its size. Its size is the end of
/// its data; SetSize and seeks past the end take effect as for any memory stream, the new
/// bytes reading as zero.
class CSpillStream : public CMemoryStream {
public:
    static constexpr std::uint32_t kMaxInitialSize = 32768;
    static constexpr std::uint32_t kGrowBy = 4096;

    /// The initial capacity is the expected size when it is between 1 and 32768 bytes, else
    /// 16 bytes.
    explicit CSpillStream(std::uint32_t expectedSize);

    std::uint32_t GetSize() const { return GetEndOfData(); }
    /// Makes the data exactly n bytes long; the position is kept where it still lies inside.
    /// TRUE when no error is recorded.
    BOOL SetSize(std::uint32_t n);
    /// Copies the source's whole contents into this copy (sized to it); both end at the
    /// source's former position. TRUE when everything was copied.
    BOOL CopyFrom(CSpillStream& source);
};
