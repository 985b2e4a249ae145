#pragma once

#include "core/geometric_types.h"

class CStream;

// Pairs and rectangles of longs travel through a stream in one of two forms, chosen by the
// stream's compress mode: 0xFFFF selects the compressed form, any other value plain 32-bit
// fields.
//
// The compressed form stores each long as a sign bit and its fewest bytes (0 to 4, low byte
// first); a negative long is stored as its one's complement, so 0 and -1 take no bytes. A
// header byte holds, for two values a and b: bit 7 a is negative, bits 4-6 a's byte count,
// bit 3 b is negative, bits 0-2 b's byte count. A pair has one header byte, a rectangle two
// (left and top, then right and bottom); the value bytes follow the headers in order.
//
// A header that claims more than 4 bytes for a value records kStreamWrongFormat, reads no value
// bytes and leaves the values as they were.

/// The compress mode that selects the compressed forms.
inline constexpr WORD kCompressedForm = 0xFFFF;

CStream& WriteCompressedPair(CStream& stream, CLongPoint point);
CStream& ReadCompressedPair(CStream& stream, CLongPoint& point);
CStream& WriteCompressedPair(CStream& stream, CLongSize size);
CStream& ReadCompressedPair(CStream& stream, CLongSize& size);
CStream& WriteCompressedRect(CStream& stream, const CLongRect& rect);
CStream& ReadCompressedRect(CStream& stream, CLongRect& rect);
