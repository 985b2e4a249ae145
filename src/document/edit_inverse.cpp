// The inverse of an edit record: built from the model as it is just before the record runs,
// it takes the model back to that state.

#include "core/cell.h"
#include "document/drawing_setup_record.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/connector_records.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "text/text_records.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// The current value of a property of the figure, as a record of its kind holds it.
std::optional<int> GetPropertyValue(const CFigure& figure, int kind)
{
    // Both formats are read before the switch, so the line and fill cases below are plain field
    // reads. Nothing in the figure changes here.
    const LineFormat& line = figure.GetLineFormat();
    const FillFormat& fill = figure.GetFillFormat();
    // The result is what the figure holds now, not what the record is about to set: with a line
    // width of 3 and a record that sets 5, the LineWidth case gives 3, and running the inverse
    // puts 3 back. Flags are normalised to 1 or 0, so they fit the same int slot as the styles and
    // colours.
    switch (kind) {
    case FigurePropertyId::LockBegin: return figure.GetLockBegin() ? 1 : 0;
    case FigurePropertyId::LockDelete: return figure.GetLockDelete() ? 1 : 0;
    case FigurePropertyId::LockEnd: return figure.GetLockEnd() ? 1 : 0;
    case FigurePropertyId::LockHeight: return figure.GetLockHeight() ? 1 : 0;
    case FigurePropertyId::LockAspect: return figure.GetLockAspect() ? 1 : 0;
    case FigurePropertyId::LockRotate: return figure.GetLockRotate() ? 1 : 0;
    case FigurePropertyId::LockWidth: return figure.GetLockWidth() ? 1 : 0;
    case FigurePropertyId::LockMoveX: return figure.GetLockMoveX() ? 1 : 0;
    case FigurePropertyId::LockMoveY: return figure.GetLockMoveY() ? 1 : 0;
    case FigurePropertyId::LockVertex: return figure.GetLockVertex() ? 1 : 0;
    case FigurePropertyId::LockCalcWH: return figure.GetLockCalcWH() ? 1 : 0;
    case FigurePropertyId::AlignBox: return figure.GetAlignBox() ? 1 : 0;
    case FigurePropertyId::CtrlHandles: return figure.GetCtrlHandles() ? 1 : 0;
    case FigurePropertyId::ObjHandles: return figure.GetObjHandles() ? 1 : 0;
    case FigurePropertyId::ResizeBehaviour: return figure.GetResizeBehaviour();
    case FigurePropertyId::OneDimensional: return figure.Is2D() ? 1 : 0;
    case FigurePropertyId::NonPrinting: return figure.GetNonPrinting() ? 1 : 0;
    case FigurePropertyId::LineStyle: return line.LineStyle;
    case FigurePropertyId::LineWidth: return line.LineWidth;
    case FigurePropertyId::LineColor: return line.LineColor;
    case FigurePropertyId::BeginArrow: return line.BeginArrow;
    case FigurePropertyId::EndArrow: return line.EndArrow;
    case FigurePropertyId::ArrowSize: return line.ArrowSize;
    case FigurePropertyId::ShadowPattern: return fill.ShadowPattern;
    case FigurePropertyId::ShadowForegnd: return fill.ShadowForegnd;
    case FigurePropertyId::ShadowBackgnd: return fill.ShadowBackgnd;
    case FigurePropertyId::FillBackgnd: return fill.FillBackgnd;
    case FigurePropertyId::FillPattern: return fill.FillPattern;
    case FigurePropertyId::FillForegnd: return fill.FillForegnd.GetByte();
    // An empty optional means that the kind is not a property handled here, which differs from a
    // property whose value is 0. MakeInverseRecord relies on this to go on to the placement and
    // arrangement kinds.
    default: return std::nullopt;
    }
}

// For kinds whose whole state fits in one int. The figure may be null, as it is for kind 130.
std::unique_ptr<CEditRecord> MakeRecord(int kind, CFigure* figure, int value)
{
    return std::make_unique<CEditRecord>(kind, figure, value);
}

