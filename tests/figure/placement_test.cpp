/*
 * Checks how figures are placed: the mapping of points between a figure, its parent and the page,
 * the bounds built on those mappings, and the formulas that tie a group's members to its size. The
 * mapping tests build a small tree under Root(), fill the placement cells with Place and then hand
 * a parent transform down, because the page mappings work from what was last handed on and not
 * from the cells alone. Bounds are likewise stored results, read after an update or union call.
 * The formula tests need no transform: they call MakeXRelativeToParent and MakeYRelativeToParent
 * and look at the cells.
 */
#include "figure/figure.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using PlacementTest = FigureTreeTest;

// Stands for a page or parent that adds no placement of its own. The plain sums in the expected
// points below hold because this default value leaves points as they are.
const FigureTransform kIdentity;

TEST_F(PlacementTest, FlippedFigureMirrorsAboutItsPin)
{
    // The mirror line runs through the pin, not through the middle of the box. Local x = 0 lies 10
    // before the pin, so it lands 10 beyond it at 100 + 10 = 110, while the pin itself stays at
    // 100. The width of 40 plays no part.
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 40, .height = 20, .originX = 100, .flipX = true, .pinX = 10});
    ExpectNear(box.LocalToParent(kIdentity, {0, 0}), {110, 0});
    ExpectNear(box.LocalToParent(kIdentity, {10, 0}), {100, 0});
    ExpectNear(box.ParentToLocal(kIdentity, {110, 0}), {0, 0});
}

TEST_F(PlacementTest, NestedRotatedGroupPlacesItsMembers)
{
    // A quarter turn takes (x, y) to (-y, x). The box corner is (10, 0) in the group, which turns
    // to (0, 10) and lands at (100, 210). Local (0, 5) is (10, 5) in the group, turns to (-5, 10)
    // and lands at (95, 210).
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 50, .height = 50, .originX = 100, .originY = 200, .angleDegrees = 90});
    CBoxFigure& box = AddBox(group);
    Place(box, {.width = 10, .height = 10, .originX = 10});
    Root().SetParentTransform(kIdentity);

    ExpectNear(box.LocalToPage({0, 0}), {100, 210});
    ExpectNear(box.LocalToPage({0, 5}), {95, 210});
    ExpectNear(box.PageToLocal({95, 210}), {0, 5});
}

// Round trips local -> page -> local through two nested groups, each figure rotated, flipped
// or pinned off its corner.
TEST_F(PlacementTest, PageAndLocalPointsRoundTripThroughNestedPlacements)
{
    struct Case {
        const char* what;
        Placement outer;
        Placement inner;
        Placement figure;
    };
    const Case cases[] = {
        {"plain", {}, {}, {.originX = 5, .originY = 7}},
        {"rotated at every level",
         {.originX = 300, .originY = 100, .angleDegrees = 30, .pinX = 50, .pinY = 25},
         {.originX = 20, .originY = -10, .angleDegrees = -75, .pinX = 5},
         {.originX = 3, .originY = 4, .angleDegrees = 200, .pinX = 50, .pinY = 25}},
        {"flipped outer group",
         {.originX = 10, .originY = 20, .angleDegrees = 45, .flipX = true, .pinX = 30},
         {.originX = 1, .originY = 2, .angleDegrees = 10},
         {.originX = 7, .originY = 8, .angleDegrees = 120, .pinY = 10}},
        {"flips at every level",
         {.originX = -50, .originY = 60, .angleDegrees = 15, .flipY = true, .pinX = 20, .pinY = 10},
         {.originX = 4, .originY = 6, .angleDegrees = 100, .flipX = true, .flipY = true},
         {.originX = 9, .originY = -3, .angleDegrees = -33, .flipX = true, .pinX = 12, .pinY = 4}},
        {"a full turn", {.angleDegrees = 360}, {.angleDegrees = 720}, {.angleDegrees = -360}},
    };
    // The origin, the far corner of the default 100 x 50 box, a fractional point outside it and
    // one far away. The distant point is where rounding in sines and cosines would show most,
    // hence the explicit tolerance of 1e-8.
    const CDPoint points[] = {{0, 0}, {100, 50}, {-13.5, 42.25}, {1e4, -3e3}};
    // Each round adds a fresh pair of groups and leaves the earlier ones under the root. That does
    // no harm, since the checks read only the figures of the current round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& outer = AddGroup(Root());
        CGroupFigure& inner = AddGroup(outer);
        CBoxFigure& figure = AddBox(inner);
        Place(outer, c.outer);
        Place(inner, c.inner);
        Place(figure, c.figure);
        Root().SetParentTransform(kIdentity);

        for (const CDPoint& local : points) {
            // LocalToPage and PageToLocal could share a mistake and still undo each other. The
            // steps after the round trip therefore reach the same page point by way of the inner
            // and the outer group.
            const CDPoint page = figure.LocalToPage(local);
            ExpectNear(figure.PageToLocal(page), local, 1e-8);
            // The chain agrees with itself: the figure in its group, the group on the page.
            const CDPoint inInner = figure.LocalToParent(kIdentity, local);
            ExpectNear(inner.LocalToPage(inInner), page, 1e-8);
            const CDPoint inOuter = inner.LocalToParent(kIdentity, inInner);
            ExpectNear(outer.LocalToPage(inOuter), page, 1e-8);
        }
    }
}

