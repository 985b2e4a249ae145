/*
 * Draws lines, dashes, gradients and blits on a device context that the surface does not own, and
 * passes the plain operations straight through. With no context set, operations draw nothing and
 * return a fallback value. MoveTo, LineTo and TracePolyline share the current position, the
 * pattern element and its remaining length, so a dash started on one segment runs on into the next
 * until MoveTo restarts it. SetPen supplies the width that lengthens each element, and the
 * kept-pen scope decides when a pen left selected by a figure is exchanged for the one found
 * first. Gradients go through one band walker that hands a rectangle and a colour to a fill
 * callback.
 */
#include "render/gdi_surface.h"

#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

constexpr int kMinX = -30000;
constexpr int kMaxX = 30000;
constexpr int kMinY = -20000;
constexpr int kMaxY = 30000;
// Blits are refused beyond this limit, with both ends exclusive, whereas line coordinates are
// pulled into their range with both ends allowed.
constexpr int kBlitLimit = 30000;
constexpr int kGradientBands = 64;
// In device units. Each pass of the dash loop must shorten the distance by a real amount, so
// patterns with a shorter element are not walked at all.
constexpr double kShortestDashElement = 0.25;

int ClampX(int x)
{
    return std::clamp(x, kMinX, kMaxX);
}

int ClampY(int y)
{
    return std::clamp(y, kMinY, kMaxY);
}

// floor(value + 0.5), the rounding of a dash's end point.
int RoundHalfUp(double value)
{
    // Flooring before the conversion makes halves go upward on both sides of zero: 2.5 gives 3 and
    // -2.5 gives -2.
    return TruncateToInt(std::floor(value + 0.5));
}

// C++ division truncates toward zero, so a quotient that is negative and inexact is lowered by
// one: -100 / 64 truncates to -1 and becomes -2. The denominator must not be zero.
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                  : quotient;
}

// Component c of step k of a gradient.
BYTE StepComponent(BYTE first, BYTE second, int step)
{
    // The difference is signed, since a component may fall as well as rise: from 200 to 100 at
    // step 32 gives 200 + floor(-3200 / 64) = 150. For steps 0 to 64 the result stays between the
    // two components, so the cast to BYTE loses nothing.
    const std::int64_t delta = std::int64_t{second} - first;
    return static_cast<BYTE>(first + FloorDiv(delta * step, kGradientBands));
}

COLORREF StepColor(COLORREF first, COLORREF second, int step)
{
    return RGB(StepComponent(GetRValue(first), GetRValue(second), step),
               StepComponent(GetGValue(first), GetGValue(second), step),
               StepComponent(GetBValue(first), GetBValue(second), step));
}

} // namespace

// ---- Dashing ----------------------------------------------------------------------------

double CGdiSurface::GetElementLength(int index) const
{
    // The style must already be known to lie in the dashed range, because the row index is not
    // checked here. Style 3 with scale 0.5 and pen width 2 gives a first dash of 40 * 0.5 + 2 = 22
    // and a first gap of 30 * 0.5 + 2 = 17.
    const auto& row = DashPatternTable[static_cast<std::size_t>(m_LineStyle - kFirstDashedStyle)];
    return row[static_cast<std::size_t>(index)] * m_DashScale + m_PenWidth;
}

bool CGdiSurface::IsDashing() const
{
    if (m_LineStyle < kFirstDashedStyle || m_LineStyle > kLastDashedStyle)
        return false;
    for (int index = 0; index < 12; ++index) {
        const double length = GetElementLength(index);
        // Written as a negated comparison so that NaN, for which every ordered comparison is
        // false, is rejected along with lengths that are too short.
        if (!(length >= kShortestDashElement) || !std::isfinite(length))
            return false;
    }
    return true;
}

CPoint CGdiSurface::MoveTo(int x, int y)
{
    x = ClampX(x);
    y = ClampY(y);
    CPoint previous;
    if (m_pDC)
        previous = m_pDC->MoveTo(x, y);
    m_CurrentX = x;
    m_CurrentY = y;
    // The range test protects the table lookup. Other styles leave the old remaining length, which
    // LineTo does not read while it draws solid.
    if (m_LineStyle >= kFirstDashedStyle && m_LineStyle <= kLastDashedStyle)
        m_RemainingLength = GetElementLength(0);
    m_ElementIndex = 0;
    return previous;
}

