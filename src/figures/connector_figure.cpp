/*
 * Keeps the frame, path, controls and text of a connecting 1-D figure in step with its two end
 * points. The frame cells are formulas over BeginX to EndY, in one form for a routed connector and
 * another for a straight one; WriteFrameFormulaTexts picks the form by m_routed. Changes only
 * raise flags, and ProcessChangeFlags works them off in a fixed order: glue of the ends, route,
 * then text formulas, since each step reads what the one before it wrote. Controls and pins are
 * numbered from the end of the route backwards, which the index arithmetic relies on.
 */
#include "figures/connector_figure.h"

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figure/link_registry.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr UINT kNotConvertedTo2D = 33122;
constexpr UINT kFormatBehaviourCaption = 33147;
// Six rows make five segments; the three inner ones each have a control, the first and last have
// none.
constexpr int kRouteRows = 6;
constexpr int kControlCount = 3;
constexpr BYTE kTextBackground = 16; // colour 15 of the drawing's table, plus one
// Raised when the frame formulas are written and taken down in ProcessChangeFlags, so that the
// text centre formulas are looked at again once the route has its final rows.
constexpr DWORD kTextFormulasPending = 0x2;
constexpr double kStraightHeight = 100.0; // 10 mm on paper, times the drawing scale
// ConnectorCentreReadsRoute compares a cell's formula with the same text that was written, so both
// uses must share these constants.
constexpr const char* kCentreXFormula = "_CenterX()";
constexpr const char* kCentreYFormula = "_CenterY()";

// Links of the old formula are released before its text is replaced. The new text is not compiled
// here; WriteFrameFormulaTexts compiles once all the texts are in place.
void SetCellFormula(CFigure& figure, CCell& cell, const char* formula)
{
    figure.ReleaseCellLinks(&cell);
    cell.SetFormula(formula);
}

// The formula goes before the value is set, so the cell is left holding a plain constant.
void SetCellValue(CFigure& figure, CCell& cell, double value)
{
    figure.ReleaseCellLinks(&cell);
    cell.ClearFormula();
    cell.SetValue(value);
}

// Whether the text origin cell's compiled centre formula already reads every row of the route,
// as compiling it again would register it: the formula is the frame's own, its tokens are there
// and each row's coordinate lists the cell among its readers. A compile first forgets the
// cell's reads, so these are the reads of its last compile, made with these rows.
bool ConnectorCentreReadsRoute(CConnectorFigure& connector, CCell& cell, const char* formula,
                               bool x)
{
    if (!cell.GetTokens() || cell.GetFormula() != formula || connector.Is2D() ||
        !connector.IsRouted())
        return false;
    const CLinkRegistry* links = connector.GetLinkRegistry();
    CGeometrySection* route = connector.GetGeometrySection(0);
    // Without rows the loop below would find nothing missing and answer true, so an empty route
    // has to be refused here.
    if (!links || !route || route->m_Rows.empty())
        return false;
    // One row whose cell is not registered, such as a row added since the last compile, is enough
    // to require a new compile.
    for (const auto& row : route->m_Rows) {
        if (!links->IsReadBy(x ? &row->X : &row->Y, &cell))
            return false;
    }
    return true;
}

// A point of one of the row's point pairs (X/Y, A/B, C/D) whose two cells are both scaled.
struct KeptPoint {
    // The cells are borrowed from the figure's rows, so a kept point is good only while no row is
    // removed.
    CCell* x = nullptr;
    CCell* y = nullptr;
    CDPoint parent;
};

} // namespace

// ---- Construction

CConnectorFigure::CConnectorFigure()
{
    InitEnds(CDPoint());
}

CConnectorFigure::CConnectorFigure(ForReading) : CGeometryFigure(ForReading{})
{
    InitEnds(CDPoint());
}

