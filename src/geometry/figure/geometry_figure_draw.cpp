// How a geometry figure draws: its shadow, the fill of its filled sections, the outline with
// its line ends, and its text, on screen, printer, metafile and PostScript surfaces.

#include "core/fill_patterns.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "platform/gdi/rgn.h"
#include "render/gdi_surface.h"
#include "render/postscript_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFirstGradient = 50;
constexpr int kLastGradient = 53;

bool IsGradient(int pattern)
{
    return pattern >= kFirstGradient && pattern <= kLastGradient;
}

POINT Clamped(POINT point)
{
    return {std::clamp<LONG>(point.x, -kRowDeviceLimit, kRowDeviceLimit),
            std::clamp<LONG>(point.y, -kRowDeviceLimit, kRowDeviceLimit)};
}

/// A pen width in device pixels: ceil of a non-negative finite width, 0 otherwise.
int PenWidth(double width)
{
    return std::isfinite(width) && width > 0 ? TruncateToInt(std::ceil(width)) : 0;
}

/// The pens figures outline with, kept from one figure to the next: a page of many figures
/// draws with a few pens, and making and deleting one for each figure costs more than drawing
/// a small figure. Each thread keeps its own. A kept pen is never replaced, since a pen put
/// back after a nested drawing must still exist: past the limit, none is given.
CPen* KeptOutlinePen(int style, int width, COLORREF colour)
{
    struct Entry {
        int style;
        int width;
        COLORREF colour;
        std::unique_ptr<CPen> pen;
    };
    constexpr std::size_t kMaxPens = 64;
    thread_local std::vector<Entry> pens;
    for (Entry& entry : pens) {
        if (entry.style == style && entry.width == width && entry.colour == colour)
            return entry.pen.get();
    }
    if (pens.size() >= kMaxPens)
        return nullptr;
    auto pen = std::make_unique<CPen>(style, width, colour);
    if (!pen->m_hObject)
        return nullptr;
    pens.push_back({style, width, colour, std::move(pen)});
    return pens.back().pen.get();
}

/// A kept pen, or else the fallback made with the same values.
CPen& OutlinePen(int style, int width, COLORREF colour, std::optional<CPen>& fallback)
{
    if (CPen* kept = KeptOutlinePen(style, width, colour))
        return *kept;
    return fallback.emplace(style, width, colour);
}

/// The brushes figures fill with, kept as the pens are. A pattern brush takes its origin when
/// it is selected after UnrealizeObject, so a kept one fills as a new one would.
CBrush* KeptFillBrush(int pattern, COLORREF colour)
{
    struct Entry {
        int pattern;
        COLORREF colour;
        std::unique_ptr<CBrush> brush;
    };
    constexpr std::size_t kMaxBrushes = 64;
    thread_local std::vector<Entry> brushes;
    for (Entry& entry : brushes) {
        if (entry.pattern == pattern && entry.colour == colour)
            return entry.brush.get();
    }
    if (brushes.size() >= kMaxBrushes)
        return nullptr;
    auto brush = std::make_unique<CBrush>();
    if (!CreateFillBrush(brush.get(), pattern, colour))
        return nullptr;
    brushes.push_back({pattern, colour, std::move(brush)});
    return brushes.back().brush.get();
}

/// Whether the figure shows a text that has something to draw. A text block without text
/// draws nothing, so it is not asked: on a page of many figures without text its memory is
/// then never read.
bool HasShownText(CGeometryFigure& figure)
{
    const CTextBlock* text = figure.PeekTextBlock();
    return figure.IsTextVisible() && text && text->GetTextLength() > 0;
}

/// A figure drawn on the fast path: one visible filled section of straight lines, on the
/// screen, with no shadow and a solid outline or none. Its points are mapped to the device at
/// once, a single time for the fill and the outline both, and each goes to the surface as one
/// polyline; the calls, and so the pixels, are those the rows would make one by one.
struct PlainPolygon {
    const CGeometryFigure* figure = nullptr; // the figure being drawn so, or none
    std::vector<CDPoint> page;
    std::vector<POINT> outline; // the start, then the end of each line
    std::vector<POINT> fill;    // the outline, closed back to the start for the fill
};

