// Running edit records: the executor behind Undo and Redo, which commands also use to apply a
// value whose old state they have just recorded.

#include "app/hyperlink.h"
#include "document/drawing_view_link.h"
#include "document/drawing_setup_record.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/connector_records.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "text/text_records.h"
#include "view/draw_context.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The range each line and fill kind accepts; a record outside it is refused.
bool IsPattern(int value)
{
    return (value >= 0 && value <= 38) || (value >= 50 && value <= 54);
}

bool IsInRange(int kind, int value)
{
    switch (kind) {
    case FigurePropertyId::LineStyle: return value >= 0 && value <= 16;
    case FigurePropertyId::LineWidth: return value >= 0 && value <= 500;
    case FigurePropertyId::BeginArrow:
    case FigurePropertyId::EndArrow: return value >= 0 && value <= 60;
    case FigurePropertyId::ArrowSize: return value >= 0 && value <= 4;
    case FigurePropertyId::ShadowPattern:
    case FigurePropertyId::FillPattern: return IsPattern(value);
    default: return value >= 0 && value <= 255; // the colour indexes
    }
}

BOOL RunLineOrFill(CFigure& figure, int kind, int value)
{
    if (!IsInRange(kind, value))
        return FALSE;
    const BYTE byte = static_cast<BYTE>(value);
    switch (kind) {
    case FigurePropertyId::LineStyle: figure.ChangeLineStyle(byte); break;
    case FigurePropertyId::LineWidth: figure.ChangeLineWidth(value); break;
    case FigurePropertyId::LineColor: figure.ChangeLineColor(byte); break;
    case FigurePropertyId::BeginArrow: figure.ChangeBeginArrow(byte); break;
    case FigurePropertyId::EndArrow: figure.ChangeEndArrow(byte); break;
    case FigurePropertyId::ArrowSize: figure.ChangeArrowSize(byte); break;
    case FigurePropertyId::ShadowPattern: figure.ChangeShadowPattern(byte); break;
    case FigurePropertyId::ShadowForegnd: figure.ChangeShadowForegnd(byte); break;
    case FigurePropertyId::ShadowBackgnd: figure.ChangeShadowBackgnd(byte); break;
    case FigurePropertyId::FillBackgnd: figure.ChangeFillBackgnd(byte); break;
    case FigurePropertyId::FillPattern: figure.ChangeFillPattern(byte); break;
    case FigurePropertyId::FillForegnd: figure.ChangeFillForegnd(byte); break;
    default: return FALSE;
    }
    return TRUE;
}

bool IsFlagProperty(int kind)
{
    return (kind >= FigurePropertyId::LockBegin && kind <= FigurePropertyId::ResizeBehaviour) ||
           kind == FigurePropertyId::NonPrinting || kind == FigurePropertyId::LockCalcWH;
}

// The protection and behaviour kinds; FALSE for any other kind.
BOOL RunFlagProperty(CFigure& figure, int kind, int value)
{
    const BOOL on = value != 0;
    switch (kind) {
    case FigurePropertyId::LockBegin: figure.SetLockBegin(on); break;
    case FigurePropertyId::LockDelete: figure.SetLockDelete(on); break;
    case FigurePropertyId::LockEnd: figure.SetLockEnd(on); break;
    case FigurePropertyId::LockHeight: figure.SetLockHeight(on); break;
    case FigurePropertyId::LockAspect: figure.SetLockAspect(on); break;
    case FigurePropertyId::LockRotate: figure.SetLockRotate(on); break;
    case FigurePropertyId::LockWidth: figure.SetLockWidth(on); break;
    case FigurePropertyId::LockMoveX: figure.SetLockMoveX(on); break;
    case FigurePropertyId::LockMoveY: figure.SetLockMoveY(on); break;
    case FigurePropertyId::LockVertex: figure.SetLockVertex(on); break;
    case FigurePropertyId::LockCalcWH: figure.SetLockCalcWH(on); break;
    case FigurePropertyId::AlignBox: figure.SetAlignBox(on); break;
    case FigurePropertyId::CtrlHandles: figure.SetCtrlHandles(on); break;
    case FigurePropertyId::ObjHandles: figure.SetObjHandles(on); break;
    case FigurePropertyId::ResizeBehaviour: figure.ChangeResizeBehaviour(value); break;
    case FigurePropertyId::NonPrinting: figure.SetNonPrinting(on); break;
    default: return FALSE;
    }
    return TRUE;
}

// Puts a carried row back. The row leaves the record only when the figure takes it.
template <class Row, class Insert>
BOOL InsertCarriedRow(CEditRecord& record, Insert insert)
{
    auto* payload = record.GetPayloadAs<RowPayload<Row>>();
    if (!payload || !payload->row)
        return FALSE;
    return insert(payload->row, payload->index);
}

