// Moving, rotating and mirroring a figure, moving its pin, and the undoable forms of these
// that the commands and the undo runners call.

#include "core/numeric_functions.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "figure/figure.h"
#include "view/draw_context.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

CDPoint Difference(CDPoint a, CDPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

// A page vector in the local units of the parent (the units of the figure's placement cells).
CDPoint PageToParentVector(CFigure* parent, CDPoint vector)
{
    if (!parent)
        return vector;
    return Difference(parent->PageToLocal(vector), parent->PageToLocal(CDPoint()));
}

// A vector in the parent's local units as a page vector.
CDPoint ParentToPageVector(CFigure* parent, CDPoint vector)
{
    if (!parent)
        return vector;
    return Difference(parent->LocalToPage(vector), parent->LocalToPage(CDPoint()));
}

void MoveCell(CDoubleCell& cell, double delta)
{
    cell.SetDouble(cell.GetValue() + delta);
}

/// Reports the placed cell changed to the figure and to its context.
void ReportOffsetCell(CFigure& figure, CCell& cell)
{
    if (CDrawContext* context = figure.GetContext())
        context->CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// Moves the origin cell to the value and, for a 1-D figure, both end cells along the axis
/// (x or y) by the difference. A 2-D figure's end cells are not asked for.
void OffsetAlong(CFigure& figure, CDoubleCell& origin, bool alongX, double value)
{
    const double difference = value - origin.GetValue();
    origin.SetDouble(value);
    ReportOffsetCell(figure, origin);
    if (figure.Is2D() || difference == 0.0)
        return;
    CDoubleCell& begin = alongX ? figure.BeginX() : figure.BeginY();
    CDoubleCell& end = alongX ? figure.EndX() : figure.EndY();
    MoveCell(begin, difference);
    MoveCell(end, difference);
    ReportOffsetCell(figure, begin);
    ReportOffsetCell(figure, end);
}

void SetPoint(CDoubleCell& x, CDoubleCell& y, CDPoint point)
{
    x.SetDouble(point.x);
    y.SetDouble(point.y);
}

bool IsListed(const CFigureList* figures, const CFigure* figure)
{
    return figures && std::find(figures->begin(), figures->end(), figure) != figures->end();
}

// Reports cells to the context and then to the figure, cell by cell.
void ReportCells(CFigure& figure, std::initializer_list<CCell*> cells)
{
    for (CCell* cell : cells) {
        if (CDrawContext* context = figure.GetContext())
            context->CellChanged(cell, &figure);
        figure.OnCellChanged(cell);
    }
}

// Lets an end of a 1-D figure go of its target. With recordMode, a dynamically glued end
// first records the toggle of its glue mode, so that undo, after gluing the end again, makes
// it dynamic again.
void ReleaseEnd(CFigure& figure, int end, bool recordMode)
{
    const bool begin = end == EndFlag::Begin;
    CFigure* target = begin ? figure.GetBeginConnect() : figure.GetEndConnect();
    const int mode = begin ? figure.GetBeginConnectKind() : figure.GetEndConnectKind();
    if (recordMode && mode == GlueMode::Dynamic && figure.IsRecordingUndo())
        figure.AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, &figure, begin ? 0 : 1));
    if (begin)
        figure.SetBeginConnectKind(GlueMode::Point);
    else
        figure.SetEndConnectKind(GlueMode::Point);
    if (target && figure.GetContext())
        figure.GetContext()->RemoveGlue(&figure, target, end);
    if (begin) {
        figure.SetBeginConnect(nullptr);
        figure.BeginXRef().SetTarget(nullptr);
        figure.BeginYRef().SetTarget(nullptr);
        return;
    }
    figure.SetEndConnect(nullptr);
    figure.EndXRef().SetTarget(nullptr);
    figure.EndYRef().SetTarget(nullptr);
}

// The mirrored angle, brought above -pi once more where negating left it at or below.
double MirroredAngle(double angle)
{
    double mirrored = -angle;
    while (mirrored <= -kPi)
        mirrored += 2 * kPi;
    return mirrored;
}

} // namespace

// ---- Moving and rotating

void CFigure::OffsetX(double x)
{
    OffsetAlong(*this, OriginX, true, x);
}

void CFigure::OffsetY(double y)
{
    OffsetAlong(*this, OriginY, false, y);
}

