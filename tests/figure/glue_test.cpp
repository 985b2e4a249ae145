/*
 * Exercises the glue between the ends of 1-D figures and the figures they are attached to, and the
 * formulas that glue to guides, controls and pins writes. A fixture puts boxes and lines under the
 * page's root, glues them by position or by hand, and then runs edits in an undo step that wraps a
 * change batch. Glue is kept in two places, the line's own target, references and mode, and the
 * page's link registry, so many tests look at both. Undo tests take a snapshot of the line first
 * and compare it after going back. The later parts cover the choice of sides for dynamic ends, hit
 * tests and the text of generated formulas.
 */
#include "document/edit_record.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "figure_fixtures.h"
#include "figures/guide_figure.h"
#include "platform/text/win_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Radians in one degree; the rotation edit below takes its angle in radians.
constexpr double kDegree = 3.14159265358979323846 / 180;

/// A 1-D figure with nothing but its endpoints: the least line.
class CLineFigure : public CFigure {
public:
    // The flag has to be cleared in both constructors, or the figure would not be treated as
    // having a begin and an end.
    CLineFigure() { Set2DFlag(FALSE); }
    explicit CLineFigure(CFigure* parent) : CFigure(parent, CDPoint()) { Set2DFlag(FALSE); }

    // Gives back a copy with no parent and no place in the tree. The caller has to add it to a
    // parent and set its parent transform before working with page positions.
    std::unique_ptr<CFigure> Clone() override
    {
        auto copy = std::make_unique<CLineFigure>();
        copy->CopyFrom(*this);
        return copy;
    }
};

// The glue of one end, compared as a whole.
struct EndGlue {
    // A target can be set while both references are null: an end dropped on a figure's centre
    // names the figure without pointing at a cell.
    CFigure* target = nullptr;
    // Address of the target's cell, which lets a test tell the very same connection row from
    // another row with equal values.
    CCell* xRef = nullptr;
    CCell* yRef = nullptr;
    // One of the GlueMode values; a free end is expected to be back at Point.
    int mode = 0;
    // Compares addresses and mode member by member, so two ends are equal when they hold the same
    // figure and the same cells, not merely the same position.
    friend bool operator==(const EndGlue&, const EndGlue&) = default;
};

EndGlue BeginGlue(CFigure& line)
{
    return {line.GetBeginConnect(), line.BeginXRef().GetTarget(), line.BeginYRef().GetTarget(),
            line.GetBeginConnectKind()};
}

EndGlue EndGlueOf(CFigure& line)
{
    return {line.GetEndConnect(), line.EndXRef().GetTarget(), line.EndYRef().GetTarget(),
            line.GetEndConnectKind()};
}

// Everything of a line that undo must bring back.
struct LineState {
    EndGlue begin;
    EndGlue end;
    CDPoint beginPoint;
    CDPoint endPoint;
    // Formulas are kept as text beside the values, because an undo that restored the numbers but
    // lost a formula would leave a line that no longer follows its ends.
    std::string widthFormula;
    std::string angleFormula;
    std::string originXFormula;
    std::string originYFormula;
    double width = 0;
};

// The braces fill LineState by position, so the order here has to match the order of its fields;
// four neighbouring strings would swap without a compile error.
LineState StateOf(CFigure& line)
{
    return {BeginGlue(line),
            EndGlueOf(line),
            {line.BeginX().GetValue(), line.BeginY().GetValue()},
            {line.EndX().GetValue(), line.EndY().GetValue()},
            line.Width.GetFormula(),
            line.Angle.GetFormula(),
            line.OriginX.GetFormula(),
            line.OriginY.GetFormula(),
            line.Width.GetValue()};
}

// Glue and formula text must match exactly, while points and width are allowed 1e-6, since they
// are computed again through trigonometry and square roots.
void ExpectSameState(const LineState& actual, const LineState& expected)
{
    EXPECT_TRUE(actual.begin == expected.begin);
    EXPECT_TRUE(actual.end == expected.end);
    ExpectNear(actual.beginPoint, expected.beginPoint, 1e-6);
    ExpectNear(actual.endPoint, expected.endPoint, 1e-6);
    EXPECT_EQ(actual.widthFormula, expected.widthFormula);
    EXPECT_EQ(actual.angleFormula, expected.angleFormula);
    EXPECT_EQ(actual.originXFormula, expected.originXFormula);
    EXPECT_EQ(actual.originYFormula, expected.originYFormula);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
}

class OneDGlueTest : public FigureTreeTest {
protected:
    // A box whose pin is its centre, with its handle records on its box; placed figures hand
    // their glued connectors on when they change, as the change processing does.
    CBoxFigure& Box(CDPoint centre, double width = 100, double height = 50, double degrees = 0)
    {
        // The root owns the box and the reference stays usable while the box is in the tree. With
        // the defaults, Box({100, 100}) covers x 50 to 150 and y 75 to 125, the numbers most tests
        // below count with.
        CBoxFigure& box = AddBox(Root());
        Place(box, {.width = width,
                    .height = height,
                    .originX = centre.x,
                    .originY = centre.y,
                    .angleDegrees = degrees,
                    .pinX = width / 2,
                    .pinY = height / 2});
        // Runs after Place because the handle records are to lie on the size just given.
        box.ResetHandleRecords();
        box.SetParentTransform(Root().GetChildTransform());
        // The id goes into formulas as ObjID followed by the number, so each figure needs one of
        // its own.
        box.SetId(++m_NextId);
        box.SetContext(&m_Context);
        box.SetTrackMode(-1); // placed: no longer in its creating drag
        box.m_OnProcess = [](CBoxFigure& figure) { figure.QueueGluedConnectors(); };
        return box;
    }

    // Builds a free line between two page points. Nothing is glued here; a test does that
    // afterwards, by position or by setting targets itself.
    CLineFigure& Line(CDPoint begin, CDPoint end)
    {
        auto line = std::make_unique<CLineFigure>(&Root());
        CLineFigure& added = *line;
        Root().AddChild(std::move(line));
        added.SetParentTransform(Root().GetChildTransform());
        added.SetId(++m_NextId);
        added.SetContext(&m_Context);
        added.SetTrackMode(-1);
        // Width and pin are set before the formulas are written, because the form of the origin
        // formulas depends on where the pin lies along the width. From (150, 100) to (350, 100)
        // the width is 200 and the pin sits at 100, the middle.
        added.Width.SetValue(std::hypot(end.x - begin.x, end.y - begin.y));
        added.LocPinX.SetValue(added.Width.GetValue() / 2);
        added.LocPinY.SetValue(added.Height.GetValue() / 2);
        added.UpdateNegLocPin();
        added.BeginX().SetValue(begin.x);
        added.BeginY().SetValue(begin.y);
        added.EndX().SetValue(end.x);
        added.EndY().SetValue(end.y);
        // Needs the pin and the end cells above; from here on width, angle and origin are derived
        // from the two ends.
        added.Write1DFormulas();
        Recalc(added);
        return added;
    }

    // Recalculates the line's generated formulas as a batch would.
    void Recalc(CFigure& line)
    {
        // Angle comes before the origins, whose formulas read it. The casts give the list a single
        // element type.
        for (CCell* cell : {static_cast<CCell*>(&line.Width), static_cast<CCell*>(&line.Angle),
                            static_cast<CCell*>(&line.OriginX), static_cast<CCell*>(&line.OriginY)})
            cell->ForceRecalc();
    }

    // Runs an edit inside an undo step and a change batch.
    template <class Edit>
    void Step(Edit edit)
    {
        // The change batch closes before the undo step does, so what the batch does to glued lines
        // lands in the same step. That is why a single Undo brings back both the moved box and the
        // line that followed it.
        m_Document.BeginEdit();
        m_Context.BeginChange();
        edit();
        m_Context.EndChange();
        m_Document.EndEdit();
    }

