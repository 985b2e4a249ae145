// Align and Distribute: which figures move and by how much, the figures left in place, the
// locks, the enabling rules, and Undo and Redo of the one step.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"
#include "document/page.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace command_ids;

// Places boxes, lines, guides and connectors on a page, selects them in a chosen order, runs a
// command by its id and compares the handle extents before and after. The order of selection is
// part of the input: aligning takes its reference from it, and distributing uses it to choose
// between equal ends. Besides the positions, the tests read the kinds of edit records left in the
// history, which tell a moved figure from one that was looked at and left alone. Most cases build
// a fresh CommandsWindow, so that the command's step has a known index.
constexpr UINT kAlignLeft = 32863;
constexpr UINT kAlignTop = 32866;
constexpr UINT kDistributeSpacing = 32870;
constexpr UINT kDistributeLeft = 32871;
constexpr UINT kDistributeCentre = 32872;
constexpr UINT kDistributeRight = 32873;
constexpr UINT kDistributeVerticalSpacing = 32874;

/// The kinds of the step at the index in the order they were made, without the cleared
/// formulas.
std::vector<int> AlignStepKinds(CommandsWindow& window, int index)
{
    std::vector<int> kinds;
    const CEditStep* step = window.History().GetStep(index);
    // Walks from the last record to the first, because a step holds its newest record at the
    // front. A missing step counts as size 0 and gives an empty list. The test comes before the
    // decrement, so the unsigned index stops at 0 without wrapping.
    for (std::size_t i = step ? step->GetSize() : 0; i-- > 0;) {
        const int kind = step->GetAt(i)->GetKind();
        if (kind != EditKind::CellEdit)
            kinds.push_back(kind);
    }
    return kinds;
}

/// The smallest and largest page points of the figure's handles.
struct Extent {
    CDPoint min;
    CDPoint max;
};
// Measures the handles in page points. For a box placed at (100, 100) with size 80 by 40 that is
// (100, 100) to (180, 140), so tests can work out expected edges from the numbers they pass in.
Extent ExtentOf(CFigure* figure)
{
    Extent extent;
    figure->GetHandleExtent(extent.min, extent.max);
    return extent;
}

/// A line between two page points, 1-D and unglued.
CFigure* AddAlignLine(CommandsWindow& window, CDPoint begin, CDPoint end)
{
    auto line = std::make_unique<CGeometryFigure>(&window.Root(), begin, end);
    // The plain pointer is taken before the move, since the root figure owns the line afterwards
    // and the unique_ptr is empty.
    CFigure* added = line.get();
    window.Root().AddChild(std::move(line));
    added->SetContext(&window.Context());
    added->SetTrackMode(-1);
    added->UpdateBounds();
    return added;
}

