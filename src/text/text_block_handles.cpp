// The text block's own handles, hit tests and drags: eight handles on the text rectangle and a
// mark at the pin; a side handle resizes the rectangle, a corner turns it, the text moves it.

#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/handle_glyphs.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A drag passes through three calls, BeginTrack, Track as often as the pointer moves, and
// EndTrack, and each reads the track mode from the owning figure. HitTestHandles stores the struck
// handle's index in that figure, and a resize looks it up there at every stage, so mode and index
// must stay the same until EndTrack. Moving and turning act on the block at once, while a resize
// changes only TrackedBox and reaches the cells in EndTrack. Drawing and hit tests work in text
// coordinates and convert to or from the page.
constexpr int kTrackTurn = 2;
constexpr int kTrackMove = 4;
constexpr int kTrackResize = 7;

constexpr double kHandleTolerance = 10.0; // document units at scale-by-zoom 1

} // namespace

// GetHandles works from this copy, not from the cells, so handles keep their old places after a
// change of TextWidth or TextHeight until this is called. DrawFrame and HitTestFrame read the
// cells directly.
void CTextBlock::UpdateHandles()
{
    m_HandleSize = CDPoint(TextWidth.GetValue(), TextHeight.GetValue());
}

// The order is a contract with the rest of the code: even indexes are corners, odd ones the
// middles of sides. For w = 40 and h = 20, handle 1 is (0, 10), 3 is (20, 20), 5 is (40, 10) and 7
// is (20, 0), so 1 and 5 change the width, 3 and 7 the height.
std::array<HandlePoint, 8> CTextBlock::GetHandles() const
{
    const double w = m_HandleSize.x;
    const double h = m_HandleSize.y;
    const std::array<CDPoint, 8> points{CDPoint(0, 0),     CDPoint(0, h / 2), CDPoint(0, h),
                                        CDPoint(w / 2, h), CDPoint(w, h),     CDPoint(w, h / 2),
                                        CDPoint(w, 0),     CDPoint(w / 2, 0)};
    std::array<HandlePoint, 8> handles{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        handles[i].x = points[i].x;
        handles[i].y = points[i].y;
        // A set bit means off, so a mask of zero leaves all eight in use.
        handles[i].InUse = (m_HandlesOff >> i) & 1 ? 0 : 1;
    }
    return handles;
}

// The flag's sense is the reverse of the stored bit: nonzero clears it. Index 3 with flag 0 turns
// a mask of 1 into 9.
void CTextBlock::SetHandleFlag(int index, int flag)
{
    if (index < 0 || index >= 8)
        return;
    const auto bit = static_cast<BYTE>(1u << index);
    m_HandlesOff = static_cast<BYTE>(flag != 0 ? m_HandlesOff & ~bit : m_HandlesOff | bit);
}

// Answers 0 when there is no context to draw on, otherwise 1. Only the first entry of picked
// counts, and its third number is the handle index.
int CTextBlock::DrawHandles(const std::vector<std::array<int, 3>>& picked, int state, int kind)
{
    CDrawContext* context = GetContext();
    if (!context)
        return 0;
    const bool pure = IsPureTextBox() != FALSE;
    int selOdd = -1;
    int selEven = -1;
    if (!picked.empty()) {
        // The kind decides whether a side or a corner may be highlighted. The other variable stays
        // at -1, which matches no index, so those handles are drawn in the given state.
        if (kind == 5 || (kind == 1 && pure))
            selOdd = picked.front()[2];
        else if (kind == 6 || (kind == 2 && pure))
            selEven = picked.front()[2];
    }
    const std::array<HandlePoint, 8> handles = GetHandles();
    // An unused handle ends the loop and is not just skipped; HitTestHandles walks the same way,
    // so what is drawn and what can be hit agree.
    for (std::size_t i = 0; i < handles.size() && handles[i].InUse != 0; ++i) {
        const int index = static_cast<int>(i);
        const POINT p = context->DocToDevicePoint(TextToPage(CDPoint(handles[i].x, handles[i].y)));
        if (index % 2 == 1)
            DrawGlyph0(p.x, p.y, context, index == selOdd ? GlyphColumn::Magenta : state);
        else
            DrawGlyph64(p.x, p.y, context, index == selEven ? GlyphColumn::Magenta : state);
    }
    // The pin comes last, on top of any handle at the same spot, and keeps its grey whatever the
    // state.
    CDPoint pin;
    GetPinInPage(pin);
    const POINT p = context->DocToDevicePoint(pin);
    DrawGlyph112(p.x, p.y, context, GlyphColumn::Grey);
    return 1;
}

