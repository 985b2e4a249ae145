// Moving the tracked state while the mouse moves, and the feedback drawn for it: a turn, a
// move, a resize of the tracked box from a sizing handle, or a 1-D end put on the pointer.

#include "figure/figure.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTrackRotate = 0;
constexpr int kTrackTextTurn = 2;
constexpr int kTrackMove = 3;
constexpr int kTrackTextMove = 4;
constexpr int kTrackResize = 6;
constexpr int kTrackTextResize = 7;
constexpr int kTrackDrawLine = 9;
constexpr int kTrackEnd = 14;
constexpr int kFeedbackSelection = 5;
// A figure of less extent than this shows a cross at its pin while it is moved.
constexpr double kNoExtent = 1e-6;
constexpr int kCrossHalf = 7; // device pixels

// The tracked box after a handle drag: its size and the displacement of its local origin.
struct TrackedBox {
    double w = 0;
    double h = 0;
    CDPoint shift;
};

// The proportional or two-sided drag of a corner or a side handle, the pointer d already in
// the box frame and clamped. `scaleBoth` chooses the left column of the resize table.
TrackedBox ResizeByHandle(int handle, CDPoint d, double w, double h, bool scaleBoth)
{
    TrackedBox box{w, h, {}};
    switch (handle) {
    case 0:
        if (scaleBoth) {
            const double r = std::max((w - d.x) / w, (h - d.y) / h);
            box = {r * w, r * h, {w - r * w, h - r * h}};
        } else {
            box = {w - d.x, h - d.y, d};
        }
        break;
    case 1:
        if (scaleBoth) {
            const double r = (w - d.x) / w;
            box = {w - d.x, r * h, {d.x, (h - r * h) / 2}};
        } else {
            box = {w - d.x, h, {d.x, 0}};
        }
        break;
    case 2:
        if (scaleBoth) {
            const double r = std::max((w - d.x) / w, d.y / h);
            box = {r * w, r * h, {w - r * w, 0}};
        } else {
            box = {w - d.x, d.y, {d.x, 0}};
        }
        break;
    case 3:
        if (scaleBoth) {
            const double r = d.y / h;
            box = {r * w, d.y, {(w - r * w) / 2, 0}};
        } else {
            box = {w, d.y, {}};
        }
        break;
    case 4:
        if (scaleBoth) {
            const double r = std::max(d.x / w, d.y / h);
            box = {r * w, r * h, {}};
        } else {
            box = {d.x, d.y, {}};
        }
        break;
    case 5:
        if (scaleBoth) {
            const double r = d.x / w;
            box = {d.x, r * h, {0, (h - r * h) / 2}};
        } else {
            box = {d.x, h, {}};
        }
        break;
    case 6:
        if (scaleBoth) {
            const double r = std::max(d.x / w, (h - d.y) / h);
            box = {r * w, r * h, {0, h - r * h}};
        } else {
            box = {d.x, h - d.y, {0, d.y}};
        }
        break;
    case 7:
        if (scaleBoth) {
            const double r = (h - d.y) / h;
            box = {r * w, h - d.y, {(w - r * w) / 2, d.y}};
        } else {
            box = {w, h - d.y, {0, d.y}};
        }
        break;
    default: break;
    }
    return box;
}

// Keeps the dragged sides at least m from the opposite ones.
CDPoint ClampToMinimum(int handle, CDPoint d, double w, double h, double m)
{
    const bool left = handle == 0 || handle == 1 || handle == 2;
    const bool right = handle == 4 || handle == 5 || handle == 6;
    const bool top = handle == 2 || handle == 3 || handle == 4;
    const bool bottom = handle == 0 || handle == 6 || handle == 7;
    if (left)
        d.x = std::min(d.x, w - m);
    if (right)
        d.x = std::max(d.x, m);
    if (top)
        d.y = std::max(d.y, m);
    if (bottom)
        d.y = std::min(d.y, h - m);
    return d;
}

