// The glue of the ends of 1-D figures: letting go and restoring with undo, following the
// targets, placing by the pin, the Endpoints section and the test of which connectors move
// with a selection.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "view/draw_context.h"

#include <initializer_list>
#include <memory>

namespace {

// The parts of one end gathered by reference, so that loops can treat begin and end alike. An
// assignment through a member changes the figure itself, which must outlive the struct.
struct EndCells {
    CDoubleCell& x;
    CDoubleCell& y;
    CRefCell& xRef;
    CRefCell& yRef;
    CFigure*& target;
    int& mode;
};

// The page position of a point-glued end: its target's connection point through the target's
// placement, in the units of the figure's parent.
CDPoint GluedPointInParent(CFigure& figure, CFigure& target, const CRefCell& xRef,
                           const CRefCell& yRef)
{
    // Both references must have a target here, and the callers test that first. The point goes
    // from the target's own units to the page and from there into the parent of the glued figure.
    // Without a parent the page position is used as it is.
    const CDPoint local(xRef.GetTarget()->GetValue(), yRef.GetTarget()->GetValue());
    const CDPoint page = target.LocalToPage(local);
    CFigure* parent = figure.GetParent();
    return parent ? parent->PageToLocal(page) : page;
}

// Reports a cell to the context and, when accepted, to the figure.
void ReportAccepted(CFigure& figure, CCell& cell)
{
    // Without a context there is nobody to refuse the change, so the figure is told directly.
    CDrawContext* context = figure.GetContext();
    if (!context || context->CellChanged(&cell, &figure))
        figure.OnCellChanged(&cell);
}

} // namespace

// Lets go of the ends named in the mask `ends` that are glued to `target`. The result tells
// whether the figure is now free of that target. With both ends on it and only Begin in the mask,
// the end stays glued and the result is FALSE. A null target changes nothing and gives TRUE.
BOOL CFigure::Disconnect(CFigure* target, int ends)
{
    if (!target)
        return TRUE;
    auto drop = [&](bool begin) {
        CFigure*& endTarget = begin ? m_pBeginConnect : m_pEndConnect;
        CRefCell& xRef = begin ? BeginXRef() : EndXRef();
        CRefCell& yRef = begin ? BeginYRef() : EndYRef();
        int& mode = begin ? m_BeginConnectKind : m_EndConnectKind;
        // The record must be made before the fields are cleared, since it carries the four values
        // that RestoreGlue puts back.
        if (IsRecordingUndo()) {
            auto glue = std::make_unique<GlueRecordPayload>();
            glue->target = endTarget;
            glue->xRef = xRef.GetTarget();
            glue->yRef = yRef.GetTarget();
            glue->mode = mode;
            AddUndoRecord(std::make_unique<CEditRecord>(begin ? EditKind::RestoreBeginGlue
                                                              : EditKind::RestoreEndGlue,
                                                        this, std::move(glue)));
        }
        endTarget = nullptr;
        xRef.SetTarget(nullptr);
        yRef.SetTarget(nullptr);
        mode = GlueMode::Point;
    };
    if ((ends & EndFlag::Begin) && m_pBeginConnect == target)
        drop(true);
    if ((ends & EndFlag::End) && m_pEndConnect == target)
        drop(false);
    return m_pBeginConnect != target && m_pEndConnect != target;
}

// Puts back the glue of one end as Disconnect saved it, and adds no undo record of its own. The
// payload can hold a null target, in which case there is no glue to announce to the context.
void CFigure::RestoreGlue(const GlueRecordPayload& glue, BOOL end)
{
    if (end) {
        m_pEndConnect = glue.target;
        EndXRef().SetTarget(glue.xRef);
        EndYRef().SetTarget(glue.yRef);
        m_EndConnectKind = glue.mode;
    } else {
        m_pBeginConnect = glue.target;
        BeginXRef().SetTarget(glue.xRef);
        BeginYRef().SetTarget(glue.yRef);
        m_BeginConnectKind = glue.mode;
    }
    if (glue.target && m_pContext)
        m_pContext->AddGlue(this, glue.target);
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
    AddChangeFlags(ChangeBit::EndpointsMoved);
}

