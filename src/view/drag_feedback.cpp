// What a drag shows on the window without changing the model: connect-target frames, creation
// outlines, the rubber band and the resting preview of the dragged figures. Everything is drawn
// straight onto the window with raster operations that a second drawing undoes.

#include "figure/figure.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rect_functions.h"
#include "platform/gdi/rgn.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

// The kTool values are compared with the context's tool code and the kAction values with its drag
// action. The numberings are separate: the stamp is 19 in one and 43 in the other.
constexpr int kToolConnector = 12;
constexpr int kToolDirectConnector = 18;
constexpr int kToolStamp = 19;
constexpr int kActionNewRectangle = 3;
constexpr int kActionNewTextBox = 4;
constexpr int kActionNewEllipse = 6;
constexpr int kActionRotate = 20;
constexpr int kActionVertex = 24;
constexpr int kActionRubberBand = 31;
constexpr int kActionMove = 34;
constexpr int kActionConnectionMode = 36;
constexpr int kActionTextDrag = 37;
constexpr int kActionStamp = 43;
constexpr int kSelectionPreview = 5;
/// Above this many moving figures the selection's rubber band stands for their outlines.
constexpr std::size_t kMaxMoveOutlines = 5;
/// Destination XNOR source: combining the same picture twice leaves the destination.
constexpr DWORD kRopXnor = 0x00990066;
// XOR with 127 flips the low seven bits of each channel: white 255 becomes 128, and a second
// drawing brings back 255.
constexpr COLORREF kPreviewGrey = RGB(127, 127, 127);

/// The outline of the rectangle from the corner `a` to `b`: four lines from `a` round and back.
void DrawCornerOutline(CGdiSurface& surface, POINT a, POINT b)
{
    // GDI's LineTo leaves out the end pixel, so with a one-pixel pen each corner of a real box is
    // drawn once. Drawn twice, a corner would cancel itself under XOR.
    surface.MoveTo(a.x, a.y);
    surface.LineTo(b.x, a.y);
    surface.LineTo(b.x, b.y);
    surface.LineTo(a.x, b.y);
    surface.LineTo(a.x, a.y);
}

RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// Selects a pen and a raster operation on a surface for the length of a drawing.
class PenScope {
public:
    PenScope(CGdiSurface& surface, int width, COLORREF color, int rop) : m_Surface(surface)
    {
        m_Pen.CreatePen(PS_SOLID, width, color);
        m_pOldPen = surface.SelectPen(&m_Pen);
        m_nOldRop = surface.SetROP2(rop);
    }
    ~PenScope()
    {
        // The old pen goes back here because m_Pen is destroyed right after this body and must no
        // longer be selected then.
        m_Surface.SetROP2(m_nOldRop);
        m_Surface.SelectPen(m_pOldPen);
    }
    // A copy would restore the surface a second time, so copying is ruled out.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    CGdiSurface& m_Surface;
    CPen m_Pen;
    CPen* m_pOldPen = nullptr;
    int m_nOldRop = 0;
};

} // namespace

// Inverts the new target frame and the old one in a single call, then records the new as old. From
// empty to A draws A, from A to B draws B and erases A, and from B to empty erases B. Equal frames
// return early, as inverting the same frame twice would achieve nothing.
void CSchematView::DrawConnectTargetFrames(CGdiSurface* surface)
{
    if (!surface || !surface->GetDC())
        return;
    const int tool = m_pContext->GetToolCode();
    const int action = m_pContext->GetDragAction();
    const bool applies = tool == kToolConnector || tool == kToolDirectConnector ||
                         action == kActionConnectionMode ||
                         (tool == kToolStamp && GetStampState(FALSE) == 1) ||
                         (action == kActionStamp && GetStampState(TRUE) == 1);
    if (!applies || m_NewTargetFrame == m_OldTargetFrame)
        return;
    {
        // R2_NOT inverts the pixels whatever the pen's colour, so just the width of 3 has an
        // effect.
        PenScope pen(*surface, 3, RGB(255, 0, 0), R2_NOT);
        for (const RECT& frame : {m_NewTargetFrame, m_OldTargetFrame}) {
            if (IsRectEmpty(&frame))
                continue; // inverting the old frame again erases it
            DrawCornerOutline(*surface, POINT{frame.left, frame.top},
                              POINT{frame.right, frame.bottom});
        }
    }
    m_OldTargetFrame = m_NewTargetFrame;
}

