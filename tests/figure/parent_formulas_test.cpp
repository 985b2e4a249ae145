/*
 * Checks how cells of a figure inside a group are rewritten as formulas in the group's width and
 * height, and what becomes of those formulas later. Tests build a group, usually 400 by 200, put
 * children in it, call a rewriting method and compare the formula text with shares worked out by
 * hand. Generated formulas carry a parent-relative mark that sets them apart from formulas a user
 * wrote, and several tests depend on that difference. Newly written formulas are uncompiled, so
 * the resize test compiles them before it expects values to follow the group. Other tests cover
 * groups without size, cells scaled to the figure's own size, clearing formulas, and moving a
 * child to another parent.
 */
#include "figure/figure.h"
#include "figure_fixtures.h"
#include "platform/text/win_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// Until the formula compiler lands, no formula text compiles.
bool FormulaCompilerAvailable()
{
    // A constant in a figure outside any tree needs no other cell, so the answer depends on the
    // compiler and not on whether a reference can be found.
    CBoxFigure owner;
    owner.Width.SetFormula("1");
    return owner.Width.Compile(&owner) != FALSE;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned because std::tolower is undefined for negative values other than
    // EOF, which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every cell of the figure: the placement cells and the cells of its rows.
std::vector<CCell*> AllCells(CFigure& figure)
{
    // The pointers refer to cells inside the figure and its rows, so the list must not outlive the
    // figure or a removal of rows.
    std::vector<CCell*> cells{&figure.Width,    &figure.Height,
                              &figure.Angle,    &figure.OriginX,
                              &figure.OriginY,  &figure.FlipX,
                              &figure.FlipY,    &figure.LocPinX,
                              &figure.LocPinY,  &figure.BeginX(),
                              &figure.BeginY(), &figure.EndX(),
                              &figure.EndY(),   &figure.GetFillFormat().FillForegnd};
    for (const auto& row : figure.GetConnectionPoints()) {
        cells.push_back(&row->X);
        cells.push_back(&row->Y);
    }
    for (const auto& row : figure.GetControls()) {
        // The casts give the braced list one element type; without a common type the loop would
        // not compile.
        for (CCell* cell : {static_cast<CCell*>(&row->X), static_cast<CCell*>(&row->Y),
                            static_cast<CCell*>(&row->XDyn), static_cast<CCell*>(&row->YDyn)})
            cells.push_back(cell);
    }
    return cells;
}

// Looks at the value and the text, because a formula can hold a bad factor while its cell still
// shows an earlier, finite value. The text is lowered first so that any spelling of inf or nan in
// capitals is found as well.
void ExpectNoInfiniteOrUndefinedNumber(CFigure& figure)
{
    for (CCell* cell : AllCells(figure)) {
        EXPECT_TRUE(std::isfinite(cell->GetValue())) << cell->GetFormula();
        const std::string formula = Lower(cell->GetFormula());
        EXPECT_EQ(formula.find("inf"), std::string::npos) << formula;
        EXPECT_EQ(formula.find("nan"), std::string::npos) << formula;
    }
}

// Builds groups and children with known sizes so that the expected shares can be worked out by
// hand.
class ParentFormulasTest : public FigureTreeTest {
protected:
    CGroupFigure& Group(double width, double height)
    {
        CGroupFigure& group = AddGroup(Root());
        Place(group, {.width = width, .height = height, .originX = 500, .originY = 500});
        return group;
    }

    CBoxFigure& Child(CGroupFigure& group, const Placement& placement)
    {
        CBoxFigure& child = AddBox(group);
        Place(child, placement);
        return child;
    }

    CBoxFigure& Line(CGroupFigure& group, CDPoint begin, CDPoint end)
    {
        CBoxFigure& line = AddBox(group);
        // The flag makes the figure one-dimensional. Its place is then given by the two ends, so
        // no Placement is used here.
        line.Set2DFlag(FALSE);
        line.BeginX().SetValue(begin.x);
        line.BeginY().SetValue(begin.y);
        line.EndX().SetValue(end.x);
        line.EndY().SetValue(end.y);
        return line;
    }

    // The text alone is not enough: the parent-relative mark is what lets a later rewrite replace
    // this formula while leaving a user's formula alone.
    static void ExpectGenerated(const CCell& cell, const std::string& formula)
    {
        EXPECT_EQ(cell.GetFormula(), formula);
        EXPECT_TRUE(cell.IsFormula());
        EXPECT_TRUE(cell.IsParentRelative());
    }
};

TEST_F(ParentFormulasTest, PlacementCellsBecomeSharesOfTheGroup)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& child = Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50});
    // Positions and sizes are divided by the group's side of the same direction: 100 / 400 = 0.25
    // for x and width, 50 / 200 = 0.25 for y and 40 / 200 = 0.2 for the height.
    child.MakeFormulasRelativeToParent();
    ExpectGenerated(child.OriginX, "Parent.Width*0.250000");
    ExpectGenerated(child.OriginY, "Parent.Height*0.250000");
    ExpectGenerated(child.Width, "Parent.Width*0.250000");
    ExpectGenerated(child.Height, "Parent.Height*0.200000");
    EXPECT_TRUE(child.OriginX.IsUncompiled()); // the caller compiles the figure
    EXPECT_DOUBLE_EQ(child.OriginX.GetValue(), 100);
}