void CFigure::MoveBy(CDPoint offset)
{
    const CDPoint v = PageToParentVector(m_pParent, offset);
    const BOOL lockX = IsLocked(LockCode::MoveX);
    const BOOL lockY = IsLocked(LockCode::MoveY);
    if (m_Is2D || m_ActiveHandle >= -1) {
        if (!lockX)
            MoveCell(OriginX, v.x);
        if (!lockY)
            MoveCell(OriginY, v.y);
    }
    if (!m_Is2D && !IsLocked(LockCode::Begin) && !IsLocked(LockCode::End)) {
        // -2 keeps the begin point where it is, -3 the end point.
        if (!lockX) {
            if (m_ActiveHandle != -2)
                MoveCell(BeginX(), v.x);
            if (m_ActiveHandle != -3)
                MoveCell(EndX(), v.x);
        }
        if (!lockY) {
            if (m_ActiveHandle != -2)
                MoveCell(BeginY(), v.y);
            if (m_ActiveHandle != -3)
                MoveCell(EndY(), v.y);
        }
        if (m_ActiveHandle < -1)
            MakeRelativeToParent();
    }
    // A cell with a formula takes its formula's value again: a move sticks only to cells
    // whose formulas the caller cleared.
    OriginX.ForceRecalc();
    OriginY.ForceRecalc();
    if (!m_Is2D) {
        for (CDoubleCell* cell : {&BeginX(), &BeginY(), &EndX(), &EndY()})
            cell->ForceRecalc();
    }
    SetParentTransform(m_ParentTransform);
}

void CFigure::Rotate(double angle)
{
    // Inside a chain that mirrors once, a turn shows the other way round.
    const double turn = m_ParentTransform.flipX * m_ParentTransform.flipY * angle;
    if (m_Is2D) {
        Angle.SetDouble(NormalizeAngle(Angle.GetValue() + turn));
    } else {
        const CDPoint pin =
            LocalToParent(FigureTransform(), CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
        SetPoint(BeginX(), BeginY(),
                 RotatePointAbout(pin, CDPoint(BeginX().GetValue(), BeginY().GetValue()), turn));
        SetPoint(EndX(), EndY(),
                 RotatePointAbout(pin, CDPoint(EndX().GetValue(), EndY().GetValue()), turn));
        AddChangeFlags(ChangeBit::PositionOnParent);
    }
    SetParentTransform(m_ParentTransform);
}

void CFigure::RotateAbout(double angle, CDPoint centre, const CFigureList* movedTogether)
{
    Invalidate();
    if (m_Is2D) {
        for (CCell* cell : {static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY),
                            static_cast<CCell*>(&Angle)})
            ClearCellFormula(cell, TRUE);
        RotateAboutPlain(angle, centre);
        ReportCells(*this, {&OriginX, &OriginY, &Angle});
    } else {
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
            ClearCellFormula(cell, TRUE);
        // Glue holds only to targets that turn along.
        if (!IsListed(movedTogether, m_pBeginConnect))
            ReleaseEnd(*this, EndFlag::Begin, true);
        if (!IsListed(movedTogether, m_pEndConnect))
            ReleaseEnd(*this, EndFlag::End, true);
        RotateAboutPlain(angle, centre);
        ReportCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
        ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
    }
    AddChangeFlags(ChangeBit::PositionOnParent);
}

void CFigure::RotateAboutPlain(double angle, CDPoint centre)
{
    if (!m_Is2D) {
        SetPoint(
            BeginX(), BeginY(),
            RotatePointAbout(centre, CDPoint(BeginX().GetValue(), BeginY().GetValue()), angle));
        SetPoint(EndX(), EndY(),
                 RotatePointAbout(centre, CDPoint(EndX().GetValue(), EndY().GetValue()), angle));
        return;
    }
    Angle.SetDouble(NormalizeAngle(Angle.GetValue() + angle));
    const CDPoint pin(OriginX.GetValue(), OriginY.GetValue());
    const CDPoint turned = RotatePointAbout(centre, pin, angle);
    // The displacement is in the parent's units; MoveBy takes page units.
    MoveBy(ParentToPageVector(m_pParent, Difference(turned, pin)));
}

// ---- Mirroring

void CFigure::MirrorVertical(double x)
{
    MirrorAcross(Axis::X, x);
}

void CFigure::MirrorHorizontal(double y)
{
    MirrorAcross(Axis::Y, y);
}

void CFigure::MirrorAcross(Axis axis, double at)
{
    const bool alongX = axis == Axis::X;
    if ((alongX ? FlipX : FlipY).IsGuarded())
        return;
    if (m_Is2D) {
        CDoubleCell& origin = alongX ? OriginX : OriginY;
        origin.SetDouble(origin.GetValue() + (at - origin.GetValue()) * 2);
        MakeXRelativeToParent(); // ties both position cells to the group again
        Angle.SetDouble(MirroredAngle(Angle.GetValue()));
        if (m_pContext) {
            for (CCell* cell : {static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY),
                                static_cast<CCell*>(&Angle)})
                m_pContext->CellChanged(cell, this);
        }
        OnCellChanged(&OriginX);
        OnCellChanged(&OriginY);
        OnCellChanged(&Angle);
        return;
    }
    CDoubleCell& begin = alongX ? BeginX() : BeginY();
    CDoubleCell& end = alongX ? EndX() : EndY();
    begin.SetDouble(2 * at - begin.GetValue());
    end.SetDouble(2 * at - end.GetValue());
    AddChangeFlags(ChangeBit::EndpointsMoved | ChangeBit::BeginMoved | ChangeBit::EndMoved);
    ReleaseEnd(*this, EndFlag::Begin, false);
    ReleaseEnd(*this, EndFlag::End, false);
    OnCellChanged(&begin);
    OnCellChanged(&end);
    if (m_pContext) {
        m_pContext->CellChanged(&begin, this);
        m_pContext->CellChanged(&end, this);
    }
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
}