thread_local PlainPolygon t_Plain;

/// The page points of the rows of a plain polygon, or false when the figure is not one.
bool CollectPlainPoints(const CGeometryFigure& figure, std::vector<CDPoint>& page)
{
    const auto& sections = figure.GetSections();
    if (sections.size() != 1 || !sections.front())
        return false;
    const CGeometrySection& section = *sections.front();
    if (section.m_Visible.GetValue() == 0 || section.m_Filled.GetValue() == 0)
        return false;
    const auto& rows = section.m_Rows;
    if (rows.size() < 2)
        return false;
    page.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CGeometryRow* row = rows[i].get();
        if (!row || row->GetKind() != (i == 0 ? RowKind::Start : RowKind::LineTo))
            return false;
        const CRowPoints& points = row->GetPoints();
        if (points.size() != 1)
            return false;
        page.push_back(points.front());
    }
    return true;
}

/// Takes the figure onto the fast path for the length of its drawing when it is a plain
/// polygon; a figure drawn inside another's drawing takes the general path.
class PlainPolygonScope {
public:
    PlainPolygonScope(const CGeometryFigure& figure, CDrawContext& context, bool eligible)
    {
        if (!eligible || t_Plain.figure || !CollectPlainPoints(figure, t_Plain.page))
            return;
        t_Plain.outline.resize(t_Plain.page.size());
        context.DocToDevicePoints(t_Plain.page, t_Plain.outline);
        t_Plain.fill = t_Plain.outline;
        const POINT first = t_Plain.outline.front();
        const POINT end = t_Plain.outline.back();
        if (first.x != end.x || first.y != end.y)
            t_Plain.fill.push_back(first);
        t_Plain.figure = &figure;
        m_Active = true;
    }
    PlainPolygonScope(const PlainPolygonScope&) = delete;
    PlainPolygonScope& operator=(const PlainPolygonScope&) = delete;
    ~PlainPolygonScope()
    {
        if (m_Active)
            t_Plain.figure = nullptr;
    }

private:
    bool m_Active = false;
};

/// Puts the surface's pen, background mode and line style back however drawing ends.
class SurfaceStateGuard {
public:
    explicit SurfaceStateGuard(CGdiSurface& surface) : m_Surface(surface) {}
    SurfaceStateGuard(const SurfaceStateGuard&) = delete;
    SurfaceStateGuard& operator=(const SurfaceStateGuard&) = delete;
    ~SurfaceStateGuard()
    {
        if (m_HasPen && m_Pen) {
            if (m_Surface.KeepsFigurePens())
                m_Surface.LeavePen(m_Pen); // the next figure most likely draws with it too
            else
                m_Surface.SetPen(m_Pen);
        }
        if (m_HasMode)
            m_Surface.SetBkMode(m_Mode);
        if (m_HasStyle)
            m_Surface.SetLineStyle(m_Style);
    }

    void KeepPen(CPen* pen)
    {
        if (!m_HasPen) {
            m_Pen = pen;
            m_HasPen = true;
        }
    }
    void KeepMode(int mode)
    {
        m_Mode = mode;
        m_HasMode = true;
    }
    void KeepStyle(int style)
    {
        m_Style = style;
        m_HasStyle = true;
    }

private:
    CGdiSurface& m_Surface;
    CPen* m_Pen = nullptr;
    int m_Mode = 0;
    int m_Style = 1;
    bool m_HasPen = false;
    bool m_HasMode = false;
    bool m_HasStyle = false;
};

/// Selects a brush and the fill colours, and puts the previous ones back.
class FillStateGuard {
public:
    FillStateGuard(CGdiSurface& surface, CBrush* brush, COLORREF background, COLORREF text)
        : m_Surface(surface), m_Mode(surface.SetBkMode(TRANSPARENT)),
          m_Background(surface.SetBkColor(background)), m_Text(surface.SetTextColor(text)),
          m_Brush(brush ? surface.SelectBrush(brush) : nullptr)
    {
    }
    FillStateGuard(const FillStateGuard&) = delete;
    FillStateGuard& operator=(const FillStateGuard&) = delete;
    ~FillStateGuard()
    {
        if (m_Brush)
            m_Surface.SelectBrush(m_Brush);
        m_Surface.SetTextColor(m_Text);
        m_Surface.SetBkColor(m_Background);
        m_Surface.SetBkMode(m_Mode);
    }

private:
    CGdiSurface& m_Surface;
    int m_Mode;
    COLORREF m_Background;
    COLORREF m_Text;
    CBrush* m_Brush;
};

} // namespace