void CTextBlock::DrawFrame()
{
    CDrawContext* context = GetContext();
    CGdiSurface* surface = context ? context->GetSurface() : nullptr;
    if (!surface || !m_pOwner)
        return;
    auto device = [&](CDPoint page) { return context->DocToDevicePoint(page); };
    // The cells still hold the old size during a resize, so the outline has to come from
    // TrackedBox.
    if (m_pOwner->GetTrackMode() == kTrackResize) {
        const double w = TrackedBox().size.x;
        const double h = TrackedBox().size.y;
        const std::array<POINT, 4> corners{device(TrackToPage(m_OwnerPlacement, 0, 0)),
                                           device(TrackToPage(m_OwnerPlacement, 0, h)),
                                           device(TrackToPage(m_OwnerPlacement, w, h)),
                                           device(TrackToPage(m_OwnerPlacement, w, 0))};
        surface->MoveTo(corners[0].x, corners[0].y);
        // The index runs on to 4, and 4 % 4 = 0 leads the last line back to the first corner.
        for (std::size_t i = 1; i <= corners.size(); ++i)
            surface->LineTo(corners[i % 4].x, corners[i % 4].y);
        return;
    }
    const double w = TextWidth.GetValue();
    const double h = TextHeight.GetValue();
    const POINT p0 = device(TextToPage(CDPoint(0, 0)));
    const POINT p2 = device(TextToPage(CDPoint(w, h)));
    surface->MoveTo(p2.x, p2.y);
    // With a side of half a device unit or less the four edges would fall together, so one line
    // from corner to corner stands for the frame.
    if (context->DocToDeviceX(w) <= 0.5 || context->DocToDeviceY(h) <= 0.5) {
        surface->LineTo(p0.x, p0.y);
        return;
    }
    const POINT p1 = device(TextToPage(CDPoint(0, h)));
    const POINT p3 = device(TextToPage(CDPoint(w, 0)));
    surface->LineTo(p1.x, p1.y);
    surface->LineTo(p0.x, p0.y);
    surface->LineTo(p3.x, p3.y);
    surface->LineTo(p2.x, p2.y);
}

// True only in a band around the edges, not in the middle. For w = 100, h = 50 and a tolerance of
// 10, (50, 9.6) is cut to (50, 9) and hits, while (50, 25) misses.
BOOL CTextBlock::HitTestFrame(CDPoint point)
{
    const CDPoint local = PageToText(point);
    const double qx = std::trunc(local.x);
    const double qy = std::trunc(local.y);
    const CDrawContext* context = GetContext();
    const double tol = kHandleTolerance * (context ? context->GetScaleByZoom() : 1.0);
    const double w = TextWidth.GetValue();
    const double h = TextHeight.GetValue();
    // The edge tests below look at one coordinate each, so without this a point far outside but
    // level with an edge, such as (500, 0), would count as a hit.
    if (!(qx >= -tol && qx <= w + tol && qy >= -tol && qy <= h + tol))
        return FALSE;
    const auto near = [tol](double v, double edge) { return v > edge - tol && v < edge + tol; };
    return near(qx, 0.0) || near(qx, w) || near(qy, 0.0) || near(qy, h);
}

// Asks one of two questions. With an empty limit rectangle it tests the point against the text
// bounds; otherwise the point is ignored and the answer tells whether the text reaches into the
// limit.
BOOL CTextBlock::HitTestText(CDPoint point)
{
    if (TheText.GetText().empty())
        return FALSE;
    if (!(m_BoundsMin.x < m_BoundsMax.x) || !(m_BoundsMin.y < m_BoundsMax.y))
        return FALSE;
    CDrawContext* context = GetContext();
    CDRect limit = context ? context->GetLimitRect() : CDRect();
    if (limit.IsEmpty()) {
        const CDPoint q = FlipCorrected(PageToText(point));
        return IsPointInBox(m_BoundsMin.x, m_BoundsMin.y, m_BoundsMax.x, m_BoundsMax.y, q.x, q.y);
    }
    limit.NormalizeRect();
    const std::array<CDPoint, 4> corners{TextToPage(CDPoint(m_BoundsMin.x, m_BoundsMin.y)),
                                         TextToPage(CDPoint(m_BoundsMax.x, m_BoundsMin.y)),
                                         TextToPage(CDPoint(m_BoundsMax.x, m_BoundsMax.y)),
                                         TextToPage(CDPoint(m_BoundsMin.x, m_BoundsMax.y))};
    for (const CDPoint& corner : corners) {
        if (IsPointInBox(limit.left, limit.top, limit.right, limit.bottom, corner.x, corner.y))
            return TRUE;
    }
    // Catches text whose corners all lie outside the limit though a side runs through it, such as
    // a long line crossing a narrow area.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (SegmentCrossesRect(corners[i], corners[(i + 1) % corners.size()], limit))
            return TRUE;
    }
    return FALSE;
}

