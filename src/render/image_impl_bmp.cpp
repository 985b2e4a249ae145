/*
 * Moves pictures between .bmp streams and the DIB the image holds. Reading decodes the stream into
 * a global memory block, lets the image adopt it, and only then builds a palette from the colour
 * table of the adopted DIB. A palette that cannot be made does not fail the read. Saving hands the
 * held DIB to the file writer.
 */
#include "render/image_impl_bmp.h"

#include "render/dib_file.h"
#include "render/packed_dib.h"
#include "render/raster_io.h"

#include <array>

namespace {

/// A palette of the DIB's colour table, for pictures of up to 8 bits.
std::unique_ptr<CImagePalette> PaletteFromDib(const BITMAPINFOHEADER* dib)
{
    if (dib->biBitCount > 8)
        return nullptr;
    std::array<PALETTEENTRY, 256> entries{};
    // The cap keeps the loop inside the 256 slots of the array; a count of 0 makes
    // CreateFromEntries refuse, so no palette is attached.
    const UINT colors = std::min<UINT>(DibColorCount(dib), 256);
    for (UINT i = 0; i < colors; ++i) {
        const RGBQUAD entry = DibColorEntry(dib, i);
        entries[i] = PALETTEENTRY{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
    }
    auto palette = std::make_unique<CImagePalette>();
    if (!palette->CreateFromEntries(std::span(entries.data(), colors)))
        return nullptr;
    return palette;
}

} // namespace

int CImageImplBMP::ReadFile(const std::string& fileName)
{
    CUniqueFile file = OpenRasterFile(TakeFileName(fileName), "rb");
    if (!file) {
        FreeDib();
        SetReadMessage({});
        return 0;
    }
    return ReadStream(file.get());
}

int CImageImplBMP::ReadStream(std::FILE* file)
{
    std::string message;
    const HGLOBAL dib = ReadDibStream(file, &message);
    // Stored before the early return, so a failed read keeps the reader's message.
    SetReadMessage(std::move(message));
    if (!AdoptDib(dib))
        return 0;
    if (auto palette = PaletteFromDib(GetDib()))
        AttachPalette(std::move(palette));
    return 1;
}

int CImageImplBMP::SaveFile(const std::string& fileName)
{
    const std::string& path = TakeFileName(fileName);
    if (!GetDib())
        return 0;
    return WriteDibFile(path, GetDib()) ? 1 : 0;
}