// For kinds that need more than an int; the record takes ownership of the payload. A literal 0 as
// third argument still picks the int overload, because an exact match beats the conversion to a
// smart pointer.
std::unique_ptr<CEditRecord> MakeRecord(int kind, CFigure* figure,
                                        std::unique_ptr<CEditPayload> payload)
{
    return std::make_unique<CEditRecord>(kind, figure, std::move(payload));
}

// The index that a row record names: a carried row's index, or the plain value.
int RowIndexOf(const CEditRecord& record)
{
    // The payload types are tried in turn, and the first that fits gives the index. Both forms
    // occur: the inverse of a removal carries a row payload, while the inverse of an insert
    // carries just the index as its value.
    if (const auto* row = record.GetPayloadAs<ConnectRowPayload>())
        return row->index;
    if (const auto* row = record.GetPayloadAs<ControlRowPayload>())
        return row->index;
    if (const auto* row = record.GetPayloadAs<VariableRowPayload>())
        return row->index;
    if (const auto* row = record.GetPayloadAs<ActionRowPayload>())
        return row->index;
    // Reached when the record carries none of the four row payloads. An insert at index 2 is
    // inverted to a removal with value 2, and inverting that removal in turn reads the 2 back
    // here.
    return record.GetValue();
}

// The inverse of a row record: an insert is undone by removing the row at its index; a
// removal by inserting the row again, which the run of the removal hands over.
std::unique_ptr<CEditRecord> InverseOfRowRecord(const CEditRecord& record, CFigure* figure)
{
    const int kind = record.GetKind();
    const int index = RowIndexOf(record);
    // The steps kind + 1 and kind - 1 depend on the numbering in EditKind: each remove kind must
    // directly follow the insert kind of the same sort of row. Renumbering one of a pair would
    // make the inverse act on another kind of row.
    switch (kind) {
    case EditKind::InsertConnectionRow:
    case EditKind::InsertControlRow:
    case EditKind::InsertVariableRow:
    case EditKind::InsertActionRow: return MakeRecord(kind + 1, figure, index);
    case EditKind::RemoveConnectionRow:
        // The row pointer stays null at this point because the figure still owns the row; the
        // record only notes the index at which it has to return. The payload type must match the
        // sort of row, as it does in the three cases below.
        return MakeRecord(kind - 1, figure, std::make_unique<ConnectRowPayload>(nullptr, index));
    case EditKind::RemoveControlRow:
        return MakeRecord(kind - 1, figure, std::make_unique<ControlRowPayload>(nullptr, index));
    case EditKind::RemoveVariableRow:
        return MakeRecord(kind - 1, figure, std::make_unique<VariableRowPayload>(nullptr, index));
    case EditKind::RemoveActionRow:
        return MakeRecord(kind - 1, figure, std::make_unique<ActionRowPayload>(nullptr, index));
    default: return nullptr;
    }
}