    void Undo() { m_Document.Undo(); }
    void Redo() { m_Document.Redo(); }

    CDPoint ConnectionPointOnPage(CFigure& figure, int index)
    {
        // The row's cells hold local coordinates, so they go through the figure's transform. The
        // index must name an existing row, as the pointer is used without a check.
        CConnectRow* row = figure.GetConnectionPoint(index);
        return figure.LocalToPage({row->X.GetValue(), row->Y.GetValue()});
    }

    static CDPoint BeginOf(CFigure& line)
    {
        return {line.BeginX().GetValue(), line.BeginY().GetValue()};
    }
    static CDPoint EndOf(CFigure& line) { return {line.EndX().GetValue(), line.EndY().GetValue()}; }

    // Asks the page's registry rather than the line. Comparing this with GetBeginConnect shows
    // whether the two records of the same glue agree.
    bool IsGlued(CFigure& target, CFigure& line)
    {
        CFigureList glued;
        m_Page->GetLinkRegistry().GetGluedConnectors(&target, glued);
        return std::find(glued.begin(), glued.end(), &line) != glued.end();
    }

    // Last id given out. It is raised before use, so ids start at 1, and boxes, lines, groups and
    // guides draw from the same count.
    int m_NextId = 0;
};

// Two boxes side by side with a connection point in the middle of the facing sides, and a line
// glued to both points.
class PointGlueScenario : public OneDGlueTest {
protected:
    // Members are initialised in the order they are declared, so left, right and line get the ids
    // 1, 2 and 3.
    PointGlueScenario()
        : left(Box({100, 100})), right(Box({400, 100})), line(Line({150, 100}, {350, 100}))
    {
        // The position is given on the page; for this box, whose corner is at (50, 75), it becomes
        // the local point (100, 25).
        left.AddConnectionPoint({150, 100});
        right.AddConnectionPoint({350, 100});
        // Searches for targets at the line's ends, so it has to follow the two added points.
        line.RecalcConnector(TRUE);
    }

    // References to figures owned by the root; the fixture itself owns none of them.
    CBoxFigure& left;
    CBoxFigure& right;
    CLineFigure& line;
};

TEST_F(PointGlueScenario, GluingByPositionFindsBothConnectionPoints)
{
    EXPECT_EQ(line.GetBeginConnect(), &left);
    EXPECT_EQ(line.GetEndConnect(), &right);
    // The reference is to the row's cell itself, not to a copy of its value, which is what lets
    // the end follow the point.
    EXPECT_EQ(line.BeginXRef().GetTarget(), &left.GetConnectionPoint(0)->X);
    EXPECT_EQ(line.EndYRef().GetTarget(), &right.GetConnectionPoint(0)->Y);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    EXPECT_TRUE(IsGlued(left, line));
    EXPECT_TRUE(IsGlued(right, line));
    // The points are scaled cells, so they move with the box.
    EXPECT_TRUE(left.GetConnectionPoint(0)->X.IsScaled());
    // The local x is 150 - 50 = 100 on a width of 100, which gives the factor 1.
    EXPECT_EQ(left.GetConnectionPoint(0)->X.GetFormulaText("Width*"), "Width*1.000000");
}

TEST_F(PointGlueScenario, LineFollowsEitherBoxMovingAndUndoRestoresIt)
{
    const LineState before = StateOf(line);
    // The null second argument means that no list of figures moved together is handed over. The
    // box's centre goes from y 100 to 160 and takes its connection point to (150, 160).
    Step([&] { left.MoveByUndoable({0, 60}, nullptr); });
    ExpectNear(BeginOf(line), {150, 160});
    ExpectNear(EndOf(line), {350, 100});
    // The ends are now (150, 160) and (350, 100), 200 apart in x and 60 in y.
    EXPECT_NEAR(line.Width.GetValue(), std::hypot(200.0, 60.0), 1e-9);
    EXPECT_EQ(line.GetBeginConnect(), &left); // moving a target keeps the glue

    Step([&] { right.MoveByUndoable({50, -20}, nullptr); });
    ExpectNear(EndOf(line), {400, 80});

    // Steps come back in reverse order, so this one takes back the move of the right box and the
    // next the move of the left.
    Undo();
    ExpectNear(EndOf(line), {350, 100});
    Undo();
    ExpectSameState(StateOf(line), before);

    // Brings back the first step alone: the left box is down by 60 again while the right one stays
    // at its old place.
    Redo();
    ExpectNear(BeginOf(line), {150, 160});
}

TEST_F(PointGlueScenario, LineFollowsARotatedBoxAndUndoRestoresIt)
{
    const LineState before = StateOf(line);
    // The box turns about its pin at (100, 100), so the point's offset (50, 0) becomes (0, 50).
    Step([&] { left.RotateByUndoable(90 * kDegree); });
    const CDPoint turned = ConnectionPointOnPage(left, 0);
    ExpectNear(turned, {100, 150}, 1e-6); // the right side turned to the bottom
    ExpectNear(BeginOf(line), turned, 1e-6);
    // From (100, 150) to the untouched end at (350, 100) it is 250 in x and 50 in y.
    EXPECT_NEAR(line.Width.GetValue(), std::hypot(250.0, 50.0), 1e-6);

    Undo();
    ExpectSameState(StateOf(line), before);
}

TEST_F(PointGlueScenario, DeletingATargetFreesTheEndAndUndoGluesItAgain)
{
    const LineState before = StateOf(line);
    // The test goes on using right after it has left the tree, and expects the same addresses
    // after Undo. It relies on the removed figure being kept alive by the undo step instead of
    // being built anew.
    Step([&] { right.Unlink(TRUE); });
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_EQ(line.EndXRef().GetTarget(), nullptr);
    EXPECT_EQ(line.GetBeginConnect(), &left);
    // The registry has to forget the pair too, not just the line's own pointer.
    EXPECT_FALSE(IsGlued(right, line));
    ExpectNear(EndOf(line), {350, 100}); // the free end stays where it was

    Undo();
    ExpectSameState(StateOf(line), before);
    EXPECT_TRUE(IsGlued(right, line));

    // Glued again, the end follows once more.
    Step([&] { right.MoveByUndoable({0, 10}, nullptr); });
    ExpectNear(EndOf(line), {350, 110});
}

TEST_F(PointGlueScenario, MovingTheLineAloneFreesBothEndsAndUndoGluesThemAgain)
{
    const LineState before = StateOf(line);
    // Moved without its targets, the line cannot stay on their points, so both ends come free
    // instead of pulling the line back.
    Step([&] { line.MoveByUndoable({0, 30}, nullptr); });
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_FALSE(IsGlued(left, line));

    Undo();
    ExpectSameState(StateOf(line), before);
    EXPECT_TRUE(IsGlued(left, line));
    EXPECT_TRUE(IsGlued(right, line));
}

TEST_F(PointGlueScenario, MovedWithBothTargetsTheLineKeepsItsGlue)
{
    // The two targets stand in the list with the line, which is what tells this move from the one
    // in the test before.
    const CFigureList moved{&left, &right, &line};
    EXPECT_FALSE(line.IsFreeOfTargets(moved));
    EXPECT_TRUE(line.IsFreeOfTargets({&line}));
    // The list is copied into a shared pointer to const and handed to the move. The boxes are not
    // moved here; the test is about the list deciding whether the glue stays.
    Step([&] { line.MoveByUndoable({10, 0}, std::make_shared<const CFigureList>(moved)); });
    EXPECT_EQ(line.GetBeginConnect(), &left);
    EXPECT_EQ(line.GetEndConnect(), &right);
}

