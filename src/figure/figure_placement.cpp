/*
 * Carries points between a figure's local coordinates, its parent's frame and the page, and ties a
 * figure's cells to its parent's size with generated formulas. A local point takes the negated pin
 * offset, the flips, the turn and the origin in that order, and then the outer transform; the
 * inverse undoes these from the outside in. The stored pin offset must match the LocPin cells, so
 * it has to be renewed after they change. The stored parent transform feeds the bounds and the
 * page-to-track conversion, so it must be set before either. Formula factors come from the current
 * values, so writing one keeps the figure where it is.
 */
#include "core/decimal_number.h"
#include "figure/figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Below this a rotated side has no component along a parent side worth a formula.
constexpr double kMinParentFactor = 1e-6;

// The angle is in radians: a quarter turn takes (1, 0) to (0, 1).
CDPoint Rotated(CDPoint v, double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine};
}

// The position of a placement {position, angle, no flips} in the frame that `outer` places.
CDPoint PlacedPosition(CDPoint position, double angle, const FigureTransform& outer)
{
    // The flips are 1 because TrackToPage has already mirrored the point; passing them here as
    // well would mirror it twice.
    FigureTransform placed{position.x, position.y, angle, 1, 1};
    placed.Compose(outer);
    return {placed.x, placed.y};
}

// "<side>*<factor>" with the factor as "%f" writes it (six decimals, as printf rounds), without
// FormatWin's parsing of a format: grouping writes four such formulas a member.
std::string ParentProduct(std::string_view side, double factor)
{
    char buffer[400]; // the fixed form of the largest double has 309 digits before the point
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 6);
    // FormatWin needs a terminated string for %s, which a string_view does not promise, hence the
    // copy.
    if (error != std::errc())
        return FormatWin("%s*%f", std::string(side).c_str(), factor);
    std::string text;
    text.reserve(side.size() + 1 + static_cast<std::size_t>(end - buffer));
    text.append(side);
    text += '*';
    // std::to_chars writes no terminating zero, so the text is appended by its range.
    text.append(buffer, end);
    return text;
}

// Gives the cell the generated formula tying it to its parent, compiled for the owner. A cell
// that holds exactly that formula already, compiled, is only compiled again: it keeps its
// tokens instead of dropping and rebuilding them (grouping writes each twice).
void WriteParentFormulaText(CCell& cell, const std::string& text, CFigure* owner)
{
    constexpr BYTE kUnchanged = CellKind::Formula | CellKind::ParentRelative;
    constexpr BYTE kKept = CellKind::Referenced | CellKind::ActionFormula;
    // With the two kept flags masked off, the kind must be exactly a parent-relative formula. A
    // different kind, an invalid or uncompiled cell, or another text makes the cell take the
    // formula anew.
    if ((cell.GetKindByte() & static_cast<BYTE>(~kKept)) != kUnchanged || !cell.IsValid() ||
        cell.IsUncompiled() || cell.GetFormula() != text) {
        cell.SetFormula(text);
        cell.SetKind(CellKind::ParentRelative);
    }
    cell.Compile(owner);
}

// The same for the parent's Height (or Width) times the factor, the commonest formula: its
// tokens are built from the number the written text reads, without parsing the text. A text
// that is not plain digits (a negative factor) goes through the compiler.
void WriteParentFormula(CCell& cell, bool height, double factor, CFigure* owner)
{
    const std::string_view side = height ? "Parent.Height" : "Parent.Width";
    const std::string text = ParentProduct(side, factor);
    // Skips the side and the asterisk: "Parent.Width*0.500000" leaves "0.500000". Reading the
    // factor back from the text keeps the tokens equal to what is written, so one third counts as
    // 0.333333 in both.
    const std::string_view digits = std::string_view(text).substr(side.size() + 1);
    if (!digits.empty() && digits.front() >= '0' && digits.front() <= '9' &&
        cell.SetParentProduct(text, height, ReadPlainDecimal(digits), owner))
        return;
    WriteParentFormulaText(cell, text, owner);
}

} // namespace