// The formulas that MakeXRelativeToParent and MakeYRelativeToParent write hold the factor as
// "%f" writes it, to the last rounded digit, for every size of number.
TEST_F(ParentFormulasTest, PositionAndSizeSharesAreWrittenAsPrintfWritesThem)
{
    // The second value gives the share 0.0078125, exactly halfway between two six-digit results,
    // so the rounding of ties shows. Others give shares that round to zero, a negative share that
    // keeps its sign as it rounds to zero, and a number hundreds of digits long.
    const double values[] = {100,  0.0078125 * 400, 1.5 * 400, -37.25, 1e-9, 2.5e-7 * 400, 1234.567,
                             1e15, -0.0000004,      1e300,     1e-300};
    for (const double value : values) {
        SCOPED_TRACE(value);
        CGroupFigure& group = Group(400, 200);
        CBoxFigure& child = Child(group, {.width = 100, .height = 40, .originX = 100});
        child.OriginX.SetValue(value);
        child.OriginY.SetValue(value);
        // A size is taken without its sign, while the two positions above keep theirs.
        child.Width.SetValue(std::fabs(value));
        child.MakeYRelativeToParent();
        child.MakeXRelativeToParent();
        EXPECT_EQ(child.OriginX.GetFormula(), FormatWin("Parent.Width*%f", value / 400));
        EXPECT_EQ(child.OriginY.GetFormula(), FormatWin("Parent.Height*%f", value / 200));
        // Below this bound the width formula is not checked, since six decimals can no longer show
        // such a share.
        if (std::fabs(value) / 400 > 1e-6) {
            EXPECT_EQ(child.Width.GetFormula(),
                      FormatWin("Parent.Width*%f", std::fabs(value) / 400));
        }
    }
}

TEST_F(ParentFormulasTest, TurnedSidesTakeTheirPartsAlongTheGroupsSides)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& upright = Child(group, {.width = 100, .height = 40, .angleDegrees = 90});
    // At 90 degrees the child's width runs along the group's height, 100 / 200 = 0.5, and its
    // height along the group's width, 40 / 400 = 0.1.
    upright.MakeFormulasRelativeToParent();
    ExpectGenerated(upright.Width, "Parent.Height*0.500000");
    ExpectGenerated(upright.Height, "Parent.Width*0.100000");

    CBoxFigure& slanted = Child(group, {.width = 100, .height = 40, .angleDegrees = 45});
    // At 45 degrees the width of 100 has a part of 70.71 along each side of the group: 70.71 / 400
    // = 0.176777 and 70.71 / 200 = 0.353553. The hypotenuse of the two parts gives 100 back. The
    // height's parts are 28.28 each.
    slanted.MakeFormulasRelativeToParent();
    ExpectGenerated(slanted.Width, "_HYP(Parent.Width*0.176777;Parent.Height*0.353553)");
    ExpectGenerated(slanted.Height, "_HYP(Parent.Width*0.070711;Parent.Height*0.141421)");
}