bool IsTextMode(int mode)
{
    return mode == kTrackTextTurn || mode == kTrackTextMove || mode == kTrackTextResize;
}

// The member that tracks a group's text block during a text drag; none when the figure's text
// block is its own or it has none.
CFigure* ForeignTextHost(CFigure& figure)
{
    if (!IsTextMode(figure.GetTrackMode()))
        return nullptr;
    CFigure* host = figure.GetTextHost();
    return host != &figure ? host : nullptr;
}

// A parent point of the figure on the device.
POINT ParentToDevice(CFigure& figure, CDrawContext& context, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return context.DocToDevicePoint(parent ? parent->LocalToPage(point) : point);
}

void DrawLine(CGdiSurface& surface, POINT from, POINT to)
{
    surface.MoveTo(from.x, from.y);
    surface.LineTo(to.x, to.y);
}

} // namespace

BOOL CFigure::IsHandleLockedAgainstResize(int handle)
{
    // A corner changes both sides; the side handles 1 and 5 the width, 3 and 7 the height.
    const BOOL width = GetLockWidth();
    const BOOL height = GetLockHeight();
    if (handle % 2 == 0)
        return width || height;
    return (handle == 1 || handle == 5) ? width : height;
}

CDPoint CFigure::GetTrackedSize() const
{
    if (m_TrackMode != kTrackResize)
        return CDPoint(Width.GetValue(), Height.GetValue());
    return CDPoint(m_Is2D ? TrackState().size.x : Width.GetValue(), TrackState().size.y);
}

void CFigure::ApplyTracking(CDPoint point, BOOL alternate)
{
    if (CFigure* host = ForeignTextHost(*this)) {
        host->ApplyTracking(point, alternate);
        return;
    }
    switch (m_TrackMode) {
    case kTrackRotate:
        if (!IsLocked(LockCode::Rotate))
            Rotate(point.x);
        break;
    case kTrackMove: MoveBy(point); break;
    case kTrackResize:
        if (m_Is2D)
            ResizeTrackedBox(point, alternate);
        else
            ResizeTrackedThickness(point);
        break;
    case kTrackDrawLine:
    case kTrackEnd: {
        // The end goes on the pointer as a point end, and looks for a target under it: a
        // connection point, or the centre of a figure, which makes it dynamic while dragged.
        // The locks of the ends are the handle hit test's to honour: a locked end is never
        // offered for a drag.
        const CDPoint local = m_pParent ? m_pParent->PageToLocal(point) : point;
        if (m_ActiveHandle == 0) {
            BeginX().SetDouble(local.x);
            BeginY().SetDouble(local.y);
            m_BeginConnectKind = GlueMode::Point;
            RecalcConnectorGlue(RecalcFlag::Dragging | RecalcFlag::Begin);
        } else {
            EndX().SetDouble(local.x);
            EndY().SetDouble(local.y);
            m_EndConnectKind = GlueMode::Point;
            RecalcConnectorGlue(RecalcFlag::Dragging | RecalcFlag::End);
        }
        break;
    }
    default: break;
    }
}

void CFigure::ResizeTrackedBox(CDPoint pagePoint, BOOL alternate)
{
    const BOOL lockAspect = GetLockAspect();
    if (lockAspect && (GetLockHeight() || GetLockWidth()))
        return;
    const int handle = m_ActiveHandle;
    if (handle < 0 || handle > 7 || IsHandleLockedAgainstResize(handle))
        return;
    const double m = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    const double w = Track().size.x;
    const double h = Track().size.y;
    const CDPoint d = ClampToMinimum(handle, PageToTrack(pagePoint), w, h, m);

    bool scaleBoth = false;
    if (handle % 2 == 0) {
        scaleBoth = !alternate || lockAspect;
    } else {
        const BOOL otherLocked = (handle == 1 || handle == 5) ? GetLockHeight() : GetLockWidth();
        const bool plainSide = (!alternate && !lockAspect) || otherLocked;
        scaleBoth = !plainSide;
    }
    const TrackedBox box = ResizeByHandle(handle, d, w, h, scaleBoth);
    if (box.shift.x != 0.0 || box.shift.y != 0.0)
        Track().origin = TrackToPage(FigureTransform(), box.shift.x, box.shift.y);
    Track().size.Set(box.w, box.h);
}

