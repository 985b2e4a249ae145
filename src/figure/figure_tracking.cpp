// The start and the end of a drag: BeginTracking prepares the cells for the drag of the
// current mode (the formulas the drag overwrites go, with undo, and glue the drag breaks is
// let go), and EndTracking writes the tracked state back and reports the changed cells.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <initializer_list>
#include <memory>

namespace {

// Values of m_TrackMode that this code acts on. The mode -1 matches none of them: EndTracking
// leaves it behind when a drag is over, and the begin methods set it to refuse a drag.
constexpr int kTrackRotate = 0;
constexpr int kTrackTextTurn = 2;
constexpr int kTrackMove = 3;
constexpr int kTrackTextMove = 4;
constexpr int kTrackResize = 6;
constexpr int kTrackTextResize = 7;
constexpr int kTrackDrawLine = 9;
constexpr int kTrackEnd = 14;

// BeginTracking names the same three modes as cases of its switch, so a new text mode has to be
// added in both places.
bool IsTextMode(int mode)
{
    return mode == kTrackTextTurn || mode == kTrackTextMove || mode == kTrackTextResize;
}

void ClearCells(CFigure& figure, std::initializer_list<CCell*> cells)
{
    for (CCell* cell : cells)
        figure.ClearCellFormula(cell, TRUE);
}

// The context hears of each cell first, then the figure.
void NotifyCells(CFigure& figure, std::initializer_list<CCell*> cells)
{
    for (CCell* cell : cells) {
        // A figure without a context still hears of its own changed cells.
        if (CDrawContext* context = figure.GetContext())
            context->CellChanged(cell, &figure);
        figure.OnCellChanged(cell);
    }
}

// Records that a dynamically glued end was dynamic, so that undo makes it dynamic again after
// gluing it back.
void RecordGlueMode(CFigure& figure, int end)
{
    const bool begin = end == EndFlag::Begin;
    const int mode = begin ? figure.GetBeginConnectKind() : figure.GetEndConnectKind();
    // The kind is read from the figure here, so this has to run before LetGo, which sets it to
    // Point and would leave nothing to record. The record names the begin by 0 and the end by 1.
    if (mode == GlueMode::Dynamic && figure.IsRecordingUndo())
        figure.AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, &figure, begin ? 0 : 1));
}

// Lets an end go of its target: point glue, no target, no glue record, references cleared.
void LetGo(CFigure& figure, int end)
{
    const bool begin = end == EndFlag::Begin;
    // The target is read first because RemoveGlue below needs it, while the rest of the function
    // clears the pointer.
    CFigure* target = begin ? figure.GetBeginConnect() : figure.GetEndConnect();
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

void Unglue(CFigure& figure, int end)
{
    RecordGlueMode(figure, end);
    LetGo(figure, end);
}

// Whether a figure of the list is, or contains, the target.
bool ListHolds(const CFigureList* figures, const CFigure* target)
{
    // A null list holds nothing, so a figure tracked without a list counts as free of its targets.
    if (!figures || !target)
        return false;
    for (CFigure* figure : *figures) {
        if (figure && figure->Contains(target))
            return true;
    }
    return false;
}

// A 1-D figure glued at both ends cannot move with a list that holds one of its targets: it
// follows them instead.
bool IsFreeOfListedTargets(CFigure& figure, const CFigureList* figures)
{
    // A 2-D figure, or a line with at most one glued end, is free whatever the list holds.
    if (figure.Is2D() || !figure.GetBeginConnect() || !figure.GetEndConnect())
        return true;
    return !ListHolds(figures, figure.GetBeginConnect()) &&
           !ListHolds(figures, figure.GetEndConnect());
}

} // namespace

