// Flips, quarter turns and connecting the selection: what moves, what follows through its
// glue, the records of the one undo step, and Undo and Redo.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"
#include "figures/connector_figure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace command_ids;

// Runs the flip, quarter-turn and connect commands on a few boxes and checks the resulting cells,
// glue and stacking order. StepKinds lists what a command recorded in its undo step, while Model
// snapshots compare the whole document before and after. Tests that loop over two commands build a
// new window for each, so history indices start from 0 again. ExpectUndoRedo leaves the step
// undone, which is why some tests run Redo before they go on.
constexpr double kQuarter = 1.57079632675;

/// The kinds of the step at the index, in the order they were made.
std::vector<int> StepKinds(CommandsWindow& window, int index)
{
    std::vector<int> kinds;
    // Steps are numbered from the oldest, so index 0 is the first command run in a window. A
    // missing step gives an empty list and not a crash.
    const CEditStep* step = window.History().GetStep(index);
    // A step holds its newest record first, so walking it backwards gives the order of making.
    // Testing before the decrement keeps the unsigned index from wrapping: a size of 3 visits 2, 1
    // and 0.
    for (std::size_t i = step ? step->GetSize() : 0; i-- > 0;) {
        const int kind = step->GetAt(i)->GetKind();
        // Cell edits are left out, so the expected lists name only the records that describe the
        // command itself.
        if (kind != EditKind::CellEdit)
            kinds.push_back(kind);
    }
    return kinds;
}

TEST(FlipCommands, TwoFiguresMirrorAboutTheMeanOfTheirPins)
{
    for (const UINT command : {kFlipHorizontal, kFlipVertical}) {
        SCOPED_TRACE(command);
        const bool horizontal = command == kFlipHorizontal;
        CommandsWindow window;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({400, 300});
        window.Select({a, b});
        EXPECT_TRUE(window.IsEnabled(command));
        const auto before = window.Model();

        window.Run(command);

        // The pins (the boxes' centres) at (150, 130) and (450, 330) change places.
        if (horizontal) {
            // The mean of the pins is (150 + 450) / 2 = 300, and mirroring takes x to 600 - x, so
            // 150 becomes 450 and 450 becomes 150.
            EXPECT_NEAR(a->OriginX.GetValue(), 450, 1e-9);
            EXPECT_NEAR(b->OriginX.GetValue(), 150, 1e-9);
            EXPECT_EQ(a->FlipX.GetByte(), 1);
        } else {
            // Here the mean is (130 + 330) / 2 = 230, so y goes to 460 - y and 130 becomes 330.
            EXPECT_NEAR(a->OriginY.GetValue(), 330, 1e-9);
            EXPECT_NEAR(b->OriginY.GetValue(), 130, 1e-9);
            EXPECT_EQ(a->FlipY.GetByte(), 1);
        }
        const int kind = horizontal ? EditKind::FlipHorizontal : EditKind::FlipVertical;
        // Each figure has its own record, and both lie in the one step.
        EXPECT_EQ(StepKinds(window, 0), (std::vector<int>{kind, kind}));
        const auto after = window.Model();
        window.ExpectUndoRedo(before, after);
        // A second flip restores them as well.
        window.Run(kRedo);
        window.Select({a, b});
        window.Run(command);
        // The wider tolerance leaves room for the rounding of two mirrorings.
        ExpectSameDocument(window.Model(), before, "after the second flip", 1e-6);
    }
}

TEST(FlipCommands, DisabledWithAGuideOrALockedFigure)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* guide = window.Guide(500);
    CFigure* locked = window.Box({300, 100});
    // The lock covers one direction only, so the last row expects the vertical flip and both turns
    // to stay enabled. One locked figure is enough to disable the command for the whole selection.
    locked->SetLockFlags(LockFlag::FlipHorizontal);
    const struct {
        const char* name;
        std::vector<CFigure*> selection;
        BOOL horizontal;
        BOOL vertical;
        BOOL turn;
    } cases[] = {
        {"nothing", {}, FALSE, FALSE, FALSE},
        {"a rectangle", {a}, TRUE, TRUE, TRUE},
        {"with a guide", {a, guide}, FALSE, FALSE, FALSE},
        {"locked against the horizontal flip", {a, locked}, FALSE, TRUE, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.Select(c.selection);
        EXPECT_EQ(window.IsEnabled(kFlipHorizontal), c.horizontal);
        EXPECT_EQ(window.IsEnabled(kFlipVertical), c.vertical);
        EXPECT_EQ(window.IsEnabled(kRotateLeft), c.turn);
        EXPECT_EQ(window.IsEnabled(kRotateRight), c.turn);
    }
}

