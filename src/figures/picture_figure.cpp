/*
 * Builds, sizes, copies and draws a figure that shows one device bitmap. Bitmaps come from BMP
 * files, pixel maps, packed DIBs or a caller's handle; file and pixel-map rows are first rebuilt
 * as padded top-down DIBs. Draw works out the place on the device once, then lays down shadow,
 * picture and border in that order. The picture passes through a temporary DIB that is scaled or
 * turned and copied to a device, or stretched onto a metafile. The figure owns its bitmap and
 * palette, and the drawing methods put back the surface settings they change through saved old
 * values.
 */
#include "figures/picture_figure.h"

#include "core/fill_patterns.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "figures/picture_box.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/pen.h"
#include "render/bmp_file_reader.h"
#include "render/gdi_surface.h"
#include "render/packed_dib.h"
#include "render/packed_dib_conversion.h"
#include "render/picture_limit.h"
#include "render/postscript_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The DIB resolution of pictures from pixel maps: 72 pixels per inch.
constexpr LONG kPixelMapPelsPerMeter = 2834;
// The entry count sits at offset 6 of the table header; each entry then holds red at 2, green at 4
// and blue at 6.
constexpr std::size_t kQuickDrawTableHeader = 8;
constexpr std::size_t kQuickDrawEntry = 8;

