/*
 * Forwards image operations to an implementation object chosen by file format, and answers with
 * zero, FALSE, null or -1 while there is none. Loading or saving settles the format first, from
 * the caller or else from the path's extension, and replaces the implementation when the format
 * differs. m_Impl and m_Format therefore have to change together. PNG and XPM are known by
 * extension but have no implementation class here, so loading one leaves the image empty.
 */
#include "render/raster_image.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "render/image_impl_bmp.h"
#include "render/image_impl_gif.h"
#include "render/image_impl_jpg.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

struct FormatName {
    std::string_view extension;
    int format;
};

/// Sorted by extension, for a search by halving.
constexpr std::array<FormatName, 5> kFormats = {{
    {"BMP", kImageFormatBmp},
    {"GIF", kImageFormatGif},
    {"JPG", kImageFormatJpg},
    {"PNG", kImageFormatPng},
    {"XPM", kImageFormatXpm},
}};

// Orders like strcmp but ignores case, and a prefix sorts first: "jp" comes before "JPG". The
// casts matter because toupper is undefined for negative char values.
int CompareWithoutCase(std::string_view a, std::string_view b)
{
    const std::size_t length = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Applies to each JPEG implementation made by MakeImpl, whether for loading or for saving.
constexpr int kDefaultJpegQuality = 30;

} // namespace

CRasterImage::CRasterImage(const std::string& path, int format)
{
    Load(path, format);
}

CRasterImage::~CRasterImage() = default;

int CRasterImage::GetStride() const
{
    return m_Impl ? m_Impl->GetStride() : 0;
}

int CRasterImage::GetWidth() const
{
    return m_Impl ? m_Impl->GetWidth() : 0;
}

int CRasterImage::GetHeight() const
{
    return m_Impl ? m_Impl->GetHeight() : 0;
}

int CRasterImage::GetBitCount() const
{
    return m_Impl ? m_Impl->GetBitCount() : 0;
}

int CRasterImage::GetColorFlags() const
{
    return m_Impl ? m_Impl->GetColorFlags() : 0;
}

BOOL CRasterImage::IsInside(int x, int y) const
{
    return m_Impl ? m_Impl->IsInside(x, y) : FALSE;
}

// An existing implementation keeps its format. Without one a nameless BMP is set up, which
// MakeImpl can provide, so the call below has an object to work on.
int CRasterImage::Create(int width, int height, int bitCount, int colorFlags)
{
    if (!m_Impl) {
        m_Format = kImageFormatBmp;
        m_FileName.clear();
        m_Impl = MakeImpl(m_FileName, m_Format);
    }
    return m_Impl->Create(width, height, bitCount, colorFlags);
}

// Replaces the implementation even on failure, so the old picture is gone either way. The caller's
// format becomes kImageFormatNone when no class handles it.
int CRasterImage::CreateImpl(const std::string& fileName, int& format)
{
    m_Impl = MakeImpl(fileName, format);
    if (!m_Impl)
        format = kImageFormatNone;
    m_Format = format;
    return m_Impl ? 1 : 0;
}

