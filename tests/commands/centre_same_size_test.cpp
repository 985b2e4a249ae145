// Centre Page and the one-axis centring, and Make Same Width, Height and Size: where the figures
// go, what follows through its glue, the scroll, the records, and Undo and Redo.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace command_ids;

// Two ids stand for the width command, kSameWidth and kSameWidthButton. The size table further
// down runs both and expects the same result from either.
constexpr UINT kCentrePage = 32822;
constexpr UINT kCentreVertically = 33229;
constexpr UINT kCentreHorizontally = 33230;
constexpr UINT kSameWidth = 33002;
constexpr UINT kSameWidthButton = 32991;
constexpr UINT kSameHeight = 33000;
constexpr UINT kZoom200 = 32807;
constexpr UINT kSameSize = 33001;

/// The records of the step at the index in the order they were made, without the cleared
/// formulas.
std::vector<const CEditRecord*> RecordsOfStep(CommandsWindow& window, int index)
{
    // A null step counts as size 0, so an index without a step gives an empty list and not a
    // crash. The pointers still belong to the step; the tests read them before they run Undo or
    // another command.
    std::vector<const CEditRecord*> records;
    const CEditStep* step = window.History().GetStep(index);
    // The oldest record has the highest index, so the loop runs downwards. The decrement sits in
    // the condition: with three records i starts at 3 and the body sees 2, 1 and 0, and the
    // unsigned index never wraps inside the body.
    for (std::size_t i = step ? step->GetSize() : 0; i-- > 0;) {
        if (step->GetAt(i)->GetKind() != EditKind::CellEdit)
            records.push_back(step->GetAt(i));
    }
    return records;
}

// Reduces the records to their kinds, so that one comparison checks their number and their order
// together.
std::vector<int> KindsOf(const std::vector<const CEditRecord*>& records)
{
    std::vector<int> kinds;
    for (const CEditRecord* record : records)
        kinds.push_back(record->GetKind());
    return kinds;
}

// Takes the middle of the bounds, which does not depend on where the local pin lies. A box at
// (300, 250) of 40 by 40 gives (320, 270).
CDPoint BoundsCentreOf(CFigure* figure)
{
    const CDPoint min = figure->GetBoundsMin();
    const CDPoint max = figure->GetBoundsMax();
    return CDPoint((min.x + max.x) / 2, (min.y + max.y) / 2);
}

// Reads the Width and Height cells and not the bounds, because the size commands are checked by
// what they leave in those cells.
CDPoint SizeOf(CFigure* figure)
{
    return CDPoint(figure->Width.GetValue(), figure->Height.GetValue());
}

// The pin is the point held by the origin cells. A resize can move the bounds while this point
// stays, which is what the size tests compare.
CDPoint PinOf(CFigure* figure)
{
    return CDPoint(figure->OriginX.GetValue(), figure->OriginY.GetValue());
}

