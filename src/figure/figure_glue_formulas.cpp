// The formulas of a 1-D figure that hold its box on its two endpoints, and switching a figure
// between 2-D and 1-D.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

// Makes width, angle and origin follow from the two ends, so that moving an end moves the box. The
// height stays free and loses its formula. The values of the pin and the height go into the
// formulas as fixed numbers, so a later change of them takes effect only when the formulas are
// written again.
void CFigure::Write1DFormulas()
{
    if (m_Is2D)
        return;
    ClearCellFormula(&Height, FALSE);
    const double width = Width.GetValue();
    const double pinX = LocPinX.GetValue();
    // How far the pin lies off the middle line of the box: with a height of 4 and a pin at y = 3
    // it is 1, and with the pin at 2 it is 0.
    double across = LocPinY.GetValue() - Height.GetValue() / 2;
    if (!std::isfinite(across))
        across = 0.0; // an undefined pin or thickness puts the pin on the line
    // The ratio in which the pin divides the width. With a width of 4 and the pin at 1 it is 1/3,
    // and (BeginX + EndX/3) / (4/3) gives three quarters of BeginX and one quarter of EndX. A pin
    // at the far end would divide by zero and has its own case below.
    const double share = pinX != width ? pinX / (width - pinX) : 0.0;
    std::string originX;
    std::string originY;
    // A pin at 0 sits on the begin point, and so does one whose ratio is not finite. This test
    // comes first, so a figure of width 0 with its pin at 0 also uses the begin point.
    if (pinX == 0.0 || (pinX != width && !std::isfinite(share))) {
        // The second term moves the origin off the line at a right angle. At angle 0 the sine is 0
        // and the cosine 1, so the offset goes fully into y. After a quarter turn it goes into x,
        // with its sign reversed.
        originX = FormatWin("BeginX+(_SIN(-Angle)*%f)", across);
        originY = FormatWin("BeginY+(_COS(-Angle)*%f)", across);
    } else if (pinX == width) {
        originX = FormatWin("EndX+(_SIN(-Angle)*%f)", across);
        originY = FormatWin("EndY+(_COS(-Angle)*%f)", across);
    } else {
        originX = FormatWin("(BeginX+%f*EndX)/%f+(_SIN(-Angle)*%f)", share, share + 1, across);
        originY = FormatWin("(BeginY+%f*EndY)/%f+(_COS(-Angle)*%f)", share, share + 1, across);
    }
    // The links of the old formulas are released before new text replaces them. Compiling waits
    // until all four formulas are set, because the origin formulas refer to Angle.
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        ReleaseCellLinks(cell);
    // Ends at (0, 0) and (3, 4) give a width of 5.
    Width.SetFormula("_HYP(EndX-BeginX;EndY-BeginY)");
    // A horizontal flip adds half a turn, so a flipped figure still runs along the line between
    // its ends.
    Angle.SetFormula("FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
    OriginX.SetFormula(originX);
    OriginY.SetFormula(originY);
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        cell->Compile(this);
}

// Nonzero `make2D` turns the figure into a 2-D one, zero into a 1-D one. FALSE means that it
// already was of that sort and nothing was touched.
BOOL CFigure::Set1D(BOOL make2D)
{
    const int wanted = make2D ? 1 : 0;
    if (wanted == m_Is2D)
        return FALSE;
    const int previous = m_Is2D;
    // Set before the work below, because Write1DFormulas does nothing while the figure still
    // counts as 2-D.
    m_Is2D = wanted;
    if (make2D) {
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
            ClearCellFormula(cell, TRUE);
        BeginXRef().SetTarget(nullptr);
        BeginYRef().SetTarget(nullptr);
        EndXRef().SetTarget(nullptr);
        EndYRef().SetTarget(nullptr);
        // The records must be made while the kinds still hold their old values. Only a dynamic end
        // needs one, since Point is what both are set to next.
        if (IsRecordingUndo()) {
            if (m_BeginConnectKind == GlueMode::Dynamic)
                AddUndoRecord(std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, this, 0));
            if (m_EndConnectKind == GlueMode::Dynamic)
                AddUndoRecord(std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, this, 1));
        }
        m_BeginConnectKind = GlueMode::Point;
        m_EndConnectKind = GlueMode::Point;
        // The context is given the target to remove the glue, so the pointer is cleared after that
        // call.
        if (m_pEndConnect) {
            if (m_pContext)
                m_pContext->RemoveGlue(this, m_pEndConnect, EndFlag::End);
            m_pEndConnect = nullptr;
        }
        if (m_pBeginConnect) {
            if (m_pContext)
                m_pContext->RemoveGlue(this, m_pBeginConnect, EndFlag::Begin);
            m_pBeginConnect = nullptr;
        }
        // A 2-D figure neither stores its end cells nor shows them in a section, so references to
        // them are dropped in the context.
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())}) {
            if (m_pContext)
                m_pContext->RemoveReferences(cell, TRUE);
        }
    } else {
        BeginXRef().SetTarget(nullptr);
        BeginYRef().SetTarget(nullptr);
        EndXRef().SetTarget(nullptr);
        EndYRef().SetTarget(nullptr);
        m_pBeginConnect = nullptr;
        m_pEndConnect = nullptr;
        // A width below 1 is raised to 1. At width 0 both ends would fall on one point, and the
        // line between them would have no direction for the angle formula.
        if (Width.GetValue() < 1.0)
            Width.SetValue(1.0);
        const FigureTransform identity;
        const double h = Height.GetValue();
        // The ends are put at the middle of the two sides of the box: a width of 6 and a height of
        // 2 give the local points (0, 1) and (6, 1). They must be set before the formulas are
        // written, as those compute the box from the ends.
        const CDPoint begin = LocalToParent(identity, {0.0, h / 2});
        const CDPoint end = LocalToParent(identity, {Width.GetValue(), h / 2});
        SetEndPoints(begin, end);
        Write1DFormulas();
    }
    MakeYRelativeToParent();
    MakeXRelativeToParent();
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::OneDimensional, this, previous));
    Invalidate();
    return TRUE;
}