// Takes a row out. The record keeps it, for its inverse to take over, unless it may go.
template <class Row>
BOOL KeepRemovedRow(CEditRecord& record, std::unique_ptr<Row> row, bool keep)
{
    if (!row)
        return FALSE;
    if (keep)
        record.SetPayload(std::make_unique<RowPayload<Row>>(std::move(row), record.GetValue()));
    return TRUE;
}

BOOL RunRowRecord(CFigure& figure, CEditRecord& record, BOOL reselect)
{
    const int index = record.GetValue();
    switch (record.GetKind()) {
    case EditKind::InsertConnectionRow:
        return InsertCarriedRow<CConnectRow>(record, [&](auto& row, int at) {
            return figure.InsertConnectionPoint(std::move(row), at);
        });
    case EditKind::RemoveConnectionRow:
        return KeepRemovedRow(record, figure.RemoveConnectionRow(index), reselect != FALSE);
    case EditKind::InsertControlRow:
        return InsertCarriedRow<CControlRow>(
            record, [&](auto& row, int at) { return figure.InsertControlRow(std::move(row), at); });
    case EditKind::RemoveControlRow:
        return KeepRemovedRow(record, figure.RemoveControlRow(index), true);
    case EditKind::InsertVariableRow:
        return InsertCarriedRow<CVariableRow>(record, [&](auto& row, int at) {
            return figure.InsertVariableRow(std::move(row), at);
        });
    case EditKind::RemoveVariableRow:
        return KeepRemovedRow(record, figure.RemoveVariableRow(index), true);
    case EditKind::InsertActionRow:
        return InsertCarriedRow<CActionRow>(
            record, [&](auto& row, int at) { return figure.InsertActionRow(std::move(row), at); });
    case EditKind::RemoveActionRow:
        return KeepRemovedRow(record, figure.RemoveActionRow(index), true);
    default: return FALSE;
    }
}

bool IsPlacementKind(int kind)
{
    switch (kind) {
    case EditKind::RotateObject:
    case EditKind::RestoreBox:
    case EditKind::SetPin:
    case EditKind::FlipHorizontal:
    case EditKind::FlipVertical:
    case EditKind::MoveObject: return true;
    default: return false;
    }
}