// ---- Drawing

int CGeometryFigure::Draw()
{
    try {
        if (!CFigure::Draw())
            return 0;
        CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
        if (!surface)
            return 0;
        SurfaceStateGuard guard(*surface);
        guard.KeepMode(surface->SetBkMode(TRANSPARENT));
        surface->SetDashScale(m_pContext->GetDeviceScaleX());
        guard.KeepStyle(surface->SetLineStyle(m_Line.LineStyle));

        if (m_Fill.ShadowPattern != 0)
            DrawShadowPass();

        const bool printer = surface->GetDeviceKind() == SurfaceKind::Printer;
        const double deviceScale = m_pContext->GetDeviceScale();
        int width = 0;
        if (m_Line.LineStyle != 0) {
            width = m_Line.LineWidth == 0 && printer ? PenWidth(deviceScale)
                                                     : PenWidth(m_Line.LineWidth * deviceScale);
        }
        const COLORREF colour = GetOutlineColor();
        std::optional<CPen> ownPen;
        CPen& pen = OutlinePen(m_Line.LineStyle != 0 ? PS_SOLID : PS_NULL, width, colour, ownPen);

        const bool solid = m_Line.LineStyle == 0 || m_Line.LineStyle == 1;
        const PlainPolygonScope plain(*this, *m_pContext,
                                      surface->GetDeviceKind() == SurfaceKind::Screen &&
                                          m_Fill.ShadowPattern == 0 && solid);
        DrawFillPass(m_Fill.FillForegnd.GetByte(), m_Fill.FillBackgnd, m_Fill.FillPattern);
        guard.KeepPen(surface->SetPen(&pen));
        DrawOutlinePass(colour, TRUE);
        if (HasShownText(*this))
            m_TextBlock->Draw(TRUE, 0);
        return 1;
    } catch (...) {
        // A figure that cannot be drawn leaves the rest of the page to draw.
        return 0;
    }
}

COLORREF CGeometryFigure::GetOutlineColor() const
{
    const CDrawing* drawing = m_pContext->GetDrawing();
    if (drawing && CDrawing::IsLayerIndex(m_Layer) && drawing->GetLayerUseColor(m_Layer))
        return drawing->GetLayerColor(m_Layer);
    return m_pContext->GetColor(m_Line.LineColor);
}

void CGeometryFigure::DrawShadowPass()
{
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    if (!surface)
        return;
    m_pContext->SetDocumentShift(m_pContext->GetShadowOffsetX(), m_pContext->GetShadowOffsetY());
    struct ShiftReset {
        CDrawContext* context;
        ~ShiftReset() { context->SetDocumentShift(0, 0); }
    } reset{m_pContext};

    const bool filled = m_Fill.FillPattern != 0;
    if (filled)
        DrawFillPass(m_Fill.ShadowForegnd, m_Fill.ShadowBackgnd, m_Fill.ShadowPattern);

    int width = 0;
    if (m_Line.LineStyle != 0) {
        width = m_Line.LineWidth == 0 && surface->GetDeviceKind() == SurfaceKind::Printer
                    ? PenWidth(m_pContext->GetDeviceScale())
                    : PenWidth(m_Line.LineWidth * m_pContext->GetPixelsPerUnitX() *
                               m_pContext->GetZoom());
    }
    const COLORREF colour = m_pContext->GetColor(m_Fill.ShadowForegnd);
    std::optional<CPen> ownPen;
    CPen& pen = OutlinePen(m_Line.LineStyle != 0 ? PS_SOLID : PS_NULL, width, colour, ownPen);
    SurfaceStateGuard guard(*surface);
    guard.KeepPen(surface->SetPen(&pen));
    DrawOutlinePass(colour, FALSE);
    if (!filled && HasShownText(*this))
        m_TextBlock->Draw(FALSE, colour);
}

