/*
 * Holds the state and default behaviour of a drawing figure: cells for size, angle, origin and
 * pin, rows of connection points, controls, user cells and actions, handle records, locks and
 * bounds. A new figure takes its context from its parent, then Init fills in the defaults and the
 * pin is tied to the size. Scaled cells read the figure's own Width and Height without registering
 * as readers, so a copy has to re-tie them and their recalculation is forced by hand. Handle
 * records are kept as a count, one size and flag bits. The bounds queries read the stored
 * m_BoundsMin and m_BoundsMax and compute nothing afresh.
 */
#include "figure/figure.h"

#include "document/drawing.h"
#include "figure/figure_handles.h"
#include "view/draw_context.h"

#include <algorithm>
#include <utility>

namespace {

// Four corners and four side middles; the middles have the odd indexes, which
// FindNearestConnectionPoint relies on.
constexpr int kHandleCount = 8;
// The m_DblClick.action value with which m_DblClick.page is read as a page index.
constexpr int kDblClickGoToPage = 9;

// Grows the box min..max to take in lower..upper. Both boxes must be in order, as lower is tested
// only against min and upper only against max.
void Widen(CDPoint& min, CDPoint& max, const CDPoint& lower, const CDPoint& upper)
{
    min.x = std::min(min.x, lower.x);
    min.y = std::min(min.y, lower.y);
    max.x = std::max(max.x, upper.x);
    max.y = std::max(max.y, upper.y);
}

} // namespace

// ---- Construction, copy and destruction

CFigure::CFigure()
{
    Init();
}

// The context is set before Init, which reads the drawing's default line and fill through it. The
// figure only points at its parent here; it is not added to the parent's children.
CFigure::CFigure(CFigure* parent, CDPoint pagePoint)
{
    CDrawContext* context = parent ? parent->GetContext() : nullptr;
    m_pContext = context;
    if (context)
        m_ObjID = context->NextFreeId();
    m_pParent = parent;

    // One drawing unit at the drawing's scale; the creating tool sizes the figure afterwards.
    const double unit = context ? context->GetDrawingScale() : 1.0;
    Width.SetValue(unit);
    Height.SetValue(unit);
    m_nShownSections = SectionKind::All;
    m_nCollapsedSections = 0;

    // The origin is held in the parent's coordinates; without a parent the page point is taken as
    // it is.
    const CDPoint origin = parent ? parent->PageToLocal(pagePoint) : pagePoint;
    OriginX.SetValue(origin.x);
    OriginY.SetValue(origin.y);
    m_NegLocPin = CDPoint();
    Angle.SetValue(0.0);
    if (parent)
        SetParentTransform(parent->GetChildTransform());
    m_TrackMode = 8;

    Init();
    // The pin starts at the middle and follows the size: a Width of 4 puts LocPinX at 2.
    LocPinX.MakeScaled(&Width, 0.5);
    LocPinY.MakeScaled(&Height, 0.5);
    // Must come after Init, which clears all the change flags.
    m_ChangeFlags |= ChangeBit::PlacePin;
    m_BeginConnectKind = GlueMode::Point;
    m_EndConnectKind = GlueMode::Point;
}

void CFigure::Init()
{
    SetDisplayRectValue(CDRect());
    m_Layer = -1;
    m_ActiveHandle = -1;
    m_MiscFlags = MiscFlag::Default;
    m_LockFlags = 0;
    m_ResizeBehaviour = 2;
    InitDblClick();
    if (m_pTexts) {
        m_pTexts->clickName.clear();
        m_pTexts->clickPrompt.clear();
    }
    m_pHyperlink.reset();
    m_DblClick.page = -1;
    // PlaceHandleRecords returns at once when the count is not 0, so the count is cleared first to
    // have the records set up anew.
    m_HandleCount = 0;
    PlaceHandleRecords();
    m_ChangeFlags = 0;
    // Scaled cells (the local pin, scaled connection points) read Width and Height without a
    // registration, so the two always count as read.
    Width.SetReferenced();
    Height.SetReferenced();
    // Without a context the line and fill keep the values they already have.
    if (m_pContext) {
        if (const CDrawing* drawing = m_pContext->GetDrawing()) {
            m_Line = drawing->GetDefaultLine();
            m_Fill = drawing->GetDefaultFill();
        }
    }
    m_Is2D = 1;
    m_pBeginConnect = nullptr;
    m_pEndConnect = nullptr;
    m_BeginConnectKind = GlueMode::Point;
    m_EndConnectKind = GlueMode::Point;
    m_NextAction = 0;
}

