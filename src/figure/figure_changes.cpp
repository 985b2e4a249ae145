// What a figure does when its cells change: the change bits a changed cell sets, the ordered
// updates that carry them out when the change batch ends, and the scaling of a new figure to
// the drawing's scale.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace {

// The change bits of each kind of changed cell.
constexpr DWORD kSizeBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows |
                            ChangeBit::SizeChanged | ChangeBit::Handles | ChangeBit::GluedMoved |
                            ChangeBit::RepaintEarly | ChangeBit::PinMoved | ChangeBit::GuideGlue;
constexpr DWORD kAngleBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Transform |
                             ChangeBit::EndpointsMoved | ChangeBit::GluedMoved |
                             ChangeBit::RepaintEarly | ChangeBit::GuideGlue |
                             ChangeBit::SizeOnParent;
constexpr DWORD kOriginBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Transform |
                              ChangeBit::GluedMoved | ChangeBit::RepaintEarly |
                              ChangeBit::GuideGlue;
constexpr DWORD kLocPinBits =
    ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::RepaintEarly | ChangeBit::PinMoved;
constexpr DWORD kFlipBits = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::GluedMoved |
                            ChangeBit::RepaintEarly | ChangeBit::GuideGlue;
constexpr DWORD kBehaviourBits = ChangeBit::Repaint | ChangeBit::RepaintEarly;

static_assert(kSizeBits == 0x92479 && kAngleBits == 0x182589 && kOriginBits == 0x82489 &&
              kLocPinBits == 0x12009 && (kFlipBits | ChangeBit::FlippedX) == 0xA2409 &&
              (kFlipBits | ChangeBit::FlippedY) == 0xC2409 && kBehaviourBits == 0x2001);

/// Equal values, an undefined value equal to an undefined one.
bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

BOOL CFigure::OnCellChanged(CCell* cell)
{
    if (!cell)
        return FALSE;
    if (cell == &Width) {
        OnWidthChanged();
        AddChangeFlags(kSizeBits);
    } else if (cell == &Height) {
        OnHeightChanged();
        AddChangeFlags(kSizeBits);
    } else if (cell == &Angle) {
        AddChangeFlags(kAngleBits);
    } else if (cell == &OriginX || cell == &OriginY) {
        AddChangeFlags(kOriginBits);
    } else if (cell == &LocPinX || cell == &LocPinY) {
        AddChangeFlags(kLocPinBits);
    } else if (cell == &FlipX) {
        AddChangeFlags(kFlipBits | ChangeBit::FlippedX);
    } else if (cell == &FlipY) {
        AddChangeFlags(kFlipBits | ChangeBit::FlippedY);
    } else if (IsEndCell(cell)) {
        // (Asked without making the end cells: a figure without them changed none.)
        const auto& ends = m_pEnds->cells;
        if (cell == &ends[0] || cell == &ends[1]) {
            // A generated formula follows the parent; only a real move re-glues the end.
            AddChangeFlags(ChangeBit::EndpointsMoved |
                           (cell->IsParentRelative() ? 0 : ChangeBit::BeginMoved));
        } else if (cell == &ends[2] || cell == &ends[3]) {
            AddChangeFlags(ChangeBit::EndpointsMoved |
                           (cell->IsParentRelative() ? 0 : ChangeBit::EndMoved));
        }
        // The references: own cells without updates of their own.
    } else if (cell == &m_Fill.FillForegnd) {
        AddChangeFlags(ChangeBit::Repaint);
    } else {
        for (const auto& point : m_ConnectionPoints) {
            if (cell == &point->X || cell == &point->Y) {
                AddChangeFlags(ChangeBit::GluedMoved);
                return TRUE;
            }
        }
        for (std::size_t i = 0; i < m_Controls.size(); ++i) {
            const CControlRow& control = *m_Controls[i];
            const bool x = cell == &control.XBehaviour;
            if (!x && cell != &control.YBehaviour)
                continue;
            BuildControlFormula(static_cast<int>(i), x ? TRUE : FALSE);
            if (m_pContext)
                m_pContext->RequestHandleCheck();
            AddChangeFlags(kBehaviourBits);
            return TRUE;
        }
        return FALSE;
    }
    return TRUE;
}

// Re-glues one end of a 1-D figure after it moved: lets go of the old target, finds the
// target again by position and registers the glue when the end still holds to it.
void CFigure::ReglueEnd(int end)
{
    const bool begin = end == EndFlag::Begin;
    CFigure*& target = begin ? m_pBeginConnect : m_pEndConnect;
    if (target && m_pContext)
        m_pContext->RemoveGlue(this, target, end);
    RecalcConnectorGlue(begin ? RecalcFlag::Begin : RecalcFlag::End);
    const CRefCell& reference = begin ? BeginXRef() : EndXRef();
    const int mode = begin ? m_BeginConnectKind : m_EndConnectKind;
    if (target &&
        ((reference.GetTarget() && mode == GlueMode::Point) || mode == GlueMode::Dynamic)) {
        if (m_pContext)
            m_pContext->AddGlue(this, target);
    } else {
        target = nullptr;
    }
}

