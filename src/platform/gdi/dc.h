#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/dc_call.h"
#include "platform/gdi/dc_geometry.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/region.h"

#include <concepts>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBitmap;
class CBrush;
struct CBrushObject;
class CDCBackend;
class CFont;
class CGdiObject;
class CPalette;
class CPen;
class CRgn;
struct CFillSpec;

/// A device context: the framework's drawing interface over a device. It keeps the drawing
/// state (selected pen, brush, font and bitmap, colours, modes, current position, clip region,
/// path) and turns every call into pixels of its device with the rules of GDI:
///   - no antialiasing; one-pixel lines leave out their last pixel, so a closed outline of
///     LineTo calls touches each corner once and an XOR outline drawn twice leaves no trace;
///   - Rectangle and Ellipse cover [left, right) x [top, bottom), pen included; with a null pen
///     their interior is one pixel smaller on the right and bottom; FillRect covers the same
///     rectangle as Rectangle;
///   - polygon and path fills follow GDI's scan conversion (a pixel on a left or top edge is
///     inside, one on a right or bottom edge outside) under the polygon fill mode;
///   - monochrome pattern brushes paint 0 bits in the text colour and 1 bits in the background
///     colour, aligned to the brush origin in device pixels;
///   - mix modes (SetROP2) apply to lines and to the fills of shapes, FillRgn and PaintRgn, not
///     to FillRect, text or blits; blits take any ternary raster operation.
/// Styled one-pixel pens use fixed pixel patterns: PS_DOT 3 on 3 off, PS_DASH 18 on 6 off,
/// PS_DASHDOT 9-6-3-6, PS_DASHDOTDOT 9-3-3-3-3-3; the pattern runs on from one LineTo to the next
/// and starts again at MoveTo.
///
/// Memory device contexts (CreateCompatibleDC) draw into the bitmap selected into them; the
/// screen information context (CreateIC("DISPLAY")) measures and answers the screen's
/// capabilities. Derived device contexts bring their own device and may watch every call
/// (CRecordingDC). Logical coordinates are device pixels moved by the window and viewport
/// origins, scaled by the viewport over the window extent in the mapping modes other than
/// MM_TEXT; pen widths and font heights are scaled with them.
class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // The device.

    /// A memory device context holding the stock 1 x 1 monochrome bitmap. FALSE when this
    /// device context already has a device.
    BOOL CreateCompatibleDC(CDC* dc);
    /// "DISPLAY" makes an information context of the screen, which measures text and answers
    /// capabilities but keeps no pixels. Other devices are not offered (FALSE).
    BOOL CreateDC(const char* driver, const char* device, const char* output, const void* initData);
    BOOL CreateIC(const char* driver, const char* device, const char* output, const void* initData);
    /// Gives the device up and deselects everything; the device context can be created again.
    BOOL DeleteDC();
    /// Whether there is a device to draw on (the framework's output handle).
    bool HasDevice() const { return m_Backend != nullptr; }
    /// Whether the device context has an output handle: an information context (CreateIC) has
    /// none, a device context of the screen (CreateDC("DISPLAY"), a window device context of the
    /// whole screen at 96 dots per inch) and a memory device context have one.
    bool HasOutput() const { return m_Backend != nullptr && !m_bInformationOnly; }
    BOOL IsPrinting() const { return m_bPrinting; }
    int GetDeviceCaps(int index) const;
    /// The bit count of bitmaps compatible with this device context: that of the selected
    /// bitmap for a memory device context, else 32.
    int GetCompatibleBitCount() const;

    // Drawing objects. Each returns the object selected before (nullptr on failure).

    CGdiObject* SelectStockObject(int index);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    /// Memory device contexts only; a bitmap is selected into one device context at a time.
    CBitmap* SelectObject(CBitmap* bitmap);
    /// Makes a copy of the region the clip region; returns its type.
    int SelectObject(CRgn* region);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    /// Selects a logical palette (DEFAULT_PALETTE at first); returns the previous one.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    /// The screen is not a palette device: nothing to map, 0.
    UINT RealizePalette();
    CPalette* GetCurrentPalette() const;
    /// The colour a COLORREF stands for on this device context: PALETTEINDEX colours name an
    /// entry of the selected palette, PALETTERGB colours their own red, green and blue.
    COLORREF ResolveColor(COLORREF color) const;

    // Attributes. Setters return the previous value.

    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_State.bkColor; }
    /// TRANSPARENT or OPAQUE; 0 for another value.
    int SetBkMode(int mode);
    int GetBkMode() const { return m_State.bkMode; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_State.textColor; }
    /// R2_BLACK ... R2_WHITE; 0 for another value.
    int SetROP2(int mode);
    int GetROP2() const { return m_State.rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_State.polyFillMode; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_State.stretchMode; }
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return m_State.textAlign; }
    /// The brush origin, in device pixels.
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
    CPoint GetBrushOrg() const { return m_State.brushOrg; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint GetViewportOrg() const { return m_State.viewportOrg; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const { return m_State.windowOrg; }
    /// MM_TEXT (device pixels), the fixed metric and English modes (y grows upwards), or
    /// MM_ISOTROPIC and MM_ANISOTROPIC, which scale by the viewport extent over the window
    /// extent. Returns the previous mode, 0 for an unknown one.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_State.mapMode; }
    /// Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC; a zero extent is refused
    /// (returns 0, 0). Each returns the previous extent.
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    CSize GetWindowExt() const { return m_State.windowExt; }
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    CSize GetViewportExt() const { return m_State.viewportExt; }
    /// A length in logical units along x (or y) as device pixels, rounded, sign dropped.
    int ScaleLengthX(int length) const;
    int ScaleLengthY(int length) const;
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;
    /// Saves the whole state; returns its level (from 1), or 0.
    int SaveDC();
    /// Restores a saved level (negative: counted back from the last), dropping the later ones.
    BOOL RestoreDC(int savedDC);

    // Lines, in the pen and mix mode.

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const { return m_State.position; }
    /// MoveTo the first point, then LineTo each of the others, in one call: the same pixels,
    /// current position, style phase, path and recorded calls as those calls one by one, with
    /// the pen looked up and each point mapped once. FALSE without points.
    BOOL TracePolyline(std::span<const POINT> points);
    BOOL Polyline(const POINT* points, int count);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(const RECT* rect, POINT start, POINT end);
    /// An arc joined by a line from the current position, which moves to the arc's end.
    BOOL ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL ArcTo(const RECT* rect, POINT start, POINT end);

    // Shapes: filled with the brush, outlined with the pen.

    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolygon(const POINT* points, const int* counts, int polygonCount);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect);
    /// Fills [left, right) x [top, bottom) with the brush, whatever the mix mode.
    void FillRect(const RECT* rect, CBrush* brush);
    /// Fills with a colour; like the framework, makes the colour the background colour.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush);
    void InvertRect(const RECT* rect);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    BOOL PaintRgn(CRgn* region);
    BOOL InvertRgn(CRgn* region);
    /// The brush combined with the destination by a raster operation that uses no source.
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // Text, in the font, text colour and background mode.

    /// Draws bytes in the code page of the font's character set, placed by the text alignment
    /// (by default y is the top of the cell) and turned by the font's escapement.
    BOOL TextOut(int x, int y, std::string_view text);
    /// Lines of text in a rectangle: alignment, single line or word-wrapped lines, prefix
    /// characters, DT_CALCRECT. Returns the height of the text.
    int DrawText(std::string_view text, RECT* rect, UINT format);
    /// The width of the text and the font's height.
    CSize GetTextExtent(std::string_view text) const;
    /// The characters that fit in maxExtent (when `fit` is given), the extent after each
    /// character (when `extents` is given) and the whole size. Counts are bytes: in the
    /// double-byte code pages (character sets 128, 129, 134, 136) both bytes of a character get
    /// the extent after it and `fit` counts the bytes of the whole characters that fit, so a
    /// character is never split; `extents` must hold text.size() values.
    BOOL GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* extents,
                              SIZE* size) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    /// The extent of the text on this device context itself, even when another one measures for
    /// it (GetAttribDC).
    CSize GetOutputTextExtent(std::string_view text) const;
    /// The face name of the selected font as given; answers its length.
    int GetTextFace(int count, char* faceName) const;

    // Pixels and blits.

    /// BitBlt, StretchBlt: from the source device context's bitmap (when the operation uses a
    /// source). Monochrome sources paint 0 bits in this device context's text colour and 1 bits
    /// in its background colour; colour sources into monochrome bitmaps give 1 where a pixel
    /// has the source's background colour. StretchBlt picks the nearest source pixel and
    /// mirrors when the signs of the extents differ.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, DWORD rop);
    /// BitBlt from `mask` with SRCAND, then from `image` with SRCPAINT (a masked picture such
    /// as a handle mark), in one pass over the pixels where the device allows; the same pixels
    /// either way. TRUE when both blits were done.
    BOOL MaskThenImageBlt(int x, int y, int width, int height, CDC* mask, int maskX, int maskY,
                          CDC* image, int imageX, int imageY);
    /// A DIB's pixels (see dib.h), stretched like StretchBlt; the source rectangle is counted
    /// from the DIB's lower-left corner for bottom-up DIBs. Returns the DIB's height, or 0.
    int StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                      UINT usage, DWORD rop);
    /// The scan lines [startScan, startScan + lines) of a DIB that `bits` holds, copied where
    /// they fall in the source rectangle; returns the lines given, or 0.
    int SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                          UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                          UINT usage);
    /// CLR_INVALID outside the bitmap or the clip region.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT point, COLORREF color) { return SetPixel(point.x, point.y, color); }
    /// The rectangle (logical units) is about to be drawn: a memory device context asks for its
    /// pixels in the cache without waiting. Nothing that can be seen changes.
    void PrefetchArea(const RECT& rect) const;

    // Clipping. Clip regions are in device pixels.

    /// A copy of the region becomes the clip region; nullptr removes it. Returns the type of
    /// the new clip region.
    int SelectClipRgn(CRgn* region);
    /// Combines the clip region (the whole device when there is none) with the region by
    /// RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY; RGN_COPY with nullptr removes it.
    int SelectClipRgn(CRgn* region, int mode);
    int ExtSelectClipRgn(CRgn* region, int mode) { return SelectClipRgn(region, mode); }
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect);
    /// The bounds of what can be drawn, in logical coordinates; returns the clip's type.
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const RECT* rect) const;

    // Paths. Between BeginPath and EndPath, MoveTo, LineTo, Polyline, Polygon, PolyPolygon,
    // Rectangle, Ellipse, Arc and ArcTo add figures to the path and draw nothing.

    BOOL BeginPath();
    BOOL EndPath();
    BOOL AbortPath();
    BOOL CloseFigure();
    /// Fill, stroke or both with the closed path, which is used up.
    BOOL FillPath();
    BOOL StrokePath();
    BOOL StrokeAndFillPath();
    /// Combines the clip region with the path's area by the mode; the path is used up.
    BOOL SelectClipPath(int mode);

    // The attribute device context.

    /// The device context that answers this one's measuring queries (device capabilities, text
    /// metrics and extents) and receives the fonts selected into it: itself, unless another was
    /// given, as a metafile being recorded measures on its reference device.
    CDC* GetAttribDC() { return m_pAttribDC ? m_pAttribDC : this; }
    const CDC* GetAttribDC() const { return m_pAttribDC ? m_pAttribDC : this; }
    /// Not owned; nullptr (or this) makes the device context measure on itself again.
    void SetAttribDC(CDC* dc) { m_pAttribDC = dc == this ? nullptr : dc; }

    BOOL m_bPrinting = FALSE;

