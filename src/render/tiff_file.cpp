/*
 * Converts between TIFF files and packed DIBs through libtiff. Reading loads the whole file into
 * memory, opens it there, and then takes one of two paths: plain grey or palette strips are copied
 * row by row into a DIB of the same depth, while the rest is rendered by libtiff to RGBA and laid
 * over white in a 24-bit DIB. Writing runs straight on the caller's stream through OpenTiffOnFile,
 * one scanline after the other. The callbacks leave closing to the owner of the data, and the
 * small wrapper classes end libtiff's objects on every way out, including exceptions.
 */
#include "render/tiff_file.h"

#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

/// The rows of the RGBA path are rendered in bands of at most this many bytes of raster.
constexpr std::size_t kRasterBandBytes = std::size_t{16} << 20;

std::FILE* AsFile(thandle_t handle)
{
    return static_cast<std::FILE*>(handle);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<tmsize_t>(
        std::fread(buffer, 1, static_cast<std::size_t>(size), AsFile(handle)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<tmsize_t>(
        std::fwrite(buffer, 1, static_cast<std::size_t>(size), AsFile(handle)));
}

// Moves the stream and returns the new position, as libtiff expects, or -1 on failure. Offsets
// above INT64_MAX are refused, since the cast to the signed off_t would turn them negative.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    if (offset > static_cast<toff_t>(INT64_MAX) ||
        fseeko(AsFile(handle), static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    const off_t position = ftello(AsFile(handle));
    return position < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(position);
}

int CloseProc(thandle_t /*handle*/)
{
    return 0; // the caller closes the stream
}

// Measures by seeking to the end and back, so that a call in the middle of reading or writing
// leaves the position where it was. Failure to measure gives 0.
toff_t SizeProc(thandle_t handle)
{
    std::FILE* file = AsFile(handle);
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(file);
    fseeko(file, position, SEEK_SET);
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

int MapProc(thandle_t /*handle*/, void** /*base*/, toff_t* /*size*/)
{
    return 0;
}

void UnmapProc(thandle_t /*handle*/, void* /*base*/, toff_t /*size*/) {}

/// A whole TIFF file in memory. libtiff reads mapped files leniently (a strip or tile whose
/// byte count runs past the end is cut there instead of failing), and a TIFF is read by random
/// access anyway, so the reader maps the file's bytes.
struct TiffMemory {
    // libtiff holds a pointer into this buffer after mapping it, so it must not be resized while
    // the TIFF is open.
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};

TiffMemory& AsMemory(thandle_t handle)
{
    return *static_cast<TiffMemory*>(handle);
}

tmsize_t MemoryReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffMemory& memory = AsMemory(handle);
    // Testing the position first keeps the subtraction below from wrapping. A read near the end is
    // short: 10 bytes asked for at position 95 of 100 give 5.
    if (size <= 0 || memory.position >= memory.bytes.size())
        return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(size), memory.bytes.size() - memory.position));
    std::memcpy(buffer, memory.bytes.data() + memory.position, count);
    memory.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWriteProc(thandle_t /*handle*/, void* /*buffer*/, tmsize_t /*size*/)
{
    return -1;
}

// SEEK_SET leaves the base at 0. A sum that would wrap past 64 bits is refused and the position
// stays; a seek beyond the end is accepted, and reads there give 0 bytes.
toff_t MemorySeekProc(thandle_t handle, toff_t offset, int whence)
{
    TiffMemory& memory = AsMemory(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = memory.position;
    else if (whence == SEEK_END)
        base = memory.bytes.size();
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    memory.position = base + offset;
    return memory.position;
}

toff_t MemorySizeProc(thandle_t handle)
{
    return AsMemory(handle).bytes.size();
}

// The result 1 says that base and size are valid, and libtiff then takes its data from the buffer
// directly.
int MemoryMapProc(thandle_t handle, void** base, toff_t* size)
{
    TiffMemory& memory = AsMemory(handle);
    *base = memory.bytes.data();
    *size = memory.bytes.size();
    return 1;
}

int SilentHandler(TIFF* /*tiff*/, void* /*data*/, const char* /*module*/, const char* /*format*/,
                  std::va_list /*args*/)
{
    return 1; // handled: libtiff's own handlers would print to the terminal
}

// Owns libtiff's open options. The allocation can fail, so Get() must be tested for null before
// use. The options are needed only during the open call and may go before the TIFF handle does.
class CTiffOpenOptions {
public:
    CTiffOpenOptions() : m_Options(TIFFOpenOptionsAlloc()) {}
    ~CTiffOpenOptions() { TIFFOpenOptionsFree(m_Options); }
    CTiffOpenOptions(const CTiffOpenOptions&) = delete;
    CTiffOpenOptions& operator=(const CTiffOpenOptions&) = delete;

    TIFFOpenOptions* Get() const { return m_Options; }

private:
    TIFFOpenOptions* m_Options;
};

/// Closes the TIFF handle; the stream stays with its caller.
class CTiffHandle {
public:
    explicit CTiffHandle(TIFF* tiff) : m_Tiff(tiff) {}
    ~CTiffHandle()
    {
        if (m_Tiff)
            TIFFClose(m_Tiff);
    }
    CTiffHandle(const CTiffHandle&) = delete;
    CTiffHandle& operator=(const CTiffHandle&) = delete;

    TIFF* Get() const { return m_Tiff; }

private:
    TIFF* m_Tiff;
};

// Owns the state of libtiff's RGBA renderer. It is released only if Begin succeeded, and must end
// before the TIFF it was begun on is closed; in ReadRgba it is a local and so does.
class CRgbaImage {
public:
    CRgbaImage() = default;
    ~CRgbaImage()
    {
        if (m_Begun)
            TIFFRGBAImageEnd(&m_Image);
    }
    CRgbaImage(const CRgbaImage&) = delete;
    CRgbaImage& operator=(const CRgbaImage&) = delete;

    bool Begin(TIFF* tiff)
    {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tiff, message))
            return false;
        // The 0 asks libtiff to go on after a decoding error, so a damaged picture can be shown as
        // far as it is readable.
        m_Begun = TIFFRGBAImageBegin(&m_Image, tiff, 0, message) != 0;
        return m_Begun;
    }
    TIFFRGBAImage& Get() { return m_Image; }

private:
    TIFFRGBAImage m_Image{};
    bool m_Begun = false;
};

