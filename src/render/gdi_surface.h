#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/rect.h"
#include "platform/win_types.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CBrush;
class CDC;
class CFont;
class CPen;
class CRgn;

/// What a surface draws for: figures choose between screen, printer, metafile and PostScript
/// behaviour by it.
enum class SurfaceKind : int {
    Screen = 1,
    Printer = 2,
    Metafile = 3,
    PostScript = 5,
};

inline constexpr int kFirstDashedStyle = 2;
inline constexpr int kLastDashedStyle = 16;

/// The dash patterns of the line styles 2 to 16 (row style - 2): twelve lengths in document
/// units, alternately dash and gap, starting with a dash; the row repeats after the twelfth.
inline constexpr std::array<std::array<int, 12>, kLastDashedStyle - kFirstDashedStyle + 1>
    DashPatternTable{{
        {80, 30, 80, 30, 80, 30, 80, 30, 80, 30, 80, 30},       // 2
        {40, 30, 10, 30, 40, 30, 10, 30, 40, 30, 10, 30},       // 3
        {40, 10, 10, 10, 10, 10, 40, 10, 10, 10, 10, 10},       // 4
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},       // 5
        {40, 10, 40, 10, 10, 10, 40, 10, 40, 10, 10, 10},       // 6
        {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},       // 7
        {5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20},             // 8
        {100, 20, 20, 20, 20, 20, 100, 20, 20, 20, 20, 20},     // 9
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},                   // 10
        {30, 20, 30, 20, 30, 20, 30, 20, 30, 20, 30, 20},       // 11
        {50, 20, 5, 20, 50, 20, 5, 20, 50, 20, 5, 20},          // 12
        {50, 10, 5, 10, 5, 10, 50, 10, 5, 10, 5, 10},           // 13
        {100, 10, 100, 10, 100, 10, 100, 10, 100, 10, 100, 10}, // 14
        {5, 40, 5, 40, 5, 40, 5, 40, 5, 40, 5, 40},             // 15
        {100, 20, 5, 20, 100, 20, 5, 20, 100, 20, 5, 20},       // 16
    }};

/// The one object through which figures, feedback and handle glyphs draw. It wraps a device
/// context (not owned) and adds what the device context lacks:
///   - line styles dashed by the surface itself, so that dashes scale with the zoom and the pen
///     width and run on across the corners of a polyline (each element of a pattern is its table
///     length times the dash scale plus the pen width, in device units);
///   - clamping of line coordinates to x in -30000..30000 and y in -20000..30000;
///   - two-colour gradients in 64 bands, over a rectangle or a region;
///   - a masked (transparent) blit.
/// Coordinates are device units. Derived surfaces (PostScript) replace the virtual operations.
class CGdiSurface {
public:
    /// No device context yet; SetDC gives one before drawing.
    CGdiSurface() = default;
    explicit CGdiSurface(CDC* dc) : m_pDC(dc) {}
    CGdiSurface(const CGdiSurface&) = delete;
    CGdiSurface& operator=(const CGdiSurface&) = delete;
    /// Releases nothing: the device context belongs to whoever gave it.
    virtual ~CGdiSurface() = default;

    // The drawing operations, replaced by derived surfaces.

    /// Clamps, moves the current position and restarts the dash pattern.
    virtual CPoint MoveTo(int x, int y);
    /// Clamps; solid for line styles up to 1, dashed for 2 to 16 (see the class comment).
    virtual BOOL LineTo(int x, int y);
    virtual BOOL Polygon(const POINT* points, int count);
    virtual int SetBkMode(int mode);
    virtual COLORREF SetBkColor(COLORREF color);
    virtual COLORREF SetTextColor(COLORREF color);
    virtual CFont* SelectFont(CFont* font);
    virtual CBrush* SelectBrush(CBrush* brush);
    /// Selects the pen; does not take its width for dashing (SetPen does).
    virtual CPen* SelectPen(CPen* pen);
    /// Combines the clip region with the region by the mode.
    virtual int SelectClipRgnEx(CRgn* region, int mode);
    virtual int SelectClipRgn(CRgn* region);
    virtual BOOL SelectClipPath(int mode);
    virtual int GetClipBox(RECT* rect);
    /// Makes the empty region a rectangle equal to the clip box; returns the box's type.
    virtual int GetClipRgn(CRgn* region);
    virtual BOOL EllipseRect(const RECT* rect);
    virtual BOOL Ellipse(int left, int top, int right, int bottom);
    /// The ellipse's outline only: one arc starting and ending at the middle of the left side.
    virtual BOOL EllipseFrame(RECT rect);
    virtual BOOL BeginPath();
    virtual BOOL EndPath();
    virtual BOOL FillPath();
    virtual BOOL StrokePath();
    virtual BOOL TextOut(int x, int y, const std::string& text);
    virtual BOOL FillRgn(CRgn* region, CBrush* brush);
    /// 64 bands from the first colour to the second: directions 1 and 2 from left to right, 3
    /// and 4 from top to bottom, 2 and 4 with the colours swapped; any other direction draws
    /// nothing. Band k (k = 2..64) lies between E0 + floor(W k / 64) for k - 1 and k and has
    /// the colour first + floor((second - first) k / 64) per component; the first band has the
    /// first colour. The rectangle is taken as normalised.
    virtual void GradientFill(RECT* rect, COLORREF first, COLORREF second, int direction);

    // Operations that other subsystems call.