// There is no range check here: the caller must know that both bytes at `at` and `at` + 1 exist.
std::uint16_t ReadBigEndian16(const std::vector<BYTE>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// The colours of a QuickDraw colour table: up to `limit` entries, the high byte of each 16-bit
// red, green and blue. Empty when the table is shorter than its count says.
std::vector<RGBQUAD> ReadQuickDrawColors(const std::vector<BYTE>& table, std::size_t limit)
{
    if (table.size() < kQuickDrawTableHeader)
        return {};
    // The table stores its count less one, so a stored 255 means 256 entries and needs 8 + 256 × 8
    // = 2056 bytes.
    const std::size_t count = std::size_t{ReadBigEndian16(table, 6)} + 1;
    if (count > (table.size() - kQuickDrawTableHeader) / kQuickDrawEntry)
        return {};
    std::vector<RGBQUAD> colors;
    // Entries past the limit are dropped because no pixel of that depth can name them: 4 bits
    // reach 16 colours.
    for (std::size_t i = 0; i < std::min(count, limit); ++i) {
        const std::size_t at = kQuickDrawTableHeader + i * kQuickDrawEntry;
        // RGBQUAD runs blue, green, red, the reverse of the table. The values are big-endian, so
        // the byte at the even offset is the high one.
        colors.push_back(RGBQUAD{table[at + 6], table[at + 4], table[at + 2], 0});
    }
    return colors;
}

// A device bitmap of a pixel map's rows (top row first, `pitch` bytes apart), or 0 when the
// item's values describe none: its rows go into a 4-byte-padded DIB, min(pitch, stride) bytes
// of each.
HBITMAP BitmapFromPixelMap(const CPixelMapItem& item, const std::vector<BYTE>& rows,
                           const std::vector<BYTE>& table)
{
    const int bits = item.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    // A negative bytesPerRow has to be refused before the cast below, which would turn it into an
    // enormous pitch.
    if (!IsDibSizeAllowed(item.width, item.height, bits) || item.bytesPerRow < 0 ||
        !IsPictureWithinLimit(item.width, item.height))
        return 0;
    // 16 and 32 bits come packed at the width; the other depths at the item's bytes per row.
    const std::size_t pitch = bits == 16 || bits == 32 ? static_cast<std::size_t>(item.width) *
                                                             static_cast<std::size_t>(bits / 8)
                                                       : static_cast<std::size_t>(item.bytesPerRow);
    const auto height = static_cast<std::size_t>(item.height);
    // The zero test must come first, as it guards the division. Dividing also avoids a product
    // that could overflow: 1000 bytes at a pitch of 100 hold 10 rows, so a height of 11 is
    // refused.
    if (pitch == 0 || rows.size() / pitch < height)
        return 0;
    // DIB rows end on a 4-byte boundary: 5 pixels of 24 bits take 15 bytes and get a stride of 16.
    const std::size_t stride = AlignTo4(RowBytesFor(item.width, bits));

    std::vector<RGBQUAD> colors;
    if (bits <= 8) {
        const std::size_t limit = std::size_t{1} << bits;
        colors = table.empty() ? GetDefaultDibColors(bits) : ReadQuickDrawColors(table, limit);
        // A 1-bit map without a table reads 0 as black and 1 as white, whatever the default
        // colours are.
        if (bits == 1 && table.empty())
            colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        // At these depths an empty list means a table that could not be read, and indexed pixels
        // without colours describe no picture.
        if (colors.empty())
            return 0;
    }
    // The colours or the three masks follow the header directly. Room for at least three 4-byte
    // values is kept so that the masks fit when there are no colours.
    std::vector<BYTE> info(kDibHeaderSize + 4 * std::max<std::size_t>(colors.size(), 3), 0);
    BITMAPINFOHEADER header;
    header.biSize = kDibHeaderSize;
    header.biWidth = item.width;
    header.biHeight = -item.height; // rows top-down
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    const bool masked = bits == 16 || bits == 32;
    header.biCompression = masked ? BI_BITFIELDS : BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * height);
    header.biXPelsPerMeter = kPixelMapPelsPerMeter;
    header.biYPelsPerMeter = kPixelMapPelsPerMeter;
    // The table may hold fewer colours than the depth allows, so the header has to state the real
    // number.
    header.biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(info.data(), &header, sizeof header);
    if (masked) {
        // The 16-bit masks give five bits to each colour and leave the top bit unused; the 32-bit
        // ones give eight bits to each and leave the top byte unused.
        const DWORD masks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0x00FF00u,
                                bits == 16 ? 0x001Fu : 0x0000FFu};
        std::memcpy(info.data() + kDibHeaderSize, masks, sizeof masks);
    } else if (!colors.empty()) {
        std::memcpy(info.data() + kDibHeaderSize, colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    std::vector<BYTE> pixels(stride * height, 0);
    // A longer source row loses its extra bytes, and a shorter one leaves zeros behind it. Three
    // 16-bit pixels have a pitch of 6 and a stride of 8, so 6 bytes are copied and 2 stay 0.
    const std::size_t copied = std::min(pitch, stride);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * stride, rows.data() + y * pitch, copied);
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    // CBM_INIT fills the bitmap from the pixels during the call, so the local buffers may go when
    // the function returns.
    return CreateDIBitmap(nullptr, &bitmapInfo->bmiHeader, CBM_INIT, pixels.data(), bitmapInfo,
                          DIB_RGB_COLORS);
}

} // namespace

HBITMAP LoadBmpFileAsBitmap(const std::string& path)
{
    CBmpFileReader reader;
    reader.SetZeroMissingRows(true);
    UINT width = 0;
    UINT height = 0;
    const std::vector<BYTE> rgb = reader.LoadBmp(path, width, height);
    if (rgb.empty() || width == 0 || height == 0)
        return 0;
    // The reader gives rows from the top, red first: a top-down 24-bit DIB of them.
    const std::size_t stride = AlignTo4(RowBytesFor(width, 24));
    std::vector<BYTE> pixels(stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // The source rows are packed without padding while the DIB rows are padded: at width 5
            // the second row starts at byte 15 in the source and at byte 16 in the DIB.
            const BYTE* from = rgb.data() + (y * width + x) * 3;
            BYTE* to = pixels.data() + y * stride + x * 3;
            // The first and third bytes change places because a 24-bit DIB stores blue first.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = kDibHeaderSize;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // The cast comes before the minus sign because height is unsigned and negating it directly
    // would wrap. The negative height marks the rows as top-down.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, pixels.data(), &info, DIB_RGB_COLORS);
}

CPictureFigure::CPictureFigure()
{
    CPictureFigure::InitDblClick();
    m_Line.LineStyle = 0; // a new picture has no border line
}

CPictureFigure::~CPictureFigure()
{
    ReleaseBitmap();
}

void CPictureFigure::ReleaseBitmap()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    if (m_hPalette)
        DeleteObject(m_hPalette);
    // With both handles at 0, the destructor can follow ReleaseSections without deleting anything
    // twice.
    m_hBitmap = 0;
    m_hPalette = 0;
}

