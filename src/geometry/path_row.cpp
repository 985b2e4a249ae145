/*
 * Carries one row of a figure's path as a straight line, an arc or an elliptical arc, with a
 * stored kind that selects the body for drawing, hit testing, bounds, cached points and line-end
 * cuts. X and Y hold the end point and A and B the control point, in the figure's local units; a
 * segment starts where the row before it ends, so results depend on row order. Curve state and the
 * cells C and D live in a slot of a store shared by the whole process, which a row takes when it
 * first needs to write them. Line-end trimming starts at the tip and passes from row to row until
 * one of them finds the cut.
 */
#include "geometry/path_row.h"

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/pen.h"
#include "platform/text/win_format.h"
#include "render/gdi_surface.h"
#include "table/shape_sheet_section.h"
#include "view/draw_context.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace {

// The glyph column that marks a selected handle; it overrides the column the caller asked for.
constexpr int kSelectedColumn = 5;
// Limits how far the axis handles stand from the control point, since their distance grows with
// the ellipse's aspect and would otherwise have no bound.
constexpr double kAxisHandleCap = 6400.0; // device units
// AddFigureAngle stores an angle this close to a full turn as 0.
constexpr double kAngleTolerance = 1e-6;

double Distance(CDPoint a, CDPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Equal points give 0, because atan2(0, 0) is 0, so callers need no separate case for a direction
// that does not exist.
double AngleTo(CDPoint from, CDPoint to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Both corners must already hold real coordinates, since they are compared with the point and not
// set afresh.
void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

POINT ClampedDevice(POINT point)
{
    return {std::clamp<LONG>(point.x, -kRowDeviceLimit, kRowDeviceLimit),
            std::clamp<LONG>(point.y, -kRowDeviceLimit, kRowDeviceLimit)};
}

// Brings an angle into (-pi, pi] by whole turns of the stored two pi. A far-off angle is first
// reduced in one step, so that no loop runs for long.
double BringIntoHalfTurn(double angle)
{
    // An infinite angle has no remainder and fmod would make it NaN, so non-finite input becomes 0
    // here.
    if (!std::isfinite(angle))
        return 0.0;
    if (std::fabs(angle) > 1e6)
        angle = std::fmod(angle, kTwoPi);
    // The interval is open at its lower end: -pi is turned into pi, and 3.5 pi goes through 1.5 pi
    // to -0.5 pi.
    while (angle <= -kPi)
        angle += kTwoPi;
    while (angle > kPi)
        angle -= kTwoPi;
    return angle;
}

// Gives nothing for a row without cached points, so that a caller can skip the row or fall back to
// another point.
std::optional<CDPoint> FirstPointOf(const CGeometryRow& row)
{
    if (row.GetPoints().empty())
        return std::nullopt;
    return row.GetPoints().front();
}

std::optional<CDPoint> LastPointOf(const CGeometryRow& row)
{
    if (row.GetPoints().empty())
        return std::nullopt;
    return row.GetPoints().back();
}

const char* KindLabel(int kind)
{
    switch (kind) {
    case RowKind::ArcTo: return ".ArcTo";
    case RowKind::EllipseTo: return ".EllipseTo";
    default: return ".LineTo";
    }
}

// The curves of arc rows: chunks of slots that never move, so that a slot number finds its
// curve without a lock, and a list of free slots threaded through the slots themselves. All of
// it starts zeroed and is never destroyed: rows that die during exit still give slots back.
// Free slots are poisoned for the address sanitizer, so a curve used after its row let it go
// is still caught.
constexpr std::uint32_t kArcChunkBits = 10;
// With 1024 slots in a chunk and 65536 chunks the store can number 67,108,864 slots.
constexpr std::uint32_t kArcChunkSize = 1u << kArcChunkBits;
constexpr std::uint32_t kArcChunkCount = 1u << 16;

// The mutex guards the two counters and the links inside free slots. PartAt reads the chunk table
// without it, which works because a chunk pointer does not change once set and a slot number is
// handed out only after its chunk exists.
struct ArcSlotStore {
    std::mutex mutex;
    void* chunks[kArcChunkCount]; // of CPathRow::ArcPart
    std::uint32_t made;     // slots handed out from the chunks so far
    std::uint32_t freeHead; // the first free slot plus one; 0: none
};

constinit ArcSlotStore g_ArcSlots{};

} // namespace

// The curve's slot number takes the bytes the base class leaves free, and C and D live in the
// slot: a straight row fills three cache lines of the row pool.
static_assert(sizeof(CPathRow) <= 192);

// Reuses the slot freed last, or else takes the next one never used and allocates its chunk on
// first need. Slot 2053, for example, is place 5 of chunk 2. Throws std::bad_alloc when memory or
// slot numbers run out.
std::uint32_t CPathRow::TakeArcSlot(const PathArcState& initial)
{
    std::uint32_t slot = 0;
    {
        const std::lock_guard lock(g_ArcSlots.mutex);
        if (g_ArcSlots.freeHead != 0) {
            slot = g_ArcSlots.freeHead - 1;
            ArcPart* place = &PartAt(slot);
            // The poison has to go before the link is read, or the address sanitizer would report
            // that read.
            ASAN_UNPOISON_MEMORY_REGION(place, sizeof(ArcPart));
            // A free slot holds no live curve, only the number of the next free slot in its first
            // bytes, in the same plus-one form as freeHead.
            std::memcpy(&g_ArcSlots.freeHead, place, sizeof(std::uint32_t));
        } else {
            slot = g_ArcSlots.made;
            const std::uint32_t chunk = slot >> kArcChunkBits;
            if (chunk >= kArcChunkCount)
                throw std::bad_alloc();
            if (!g_ArcSlots.chunks[chunk])
                g_ArcSlots.chunks[chunk] = ::operator new(sizeof(ArcPart) * kArcChunkSize);
            // Counted after the chunk is in place, so a failed allocation leaves the store as it
            // was and the same slot is tried next time.
            ++g_ArcSlots.made;
        }
    }
    // Construction can run outside the lock because the slot is off the free list and belongs to
    // this caller alone.
    new (&PartAt(slot)) ArcPart{initial, {}, {}};
    return slot;
}

// The slot number must come from TakeArcSlot and be given back once: a second return would run the
// destructor again and tie the free list into a loop.
void CPathRow::GiveArcSlot(std::uint32_t slot) noexcept
{
    ArcPart* place = &PartAt(slot);
    place->~ArcPart();
    const std::lock_guard lock(g_ArcSlots.mutex);
    std::memcpy(static_cast<void*>(place), &g_ArcSlots.freeHead, sizeof(std::uint32_t));
    // Stored plus one so that slot 0 can be told from an empty list; slot 7 is recorded as 8.
    g_ArcSlots.freeHead = slot + 1;
    // Poisoning happens while the lock is still held. After the release another thread may already
    // have taken the slot, and its live curve would be the one poisoned.
    ASAN_POISON_MEMORY_REGION(place, sizeof(ArcPart));
}

// The high bits of the number choose the chunk and the low ten bits the place in it. Nothing is
// checked, so the slot must have been handed out before.
CPathRow::ArcPart& CPathRow::PartAt(std::uint32_t slot)
{
    return static_cast<ArcPart*>(
        g_ArcSlots.chunks[slot >> kArcChunkBits])[slot & (kArcChunkSize - 1)];
}

CPathRow::CPathRow()
{
    m_Kind = RowKind::LineTo;
}

CPathRow::CPathRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex,
                   int kind)
    : CGeometryRow(figure, rowIndex, section, sectionIndex)
{
    m_Kind = kind;
    m_ArcSlot = kQuarterArc; // a zero radius, a quarter sweep, the control half way
    if (figure) {
        A.MakeScaled(&figure->Width, 0.0);
        B.MakeScaled(&figure->Height, 0.0);
        // A straight row must not touch C() and D() here, because the writable accessors would
        // take a slot for it.
        if (kind == RowKind::ArcTo || kind == RowKind::EllipseTo) {
            C().MakeScaled(&figure->Width, 0.0);
            D().MakeScaled(&figure->Height, 0.0);
        }
    }
}