CConnectorFigure::CConnectorFigure(CFigure* parent, CDPoint pagePoint)
    : CGeometryFigure(parent, pagePoint)
{
    InitEnds(pagePoint);
    // Set directly, because SetRouted would convert a frame and report cells, and this frame has
    // not been written yet. It must precede WriteFrameFormulaTexts, which chooses the formulas by
    // it.
    m_routed = 1;
    CGeometrySection* section = FirstSection();
    const CDPoint local = PageToLocal(pagePoint);
    // The rows are made proportional once the frame has shrunk to the point, below.
    for (int i = 1; section && i < kRouteRows; ++i) {
        // Numbering starts at 1 because row 0 is expected in the section already; with rows 1 to 5
        // the route has its six.
        auto row = std::make_unique<CPathRow>(this, i, section, 0, RowKind::LineTo);
        row->X.ClearFormula();
        row->Y.ClearFormula();
        row->X.SetValue(local.x);
        row->Y.SetValue(local.y);
        section->AppendRow(std::move(row));
    }
    CreateControls();
    // Not reported: the figure joins its page only after construction.
    WriteFrameFormulaTexts();
    // Compiling does not give the cells the values needed below, so they are recalculated here,
    // Width and Height before the pins that are half of them. Both ends lie on one point, so Width
    // and Height come to 0. Angle is missing from the list because a routed frame holds it as the
    // constant 0.
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY),
                        static_cast<CCell*>(&LocPinX), static_cast<CCell*>(&LocPinY)})
        cell->ForceRecalc();
    // Must follow the new LocPinX and LocPinY and come before the point is converted to local
    // units again.
    UpdateNegLocPin();
    // The frame shrank to the point: every row lies on it again in the new local units.
    const CDPoint onPoint = PageToLocal(pagePoint);
    // Starts at 0, unlike the loop that made the rows, so that the first row is moved and made
    // proportional as well.
    for (int i = 0; section && i < section->GetRowCount(); ++i) {
        CGeometryRow* row = section->GetRow(i);
        row->X.SetValue(onPoint.x);
        row->Y.SetValue(onPoint.y);
        MakeCellProportional(&row->X, &Width);
        MakeCellProportional(&row->Y, &Height);
    }
    RecalcGeometry();
}

CConnectorFigure::~CConnectorFigure()
{
    ClearRoute();
}

std::unique_ptr<CConnectorFigure> CConnectorFigure::CreateOrthogonal(CFigure* parent,
                                                                     CDPoint pagePoint)
{
    return std::make_unique<CConnectorFigure>(parent, pagePoint);
}

// Gives every constructor the same start: both ends on one point, nothing glued, no reference
// cells and all pins unused.
void CConnectorFigure::InitEnds(CDPoint pagePoint)
{
    // The end cells hold coordinates of the parent; without a parent the page point is taken as it
    // is.
    const CDPoint p = m_pParent ? m_pParent->PageToLocal(pagePoint) : pagePoint;
    for (CDoubleCell* cell : {&BeginX(), &EndX()})
        SetCellValue(*this, *cell, p.x);
    for (CDoubleCell* cell : {&BeginY(), &EndY()})
        SetCellValue(*this, *cell, p.y);
    Set2DFlag(FALSE);
    SetBeginConnect(nullptr);
    SetEndConnect(nullptr);
    for (CRefCell* reference : {&BeginXRef(), &BeginYRef(), &EndXRef(), &EndYRef()})
        reference->SetTarget(nullptr);
    SetBeginConnectKind(GlueMode::Point);
    SetEndConnectKind(GlueMode::Point);
    if (CTextBlock* block = GetTextBlock())
        block->TextBkgnd.SetValue(kTextBackground);
    m_Pins = {};
}

void CConnectorFigure::CreateControls()
{
    // Old rows go first, so a repeated call, as from AttachToContext, ends with exactly
    // kControlCount controls.
    DeleteControlRows();
    for (int i = 0; i < kControlCount; ++i) {
        auto control = std::make_unique<CControlRow>();
        // The value agrees with the factor given to MakeScaled: with a Width of 40 the control
        // starts at 20 and stays at half the width.
        control->X.SetValue(Width.GetValue() * 0.5);
        control->Y.SetValue(Height.GetValue() * 0.5);
        control->X.MakeScaled(&Width, 0.5);
        control->Y.MakeScaled(&Height, 0.5);
        control->XBehaviour.SetValue(0);
        control->YBehaviour.SetValue(0);
        AppendControl(std::move(control));
    }
}

// ---- Frame formulas and routing on or off