BOOL CGdiSurface::LineTo(int x, int y)
{
    x = ClampX(x);
    y = ClampY(y);
    if (!m_pDC)
        return FALSE;
    if (!IsDashing()) {
        m_CurrentX = x;
        m_CurrentY = y;
        return m_pDC->LineTo(x, y);
    }

    // Walk the segment element by element. Each element's end is measured back from the
    // segment's end, so the last element ends exactly there.
    double distance = std::hypot(x - m_CurrentX, y - m_CurrentY);
    // The direction from the segment's end back to its start, hence the half turn added to the
    // forward angle.
    const double reverse = std::atan2(y - m_CurrentY, x - m_CurrentX) + kPi;
    const double reverseX = std::cos(reverse);
    const double reverseY = std::sin(reverse);
    // With elements 80 and 30 and a line from 0 to 100, the dash ends at 80 and leaves a distance
    // of 20; the gap of 30 is longer, so the loop stops. The strict comparison leaves an element
    // that ends exactly at the segment's end with length 0, and the next segment then finishes it
    // with a step of no length.
    while (distance > m_RemainingLength) {
        distance -= m_RemainingLength;
        const double endX = x + distance * reverseX;
        const double endY = y + distance * reverseY;
        // Even elements are dashes and odd ones gaps. The row has an even number of elements, so
        // wrapping from 11 to 0 keeps the alternation.
        if (m_ElementIndex % 2 == 0)
            m_pDC->LineTo(RoundHalfUp(endX), RoundHalfUp(endY));
        else
            m_pDC->MoveTo(RoundHalfUp(endX), RoundHalfUp(endY));
        m_CurrentX = endX;
        m_CurrentY = endY;
        m_ElementIndex = (m_ElementIndex + 1) % 12;
        m_RemainingLength = GetElementLength(m_ElementIndex);
    }
    if (m_ElementIndex % 2 == 0)
        m_pDC->LineTo(x, y);
    else
        m_pDC->MoveTo(x, y);
    // What is left of the unfinished element carries over to the next LineTo; in the example
    // above, 30 - 20 = 10 units of gap.
    m_RemainingLength -= distance;
    m_CurrentX = x;
    m_CurrentY = y;
    return TRUE;
}

void CGdiSurface::TracePolyline(std::span<const POINT> points)
{
    if (points.empty())
        return;
    // A derived surface draws its own way, and a dashed line is walked element by element.
    if (!m_pDC || typeid(*this) != typeid(CGdiSurface) || IsDashing()) {
        // These calls are virtual, so a derived surface's own versions run, and they do the
        // clamping.
        MoveTo(points.front().x, points.front().y);
        for (const POINT point : points.subspan(1))
            LineTo(point.x, point.y);
        return;
    }
    // Clearing a member vector rather than making a local one lets later polylines reuse its
    // storage.
    m_Clamped.clear();
    for (const POINT point : points)
        m_Clamped.push_back({ClampX(point.x), ClampY(point.y)});
    if (m_LineStyle >= kFirstDashedStyle && m_LineStyle <= kLastDashedStyle)
        m_RemainingLength = GetElementLength(0); // as MoveTo leaves it
    // The device call bypasses MoveTo and LineTo, so their state is set here by hand: pattern at
    // its start, position at the last clamped point. A later LineTo relies on it.
    m_ElementIndex = 0;
    m_CurrentX = m_Clamped.back().x;
    m_CurrentY = m_Clamped.back().y;
    m_pDC->TracePolyline(m_Clamped);
}

void CGdiSurface::PrefetchArea(const RECT& rect) const
{
    if (m_pDC)
        m_pDC->PrefetchArea(rect);
}

CPen* CGdiSurface::SetPen(CPen* pen)
{
    LOGPEN logPen;
    // A null pen, or one whose description cannot be read, leaves the previous width in force for
    // dashing.
    if (pen && pen->GetLogPen(&logPen))
        m_PenWidth = logPen.lopnWidth.x;
    return SelectPen(pen);
}

