// The figure's display rectangle, the invalidation of the page area it covers, the base test
// of drawing and the outlines of selection and drag feedback.

#include "figure/figure.h"
#include "figure/figure_spatial_index.h"
#include "figure/figure_tool_codes.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <bit>

namespace {

// The display rectangle reaches this far beyond the bounds on every side (0.2 mm).
constexpr double kDisplayMargin = 2.0;
// A tool mark or a connection point is repainted as a square of this half-side around it.
constexpr double kMarkHalfSize = 0.5;
constexpr double kConnectionPointHalfSize = 1.0;
// A box side shorter than this many device pixels is outlined as a single line.
constexpr double kThinSide = 0.5;
constexpr int kTrackModeSized = 6;
constexpr int kSelectionModeDotted = 3;

CDRect SquareAround(CDPoint point, double half)
{
    return CDRect(point.x - half, point.y - half, point.x + half, point.y + half);
}

/// Widens `rect` to take in `area`; an empty area is ignored, an empty rect becomes the area.
void UnionInto(CDRect& rect, CDRect area)
{
    area.NormalizeRect();
    if (area.IsEmpty())
        return;
    if (rect.IsEmpty()) {
        rect = area;
        return;
    }
    rect.NormalizeRect();
    rect.left = std::min(rect.left, area.left);
    rect.top = std::min(rect.top, area.top);
    rect.right = std::max(rect.right, area.right);
    rect.bottom = std::max(rect.bottom, area.bottom);
}

void WidenToPoint(CDRect& rect, CDPoint point)
{
    rect.left = std::min(rect.left, point.x);
    rect.top = std::min(rect.top, point.y);
    rect.right = std::max(rect.right, point.x);
    rect.bottom = std::max(rect.bottom, point.y);
}

/// A point of the parent's local units on the page; the page root's local units are page units.
CDPoint ParentToPage(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(point) : point;
}

/// The outline of `drawBox` in the view's feedback pen (mode other than 3) or in a dotted grey
/// pen (mode 3), always solid in the surface's own line styles.
template <class DrawBox>
void DrawOutline(CFigure& figure, int mode, DrawBox drawBox)
{
    if (figure.GetLayer() != -1 && figure.IsLayerBlocked(1))
        return;
    CDrawContext* context = figure.GetContext();
    CGdiSurface* surface = context ? context->GetSurface() : nullptr;
    if (!surface || !surface->GetDC())
        return;
    if (mode != kSelectionModeDotted) {
        const int previousStyle = surface->SetLineStyle(1);
        drawBox();
        surface->SetLineStyle(previousStyle);
        return;
    }
    CPen pen;
    pen.CreatePen(PS_DOT, 1, RGB(150, 150, 150));
    CPen* previousPen = surface->SelectPen(&pen);
    const int previousStyle = surface->SetLineStyle(1);
    drawBox();
    surface->SetLineStyle(previousStyle);
    surface->SelectPen(previousPen);
}

/// The outline of a box of the size through the corner mapping `toPage`: a vertical line when
/// the width maps to half a device pixel or less, a horizontal one when the height does, else
/// the closed rectangle.
template <class ToPage>
void DrawBoxOutline(CDrawContext& context, double width, double height, ToPage toPage)
{
    CGdiSurface* surface = context.GetSurface();
    const auto device = [&](double x, double y) { return context.DocToDevicePoint(toPage(x, y)); };
    const POINT origin = device(0, 0);
    surface->MoveTo(origin.x, origin.y);
    const POINT down = device(0, height);
    if (!(context.DocToDeviceX(width) > kThinSide)) {
        surface->LineTo(down.x, down.y);
        return;
    }
    const POINT across = device(width, 0);
    if (!(context.DocToDeviceY(height) > kThinSide)) {
        surface->LineTo(across.x, across.y);
        return;
    }
    const POINT opposite = device(width, height);
    surface->LineTo(down.x, down.y);
    surface->LineTo(opposite.x, opposite.y);
    surface->LineTo(across.x, across.y);
    surface->LineTo(origin.x, origin.y);
}

} // namespace

void CFigure::GetDisplayRect()
{
    // The handles that a glue formula holds on the box: with both position cells free of
    // formulas none is, and of five glued handles only those on the fixed sides stay glued.
    if (OriginX.IsUncompiled() && OriginY.IsUncompiled()) {
        // Written only where set: a walk over a long page then leaves the records clean in
        // the cache, with nothing to write back.
        if (m_HandlesGlued != 0)
            ClearHandlesGlued();
    } else if (m_HandleCount >= 8 && std::popcount(static_cast<unsigned>(m_HandlesGlued)) == 5) {
        const auto clear = [this](std::initializer_list<int> indexes) {
            for (const int i : indexes)
                SetHandleGlued(i, false);
        };
        const auto glued = [this](int i) { return (m_HandlesGlued >> i) & 1u; };
        if (OriginX.IsUncompiled()) {
            clear({1, 5});
            if (glued(7))
                clear({2, 4});
            else
                clear({0, 6});
        }
        if (OriginY.IsUncompiled()) {
            clear({3, 7});
            if (glued(1))
                clear({4, 6});
            else
                clear({0, 2});
        }
    }

    const CDRect before = m_DisplayRect;
    m_DisplayRect = CDRect(m_BoundsMin.x, m_BoundsMin.y, m_BoundsMax.x, m_BoundsMax.y);
    m_DisplayRect.NormalizeRect();
    if (GetAlignBox() || GetObjHandles()) {
        // Handles and the alignment box sit on the box even where the drawn shape is smaller.
        const double w = Width.GetValue();
        const double h = Height.GetValue();
        for (const CDPoint corner : {CDPoint(0, 0), CDPoint(w, 0), CDPoint(0, h), CDPoint(w, h)})
            WidenToPoint(m_DisplayRect, LocalToPage(corner));
    }
    m_DisplayRect.left -= kDisplayMargin;
    m_DisplayRect.top -= kDisplayMargin;
    m_DisplayRect.right += kDisplayMargin;
    m_DisplayRect.bottom += kDisplayMargin;
    if (!(before == m_DisplayRect))
        NoteDisplayRectChanged();
    else
        CFigureSpatialIndex::NoteDisplayRectComputed(*this); // the box may have changed
}