TEST_F(ParentFormulasTest, UserFormulasAndKeptSizesStay)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& child = Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50});
    // These stand for a user's formulas: they have no parent-relative mark, so the rewrite has to
    // pass them by, while the untouched Height cell still becomes a share.
    child.Width.SetFormula("Height*2.5");
    child.OriginY.SetFormula("77");
    child.MakeFormulasRelativeToParent();
    EXPECT_EQ(child.Width.GetFormula(), "Height*2.5");
    EXPECT_FALSE(child.Width.IsParentRelative());
    EXPECT_EQ(child.OriginY.GetFormula(), "77");
    ExpectGenerated(child.Height, "Parent.Height*0.200000");

    CBoxFigure& kept = Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50});
    // With this setting the sizes stay plain values, but the position still becomes a share, so
    // the figure follows the group without being stretched.
    kept.SetResizeBehaviour(1);
    kept.MakeFormulasRelativeToParent();
    EXPECT_TRUE(kept.Width.IsPlainValue());
    EXPECT_TRUE(kept.Height.IsPlainValue());
    ExpectGenerated(kept.OriginX, "Parent.Width*0.250000");

    // A formula written earlier for the group is written again with the present values.
    child.OriginX.SetValue(200);
    // OriginX already has a formula here, yet it is replaced because it was generated: 200 / 400 =
    // 0.5.
    child.MakeFormulasRelativeToParent();
    ExpectGenerated(child.OriginX, "Parent.Width*0.500000");
}

TEST_F(ParentFormulasTest, OneDimensionalEndsBecomeSharesOfTheGroup)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& line = Line(group, {40, 20}, {200, 150});
    // The four end cells take the shares, such as 40 / 400 = 0.1 and 150 / 200 = 0.75. Width stays
    // plain, as the ends already fix the length.
    line.MakeFormulasRelativeToParent();
    ExpectGenerated(line.BeginX(), "Parent.Width*0.100000");
    ExpectGenerated(line.BeginY(), "Parent.Height*0.100000");
    ExpectGenerated(line.EndX(), "Parent.Width*0.500000");
    ExpectGenerated(line.EndY(), "Parent.Height*0.750000");
    EXPECT_TRUE(line.Width.IsPlainValue());
}

TEST_F(ParentFormulasTest, OnlyFiguresInsideAGroupAreRewritten)
{
    CBoxFigure& onPage = AddBox(Root());
    Place(onPage, {.originX = 100});
    // There is no group above this box to take a share of, so the call has to leave its cells as
    // they are.
    onPage.UpdateParentFormulas();
    EXPECT_TRUE(onPage.OriginX.IsPlainValue());

    CGroupFigure& group = Group(400, 200);
    CBoxFigure& child = Child(group, {.originX = 100});
    child.UpdateParentFormulas();
    ExpectGenerated(child.OriginX, "Parent.Width*0.250000");
}