// ---- Guide glue of 2-D figures

namespace {

// The handle numbers of the corners. As GuideFormula treats them, 0 is at local (0, 0), 2 at (0,
// Height), 4 at (Width, Height) and 6 at (Width, 0).
constexpr int kCorners[] = {0, 2, 4, 6};

// The OriginY formula that keeps corner k on a horizontal guide, and the OriginX formula for a
// vertical one.
std::string GuideFormula(bool horizontal, int corner, int guideId)
{
    // These are the distances from the corner to the pin, which the formula flips, turns by the
    // angle and adds to the position of the guide. For corner 4 with a height of 2 and the pin at
    // y = 1, unturned and not flipped, OriginY becomes the guide's position minus 1, which puts
    // that corner on the guide.
    const char* pinX = corner >= 4 ? "(LocPinX-Width)" : "LocPinX";
    const char* pinY = corner == 2 || corner == 4 ? "(LocPinY-Height)" : "LocPinY";
    if (horizontal)
        return FormatWin("ObjID%d.OriginY+_IF(FlipX;-1;1)*%s*_SIN(Angle)+_IF(FlipY;-1;1)*%s*"
                         "_COS(Angle)",
                         guideId, pinX, pinY);
    return FormatWin("ObjID%d.OriginX+_IF(FlipX;-1;1)*%s*_COS(Angle)-_IF(FlipY;-1;1)*%s*"
                     "_SIN(Angle)",
                     guideId, pinX, pinY);
}

// A behaviour of 1 or 6 keeps its coordinate from being moved or glued by GlueControl.
bool BehaviourAllows(const CCell& behaviour)
{
    const double value = behaviour.GetValue();
    return value != 1 && value != 6;
}

} // namespace

