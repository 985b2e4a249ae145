/*
 * Decodes JPEG streams into DIBs and encodes rows into JPEG streams with libjpeg. A decode runs in
 * two guarded stages: StartReading reads the header and picks the output format, ReadJpeg then
 * checks the size and allocates the DIB, and DecodeRows fills it. An encode has one stage,
 * Compress, which pulls each row from the caller's source. Fatal libjpeg errors jump back to the
 * stage that is running, which returns false, and the text is left in the JpegErrors of the reader
 * or writer object.
 */
#include "render/jpeg_codec.h"

#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

// The functions that set a jump point hold nothing that needs destruction and call helpers for
// the work, so a jump from libjpeg skips no destructor and clobbers no local.

namespace {

/// Progressive files can hold any number of scans, each costing a pass over the picture; real
/// encoders write at most a few dozen.
constexpr int kMaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr manager{}; // first: libjpeg sees only this part
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

// The cast holds because err points to the manager, the first member of JpegErrors.
JpegErrors& ErrorsOf(j_common_ptr info)
{
    return *reinterpret_cast<JpegErrors*>(info->err);
}

// libjpeg requires that this handler does not return. The text is formatted before the jump, while
// the error details are at hand; the jump point must belong to a function that is still running,
// which is why each stage sets its own.
void JpegErrorExit(j_common_ptr info)
{
    JpegErrors& errors = ErrorsOf(info);
    (*info->err->format_message)(info, errors.message);
    std::longjmp(errors.jump, 1);
}

// Warnings and trace messages end here, so data that libjpeg can patch up still gives a picture.
void IgnoreMessage(j_common_ptr /*info*/, int /*level*/) {}

void MonitorProgress(j_common_ptr info)
{
    // Only a decompressor has input_scan_number, so the cast below needs this check.
    if (!info->is_decompressor)
        return;
    // Scan 500 still passes; scan 501 ends the decode through the same jump as a libjpeg error.
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans)
        return;
    JpegErrors& errors = ErrorsOf(info);
    std::strcpy(errors.message, "too many scans");
    std::longjmp(errors.jump, 1);
}

void InstallErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    // Set after jpeg_std_error, which fills in the default handlers and would overwrite these.
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.emit_message = IgnoreMessage;
}

/// libjpeg's largest buffers (whole-picture coefficients of progressive files) stay within what
/// the largest picture needs.
long MemoryLimit()
{
    return static_cast<long>(
        std::min<std::uint64_t>(kMaxDibPixels * 12 + (16u << 20), kMaxGlobalBlockBytes));
}

class CJpegDecompressor {
public:
    CJpegDecompressor()
    {
        InstallErrors(m_Errors);
        m_Info.err = &m_Errors.manager;
        m_Progress.progress_monitor = MonitorProgress;
    }
    ~CJpegDecompressor()
    {
        if (m_Created)
            jpeg_destroy_decompress(&m_Info);
    }
    // A copy's m_Info would still point to the error manager and progress record of the first
    // object.
    CJpegDecompressor(const CJpegDecompressor&) = delete;
    CJpegDecompressor& operator=(const CJpegDecompressor&) = delete;

    jpeg_decompress_struct m_Info{};
    JpegErrors m_Errors;
    jpeg_progress_mgr m_Progress{};
    // Set once libjpeg has set up m_Info, so the destructor destroys only what was created, also
    // after a jump.
    bool m_Created = false;
};

class CJpegCompressor {
public:
    CJpegCompressor()
    {
        InstallErrors(m_Errors);
        m_Info.err = &m_Errors.manager;
    }
    ~CJpegCompressor()
    {
        if (m_Created)
            jpeg_destroy_compress(&m_Info);
    }
    CJpegCompressor(const CJpegCompressor&) = delete;
    CJpegCompressor& operator=(const CJpegCompressor&) = delete;

    jpeg_compress_struct m_Info{};
    JpegErrors m_Errors;
    bool m_Created = false;
};