// The placement kinds, or none for any other kind; a record without the payload its kind
// needs has no inverse.
std::optional<std::unique_ptr<CEditRecord>> InverseOfPlacement(const CEditRecord& record,
                                                               CFigure& figure)
{
    const int kind = record.GetKind();
    switch (kind) {
    case EditKind::RotateObject:
    case EditKind::MoveObject: {
        const auto* payload = record.GetPayloadAs<PointListPayload>();
        // Returning nullptr gives an optional that holds a null pointer, not an empty optional.
        // The caller then stops with "no inverse", whereas nullopt from the default case makes it
        // try the next group of kinds. The other helpers with this return type keep the same
        // distinction.
        if (!payload)
            return nullptr;
        auto inverse = std::make_unique<PointListPayload>();
        // The figure list and the shared setting are taken from the record unchanged, so that the
        // inverse acts on the same figures as the record itself.
        inverse->figures = payload->figures;
        inverse->shared = payload->shared;
        // A rotation is undone about the same point with the opposite angle: 30 about (4, 2)
        // becomes -30 about (4, 2). A move has its offset negated instead: (3, -1) becomes (-3,
        // 1).
        if (kind == EditKind::RotateObject) {
            inverse->point = payload->point;
            inverse->angle = -payload->angle;
        } else {
            inverse->point = CDPoint(-payload->point.x, -payload->point.y);
        }
        return MakeRecord(kind, &figure, std::move(inverse));
    }
    // Unlike a move, this is undone from a snapshot: origin, size and reference are read from the
    // figure, not computed from the record. A record without a payload gets an inverse of the same
    // kind, also without one.
    case EditKind::RestoreBox: {
        if (!record.GetPayload())
            return std::make_unique<CEditRecord>(kind, &figure);
        auto box = std::make_unique<BoxPayload>();
        box->origin = CDPoint(figure.OriginX.GetValue(), figure.OriginY.GetValue());
        box->size = CDPoint(figure.Width.GetValue(), figure.Height.GetValue());
        box->reference = figure.GetNegLocPin();
        return MakeRecord(kind, &figure, std::move(box));
    }
    case EditKind::SetPin: {
        // The pin cells hold figure coordinates, while the payload takes a page position, hence
        // the conversion through LocalToPage. It has to happen now, while the figure still has its
        // present placement.
        const CDPoint pin(figure.LocPinX.GetValue(), figure.LocPinY.GetValue());
        return MakeRecord(kind, &figure, std::make_unique<PointPayload>(figure.LocalToPage(pin)));
    }
    case EditKind::FlipHorizontal:
    case EditKind::FlipVertical: {
        const auto* payload = record.GetPayloadAs<FlipPayload>();
        if (!payload)
            return nullptr;
        // A flip is its own inverse: a second flip about the same axis brings the figure back, so
        // the axis is copied and nothing is read from the figure.
        return MakeRecord(kind, &figure, std::make_unique<FlipPayload>(payload->axis));
    }
    default: return std::nullopt;
    }
}

// Takes a snapshot of the cell that the record names, using MakeCellEditPayload. Value, formula,
// text, kind and the scale and glue details therefore come from the cell as it is before the edit.
std::unique_ptr<CEditRecord> InverseOfCellEdit(const CEditRecord& record, CFigure& figure)
{
    const auto* payload = record.GetPayloadAs<CellEditPayload>();
    if (!payload || !payload->cell)
        return nullptr;
    std::unique_ptr<CellEditPayload> current = MakeCellEditPayload(*payload->cell);
    // The state flags are the exception to the snapshot: those just packed from the cell are
    // replaced by the ones the record carries.
    current->state = payload->state;
    return MakeRecord(EditKind::CellEdit, &figure, std::move(current));
}

} // namespace

