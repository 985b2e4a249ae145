// Drawing a text block's laid-out pieces on the drawing surface of its owner's context, and
// handing them to the DXF writer.

#include "core/format_groups.h"
#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "exchange/text_export_sink.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/text/code_page.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "text/text_segment.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr double kDegreesPerRadian = 57.29578; // as the escapement has always been computed
// Pieces a metafile stretch does not take in: line heads, run starts and tabs.
constexpr int kStretchStop = SegmentFlag::LineHead | SegmentFlag::SegRunStart | SegmentFlag::SegTab;

bool IsPiece(const TextSegment& segment)
{
    return segment.IsWord() || segment.IsSpace();
}

} // namespace

/// One draw of a text block: the surface state it keeps to restore, the font of the current
/// run, and the pen position along the current line in text-box coordinates.
class CTextDrawer {
public:
    CTextDrawer(CTextBlock& block, CDrawContext& context, CGdiSurface& surface);
    CTextDrawer(const CTextDrawer&) = delete;
    CTextDrawer& operator=(const CTextDrawer&) = delete;
    ~CTextDrawer();

    void Draw(BOOL runColours, COLORREF textColour);

private:
    POINT ToDevice(double x, double y) const;
    void DrawBackground();
    void StartLine(const TextSegment& head);
    void SelectRun(const TextSegment& segment, BOOL runColours);
    LOGFONT MakeDrawFont(const CharRun& run);
    LONG MetafileAverageWidth(LOGFONT logFont, int pixels);
    std::size_t DrawPiece(std::size_t index);
    double ExtraWidth(const std::string& text, double laidOutWidth) const;
    void DrawSpread(std::string_view text, double top, double extra);
    void FoldLineExtra();

    CTextBlock& m_Block;
    CDrawContext& m_Context;
    CGdiSurface& m_Surface;
    const std::string m_Text;
    const bool m_OnMetafile;
    const bool m_AtScreenResolution;
    int m_PreviousBkMode = 0;
    COLORREF m_PreviousTextColor = 0;
    CFont m_Font;
    CFont* m_pPreviousFont = nullptr;
    bool m_FontSelected = false;
    std::unique_ptr<CDC> m_pScreenDC; // measures metafile fonts at the screen's resolution
    TEXTMETRIC m_Metrics;
    int m_CodePage = CP_ACP;
    LONG m_Escapement = 0;
    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Gap = 0.0;
    double m_LineExtra = 0.0;
    int m_PreviousEnd = 0;
};

CTextDrawer::CTextDrawer(CTextBlock& block, CDrawContext& context, CGdiSurface& surface)
    : m_Block(block), m_Context(context), m_Surface(surface), m_Text(block.GetText()),
      m_OnMetafile(surface.GetDeviceKind() == SurfaceKind::Metafile),
      m_AtScreenResolution(context.GetPixelsPerUnitY() == context.GetScreenPixelsPerUnitY())
{
}

CTextDrawer::~CTextDrawer()
{
    if (m_FontSelected)
        m_Surface.SelectFont(m_pPreviousFont);
}

POINT CTextDrawer::ToDevice(double x, double y) const
{
    return m_Context.DocToDevicePoint(m_Block.TextToPage(m_Block.FlipCorrected(CDPoint(x, y))));
}

