#pragma once

#include "figure/figure.h"
#include "platform/gdi/gdi_types.h"
#include "platform/memory/global_memory.h"
#include "render/dib_transform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBitmap;

/// The pixel map of a picture inside an imported vector drawing, as the vector importers hand
/// it to a picture figure: the rectangle it covers (document units), its rows, an optional
/// QuickDraw colour table (a 16-bit big-endian count minus one at byte 6, then 8-byte entries
/// of value, red, green and blue, each 16 bits big-endian), the bytes of a source row and the
/// size and depth of the pixels. The rows and the table are given over to the picture.
struct CPixelMapItem {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    std::vector<BYTE> rows;
    std::vector<BYTE> colorTable; // empty: none
    int bytesPerRow = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

/// A device bitmap of a .bmp file ("BM" files of 1 to 32 bits, uncompressed), for the screen.
/// A file shorter than its header says gives zero rows for the missing part. 0 when the file
/// cannot be read or is no such picture.
[[nodiscard]] HBITMAP LoadBmpFileAsBitmap(const std::string& path);

/// A raster picture: one device-dependent bitmap with an optional logical palette, shown in the
/// figure's box, moved, sized, turned and flipped like any other figure, with the figure's
/// shadow and a border in its line format. The figure owns the bitmap and the palette.
///
/// Set-up operations that fail throw an int 0, which the commands that call them catch.
class CPictureFigure : public CFigure {
public:
    /// An empty picture without border line.
    CPictureFigure();
    ~CPictureFigure() override;
    CPictureFigure(const CPictureFigure&) = delete;
    CPictureFigure& operator=(const CPictureFigure&) = delete;

    // ---- Set-up.

    /// Takes the bitmap out of the object (which is left empty) and keeps the palette, then
    /// places the box at (x, y) with the size of the pixels.
    void AttachBitmap(CBitmap* bitmap, HPALETTE palette, double x, double y);
    /// The same with a bitmap handle.
    void SetBitmap(HBITMAP bitmap, HPALETTE palette, double x, double y);
    /// Replaces the bitmap by the .bmp file's picture and places the box at (x, y) with the size
    /// of its pixels; the palette stays. Throws an int 0, without a bitmap, when the file gives
    /// none.
    void LoadBitmapFile(const std::string& path, double x, double y);
    /// Replaces the bitmap by the pixel map's picture and places the box on its rectangle.
    /// Nothing but the release for an item without rows; throws an int 0 when the item's values
    /// describe no bitmap.
    void SetFromPixelMap(CPixelMapItem& item);

    // ---- The picture's handles and stored forms.

    HBITMAP GetBitmap() const { return m_hBitmap; }
    HPALETTE GetPalette() const { return m_hPalette; }
    /// Deletes the bitmap and the palette that are set.
    void ReleaseBitmap();
    /// The picture as a movable packed DIB (with the default palette when there is none), as
    /// the picture records carry it; the caller frees it. 0 without a bitmap or on failure.
    [[nodiscard]] HGLOBAL GetPackedDib() const;
    /// Replaces the bitmap by the packed DIB's picture (the block stays the caller's); the
    /// palette is released. FALSE, leaving no bitmap, when the block holds no readable DIB.
    BOOL SetPackedDib(HGLOBAL dib);
    /// The two words stored with the figure that nothing interprets.
    const std::array<std::int32_t, 2>& GetReserved() const { return m_Reserved; }
    void SetReserved(const std::array<std::int32_t, 2>& reserved) { m_Reserved = reserved; }

    /// The figure part of another picture and a copy of its pixels (without palette).
    void CopyFrom(const CPictureFigure& other);
    void CopyFrom(const CFigure& other) override;

    // ---- Overrides.

    FigureType GetType() override { return FigureType::Picture; }
    void InitDblClick() override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    void ReleaseSections() override;
    void SerializeFile(CArchiveEx& ar, int version) override;
    void Serialize(CArchive& ar, int version) override;
    int Draw() override;
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override;
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive) override;

private:
    /// Where the box lies on the device: its size in device pixels, exact and rounded, and the
    /// bounding rectangle of its four device corners.
    struct CPictureDevicePlace {
        CDPoint exact;
        SIZE size{};
        RECT bounds{};
    };

    /// Places the box at (x, y) with the size of the bitmap's pixels.
    void PlaceAtPixelSize(double x, double y);
    void DrawShadow();
    CPictureDevicePlace GetDevicePlace();
    /// The picture itself, by the surface's output kind.
    void DrawPicture(const CPictureDevicePlace& place);
    /// Screen, printer and PostScript.
    void DrawOnDevice(HGLOBAL dib, double angle, DibMirror mirror, int sx, int sy,
                      const CPictureDevicePlace& place);
    /// Metafile output: made at the screen's resolution and stretched onto the rectangle.
    void DrawOnMetafile(HGLOBAL dib, double angle, DibMirror mirror,
                        const CPictureDevicePlace& place);
    void DrawBorder();
    COLORREF GetBorderColor() const;

    HBITMAP m_hBitmap = 0;   // owned
    HPALETTE m_hPalette = 0; // owned
    std::array<std::int32_t, 2> m_Reserved{};
};