// ---- The fill

BOOL CGeometryFigure::IsFilledSection(const CGeometrySection& section)
{
    return section.m_Visible.GetValue() != 0 && section.m_Filled.GetValue() != 0;
}

void CGeometryFigure::BuildFillPath(CGdiSurface& surface)
{
    if (t_Plain.figure == this) {
        surface.BeginPath();
        surface.TracePolyline(t_Plain.fill);
        surface.EndPath();
        return;
    }
    surface.BeginPath();
    for (const auto& section : m_Sections) {
        if (!IsFilledSection(*section) || section->m_Rows.empty())
            continue;
        const CGeometryRow& last = *section->m_Rows.back();
        if (last.GetPoints().empty())
            continue;
        for (const auto& row : section->m_Rows)
            row->DrawRow({}, -1, {}, -1);
        const CRowPoints& firstPoints = section->m_Rows.front()->GetPoints();
        if (firstPoints.empty())
            continue;
        const POINT first = m_pContext->DocToDevicePoint(firstPoints.front());
        const POINT end = m_pContext->DocToDevicePoint(last.GetPoints().back());
        if (first.x != end.x || first.y != end.y)
            surface.LineToXY(first.x, first.y);
    }
    surface.EndPath();
}

void CGeometryFigure::SetPatternOrigin(CGdiSurface& surface, CBrush& brush)
{
    // The pattern moves with the figure: its origin is the device point of local (0, 0).
    const POINT origin = LocalToDevice(CDPoint());
    surface.SetBrushOrg(origin.x & 7, origin.y & 7);
    brush.UnrealizeObject();
}

void CGeometryFigure::DrawFillPass(int foreground, int background, int pattern)
{
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    if (!surface)
        return;
    const bool anyFilled = std::any_of(m_Sections.begin(), m_Sections.end(),
                                       [](const auto& s) { return IsFilledSection(*s); });
    if (!anyFilled)
        return;
    surface->SetLineStyle(1);
    if (pattern < 0 || pattern > kLastGradient)
        return; // no fill for these numbers
    const SurfaceKind kind = surface->GetDeviceKind();
    const bool polygonMode =
        kind == SurfaceKind::Metafile || (kind == SurfaceKind::Printer && IsGradient(pattern));
    if (polygonMode)
        DrawPolygonFill(*surface, foreground, background, pattern);
    else if (IsGradient(pattern))
        DrawGradientPathFill(*surface, pattern);
    else
        DrawPatternPathFill(*surface, foreground, background, pattern);
}

void CGeometryFigure::DrawPatternPathFill(CGdiSurface& surface, int foreground, int background,
                                          int pattern)
{
    const COLORREF fg = m_pContext->GetColor(foreground);
    const COLORREF bg = m_pContext->GetColor(background);
    std::optional<CBrush> ownBrush;
    CBrush* brush = KeptFillBrush(pattern, fg);
    if (!brush) {
        brush = &ownBrush.emplace();
        if (!CreateFillBrush(brush, pattern, fg))
            return; // 39 to 49: no brush, no fill
    }
    BuildFillPath(surface);
    SetPatternOrigin(surface, *brush);
    FillStateGuard state(surface, brush, bg, fg);
    if (surface.GetDeviceKind() == SurfaceKind::PostScript)
        static_cast<CPostScriptSurface&>(surface).SetFillPattern(pattern);

    const int printScale = m_pContext->GetPrintScale();
    CDC* dc = surface.GetDC();
    if (!surface.IsPrinting() || pattern <= 1 || printScale <= 1 || !dc) {
        surface.FillPath();
        return;
    }
    // A printer enlarges the 8 x 8 pattern so that it prints at the size the screen shows.
    BITMAPINFO info{};
    DWORD* bits = nullptr;
    const HBITMAP tile = CreatePatternDib(dc, printScale, pattern - kFirstTablePattern,
                                          ColorRefToPixel(fg), ColorRefToPixel(bg), &info, &bits);
    if (!tile)
        return;
    CBitmap bitmap;
    bitmap.Attach(tile);
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* previous = memory.SelectObject(&bitmap);
    CRgn saved;
    surface.GetClipRgn(&saved);
    surface.SelectClipPath(RGN_AND);
    RECT box{};
    surface.GetClipBox(&box);
    const int step = 8 * printScale;
    for (int y = box.top; y < box.bottom; y += step) {
        for (int x = box.left; x < box.right; x += step)
            dc->BitBlt(x, y, step, step, &memory, 0, 0, SRCCOPY);
    }
    surface.SelectClipRgnEx(&saved, RGN_COPY);
    memory.SelectObject(previous);
}

