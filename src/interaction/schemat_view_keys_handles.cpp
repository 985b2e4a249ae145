// Keyboard moves of marked handles: each selection entry's marked handles move (or, for the
// rotation handles, turn) by the key's step as their kind asks, with the records undo needs.

#include "document/edit_record.h"
#include "core/numeric_functions.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

// KeyboardHandleStep sets one of the track modes before BeginTracking and puts the figure back to
// kTrackNone afterwards.
constexpr int kTrackNone = -1;
constexpr int kTrackRotate = 0;
constexpr int kTrackBoxHandle = 6;
constexpr int kTrackLineEnd = 14;
// The first two masks are cleared from a figure's state flags after a step; the two after them are
// added to its change flags when the move finishes.
constexpr DWORD kGuideGlue = 0x80000;
constexpr DWORD kEndsMoved = 0x400000 | 0x800000;
constexpr DWORD kEndGlueChanged = 0x200000;
constexpr DWORD kControlsGlued = 0x4000;

/// The marked path points of an entry as the geometry figure lists them.
VertexList MarkedVertices(const SelectionEntry& entry)
{
    VertexList vertices;
    vertices.reserve(entry.handles.size());
    // A negative point index is passed on as 0, just as the anchor lookup in KeyboardHandleStep
    // does, so the moved point and the anchor are the same one.
    for (const SelectedHandle& handle : entry.handles)
        vertices.push_back(
            VertexRef{handle.section, handle.row, handle.index < 0 ? 0 : handle.index});
    return vertices;
}

/// The page point of a 1-D figure's begin (index 0) or end.
CDPoint EndPointInPage(CFigure& figure, int index)
{
    // The end cells hold coordinates of the parent, so they go through the parent's LocalToPage
    // and not the figure's own. Without a parent they are taken as page coordinates already.
    const CDPoint local = index == 0
                              ? CDPoint(figure.BeginX().GetValue(), figure.BeginY().GetValue())
                              : CDPoint(figure.EndX().GetValue(), figure.EndY().GetValue());
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(local) : local;
}

// Control rows hold coordinates local to the figure, so here the figure's own transform applies.
// An index outside the list gives a default point, which looks like a real one to the caller;
// ForEachMarkedPoint therefore tests the index first.
CDPoint ControlInPage(CFigure& figure, int index)
{
    const auto controls = figure.GetControls();
    if (index < 0 || static_cast<std::size_t>(index) >= controls.size())
        return CDPoint();
    const CControlRow& row = *controls[static_cast<std::size_t>(index)];
    return figure.LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue()));
}

// Works like ControlInPage: a missing row gives a default point, so the caller has to rule that
// case out beforehand.
CDPoint ConnectionPointInPage(CFigure& figure, int index)
{
    const CConnectRow* row = figure.GetConnectionPoint(index);
    return row ? figure.LocalToPage(CDPoint(row->X.GetValue(), row->Y.GetValue())) : CDPoint();
}

/// Calls act(index, page point) for each marked connection point or control of the entry that
/// the figure has, in the marked order; each point is taken just before its call.
template <typename Act>
void ForEachMarkedPoint(CFigure& figure, const SelectionEntry& entry, Act act)
{
    const bool connection = entry.nHandleKind == SelectedHandleKind::ConnectionPoint;
    for (const SelectedHandle& handle : entry.handles) {
        const int index = handle.index;
        // A marked index whose row the figure does not have is skipped; otherwise act would be
        // called with the default point and would record or move to a false place.
        if (connection
                ? figure.GetConnectionPoint(index) == nullptr
                : index < 0 || static_cast<std::size_t>(index) >= figure.GetControls().size())
            continue;
        act(index,
            connection ? ConnectionPointInPage(figure, index) : ControlInPage(figure, index));
    }
}

// The origin cells are in the parent's coordinates, like the ends of a 1-D figure, hence the
// parent's transform.
CDPoint PinInPage(CFigure& figure)
{
    const CDPoint origin(figure.OriginX.GetValue(), figure.OriginY.GetValue());
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(origin) : origin;
}

/// The turn to the next whole degree strictly below (Left) or above the angle (radians).
double TurnToNextDegree(double angle, bool left)
{
    const double degrees = angle * 180.0 / kPi;
    // The 1e-6 keeps an angle that is whole but for rounding from giving a turn of almost nothing.
    // Left from 30.4 degrees goes to 30, a turn of -0.4; Left from 30.0000000001 goes to 29, not
    // to 30. Right from 30 goes to 31.
    const double next = left ? std::ceil(degrees - 1e-6) - 1.0 : std::floor(degrees + 1e-6) + 1.0;
    return next * kPi / 180.0 - angle;
}