BOOL RunPlacementRecord(CFigure& figure, CEditRecord& record)
{
    switch (record.GetKind()) {
    case EditKind::RotateObject: {
        const auto* payload = record.GetPayloadAs<PointListPayload>();
        if (!payload)
            return FALSE;
        figure.RotateAbout(payload->angle, payload->point, &payload->GetFigures());
        return TRUE;
    }
    case EditKind::RestoreBox: {
        if (const auto* box = record.GetPayloadAs<BoxPayload>()) {
            figure.RestoreBox(box->origin.x, box->origin.y, box->size.x, box->size.y,
                              box->reference);
            figure.AddChangeFlags(ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
        }
        return TRUE;
    }
    case EditKind::SetPin: {
        const auto* payload = record.GetPayloadAs<PointPayload>();
        if (!payload)
            return FALSE;
        figure.SetPinPosition(payload->point);
        return TRUE;
    }
    case EditKind::FlipHorizontal:
    case EditKind::FlipVertical: {
        const auto* payload = record.GetPayloadAs<FlipPayload>();
        if (!payload)
            return FALSE;
        if (record.GetKind() == EditKind::FlipHorizontal)
            figure.FlipHorizontal(payload->axis);
        else
            figure.FlipVertical(payload->axis);
        return TRUE;
    }
    case EditKind::MoveObject: {
        const auto* payload = record.GetPayloadAs<PointListPayload>();
        if (!payload)
            return FALSE;
        figure.MoveByUndoable(payload->point,
                              payload->shared ? payload->shared
                                              : std::make_shared<const CFigureList>(payload->figures));
        return TRUE;
    }
    default: return FALSE;
    }
}

// Glues an end again (111 the begin, 112 the end) or lets it go of its target (113 the begin,
// 114 the end): the record's target, or without one, as the view records a new connector's
// glue, the end's present target.
BOOL RunGlueRecord(CFigure& figure, CEditRecord& record)
{
    const auto* glue = record.GetPayloadAs<GlueRecordPayload>();
    const int kind = record.GetKind();
    if (kind == EditKind::RestoreBeginGlue || kind == EditKind::RestoreEndGlue) {
        if (!glue)
            return FALSE;
        figure.RestoreGlue(*glue, kind == EditKind::RestoreEndGlue);
        return TRUE;
    }
    const bool begin = kind == EditKind::UnglueBegin;
    const int end = begin ? EndFlag::Begin : EndFlag::End;
    CFigure* target = glue    ? glue->target
                      : begin ? figure.GetBeginConnect()
                              : figure.GetEndConnect();
    if (CDrawContext* context = figure.GetContext())
        context->RemoveGlue(&figure, target, end);
    else
        figure.Disconnect(target, end);
    figure.AddChangeFlags(ChangeBit::EndpointsMoved);
    return TRUE;
}

// Puts a connection point (19) or a control (110) at a page point; FALSE, changing nothing,
// for a row that the figure does not have.
BOOL RunRowPointRecord(CFigure& figure, const CEditRecord& record)
{
    const auto* payload = record.GetPayloadAs<PointIndexPayload>();
    if (!payload)
        return FALSE;
    const int index = payload->index;
    if (record.GetKind() == EditKind::MoveConnectionPoint) {
        if (!figure.GetConnectionPoint(index))
            return FALSE;
        figure.MoveConnectionPoint(payload->point, index);
        return TRUE;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= figure.GetControls().size())
        return FALSE;
    figure.MoveControl(payload->point, index);
    return TRUE;
}

// Kinds 116 to 119: the figure goes to the index in its parent's list. FALSE, changing
// nothing, for a figure outside a group or an index outside the list.
BOOL RunZOrderRecord(CFigure& figure, int index)
{
    const auto* parent = dynamic_cast<const CGroupFigure*>(figure.GetParent());
    if (!parent || parent->IndexOf(&figure) < 0 || index < 0 ||
        static_cast<std::size_t>(index) >= parent->GetChildCount())
        return FALSE;
    figure.SetZOrderIndex(index);
    figure.Invalidate(); // the same area, drawn in the new order
    return TRUE;
}

// Kind 121: the layer as a plain value, or with a payload the layers of a group's members
// as well.
BOOL RunLayerRecord(CFigure& figure, const CEditRecord& record)
{
    figure.Invalidate();
    if (const auto* layers = record.GetPayloadAs<LayerPayload>())
        RestoreLayers(figure, *layers);
    else
        figure.SetLayer(record.GetValue());
    figure.Invalidate();
    return TRUE;
}

// The kinds of rows moved, ordering and layers; none for any other kind.
std::optional<BOOL> RunArrangementRecord(CFigure& figure, CEditRecord& record)
{
    switch (record.GetKind()) {
    case EditKind::MoveConnectionPoint:
    case EditKind::MoveControl: return RunRowPointRecord(figure, record);
    case EditKind::SendToFront:
    case EditKind::SendToBack:
    case EditKind::SendToStepFront:
    case EditKind::SendToStepBack: return RunZOrderRecord(figure, record.GetValue());
    case EditKind::SetLayer: return RunLayerRecord(figure, record);
    default: return std::nullopt;
    }
}

// The kinds that act on one figure and its rows, placement, properties and glue; none for a
// kind without a runner.
std::optional<BOOL> RunFigureKind(CFigure& figure, CEditRecord& record, BOOL reselect)
{
    const int kind = record.GetKind();
    switch (kind) {
    case 7:
    case 8:
    case 40: return figure.RunOwnRecord(record) != 0;
    case EditKind::OneDimensional: return figure.Set1D(record.GetValue() != 0);
    case EditKind::DblClickAction: return figure.UndoDblClickChange(record);
    case EditKind::CellEdit: return figure.UndoCellChange(record);
    case EditKind::ToggleGlueKind: figure.ToggleGlueKind(record.GetValue()); return TRUE;
    case 124: figure.ReverseEnds(); return TRUE;
    case EditKind::RunAction: return TRUE; // the views select the figure again
    case EditKind::RestoreBeginGlue:
    case EditKind::RestoreEndGlue:
    case EditKind::UnglueBegin:
    case EditKind::UnglueEnd: return RunGlueRecord(figure, record);
    case EditKind::SetEndpoint: {
        const auto* payload = record.GetPayloadAs<EndpointPayload>();
        if (!payload)
            return FALSE;
        figure.SetEndpointFromRecord(payload->point.x, payload->point.y, payload->end);
        return TRUE;
    }
    default: break;
    }
    if (kind >= EditKind::InsertConnectionRow && kind <= EditKind::RemoveActionRow)
        return RunRowRecord(figure, record, reselect);
    if (kind >= FigurePropertyId::LineStyle && kind <= FigurePropertyId::FillForegnd)
        return RunLineOrFill(figure, kind, record.GetValue());
    if (IsFlagProperty(kind))
        return RunFlagProperty(figure, kind, record.GetValue());
    if (IsPlacementKind(kind))
        return RunPlacementRecord(figure, record);
    return RunArrangementRecord(figure, record);
}

// Kinds 106 to 109 (the controls), 122 and 123 (the hyperlink) and 126 (the information
// texts); none for any other kind.
std::optional<BOOL> RunOwnFigureRecord(CFigure& figure, CEditRecord& record)
{
    const int kind = record.GetKind();
    switch (kind) {
    case EditKind::ControlXBehaviour:
    case EditKind::ControlYBehaviour:
    case EditKind::ControlShown:
    case EditKind::ControlComment: {
        const auto* payload = record.GetPayloadAs<ControlValuePayload>();
        const auto controls = figure.GetControls();
        if (!payload || payload->index < 0 ||
            static_cast<std::size_t>(payload->index) >= controls.size())
            return FALSE;
        CControlRow& control = *controls[static_cast<std::size_t>(payload->index)];
        if (kind == EditKind::ControlComment) {
            control.m_Comment = payload->text;
            return TRUE;
        }
        if (payload->value < 0 || payload->value > 255)
            return FALSE;
        const BYTE value = static_cast<BYTE>(payload->value);
        if (kind == EditKind::ControlShown)
            control.m_ShowHandle = value;
        else
            figure.SetControlBehaviour(payload->index, value, kind == EditKind::ControlXBehaviour);
        figure.Invalidate();
        return TRUE;
    }
    case EditKind::RemoveHyperlink:
    case EditKind::EditHyperlink: {
        auto* payload = record.GetPayloadAs<HyperlinkPayload>();
        if (!payload)
            return FALSE;
        // The figure's hyperlink is kept in the record for its inverse to take over.
        std::unique_ptr<CHyperlink> previous = figure.TakeHyperlink();
        figure.SetHyperlink(std::move(payload->link));
        payload->link = std::move(previous);
        return TRUE;
    }
    case EditKind::SetInformation: {
        const auto* payload = record.GetPayloadAs<InformationPayload>();
        if (!payload)
            return FALSE;
        figure.SetName(payload->name);
        figure.SetInfoText(payload->info);
        return TRUE;
    }
    default: return std::nullopt;
    }
}

// Kinds 87 and 88 change no model: the in-place editor of the recorded view is frozen before
// the text changes and brought up to date after them. A view closed since is skipped.
BOOL RunEditorRecord(CSchematDoc& document, CFigure& figure, const CEditRecord& record)
{
    const auto* payload = record.GetPayloadAs<TextSelectionPayload>();
    if (!payload || !document.IsViewOfDocument(payload->view))
        return TRUE;
    auto* view = static_cast<CDrawingViewLink*>(payload->view);
    if (record.GetKind() == EditKind::SuspendTextEditor)
        view->SuspendTextEditor();
    else
        view->RestoreTextSelection(&figure, payload->start, payload->end,
                                   payload->applyFormats != 0, payload->pageIndex);
    return TRUE;
}

// The kinds after whose run the figure is selected again in the views.
bool ReselectsAfter(int kind)
{
    switch (kind) {
    case EditKind::RotateObject:
    case EditKind::RestoreBox:
    case EditKind::SetEndpoint:
    case EditKind::MoveConnectionPoint:
    case EditKind::InsertConnectionRow:
    case EditKind::RemoveConnectionRow:
    case EditKind::InsertControlRow:
    case EditKind::RunAction:
    case EditKind::SetPin:
    case EditKind::FlipHorizontal:
    case EditKind::FlipVertical:
    case 40:
    case EditKind::MoveObject:
    case FigurePropertyId::AlignBox:
    case FigurePropertyId::CtrlHandles:
    case FigurePropertyId::ObjHandles:
    case FigurePropertyId::ResizeBehaviour:
    case FigurePropertyId::NonPrinting:
    case FigurePropertyId::OneDimensional:
    case EditKind::ReverseLink: return true;
    default: return false;
    }
}

// The lock kinds after which the views check their selections against the new locks.
bool IsLockRecheckedKind(int kind)
{
    switch (kind) {
    case FigurePropertyId::LockBegin:
    case FigurePropertyId::LockEnd:
    case FigurePropertyId::LockHeight:
    case FigurePropertyId::LockAspect:
    case FigurePropertyId::LockRotate:
    case FigurePropertyId::LockWidth:
    case FigurePropertyId::LockVertex: return true;
    default: return false;
    }
}

} // namespace

