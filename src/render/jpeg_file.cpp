/*
 * Saves an RGB buffer as a JPEG file through WriteJpegStream. SaveRgbBuffer checks the buffer and
 * size, converts the pixels to grey first when no colour is wanted, and hands WriteFileReplacing a
 * callback that encodes into the stream it is given. The encoder fetches its rows one at a time
 * from the chosen buffer, and the outcome becomes TRUE, or a message box and FALSE.
 */
#include "render/jpeg_file.h"

#include "platform/framework/message_box.h"
#include "render/jpeg_codec.h"
#include "render/raster_io.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

/// Grey levels of an RGB buffer; empty when memory is short.
std::vector<BYTE> GreyLevels(const BYTE* buffer, std::size_t pixels)
{
    std::vector<BYTE> grey;
    try {
        grey.resize(pixels);
    } catch (const std::bad_alloc&) {
        return grey;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        const BYTE* rgb = buffer + i * 3;
        // The weights add up to 1000, so white gives 255000 / 1000 = 255 and fits a byte; pure red
        // gives 76245 / 1000 = 76.
        grey[i] = static_cast<BYTE>((299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2]) / 1000u);
    }
    return grey;
}

} // namespace

BOOL JpegFile::SaveRgbBuffer(const std::string& path, const BYTE* buffer, UINT width, UINT height,
                             BOOL color, int quality)
{
    if (!buffer || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return FALSE;
    const std::size_t pixels = std::size_t{width} * height;
    std::vector<BYTE> grey;
    if (!color) {
        grey = GreyLevels(buffer, pixels);
        // The pixel count is above zero here, so an empty result means that memory ran out.
        if (grey.empty()) {
            AfxMessageBox("Memory error");
            return FALSE;
        }
    }
    JpegWriteSettings settings;
    settings.width = static_cast<int>(width);
    settings.height = static_cast<int>(height);
    settings.color = color != FALSE;
    settings.quality = quality;
    const BYTE* source = color ? buffer : grey.data();
    const std::size_t rowBytes = std::size_t{width} * (color ? 3u : 1u);
    // Rows are copied straight from `source`, so `grey` has to live until the write is over.
    const auto rows = [source, rowBytes](int y, std::span<BYTE> row) {
        std::memcpy(row.data(), source + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    };
    std::string message;
    const auto write = [&](std::FILE* file) {
        return WriteJpegStream(file, settings, rows, &message);
    };
    switch (WriteFileReplacing(path, write)) {
    case FileWriteResult::Written: return TRUE;
    case FileWriteResult::CannotCreate:
        AfxMessageBox("JpegFile :\nCan't open " + path + "\n");
        return FALSE;
    case FileWriteResult::Failed:
        MessageBox(message.empty() ? std::string("Write error") : message, "JPEG Fatal Error",
                   MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return FALSE;
}