// Glues a 2-D figure to nearby guides by giving its origin a formula. It applies only to direct
// members of the group with id 0, and only while the drawing shows its guides. The best corner is
// sought for each axis separately, so a figure can hold on to a horizontal and a vertical guide at
// once.
void CFigure::BuildGlueFormulas()
{
    auto* parent = dynamic_cast<CGroupFigure*>(m_pParent);
    CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    if (!parent || parent->GetId() != 0 || !m_Is2D || !drawing || !drawing->GetShowGuides())
        return;
    const double unitsX = m_pContext->GetZoom() * m_pContext->GetPixelsPerUnitX();
    const double unitsY = m_pContext->GetZoom() * m_pContext->GetPixelsPerUnitY();
    // Both values are divisors in the tolerances below.
    if (unitsX == 0.0 || unitsY == 0.0)
        return;
    // The tolerance is turned from screen units into drawing units: 4 on the screen at 2 units
    // each and a drawing scale of 10 gives 20. Each axis has its own, as the resolution can
    // differ.
    const double tx = drawing->GetScreenTolerance() / unitsX * m_pContext->GetDrawingScale();
    const double ty = drawing->GetScreenTolerance() / unitsY * m_pContext->GetDrawingScale();
    if (!m_pContext->IsGlueOn())
        return;

    // Negative means that no guide has been found yet, which no real distance can be.
    double bestX = -1;
    double bestY = -1;
    std::string formulaX;
    std::string formulaY;
    CDPoint cornerX;
    CDPoint cornerY;
    if (m_pContext->GetGlueTargets()[1]) {
        // A group keeps its guides at the end of its members, so only that run is searched:
        // moving many figures at once stays linear in their number.
        const auto children = parent->GetChildren();
        std::size_t firstGuide = children.size();
        // Walks back from the end to the first child that is not a guide. For two boxes followed
        // by two guides it stops at 2, and if the last child is no guide the run is empty.
        while (firstGuide > 0 && children[firstGuide - 1]->GetType() == FigureType::Guide)
            --firstGuide;
        // The corners are placed only when there is a guide to measure them against.
        CDPoint corners[4];
        if (firstGuide < children.size()) {
            const FigureTransform identity;
            for (int i = 0; i < 4; ++i)
                corners[i] = LocalToParent(identity, HandleRecordPoint(kCorners[i]));
        }
        for (const auto& child : children.subspan(firstGuide)) {
            CFigure& guide = *child;
            if (guide.IsLayerBlocked(3))
                continue;
            const bool horizontal = guide.IsHorizontalGuide() != FALSE;
            for (int i = 0; i < 4; ++i) {
                const double d = horizontal ? std::fabs(corners[i].y - guide.OriginY.GetValue())
                                            : std::fabs(corners[i].x - guide.OriginX.GetValue());
                double& best = horizontal ? bestY : bestX;
                // A candidate must be strictly nearer than the best so far. Among equals the
                // earlier guide and corner win: for an unturned box whose corners 2 and 4 are
                // equally far from a horizontal guide, corner 2 is kept.
                if (d > (horizontal ? ty : tx) || (best >= 0 && d >= best))
                    continue;
                best = d;
                (horizontal ? formulaY : formulaX) =
                    GuideFormula(horizontal, kCorners[i], guide.GetId());
                (horizontal ? cornerY : cornerX) = corners[i];
            }
        }
    }
    if (formulaX.empty() && formulaY.empty())
        return;

    // Replaces the formula of an origin cell and computes it at once. The context, the figure and
    // the connectors glued to it hear of it only if the value really changed.
    auto apply = [this](CDoubleCell& cell, const std::string& formula) {
        const double old = cell.GetValue();
        ReleaseCellLinks(&cell);
        cell.ClearFormula();
        cell.SetFormula(formula);
        cell.Compile(this);
        cell.ForceRecalc();
        if (cell.GetValue() != old) {
            m_pContext->CellChanged(&cell, this);
            OnCellChanged(&cell);
            m_pContext->MarkGluedForRecalc(this);
        }
    };
    Invalidate();
    if (!formulaY.empty()) {
        // The handles are marked before the origin moves, since the corner was measured at the old
        // position and MarkHandlesOnLine places the handles by the current one.
        MarkHandlesOnLine(cornerY.x, cornerY.y, 2);
        apply(OriginY, formulaY);
    }
    if (!formulaX.empty()) {
        // OriginY may have changed by now, but axis 1 compares only x, so the corner measured
        // earlier still fits.
        MarkHandlesOnLine(cornerX.x, cornerX.y, 1);
        apply(OriginX, formulaX);
    }
    // The placement, geometry and bounds are rebuilt once, after both origins are final.
    SetParentTransform(m_ParentTransform);
    RecalcGeometry();
    UpdateBounds();
}

// Axis 1 marks the handles that share the x of the given point, as on a vertical guide, and axis 2
// those that share its y. Marks are only set here, never taken away.
void CFigure::MarkHandlesOnLine(double x, double y, int axis)
{
    if ((axis != 1 && axis != 2) || !m_pContext)
        return;
    const FigureTransform identity;
    const double tolerance =
        axis == 1 ? m_pContext->DeviceToDocX(2.0) : m_pContext->DeviceToDocY(2.0);
    const HandleRecords handles = GetHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const CDPoint p = LocalToParent(identity, {handles[i].x, handles[i].y});
        // The fraction is cut off before the comparison, so a handle 0.9 away counts as 0 and is
        // marked under any positive tolerance.
        const double difference = std::fabs(std::trunc(axis == 1 ? p.x - x : p.y - y));
        if (tolerance > difference)
            SetHandleGlued(static_cast<int>(i), true);
    }
}

// ---- Control glue