// Allows an absolute difference of 1e-9 on each axis. The label matters because a failure is
// reported at the lines in this helper and not at the caller's.
void ExpectNearPoint(CDPoint actual, CDPoint expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

/// A 1-D line between two page points, unglued.
CFigure* AddSizeLine(CommandsWindow& window, CDPoint begin, CDPoint end)
{
    auto line = std::make_unique<CGeometryFigure>(&window.Root(), begin, end);
    // The raw pointer is taken before the unique_ptr is moved into the root. It stays usable
    // afterwards because the root then owns the figure.
    CFigure* added = line.get();
    window.Root().AddChild(std::move(line));
    added->SetContext(&window.Context());
    added->SetTrackMode(-1);
    // Its length, local pin and text follow its ends and height as they do after a drag.
    window.Context().BeginChange();
    // The constructor has already put the values into the cells; here they are only announced. The
    // figure hears of each cell first and the context second, all inside one BeginChange and
    // EndChange pair.
    for (CCell* cell : {static_cast<CCell*>(&added->BeginX()),
                        static_cast<CCell*>(&added->BeginY()), static_cast<CCell*>(&added->EndX()),
                        static_cast<CCell*>(&added->EndY()), static_cast<CCell*>(&added->Height)}) {
        added->OnCellChanged(cell);
        window.Context().CellChanged(cell, added);
    }
    window.Context().EndChange();
    // Bounds and handle records are brought up to date after EndChange, when the announced changes
    // have been worked through, so that the commands under test start from the line's present
    // place.
    added->UpdateBounds();
    added->ResetHandleRecords();
    return added;
}

// ---- Centring

TEST(CentreCommands, OneAxisMovesTheBlockOntoThePagesCentreLine)
{
    // Every id gets a window of its own, so neither moved figures nor history steps carry over
    // from one axis to the other.
    for (const UINT id : {kCentreHorizontally, kCentreVertically}) {
        SCOPED_TRACE(id);
        const bool alongX = id == kCentreHorizontally;
        CommandsWindow window;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 250}, {40, 40});
        window.Select({a, b});
        ASSERT_TRUE(window.IsEnabled(id));
        const CDPoint page = window.Context().GetPageCenter();
        const CDPoint aBefore = BoundsCentreOf(a);
        const CDPoint bBefore = BoundsCentreOf(b);
        // The block's centre is the mean of the figures' centres, not the middle of their joint
        // bounds. Along x the first box runs from 100 to 200 with centre 150 and the second from
        // 300 to 340 with centre 320, so the mean is 235, while the joint bounds have their middle
        // at 220.
        const CDPoint blockBefore((aBefore.x + bBefore.x) / 2, (aBefore.y + bBefore.y) / 2);
        const auto before = window.Model();

        window.Run(id);

        // Both move by one vector that brings the block's centre onto the line.
        const CDPoint by(BoundsCentreOf(a).x - aBefore.x, BoundsCentreOf(a).y - aBefore.y);
        ExpectNearPoint(BoundsCentreOf(b), {bBefore.x + by.x, bBefore.y + by.y}, "second");
        if (alongX) {
            EXPECT_NEAR(blockBefore.x + by.x, page.x, 1e-9);
            // The comparison is exact on purpose: the axis that is not centred must not shift even
            // by a rounding error.
            EXPECT_EQ(by.y, 0.0);
        } else {
            EXPECT_NEAR(blockBefore.y + by.y, page.y, 1e-9);
            EXPECT_EQ(by.x, 0.0);
        }
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(CentreCommands, AConnectorGluedToTwoSelectedRectanglesFollowsThemOnly)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({400, 300});
    window.Select({a, b});
    window.Run(kDirectConnect);
    CFigure* line = window.Order().back();
    ASSERT_EQ(line->GetBeginConnect(), a);
    ASSERT_EQ(line->GetEndConnect(), b);
    // The line is selected between the two rectangles. It must still be left out of the move and
    // reach its new place through its glue; if it were moved as well, it could end up shifted
    // twice.
    window.Select({a, line, b});
    const CDPoint aBefore = BoundsCentreOf(a);
    const CDPoint lineBefore = BoundsCentreOf(line);
    const auto before = window.Model();

    window.Run(kCentrePage);

    const CDPoint page = window.Context().GetPageCenter();
    const CDPoint by(BoundsCentreOf(a).x - aBefore.x, BoundsCentreOf(a).y - aBefore.y);
    // Makes sure there was a real move. With a vector near zero the following comparison of the
    // line's place would hold even if the line had not followed.
    EXPECT_GT(std::fabs(by.x) + std::fabs(by.y), 100.0);
    ExpectNearPoint(BoundsCentreOf(line), {lineBefore.x + by.x, lineBefore.y + by.y}, "line");
    EXPECT_EQ(line->GetBeginConnect(), a);
    EXPECT_EQ(line->GetEndConnect(), b);
    // One move record for each rectangle, none for the line; both share one list.
    const auto records = RecordsOfStep(window, window.History().GetStepCount() - 1);
    ASSERT_EQ(KindsOf(records), (std::vector<int>{EditKind::MoveObject, EditKind::MoveObject}));
    const auto* first = records[0]->GetPayloadAs<PointListPayload>();
    const auto* second = records[1]->GetPayloadAs<PointListPayload>();
    ASSERT_TRUE(first && second);
    // The null check comes first, because two records without a shared list would also compare
    // equal in the next line.
    EXPECT_NE(first->shared, nullptr);
    EXPECT_EQ(first->shared, second->shared);
    EXPECT_EQ(first->GetFigures(), (std::vector<CFigure*>{a, b}));
    // The record holds the way back and not the way taken. If the rectangles moved by (30, -20),
    // the stored point is (-30, 20).
    ExpectNearPoint(first->point, {-by.x, -by.y}, "the move back");
    // The view shows the page centre.
    const POINT shown = window.Context().DocToDevicePoint(page);
    // The page centre was converted after the command, so the device point already reflects the
    // new scroll position and can be compared with the client area directly.
    RECT client{};
    window.view.GetClientRect(&client);
    EXPECT_TRUE(shown.x >= 0 && shown.x <= client.right && shown.y >= 0 && shown.y <= client.bottom)
        << shown.x << ", " << shown.y;
    window.ExpectUndoRedo(before, window.Model());
}