// The tags that decide how a picture is read. The field widths matter: libtiff stores through
// pointers to them, 32 bits for the sizes and rows per strip, 16 bits for the other tags.
struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t rowsPerStrip = 0;
    bool tiled = false;
};

TiffLayout ReadLayout(TIFF* tiff)
{
    TiffLayout layout;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height))
        throw CRasterFormatError("TIFF file without picture size");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout.rowsPerStrip);
    // Without a photometric tag the sample count decides: 3 or more are taken as RGB, fewer as
    // grey with 0 for black.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    layout.tiled = TIFFIsTiled(tiff) != 0;
    return layout;
}

/// Pictures whose strips hold exactly the rows of a 1-, 4- or 8-bit DIB: one unsigned sample of
/// that depth per pixel, greyscale or palette, in strips.
bool HasDibRows(const TiffLayout& layout)
{
    const int bits = layout.bitsPerSample;
    const bool photometric = layout.photometric == PHOTOMETRIC_MINISWHITE ||
                             layout.photometric == PHOTOMETRIC_MINISBLACK ||
                             layout.photometric == PHOTOMETRIC_PALETTE;
    return !layout.tiled && layout.samples == 1 && (bits == 1 || bits == 4 || bits == 8) &&
           photometric && layout.sampleFormat == SAMPLEFORMAT_UINT;
}

void FillColorTable(TIFF* tiff, const TiffLayout& layout, BITMAPINFOHEADER* dib)
{
    RGBQUAD* table = DibColorTable(dib);
    const UINT colors = ColorCountForBits(layout.bitsPerSample);
    if (layout.photometric != PHOTOMETRIC_PALETTE) {
        const bool whiteIsZero = layout.photometric == PHOTOMETRIC_MINISWHITE;
        for (UINT i = 0; i < colors; ++i) {
            // Spreads the indices over 0 to 255. With 4 bits, index 5 gives 5 * 255 / 15 = 85, or
            // 170 when index 0 stands for white.
            const auto ramp = static_cast<BYTE>(i * 255 / (colors - 1));
            const BYTE level = whiteIsZero ? static_cast<BYTE>(255 - ramp) : ramp;
            table[i] = RGBQUAD{level, level, level, 0};
        }
        return;
    }
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        throw CRasterFormatError("palette TIFF file without colour map");
    // libtiff gives 2^bits entries per channel. Old writers stored 8-bit values in the 16-bit
    // fields; a map without any value above 255 is taken as such.
    const bool sixteenBits = std::any_of(red, red + colors, [](auto v) { return v > 255; }) ||
                             std::any_of(green, green + colors, [](auto v) { return v > 255; }) ||
                             std::any_of(blue, blue + colors, [](auto v) { return v > 255; });
    // In a 16-bit map 65535 becomes 255 and 32768 becomes 127; values of an 8-bit map pass
    // unchanged.
    const auto scale = [sixteenBits](std::uint16_t value) {
        return static_cast<BYTE>(sixteenBits ? value * 255u / 65535u : value);
    };
    for (UINT i = 0; i < colors; ++i)
        table[i] = RGBQUAD{scale(blue[i]), scale(green[i]), scale(red[i]), 0};
}