TEST_F(PointGlueScenario, ReglueAfterPasteByPosition)
{
    // A pasted copy keeps positions but none of its glue; binding finds the targets again.
    auto copy = line.Clone();
    // The reference is taken before the pointer is moved into the tree, since the move leaves copy
    // empty.
    CFigure& pasted = *copy;
    Root().AddChild(std::move(copy));
    pasted.SetParentTransform(Root().GetChildTransform());
    // The glue is stripped by hand, target and both references of each end, so that whatever the
    // search finds below comes from the positions alone.
    pasted.SetBeginConnect(nullptr);
    pasted.SetEndConnect(nullptr);
    pasted.BeginXRef().SetTarget(nullptr);
    pasted.BeginYRef().SetTarget(nullptr);
    pasted.EndXRef().SetTarget(nullptr);
    pasted.EndYRef().SetTarget(nullptr);
    pasted.RecalcConnector(TRUE);
    EXPECT_EQ(pasted.GetBeginConnect(), &left);
    EXPECT_EQ(pasted.GetEndConnect(), &right);
    EXPECT_EQ(pasted.BeginXRef().GetTarget(), &left.GetConnectionPoint(0)->X);
    EXPECT_TRUE(IsGlued(right, pasted));

    // Pasted off the points, the ends stay free.
    pasted.RecalcConnector(TRUE);
    // The ends now lie at (500, 100) and (700, 100), beyond the right box, which stops at x 450.
    // Searching again must release the old glue as well as find nothing new.
    pasted.BeginX().SetValue(500);
    pasted.EndX().SetValue(700);
    pasted.RecalcConnector(TRUE);
    EXPECT_EQ(pasted.GetBeginConnect(), nullptr);
    EXPECT_EQ(pasted.GetEndConnect(), nullptr);
    EXPECT_FALSE(IsGlued(right, pasted));
}

// Removing connection points of a target that a line and a 2-D box are glued to, step by step
// with undo and redo; the box either made its end cells first or never asked for them. Each
// step notes what it shows, with rows and cells named by their place.
class PointRemovalRun : public PointGlueScenario {
public:
    // The base class leaves the test body pure virtual. An empty one lets a test create this
    // fixture as a plain local object; all the setup it needs happens in the constructors.
    void TestBody() override {}

    // Runs one fixed series of removals, undos and redos and returns eight notes. Nothing in the
    // notes depends on addresses, so the traces of two separate fixtures can be compared as text.
    std::vector<std::string> Trace(bool boxMakesEnds)
    {
        CBoxFigure& box = Box({100, 300});
        if (boxMakesEnds) {
            // Asking for the reference is what makes the box's end cells; the check itself just
            // confirms that a new reference points nowhere.
            EXPECT_EQ(box.BeginXRef().GetTarget(), nullptr);
        }
        // Registers the box as glued to left without giving it a reference to any point, so a
        // removal comes across a 2-D figure among the glued ones.
        m_Page->GetLinkRegistry().AddGlue(&box, &left);
        // With the point from the fixture at index 0, these two become rows 1 and 2.
        left.AddConnectionPoint({100, 80});
        left.AddConnectionPoint({60, 120});
        // Turns a cell's address into text such as "left 0.X". A cell that belongs to no current
        // row of either box gives "elsewhere", which would show a reference left on a removed row.
        const auto place = [&](const CCell* cell) -> std::string {
            if (!cell)
                return "none";
            for (CBoxFigure* target : {&left, &right}) {
                const auto& rows = target->GetConnectionPoints();
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (cell == &rows[i]->X || cell == &rows[i]->Y)
                        return (target == &left ? "left " : "right ") + std::to_string(i) +
                               (cell == &rows[i]->X ? ".X" : ".Y");
                }
            }
            return "elsewhere";
        };
        std::vector<std::string> trace;
        // A note holds the begin's two references and the end's x reference, then three digits:
        // the begin names left, the registry has the line, the registry has the box. The number of
        // rows in left and the begin position follow.
        const auto note = [&](const char* step) {
            trace.push_back(
                std::string(step) + ": " + place(line.BeginXRef().GetTarget()) + ", " +
                place(line.BeginYRef().GetTarget()) + ", " + place(line.EndXRef().GetTarget()) +
                " | " + std::to_string(line.GetBeginConnect() == &left) +
                std::to_string(IsGlued(left, line)) + std::to_string(IsGlued(left, box)) + " " +
                std::to_string(left.GetConnectionPoints().size()) + " " +
                std::to_string(BeginOf(line).x) + "," + std::to_string(BeginOf(line).y));
            // Checked at each step, so a removal, undo or redo that made end cells for the box on
            // the way would be caught where it happens.
            EXPECT_EQ(box.HasEndCells(), boxMakesEnds) << step;
        };
        // Kept to show that undo puts back the same row object, which the line's reference depends
        // on.
        const CConnectRow* glued = left.GetConnectionPoint(0);
        note("glued");
        // Takes the last of three rows, so the glued row keeps its index.
        Step([&] { EXPECT_TRUE(left.RemoveConnectionPoint(2)); });
        note("a free point removed");
        // Rows behind the removed one move down: the row at index 1 is at 0 afterwards and left
        // has a single row.
        Step([&] { EXPECT_TRUE(left.RemoveConnectionPoint(0)); });
        note("the glued point removed");
        Undo();
        note("undone");
        EXPECT_EQ(left.GetConnectionPoint(0), glued);
        EXPECT_EQ(line.BeginXRef().GetTarget(), &glued->X);
        Undo();
        note("both undone");
        // Two redos repeat both removals in their first order, from three rows down to one.
        Redo();
        Redo();
        note("both redone");
        Undo();
        Undo();
        note("undone again");
        // Added outside any undo step. It is the fourth row, hence index 3 in the removal that
        // follows.
        left.AddConnectionPoint({140, 90});
        Step([&] { EXPECT_TRUE(left.RemoveConnectionPoint(3)); });
        note("an added point removed");
        return trace;
    }
};

TEST(PointRemovalTest, AGlued2DFigureNeedNotMakeItsEndCellsForAPointToBeRemoved)
{
    std::vector<std::string> onDemand;
    {
        // Each run has its own fixture in its own block, so the first is gone before the second is
        // built and no figures are shared.
        PointRemovalRun run;
        onDemand = run.Trace(false);
    }
    std::vector<std::string> made;
    {
        PointRemovalRun run;
        made = run.Trace(true);
    }
    EXPECT_EQ(onDemand, made);
    // A fatal check, because the lines below index into the vector.
    ASSERT_EQ(onDemand.size(), 8u);
    EXPECT_NE(onDemand[2], onDemand[0]); // removing the glued point frees the begin
    // Two rows are left because a single Undo brings back the glued point but not the free one
    // removed before it. The digits 111 say that the line and the box are both registered again.
    EXPECT_EQ(onDemand[3], "undone: left 0.X, left 0.Y, right 0.X | 111 2 150.000000,100.000000");
}

TEST_F(PointGlueScenario, ReversingTheEndsSwapsTheirGlue)
{
    // Both ends are copied before the swap, as the line holds the changed state afterwards.
    const EndGlue begin = BeginGlue(line);
    const EndGlue end = EndGlueOf(line);
    line.ReverseEnds();
    EXPECT_TRUE(BeginGlue(line) == end);
    EXPECT_TRUE(EndGlueOf(line) == begin);
    ExpectNear(BeginOf(line), {350, 100});
}

