/*
 * Converts between PNG streams and packed DIBs through libpng. Reading checks the signature, reads
 * the header chunks, tests the declared size and sets up transformations; only then is the DIB
 * created, and libpng decodes straight into its rows. Writing picks a colour type from the DIB's
 * depth and colour table and hands libpng pointers to the DIB's rows. Errors come back through the
 * jump points in ReadPngHeader, ReadPngRows and WritePngImage, so libpng calls that can fail
 * belong inside them: a jump into a function that has already returned is undefined.
 */
#include "render/png_file.h"

#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// libpng reports errors by longjmp to the frame that called setjmp. The functions that set a
// jump point hold nothing that needs destruction, and call into helpers for the real work, so
// the jump skips no destructor and clobbers no local.

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr double kScreenGamma = 2.2;

// Stands in for libpng's own handler, which prints the message. An error handler must not return
// to libpng, so this one jumps, and the message is dropped.
void OnPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng expects exactly `length` bytes, so a short read counts as an error and ends in the jump
// of OnPngError.
void ReadFromFile(png_structp png, png_bytep data, std::size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, file) != length)
        png_error(png, "the file ends early");
}

void WriteToFile(png_structp png, png_bytep data, std::size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length)
        png_error(png, "write failed");
}

void FlushFile(png_structp png)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fflush(file) != 0)
        png_error(png, "write failed");
}

/// libpng's read or write structures, destroyed with their info structure.
class CPngStructs {
public:
    enum class Direction { Read, Write };

    // Either creation may fail without an exception; test the object with operator bool before
    // using the pointers. A failed info structure still leaves m_Png for the destructor to free.
    explicit CPngStructs(Direction direction) : m_Direction(direction)
    {
        m_Png =
            direction == Direction::Read
                ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning)
                : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (m_Png)
            m_Info = png_create_info_struct(m_Png);
    }
    ~CPngStructs()
    {
        if (!m_Png)
            return;
        if (m_Direction == Direction::Read)
            png_destroy_read_struct(&m_Png, m_Info ? &m_Info : nullptr, nullptr);
        else
            png_destroy_write_struct(&m_Png, m_Info ? &m_Info : nullptr);
    }
    CPngStructs(const CPngStructs&) = delete;
    CPngStructs& operator=(const CPngStructs&) = delete;

    explicit operator bool() const { return m_Png && m_Info; }
    png_structp GetPng() const { return m_Png; }
    png_infop GetInfo() const { return m_Info; }

private:
    Direction m_Direction;
    png_structp m_Png = nullptr;
    png_infop m_Info = nullptr;
};

/// What the reader learns before it makes the DIB: the picture after every transformation.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int channels = 0;
    std::size_t rowBytes = 0;
    bool hasResolution = false;
    png_uint_32 xPixelsPerMeter = 0;
    png_uint_32 yPixelsPerMeter = 0;
};

// Runs after png_read_info and before any row is read. The choices aim at the layouts that
// DibBitsForLayout accepts: 1 or 8 bits indexed or grey, or 24-bit colour.
void ChooseReadTransformations(png_structp png, png_infop info)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) != 0)
        png_set_strip_alpha(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Expansion scales grey samples to the full 8-bit range, so a 4-bit level 5 becomes 85.
        // One-bit grey stays packed, as a 1-bit DIB can hold it.
        if (bitDepth == 2 || bitDepth == 4)
            png_set_expand(png);
        break;
    case PNG_COLOR_TYPE_RGB:
    // A 24-bit DIB stores blue first, PNG red first.
    case PNG_COLOR_TYPE_RGB_ALPHA: png_set_bgr(png); break;
    case PNG_COLOR_TYPE_PALETTE:
        // Packing gives each index a byte of its own without changing its value, since the index
        // must still point at the same palette entry.
        if (bitDepth == 2 || bitDepth == 4)
            png_set_packing(png);
        break;
    default: png_error(png, "PNG format not supported");
    }

    png_color_16p fileBackground = nullptr;
    if (png_get_bKGD(png, info, &fileBackground) != 0) {
        // The file's background is given in the file's own sample format, so libpng is asked (the
        // 1) to expand it along with the pixels. The white below is already in output format and
        // passes 0.
        png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
        // White for colour and greyscale pictures alike: the grey level is given in the
        // 8-bit samples the transformations produce.
        png_color_16 white{0, 255, 255, 255, 255};
        png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma) != 0 && fileGamma > 0.0)
        png_set_gamma(png, kScreenGamma, fileGamma);
    // Must come before png_read_update_info, so that png_read_image later makes all passes of an
    // interlaced file.
    png_set_interlace_handling(png);
    // From here on the info structure describes the transformed rows, which is what ReadLayout
    // relies on.
    png_read_update_info(png, info);
}