void ReadStrips(TIFF* tiff, const TiffLayout& layout, BITMAPINFOHEADER* dib)
{
    const std::size_t rowBytes = DibRowBytes(dib);
    const tmsize_t stripSize = TIFFStripSize(tiff);
    // The buffer must hold at least one DIB row, and the size, which follows from the file's tags,
    // is bounded before it is allocated.
    if (stripSize <= 0 || static_cast<std::uint64_t>(stripSize) < rowBytes ||
        static_cast<std::uint64_t>(stripSize) > kMaxDibImageBytes)
        throw CRasterFormatError("bad TIFF strip size");
    // A RowsPerStrip of 0 would never advance; libtiff treats such files as one strip.
    const std::uint32_t rowsPerStrip =
        std::clamp<std::uint32_t>(layout.rowsPerStrip, 1, layout.height);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripSize));
    for (std::uint32_t row = 0; row < layout.height; row += rowsPerStrip) {
        const tmsize_t decoded =
            TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, row, 0), strip.data(), stripSize);
        if (decoded < 0)
            throw CRasterFormatError("TIFF strip cannot be decoded");
        const std::uint32_t rows = std::min(rowsPerStrip, layout.height - row);
        const auto available = static_cast<std::size_t>(decoded);
        // Only rows that were decoded completely are copied. With 100 bytes per row and 250
        // decoded, the strip's rows 0 and 1 are taken and the rest of it is skipped.
        for (std::uint32_t i = 0; i < rows && (i + 1) * rowBytes <= available; ++i) {
            // TIFF rows run from the top, DIB rows from the bottom: row 0 of 100 goes to DIB row
            // 99.
            BYTE* target = DibRow(dib, static_cast<LONG>(layout.height - 1 - (row + i)));
            std::memcpy(target, strip.data() + i * rowBytes, rowBytes);
        }
    }
}

// With alpha 128 a channel of 100 gives 100 + 127 = 227; alpha 0 with channel 0 gives pure white,
// and alpha 255 leaves the channel alone. The cap covers a channel larger than its alpha.
BYTE OverWhite(std::uint32_t channel, std::uint32_t alpha)
{
    // libtiff's channels are premultiplied by alpha; what the alpha leaves uncovered is white.
    return static_cast<BYTE>(std::min<std::uint32_t>(channel + (255 - alpha), 255));
}

void ReadRgba(TIFF* tiff, const TiffLayout& layout, BITMAPINFOHEADER* dib)
{
    CRgbaImage image;
    if (!image.Begin(tiff))
        throw CRasterFormatError("TIFF picture that cannot be rendered");
    TIFFRGBAImage& rgba = image.Get();
    // Makes the first raster row the top one; the row flip below depends on it.
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    // 16 MB hold 4194304 pixels of 4 bytes, which is 4194 rows at a width of 1000. The lower bound
    // of 1 keeps the loop advancing when a single row is larger than the band.
    const std::uint32_t band = std::clamp<std::uint32_t>(
        static_cast<std::uint32_t>(kRasterBandBytes / 4 / layout.width), 1, layout.height);
    std::vector<std::uint32_t> raster(std::size_t{layout.width} * band);
    for (std::uint32_t row = 0; row < layout.height; row += band) {
        const std::uint32_t rows = std::min(band, layout.height - row);
        rgba.row_offset = static_cast<int>(row);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), layout.width, rows))
            throw CRasterFormatError("TIFF picture cannot be decoded");
        for (std::uint32_t i = 0; i < rows; ++i) {
            BYTE* target = DibRow(dib, static_cast<LONG>(layout.height - 1 - (row + i)));
            const std::uint32_t* source = raster.data() + std::size_t{i} * layout.width;
            for (std::uint32_t x = 0; x < layout.width; ++x) {
                const std::uint32_t value = source[x];
                const std::uint32_t alpha = TIFFGetA(value);
                target[x * 3] = OverWhite(TIFFGetB(value), alpha);
                target[x * 3 + 1] = OverWhite(TIFFGetG(value), alpha);
                target[x * 3 + 2] = OverWhite(TIFFGetR(value), alpha);
            }
        }
    }
}

