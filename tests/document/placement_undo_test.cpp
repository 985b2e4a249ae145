/*
 * Checks that moves, turns, flips and pin changes of figures can be undone and redone, under
 * different locks and with glued ends. Test bodies open an edit step on the document, change a
 * figure and close the step, whose result says whether anything was recorded. Some figure methods
 * record their own inverse, while others leave it to the caller to add a record before the step
 * closes. State is compared through snapshots of the figure's values and through its corners in
 * page coordinates, which also depend on the groups above it. Those transforms must be refreshed
 * before corners are read again after a change.
 */
#include "document/edit_record.h"
#include "figure/figure_fixtures.h"
#include "figure_snapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

// Angles passed to the figures are in radians, so 35 * kDegree is about 0.611.
constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kTolerance = 1e-9;
const FigureTransform kIdentity;

// Until the formula compiler lands, no formula text compiles.
bool FormulaCompilerAvailable()
{
    // The text is a bare constant that refers to no other value, so a failure here does not come
    // from a missing reference.
    CBoxFigure owner;
    owner.Width.SetFormula("1");
    return owner.Width.Compile(&owner) != FALSE;
}

// What the change processing does for the parent formulas of a figure inside a group: the
// change bits that moves, turns and flips leave tie its size and position to the group again.
void TieToParentOnChange(CBoxFigure& figure)
{
    // The two tests are independent, so a change that sets both bits ties size and position in one
    // pass. The lambda captures nothing and works on the figure it is handed.
    figure.m_OnProcess = [](CBoxFigure& f) {
        if (f.GetChangeFlags() & ChangeBit::SizeOnParent)
            f.MakeYRelativeToParent();
        if (f.GetChangeFlags() & ChangeBit::PositionOnParent)
            f.MakeXRelativeToParent();
    };
}

class PlacementUndoTest : public FigureTreeTest {
protected:
    // A box two groups deep, in turned and flipped groups, its size and position tied to its
    // group as grouping leaves them.
    CBoxFigure& NestedBox()
    {
        // New groups are added under the root on each call, so a loop can ask for a fresh box
        // without reusing one that earlier commands have changed.
        CGroupFigure& outer = AddGroup(Root());
        CGroupFigure& inner = AddGroup(outer);
        CBoxFigure& box = AddBox(inner);
        Place(outer, {.width = 400,
                      .height = 300,
                      .originX = 500,
                      .originY = 400,
                      .angleDegrees = 30,
                      .pinX = 200,
                      .pinY = 150});
        Place(inner, {.width = 200,
                      .height = 100,
                      .originX = 120,
                      .originY = 80,
                      .angleDegrees = -50,
                      .flipX = true,
                      .pinX = 10});
        Place(box, {.width = 60,
                    .height = 20,
                    .originX = 40,
                    .originY = 30,
                    .angleDegrees = 15,
                    .pinX = 30,
                    .pinY = 10});
        // The pin formulas give the values just placed, 60 * 0.5 = 30 and 20 * 0.5 = 10, so tying
        // the pin to the size does not shift the box.
        box.LocPinX.MakeScaled(&box.Width, 0.5);
        box.LocPinY.MakeScaled(&box.Height, 0.5);
        Refresh();
        // The transforms are refreshed before the box is tied to its group. The hook is installed
        // only after the set-up's changes are processed, so it first acts on the command under
        // test.
        box.MakeYRelativeToParent();
        box.MakeXRelativeToParent();
        box.ProcessChangeFlags();
        TieToParentOnChange(box);
        return box;
    }

    // A command: an edit step around a change of the drawing context.
    BOOL Run(const std::function<void()>& command)
    {
        // The change is closed while the edit step is still open, so records made by its
        // processing can still join the step. The result is FALSE when the step ended up empty.
        m_Document.BeginEdit();
        m_Context.BeginChange();
        command();
        m_Context.EndChange();
        return m_Document.EndEdit();
    }

    // The root has no turned or shifted parent, so it gets the identity. Setting it again brings
    // the transforms below up to date, which LocalToPage relies on.
    void Refresh() { Root().SetParentTransform(kIdentity); }

    // The corners run round the box from its local origin, for a 60 by 20 box (0,0), (60,0),
    // (60,20), (0,20). The fixed order lets tests compare index by index, so a box left mirrored
    // on the same outline would still differ.
    static std::array<CDPoint, 4> Corners(CFigure& figure)
    {
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        return {figure.LocalToPage({0, 0}), figure.LocalToPage({w, 0}), figure.LocalToPage({w, h}),
                figure.LocalToPage({0, h})};
    }