void CSchematView::DrawToolFeedback()
{
    CGdiSurface* surface = m_pContext->GetSurface();
    if (!surface || !surface->GetDC())
        return;
    int action = m_pContext->GetDragAction();
    // A stamp drag in state 2 shows the same outline as a new rectangle; in other states nothing
    // is drawn here.
    if (action == kActionStamp) {
        if (GetStampState(TRUE) != 2)
            return;
        action = kActionNewRectangle;
    }
    if (action != kActionNewRectangle && action != kActionNewTextBox &&
        action != kActionNewEllipse && action != kActionRubberBand)
        return;
    const POINT press = m_pContext->DocToDevicePoint(m_ptPress);
    const POINT previous = m_pContext->DocToDevicePoint(m_ptPrevious);
    const POINT current = m_pContext->DocToDevicePoint(m_ptCurrent);
    // Pass 0 repeats the outline at the previous point to erase it, and pass 1 draws the current
    // one. Nothing is updated here, so m_ptPrevious must be the point at which the last outline
    // was drawn. While it equals the press point there is nothing to erase.
    const bool erase = !(m_ptPrevious == m_ptPress);

    PenScope pen(*surface, 1, RGB(255, 255, 255), R2_XORPEN);
    CBrush* oldBrush = nullptr;
    CBrush null;
    // Ellipse and rectangle calls fill with the selected brush, so they get a null brush. Outlines
    // made of lines need none.
    if (action != kActionNewRectangle && action != kActionNewTextBox) {
        null.CreateStockObject(NULL_BRUSH);
        oldBrush = surface->SelectBrush(&null);
    }
    for (int pass = erase ? 0 : 1; pass < 2; ++pass) {
        const POINT to = pass == 0 ? previous : current;
        // A box of no size at the press point is never drawn, so it is never erased either:
        // drawing it would leave its pixels behind once the pointer moves on.
        if (to.x == press.x && to.y == press.y)
            continue;
        switch (action) {
        case kActionNewEllipse: {
            // The box is ordered for a drag in either direction: a press at (50, 40) and a pointer
            // at (20, 90) give 20, 40, 50, 90.
            const RECT box = Normalised(press, to);
            surface->EllipseRect(&box);
            break;
        }
        case kActionRubberBand: surface->Rectangle(Normalised(press, to)); break;
        default: DrawCornerOutline(*surface, press, to); break;
        }
    }
    if (oldBrush)
        surface->SelectBrush(oldBrush);
}

// Uses whatever pen and raster operation the caller has selected; DrawMoveOutlines selects XOR
// first.
void CSchematView::DrawRubberBand()
{
    CGdiSurface* surface = m_pContext->GetSurface();
    if (!surface || !surface->GetDC())
        return;
    const int oldStyle = surface->SetLineStyle(1);
    const CDRect& band = m_RubberBand;
    const POINT leftTop = m_pContext->DocToDevicePoint(CDPoint(band.left, band.top));
    const POINT rightBottom = m_pContext->DocToDevicePoint(CDPoint(band.right, band.bottom));
    const double width = std::fabs(m_pContext->DocToDeviceX(band.right - band.left));
    const double height = std::fabs(m_pContext->DocToDeviceY(band.bottom - band.top));
    surface->MoveTo(leftTop.x, leftTop.y);
    // A band at most half a pixel high or wide is drawn as a single line. Four lines would run
    // there and back over the same pixels and cancel out under XOR.
    if (width > 0.5 && height > 0.5) {
        surface->LineTo(leftTop.x, rightBottom.y);
        surface->LineTo(rightBottom.x, rightBottom.y);
        surface->LineTo(rightBottom.x, leftTop.y);
        surface->LineTo(leftTop.x, leftTop.y);
    } else if (height <= 0.5) {
        surface->LineTo(rightBottom.x, leftTop.y);
    } else {
        surface->LineTo(leftTop.x, rightBottom.y);
    }
    surface->SetLineStyle(oldStyle);
}

// A second call with the same figures in the same state erases the first. Up to five figures draw
// their own tracking outlines; with six, the rubber band is drawn once instead.
void CSchematView::DrawMoveOutlines()
{
    CGdiSurface* surface = m_pContext->GetSurface();
    if (!surface || !surface->GetDC())
        return;
    PenScope pen(*surface, 1, RGB(255, 255, 255), R2_XORPEN);
    if (m_pContext->GetDragAction() == kActionTextDrag) {
        if (m_pDraggedText)
            m_pDraggedText->DrawTracking(nullptr);
        return;
    }
    std::vector<CFigure*>& moving = m_pContext->GetDragList();
    if (moving.size() > kMaxMoveOutlines) {
        DrawRubberBand();
        return;
    }
    for (CFigure* figure : moving) {
        if (figure)
            figure->DrawTracking(nullptr);
    }
}

