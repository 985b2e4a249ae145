/*
 * Checks how figures in a tree of nested groups move, turn, mirror and take a new pin. A typical
 * test builds a box with NestedBox, records where some of its points lie, calls one operation and
 * compares the points afterwards with positions worked out independently by plain arithmetic.
 * Points are read on the page through LocalToPage, or in the parent's units through LocalToParent
 * with an identity transform. Page positions depend on transforms handed down from the root, which
 * is why NestedBox ends with Refresh. Other tests use one box directly under the root and compare
 * its cells.
 */
#include "figure/figure.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// The ten digits matter: full pi is about 9e-11 larger, far more than EXPECT_DOUBLE_EQ lets pass,
// so this cannot be merged with the pi inside kDegree.
constexpr double kTenDigitPi = 3.1415926535; // the pi of the angle normalisation
const FigureTransform kIdentity;

// Turns a point about a centre with the usual rotation formula, as an answer independent of the
// figure code. With the centre at (0, 0) and an angle of 90 degrees, (1, 0) goes to (0, 1).
CDPoint Turned(CDPoint centre, CDPoint point, double angle)
{
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    return {centre.x + dx * std::cos(angle) - dy * std::sin(angle),
            centre.y + dx * std::sin(angle) + dy * std::cos(angle)};
}

class MovesTest : public FigureTreeTest {
protected:
    // A box two groups deep; the groups turned and flipped as asked.
    CBoxFigure& NestedBox(const Placement& outer, const Placement& inner, const Placement& box)
    {
        CGroupFigure& outerGroup = AddGroup(Root());
        CGroupFigure& innerGroup = AddGroup(outerGroup);
        CBoxFigure& figure = AddBox(innerGroup);
        Place(outerGroup, outer);
        Place(innerGroup, inner);
        Place(figure, box);
        // Must come after all three placements, because a box's page position is built from the
        // transforms of both groups above it.
        Refresh();
        return figure;
    }

    // Hands every placement down the tree again, as the change processing does.
    void Refresh() { Root().SetParentTransform(kIdentity); }

    // Gives the corners on the page in a fixed order, so a corner can be compared with itself by
    // index before and after an operation. The size is read at each call.
    static std::array<CDPoint, 4> Corners(CFigure& figure)
    {
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        return {figure.LocalToPage({0, 0}), figure.LocalToPage({w, 0}), figure.LocalToPage({w, h}),
                figure.LocalToPage({0, h})};
    }
};

// Turned but not flipped, so this group alone does not mirror what lies inside it.
const Placement kTurnedOuter{.width = 400,
                             .height = 300,
                             .originX = 500,
                             .originY = 400,
                             .angleDegrees = 30,
                             .pinX = 200,
                             .pinY = 150};
// The one flip here makes the chain kTurnedOuter, kFlippedInner mirror exactly once. The pin is
// off centre, so the flip also shifts the contents.
const Placement kFlippedInner{.width = 200,
                              .height = 100,
                              .originX = 120,
                              .originY = 80,
                              .angleDegrees = -50,
                              .flipX = true,
                              .pinX = 10};
// The pin is the centre of the box: 30 is half of 60 and 10 is half of 20.
const Placement kBox{.width = 60,
                     .height = 20,
                     .originX = 40,
                     .originY = 30,
                     .angleDegrees = 15,
                     .pinX = 30,
                     .pinY = 10};

TEST_F(MovesTest, AMoveIsAPageVectorWhateverTheGroupsAbove)
{
    struct Case {
        const char* what;
        Placement outer;
        Placement inner;
    };
    // The last case has three flips in all, an odd number, so that chain mirrors too, but through
    // other axes than the second case.
    const Case cases[] = {
        {"plain groups", {}, {}},
        {"turned and flipped groups", kTurnedOuter, kFlippedInner},
        {"both flips", {.angleDegrees = 200, .flipX = true, .flipY = true}, {.flipY = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBoxFigure& box = NestedBox(c.outer, c.inner, kBox);
        const auto before = Corners(box);
        // The vector is in page units. The groups' turns and flips have to be undone when it is
        // turned into a change of the origin, or the corners would drift in another direction.
        box.MoveBy({25, -40});
        const auto after = Corners(box);
        for (std::size_t i = 0; i < 4; ++i)
            ExpectNear(after[i], {before[i].x + 25, before[i].y - 40}, 1e-9);
    }
}

TEST_F(MovesTest, LockedAxesDoNotMove)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.originX = 10, .originY = 20});
    box.SetLockMoveX(TRUE);
    // The x part is dropped and the y part still applies: 20 + 7 = 27. After the locks are swapped
    // the same call gives x = 10 + 5 = 15 and leaves y at 27.
    box.MoveBy({5, 7});
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 10);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 27);
    box.SetLockMoveX(FALSE);
    box.SetLockMoveY(TRUE);
    box.MoveBy({5, 7});
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 15);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 27);
}

