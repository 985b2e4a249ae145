// Bodies of the metafile fuzz targets.

#include "platform/metafile/metafile_fuzz.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/win_metafile.h"

#include <limits>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The bitmap is declared after the device context and so is destroyed first; selecting the
// previous one back beforehand keeps the context from holding a destroyed bitmap.
template <class Draw>
void DrawOnImage(Draw draw)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* previous = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
    draw(dc);
    dc.SelectObject(previous);
}

} // namespace

int FuzzPlayEmf(std::span<const std::uint8_t> bytes)
{
    // SetEnhMetaFileBits takes its size as a UINT, so input the cast below would cut short is
    // turned away.
    if (bytes.size() > std::numeric_limits<UINT>::max())
        return 0;
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!metafile)
        return 0;
    DrawOnImage([&](CDC& dc) {
        // Playing into this inset rectangle scales the picture to 60 x 42 pixels; the second call
        // gives a position alone.
        const RECT rect{2, 3, kWidth - 2, kHeight - 3};
        PlayEnhMetaFile(&dc, metafile, &rect);
        PlayEnhMetaFileAt(&dc, metafile, {1, 1});
    });
    DeleteEnhMetaFile(metafile);
    return 0;
}

int FuzzPlayWmf(std::span<const std::uint8_t> bytes)
{
    const std::optional<CPlaceableHeader> placeable = ReadPlaceableHeader(bytes);
    // Direct play needs the records' own header first, so a placeable header is skipped here,
    // whereas ConvertWindowsMetafile below gets the whole input and reads that header itself.
    const std::span<const std::uint8_t> records =
        placeable ? bytes.subspan(kPlaceableHeaderSize) : bytes;
    DrawOnImage([&](CDC& dc) { PlayWinMetaFile(&dc, records); });
    const HENHMETAFILE metafile = ConvertWindowsMetafile(bytes, nullptr);
    if (!metafile)
        return 0;
    DrawOnImage([&](CDC& dc) {
        const RECT rect{0, 0, kWidth, kHeight};
        PlayEnhMetaFile(&dc, metafile, &rect);
    });
    DeleteEnhMetaFile(metafile);
    return 0;
}