CPathRow::~CPathRow()
{
    ClearPoints();
    // Values below kFirstArcSlot are markers for shared constant curves and own nothing, so there
    // is no slot to give back for them.
    if (m_ArcSlot >= kFirstArcSlot)
        GiveArcSlot(m_ArcSlot - kFirstArcSlot);
}

// Writable access to the curve. A row that still has a marker gets its own slot here, filled with
// the values the marker stood for, so what it reads does not change at that moment.
CPathRow::ArcPart& CPathRow::Part()
{
    if (m_ArcSlot < kFirstArcSlot) {
        // The const overload is needed: the writable Arc() calls Part() and would recurse without
        // end.
        const std::uint32_t slot = TakeArcSlot(std::as_const(*this).Arc());
        // Assigned only after the slot has been taken, so if that throws the row keeps its valid
        // marker.
        m_ArcSlot = slot + kFirstArcSlot;
    }
    return PartAt(m_ArcSlot - kFirstArcSlot);
}

// Read access that takes no slot: rows with a marker share one of two constants, an empty curve or
// a quarter sweep of pi/2 with its control angle at pi/4. A reference obtained here does not
// follow the row when Part later gives it a slot of its own.
const CPathRow::ArcPart& CPathRow::ConstPart() const
{
    static const ArcPart none{};
    static const ArcPart quarter{[] {
        PathArcState arc;
        arc.sweep = kPi / 2;
        arc.ctrlAngle = arc.sweep / 2;
        return arc;
    }(), {}, {}};
    if (m_ArcSlot == kNoArc)
        return none;
    if (m_ArcSlot == kQuarterArc)
        return quarter;
    return PartAt(m_ArcSlot - kFirstArcSlot);
}

PathArcState& CPathRow::Arc()
{
    return Part().arc;
}

const PathArcState& CPathRow::Arc() const
{
    return ConstPart().arc;
}

// The bit comparison matches +0.0 alone. A value of -0.0 equals zero but has its sign bit set, so
// it does take a slot and reads back unchanged.
void CPathRow::SetAuxValues(double first, double second)
{
    // A straight row keeps no curve for the zeros it already reads.
    if (m_ArcSlot < kFirstArcSlot && std::bit_cast<std::uint64_t>(first) == 0 &&
        std::bit_cast<std::uint64_t>(second) == 0)
        return;
    Arc().auxPoint = {first, second};
}

void CPathRow::CopyFrom(const CPathRow& source, CFigure* figure)
{
    CopyBaseFrom(source, figure);
    A.CopyFrom(source.A);
    B.CopyFrom(source.B);
    // The whole curve but the axis handle's drag start, which stays this row's own.
    if (m_ArcSlot < kFirstArcSlot && source.m_ArcSlot < kFirstArcSlot) {
        // Neither has a curve: both drag starts are zero and C and D are new cells on both.
        m_ArcSlot = source.m_ArcSlot;
        return;
    }
    // From here on this row has its own slot, even if the source has only a marker. The source is
    // const, so reading it takes no slot on that side.
    C().CopyFrom(source.C());
    D().CopyFrom(source.D());
    PathArcState& arc = Arc();
    const CDPoint handleStart = arc.handleStart;
    arc = source.Arc();
    arc.handleStart = handleStart;
}