void CPictureFigure::ReleaseSections()
{
    ReleaseBitmap();
    CFigure::ReleaseSections();
}

void CPictureFigure::InitDblClick()
{
    CFigure::InitDblClick();
}

// Makes a new memory block on each call, which the caller has to free, as DrawPicture does with
// its own; 0 when there is no bitmap.
HGLOBAL CPictureFigure::GetPackedDib() const
{
    if (!m_hBitmap)
        return 0;
    return BitmapToDib(m_hBitmap, m_hPalette);
}

BOOL CPictureFigure::SetPackedDib(HGLOBAL dib)
{
    // The old bitmap and palette go before the conversion, so a DIB that cannot be converted
    // leaves the figure without a picture. The block itself is not freed here.
    ReleaseBitmap();
    m_hBitmap = DibToBitmap(dib);
    return m_hBitmap != 0 ? TRUE : FALSE;
}

void CPictureFigure::CopyFrom(const CFigure& other)
{
    // Another picture figure takes the copy with pixels; any other figure passes on its base part
    // alone, and this figure's bitmap stays.
    if (const auto* picture = dynamic_cast<const CPictureFigure*>(&other)) {
        CopyFrom(*picture);
        return;
    }
    CFigure::CopyFrom(other);
}

void CPictureFigure::CopyFrom(const CPictureFigure& other)
{
    // The old picture goes first, so a source without a bitmap, or one that cannot be converted,
    // leaves this figure empty. The palette stays 0 after a copy.
    ReleaseBitmap();
    CFigure::CopyFrom(other);
    m_Reserved = other.m_Reserved;
    // The pixels go through a packed DIB with the default palette, as the stored picture does.
    const HGLOBAL dib = other.m_hBitmap ? BitmapToDib(other.m_hBitmap, 0) : 0;
    if (!dib)
        return;
    m_hBitmap = DibToBitmap(dib);
    // The DIB was just the carrier between the two bitmaps, and this function has to free it.
    GlobalFree(dib);
}