void CGeometryFigure::DrawGradientPathFill(CGdiSurface& surface, int pattern)
{
    BuildFillPath(surface);
    CRgn saved;
    surface.GetClipRgn(&saved);
    surface.SelectClipPath(RGN_AND);
    RECT rect = GetFilledDeviceRect();
    surface.GradientFill(&rect, m_pContext->GetColor(m_Fill.FillForegnd.GetByte()),
                         m_pContext->GetColor(m_Fill.FillBackgnd), pattern - 49);
    surface.SelectClipRgnEx(&saved, RGN_COPY);
}

void CGeometryFigure::DrawPolygonFill(CGdiSurface& surface, int foreground, int background,
                                      int pattern)
{
    // Kept from one figure to the next: a metafile of many figures fills each with few points.
    thread_local std::vector<POINT> points;
    thread_local std::vector<int> counts;
    points.clear();
    counts.clear();
    for (const auto& section : m_Sections) {
        if (!IsFilledSection(*section))
            continue;
        const std::size_t start = points.size();
        for (const auto& row : section->m_Rows) {
            for (const CDPoint& point : row->GetPoints())
                points.push_back(Clamped(m_pContext->DocToDevicePoint(point)));
        }
        if (points.size() > start)
            counts.push_back(static_cast<int>(points.size() - start));
    }
    if (counts.empty())
        return;
    if (IsGradient(pattern)) {
        CRgn region;
        if (!region.CreatePolyPolygonRgn(points.data(), counts.data(),
                                         static_cast<int>(counts.size()), ALTERNATE))
            return;
        surface.GradientFillRgn(&region, m_pContext->GetColor(m_Fill.FillForegnd.GetByte()),
                                m_pContext->GetColor(m_Fill.FillBackgnd), pattern - 49);
        return;
    }
    const COLORREF fg = m_pContext->GetColor(foreground);
    // The kept brush and pen, as on the screen: a metafile of many figures fills with a few.
    std::optional<CBrush> ownBrush;
    CBrush* brush = KeptFillBrush(pattern, fg);
    if (!brush) {
        brush = &ownBrush.emplace();
        if (!CreateFillBrush(brush, pattern, fg))
            return;
    }
    CDC* dc = surface.GetDC();
    if (!dc)
        return;
    SetPatternOrigin(surface, *brush);
    FillStateGuard state(surface, brush, m_pContext->GetColor(background), fg);
    std::optional<CPen> ownPen;
    CPen& nullPen = OutlinePen(PS_NULL, 0, RGB(0, 0, 0), ownPen);
    CPen* previousPen = surface.SelectPen(&nullPen);
    dc->PolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()));
    if (previousPen)
        surface.SelectPen(previousPen);
}

// ---- The outline

void CGeometryFigure::DrawOutlinePass(COLORREF colour, BOOL mainPass)
{
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    if (!surface)
        return;
    DrawLineEnds(colour);
    if (m_Line.LineStyle == 0)
        return;
    surface->SetLineStyle(m_Line.LineStyle);
    for (const auto& section : m_Sections) {
        if (section->m_Visible.GetValue() == 0)
            continue;
        // The filled shadow already shows a filled section.
        if (!mainPass && section->m_Filled.GetValue() != 0 && m_Fill.FillPattern != 0)
            continue;
        if (t_Plain.figure == this) {
            // The path's start row moves there twice: once as the start, once as its first row.
            surface->MoveTo(t_Plain.outline.front().x, t_Plain.outline.front().y);
            surface->TracePolyline(t_Plain.outline);
            continue;
        }
        section->DrawPath();
    }
}