// Running out of memory gives null instead of an exception, and the half-made copy is freed on the
// way out, so callers must test the result.
std::unique_ptr<CGeometryRow> CPathRow::Clone(CFigure* figure) const
{
    try {
        auto copy = std::make_unique<CPathRow>();
        copy->CopyFrom(*this, figure);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Asking for C or D gives the row a slot if it has none, since the caller receives a pointer it
// may write through. FindCell is the way to look without that cost.
CCell* CPathRow::GetCell(int part)
{
    switch (part) {
    case RowPart::A: return &A;
    case RowPart::B: return &B;
    case RowPart::C: return &C();
    case RowPart::D: return &D();
    default: return CGeometryRow::GetCell(part);
    }
}

// Null means that C or D has not been made yet, in which case the cell still reads as its default.
CCell* CPathRow::FindCell(int part)
{
    if ((part == RowPart::C || part == RowPart::D) && !HasArcCells())
        return nullptr;
    return GetCell(part);
}

// ---- Cells

void CPathRow::PrepareCells()
{
    if (m_Kind != RowKind::LineTo || !m_Figure) {
        RebindCells();
        return;
    }
    // A and B of a straight row always follow its midpoint as scaled cells: each is made the
    // reference times 0 and then bound as RebindCells binds it, in one step (PrepareMidpoint).
    for (CCell* cell : {static_cast<CCell*>(&A), static_cast<CCell*>(&B)}) {
        // Links are released before PrepareMidpoint replaces what the cell holds; a cell that is
        // already scaled needs no such step.
        if (!cell->IsScaled())
            m_Figure->ReleaseCellLinks(cell);
    }
    // The base version is called on purpose, because this class's own would rebind A and B, which
    // PrepareMidpoint does next.
    CGeometryRow::RebindCells();
    PrepareMidpoint(A, m_Figure->Width);
    PrepareMidpoint(B, m_Figure->Height);
    // C and D not made yet are plain values, which rebinding leaves alone.
    if (!HasArcCells())
        return;
    RebindCell(C(), m_Figure->Width);
    RebindCell(D(), m_Figure->Height);
}

void CPathRow::PrepareMidpoint(CDoubleCell& cell, CDoubleCell& reference)
{
    // MakeScaled(&reference, 0) leaves the cell scaled, so RebindCell would rebind it as
    // RebindScaled does: over a reference of 0 it becomes a plain value, else RescaleTo makes
    // it the reference times the factor, which is what it ends as whether or not it was the
    // reference times 0 first.
    const double referenceValue = reference.GetValue();
    if (referenceValue == 0.0) {
        cell.MakeScaled(&reference, 0.0);
        cell.ClearFormula();
        return;
    }
    // Keeps the value and derives the factor from it: 30 over a width of 120 gives 0.25. The early
    // return above keeps a zero reference out of this division.
    cell.RescaleTo(&reference, cell.GetValue() / referenceValue);
}

// The kinds differ in C and D. A straight or elliptical row has them rebound according to what
// they hold, while an ArcTo row forces them to be scaled and therefore takes a slot here if it has
// none.
void CPathRow::RebindCells()
{
    CGeometryRow::RebindCells();
    if (!m_Figure)
        return;
    RebindCell(A, m_Figure->Width);
    RebindCell(B, m_Figure->Height);
    if (m_Kind != RowKind::ArcTo) {
        // C and D not made yet are plain values, which rebinding leaves alone.
        if (!HasArcCells())
            return;
        RebindCell(C(), m_Figure->Width);
        RebindCell(D(), m_Figure->Height);
        return;
    }
    // The second arc point is a working value: always scaled, whatever it holds.
    for (CCell* cell : {static_cast<CCell*>(&C()), static_cast<CCell*>(&D())}) {
        if (!cell->IsScaled())
            m_Figure->ReleaseCellLinks(cell);
    }
    RebindScaled(C(), m_Figure->Width);
    RebindScaled(D(), m_Figure->Height);
}

// Testing HasArcCells first keeps a straight row from taking a slot merely to unregister cells
// that were never registered.
void CPathRow::UnregisterCells()
{
    CGeometryRow::UnregisterCells();
    UnregisterCell(A);
    UnregisterCell(B);
    if (!HasArcCells())
        return; // plain values: nothing registered
    UnregisterCell(C());
    UnregisterCell(D());
}

void CPathRow::UpdateFactors()
{
    CGeometryRow::UpdateFactors();
    if (!m_Figure)
        return;
    UpdateFactor(A, m_Figure->Width);
    UpdateFactor(B, m_Figure->Height);
    if (!HasArcCells())
        return; // plain values: not scaled
    UpdateFactor(C(), m_Figure->Width);
    UpdateFactor(D(), m_Figure->Height);
}

// Values are brought up to date before factors, because a factor is the value divided by the
// figure's width or height and would otherwise describe the old position.
void CPathRow::UpdateAuxCellsAndFactors()
{
    if (m_Kind != RowKind::LineTo || !m_Figure) {
        UpdateAuxCells();
        UpdateFactors();
        return;
    }
    // A straight row's A and B get their factors from LineUpdateAuxCells, by the same
    // computation UpdateFactors runs; given the same value and reference the factor comes out
    // the same, so the second setting changes nothing and is left out.
    LineUpdateAuxCells();
    // The base version is enough here; this class's own would work out A and B a second time.
    CGeometryRow::UpdateFactors();
    if (!HasArcCells())
        return; // plain values: not scaled
    UpdateFactor(C(), m_Figure->Width);
    UpdateFactor(D(), m_Figure->Height);
}

// The vector is in local units, as it is added straight to the cells. C and D stay as they are.
void CPathRow::MoveBy(CDPoint vector)
{
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
    A.SetDouble(A.GetValue() + vector.x);
    B.SetDouble(B.GetValue() + vector.y);
    // Reporting waits until the four cells are set, so whatever reacts to the first report already
    // reads the whole move.
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B)})
        ReportChanged(*cell);
}