/// FlipX times FlipY of the placement the figure's parent hands it.
int ParentFlipSign(const CFigure& figure)
{
    const FigureTransform& parent = figure.GetParentTransform();
    return parent.flipX * parent.flipY;
}

} // namespace

// Does one key step in two passes over the selection. The first pass runs on the first step alone:
// it picks the anchor, records old states that later steps would destroy, and frees line ends from
// their glue. The second pass moves or turns the handles on each step. The totals kept in
// m_ptMoveOffset and m_dDragAngle are what FinishKeyboardHandleMove later turns into the remaining
// undo records, so it must run after the last step.
void CSchematView::KeyboardHandleStep(int direction, BOOL first)
{
    if (m_pDoc)
        m_pDoc->UpdateSelectionFrames();
    // Adding 4 to a direction keeps the arrow and makes the step fine. Direction 6, for example,
    // gives axis 2, a turn to the Right by a tenth of a degree. Axes 1 and 3 leave the turn at
    // zero, and the rotation handles then stay still.
    const int axis = direction % 4;
    // The turn of the rotation handles: a degree (a tenth with Shift) for Left and Right.
    double turn = 0.0;
    if (axis == 0 || axis == 2)
        turn = (direction >= 4 ? 0.1 : 1.0) * kPi / 180.0 * (axis == 0 ? -1.0 : 1.0);

    // The anchor is the page point of the first marked handle that yields one; an entry that
    // yields none leaves the choice to the next. Rotation handles set no anchor, so a selection of
    // them alone neither passes one to KeyStepOffset nor scrolls.
    std::optional<CDPoint> anchor;
    if (first) {
        bool turnTaken = false;
        for (SelectionEntry* entry : m_Selection) {
            if (!entry || entry->handles.empty() || !entry->pFigure)
                continue;
            CFigure* figure = entry->pFigure;
            figure->SetContext(m_pContext.get());
            const int index = entry->handles.front().index;
            switch (entry->nHandleKind) {
            // No record is made here: FinishKeyboardHandleMove records the whole path move once,
            // from the summed offset.
            case SelectedHandleKind::GeometryPoint:
                if (!anchor) {
                    const SelectedHandle& h = entry->handles.front();
                    CDPoint point;
                    anchor = figure->GetGeometryPoint(point, h.section, h.row,
                                                      h.index < 0 ? 0 : h.index);
                }
                break;
            case SelectedHandleKind::BoxHandle: {
                if (!anchor && index >= 0 && index < 8)
                    anchor = figure->LocalToPage(figure->HandleRecordPoint(index));
                // The box is saved whole before the first change, so this one record covers
                // however many steps follow.
                if (m_pDoc) {
                    auto box = std::make_unique<BoxPayload>();
                    box->origin = CDPoint(figure->OriginX.GetValue(), figure->OriginY.GetValue());
                    box->size = CDPoint(figure->Width.GetValue(), figure->Height.GetValue());
                    box->reference = figure->GetNegLocPin();
                    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::RestoreBox, figure,
                                                                     std::move(box)));
                }
                break;
            }
            case SelectedHandleKind::RotationHandle:
            case SelectedHandleKind::TextBlockRotation: {
                // The first rotation entry decides the turn for all of them, so that they keep
                // their angles to one another. If it stands at 10.4 degrees and Right is pressed,
                // the turn is 0.6, and a second figure at 20 degrees goes to 20.6.
                if (turnTaken || (axis != 0 && axis != 2))
                    break;
                turnTaken = true;
                if (direction >= 4)
                    break; // a tenth of a degree, as later steps
                double angle = figure->Angle.GetValue();
                // A text block's handle turns the text within the figure, so the text's own angle
                // is the one to bring to a whole degree. Without a block the angle counts as 0.
                if (entry->nHandleKind == SelectedHandleKind::TextBlockRotation) {
                    CTextBlock* block = figure->GetTextBlock(0);
                    angle = block ? block->GetTextAngle() : 0.0;
                }
                turn = TurnToNextDegree(angle, axis == 0);
                break;
            }
            case SelectedHandleKind::LineEnd: {
                // A 2-D figure has no ends to move; the step and the finish skip it by the same
                // test, so tracking is neither begun nor ended for it.
                if (figure->Is2D())
                    break;
                // Index 0 is the begin and any other index counts as the end, here and in the
                // later passes.
                const int end = index == 0 ? 0 : 1;
                if (!anchor)
                    anchor = EndPointInPage(*figure, end);
                // The end lets go of its target with a record that glues it back on undo.
                if (CFigure* target =
                        end == 0 ? figure->GetBeginConnect() : figure->GetEndConnect()) {
                    const int which = end == 0 ? EndFlag::Begin : EndFlag::End;
                    m_pContext->RemoveGlue(figure, target, which);
                    figure->Disconnect(target, which);
                }
                // The old position is recorded before the first step writes the end cells. The
                // payload wants parent coordinates, so the page point goes back through the
                // parent.
                if (m_pDoc) {
                    auto payload = std::make_unique<EndpointPayload>();
                    const CDPoint page = EndPointInPage(*figure, end);
                    CFigure* parent = figure->GetParent();
                    payload->point = parent ? parent->PageToLocal(page) : page;
                    payload->end = end != 0 ? TRUE : FALSE;
                    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::SetEndpoint, figure,
                                                                     std::move(payload)));
                }
                // The end becomes the tracked handle: its formulas and its glue go, with undo.
                figure->SetActiveHandle(end);
                figure->SetTrackMode(kTrackLineEnd);
                figure->BeginTracking(nullptr);
                // The mode is dropped without EndTracking. FinishKeyboardHandleMove sets the same
                // end and mode again and ends the tracking there, after the last step.
                figure->SetTrackMode(kTrackNone);
                // Each step routes the connector anew, so the positions of its controls are
                // recorded before the first one.
                if (auto* connector = dynamic_cast<CConnectorFigure*>(figure);
                    connector && figure->IsRouted())
                    connector->RecordControlPositions();
                break;
            }
            // As with path points, the pin's record is left to FinishKeyboardHandleMove, which
            // works out the old place from the summed offset.
            case SelectedHandleKind::Pin:
                if (!anchor)
                    anchor = PinInPage(*figure);
                break;
            case SelectedHandleKind::TextBlockHandle: {
                CTextBlock* block = figure->GetTextBlock(0);
                if (!anchor && block && index >= 0 && index < 8) {
                    // Handle points of a text block are in text coordinates and need TextToPage to
                    // serve as an anchor.
                    const HandlePoint handle = block->GetHandles()[static_cast<std::size_t>(index)];
                    anchor = block->TextToPage(CDPoint(handle.x, handle.y));
                }
                break;
            }
            case SelectedHandleKind::ConnectionPoint:
            case SelectedHandleKind::ControlPoint: {
                // Each point is recorded where it stands, so that undo puts it back.
                const int kind = entry->nHandleKind == SelectedHandleKind::ConnectionPoint
                                     ? EditKind::MoveConnectionPoint
                                     : EditKind::MoveControl;
                // The payload holds the page point and the row index, both taken before the second
                // pass moves anything.
                ForEachMarkedPoint(*figure, *entry, [&](int point, CDPoint page) {
                    if (!anchor)
                        anchor = page;
                    if (m_pDoc)
                        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                            kind, figure, std::make_unique<PointIndexPayload>(page, point)));
                });
                break;
            }
            default: break;
            }
        }
        // Set on the first step alone; later steps reuse the stored anchor and move it along by
        // each offset.
        m_bKeyAnchor = anchor ? TRUE : FALSE;
        if (anchor)
            m_ptKeyAnchor = *anchor;
    }
    // Stored anew on each step, because the first turn may be a part of a degree: from 10.4
    // degrees, Right turns by 0.6 to reach 11, and the next step by a full degree to 12.
    m_dKeyTurnStep = turn;
    // Only a first step with an anchor passes a point to KeyStepOffset; otherwise the offset comes
    // from the direction alone. One offset serves all entries, so marked handles keep their
    // distances.
    const CDPoint offset = first && m_bKeyAnchor ? KeyStepOffset(direction, TRUE, m_ptKeyAnchor)
                                                 : KeyStepOffset(direction, FALSE, CDPoint());

    // The handles move where the keys put them: no glue is looked for on the way.
    const BOOL glue = m_pContext->IsGlueOn();
    m_pContext->SetGlueOn(FALSE);
    for (SelectionEntry* entry : m_Selection) {
        if (!entry || entry->handles.empty() || !entry->pFigure)
            continue;
        CFigure* figure = entry->pFigure;
        figure->Invalidate();
        // Cases that have nothing to do leave by break, not by return or continue, so that the
        // EndChange at the foot of the loop still pairs with this call.
        m_pContext->BeginChange();
        switch (entry->nHandleKind) {
        case SelectedHandleKind::GeometryPoint:
            // An entry whose figure is not a CGeometryFigure has no path to move and is left as it
            // is.
            if (auto* path = dynamic_cast<CGeometryFigure*>(figure)) {
                path->MoveVertices(offset, MarkedVertices(*entry), nullptr);
                figure->ClearStateFlags(kGuideGlue);
            }
            break;
        case SelectedHandleKind::BoxHandle: {
            const int index = entry->handles.front().index;
            if (index < 0 || index >= 8)
                break;
            // The handle's point is read again on each step, so the offset starts from where the
            // previous step really left it.
            const CDPoint at = figure->LocalToPage(figure->HandleRecordPoint(index));
            // Each step is a complete tracking pass. Mode and active handle are set before
            // BeginTracking and kept until EndTracking has run, since they tell which handle is
            // being dragged; then both are reset.
            figure->SetTrackMode(kTrackBoxHandle);
            figure->SetActiveHandle(index);
            figure->BeginTracking(nullptr);
            // Corners resize freely: a key moves one side only.
            figure->ApplyTracking(CDPoint(at.x + offset.x, at.y + offset.y),
                                  index % 2 == 0 ? TRUE : FALSE);
            figure->EndTracking(FALSE);
            figure->SetActiveHandle(-1);
            figure->SetTrackMode(kTrackNone);
            figure->ClearStateFlags(kGuideGlue);
            break;
        }
        case SelectedHandleKind::RotationHandle:
            if (m_dKeyTurnStep == 0.0)
                break;
            figure->SetTrackMode(kTrackRotate);
            figure->BeginTracking(nullptr);
            // The turn is applied only if BeginTracking has left the rotate mode in place;
            // otherwise the figure is not turned and EndTracking is not called.
            if (figure->GetTrackMode() == kTrackRotate) {
                // In this mode the point is not a position: its x carries the turn in radians.
                figure->ApplyTracking(CDPoint(m_dKeyTurnStep, 0.0), FALSE);
                figure->EndTracking(FALSE);
            }
            figure->SetTrackMode(kTrackNone);
            break;
        case SelectedHandleKind::LineEnd: {
            if (figure->Is2D())
                break;
            const bool begin = entry->handles.front().index == 0;
            // The offset is in page units while the cells are in the parent's. Adding it in page
            // space and converting the sum keeps the end moving the way of the key even inside a
            // turned or scaled parent.
            const CDPoint page = EndPointInPage(*figure, begin ? 0 : 1);
            CFigure* parent = figure->GetParent();
            const CDPoint moved(page.x + offset.x, page.y + offset.y);
            const CDPoint local = parent ? parent->PageToLocal(moved) : moved;
            CCell* x = begin ? static_cast<CCell*>(&figure->BeginX()) : &figure->EndX();
            CCell* y = begin ? static_cast<CCell*>(&figure->BeginY()) : &figure->EndY();
            (begin ? figure->BeginX() : figure->EndX()).SetDouble(local.x);
            (begin ? figure->BeginY() : figure->EndY()).SetDouble(local.y);
            if (begin)
                figure->SetBeginConnectKind(0);
            else
                figure->SetEndConnectKind(0);
            // Both coordinates are written before either cell is reported as changed, so that
            // nothing recalculated from them sees an end that is half moved.
            for (CCell* cell : {x, y}) {
                m_pContext->CellChanged(cell, figure);
                figure->OnCellChanged(cell);
            }
            // If the end has a target after the cell changes, the context is given the pair before
            // the route is worked out again.
            if (CFigure* target = begin ? figure->GetBeginConnect() : figure->GetEndConnect())
                m_pContext->AddGlue(figure, target);
            figure->RecalcRoute();
            figure->ClearStateFlags(kGuideGlue | kEndsMoved);
            figure->SetTrackMode(kTrackNone);
            break;
        }
        case SelectedHandleKind::Pin: {
            const CDPoint pin = PinInPage(*figure);
            figure->SetPinPosition(CDPoint(pin.x + offset.x, pin.y + offset.y));
            break;
        }
        case SelectedHandleKind::TextBlockHandle: {
            CTextBlock* block = figure->GetTextBlock(0);
            const int index = entry->handles.front().index;
            if (!block || index < 0 || index >= 8)
                break;
            // The side (or sides) of the handle follow the key; the opposite ones stay.
            const HandlePoint handle = block->GetHandles()[static_cast<std::size_t>(index)];
            const CDPoint at = block->TextToPage(CDPoint(handle.x, handle.y));
            // Converting both page points and subtracting leaves the offset alone in text axes,
            // without the block's position. For a block turned by 90 degrees, a page offset along
            // x comes out along the text's y.
            const CDPoint a = block->PageToText(at);
            const CDPoint b = block->PageToText(CDPoint(at.x + offset.x, at.y + offset.y));
            const CDPoint v(b.x - a.x, b.y - a.y);
            const double w = block->GetTextWidth();
            const double h = block->GetTextHeight();
            // Handle coordinates are computed, so an edge is matched within a tolerance that grows
            // with the block: for a width of 2 and a height of 1 it is 4e-9.
            const double tolerance = 1e-9 * (1.0 + std::fabs(w) + std::fabs(h));
            double dx = 0.0;
            double dy = 0.0;
            int anchorX = 1;
            int anchorY = 1;
            // A handle at x = 0 grows the block when it moves to negative x: v.x = -0.1 gives dx =
            // 0.1, and anchorX = -1 names that side as the moving one. At x = w, v.x = 0.1 gives
            // the same dx with anchorX = 1. A handle midway matches neither test and leaves the
            // width alone; y works alike.
            if (std::fabs(handle.x) <= tolerance) {
                dx = -v.x;
                anchorX = -1;
            } else if (std::fabs(handle.x - w) <= tolerance) {
                dx = v.x;
            }
            if (std::fabs(handle.y) <= tolerance) {
                dy = -v.y;
                anchorY = -1;
            } else if (std::fabs(handle.y - h) <= tolerance) {
                dy = v.y;
            }
            block->GrowBy(dx, dy, anchorX, anchorY);
            break;
        }
        case SelectedHandleKind::TextBlockRotation: {
            CTextBlock* block = figure->GetTextBlock(0);
            if (!block || m_dKeyTurnStep == 0.0)
                break;
            // The text turns about its own pin, read in page coordinates. FinishKeyboardHandleMove
            // reads the pin the same way for the undo record.
            CDPoint pin;
            block->GetPinInPage(pin);
            block->RotateText(m_dKeyTurnStep, pin);
            break;
        }
        case SelectedHandleKind::ConnectionPoint:
        case SelectedHandleKind::ControlPoint: {
            const bool connection = entry->nHandleKind == SelectedHandleKind::ConnectionPoint;
            ForEachMarkedPoint(*figure, *entry, [&](int point, CDPoint page) {
                const CDPoint moved(page.x + offset.x, page.y + offset.y);
                if (connection)
                    figure->MoveConnectionPoint(moved, point);
                else
                    figure->MoveControl(moved, point);
            });
            break;
        }
        default: break;
        }
        m_pContext->EndChange();
    }
    // The saved setting is put back, not simply TRUE, as the user may work with glue off.
    // FinishKeyboardHandleMove relies on it when it decides whether controls may glue.
    m_pContext->SetGlueOn(glue);

    // The offset is subtracted, so this total is the way back: after two steps of 0.1 to the right
    // it holds x = -0.2. The angle below is summed forwards and negated when recorded. Neither is
    // cleared here, so both must be zero when a run of steps begins.
    m_ptMoveOffset = CDPoint(m_ptMoveOffset.x - offset.x, m_ptMoveOffset.y - offset.y);
    m_dDragAngle += m_dKeyTurnStep;
    if (m_bKeyAnchor) {
        // The first handle stays in view, on whichever side it leaves the window.
        m_ptKeyAnchor = CDPoint(m_ptKeyAnchor.x + offset.x, m_ptKeyAnchor.y + offset.y);
        if (ScrollKeyPointIntoView(m_ptKeyAnchor, -1))
            return;
    }
    CommitChange();
}