// A group of no width or height gives no factor: nothing it would divide by is written.
TEST_F(ParentFormulasTest, AGroupWithoutWidthOrHeightWritesNoInfiniteNumber)
{
    struct Size {
        const char* what;
        double width;
        double height;
    };
    // The sliver is not zero but would give huge factors, so it counts as no width. The undefined
    // width checks that a comparison with NaN does not let the division through.
    const Size sizes[] = {
        {"no width", 0, 200},
        {"no height", 400, 0},
        {"no size", 0, 0},
        {"a sliver", 0.00001, 200},
        {"an undefined width", std::nan(""), 200},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.what);
        CGroupFigure& group = Group(400, 200);
        // The children cover a plain box, a slanted one that uses both group sides at once, an
        // upright one that swaps them, and a line placed by its ends.
        std::vector<CBoxFigure*> children{
            &Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50}),
            &Child(group, {.width = 100, .height = 40, .originX = 10, .angleDegrees = 30}),
            &Child(group, {.width = 100, .height = 40, .originY = 10, .angleDegrees = 90}),
            &Line(group, {40, 20}, {200, 150}),
        };
        for (CBoxFigure* child : children)
            child->MakeFormulasRelativeToParent(); // sound factors first
        // Changed after the first rewrite, so the cells already hold formulas from the sound size
        // and the next rewrite has to deal with those as well.
        group.Width.SetValue(size.width);
        group.Height.SetValue(size.height);

        // This child is not turned, so each of its cells depends on one side of the group, and the
        // checks can tell the two sides apart.
        children[0]->MakeFormulasRelativeToParent();
        // A position that would be divided by a side of no size keeps its value, plainly.
        if (!(size.width > 0.001)) {
            // The old formula must go as well as no new one be written; the cell falls back to the
            // number it had, 100.
            EXPECT_TRUE(children[0]->OriginX.IsPlainValue());
            EXPECT_DOUBLE_EQ(children[0]->OriginX.GetValue(), 100);
        }
        // Written as a negated "greater than" so that NaN, for which any such comparison is false,
        // also counts as a side of no size.
        if (!(size.height > 0.001)) {
            EXPECT_TRUE(children[0]->Height.IsPlainValue());
            EXPECT_DOUBLE_EQ(children[0]->Height.GetValue(), 40);
        }
        // Each way into the rewriting is tried in turn on the same child, so a formula or value
        // left by one call is also input for the next.
        for (CBoxFigure* child : children) {
            child->MakeFormulasRelativeToParent();
            ExpectNoInfiniteOrUndefinedNumber(*child);
            child->UpdateParentFormulas();
            ExpectNoInfiniteOrUndefinedNumber(*child);
            child->MakeYRelativeToParent();
            child->MakeXRelativeToParent();
            ExpectNoInfiniteOrUndefinedNumber(*child);
            // These four relations write shares of the group, 3 and 5 of its width and 4 and 6 of
            // its height, so they are the ones that could divide by a missing side.
            for (int relation : {3, 4, 5, 6}) {
                child->RewriteRelativeFormula(&child->OriginX, relation);
                child->RewriteRelativeFormula(&child->Width, relation);
                ExpectNoInfiniteOrUndefinedNumber(*child);
            }
        }
    }
}

TEST_F(ParentFormulasTest, SetfNumbersAreRewrittenByHowTheCellRelatesToTheFigure)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& child = Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50});
    // The child owns the row from here on; the reference stays usable because the row lives as
    // long as the child keeps it.
    CControlRow& control = child.AppendControl(std::make_unique<CControlRow>());
    struct Case {
        int relation;
        CCell* cell;
        double stored;
        const char* formula; // empty: the cell is left as it is
    };
    // The order matters. The control rows come first, while the child is still 100 by 40: 30 is
    // 100 / 2 - 20 and also 100 - 70, and 5 is 40 / 2 - 15 and also 40 - 35. The cases for
    // relations 3 and 4 change that size to 200 by 100.
    const Case cases[] = {
        {9, &control.X, 30, "30.000000"},
        {10, &control.X, 30, "Width/2-20.000000"},
        {11, &control.X, 30, "Width-70.000000"},
        {12, &control.Y, 5, "5.000000"},
        {13, &control.Y, 5, "Height/2-15.000000"},
        {14, &control.Y, 5, "Height-35.000000"},
        {5, &child.OriginX, 300, "Parent.Width*0.750000"},
        {6, &child.OriginY, 20, "Parent.Height*0.100000"},
        {3, &child.Width, 200, "Parent.Width*0.500000"},
        {4, &child.Height, 100, "Parent.Height*0.500000"},
        {7, &child.LocPinX, 3, ""},
        {-1, &child.LocPinY, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        // Several cases share a cell, so the formula from the previous case is removed before the
        // stored number is set.
        c.cell->ClearFormula();
        c.cell->SetValue(c.stored);
        child.RewriteRelativeFormula(c.cell, c.relation);
        // Relations 7 and -1 ask for no rewriting, and the cell has to remain a plain value.
        if (c.formula[0] == '\0') {
            EXPECT_TRUE(c.cell->IsPlainValue());
            continue;
        }
        ExpectGenerated(*c.cell, c.formula);
    }

    // x-like and y-like cells become shares of the figure's own size.
    child.RewriteRelativeFormula(&control.XDyn, 1);
    EXPECT_TRUE(control.XDyn.IsScaled());
    // The size setting holds for this method too: relation 3 wrote a share for Width in the table
    // above but now leaves the cell plain.
    child.SetResizeBehaviour(1);
    child.Width.ClearFormula();
    child.RewriteRelativeFormula(&child.Width, 3);
    EXPECT_TRUE(child.Width.IsPlainValue()); // a figure that keeps its size
}