    CUndoHistory& History() { return Drawing().GetUndoHistory(); }
};

// The placement commands as the view carries them out inside a step. The commands record the
// flip, the turn about a centre and the pin move after the change: undo runs the newest record
// first and so puts the figure back before it restores the formulas cleared on the way.
using Command = std::function<void(CSchematDoc&, CFigure&)>;

void Move(CSchematDoc& /*document*/, CFigure& figure)
{
    // The call records its own inverse, so nothing is added to the step here. The null list means
    // that no other figure moves along.
    figure.MoveByUndoable({25, -40}, nullptr);
}

void Rotate(CSchematDoc& /*document*/, CFigure& figure)
{
    figure.RotateByUndoable(35 * kDegree);
}

void FlipAcross(CSchematDoc& document, CFigure& figure)
{
    // A result of 0 means the flip was done; otherwise no record is made and the step stays empty.
    // The record carries the same 70 because a mirroring is its own inverse: a coordinate c goes
    // to 140 - c and then back to c.
    if (figure.FlipHorizontal(70) == 0)
        document.RecordEdit(std::make_unique<CEditRecord>(EditKind::FlipHorizontal, &figure,
                                                          std::make_unique<FlipPayload>(70)));
}

void FlipUpsideDown(CSchematDoc& document, CFigure& figure)
{
    if (figure.FlipVertical(-5) == 0)
        document.RecordEdit(std::make_unique<CEditRecord>(EditKind::FlipVertical, &figure,
                                                          std::make_unique<FlipPayload>(-5)));
}

// A turn about another point moves the pin as well, so a figure locked against moving is
// not turned: on a locked axis the pin would stay and the turn back would not meet it.
void TurnAboutACentre(CSchematDoc& document, CFigure& figure)
{
    if (!figure.CanRotate() || !figure.CanMoveX() || !figure.CanMoveY())
        return;
    // RotateAbout does not record the turn, so the inverse is built here: the same centre with the
    // opposite angle, -40 degrees after a turn of 40.
    const CDPoint centre(-20, 55);
    const double angle = 40 * kDegree;
    figure.RotateAbout(angle, centre, nullptr);
    auto payload = std::make_unique<PointListPayload>();
    payload->point = centre;
    payload->angle = -angle;
    document.RecordEdit(
        std::make_unique<CEditRecord>(EditKind::RotateObject, &figure, std::move(payload)));
}

void MovePin(CSchematDoc& document, CFigure& figure)
{
    // The probe only names the kind and the figure for MakeInverseRecord and is never recorded
    // itself. The inverse must be made before SetPinPosition, while the figure still holds its old
    // pin.
    const CEditRecord probe(EditKind::SetPin, &figure, std::make_unique<PointPayload>(CDPoint()));
    std::unique_ptr<CEditRecord> old = document.MakeInverseRecord(probe);
    figure.SetPinPosition(figure.LocalToPage({12, 3}));
    document.RecordEdit(std::move(old));
}