void CGdiSurface::LeavePen(CPen* found)
{
    // Later figures find the pen an earlier one left behind, so only the first report names the
    // pen to restore.
    if (m_PenLeft)
        return;
    // The flag is kept apart from the pointer because the pen found may itself be null.
    m_PenLeft = true;
    m_pPenToPutBack = found;
}

CKeptPenScope::CKeptPenScope(CGdiSurface* surface) : m_pSurface(surface)
{
    // A scope inside another leaves the pens to the outer one.
    m_Active = m_pSurface && !m_pSurface->m_KeepPens;
    // Derived surfaces (PostScript) keep pens their own way: they put back every one.
    m_Active = m_Active && typeid(*m_pSurface) == typeid(CGdiSurface);
    if (m_Active)
        m_pSurface->m_KeepPens = true;
}

CKeptPenScope::~CKeptPenScope()
{
    if (!m_Active)
        return;
    // Restoring comes before the flag is cleared, and both use the surface, which must therefore
    // outlive the scope.
    PutBack();
    m_pSurface->m_KeepPens = false;
}

void CKeptPenScope::PutBack()
{
    if (!m_Active || !m_pSurface->m_PenLeft)
        return;
    // Cleared so that the next figure after a PutBack records the pen it finds afresh.
    m_pSurface->m_PenLeft = false;
    // Going through SetPen also brings back the dash width belonging to that pen. When the pen
    // found was null, nothing is selected.
    if (CPen* pen = std::exchange(m_pSurface->m_pPenToPutBack, nullptr))
        m_pSurface->SetPen(pen);
}

void CKeptPenScope::Suspend()
{
    if (!m_Active)
        return;
    // Figures in the suspended stretch restore whatever they find, so the original pen has to be
    // back before they start.
    PutBack();
    m_pSurface->m_KeepPens = false;
}

void CKeptPenScope::Resume()
{
    if (m_Active)
        m_pSurface->m_KeepPens = true;
}

int CGdiSurface::SetLineStyle(int style)
{
    // Returns the previous style so a caller can restore it. The pattern position is not touched,
    // and the value is not checked here.
    return std::exchange(m_LineStyle, style);
}

// ---- Forwarding operations --------------------------------------------------------------

BOOL CGdiSurface::Polygon(const POINT* points, int count)
{
    return m_pDC ? m_pDC->Polygon(points, count) : FALSE;
}

int CGdiSurface::SetBkMode(int mode)
{
    return m_pDC ? m_pDC->SetBkMode(mode) : 0;
}

COLORREF CGdiSurface::SetBkColor(COLORREF color)
{
    // Black is 0 as a COLORREF, so a missing context is reported with CLR_INVALID instead.
    return m_pDC ? m_pDC->SetBkColor(color) : CLR_INVALID;
}

COLORREF CGdiSurface::SetTextColor(COLORREF color)
{
    return m_pDC ? m_pDC->SetTextColor(color) : CLR_INVALID;
}

CFont* CGdiSurface::SelectFont(CFont* font)
{
    return m_pDC ? m_pDC->SelectObject(font) : nullptr;
}

CBrush* CGdiSurface::SelectBrush(CBrush* brush)
{
    return m_pDC ? m_pDC->SelectObject(brush) : nullptr;
}

CPen* CGdiSurface::SelectPen(CPen* pen)
{
    return m_pDC ? m_pDC->SelectObject(pen) : nullptr;
}

int CGdiSurface::SelectClipRgnEx(CRgn* region, int mode)
{
    return m_pDC ? m_pDC->SelectClipRgn(region, mode) : ERROR;
}

int CGdiSurface::SelectClipRgn(CRgn* region)
{
    return m_pDC ? m_pDC->SelectClipRgn(region) : ERROR;
}

BOOL CGdiSurface::SelectClipPath(int mode)
{
    return m_pDC ? m_pDC->SelectClipPath(mode) : FALSE;
}