TEST(FlipCommands, AConnectorGluedToTwoSelectedFiguresFollowsThem)
{
    for (const UINT command : {kFlipHorizontal, kRotateRight}) {
        SCOPED_TRACE(command);
        CommandsWindow window;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({500, 300});
        window.Select({a, b});
        window.Run(kDirectConnect);
        // Without a guide on the page the new connector is last in the order.
        CFigure* line = window.Order().back();
        ASSERT_EQ(line->GetBeginConnect(), a);
        window.Select({a, b, line});
        const BYTE flip = line->FlipX.GetByte();
        // The count before the command is the index of the step it will add: connecting made step
        // 0, so the count is 1 and the new step is read at 1.
        const int steps = window.History().GetStepCount();

        window.Run(command);

        const std::vector<int> kinds = StepKinds(window, steps);
        const int kind = command == kFlipHorizontal ? EditKind::FlipHorizontal
                                                    : EditKind::RotateObject;
        // Three figures are selected but only two records appear. The connector gets none of its
        // own, because its ends already follow the boxes through the glue.
        EXPECT_EQ(kinds, (std::vector<int>{kind, kind}));
        EXPECT_EQ(line->FlipX.GetByte(), flip);
        // Its begin stays on the figure it is glued to, wherever that went.
        EXPECT_GE(line->BeginX().GetValue(), a->GetBoundsMin().x - 1e-6);
        // The check accepts a point anywhere within the bounds, with a little slack for rounding,
        // since a flip or a turn may bring the glued end to another side of the box.
        EXPECT_LE(line->BeginX().GetValue(), a->GetBoundsMax().x + 1e-6);
        EXPECT_GE(line->BeginY().GetValue(), a->GetBoundsMin().y - 1e-6);
        EXPECT_LE(line->BeginY().GetValue(), a->GetBoundsMax().y + 1e-6);
    }
}

TEST(TurnCommands, QuarterTurnsUseTheProgramsPiAndTheShownGroupsFlips)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const auto before = window.Model();
    const CDPoint pin(a->OriginX.GetValue(), a->OriginY.GetValue());
    window.Run(kRotateRight);
    // One figure turns about its own pin.
    EXPECT_NEAR(a->OriginX.GetValue(), pin.x, 1e-9);
    EXPECT_NEAR(a->OriginY.GetValue(), pin.y, 1e-9);
    // The tolerance is tight enough to tell the two values of pi apart: half of the exact pi is
    // about 4.5e-11 larger than kQuarter and would fail at 1e-12.
    EXPECT_NEAR(a->Angle.GetValue(), kQuarter, 1e-12);
    window.ExpectUndoRedo(before, window.Model());
    // The turn was left undone by the check above. Redo makes it the first of four, and the loop
    // adds three.
    window.Run(kRedo);
    for (int i = 0; i < 3; ++i) {
        window.Select({a});
        window.Run(kRotateRight);
    }
    // Four quarter turns of the program's pi add up to 6.283185307, a whole turn of that pi,
    // which the Angle cell (kept within a half turn each way) holds as 0.
    EXPECT_NEAR(std::remainder(a->Angle.GetValue() - 4 * kQuarter, 4 * kQuarter), 0, 1e-12);

    // In the window of a group flipped horizontally only, Rotate Left turns the other way.
    CFigure* b = window.Box({400, 100});
    window.Select({b});
    window.Run(kGroup);
    // Group leaves the new group selected, so it is fetched from the selection.
    auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
    ASSERT_NE(group, nullptr);
    window.Select({group});
    window.Run(kFlipHorizontal);
    // From here on the commands work inside the group, so this must come before its member is
    // selected.
    window.view.SetShownFigure(group);
    window.Select({b});
    const double angle = b->Angle.GetValue();
    window.Run(kRotateLeft);
    // Rotate Left adds a quarter here, the same sign that Rotate Right gave in the page window,
    // because a single mirroring reverses the sense of a turn. The difference is measured from the
    // member's angle before the turn, so its starting value doesn't matter.
    EXPECT_NEAR(b->Angle.GetValue() - angle, kQuarter, 1e-12);
    window.Select({b});
    window.Run(kRotateRight);
    EXPECT_NEAR(b->Angle.GetValue() - angle, 0, 1e-12);
}