TEST_F(PlacementTest, NewFigureInsideTurnedGroupLandsOnThePagePoint)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.originX = 40, .originY = 80, .angleDegrees = 60, .flipY = true, .pinX = 30});
    // Must come before the box is made: the page point given to AddBox is converted into the
    // group's coordinates, and that needs the group's own place on the page.
    Root().SetParentTransform(kIdentity);

    const CDPoint pagePoint{123.5, -47.25};
    CBoxFigure& box = AddBox(group, pagePoint);
    ExpectNear(box.LocalToPage({0, 0}), pagePoint); // its pin is still at its corner
    // The new box has already taken over the transform its group gives to members, so it can be
    // used without handing the placement down from the root again.
    EXPECT_EQ(box.GetParentTransform(), group.GetChildTransform());
}

TEST_F(PlacementTest, MovingAGroupCarriesItsMembersWhenThePlacementIsHandedOn)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.originX = 10, .originY = 10});
    CBoxFigure& box = AddBox(group);
    Place(box, {.originX = 5, .originY = 5});
    Root().SetParentTransform(kIdentity);
    ExpectNear(box.LocalToPage({0, 0}), {15, 15});

    // Setting the cell does not by itself tell the members. Handing the group its own parent
    // transform once more makes it work out the transform for its members again, and the box moves
    // from 15 to 110 + 5 = 115.
    group.OriginX.SetValue(110);
    group.SetParentTransform(group.GetParentTransform());
    ExpectNear(box.LocalToPage({0, 0}), {115, 15});

    group.LocPinX.SetValue(20); // a pin moved without refreshing its cache changes nothing
    group.SetParentTransform(group.GetParentTransform());
    ExpectNear(box.LocalToPage({0, 0}), {115, 15});
    // The mapping uses a cached negative of the pin, which this call refreshes. With the pin at 20
    // the group's local zero lies at 110 - 20 = 90, so the box appears at 90 + 5 = 95.
    group.UpdateNegLocPin();
    group.SetParentTransform(group.GetParentTransform());
    ExpectNear(box.LocalToPage({0, 0}), {95, 15});
}

TEST_F(PlacementTest, TrackedBoxMapsLikeTheFigureUntilItMoves)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.originX = 20, .angleDegrees = 25, .flipX = true});
    CBoxFigure& box = AddBox(group);
    Place(
        box,
        {.originX = 30, .originY = 40, .angleDegrees = 70, .flipY = true, .pinX = 50, .pinY = 25});
    Root().SetParentTransform(kIdentity);
    // The tracked box is anchored at the corner of the box and not at its pin. Its origin is
    // therefore the place of local (0, 0) in the parent, which differs from OriginX and OriginY
    // because the pin is at (50, 25).
    box.SetTrackOrigin(box.LocalToParent(kIdentity, {0, 0}));

    for (const CDPoint local : {CDPoint(0, 0), CDPoint(100, 50), CDPoint(-7, 3)}) {
        const CDPoint page = box.TrackToPage(box.GetParentTransform(), local.x, local.y);
        ExpectNear(page, box.LocalToPage(local));
        ExpectNear(box.PageToTrack(page), local);
    }
}