void CSchematDoc::FollowTextRecord(CEditRecord& record, BOOL reselect)
{
    CFigure* figure = record.GetObject();
    if (!figure)
        return;
    const int kind = record.GetKind();
    // The turn, box and move of the text block reselect only when the figure has one.
    const bool hasBlock = figure->GetTextBlock(0) != nullptr;
    if (reselect &&
        (hasBlock || (kind != TextEditKind::RotateText && kind != TextEditKind::SetTextBox &&
                      kind != TextEditKind::MoveText))) {
        if (kind != TextEditKind::InsertCharRun && kind != TextEditKind::InsertParaRun &&
            kind != TextEditKind::RemoveCharRun && kind != TextEditKind::RemoveParaRun &&
            kind != TextEditKind::SetCharRunEnd)
            SelectFigureInViews(figure);
    }
    // An open in-place editor of the view that made the record repeats the change; a view
    // closed since is skipped.
    if (kind == TextEditKind::CharFormat) {
        if (const auto* change = record.GetPayloadAs<CharFormatChange>();
            change && IsViewOfDocument(change->view))
            static_cast<CDrawingViewLink*>(change->view)->MirrorCharFormat(*change);
    } else if (TextEditKind::IsParagraphKind(kind)) {
        if (const auto* change = record.GetPayloadAs<ParaFormatChange>();
            change && IsViewOfDocument(change->view))
            static_cast<CDrawingViewLink*>(change->view)->MirrorParagraphFormat(kind, *change);
    } else if (TextEditKind::IsBlockKind(kind)) {
        if (const auto* change = record.GetPayloadAs<BlockFormatChange>();
            change && IsViewOfDocument(change->view))
            static_cast<CDrawingViewLink*>(change->view)
                ->MirrorTextBlockFormat(kind, change->value);
    } else if (kind == TextEditKind::ReplaceText) {
        if (const auto* change = record.GetPayloadAs<TextRangeChange>();
            change && hasBlock && IsViewOfDocument(change->view))
            static_cast<CDrawingViewLink*>(change->view)->ReplayTextReplace(*change);
    }
}