void CFigure::NoteDisplayRectChanged() const
{
    CFigureSpatialIndex::NoteDisplayRectChanged(*this);
}

void CFigure::Invalidate()
{
    if (!m_pContext)
        return;
    if (m_BoundsMin.x == 0.0 && m_BoundsMin.y == 0.0 && m_BoundsMax.x == 0.0 &&
        m_BoundsMax.y == 0.0)
        return; // never placed
    GetDisplayRect();
    m_pContext->AddChangeRect(m_DisplayRect);
    // A connection point may lie outside the figure's own area.
    for (const auto& row : m_ConnectionPoints) {
        const CDPoint point = LocalToPage(CDPoint(row->X.GetValue(), row->Y.GetValue()));
        m_pContext->AddChangeRect(SquareAround(point, kConnectionPointHalfSize));
    }
}

void CFigure::AddToolMarksToRect(CDRect& rect, int toolCode)
{
    switch (toolCode) {
    case FigureToolCode::Rotate:
        UnionInto(rect, SquareAround(LocalToPage(CDPoint(LocPinX.GetValue(), LocPinY.GetValue())),
                                     kMarkHalfSize));
        break;
    case FigureToolCode::Text:
    case FigureToolCode::TextBox:
        if (CTextBlock* block = GetTextBlock(0)) {
            RECT frame{};
            block->GetFrameRect(frame);
            UnionInto(rect, CDRect(frame.left, frame.top, frame.right, frame.bottom));
            if (toolCode == FigureToolCode::TextBox) {
                CDPoint pin;
                block->GetPinInPage(pin);
                UnionInto(rect, SquareAround(pin, kMarkHalfSize));
            }
        }
        break;
    case FigureToolCode::Sector:
    case FigureToolCode::Line:
    case FigureToolCode::Arc:
    case FigureToolCode::Spline:
    case FigureToolCode::InsertVertex: AddOwnToolMarksToRect(rect, toolCode); break;
    default: break;
    }
    if (GetCtrlHandles()) {
        for (const auto& control : m_Controls) {
            const CDPoint point =
                LocalToPage(CDPoint(control->X.GetValue(), control->Y.GetValue()));
            UnionInto(rect, SquareAround(point, kMarkHalfSize));
        }
    }
    if (!m_Is2D) {
        const CDPoint begin =
            ParentToPage(*this, CDPoint(BeginX().GetValue(), BeginY().GetValue()));
        const CDPoint end = ParentToPage(*this, CDPoint(EndX().GetValue(), EndY().GetValue()));
        UnionInto(rect, SquareAround(begin, kMarkHalfSize));
        UnionInto(rect, SquareAround(end, kMarkHalfSize));
    }
}

int CFigure::Draw()
{
    if (!m_pContext || IsLayerBlocked(1))
        return 0;
    const CGdiSurface* surface = m_pContext->GetSurface();
    const bool printing = (surface && surface->IsPrinting()) || m_pContext->GetExportFlag() != 0;
    if (printing && GetNonPrinting())
        return 0;
    CDRect pending = m_pContext->GetChangeRect();
    if (pending.IsEmpty())
        return 0;
    pending.NormalizeRect();
    CDRect overlap;
    return overlap.IntersectRect(m_DisplayRect, pending) ? 1 : 0;
}

void CFigure::DrawSelection(int mode)
{
    if (m_TrackMode == kTrackModeSized) {
        DrawTrackSelection(mode);
        return;
    }
    DrawOutline(*this, mode, [this] { DrawBox(); });
}

void CFigure::DrawTrackSelection(int mode)
{
    DrawOutline(*this, mode, [this] { DrawTrackBox(); });
}

void CFigure::DrawBox()
{
    if (!m_pContext || !m_pContext->GetSurface())
        return;
    DrawBoxOutline(*m_pContext, Width.GetValue(), Height.GetValue(),
                   [this](double x, double y) { return LocalToPage(CDPoint(x, y)); });
}

void CFigure::DrawTrackBox()
{
    if (!m_pContext || !m_pContext->GetSurface())
        return;
    DrawBoxOutline(*m_pContext, TrackState().size.x, TrackState().size.y,
                   [this](double x, double y) { return TrackToPage(m_ParentTransform, x, y); });
}