void CPathRow::MoveEndPointTo(CDPoint pagePoint)
{
    const CDPoint local = ToLocal(pagePoint);
    X.SetDouble(local.x);
    Y.SetDouble(local.y);
    // Runs after both coordinates are stored, so that it finds the complete new end point.
    FollowEndPointMove();
}

// Part 0 is the end point, 1 the control point, 2 and 3 the two axis handles; other numbers change
// nothing. Unlike MoveBy, this sends no change report itself.
void CPathRow::OffsetPart(CDPoint vector, int part)
{
    switch (part) {
    case 0:
        X.SetDouble(X.GetValue() + vector.x);
        Y.SetDouble(Y.GetValue() + vector.y);
        return;
    case 1:
        A.SetDouble(A.GetValue() + vector.x);
        B.SetDouble(B.GetValue() + vector.y);
        return;
    case 2:
    case 3: OffsetAxisHandle(vector, part); return;
    default: return;
    }
}

// Turns a dragged axis handle into the ellipse's aspect (C) and angle (D). The vector is the whole
// offset since the drag began, because it is added to the stored handleStart and not to the
// current position.
void CPathRow::OffsetAxisHandle(CDPoint vector, int part)
{
    const CDPoint q = Arc().handleStart + vector;
    const CDPoint m = GetControlPoint();
    const double chord = Distance(m, GetChordMiddle());
    // With the control point on the chord's middle no aspect follows from the handle: the
    // ellipse keeps its aspect and angle.
    if (chord == 0.0 || !std::isfinite(chord))
        return;
    // The reverse of GetAxisHandles: with the control point 50 from the chord's middle and the
    // handle 100 from the control point, the aspect is (100 / 50) squared plus 1, which is 5, and
    // from 5 that method places the handle at 50 * sqrt(4) = 100 again. The result is at least 1.
    const double aspect = Sqr(Distance(q, m) / chord) + 1;
    double angle = BringIntoHalfTurn(D().GetValue());
    // A handle straight above or below the control point gives asin of 1 or -1, a quarter turn
    // either way. If it lies exactly on the control point, the angle already in D is kept.
    if (m.x != q.x)
        angle = std::atan2(q.y - m.y, q.x - m.x);
    else if (m.y != q.y)
        angle = std::asin((q.y - m.y) / std::fabs(q.y - m.y));
    // Handle 3 stands opposite handle 2, so half a turn is added to express its drag as the
    // direction of handle 2.
    if (part == 3)
        angle += kPi;
    C().SetDouble(aspect);
    D().SetDouble(BringIntoHalfTurn(angle));
}

// Moves the control point of a straight row only; the other kinds keep their cells. The result is
// 0 in both cases.
int CPathRow::SetControlPoint(CDPoint pagePoint)
{
    if (m_Kind == RowKind::LineTo) {
        const CDPoint local = ToLocal(pagePoint);
        A.SetDouble(local.x);
        B.SetDouble(local.y);
    }
    return 0;
}

// Sets the corners instead of widening them, in local units. For the curve kinds both are left as
// passed in, so the caller must give them values beforehand.
void CPathRow::GetBounds(CDPoint& min, CDPoint& max)
{
    if (m_Kind != RowKind::LineTo)
        return;
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    min = {std::min(p1.x, p0.x), std::min(p1.y, p0.y)};
    max = {std::max(p1.x, p0.x), std::max(p1.y, p0.y)};
}

// Re-homes the row so that its end and control points keep their place on the page. Cells are
// unregistered while m_Figure is still the old figure. A null target leaves the row without a
// figure and its cells without formulas. Even a straight row takes a slot here, because C() and
// D() are touched.
void CPathRow::MoveToFigure(CFigure* target)
{
    UnregisterCells();
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B), static_cast<CCell*>(&C()), static_cast<CCell*>(&D())})
        cell->ClearFormula();
    if (target) {
        // Page coordinates bridge the two figures. ToPage depends on the row's current figure, so
        // both points must be converted before m_Figure changes.
        const CDPoint end = target->PageToLocal(ToPage(GetEndPoint()));
        const CDPoint control = target->PageToLocal(ToPage(GetControlPoint()));
        X.SetDouble(end.x);
        Y.SetDouble(end.y);
        A.SetDouble(control.x);
        B.SetDouble(control.y);
    }
    m_Figure = target;
    if (!target)
        return;
    X.MakeScaled(&target->Width, 0.0);
    A.MakeScaled(&target->Width, 0.0);
    C().MakeScaled(&target->Width, 0.0);
    Y.MakeScaled(&target->Height, 0.0);
    B.MakeScaled(&target->Height, 0.0);
    D().MakeScaled(&target->Height, 0.0);
}

void CPathRow::AddFigureAngle(CFigure& source)
{
    const double angle = source.Angle.GetValue();
    const bool oneFlip = (source.FlipX.GetValue() != 0) != (source.FlipY.GetValue() != 0);
    double d = oneFlip ? angle - D().GetValue() : D().GetValue() + angle;
    // A non-finite result leaves D as it was.
    if (!std::isfinite(d))
        return;
    // Reduces a huge angle in one step, which keeps the loops below short.
    if (std::fabs(d) > 1e6)
        d = std::fmod(d, kTwoPi);
    while (d - kTwoPi >= kAngleTolerance)
        d -= kTwoPi;
    while (d <= 0)
        d += kTwoPi;
    // The loop above lifts an angle of 0 to two pi, and this brings it back to 0, together with
    // values a hair short of or past a full turn. What is stored lies from 0 up to, but not
    // including, two pi.
    if (kTwoPi - d < kAngleTolerance)
        d = 0;
    D().SetDouble(d);
}

