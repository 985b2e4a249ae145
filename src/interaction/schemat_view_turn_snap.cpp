// Turning by a rotation handle moves in steps that shrink with the distance from the centre;
// the scroll hand drags the window's picture and paints only the strips the drag uncovers.

#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/controls/scroll_bar.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <cmath>

namespace {

/// The program's angles take pi as this value.
constexpr double kProgramPi = 3.1415926535;
// Exactly half of kProgramPi, so a vertical direction agrees with the degree conversion in
// GetAngleStep.
constexpr double kHalfPi = 1.57079632675;

/// The direction of (dx, dy); straight up or down without atan2.
double Direction(double dx, double dy)
{
    // A zero vector also ends here and yields -kHalfPi, so a pointer lying on the centre still has
    // a defined direction.
    if (dx == 0.0)
        return dy > 0.0 ? kHalfPi : -kHalfPi;
    return std::atan2(dy, dx);
}

} // namespace

// The radius is judged in device pixels, so zooming in gives finer steps for the same document
// distance. At 100 pixels the step is 5 degrees, returned as about 0.0873 radians; from 200 pixels
// on it stays at 0.1 degree.
double CSchematView::GetAngleStep(CDPoint centre, CDPoint point)
{
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    const double radius = std::hypot(dx, dy);
    const double pixels = m_pContext->DocToDeviceLength(radius, std::atan2(dy, dx));
    double degrees = 0.1;
    if (pixels < 10.0)
        degrees = 30.0;
    else if (pixels < 75.0)
        degrees = 15.0;
    else if (pixels < 150.0)
        degrees = 5.0;
    else if (pixels < 200.0)
        degrees = 1.0;
    return degrees * kProgramPi / 180.0;
}

// Rounds to the nearest multiple of step by comparing the multiple on the zero side with the next
// one outwards. For -0.40 and a step of 0.15, n is -2, the candidates are -0.30 and -0.45, and
// -0.45 wins. A tie keeps the one closer to zero.
double CSchematView::SnapAngleToStep(double angle, double step)
{
    // The negated test also catches a NaN step; the angle then comes back unsnapped.
    if (!(step > 0.0) || !std::isfinite(angle))
        return angle;
    const double n = std::trunc(angle / step);
    const double d = angle >= 0.0 ? 1.0 : -1.0;
    const double nearer = n * step;
    const double farther = (n + d) * step;
    return std::fabs(angle - farther) < std::fabs(angle - nearer) ? farther : nearer;
}

// The turn is the difference of two directions and is not reduced to one turn: from 170 to -170
// degrees it is -340, the same rotation as 20. The step follows the current pointer distance, not
// the starting one.
double CSchematView::SnapDragAngle(CDPoint centre, CDPoint current, CDPoint start)
{
    const double angle = Direction(current.x - centre.x, current.y - centre.y) -
                         Direction(start.x - centre.x, start.y - centre.y);
    return SnapAngleToStep(angle, GetAngleStep(centre, current));
}

// Tells how far the present angle lies past its nearest step: 47 degrees with a step of 15 gives
// 2. Subtracting the result puts the angle on a step.
double CSchematView::GetAngleSnapOffset(CFigure* figure, CDPoint centre, CDPoint point)
{
    if (!figure)
        return 0.0;
    const double step = GetAngleStep(centre, point);
    double angle = figure->Angle.GetValue();
    // While the text is being turned, the angle of text block 0 counts instead of the figure's;
    // without a block the offset becomes 0.
    if (m_pContext->GetDragAction() == PressTextRotation) {
        CTextBlock* block = figure->GetTextBlock(0);
        angle = block ? block->GetTextAngle() : 0.0;
    }
    return angle - SnapAngleToStep(angle, step);
}