// Places one end at a fixed point. Formulas, references and glue go first, so that nothing still
// ties the cells to another figure when x and y are set.
void CFigure::SetEndpointFromRecord(double x, double y, BOOL end)
{
    CDoubleCell& cellX = end ? EndX() : BeginX();
    CDoubleCell& cellY = end ? EndY() : BeginY();
    ClearCellFormula(&cellX, TRUE);
    ClearCellFormula(&cellY, TRUE);
    (end ? EndXRef() : BeginXRef()).SetTarget(nullptr);
    (end ? EndYRef() : BeginYRef()).SetTarget(nullptr);
    CFigure*& target = end ? m_pEndConnect : m_pBeginConnect;
    if (target) {
        // The context needs the old target to find the glue, so it is told before the pointer is
        // cleared.
        if (m_pContext)
            m_pContext->RemoveGlue(this, target, end ? EndFlag::End : EndFlag::Begin);
        target = nullptr;
    }
    cellX.SetDouble(x);
    cellY.SetDouble(y);
    MakeRelativeToParent();
    // The cells are reported only when both have their new values and the figure has been adjusted
    // to them. The answer of the context is not asked for here, so OnCellChanged runs in either
    // case, unlike in ReportAccepted.
    for (CCell* cell : {static_cast<CCell*>(&cellX), static_cast<CCell*>(&cellY)}) {
        if (m_pContext)
            m_pContext->CellChanged(cell, this);
        OnCellChanged(cell);
    }
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
}

// FALSE needs a 1-D figure with both ends glued and a listed figure that contains at least one of
// the two targets. A connector from A to B is not free if only A is in the list, but one with a
// loose end is free even when its other target is listed.
BOOL CFigure::IsFreeOfTargets(const CFigureList& figures)
{
    if (m_Is2D || !m_pBeginConnect || !m_pEndConnect)
        return TRUE;
    for (CFigure* figure : figures) {
        if (figure && (figure->Contains(m_pBeginConnect) || figure->Contains(m_pEndConnect)))
            return FALSE;
    }
    return TRUE;
}

// Works in two passes. Point-glued ends are moved onto their connection points first, then
// MakeRelativeToParent runs on the new positions. Only after that are the cells of dynamically
// glued ends reported, since that call can change them.
void CFigure::UpdateGluedEnds()
{
    if (m_Is2D)
        return;
    EndCells ends[] = {
        {BeginX(), BeginY(), BeginXRef(), BeginYRef(), m_pBeginConnect, m_BeginConnectKind},
        {EndX(), EndY(), EndXRef(), EndYRef(), m_pEndConnect, m_EndConnectKind}};
    for (EndCells& end : ends) {
        // Point glue needs both references, as GluedPointInParent reads through them without a
        // test.
        if (!end.target || end.mode != GlueMode::Point || !end.xRef.GetTarget() ||
            !end.yRef.GetTarget())
            continue;
        const CDPoint p = GluedPointInParent(*this, *end.target, end.xRef, end.yRef);
        end.x.SetDouble(p.x);
        end.y.SetDouble(p.y);
        ReportAccepted(*this, end.x);
        ReportAccepted(*this, end.y);
    }
    MakeRelativeToParent();
    for (EndCells& end : ends) {
        if (end.target && end.mode == GlueMode::Dynamic) {
            ReportAccepted(*this, end.x);
            ReportAccepted(*this, end.y);
        }
    }
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
    AddChangeFlags(ChangeBit::GluedMoved);
}