// The lowest index wins where reaches overlap: on a 10 by 10 text with a tolerance of 10, the
// point (5, 5) gives handle 0. A miss leaves both hit and the owner's active handle as they were.
BOOL CTextBlock::HitTestHandles(CDPoint point, HandleHit& hit)
{
    const CDPoint q = PageToText(point);
    const CDrawContext* context = GetContext();
    const double s = context ? context->GetScaleByZoom() : 1.0;
    const double tol = kHandleTolerance * s;
    const bool pure = IsPureTextBox() != FALSE;
    const std::array<HandlePoint, 8> handles = GetHandles();
    for (std::size_t i = 0; i < handles.size() && handles[i].InUse != 0; ++i) {
        const HandlePoint& handle = handles[i];
        if (!IsPointInBox(handle.x - tol, handle.y - tol, handle.x + tol, handle.y + tol, q.x, q.y))
            continue;
        const int index = static_cast<int>(i);
        if (m_pOwner)
            m_pOwner->SetActiveHandle(index);
        hit.index = index;
        if (index % 2 == 0)
            hit.kind = pure ? 0 : 2;
        else
            hit.kind = pure ? 6 : 7;
        return TRUE;
    }
    return FALSE;
}

// Clears the formulas of the cells that the drag is going to overwrite, before the first Track.
void CTextBlock::BeginTrack()
{
    if (!m_pOwner)
        return;
    switch (m_pOwner->GetTrackMode()) {
    case kTrackTurn: ClearFormulaUndoable(&TextAngle); break;
    case kTrackMove:
        ClearFormulaUndoable(&TextOriginX);
        ClearFormulaUndoable(&TextOriginY);
        break;
    case kTrackResize: {
        // The resize starts from the current box, with its origin in figure coordinates. Both
        // origin formulas go, because EndTrack writes both cells for any handle.
        TrackedBox().origin = TextToFigure(CDPoint(0, 0));
        TrackedBox().size = CDPoint(TextWidth.GetValue(), TextHeight.GetValue());
        ClearFormulaUndoable(&TextOriginX);
        ClearFormulaUndoable(&TextOriginY);
        const int handle = m_pOwner->GetActiveHandle();
        if (handle == 1 || handle == 5)
            ClearFormulaUndoable(&TextWidth);
        else if (handle == 3 || handle == 7)
            ClearFormulaUndoable(&TextHeight);
        break;
    }
    default: break;
    }
}

// The mode fixes what value points to: a double for a turn, a CDPoint for a move or resize. The
// cast is unchecked, so the caller must match them.
void CTextBlock::Track(const void* value)
{
    if (!m_pOwner || !value)
        return;
    switch (m_pOwner->GetTrackMode()) {
    case kTrackMove: MoveBy(*static_cast<const CDPoint*>(value)); break;
    case kTrackTurn: RotateTextBy(*static_cast<const double*>(value)); break;
    case kTrackResize: {
        const CDPoint q = PageToTrack(*static_cast<const CDPoint*>(value));
        const CDrawContext* context = GetContext();
        const double m = context ? context->GetDrawingScale() : 1.0;
        const double w = TrackedBox().size.x;
        const double h = TrackedBox().size.y;
        switch (m_pOwner->GetActiveHandle()) {
        case 1: {
            // The dragged edge stops one drawing scale unit short of the opposite one, so the size
            // stays positive. With w = 100 and m = 1, q.x = 30 gives a width of 70, and q.x = 150
            // is held at 99, giving 1.
            const double left = q.x < w - m ? q.x : w - m;
            TrackedBox().origin = TrackToPage(FigureTransform(), left, 0);
            TrackedBox().size.x = w - left;
            break;
        }
        case 3: TrackedBox().size.y = q.y > m ? q.y : m; break;
        case 5: TrackedBox().size.x = q.x > m ? q.x : m; break;
        case 7: {
            const double top = q.y < h - m ? q.y : h - m;
            TrackedBox().origin = TrackToPage(FigureTransform(), 0, top);
            TrackedBox().size.y = h - top;
            break;
        }
        default: break;
        }
        break;
    }
    default: break;
    }
}