// Closes a run of key steps. Path points, pins and rotations get their undo records here, built
// from the totals, while boxes, connection points and controls were recorded on the first step.
// Line ends finish the tracking begun then, and controls get their chance to glue.
void CSchematView::FinishKeyboardHandleMove()
{
    for (SelectionEntry* entry : m_Selection) {
        if (!entry || entry->handles.empty() || !entry->pFigure)
            continue;
        CFigure* figure = entry->pFigure;
        switch (entry->nHandleKind) {
        case SelectedHandleKind::GeometryPoint: {
            auto* path = dynamic_cast<CGeometryFigure*>(figure);
            if (!path)
                break;
            if (m_pDoc) {
                auto payload = std::make_unique<PointBytesPayload>();
                // The total already points backwards, so it goes into the record unchanged.
                payload->vector = m_ptMoveOffset;
                payload->vertices = MarkedVertices(*entry);
                payload->closed = path->GetClosedFlags();
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(GeometryEditKind::MoveVertices,
                                                                 path, std::move(payload)));
            }
            figure->BuildGlueFormulas();
            figure->Invalidate();
            break;
        }
        case SelectedHandleKind::BoxHandle:
            figure->BuildGlueFormulas();
            figure->Invalidate();
            break;
        case SelectedHandleKind::RotationHandle:
            // Up and Down leave the total at zero, and then there is nothing to undo.
            if (m_pDoc && m_dDragAngle != 0.0) {
                const CDPoint pin = PinInPage(*figure);
                auto payload = std::make_unique<PointListPayload>();
                // The record keeps the pin in the coordinates of the shown figure if there is one,
                // otherwise in page coordinates.
                payload->point = m_pShownFigure ? m_pShownFigure->PageToLocal(pin) : pin;
                // The negated total undoes the turn, and the flip sign reverses it once more under
                // a mirrored parent: a total of 0.05 is recorded as -0.05 with sign 1 and as 0.05
                // with sign -1.
                payload->angle = -ParentFlipSign(*figure) * m_dDragAngle;
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::RotateObject, figure,
                                                                 std::move(payload)));
            }
            break;
        case SelectedHandleKind::LineEnd: {
            if (figure->Is2D())
                break;
            const int end = entry->handles.front().index == 0 ? 0 : 1;
            m_pContext->BeginChange();
            // Active handle and mode were reset during the steps, so they are set again for
            // EndTracking to finish the right end. The glue setting has been restored by now.
            figure->SetActiveHandle(end);
            figure->SetTrackMode(kTrackLineEnd);
            figure->EndTracking(FALSE);
            figure->SetActiveHandle(-1);
            figure->AddChangeFlags(kEndGlueChanged);
            m_pContext->EndChange();
            // Glue found where the end was left goes again on undo.
            if (m_pDoc && end != 0 && figure->GetEndConnect())
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, figure, 0));
            else if (m_pDoc && end == 0 && figure->GetBeginConnect())
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, figure, 0));
            break;
        }
        case SelectedHandleKind::Pin:
            if (m_pDoc) {
                // The old pin is the present one plus the backward total: a pin moved from x = 1.0
                // to 1.2 has a total of -0.2, which gives 1.0 again.
                const CDPoint pin = PinInPage(*figure);
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                    EditKind::SetPin, figure,
                    std::make_unique<PointPayload>(
                        CDPoint(pin.x + m_ptMoveOffset.x, pin.y + m_ptMoveOffset.y))));
            }
            break;
        case SelectedHandleKind::ControlPoint: {
            // The steps moved the controls with glue off: where they came to rest they glue
            // now, and a coordinate left plain gets its behaviour's formula.
            if (figure->IsRouted() || !m_pContext->IsGlueOn())
                break;
            m_pContext->BeginChange();
            // Each control is moved to the place where it already stands; the call matters because
            // this time it runs with glue on.
            ForEachMarkedPoint(*figure, *entry,
                               [&](int point, CDPoint page) { figure->MoveControl(page, point); });
            figure->AddChangeFlags(kControlsGlued);
            m_pContext->EndChange();
            break;
        }
        case SelectedHandleKind::TextBlockRotation: {
            CTextBlock* block = figure->GetTextBlock(0);
            if (!block || !m_pDoc || m_dDragAngle == 0.0)
                break;
            CDPoint pin;
            block->GetPinInPage(pin);
            // The steps turned the text about this same pin, so the pin and the negated total are
            // enough to turn it back. No flip sign enters here, unlike for the figure's own
            // rotation.
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                TextEditKind::RotateText, figure,
                std::make_unique<TextTurnPayload>(pin, -m_dDragAngle)));
            break;
        }
        default: break;
        }
    }
}