// The position is that of the pin, not of the local corner; callers that start from local
// coordinates must add m_NegLocPin themselves.
FigureTransform CFigure::GetOwnTransform() const
{
    return {OriginX.GetValue(), OriginY.GetValue(), Angle.GetValue(), FlipX.GetByte() ? -1 : 1,
            FlipY.GetByte() ? -1 : 1};
}

// Moves the placement from the pin to the figure's local zero point before composing. With the
// origin at (10, 5), the pin at (2, 1) and no flip or turn, the placement starts at (8, 4).
FigureTransform CFigure::GetChildTransformIn(const FigureTransform& parentTransform) const
{
    FigureTransform placement = GetOwnTransform();
    // The offset is mirrored before it is turned, the same order as in LocalToParent; swapping
    // them would misplace a figure that is both flipped and rotated.
    CDPoint pin = m_NegLocPin;
    pin.x *= placement.flipX;
    pin.y *= placement.flipY;
    if (placement.angle != 0.0)
        pin = Rotated(pin, placement.angle);
    placement.x += pin.x;
    placement.y += pin.y;
    placement.Compose(parentTransform);
    return placement;
}

// Gives the point in the frame that `transform` places; an identity transform gives the parent's
// own frame. With the pin at (2, 1), the origin at (10, 5) and FlipX set, local (0, 0) becomes
// (-2, -1), then (2, -1), then (12, 4).
CDPoint CFigure::LocalToParent(const FigureTransform& transform, CDPoint local)
{
    CDPoint v = local + m_NegLocPin;
    if (FlipX.GetByte())
        v.x = -v.x;
    if (FlipY.GetByte())
        v.y = -v.y;
    const double angle = Angle.GetValue();
    if (angle != 0.0) {
        // The turn is set before its sine and cosine are read, since the member holds those of the
        // angle it was last given.
        m_OwnTurn.Set(angle);
        v = {v.x * m_OwnTurn.cosine - v.y * m_OwnTurn.sine,
             v.x * m_OwnTurn.sine + v.y * m_OwnTurn.cosine};
    }
    v = v + CDPoint(OriginX.GetValue(), OriginY.GetValue());
    // Placed in the outer frame: the arithmetic of FigureTransform::Compose for the position.
    double px = v.x * transform.flipX;
    double py = v.y * transform.flipY;
    if (transform.angle != 0.0) {
        m_OuterTurn.Set(transform.angle);
        // The new x is held apart because the next line still needs the old px.
        const double rotatedX = px * m_OuterTurn.cosine - py * m_OuterTurn.sine;
        py = px * m_OuterTurn.sine + py * m_OuterTurn.cosine;
        px = rotatedX;
    }
    return {px + transform.x, py + transform.y};
}

// Undoes LocalToParent with the composed placement: the position is subtracted, the turn reversed,
// the flips applied again (a factor of 1 or -1 is its own inverse) and the pin offset removed
// last.
CDPoint CFigure::ParentToLocal(const FigureTransform& transform, CDPoint point)
{
    FigureTransform placement = GetOwnTransform();
    placement.Compose(transform);
    CDPoint v(point.x - placement.x, point.y - placement.y);
    if (placement.angle != 0.0)
        v = Rotated(v, -placement.angle);
    v.x *= placement.flipX;
    v.y *= placement.flipY;
    return {v.x - m_NegLocPin.x, v.y - m_NegLocPin.y};
}

// Takes (x, y) as an offset along the figure's own axes from the tracked origin, not from the
// Origin cells, and adds no pin offset.
CDPoint CFigure::TrackToPage(const FigureTransform& transform, double x, double y) const
{
    CDPoint v(FlipX.GetByte() ? -x : x, FlipY.GetByte() ? -y : y);
    const double angle = Angle.GetValue();
    v = Rotated(v, angle) + TrackState().origin;
    return PlacedPosition(v, angle, transform);
}

