/*
 * Connects the image class with the JPEG codec. Reading adopts the DIB the codec has decoded and
 * adds a grey palette to 8-bit pictures. Saving runs through a callback that the codec calls for
 * one row at a time; SaveFile adds only the file handling around SaveStream.
 */
#include "render/image_impl_jpg.h"

#include "render/jpeg_codec.h"
#include "render/packed_dib.h"
#include "render/raster_io.h"

#include <array>

int CImageImplJPG::ReadFile(const std::string& fileName)
{
    CUniqueFile file = OpenRasterFile(TakeFileName(fileName), "rb");
    if (!file) {
        FreeDib();
        SetReadMessage({});
        return 0;
    }
    return ReadStream(file.get());
}

int CImageImplJPG::ReadStream(std::FILE* file)
{
    std::string message;
    const HGLOBAL dib = ReadJpegStream(file, &message);
    SetReadMessage(std::move(message));
    if (!AdoptDib(dib))
        return 0;
    // An index and its grey level are the same number here, so index 200 shows grey 200.
    if (GetBitCount() == 8) {
        std::array<BYTE, 256> levels{};
        for (int i = 0; i < 256; ++i)
            levels[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
        SetPalette(256, levels.data());
    }
    return 1;
}

bool CImageImplJPG::SaveStream(std::FILE* file) const
{
    if (!GetDib())
        return false;
    JpegWriteSettings settings;
    settings.width = GetWidth();
    settings.height = GetHeight();
    settings.quality = m_Quality;
    const auto rows = [this](int y, std::span<BYTE> row) {
        // The codec asks for rows from the top, while the DIB counts from the bottom: at height
        // 100, row 0 reads DIB row 99.
        const int dibRow = GetHeight() - 1 - y;
        for (int x = 0; x < GetWidth(); ++x) {
            BYTE* rgb = row.data() + static_cast<std::size_t>(x) * 3;
            GetPixelRGB(x, dibRow, rgb[0], rgb[1], rgb[2]);
        }
    };
    return WriteJpegStream(file, settings, rows);
}

int CImageImplJPG::SaveFile(const std::string& fileName)
{
    const std::string& path = TakeFileName(fileName);
    if (!GetDib())
        return 0;
    const auto write = [this](std::FILE* file) { return SaveStream(file); };
    return WriteFileReplacing(path, write) == FileWriteResult::Written ? 1 : 0;
}