void CConnectorFigure::WriteFrameFormulas()
{
    // The cells are reported before their formulas are replaced. Without a context there is nobody
    // to report to and only the formulas are written.
    if (m_pContext) {
        for (CCell* cell : {static_cast<CCell*>(&Height), static_cast<CCell*>(&Width),
                            static_cast<CCell*>(&Angle), static_cast<CCell*>(&OriginX),
                            static_cast<CCell*>(&OriginY), static_cast<CCell*>(&LocPinX),
                            static_cast<CCell*>(&LocPinY)})
            m_pContext->CellChanged(cell, this);
        if (CTextBlock* block = GetTextBlock()) {
            for (CCell* cell :
                 {static_cast<CCell*>(&block->TextWidth), static_cast<CCell*>(&block->TextHeight),
                  static_cast<CCell*>(&block->TextOriginX),
                  static_cast<CCell*>(&block->TextOriginY)})
                m_pContext->CellChanged(cell, this);
        }
    }
    WriteFrameFormulaTexts();
}

// A routed frame is the upright box around the ends: Begin (10,10) and End (40,50) give Width 30,
// Height 40 and the origin (25,30). A straight frame is turned along the line instead, with a
// height that does not depend on the ends. The origin is the midpoint of the ends in both forms.
void CConnectorFigure::WriteFrameFormulaTexts()
{
    CTextBlock* block = GetTextBlock();
    SetCellFormula(*this, OriginX, "(BeginX+EndX)/2");
    SetCellFormula(*this, OriginY, "(BeginY+EndY)/2");
    if (m_routed) {
        SetCellFormula(*this, Width, "_FABS(BeginX-EndX)");
        SetCellFormula(*this, Height, "_FABS(BeginY-EndY)");
        // The routed Width and Height are plain differences along the parent's axes, which holds
        // only for a frame that is not turned.
        SetCellValue(*this, Angle, 0.0);
        m_LockFlags |= LockFlag::Height;
        m_MiscFlags &= ~MiscFlag::AlignBox;
    } else {
        SetCellFormula(*this, Width, "_HIP(EndX-BeginX;EndY-BeginY)");
        const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
        // A constant, not a formula: it takes the drawing scale of this moment, or 1 while there
        // is no context.
        SetCellValue(*this, Height, kStraightHeight * scale);
        SetCellFormula(*this, Angle, "FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
        m_LockFlags &= ~LockFlag::Height;
        m_MiscFlags |= MiscFlag::AlignBox;
    }
    // The pins lose their old links and formulas before being tied to half the size. Half is what
    // matches OriginX and OriginY, which give the middle of the two ends.
    for (CCell* pin : {static_cast<CCell*>(&LocPinX), static_cast<CCell*>(&LocPinY)}) {
        ReleaseCellLinks(pin);
        pin->ClearFormula();
    }
    LocPinX.MakeScaled(&Width, 0.5);
    LocPinY.MakeScaled(&Height, 0.5);

    if (block) {
        SetCellFormula(*this, block->TextWidth, "_Max(_TextWidth(TheText);0.5 in)");
        SetCellFormula(*this, block->TextHeight, "_TextHeight(TheText;TextWidth)");
        SetCellFormula(*this, block->TextOriginX, kCentreXFormula);
        SetCellFormula(*this, block->TextOriginY, kCentreYFormula);
        // TextWidth comes first because the formula of TextHeight reads it.
        for (CCell* cell :
             {static_cast<CCell*>(&block->TextWidth), static_cast<CCell*>(&block->TextHeight),
              static_cast<CCell*>(&block->TextOriginX), static_cast<CCell*>(&block->TextOriginY)}) {
            cell->Compile(this);
            cell->ForceRecalc();
        }
        // The centre formulas were compiled with the rows as they are now; a later change of the
        // route can outdate them, so ProcessChangeFlags checks them again.
        AddChangeFlags(kTextFormulasPending);
    }
    // Only compiled, not recalculated: a caller that needs the new frame at once, as the
    // constructor and SetRouted do, forces the cells itself.
    for (CCell* cell :
         {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height), static_cast<CCell*>(&Angle),
          static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY),
          static_cast<CCell*>(&LocPinX), static_cast<CCell*>(&LocPinY)})
        cell->Compile(this);
}

