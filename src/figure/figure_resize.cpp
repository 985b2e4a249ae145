// Which handles of a figure may be used, resizing by an amount from an anchor with undo, and
// where a handle or a control point goes when it is nudged from the keyboard.

#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "view/draw_context.h"

#include <memory>
#include <optional>
#include <tuple>

namespace {

constexpr int kHandleCount = 8;
// Control behaviours that keep the coordinate where it is when the control is dragged.
constexpr BYTE kKeepsPlace = 1;
constexpr BYTE kKeepsPlaceNoHandle = 6;
// Only the direction of the axis counts, so any non-zero length would give the same line.
constexpr double kNudgeAxisLength = 10.0;

// The kinds CanEdit is asked about. They are numbered apart from HandleHitKind (the pin is 4 here
// and 1 there), so the two must not be mixed.
struct FigureHandleKind {
    static constexpr int Vertex = 0;
    static constexpr int Resize = 1;
    static constexpr int Rotate = 2;
    static constexpr int Endpoint = 3;
    static constexpr int Pin = 4;
    static constexpr int TextFirst = 5;
    static constexpr int TextSecond = 6;
    static constexpr int ConnectionPoint = 8;
    static constexpr int Control = 9;
};

bool KeepsPlace(const CByteCell& behaviour)
{
    return behaviour.GetByte() == kKeepsPlace || behaviour.GetByte() == kKeepsPlaceNoHandle;
}

// The point moved by v along the line through a and b: the nudge's non-zero component is taken
// and the other coordinate read from the line. A line along that component leaves it.
CDPoint MoveAlongLine(CDPoint p, CDPoint v, CDPoint a, CDPoint b)
{
    // A vertical component wins when both are present. On the line from (0, 0) to (4, 2), the
    // point (2, 1) moved by (1, 0) lands on (3, 1.5).
    if (v.y != 0.0) {
        const double y = p.y + v.y;
        const std::optional<double> x = InterpolateXAtY(a, b, y);
        return x ? CDPoint(*x, y) : p;
    }
    const double x = p.x + v.x;
    const std::optional<double> y = InterpolateYAtX(a, b, x);
    return y ? CDPoint(x, *y) : p;
}

} // namespace

// Answers whether one handle may be used, from the figure's locks and display settings. A kind not
// listed is refused.
BOOL CFigure::CanEdit(int handleKind, int index)
{
    const BOOL objHandles = GetObjHandles();
    switch (handleKind) {
    case FigureHandleKind::Vertex: return !GetLockVertex();
    case FigureHandleKind::Resize: return CanUseResizeHandle(index);
    case FigureHandleKind::Rotate:
        if (!objHandles || IsLocked(LockCode::Rotate))
            return FALSE;
        // The corners of a 2-D figure have the even indexes; a 1-D figure turns by its two ends, 0
        // and 1.
        return m_Is2D ? index % 2 == 0 : (index == 0 || index == 1);
    case FigureHandleKind::Endpoint:
        if (m_Is2D || !objHandles)
            return FALSE;
        // The begin and end locks each guard their own index; another index is not restricted by
        // them.
        return index == 0 ? !GetLockBegin() : (index == 1 ? !GetLockEnd() : TRUE);
    case FigureHandleKind::Pin: return objHandles && !GetLockRotate() && m_Is2D;
    case FigureHandleKind::TextFirst:
    case FigureHandleKind::TextSecond: return objHandles && GetTextBlock(0) != nullptr;
    case FigureHandleKind::ConnectionPoint: {
        // Connection points depend on the drawing's setting, so without a context or drawing the
        // answer is no.
        const CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
        return drawing && drawing->GetShowConnectionPoints();
    }
    case FigureHandleKind::Control: return GetCtrlHandles();
    default: return FALSE;
    }
}