int CGdiSurface::GetClipBox(RECT* rect)
{
    return m_pDC ? m_pDC->GetClipBox(rect) : ERROR;
}

int CGdiSurface::GetClipRgn(CRgn* region)
{
    RECT box{};
    // The type describes the real clip region, while the region made is just its bounding box: a
    // complex clip returns COMPLEXREGION with a plain rectangle.
    const int type = GetClipBox(&box);
    if (!region || type == ERROR || !region->CreateRectRgnIndirect(&box))
        return ERROR;
    return type;
}

BOOL CGdiSurface::EllipseRect(const RECT* rect)
{
    return m_pDC ? m_pDC->Ellipse(rect) : FALSE;
}

BOOL CGdiSurface::Ellipse(int left, int top, int right, int bottom)
{
    return m_pDC ? m_pDC->Ellipse(left, top, right, bottom) : FALSE;
}

BOOL CGdiSurface::EllipseFrame(RECT rect)
{
    NormalizeRect(&rect);
    // GDI draws the whole ellipse when an arc's start and end coincide. The sum is taken in 64
    // bits so that large coordinates cannot overflow; top 10 and bottom 31 give 20.
    const POINT start{rect.left, static_cast<LONG>((std::int64_t{rect.top} + rect.bottom) / 2)};
    return m_pDC ? m_pDC->Arc(&rect, start, start) : FALSE;
}

BOOL CGdiSurface::BeginPath()
{
    return m_pDC ? m_pDC->BeginPath() : FALSE;
}

BOOL CGdiSurface::EndPath()
{
    return m_pDC ? m_pDC->EndPath() : FALSE;
}

BOOL CGdiSurface::FillPath()
{
    return m_pDC ? m_pDC->FillPath() : FALSE;
}

BOOL CGdiSurface::StrokePath()
{
    return m_pDC ? m_pDC->StrokePath() : FALSE;
}

BOOL CGdiSurface::TextOut(int x, int y, const std::string& text)
{
    return m_pDC ? m_pDC->TextOut(x, y, text) : FALSE;
}

BOOL CGdiSurface::FillRgn(CRgn* region, CBrush* brush)
{
    return m_pDC ? m_pDC->FillRgn(region, brush) : FALSE;
}

BOOL CGdiSurface::IsPrinting() const
{
    return m_pDC ? m_pDC->IsPrinting() : FALSE;
}

int CGdiSurface::SetROP2(int mode)
{
    return m_pDC ? m_pDC->SetROP2(mode) : 0;
}

CPoint CGdiSurface::SetBrushOrg(int x, int y)
{
    return m_pDC ? m_pDC->SetBrushOrg(x, y) : CPoint();
}

BOOL CGdiSurface::BitBlt(int x, int y, int width, int height, CGdiSurface* source, int sourceX,
                         int sourceY, DWORD rop)
{
    const std::int64_t right = std::int64_t{x} + width;
    const std::int64_t bottom = std::int64_t{y} + height;
    // The far edges are computed in 64 bits, so a huge width cannot wrap round and pass. With x =
    // 29000, a width of 999 is accepted and 1000 is refused.
    if (!(x > -kBlitLimit && right < kBlitLimit && y > -kBlitLimit && bottom < kBlitLimit))
        return FALSE;
    if (!m_pDC)
        return FALSE;
    // A null source becomes a null source context, which suits raster operations that use no
    // source, such as PATCOPY.
    return m_pDC->BitBlt(x, y, width, height, source ? source->GetDC() : nullptr, sourceX, sourceY,
                         rop);
}

BOOL CGdiSurface::MaskBlt(int x, int y, int width, int height, CGdiSurface* image, int imageX,
                          int imageY, CGdiSurface* mask, int maskX, int maskY)
{
    const std::int64_t right = std::int64_t{x} + width;
    const std::int64_t bottom = std::int64_t{y} + height;
    // Unlike BitBlt, a blit out of range or without a context still answers TRUE, so the result
    // does not tell whether anything was drawn.
    if (!(x > -kBlitLimit && right < kBlitLimit && y > -kBlitLimit && bottom < kBlitLimit))
        return TRUE;
    if (!m_pDC)
        return TRUE;
    // The order matters: the mask first blackens the image's shape on the target, and combining
    // the image by OR then puts its exact colours there.
    m_pDC->MaskThenImageBlt(x, y, width, height, mask ? mask->GetDC() : nullptr, maskX, maskY,
                            image ? image->GetDC() : nullptr, imageX, imageY);
    return TRUE;
}

