#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <cstdio>
#include <functional>
#include <span>
#include <string>

// JPEG through libjpeg. libjpeg reports errors by a jump back to the operation, which turns it
// into a result; no C++ exception crosses the library.

/// Reads a JPEG file from the stream's position: greyscale pictures give an 8-bit DIB with a
/// grey colour table, all others (YCbCr, RGB, CMYK, YCCK) 24 bits. Returns a fixed packed DIB
/// or 0. Why it failed goes to `message` when given: libjpeg's message, or the refusal of a
/// picture beyond the size limit (picture_limit.h), checked before anything is allocated for it.
[[nodiscard]] HGLOBAL ReadJpegStream(std::FILE* file, std::string* message = nullptr);

/// Gives row y (from the top) of a picture being written: width × components bytes.
using JpegRowSource = std::function<void(int y, std::span<BYTE> row)>;

struct JpegWriteSettings {
    int width = 0;
    int height = 0;
    bool color = true; // three components red, green, blue; otherwise one grey component
    int quality = 75;  // 0..100, forced to baseline tables
};

/// Writes a JPEG file to the stream with libjpeg's defaults and the quality, one row at a time.
/// False when libjpeg fails (its message goes to `message`) or a write fails.
[[nodiscard]] bool WriteJpegStream(std::FILE* file, const JpegWriteSettings& settings,
                                   const JpegRowSource& rows, std::string* message = nullptr);