TEST_F(OneDGlueTest, DynamicEndsTakeTheSidesFacingEachOther)
{
    CBoxFigure& a = Box({100, 100});
    CBoxFigure& b = Box({400, 100});
    // Runs from centre to centre, which is not a place where this search by position finds a
    // target.
    CLineFigure& line = Line({100, 100}, {400, 100});
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.SetEndConnectKind(GlueMode::Dynamic);
    line.RecalcConnector(TRUE); // both ends lie on the centres: no side middle, no target
    EXPECT_EQ(line.GetBeginConnect(), nullptr);

    // Gluing by position on side middles: each dynamic end finds its figure.
    line.BeginX().SetValue(50);
    // The ends now lie on the outer side middles, a's left at (50, 100) and b's right at (450,
    // 100). This is enough to find the figures, after which the ends go to the sides that face
    // each other.
    line.EndX().SetValue(450);
    // Set again because the search above found no target, and an end that is free goes back to
    // Point in the tests below.
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.SetEndConnectKind(GlueMode::Dynamic);
    line.RecalcConnector(TRUE);
    ASSERT_EQ(line.GetBeginConnect(), &a);
    ASSERT_EQ(line.GetEndConnect(), &b);
    ExpectNear(BeginOf(line), {150, 100}); // a's right side middle faces b
    ExpectNear(EndOf(line), {350, 100});

    // b goes below a: the ends move to the bottom of a and the top of b.
    Step([&] { b.MoveByUndoable({-300, 200}, nullptr); });
    // The bottom of a is at 100 + 25 = 125. The centre of b is now (100, 300), so its top is at
    // 275.
    ExpectNear(BeginOf(line), {100, 125});
    ExpectNear(EndOf(line), {100, 275});
    Undo();
    ExpectNear(BeginOf(line), {150, 100});
    ExpectNear(EndOf(line), {350, 100});
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Dynamic);
}

TEST_F(OneDGlueTest, DynamicEndMovedAwayComesFreeAndUndoRestoresItsMode)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({150, 100}, {300, 100});
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.RecalcConnector(TRUE);
    ASSERT_EQ(line.GetBeginConnect(), &a);
    const LineState before = StateOf(line);

    Step([&] { line.MoveByUndoable({0, 40}, nullptr); });
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    // Coming free also resets the mode, so undo has to restore the mode along with the target.
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    Undo();
    ExpectSameState(StateOf(line), before);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Dynamic);
}

TEST_F(OneDGlueTest, BothEndsOnOneFigureRunFromSide1ToSide3)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({50, 100}, {150, 100});
    // Targets and modes are set by hand here, without a search; MakeRelativeToParent then places
    // the ends.
    line.SetBeginConnect(&a);
    line.SetEndConnect(&a);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.SetEndConnectKind(GlueMode::Dynamic);
    line.MakeRelativeToParent();
    // With both ends on one figure there is no other figure to face, so fixed records are used.
    // For this box record 1 is (50, 100) and record 3 is (100, 125), which moves the end away from
    // (150, 100).
    ExpectNear(BeginOf(line), a.LocalToPage(a.HandleRecordPoint(1)));
    ExpectNear(EndOf(line), a.LocalToPage(a.HandleRecordPoint(3)));
}

TEST_F(OneDGlueTest, DynamicEndInAGroupGetsParentRelativeFormulas)
{
    CGroupFigure& group = AddGroup(Root());
    // Pin and origin are equal, so the group's local coordinates are the same numbers as its
    // parent's.
    Place(group,
          {.width = 400, .height = 200, .originX = 200, .originY = 100, .pinX = 200, .pinY = 100});
    group.SetId(++m_NextId);
    group.SetParentTransform(Root().GetChildTransform());
    CBoxFigure& box = AddBox(group);
    Place(box,
          {.width = 100, .height = 50, .originX = 100, .originY = 100, .pinX = 50, .pinY = 25});
    box.ResetHandleRecords();
    box.SetParentTransform(group.GetChildTransform());
    // Built by hand because the Line helper adds its figures to the root, and this one has to be a
    // child of the group.
    auto owned = std::make_unique<CLineFigure>(&group);
    CLineFigure& line = *owned;
    group.AddChild(std::move(owned));
    line.SetParentTransform(group.GetChildTransform());
    line.BeginX().SetValue(150);
    line.BeginY().SetValue(100);
    line.EndX().SetValue(300);
    line.EndY().SetValue(100);
    line.SetBeginConnect(&box);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.MakeRelativeToParent();
    // The begin sits on the box's right side middle, (150, 100) in the group, so the factors are
    // 150 / 400 = 0.375 and 100 / 200 = 0.5.
    EXPECT_EQ(line.BeginX().GetFormula(), "Parent.Width*0.375000");
    EXPECT_EQ(line.BeginY().GetFormula(), "Parent.Height*0.500000");
    EXPECT_TRUE(line.BeginX().IsParentRelative());
    // The free end was not placed on anything and keeps a plain value.
    EXPECT_TRUE(line.EndX().GetFormula().empty());
}

TEST_F(OneDGlueTest, GuardedEndIsNotPlacedAndLosesItsGlue)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({60, 100}, {300, 100});
    line.SetBeginConnect(&a);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    // Guarding the x cell alone is enough. Placing the end would have to write it, so the end
    // gives up its glue and stays at (60, 100) instead of going to a side of the box.
    line.BeginX().SetGuarded(TRUE);
    line.MakeRelativeToParent();
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    ExpectNear(BeginOf(line), {60, 100});
}

TEST_F(OneDGlueTest, EndDragOnACentreGluesDynamicallyOnlyWhileDragging)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({300, 100}, {100, 100});
    // The end lies on the centre of a. With the end flag alone the figure is noted as target, but
    // no cell is referenced and the mode stays Point.
    line.RecalcConnectorGlue(EndFlag::End);
    EXPECT_EQ(line.GetEndConnect(), &a); // named, without references
    EXPECT_EQ(line.EndXRef().GetTarget(), nullptr);
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Point);

    // The same position with 8 added to the flags: now the end becomes dynamic and is moved off
    // the centre.
    line.RecalcConnectorGlue(EndFlag::End | 8);
    EXPECT_EQ(line.GetEndConnect(), &a);
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Dynamic);
    ExpectNear(EndOf(line), {150, 100}); // placed on the side facing the begin point
}

TEST_F(OneDGlueTest, EndDragOnASideMiddleWithAddMakesAConnectionPoint)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({300, 100}, {150, 101});
    // The end is one unit below the side middle at (150, 100). With 4 and 8 added the box gets a
    // connection point there, and the end is glued to it and snaps onto it.
    line.RecalcConnectorGlue(EndFlag::End | 4 | 8);
    ASSERT_EQ(a.GetConnectionPoints().size(), 1u);
    EXPECT_EQ(line.GetEndConnect(), &a);
    EXPECT_EQ(line.EndXRef().GetTarget(), &a.GetConnectionPoint(0)->X);
    ExpectNear(EndOf(line), {150, 100});
}