std::unique_ptr<CFigure> CPictureFigure::Clone()
{
    // Running out of memory gives null; other exceptions pass to the caller.
    try {
        auto copy = std::make_unique<CPictureFigure>();
        copy->CopyFrom(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- Set-up

void CPictureFigure::AttachBitmap(CBitmap* bitmap, HPALETTE palette, double x, double y)
{
    // Detach takes the handle out of the wrapper, whose destructor would otherwise delete a bitmap
    // that the figure now owns.
    SetBitmap(bitmap ? static_cast<HBITMAP>(bitmap->Detach()) : 0, palette, x, y);
}

void CPictureFigure::SetBitmap(HBITMAP bitmap, HPALETTE palette, double x, double y)
{
    m_hBitmap = bitmap;
    m_hPalette = palette;
    // Placing comes after the handle is stored because the size is measured from m_hBitmap.
    PlaceAtPixelSize(x, y);
}

void CPictureFigure::PlaceAtPixelSize(double x, double y)
{
    // The zeros stand when there is no bitmap; the size is then (0, 0), which the box raises to
    // one drawing unit a side.
    BITMAP pixels{};
    if (m_hBitmap)
        CBitmap::FromHandle(m_hBitmap)->GetBitmap(&pixels);
    const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    const double perUnitX = m_pContext ? m_pContext->GetPixelsPerUnitX() : 1.0;
    const double perUnitY = m_pContext ? m_pContext->GetPixelsPerUnitY() : 1.0;
    // The test keeps a zero resolution out of the division. A bitmap 100 pixels wide at 3 pixels
    // per unit and scale 2 gives 66.67, cut to 66.
    const double w = perUnitX > 0.0 ? std::trunc(pixels.bmWidth / perUnitX * scale) : 0.0;
    const double h = perUnitY > 0.0 ? std::trunc(pixels.bmHeight / perUnitY * scale) : 0.0;
    PlacePictureBox(*this, CDPoint(x, y), CDPoint(w, h));
}

void CPictureFigure::LoadBitmapFile(const std::string& path, double x, double y)
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    // The member is overwritten even when loading fails, so it is 0 at the throw and the deleted
    // bitmap cannot be deleted again later.
    m_hBitmap = LoadBmpFileAsBitmap(path);
    if (!m_hBitmap)
        throw 0;
    PlaceAtPixelSize(x, y);
}

void CPictureFigure::SetFromPixelMap(CPixelMapItem& item)
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    // The early return and the throw below both leave the figure without a picture, so the deleted
    // handle must not remain.
    m_hBitmap = 0;
    if (item.rows.empty())
        return;
    // The item's rows and table are given over: they go whatever happens.
    const std::vector<BYTE> rows = std::move(item.rows);
    const std::vector<BYTE> table = std::move(item.colorTable);
    // A moved-from vector is valid but its content is unspecified, so clearing makes sure that the
    // item is left empty.
    item.rows.clear();
    item.colorTable.clear();
    m_hBitmap = BitmapFromPixelMap(item, rows, table);
    if (!m_hBitmap)
        throw 0;
    // The size comes from the item's rectangle, not from its pixels: left 10 and right 50 put the
    // pin at 30 and give a width of 40.
    PlacePictureBox(*this, CDPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2),
                    CDPoint(item.right - item.left, item.bottom - item.top));
}

// ---- Drawing

int CPictureFigure::Draw()
{
    if (!CFigure::Draw() || IsTracked())
        return 0;
    if (!m_hBitmap) {
        // A figure without a bitmap still shows where it is, and the call counts as drawn.
        DrawTracking(nullptr);
        return 1;
    }
    CGdiSurface* surface = m_pContext->GetSurface();
    if (!surface || !surface->GetDC())
        return 0;
    // A box that shows as nothing draws nothing, shadow and border included.
    const CPictureDevicePlace place = GetDevicePlace();
    if (place.size.cx == 0 || place.size.cy == 0)
        return 0;
    // Each step covers the one before, so the shadow has to come first and the border last.
    if (m_Fill.ShadowPattern != 0)
        DrawShadow();
    DrawPicture(place);
    DrawBorder();
    return 1;
}

void CPictureFigure::DrawShadow()
{
    CGdiSurface& surface = *m_pContext->GetSurface();
    // The offsets are cut to whole device units once and added to the finished corners, so the
    // shadow has exactly the shape of the box, turned or not.
    const int dx = TruncateToInt(m_pContext->DocToDeviceX(m_pContext->GetShadowOffsetX()));
    const int dy = TruncateToInt(m_pContext->DocToDeviceY(m_pContext->GetShadowOffsetY()));
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    POINT corners[4] = {LocalToDevice(CDPoint(0, 0)), LocalToDevice(CDPoint(w, 0)),
                        LocalToDevice(CDPoint(w, h)), LocalToDevice(CDPoint(0, h))};
    for (POINT& corner : corners) {
        corner.x += dx;
        corner.y += dy;
    }
    const COLORREF foreground = m_pContext->GetColor(m_Fill.ShadowForegnd);
    CBrush brush;
    // This exit comes before the surface is touched, so a pattern without a brush leaves no
    // setting to restore.
    if (!CreateFillBrush(&brush, m_Fill.ShadowPattern, foreground))
        return;
    // The null pen keeps the polygon from getting an outline of its own.
    CPen nullPen(PS_NULL, 0, RGB(0, 0, 0));
    const COLORREF oldBackground = surface.SetBkColor(m_pContext->GetColor(m_Fill.ShadowBackgnd));
    // In opaque mode the gaps of a hatched brush take the shadow's background colour and do not
    // show what lies beneath.
    const int oldMode = surface.SetBkMode(OPAQUE);
    CPen* oldPen = surface.SetPen(&nullPen);
    const COLORREF oldText = surface.SetTextColor(foreground);
    CBrush* oldBrush = surface.SelectBrush(&brush);
    surface.Polygon(corners, 4);
    // The pen and brush are locals, so the old ones must be back in the surface before these are
    // destroyed at the end of the function.
    surface.SetTextColor(oldText);
    surface.SelectBrush(oldBrush);
    surface.SetBkColor(oldBackground);
    surface.SetPen(oldPen);
    surface.SetBkMode(oldMode);
}