// The mode, and for an end drag the active handle, must be set before the call. Only rotating and
// moving look at dragList, which may be null. Either of them can refuse the drag by setting the
// mode to -1, and EndTracking then writes nothing back.
void CFigure::BeginTracking(CFigureList* dragList)
{
    Invalidate();
    switch (m_TrackMode) {
    case kTrackRotate: BeginRotateTracking(dragList); break;
    case kTrackMove: BeginMoveTracking(dragList); break;
    case kTrackResize: {
        // The local zero point in the parent's coordinates, which EndResizeTracking writes to
        // OriginX and OriginY of a 2-D figure.
        Track().origin = LocalToParent(FigureTransform(), CDPoint());
        const double unit = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
        // A side of zero length starts at one drawing scale unit, or at 1.0 without a context.
        // With Width 0, Height 5 and a scale of 2, tracking starts from 2 by 5.
        Track().size.x = Width.GetValue() == 0.0 ? unit : Width.GetValue();
        Track().size.y = Height.GetValue() == 0.0 ? unit : Height.GetValue();
        // A 1-D figure loses only its Height formula, matching EndResizeTracking, which writes no
        // Width or origin for it.
        ClearCellFormula(&Height, TRUE);
        if (m_Is2D)
            ClearCells(*this, {&Width, &OriginX, &OriginY});
        break;
    }
    case kTrackDrawLine: GlueBeginToFigureBelow(); break;
    case kTrackTextTurn:
    case kTrackTextMove:
    case kTrackTextResize:
        // A group's text block is a member's: that member tracks it, with the group's handle.
        if (CFigure* host = GetTextHost(); host && host != this) {
            // The host's own BeginTracking switches on the host's mode, so handle and mode are
            // handed over before the call.
            host->SetActiveHandle(m_ActiveHandle);
            host->SetTrackMode(m_TrackMode);
            host->BeginTracking(nullptr);
        }
        break;
    case kTrackEnd:
        // A dynamic end records its kind as well, so that undoing the drag glues it back
        // dynamically and not as a point glue without a point.
        if (m_ActiveHandle == 0) {
            // Handle 0 is the begin and every other handle counts as the end; EndTracking divides
            // them the same way.
            ClearCells(*this, {&BeginX(), &BeginY()});
            if (m_pBeginConnect)
                Unglue(*this, EndFlag::Begin);
        } else {
            ClearCells(*this, {&EndX(), &EndY()});
            if (m_pEndConnect)
                Unglue(*this, EndFlag::End);
        }
        Invalidate();
        break;
    default: break;
    }
}

void CFigure::BeginRotateTracking(CFigureList* dragList)
{
    if (m_Is2D) {
        ClearCells(*this, {&Angle, &OriginX, &OriginY});
        return;
    }
    // Without a list no target can be turning along, so both ends are let go. Both kinds are
    // recorded before either LetGo runs.
    if (!dragList) {
        ClearCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
        RecordGlueMode(*this, EndFlag::Begin);
        RecordGlueMode(*this, EndFlag::End);
        LetGo(*this, EndFlag::End);
        LetGo(*this, EndFlag::Begin);
        return;
    }
    // Refused before any formula is cleared, so a line that follows its targets keeps its cells as
    // they were.
    if (!IsFreeOfListedTargets(*this, dragList)) {
        SetTrackMode(-1);
        return;
    }
    ClearCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
    // An end whose target is in the list keeps its glue, because the target turns with it; only
    // glue to a figure left behind is broken.
    if (m_pBeginConnect && !ListHolds(dragList, m_pBeginConnect))
        Unglue(*this, EndFlag::Begin);
    if (m_pEndConnect && !ListHolds(dragList, m_pEndConnect))
        Unglue(*this, EndFlag::End);
}