// Reverses TrackToPage for the stored parent transform, so SetParentTransform must have been given
// the current one.
CDPoint CFigure::PageToTrack(CDPoint page) const
{
    FigureTransform placement{TrackState().origin.x, TrackState().origin.y, Angle.GetValue(),
                              FlipX.GetByte() ? -1 : 1, FlipY.GetByte() ? -1 : 1};
    placement.Compose(m_ParentTransform);
    CDPoint v = Rotated(CDPoint(page.x - placement.x, page.y - placement.y), -placement.angle);
    v.x *= placement.flipX;
    v.y *= placement.flipY;
    return v;
}

// Expects values that are already negated.
void CFigure::SetNegLocPin(double x, double y)
{
    m_NegLocPin.Set(x, y);
}

// Subtracting from zero gives a plain 0.0 for a pin at zero, where a unary minus would give -0.0.
void CFigure::UpdateNegLocPin()
{
    m_NegLocPin.Set(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
}

// The stored bounds are not renewed here; UpdateBounds has to follow when they matter.
void CFigure::SetParentTransform(const FigureTransform& transform)
{
    m_ParentTransform = transform;
}

int CFigure::UpdateBounds()
{
    const int answer = GetRotatedBounds(m_ParentTransform, m_BoundsMin, m_BoundsMax, 0);
    // The member keeps just 0 or 1, while the caller gets the answer unreduced.
    m_BoundsAnswer = answer != 0 ? 1 : 0;
    return answer;
}

// Extends min and max in place, so they must already hold the box. Without a shadow or a context
// they stay as passed, and the answer is still 1.
int CFigure::GetRotatedBounds(const FigureTransform& /*transform*/, CDPoint& min, CDPoint& max,
                              int /*flag*/)
{
    if (m_Fill.ShadowPattern == 0 || !m_pContext)
        return 1;
    // One side grows on each axis: a shadow offset of (0.1, -0.1) raises max.x by 0.1 and lowers
    // min.y by 0.1.
    const double shadowX = m_pContext->GetShadowOffsetX();
    const double shadowY = m_pContext->GetShadowOffsetY();
    (shadowX > 0 ? max.x : min.x) += shadowX;
    (shadowY > 0 ? max.y : min.y) += shadowY;
    return 1;
}

// All four corners are needed because a turn can make any of them the outermost: a 4 by 2 box
// turned a quarter spans 2 by 4.
void CFigure::GetBoxCornerBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max)
{
    const double w = Width.GetValue();
    const double h = Height.GetValue();
    const CDPoint corners[] = {{0, 0}, {0, h}, {w, 0}, {w, h}};
    min = max = LocalToParent(transform, corners[0]);
    for (const CDPoint& corner : corners) {
        const CDPoint p = LocalToParent(transform, corner);
        // std::fmin and std::fmax return the other operand when one is NaN, so a NaN corner does
        // not replace a limit already found.
        min.x = std::fmin(min.x, p.x);
        min.y = std::fmin(min.y, p.y);
        max.x = std::fmax(max.x, p.x);
        max.y = std::fmax(max.y, p.y);
    }
}

BOOL CFigure::HasInvalidTransform()
{
    return std::isnan(OriginX.GetValue()) || std::isnan(OriginY.GetValue()) ||
           std::isnan(Angle.GetValue());
}

// ---- Formulas on the parent group

void CFigure::MakeCellParentRelative(CCell& cell, const char* parentSide, double parentSize)
{
    // A formula of another kind, or a guarded cell, is kept; a plain value or an earlier parent
    // formula may be replaced.
    if (!(cell.IsPlainValue() || cell.IsParentRelative()) || cell.IsGuarded())
        return;
    // Written as a negation so that a NaN size is caught along with zero and negative ones.
    if (!(parentSize > 0.0)) {
        cell.ClearFormula(); // no factor of an empty parent
        return;
    }
    // A value of 3 in a parent 4 wide gives "Parent.Width*0.750000", which evaluates to 3 again.
    WriteParentFormula(cell, std::string_view(parentSide) == "Parent.Height",
                       cell.GetValue() / parentSize, this);
}