TEST(CentreCommands, ScrollsAlongTheCentringAxisOnlyAndOnlyWhenThePageCentreIsHidden)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    window.Run(kZoom200);
    // Scrolls fully to the left and passes the present vertical position back in, so that only the
    // horizontal start is changed.
    window.view.ScrollToPosition(0, window.view.GetScrollPosition(SB_VERT), TRUE);
    const CDPoint page = window.Context().GetPageCenter();
    RECT client{};
    window.view.GetClientRect(&client);
    // A precondition of the test: if the page centre were visible already, the command would have
    // no reason to scroll and the checks below would show nothing.
    ASSERT_GT(window.Context().DocToDevicePoint(page).x, client.right);
    const int down = window.view.GetScrollPosition(SB_VERT);

    // The page centre lies right of the window: a horizontal scroll brings it to the middle.
    window.Run(kCentreHorizontally);
    const POINT shown = window.Context().DocToDevicePoint(page);
    EXPECT_GT(window.view.GetScrollPosition(SB_HORZ), 0);
    // Two pixels of play allow for the rounding of scroll positions and device points to whole
    // numbers.
    EXPECT_NEAR(shown.x, client.right / 2, 2);
    EXPECT_EQ(window.view.GetScrollPosition(SB_VERT), down);

    // Inside the window now: no further scroll.
    const int across = window.view.GetScrollPosition(SB_HORZ);
    window.Select({a});
    window.Run(kCentreHorizontally);
    EXPECT_EQ(window.view.GetScrollPosition(SB_HORZ), across);
    EXPECT_EQ(window.view.GetScrollPosition(SB_VERT), down);
}

TEST(CentreCommands, GuidesAloneOrFiguresOnLockedLayersMakeNoStep)
{
    CommandsWindow window;
    CFigure* guide = window.Guide(400);
    window.Select({guide});
    // Cleared after the guide is in place, so that a flag found set later can only come from the
    // commands.
    window.document.SetModifiedFlag(FALSE);
    for (const UINT id : {kCentrePage, kCentreHorizontally, kCentreVertically}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(window.IsEnabled(id));
        window.Run(id);
        EXPECT_EQ(window.History().GetStepCount(), 0);
        EXPECT_FALSE(window.document.IsModified());
    }
    // A rectangle whose layer is locked once it is selected.
    CFigure* box = window.Box({100, 100});
    box->SetLayer(3);
    window.Select({box, guide});
    // The lock is set after the selection, so the commands meet a selected figure that may not be
    // moved. With a guide as the only other figure nothing is left to centre. The step count of 0
    // also shows that placing and selecting figures in these tests makes no step.
    window.document.GetDrawing().GetLayer(3).bLock = 1;
    const CDPoint pin = PinOf(box);
    for (const UINT id : {kCentrePage, kCentreHorizontally, kCentreVertically}) {
        SCOPED_TRACE(id);
        window.Run(id);
        EXPECT_EQ(window.History().GetStepCount(), 0);
        ExpectNearPoint(PinOf(box), pin, "locked");
    }
    window.Select({});
    for (const UINT id : {kCentrePage, kCentreHorizontally, kCentreVertically})
        EXPECT_FALSE(window.IsEnabled(id)) << id;
}

// ---- Make Same Width, Height and Size