TEST_F(MovesTest, OneDimensionalMovesHonourTheEndLocksAndTheStayingEnd)
{
    CBoxFigure& line = AddBox(Root());
    line.Set2DFlag(FALSE);
    // Puts the line back from (0, 0) to (100, 0) with its pin in the middle, since each part below
    // starts from these numbers and the previous move has changed some of them.
    auto reset = [&] {
        line.BeginX().SetValue(0);
        line.BeginY().SetValue(0);
        line.EndX().SetValue(100);
        line.EndY().SetValue(0);
        line.OriginX.SetValue(50);
        line.OriginY.SetValue(0);
    };
    reset();
    // Locking the begin alone holds both ends: EndX stays at 100 too, though the end has no lock
    // of its own.
    line.SetLockBegin(TRUE);
    line.MoveBy({10, 10});
    EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), 0);
    EXPECT_DOUBLE_EQ(line.EndX().GetValue(), 100);
    EXPECT_DOUBLE_EQ(line.OriginX.GetValue(), 60); // the pin still moves
    // Cleared so that the next part shows the effect of the active handle and not of the lock.
    line.SetLockBegin(FALSE);

    reset();
    line.SetActiveHandle(-2); // the begin stays glued where it is
    // With handle -2 just the end follows, to (110, 10). The pin stays at 50, the reverse of the
    // locked case above.
    line.MoveBy({10, 10});
    EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), 0);
    EXPECT_DOUBLE_EQ(line.EndX().GetValue(), 110);
    EXPECT_DOUBLE_EQ(line.EndY().GetValue(), 10);
    EXPECT_DOUBLE_EQ(line.OriginX.GetValue(), 50);

    reset();
    // With handle -1 both ends move again, which also shows that the hold on the begin ends with
    // the handle value.
    line.SetActiveHandle(-1);
    line.MoveBy({10, 10});
    EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), 10);
    EXPECT_DOUBLE_EQ(line.EndY().GetValue(), 10);
}

TEST_F(MovesTest, ATurnInsideAChainThatMirrorsOnceGoesTheOtherWay)
{
    CBoxFigure& plain = NestedBox({}, {}, kBox);
    plain.Rotate(20 * kDegree);
    EXPECT_NEAR(plain.Angle.GetValue(), 35 * kDegree, 1e-12);

    // One mirror in the chain reverses the sense of turning, so the figure's own angle must fall
    // for the page turn to go the asked way: 15 - 20 = -5 degrees.
    CBoxFigure& mirrored = NestedBox(kTurnedOuter, kFlippedInner, kBox);
    mirrored.Rotate(20 * kDegree);
    EXPECT_NEAR(mirrored.Angle.GetValue(), -5 * kDegree, 1e-12);

    // Two mirrors cancel out and leave a plain turn, so the angle rises as in the unflipped chain:
    // 15 + 20 = 35 degrees.
    CBoxFigure& twice = NestedBox({.flipY = true}, {.flipX = true}, kBox);
    twice.Rotate(20 * kDegree);
    EXPECT_NEAR(twice.Angle.GetValue(), 35 * kDegree, 1e-12);
}

TEST_F(MovesTest, AOneDimensionalFigureTurnsItsEndsAboutItsPin)
{
    CBoxFigure& line = AddBox(Root());
    line.Set2DFlag(FALSE);
    Place(line, {.width = 100, .height = 0, .originX = 50, .originY = 0, .pinX = 50});
    line.BeginX().SetValue(0);
    line.EndX().SetValue(100);
    // The pin lies at (50, 0). The begin is at (-50, 0) from it and turns to (0, -50), giving (50,
    // -50); the end goes the opposite way to (50, 50).
    line.Rotate(90 * kDegree);
    EXPECT_NEAR(line.BeginX().GetValue(), 50, 1e-9);
    EXPECT_NEAR(line.BeginY().GetValue(), -50, 1e-9);
    EXPECT_NEAR(line.EndY().GetValue(), 50, 1e-9);
    EXPECT_TRUE(line.GetChangeFlags() & ChangeBit::PositionOnParent);
}