TEST_F(ParentFormulasTest, ScaledCellsFollowTheSizeUnlessAlreadyPending)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 100, .height = 50});
    box.LocPinX.MakeScaled(&box.Width, 0.5);
    box.LocPinY.MakeScaled(&box.Height, 0.5);
    CConnectRow& point = box.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.MakeScaled(&box.Width, 0.25);
    point.Y.MakeScaled(&box.Height, 1.0);

    box.Width.SetValue(200);
    // Setting the value does not by itself move the dependent cells; this call does. The new
    // values are 0.5 * 200 = 100 and 0.25 * 200 = 50.
    box.OnWidthChanged();
    EXPECT_DOUBLE_EQ(box.LocPinX.GetValue(), 100);
    EXPECT_DOUBLE_EQ(point.X.GetValue(), 50);
    EXPECT_DOUBLE_EQ(point.Y.GetValue(), 0); // the height has not been told yet
    box.Height.SetValue(80);
    box.OnHeightChanged();
    EXPECT_DOUBLE_EQ(point.Y.GetValue(), 80);

    m_Context.BeginChange();
    box.LocPinX.SetReferenced();
    box.LocPinX.SetValue(7);
    // Reports the cell to the open batch, which makes it pending. Without this the width change
    // below would overwrite the 7 with 0.5 * 300 = 150.
    m_Context.CellChanged(&box.LocPinX, &box);
    box.Width.SetValue(300);
    box.OnWidthChanged();
    EXPECT_DOUBLE_EQ(box.LocPinX.GetValue(), 7); // pending in the batch: left alone
    // The connection point was not reported in the batch, so it follows as usual: 0.25 * 300 = 75.
    EXPECT_DOUBLE_EQ(point.X.GetValue(), 75);
    m_Context.EndChange();
}

TEST_F(ParentFormulasTest, ClearingThePlacementFormulasRecordsOnlyUserFormulas)
{
    CGroupFigure& group = Group(400, 200);
    CBoxFigure& child = Child(group, {.width = 100, .height = 40, .originX = 100, .originY = 50});
    child.MakeFormulasRelativeToParent();
    // A user's formula beside four generated ones, guarded so that the test also shows the guard
    // being removed with the formula.
    child.Angle.SetFormula("=0.5");
    child.Angle.SetGuarded(TRUE);
    // Opened before the clearing so that there is a recording step to inspect; the step is read
    // before CancelEdit ends the edit.
    m_Document.BeginEdit();
    child.ClearPositionFormulas();
    for (CCell* cell : {static_cast<CCell*>(&child.Width), static_cast<CCell*>(&child.Height),
                        static_cast<CCell*>(&child.OriginX), static_cast<CCell*>(&child.OriginY),
                        static_cast<CCell*>(&child.Angle)}) {
        EXPECT_TRUE(cell->IsPlainValue());
        EXPECT_FALSE(cell->IsGuarded());
    }
    const CEditStep& step = *Drawing().GetUndoHistory().GetRecordingStep();
    ASSERT_EQ(step.GetSize(), 1u); // the Angle formula; generated ones are written again
    EXPECT_TRUE(child.GetChangeFlags() & ChangeBit::GuideGlue);
    m_Document.CancelEdit();

    CBoxFigure& line = Line(group, {0, 0}, {10, 10});
    line.MakeFormulasRelativeToParent();
    // For a line the end cells are cleared, since those are where its generated formulas were
    // written.
    line.ClearPositionFormulas();
    EXPECT_TRUE(line.BeginX().IsPlainValue());
    EXPECT_TRUE(line.EndY().IsPlainValue());
}