TEST(MakeSameCommands, TheFirstFigureGivesItsSizeAndEveryPinStays)
{
    // The first box is 2 by 1, the others 4 by 3 and 6 by 5. Same width takes over the 2 and
    // leaves the heights 3 and 5; same height takes over the 1 and leaves the widths 4 and 6; same
    // size takes over both.
    const struct {
        UINT id;
        CDPoint second;
        CDPoint third;
    } cases[] = {
        {kSameWidth, {2, 3}, {2, 5}},
        {kSameWidthButton, {2, 3}, {2, 5}},
        {kSameHeight, {4, 1}, {6, 1}},
        {kSameSize, {2, 1}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CommandsWindow window;
        CFigure* a = window.Box({100, 100}, {2, 1});
        CFigure* b = window.Box({200, 100}, {4, 3});
        CFigure* d = window.Box({300, 100}, {6, 5});
        window.Select({a, b, d});
        ASSERT_TRUE(window.IsEnabled(c.id));
        const CDPoint pins[] = {PinOf(a), PinOf(b), PinOf(d)};
        const auto before = window.Model();

        window.Run(c.id);

        ExpectNearPoint(SizeOf(a), {2, 1}, "first");
        ExpectNearPoint(SizeOf(b), c.second, "second");
        ExpectNearPoint(SizeOf(d), c.third, "third");
        ExpectNearPoint(PinOf(a), pins[0], "first pin");
        ExpectNearPoint(PinOf(b), pins[1], "second pin");
        ExpectNearPoint(PinOf(d), pins[2], "third pin");
        // Step 0 is the command's own step, since the setup makes none. The two RestoreBox records
        // stand for the two resized boxes; the reference figure gets none. MarkUnchanged closes
        // the step.
        EXPECT_EQ(KindsOf(RecordsOfStep(window, 0)),
                  (std::vector<int>{EditKind::RestoreBox, EditKind::RestoreBox,
                                    EditKind::MarkUnchanged}));
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(MakeSameCommands, ALocalPinByFormulaKeepsTheCentreAndOneAtTheCornerKeepsTheCorner)
{
    for (const bool corner : {false, true}) {
        SCOPED_TRACE(corner ? "pin at the corner" : "pin at half the size");
        CommandsWindow window;
        CFigure* a = window.Box({100, 100}, {20, 10});
        CFigure* b = window.Box({300, 100}, {60, 40});
        if (corner) {
            window.Context().BeginChange();
            for (CDoubleCell* cell : {&b->LocPinX, &b->LocPinY}) {
                // The formula is removed before the value is set. The zero then stands as a plain
                // number and no longer follows the size, so the pin stays at the corner when the
                // box is resized.
                b->ClearCellFormula(cell, FALSE);
                cell->SetDouble(0.0);
                b->OnCellChanged(cell);
                window.Context().CellChanged(cell, b);
            }
            window.Context().EndChange();
            b->ResetHandleRecords();
        }
        CDPoint min;
        CDPoint max;
        b->GetHandleExtent(min, max);
        const CDPoint centre((min.x + max.x) / 2, (min.y + max.y) / 2);
        // The point that stays is where the local pin lies. With the pin at half the size, a box
        // from (300, 100) of 60 by 40 has its centre at (330, 120); at 20 by 10 it must span 320
        // to 340 and 115 to 125. With the pin at the corner it must shrink towards that corner.
        const CDPoint kept = corner ? min : centre;
        if (corner)
            ExpectNearPoint(min, PinOf(b), "the corner is the pin");
        window.Select({a, b});

        window.Run(kSameSize);

        ExpectNearPoint(SizeOf(b), {20, 10}, "size");
        b->GetHandleExtent(min, max);
        const CDPoint now = corner ? min : CDPoint((min.x + max.x) / 2, (min.y + max.y) / 2);
        ExpectNearPoint(now, kept, "the point that stays");
    }
}

TEST(MakeSameCommands, ALineIsResizedSymmetricallyAlongItsOwnDirection)
{
    // Each line is 10 long and is to become 4 long. From 100 to 110 the middle is 105, and half
    // the new length on either side gives 103 and 107. The reversed line keeps its direction, so
    // its begin lands on 107.
    const struct {
        const char* name;
        CDPoint begin;
        CDPoint end;
        CDPoint newBegin;
        CDPoint newEnd;
    } cases[] = {
        {"horizontal", {100, 200}, {110, 200}, {103, 200}, {107, 200}},
        {"vertical", {100, 200}, {100, 210}, {100, 203}, {100, 207}},
        {"reversed", {110, 200}, {100, 200}, {107, 200}, {103, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CFigure* reference = window.Box({300, 300}, {4, 2});
        CFigure* line = AddSizeLine(window, c.begin, c.end);
        // For a line the width is its length along its own direction, so the vertical line must
        // read 10 here as well.
        ASSERT_NEAR(line->Width.GetValue(), 10, 1e-9);
        window.Select({reference, line});
        const auto before = window.Model();

        window.Run(kSameWidth);

        ExpectNearPoint({line->BeginX().GetValue(), line->BeginY().GetValue()}, c.newBegin,
                        "begin");
        ExpectNearPoint({line->EndX().GetValue(), line->EndY().GetValue()}, c.newEnd, "end");
        EXPECT_NEAR(line->Width.GetValue(), 4, 1e-9);
        // The line is recorded by its box and by one record for each end, because the box alone
        // does not tell where the two ends were.
        EXPECT_EQ(KindsOf(RecordsOfStep(window, 0)),
                  (std::vector<int>{EditKind::RestoreBox, EditKind::SetEndpoint,
                                    EditKind::SetEndpoint, EditKind::MarkUnchanged}));
        window.ExpectUndoRedo(before, window.Model());
    }
    // Make Same Size gives a line the reference's height too, and undo takes it back.
    CommandsWindow window;
    CFigure* reference = window.Box({300, 300}, {4, 2});
    CFigure* line = AddSizeLine(window, {100, 200}, {110, 200});
    const double height = line->Height.GetValue();
    // The height must differ from the reference's at the start, or the check for 2.0 after the
    // command would prove nothing.
    ASSERT_NE(height, 2.0);
    window.Select({reference, line});
    const auto before = window.Model();
    window.Run(kSameSize);
    EXPECT_EQ(line->Height.GetValue(), 2.0);
    EXPECT_NEAR(line->Width.GetValue(), 4, 1e-9);
    window.ExpectUndoRedo(before, window.Model());
    // ExpectUndoRedo leaves the document in the undone state, so the old height must be back here.
    EXPECT_EQ(line->Height.GetValue(), height);
}

TEST(MakeSameCommands, GluedLinesGiveButDoNotTakeGuidesArePassedOverSameSizesStillRecord)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100}, {20, 10});
    CFigure* b = window.Box({300, 100}, {40, 30});
    CFigure* d = window.Box({500, 100}, {60, 50});
    window.Select({a, d});
    window.Run(kDirectConnect);
    CFigure* line = window.Order().back();
    ASSERT_NE(line->GetBeginConnect(), nullptr);
    CFigure* guide = window.Guide(700);

    // A glued line first gives its length as the width; it is left as it is.
    const double length = line->Width.GetValue();
    window.Select({line, b, d});
    ASSERT_TRUE(window.IsEnabled(kSameWidth));
    window.Run(kSameWidth);
    EXPECT_NEAR(b->Width.GetValue(), length, 1e-9);
    EXPECT_NEAR(d->Width.GetValue(), length, 1e-9);
    // Takes the widths back, so that the next part starts with b and d at their own sizes again.
    window.Run(kUndo);

    // A glued line later is not changed; a guide first is not the reference.
    const CDPoint lineBegin(line->BeginX().GetValue(), line->BeginY().GetValue());
    // The guide is passed over as the reference, so b comes first and gives its height of 30 to d,
    // which had 50. The glued line in between is skipped without a record, which leaves one
    // RestoreBox for d.
    window.Select({guide, b, line, d});
    window.Run(kSameHeight);
    EXPECT_NEAR(d->Height.GetValue(), 30, 1e-9);
    ExpectNearPoint({line->BeginX().GetValue(), line->BeginY().GetValue()}, lineBegin, "line");
    EXPECT_EQ(KindsOf(RecordsOfStep(window, window.History().GetStepCount() - 1)),
              (std::vector<int>{EditKind::RestoreBox, EditKind::MarkUnchanged}));

    // Of the size already: the records are made all the same.
    CommandsWindow same;
    CFigure* first = same.Box({100, 100}, {20, 10});
    CFigure* second = same.Box({300, 100}, {20, 10});
    same.Select({first, second});
    same.document.SetModifiedFlag(FALSE);
    same.Run(kSameSize);
    EXPECT_EQ(KindsOf(RecordsOfStep(same, 0)),
              (std::vector<int>{EditKind::RestoreBox, EditKind::MarkUnchanged}));
    EXPECT_TRUE(same.document.IsModified());
}

TEST(MakeSameCommands, AFigureOfNoWidthKeepsItsLocalPinAlongThatAxis)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100}, {20, 10});
    CFigure* b = window.Box({300, 100}, {40, 30});
    window.Context().BeginChange();
    b->ClearCellFormula(&b->Width, FALSE);
    b->Width.SetDouble(0.0);
    b->OnCellChanged(&b->Width);
    window.Context().CellChanged(&b->Width, b);
    window.Context().EndChange();
    ASSERT_EQ(b->Width.GetValue(), 0.0);
    // Read before the command, because the last check compares the new local pin with the old one.
    const double pinY = b->GetNegLocPin().y;
    window.Select({a, b});

    window.Run(kSameSize);

    EXPECT_NEAR(b->Width.GetValue(), 20, 1e-9);
    EXPECT_NEAR(b->Height.GetValue(), 10, 1e-9);
    // A pin scaled by new width over old would need 20 / 0 here. These checks make sure that no
    // infinity or NaN gets into the local pin or the origin.
    EXPECT_TRUE(std::isfinite(b->GetNegLocPin().x));
    EXPECT_TRUE(std::isfinite(b->LocPinX.GetValue()));
    EXPECT_TRUE(std::isfinite(b->OriginX.GetValue()));
    // The height had a usable old value, so this axis is scaled as usual: from 30 to 10 is a
    // third, and the local pin shrinks by the same factor.
    EXPECT_NEAR(b->GetNegLocPin().y, pinY / 3, 1e-9);
}

} // namespace