int CFigure::FlipHorizontal(double x)
{
    if (IsLocked(LockCode::FlipHorizontal))
        return static_cast<int>(LockFlag::FlipHorizontal);
    Invalidate();
    ClearCellFormula(&FlipX, TRUE);
    MirrorVertical(x);
    ToggleFlipX();
    if (m_pContext) {
        m_pContext->MarkGluedForRecalc(this);
        m_pContext->CellChanged(&FlipX, this);
    }
    return 0;
}

int CFigure::FlipVertical(double y)
{
    if (IsLocked(LockCode::FlipVertical))
        return static_cast<int>(LockFlag::FlipVertical);
    Invalidate();
    ClearCellFormula(&FlipY, TRUE);
    MirrorHorizontal(y);
    ToggleFlipY();
    if (m_pContext) {
        m_pContext->MarkGluedForRecalc(this);
        m_pContext->CellChanged(&FlipY, this);
    }
    return 0;
}

// ---- The pin

void CFigure::SetPinPosition(CDPoint pagePoint)
{
    if (OriginX.IsGuarded() && OriginY.IsGuarded())
        return;
    ClearCellFormula(&OriginX, TRUE);
    ClearCellFormula(&OriginY, TRUE);

    const CDPoint target = m_pParent ? m_pParent->PageToLocal(pagePoint) : pagePoint;
    CDPoint shift;
    if (!OriginX.IsGuarded()) {
        shift.x = target.x - OriginX.GetValue();
        OriginX.SetDouble(target.x);
    }
    if (!OriginY.IsGuarded()) {
        shift.y = target.y - OriginY.GetValue();
        OriginY.SetDouble(target.y);
    }
    // Inside a group the new position is tied to the group's size again, as a mirror does.
    MakeXRelativeToParent();
    const CDPoint origin(OriginX.GetValue(), OriginY.GetValue());
    const CDPoint pinOnPage = m_pParent ? m_pParent->LocalToPage(origin) : origin;

    // The box stays where it was: the local pin moves by the shift in the figure's own axes.
    shift = RotatePointAbout(CDPoint(), shift, -Angle.GetValue());
    if (FlipX.GetByte())
        shift.x = -shift.x;
    if (FlipY.GetByte())
        shift.y = -shift.y;
    SetNegLocPin(m_NegLocPin.x - shift.x, m_NegLocPin.y - shift.y);

    if (m_pContext)
        m_pContext->BeginChange();
    if (m_pContext) {
        m_pContext->CellChanged(&OriginX, this);
        m_pContext->CellChanged(&OriginY, this);
    }
    OnCellChanged(&OriginX);
    OnCellChanged(&OriginY);
    SetLocPinToPagePoint(pinOnPage);
    if (m_pContext) {
        m_pContext->CellChanged(&LocPinX, this);
        m_pContext->CellChanged(&LocPinY, this);
    }
    OnCellChanged(&LocPinX);
    OnCellChanged(&LocPinY);
    ClearStateFlags(ChangeBit::PinMoved);
    if (m_pContext)
        m_pContext->EndChange();
}

