// The raster picture writers of the exports: each renders a request and writes it as BMP,
// JPEG, GIF, PNG, TIFF or TGA. A file is written under a temporary name beside the target and
// renamed when complete, so a failure leaves any earlier file as it was and never an empty one.

#include "document/schemat_doc.h"
#include "export/image_export.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "render/color_quantizer.h"
#include "render/jpeg_file.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"
#include "render/raster_image.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

inline constexpr UINT IDS_CANNOT_OPEN_FILE = 33140;
inline constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;

/// A packed DIB freed when it goes.
class CDibHolder {
public:
    explicit CDibHolder(HGLOBAL dib) : m_Dib(dib) {}
    ~CDibHolder()
    {
        if (m_Dib)
            GlobalFree(m_Dib);
    }
    CDibHolder(const CDibHolder&) = delete;
    CDibHolder& operator=(const CDibHolder&) = delete;
    HGLOBAL Get() const { return m_Dib; }

private:
    HGLOBAL m_Dib = 0;
};

/// The temporary name a picture is written under: the target's name with "~" before it, in
/// the same folder, so that the rename stays on one file system and the extension is kept.
std::string PartialPath(const std::string& path)
{
    const std::filesystem::path target(path);
    return (target.parent_path() / ("~" + target.filename().string())).string();
}

BOOL ReportCannotOpen(const std::string& path)
{
    AfxMessageBox(IDS_CANNOT_OPEN_FILE, path, MB_ICONEXCLAMATION);
    return FALSE;
}

/// Moves a completely written temporary file onto the target; reports a failure.
BOOL Commit(const std::string& partial, const std::string& path)
{
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (!error)
        return TRUE;
    std::filesystem::remove(partial, error);
    return ReportCannotOpen(path);
}

/// Whether the temporary file can be made; the writers that report their own failures are
/// asked only then, so that a folder that does not exist gives one clear message.
BOOL CanCreate(const std::string& partial)
{
    std::FILE* probe = std::fopen(partial.c_str(), "wb");
    if (!probe)
        return FALSE;
    std::fclose(probe);
    return TRUE;
}

/// Writes the packed DIB through a file writer of the render library.
BOOL WriteDibWith(const std::string& path, HGLOBAL dib,
                  BOOL (*writer)(const BITMAPINFOHEADER*, std::FILE*))
{
    const std::string partial = PartialPath(path);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return ReportCannotOpen(path);
    BOOL written = FALSE;
    if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))) {
        written = writer(header, file);
        GlobalUnlock(dib);
    }
    if (std::fclose(file) != 0)
        written = FALSE;
    if (!written) {
        std::error_code error;
        std::filesystem::remove(partial, error);
        return ReportCannotOpen(path);
    }
    return Commit(partial, path);
}

/// The rendered picture as a packed DIB of the bit count; 0 after a message when it could not
/// be rendered or converted.
HGLOBAL RenderAndConvert(CSchematDoc& document, const std::string& path,
                         ImageExportRequest& request, int bitCount)
{
    std::unique_ptr<CBitmap> bitmap = document.RenderToDib(request, nullptr);
    if (!bitmap) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONEXCLAMATION);
        return 0;
    }
    const HGLOBAL dib = BitmapToDibEx(*bitmap, bitCount, 0);
    if (!dib)
        ReportCannotOpen(path);
    return dib;
}

} // namespace

BOOL CSchematDoc::WriteBmp(const char* path, ImageExportRequest& request)
{
    const std::string target = path ? path : "";
    CDibHolder dib(RenderAndConvert(*this, target, request, request.m_BitCount));
    if (!dib.Get())
        return FALSE;
    // The BMP writer replaces the file only after a complete write.
    if (!WriteDibToBmpFile(target, dib.Get()))
        return ReportCannotOpen(target);
    return TRUE;
}

BOOL CSchematDoc::WritePng(const char* path, ImageExportRequest& request)
{
    const std::string target = path ? path : "";
    CDibHolder dib(RenderAndConvert(*this, target, request, request.m_BitCount));
    return dib.Get() ? WriteDibWith(target, dib.Get(), &WritePngFile) : FALSE;
}

BOOL CSchematDoc::WriteTiff(const char* path, ImageExportRequest& request)
{
    const std::string target = path ? path : "";
    CDibHolder dib(RenderAndConvert(*this, target, request, request.m_BitCount));
    return dib.Get() ? WriteDibWith(target, dib.Get(), &WriteTiffFile) : FALSE;
}

BOOL CSchematDoc::WriteTga(const char* path, ImageExportRequest& request)
{
    const std::string target = path ? path : "";
    CDibHolder dib(RenderAndConvert(*this, target, request, 24));
    return dib.Get() ? WriteDibWith(target, dib.Get(), &WriteTgaFile) : FALSE;
}

BOOL CSchematDoc::WriteJpeg(const char* path, ImageExportRequest& request, int quality)
{
    const std::string target = path ? path : "";
    CDibHolder dib(RenderAndConvert(*this, target, request, 24));
    if (!dib.Get())
        return FALSE;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib.Get()));
    if (!header)
        return ReportCannotOpen(target);
    const std::size_t width = static_cast<std::size_t>(header->biWidth);
    const std::size_t height = static_cast<std::size_t>(header->biHeight);
    // A 24-bit DIB has no colour table; its rows are padded to four bytes and stored bottom-up.
    const std::size_t rowSize = (width * 3 + 3) & ~std::size_t{3};
    const BYTE* rows = reinterpret_cast<const BYTE*>(header) + header->biSize;
    std::vector<BYTE> buffer(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        const BYTE* from = rows + (height - 1 - y) * rowSize;
        BYTE* to = buffer.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    GlobalUnlock(dib.Get());
    const std::string partial = PartialPath(target);
    if (!CanCreate(partial))
        return ReportCannotOpen(target);
    // The JPEG writer reports its own failures.
    if (!JpegFile::SaveRgbBuffer(partial, buffer.data(), static_cast<UINT>(width),
                                 static_cast<UINT>(height), TRUE, quality)) {
        std::error_code error;
        std::filesystem::remove(partial, error);
        return FALSE;
    }
    return Commit(partial, target);
}

BOOL CSchematDoc::WriteGif(const char* path, ImageExportRequest& request, CProgressDlg* progress,
                           COLORREF* color)
{
    const std::string target = path ? path : "";
    DibSectionInfo section;
    std::unique_ptr<CBitmap> bitmap = RenderToDib(request, &section);
    if (!bitmap || !section.m_pBits) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONEXCLAMATION);
        return FALSE;
    }
    const std::size_t count =
        static_cast<std::size_t>(section.m_Width) * static_cast<std::size_t>(section.m_Height);
    const std::span<const std::uint32_t> pixels(static_cast<const std::uint32_t*>(section.m_pBits),
                                                count);
    const CColorQuantizer::ProgressStep step = [progress] {
        if (progress)
            progress->StepIt();
    };
    const std::string partial = PartialPath(target);
    if (!CanCreate(partial))
        return ReportCannotOpen(target);
    const int saved = SaveQuantizedImage(partial, pixels, section.m_Width, section.m_Height, step,
                                         color, kImageFormatGif);
    bitmap.reset();
    if (progress)
        progress->StepIt();
    if (!saved) {
        std::error_code error;
        std::filesystem::remove(partial, error);
        return ReportCannotOpen(target);
    }
    return Commit(partial, target);
}