// Handles the position on both axes, x cells against the parent's width and y cells against its
// height. The size is left to MakeYRelativeToParent.
void CFigure::MakeXRelativeToParent()
{
    if (!m_pParent)
        return;
    CCell* xCells[] = {&OriginX, nullptr};
    CCell* yCells[] = {&OriginY, nullptr};
    // A 1-D figure is placed by its two ends rather than an origin; for a 2-D one the second entry
    // stays null and is skipped.
    if (!m_Is2D) {
        xCells[0] = &BeginX();
        xCells[1] = &EndX();
        yCells[0] = &BeginY();
        yCells[1] = &EndY();
    }
    const bool onPage = m_pParent->m_ObjID == 0;
    const double parentWidth = m_pParent->Width.GetValue();
    const double parentHeight = m_pParent->Height.GetValue();
    for (CCell* cell : xCells) {
        if (!cell)
            continue;
        if (onPage) {
            // Directly on the page there is no group size to follow: a cell whose kind is Formula
            // keeps it, and the others are cleared.
            if (cell->GetKind() != CellKind::Formula)
                ClearCellFormula(cell, TRUE);
            continue;
        }
        MakeCellParentRelative(*cell, "Parent.Width", parentWidth);
    }
    for (CCell* cell : yCells) {
        if (!cell)
            continue;
        if (onPage) {
            if (cell->GetKind() != CellKind::Formula)
                ClearCellFormula(cell, TRUE);
            continue;
        }
        MakeCellParentRelative(*cell, "Parent.Height", parentHeight);
    }
}

void CFigure::MakeSizeCellParentRelative(CCell& cell, double kx, double ky)
{
    if (!(cell.IsPlainValue() || cell.IsParentRelative()) || cell.IsGuarded())
        return;
    // The threshold absorbs rounding: the cosine of a quarter turn comes out near 6e-17, not 0,
    // and would otherwise add a term that prints as 0.000000.
    const bool useX = kx > kMinParentFactor;
    const bool useY = ky > kMinParentFactor;
    if (!useX && !useY) {
        cell.ClearFormula();
        return;
    }
    if (useX && useY)
        WriteParentFormulaText(cell, FormatWin("_HYP(Parent.Width*%f;Parent.Height*%f)", kx, ky),
                           this);
    else if (useX)
        WriteParentFormula(cell, false, kx, this);
    else
        WriteParentFormula(cell, true, ky, this);
}

// Ties the size of a 2-D figure to its group. A 1-D figure has its length in its ends, which
// MakeXRelativeToParent covers.
void CFigure::MakeYRelativeToParent()
{
    if (!m_pParent || !m_Is2D)
        return;
    if (m_pParent->m_ObjID == 0) {
        for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height)}) {
            if (cell->GetKind() != CellKind::Formula)
                ClearCellFormula(cell, TRUE);
        }
        return;
    }
    if (m_ResizeBehaviour == 1)
        return;
    const double parentWidth = m_pParent->Width.GetValue();
    const double parentHeight = m_pParent->Height.GetValue();
    const double cosine = std::cos(Angle.GetValue());
    const double sine = std::sin(Angle.GetValue());
    // An empty parent gives a share of 0, which falls under the threshold and so clears the
    // formula.
    auto share = [](double length, double parentLength) {
        return parentLength > 0.0 ? std::fabs(length / parentLength) : 0.0;
    };
    const double width = Width.GetValue();
    const double height = Height.GetValue();
    // The width side runs along (cosine, sine). A width of 5 with cosine 0.8 and sine 0.6 in a 10
    // by 10 parent gives shares 0.4 and 0.3, so products 4 and 3, the legs of a right triangle
    // whose long side is 5.
    MakeSizeCellParentRelative(Width, share(width * cosine, parentWidth),
                               share(width * sine, parentHeight));
    // The height side is perpendicular, so sine and cosine change places; the sign is dropped by
    // the absolute value in `share`.
    MakeSizeCellParentRelative(Height, share(height * sine, parentWidth),
                               share(height * cosine, parentHeight));
}