// Switches between routed and straight form without moving the path on the page. Any non-zero
// argument counts as 1, and asking for the present state does nothing, so the formulas are not
// rewritten then.
void CConnectorFigure::SetRouted(int routed)
{
    const BYTE wanted = routed != 0 ? 1 : 0;
    if (wanted == m_routed)
        return;
    m_routed = wanted;
    CGeometrySection* first = FirstSection();
    if (wanted && first) {
        // Row 0 is left out because it starts the path and draws no segment of its own.
        for (int i = 1; i < first->GetRowCount(); ++i) {
            CGeometryRow* row = first->GetRow(i);
            if (row && row->GetRowType() == RowType::Path)
                row->SetKind(RowKind::LineTo);
        }
    }

    // Every point held by scaled cells keeps its place in the parent while the frame changes.
    const FigureTransform identity;
    std::vector<KeptPoint> kept;
    for (const auto& section : m_Sections) {
        for (const auto& row : section->m_Rows) {
            // The step of 2 goes from pair to pair and relies on each y part coming directly after
            // its x part in RowPart.
            for (int part = RowPart::X; part <= RowPart::C; part += 2) {
                CCell* x = row->GetCell(part);
                CCell* y = row->GetCell(part + 1);
                // A pair with a missing or unscaled cell is passed over and keeps its local
                // values.
                if (!x || !y || !x->IsScaled() || !y->IsScaled())
                    continue;
                // Converted with the old frame, so this has to happen before WriteFrameFormulas;
                // afterwards the same local values would mean another place.
                kept.push_back(
                    {x, y, LocalToParent(identity, CDPoint(x->GetValue(), y->GetValue()))});
            }
        }
    }

    WriteFrameFormulas();
    // The conversion back needs the values of the new frame, so they are calculated now, again
    // with Width and Height before the pins.
    for (CCell* cell :
         {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height), static_cast<CCell*>(&Angle),
          static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY),
          static_cast<CCell*>(&LocPinX), static_cast<CCell*>(&LocPinY)})
        cell->ForceRecalc();
    SetNegLocPin(-LocPinX.GetValue(), -LocPinY.GetValue());
    for (const KeptPoint& point : kept) {
        const CDPoint local = ParentToLocal(identity, point.parent);
        point.x->SetValue(local.x);
        point.y->SetValue(local.y);
        // The proportion is made anew, since the one held before belonged to the old Width and
        // Height.
        MakeCellProportional(point.x, &Width);
        MakeCellProportional(point.y, &Height);
    }
    for (CCell* cell :
         {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height), static_cast<CCell*>(&OriginX),
          static_cast<CCell*>(&OriginY), static_cast<CCell*>(&Angle)})
        OnCellChanged(cell);
    // The points have been fitted to the new frame above, so the size change is not left pending
    // for them.
    ClearStateFlags(ChangeBit::SizeChanged);
    if (wanted)
        PlaceControls();
    RecalcGeometry();
}

// Turns a routed connector into a straight one as an undoable step: record, report the control
// cells while they still exist, hand the control rows to the undo records, then convert the frame.
void CConnectorFigure::DropRouting()
{
    if (!m_routed)
        return;
    AddUndoRecord(std::make_unique<CEditRecord>(45, this, 1));
    for (const auto& control : GetControls()) {
        for (CCell* cell : {&control->X, &control->Y, &control->XDyn, &control->YDyn}) {
            if (m_pContext)
                m_pContext->CellChanged(cell, this);
        }
    }
    // Going from the last row down keeps the remaining indices valid; three controls are recorded
    // with indices 2, 1 and 0. Each removed row passes into its undo record, which owns it from
    // then on.
    for (int i = static_cast<int>(GetControls().size()) - 1; i >= 0; --i) {
        std::unique_ptr<CControlRow> row = RemoveControlRow(i);
        if (row)
            AddUndoRecord(std::make_unique<CEditRecord>(
                EditKind::InsertControlRow, this,
                std::make_unique<ControlRowPayload>(std::move(row), i)));
    }
    SetRouted(0);
}

// ---- Controls and the route's rows

CGeometrySection* CConnectorFigure::FirstSection() const
{
    // The figure keeps ownership. The answer is null without sections, which callers have to
    // check.
    return m_Sections.empty() ? nullptr : m_Sections.front().get();
}