TEST_F(PlacementUndoTest, NestedFiguresMoveTurnAndFlipWithUndoAsTheirLocksAllow)
{
    struct Operation {
        const char* name;
        Command command;
    };
    // The order matters: the index selects the column in Locks::done, and index 0 is taken to be
    // the move in the locked axis check below.
    const Operation operations[] = {
        {"move", Move},
        {"rotate", Rotate},
        {"flip across", FlipAcross},
        {"flip upside down", FlipUpsideDown},
        {"turn about a centre", TurnAboutACentre},
        {"move the pin", MovePin},
    };
    struct Locks {
        const char* name;
        DWORD flags;
        // What each operation does under these locks, in the order above: 0 refused, 1 done.
        std::array<int, 6> done;
    };
    // With one axis locked the move is still done, since (25, -40) has a part on the other axis;
    // with both locked nothing is left. The turn about a centre needs both axes and the rotation
    // free, so it fails under three different locks. MovePin asks about no lock, so its column is
    // 1 throughout.
    const Locks locks[] = {
        {"none", 0, {1, 1, 1, 1, 1, 1}},
        {"LockMoveX", LockFlag::MoveX, {1, 1, 1, 1, 0, 1}},
        {"LockMoveY", LockFlag::MoveY, {1, 1, 1, 1, 0, 1}},
        {"both moves", LockFlag::MoveX | LockFlag::MoveY, {0, 1, 1, 1, 0, 1}},
        {"LockRotate", LockFlag::Rotate, {1, 0, 1, 1, 0, 1}},
        {"no horizontal flip", LockFlag::FlipHorizontal, {1, 1, 0, 1, 1, 1}},
        {"no vertical flip", LockFlag::FlipVertical, {1, 1, 1, 0, 1, 1}},
        {"every lock",
         LockFlag::MoveX | LockFlag::MoveY | LockFlag::Rotate | LockFlag::FlipHorizontal |
             LockFlag::FlipVertical,
         {0, 0, 0, 0, 0, 1}},
    };
    // Every lock set is paired with every operation, 8 * 6 = 48 cases, each on its own box but in
    // the same document and history.
    for (const Locks& lock : locks) {
        for (std::size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE(testing::Message() << operations[op].name << " with " << lock.name);
            CBoxFigure& box = NestedBox();
            box.SetLockFlags(lock.flags);
            const FigureSnapshot before = TakeSnapshot(box);
            const auto cornersBefore = Corners(box);
            const double originX = box.OriginX.GetValue();

            const BOOL stored = Run([&] { operations[op].command(m_Document, box); });
            const FigureSnapshot after = TakeSnapshot(box);
            // A refused operation leaves no step of its own, so the case ends here, before Undo is
            // called.
            if (!lock.done[op]) {
                EXPECT_FALSE(stored) << "a refused operation records nothing";
                ExpectSameSnapshot(after, before);
                continue;
            }
            ASSERT_TRUE(stored);
            ASSERT_NE(after, before);
            // The snapshot may differ because the free axis moved, so the locked one is checked
            // alone, and exactly rather than within a tolerance.
            if ((lock.flags & LockFlag::MoveX) && op == 0) {
                EXPECT_EQ(box.OriginX.GetValue(), originX) << "a locked axis moved";
            }

            m_Document.Undo();
            ExpectSameSnapshot(TakeSnapshot(box), before, kTolerance);
            // Undo has put the box's values back, but the page corners also need current
            // transforms. They pass through two turned groups, hence the wider tolerance.
            Refresh();
            const auto cornersUndone = Corners(box);
            for (std::size_t i = 0; i < 4; ++i)
                ExpectNear(cornersUndone[i], cornersBefore[i], 1e-8);
            // The second undo shows that redo leaves behind a step that can itself be undone, not
            // just the right values.
            m_Document.Redo();
            ExpectSameSnapshot(TakeSnapshot(box), after, kTolerance);
            m_Document.Undo();
            ExpectSameSnapshot(TakeSnapshot(box), before, kTolerance);
        }
    }
}

TEST_F(PlacementUndoTest, AMoveWithOneAxisLockedMovesOnlyTheOtherAxis)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.originX = 10, .originY = 20});
    box.SetLockMoveX(TRUE);
    // The first move has only an x part, which the lock drops, so the step is empty and EndEdit
    // returns FALSE. The second keeps its y part: 20 + 7 = 27, while x stays 10.
    m_Document.BeginEdit();
    box.MoveByUndoable({5, 0}, nullptr); // nothing to move on the unlocked axis
    EXPECT_FALSE(m_Document.EndEdit());
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 10);

    m_Document.BeginEdit();
    box.MoveByUndoable({5, 7}, nullptr);
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 10);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 27);
    // Either the position bit is still pending or no bit is left at all; other bits without it
    // would fail.
    EXPECT_TRUE(box.GetChangeFlags() & ChangeBit::PositionOnParent ||
                box.GetChangeFlags() == 0); // processed when the batch ended
    m_Document.Undo();
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 20);
}

TEST_F(PlacementUndoTest, ANoTurnRecordsNothing)
{
    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    box.RotateByUndoable(0.0);
    // The step is looked at while it is still open, then cancelled so that it does not reach the
    // history.
    EXPECT_TRUE(History().GetRecordingStep()->IsEmpty());
    m_Document.CancelEdit();
}