void CTextBlock::EndTrack()
{
    if (!m_pOwner)
        return;
    switch (m_pOwner->GetTrackMode()) {
    case kTrackTurn: ReportCell(TextAngle); break;
    case kTrackMove:
        ReportCell(TextOriginX);
        ReportCell(TextOriginY);
        m_ChangeFlags |= TextChange::OriginFormulas;
        break;
    case kTrackResize: {
        TextOriginX.SetDouble(TrackedBox().origin.x);
        TextOriginY.SetDouble(TrackedBox().origin.y);
        // The origin just stored is the box's own (0, 0) corner, so the pin offset goes to zero
        // with it.
        m_NegPin = CDPoint(0, 0);
        const double w = TrackedBox().size.x;
        const double h = TrackedBox().size.y;
        const std::array<CDPoint, 4> corners{
            TrackToPage(m_OwnerPlacement, 0, 0), TrackToPage(m_OwnerPlacement, 0, h),
            TrackToPage(m_OwnerPlacement, w, h), TrackToPage(m_OwnerPlacement, w, 0)};
        CDRect area(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
        for (const CDPoint& c : corners) {
            area.left = std::min(area.left, c.x);
            area.top = std::min(area.top, c.y);
            area.right = std::max(area.right, c.x);
            area.bottom = std::max(area.bottom, c.y);
        }
        // Rounding outward keeps partly covered units in the changed area: 10.2 to 19.5 becomes 10
        // to 20.
        area = CDRect(std::floor(area.left), std::floor(area.top), std::ceil(area.right),
                      std::ceil(area.bottom));
        if (CDrawContext* context = GetContext())
            context->AddChangeRect(area);
        const int handle = m_pOwner->GetActiveHandle();
        if (handle == 1 || handle == 5) {
            TextWidth.SetDouble(TrackedBox().size.x);
            ReportCell(TextWidth);
            ReportCell(TextOriginX);
        } else if (handle == 3 || handle == 7) {
            TextHeight.SetDouble(TrackedBox().size.y);
            ReportCell(TextHeight);
            ReportCell(TextOriginY);
        }
        m_ChangeFlags |=
            TextChange::OriginToPin | TextChange::SizeFormulas | TextChange::OriginFormulas;
        break;
    }
    default: break;
    }
}

// Lets a side handle slide only along the line through it and its opposite. Corners and guarded
// sizes answer the handle's present page position; an index out of range leaves out untouched.
void CTextBlock::ConstrainHandleDrag(CDPoint& out, const CDPoint& delta, int handle)
{
    const std::array<HandlePoint, 8> handles = GetHandles();
    if (handle < 0 || handle >= static_cast<int>(handles.size()))
        return;
    const auto pagePoint = [this, &handles](int index) {
        const HandlePoint& h = handles[static_cast<std::size_t>(index)];
        return TextToPage(CDPoint(h.x, h.y));
    };
    out = pagePoint(handle);
    CDPoint a;
    CDPoint b;
    if ((handle == 1 || handle == 5) && !TextWidth.IsGuarded()) {
        a = pagePoint(1);
        b = pagePoint(5);
    } else if ((handle == 3 || handle == 7) && !TextHeight.IsGuarded()) {
        a = pagePoint(3);
        b = pagePoint(7);
    } else {
        return;
    }
    // One component of delta leads and the line supplies the other: y leads unless it is zero. On
    // a line from (0, 0) to (10, 20), a handle at (0, 0) with delta (3, 4) goes to (2, 4). If the
    // line gives no value, out stays at the handle.
    if (delta.y == 0.0) {
        const double x = out.x + delta.x;
        if (const std::optional<double> y = InterpolateYAtX(a, b, x))
            out = CDPoint(x, *y);
        return;
    }
    const double y = out.y + delta.y;
    if (const std::optional<double> x = InterpolateXAtY(a, b, y))
        out = CDPoint(*x, y);
}