protected:
    /// A device context on its own device (not a memory device context's bitmap).
    explicit CDC(std::unique_ptr<CDCBackend> backend);
    /// Every call made from now on also goes to the sink (nullptr to stop).
    void SetCallSink(CDCCallSink* sink) { m_CallSink = sink; }
    // ---- metafile recording
    /// The clip region in device pixels; nullptr when there is none.
    const CRegion* GetDeviceClip() const { return GetClip(); }
    /// How the brush fills here and now (origin, resolved colours); nothing for a null brush.
    std::optional<CFillSpec> GetBrushFill(HGDIOBJ brush) const;

private:
    struct CState {
        HGDIOBJ pen = 0;
        HGDIOBJ brush = 0;
        HGDIOBJ font = 0;
        HGDIOBJ bitmap = 0;
        HGDIOBJ palette = 0;
        COLORREF textColor = 0;
        COLORREF bkColor = 0x00FFFFFF;
        int bkMode = 2; // OPAQUE
        int rop2 = 13;  // R2_COPYPEN
        int polyFillMode = 1;
        int stretchMode = 1;
        UINT textAlign = 0;
        POINT brushOrg{};
        POINT position{};
        POINT viewportOrg{};
        POINT windowOrg{};
        int mapMode = 1; // MM_TEXT
        SIZE windowExt{1, 1};
        SIZE viewportExt{1, 1};
        std::optional<CRegion> clip;
    };

    enum class PathState { None, Open, Closed };

    // What the pen draws with.
    struct CPenInfo {
        bool visible = false;
        bool thin = true;
        UINT style = 0;
        int width = 1;
        COLORREF color = 0;
        UINT endCap = 0;
        UINT join = 0;
        bool insideFrame = false;
    };

    /// Reports the call to the call sink, if any; without one (every drawing outside the
    /// tests and the metafiles that record calls) it costs only the test.
    void Log(DCOp op, std::initializer_list<long long> args, std::span<const POINT> points = {},
             std::span<const int> counts = {})
    {
        if (m_CallSink)
            ReportCall(op, args, {}, points, counts);
    }
    /// The same with a text, which `text()` makes only when the sink reads it.
    template <std::invocable Text>
    void Log(DCOp op, std::initializer_list<long long> args, Text&& text)
    {
        if (!m_CallSink)
            return;
        if (!m_CallSink->WantsText(op)) {
            ReportCall(op, args, {}, {}, {});
            return;
        }
        const std::string made = text();
        ReportCall(op, args, made, {}, {});
    }
    /// A patterned brush selected for the first time since UnrealizeObject takes the brush
    /// origin.
    void RealiseOnSelect(CBrushObject& brush) const;
    void ReportCall(DCOp op, std::initializer_list<long long> args, std::string_view text,
                    std::span<const POINT> points, std::span<const int> counts);
    std::string Describe(HGDIOBJ object) const;

    void AttachDevice(std::unique_ptr<CDCBackend> backend);
    void SelectDefaults();
    void ReleaseAll();
    HGDIOBJ Swap(HGDIOBJ& slot, HGDIOBJ object);

    POINT ToDevice(int x, int y) const;
    POINT FromDevice(int x, int y) const;
    void FixIsotropicExtents();
    POINT ToDevice(POINT point) const { return ToDevice(point.x, point.y); }
    RECT ToDeviceRect(const RECT& rect) const;
    RECT GetDeviceBounds() const;
    const CRegion* GetClip() const { return m_State.clip ? &*m_State.clip : nullptr; }

    CPenInfo GetPenInfo() const;
    std::optional<CFillSpec> MakeFill(HGDIOBJ brush) const;
    LOGFONT GetLogFont() const;

    void DrawLine(POINT from, POINT to, const CPenInfo& pen);
    void DrawFigures(std::span<const CPathFigure> figures, const CPenInfo& pen);
    /// One-pixel pens: each pixel once, the pen's style running along them.
    void DrawPixels(std::span<const POINT> pixels, const CPenInfo& pen);
    void FillArea(const CRegion& area, HGDIOBJ brush, bool useMixMode);
    /// FillArea of a rectangle's pixels, under the mix mode, without making a region.
    void FillRectangle(RECT box, HGDIOBJ brush);
    void DrawShape(std::span<const CPathFigure> outline, const CRegion& interior);
    void AddToPath(CPathFigure figure);
    /// Empties the path, keeping some of its figures' point lists for the next path.
    void ClearPath();
    /// Opens a figure at the end of the path at the device point.
    void StartPathFigure(POINT from);
    BOOL DrawPolygons(const POINT* points, const int* counts, int polygonCount);
    int SetClip(std::optional<CRegion> clip);
    int CombineClip(const CRegion& region, int mode);
    int DrawTextLine(std::u16string_view line, const LOGFONT& font, const RECT& rect, int y,
                     UINT format, bool draw);
    BOOL DoBlit(const RECT& dest, CDC* source, const RECT& sourceRect, DWORD rop);
    BOOL BlitBitmap(const RECT& dest, HBITMAP bitmap, const RECT& sourceRect, DWORD rop);

    std::unique_ptr<CDCBackend> m_Backend;
    CDC* m_pAttribDC = nullptr; // measures for this one when set
    CDCCallSink* m_CallSink = nullptr;
    CState m_State;
    std::vector<CState> m_SavedStates;
    int m_StylePhase = 0;
    PathState m_PathState = PathState::None;
    std::vector<CPathFigure> m_Path;
    std::vector<std::vector<POINT>> m_SparePoints; // emptied point lists of earlier paths
    std::vector<POINT> m_SparePolyline;            // device points of the last TracePolyline
    bool m_FigureOpen = false;
    bool m_bInformationOnly = false;
};
