// Placing a text block's rectangle in its figure: the coordinate mappings, the queries, the
// undoable moves, turns and size changes, and the formulas that tie the rectangle to the box.

#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "figure/figure.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Turns v about (0, 0) by an angle in radians: (1, 0) turned by a quarter circle becomes (0, 1). A
// zero angle hands v back exactly, with no rounding from the trigonometry.
CDPoint Turn(CDPoint v, double angle)
{
    if (angle == 0.0)
        return v;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return CDPoint(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace

// ---- Mappings

FigureTransform CTextBlock::GetOwnPlacement() const
{
    FigureTransform t;
    t.x = TextOriginX.GetValue();
    t.y = TextOriginY.GetValue();
    t.angle = TextAngle.GetValue();
    return t;
}

// An owner mirrored along one axis reverses the sense of a turn, so the angle changes sign when
// exactly one flip is -1; with both flips at -1 the product is 1 and the angle stays.
FigureTransform CTextBlock::GetSignedPlacement() const
{
    FigureTransform t = GetOwnPlacement();
    t.angle *= m_OwnerPlacement.flipX * m_OwnerPlacement.flipY;
    return t;
}

// Adding m_NegPin makes the pin the centre of the turn, and the origin then says where that centre
// lies in the figure. With angle 0, pin (2, 1), m_NegPin (-2, -1) and origin (5, 5), text point
// (2, 1) lands on (5, 5) and (0, 0) on (3, 4).
CDPoint CTextBlock::TextToFigure(CDPoint p) const
{
    const CDPoint v = Turn(CDPoint(p.x + m_NegPin.x, p.y + m_NegPin.y), TextAngle.GetValue());
    return CDPoint(v.x + TextOriginX.GetValue(), v.y + TextOriginY.GetValue());
}

// The point found in the figure serves as the position of a transform, so that composing it with
// the owner's placement carries the point on to the page; only the position of the result is used.
CDPoint CTextBlock::TextToPage(CDPoint p) const
{
    const CDPoint f = TextToFigure(p);
    FigureTransform t;
    t.x = f.x;
    t.y = f.y;
    t.angle = TextAngle.GetValue();
    t.Compose(m_OwnerPlacement);
    return CDPoint(t.x, t.y);
}

// Undoes TextToPage: both placements are composed first, then the steps are taken back in reverse
// order. The turn must go before the flips, because the composed angle is measured in page axes,
// and the pin offset comes off last.
CDPoint CTextBlock::PageToText(CDPoint p) const
{
    FigureTransform t = GetOwnPlacement();
    t.Compose(m_OwnerPlacement);
    CDPoint d(p.x - t.x, p.y - t.y);
    d = Turn(d, -t.angle);
    d.x *= t.flipX;
    d.y *= t.flipY;
    return CDPoint(d.x - m_NegPin.x, d.y - m_NegPin.y);
}

// Inverse of TextToFigure, without the owner's placement: subtracting the negated pin at the end
// adds the pin back.
CDPoint CTextBlock::FigureToText(CDPoint p) const
{
    const CDPoint d = Turn(CDPoint(p.x - TextOriginX.GetValue(), p.y - TextOriginY.GetValue()),
                           -TextAngle.GetValue());
    return CDPoint(d.x - m_NegPin.x, d.y - m_NegPin.y);
}

// Takes an offset along the text's own axes from the tracked origin, not from the origin cells,
// and leaves m_NegPin out. The caller chooses the placement, so GrowBy can pass a default one and
// keep the result in figure coordinates.
CDPoint CTextBlock::TrackToPage(const FigureTransform& placement, double dx, double dy) const
{
    const CDPoint v = Turn(CDPoint(dx, dy), TextAngle.GetValue());
    FigureTransform t;
    t.x = v.x + TrackState().origin.x;
    t.y = v.y + TrackState().origin.y;
    t.angle = TextAngle.GetValue();
    t.Compose(placement);
    return CDPoint(t.x, t.y);
}

// Inverse of TrackToPage for the owner's placement: the result is an offset from the tracked
// origin along the text axes, so no pin is subtracted as PageToText does.
CDPoint CTextBlock::PageToTrack(CDPoint p) const
{
    FigureTransform t;
    t.x = TrackState().origin.x;
    t.y = TrackState().origin.y;
    t.angle = TextAngle.GetValue();
    t.Compose(m_OwnerPlacement);
    CDPoint d = Turn(CDPoint(p.x - t.x, p.y - t.y), -t.angle);
    d.x *= t.flipX;
    d.y *= t.flipY;
    return d;
}

// Reflects the point inside the text box beforehand, to make up for the mirroring that the owner's
// placement adds later. In a box 10 wide under a horizontally flipped owner, x = 3 becomes 7.
void CTextBlock::FlipCorrect(CDPoint& p) const
{
    if (m_OwnerPlacement.flipX < 0)
        p.x = TextWidth.GetValue() - p.x;
    if (m_OwnerPlacement.flipY < 0)
        p.y = TextHeight.GetValue() - p.y;
}

// ---- Queries

void CTextBlock::GetPinInPage(CDPoint& out) const
{
    // IsPureTextBox is false without an owner, so m_pOwner can be used here.
    if (IsPureTextBox()) {
        m_pOwner->GetPinInPage(out);
        return;
    }
    out = TextToPage(CDPoint(TextPinX.GetValue(), TextPinY.GetValue()));
}

// Compares values exactly, with no tolerance, and ignores how the cells came by them: a plain
// number that happens to match counts as much as a formula. The pin is not looked at.
BOOL CTextBlock::IsDefaultPlacement() const
{
    if (!m_pOwner)
        return FALSE;
    const double width = m_pOwner->Width.GetValue();
    const double height = m_pOwner->Height.GetValue();
    return TextAngle.GetValue() == 0.0 && TextWidth.GetValue() == width &&
           TextHeight.GetValue() == height && TextOriginX.GetValue() == width * 0.5 &&
           TextOriginY.GetValue() == height * 0.5;
}

// The figure shows neither line nor fill and the text fills it unturned, so the text is all there
// is to see and the figure's pin can stand for the text's.
BOOL CTextBlock::IsPureTextBox() const
{
    if (!m_pOwner)
        return FALSE;
    return m_pOwner->GetLineFormat().LineStyle == 0 && m_pOwner->GetFillFormat().FillPattern == 0 &&
           IsDefaultPlacement();
}

void CTextBlock::GetFrameRect(RECT& out) const
{
    const double w = TextWidth.GetValue();
    const double h = TextHeight.GetValue();
    // All four corners are needed because after a turn any of them may be the outermost one.
    const std::array<CDPoint, 4> corners{TextToPage(CDPoint(0, 0)), TextToPage(CDPoint(w, h)),
                                         TextToPage(CDPoint(0, h)), TextToPage(CDPoint(w, 0))};
    CDPoint min = corners[0];
    CDPoint max = corners[0];
    for (const CDPoint& c : corners) {
        min.x = std::min(min.x, c.x);
        min.y = std::min(min.y, c.y);
        max.x = std::max(max.x, c.x);
        max.y = std::max(max.y, c.y);
    }
    // One unit is added on each side after rounding, so that the rectangle still covers edges that
    // rounding moved inward: a box from 10 to 20 gives 9 to 21.
    out.left = RoundToInt(min.x) - 1;
    out.top = RoundToInt(min.y) - 1;
    out.right = RoundToInt(max.x) + 1;
    out.bottom = RoundToInt(max.y) + 1;
}

// Widens min and max to take in the text's bounds on the page, or starts them afresh with reset.
// An empty text leaves both as they were, even with reset, so the caller must give them values
// first. Without reset, min must not exceed max on entry, since a corner that lowers min is not
// tested against max.
void CTextBlock::GetTextBounds(CDPoint& min, CDPoint& max, BOOL reset) const
{
    if (GetTextLength() == 0)
        return;
    const std::array<CDPoint, 4> corners{
        CDPoint(m_BoundsMin.x, m_BoundsMin.y), CDPoint(m_BoundsMax.x, m_BoundsMin.y),
        CDPoint(m_BoundsMax.x, m_BoundsMax.y), CDPoint(m_BoundsMin.x, m_BoundsMax.y)};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const CDPoint p = TextToPage(FlipCorrected(corners[i]));
        if (i == 0 && reset) {
            min = max = p;
            continue;
        }
        if (p.x < min.x)
            min.x = p.x;
        else if (p.x > max.x)
            max.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        else if (p.y > max.y)
            max.y = p.y;
    }
}

// TRUE means that a formula was really dropped; an angle that is already a plain value, or that
// may not change, gives FALSE.
BOOL CTextBlock::UnlockAngle()
{
    if (!CanChangeTextAngle() || TextAngle.IsPlainValue())
        return FALSE;
    ClearFormulaUndoable(&TextAngle);
    return TRUE;
}

// The two cells are handled apart: a guarded X keeps its formula while Y still loses its own, and
// one cleared cell is enough for TRUE.
BOOL CTextBlock::UnlockOrigin()
{
    BOOL cleared = FALSE;
    for (CCell* cell : std::array<CCell*, 2>{&TextOriginX, &TextOriginY}) {
        if (cell->IsGuarded() || cell->IsPlainValue())
            continue;
        ClearFormulaUndoable(cell);
        cleared = TRUE;
    }
    return cleared;
}

BOOL CTextBlock::UnlockSize()
{
    BOOL cleared = FALSE;
    for (CCell* cell : std::array<CCell*, 2>{&TextWidth, &TextHeight}) {
        if (cell->IsGuarded() || cell->IsPlainValue())
            continue;
        ClearFormulaUndoable(cell);
        cleared = TRUE;
    }
    return cleared;
}

// ---- Placement operations

void CTextBlock::MoveBy(CDPoint v)
{
    CDPoint local = v;
    if (m_pOwner) {
        // v is a displacement, but PageToLocal maps points. Subtracting the image of (0, 0)
        // cancels the owner's position and leaves only its turn and flips: for an unturned owner
        // at (100, 50), v = (3, 0) gives (-97, -50) - (-100, -50) = (3, 0).
        const CDPoint a = m_pOwner->PageToLocal(v);
        const CDPoint b = m_pOwner->PageToLocal(CDPoint(0, 0));
        local = CDPoint(a.x - b.x, a.y - b.y);
    }
    TextOriginX.SetDouble(TextOriginX.GetValue() + local.x);
    TextOriginY.SetDouble(TextOriginY.GetValue() + local.y);
}

// Turns the text about its pin, whichever point is passed. The origin is carried round the pin as
// well, so the pin keeps its place in the figure even when m_NegPin does not match the pin cells.
void CTextBlock::Rotate(double angle, CDPoint /*point*/)
{
    const double signedAngle = m_OwnerPlacement.flipX * m_OwnerPlacement.flipY * angle;
    // Must be found before the angle changes, because TextToFigure reads TextAngle.
    const CDPoint pin = TextToFigure(CDPoint(TextPinX.GetValue(), TextPinY.GetValue()));
    TextAngle.SetDouble(NormalizeAngle(TextAngle.GetValue() + signedAngle));
    const CDPoint origin =
        RotatePointAbout(pin, CDPoint(TextOriginX.GetValue(), TextOriginY.GetValue()), signedAngle);
    TextOriginX.SetDouble(origin.x);
    TextOriginY.SetDouble(origin.y);
}

// Changes the angle alone: the origin cells stay, so the turn is about the origin and not about
// the pin as in Rotate.
void CTextBlock::RotateTextBy(double angle)
{
    const double signedAngle = m_OwnerPlacement.flipX * m_OwnerPlacement.flipY * angle;
    TextAngle.SetDouble(NormalizeAngle(TextAngle.GetValue() + signedAngle));
}

// MoveBy only sets the values; here the origin also gets its share of the owner's size renewed, so
// that it follows a later resize from the new place. The cells are reported last, when value and
// formula agree.
void CTextBlock::MoveTextBy(CDPoint v)
{
    InvalidateOwner();
    MoveBy(v);
    if (CCell* width = OwnerWidth())
        KeepOriginProportional(TextOriginX, *width);
    if (CCell* height = OwnerHeight())
        KeepOriginProportional(TextOriginY, *height);
    ReportCell(TextOriginX);
    ReportCell(TextOriginY);
}

// Only the angle's formula is dropped up front; the origin is tied to the owner's size again after
// Rotate has moved it. The return value is that of the last report, the one for TextOriginY.
BOOL CTextBlock::RotateText(double angle, CDPoint point)
{
    InvalidateOwner();
    ClearFormulaUndoable(&TextAngle);
    Rotate(angle, point);
    if (m_pOwner) {
        m_pOwner->MakeCellProportional(&TextOriginX, OwnerWidth());
        m_pOwner->MakeCellProportional(&TextOriginY, OwnerHeight());
    }
    ReportCell(TextAngle);
    ReportCell(TextOriginX);
    return ReportCell(TextOriginY);
}

// Puts back a state taken by GetTextBoxState, without making a record of its own. The pin offset
// has to come back with the origin, since the origin marks a place in the box only together with
// m_NegPin.
void CTextBlock::SetTextBox(const TextBoxState& box)
{
    InvalidateOwner();
    ClearFormulaUndoable(&TextOriginX);
    ClearFormulaUndoable(&TextOriginY);
    if (m_pOwner) {
        m_pOwner->MakeCellProportional(&TextWidth, OwnerWidth());
        m_pOwner->MakeCellProportional(&TextHeight, OwnerHeight());
    }
    TextOriginX.SetDouble(box.originX);
    TextOriginY.SetDouble(box.originY);
    TextWidth.SetDouble(box.width);
    TextHeight.SetDouble(box.height);
    m_NegPin = box.negPin;
    ReportCell(TextWidth);
    ReportCell(TextHeight);
    ReportCell(TextOriginX);
    ReportCell(TextOriginY);
    m_ChangeFlags |= TextChange::OriginToPin;
}

// Leaves invalidating the owner and reporting the cells to the caller, unlike MoveTextBy.
void CTextBlock::SetOrigin(CDPoint p)
{
    TextOriginX.SetDouble(p.x);
    TextOriginY.SetDouble(p.y);
    if (m_pOwner) {
        m_pOwner->MakeCellProportional(&TextOriginX, OwnerWidth());
        m_pOwner->MakeCellProportional(&TextOriginY, OwnerHeight());
    }
}

// A snapshot by value, so later cell changes do not reach it. The angle is not part of it, which
// is why FitToOwner records a turn separately.
std::unique_ptr<TextBoxState> CTextBlock::GetTextBoxState() const
{
    auto box = std::make_unique<TextBoxState>();
    box->originX = TextOriginX.GetValue();
    box->originY = TextOriginY.GetValue();
    box->width = TextWidth.GetValue();
    box->height = TextHeight.GetValue();
    box->negPin = m_NegPin;
    return box;
}

// Changes the size and moves the origin so that the chosen edge or the middle stays put. A box 10
// wide with dx = 4 then spans -4 to 10 for anchorX -1, -2 to 12 for 0, and 0 to 14 for any other
// value, measured along the text's own axis.
BOOL CTextBlock::GrowBy(double dx, double dy, int anchorX, int anchorY)
{
    const bool growW = dx != 0.0 && CanChangeTextWidth();
    const bool growH = dy != 0.0 && CanChangeTextHeight();
    if (!growW && !growH)
        return FALSE;
    if (growW)
        ClearFormulaUndoable(&TextWidth);
    if (growH)
        ClearFormulaUndoable(&TextHeight);
    ClearFormulaUndoable(&TextOriginX);
    ClearFormulaUndoable(&TextOriginY);
    // The snapshot must be taken before the sizes are set below, or undo would bring back the new
    // size.
    if (IsRecording())
        AddRecord(
            std::make_unique<CEditRecord>(TextEditKind::SetTextBox, m_pOwner, GetTextBoxState()));
    if (growW)
        TextWidth.SetDouble(TextWidth.GetValue() + dx);
    if (growH)
        TextHeight.SetDouble(TextHeight.GetValue() + dy);

    // Finds where the text-local zero corner stood before the growth: the origin and the cached
    // m_NegPin both still belong to the old size, even if a scaled pin has already followed the
    // new one.
    TrackedBox().origin = TextToFigure(CDPoint(0, 0));
    const double shiftX = anchorX == -1 ? -dx : anchorX == 0 ? -dx / 2 : 0.0;
    const double shiftY = anchorY == -1 ? -dy : anchorY == 0 ? -dy / 2 : 0.0;
    // TrackToPage turns the shift by the text's angle, so a turned box moves along its own edges
    // and not along the figure's.
    if (shiftX != 0.0 || shiftY != 0.0)
        TrackedBox().origin = TrackToPage(FigureTransform(), shiftX, shiftY);
    TextOriginX.SetDouble(TrackedBox().origin.x);
    TextOriginY.SetDouble(TrackedBox().origin.y);
    if (growW)
        ReportCell(TextWidth);
    if (growH)
        ReportCell(TextHeight);
    m_NegPin = CDPoint(0, 0); // for the moment the pin is the text-local origin

    // Moves the origin from the corner to the pin and sets m_NegPin to match, which leaves the box
    // where it is: with no turn, corner 3 and pin 5 give origin 8 and offset -5, and text-local 0
    // still maps to 3. Otherwise the origin stays at the corner and OriginToPin is raised.
    if (TextPinX.IsScaled() && TextPinY.IsScaled() &&
        (TextOriginX.IsPlainValue() || TextOriginY.IsPlainValue())) {
        const CDPoint q = TextToFigure(CDPoint(TextPinX.GetValue(), TextPinY.GetValue()));
        if (TextOriginX.IsPlainValue()) {
            TextOriginX.SetDouble(q.x);
            ReportCell(TextOriginX);
        }
        if (TextOriginY.IsPlainValue()) {
            TextOriginY.SetDouble(q.y);
            ReportCell(TextOriginY);
        }
        m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
    } else {
        m_ChangeFlags |= TextChange::OriginToPin;
    }
    // The formulas cleared above are not rebuilt here; the flags mark that they are due.
    m_ChangeFlags |= TextChange::SizeFormulas | TextChange::OriginFormulas;
    return TRUE;
}

// Brings the text back to the default placement in three stages, turn, size and origin, each
// skipped when its values already match, so that no needless record is made.
void CTextBlock::FitToOwner()
{
    if (!m_pOwner)
        return;
    if (TextAngle.GetValue() != 0.0 && CanChangeTextAngle()) {
        if (IsRecording())
            AddRecord(std::make_unique<CEditRecord>(
                TextEditKind::RotateText, m_pOwner,
                std::make_unique<TextTurnPayload>(CDPoint(), TextAngle.GetValue())));
        ClearFormulaUndoable(&TextAngle);
        TextAngle.SetDouble(0.0);
        ReportCell(TextAngle);
    }
    CCell& width = m_pOwner->Width;
    CCell& height = m_pOwner->Height;
    if (TextWidth.GetValue() != width.GetValue() || TextHeight.GetValue() != height.GetValue()) {
        if (IsRecording())
            AddRecord(std::make_unique<CEditRecord>(TextEditKind::SetTextBox, m_pOwner,
                                                    GetTextBoxState()));
        ClearFormulaUndoable(&TextWidth);
        ClearFormulaUndoable(&TextHeight);
        TextWidth.SetDouble(width.GetValue());
        TextHeight.SetDouble(height.GetValue());
        ReportCell(TextWidth);
        ReportCell(TextHeight);
        m_pOwner->MakeCellProportional(&TextWidth, &width);
        m_pOwner->MakeCellProportional(&TextHeight, &height);
    }
    // The middle is taken from the text's own size, read after the size stage, so this stage must
    // come last.
    const double middleX = TextWidth.GetValue() * 0.5;
    const double middleY = TextHeight.GetValue() * 0.5;
    if ((TextOriginX.GetValue() != middleX && CanChangeTextOriginX()) ||
        (TextOriginY.GetValue() != middleY && CanChangeTextOriginY())) {
        if (IsRecording()) {
            // The record holds the way back as a page displacement, the kind MoveBy takes. For an
            // unturned, unflipped owner, going from (3, 4) to (5, 5) stores (-2, -1).
            const CDPoint before =
                m_pOwner->LocalToPage(CDPoint(TextOriginX.GetValue(), TextOriginY.GetValue()));
            const CDPoint after = m_pOwner->LocalToPage(CDPoint(middleX, middleY));
            AddRecord(std::make_unique<CEditRecord>(
                TextEditKind::MoveText, m_pOwner,
                std::make_unique<PointPayload>(CDPoint(before.x - after.x, before.y - after.y))));
        }
        ClearFormulaUndoable(&TextOriginX);
        ClearFormulaUndoable(&TextOriginY);
        TextOriginX.SetDouble(middleX);
        TextOriginY.SetDouble(middleY);
        ReportCell(TextOriginX);
        ReportCell(TextOriginY);
        UpdateOriginFormulas();
    }
}

// ---- Formula maintenance

void CTextBlock::KeepOriginProportional(CCell& origin, CCell& ownerSize)
{
    // A real formula is left to stand; only plain and scaled cells are tied to the owner's size.
    if (origin.IsFormula())
        return;
    const double size = ownerSize.GetValue();
    const double value = origin.GetValue();
    // An owner size of 1 or less, zero included, is not used as a divisor. Only the value 0.5
    // itself gets a scale here; any other loses its formula.
    if (size <= 1.0) {
        if (value == 0.5)
            origin.MakeScaled(&ownerSize, 0.5);
        else
            origin.ClearFormula();
        return;
    }
    // A cell that is already scaled needs only a new factor, say 50 / 200 = 0.25; otherwise its
    // old links are released before the new one is made.
    if (origin.IsScaled()) {
        origin.SetScaleFactor(value / size);
        return;
    }
    if (m_pOwner)
        m_pOwner->ReleaseCellLinks(&origin);
    origin.MakeScaled(&ownerSize, value / size);
}

void CTextBlock::UpdateOriginFormulas()
{
    if (!m_pOwner)
        return;
    KeepOriginProportional(TextOriginX, m_pOwner->Width);
    KeepOriginProportional(TextOriginY, m_pOwner->Height);
}

// Derives the factor from the present values, so the text keeps its size now and follows the owner
// later: 30 in an owner of 120 gives 0.25. A zero owner size would mean dividing by zero, so the
// scale is dropped instead. Other formulas stay untouched.
void CTextBlock::UpdateSizeFormulas()
{
    if (!m_pOwner)
        return;
    const std::array<std::pair<CCell*, CCell*>, 2> sizes{
        {{&TextWidth, &m_pOwner->Width}, {&TextHeight, &m_pOwner->Height}}};
    for (const auto& [cell, ownerSize] : sizes) {
        if (cell->IsScaled()) {
            if (ownerSize->GetValue() == 0.0)
                cell->ClearFormula();
            else
                cell->SetScaleFactor(cell->GetValue() / ownerSize->GetValue());
        } else if (cell->IsPlainValue()) {
            m_pOwner->MakeCellProportional(cell, ownerSize);
        }
    }
}

// m_NegPin is not assigned here, which lets PlaceOriginAtPin still find the moved pin through the
// old offset.
void CTextBlock::RecalcPinX()
{
    if (!TextPinX.IsScaled())
        return;
    TextPinX.ForceRecalc();
    CellChanged(TextPinX);
}

void CTextBlock::RecalcPinY()
{
    if (!TextPinY.IsScaled())
        return;
    TextPinY.ForceRecalc();
    CellChanged(TextPinY);
}

void CTextBlock::RecalcTransform()
{
    for (CCell* cell : std::array<CCell*, 6>{&TextWidth, &TextHeight, &TextOriginX, &TextOriginY,
                                             &TextPinX, &TextPinY}) {
        if (cell->IsScaled())
            cell->ForceRecalc();
    }
    // The cached offset is renewed only once the pins are recalculated, and the handles only after
    // that.
    m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
    UpdateHandles();
}

// Both cells are brought up to date, but the result speaks for TextWidth alone, the last one
// visited: it is FALSE when the width is not scaled, even if the origin was recalculated.
BOOL CTextBlock::OnOwnerWidthChanged()
{
    BOOL result = FALSE;
    for (CCell* cell : std::array<CCell*, 2>{&TextOriginX, &TextWidth}) {
        if (!cell->IsScaled()) {
            result = FALSE;
            continue;
        }
        cell->ForceRecalc();
        result = ReportCell(*cell);
    }
    return result;
}

BOOL CTextBlock::OnOwnerHeightChanged()
{
    BOOL result = FALSE;
    for (CCell* cell : std::array<CCell*, 2>{&TextOriginY, &TextHeight}) {
        if (!cell->IsScaled()) {
            result = FALSE;
            continue;
        }
        cell->ForceRecalc();
        result = ReportCell(*cell);
    }
    return result;
}

void CTextBlock::PlaceOriginAtPin()
{
    auto movable = [](const CCell& cell) { return cell.IsPlainValue() || cell.IsScaled(); };
    if (!movable(TextOriginX) && !movable(TextOriginY))
        return;
    // Where the pin lies now, through the cached pin from before its move.
    const CDPoint p = TextToFigure(CDPoint(TextPinX.GetValue(), TextPinY.GetValue()));
    // The flags gathered so far are set aside, so that the EndChange below sees only what the two
    // origin cells raised. Restoring them at the end keeps the caller's pending work and drops
    // what was handled here.
    const int saved = m_ChangeFlags;
    m_ChangeFlags = 0;
    if (TextOriginX.IsPlainValue()) {
        TextOriginX.SetDouble(p.x);
        ReportCell(TextOriginX);
        if (m_pOwner)
            m_pOwner->MakeCellProportional(&TextOriginX, &m_pOwner->Width);
    }
    if (TextOriginY.IsPlainValue()) {
        TextOriginY.SetDouble(p.y);
        ReportCell(TextOriginY);
        if (m_pOwner)
            m_pOwner->MakeCellProportional(&TextOriginY, &m_pOwner->Height);
    }
    m_ChangeFlags &= ~TextChange::Placement;
    if (CDrawContext* context = GetContext()) {
        // The dependants of the origin are recalculated now; the owner's own flush is not
        // started again from inside it.
        CPage* page = context->GetPage();
        // The earlier state is kept and put back, so a hold that was already in force outlasts
        // this call.
        const BOOL held = page ? page->AreUpdatesHeld() : FALSE;
        if (page)
            page->SetUpdatesHeld(TRUE);
        context->EndChange();
        if (page)
            page->SetUpdatesHeld(held);
    }
    m_ChangeFlags = saved;
}

// Appends five points, the four corners and the first one again to close the outline, after
// whatever the vector already holds; an empty text adds none.
void CTextBlock::WriteAreaPolygon(std::vector<POINT>& points, CDPoint origin, double scaleX,
                                  double scaleY) const
{
    if (GetTextLength() == 0)
        return;
    const std::array<CDPoint, 4> corners{
        CDPoint(m_BoundsMin.x, m_BoundsMin.y), CDPoint(m_BoundsMax.x, m_BoundsMin.y),
        CDPoint(m_BoundsMax.x, m_BoundsMax.y), CDPoint(m_BoundsMin.x, m_BoundsMax.y)};
    // Clamping comes before the conversion, so that a huge scaled value cannot overflow the
    // integer; the limits also fit a signed 16-bit coordinate.
    auto limit = [](double v) { return TruncateToInt(std::clamp(v, -32000.0, 32000.0)); };
    for (const CDPoint& corner : corners) {
        const CDPoint p = TextToPage(FlipCorrected(corner));
        points.push_back(POINT{limit((p.x - origin.x) * scaleX), limit((p.y - origin.y) * scaleY)});
    }
    // Counts back from the end because earlier polygons may be in the vector: with 5 points there
    // before, it holds 9 now, and index 5 is this outline's first corner.
    points.push_back(points[points.size() - 4]);
}