TEST(AlignCommands, EverySideLinesUpWithTheFirstSelectedFigureWhereverItLies)
{
    const auto left = [](const Extent& e) { return e.min.x; };
    const auto centre = [](const Extent& e) { return (e.min.x + e.max.x) / 2; };
    const auto right = [](const Extent& e) { return e.max.x; };
    const auto top = [](const Extent& e) { return e.min.y; };
    const auto middle = [](const Extent& e) { return (e.min.y + e.max.y) / 2; };
    const auto bottom = [](const Extent& e) { return e.max.y; };
    // Seven ids, but only six different sides: 32862 and 32863 are both expected to line up the
    // left edges.
    const struct {
        UINT id;
        std::function<double(const Extent&)> side;
        bool vertical;
    } cases[] = {
        {32863, left, false},  {32864, centre, false}, {32865, right, false}, {32866, top, true},
        {32867, middle, true}, {32868, bottom, true},  {32862, left, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CommandsWindow window;
        CFigure* a = window.Box({100, 100}, {80, 40});
        CFigure* b = window.Box({400, 300}, {120, 90});
        CFigure* c2 = window.Box({250, 500}, {60, 30});
        // The reference lies in the middle of the three, right of and below the first drawn.
        window.Select({b, a, c2});
        ASSERT_TRUE(window.IsEnabled(c.id));
        const auto before = window.Model();
        // Taken before the command, so the check below also proves that the reference stays. Its
        // left, centre and right are 400, 460 and 520, its top, middle and bottom 300, 345 and
        // 390. Aligned left, the first box moves by 300 and the third by 150.
        const Extent reference = ExtentOf(b);
        const Extent firstBefore = ExtentOf(a);

        window.Run(c.id);

        for (CFigure* figure : {a, b, c2})
            EXPECT_NEAR(c.side(ExtentOf(figure)), c.side(reference), 1e-9);
        // The other axis stays.
        const Extent first = ExtentOf(a);
        if (c.vertical)
            EXPECT_NEAR(first.min.x, firstBefore.min.x, 1e-9);
        else
            EXPECT_NEAR(first.min.y, firstBefore.min.y, 1e-9);
        // The reference gets a record too, though it does not move, and that record is made after
        // those of the moved figures even though the reference was selected first.
        EXPECT_EQ(AlignStepKinds(window, 0),
                  (std::vector<int>{EditKind::MoveObject, EditKind::MoveObject,
                                    EditKind::MarkUnchanged}));
        // The model is read again here, after the command, and serves as the state that Redo has
        // to restore.
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(AlignCommands, GuidesRoutedConnectorsAndGluedLinesBesideTwoRectanglesStay)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 250});
    CFigure* c = window.Box({600, 100});
    CFigure* d = window.Box({600, 400});
    window.Select({c, d});
    window.Run(kSmartConnect);
    // A new figure is added at the end of the drawing order, so the last one is the connector just
    // made.
    CFigure* routed = window.Order().back();
    ASSERT_TRUE(routed->IsRouted());
    window.Select({c, d});
    window.Run(kDirectConnect);
    CFigure* glued = window.Order().back();
    ASSERT_NE(glued->GetBeginConnect(), nullptr);
    CFigure* guide = window.Guide(700);
    // The three figures that may not move are selected ahead of the boxes. The reference must
    // therefore be the first figure that qualifies, b with its left edge at 300, and not simply
    // the first one selected.
    window.Select({guide, routed, glued, b, a});
    EXPECT_TRUE(window.IsEnabled(kAlignLeft));
    const Extent routedBefore = ExtentOf(routed);
    const Extent gluedBefore = ExtentOf(glued);
    const double guideY = guide->OriginY.GetValue();
    // The connect commands above have left steps of their own. The count before the command is the
    // index that its step will get.
    const int steps = window.History().GetStepCount();

    window.Run(kAlignLeft);

    EXPECT_NEAR(ExtentOf(a).min.x, 300, 1e-9);
    EXPECT_NEAR(ExtentOf(b).min.x, 300, 1e-9);
    EXPECT_NEAR(ExtentOf(routed).min.x, routedBefore.min.x, 1e-9);
    EXPECT_NEAR(ExtentOf(glued).min.x, gluedBefore.min.x, 1e-9);
    EXPECT_NEAR(guide->OriginY.GetValue(), guideY, 1e-9);
    // Five figures are selected but only two are recorded: the guide and both connectors are
    // passed over without even an unchanged mark.
    EXPECT_EQ(AlignStepKinds(window, steps),
              (std::vector<int>{EditKind::MoveObject, EditKind::MarkUnchanged}));
}

TEST(AlignCommands, AnAlignedSelectionLeavesAStepThatChangesNothing)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({100, 300}, {50, 50});
    window.Select({a, b});
    // Building the page may have set the flag, so it is cleared to show that the command alone
    // sets it again.
    window.document.SetModifiedFlag(FALSE);
    const auto before = window.Model();

    window.Run(kAlignLeft);

    // Both left edges are at 100, so the distance to move is zero and the second box is marked
    // unchanged, just like the reference.
    EXPECT_EQ(AlignStepKinds(window, 0),
              (std::vector<int>{EditKind::MarkUnchanged, EditKind::MarkUnchanged}));
    // The document counts as modified and can be undone although nothing has moved, because the
    // step is made all the same.
    EXPECT_TRUE(window.document.IsModified());
    ASSERT_TRUE(window.document.CanUndo());
    window.Run(kUndo);
    ExpectSameDocument(window.Model(), before, "after Undo", 0);
}