void CTextDrawer::Draw(BOOL runColours, COLORREF textColour)
{
    m_PreviousBkMode = m_Surface.SetBkMode(TRANSPARENT);
    m_PreviousTextColor = m_Surface.SetTextColor(textColour);
    // The layout is measured on this surface only when it shows the screen's own pixels.
    const bool measureHere =
        m_Surface.GetDeviceKind() == SurfaceKind::Screen && m_AtScreenResolution;
    m_Block.RecalcLayout(measureHere ? &m_Surface : nullptr);
    DrawBackground();

    m_Block.m_DrawExtent = 0;
    const double angle = NormalizeAngle(m_Block.GetPageTextAngle());
    m_Escapement = TruncateToInt(-angle * kDegreesPerRadian * 10);
    m_Y = m_Block.m_BoundsMin.y;
    const auto& lines = m_Block.m_Lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextSegment& segment = lines[i];
        if (segment.IsLineHead())
            StartLine(segment);
        if (segment.IsRunStart())
            SelectRun(segment, runColours);
        if (IsPiece(segment))
            i = DrawPiece(i);
        else if (segment.IsTab())
            m_X += segment.Width;
        m_PreviousEnd = lines[i].End;
    }
    FoldLineExtra();

    if (m_FontSelected)
        m_Surface.SelectFont(m_pPreviousFont);
    m_FontSelected = false;
    m_Surface.SetTextColor(m_PreviousTextColor);
    m_Surface.SetBkMode(m_PreviousBkMode);
}

void CTextDrawer::DrawBackground()
{
    const BYTE background = m_Block.GetTextBkgnd();
    if (background == 0)
        return;
    const CDPoint& min = m_Block.m_BoundsMin;
    const CDPoint& max = m_Block.m_BoundsMax;
    const std::array<POINT, 4> corners{ToDevice(min.x, min.y), ToDevice(max.x, min.y),
                                       ToDevice(max.x, max.y), ToDevice(min.x, max.y)};
    CBrush brush;
    if (!brush.CreateSolidBrush(m_Context.GetColor(background - 1)))
        return;
    CPen* previousPen = m_Surface.SelectPen(CPen::FromHandle(GetStockObject(NULL_PEN)));
    CBrush* previousBrush = m_Surface.SelectBrush(&brush);
    m_Surface.Polygon(corners.data(), static_cast<int>(corners.size()));
    m_Surface.SelectBrush(previousBrush);
    m_Surface.SelectPen(previousPen);
}

void CTextDrawer::StartLine(const TextSegment& head)
{
    m_X = head.Width; // the line's left end after placement
    m_Y += m_Gap + head.Ascent;
    m_Gap = head.Height - head.Ascent;
    FoldLineExtra();
}

// The line drawn narrower (positive) or wider (negative) than laid out moves the in-place
// editor's right edge; the draw keeps the largest of either over the lines.
void CTextDrawer::FoldLineExtra()
{
    int& extent = m_Block.m_DrawExtent;
    if (m_LineExtra > 0) {
        const int whole = TruncateToInt(m_LineExtra);
        if (whole > extent)
            extent = whole;
    } else if (m_LineExtra < 0) {
        const int rounded = TruncateToInt(std::round(m_LineExtra));
        if (rounded < extent)
            extent = rounded;
    }
    m_LineExtra = 0.0;
}

void CTextDrawer::SelectRun(const TextSegment& segment, BOOL runColours)
{
    // The run that holds the piece's last character: counting run starts would give every
    // piece after an empty run the next run's format.
    const CharRun& run = m_Block.GetRunForLayout(segment.End - 1);
    const LOGFONT logFont = MakeDrawFont(run);
    if (runColours)
        m_Surface.SetTextColor(m_Context.GetColor(run.Color.GetByte()));
    CFont* before = CTextBlock::SelectRunFont(&m_Surface, m_Font,
                                              m_FontSelected ? m_pPreviousFont : nullptr, logFont);
    if (!m_FontSelected) {
        m_pPreviousFont = before;
        m_FontSelected = true;
    }
    m_Metrics = TEXTMETRIC();
    m_Surface.GetTextMetrics(&m_Metrics);
    m_CodePage = TextCodePageOfCharset(logFont.lfCharSet);
}