void CPathRow::WriteDefaultFormulas()
{
    if (m_Kind != RowKind::EllipseTo)
        return;
    // Formulas count sections and rows from 1: the third row of the first section is written as
    // 1;3. The numbers and the centre are fixed in the text, so they describe the row as it is at
    // this call.
    const int section = m_SectionIndex + 1;
    const int row = m_RowIndex + 1;
    const CDPoint relCenter = Arc().relCenter;
    const std::pair<CCell*, std::string> cells[] = {
        {&C(), FormatWin("_ELLIPSE_ASPECT(%f;%f;%d;%d)", relCenter.x, relCenter.y, section, row)},
        {&D(), FormatWin("_ELLIPSE_ANGLE(%f;%f;%d;%d)", relCenter.x, relCenter.y, section, row)},
    };
    for (const auto& [cell, formula] : cells) {
        if (cell->IsFormula() && !cell->IsEllipseFormula()) {
            cell->SetVisited(TRUE); // the user's formula stays and is not recalculated now
            continue;
        }
        // A plain value is kept and gets no formula.
        if (cell->IsPlainValue())
            continue;
        // The links of the old contents go first, and Compile comes last because it works on the
        // text just set.
        if (m_Figure)
            m_Figure->ReleaseCellLinks(cell);
        cell->SetFormula(formula);
        cell->SetKind(CellKind::EllipseFormula);
        cell->Compile(m_Figure);
    }
}

void CPathRow::BuildShapeSheetRow(CShapeSheetRow& row)
{
    // The label counts rows from 1, so a straight row with index 2 appears as 3.LineTo.
    row.AddLabel(std::to_string(m_RowIndex + 1) + KindLabel(m_Kind));
    row.AddCellWithRef(&X, "Width*");
    row.AddCellWithRef(&Y, "Height*");
    // Each kind adds to the one before: a line lists X and Y, an arc also A and B, and an ellipse
    // also C and D.
    if (m_Kind != RowKind::ArcTo && m_Kind != RowKind::EllipseTo)
        return;
    row.AddCellWithRef(&A, "Width*");
    row.AddCellWithRef(&B, "Height*");
    if (m_Kind != RowKind::EllipseTo)
        return;
    row.AddCellWithRef(&C(), "Width*");
    row.AddCellWithRef(&D(), "Height*");
}

// ---- The dispatch by kind

void CPathRow::DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut)
{
    switch (m_Kind) {
    case RowKind::LineTo: LineDrawRow(from, fromCut, to, toCut); return;
    case RowKind::ArcTo: ArcDrawRow(from, fromCut, to, toCut); return;
    case RowKind::EllipseTo: EllipseDrawRow(from, fromCut, to, toCut); return;
    default: return;
    }
}

BOOL CPathRow::HitTestRow(std::vector<POINT>* points, CDPoint pagePoint)
{
    switch (m_Kind) {
    case RowKind::LineTo: return LineHitTestRow(points, pagePoint);
    case RowKind::ArcTo:
    case RowKind::EllipseTo: return ArcHitTestRow(points, pagePoint);
    default: return FALSE;
    }
}

BOOL CPathRow::GetNearestPoint(CDPoint pagePoint, CDPoint& out)
{
    switch (m_Kind) {
    case RowKind::LineTo: return LineGetNearestPoint(pagePoint, out);
    case RowKind::ArcTo:
    case RowKind::EllipseTo: return ArcGetNearestPoint(pagePoint, out);
    // A kind without a shape of its own answers with the point asked about.
    default: out = pagePoint; return TRUE;
    }
}

void CPathRow::ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                            BOOL exact)
{
    switch (m_Kind) {
    case RowKind::LineTo: LineExtendBounds(transform, min, max, exact); return;
    case RowKind::ArcTo: ArcExtendBounds(transform, min, max, exact); return;
    case RowKind::EllipseTo: EllipseExtendBounds(transform, min, max, exact); return;
    default: return;
    }
}

void CPathRow::UpdateAuxCells()
{
    switch (m_Kind) {
    case RowKind::LineTo: LineUpdateAuxCells(); return;
    case RowKind::ArcTo: ArcUpdateAuxCells(); return;
    case RowKind::EllipseTo: EllipseUpdateAuxCells(); return;
    default: return;
    }
}

void CPathRow::RecalcPoints()
{
    RecalcPointsInOrder(nullptr);
}

void CPathRow::RecalcPointsInOrder(const PageMapping* mapping)
{
    switch (m_Kind) {
    case RowKind::LineTo: LineRecalcPoints(mapping); return;
    case RowKind::ArcTo: ArcRecalcPoints(mapping); return;
    case RowKind::EllipseTo: EllipseRecalcPoints(mapping); return;
    default: return;
    }
}

// Tests the handles in local units. The end point comes first, so it wins where it overlaps
// another handle; the other handles can be hit only while the sector or arc tool is active. A
// figure with locked vertices has no hits at all.
BOOL CPathRow::HitTestVertex(CDPoint local, HandleHit& hit, BOOL take)
{
    if (!m_Figure || m_Figure->GetLockVertex())
        return FALSE;
    const CDrawContext* context = m_Figure->GetContext();
    // Half the side of the square around a handle; the zoom factor adapts it to the view, and
    // without a context it is 10 local units.
    const double h = 10 * (context ? context->GetScaleByZoom() : 1.0);
    const double x = X.GetValue();
    const double y = Y.GetValue();
    if (IsPointInBox(x - h, y - h, x + h, y + h, local.x, local.y)) {
        hit.kind = RowHandleKind::EndPoint;
        hit.index = 0;
        hit.point = ToPage(GetEndPoint());
        return TRUE;
    }
    if (!IsControlTool())
        return FALSE;
    switch (m_Kind) {
    case RowKind::LineTo: return LineHitControlPoint(local, hit, h);
    case RowKind::ArcTo: return ArcHitControlPoint(local, hit, h, take);
    case RowKind::EllipseTo: return EllipseHitControlPoint(local, hit, h, take);
    default: return FALSE;
    }
}