namespace {

// Gluing an end again is undone by letting it go of the same target; letting it go, with or
// without a named target, by gluing it as it is now.
std::unique_ptr<CEditRecord> InverseOfGlue(const CEditRecord& record, CFigure& figure)
{
    // The glue kinds are paired two apart, begin with begin and end with end: adding 2 to a
    // restore kind gives the matching unglue kind, and subtracting 2 leads back. The numbering in
    // EditKind must keep that distance.
    const int kind = record.GetKind();
    auto inverse = std::make_unique<GlueRecordPayload>();
    switch (kind) {
    case EditKind::RestoreBeginGlue:
    case EditKind::RestoreEndGlue: {
        const auto* glue = record.GetPayloadAs<GlueRecordPayload>();
        if (!glue)
            return nullptr; // running it changes nothing
        inverse->target = glue->target;
        return MakeRecord(kind + 2, &figure, std::move(inverse));
    }
    // MakeInverseRecord calls this function for four kinds, so only UnglueBegin and UnglueEnd
    // arrive here. The record's payload is not consulted; the connection is read from the figure.
    default: {
        const bool end = kind == EditKind::UnglueEnd;
        // Target, both cell references and the connection kind must be read before the record
        // runs, since letting go is what ends the connection they describe. All four are taken
        // from the same end of the figure.
        inverse->target = end ? figure.GetEndConnect() : figure.GetBeginConnect();
        inverse->xRef = (end ? figure.EndXRef() : figure.BeginXRef()).GetTarget();
        inverse->yRef = (end ? figure.EndYRef() : figure.BeginYRef()).GetTarget();
        inverse->mode = end ? figure.GetEndConnectKind() : figure.GetBeginConnectKind();
        return MakeRecord(kind - 2, &figure, std::move(inverse));
    }
    }
}

// The page position of a connection point (19) or a control (110) as it is now, with the
// record's index; none for a row that the figure does not have.
std::unique_ptr<CEditRecord> InverseOfRowPoint(const CEditRecord& record, CFigure& figure)
{
    const auto* payload = record.GetPayloadAs<PointIndexPayload>();
    if (!payload)
        return nullptr;
    const int kind = record.GetKind();
    const int index = payload->index;
    CDPoint local;
    // The two kinds look up their row differently: GetConnectionPoint answers null for a row that
    // is not there, whereas the control list is indexed directly and needs its own range check.
    if (kind == EditKind::MoveConnectionPoint) {
        const CConnectRow* row = figure.GetConnectionPoint(index);
        if (!row)
            return nullptr;
        local = CDPoint(row->X.GetValue(), row->Y.GetValue());
    } else {
        const auto controls = figure.GetControls();
        // The sign is tested before the cast, because a negative index turned into size_t would
        // become a huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= controls.size())
            return nullptr;
        local = CDPoint(controls[static_cast<std::size_t>(index)]->X.GetValue(),
                        controls[static_cast<std::size_t>(index)]->Y.GetValue());
    }
    // Row cells are in figure coordinates and the payload is in page coordinates, so the point is
    // converted just as for SetPin. The index is kept so that the inverse moves the same row.
    return MakeRecord(kind, &figure,
                      std::make_unique<PointIndexPayload>(figure.LocalToPage(local), index));
}

// The kinds of rows moved, ordering and layers; none for any other kind.
std::optional<std::unique_ptr<CEditRecord>> InverseOfArrangement(const CEditRecord& record,
                                                                 CFigure& figure)
{
    const int kind = record.GetKind();
    switch (kind) {
    case EditKind::MoveConnectionPoint:
    case EditKind::MoveControl: return InverseOfRowPoint(record, figure);
    case EditKind::SendToFront:
    case EditKind::SendToBack:
    case EditKind::SendToStepFront:
    case EditKind::SendToStepBack: {
        // The four ordering kinds share one form of inverse: the same kind with the figure's
        // present index as its value. A figure at index 2 that is sent to the front gets an
        // inverse with value 2. A negative index means there is no place to return to, hence no
        // inverse.
        const int index = figure.GetZOrderIndex();
        if (index < 0)
            return nullptr;
        return MakeRecord(kind, &figure, index);
    }
    // For a group the payload also lists the layer of every nested member, because setting a
    // group's layer puts its members on that layer too. RestoreLayers walks the members in the
    // same order as MakeLayerPayload, which is how the entries find their figures again.
    case EditKind::SetLayer: return MakeRecord(kind, &figure, MakeLayerPayload(figure));
    default: return std::nullopt;
    }
}

// Kinds 87 and 88 (the editor bracket, each the other's inverse), 106 to 109 (the controls),
// 122 and 123 (the hyperlink, handed over after the run) and 126 (the information texts);
// none for any other kind.
std::optional<std::unique_ptr<CEditRecord>> InverseOfOwnFigureRecord(const CEditRecord& record,
                                                                     CFigure& figure)
{
    const int kind = record.GetKind();
    switch (kind) {
    case EditKind::SuspendTextEditor:
    case EditKind::RestoreTextSelection: {
        const auto* payload = record.GetPayloadAs<TextSelectionPayload>();
        if (!payload)
            return nullptr;
        // The inverse gets its own copy because the record keeps its payload. The selection range,
        // page index and view pass over unchanged; what turns round is the kind, so a suspend is
        // answered by a restore and the other way about.
        auto copy = std::make_unique<TextSelectionPayload>();
        copy->start = payload->start;
        copy->end = payload->end;
        copy->applyFormats = payload->applyFormats;
        copy->pageIndex = payload->pageIndex;
        copy->view = payload->view;
        const int other = kind == EditKind::SuspendTextEditor ? EditKind::RestoreTextSelection
                                                              : EditKind::SuspendTextEditor;
        return MakeRecord(other, &figure, std::move(copy));
    }
    case EditKind::ControlXBehaviour:
    case EditKind::ControlYBehaviour:
    case EditKind::ControlShown:
    case EditKind::ControlComment: {
        const auto* payload = record.GetPayloadAs<ControlValuePayload>();
        const auto controls = figure.GetControls();
        // The index is checked against the controls the figure has now, and the sign comes first
        // because the cast would hide it.
        if (!payload || payload->index < 0 ||
            static_cast<std::size_t>(payload->index) >= controls.size())
            return nullptr;
        const CControlRow& control = *controls[static_cast<std::size_t>(payload->index)];
        // One of the two is filled, depending on the kind: a comment leaves value at 0, and the
        // other three kinds leave text empty. Both go into the payload, and the kind tells which
        // one counts.
        int value = 0;
        std::string text;
        if (kind == EditKind::ControlXBehaviour)
            value = control.XBehaviour.GetByte();
        else if (kind == EditKind::ControlYBehaviour)
            value = control.YBehaviour.GetByte();
        else if (kind == EditKind::ControlShown)
            value = control.m_ShowHandle;
        else
            text = control.m_Comment;
        return MakeRecord(kind, &figure,
                          std::make_unique<ControlValuePayload>(payload->index, value, text));
    }
    case EditKind::RemoveHyperlink:
    case EditKind::EditHyperlink:
        // The slot is filled with the figure's present hyperlink when the record has run.
        return MakeRecord(kind, &figure, std::make_unique<HyperlinkPayload>());
    case EditKind::SetInformation: {
        // Name and information text are read from the figure together, whatever the record is
        // about to change, so one inverse restores both.
        auto now = std::make_unique<InformationPayload>();
        now->name = figure.GetName();
        now->info = figure.GetInfoText();
        return MakeRecord(kind, &figure, std::move(now));
    }
    default: return std::nullopt;
    }
}

} // namespace