LOGFONT CTextDrawer::MakeDrawFont(const CharRun& run)
{
    LOGFONT logFont;
    m_Block.InitLogFont(logFont);
    m_Block.FillLogFont(logFont, run);
    // At least one pixel high; no larger than the layout measures, so that no height overflows.
    const int pixels = std::clamp(m_Context.PointsToPixels(run.Size.GetInt()), 1,
                                  static_cast<int>(CTextBlock::kMaxLayoutFontHeight));
    logFont.lfEscapement = m_Escapement;
    logFont.lfOrientation = m_Escapement;
    if (m_OnMetafile)
        logFont.lfWidth = MetafileAverageWidth(logFont, pixels);
    logFont.lfHeight = -pixels;
    return logFont;
}

// A metafile keeps its fonts' average width fixed, so that it plays back with the widths of the
// screen whatever device it is played on.
LONG CTextDrawer::MetafileAverageWidth(LOGFONT logFont, int pixels)
{
    const double screenDpi = m_Context.GetScreenDpiY();
    const double pixelsPerUnit = m_Context.GetPixelsPerUnitY();
    const int height =
        m_AtScreenResolution ? pixels : RoundToInt(screenDpi * (pixels / pixelsPerUnit) / 254.0);
    if (!m_pScreenDC) {
        m_pScreenDC = std::make_unique<CDC>();
        m_pScreenDC->CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    }
    logFont.lfHeight = -height;
    logFont.lfWidth = 0;
    CFont font;
    if (!font.CreateFontIndirect(&logFont))
        return 0;
    CFont* previous = m_pScreenDC->SelectObject(&font);
    TEXTMETRIC metrics;
    m_pScreenDC->GetTextMetrics(&metrics);
    m_pScreenDC->SelectObject(previous);
    if (m_AtScreenResolution)
        return metrics.tmAveCharWidth;
    return TruncateToInt(metrics.tmAveCharWidth * pixelsPerUnit * 254.0 / screenDpi);
}

// Draws the piece at `index` (on a metafile with the pieces that follow it up to the next line
// head, run start or tab) and answers the index of the last piece drawn.
std::size_t CTextDrawer::DrawPiece(std::size_t index)
{
    const auto& lines = m_Block.m_Lines;
    std::size_t last = index;
    double laidOutWidth = lines[index].Width;
    double advance = std::trunc(laidOutWidth);
    while (m_OnMetafile && last + 1 < lines.size() && !(lines[last + 1].Flags & kStretchStop)) {
        ++last;
        laidOutWidth += lines[last].Width;
        advance = std::trunc(advance + lines[last].Width);
    }
    const TextSegment& end = lines[last];
    const int length = static_cast<int>(m_Text.size());
    const int from = std::clamp(m_PreviousEnd, 0, length);
    const int to = std::clamp(end.End, from, length);
    const std::string text =
        m_Text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    const double top = m_Y - end.Ascent;
    const double extra = ExtraWidth(text, laidOutWidth);
    if (extra == 0.0) {
        const POINT at = ToDevice(m_X, top);
        m_Surface.TextOut(at.x, at.y, text);
        m_X += m_OnMetafile ? advance : laidOutWidth;
        return last;
    }
    m_LineExtra += extra;
    DrawSpread(text, top, extra);
    return last;
}

// How many device pixels the drawn text must be widened (or narrowed, below 0) to cover its
// laid-out width; 0 draws it whole.
double CTextDrawer::ExtraWidth(const std::string& text, double laidOutWidth) const
{
    if (m_Context.GetSnappedZoom() != 1.0 || m_Surface.GetDeviceKind() == SurfaceKind::Printer) {
        const CSize drawn = m_Surface.GetOutputTextExtent(text);
        return m_Context.DocToDeviceX(laidOutWidth) - (drawn.cx - m_Metrics.tmOverhang);
    }
    if (m_OnMetafile && m_Surface.GetDC() && m_Surface.GetDC()->GetMapMode() == MM_ANISOTROPIC)
        return -1.0; // scaled on playback: each character is placed on its own
    return 0.0;
}