BOOL CFigure::CanUseResizeHandle(int index)
{
    if (!GetObjHandles())
        return FALSE;
    const BOOL lockWidth = GetLockWidth();
    const BOOL lockHeight = GetLockHeight();
    // A 1-D figure has just the handles 3 and 7, which change its thickness, and they go by the
    // height lock alone; a routed one has neither.
    if (!m_Is2D)
        return (index == 3 || index == 7) && !lockHeight && !IsRouted();
    // With the aspect locked, one fixed side fixes the other too.
    if (GetLockAspect() && (lockHeight || lockWidth))
        return FALSE;
    if (IsLocked(LockCode::Size) || (lockHeight && lockWidth))
        return FALSE;
    // The range is tested before the record is read, because HandleRecords does not check its
    // index and a figure not yet placed has no records.
    if (index < 0 || index >= m_HandleCount ||
        !GetHandles()[static_cast<std::size_t>(index)].InUse)
        return FALSE;
    // Handles 1 and 5 are the middles of the sides at x 0 and x w, so they change the width alone;
    // 3 and 7 do the same for the height, and the corners need both sides free.
    if (index == 1 || index == 5)
        return !lockWidth;
    if (index == 3 || index == 7)
        return !lockHeight;
    return !lockWidth && !lockHeight;
}

// Changes the size by (dW, dH) while the anchor keeps its place. The amounts are settled against
// the locks first, then the old box is recorded, and only then is the figure changed; a request
// that comes to nothing leaves no undo record.
void CFigure::ResizeByUndoable(double dW, double dH, int anchorX, int anchorY)
{
    const BOOL canWidth = CanResizeWidth();
    const BOOL canHeight = CanResizeHeight();
    if (!canWidth && !canHeight)
        return;
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    // With the aspect locked, a side that cannot change holds the other one as well.
    if (GetLockAspect() && !(canWidth && canHeight))
        return;
    // The larger change sets the ratio for both sides: a 4 by 2 box with dW 2 and dH 0 gets the
    // ratio 1.5, so dH becomes 1. A zero side has no ratio and is left out to avoid dividing by
    // it.
    if (GetLockAspect() && w != 0.0 && h != 0.0) {
        if (dW >= dH) {
            const double r = (w + dW) / w;
            dH = h * r - h;
        } else {
            const double r = (h + dH) / h;
            dW = w * r - w;
        }
    }
    // A side that may not change keeps its length whatever was asked.
    if (!canWidth)
        dW = 0.0;
    if (!canHeight)
        dH = 0.0;
    if (dW == 0.0 && dH == 0.0)
        return;

    // The record must be made before RestoreBox, while the cells and the pin offset still hold the
    // old values.
    if (IsRecordingUndo()) {
        auto box = std::make_unique<BoxPayload>();
        box->origin = CDPoint(OriginX.GetValue(), OriginY.GetValue());
        box->size = CDPoint(w, h);
        box->reference = m_NegLocPin;
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RestoreBox, this, std::move(box)));
    }
    // The tracked origin is the local corner in the parent's frame, and TrackToPage below measures
    // from it, so it has to be set first.
    Track().origin = LocalToParent(FigureTransform(), CDPoint());
    // How far the corner moves: for a growth of 2, anchor -1 gives -2 and holds the far side, 0
    // gives -1 and holds the middle, and another value gives 0 and holds the corner itself.
    const auto shiftFor = [](double delta, int anchor) {
        if (anchor == -1)
            return -delta;
        return anchor == 0 ? -delta / 2 : 0.0;
    };
    const CDPoint shift(shiftFor(dW, anchorX), shiftFor(dH, anchorY));
    // The shift lies along the figure's own axes; TrackToPage mirrors and turns it, so the anchor
    // also holds on a flipped or rotated figure.
    if (shift.x != 0.0 || shift.y != 0.0)
        Track().origin = TrackToPage(FigureTransform(), shift.x, shift.y);
    RestoreBox(Track().origin.x, Track().origin.y, w + dW, h + dH, CDPoint());
    PlacePinAfterResize();
    AddChangeFlags(ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
}