BOOL CSchematDoc::RunEditRecord(CEditRecord& record, BOOL reselect)
{
    const int kind = record.GetKind();
    switch (kind) {
    case 4:
    case 9:
    case 10:
    case 125:
    case 127:
    case 128:
    case 129:
    case 130: return TRUE; // they change nothing; some only name their step
    case EditKind::RestoreSetup: {
        const double factor = m_drawing.GetScaleFactor();
        if (!RunDrawingSetupRecord(m_drawing, record))
            return FALSE;
        RelayoutViews(m_drawing.GetScaleFactor() != factor ? TRUE : FALSE);
        return TRUE;
    }
    case EditKind::Regroup:
    case EditKind::Ungroup:
    case EditKind::RemovePage:
    case EditKind::RestorePage:
    case EditKind::RestoreFigure:
    case EditKind::RemoveFigure: return RunStructureRecord(record, reselect);
    default: break;
    }
    if (!IsEditKind(kind))
        return FALSE;
    CFigure* figure = record.GetObject();
    if (!figure)
        return FALSE;
    // ---- The text block's kinds run through the figure's text block.
    if (TextEditKind::IsTextKind(kind)) {
        const BOOL done = RunTextEditRecord(*figure, record);
        FollowTextRecord(record, reselect);
        return done;
    }
    // ---- End of the text block's kinds.
    if (kind == EditKind::SuspendTextEditor || kind == EditKind::RestoreTextSelection)
        return RunEditorRecord(*this, *figure, record);
    std::optional<BOOL> done;
    // ---- Geometry kinds run through the geometry figure; other figures have no runner.
    if (GeometryEditKind::IsGeometryKind(kind) && dynamic_cast<CGeometryFigure*>(figure))
        done = RunGeometryEditRecord(*figure, record);
    // ---- End of the geometry kinds.
    // ---- Connector kinds: the routed flag and the route style.
    if (!done && ConnectorEditKind::IsConnectorKind(kind))
        done = RunConnectorRecord(*figure, record);
    // ---- End of the connector kinds.
    if (!done)
        done = RunOwnFigureRecord(*figure, record);
    if (!done)
        done = RunFigureKind(*figure, record, reselect);
    if (!done) {
        ReportKindFault(kind, "it has no runner");
        return FALSE;
    }
    if (reselect && ReselectsAfter(kind))
        SelectFigureInViews(figure);
    // A figure put on a hidden or locked layer leaves the views' selections.
    if (kind == EditKind::SetLayer && figure->IsLayerBlocked(3))
        DeselectFigureInAllViews(figure);
    if (IsLockRecheckedKind(kind))
        RevalidateSelections();
    return *done;
}