TEST_F(PlacementTest, BoundsFollowTheTurnedBoxAndItsShadow)
{
    struct Case {
        const char* what;
        int shadowPattern;
        double shadowX;
        CDPoint min;
        CDPoint max;
    };
    // The quarter turn puts the 100 x 50 box on x from -50 to 0 and y from 0 to 100. The shadow is
    // that area moved along the page axes, not along the turned box: with 20 it covers x from -30
    // to 20, with -20 it covers -70 to -20. The y limit of 120 comes from the drawing's vertical
    // shadow offset, which this test leaves as it is.
    const Case cases[] = {
        {"no shadow", 0, 20, {-50, 0}, {0, 100}},
        {"shadow down and right", 1, 20, {-50, 0}, {20, 120}},
        {"shadow to the left", 1, -20, {-70, 0}, {0, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing().SetShadowOffsetX(c.shadowX);
        CBoxFigure& box = AddBox(Root());
        Place(box, {.width = 100, .height = 50, .angleDegrees = 90});
        box.GetFillFormat().ShadowPattern = c.shadowPattern;
        box.SetParentTransform(kIdentity);
        box.UpdateBounds();
        ExpectNear(box.GetBoundsMin(), c.min);
        ExpectNear(box.GetBoundsMax(), c.max);
    }
}

TEST_F(PlacementTest, GroupBoundsJoinItsMembers)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.originX = 1000});
    Place(AddBox(group), {.width = 10, .height = 10, .originX = 0, .originY = 0});
    Place(AddBox(group), {.width = 10, .height = 10, .originX = 50, .originY = 20});
    // A guide must not count towards the bounds of its group. If it did, the left limit would be
    // 1000 - 500000 instead of 1000.
    CBoxFigure& guide = AddBox(group);
    guide.m_Type = FigureType::Guide;
    Place(guide, {.width = 1e6, .height = 1e6, .originX = -5e5});
    Root().SetParentTransform(kIdentity);

    group.UpdateBounds();
    ExpectNear(group.GetBoundsMin(), {1000, 0});
    ExpectNear(group.GetBoundsMax(), {1060, 30});

    CDPoint min;
    CDPoint max;
    // While this flag is TRUE the union has nothing to join yet, so the contents of min and max do
    // not matter. The first measured figure sets them and turns the flag to FALSE.
    BOOL first = TRUE;
    Root().UnionBounds(min, max, first);
    EXPECT_FALSE(first);
    ExpectNear(min, {1000, 0});
    ExpectNear(max, {1060, 30});
}

TEST_F(PlacementTest, EmptyGroupMeasuresItsBoxAndAddsNothing)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 30, .height = 20, .originX = 100, .originY = 100});
    group.SetParentTransform(kIdentity);

    // Starting with real limits and first set to FALSE shows that an empty group leaves a union
    // already under way untouched. Its own bounds still become its 30 x 20 box at (100, 100).
    CDPoint min{-1, -1};
    CDPoint max{1, 1};
    BOOL first = FALSE;
    group.UnionBounds(min, max, first);
    ExpectNear(min, {-1, -1});
    ExpectNear(max, {1, 1});
    ExpectNear(group.GetBoundsMin(), {100, 100});
    ExpectNear(group.GetBoundsMax(), {130, 120});
    EXPECT_FALSE(group.GetBounds(min, max));
}