// Puts the pin back in its share of the new size. This is done at once when both LocPin cells are
// scaled and at least one origin coordinate is a plain value; otherwise it is left to the change
// flag.
void CFigure::PlacePinAfterResize()
{
    const bool plainX = OriginX.IsPlainValue();
    const bool plainY = OriginY.IsPlainValue();
    if (!LocPinX.IsScaled() || !LocPinY.IsScaled() || !(plainX || plainY)) {
        AddChangeFlags(ChangeBit::PlacePin); // the change processing settles the pin
        return;
    }
    LocPinX.ForceRecalc();
    LocPinY.ForceRecalc();
    // Both coordinates are computed before either cell is written, since LocalToParent reads the
    // Origin cells.
    const CDPoint pin =
        LocalToParent(FigureTransform(), CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
    for (auto [cell, value, plain] :
         {std::tuple{&OriginX, pin.x, plainX}, std::tuple{&OriginY, pin.y, plainY}}) {
        // A coordinate held by a formula is not overwritten with a number.
        if (!plain)
            continue;
        cell->SetDouble(value);
        if (m_pContext)
            m_pContext->CellChanged(cell, this);
        OnCellChanged(cell);
    }
    // This must come last: with the new offset already in place, LocalToParent would map the pin
    // onto the old origin and nothing would move.
    UpdateNegLocPin();
}

// Gives the page position of handle `index` after a nudge by v, in `out` and as the result. A bad
// index or an incomplete set of handles gives the zero point; a handle that may not move gives its
// present position.
CDPoint CFigure::ConstrainHandleNudge(CDPoint& out, CDPoint v, int index)
{
    if (index < 0 || index >= kHandleCount || m_HandleCount < kHandleCount) {
        out = CDPoint();
        return out;
    }
    const auto handleOnPage = [this](int i) {
        const HandlePoint handle = GetHandles()[static_cast<std::size_t>(i)];
        return LocalToPage(CDPoint(handle.x, handle.y));
    };
    const CDPoint p = handleOnPage(index);
    out = p;
    const BOOL widthFixed = Width.IsGuarded();
    const BOOL heightFixed = Height.IsGuarded();
    // A side handle slides on the line joining it to the opposite middle, so the other dimension
    // is not disturbed, even on a rotated figure.
    if (index == 1 || index == 5) {
        if (!widthFixed)
            out = MoveAlongLine(p, v, handleOnPage(1), handleOnPage(5));
        return out;
    }
    if (index == 3 || index == 7) {
        if (!heightFixed)
            out = MoveAlongLine(p, v, handleOnPage(3), handleOnPage(7));
        return out;
    }
    const BOOL lockAspect = GetLockAspect();
    // A corner would change both sides, so it stays when the nudge has a component for a guarded
    // side, or when a locked aspect would pass the change on to one.
    if ((v.y != 0.0 && heightFixed) || (v.x != 0.0 && widthFixed) ||
        (lockAspect && (widthFixed || heightFixed)))
        return out;
    if (!lockAspect) {
        out = p + v;
        return out;
    }
    // Handles 2 and 6 share one diagonal, 0 and 4 the other. Moving along it keeps the aspect: on
    // an unturned 4 by 2 box with its corner at the page's zero point, handle 4 goes from (4, 2)
    // to (5, 2.5) for a nudge of (1, 0).
    const bool rising = index == 2 || index == 6;
    out = rising ? MoveAlongLine(p, v, handleOnPage(2), handleOnPage(6))
                 : MoveAlongLine(p, v, handleOnPage(0), handleOnPage(4));
    return out;
}

CDPoint CFigure::ConstrainControlNudge(CDPoint& out, CDPoint v, int index)
{
    // The negative test comes first, since the cast would turn a negative index into a huge one.
    if (index < 0 || static_cast<std::size_t>(index) >= m_Controls.size()) {
        out = CDPoint();
        return out;
    }
    const CControlRow& control = *m_Controls[static_cast<std::size_t>(index)];
    const CDPoint local(control.X.GetValue(), control.Y.GetValue());
    const CDPoint p = LocalToPage(local);
    // A coordinate is held by its behaviour or by a guard; with both held the control stays where
    // it is.
    const bool fixedX = KeepsPlace(control.XBehaviour) || control.X.IsGuarded();
    const bool fixedY = KeepsPlace(control.YBehaviour) || control.Y.IsGuarded();
    if (fixedX && fixedY) {
        out = p;
        return out;
    }
    if (!fixedX && !fixedY) {
        out = p + v;
        return out;
    }
    // The free coordinate gives the axis, which is laid out in local units and then taken to the
    // page, so it follows the figure's turn. At 45 degrees, a control free along x moves by (1, 1)
    // for a nudge of (1, 0). A nudge square to the axis leaves it in place.
    const CDPoint axis = fixedY ? CDPoint(kNudgeAxisLength, 0) : CDPoint(0, kNudgeAxisLength);
    out = MoveAlongLine(p, v, p, LocalToPage(local + axis));
    return out;
}

// ---- Sizes that follow the outside

void CFigure::ApplyAutoSize()
{
    const auto report = [this](CCell& cell) {
        if (m_pContext)
            m_pContext->CellChanged(&cell, this);
        OnCellChanged(&cell);
    };
    // A formula is evaluated afresh; the visited mark of the evaluation is taken off again so
    // that the change pass that follows recalculates the cell's dependants as usual.
    const auto rederive = [](CCell& cell) {
        // Plain values have nothing to evaluate, and guarded cells are left alone; neither counts
        // as changed.
        if (cell.IsPlainValue() || cell.IsGuarded())
            return false;
        const double before = cell.GetValue();
        cell.ForceRecalc();
        cell.SetVisited(FALSE);
        return cell.GetValue() != before;
    };
    // A 1-D figure is defined by its ends, so there is no centre to hold and the work stops after
    // them.
    if (!Is2D()) {
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())}) {
            if (rederive(*cell))
                report(*cell);
        }
        return;
    }
    // The centre is noted before the size and pin are evaluated again, so that the figure can be
    // moved back over it afterwards.
    const CDPoint centreBefore =
        LocalToParent(FigureTransform(), CDPoint(Width.GetValue() / 2, Height.GetValue() / 2));
    bool changed = false;
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height)}) {
        if (rederive(*cell)) {
            changed = true;
            report(*cell);
        }
    }
    if (!changed)
        return;
    // The pin follows the new size when it is a share of it.
    for (CCell* pin : {static_cast<CCell*>(&LocPinX), static_cast<CCell*>(&LocPinY)}) {
        if (rederive(*pin))
            report(*pin);
    }
    // The stored offset has to match the new pin before the second centre is computed, because
    // LocalToParent reads it.
    SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
    const CDPoint centreAfter =
        LocalToParent(FigureTransform(), CDPoint(Width.GetValue() / 2, Height.GetValue() / 2));
    // If an unturned figure grows from 4 to 6 wide with its pin fixed at 0, its centre moves from
    // 2 to 3 past the origin, so the shift is -1. A pin at half the width needs no shift.
    const CDPoint shift(centreBefore.x - centreAfter.x, centreBefore.y - centreAfter.y);
    // An origin coordinate with a formula or a guard stays, so the centre may then move on that
    // axis.
    if (shift.x != 0.0 && OriginX.IsPlainValue() && !OriginX.IsGuarded()) {
        OriginX.SetValue(OriginX.GetValue() + shift.x);
        report(OriginX);
    }
    if (shift.y != 0.0 && OriginY.IsPlainValue() && !OriginY.IsGuarded()) {
        OriginY.SetValue(OriginY.GetValue() + shift.y);
        report(OriginY);
    }
}