CFigure::~CFigure()
{
    CFigure::ReleaseSections();
    // A figure need not have a handle: GetHandle gives 0 for one that has none, and then nothing
    // is released.
    CHandleRegistry<CFigure>& handles = GetFigureHandles();
    if (const DWORD handle = handles.GetHandle(*this))
        handles.Release(handle);
}

// Ties a scaled cell to the given base and works out the factor from the present values: a cell at
// 3 on a base of 12 gets the factor 0.25. The base must already hold its final value. Cells that
// are not scaled are left alone.
void CFigure::RebaseScaledCell(CCell& cell, CCell& base)
{
    if (!cell.IsScaled())
        return;
    const double baseValue = base.GetValue();
    if (baseValue == 0.0) {
        cell.ClearFormula(); // no factor reproduces the value from a size of 0
        return;
    }
    cell.DeleteTokens();
    cell.MakeScaled(&base, cell.GetValue() / baseValue);
}

// Takes over the other figure's parent, context and even its m_ObjID, so both answer to the same
// identifier until the caller gives one of them another. The parent's list of children is not
// changed.
void CFigure::CopyFrom(const CFigure& other)
{
    // Called while m_pContext still holds the old context, and only when it is about to change.
    if (m_pContext != other.m_pContext)
        NoteContextChanged();
    m_pContext = other.m_pContext;
    m_Layer = other.m_Layer;
    m_pParent = other.m_pParent;
    m_NegLocPin = other.m_NegLocPin;
    m_ParentTransform = other.m_ParentTransform;
    m_HandleSize = other.m_HandleSize;
    m_HandleCount = other.m_HandleCount;
    m_HandlesOff = other.m_HandlesOff;
    m_HandlesGlued = other.m_HandlesGlued;

    Width.CopyFrom(other.Width);
    Height.CopyFrom(other.Height);
    Angle.CopyFrom(other.Angle);
    OriginX.CopyFrom(other.OriginX);
    OriginY.CopyFrom(other.OriginY);
    FlipX.CopyFrom(other.FlipX);
    FlipY.CopyFrom(other.FlipY);
    LocPinX.CopyFrom(other.LocPinX);
    LocPinY.CopyFrom(other.LocPinY);
    Width.SetReferenced();
    Height.SetReferenced();
    // Width and Height are copied by now; the factors are computed from them, so the pins cannot
    // be re-tied earlier.
    RebaseScaledCell(LocPinX, Width);
    RebaseScaledCell(LocPinY, Height);

    if (other.m_pHyperlink) {
        m_pHyperlink = std::make_unique<CHyperlink>();
        m_pHyperlink->CopyFrom(*other.m_pHyperlink);
    }
    m_pTexts = other.m_pTexts ? std::make_unique<InfoTexts>(*other.m_pTexts) : nullptr;
    m_Line = other.m_Line;
    m_LockFlags = other.m_LockFlags;
    m_MiscFlags = other.m_MiscFlags;
    m_ResizeBehaviour = other.m_ResizeBehaviour;
    m_DblClick = other.m_DblClick;
    m_Fill = other.m_Fill;

    DeleteConnectionRows();
    for (const auto& row : other.m_ConnectionPoints) {
        // The row is cloned, so the figures share no rows, and the clone's scaled cells are turned
        // to this figure's size. The control rows below are treated alike.
        CConnectRow& copy = AppendConnectionPoint(row->Copy());
        RebaseScaledCell(copy.X, Width);
        RebaseScaledCell(copy.Y, Height);
    }
    DeleteControlRows();
    for (const auto& row : other.m_Controls) {
        CControlRow& copy = AppendControl(row->Copy());
        RebaseScaledCell(copy.X, Width);
        RebaseScaledCell(copy.Y, Height);
    }
    for (const auto& row : other.m_UserCells)
        AppendUserCell(row->Copy());
    for (const auto& row : other.m_Actions)
        AppendAction(row->Copy());

    m_Is2D = other.m_Is2D;
    // A copy of a figure without end cells from one without them would leave new cells as
    // they are: neither part is made for it.
    if (other.HasEndCells() || HasEndCells()) {
        BeginX().CopyFrom(other.BeginX());
        BeginY().CopyFrom(other.BeginY());
        EndX().CopyFrom(other.EndX());
        EndY().CopyFrom(other.EndY());
    }
    // Only the kinds of glue are copied; m_pBeginConnect and m_pEndConnect stay as they were.
    m_BeginConnectKind = other.m_BeginConnectKind;
    m_EndConnectKind = other.m_EndConnectKind;
    m_ObjID = other.m_ObjID;
}