void ChooseOutput(j_decompress_ptr info)
{
    // libjpeg does not convert CMYK to RGB, so both CMYK kinds come out as CMYK and CmykToBgr
    // finishes the work. The BGR order matches a 24-bit DIB, which lets CopyRows copy whole rows.
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: info->out_color_space = JCS_CMYK; break;
    default: info->out_color_space = JCS_EXT_BGR; break;
    }
    // Fills in the output size and component count now, because ReadJpeg needs the size before
    // decompression starts.
    jpeg_calc_output_dimensions(info);
}

bool StartReading(CJpegDecompressor* reader, std::FILE* file)
{
    if (setjmp(reader->m_Errors.jump))
        return false;
    jpeg_create_decompress(&reader->m_Info);
    reader->m_Created = true;
    // Set ahead of the header and the decoding, so it covers the buffers they ask for.
    reader->m_Info.mem->max_memory_to_use = MemoryLimit();
    // jpeg_create_decompress clears the structure apart from a few fields such as err, so the
    // progress record can only be attached afterwards.
    reader->m_Info.progress = &reader->m_Progress;
    jpeg_stdio_src(&reader->m_Info, file);
    jpeg_read_header(&reader->m_Info, TRUE);
    ChooseOutput(&reader->m_Info);
    return true;
}

/// CMYK as Adobe programs store it (inverted) or as the standard says, to blue, green, red.
void CmykToBgr(const JSAMPLE* in, BYTE* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        const JSAMPLE* p = in + std::size_t{x} * 4;
        // Brings both storage forms to the same scale, where 255 means no ink. Inverted values 200
        // and 128 give 200 * 128 / 255 = 100; the plain form stores them as 55 and 127 and gives
        // 100 too.
        const int k = inverted ? p[3] : 255 - p[3];
        const auto channel = [&](int value) {
            const int ink = inverted ? value : 255 - value;
            return static_cast<BYTE>(ink * k / 255);
        };
        out[x * 3] = channel(p[2]);
        out[x * 3 + 1] = channel(p[1]);
        out[x * 3 + 2] = channel(p[0]);
    }
}

void CopyRows(j_decompress_ptr info, BITMAPINFOHEADER* dib)
{
    const JDIMENSION width = info->output_width;
    // The row buffer comes from libjpeg's image pool, so it is released with the decompressor even
    // when an error jumps out of the loop.
    JSAMPARRAY buffer =
        (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                   width * static_cast<JDIMENSION>(info->output_components), 1);
    const LONG height = DibHeight(dib);
    const std::size_t rowBytes = DibRowBytes(dib);
    while (info->output_scanline < info->output_height) {
        const JDIMENSION y = info->output_scanline;
        // Without a row the scanline counter would not move, and the loop would never end.
        if (jpeg_read_scanlines(info, buffer, 1) != 1)
            break;
        BYTE* target = DibRow(dib, height - 1 - static_cast<LONG>(y));
        if (info->out_color_space == JCS_CMYK)
            CmykToBgr(buffer[0], target, width, info->saw_Adobe_marker != 0);
        else
            std::memcpy(target, buffer[0], rowBytes);
    }
}

bool DecodeRows(CJpegDecompressor* reader, BITMAPINFOHEADER* dib)
{
    if (setjmp(reader->m_Errors.jump))
        return false;
    jpeg_start_decompress(&reader->m_Info);
    CopyRows(&reader->m_Info, dib);
    jpeg_finish_decompress(&reader->m_Info);
    return true;
}

void FillGreyTable(BITMAPINFOHEADER* dib)
{
    RGBQUAD* table = DibColorTable(dib);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        table[i] = RGBQUAD{level, level, level, 0};
    }
}