BOOL CGdiSurface::StretchBlt(int x, int y, int width, int height, CGdiSurface* source, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight, DWORD rop)
{
    // No coordinate limit applies here, in contrast to the two blits above.
    if (!m_pDC)
        return FALSE;
    return m_pDC->StretchBlt(x, y, width, height, source ? source->GetDC() : nullptr, sourceX,
                             sourceY, sourceWidth, sourceHeight, rop);
}

BOOL CGdiSurface::Rectangle(RECT rect)
{
    return m_pDC ? m_pDC->Rectangle(&rect) : FALSE;
}

void CGdiSurface::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (m_pDC)
        m_pDC->FillSolidRect(rect, color);
}

void CGdiSurface::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    if (m_pDC)
        m_pDC->FillSolidRect(x, y, cx, cy, color);
}

void CGdiSurface::FillRect(const RECT* rect, CBrush* brush)
{
    if (m_pDC)
        m_pDC->FillRect(rect, brush);
}

int CGdiSurface::GetDeviceCaps(int index) const
{
    return m_pDC ? m_pDC->GetDeviceCaps(index) : 0;
}

BOOL CGdiSurface::GetTextMetrics(TEXTMETRIC* metrics) const
{
    return m_pDC ? m_pDC->GetTextMetrics(metrics) : FALSE;
}

CSize CGdiSurface::GetTextExtent(const std::string& text) const
{
    return m_pDC ? m_pDC->GetTextExtent(text) : CSize();
}

CSize CGdiSurface::GetOutputTextExtent(const std::string& text) const
{
    if (!m_pDC)
        return {};
    if (m_DeviceKind == SurfaceKind::Metafile)
        return m_pDC->GetAttribDC()->GetTextExtent(text);
    return m_pDC->GetOutputTextExtent(text);
}

int CGdiSurface::DrawText(const std::string& text, RECT* rect, UINT format)
{
    return m_pDC ? m_pDC->DrawText(text, rect, format) : 0;
}

int CGdiSurface::GetBkMode() const
{
    return m_pDC ? m_pDC->GetBkMode() : 0;
}

COLORREF CGdiSurface::GetBkColor() const
{
    return m_pDC ? m_pDC->GetBkColor() : CLR_INVALID;
}

COLORREF CGdiSurface::GetTextColor() const
{
    return m_pDC ? m_pDC->GetTextColor() : CLR_INVALID;
}

int CGdiSurface::GetStretchBltMode() const
{
    return m_pDC ? m_pDC->GetStretchBltMode() : 0;
}

int CGdiSurface::SetStretchBltMode(int mode)
{
    return m_pDC ? m_pDC->SetStretchBltMode(mode) : 0;
}

BOOL CGdiSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return m_pDC ? m_pDC->Arc(x1, y1, x2, y2, x3, y3, x4, y4) : FALSE;
}

BOOL CGdiSurface::Arc(const RECT* rect, POINT start, POINT end)
{
    return m_pDC ? m_pDC->Arc(rect, start, end) : FALSE;
}

BOOL CGdiSurface::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return m_pDC ? m_pDC->ArcTo(x1, y1, x2, y2, x3, y3, x4, y4) : FALSE;
}

BOOL CGdiSurface::StrokeAndFillPath()
{
    return m_pDC ? m_pDC->StrokeAndFillPath() : FALSE;
}

void CGdiSurface::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (m_pDC)
        m_pDC->Draw3dRect(rect, topLeft, bottomRight);
}

void CGdiSurface::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    if (m_pDC)
        m_pDC->Draw3dRect(x, y, cx, cy, topLeft, bottomRight);
}