TEST_F(PlacementUndoTest, AGroupTurnedAndFlippedWithUndoTakesItsMembersAlong)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group,
          {.width = 200, .height = 100, .originX = 300, .originY = 300, .pinX = 100, .pinY = 50});
    CBoxFigure& member = AddBox(group);
    Place(member, {.width = 40, .height = 10, .originX = 20, .originY = 30, .angleDegrees = 10});
    Refresh();
    group.ProcessChangeFlags();
    const auto before = Corners(member);

    // Three changes share one step, so a single Undo has to reverse the move, the flip and the
    // turn together. Only the group is changed; the member is followed through its page corners.
    m_Document.BeginEdit();
    group.RotateByUndoable(90 * kDegree);
    FlipAcross(m_Document, group);
    group.MoveByUndoable({-30, 12}, nullptr);
    ASSERT_TRUE(m_Document.EndEdit());
    Refresh();
    const auto after = Corners(member);
    // This guards the comparisons below, which would also pass if the member had never moved.
    EXPECT_GT(std::fabs(after[0].x - before[0].x), 1.0);

    m_Document.Undo();
    Refresh();
    const auto undone = Corners(member);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(undone[i], before[i], 1e-8);
    m_Document.Redo();
    Refresh();
    const auto redone = Corners(member);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectNear(redone[i], after[i], 1e-8);
}

// A line glued at both ends, dynamically, to two boxes.
class GluedLineTest : public PlacementUndoTest {
protected:
    // The line is a box with its 2D flag off, running from x = 100 to x = 300. The glue is set up
    // on both sides: the line holds its targets and modes, and the context is told of each pair.
    GluedLineTest() : m_First(AddBox(Root())), m_Second(AddBox(Root())), m_Line(AddBox(Root()))
    {
        Place(m_First, {.originX = 0});
        Place(m_Second, {.originX = 300});
        m_Line.Set2DFlag(FALSE);
        m_Line.BeginX().SetValue(100);
        m_Line.EndX().SetValue(300);
        m_Line.SetBeginConnect(&m_First);
        m_Line.SetEndConnect(&m_Second);
        m_Line.SetBeginConnectKind(GlueMode::Dynamic);
        m_Line.SetEndConnectKind(GlueMode::Dynamic);
        m_Context.AddGlue(&m_Line, &m_First);
        m_Context.AddGlue(&m_Line, &m_Second);
    }

    // References are initialised in the order declared here, so both targets are added to the root
    // before the line.
    CBoxFigure& m_First;
    CBoxFigure& m_Second;
    CBoxFigure& m_Line;
};

TEST_F(GluedLineTest, TurningWithBothTargetsKeepsTheGlue)
{
    // The list names the figures that turn together. An end keeps its glue when its target is in
    // it, and here both are.
    const CFigureList together{&m_First, &m_Second, &m_Line};
    m_Document.BeginEdit();
    m_Line.RotateAbout(0.5, {200, 0}, &together);
    EXPECT_EQ(m_Line.GetBeginConnect(), &m_First);
    EXPECT_EQ(m_Line.GetEndConnect(), &m_Second);
    EXPECT_EQ(m_Line.GetBeginConnectKind(), GlueMode::Dynamic);
    m_Document.CancelEdit();
}

TEST_F(GluedLineTest, TurningAloneLetsGoOfBothEndsAndRecordsTheirGlueModes)
{
    m_Document.BeginEdit();
    m_Line.RotateAbout(0.5, {200, 0}, nullptr);
    EXPECT_EQ(m_Line.GetBeginConnect(), nullptr);
    EXPECT_EQ(m_Line.GetEndConnect(), nullptr);
    EXPECT_EQ(m_Line.GetBeginConnectKind(), GlueMode::Point);
    EXPECT_EQ(m_Line.GetEndConnectKind(), GlueMode::Point);
    // The step may hold other records as well, so the toggles are counted by kind: one for each
    // end that went from Dynamic to Point.
    const CEditStep& step = *History().GetRecordingStep();
    int toggles = 0;
    for (std::size_t i = 0; i < step.GetSize(); ++i) {
        if (step.GetAt(i)->GetKind() == EditKind::ToggleGlueKind)
            ++toggles;
    }
    EXPECT_EQ(toggles, 2);
    // The turn itself still needs a record, or undo would bring back the modes and leave the line
    // turned. Turning by 0.5 about (200, 0) takes the begin from x = 100 to about 112.2, and -0.5
    // takes it back to (100, 0).
    auto turn = std::make_unique<PointListPayload>(); // as the rotation command records it
    turn->point = CDPoint(200, 0);
    turn->angle = -0.5;
    m_Document.RecordEdit(
        std::make_unique<CEditRecord>(EditKind::RotateObject, &m_Line, std::move(turn)));
    ASSERT_TRUE(m_Document.EndEdit());

    m_Document.Undo(); // the modes come back; the targets with the glue records
    EXPECT_EQ(m_Line.GetBeginConnectKind(), GlueMode::Dynamic);
    EXPECT_EQ(m_Line.GetEndConnectKind(), GlueMode::Dynamic);
    EXPECT_NEAR(m_Line.BeginX().GetValue(), 100, 1e-9);
    EXPECT_NEAR(m_Line.BeginY().GetValue(), 0, 1e-9);
}