TEST_F(PlacementTest, VisibleBoundsSkipHiddenAndNonPrintingFigures)
{
    Drawing().GetLayer(2).bVisible = 0;
    CBoxFigure& hidden = AddBox(Root());
    Place(hidden, {.width = 1000, .height = 1000, .originX = -500});
    hidden.SetLayer(2);
    CBoxFigure& shown = AddBox(Root());
    Place(shown, {.width = 10, .height = 10, .originX = 5, .originY = 5});
    CBoxFigure& notPrinted = AddBox(Root());
    Place(notPrinted, {.width = 10, .height = 10, .originX = 500});
    // SetMiscFlags replaces the whole set, so the default flags are given again next to the new
    // one.
    notPrinted.SetMiscFlags(MiscFlag::Default | MiscFlag::NonPrinting);
    Root().SetParentTransform(kIdentity);
    Root().UpdateBounds();

    CDPoint min;
    CDPoint max;
    BOOL first = TRUE;
    EXPECT_TRUE(Root().GetBoundsIfVisible(min, max, first));
    ExpectNear(min, {5, 5});
    ExpectNear(max, {15, 15});
    EXPECT_FALSE(shown.LiesOutsideRect(CDRect(5, 5, 15, 15))); // touching is inside
    // Outside means not wholly within the rectangle, rather than apart from it: the box starts at
    // x = 5, one unit left of the rectangle, and that is enough.
    EXPECT_TRUE(shown.LiesOutsideRect(CDRect(6, 5, 15, 15)));
    // The hidden box covers x from -500 to 500 and would stick out far, but a figure on an
    // invisible layer is not reported as lying outside.
    EXPECT_FALSE(hidden.LiesOutsideRect(CDRect(0, 0, 1, 1)));
}

struct RelativeCase {
    const char* what;
    double parentWidth;
    double parentHeight;
    double angleDegrees;
    // The expected formula texts; an empty text means that the cell must end without a formula.
    std::string originX;
    std::string width;
    std::string height;
};

TEST_F(PlacementTest, MembersOfGroupsGetFormulasOnTheGroupsSize)
{
    // Upright, 50/200, 40/200 and 30/100 give the factors. After a quarter turn the width lies
    // along the parent's height, so it becomes 40/100. At 30 degrees a side has a share in both
    // directions: the width gives 40 cos 30 / 200 = 0.173205 and 40 sin 30 / 100 = 0.2, joined by
    // _HYP. A parent of zero size allows no ratio, so the formulas go.
    const RelativeCase cases[] = {
        {"upright", 200, 100, 0, "Parent.Width*0.250000", "Parent.Width*0.200000",
         "Parent.Height*0.300000"},
        {"quarter turn swaps the sides", 200, 100, 90, "Parent.Width*0.250000",
         "Parent.Height*0.400000", "Parent.Width*0.150000"},
        {"turned obliquely", 200, 100, 30, "Parent.Width*0.250000",
         "_HYP(Parent.Width*0.173205;Parent.Height*0.200000)",
         "_HYP(Parent.Width*0.075000;Parent.Height*0.259808)"},
        {"empty parent", 0, 0, 0, "", "", ""},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& group = AddGroup(Root());
        Place(group, {.width = c.parentWidth, .height = c.parentHeight});
        CBoxFigure& box = AddBox(group);
        Place(box, {.width = 40, .height = 30, .originX = 50, .angleDegrees = c.angleDegrees});
        // An outdated factor of 0.5 is planted here. The ParentRelative kind marks the formula as
        // generated, so it may be replaced by the one for the present value, 20/100 = 0.2.
        box.OriginY.SetFormula("Parent.Height*0.5");
        box.OriginY.SetKind(CellKind::ParentRelative);
        box.OriginY.SetValue(20); // a generated formula is written again

        box.MakeXRelativeToParent();
        box.MakeYRelativeToParent();

        EXPECT_EQ(box.OriginX.GetFormula(), c.originX);
        EXPECT_EQ(box.Width.GetFormula(), c.width);
        EXPECT_EQ(box.Height.GetFormula(), c.height);
        EXPECT_EQ(box.OriginX.IsParentRelative(), !c.originX.empty());
        if (c.parentHeight > 0)
            EXPECT_EQ(box.OriginY.GetFormula(), "Parent.Height*0.200000");
        else
            EXPECT_TRUE(box.OriginY.IsPlainValue());
        EXPECT_EQ(box.OriginX.GetValue(), 50.0); // the value stays until recalculated
    }
}

