#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CFileReader;

// The variable-width LZW code of GIF image data, with codes of up to 12 bits packed least
// significant bit first into sub-blocks of at most 255 bytes.

inline constexpr int kGifLzwBadCodeSize = -20;
inline constexpr int kGifLzwLineRefused = -2;

/// Receives the decoded pixels one line at a time; returns false to stop the decoding. The
/// last line may be short when the data ends early.
using GifLineSink = std::function<bool(std::span<const BYTE> line)>;

/// Decodes one image's data: the minimum code size byte (2 to 11, so that the first codes
/// still fit in 12 bits) and the sub-blocks that follow,
/// handing `lineWidth` pixels at a time to the sink. Stops at the end code, at the end of the
/// sub-blocks or of the file, or when the sink refuses a line; the sub-blocks after that point
/// are not read. Codes beyond the table are taken as the previous string plus its first byte
/// and counted in badCodes. Returns 0, kGifLzwBadCodeSize or kGifLzwLineRefused.
int LzwDecode(CFileReader& in, int lineWidth, const GifLineSink& sink, int& badCodes);

/// Encodes 8-bit pixels with the given initial code width (9 for 8-bit pixels: minimum code
/// size 8) into sub-blocks of up to 254 bytes, without the minimum code size byte and without
/// the terminating empty block. When the code table is full (4096 codes) a clear code starts it
/// again at the initial width.
std::vector<BYTE> LzwEncode(std::span<const BYTE> pixels, int initialWidth);