TEST_F(OneDGlueTest, EndsGlueIntoGroupsOnlyWhenTheDrawingSaysSo)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group,
          {.width = 400, .height = 200, .originX = 200, .originY = 100, .pinX = 200, .pinY = 100});
    group.SetId(++m_NextId);
    group.SetParentTransform(Root().GetChildTransform());
    group.SetContext(&m_Context);
    group.SetTrackMode(-1);
    CBoxFigure& inner = AddBox(group);
    Place(inner,
          {.width = 100, .height = 50, .originX = 100, .originY = 100, .pinX = 50, .pinY = 25});
    inner.ResetHandleRecords();
    inner.SetParentTransform(group.GetChildTransform());
    inner.SetContext(&m_Context);
    inner.SetTrackMode(-1);
    // The group's coordinates match the page's here, so this is the middle of the inner box's
    // right side and also where the line begins.
    inner.AddConnectionPoint({150, 100});
    // The group's own glue points lie elsewhere; the line's begin is on the inner point.
    CLineFigure& line = Line({150, 100}, {600, 300});
    line.RecalcConnector(TRUE);
    EXPECT_EQ(line.GetBeginConnect(), nullptr);

    // The setting belongs to the drawing and takes effect at the next search, so the line has to
    // be recalculated after it changes.
    Drawing().SetConnectionPointsInGroups(TRUE);
    line.RecalcConnector(TRUE);
    EXPECT_EQ(line.GetBeginConnect(), &inner);
    EXPECT_EQ(line.BeginXRef().GetTarget(), &inner.GetConnectionPoint(0)->X);
    EXPECT_TRUE(IsGlued(inner, line));
}

TEST_F(OneDGlueTest, HitControlSkipsControlsThatCannotBeDragged)
{
    CBoxFigure& a = Box({100, 100}); // local = page - (50, 75)
    a.SetCtrlHandles(TRUE);
    auto fixed = std::make_unique<CControlRow>();
    fixed->X.SetValue(10);
    fixed->Y.SetValue(10);
    // With this value the control is passed over by the hit test, although it is listed like any
    // other.
    fixed->XBehaviour.SetValue(5);
    a.AppendControl(std::move(fixed));
    auto free = std::make_unique<CControlRow>();
    free->X.SetValue(12);
    free->Y.SetValue(10);
    a.AppendControl(std::move(free));
    // The position is local (10, 10), right on the first control, yet the answer is the second
    // one, 2 units to the side.
    EXPECT_EQ(a.HitControl({60, 85}), 1);
    a.SetCtrlHandles(FALSE);
    // With control handles switched off even a position exactly on the second control finds
    // nothing.
    EXPECT_EQ(a.HitControl({62, 85}), -1);
}

TEST_F(PointGlueScenario, UndoingAnEndDragPutsTheEndBackFreeOfItsTarget)
{
    auto payload = std::make_unique<EndpointPayload>();
    payload->point = {200, 40};
    // TRUE picks the end point; the begin keeps its place and its glue.
    payload->end = TRUE;
    CEditRecord record(EditKind::SetEndpoint, &line, std::move(payload));
    // The inverse has to be made before the record runs, because it takes down the end's present
    // position, (350, 100). Made afterwards it would hold (200, 40).
    auto inverse = m_Document.MakeInverseRecord(record);
    m_Context.BeginChange();
    EXPECT_TRUE(m_Document.RunEditRecord(record, FALSE));
    m_Context.EndChange();
    ExpectNear(EndOf(line), {200, 40});
    ExpectNear(BeginOf(line), {150, 100});
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_FALSE(IsGlued(right, line));
    EXPECT_EQ(line.GetBeginConnect(), &left);
    ASSERT_NE(inverse, nullptr);
    const auto* back = inverse->GetPayloadAs<EndpointPayload>();
    ASSERT_NE(back, nullptr);
    ExpectNear(back->point, {350, 100});
}

TEST_F(OneDGlueTest, SwitchingAGluedLineTo2DDropsItsGlueAndUndoBringsItBack)
{
    CBoxFigure& a = Box({100, 100});
    CLineFigure& line = Line({150, 100}, {300, 100});
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.RecalcConnector(TRUE);
    ASSERT_EQ(line.GetBeginConnect(), &a);
    // The argument is the new state of the 2-D flag: TRUE makes the figure 2-D and FALSE makes it
    // 1-D. The result tells whether anything changed.
    Step([&] { EXPECT_TRUE(line.Set1D(TRUE)); });
    EXPECT_TRUE(line.Is2D());
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_FALSE(IsGlued(a, line));
    Undo();
    EXPECT_FALSE(line.Is2D());
    EXPECT_EQ(line.GetBeginConnect(), &a);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Dynamic);
    EXPECT_TRUE(IsGlued(a, line));
    ExpectNear(BeginOf(line), {150, 100}, 1e-6);
    ExpectNear(EndOf(line), {300, 100}, 1e-6);
}

TEST_F(OneDGlueTest, MovedConnectionPointStaysScaled)
{
    CBoxFigure& a = Box({100, 100});
    a.AddConnectionPoint({150, 100});
    // The new position is on the page. Less the box's corner (50, 75) it is local (50, 0), and 50
    // on a width of 100 gives the factor 0.5.
    a.MoveConnectionPoint({100, 75}, 0);
    CConnectRow* row = a.GetConnectionPoint(0);
    EXPECT_TRUE(row->X.IsScaled());
    EXPECT_DOUBLE_EQ(row->X.GetValue(), 50);
    EXPECT_DOUBLE_EQ(row->Y.GetValue(), 0);
    EXPECT_EQ(row->X.GetFormulaText("Width*"), "Width*0.500000");
}

// ---- Choosing sides

TEST_F(OneDGlueTest, FacingSideByWhereThePointLies)
{
    CBoxFigure& a = Box({100, 100}); // side middles (50,100) (100,125) (150,100) (100,75)
    struct Case {
        CDPoint point;
        // Index of the expected handle record. On an unturned box the side middles are 1 at the
        // left, 3 at the bottom, 5 at the right and 7 at the top, with y growing downwards.
        int record;
    };
    // The diagonal case (400, 400) is decided by distance: about 390.5 to the right middle (150,
    // 100) against about 407 to the bottom middle (100, 125).
    const Case cases[] = {
        {{100, 400}, 3}, // below, between left and right: the greatest y
        {{60, -300}, 7}, // above
        {{500, 110}, 5}, // to the right, between top and bottom
        {{-500, 90}, 1}, // to the left
        {{400, 400}, 5}, // diagonal: the nearest side middle
        {{140, 101}, 5}, // inside: the nearest side middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(a.FindFacingSide(c.point), c.record);
    }
}

TEST_F(OneDGlueTest, ExtremeSidesFollowTheRotation)
{
    CBoxFigure& a = Box({100, 100}, 100, 50, 90);
    // Turned a quarter: the record that was at the top now lies at the least x, or the greatest.
    const int leastX = a.ExtremeSide(0);
    const CDPoint p = a.LocalToPage(a.HandleRecordPoint(leastX));
    // These are the four side middles. The small allowance covers rounding in the rotation.
    for (int i : {1, 3, 5, 7})
        EXPECT_LE(p.x, a.LocalToPage(a.HandleRecordPoint(i)).x + 1e-9);
    // Unturned, record 1 is the leftmost. After a quarter turn the former top and bottom, records
    // 7 and 3, lie at the two extremes of x.
    EXPECT_NE(leastX, 1);
}

class PartnerScenario : public OneDGlueTest {
protected:
    // A connector dynamically glued at both ends, registered with its targets.
    CLineFigure& Link(CFigure& from, CFigure& to)
    {
        // The line starts from centre to centre and its glue is set directly, so no search by
        // position decides what it is attached to.
        CLineFigure& link =
            Line(from.LocalToPage(from.BoxCentre()), to.LocalToPage(to.BoxCentre()));
        link.SetBeginConnect(&from);
        link.SetEndConnect(&to);
        link.SetBeginConnectKind(GlueMode::Dynamic);
        link.SetEndConnectKind(GlueMode::Dynamic);
        // Registering both pairs matters here: a figure's partners are found through the registry,
        // and the choice of sides depends on them.
        m_Context.AddGlue(&link, &from);
        m_Context.AddGlue(&link, &to);
        return link;
    }
};