void ReadLayout(png_structp png, png_infop info, PngLayout* layout)
{
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    layout->colorType = png_get_color_type(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    // With any other unit, pHYs gives only the pixels' aspect ratio and no resolution, so it is
    // passed over.
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        layout->hasResolution = true;
        layout->xPixelsPerMeter = x;
        layout->yPixelsPerMeter = y;
    }
}

enum class PngHeader { Read, Damaged, TooLarge };

/// Reads the chunks up to the pixel data and sets up the transformations, which is where libpng
/// allocates its row buffers: a picture beyond the limit stops before that, with its declared
/// size in the layout.
PngHeader ReadPngHeader(png_structp png, png_infop info, PngLayout* layout)
{
    // setjmp returns 0 at first; when OnPngError jumps, it returns again with 1 and this branch
    // ends the call.
    if (setjmp(png_jmpbuf(png)))
        return PngHeader::Damaged;
    // ReadPng has already taken the eight signature bytes from the stream, so libpng must not look
    // for them.
    png_set_sig_bytes(png, kSignatureSize);
    png_read_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    if (!IsPictureWithinLimit(layout->width, layout->height))
        return PngHeader::TooLarge;
    ChooseReadTransformations(png, info);
    ReadLayout(png, info, layout);
    return PngHeader::Read;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so damage behind the pixel data also refuses the file.
    png_read_end(png, info);
    return true;
}

/// The DIB depth for a transformed layout, or 0 when the DIB cannot hold it.
int DibBitsForLayout(const PngLayout& layout)
{
    if (layout.colorType == PNG_COLOR_TYPE_RGB && layout.bitDepth == 8)
        return 24;
    const bool indexed =
        layout.colorType == PNG_COLOR_TYPE_GRAY || layout.colorType == PNG_COLOR_TYPE_PALETTE;
    if (indexed && (layout.bitDepth == 1 || layout.bitDepth == 8))
        return layout.bitDepth;
    return 0;
}