// The static is built at the first call and shared by all callers, so the reference stays valid
// after the return. PlainEndRef and EmptyText work the same way.
const CDoubleCell& CFigure::PlainEndCell()
{
    static const CDoubleCell plain{};
    return plain;
}

const CRefCell& CFigure::PlainEndRef()
{
    static const CRefCell plain{};
    return plain;
}

const std::string& CFigure::EmptyText()
{
    static const std::string empty;
    return empty;
}

// The texts share one block that is made when the first non-empty text arrives. Setting an empty
// text on a figure without the block does nothing, and an existing block is kept even when its
// texts become empty. The three setters below follow the same rule.
void CFigure::SetName(std::string name)
{
    if (!m_pTexts && name.empty())
        return;
    if (!m_pTexts)
        m_pTexts = std::make_unique<InfoTexts>();
    m_pTexts->name = std::move(name);
}

void CFigure::SetInfoText(std::string text)
{
    if (!m_pTexts && text.empty())
        return;
    if (!m_pTexts)
        m_pTexts = std::make_unique<InfoTexts>();
    m_pTexts->info = std::move(text);
}

void CFigure::SetDblClickName(std::string name)
{
    if (!m_pTexts && name.empty())
        return;
    if (!m_pTexts)
        m_pTexts = std::make_unique<InfoTexts>();
    m_pTexts->clickName = std::move(name);
}

void CFigure::SetDblClickPrompt(std::string prompt)
{
    if (!m_pTexts && prompt.empty())
        return;
    if (!m_pTexts)
        m_pTexts = std::make_unique<InfoTexts>();
    m_pTexts->clickPrompt = std::move(prompt);
}

// ---- Rows

void CFigure::RemoveUserSections()
{
    m_ConnectionPoints.clear();
    m_Controls.clear();
    m_UserCells.clear();
    m_Actions.clear();
    m_pHyperlink.reset();
}

// Clearing the count also lets the next PlaceHandleRecords set the handle records up again.
void CFigure::ReleaseSections()
{
    RemoveUserSections();
    m_HandleCount = 0;
}

// Gives null for an index out of range. The negative test comes first because the cast would turn
// -1 into a huge unsigned value. The row stays owned by the figure.
CConnectRow* CFigure::GetConnectionPoint(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_ConnectionPoints.size())
        return nullptr;
    return m_ConnectionPoints[static_cast<std::size_t>(index)].get();
}

// The figure takes ownership. The returned reference survives later appends, since the vector
// moves only the pointers and not the rows; it ends when the row is removed. The other Append
// methods behave alike.
CConnectRow& CFigure::AppendConnectionPoint(std::unique_ptr<CConnectRow> row)
{
    m_ConnectionPoints.push_back(std::move(row));
    if (m_ConnectionPoints.size() == 1)
        NoteDisplayRectChanged(); // the views' indexes now ask this figure for its points
    return *m_ConnectionPoints.back();
}

CControlRow& CFigure::AppendControl(std::unique_ptr<CControlRow> row)
{
    m_Controls.push_back(std::move(row));
    return *m_Controls.back();
}

CVariableRow& CFigure::AppendUserCell(std::unique_ptr<CVariableRow> row)
{
    m_UserCells.push_back(std::move(row));
    return *m_UserCells.back();
}

CActionRow& CFigure::AppendAction(std::unique_ptr<CActionRow> row)
{
    m_Actions.push_back(std::move(row));
    return *m_Actions.back();
}

// ---- Small queries

BOOL CFigure::IsLocked(LockCode code)
{
    switch (code) {
    case LockCode::Aspect: return HasLock(LockFlag::Aspect);
    case LockCode::Rotate: return HasLock(LockFlag::Rotate);
    case LockCode::MoveX: return HasLock(LockFlag::MoveX);
    case LockCode::MoveY: return HasLock(LockFlag::MoveY);
    case LockCode::Width: return HasLock(LockFlag::Width);
    case LockCode::Height: return HasLock(LockFlag::Height);
    case LockCode::Delete: return HasLock(LockFlag::Delete);
    case LockCode::Begin: return HasLock(LockFlag::Begin);
    case LockCode::End: return HasLock(LockFlag::End);
    // The size counts as locked when neither side can change alone or together: both sides are
    // locked, or one is and the aspect lock ties the other to it. The aspect lock by itself still
    // allows scaling.
    case LockCode::Size: {
        const BOOL width = HasLock(LockFlag::Width);
        const BOOL height = HasLock(LockFlag::Height);
        return (HasLock(LockFlag::Aspect) && (width || height)) || (width && height);
    }
    case LockCode::CalcWH: return HasLock(LockFlag::CalcWH);
    case LockCode::FlipHorizontal: return HasLock(LockFlag::FlipHorizontal);
    case LockCode::FlipVertical: return HasLock(LockFlag::FlipVertical);
    }
    return FALSE;
}

