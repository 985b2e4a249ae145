/*
 * Looks for the ZIP signature in a stream's first four bytes, taking the position that a seek to
 * the end returns as the length, so shorter streams are never read.
 */
#include "storage/package/zip_signature.h"

#include "storage/stream/stream.h"

#include <array>
#include <cstdint>

BOOL IsZipStream(CStream* stream)
{
    if (stream == nullptr)
        return FALSE;
    const std::uint32_t position = stream->Tell();
    BOOL zip = FALSE;
    if (stream->Seek(kStreamEnd) >= 4) {
        constexpr std::array<std::uint8_t, 4> kSignature{0x50, 0x4B, 0x03, 0x04};
        std::array<std::uint8_t, 4> bytes{};
        stream->Seek(0);
        zip = stream->Read(bytes.data(), 4) == 4 && bytes == kSignature ? TRUE : FALSE;
    }
    stream->Seek(position);
    return zip;
}