void CSchematView::ScrollByHand(CDPoint /*point*/)
{
    int dx = m_ptPrevMouseDevice.x - m_ptMouseDevice.x;
    int dy = m_ptPrevMouseDevice.y - m_ptMouseDevice.y;
    if (dx == 0 && dy == 0)
        return;
    // An axis without a usable scroll bar stays still, while the other one can still scroll.
    if (!GetUsableBar(SB_VERT))
        dy = 0;
    if (!GetUsableBar(SB_HORZ))
        dx = 0;
    const int oldX = GetScrollPosition(SB_HORZ);
    const int oldY = GetScrollPosition(SB_VERT);
    CPoint target;
    if (!ClampScroll(dx, dy, target))
        return;
    CDPoint& origin = m_pContext->GetOrigin();
    if (target.x != oldX) {
        // The origin that the visible pixels were drawn with must be kept before it moves, because
        // the pixel shift below is the difference of the two.
        m_PictureOrigin.x = origin.x;
        // The origin runs against the scroll position: going from 100 to 130 lowers it by 30 and
        // moves the picture left.
        origin.x += static_cast<double>(oldX) - target.x;
        if (CScrollBar* bar = GetUsableBar(SB_HORZ))
            bar->SetScrollPos(target.x, TRUE);
    }
    if (target.y != oldY) {
        m_PictureOrigin.y = origin.y;
        origin.y += static_cast<double>(oldY) - target.y;
        if (CScrollBar* bar = GetUsableBar(SB_VERT))
            bar->SetScrollPos(target.y, TRUE);
    }
    const int shiftX = TruncateToInt(origin.x - m_PictureOrigin.x);
    const int shiftY = TruncateToInt(origin.y - m_PictureOrigin.y);
    CDC* dc = GetDC();
    // Each axis is shifted on its own, so each uncovers one plain rectangle. A strip stays empty
    // when its axis did not move or the shift failed, and the loop below skips it.
    RECT strips[2]{};
    if (shiftX != 0 && !ScrollDC(dc, shiftX, 0, nullptr, nullptr, nullptr, &strips[0]))
        strips[0] = RECT{};
    if (shiftY != 0 && !ScrollDC(dc, 0, shiftY, nullptr, nullptr, nullptr, &strips[1]))
        strips[1] = RECT{};
    ReleaseDC(dc);
    for (const RECT& strip : strips) {
        if (strip.right > strip.left && strip.bottom > strip.top)
            PaintExposedStrip(strip);
    }
    m_PictureOrigin = origin;
}

// Paints page colour, surroundings and page border within the strip; figures are not drawn here.
void CSchematView::PaintExposedStrip(const RECT& r)
{
    const double zoom = m_pContext->GetZoom();
    const int width =
        TruncateToInt(std::trunc(GetPageWidth()) * zoom * m_pContext->GetPixelsPerUnitX());
    const int height =
        TruncateToInt(std::trunc(GetPageHeight()) * zoom * m_pContext->GetPixelsPerUnitY());
    const CDPoint& offset = m_pContext->GetScrollOffset();
    const CDPoint& origin = m_pContext->GetOrigin();
    RECT page{TruncateToInt(offset.x), TruncateToInt(offset.y), 0, 0};
    page.right = page.left + width;
    page.bottom = page.top + height;
    const int ox = TruncateToInt(origin.x);
    const int oy = TruncateToInt(origin.y);
    page.left += ox;
    page.right += ox;
    page.top += oy;
    page.bottom += oy;

    CDC* dc = GetDC();
    const COLORREF appColor = GetAppColor();
    // The tests are strict, so a strip that merely touches the page goes on and can still receive
    // the border line.
    if (r.bottom < page.top || r.top > page.bottom || r.right < page.left || r.left > page.right) {
        dc->FillSolidRect(&r, appColor);
        ReleaseDC(dc);
        return;
    }
    const RECT inner{std::max(r.left, page.left), std::max(r.top, page.top),
                     std::min(r.right, page.right), std::min(r.bottom, page.bottom)};
    const COLORREF pageColor = m_pDoc ? m_pDoc->GetPageColor() : RGB(255, 255, 255);
    dc->FillSolidRect(&inner, pageColor);
    // The side parts take the full strip height and the other two its full width. They may overlap
    // at the corners, in the same colour, but do not cover the inner part.
    const RECT beside[4] = {
        {r.left, r.top, inner.left, r.bottom},
        {inner.right, r.top, r.right, r.bottom},
        {r.left, r.top, r.right, inner.top},
        {r.left, inner.bottom, r.right, r.bottom},
    };
    for (const RECT& part : beside) {
        if (part.right > part.left && part.bottom > part.top)
            dc->FillSolidRect(&part, appColor);
    }
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    // The old pen must be selected back before the local pen is destroyed.
    CPen* previous = dc->SelectObject(&black);
    const int left = std::max(r.left, page.left);
    const int right = std::min(r.right, page.right);
    const int top = std::max(r.top, page.top);
    const int bottom = std::min(r.bottom, page.bottom);
    if (page.top >= r.top && page.top <= r.bottom) {
        dc->MoveTo(left, page.top);
        dc->LineTo(right, page.top);
    }
    if (page.right >= r.left && page.right <= r.right) {
        dc->MoveTo(page.right, top);
        dc->LineTo(page.right, bottom);
    }
    if (page.bottom >= r.top && page.bottom <= r.bottom) {
        dc->MoveTo(left, page.bottom);
        dc->LineTo(right, page.bottom);
    }
    if (page.left >= r.left && page.left <= r.right) {
        dc->MoveTo(page.left, top);
        dc->LineTo(page.left, bottom);
    }
    dc->SelectObject(previous);
    ReleaseDC(dc);
}