TEST_F(PartnerScenario, FigureWithFewPartnersTakesTheNearestPair)
{
    CBoxFigure& b = Box({400, 100});
    CBoxFigure& e = Box({100, 300});
    CLineFigure& line = Link(b, e);
    int begin = 0;
    int end = 0;
    // Both arguments are outputs and receive handle record indices; the line's ends are not
    // checked here.
    line.ChooseDynamicGlueSides(begin, end);
    int nearestBegin = 0;
    int nearestEnd = 0;
    line.NearestSidePair(nearestBegin, nearestEnd);
    EXPECT_EQ(begin, nearestBegin);
    EXPECT_EQ(end, nearestEnd);
    // This pair is 200 apart in both x and y, about 283. The next best, such as b's left with e's
    // top, is about 305.
    EXPECT_EQ(begin, 1); // b's left middle (350,100) and e's right middle (150,300)
    EXPECT_EQ(end, 5);
}

TEST_F(PartnerScenario, SideBySideWithPartnersFaceEachOther)
{
    // b right of e, b's left middle at a height within e's side bounds.
    CBoxFigure& b = Box({500, 110});
    CBoxFigure& e = Box({100, 100}, 100, 200);
    CBoxFigure& p1 = Box({500, 400});
    CBoxFigure& p2 = Box({700, 110});
    CBoxFigure& p3 = Box({100, 500});
    CBoxFigure& p4 = Box({-200, 100});
    // Gives b and e two more partners each, placed on sides that do not face the other figure:
    // below and to the right of b, below and to the left of e.
    Link(b, p1);
    Link(b, p2);
    Link(e, p3);
    Link(e, p4);
    CLineFigure& line = Link(b, e);
    int begin = 0;
    int end = 0;
    line.ChooseDynamicGlueSides(begin, end);
    EXPECT_EQ(begin, 1); // b's left middle
    EXPECT_EQ(end, 5);   // e's right middle
}

TEST_F(PartnerScenario, SideBySideOffsetTurnsAwayFromABlockedWay)
{
    // b's side bounds (y -100..300) hold e's (225..275): b faces e with its right middle at
    // (150, 100), above e. e takes its facing (left) side unless a partner blocks the straight
    // way from there and not the way from its top.
    CBoxFigure& b = Box({100, 100}, 100, 400);
    CBoxFigure& e = Box({500, 250});
    // The partners of b lie below and to its left, those of e to its right and below, so at first
    // none stands between the two.
    Link(b, Box({100, 600}));
    Link(b, Box({-300, 100}));
    Link(e, Box({800, 250}));
    Link(e, Box({500, 600}));
    CLineFigure& line = Link(b, e);
    int begin = 0;
    int end = 0;
    line.ChooseDynamicGlueSides(begin, end);
    EXPECT_EQ(begin, 5);
    EXPECT_EQ(end, 1);

    // A partner of e between e's left middle and b, below the way from e's top.
    Link(e, Box({300, 240}, 100, 10));
    // The new partner covers y 235 to 245. That is between b's right middle at 100 and e's left
    // middle at 250, but beyond e's top middle at 225, so the left is blocked and the top is
    // clear.
    line.ChooseDynamicGlueSides(begin, end);
    EXPECT_EQ(begin, 5);
    EXPECT_EQ(end, 7);
}

// A hub with partners all around, some of them linked among each other: the sides chosen while
// the registry keeps the partners and their bounds (as for a batch of new connectors) are the
// sides chosen when they are listed on each call.
TEST_F(PartnerScenario, SidesChosenWithKeptPartnersMatchThoseListedEachTime)
{
    CBoxFigure& hub = Box({0, 0}, 120, 60);
    std::vector<CLineFigure*> links;
    std::vector<CBoxFigure*> ring;
    // Leaves out the middle, which is the hub's own place, and so makes 48 boxes.
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            if (i == 0 && j == 0)
                continue;
            // The added 6 and 9 keep the left side of the remainder from going negative, where %
            // would give a negative result. Widths run from 60 to 135 and heights from 40 to 70.
            const double width = 60 + 25 * ((i + j + 6) % 4);
            const double height = 40 + 15 * ((i * j + 9) % 3);
            // The small terms in the other index skew the grid, so boxes of one row or column do
            // not line up exactly.
            CBoxFigure& box = Box({i * 230.0 + 17 * j, j * 170.0 - 11 * i}, width, height);
            links.push_back(&Link(hub, box));
            // The last entry of ring is the box made just before, as the present one is added
            // below. Such links give outer boxes partners other than the hub.
            if (!ring.empty() && (i + j) % 2 == 0)
                links.push_back(&Link(box, *ring.back()));
            ring.push_back(&box);
        }
    }
    CLinkRegistry* registry = hub.GetLinkRegistry();
    ASSERT_NE(registry, nullptr);

    // First pass, with no cache in force; its answers are the reference for the second.
    std::vector<std::pair<int, int>> listed;
    for (CLineFigure* link : links) {
        int begin = 0;
        int end = 0;
        link->ChooseDynamicGlueSides(begin, end);
        listed.emplace_back(begin, end);
    }
    std::vector<std::pair<int, int>> kept;
    {
        // The registry keeps partners and bounds while this object lives, hence the inner block.
        // No glue changes and no figure moves inside it, so what is kept stays valid.
        CPartnerCacheScope cache(registry);
        for (CLineFigure* link : links) {
            int begin = 0;
            int end = 0;
            link->ChooseDynamicGlueSides(begin, end);
            kept.emplace_back(begin, end);
        }
    }
    // Both passes visit the links in the same order, so equal vectors mean equal sides link by
    // link.
    EXPECT_EQ(kept, listed);
    // The scene reaches several of the rules: many different pairs of sides.
    std::vector<std::pair<int, int>> distinct = listed;
    // Sorting comes first because std::unique drops equal neighbours and nothing else.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Keeps the comparison meaningful: a scene in which most links got the same pair would hide a
    // difference between the two ways.
    EXPECT_GE(distinct.size(), 6u);
}

// ---- Connection points and glue points

TEST_F(OneDGlueTest, HitGluePointAddsAScaledConnectionPointWithUndo)
{
    CBoxFigure& a = Box({100, 100});
    CDPoint point{148, 102};
    m_Document.BeginEdit();
    // The point is both input and output: (148, 102) is near the right side middle and comes back
    // as (150, 100). The answer is the index of the new row, 0 as the box had none.
    EXPECT_EQ(a.HitGluePoint(point, TRUE), 0);
    m_Document.EndEdit();
    ExpectNear(point, {150, 100});
    CConnectRow* row = a.GetConnectionPoint(0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->X.IsScaled());
    EXPECT_TRUE(row->Y.IsScaled());
    Undo();
    EXPECT_TRUE(a.GetConnectionPoints().empty());
}

TEST_F(OneDGlueTest, GluePointAndConnectionPointHits)
{
    CBoxFigure& small = Box({100, 100}, 10, 10);
    CDPoint point{100, 96}; // within the tolerance of the centre and of the top middle
    // The point is 4 from the centre and 1 from the top middle at (100, 95), yet the centre wins:
    // it is not the nearest that counts. The answer -2 goes with the point being moved to the
    // centre.
    EXPECT_EQ(small.HitGluePoint(point, FALSE), -2);
    ExpectNear(point, {100, 100});

    CBoxFigure& a = Box({400, 100});
    a.AddConnectionPoint({420, 100});
    a.AddConnectionPoint({420, 100});
    EXPECT_EQ(a.HitConnectionPoint({421, 101}), 1); // the higher index wins

    // FindConnectionPointAt is strict, FindConnectionPointDeep inclusive.
    CBoxFigure& exact = Box({700, 100}, 100, 50);
    exact.AddConnectionPoint({700, 100}); // local (50, 25)
    // A miss at 0.00011 and a hit at 0.00009 pin the reach of this search between the two.
    EXPECT_EQ(exact.FindConnectionPointAt({700.00011, 100}), -1);
    EXPECT_EQ(exact.FindConnectionPointAt({700.00009, 100}), 0);
    // Serves as input too: when it already names the figure, the search answers -1, which is why
    // it is cleared before the last call.
    CFigure* found = nullptr;
    EXPECT_EQ(exact.FindConnectionPointDeep({700.000001, 100}, found, TRUE), 0);
    EXPECT_EQ(found, &exact);
    EXPECT_EQ(exact.FindConnectionPointDeep({700, 100}, found, TRUE), -1); // already the answer
    found = nullptr;
    EXPECT_EQ(exact.FindConnectionPointDeep({700, 100}, found, FALSE), -1); // not 1-D
}