int CFigure::ProcessChangeFlags()
{
    // The bits are taken now, so that bits an update below raises again (gluing to a guide
    // moves the figure) stay pending for the change batch to carry out. SizeChanged stays
    // visible to the formulas these updates evaluate, until the end.
    const DWORD bits = m_ChangeFlags;
    m_ChangeFlags = bits & ChangeBit::SizeChanged;
    const double width = Width.GetValue();
    const double height = Height.GetValue();
    auto has = [bits](DWORD bit) { return (bits & bit) != 0; };
    const bool frozen = has(ChangeBit::GlueFrozen);

    if (has(ChangeBit::BeginMoved) && !frozen)
        ReglueEnd(EndFlag::Begin);
    if (has(ChangeBit::EndMoved) && !frozen)
        ReglueEnd(EndFlag::End);
    if (has(ChangeBit::DynamicEnds))
        MakeRelativeToParent();
    if (has(ChangeBit::ControlsMoved)) {
        for (const auto& control : m_Controls) {
            if (control->X.IsScaled())
                MakeCellProportional(&control->X, &Width);
            if (control->Y.IsScaled())
                MakeCellProportional(&control->Y, &Height);
        }
    }
    if (has(ChangeBit::PointsMoved)) {
        for (const auto& point : m_ConnectionPoints) {
            if (point->X.IsScaled())
                MakeCellProportional(&point->X, &Width);
            if (point->Y.IsScaled())
                MakeCellProportional(&point->Y, &Height);
        }
    }
    if (has(ChangeBit::RepaintEarly))
        Invalidate();
    if (has(ChangeBit::PlacePin))
        PlaceOriginAtPin();
    if (has(ChangeBit::SizeOnParent))
        MakeYRelativeToParent();
    if (has(ChangeBit::PositionOnParent))
        MakeXRelativeToParent();
    if (has(ChangeBit::Handles))
        ResetHandleRecords();
    if (has(ChangeBit::PinMoved)) {
        SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
        SetParentTransform(m_ParentTransform);
    }
    if (has(ChangeBit::Transform))
        SetParentTransform(m_ParentTransform);
    const bool isGroup = GetType() == FigureType::Group;
    if (has(ChangeBit::Rows) && !isGroup)
        UpdateGeometryRows();
    if (has(ChangeBit::Geometry)) {
        if (isGroup)
            static_cast<CGroupFigure*>(this)->UpdateChildrenRecursive();
        RecalcGeometry();
        UpdateBounds();
        if (m_pContext)
            m_pContext->SetPageModified(TRUE);
    } else if (has(ChangeBit::BoundsOnly)) {
        UpdateBounds();
        if (m_pContext)
            m_pContext->SetPageModified(TRUE);
    }
    if (has(ChangeBit::GuideGlue)) {
        ClearHandlesGlued();
        BuildGlueFormulas();
    }
    if (has(ChangeBit::GluedMoved))
        QueueGluedConnectors();
    if (has(ChangeBit::Repaint))
        Invalidate();
    // The size bit goes unless an update changed the size again.
    if (SameValue(Width.GetValue(), width) && SameValue(Height.GetValue(), height))
        m_ChangeFlags &= ~ChangeBit::SizeChanged;
    return 1;
}

void CFigure::ApplyDrawingScale()
{
    const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    AddChangeFlags(ChangeBit::GlueFrozen);
    auto report = [this](CCell& cell) {
        if (m_pContext)
            m_pContext->CellChanged(&cell, this);
        OnCellChanged(&cell);
    };
    for (CDoubleCell* size : {&Width, &Height}) {
        if (!size->IsPlainValue())
            continue;
        size->SetValue(size->GetValue() * scale);
        report(*size);
    }
    if (!m_Is2D) {
        CDoubleCell* axes[2][2] = {{&BeginX(), &EndX()}, {&BeginY(), &EndY()}};
        for (auto& axis : axes) {
            CDoubleCell& begin = *axis[0];
            CDoubleCell& end = *axis[1];
            const double extent = scale * (begin.GetValue() - end.GetValue());
            if (extent == 0.0)
                continue;
            // The scaled segment keeps its middle when both ends are free to move.
            if (begin.IsPlainValue() && end.IsPlainValue()) {
                const double growth = end.GetValue() + extent - begin.GetValue();
                end.SetValue(end.GetValue() - growth / 2);
                begin.SetValue(begin.GetValue() + growth / 2);
                report(begin);
                report(end);
            } else if (end.IsPlainValue()) {
                end.SetValue(begin.GetValue() - extent);
                report(end);
            } else if (begin.IsPlainValue()) {
                begin.SetValue(end.GetValue() + extent);
                report(begin);
            }
        }
    }
    ClearStateFlags(ChangeBit::EndpointsMoved | ChangeBit::BeginMoved | ChangeBit::EndMoved);
}

BOOL CFigure::FormulaCompiles(const CCell& cell, const std::string& text)
{
    std::unique_ptr<CCell> trial = cell.Clone();
    trial->SetFormula(text);
    const BOOL compiles = trial->Compile(this);
    ReleaseCellLinks(trial.get()); // the trial registered what it reads
    return compiles;
}

BOOL CFigure::EditCellFormula(CCell* cell, const std::string& text)
{
    if (!cell || !FormulaCompiles(*cell, text))
        return FALSE;
    if (IsRecordingUndo())
        AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::CellEdit, this, MakeCellEditPayload(*cell)));
    ReleaseCellLinks(cell);
    cell->SetFormula(text);
    cell->Compile(this);
    // The batch takes a reported cell's value as current and recalculates its readers.
    cell->ForceRecalc();
    OnCellChanged(cell);
    if (m_pContext)
        m_pContext->CellChanged(cell, this);
    return TRUE;
}