void CFigure::SetLocPinToPagePoint(CDPoint pagePoint)
{
    // The old pin's mark is repainted: its page position widened by one unit on every side.
    if (m_pContext) {
        const CDPoint oldPin = LocalToPage(CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
        m_pContext->AddChangeRect(
            CDRect(oldPin.x - 1.0, oldPin.y - 1.0, oldPin.x + 1.0, oldPin.y + 1.0));
    }
    const CDPoint local = PageToLocal(pagePoint);
    LocPinX.SetDouble(local.x);
    LocPinY.SetDouble(local.y);
    SetNegLocPin(-local.x, -local.y);
    MakeCellProportional(&LocPinX, &Width);
    MakeCellProportional(&LocPinY, &Height);
}

void CFigure::PlaceOriginAtPin()
{
    auto isPlain = [](const CCell& cell) {
        return cell.GetKind() == CellKind::PlainValue && cell.GetFormula().empty();
    };
    const bool plainX = isPlain(OriginX);
    const bool plainY = isPlain(OriginY);
    if (!plainX && !plainY)
        return;
    const CDPoint pin =
        LocalToParent(FigureTransform(), CDPoint(LocPinX.GetValue(), LocPinY.GetValue()));
    const DWORD saved = m_ChangeFlags;
    m_ChangeFlags = 0;
    if (plainX) {
        OriginX.SetDouble(pin.x);
        ReportCells(*this, {&OriginX});
    }
    if (plainY) {
        OriginY.SetDouble(pin.y);
        ReportCells(*this, {&OriginY});
    }
    ClearStateFlags(ChangeBit::Geometry | ChangeBit::GuideGlue);
    UpdateNegLocPin();
    if (m_pContext) {
        CPage* page = m_pContext->GetPage();
        const BOOL held = page ? page->AreUpdatesHeld() : FALSE;
        if (page)
            page->SetUpdatesHeld(TRUE);
        m_pContext->EndChange();
        if (page)
            page->SetUpdatesHeld(held);
    }
    m_ChangeFlags = saved;
}

POINT CFigure::LocalToDevice(CDPoint local)
{
    const CDPoint page = LocalToPage(local);
    if (!m_pContext)
        return page.ToPoint();
    return m_pContext->DocToDevicePoint(page);
}

// ---- Undoable placement changes

BOOL CFigure::CanResizeWidth()
{
    return !(Width.IsGuarded() || !m_Is2D || GetLockWidth());
}

BOOL CFigure::CanResizeHeight()
{
    return !(Height.IsGuarded() || !m_Is2D || GetLockHeight());
}

BOOL CFigure::CanMoveX()
{
    return !(OriginX.IsGuarded() || IsLocked(LockCode::MoveX));
}

BOOL CFigure::CanMoveY()
{
    return !(OriginY.IsGuarded() || IsLocked(LockCode::MoveY));
}

BOOL CFigure::CanRotate()
{
    return !(Angle.IsGuarded() || IsLocked(LockCode::Rotate));
}

// The move and turn records are made after the change: undo runs a step's newest record
// first, so the figure is moved back before the formulas cleared on the way are restored,
// and the restored formulas stay.

void CFigure::RotateByUndoable(double delta)
{
    if (!CanRotate() || delta == 0.0)
        return;
    const CDPoint pin(OriginX.GetValue(), OriginY.GetValue());
    ClearCellFormula(&Angle, TRUE);
    Angle.SetDouble(NormalizeAngle(Angle.GetValue() + delta));
    ReportCells(*this, {&Angle});
    if (!IsRecordingUndo())
        return;
    auto payload = std::make_unique<PointListPayload>();
    payload->point = pin;
    payload->angle = -delta;
    AddUndoRecord(std::make_unique<CEditRecord>(EditKind::RotateObject, this, std::move(payload)));
}

void CFigure::MoveByUndoable(CDPoint offset, const CSharedFigureList& movedTogether)
{
    if (m_Is2D) {
        const CDPoint v = PageToParentVector(m_pParent, offset);
        const bool moveX = CanMoveX() && v.x != 0.0;
        const bool moveY = CanMoveY() && v.y != 0.0;
        if (!moveX && !moveY)
            return;
        Invalidate();
        if (moveX)
            ClearCellFormula(&OriginX, TRUE);
        if (moveY)
            ClearCellFormula(&OriginY, TRUE);
        MoveBy(offset);
        ReportCells(*this, {&OriginX, &OriginY});
        AddChangeFlags(ChangeBit::PositionOnParent);
    } else {
        if (offset.x == 0.0 && offset.y == 0.0)
            return;
        Invalidate();
        const bool keepBegin = IsListed(movedTogether.get(), m_pBeginConnect);
        const bool keepEnd = IsListed(movedTogether.get(), m_pEndConnect);
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
            ClearCellFormula(cell, TRUE);
        if (!keepBegin)
            ReleaseEnd(*this, EndFlag::Begin, true);
        if (!keepEnd)
            ReleaseEnd(*this, EndFlag::End, true);
        MoveBy(offset);
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
            OnCellChanged(cell);
        if (m_pContext) {
            for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                                static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
                m_pContext->CellChanged(cell, this);
        }
        ClearStateFlags(ChangeBit::EndpointsMoved | ChangeBit::BeginMoved | ChangeBit::EndMoved);
    }
    if (!IsRecordingUndo())
        return;
    auto payload = std::make_unique<PointListPayload>();
    payload->point = CDPoint(-offset.x, -offset.y);
    payload->shared = movedTogether;
    AddUndoRecord(std::make_unique<CEditRecord>(EditKind::MoveObject, this, std::move(payload)));
}