CFigure* CFigure::FindById(int id)
{
    return m_ObjID == id ? this : nullptr;
}

// The list must already be in ascending order. An equal identifier is kept and the new one goes
// after it: 5 put into 2, 5, 9 gives 2, 5, 5, 9.
void CFigure::InsertIdSorted(std::vector<int>& ids)
{
    ids.insert(std::upper_bound(ids.begin(), ids.end(), m_ObjID), m_ObjID);
}

BOOL CFigure::Contains(const CFigure* figure)
{
    return figure == this;
}

// A hyperlink names its target by the page's root figure, a double click by page index, so the
// second test needs the drawing to turn the root into an index and is skipped without a context.
void CFigure::CollectFiguresLinkingToPage(CFigureList& figures, CFigure* pageRoot)
{
    if (m_pHyperlink && m_pHyperlink->GetKind() == CHyperlink::Page &&
        m_pHyperlink->GetTargetPage() == pageRoot)
        figures.push_back(this);
    if (m_DblClick.action != kDblClickGoToPage || !m_pContext)
        return;
    const CDrawing* drawing = m_pContext->GetDrawing();
    if (drawing && m_DblClick.page == drawing->FindPageIndexByRoot(pageRoot))
        figures.push_back(this);
}

// The centre is in the figure's own coordinates and does not depend on the pin: a 12 by 4 figure
// gives (6, 2).
CDPoint CFigure::GetCenter(CDPoint& out)
{
    out = CDPoint(Width.GetValue() / 2, Height.GetValue() / 2);
    return out;
}

void CFigure::ToggleFlipY()
{
    FlipY.SetByte(FlipY.GetByte() ? 0 : 1);
    FlipY.SetVisited(TRUE);
}

void CFigure::ToggleFlipX()
{
    FlipX.SetByte(FlipX.GetByte() ? 0 : 1);
    FlipX.SetVisited(TRUE);
}

void CFigure::InitDblClick()
{
    m_DblClick.action = 1;
}

// Layer -1 means that the figure is on no layer, so nothing blocks it.
BOOL CFigure::IsLayerBlocked(int what)
{
    if (m_Layer == -1 || !m_pContext)
        return FALSE;
    return m_pContext->IsLayerBlocked(m_Layer, what);
}

// Turns all eight handles on or off together, 0xFF having one bit for each. Does nothing before
// the handle records are placed.
void CFigure::SetHandleFlags(int inUse)
{
    if (m_HandleCount != 0)
        m_HandlesOff = inUse != 0 ? 0 : 0xFF;
}

// Does nothing when the records exist, so their size and flags survive repeated calls.
void CFigure::PlaceHandleRecords()
{
    if (m_HandleCount != 0)
        return;
    m_HandleCount = kHandleCount;
    m_HandleSize = CDPoint();
    m_HandlesOff = 0;
    m_HandlesGlued = 0;
}

void CFigure::ResetHandleRecords()
{
    // The records are placed at the corners and side middles of this size when read.
    if (m_HandleCount != 0)
        m_HandleSize = CDPoint(Width.GetValue(), Height.GetValue());
}

// The records have to be placed first, because ResetHandleRecords skips a figure whose handle
// count is 0.
void CFigure::PlaceForBind()
{
    PlaceHandleRecords();
    ResetHandleRecords();
    // Subtracting from 0.0 keeps a pin at 0 a plain 0, where a unary minus would give -0.0.
    SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
}

void CFigure::Refresh()
{
    RecalcGeometry();
    UpdateBounds();
    Invalidate();
}

void CFigure::DrawSelectionIfIdle(int mode)
{
    if (!IsTracked())
        DrawSelection(mode);
}

// A scaled pin is not registered with Width and Height, so a change of size does not reach it by
// itself and the recalculation is forced. A pin that is not scaled keeps its value.
void CFigure::RecalcScaledPin()
{
    if (LocPinX.IsScaled())
        LocPinX.ForceRecalc();
    if (LocPinY.IsScaled())
        LocPinY.ForceRecalc();
}