TEST_F(OneDGlueTest, BoxOrTextTruncatesToward0)
{
    CBoxFigure& a = Box({5, 25}, 10, 50); // local = page
    // The box covers 0 to 10 in x. Cutting off the fraction turns -0.5 into 0, which is inside,
    // while -1 stays outside.
    EXPECT_TRUE(a.HitBoxOrText({-0.5, 3}));
    EXPECT_FALSE(a.HitBoxOrText({-1, 3}));
}

TEST_F(OneDGlueTest, DoubleClickUndoTakesOnlyItsKind)
{
    CBoxFigure& a = Box({100, 100});
    auto payload = std::make_unique<DblClickPayload>();
    payload->action = 9;
    payload->targetPage = 2;
    CEditRecord record(EditKind::DblClickAction, &a, std::move(payload));
    // Applies the payload's values to the figure, with targetPage ending up as the page setting.
    EXPECT_TRUE(a.UndoDblClickChange(record));
    EXPECT_EQ(a.GetDblClickSettings().action, 9);
    EXPECT_EQ(a.GetDblClickSettings().page, 2);
    // A record of another kind is refused and must leave the settings from the first record alone.
    CEditRecord other(65, &a, 3);
    EXPECT_FALSE(a.UndoDblClickChange(other));
    EXPECT_EQ(a.GetDblClickSettings().action, 9);
}

// ---- 1-D formulas and the Endpoints section

TEST_F(OneDGlueTest, OneDFormulasTakeTheFormsOfThePinAlongTheLine)
{
    struct Case {
        double pinX;
        double pinY;
        const char* originX;
        const char* originY;
    };
    // The pin's place picks the form: at 0 the origin hangs on the begin, at the full width on the
    // end. In between the end is weighted by pin / (width - pin): 50 / 150 = 0.333333, divided by
    // 1.333333, which puts the origin at 50 on this line.
    const Case cases[] = {
        {0, 0, "BeginX+(_SIN(-Angle)*0.000000)", "BeginY+(_COS(-Angle)*0.000000)"},
        {200, 0, "EndX+(_SIN(-Angle)*0.000000)", "EndY+(_COS(-Angle)*0.000000)"},
        {100, 0, "(BeginX+1.000000*EndX)/2.000000+(_SIN(-Angle)*0.000000)",
         "(BeginY+1.000000*EndY)/2.000000+(_COS(-Angle)*0.000000)"},
        {50, 3, "(BeginX+0.333333*EndX)/1.333333+(_SIN(-Angle)*3.000000)",
         "(BeginY+0.333333*EndY)/1.333333+(_COS(-Angle)*3.000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.originX);
        CLineFigure& line = Line({0, 0}, {200, 0});
        line.Height.SetValue(0);
        line.LocPinX.SetValue(c.pinX);
        line.LocPinY.SetValue(c.pinY);
        // Written a second time, because Line wrote the formulas for a pin in the middle before
        // the case's pin was set.
        line.Write1DFormulas();
        EXPECT_EQ(line.Width.GetFormula(), "_HYP(EndX-BeginX;EndY-BeginY)");
        EXPECT_EQ(line.Angle.GetFormula(), "FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
        EXPECT_EQ(line.OriginX.GetFormula(), c.originX);
        EXPECT_EQ(line.OriginY.GetFormula(), c.originY);
        EXPECT_FALSE(line.OriginX.IsParentRelative());
    }
}

TEST_F(OneDGlueTest, SwitchingToOneDPlacesTheEndsOnTheSideMiddles)
{
    // Half a unit wide on purpose: the ends come out a full unit apart below, so the width is
    // brought up to 1 here instead of leaving them 0.5 apart.
    CBoxFigure& a = Box({100, 100}, 0.5, 50);
    EXPECT_FALSE(a.Set1D(TRUE)); // already 2-D: nothing
    m_Document.BeginEdit();
    EXPECT_TRUE(a.Set1D(FALSE));
    m_Document.EndEdit();
    EXPECT_FALSE(a.Is2D());
    EXPECT_EQ(a.Width.GetFormula(), "_HYP(EndX-BeginX;EndY-BeginY)");
    EXPECT_NEAR(a.EndX().GetValue() - a.BeginX().GetValue(), 1.0, 1e-9);
    EXPECT_NEAR(a.BeginY().GetValue(), 100, 1e-9);
    Undo();
    EXPECT_TRUE(a.Is2D());
}

TEST_F(OneDGlueTest, EndpointsSectionOnlyForOneD)
{
    CBoxFigure& a = Box({100, 100});
    // A 2-D figure yields null, so a caller has to check before using the section.
    EXPECT_EQ(a.BuildEndpointsSection(), nullptr);
    CLineFigure& line = Line({0, 0}, {10, 0});
    auto section = line.BuildEndpointsSection();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetRowCount(), 2);
    EXPECT_EQ(section->GetRowsAdded(), 2u);
}

TEST_F(OneDGlueTest, SetOriginXMovesBothEndsOfALine)
{
    CLineFigure& line = Line({0, 0}, {20, 0});
    // Without its formula the origin holds a value of its own, and the move below starts from
    // exactly 10.
    line.OriginX.ClearFormula();
    line.OriginX.SetValue(10);
    // The difference, 15 - 10 = 5, is added to both ends, so the line shifts without changing its
    // length.
    line.SetOriginX(15);
    EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), 5);
    EXPECT_DOUBLE_EQ(line.EndX().GetValue(), 25);
}

TEST_F(PointGlueScenario, PlacementSnapshotPutsGlueBack)
{
    // Taken before the glue is removed. It is a way back that does not go through the document's
    // undo, as no step is opened here.
    auto snapshot = line.SavePlacement();
    const LineState before = StateOf(line);
    line.RecalcConnector(FALSE);
    // The registry is cleared one end at a time; the snapshot must bring back these entries as
    // well as the line's own pointers.
    m_Context.RemoveGlue(&line, &left, EndFlag::Begin);
    m_Context.RemoveGlue(&line, &right, EndFlag::End);
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    line.RestorePlacement(*snapshot);
    ExpectSameState(StateOf(line), before);
    EXPECT_TRUE(IsGlued(left, line));
}

// ---- Guide and control glue formulas

class GuideGlueTest : public OneDGlueTest {
protected:
    GuideGlueTest()
    {
        // One pixel per unit at zoom 1 makes pixels and page units the same size, so distances can
        // be read straight off the coordinates.
        m_Context.SetPixelsPerUnitX(1.0);
        m_Context.SetPixelsPerUnitY(1.0);
        m_Context.SetZoom(1.0);
    }

