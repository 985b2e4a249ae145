#pragma once

#include "platform/win_types.h"

#include <string>

/// Writes plain RGB buffers as JPEG files for the exports.
class JpegFile {
public:
    /// Writes `width` × `height` pixels of red, green, blue bytes, rows from the top, as a colour
    /// JPEG, or as greyscale (0.299 red + 0.587 green + 0.114 blue, truncated) without colour.
    /// FALSE for no buffer or an empty size; failures show a message box ("Memory error", the
    /// file that cannot be opened, or libjpeg's message under "JPEG Fatal Error") and give FALSE.
    static BOOL SaveRgbBuffer(const std::string& path, const BYTE* buffer, UINT width, UINT height,
                              BOOL color, int quality);
};