void CFigure::BeginMoveTracking(CFigureList* dragList)
{
    if (m_Is2D) {
        ClearCells(*this, {&OriginX, &OriginY});
        return;
    }
    if (!IsFreeOfListedTargets(*this, dragList)) {
        SetTrackMode(-1);
        return;
    }
    // Past the check above, neither target is in the list, so the line breaks away from both and
    // moves as a whole.
    if (m_pBeginConnect && m_pEndConnect) {
        ClearCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
        Unglue(*this, EndFlag::Begin);
        Unglue(*this, EndFlag::End);
    } else if (m_pBeginConnect) {
        // The glued begin keeps its formulas and only the free end is prepared. The handle carries
        // the case through the drag: -1 when the target moves too, -2 when it stays behind. With
        // the end glued instead, the latter case is -3. EndTracking sets the handle back to -1.
        ClearCells(*this, {&EndX(), &EndY()});
        m_ActiveHandle = ListHolds(dragList, m_pBeginConnect) ? -1 : -2;
    } else if (m_pEndConnect) {
        ClearCells(*this, {&BeginX(), &BeginY()});
        m_ActiveHandle = ListHolds(dragList, m_pEndConnect) ? -1 : -3;
    } else {
        ClearCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
    }
}

BOOL CFigure::GlueBeginToCandidate(CFigure& candidate, CDPoint pagePoint)
{
    // Connection points are tried before glue points. Index 0 is a valid hit.
    const int point = candidate.HitConnectionPoint(pagePoint);
    if (point >= 0) {
        GlueBeginToConnectionPoint(candidate, point);
        return TRUE;
    }
    CDPoint hit = pagePoint;
    const int glue = candidate.HitGluePoint(hit, TRUE);
    // HitGluePoint answers -1 for no hit, -2 for glue to the candidate as a whole, and otherwise
    // the index of a connection point.
    if (glue == -1)
        return FALSE;
    m_pBeginConnect = &candidate;
    if (glue == -2) {
        m_BeginConnectKind = GlueMode::Dynamic;
    } else {
        GlueBeginToConnectionPoint(candidate, glue);
    }
    MakeRelativeToParent();
    return TRUE;
}

// The two references are given the addresses of the row's own cells, and GlueBeginToFigureBelow
// reads the position back through them. If the target has no row at the index, they are left
// unchanged.
void CFigure::GlueBeginToConnectionPoint(CFigure& target, int index)
{
    m_pBeginConnect = &target;
    m_BeginConnectKind = GlueMode::Point;
    if (CConnectRow* row = target.GetConnectionPoint(index)) {
        BeginXRef().SetTarget(&row->X);
        BeginYRef().SetTarget(&row->Y);
    }
}

void CFigure::GlueBeginToFigureBelow()
{
    const CDPoint local(BeginX().GetValue(), BeginY().GetValue());
    // The begin is stored in the parent's coordinates, but the candidates are tested with a page
    // point, which is the same for all of them.
    const CDPoint pagePoint = m_pParent ? m_pParent->LocalToPage(local) : local;
    m_pBeginConnect = nullptr;
    auto* parent = dynamic_cast<CGroupFigure*>(m_pParent);
    CFigureList siblings;
    if (parent) {
        for (const auto& child : parent->GetChildren())
            siblings.push_back(child.get());
    }
    CFigureList dragged;
    if (m_pContext)
        dragged = m_pContext->GetDragList();

    // 2-D figures before 1-D ones, the parent's members before the dragged figures.
    const auto search = [&](const CFigureList& figures, bool want2D) {
        // The first figure hit in list order wins, and the glue is set during the test itself.
        for (CFigure* figure : figures) {
            if (!figure || figure == this || figure->Is2D() != want2D)
                continue;
            if (GlueBeginToCandidate(*figure, pagePoint))
                return true;
        }
        return false;
    };
    // The terms have side effects and stop at the first success, so their order is the priority.
    // Looking into groups comes last, when no direct hit was found.
    const bool found = search(siblings, true) || search(siblings, false) || search(dragged, true) ||
                       search(dragged, false) || SnapBeginIntoGroups(siblings, pagePoint);
    if (!found || !m_pBeginConnect)
        return;
    if (m_pContext)
        m_pContext->AddGlue(this, m_pBeginConnect);
    // Only point glue pulls the begin onto its target; a dynamic begin stays where it was drawn.
    if (m_BeginConnectKind != GlueMode::Point || !BeginXRef().GetTarget())
        return;
    // The connection point goes from the target's frame to the page and then into this figure's
    // parent. With unturned frames, a point (1, 2) in a target placed at (11, 7) is (12, 9) on the
    // page, and in a parent placed at (10, 5) it becomes (2, 4), the new BeginX and BeginY.
    const CDPoint targetLocal(BeginXRef().GetTarget()->GetValue(),
                              BeginYRef().GetTarget() ? BeginYRef().GetTarget()->GetValue() : 0.0);
    const CDPoint onPage = m_pBeginConnect->LocalToPage(targetLocal);
    const CDPoint inParent = m_pParent ? m_pParent->PageToLocal(onPage) : onPage;
    BeginX().SetDouble(inParent.x);
    BeginY().SetDouble(inParent.y);
}