TEST(AlignCommands, AFigureLockedAlongOneAxisKeepsItButStillRecordsTheMove)
{
    // A lock on one axis does not keep the move from being recorded, even when the locked axis is
    // the one to be aligned. Only a figure locked both ways is treated as unchanged.
    const struct {
        const char* name;
        DWORD locks;
        UINT id;
        bool moves;
        std::vector<int> kinds;
    } cases[] = {
        {"locked in x, aligned left",
         LockFlag::MoveX,
         kAlignLeft,
         false,
         {EditKind::MoveObject, EditKind::MarkUnchanged}},
        {"locked in x, aligned top",
         LockFlag::MoveX,
         kAlignTop,
         true,
         {EditKind::MoveObject, EditKind::MarkUnchanged}},
        {"locked both ways",
         LockFlag::MoveX | LockFlag::MoveY,
         kAlignLeft,
         false,
         {EditKind::MarkUnchanged}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 250});
        b->SetLockFlags(c.locks);
        window.Select({a, b});
        const Extent before = ExtentOf(b);

        window.Run(c.id);

        const Extent after = ExtentOf(b);
        const bool vertical = c.id == kAlignTop;
        // The first box has its corner at (100, 100) and the second at (300, 250), so an unlocked
        // move is -200 across or -150 down the page. A locked figure is compared exactly, since
        // its position should not even pick up a rounding error.
        const double moved = vertical ? after.min.y - before.min.y : after.min.x - before.min.x;
        if (c.moves)
            EXPECT_NEAR(moved, vertical ? -150 : -200, 1e-9);
        else
            EXPECT_EQ(moved, 0.0);
        EXPECT_EQ(AlignStepKinds(window, 0), c.kinds);
    }
}

TEST(AlignCommands, EnabledByTwoQualifyingFiguresDistributeByThree)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* c = window.Box({500, 100});
    CFigure* guide = window.Guide(600);
    window.Select({a, c});
    window.Run(kDirectConnect);
    CFigure* glued = window.Order().back();
    const struct {
        const char* name;
        // The guide and the glued line add nothing to the count: with two boxes beside them, four
        // selected figures still do not enable distributing.
        std::vector<CFigure*> selection;
        BOOL align;
        BOOL distribute;
    } cases[] = {
        {"nothing", {}, FALSE, FALSE},
        {"one rectangle", {a}, FALSE, FALSE},
        {"two rectangles", {a, b}, TRUE, FALSE},
        {"two and a guide and a glued line", {a, guide, glued, b}, TRUE, FALSE},
        {"three rectangles", {a, b, c}, TRUE, TRUE},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.name);
        window.Select(c2.selection);
        for (UINT id = 32862; id <= 32868; ++id)
            EXPECT_EQ(window.IsEnabled(id), c2.align) << id;
        // These ids lie outside the range above but follow the same rule of two figures.
        for (UINT id : {32991u, 33000u, 33001u, 33002u})
            EXPECT_EQ(window.IsEnabled(id), c2.align) << id;
        // Distributing needs a figure between two ends, hence three.
        for (UINT id = 32869; id <= 32877; ++id)
            EXPECT_EQ(window.IsEnabled(id), c2.distribute) << id;
    }
    // Run all the same, two figures are left as they are and no step is made.
    window.Select({a, b});
    // The disabled state is not the only guard: the handler also has to count the figures itself
    // when it is run directly.
    const int steps = window.History().GetStepCount();
    window.Run(kDistributeSpacing);
    EXPECT_EQ(window.History().GetStepCount(), steps);
}

TEST(AlignCommands, ThePageMeasuresItsExtentOnceNotAfterEveryMovedFigure)
{
    for (const UINT id : {kAlignLeft, kDistributeLeft}) {
        SCOPED_TRACE(id);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < 12; ++i)
            boxes.push_back(window.Box({100.0 + 37 * i, 100.0 + 23 * (i % 5)}, {20, 20}));
        window.Select(boxes);
        const CPage& page = *window.document.GetDrawing().GetPage(0);
        // The counter keeps running while the boxes are being added, so only the difference over
        // the command is meaningful.
        const auto flushes = page.GetScrollRangeFlushes();

        window.Run(id);

        // With twelve figures selected, measuring after every move would go far beyond this limit
        // when aligning, where eleven of them move.
        EXPECT_LE(page.GetScrollRangeFlushes() - flushes, 2u);
        // Box 5 starts at 100 + 5 * 37 = 285. Aligning brings it to 100, while distributing leaves
        // it there, because the left edges are already 37 apart.
        EXPECT_NEAR(ExtentOf(boxes[5]).min.x, id == kAlignLeft ? 100 : 100 + 37 * 5, 1e-9);
    }
}