void CPictureFigure::DrawPicture(const CPictureDevicePlace& place)
{
    CGdiSurface& surface = *m_pContext->GetSurface();
    const FigureTransform& parent = m_ParentTransform;
    const int sx = (FlipX.GetValue() != 0 ? -1 : 1) * parent.flipX;
    const int sy = (FlipY.GetValue() != 0 ? -1 : 1) * parent.flipY;
    // A single parent flip reverses the sense of the figure's own turn, while two cancel out. An
    // own angle of 30 under one flip and a parent angle of 10 gives -30 + 10 = -20.
    const double angle = Angle.GetValue() * parent.flipX * parent.flipY + parent.angle;
    const HGLOBAL dib = BitmapToDib(m_hBitmap, m_hPalette);
    if (!dib)
        return; // no picture, but the border
    const DibMirror mirror = MirrorOfFlips(sx, sy);
    switch (surface.GetDeviceKind()) {
    case SurfaceKind::Screen:
    case SurfaceKind::Printer:
    case SurfaceKind::PostScript: DrawOnDevice(dib, angle, mirror, sx, sy, place); break;
    default: DrawOnMetafile(dib, angle, mirror, place); break;
    }
    GlobalFree(dib);
}

CPictureFigure::CPictureDevicePlace CPictureFigure::GetDevicePlace()
{
    CPictureDevicePlace place;
    CDPoint size(Width.GetValue(), Height.GetValue());
    m_pContext->DocToDeviceSize(size);
    // The unrounded size is kept beside the rounded one because RotateDib starts from it; rounding
    // before the turn would add an error.
    place.exact = size;
    // Adding 0.5 before the cut rounds to the nearest unit: 10.4 gives 10 and 10.6 gives 11.
    place.size = SIZE{TruncateToInt(size.x + 0.5), TruncateToInt(size.y + 0.5)};
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    const POINT corners[4] = {LocalToDevice(CDPoint(0, 0)), LocalToDevice(CDPoint(w, 0)),
                              LocalToDevice(CDPoint(w, h)), LocalToDevice(CDPoint(0, h))};
    // The rectangle starts as the first corner and grows with the others. It encloses the turned
    // box, while place.size remains that of the upright box.
    place.bounds = RECT{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINT& corner : corners) {
        place.bounds.left = std::min(place.bounds.left, corner.x);
        place.bounds.top = std::min(place.bounds.top, corner.y);
        place.bounds.right = std::max(place.bounds.right, corner.x);
        place.bounds.bottom = std::max(place.bounds.bottom, corner.y);
    }
    return place;
}