TEST_F(GluedLineTest, MovingWithOneTargetKeepsOnlyThatEnd)
{
    // Only the second target moves along, so the begin is released and the end stays glued. The
    // list is copied into a shared pointer and can outlive this local.
    const CFigureList together{&m_Second, &m_Line};
    m_Document.BeginEdit();
    m_Line.MoveByUndoable({0, 50}, std::make_shared<const CFigureList>(together));
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_EQ(m_Line.GetBeginConnect(), nullptr);
    EXPECT_EQ(m_Line.GetEndConnect(), &m_Second);
    EXPECT_DOUBLE_EQ(m_Line.BeginY().GetValue(), 50);
    EXPECT_DOUBLE_EQ(m_Line.EndY().GetValue(), 50);

    m_Document.Undo();
    EXPECT_DOUBLE_EQ(m_Line.BeginY().GetValue(), 0);
    EXPECT_DOUBLE_EQ(m_Line.EndY().GetValue(), 0);
    EXPECT_EQ(m_Line.GetEndConnect(), &m_Second); // moving back keeps what stayed glued
    EXPECT_EQ(m_Line.GetBeginConnectKind(), GlueMode::Dynamic);
}

TEST_F(GluedLineTest, MirroringReleasesBothEnds)
{
    // Mirroring at x = 0 negates the x values, 100 to -100 and 300 to -300. No companions can be
    // named in this call, so both ends let go. The change is reported by EndpointsMoved and not by
    // BeginMoved.
    m_Line.MirrorVertical(0);
    EXPECT_DOUBLE_EQ(m_Line.BeginX().GetValue(), -100);
    EXPECT_DOUBLE_EQ(m_Line.EndX().GetValue(), -300);
    EXPECT_EQ(m_Line.GetBeginConnect(), nullptr);
    EXPECT_EQ(m_Line.GetEndConnect(), nullptr);
    EXPECT_EQ(m_Line.GetEndConnectKind(), GlueMode::Point);
    EXPECT_TRUE(m_Line.GetChangeFlags() & ChangeBit::EndpointsMoved);
    EXPECT_FALSE(m_Line.GetChangeFlags() & ChangeBit::BeginMoved);
}

// Formulas cleared by a placement change come back with undo. The restored formula is
// compiled again, so this needs the formula compiler.
TEST_F(PlacementUndoTest, UndoingAMoveBringsBackTheFormulasItCleared)
{
    if (!FormulaCompilerAvailable())
        GTEST_SKIP() << "restoring a formula compiles it: waits for the formula compiler";
    CBoxFigure& box = NestedBox();
    // With a width of 60 the formula gives 60 * 2 / 3 = 40, the x at which the box was placed. It
    // is compiled before the recalculation, and the snapshot is taken only after both formulas are
    // in force.
    box.OriginX.SetFormula("Width*2/3");
    ASSERT_TRUE(box.OriginX.Compile(&box));
    box.OriginX.ForceRecalc();
    box.Angle.SetFormula("0.25");
    ASSERT_TRUE(box.Angle.Compile(&box));
    box.Angle.ForceRecalc();
    const FigureSnapshot before = TakeSnapshot(box);

    // The move replaces the OriginX formula with a plain value and the turn does the same to
    // Angle. Both lie in one step, so one Undo must restore both texts and the values they gave.
    m_Document.BeginEdit();
    box.MoveByUndoable({25, -40}, nullptr);
    box.RotateByUndoable(0.5);
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_TRUE(box.OriginX.IsPlainValue());
    EXPECT_TRUE(box.Angle.IsPlainValue());

    m_Document.Undo();
    EXPECT_EQ(box.OriginX.GetFormula(), "Width*2/3");
    EXPECT_EQ(box.Angle.GetFormula(), "0.25");
    ExpectSameSnapshot(TakeSnapshot(box), before, kTolerance);
}

} // namespace