void CGdiSurface::LineToPoints(const POINT* points, int count)
{
    // Starts from the current position, with no MoveTo of its own, so a dash pattern continues. A
    // null array or a count of zero or less draws nothing.
    for (int i = 0; points && i < count; ++i)
        LineTo(points[i].x, points[i].y);
}

// ---- Gradients --------------------------------------------------------------------------

template <class Fill>
void CGdiSurface::ForEachBand(const RECT& rect, COLORREF first, COLORREF second, int direction,
                              Fill fill)
{
    if (direction < 1 || direction > 4)
        return;
    if (direction == 2 || direction == 4)
        std::swap(first, second);
    const bool across = direction <= 2; // from the left edge to the right
    const std::int64_t nearEdge = across ? rect.left : rect.top;
    const std::int64_t extent =
        across ? std::int64_t{rect.right} - rect.left : std::int64_t{rect.bottom} - rect.top;
    const auto boundary = [&](int k) {
        // Neighbouring bands compute their common edge with the same k, so they meet without gap
        // or overlap, and k = 64 gives exactly the far edge. A width of 100 puts the first edges
        // at 0, 1 and 3. Below 64 units some bands are empty, and fill is still called for them.
        return static_cast<LONG>(nearEdge + FloorDiv(extent * k, kGradientBands));
    };
    for (int k = 1; k <= kGradientBands; ++k) {
        // The first band has step 0's colour; band k the colour of step k, so the last band
        // has exactly the second colour and step 1's colour is never painted.
        const COLORREF color = StepColor(first, second, k == 1 ? 0 : k);
        RECT band = rect;
        if (across) {
            band.left = boundary(k - 1);
            band.right = boundary(k);
        } else {
            band.top = boundary(k - 1);
            band.bottom = boundary(k);
        }
        fill(band, color);
    }
}

void CGdiSurface::ForEachGradientBand(const RECT& rect, COLORREF first, COLORREF second,
                                      int direction,
                                      const std::function<void(const RECT&, COLORREF)>& fill)
{
    // The template is defined in this source file, so code compiled elsewhere reaches it through
    // this std::function version.
    ForEachBand(rect, first, second, direction, fill);
}

void CGdiSurface::GradientFill(RECT* rect, COLORREF first, COLORREF second, int direction)
{
    if (!rect)
        return;
    ForEachBand(*rect, first, second, direction, [this](const RECT& band, COLORREF color) {
        CBrush brush(color); // one brush per band, released after it
        FillRect(&band, &brush);
    });
}

void CGdiSurface::GradientFillRgn(CRgn* region, COLORREF first, COLORREF second, int direction)
{
    RECT box{};
    // The bands divide the bounding box, not the region's own outline, so the colours progress
    // evenly across the whole box whatever the region's shape.
    if (!region || region->GetRgnBox(&box) == ERROR)
        return;
    ForEachBand(box, first, second, direction, [this, region](const RECT& band, COLORREF color) {
        CRgn bandRegion;
        CRgn part;
        // CombineRgn writes into an existing region, so an empty one is created first to receive
        // the intersection. A return inside this callback skips one band only.
        if (!bandRegion.CreateRectRgnIndirect(&band) || !part.CreateRectRgn(0, 0, 0, 0))
            return;
        if (part.CombineRgn(region, &bandRegion, RGN_AND) == NULLREGION)
            return;
        // The first call, without a buffer, asks for the size in bytes; the second fills the
        // block.
        const int size = part.GetRegionData(nullptr, 0);
        if (size <= 0)
            return;
        std::vector<BYTE> block;
        try {
            block.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return; // the band is skipped
        }
        auto* data = reinterpret_cast<RGNDATA*>(block.data());
        if (part.GetRegionData(data, size) == 0)
            return;
        RGNDATAHEADER header;
        // Copied out rather than read through a cast pointer, since the block is just an array of
        // bytes.
        std::memcpy(&header, block.data(), sizeof header);
        CBrush brush(color);
        // The intersection is stored as rectangles, and filling them one by one paints the band's
        // part of the region. One brush serves all of them.
        for (DWORD i = 0; i < header.nCount; ++i) {
            const RECT rect = GetRegionDataRect(data, i);
            FillRect(&rect, &brush);
        }
    });
}