void CFigure::GlueControl(CControlRow& control)
{
    if (!m_pContext || !m_pContext->IsGlueOn())
        return;
    // One plain cell is enough to go on. The other may already hold a formula, which the glue step
    // below leaves alone.
    if (!control.X.IsPlainValue() && !control.Y.IsPlainValue())
        return;
    auto* parent = dynamic_cast<CGroupFigure*>(m_pParent);
    if (!parent)
        return;
    // With an identity transform the positions are in the units of the parent, the same ones in
    // which siblings and guides have their origins.
    const FigureTransform identity;
    const CDPoint p = LocalToParent(identity, {control.X.GetValue(), control.Y.GetValue()});
    const double t = 10.0 * m_pContext->GetScaleByZoom();
    const bool allowX = BehaviourAllows(control.XBehaviour);
    const bool allowY = BehaviourAllows(control.YBehaviour);

    auto glue = [this](CDoubleCell& cell, bool allowed, const std::string& formula) {
        if (!allowed || !cell.IsPlainValue())
            return;
        cell.SetFormula(formula);
        cell.SetGlueFlag();
        cell.Compile(this);
    };
    auto place = [&](CDPoint parentPoint) {
        const CDPoint local = ParentToLocal(identity, parentPoint);
        if (allowX)
            control.X.SetDouble(local.x);
        if (allowY)
            control.Y.SetDouble(local.y);
    };

    for (const auto& child : parent->GetChildren()) {
        CFigure& f = *child;
        if (&f == this)
            continue;
        // The control is taken into the sibling's own units, so the reach is a square of half side
        // t that turns with the sibling.
        const CDPoint q = f.ParentToLocal(identity, p);
        const auto rows = f.GetConnectionPoints();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const CDPoint point(rows[i]->X.GetValue(), rows[i]->Y.GetValue());
            if (std::fabs(q.x - point.x) > t || std::fabs(q.y - point.y) > t)
                continue;
            // The point goes from the sibling's units to the parent's, and `place` takes it on
            // into this figure's.
            place(f.LocalToParent(identity, point));
            const int id = f.GetId();
            // Formulas number the connection points from 1, so row 0 is written as Connect.X1 and
            // Connect.Y1.
            const int n = static_cast<int>(i) + 1;
            // The argument list is the same for both cells: the x and the y of the connection
            // point in page terms. Only the function put in front of it differs.
            const std::string world =
                FormatWin("(ObjID%d._WORLDX(ObjID%d.Connect.X%d;ObjID%d.Connect.Y%d);ObjID%d."
                          "_WORLDY(ObjID%d.Connect.X%d;ObjID%d.Connect.Y%d))",
                          id, id, n, id, n, id, id, n, id, n);
            glue(control.X, allowX, "_LOCALX" + world);
            glue(control.Y, allowY, "_LOCALY" + world);
            // The first point within reach is taken, by order of the children and their rows, even
            // if a later one is nearer. Guides are considered only when no point was found.
            return;
        }
    }

    if (parent->GetId() != 0)
        return;
    CFigure* vertical = nullptr;
    CFigure* horizontal = nullptr;
    // A later guide within reach replaces an earlier one, so the last of each direction counts,
    // not the nearest.
    for (const auto& child : parent->GetChildren()) {
        CFigure& guide = *child;
        if (guide.GetType() != FigureType::Guide || guide.GetId() < 1)
            continue;
        if (guide.IsHorizontalGuide()) {
            if (std::fabs(guide.OriginY.GetValue() - p.y) <= t)
                horizontal = &guide;
        } else if (std::fabs(guide.OriginX.GetValue() - p.x) <= t) {
            vertical = &guide;
        }
    }
    // With a guide in both directions the control goes to their crossing.
    if (vertical && horizontal) {
        place({vertical->OriginX.GetValue(), horizontal->OriginY.GetValue()});
        glue(control.X, allowX,
             FormatWin("_LOCALX(ObjID%d.OriginX;ObjID%d.OriginY)", vertical->GetId(),
                       horizontal->GetId()));
        glue(control.Y, allowY,
             FormatWin("_LOCALY(ObjID%d.OriginX;ObjID%d.OriginY)", vertical->GetId(),
                       horizontal->GetId()));
    } else if (vertical) {
        if (allowX)
            control.X.SetDouble(ParentToLocal(identity, {vertical->OriginX.GetValue(), p.y}).x);
        // The position along the guide goes in as a fixed number, so the control keeps the y it
        // had in the parent. Both cells get a formula because in a turned figure each local
        // coordinate depends on both coordinates of the parent.
        glue(control.X, allowX, FormatWin("_LOCALX(ObjID%d.OriginX;%f)", vertical->GetId(), p.y));
        glue(control.Y, allowY, FormatWin("_LOCALY(ObjID%d.OriginX;%f)", vertical->GetId(), p.y));
    } else if (horizontal) {
        if (allowY)
            control.Y.SetDouble(ParentToLocal(identity, {p.x, horizontal->OriginY.GetValue()}).y);
        // The mirror case: x is the fixed number and y follows the guide.
        glue(control.X, allowX, FormatWin("_LOCALX(%f;ObjID%d.OriginY)", p.x, horizontal->GetId()));
        glue(control.Y, allowY, FormatWin("_LOCALY(%f;ObjID%d.OriginY)", p.x, horizontal->GetId()));
    }
}