/// libtiff options with silent handlers and bounded allocations.
void SetOpenOptions(TIFFOpenOptions* options)
{
    TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
    // No strip, tile or table of a readable picture needs more than the largest DIB's rows at
    // 8 bytes per pixel (16-bit RGBA), up to the largest global block.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<std::uint64_t>(
                                                     kMaxDibPixels * 8, kMaxGlobalBlockBytes)));
}

TiffMemory ReadWholeFile(std::FILE* file)
{
    CFileReader in(file);
    if (in.GetBytesLeft() > kMaxGlobalBlockBytes)
        throw CRasterFormatError("TIFF file too large");
    TiffMemory memory;
    memory.bytes.resize(static_cast<std::size_t>(in.GetBytesLeft()));
    in.ReadBytes(memory.bytes);
    return memory;
}

HGLOBAL ReadTiff(std::FILE* file)
{
    // Declared before the TIFF handle so that it is destroyed after it; libtiff uses these bytes
    // until the handle is closed.
    TiffMemory memory = ReadWholeFile(file);
    CTiffOpenOptions options;
    if (!options.Get())
        throw CRasterFormatError("no memory for TIFF options");
    SetOpenOptions(options.Get());
    CTiffHandle tiff(TIFFClientOpenExt("", "r", &memory, MemoryReadProc, MemoryWriteProc,
                                       MemorySeekProc, CloseProc, MemorySizeProc, MemoryMapProc,
                                       UnmapProc, options.Get()));
    if (!tiff.Get())
        throw CRasterFormatError("Error encountered while opening TIFF file");
    const TiffLayout layout = ReadLayout(tiff.Get());
    const bool dibRows = HasDibRows(layout);
    const int bits = dibRows ? layout.bitsPerSample : 24;
    // The size comes from tags that a tiny file can set to huge values, so both limits are tested
    // before the DIB is allocated.
    CheckPictureLimit(layout.width, layout.height);
    if (!IsDibSizeAllowed(layout.width, layout.height, bits))
        throw CRasterFormatError("bad TIFF picture size");
    COwnedDib dib =
        COwnedDib::Create(static_cast<LONG>(layout.width), static_cast<LONG>(layout.height), bits);
    if (!dib)
        throw CRasterFormatError("No space for DIB image");
    if (dibRows) {
        FillColorTable(tiff.Get(), layout, dib.GetHeader());
        ReadStrips(tiff.Get(), layout, dib.GetHeader());
    } else {
        ReadRgba(tiff.Get(), layout, dib.GetHeader());
    }
    return dib.Release();
}

struct TiffWriteLayout {
    std::uint16_t samples = 1;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_PACKBITS;
};

// Colour DIBs become three 8-bit samples, so the fourth byte of 32-bit pixels is not stored.
// Indexed ones keep their depth, and their colour table decides the photometric: a grey ramp or a
// white-then-black pair needs no stored map, and other tables are written as a palette.
TiffWriteLayout ChooseTiffPhotometric(const BITMAPINFOHEADER* dib)
{
    TiffWriteLayout layout;
    const int bits = dib->biBitCount;
    if (bits >= 24) {
        layout.samples = 3;
        layout.photometric = PHOTOMETRIC_RGB;
        return layout;
    }
    layout.bitsPerSample = static_cast<std::uint16_t>(bits);
    if (IsDibGreyRamp(dib))
        layout.photometric = PHOTOMETRIC_MINISBLACK;
    else if (IsDibWhiteThenBlack(dib))
        layout.photometric = PHOTOMETRIC_MINISWHITE;
    else
        layout.photometric = PHOTOMETRIC_PALETTE;
    // Group 4 fax coding handles only two-level pictures and is used here for black and white; a
    // 1-bit picture with other colours stays with PackBits, as do 8-bit and colour ones.
    if (bits == 4)
        layout.compression = COMPRESSION_NONE;
    else if (bits == 1 && layout.photometric != PHOTOMETRIC_PALETTE)
        layout.compression = COMPRESSION_CCITTFAX4;
    return layout;
}