TEST_F(MovesTest, TurningAboutACentreTurnsTheWholeFigureInItsParent)
{
    // Neither group is flipped here, which the page comparison at the end relies on: in a mirrored
    // frame the same turn would appear with the opposite sign on the page.
    CBoxFigure& box =
        NestedBox(kTurnedOuter, {.originX = 30, .originY = 10, .angleDegrees = 70}, kBox);
    CFigure& parent = *box.GetParent();
    const CDPoint centre(-20, 55); // in the parent's units
    const double angle = 40 * kDegree;
    // Passing the identity stops the mapping at the parent's frame, the frame in which the centre
    // is given.
    auto inParent = [&](CDPoint local) { return box.LocalToParent(kIdentity, local); };
    const CDPoint corners[] = {{0, 0}, {60, 0}, {60, 20}, {0, 20}};
    std::array<CDPoint, 4> before;
    for (std::size_t i = 0; i < 4; ++i)
        before[i] = inParent(corners[i]);

    // Turning the angle alone would spin the box about its pin. The origin has to travel round the
    // centre by the same angle for all four corners to match.
    box.RotateAbout(angle, centre, nullptr);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(inParent(corners[i]), Turned(centre, before[i], angle), 1e-9);
    // The page agrees: the parent's frame is not mirrored, so the page turn is the same.
    Refresh();
    // The centre and the old corner are both mapped through the parent, which has not moved, so
    // they can still be read after the turn.
    const CDPoint centreOnPage = parent.LocalToPage(centre);
    ExpectNear(box.LocalToPage({0, 0}), Turned(centreOnPage, parent.LocalToPage(before[0]), angle),
               1e-9);
}

TEST_F(MovesTest, MirroringNegatesTheAngleIntoRange)
{
    struct Case {
        double angle;
        double expected;
    };
    // The results lie above -pi and up to +pi inclusive. Negating +pi gives -pi, which is outside
    // and comes back as +pi, so the first two cases share one answer.
    const Case cases[] = {
        {-kTenDigitPi, kTenDigitPi},
        {kTenDigitPi, kTenDigitPi},
        {0.5, -0.5},
        {-2.0, 2.0},
        {0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CBoxFigure& box = AddBox(Root());
        Place(box, {});
        box.Angle.SetValue(c.angle);
        // The axis is x = 10, so an origin at 0 lands at 2 * 10 - 0 = 20.
        box.MirrorVertical(10);
        EXPECT_DOUBLE_EQ(box.Angle.GetValue(), c.expected);
        EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 20);
    }
}

TEST_F(MovesTest, AFlipMirrorsEveryPointOfTheFigureAboutTheAxis)
{
    CBoxFigure& box = NestedBox(kTurnedOuter, kFlippedInner, kBox);
    const CDPoint points[] = {{0, 0}, {60, 0}, {60, 20}, {13, 7}};
    std::array<CDPoint, 4> before;
    for (std::size_t i = 0; i < 4; ++i)
        before[i] = box.LocalToParent(kIdentity, points[i]);

    // Zero means the flip was done. A mirror about x = 70 sends x to 2 * 70 - x, hence the 140
    // below, and leaves y alone.
    EXPECT_EQ(box.FlipHorizontal(70), 0);
    EXPECT_EQ(box.FlipX.GetByte(), 1);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(box.LocalToParent(kIdentity, points[i]), {140 - before[i].x, before[i].y}, 1e-9);

    // This second flip works on the already mirrored box, so the expected x keeps 140 - x from the
    // first one while y becomes 2 * -5 - y.
    EXPECT_EQ(box.FlipVertical(-5), 0);
    EXPECT_EQ(box.FlipY.GetByte(), 1);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(box.LocalToParent(kIdentity, points[i]), {140 - before[i].x, -10 - before[i].y},
                   1e-9);
}

TEST_F(MovesTest, FlipLocksRefuseTheFlip)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.originX = 30});
    box.SetLockFlags(LockFlag::FlipHorizontal);
    // A refusal is a result other than zero and must change nothing: neither the flip cell nor the
    // origin, which a flip about 0 would have taken to -30.
    EXPECT_NE(box.FlipHorizontal(0), 0);
    EXPECT_EQ(box.FlipX.GetByte(), 0);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 30);
    EXPECT_EQ(box.FlipVertical(0), 0); // only the horizontal flip is locked

    // One locked member locks the whole group.
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& member = AddBox(group);
    member.SetLockFlags(LockFlag::FlipVertical);
    EXPECT_NE(group.FlipVertical(0), 0);
    EXPECT_EQ(group.FlipY.GetByte(), 0);
}