BOOL CFigure::SnapBeginIntoGroups(const CFigureList& siblings, CDPoint pagePoint)
{
    const CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    // Looking into groups needs a drawing with both settings on. Leaving here keeps
    // m_pBeginConnect as the caller set it, null.
    if (!drawing || !drawing->GetShowConnectionPoints() || !drawing->GetConnectionPointsInGroups())
        return FALSE;
    // This figure itself marks "nothing found" while the snapping operations look into groups.
    m_pBeginConnect = this;
    const auto snap = [&](bool want2D) {
        for (CFigure* figure : siblings) {
            if (!figure || figure == this || figure->Is2D() != want2D)
                continue;
            CDPoint point = pagePoint;
            CFigure* found = nullptr;
            const int index = figure->SnapToConnectionPoint(point, found, want2D ? TRUE : FALSE);
            // The glue goes to found, the figure the operation reports, and not to the sibling
            // that was asked.
            if (index >= 0 && found) {
                GlueBeginToConnectionPoint(*found, index);
                return true;
            }
            // Both variables are reset so that the second search starts from the original page
            // point and not from what the first one left in them.
            point = pagePoint;
            found = nullptr;
            const int glue = figure->SnapToGluePoint(point, found, TRUE, want2D ? TRUE : FALSE);
            if (glue == -1 || !found)
                continue;
            if (glue == -2) {
                m_pBeginConnect = found;
                m_BeginConnectKind = GlueMode::Dynamic;
                MakeRelativeToParent();
            } else {
                GlueBeginToConnectionPoint(*found, glue);
            }
            return true;
        }
        return false;
    };
    if (snap(true) || snap(false))
        return TRUE;
    // The marker has to go, or the figure would be left connected to itself.
    m_pBeginConnect = nullptr;
    return FALSE;
}