TEST_F(ParentFormulasTest, MovingOutOfADissolvedGroupKeepsThePlaceOnThePage)
{
    struct Case {
        const char* what;
        bool flipX;
        double expectedDegrees;
    };
    // In the plain group the angles add up, 30 + 10 = 40. The mirrored group reverses the child's
    // own turn, so the sum is 30 - 10 = 20.
    const Case cases[] = {{"plain group", false, 40}, {"mirrored group", true, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& outer = Group(600, 600);
        CGroupFigure& group = AddGroup(outer);
        Place(group, {.width = 200,
                      .height = 100,
                      .originX = 300,
                      .originY = 200,
                      .angleDegrees = 30,
                      .flipX = c.flipX,
                      .pinX = 100,
                      .pinY = 50});
        CBoxFigure& child = Child(group, {.width = 40,
                                          .height = 20,
                                          .originX = 60,
                                          .originY = 30,
                                          .angleDegrees = 10,
                                          .pinX = 20,
                                          .pinY = 10});
        // Hands the transforms down after all placements, so that the page position taken next is
        // the true starting point.
        Root().SetParentTransform(FigureTransform());
        // The point (20, 10) is the child's pin. The pin and the angle together show whether the
        // place was kept.
        const CDPoint pinBefore = child.LocalToPage({20, 10});

        child.MoveToParent(&outer);
        EXPECT_EQ(child.GetParent(), &outer);
        EXPECT_NEAR(child.Angle.GetValue(), c.expectedDegrees * kDegree, 1e-9);
        ExpectNear(child.LocalToPage({20, 10}), pinBefore, 1e-9);
        // The move itself must bring the child's stored parent transform up to date; no refresh
        // from the root follows it here.
        EXPECT_EQ(child.GetParentTransform(), outer.GetChildTransform());
    }
}

// The group resize: the members' formulas are recalculated from the new size and stay.
TEST_F(ParentFormulasTest, ParentFormulasSurviveAGroupResize)
{
    CGroupFigure& group = Group(400, 200);
    // Turned by 45 degrees so that Width gets the formula with both group sides, while the origin
    // shares are a plain 0.25 each.
    CBoxFigure& child = Child(
        group, {.width = 100, .height = 40, .originX = 100, .originY = 50, .angleDegrees = 45});
    child.MakeFormulasRelativeToParent();
    const bool compiled = FormulaCompilerAvailable();
    ASSERT_TRUE(compiled) << "the members follow the group through their formulas";
    if (compiled) {
        // The rewrite leaves its formulas uncompiled, and the values can follow the group's size
        // once these four are compiled.
        for (CCell* cell :
             {static_cast<CCell*>(&child.Width), static_cast<CCell*>(&child.Height),
              static_cast<CCell*>(&child.OriginX), static_cast<CCell*>(&child.OriginY)})
            ASSERT_TRUE(cell->Compile(&child)) << cell->GetFormula();
    }
    // Kept as text, because a resize must recalculate the values and not derive new factors from
    // them.
    const std::string originX = child.OriginX.GetFormula();
    const std::string width = child.Width.GetFormula();

    // The width passes through zero and returns to 400. A factor worked out again at zero would be
    // lost, whereas the kept 0.25 brings OriginX back to 100.
    for (const CDPoint size : {CDPoint(800, 100), CDPoint(0, 100), CDPoint(400, 200)}) {
        SCOPED_TRACE(testing::Message() << size.x << " by " << size.y);
        // Both sides change in one batch, and the members are looked at after it has closed.
        m_Context.BeginChange();
        group.Width.SetValue(size.x);
        group.Height.SetValue(size.y);
        m_Context.CellChanged(&group.Width, &group);
        m_Context.CellChanged(&group.Height, &group);
        m_Context.EndChange();
        EXPECT_EQ(child.OriginX.GetFormula(), originX);
        EXPECT_EQ(child.Width.GetFormula(), width);
        EXPECT_TRUE(child.OriginX.IsParentRelative());
        ExpectNoInfiniteOrUndefinedNumber(child);
        if (compiled) {
            // The expected origin is a quarter of the new size: a width of 800 gives 200, and a
            // height of 100 gives 25.
            EXPECT_NEAR(child.OriginX.GetValue(), size.x / 4, 1e-9);
            EXPECT_NEAR(child.OriginY.GetValue(), size.y / 4, 1e-9);
        }
    }
}

} // namespace