// A negative direction searches back from the path's end, any other forward from its start. The
// bodies call this again on a neighbouring row when the cut is not in their own, so a search can
// pass through rows of different kinds.
void CPathRow::FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out)
{
    switch (m_Kind) {
    case RowKind::LineTo: LineFindLineEndCut(anchor, length, direction, out); return;
    case RowKind::ArcTo:
    case RowKind::EllipseTo: CurveFindLineEndCut(anchor, length, direction, out); return;
    default: CGeometryRow::FindLineEndCut(anchor, length, direction, out); return;
    }
}

// ---- Handles

bool CPathRow::IsControlTool() const
{
    const CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (!context)
        return false;
    const int tool = context->GetToolCode();
    return tool == FigureToolCode::Sector || tool == FigureToolCode::Arc;
}

CDPoint CPathRow::GetChordMiddle() const
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    return {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
}

// Places the two handles at equal distances on either side of the control point, along the angle
// in D. Both read C and D through the const path, so drawing them costs no slot.
void CPathRow::GetAxisHandles(CDPoint& handle2, CDPoint& handle3) const
{
    const CDPoint m = GetControlPoint();
    double cap = kAxisHandleCap;
    if (CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr)
        cap =
            std::min(context->DeviceToDocX(kAxisHandleCap), context->DeviceToDocY(kAxisHandleCap));
    // The two absolute values keep the root real for negative aspects and for those under 1: an
    // aspect of 0.75 gives sqrt(0.25), half the distance to the chord's middle.
    double h = Distance(m, GetChordMiddle()) * std::sqrt(std::fabs(std::fabs(C().GetValue()) - 1));
    h = std::min(h, cap);
    const CDPoint e{std::cos(D().GetValue()), std::sin(D().GetValue())};
    handle2 = {m.x + h * e.x, m.y + h * e.y};
    handle3 = {m.x - h * e.x, m.y - h * e.y};
}

// Needs m_Figure to be set, which DrawHandles has checked. Selection goes before the lock, so a
// selected handle keeps its own glyph even in a figure with locked vertices.
void CPathRow::DrawPartGlyph(void (*glyph)(int, int, CDrawContext*, int), CDPoint local,
                             bool selected, int column)
{
    const POINT device = m_Figure->LocalToDevice(local);
    CDrawContext* context = m_Figure->GetContext();
    if (selected) {
        glyph(device.x, device.y, context, kSelectedColumn);
        return;
    }
    if (m_Figure->GetLockVertex()) {
        DrawGlyph128(device.x, device.y, context);
        return;
    }
    glyph(device.x, device.y, context, column);
}

void CPathRow::DrawHandles(int selection, int column)
{
    if (!m_Figure)
        return;
    // The last decimal digit of the selection names the control or axis part and the rest stands
    // for the end point: 2 selects an axis handle, 10 the end point, 12 both.
    const int part = selection % 10;
    const bool controlTool = IsControlTool();
    if (controlTool && m_Kind == RowKind::LineTo)
        DrawPartGlyph(DrawGlyph96, GetControlPoint(), part != 0, column);
    if (controlTool && m_Kind == RowKind::ArcTo)
        DrawPartGlyph(DrawGlyph80, GetControlPoint(), part != 0, column);
    CDPoint handle2;
    CDPoint handle3;
    // The kind is tested first so that the writable Arc() is not reached on a straight row, which
    // would take a slot just by being drawn.
    const bool axisHandles = m_Kind == RowKind::EllipseTo && Arc().sweep != 0 && controlTool;
    if (m_Kind == RowKind::EllipseTo) {
        GetAxisHandles(handle2, handle3);
        if (controlTool)
            DrawPartGlyph(DrawGlyph80, GetControlPoint(), part == 1, column);
        if (axisHandles) {
            DrawPartGlyph(DrawGlyph96, handle2, part == 2, column);
            DrawPartGlyph(DrawGlyph96, handle3, part == 3, column);
        }
    }
    // Drawn after the control and axis handles, so the end point's glyph lies on top where they
    // overlap.
    DrawPartGlyph(DrawGlyph48, GetEndPoint(), selection / 10 != 0, column);
    CDrawContext* context = m_Figure->GetContext();
    if (!axisHandles || !context)
        return;
    // The axis through the two handles, in grey.
    CGdiSurface* surface = context->GetSurface();
    CPen pen(PS_SOLID, 1, RGB(150, 150, 150));
    CPen* previous = surface->SelectPen(&pen);
    const POINT from = m_Figure->LocalToDevice(handle2);
    const POINT to = m_Figure->LocalToDevice(handle3);
    surface->MoveToXY(from.x, from.y);
    surface->LineToXY(to.x, to.y);
    // The surface must get its former pen back before the local one goes out of scope, or it would
    // be left with a pointer to a dead pen.
    surface->SelectPen(previous);
}

// ---- Line ends

void CPathRow::TrimAtStart(double length, LineEndCut& out, BOOL trims)
{
    // No length means nothing to cut: -1 tells the drawing code to use the row's own points. The
    // tip and angle are not set in this case.
    if (length == 0) {
        out.row = 1;
        out.cut = -1;
        return;
    }
    const CGeometryRow* previous = GetPreviousRow();
    // The path begins at the first cached point of the row before, or failing that its last point,
    // or the origin when there is no such row.
    out.tip = previous ? FirstPointOf(*previous).value_or(previous->GetLastPoint()) : CDPoint();
    if (trims) {
        FindLineEndCut(out.tip, length, 1, out);
        return;
    }
    // The line end leaves the path whole, so the rest of the method only looks for the direction
    // it points in.
    out.row = 1;
    out.cut = -1;
    CDPoint q = FirstPointOf(*this).value_or(out.tip);
    if (m_Kind == RowKind::LineTo && m_Section) {
        // The first row's point that leaves the tip gives the direction.
        for (int i = 1; i <= m_Section->GetLastIndex(); ++i) {
            const std::optional<CDPoint> point = FirstPointOf(*m_Section->GetRow(i));
            if (!point)
                continue;
            q = *point;
            if (q != out.tip)
                break;
        }
    }
    // If each point tried coincides with the tip, q equals the tip and the angle is 0.
    out.angle = AngleTo(out.tip, q);
}