// Must follow BeginTracking with the mode still set. The flags are only passed on to a text host.
BOOL CFigure::EndTracking(int flags)
{
    if (IsTextMode(m_TrackMode)) {
        // The member that tracked a group's text block writes it back.
        if (CFigure* host = GetTextHost(); host && host != this) {
            host->SetTrackMode(m_TrackMode);
            host->EndTracking(flags);
            host->SetActiveHandle(-1);
        }
    }
    switch (m_TrackMode) {
    case kTrackRotate:
        if (m_Is2D) {
            // Unlike NotifyCells, this tells the context of all three cells before the figure
            // hears of any, and the figure hears of Angle last.
            if (m_pContext) {
                for (CCell* cell : {static_cast<CCell*>(&Angle), static_cast<CCell*>(&OriginX),
                                    static_cast<CCell*>(&OriginY)})
                    m_pContext->CellChanged(cell, this);
            }
            OnCellChanged(&OriginX);
            OnCellChanged(&OriginY);
            OnCellChanged(&Angle);
        } else {
            NotifyCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
            // This comes after the notifications, because changed cells are what leaves such bits
            // pending.
            if (m_pBeginConnect || m_pEndConnect)
                ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
        }
        AddChangeFlags(ChangeBit::PositionOnParent);
        break;
    case kTrackMove:
        if (m_Is2D) {
            NotifyCells(*this, {&OriginX, &OriginY});
        } else {
            NotifyCells(*this, {&BeginX(), &BeginY(), &EndX(), &EndY()});
            if (m_pBeginConnect || m_pEndConnect) {
                ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
                AddChangeFlags(ChangeBit::DynamicEnds);
            }
            m_ActiveHandle = -1;
        }
        AddChangeFlags(ChangeBit::PositionOnParent);
        break;
    case kTrackResize: EndResizeTracking(); break;
    case kTrackDrawLine:
    case kTrackEnd: {
        // The dragged end finds its target again where it was let go, now adding a connection
        // point where it lies on a side middle, and the glue is registered.
        const bool begin = m_ActiveHandle == 0;
        // Dragging the begin passes 1 + 4 + 8 = 13, dragging the end 2 + 4 + 8 = 14.
        RecalcConnectorGlue(RecalcFlag::Add | RecalcFlag::Dragging |
                            (begin ? RecalcFlag::Begin : RecalcFlag::End));
        if (begin)
            NotifyCells(*this, {&BeginX(), &BeginY()});
        else
            NotifyCells(*this, {&EndX(), &EndY()});
        // Read only after RecalcConnectorGlue, which may have given the end a different target.
        CFigure* target = begin ? m_pBeginConnect : m_pEndConnect;
        if (target && m_pContext)
            m_pContext->AddGlue(this, target);
        AddChangeFlags(ChangeBit::PositionOnParent);
        ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
        break;
    }
    default: break;
    }
    SetTrackMode(-1);
    // FALSE reports an invalid transform, but the tracked values have been written by then and are
    // not taken back.
    return HasInvalidTransform() ? FALSE : TRUE;
}

void CFigure::EndResizeTracking()
{
    if (m_Is2D) {
        OriginX.SetDouble(Track().origin.x);
        OriginY.SetDouble(Track().origin.y);
        // A guarded Width or Height keeps its value, whatever size was tracked.
        if (!Width.IsGuarded()) {
            Width.SetDouble(Track().size.x);
            NotifyCells(*this, {&Width});
        }
    }
    if (!Height.IsGuarded()) {
        Height.SetDouble(Track().size.y);
        NotifyCells(*this, {&Height});
    }
    m_NegLocPin = CDPoint();

    // The tracked box joins the area to repaint.
    const double w = Track().size.x;
    const double h = Track().size.y;
    CDRect area;
    bool first = true;
    // All four corners are needed because the frame may be turned. A 4 by 2 box turned by 45
    // degrees about its origin spans x from -1.41 to 2.83, while its corners (0, 0) and (4, 2)
    // alone give only 0 to 1.41.
    for (const CDPoint corner : {CDPoint(0, 0), CDPoint(0, h), CDPoint(w, 0), CDPoint(w, h)}) {
        const CDPoint p = TrackToPage(m_ParentTransform, corner.x, corner.y);
        // The first corner seeds the area; starting from a zero rectangle would stretch it to the
        // page origin. Taking minimum and maximum also keeps the sides in order when a tracked
        // size is negative.
        if (first) {
            area = CDRect(p.x, p.y, p.x, p.y);
            first = false;
            continue;
        }
        area.left = std::min(area.left, p.x);
        area.top = std::min(area.top, p.y);
        area.right = std::max(area.right, p.x);
        area.bottom = std::max(area.bottom, p.y);
    }
    if (m_pContext)
        m_pContext->AddChangeRect(area);

    // A 1-D figure with a guarded Height has not changed size, so it only gets its pin offset back
    // from LocPinX and LocPinY after the reset above.
    if (m_Is2D || !Height.IsGuarded()) {
        PlacePinAfterResize();
        AddChangeFlags(ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
    } else {
        SetNegLocPin(-LocPinX.GetValue(), -LocPinY.GetValue());
    }
    SetParentTransform(m_ParentTransform);
    ClearStateFlags(ChangeBit::BeginMoved | ChangeBit::EndMoved);
}