HGLOBAL ReadJpeg(std::FILE* file, std::string* message)
{
    CJpegDecompressor reader;
    const auto fail = [&]() -> HGLOBAL {
        if (message)
            *message = reader.m_Errors.message;
        return 0;
    };
    if (!StartReading(&reader, file))
        return fail();
    const jpeg_decompress_struct& info = reader.m_Info;
    // CMYK pictures count as 24 bits as well, since their rows are converted on the way into the
    // DIB.
    const int bits = info.out_color_space == JCS_GRAYSCALE ? 8 : 24;
    if (!IsPictureWithinLimit(info.output_width, info.output_height)) {
        if (message)
            *message = GetPictureTooLargeMessage(info.output_width, info.output_height);
        return 0;
    }
    if (!IsDibSizeAllowed(info.output_width, info.output_height, bits)) {
        if (message)
            *message = "picture too large";
        return 0;
    }
    // Allocated here, outside the functions that set jump points, so that an error during decoding
    // returns to this function normally and its destructor runs.
    COwnedDib dib = COwnedDib::Create(static_cast<LONG>(info.output_width),
                                      static_cast<LONG>(info.output_height), bits);
    if (!dib) {
        if (message)
            *message = "DIB allocation failed";
        return 0;
    }
    if (bits == 8)
        FillGreyTable(dib.GetHeader());
    // A fatal error during the rows gives up the whole picture; the handle is released to the
    // caller only after a complete pass.
    if (!DecodeRows(&reader, dib.GetHeader()))
        return fail();
    return dib.Release();
}

void WriteRows(j_compress_ptr info, const JpegRowSource* rows, BYTE* row, std::size_t rowBytes)
{
    JSAMPROW pointer = row;
    // jpeg_write_scanlines advances next_scanline, so one buffer serves every row, with row 0 at
    // the top.
    while (info->next_scanline < info->image_height) {
        const auto y = static_cast<int>(info->next_scanline);
        (*rows)(y, std::span(row, rowBytes));
        jpeg_write_scanlines(info, &pointer, 1);
    }
}

bool Compress(CJpegCompressor* writer, std::FILE* file, const JpegWriteSettings* settings,
              const JpegRowSource* rows, BYTE* row, std::size_t rowBytes)
{
    if (setjmp(writer->m_Errors.jump))
        return false;
    jpeg_create_compress(&writer->m_Info);
    writer->m_Created = true;
    jpeg_stdio_dest(&writer->m_Info, file);
    writer->m_Info.image_width = static_cast<JDIMENSION>(settings->width);
    writer->m_Info.image_height = static_cast<JDIMENSION>(settings->height);
    writer->m_Info.input_components = settings->color ? 3 : 1;
    writer->m_Info.in_color_space = settings->color ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, as the
    // defaults would reset it.
    jpeg_set_defaults(&writer->m_Info);
    // Values outside 0 to 100 are pulled to the nearer end, and TRUE keeps the quantisation tables
    // within baseline limits.
    jpeg_set_quality(&writer->m_Info, std::clamp(settings->quality, 0, 100), TRUE);
    jpeg_start_compress(&writer->m_Info, TRUE);
    WriteRows(&writer->m_Info, rows, row, rowBytes);
    jpeg_finish_compress(&writer->m_Info);
    return true;
}

} // namespace

HGLOBAL ReadJpegStream(std::FILE* file, std::string* message)
{
    // A missing file or failed allocation returns 0 without touching the message.
    if (!file)
        return 0;
    try {
        return ReadJpeg(file, message);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool WriteJpegStream(std::FILE* file, const JpegWriteSettings& settings, const JpegRowSource& rows,
                     std::string* message)
{
    if (!file || settings.width <= 0 || settings.height <= 0 || !rows)
        return false;
    try {
        const std::size_t rowBytes =
            static_cast<std::size_t>(settings.width) * (settings.color ? 3u : 1u);
        // The row belongs to this function and not to Compress, so a jump inside Compress cannot
        // skip its destructor.
        std::vector<BYTE> row(rowBytes);
        CJpegCompressor writer;
        if (!Compress(&writer, file, &settings, &rows, row.data(), rowBytes)) {
            if (message)
                *message = writer.m_Errors.message;
            return false;
        }
        // Finishing the compression is not enough for success; the flush has to succeed too.
        return FlushWrittenFile(file);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