// The counterpart of TrimAtStart for the far end: the tip is this row's last point, and directions
// are looked for backwards along the path.
void CPathRow::TrimAtEnd(double length, LineEndCut& out, BOOL trims)
{
    if (length == 0) {
        out.row = GetLastRowIndex();
        out.cut = -1;
        return;
    }
    out.tip = GetLastPoint();
    if (trims) {
        FindLineEndCut(out.tip, length, -1, out);
        return;
    }
    out.row = GetLastRowIndex();
    out.cut = -1;
    CDPoint q = out.tip;
    if (m_Kind == RowKind::LineTo) {
        for (const CGeometryRow* row = GetPreviousRow(); row; row = row->GetPreviousRow()) {
            const std::optional<CDPoint> point = LastPointOf(*row);
            if (!point)
                continue;
            q = *point;
            if (q != out.tip)
                break;
        }
    } else if (m_Points.size() >= 2) {
        // The last cached point is the tip itself, so the one before it shows how the curve
        // arrives.
        q = m_Points[m_Points.size() - 2];
    } else if (const CGeometryRow* previous = GetPreviousRow()) {
        // An arc of one cached point: the direction comes from where the row starts.
        q = previous->GetLastPoint();
    }
    out.angle = AngleTo(out.tip, q);
}

// Looks for the place where the segment leaves a circle of the given length around the tip. With
// the tip and row end at (100, 0), the row start at (0, 0) and length 30, the cut falls at (70, 0)
// and the angle, seen from the tip into the path, is pi.
void CPathRow::LineFindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out)
{
    const CGeometryRow* previous = GetPreviousRow();
    // Without a row before, both ends fall on the same point and no crossing can be found.
    const CDPoint s = previous ? previous->GetLastPoint() : GetLastPoint();
    const CDPoint e = FirstPointOf(*this).value_or(GetLastPoint());
    const double toE = Distance(e, anchor);
    const double toS = Distance(s, anchor);
    // One end must be strictly inside the circle and the other strictly outside; which is which
    // depends on the direction of the search.
    const bool crosses =
        direction < 0 ? toE < length && toS > length : toE > length && toS < length;
    if (crosses) {
        out.cutPoint = CircleCrossing(s, e, anchor, length);
        out.angle = AngleTo(anchor, out.cutPoint);
        out.row = m_RowIndex;
        out.cut = 0;
        return;
    }
    if (direction < 0) {
        // No cut: the direction comes from the first earlier point more than 2 units away.
        out.row = GetLastRowIndex();
        out.cut = -1;
        CDPoint q = anchor;
        for (const CGeometryRow* row = previous; row; row = row->GetPreviousRow()) {
            const std::optional<CDPoint> point = LastPointOf(*row);
            if (!point)
                continue;
            q = *point;
            // A large enough difference on one axis ends the walk. If no earlier point is that far
            // away, the last one visited gives the direction.
            if (std::abs(TruncateToInt(q.x - anchor.x)) > 2 ||
                std::abs(TruncateToInt(q.y - anchor.y)) > 2)
                break;
        }
        out.angle = AngleTo(anchor, q);
        return;
    }
    // The row leaves the tip without crossing the circle, so the path stays uncut and only the
    // direction is taken from this row.
    if (e != anchor) {
        out.row = 1;
        out.cut = -1;
        out.angle = AngleTo(anchor, e);
        return;
    }
    // This row ends on the tip and has no direction to offer, so the next one is asked. The last
    // row ends the chain with an angle of 0.
    if (CGeometryRow* next = IsLastRow() ? nullptr : GetNextRow()) {
        next->FindLineEndCut(anchor, length, direction, out);
        return;
    }
    out.row = 1;
    out.cut = -1;
    out.angle = 0;
}

// Walks the cached points away from the tip to the first one farther off than the length, then
// cuts between it and the point before it in the walk. If none is that far, the search goes on in
// the neighbouring row.
void CPathRow::CurveFindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out)
{
    const int step = direction < 0 ? -1 : 1;
    const int n = static_cast<int>(m_Points.size());
    const auto at = [this](int i) { return m_Points[static_cast<std::size_t>(i)]; };
    const auto beyond = [&](int i) { return Distance(at(i), anchor) > length; };
    std::optional<CDPoint> crossing;
    std::optional<CDPoint> angleVector; // the angle of a one-point row follows its chord
    int index = 0;
    if (step < 0 && n > 1) {
        if (beyond(n - 1)) {
            // The crossing lies past this row's end: the whole row is drawn (cut n).
            crossing = CircleCrossing(anchor, at(n - 1), anchor, length);
            index = n - 1;
        }
        // Point 0 is left to the row before, which finds a crossing between it and point 1.
        for (int i = n - 2; i >= 1 && !crossing; --i) {
            if (!beyond(i))
                continue;
            crossing = CircleCrossing(at(i + 1), at(i), anchor, length);
            index = i;
        }
    } else if (step < 0 && n == 1) {
        // A single point has no segment within the row, so the chord from the end of the row
        // before takes its place.
        const CGeometryRow* previous = GetPreviousRow();
        const CDPoint s = previous ? previous->GetLastPoint() : at(0);
        // Comparing squares asks whether the chord's start is beyond the length without taking a
        // root.
        if (Sqr(length) < SquaredDistance(s, anchor)) {
            crossing = CircleCrossing(s, at(0), anchor, length);
            angleVector = CDPoint(s.x - anchor.x, s.y - anchor.y);
        }
    } else if (step > 0 && n > 0) {
        // The first point may already be outside the circle; the crossing then lies between the
        // tip and this row's start, and the cut becomes -1.
        if (beyond(0))
            crossing = CircleCrossing(anchor, at(0), anchor, length);
        for (int i = 1; i < n && !crossing; ++i) {
            if (!beyond(i))
                continue;
            crossing = CircleCrossing(at(i - 1), at(i), anchor, length);
            index = i;
        }
    }
    if (!crossing) {
        // The anchor and length are passed on unchanged, as distances are measured straight from
        // the tip and not along the path.
        if (CGeometryRow* neighbour = m_Section ? m_Section->GetRow(m_RowIndex + step) : nullptr) {
            neighbour->FindLineEndCut(anchor, length, direction, out);
            return;
        }
        CGeometryRow::FindLineEndCut(anchor, length, direction, out);
        // Set after the base class has filled in the rest: the index of the last cached point, or
        // -1 for a row without points.
        out.cut = n - 1;
        return;
    }
    out.cutPoint = *crossing;
    out.angle =
        angleVector ? std::atan2(angleVector->y, angleVector->x) : AngleTo(anchor, *crossing);
    out.row = m_RowIndex;
    // Names the point next to the crossing on the tip's side. Searching backwards with point 6 as
    // the first one outside gives 7; searching forwards with point 3 outside gives 2.
    out.cut = index - step;
}