// Works by elimination, and the order matters. Kinds that concern the document, the pages or the
// figure tree come first, since many of their records name no figure. After the figure check come
// the text, connector and geometry families, then the single kinds, rows, properties, placement
// and arrangement. A null result means that there is nothing to take back.
std::unique_ptr<CEditRecord> CSchematDoc::MakeInverseRecord(const CEditRecord& record)
{
    const int kind = record.GetKind();
    switch (kind) {
    case 125:
    case 127:
    case 128:
    case 129: return std::make_unique<CEditRecord>(kind, nullptr);
    case 130: return MakeRecord(kind, nullptr, record.GetValue());
    case EditKind::RestoreSetup:
        // Without a set-up payload RunDrawingSetupRecord changes nothing, so such a record gets no
        // inverse. Otherwise the inverse holds the drawing's present set-up.
        return record.GetPayloadAs<DrawingSetupPayload>() ? MakeDrawingSetupRecord(m_drawing)
                                                          : nullptr;
    case EditKind::Regroup:
    case EditKind::Ungroup:
    case EditKind::RemovePage:
    case EditKind::RestorePage:
    case EditKind::RestoreFigure:
    // These must leave before the figure check below: the Ungroup, RemovePage and RestorePage
    // records built by MakeStructureInverse have a null figure.
    case EditKind::RemoveFigure: return MakeStructureInverse(record);
    case 4:
    case 8:
    case 9:
    case 10:
    case 40: return nullptr; // they change nothing, so nothing is to be taken back
    default: break;
    }
    // Numbers that are not edit kinds end quietly here, so the fault report at the end is kept for
    // real kinds that no branch handles.
    if (!IsEditKind(kind))
        return nullptr;
    // From here on a figure is required, and the helpers below take it by reference without
    // checking again.
    CFigure* figure = record.GetObject();
    if (!figure)
        return nullptr;
    // ---- The text block's kinds are undone through the figure's text block.
    if (TextEditKind::IsTextKind(kind))
        return MakeTextInverseRecord(record, *figure);
    // ---- End of the text block's kinds.
    // ---- Connector kinds: the routed flag and the route style.
    if (ConnectorEditKind::IsConnectorKind(kind))
        return MakeConnectorInverse(record, *figure);
    // ---- End of the connector kinds.
    // ---- Geometry kinds are undone through the geometry figure; other figures have none.
    if (GeometryEditKind::IsGeometryKind(kind) && dynamic_cast<CGeometryFigure*>(figure))
        return MakeGeometryInverseRecord(record, *figure);
    // ---- End of the geometry kinds.
    if (std::optional<std::unique_ptr<CEditRecord>> inverse =
            InverseOfOwnFigureRecord(record, *figure))
        return std::move(*inverse);
    switch (kind) {
    case 7: return std::make_unique<CEditRecord>(kind, figure);
    case 124: return std::make_unique<CEditRecord>(kind, figure);
    case EditKind::RunAction: return MakeRecord(kind, figure, 0);
    // The value is passed on from the record itself; the figure's state is not read for this kind.
    case EditKind::ToggleGlueKind: return MakeRecord(kind, figure, record.GetValue());
    case EditKind::CellEdit: return InverseOfCellEdit(record, *figure);
    case EditKind::RestoreBeginGlue:
    case EditKind::RestoreEndGlue:
    case EditKind::UnglueBegin:
    case EditKind::UnglueEnd: return InverseOfGlue(record, *figure);
    case EditKind::SetEndpoint: {
        const auto* payload = record.GetPayloadAs<EndpointPayload>();
        if (!payload)
            return nullptr;
        auto now = std::make_unique<EndpointPayload>();
        now->end = payload->end;
        // The payload's end flag selects which end is read, and it is copied along, so the inverse
        // puts the same end back to its present position.
        now->point = payload->end
                         ? CDPoint(figure->EndX().GetValue(), figure->EndY().GetValue())
                         : CDPoint(figure->BeginX().GetValue(), figure->BeginY().GetValue());
        return MakeRecord(kind, figure, std::move(now));
    }
    // The record's payload is not needed: action and target page are both read from the figure's
    // present settings.
    case EditKind::DblClickAction: {
        auto now = std::make_unique<DblClickPayload>();
        now->action = figure->GetDblClickSettings().action;
        now->targetPage = figure->GetDblClickSettings().page;
        return MakeRecord(kind, figure, std::move(now));
    }
    default: break;
    }
    // A range test, so the row kinds must stay contiguous from InsertConnectionRow to
    // RemoveActionRow. A kind placed between them that InverseOfRowRecord does not list would get
    // no inverse, and no report either.
    if (kind >= EditKind::InsertConnectionRow && kind <= EditKind::RemoveActionRow)
        return InverseOfRowRecord(record, figure);
    // The condition tests whether there is a value, not whether it is nonzero: a lock that is off
    // now gives 0 and still yields an inverse that switches it off again.
    if (const std::optional<int> value = GetPropertyValue(*figure, kind))
        return MakeRecord(kind, figure, *value);
    // The optional is tested, not the pointer inside it. A placement record without its payload
    // therefore ends here with null instead of falling through to the fault report.
    if (std::optional<std::unique_ptr<CEditRecord>> inverse = InverseOfPlacement(record, *figure))
        return std::move(*inverse);
    if (std::optional<std::unique_ptr<CEditRecord>> inverse = InverseOfArrangement(record, *figure))
        return std::move(*inverse);
    // Reached by an edit kind that no branch above recognises. ReportKindFault writes to stderr
    // and aborts when NDEBUG is not defined; otherwise null is returned. A new kind needs a branch
    // before this line.
    ReportKindFault(kind, "it has no inverse");
    return nullptr;
}