    void SetDC(CDC* dc) { m_pDC = dc; }
    CDC* GetDC() const { return m_pDC; }
    /// The rectangle is about to be drawn: the device may bring its pixels into the cache.
    void PrefetchArea(const RECT& rect) const;
    /// Keeps the pen's width for dashing and selects it through SelectPen.
    CPen* SetPen(CPen* pen);
    /// Whether a figure done drawing leaves its outline pen selected (a CKeptPenScope lives)
    /// rather than putting back the pen it found; LeavePen then takes the pen it found.
    bool KeepsFigurePens() const { return m_KeepPens; }
    void LeavePen(CPen* found);
    /// The style 0 (no line), 1 (solid) or 2..16 (dashed); the pattern restarts at the next
    /// MoveTo. Styles above 16 draw solid.
    int SetLineStyle(int style);
    /// Device units per unit of the dash table.
    void SetDashScale(double scale) { m_DashScale = scale; }
    void SetDeviceKind(SurfaceKind kind) { m_DeviceKind = kind; }
    SurfaceKind GetDeviceKind() const { return m_DeviceKind; }
    BOOL IsPrinting() const;
    int SetROP2(int mode);
    CPoint SetBrushOrg(int x, int y);
    void MoveToXY(int x, int y) { MoveTo(x, y); }
    BOOL LineToXY(int x, int y) { return LineTo(x, y); }
    /// Refuses with 0, drawing nothing, unless x > -30000, x + width < 30000, y > -30000 and
    /// y + height < 30000.
    BOOL BitBlt(int x, int y, int width, int height, CGdiSurface* source, int sourceX, int sourceY,
                DWORD rop);
    /// The mask blitted with SRCAND, then the image with SRCPAINT: the mask is white where the
    /// background shows through and black under the image's shape, the image black outside its
    /// shape. Returns 1.
    BOOL MaskBlt(int x, int y, int width, int height, CGdiSurface* image, int imageX, int imageY,
                 CGdiSurface* mask, int maskX, int maskY);
    BOOL StretchBlt(int x, int y, int width, int height, CGdiSurface* source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
    BOOL Rectangle(RECT rect);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rect, CBrush* brush);
    int GetDeviceCaps(int index) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    /// The extent of the text in the selected font.
    CSize GetTextExtent(const std::string& text) const;
    /// The extent of the text as it comes out on the device: on a metafile, measured by the
    /// device context's attribute DC (the reference device the metafile is made for); on any
    /// other surface, by the output device context itself.
    CSize GetOutputTextExtent(const std::string& text) const;
    int DrawText(const std::string& text, RECT* rect, UINT format);
    /// The bands of GradientFill over the region's bounding box, each filled where it meets the
    /// region, rectangle by rectangle.
    void GradientFillRgn(CRgn* region, COLORREF first, COLORREF second, int direction);

    // Forwarders.

    int GetBkMode() const;
    COLORREF GetBkColor() const;
    COLORREF GetTextColor() const;
    int GetStretchBltMode() const;
    int SetStretchBltMode(int mode);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(const RECT* rect, POINT start, POINT end);
    BOOL ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL StrokeAndFillPath();
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    /// The virtual LineTo to each point in turn.
    void LineToPoints(const POINT* points, int count);
    /// MoveTo the first point, then LineTo each of the others: the same lines, clamping,
    /// dashes and device calls as those calls one by one. A solid line on this surface itself
    /// goes to the device context in one call.
    void TracePolyline(std::span<const POINT> points);

protected:
    /// The length of element `index` of the current style's row, in device units.
    double GetElementLength(int index) const;
    /// Whether the current style is dashed and its elements are long enough to advance along a
    /// line: a pattern whose shortest element is under a quarter of a device unit (a zero dash
    /// scale and pen width, say) is drawn as a solid line instead of never ending.
    bool IsDashing() const;
    /// The bands of a gradient: calls fill(band, colour) for each of the 64.
    template <class Fill>
    static void ForEachBand(const RECT& rect, COLORREF first, COLORREF second, int direction,
                            Fill fill);
    /// The same for surfaces that live in other files.
    static void ForEachGradientBand(const RECT& rect, COLORREF first, COLORREF second,
                                    int direction,
                                    const std::function<void(const RECT&, COLORREF)>& fill);

    CDC* m_pDC = nullptr;
    std::vector<POINT> m_Clamped; // the points of the last TracePolyline, clamped
    double m_RemainingLength = 0.0;
    double m_CurrentX = 0.0;
    double m_CurrentY = 0.0;
    int m_ElementIndex = 0;
    CPen* m_pCurrentPen = nullptr; // kept up to date by derived surfaces that need it
    int m_PenWidth = 0;
    int m_LineStyle = 1;
    double m_DashScale = 1.0;
    SurfaceKind m_DeviceKind = SurfaceKind::Screen;

private:
    friend class CKeptPenScope;

    bool m_KeepPens = false;
    bool m_PenLeft = false;          // a figure left its pen selected since the scope began
    CPen* m_pPenToPutBack = nullptr; // the pen the first such figure found
};

/// While it lives, figures drawn one after another on the surface leave their outline pen
/// selected for the next one instead of each putting back the pen it found, so a page of
/// figures drawn with one pen selects it once rather than twice a figure. PutBack (and the
/// end of the scope) selects the pen the first of them found: before anything that draws
/// with the selected pen, and after the last figure.
class CKeptPenScope {
public:
    explicit CKeptPenScope(CGdiSurface* surface);
    CKeptPenScope(const CKeptPenScope&) = delete;
    CKeptPenScope& operator=(const CKeptPenScope&) = delete;
    ~CKeptPenScope();

    void PutBack();
    /// Figures drawn between Suspend and Resume put back their pens themselves.
    void Suspend();
    void Resume();

private:
    CGdiSurface* m_pSurface;
    bool m_Active = false;
};