// ---- The LineTo bodies

void CPathRow::LineDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut)
{
    CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    // Without a cut at the end the line runs to the cached point, so that point has to exist.
    if (!context || (toCut == -1 && m_Points.empty()))
        return;
    CGdiSurface* surface = context->GetSurface();
    // A start cut of -1 relies on the surface's current position, where the row before left it, so
    // rows must be drawn in path order.
    if (fromCut != -1) {
        const POINT start = ToDevice(from);
        surface->MoveToXY(start.x, start.y);
    }
    const POINT end = ToDevice(toCut != -1 ? to : m_Points.front());
    surface->LineToXY(end.x, end.y);
}

BOOL CPathRow::LineHitTestRow(std::vector<POINT>* points, CDPoint pagePoint)
{
    // With a list given, the method collects the row's device point, clamped to the row limit, and
    // tests nothing; FALSE then does not mean a miss.
    if (points) {
        if (!m_Points.empty())
            points->push_back(ClampedDevice(ToDevice(m_Points.front())));
        return FALSE;
    }
    if (!m_Figure)
        return FALSE;
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    CDrawContext* context = m_Figure->GetContext();
    // Without a limit rectangle the point is tested for closeness to the segment, in local units.
    // With one, the point is ignored and the row hits if it touches the rectangle, in page units.
    if (!context || context->GetLimitRect().IsEmpty())
        return m_Figure->IsNearSegment(ToLocal(pagePoint), p1, p0);
    CDRect limit = context->GetLimitRect();
    // Works on a copy, so the context's own rectangle keeps its corners as they were.
    limit.NormalizeRect();
    const CDPoint page1 = ToPage(p1);
    const CDPoint page0 = ToPage(p0);
    // Accepts a segment with an end inside the rectangle, including one that lies wholly within
    // it, before the crossing test is needed.
    if (limit.PtInRect(page1) || limit.PtInRect(page0))
        return TRUE;
    return SegmentCrossesRect(page0, page1, limit);
}

BOOL CPathRow::LineGetNearestPoint(CDPoint pagePoint, CDPoint& out)
{
    // The nearest point is found in local units, where the cells are, and only the result is
    // converted to the page.
    out = ToPage(NearestPointOnSegment(GetEndPoint(), GetStartPoint(), ToLocal(pagePoint)));
    return TRUE;
}

void CPathRow::LineExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                BOOL exact)
{
    // The quick way uses the cached page points. A straight row caches just its end, so its start
    // is covered only if the row before is widened over as well. The exact way transforms both
    // ends into the parent's coordinates.
    if (!exact || !m_Figure) {
        for (const CDPoint& point : m_Points)
            Widen(point, min, max);
        return;
    }
    Widen(m_Figure->LocalToParent(transform, GetStartPoint()), min, max);
    Widen(m_Figure->LocalToParent(transform, GetEndPoint()), min, max);
}

// Keeps A and B on the middle of the chord as long as they are scaled cells; a cell that holds
// something else is left alone.
void CPathRow::LineUpdateAuxCells()
{
    if (!m_Figure)
        return;
    const CDPoint middle = GetChordMiddle();
    const std::pair<CDoubleCell*, std::pair<double, const CCell*>> cells[] = {
        {&A, {middle.x, &m_Figure->Width}},
        {&B, {middle.y, &m_Figure->Height}},
    };
    for (const auto& [cell, target] : cells) {
        if (!cell->IsScaled())
            continue;
        cell->SetDouble(target.first);
        const double reference = target.second->GetValue();
        // For ends at 20 and 80 in a width of 200 the middle is 50 and the factor 0.25. A
        // reference of 0 cannot be divided by, so the value itself serves as the factor.
        cell->SetScaleFactor(reference != 0.0 ? cell->GetValue() / reference : cell->GetValue());
    }
}

void CPathRow::LineRecalcPoints(const PageMapping* mapping)
{
    // The one cached point is the end in page units; drawing, bounds and line-end searches read
    // it, so it must be rebuilt after the end point or the figure moves.
    SetSinglePoint(ToPage(GetEndPoint(), mapping));
}

BOOL CPathRow::LineHitControlPoint(CDPoint local, HandleHit& hit, double h)
{
    const CDPoint control = GetControlPoint();
    if (!IsPointInBox(control.x - h, control.y - h, control.x + h, control.y + h, local.x, local.y))
        return FALSE;
    hit.kind = RowHandleKind::ControlPoint;
    // The same number that OffsetPart takes for the control point.
    hit.index = 1;
    hit.point = ToPage(control);
    return TRUE;
}