void CConnectorFigure::PlaceControl(int index)
{
    CGeometrySection* section = FirstSection();
    const auto controls = GetControls();
    if (!section || index < 0 || index >= static_cast<int>(controls.size()))
        return;
    const int n = section->GetRowCount();
    // Controls count back from the end of the route: with six rows, control 0 sits between rows 3
    // and 4 and control 2 between rows 1 and 2. A short route can give an index below 0, which the
    // null check after these lines is there to catch.
    const CGeometryRow* a = section->GetRow(n - 3 - index);
    const CGeometryRow* b = section->GetRow(n - 2 - index);
    if (!a || !b)
        return;
    CControlRow& control = *controls[static_cast<std::size_t>(index)];
    const CDPoint middle((a->X.GetValue() + b->X.GetValue()) / 2,
                         (a->Y.GetValue() + b->Y.GetValue()) / 2);
    control.X.SetValue(middle.x);
    control.Y.SetValue(middle.y);
    // XDyn and YDyn take the same middle as plain values; only X and Y are tied to the frame
    // below.
    control.XDyn.SetValue(middle.x);
    control.YDyn.SetValue(middle.y);
    MakeCellProportional(&control.X, &Width);
    MakeCellProportional(&control.Y, &Height);
}

// Places just the controls that are shown and leaves their state alone; UpdateControlsFromRows is
// the one that decides which are shown.
void CConnectorFigure::PlaceControls()
{
    const auto controls = GetControls();
    for (int i = 0; i < kControlCount && i < static_cast<int>(controls.size()); ++i) {
        if (controls[static_cast<std::size_t>(i)]->m_ShowHandle)
            PlaceControl(i);
    }
}

void CConnectorFigure::UpdateControlsFromRows()
{
    CGeometrySection* section = FirstSection();
    const auto controls = GetControls();
    if (!section)
        return;
    const int n = section->GetRowCount();
    for (int i = 0; i < kControlCount && i < static_cast<int>(controls.size()); ++i) {
        const CGeometryRow* a = section->GetRow(n - 3 - i);
        const CGeometryRow* b = section->GetRow(n - 2 - i);
        if (!a || !b)
            continue;
        PlaceControl(i);
        CControlRow& control = *controls[static_cast<std::size_t>(i)];
        // Rows (0,5) and (10,5) give X behaviour 1, Y behaviour 0 and a visible handle. Two rows
        // on the same point give 0 for both, and the handle of that empty segment is hidden.
        const bool xDiffers = a->X.GetValue() != b->X.GetValue();
        const bool yDiffers = a->Y.GetValue() != b->Y.GetValue();
        control.XBehaviour.SetValue(xDiffers ? 1 : 0);
        control.YBehaviour.SetValue(yDiffers ? 1 : 0);
        control.m_ShowHandle = xDiffers || yDiffers ? 1 : 0;
        // A pin in use follows its control, in coordinates of the parent; an unused pin keeps its
        // old position.
        if (m_Pins[static_cast<std::size_t>(i)].state != 0)
            m_Pins[static_cast<std::size_t>(i)].position =
                LocalPointToParent(CDPoint(control.X.GetValue(), control.Y.GetValue()));
    }
}

// Counts only segments with a length: rows at (0,0), (5,0), (5,0) and (5,8) give 2. GetCenter
// works with this number as m_SegmentCount.
int CConnectorFigure::CountRouteSegments()
{
    const CGeometrySection* section = FirstSection();
    if (!section)
        return 0;
    int count = 0;
    for (int i = 1; i < section->GetRowCount(); ++i) {
        const CGeometryRow* a = section->GetRow(i - 1);
        const CGeometryRow* b = section->GetRow(i);
        if (a->X.GetValue() != b->X.GetValue() || a->Y.GetValue() != b->Y.GetValue())
            ++count;
    }
    return count;
}

CDPoint CConnectorFigure::ParentPointToLocal(CDPoint point)
{
    return ParentToLocal(FigureTransform(), point);
}

CDPoint CConnectorFigure::LocalPointToParent(CDPoint point)
{
    return LocalToParent(FigureTransform(), point);
}

// ---- Pins and route style

const SegmentPin& CConnectorFigure::GetPin(int index) const
{
    // Static because a reference is returned; it answers for an index out of range.
    static const SegmentPin none;
    if (index < 0 || index >= kPinCount)
        return none;
    return m_Pins[static_cast<std::size_t>(index)];
}

void CConnectorFigure::SetPinState(int index, int state)
{
    if (index >= 0 && index < kPinCount)
        m_Pins[static_cast<std::size_t>(index)].state = state;
}