void CFigure::ResizeTrackedThickness(CDPoint pagePoint)
{
    if (GetLockHeight())
        return;
    const double m = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    const double heightValue = Height.GetValue();
    const double H = heightValue == 0.0 ? m : heightValue;
    const double L = LocPinY.GetValue();
    const double A = H - L;
    double h = Track().size.y;
    double dy = PageToTrack(pagePoint).y;
    CDPoint shift;
    const bool upper = m_ActiveHandle == 3;

    if (L != 0.0 && A != 0.0) {
        const double a = m * L / H;
        const double b = m * A / H;
        const double below = L / H * h;
        const double above = h - below;
        const double k = below / above;
        if (upper) {
            if (above > 0 || below < 0)
                dy = std::max(dy, below + b);
            else
                dy = std::min(dy, below - a);
            const double t = dy - below;
            h = std::max(t + k * t, m);
            shift.Set(0, dy - h);
        } else {
            if (below > 0 || above < 0)
                dy = std::min(dy, below - a);
            else
                dy = std::max(dy, below + b);
            const double u = below - dy;
            h = std::max(u + u / k, m);
            shift.Set(0, dy);
        }
    } else if (L == 0.0) {
        if (!upper)
            return;
        h = std::max(dy, m);
    } else {
        if (upper)
            return;
        dy = std::min(dy, h - m);
        h -= dy;
        shift.Set(0, dy);
    }
    if (shift.x != 0.0 || shift.y != 0.0)
        Track().origin = TrackToPage(FigureTransform(), shift.x, shift.y);
    Track().size.y = h;
}

void CFigure::DrawTracking(void* argument)
{
    if (CFigure* host = ForeignTextHost(*this)) {
        host->DrawTracking(argument);
        return;
    }
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    if (m_TrackMode == -1 || !surface || !surface->GetDC())
        return;
    const CDPoint begin(BeginX().GetValue(), BeginY().GetValue());
    const CDPoint end(EndX().GetValue(), EndY().GetValue());
    switch (m_TrackMode) {
    case kTrackMove: {
        if (!m_Is2D && (begin.x != end.x || begin.y != end.y)) {
            const int previous = surface->SetLineStyle(1);
            DrawLine(*surface, ParentToDevice(*this, *m_pContext, begin),
                     ParentToDevice(*this, *m_pContext, end));
            surface->SetLineStyle(previous);
            return;
        }
        if (std::fabs(Width.GetValue()) > kNoExtent || std::fabs(Height.GetValue()) > kNoExtent) {
            DrawSelection(kFeedbackSelection);
            return;
        }
        const POINT pin =
            ParentToDevice(*this, *m_pContext, CDPoint(OriginX.GetValue(), OriginY.GetValue()));
        const int previous = surface->SetLineStyle(1);
        DrawLine(*surface, {pin.x, pin.y + kCrossHalf}, {pin.x, pin.y - kCrossHalf});
        DrawLine(*surface, {pin.x + kCrossHalf, pin.y}, {pin.x - kCrossHalf, pin.y});
        surface->SetLineStyle(previous);
        return;
    }
    case kTrackResize: DrawTrackSelection(kFeedbackSelection); return;
    case kTrackDrawLine:
    case kTrackEnd: {
        CPen pen;
        pen.CreatePen(PS_DOT, 1, RGB(255, 255, 255));
        CPen* previousPen = surface->SelectPen(&pen);
        const int previousMode = surface->SetBkMode(TRANSPARENT);
        DrawLine(*surface, ParentToDevice(*this, *m_pContext, begin),
                 ParentToDevice(*this, *m_pContext, end));
        surface->SetBkMode(previousMode);
        surface->SelectPen(previousPen);
        return;
    }
    default: DrawSelection(kFeedbackSelection); return;
    }
}