int CRasterImage::Draw(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const
{
    return m_Impl ? m_Impl->Draw(dc, x, y, width, height, sourceX, sourceY) : 0;
}

int CRasterImage::Stretch(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                          int sourceWidth, int sourceHeight) const
{
    return m_Impl ? m_Impl->Stretch(dc, x, y, width, height, sourceX, sourceY, sourceWidth,
                                    sourceHeight)
                  : 0;
}

std::unique_ptr<CBitmap> CRasterImage::CreateBitmap() const
{
    const BITMAPINFOHEADER* dib = m_Impl ? m_Impl->GetDib() : nullptr;
    if (!dib)
        return nullptr;
    CDC screen;
    screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    CPalette* previous = nullptr;
    // The image's palette is selected before the conversion so that colours are matched against it
    // on a palette display; the previous one goes back before the context is destroyed.
    if (CImagePalette* palette = m_Impl->GetPalette()) {
        previous = screen.SelectPalette(palette, FALSE);
        screen.RealizePalette();
    }
    const HBITMAP handle = CreateDIBitmap(&screen, dib, CBM_INIT, m_Impl->GetBits(),
                                          reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
    if (previous)
        screen.SelectPalette(previous, FALSE);
    auto bitmap = std::make_unique<CBitmap>();
    if (!handle || !bitmap->Attach(handle)) {
        // Until Attach succeeds the handle belongs to this method and must be deleted here;
        // afterwards the CBitmap owns it.
        DeleteObject(handle);
        return nullptr;
    }
    return bitmap;
}

// Returns -1 without an implementation, since 0 is a valid palette index.
int CRasterImage::GetPixelIndex(int x, int y) const
{
    return m_Impl ? m_Impl->GetPixelIndex(x, y) : -1;
}

BOOL CRasterImage::GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const
{
    return m_Impl ? m_Impl->GetPixelRGB(x, y, red, green, blue) : FALSE;
}

BOOL CRasterImage::SetPixelIndex(int x, int y, int index)
{
    return m_Impl ? m_Impl->SetPixelIndex(x, y, index) : FALSE;
}

BOOL CRasterImage::SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue)
{
    return m_Impl ? m_Impl->SetPixelRGB(x, y, red, green, blue) : FALSE;
}

BOOL CRasterImage::SetPalette(int count, const BYTE* reds, const BYTE* greens, const BYTE* blues)
{
    return m_Impl ? m_Impl->SetPalette(count, reds, greens, blues) : FALSE;
}

BOOL CRasterImage::SetPaletteFromTriples(int count, const BYTE* triples)
{
    return m_Impl ? m_Impl->SetPaletteFromTriples(count, triples) : FALSE;
}

// Takes ownership in either case: without an implementation the palette is destroyed on return.
void CRasterImage::AttachPalette(std::unique_ptr<CImagePalette> palette)
{
    if (m_Impl)
        m_Impl->AttachPalette(std::move(palette));
}

CImagePalette* CRasterImage::GetPalette() const
{
    return m_Impl ? m_Impl->GetPalette() : nullptr;
}

BOOL CRasterImage::IsValid() const
{
    return m_Impl && m_Impl->GetDib() ? TRUE : FALSE;
}

BYTE* CRasterImage::GetBits() const
{
    return m_Impl ? m_Impl->GetBits() : nullptr;
}

// Reports no failure itself; IsValid tells afterwards whether there is a picture. An
// implementation of the same format is reused, and an unknown extension leaves none.
void CRasterImage::Load(const std::string& path, int format)
{
    m_FileName = path;
    format = ResolveFormat(path, format);
    if (!m_Impl || format != m_Format)
        CreateImpl(path, format);
    if (m_Impl)
        m_Impl->ReadFile(path);
}

int CRasterImage::Save(const std::string& path, int format)
{
    if (!m_Impl)
        return 0;
    m_FileName = path;
    format = ResolveFormat(path, format);
    // Another format needs a new implementation that takes over the picture. If there is no class
    // for it, 0 is returned with the old implementation still in place. After the switch the image
    // stays in the new format, even when writing the file fails.
    if (format != m_Format) {
        std::unique_ptr<CImageImpl> impl = MakeImpl(path, format);
        if (!impl)
            return 0;
        impl->TransferFrom(*m_Impl);
        m_Impl = std::move(impl);
        m_Format = format;
    }
    return m_Impl->SaveFile(path);
}

std::string CRasterImage::GetFileExtension(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == path.size())
        return {};
    // A dot before the last separator belongs to a directory: "/a.b/c" has no extension, while
    // "x.tar.gif" gives "gif". Both slash styles count.
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos && separator > dot)
        return {};
    return path.substr(dot + 1);
}

int CRasterImage::LookupImageFormat(const std::string& extension)
{
    // The search range is low up to but not including high, and relies on kFormats being sorted.
    // For "gif" the middle is 2 (JPG), so high becomes 2, and the next middle, 1, matches. "jpeg"
    // is not in the table and gives kImageFormatNone.
    std::size_t low = 0;
    std::size_t high = kFormats.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const int order = CompareWithoutCase(extension, kFormats[middle].extension);
        if (order == 0)
            return kFormats[middle].format;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return kImageFormatNone;
}

std::unique_ptr<CImageImpl> CRasterImage::MakeImpl(const std::string& fileName, int format)
{
    switch (format) {
    case kImageFormatBmp: return std::make_unique<CImageImplBMP>(fileName);
    case kImageFormatJpg: return std::make_unique<CImageImplJPG>(fileName, kDefaultJpegQuality);
    case kImageFormatGif: return std::make_unique<CImageImplGIF>(fileName);
    default: return nullptr;
    }
}

// A format given by the caller wins over the extension, so a path may carry any ending.
int CRasterImage::ResolveFormat(const std::string& path, int format) const
{
    return format == kImageFormatNone ? LookupImageFormat(GetFileExtension(path)) : format;
}