TEST(DistributeCommands, EqualGapsBetweenFourBoxesKeepTheOuterTwo)
{
    for (const UINT id : {kDistributeSpacing, kDistributeVerticalSpacing}) {
        SCOPED_TRACE(id);
        const bool vertical = id == kDistributeVerticalSpacing;
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (double at : {0.0, 10.0, 50.0, 100.0})
            boxes.push_back(vertical ? window.Box({200, 200 + at}, {5, 5})
                                     : window.Box({200 + at, 200}, {5, 5}));
        window.Select(boxes);
        const auto before = window.Model();

        window.Run(id);

        // The boxes span 105 and take up 4 * 5 = 20 of it, which leaves 85 for three gaps of
        // 28.33. With the width of 5 added, the left edges are 33.33 apart: 0, 33.33, 66.67 and
        // 100.
        const double expected[] = {0, 100.0 / 3, 200.0 / 3, 100};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Extent e = ExtentOf(boxes[i]);
            EXPECT_NEAR((vertical ? e.min.y : e.min.x) - 200, expected[i], 1e-9) << i;
        }
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            const double gap = vertical ? ExtentOf(boxes[i]).min.y - ExtentOf(boxes[i - 1]).max.y
                                        : ExtentOf(boxes[i]).min.x - ExtentOf(boxes[i - 1]).max.x;
            EXPECT_NEAR(gap, 85.0 / 3, 1e-9) << i;
        }
        // The two inner boxes are moved first, then the two ends that define the span are marked
        // unchanged.
        EXPECT_EQ(AlignStepKinds(window, 0),
                  (std::vector<int>{EditKind::MoveObject, EditKind::MoveObject,
                                    EditKind::MarkUnchanged, EditKind::MarkUnchanged}));
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(DistributeCommands, EdgesAndCentresAreSpacedEvenlyInTheirSortedOrder)
{
    // Boxes given as (left, width), selected in this order.
    const struct {
        const char* name;
        UINT id;
        std::vector<std::pair<double, double>> boxes;
        std::vector<double> lefts; // after the command, in the same order
    } cases[] = {
        // Left edges 0 .. 90 in steps of 30; the middle two are selected in reverse.
        {"left", kDistributeLeft, {{0, 10}, {70, 10}, {20, 10}, {90, 10}}, {0, 60, 30, 90}},
        // Centres 5 .. 125 in steps of 40.
        {"centre", kDistributeCentre, {{0, 10}, {60, 30}, {10, 20}, {120, 10}}, {0, 70, 35, 120}},
        // Right edges 10 and 130 at the ends; the middle two, taken by right edge descending,
        // get 90 and 50.
        {"right", kDistributeRight, {{0, 10}, {20, 20}, {25, 40}, {120, 10}}, {0, 30, 50, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (const auto& [left, width] : c.boxes)
            boxes.push_back(window.Box({200 + left, 200}, {width, 20}));
        window.Select(boxes);

        window.Run(c.id);

        // Left edges are compared in all three cases, so the widths have to be taken off. For the
        // centres, the box of width 30 goes to centre 85 and left 70, the one of width 20 to
        // centre 45 and left 35. For the right edges, 90 less 40 gives 50, and 50 less 20 gives
        // 30.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_NEAR(ExtentOf(boxes[i]).min.x - 200, c.lefts[i], 1e-9) << i;
    }
}

TEST(DistributeCommands, AmongEqualEdgesTheFirstSelectedIsTheEndAndTheSortDecidesTheRest)
{
    CommandsWindow window;
    // Two share the smallest left edge: the first selected of them is the left end and stays.
    CFigure* first = window.Box({200, 200}, {10, 10});
    CFigure* second = window.Box({200, 300}, {10, 10});
    CFigure* far = window.Box({300, 200}, {10, 10});
    // The selection order, not the order of drawing, settles the tie at 200. The box selected
    // later becomes a middle figure and goes halfway between 200 and 300, to 250.
    window.Select({second, far, first});
    window.Run(kDistributeLeft);
    EXPECT_NEAR(ExtentOf(second).min.x, 200, 1e-9);
    EXPECT_NEAR(ExtentOf(far).min.x, 300, 1e-9);
    EXPECT_NEAR(ExtentOf(first).min.x, 250, 1e-9);

    // Middle keys 205, 205, 201 in selection order: the exchange sort puts the 201 first and
    // the two of 205 the other way round, where a stable sort would keep them.
    CommandsWindow other;
    CFigure* l = other.Box({200, 200}, {10, 10});
    CFigure* q = other.Box({205, 220}, {10, 10});
    CFigure* r = other.Box({205, 240}, {10, 10});
    CFigure* p = other.Box({201, 260}, {10, 10});
    CFigure* e = other.Box({240, 280}, {10, 10});
    // The ends are at 200 and 240, so the left edges come 10 apart. Sorting q, r, p exchanges q
    // with p, because 201 is below 205, which gives p, r, q; the two equal keys are not exchanged
    // again. They end at 210, 220 and 230.
    other.Select({l, q, r, p, e});
    other.Run(kDistributeLeft);
    EXPECT_NEAR(ExtentOf(p).min.x, 210, 1e-9);
    EXPECT_NEAR(ExtentOf(r).min.x, 220, 1e-9);
    EXPECT_NEAR(ExtentOf(q).min.x, 230, 1e-9);
}

TEST(DistributeCommands, AFigureThatMayNotMoveDoesNotBoundTheSpan)
{
    for (const bool routed : {false, true}) {
        SCOPED_TRACE(routed ? "routed connector" : "glued line");
        CommandsWindow window;
        // A connector between two unselected boxes far left of the three to spread.
        CFigure* c = window.Box({0, 400}, {10, 10});
        CFigure* d = window.Box({0, 600}, {10, 10});
        window.Select({c, d});
        window.Run(routed ? kSmartConnect : kDirectConnect);
        // The connector runs between boxes near x = 0, so it would be the leftmost figure if it
        // were counted.
        CFigure* connector = window.Order().back();
        CFigure* a = window.Box({200, 200}, {10, 10});
        CFigure* b = window.Box({210, 250}, {10, 10});
        CFigure* e = window.Box({300, 300}, {10, 10});
        window.Select({connector, a, b, e});
        const Extent connectorBefore = ExtentOf(connector);

        window.Run(kDistributeLeft);

        // With the connector as the left end, this box would be a middle figure and would be
        // moved. Since it stays, the span is 200 to 300 and the box between goes to 250.
        EXPECT_NEAR(ExtentOf(a).min.x, 200, 1e-9);
        EXPECT_NEAR(ExtentOf(b).min.x, 250, 1e-9);
        EXPECT_NEAR(ExtentOf(e).min.x, 300, 1e-9);
        EXPECT_NEAR(ExtentOf(connector).min.x, connectorBefore.min.x, 1e-9);
    }
}

TEST(DistributeCommands, AnUngluedLineIsSpreadLikeABox)
{
    CommandsWindow window;
    CFigure* a = window.Box({200, 200}, {10, 10});
    CFigure* line = AddAlignLine(window, {210, 300}, {220, 300});
    line->ResetHandleRecords();
    CFigure* e = window.Box({300, 200}, {10, 10});
    window.Select({a, line, e});
    ASSERT_TRUE(window.IsEnabled(kDistributeLeft));
    // Kept to show that the line is shifted as a whole: its begin goes from 210 to 250 and its end
    // has to follow by the same 40, not stay behind and shorten or stretch it.
    const double length = ExtentOf(line).max.x - ExtentOf(line).min.x;
    window.Run(kDistributeLeft);
    EXPECT_NEAR(ExtentOf(line).min.x, 250, 1e-9);
    EXPECT_NEAR(ExtentOf(line).max.x - ExtentOf(line).min.x, length, 1e-9);
}

} // namespace