// Grey pictures get an even ramp from black to white, palette pictures a copy of the file's
// palette.
void FillColorTable(png_structp png, png_infop info, const PngLayout& layout, BITMAPINFOHEADER* dib)
{
    RGBQUAD* table = DibColorTable(dib);
    const UINT colors = DibColorCount(dib);
    if (layout.colorType == PNG_COLOR_TYPE_GRAY) {
        for (UINT i = 0; i < colors; ++i) {
            // With 2 colours the levels are 0 and 255; with 256 colours each level equals its
            // index.
            const auto level = static_cast<BYTE>(i * 255 / (colors - 1));
            table[i] = RGBQUAD{level, level, level, 0};
        }
        return;
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0)
        return;
    // The file may have fewer entries than the table or more: the shorter of the two ends the
    // copy, and table entries beyond it stay as they were.
    for (int i = 0; i < count && static_cast<UINT>(i) < colors; ++i)
        table[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
}

LONG ToResolution(png_uint_32 pixelsPerMeter)
{
    constexpr auto kLargest = std::numeric_limits<LONG>::max();
    // A value above the largest LONG would turn negative in the cast, so it is held at the
    // maximum.
    return pixelsPerMeter > static_cast<png_uint_32>(kLargest) ? kLargest
                                                               : static_cast<LONG>(pixelsPerMeter);
}

HGLOBAL ReadPng(std::FILE* file, std::string* message)
{
    std::array<png_byte, kSignatureSize> signature{};
    if (std::fread(signature.data(), 1, signature.size(), file) != signature.size() ||
        png_sig_cmp(signature.data(), 0, signature.size()) != 0)
        return 0;

    CPngStructs structs(CPngStructs::Direction::Read);
    if (!structs)
        return 0;
    png_structp png = structs.GetPng();
    png_infop info = structs.GetInfo();
    png_set_read_fn(png, file, ReadFromFile);
    // Any side the format allows gets as far as the check against the picture limit, which
    // comes before libpng allocates anything for the rows.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);

    PngLayout layout;
    switch (ReadPngHeader(png, info, &layout)) {
    case PngHeader::Read: break;
    case PngHeader::Damaged: return 0;
    case PngHeader::TooLarge:
        if (message)
            *message = GetPictureTooLargeMessage(layout.width, layout.height);
        return 0;
    }
    const int bits = DibBitsForLayout(layout);
    // libpng writes rowBytes bytes through each row pointer, so a length other than the one the
    // DIB depth calls for must stop here, before decoding could run past a row.
    if (bits == 0 || !IsDibSizeAllowed(layout.width, layout.height, bits) ||
        layout.rowBytes != RowBytesFor(layout.width, bits))
        return 0;
    COwnedDib dib =
        COwnedDib::Create(static_cast<LONG>(layout.width), static_cast<LONG>(layout.height), bits);
    if (!dib)
        return 0;
    BITMAPINFOHEADER* header = dib.GetHeader();
    FillColorTable(png, info, layout, header);
    if (layout.hasResolution) {
        header->biXPelsPerMeter = ToResolution(layout.xPixelsPerMeter);
        header->biYPelsPerMeter = ToResolution(layout.yPixelsPerMeter);
    }

    std::vector<png_bytep> rows(layout.height);
    // PNG rows run from the top, DIB rows from the bottom: with a height of 3, rows[0] points at
    // DIB row 2 and rows[2] at row 0.
    for (png_uint_32 r = 0; r < layout.height; ++r)
        rows[r] = DibRow(header, static_cast<LONG>(layout.height - 1 - r));
    if (!ReadPngRows(png, info, rows.data()))
        return 0;
    // Ownership passes to the caller only here; on the earlier returns the block stays with `dib`.
    return dib.Release();
}

/// How a DIB is stored in a PNG file.
struct PngWriteLayout {
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool invertMono = false;
    bool bgr = false;
    int paletteCount = 0;
    std::array<png_color, 256> palette{};
};

// Greyscale is tried before palette because it needs no PLTE chunk. The depth is that of the DIB,
// except that 24 bits become three samples of 8 bits.
PngWriteLayout ChoosePngColorType(const BITMAPINFOHEADER* dib)
{
    PngWriteLayout layout;
    const int bits = dib->biBitCount;
    if (bits == 24) {
        layout.colorType = PNG_COLOR_TYPE_RGB;
        layout.bgr = true;
        return layout;
    }
    layout.bitDepth = bits;
    if (IsDibGreyRamp(dib))
        return layout;
    if (IsDibWhiteThenBlack(dib)) {
        // In 1-bit greyscale PNG a 0 is black, while this table has white at index 0, so the bits
        // are inverted on the way out.
        layout.invertMono = true;
        return layout;
    }
    layout.colorType = PNG_COLOR_TYPE_PALETTE;
    layout.paletteCount = static_cast<int>(ColorCountForBits(bits));
    for (int i = 0; i < layout.paletteCount; ++i) {
        const RGBQUAD entry = DibColorEntry(dib, static_cast<UINT>(i));
        layout.palette[static_cast<std::size_t>(i)] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
    }
    return layout;
}

// Runs under the jump point of WritePngImage. The header, palette and resolution must be set
// before png_write_info writes them.
void WritePngBody(png_structp png, png_infop info, const BITMAPINFOHEADER* dib,
                  const PngWriteLayout* layout, png_bytepp rows)
{
    // Zero in a DIB header means that no resolution is given, so the chunk is written only when
    // both values are positive.
    if (dib->biXPelsPerMeter > 0 && dib->biYPelsPerMeter > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(dib->biXPelsPerMeter),
                     static_cast<png_uint_32>(dib->biYPelsPerMeter), PNG_RESOLUTION_METER);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(DibWidth(dib)),
                 static_cast<png_uint_32>(DibHeight(dib)), layout->bitDepth, layout->colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, layout->palette.data(), layout->paletteCount);
    png_write_info(png, info);
    // Row transformations are set after the header is written: they change how rows are read from
    // memory, not what the header declares.
    if (layout->bgr)
        png_set_bgr(png);
    if (layout->invertMono)
        png_set_invert_mono(png);
    png_write_image(png, rows);
    png_write_end(png, info);
}

bool WritePngImage(png_structp png, png_infop info, const BITMAPINFOHEADER* dib,
                   const PngWriteLayout* layout, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    WritePngBody(png, info, dib, layout, rows);
    return true;
}

} // namespace

HGLOBAL ReadPngFile(std::FILE* file, std::string* message)
{
    if (!file)
        return 0;
    // Catches a failed allocation of the row vector, so that it reaches the caller as 0 like the
    // other failures.
    try {
        return ReadPng(file, message);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL WritePngFile(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    if (!file || !IsPackedDibHeaderValid(dib))
        return FALSE;
    const int bits = dib->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return FALSE; // "Format not supported": 16 and 32 bits
    try {
        const PngWriteLayout layout = ChoosePngColorType(dib);
        const LONG height = DibHeight(dib);
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (LONG r = 0; r < height; ++r) {
            // libpng transforms a copy of each row; the DIB itself is only read.
            rows[static_cast<std::size_t>(r)] = const_cast<png_bytep>(DibRow(dib, height - 1 - r));
        }
        // Made after the row vector and the layout, both of which must outlive the libpng calls
        // that use their pointers.
        CPngStructs structs(CPngStructs::Direction::Write);
        if (!structs)
            return FALSE;
        png_set_write_fn(structs.GetPng(), file, WriteToFile, FlushFile);
        if (!WritePngImage(structs.GetPng(), structs.GetInfo(), dib, &layout, rows.data()))
            return FALSE;
        // fwrite may have filled only the stream's buffer, so a full disk can first show at this
        // flush.
        return FlushWrittenFile(file) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