    // A horizontal guide has its position in OriginY and a vertical one in OriginX; the other cell
    // plays no part in these tests.
    CGuideFigure& Guide(bool horizontal, double position)
    {
        auto guide = std::make_unique<CGuideFigure>();
        guide->SetHorizontal(horizontal ? TRUE : FALSE);
        CGuideFigure& added = *guide;
        Root().AddChild(std::move(guide));
        added.SetContext(&m_Context);
        added.SetTrackMode(-1);
        added.SetId(++m_NextId);
        (horizontal ? added.OriginY : added.OriginX).SetValue(position);
        return added;
    }
};

TEST_F(GuideGlueTest, CornerNearAGuideGetsTheCornersFormula)
{
    CBoxFigure& box = Box({100, 100}); // corners at y 75 and 125, x 50 and 150
    CGuideFigure& top = Guide(true, 80);
    CGuideFigure& right = Guide(false, 155);
    Guide(true, 130); // the bottom corners lie 5 away as well: the first guide keeps them
    box.BuildGlueFormulas();
    // Unturned and unflipped the formula comes to 80 + 25 = 105, which puts the box's top edge, 25
    // above its pin, on the guide at 80.
    EXPECT_EQ(box.OriginY.GetFormula(),
              FormatWin("ObjID%d.OriginY+_IF(FlipX;-1;1)*LocPinX*_SIN(Angle)+_IF(FlipY;-1;1)*"
                        "LocPinY*_COS(Angle)",
                        top.GetId()));
    // Here it comes to 155 + (50 - 100) = 105, so the right edge, 50 beyond the pin, lands on 155.
    EXPECT_EQ(box.OriginX.GetFormula(),
              FormatWin("ObjID%d.OriginX+_IF(FlipX;-1;1)*(LocPinX-Width)*_COS(Angle)-_IF(FlipY;"
                        "-1;1)*(LocPinY-Height)*_SIN(Angle)",
                        right.GetId()));
    EXPECT_EQ(box.GetHandles()[0].Glued, 1); // the top corner lay on the guide's line
}

TEST_F(GuideGlueTest, CornersAreGluedOnlyToAGuideWithinReach)
{
    // The box's corners lie at y 75 and 125, x 50 and 150. Without a guide, or with guides out
    // of reach, the box keeps plain position cells and no glued handle; a guide within reach
    // gives its axis the formula of the nearest corner.
    const struct {
        const char* name;
        std::vector<std::pair<bool, double>> guides; // horizontal, position
        // An index into guides, used below to look up the id expected in the formula.
        int guideY;                                  // the guide OriginY follows, or -1
        int guideX;
    } cases[] = {
        {"no guide", {}, -1, -1},
        {"guides out of reach", {{true, 300}, {false, 400}}, -1, -1},
        {"a horizontal guide within reach", {{false, 400}, {true, 122}}, 1, -1},
        {"a vertical guide within reach", {{false, 47}, {true, 300}}, -1, 0},
    };
    // The guide at 122 is 3 from the bottom corners at 125, and the one at 47 is 3 from the left
    // corners at 50; the others are far from any corner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxFigure& box = Box({100, 100});
        std::vector<CGuideFigure*> guides;
        for (const auto& [horizontal, position] : c.guides)
            guides.push_back(&Guide(horizontal, position));
        box.BuildGlueFormulas();
        // For -1 the cell must have no formula at all; otherwise the formula has to begin with the
        // guide's id and axis, whatever corner terms come after.
        const auto follows = [&](const CCell& cell, int guide, const char* axis) {
            if (guide < 0)
                return cell.GetFormula().empty();
            const std::string named = "ObjID" +
                                      std::to_string(guides[static_cast<std::size_t>(guide)]->GetId()) +
                                      axis;
            // Starting at 0, rfind can match at the front alone, which makes this a test for a
            // prefix.
            return cell.GetFormula().rfind(named, 0) == 0;
        };
        EXPECT_TRUE(follows(box.OriginY, c.guideY, ".OriginY+")) << box.OriginY.GetFormula();
        EXPECT_TRUE(follows(box.OriginX, c.guideX, ".OriginX+")) << box.OriginX.GetFormula();
        bool glued = false;
        for (int i = 0; i < 8; ++i)
            glued = glued || box.GetHandles()[static_cast<std::size_t>(i)].Glued != 0;
        // A handle is marked as glued exactly when at least one axis follows a guide.
        EXPECT_EQ(glued, c.guideX >= 0 || c.guideY >= 0);
        // The case's guides go out of reach of the next one's box.
        for (CGuideFigure* guide : guides)
            (guide->IsHorizontalGuide() ? guide->OriginY : guide->OriginX).SetValue(1e6);
    }
}

TEST_F(GuideGlueTest, FigureInsideAGroupGetsNoGuideFormula)
{
    CGroupFigure& group = AddGroup(Root());
    group.SetId(++m_NextId);
    CBoxFigure& box = AddBox(group);
    Place(box, {.width = 100, .height = 50, .originX = 100, .originY = 100});
    box.ResetHandleRecords();
    box.SetContext(&m_Context);
    // The guide lies at the box's own OriginY, and the box still gets no formula because its
    // parent is a group.
    Guide(true, 100);
    box.BuildGlueFormulas();
    EXPECT_TRUE(box.OriginY.GetFormula().empty());
}

TEST_F(GuideGlueTest, ControlGluesToAConnectionPointOrToGuides)
{
    CBoxFigure& target = Box({400, 100});
    target.AddConnectionPoint({420, 110});
    target.AddConnectionPoint({450, 100});
    CBoxFigure& box = Box({100, 100});
    auto row = std::make_unique<CControlRow>();
    // With the corner at (50, 75) this is 2 units short of the first connection point in both x
    // and y.
    row->X.SetValue(368); // local; the box's corner lies at (50, 75): parent (418, 108)
    row->Y.SetValue(33);
    CControlRow& control = box.AppendControl(std::move(row));
    box.GlueControl(control);
    const int id = target.GetId();
    // Rows are numbered from 1 in formulas, so Connect.X1 is the row that GetConnectionPoint
    // returns for 0.
    const std::string world = FormatWin("(ObjID%d._WORLDX(ObjID%d.Connect.X1;ObjID%d.Connect.Y1);"
                                        "ObjID%d._WORLDY(ObjID%d.Connect.X1;ObjID%d.Connect.Y1))",
                                        id, id, id, id, id, id);
    EXPECT_EQ(control.X.GetFormula(), "_LOCALX" + world);
    EXPECT_EQ(control.Y.GetFormula(), "_LOCALY" + world);
    EXPECT_TRUE(control.X.IsGlueFormula());
    // The value is set along with the formula: 420 - 50 = 370, and 110 - 75 = 35 for y.
    EXPECT_DOUBLE_EQ(control.X.GetValue(), 370); // on the point: parent (420, 110)
    EXPECT_DOUBLE_EQ(control.Y.GetValue(), 35);

    CGuideFigure& vertical = Guide(false, 40);
    auto second = std::make_unique<CControlRow>();
    // Two units from the guide at x 40 and far from both connection points, so the guide is what
    // it glues to.
    second->X.SetValue(-8); // parent (42, 100)
    second->Y.SetValue(25);
    second->YBehaviour.SetValue(1); // Y keeps its value and takes no formula
    CControlRow& other = box.AppendControl(std::move(second));
    box.GlueControl(other);
    // The fixed 100 is the control's y in the parent. It is passed along because local x depends
    // on both coordinates once a box is turned.
    EXPECT_EQ(other.X.GetFormula(),
              FormatWin("_LOCALX(ObjID%d.OriginX;100.000000)", vertical.GetId()));
    // The guide's x less the box's corner: 40 - 50 = -10.
    EXPECT_DOUBLE_EQ(other.X.GetValue(), -10);
    EXPECT_TRUE(other.Y.GetFormula().empty());
}

} // namespace