bool SetTags(TIFF* tiff, const BITMAPINFOHEADER* dib, const TiffWriteLayout& layout,
             std::array<std::vector<std::uint16_t>, 3>& colorMap)
{
    // The order matters at the end: TIFFDefaultStripSize works from the size, depth and
    // compression set before it. UINT32_MAX leaves the choice of strip size to libtiff.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(DibWidth(dib))) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(DibHeight(dib))) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, UINT32_MAX));
    if (!ok || layout.photometric != PHOTOMETRIC_PALETTE)
        return ok;
    const UINT colors = ColorCountForBits(dib->biBitCount);
    for (auto& channel : colorMap)
        channel.assign(colors, 0);
    for (UINT i = 0; i < colors; ++i) {
        const RGBQUAD entry = DibColorEntry(dib, i);
        // 65535 / 255 is 257, so 128 is stored as 32896, and FillColorTable turns it back into
        // exactly 128.
        colorMap[0][i] = static_cast<std::uint16_t>(entry.rgbRed * 65535u / 255u);
        colorMap[1][i] = static_cast<std::uint16_t>(entry.rgbGreen * 65535u / 255u);
        colorMap[2][i] = static_cast<std::uint16_t>(entry.rgbBlue * 65535u / 255u);
    }
    return TIFFSetField(tiff, TIFFTAG_COLORMAP, colorMap[0].data(), colorMap[1].data(),
                        colorMap[2].data()) != 0;
}

/// One row in TIFF order: indices as they are, colour pixels as red, green, blue.
void FillScanline(const BITMAPINFOHEADER* dib, LONG dibRow, std::vector<std::uint8_t>& line)
{
    const BYTE* row = DibRow(dib, dibRow);
    const int bits = dib->biBitCount;
    if (bits <= 8) {
        std::memcpy(line.data(), row, DibRowBytes(dib));
        return;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(bits / 8);
    for (LONG x = 0; x < DibWidth(dib); ++x) {
        const BYTE* pixel = row + static_cast<std::size_t>(x) * pixelBytes;
        std::uint8_t* out = line.data() + static_cast<std::size_t>(x) * 3;
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
    }
}

bool WriteTiff(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    CTiffHandle tiff(OpenTiffOnFile(file, "", "w"));
    if (!tiff.Get())
        return false;
    const TiffWriteLayout layout = ChooseTiffPhotometric(dib);
    std::array<std::vector<std::uint16_t>, 3> colorMap;
    if (!SetTags(tiff.Get(), dib, layout, colorMap))
        return false;
    const tmsize_t scanline = TIFFScanlineSize(tiff.Get());
    if (scanline <= 0)
        return false;
    // Large enough for three uses: the bytes TIFFWriteScanline takes, the DIB row copied for
    // indexed pictures, and the red, green, blue triples.
    std::vector<std::uint8_t> line(
        std::max({static_cast<std::size_t>(scanline), DibRowBytes(dib),
                  static_cast<std::size_t>(DibWidth(dib)) * layout.samples}));
    const LONG height = DibHeight(dib);
    for (LONG i = 0; i < height; ++i) {
        // Scanline 0 is the top row, which is the last DIB row. Scanlines go out in rising order,
        // because libtiff cannot write compressed strips at random.
        FillScanline(dib, height - 1 - i, line);
        if (TIFFWriteScanline(tiff.Get(), line.data(), static_cast<std::uint32_t>(i), 0) < 0)
            return false;
    }
    // Flushed here because TIFFClose, run by the handle's destructor, returns nothing and could
    // not report a failed write.
    return TIFFFlush(tiff.Get()) != 0;
}

} // namespace

// The caller closes the result with TIFFClose, and the stream after that, since libtiff may still
// write during the close. Null means no stream, no memory for the options or a file that libtiff
// refuses.
TIFF* OpenTiffOnFile(std::FILE* file, const char* name, const char* mode)
{
    if (!file)
        return nullptr;
    CTiffOpenOptions options;
    if (!options.Get())
        return nullptr;
    SetOpenOptions(options.Get());
    return TIFFClientOpenExt(name ? name : "", mode, file, ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc, options.Get());
}

HGLOBAL ReadTiffFile(std::FILE* file, std::string* message)
{
    try {
        return ReadTiff(file);
    } catch (const CRasterFormatError& error) {
        if (message)
            *message = error.what();
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL WriteTiffFile(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    if (!file || !IsPackedDibHeaderValid(dib))
        return FALSE;
    const int bits = dib->biBitCount;
    // 16-bit DIBs are refused: ChooseTiffPhotometric treats depths below 24 as indices into a
    // colour table, and FillScanline has no conversion for two-byte pixels.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return FALSE;
    try {
        // The stream is flushed after WriteTiff has returned and so closed its TIFF handle, when
        // libtiff has nothing left to write.
        return WriteTiff(dib, file) && FlushWrittenFile(file) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