// ---- Bounds

void CFigure::UnionBounds(CDPoint& min, CDPoint& max, BOOL& first)
{
    if (first) {
        min = m_BoundsMin;
        max = m_BoundsMax;
        first = FALSE;
        return;
    }
    Widen(min, max, m_BoundsMin, m_BoundsMax);
}

// On FALSE the box and first are left untouched, so a skipped figure does not count as the first.
BOOL CFigure::GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first)
{
    if (GetNonPrinting() || IsLayerBlocked(1))
        return FALSE;
    CFigure::UnionBounds(min, max, first);
    return TRUE;
}

BOOL CFigure::GetBounds(CDPoint& min, CDPoint& max)
{
    min = m_BoundsMin;
    max = m_BoundsMax;
    return TRUE;
}

// TRUE as soon as the bounds stick out on one side, not only when they are wholly outside: bounds
// from 8 to 12 against a rectangle from 0 to 10 give TRUE. Touching the edge still counts as
// inside. Figures that do not print or are on a blocked layer are never reported.
BOOL CFigure::LiesOutsideRect(const CDRect& rect)
{
    if (IsLayerBlocked(1) || GetNonPrinting())
        return FALSE;
    return m_BoundsMin.x < rect.left || m_BoundsMin.y < rect.top || m_BoundsMax.x > rect.right ||
           m_BoundsMax.y > rect.bottom;
}

// Cuts the figure loose from its connections, parent and context and moves it to the origin, so
// that it can stand outside a drawing.
void CFigure::PrepareForLibrary()
{
    if (!m_Is2D) {
        m_pBeginConnect = nullptr;
        m_pEndConnect = nullptr;
        BeginXRef().SetTarget(nullptr);
        BeginYRef().SetTarget(nullptr);
        EndXRef().SetTarget(nullptr);
        EndYRef().SetTarget(nullptr);
        // Both middles are computed before an end is moved. The ends are then centred on 0: a
        // begin of 2 and an end of 8 have their middle at 5 and become -3 and 3.
        const double midX = (BeginX().GetValue() + EndX().GetValue()) / 2;
        const double midY = (BeginY().GetValue() + EndY().GetValue()) / 2;
        BeginX().SetValue(BeginX().GetValue() - midX);
        EndX().SetValue(EndX().GetValue() - midX);
        BeginY().SetValue(BeginY().GetValue() - midY);
        EndY().SetValue(EndY().GetValue() - midY);
    }
    m_pParent = nullptr;
    // Called before the pointer is cleared, as in CopyFrom, while the old context can still be
    // reached.
    if (m_pContext)
        NoteContextChanged();
    m_pContext = nullptr;
    SetParentTransform(FigureTransform());
    SetTrackMode(-1);
    OriginX.SetDouble(0.0);
    OriginY.SetDouble(0.0);
}

// The result is in page coordinates; out is written only when a candidate is found. There is no
// distance limit, so the caller has to judge whether the point is near enough.
BOOL CFigure::FindNearestConnectionPoint(CDPoint pagePoint, CDPoint& out)
{
    if (IsLayerBlocked(1))
        return FALSE;
    BOOL found = FALSE;
    double best = 0.0;
    auto consider = [&](CDPoint local) {
        const CDPoint page = LocalToPage(local);
        const double dx = page.x - pagePoint.x;
        const double dy = page.y - pagePoint.y;
        // The squared distance gives the same order as the true one and saves the square root.
        const double distance = dx * dx + dy * dy;
        if (found && distance >= best)
            return; // a tie keeps the earlier candidate
        found = TRUE;
        best = distance;
        out = page;
    };
    // The figure's own points go first, so they win a tie against the side middles and the centre.
    for (const auto& row : m_ConnectionPoints)
        consider(CDPoint(row->X.GetValue(), row->Y.GetValue()));
    // The side middles and the centre as the handle records place them.
    if (m_HandleCount >= kHandleCount) {
        const HandleRecords handles = GetHandles();
        for (std::size_t i = 1; i < kHandleCount; i += 2)
            consider(CDPoint(handles[i].x, handles[i].y));
        // The centre takes its x from one side middle and its y from another: in a 6 by 4 figure,
        // 3 from record 3 and 2 from record 1.
        consider(CDPoint(handles[3].x, handles[1].y));
    }
    return found;
}