void CPictureFigure::DrawOnDevice(HGLOBAL dib, double angle, DibMirror mirror, int sx, int sy,
                                  const CPictureDevicePlace& place)
{
    CGdiSurface& surface = *m_pContext->GetSurface();
    CDC* dc = surface.GetDC();
    const int left = place.bounds.left;
    const int top = place.bounds.top;
    SIZE size = place.size;
    HBITMAP produced = 0;
    if (angle == 0.0) {
        produced = ScaleDib(dc, dib, &size, mirror);
    } else {
        // The place is const, so RotateDib gets a copy of the exact size. The size of the turned
        // picture is read back from that copy for the blit.
        CDPoint turned = place.exact;
        produced = RotateDib(dc, dib, static_cast<float>(-angle), &turned, left, top, TRUE, mirror);
        size = SIZE{TruncateToInt(turned.x + 0.5), TruncateToInt(turned.y + 0.5)};
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) {
        // The produced bitmap belongs to this function, so it has to be deleted on this exit too.
        if (produced)
            DeleteObject(produced);
        return;
    }
    if (surface.GetDeviceKind() == SurfaceKind::PostScript) {
        // PostScript turns and mirrors the figure's own bitmap itself.
        CBitmap* old = memory.SelectObject(CBitmap::FromHandle(m_hBitmap));
        const double w = Width.GetValue();
        const double h = Height.GetValue();
        const POINT p0 = m_pContext->DocToDevicePoint(LocalToPage(CDPoint(0, 0)));
        const POINT p1 = m_pContext->DocToDevicePoint(LocalToPage(CDPoint(0, h)));
        const POINT p3 = m_pContext->DocToDevicePoint(LocalToPage(CDPoint(w, 0)));
        // The edges are measured as lengths, since a turned edge has both an x and a y part: one
        // running 30 across and 40 down is 50 long.
        const int height = TruncateToInt(std::hypot(double(p1.x) - p0.x, double(p1.y) - p0.y));
        const int width = TruncateToInt(std::hypot(double(p3.x) - p0.x, double(p3.y) - p0.y));
        // The code is 1 when just x is mirrored, 2 when just y is, and 0 when the two signs agree.
        const int mirrorCode = sx == sy ? 0 : (sx < 0 ? 1 : 2);
        // The cast rests on the device-kind test above; on another kind of surface it would be
        // invalid.
        static_cast<CPostScriptSurface&>(surface).DrawBitmap(p0.x, p0.y, angle, mirrorCode, width,
                                                             height, &memory);
        memory.SelectObject(old);
    } else if (produced) {
        CBitmap* old = memory.SelectObject(CBitmap::FromHandle(produced));
        dc->BitBlt(left, top, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
        // GDI does not delete a bitmap that is selected into a device context, so the old one goes
        // back in before the DeleteObject below.
        memory.SelectObject(old);
    }
    memory.DeleteDC();
    if (produced)
        DeleteObject(produced);
}

void CPictureFigure::DrawOnMetafile(HGLOBAL dib, double angle, DibMirror mirror,
                                    const CPictureDevicePlace& place)
{
    CDC* dc = m_pContext->GetSurface()->GetDC();
    CDC memory;
    if (!memory.CreateCompatibleDC(nullptr))
        return;
    memory.SetMapMode(MM_ANISOTROPIC);
    memory.SetWindowOrg(0, 0);
    memory.SetWindowExt(dc->GetWindowExt());
    // The picture is made at the screen's resolution and stretched onto the metafile.
    const double scale = m_pContext->GetDrawingScale();
    // Dividing by the scale gives the size on paper in tenths of a millimetre, and 254 of those
    // make an inch. A width of 254 at scale 1 and 96 pixels per inch becomes 96 pixels.
    const double sw = Width.GetValue() / scale * memory.GetDeviceCaps(LOGPIXELSX) / 254.0;
    const double sh = Height.GetValue() / scale * memory.GetDeviceCaps(LOGPIXELSY) / 254.0;
    HBITMAP produced = 0;
    if (angle == 0.0) {
        const SIZE size{TruncateToInt(sw + 0.5), TruncateToInt(sh + 0.5)};
        produced = ScaleDib(&memory, dib, &size, mirror);
    } else {
        CDPoint size(sw, sh);
        produced = RotateDib(&memory, dib, static_cast<float>(-angle), &size, place.bounds.left,
                             place.bounds.top, FALSE, mirror);
    }
    if (!produced)
        return;
    BITMAP pixels{};
    // The real pixel size is asked for because turning can change it from the size requested; the
    // whole bitmap must go into the stretch.
    CBitmap::FromHandle(produced)->GetBitmap(&pixels);
    CBitmap* old = memory.SelectObject(CBitmap::FromHandle(produced));
    // This mode drops surplus rows and columns when shrinking and does not combine them, so
    // colours stay as they are.
    dc->SetStretchBltMode(COLORONCOLOR);
    // The target is the rectangle around the turned corners, which matches a bitmap that already
    // contains the turn.
    dc->StretchBlt(place.bounds.left, place.bounds.top, place.bounds.right - place.bounds.left,
                   place.bounds.bottom - place.bounds.top, &memory, 0, 0, pixels.bmWidth,
                   pixels.bmHeight, SRCCOPY);
    // The bitmap has to leave the memory context before it can be deleted, which fixes the order
    // of these three calls.
    memory.SelectObject(old);
    memory.DeleteDC();
    DeleteObject(produced);
}

void CPictureFigure::DrawBorder()
{
    CGdiSurface& surface = *m_pContext->GetSurface();
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    const POINT p0 = LocalToDevice(CDPoint(0, 0));
    const POINT p1 = LocalToDevice(CDPoint(w, 0));
    const POINT p2 = LocalToDevice(CDPoint(w, h));
    const POINT p3 = LocalToDevice(CDPoint(0, h));
    const int oldMode = surface.SetBkMode(TRANSPARENT);
    surface.SetDashScale(m_pContext->GetDeviceScaleX());
    const int oldStyle = surface.SetLineStyle(m_Line.LineStyle);
    // Line style 0 draws with a null pen, so the lines below run but leave no mark.
    const int penStyle = m_Line.LineStyle != 0 ? PS_SOLID : PS_NULL;
    int penWidth = 0;
    if (penStyle != PS_NULL) {
        // A line of width 0 would be one device pixel, hardly visible on a printer, so printing
        // uses the device scale as its width.
        const bool printerHairline = m_Line.LineWidth == 0 && surface.IsPrinting();
        const double width = printerHairline ? m_pContext->GetDeviceScale()
                                             : m_Line.LineWidth * m_pContext->GetPixelsPerUnitX() *
                                                   m_pContext->GetZoom();
        // Rounding up keeps a thin line visible: 0.2 pixels become 1 and 1.2 become 2.
        penWidth = TruncateToInt(std::ceil(width));
    }
    CPen pen(penStyle, penWidth, GetBorderColor());
    CPen* oldPen = surface.SetPen(&pen);
    surface.MoveTo(p0.x, p0.y);
    surface.LineTo(p1.x, p1.y);
    surface.LineTo(p2.x, p2.y);
    surface.LineTo(p3.x, p3.y);
    surface.LineTo(p0.x, p0.y);
    // The local pen must be out of the surface before it is destroyed on return.
    surface.SetPen(oldPen);
    surface.SetBkMode(oldMode);
    surface.SetLineStyle(oldStyle);
}

COLORREF CPictureFigure::GetBorderColor() const
{
    const CDrawing* drawing = m_pContext->GetDrawing();
    // A layer that imposes its colour wins over the line's own; a negative layer number skips the
    // lookup.
    if (drawing && m_Layer >= 0 && drawing->GetLayerUseColor(m_Layer))
        return drawing->GetLayerColor(m_Layer);
    return m_pContext->GetColor(m_Line.LineColor);
}

// ---- Bounds and hit tests

int CPictureFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                     int flag)
{
    // The base call receives min and max already set to the corner bounds, so the order of these
    // two calls matters.
    GetBoxCornerBounds(transform, min, max);
    return CFigure::GetRotatedBounds(transform, min, max, flag);
}

CFigure* CPictureFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    return HitTestPictureBox(*this, pagePoint, layerTest);
}

BOOL CPictureFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int /*ignored*/, BOOL setActive)
{
    return HitPictureHandle(*this, pagePoint, hit, setActive);
}