TEST_F(MovesTest, AGuardedFlipCellKeepsTheFigureWhereItIs)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.originX = 30});
    box.FlipX.SetFormula("=0");
    box.FlipX.SetGuarded(TRUE);
    // Unlike a lock, a guard is not reported as a refusal: the call returns 0. The origin must
    // stay with the guarded cell, since moving it to -30 without the flip would displace the
    // figure.
    EXPECT_EQ(box.FlipHorizontal(0), 0);
    EXPECT_EQ(box.FlipX.GetByte(), 0);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 30);
    EXPECT_EQ(box.FlipX.GetFormula(), "=0");
}

TEST_F(MovesTest, ThePinMovesButTheFigureStays)
{
    CBoxFigure& box = NestedBox(kTurnedOuter, kFlippedInner, kBox);
    box.LocPinX.MakeScaled(&box.Width, 0.5);
    box.LocPinY.MakeScaled(&box.Height, 0.5);
    const auto before = Corners(box);
    // Read before the pin moves. The local point (12, 3) should then become the new pin, so the
    // expected pin cells are known exactly.
    const CDPoint target = box.LocalToPage({12, 3});

    // Origin and local pin have to change together: the origin goes to the target and the local
    // pin to the same spot inside the box, so the two shifts cancel and the corners stay.
    box.SetPinPosition(target);
    const auto after = Corners(box);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(after[i], before[i], 1e-9);
    ExpectNear(box.LocalToPage({box.LocPinX.GetValue(), box.LocPinY.GetValue()}), target, 1e-9);
    EXPECT_NEAR(box.LocPinX.GetValue(), 12, 1e-9);
    EXPECT_NEAR(box.LocPinY.GetValue(), 3, 1e-9);
    EXPECT_TRUE(box.LocPinX.IsScaled()); // still a share of Width
}

TEST_F(MovesTest, MovingThePinRepaintsTheOldPinMark)
{
    // A box with its pin outside it, and one two groups deep, turned and flipped: the old mark is
    // found on the page.
    CBoxFigure& plain = AddBox(Root());
    Place(plain,
          {.width = 40, .height = 20, .originX = 100, .originY = 100, .pinX = 70, .pinY = -15});
    CBoxFigure& nested = NestedBox(kTurnedOuter, kFlippedInner, kBox);
    for (CBoxFigure* box : {&plain, &nested}) {
        const CDPoint oldPin = box->LocalToPage({box->LocPinX.GetValue(), box->LocPinY.GetValue()});
        // Emptied so that the rectangle read below holds what this pin move asked for and nothing
        // left from building the figures.
        m_Context.SetChangeRect(CDRect());
        box->SetPinPosition(box->LocalToPage({3, 4}));
        CDRect pending = m_Context.GetChangeRect();
        // The comparisons need left <= right and top <= bottom. The area must reach one unit past
        // the old pin on each side, with 1e-9 allowed for rounding.
        pending.NormalizeRect();
        EXPECT_LE(pending.left, oldPin.x - 1.0 + 1e-9);
        EXPECT_LE(pending.top, oldPin.y - 1.0 + 1e-9);
        EXPECT_GE(pending.right, oldPin.x + 1.0 - 1e-9);
        EXPECT_GE(pending.bottom, oldPin.y + 1.0 - 1e-9);
    }
}

TEST_F(MovesTest, AGuardedOriginKeepsItsPartOfThePin)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 40, .height = 20, .originX = 100, .originY = 100, .pinX = 20, .pinY = 10});
    box.OriginY.SetFormula("=100");
    box.OriginY.SetGuarded(TRUE);
    // The y part of the target, 95, is ignored because OriginY is guarded. The x part moves the
    // origin from 100 to 90, and the local pin must follow by 10 to hold the corner at 80.
    box.SetPinPosition({90, 95});
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 90);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 100);
    ExpectNear(box.LocalToPage({0, 0}), {80, 90}); // the box did not move
}

TEST_F(MovesTest, ThePinOfAPastedFigurePlacesItsOrigin)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 40, .height = 20, .pinX = 20, .pinY = 10});
    box.SetNegLocPin(-20 + 5, -10 - 3); // as the pasted data left it
    box.OriginY.SetFormula("Height");
    // The stored value (-15, -13) differs from the real negated pin (-20, -10) by (5, -3). That
    // difference is added to the origin, so x becomes 5; y would become -3 but has a formula.
    // Afterwards the stored value agrees with the pin cells again.
    box.PlaceOriginAtPin();
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 5);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 0); // a formula: left alone
    EXPECT_EQ(box.GetNegLocPin(), CDPoint(-20, -10));
}

} // namespace