void CConnectorFigure::SetPinPosition(int index, CDPoint position)
{
    if (index >= 0 && index < kPinCount)
        m_Pins[static_cast<std::size_t>(index)].position = position;
}

// Packs the three states into decimal digits, pin 0 first: states 1, 0 and 2 give 102. This can be
// unpacked again only while each state is a single digit.
int CConnectorFigure::GetRouteStyle()
{
    return m_Pins[0].state * 100 + m_Pins[1].state * 10 + m_Pins[2].state;
}

void CConnectorFigure::SetRouteStyle(int style)
{
    // Reverses GetRouteStyle: 102 gives 2 for pin 2, 0 for pin 1 and 1 for pin 0. Pin 0 takes all
    // that is left above the tens.
    m_Pins[2].state = style % 10;
    m_Pins[1].state = (style / 10) % 10;
    m_Pins[0].state = style / 100;
}

void CConnectorFigure::OffsetRoute(CDPoint offset)
{
    if (!IsRouting())
        return;
    // A pin in state 1 takes only the x part of the offset and one in state 2 only the y part;
    // MoveBy, by contrast, shifts both coordinates of every pin in use.
    for (SegmentPin& pin : m_Pins) {
        if (pin.state == 1)
            pin.position.x += offset.x;
        else if (pin.state == 2)
            pin.position.y += offset.y;
    }
}

// Takes the positions of the pins in use anew from where their controls lie; no row is written
// here.
void CConnectorFigure::RebuildRoute()
{
    if (!IsRouting())
        return;
    const auto controls = GetControls();
    CFigure* parent = GetParent();
    for (int i = 0; i < kPinCount && i < static_cast<int>(controls.size()); ++i) {
        SegmentPin& pin = m_Pins[static_cast<std::size_t>(i)];
        if (pin.state == 0)
            continue;
        const CControlRow& control = *controls[static_cast<std::size_t>(i)];
        const CDPoint inParent =
            LocalPointToParent(CDPoint(control.X.GetValue(), control.Y.GetValue()));
        pin.position = parent ? parent->LocalToParent(FigureTransform(), inParent) : inParent;
    }
}

// ---- Replaced operations

BOOL CConnectorFigure::HasGeometrySection()
{
    // FALSE while routing even though the section exists, so this must not be used to test whether
    // FirstSection has something to return.
    return IsRouting() ? FALSE : TRUE;
}

BOOL CConnectorFigure::HasControlsSection()
{
    return IsRouting() ? FALSE : TRUE;
}

BOOL CConnectorFigure::HasVariablesSection()
{
    return IsRouting() ? FALSE : TRUE;
}

void CConnectorFigure::MoveBy(CDPoint offset)
{
    CGeometryFigure::MoveBy(offset);
    if (Is2D())
        return;
    CFigure* parent = GetParent();
    CDPoint v = offset;
    if (parent) {
        // An offset is a direction, not a point, so the parent's own position must drop out. With
        // an unturned parent at (100,50), the offset (10,0) becomes (-90,-50) and zero becomes
        // (-100,-50), leaving (10,0).
        const CDPoint to = parent->PageToLocal(offset);
        const CDPoint from = parent->PageToLocal(CDPoint());
        v = CDPoint(to.x - from.x, to.y - from.y);
    }
    for (SegmentPin& pin : m_Pins) {
        if (pin.state != 0)
            pin.position = pin.position + v;
    }
}

// The frame of a 1-D connector is set by its ends, so there is nothing to fit: the text cells are
// evaluated and a straight connector is marked for repainting.
void CConnectorFigure::FitToContents()
{
    if (Is2D()) {
        CGeometryFigure::FitToContents();
        return;
    }
    EvaluateTextCells();
    if (!m_routed) {
        if (m_pContext)
            m_pContext->AddChangedFigure(this);
        AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    }
}

void CConnectorFigure::SetBoundsBox(CDPoint min, CDPoint max)
{
    // Ignored for a 1-D connector, whose size comes from the formulas over its ends.
    if (Is2D())
        CGeometryFigure::SetBoundsBox(min, max);
}

void CConnectorFigure::AttachToContext(CDrawContext* context, CFigureList* figures)
{
    CGeometryFigure::AttachToContext(context, figures);
    if (!IsRouting())
        return;
    // The controls must be complete before UpdateControlsFromRows, which only fills in those it
    // finds.
    if (GetControls().size() != static_cast<std::size_t>(kControlCount))
        CreateControls();
    UpdateControlsFromRows();
    m_SegmentCount = CountRouteSegments();
}