TEST(ConnectCommands, TheFirstFigureIsJoinedToEachOtherInOneStep)
{
    for (const UINT command : {kSmartConnect, kDirectConnect}) {
        SCOPED_TRACE(command);
        CommandsWindow window;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({500, 100});
        CFigure* c = window.Box({300, 500});
        // The guide is selected along with the boxes but gets no connector, which the count of six
        // figures below confirms: three boxes, two connectors and the guide.
        CFigure* guide = window.Guide(900);
        window.Select({a, b, c, guide});
        EXPECT_TRUE(window.IsEnabled(command));
        const auto before = window.Model();

        window.Run(command);

        const std::vector<CFigure*> order = window.Order();
        ASSERT_EQ(order.size(), 6u);
        EXPECT_EQ(order[5], guide); // the connectors stand before the guides
        const bool routed = command == kSmartConnect;
        for (std::size_t i = 3; i < 5; ++i) {
            CFigure* line = order[i];
            EXPECT_EQ(line->GetType(), routed ? FigureType::Connector : FigureType::Geometry);
            EXPECT_EQ(line->IsRouted() != 0, routed);
            EXPECT_EQ(line->GetBeginConnect(), a);
            // Targets are taken in the order of selection, so the connector at index 3 ends on b
            // and the one at index 4 on c.
            EXPECT_EQ(line->GetEndConnect(), i == 3 ? b : c);
        }
        // The records name what takes the change back: a new connector is noted as RemoveFigure
        // and a new glue as an unglue. Both connectors are added before either is glued, so going
        // back from the newest record frees the ends before the figures are removed.
        EXPECT_EQ(StepKinds(window, 0),
                  (std::vector<int>{EditKind::RemoveFigure, EditKind::RemoveFigure,
                                    EditKind::UnglueBegin, EditKind::UnglueEnd,
                                    EditKind::UnglueBegin, EditKind::UnglueEnd}));
        // One Undo takes every new connector away; Redo brings them back, glued as they were.
        const auto after = window.Model();
        window.Run(kUndo);
        ExpectSameDocument(window.Model(), before, "after Undo", 1e-6);
        window.Run(kRedo);
        ExpectSameDocument(window.Model(), after, "after Redo", 1e-6);
        // The order is compared by pointer, so Redo must bring back the same connector objects.
        // This stops the test before order[4] is used if it did not.
        ASSERT_EQ(window.Order(), order);
        EXPECT_EQ(order[4]->GetEndConnect(), c);
        window.Run(kUndo);
        ExpectSameDocument(window.Model(), before, "after the second Undo", 1e-6);
    }
}

TEST(ConnectCommands, RoutedConnectorsAndLoneFiguresMakeNothing)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({500, 100});
    window.Select({a, b});
    window.Run(kSmartConnect);
    CFigure* connector = window.Order().back();
    ASSERT_TRUE(connector->IsRouted());
    // Connecting the boxes has modified the document. Clearing the flag and noting the step count
    // let the checks below speak for the refused command alone.
    window.document.SetModifiedFlag(FALSE);
    const int steps = window.History().GetStepCount();
    // A routed connector is neither hub nor target: one qualifying figure is left.
    window.Select({connector, a});
    EXPECT_FALSE(window.IsEnabled(kSmartConnect));
    // The command is run although it is disabled, to show that its handler makes nothing either.
    window.Run(kSmartConnect);
    EXPECT_EQ(window.History().GetStepCount(), steps);
    EXPECT_FALSE(window.document.IsModified());
    EXPECT_EQ(window.Order().size(), 3u);
}

} // namespace