TEST_F(PlacementTest, UserFormulasGuardedCellsAndFixedSizesKeepTheirFormulas)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 200, .height = 100});
    CBoxFigure& box = AddBox(group);
    Place(box, {.width = 40, .height = 30, .originX = 50, .originY = 10});
    // Neither origin formula has the ParentRelative kind, so neither may be replaced, whether the
    // cell is guarded or not.
    box.OriginX.SetFormula("=12");
    box.OriginX.SetGuarded(TRUE);
    box.OriginY.SetFormula("Width*2");
    // With this resize behaviour the size does not follow the group, so Width and Height stay
    // plain although the parent has a usable size.
    box.SetResizeBehaviour(1);

    box.MakeXRelativeToParent();
    box.MakeYRelativeToParent();
    EXPECT_EQ(box.OriginX.GetFormula(), "=12");
    EXPECT_EQ(box.OriginY.GetFormula(), "Width*2");
    EXPECT_TRUE(box.Width.IsPlainValue());
    EXPECT_TRUE(box.Height.IsPlainValue());
}

TEST_F(PlacementTest, MembersOfThePageRootLoseGeneratedFormulasOnly)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 40, .height = 30, .originX = 50, .originY = 10});
    // On the page itself there is no group size to refer to. A generated formula is dropped and
    // the cell keeps its last value, 50, while a formula of the user's own stays even though it
    // sits in the same kind of cell.
    box.OriginX.SetFormula("Parent.Width*0.5");
    box.OriginX.SetKind(CellKind::ParentRelative);
    box.OriginY.SetFormula("Width*2"); // typed by the user
    box.Width.SetFormula("_HYP(Parent.Width*0.1;Parent.Height*0.1)");
    box.Width.SetKind(CellKind::ParentRelative);

    box.MakeXRelativeToParent();
    box.MakeYRelativeToParent();
    EXPECT_TRUE(box.OriginX.IsPlainValue());
    EXPECT_EQ(box.OriginX.GetValue(), 50.0);
    EXPECT_EQ(box.OriginY.GetFormula(), "Width*2");
    EXPECT_TRUE(box.Width.IsPlainValue());
    EXPECT_TRUE(box.Width.IsReferenced()); // Width keeps its marker
}

TEST_F(PlacementTest, OneDimensionalFigureTiesItsEndsNotItsSize)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 200, .height = 100});
    CBoxFigure& line = AddBox(group);
    Place(line, {.width = 40, .height = 30});
    line.Set2DFlag(FALSE);
    // A 1-D figure is placed by its two ends, so these get the formulas: 20/200 and 100/200
    // across, 10/100 and 50/100 down. Formulas on the origin or width as well would define the
    // same placement twice.
    line.BeginX().SetValue(20);
    line.EndX().SetValue(100);
    line.BeginY().SetValue(10);
    line.EndY().SetValue(50);

    line.MakeXRelativeToParent();
    line.MakeYRelativeToParent();
    EXPECT_EQ(line.BeginX().GetFormula(), "Parent.Width*0.100000");
    EXPECT_EQ(line.EndX().GetFormula(), "Parent.Width*0.500000");
    EXPECT_EQ(line.BeginY().GetFormula(), "Parent.Height*0.100000");
    EXPECT_EQ(line.EndY().GetFormula(), "Parent.Height*0.500000");
    EXPECT_TRUE(line.OriginX.IsPlainValue());
    EXPECT_TRUE(line.Width.IsPlainValue());
}

TEST_F(PlacementTest, BrokenPlacementIsReported)
{
    CBoxFigure& box = AddBox(Root());
    EXPECT_FALSE(box.HasInvalidTransform());
    // A NaN in one placement cell is enough to make the whole transform unusable.
    box.Angle.SetValue(std::nan(""));
    EXPECT_TRUE(box.HasInvalidTransform());
}

} // namespace