CDPoint CConnectorFigure::GetCenter(CDPoint& out)
{
    const CGeometrySection* section = FirstSection();
    const int n = section ? section->GetRowCount() : 0;
    const int s = m_SegmentCount;
    // Without a usable segment count, as before AttachToContext has counted or when all rows
    // coincide, the general centre is used.
    if (!IsRouting() || s <= 0 || s >= n)
        return CGeometryFigure::GetCenter(out);
    // Counts from the end, taking the segments with a length to be the last ones. With six rows,
    // five segments give r = 3 and the middle between rows 2 and 3; four segments also give r = 3,
    // but then the corner at row 3 itself is the centre.
    const int r = n - s / 2 - 1;
    const CGeometryRow* row = section->GetRow(r);
    const CGeometryRow* before = section->GetRow(r - 1);
    if (!row || !before)
        return CGeometryFigure::GetCenter(out);
    if (s % 2 == 1)
        out = CDPoint((before->X.GetValue() + row->X.GetValue()) / 2,
                      (before->Y.GetValue() + row->Y.GetValue()) / 2);
    else
        out = row->GetEndPoint();
    return out;
}

void CConnectorFigure::ReleaseSections()
{
    ClearRoute();
    CGeometryFigure::ReleaseSections();
}

std::unique_ptr<CFigure> CConnectorFigure::Clone()
{
    auto copy = std::make_unique<CConnectorFigure>();
    copy->CopyConnectorFrom(*this);
    return copy;
}

void CConnectorFigure::CopyConnectorFrom(const CConnectorFigure& source)
{
    CopyGeometryFrom(source);
    // Copied directly, because SetRouted would write the frame formulas over those of the copy.
    m_routed = source.m_routed;
    m_SegmentCount = source.m_SegmentCount;
}

void CConnectorFigure::ReverseEnds()
{
    CGeometryFigure::ReverseEnds();
    if (!IsRouting())
        return;
    const auto controls = GetControls();
    int last = -1;
    // Looks for the highest shown control, which lies nearest the begin. With all three shown,
    // pins 0 and 2 change places and pin 1 stays; with only control 0 shown, nothing is swapped.
    for (int i = kControlCount - 1; i >= 1; --i) {
        if (i < static_cast<int>(controls.size()) &&
            controls[static_cast<std::size_t>(i)]->m_ShowHandle) {
            last = i;
            break;
        }
    }
    if (last > 0)
        std::swap(m_Pins[0], m_Pins[static_cast<std::size_t>(last)]);
    // The route is found again with the swapped pins before its rows are written.
    RecalcRoute();
    WriteRouteRows();
}

void CConnectorFigure::UpdateParentFormulas()
{
    CGeometryFigure::UpdateParentFormulas();
    if (!Is2D())
        WriteFrameFormulas();
}

BOOL CConnectorFigure::OnCellChanged(CCell* cell)
{
    if (!IsRouting() || (cell != &Width && cell != &Height))
        return CGeometryFigure::OnCellChanged(cell);
    // The route's rows are written by the router, so a routed connector does not scale them.
    if (cell == &Width)
        CFigure::OnWidthChanged();
    else
        CFigure::OnHeightChanged();
    // This path goes past CGeometryFigure to the handlers of CFigure, so the text block is told of
    // the new size here.
    if (CTextBlock* block = GetTextBlock()) {
        if (cell == &Width)
            block->OnOwnerWidthChanged();
        else
            block->OnOwnerHeightChanged();
    }
    AddChangeFlags(0x92479);
    return TRUE;
}