// Each character alone, the difference spread evenly over the gaps between them, so that the
// next piece starts where the layout puts it.
void CTextDrawer::DrawSpread(std::string_view text, double top, double extra)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = NextCharPos(text, at, m_CodePage))
        ++count;
    const double spread = m_Context.DeviceToDocX(extra);
    const double gap = count > 1 ? spread / static_cast<double>(count - 1) : spread;
    const double start = m_X;
    double widths = 0.0;
    double x = m_X;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = NextCharPos(text, at, m_CodePage);
        const std::string character(text.substr(at, next - at));
        const POINT point = ToDevice(x, top);
        m_Surface.TextOut(point.x, point.y, character);
        const double width = m_Context.DeviceToDocX(m_Surface.GetOutputTextExtent(character).cx -
                                                    m_Metrics.tmOverhang);
        widths += width;
        x += width + gap;
        at = next;
    }
    m_X = start + widths + spread;
}

BOOL CTextBlock::Draw(BOOL runColours, COLORREF textColour)
{
    CDrawContext* context = GetContext();
    if (!context || TheText.GetText().empty())
        return FALSE;
    CGdiSurface* surface = context->GetSurface();
    if (!surface || !surface->GetDC())
        return FALSE;
    CTextDrawer drawer(*this, *context, *surface);
    drawer.Draw(runColours, textColour);
    return TRUE;
}

double CTextBlock::GetPageTextAngle() const
{
    const bool oneFlip = (m_OwnerPlacement.flipX < 0) != (m_OwnerPlacement.flipY < 0);
    const double textAngle = TextAngle.GetValue();
    return m_OwnerPlacement.angle + (oneFlip ? -textAngle : textAngle);
}

const CharRun& CTextBlock::GetRunForLayout(int position) const
{
    if (const int index = CharRunIndexAt(position); index >= 0)
        return *m_Character[static_cast<std::size_t>(index)];
    static const CharRun s_Default;
    CDrawContext* context = GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    return drawing ? drawing->GetDefaultChar() : s_Default;
}

BOOL CTextBlock::ExportText(CTextExportSink& writer)
{
    CDrawContext* context = GetContext();
    if (!context || TheText.GetText().empty())
        return FALSE;
    RecalcLayout(nullptr);
    m_DrawExtent = 0;
    const bool oneFlip = (m_OwnerPlacement.flipX < 0) != (m_OwnerPlacement.flipY < 0);
    double angle =
        (oneFlip ? -m_OwnerPlacement.angle : m_OwnerPlacement.angle) + TextAngle.GetValue();
    // Reduced into [0, 2 pi) whatever its size: one turn added to a large negative angle
    // would leave it negative.
    angle = std::isfinite(angle) ? std::fmod(angle, kTwoPi) : 0.0;
    if (angle < 0)
        angle += kTwoPi;
    if (angle >= kTwoPi)
        angle = 0.0;

    const std::string text = TheText.GetText();
    const int length = static_cast<int>(text.size());
    double x = 0.0;
    double y = m_BoundsMin.y;
    double gap = 0.0;
    int previousEnd = 0;
    for (const TextSegment& segment : m_Lines) {
        if (segment.IsLineHead()) {
            x = segment.Width;
            y += gap + segment.Ascent;
            gap = segment.Height - segment.Ascent;
        }
        if (segment.IsRunStart()) {
            const CharRun& run = GetRunForLayout(segment.End - 1);
            writer.SetColorIndex(run.Color.GetByte());
            writer.SetFont(run.Font.GetInt(), run.Size.GetInt(), run.Style.GetByte());
        }
        if (IsPiece(segment)) {
            const int from = std::clamp(previousEnd, 0, length);
            const int to = std::clamp(segment.End, from, length);
            const CDPoint at = TextToPage(FlipCorrected(CDPoint(x, y)));
            const std::string piece =
                text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
            writer.PutText(at.x, at.y, piece.c_str(), angle);
        }
        if (IsPiece(segment) || segment.IsTab())
            x += segment.Width;
        previousEnd = segment.End;
    }
    DeleteLines();
    return TRUE;
}