// With full set, brings the preview up to date and draws it; without it, draws again what was last
// shown, in the reverse order, which erases it. Calls should therefore alternate, with the dragged
// state unchanged in between.
void CSchematView::DrawDragPreview(BOOL full)
{
    if (!m_bPreviewShown || !IsWindow())
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    // The context borrows the local dc until the end of the method. Cases must leave by break, not
    // return, or the context would keep pointing to a destroyed dc.
    CDC* previousDC = m_pContext->GetDC();
    m_pContext->SetDC(&dc);
    CGdiSurface& surface = *m_pContext->GetSurface();
    const int action = m_pContext->GetDragAction();

    switch (action) {
    case kActionRotate:
    case kActionVertex: {
        PenScope pen(surface, 1, kPreviewGrey, R2_XORPEN);
        for (CFigure* figure : m_pContext->GetDragList()) {
            if (!figure)
                continue;
            const bool selection = action != kActionRotate || !figure->IsRouted();
            if (full) {
                // The figure is brought to its dragged state before it draws.
                const int mode = figure->GetTrackMode();
                // An empty change bracket makes the page finish its update. The track mode is read
                // before it and put back after it, so the figure draws in the mode it had.
                m_pContext->BeginChange();
                m_pContext->EndChange();
                figure->SetTrackMode(mode);
                if (selection)
                    figure->DrawSelection(kSelectionPreview);
                figure->DrawOutlineFeedback();
            } else {
                figure->DrawOutlineFeedback();
                if (selection)
                    figure->DrawSelection(kSelectionPreview);
            }
        }
        break;
    }
    case kActionMove:
    case kActionTextDrag: {
        // The picture of the dragged things, drawn once per drag when none was given.
        CBitmap* image = m_DragPreviewBitmap.GetSafeHandle() ? &m_DragPreviewBitmap : nullptr;
        // A bitmap already set is preferred, and its point and size must be set with it. Otherwise
        // the rendered image is used, and its position is worked out again from the document
        // origin.
        if (!image && (m_pDragImage || RenderDragImage())) {
            image = m_pDragImage.get();
            const POINT origin = m_pContext->DocToDevicePoint(m_ptDragImageOrigin);
            m_DragPreviewPoint = CPoint(origin.x, origin.y);
            m_DragPreviewSize = CPoint(m_cxDragImage, m_cyDragImage);
        }
        if (!image) {
            // Without a picture the preview is switched off, so later calls return at the top.
            m_bPreviewShown = 0;
            break;
        }
        if (full) {
            DrawMoveOutlines();
            const POINT press = m_pContext->DocToDevicePoint(m_ptPress);
            const POINT current = m_pContext->DocToDevicePoint(m_ptCurrent);
            // The picture moves as far as the pointer: at 100, with a press at 40 and the pointer
            // at 55, it goes to 115. The place is stored just for full calls, so the erasing call
            // hits the same pixels.
            m_DragPreviewShownAt = CPoint(m_DragPreviewPoint.x + current.x - press.x,
                                          m_DragPreviewPoint.y + current.y - press.y);
        }
        RECT client;
        GetClientRect(&client);
        CRgn clip;
        clip.CreateRectRgnIndirect(&client);
        dc.SelectClipRgn(&clip);
        CDC picture;
        picture.CreateCompatibleDC(&dc);
        CBitmap* old = picture.SelectObject(image);
        // Under XNOR a white source pixel leaves the window as it is and a black one inverts it.
        dc.BitBlt(m_DragPreviewShownAt.x, m_DragPreviewShownAt.y, m_DragPreviewSize.x,
                  m_DragPreviewSize.y, &picture, 0, 0, kRopXnor);
        picture.SelectObject(old);
        dc.SelectClipRgn(nullptr);
        if (!full)
            DrawMoveOutlines();
        break;
    }
    case kActionStamp: {
        // In state 1 DrawConnectTargetFrames gives the feedback, so no outline is drawn here.
        if (GetStampState(TRUE) == 1) {
            m_bPreviewShown = 0;
            break;
        }
        if (m_pStampFigure) {
            PenScope pen(surface, 1, kPreviewGrey, R2_XORPEN);
            m_pStampFigure->DrawOutlineFeedback();
        }
        PenScope pen(surface, 1, RGB(255, 255, 255), R2_XORPEN);
        DrawCornerOutline(surface, m_pContext->DocToDevicePoint(m_ptPress),
                          m_pContext->DocToDevicePoint(m_ptCurrent));
        break;
    }
    default: break;
    }
    m_pContext->SetDC(previousDC);
}