// Does the same work as UpdateGluedEnds but skips what did not change. A point-glued end follows
// only if both cells of its connection point are marked as visited, and a cell is reported only if
// its value differs.
void CFigure::GlueEndsToTargets()
{
    if (m_Is2D)
        return;
    // Called while the figure is still at its old place, before the ends move.
    Invalidate();
    EndCells ends[] = {
        {BeginX(), BeginY(), BeginXRef(), BeginYRef(), m_pBeginConnect, m_BeginConnectKind},
        {EndX(), EndY(), EndXRef(), EndYRef(), m_pEndConnect, m_EndConnectKind}};
    auto follow = [&](CDoubleCell& cell, double value) {
        if (cell.GetValue() == value)
            return;
        // The cell is taken off the schedule before it gets its value. If the context then returns
        // false from CellChanged, the figure is entered as changed instead.
        if (m_pContext)
            m_pContext->UnscheduleCell(&cell);
        cell.SetDouble(value);
        OnCellChanged(&cell);
        if (m_pContext && !m_pContext->CellChanged(&cell, this))
            m_pContext->AddChangedFigure(this);
    };
    for (EndCells& end : ends) {
        CCell* xCell = end.xRef.GetTarget();
        CCell* yCell = end.yRef.GetTarget();
        if (!end.target || end.mode != GlueMode::Point || !xCell || !yCell || !xCell->IsVisited() ||
            !yCell->IsVisited())
            continue;
        const CDPoint p = GluedPointInParent(*this, *end.target, end.xRef, end.yRef);
        follow(end.x, p.x);
        follow(end.y, p.y);
    }
    if ((m_pBeginConnect && m_BeginConnectKind == GlueMode::Dynamic) ||
        (m_pEndConnect && m_EndConnectKind == GlueMode::Dynamic)) {
        // The values are kept because MakeRelativeToParent can move dynamic ends without telling
        // which, and the comparison afterwards finds the cells to report.
        const double before[] = {BeginX().GetValue(), BeginY().GetValue(), EndX().GetValue(),
                                 EndY().GetValue()};
        MakeRelativeToParent();
        CDoubleCell* cells[] = {&BeginX(), &BeginY(), &EndX(), &EndY()};
        for (int i = 0; i < 4; ++i) {
            // The cells are in the order begin x, begin y, end x, end y, so i / 2 gives end 0 for
            // the first two and end 1 for the others.
            const EndCells& end = ends[i / 2];
            if (!end.target || end.mode != GlueMode::Dynamic || cells[i]->GetValue() == before[i])
                continue;
            ReportAccepted(*this, *cells[i]);
        }
    }
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
    AddChangeFlags(ChangeBit::PositionOnParent);
}

void CFigure::QueueGluedConnectors()
{
    if (m_pContext)
        m_pContext->MarkGluedForRecalc(this);
}

// A 1-D figure is moved by shifting both ends by the same amount, which keeps its length and
// angle. With ends at 1 and 5 and the origin at 3, a new origin of 5 puts the ends at 3 and 7. The
// shift is taken before OriginX changes, as it depends on the old value.
void CFigure::SetOriginX(double x)
{
    if (!m_Is2D) {
        const double delta = x - OriginX.GetValue();
        for (CDoubleCell* cell : {&BeginX(), &EndX()}) {
            cell->SetDouble(cell->GetValue() + delta);
            OnCellChanged(cell);
            if (m_pContext)
                m_pContext->CellChanged(cell, this);
        }
    }
    OriginX.SetDouble(x);
    OnCellChanged(&OriginX);
    if (m_pContext)
        m_pContext->CellChanged(&OriginX, this);
}

// The vertical counterpart: only the y cells of the ends shift, and their x cells stay.
void CFigure::SetOriginY(double y)
{
    if (!m_Is2D) {
        const double delta = y - OriginY.GetValue();
        for (CDoubleCell* cell : {&BeginY(), &EndY()}) {
            cell->SetDouble(cell->GetValue() + delta);
            OnCellChanged(cell);
            if (m_pContext)
                m_pContext->CellChanged(cell, this);
        }
    }
    OriginY.SetDouble(y);
    OnCellChanged(&OriginY);
    if (m_pContext)
        m_pContext->CellChanged(&OriginY, this);
}

// Only 1-D figures have this section, so callers must expect null for a 2-D one. The x cells of
// both ends share the first row and the y cells the second.
std::unique_ptr<CShapeSheetSection> CFigure::BuildEndpointsSection()
{
    if (m_Is2D)
        return nullptr;
    auto section = std::make_unique<CShapeSheetSection>(4, 2);
    section->AddColumnTitle("Endpoints");
    section->SetKind(SectionKind::Endpoints);
    CShapeSheetRow& first = section->AddRow(std::make_unique<CShapeSheetRow>());
    first.AddLabel("BeginX");
    first.AddCellRow(&BeginX());
    first.AddLabel("EndX");
    first.AddCellRow(&EndX());
    CShapeSheetRow& second = section->AddRow(std::make_unique<CShapeSheetRow>());
    second.AddLabel("BeginY");
    second.AddCellRow(&BeginY());
    second.AddLabel("EndY");
    second.AddCellRow(&EndY());
    return section;
}