// Renews the glue of one end: it leaves the registry, is calculated again, and is registered anew
// only if it still holds.
void CConnectorFigure::RebuildEndGlue(int end)
{
    const bool begin = end == EndFlag::Begin;
    CFigure* target = begin ? GetBeginConnect() : GetEndConnect();
    if (target && m_pContext)
        m_pContext->RemoveGlue(this, target, begin ? EndFlag::Begin : EndFlag::End);
    RecalcConnectorGlue(begin ? RecalcFlag::Begin : RecalcFlag::End);
    // Read again because the recalculation may have changed or cleared the target.
    target = begin ? GetBeginConnect() : GetEndConnect();
    const CRefCell& reference = begin ? BeginXRef() : EndXRef();
    const int mode = begin ? GetBeginConnectKind() : GetEndConnectKind();
    // Point glue needs a reference cell as well as a target, while dynamic glue stands with the
    // target alone. An end meeting neither is set free below.
    if (target &&
        ((reference.GetTarget() && mode == GlueMode::Point) || mode == GlueMode::Dynamic)) {
        if (m_pContext)
            m_pContext->AddGlue(this, target);
        return;
    }
    if (begin)
        SetBeginConnect(nullptr);
    else
        SetEndConnect(nullptr);
}

int CConnectorFigure::ProcessChangeFlags()
{
    if (Is2D())
        return CGeometryFigure::ProcessChangeFlags();
    // While the glue is frozen, the moved flags of the ends are still cleared, so those moves are
    // dropped, not put off.
    const bool frozen = (m_ChangeFlags & ChangeBit::GlueFrozen) != 0;
    if ((m_ChangeFlags & ChangeBit::BeginMoved) != 0 && !frozen)
        RebuildEndGlue(EndFlag::Begin);
    ClearStateFlags(ChangeBit::BeginMoved);
    if ((m_ChangeFlags & ChangeBit::EndMoved) != 0 && !frozen)
        RebuildEndGlue(EndFlag::End);
    ClearStateFlags(ChangeBit::EndMoved);
    // Cleared before the call, so a flag raised again by it would remain for the next round.
    if ((m_ChangeFlags & ChangeBit::DynamicEnds) != 0) {
        ClearStateFlags(ChangeBit::DynamicEnds);
        MakeRelativeToParent();
    }
    // Comes after both ends have been glued again, as the route runs between their final places.
    // The negated pin is renewed first, so that the route is worked out with the current frame.
    if ((m_ChangeFlags & ChangeBit::EndpointsMoved) != 0 && !frozen && m_routed) {
        SetNegLocPin(-LocPinX.GetValue(), -LocPinY.GetValue());
        RecalcRoute();
        WriteRouteRows();
        AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    }
    // Has to follow WriteRouteRows, because the centre formulas read the coordinates of the rows.
    if ((m_ChangeFlags & kTextFormulasPending) != 0) {
        ClearStateFlags(kTextFormulasPending);
        // The centre formulas follow the route's rows. Compiled with these rows in this
        // registry (as the frame formulas were just written), they are kept: a compile would
        // build the same tokens and reads again.
        if (CTextBlock* block = GetTextBlock()) {
            for (const auto& [cell, formula, x] :
                 {std::tuple<CCell*, const char*, bool>{&block->TextOriginX, kCentreXFormula, true},
                  std::tuple<CCell*, const char*, bool>{&block->TextOriginY, kCentreYFormula,
                                                        false}}) {
                if (ConnectorCentreReadsRoute(*this, *cell, formula, x))
                    cell->SetGuarded(FALSE);
                else
                    cell->Compile(this);
            }
        }
        // What depends on the shape is told through the cells that carry it: the rows of a route,
        // or the Width and Height of a straight line.
        if (m_routed) {
            NotifyRowCells();
        } else if (m_pContext) {
            m_pContext->CellChanged(&Width, this);
            m_pContext->CellChanged(&Height, this);
        }
    }
    return CGeometryFigure::ProcessChangeFlags();
}

// TRUE asks for a 2-D figure, despite the name. A routed connector refuses with a warning and
// FALSE, and nothing about it has changed by then.
BOOL CConnectorFigure::Set1D(BOOL make2D)
{
    if (!make2D || !m_routed || Is2D())
        return CGeometryFigure::Set1D(make2D);
    // A routed connector stays 1-D. No step may be stored while the warning is up.
    CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    CUndoHistory* history = drawing ? &drawing->GetUndoHistory() : nullptr;
    // The message box runs its own message loop, so other work can arrive while it is open; the
    // history stays locked until it closes.
    if (history)
        history->SetLocked(TRUE);
    MessageBox(LoadString(kNotConvertedTo2D), LoadString(kFormatBehaviourCaption),
               MB_OK | MB_ICONWARNING);
    if (history)
        history->SetLocked(FALSE);
    return FALSE;
}
