#pragma once

#include "platform/gdi/bitmap_types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/// A bitmap carried by a metafile record, checked: its header is one the device contexts draw
/// (BI_RGB at 1, 4, 8, 16, 24 or 32 bits, or BI_BITFIELDS at 16 or 32), at most
/// kMaxMetaBitmapPixels pixels, and its rows lie within the record. The header and colour table
/// are copied into room for a full table, so that a short table reads as black, never past the
/// record.
struct CMetaDib {
    std::vector<DWORD> info; // BITMAPINFO, padded
    std::span<const BYTE> bits;

    const BITMAPINFO* GetInfo() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    const BITMAPINFOHEADER& GetHeader() const { return GetInfo()->bmiHeader; }
    LONG GetWidth() const { return GetHeader().biWidth; }
    LONG GetHeight() const
    {
        return GetHeader().biHeight < 0 ? -GetHeader().biHeight : GetHeader().biHeight;
    }
};

/// The bitmap of a record whose header lies at [infoOffset, infoOffset + infoSize) and whose
/// rows at [bitsOffset, bitsOffset + bitsSize); `rows` (when not 0) is how many rows the bits
/// hold instead of the header's height. None when anything is out of place.
std::optional<CMetaDib> ReadMetaDib(std::span<const BYTE> record, DWORD infoOffset, DWORD infoSize,
                                    DWORD bitsOffset, DWORD bitsSize, DWORD rows = 0);
