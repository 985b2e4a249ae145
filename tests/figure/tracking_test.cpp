/*
 * Runs drags on figures without a view and checks the placement, glue and undo steps they leave,
 * along with the permissions, snapping and control points that go with dragging. A drag sets a
 * mode and perhaps a handle, calls BeginTracking, feeds points to ApplyTracking and finishes with
 * EndTracking, which writes the tracked result into the figure's cells. Drag wraps this sequence
 * in the inverting feedback drawing, so a surface that is white again proves that each drawing was
 * erased. NestedBox supplies boxes inside turned and flipped groups, and expected values are given
 * in the box frame where possible, so that one table serves each nesting.
 */
#include "document/edit_record.h"
#include "document/flat_file_fixtures.h"
#include "figure/figure.h"
#include "figure_fixtures.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const FigureTransform kIdentity;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Tells Drag to leave the active handle alone. It differs from -1, the value that Drag itself sets
// to clear the handle.
constexpr int kNoHandle = -100;

// Turned about its centre: the pin (200, 150) is half of 400 x 300.
const Placement kTurnedOuter{.width = 400,
                             .height = 300,
                             .originX = 300,
                             .originY = 250,
                             .angleDegrees = 30,
                             .pinX = 200,
                             .pinY = 150};
// The pin lies near one side, so a mirror taken about the middle instead of the pin would move the
// contents visibly.
const Placement kFlippedInner{.width = 200,
                              .height = 100,
                              .originX = 120,
                              .originY = 80,
                              .angleDegrees = -50,
                              .flipX = true,
                              .pinX = 10};
const Placement kTurnedFlippedBox{.width = 100,
                                  .height = 50,
                                  .originX = 90,
                                  .originY = 60,
                                  .angleDegrees = 15,
                                  .flipY = true,
                                  .pinX = 50,
                                  .pinY = 25};

/// A box whose connection point 0 answers a hit anywhere inside the box.
class CConnectableBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    int HitConnectionPoint(CDPoint pagePoint) override
    {
        // Testing in the box's own frame makes the hit work in turned and flipped groups as well.
        // The edges count as inside.
        const CDPoint local = PageToLocal(pagePoint);
        const bool inside = local.x >= 0 && local.y >= 0 && local.x <= Width.GetValue() &&
                            local.y <= Height.GetValue();
        // Index 0 is returned only when a connection point exists, so the caller can use it to
        // look up the row; -1 means no hit.
        return inside && !GetConnectionPoints().empty() ? 0 : -1;
    }
};

struct CaseNesting {
    const char* what;
    Placement outer;
    Placement inner;
    Placement box;
};

/// A box that shows its tracked state.
class CTrackedBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    // Gives (0, 0) as long as no tracked box has been made, and asking for it does not make one. A
    // test can therefore read the size without disturbing what it checks.
    CDPoint GetTrackSize() const { return TrackState().size; }
    bool HasTrackBox() const { return m_Track.IsMade(); }
    // Forces the tracked box into being ahead of a drag, for comparison with a box that gets it
    // during the drag.
    void MakeTrackBox() { Track(); }
    using CFigure::SetHandleInUse;
};

class TrackingTest : public FigureTreeTest {
protected:
    TrackingTest() { m_Context.SetDC(&m_Surface.GetDC()); }
    // The surface is a member of this class and is destroyed before the base part that holds the
    // context. Taking the DC out here keeps the context from holding a pointer to a destroyed one.
    ~TrackingTest() override { m_Context.SetDC(nullptr); }

    CTrackedBox& AddTrackedBox(CGroupFigure& parent)
    {
        auto box = std::make_unique<CTrackedBox>(&parent, CDPoint());
        // The reference is taken before the pointer is moved into the parent. Ownership changes,
        // but the box stays at its address.
        CTrackedBox& added = *box;
        parent.AddChild(std::move(box));
        return added;
    }

    // A box two groups deep, with its pin the scaled centre of the box.
    CTrackedBox& NestedBox(const Placement& outer, const Placement& inner, const Placement& box)
    {
        CGroupFigure& outerGroup = AddGroup(Root());
        CGroupFigure& innerGroup = AddGroup(outerGroup);
        CTrackedBox& figure = AddTrackedBox(innerGroup);
        Place(outerGroup, outer);
        Place(innerGroup, inner);
        Place(figure, box);
        // Place has set the pin as a plain number; here it becomes a share of the size, 50/100 =
        // 0.5 for the usual box, so that it moves along when the box is resized. The width and
        // height of the box must not be zero.
        figure.LocPinX.MakeScaled(&figure.Width, box.pinX / box.width);
        figure.LocPinY.MakeScaled(&figure.Height, box.pinY / box.height);
        // The placements are complete only now, so this is the point to hand them down. Settle
        // follows because the bounds it updates depend on the page transform.
        Root().SetParentTransform(kIdentity);
        Settle(figure);
        return figure;
    }

    static void Settle(CFigure& figure)
    {
        // With old flags cleared, the flags found after a drag are those the drag has set.
        figure.ClearStateFlags(0xFFFFFFFF); // as the batch that made the figure leaves it
        figure.SetTrackMode(-1);
        figure.ResetHandleRecords();
        figure.UpdateBounds();
    }

    // One drag as the view runs it, the feedback drawn in an inverting mix mode: drawn after
    // the start, erased and drawn again around every move, erased before the end.
    BOOL Drag(CFigure& figure, int mode, int handle, const std::vector<CDPoint>& points,
              BOOL alternate, CFigureList* list = nullptr)
    {
        // In R2_NOT mode a line drawn twice in the same place restores the pixels. The sequence
        // below relies on that: each drawing must be repeated with unchanged tracking state before
        // anything moves.
        const int previousRop = m_Surface.GetDC().SetROP2(R2_NOT);
        // Changes made up to the matching EndChange are handled as one batch. Flags read after
        // Drag returns may therefore have been dealt with already.
        m_Context.BeginChange();
        figure.Invalidate();
        // The mode selects the kind of drag; in these tests 6 sizes, 3 moves, 0 turns, 14 drags
        // one end of a line and 9 draws a line. Mode and handle have to be set before
        // BeginTracking, which starts the drag they describe.
        figure.SetTrackMode(mode);
        if (handle != kNoHandle)
            figure.SetActiveHandle(handle);
        figure.BeginTracking(list);
        figure.DrawTracking(nullptr);
        // The order inside the loop matters: erase with the old state, change the state, draw with
        // the new one. Applying the point first would make the erasing stroke miss the old outline
        // and leave both on the surface.
        for (const CDPoint point : points) {
            figure.DrawTracking(nullptr);
            figure.ApplyTracking(point, alternate);
            figure.DrawTracking(nullptr);
            // Stays true once a drag has drawn something. Without it a test could find a white
            // surface simply because nothing was ever drawn.
            m_FeedbackShown = m_FeedbackShown || !m_Surface.IsFilledWith(kWhite);
        }
        // Erases the last feedback while the tracking state is still the one it was drawn with;
        // EndTracking ends that state.
        figure.DrawTracking(nullptr);
        const BOOL valid = figure.EndTracking(0);
        figure.SetActiveHandle(-1);
        // Puts the figure back to having no drag under way, whatever EndTracking left, so that the
        // same box can be dragged again.
        figure.SetTrackMode(-1);
        figure.ClearStateFlags(ChangeBit::GuideGlue);
        m_Context.EndChange();
        m_Surface.GetDC().SetROP2(previousRop);
        return valid;
    }

    static std::array<CDPoint, 4> Corners(CFigure& figure)
    {
        // The corners come in a fixed order round the box, starting at its origin, so arrays taken
        // before and after a change can be compared index by index, through turns and flips too.
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        return {figure.LocalToPage({0, 0}), figure.LocalToPage({w, 0}), figure.LocalToPage({w, h}),
                figure.LocalToPage({0, h})};
    }

    CTestSurface m_Surface{400, 300, kWhite};
    bool m_FeedbackShown = false;
};

// ---- Resizing by the sizing handles

struct ResizeCase {
    const char* what;
    // Handles run round the box: 0 at the origin corner, 1 on the side x = 0, 2 at (0, height), 3
    // on the side y = height, 4 at the far corner, 5 on the side x = width, 6 at (width, 0) and 7
    // on the side y = 0.
    int handle;
    CDPoint pointer; // in the box frame of a 100 x 50 box
    // Stands for the shift key, and works in opposite ways: a corner drag keeps the ratio without
    // it and is free with it, while a side drag changes one dimension without it and scales the
    // other along with it.
    BOOL alternate;
    DWORD locks;
    CDPoint size;  // expected
    CDPoint shift; // expected displacement of the box origin, in the box frame
};

TEST_F(TrackingTest, SizingHandlesFollowTheResizeTableInTurnedAndFlippedGroups)
{
    // The smallest size a drag leaves is one drawing scale unit. A corner pulled past the opposite
    // one stops there, and at a kept ratio of 2 to 1 the shorter side gets m and the longer 2m.
    const double m = m_Context.GetDrawingScale();
    // Where the ratio is kept at a corner, the larger factor wins: pulling corner 4 to (300, 60)
    // gives factors 3 and 1.2, so the height becomes 50 * 3 = 150. Corner 2 at (30, 80) leaves 70
    // x 80, the factor 80/50 = 1.6 wins, the width becomes 160 and the origin moves to 100 - 160 =
    // -60. Side 5 with shift doubles the height about the middle, hence the shift of -25.
    const ResizeCase cases[] = {
        {"corner 4 keeps the ratio", 4, {300, 60}, FALSE, 0, {300, 150}, {0, 0}},
        {"corner 4 with shift", 4, {300, 60}, TRUE, 0, {300, 60}, {0, 0}},
        {"corner 4, aspect locked", 4, {300, 60}, TRUE, LockFlag::Aspect, {300, 150}, {0, 0}},
        {"side 5", 5, {200, 10}, FALSE, 0, {200, 50}, {0, 0}},
        {"side 5 with shift", 5, {200, 10}, TRUE, 0, {200, 100}, {0, -25}},
        {"side 5, height locked", 5, {200, 10}, TRUE, LockFlag::Height, {200, 50}, {0, 0}},
        {"corner 0 past the opposite", 0, {120, 70}, FALSE, 0, {2 * m, m}, {100 - 2 * m, 50 - m}},
        {"corner 0 past, with shift", 0, {120, 70}, TRUE, 0, {m, m}, {100 - m, 50 - m}},
        {"side 1", 1, {-20, 3}, FALSE, 0, {120, 50}, {-20, 0}},
        {"side 1 with shift", 1, {-20, 3}, TRUE, 0, {120, 60}, {-20, -5}},
        {"corner 2", 2, {30, 80}, FALSE, 0, {160, 80}, {-60, 0}},
        {"corner 2 with shift", 2, {30, 80}, TRUE, 0, {70, 80}, {30, 0}},
        {"side 3", 3, {7, 75}, FALSE, 0, {100, 75}, {0, 0}},
        {"side 3 with shift", 3, {7, 75}, TRUE, 0, {150, 75}, {-25, 0}},
        {"corner 6", 6, {150, 10}, FALSE, 0, {150, 75}, {0, -25}},
        {"corner 6 with shift", 6, {150, 10}, TRUE, 0, {150, 40}, {0, 10}},
        {"side 7", 7, {7, -25}, FALSE, 0, {100, 75}, {0, -25}},
        {"side 7 with shift", 7, {7, -25}, TRUE, 0, {150, 75}, {-25, -25}},
        {"aspect and width locked",
         4,
         {300, 60},
         FALSE,
         LockFlag::Aspect | LockFlag::Width,
         {100, 50},
         {0, 0}},
    };
    struct Nesting {
        const char* what;
        Placement outer;
        Placement inner;
        Placement box;
    };
    // The same table has to hold in both nestings, because its numbers are in the box frame. The
    // plain one makes a failure easy to read; the other brings in the turns and flips at each
    // level.
    const Nesting nestings[] = {
        {"plain", {}, {}, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25}},
        {"turned and flipped", kTurnedOuter, kFlippedInner, kTurnedFlippedBox},
    };
    for (const Nesting& nesting : nestings) {
        for (const ResizeCase& c : cases) {
            SCOPED_TRACE(std::string(nesting.what) + ": " + c.what);
            CTrackedBox& box = NestedBox(nesting.outer, nesting.inner, nesting.box);
            box.SetLockFlags(c.locks);
            // These page points are worked out before the drag, since afterwards the same local
            // coordinates would refer to the resized box.
            const CDPoint pointer = box.LocalToPage(c.pointer);
            // A stop on the way, at (175, 42) for a pointer of (300, 60). The end result must
            // depend on the last point alone, not on the steps in between.
            const CDPoint halfway = box.LocalToPage({c.pointer.x / 2 + 25, c.pointer.y / 2 + 12});
            const CDPoint newOrigin = box.LocalToPage(c.shift);
            const CDPoint newFar = box.LocalToPage(c.shift + c.size);
            const CDPoint newCentre =
                box.LocalToPage(c.shift + CDPoint(c.size.x / 2, c.size.y / 2));

            EXPECT_TRUE(Drag(box, 6, c.handle, {halfway, pointer}, c.alternate));
            EXPECT_NEAR(box.Width.GetValue(), c.size.x, 1e-9);
            EXPECT_NEAR(box.Height.GetValue(), c.size.y, 1e-9);
            // The origin and the far corner together pin down position, turn and flip. Matching
            // sizes would not notice a box that grew on the wrong side.
            ExpectNear(box.LocalToPage({0, 0}), newOrigin, 1e-9);
            ExpectNear(box.LocalToPage({box.Width.GetValue(), box.Height.GetValue()}), newFar,
                       1e-9);
            // The scaled pin stays at the centre, and OriginX and OriginY follow it.
            ExpectNear(
                box.GetParent()->LocalToPage({box.OriginX.GetValue(), box.OriginY.GetValue()}),
                newCentre, 1e-9);
            // Takes away the outer group with everything in it, so the next round starts from an
            // empty root and its group is child 0 again.
            Root().TakeChild(0).reset();
        }
    }
    EXPECT_TRUE(m_FeedbackShown);
    // Checked once after the whole run: a single stroke left behind by one of the drags would
    // still be there.
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite)) << m_Surface.Picture(kWhite);
}

TEST_F(TrackingTest, ResizeStartsFromOneDrawingUnitWhenASideIsZero)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.width = 0, .height = 40, .originX = 100, .originY = 100});
    Settle(box);
    box.SetTrackMode(6);
    box.SetActiveHandle(4);
    box.BeginTracking(nullptr);
    // Scaling works with factors of the starting size, and a side of zero has none. The tracked
    // size therefore starts from one unit of the drawing scale, while the side of 40 is taken as
    // it is.
    EXPECT_EQ(box.GetTrackSize(), CDPoint(m_Context.GetDrawingScale(), 40));
    box.EndTracking(0);
}

TEST_F(TrackingTest, ResizeLeavesAPinWithoutScaledCellsToTheChangeProcessing)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    Settle(box);
    box.ClearStateFlags(0xFFFFFFFF);
    // Keeps the batch open while the flags are read. After EndChange the pending pin work could
    // already be done and its flag gone.
    m_Context.BeginChange();
    box.SetTrackMode(6);
    box.SetActiveHandle(4);
    box.BeginTracking(nullptr);
    // Pulls the far corner from (100, 50) to (200, 100). The pin is a plain number here, so the
    // drag cannot tell where it belongs in the larger box and leaves that as a flag.
    box.ApplyTracking(box.LocalToPage({200, 100}), FALSE);
    box.EndTracking(0);
    EXPECT_TRUE(box.GetChangeFlags() & ChangeBit::PlacePin);
    EXPECT_TRUE(box.GetChangeFlags() & ChangeBit::SizeOnParent);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 0); // the box origin, for the moment
    m_Context.EndChange();

    // Guarded position formulas keep the position; the pin is settled later.
    CTrackedBox& held = AddTrackedBox(Root());
    Place(held, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    held.LocPinX.MakeScaled(&held.Width, 0.5);
    held.LocPinY.MakeScaled(&held.Height, 0.5);
    // Guarded cells must not be overwritten by a drag. The size can still change, but the new pin
    // position cannot be stored in the origin cells, so PlacePin is flagged although the pin
    // itself is scaled.
    for (CDoubleCell* cell : {&held.OriginX, &held.OriginY}) {
        cell->SetFormula("=50");
        cell->SetGuarded(TRUE);
    }
    Settle(held);
    held.ClearStateFlags(0xFFFFFFFF);
    held.SetTrackMode(6);
    held.SetActiveHandle(4);
    held.BeginTracking(nullptr);
    held.ApplyTracking(held.LocalToPage({200, 100}), FALSE);
    held.EndTracking(0);
    EXPECT_DOUBLE_EQ(held.Width.GetValue(), 200);
    EXPECT_DOUBLE_EQ(held.OriginX.GetValue(), 50);
    EXPECT_EQ(held.OriginX.GetFormula(), "=50");
    EXPECT_TRUE(held.GetChangeFlags() & ChangeBit::PlacePin);
}

TEST_F(TrackingTest, ThicknessOfAOneDimensionalFigureGrowsAboutItsPinLine)
{
    CTrackedBox& line = AddTrackedBox(Root());
    Place(line,
          {.width = 200, .height = 20, .originX = 300, .originY = 100, .pinX = 100, .pinY = 10});
    line.Set2DFlag(FALSE);
    Settle(line);
    // Height of the pin line on the page before the drag; the line must still be there when the
    // thickness has changed.
    const CDPoint pinLine = line.LocalToPage({0, 10});
    line.SetTrackMode(6);
    line.SetActiveHandle(3);
    line.BeginTracking(nullptr);
    // The pointer is 20 away from the pin line at y = 10. The figure grows equally to both sides
    // of it, so the thickness is 2 * 20 = 40.
    line.ApplyTracking(line.LocalToPage({0, 30}), FALSE);
    EXPECT_NEAR(line.GetTrackSize().y, 40, 1e-9);
    line.EndTracking(0);
    EXPECT_NEAR(line.Height.GetValue(), 40, 1e-9);
    // The pin is set by hand to half the new height, as nothing in this test settles it. The
    // cached negative pin has to be refreshed before the mapping is used.
    line.LocPinY.SetValue(20);
    line.UpdateNegLocPin();
    ExpectNear(line.LocalToPage({0, 20}), pinLine, 1e-9); // 20 below and 20 above the pin line
}

TEST_F(TrackingTest, UndoOfAResizeRestoresThePlacement)
{
    CTrackedBox& box = NestedBox(kTurnedOuter, kFlippedInner, kTurnedFlippedBox);
    const auto before = Corners(box);
    const CDPoint origin(box.OriginX.GetValue(), box.OriginY.GetValue());
    const CDPoint negPin = box.GetNegLocPin();

    m_Document.BeginEdit();
    // The view records the box before the drag.
    auto payload = std::make_unique<BoxPayload>();
    payload->origin = origin;
    payload->size = CDPoint(box.Width.GetValue(), box.Height.GetValue());
    // The negative pin is stored along with origin and size, because the mapping of the box
    // depends on all three.
    payload->reference = negPin;
    m_Document.RecordEdit(
        std::make_unique<CEditRecord>(EditKind::RestoreBox, &box, std::move(payload)));
    Drag(box, 6, 4, {box.LocalToPage({180, 20})}, TRUE);
    ASSERT_TRUE(m_Document.EndEdit());
    // Makes sure that the drag changed the box; otherwise the checks after Undo would pass without
    // anything having been undone.
    ASSERT_NE(box.Width.GetValue(), 100);

    m_Document.Undo();
    // Size, origin and pin are compared exactly, since undo puts the recorded values back instead
    // of working them out. The corners go through sines and cosines and get a tolerance.
    EXPECT_EQ(box.Width.GetValue(), 100);
    EXPECT_EQ(box.Height.GetValue(), 50);
    EXPECT_EQ(CDPoint(box.OriginX.GetValue(), box.OriginY.GetValue()), origin);
    EXPECT_EQ(box.GetNegLocPin(), negPin);
    const auto after = Corners(box);
    for (std::size_t i = 0; i < after.size(); ++i)
        ExpectNear(after[i], before[i], 1e-9);
}

// ---- The tracked box, made when a drag first sets it

TEST_F(TrackingTest, DragsEndAlikeWhetherTheTrackedBoxWasMadeBeforeOrByTheDrag)
{
    // The handle is ignored for moving and turning. For a turn the pointer's x is an angle and not
    // a place.
    struct DragCase {
        const char* what;
        int mode;
        int handle;
        std::vector<CDPoint> pointer; // in the box frame of a 100 x 50 box
        BOOL alternate;
    };
    const DragCase cases[] = {
        {"corner 4 keeps the ratio", 6, 4, {{150, 30}, {300, 60}}, FALSE},
        {"corner 4 with shift", 6, 4, {{300, 60}}, TRUE},
        {"side 5 with shift", 6, 5, {{200, 10}}, TRUE},
        {"corner 0 past the opposite", 6, 0, {{120, 70}}, FALSE},
        {"side 7", 6, 7, {{7, -25}}, FALSE},
        {"move", 3, kNoHandle, {{110, 55}, {96, 57}}, FALSE},
        {"turn", 0, kNoHandle, {{0.1, 0}, {0.2, 0}}, FALSE},
    };
    // What the drag leaves: its answer, the placement cells (bit for bit), the tracked sizes,
    // the corners on the page and the saved figure; then the same after a second drag.
    const auto trace = [this](CTrackedBox& box, const DragCase& c) {
        // Collects four texts: after each of the two drags one with the values and one with the
        // saved record.
        std::vector<std::string> steps;
        const auto note = [&](BOOL valid) {
            std::string step = valid ? "valid" : "refused";
            for (const CCell* cell : {&box.Width, &box.Height, &box.Angle, &box.OriginX,
                                      &box.OriginY, &box.LocPinX, &box.LocPinY}) {
                char value[40];
                // The hexadecimal form shows the exact bits of a double, so even a difference in
                // the last digit makes the texts unequal. A decimal text could round it away.
                std::snprintf(value, sizeof(value), " %a", cell->GetValue());
                step += value;
            }
            for (const CDPoint point : Corners(box))
                step += " " + std::to_string(point.x) + "," + std::to_string(point.y);
            const CDPoint tracked = box.GetTrackedSize();
            // The size is read in two ways, from the raw tracking state and through the figure's
            // own method.
            step += " track " + std::to_string(box.GetTrackSize().x) + "," +
                    std::to_string(box.GetTrackSize().y) + " " + std::to_string(tracked.x) + "," +
                    std::to_string(tracked.y);
            steps.push_back(step);
            steps.push_back(
                WriteRecord([&](CArchiveEx& ar) { box.CFigure::SerializeFile(ar, 37); }));
        };
        box.SetId(1000); // saved with the figure: the same in both boxes compared
        std::vector<CDPoint> points;
        // Turns take their value as it is; turning an angle into a page point would change its
        // meaning. Other pointers are converted up front, while the box is still in its starting
        // place.
        for (const CDPoint local : c.pointer)
            points.push_back(c.mode == 0 ? local : box.LocalToPage(local));
        note(Drag(box, c.mode, c.handle, points, c.alternate));
        // A second drag from another corner shows whether the first one left something behind in
        // the tracked box that influences later drags.
        note(Drag(box, 6, 2, {box.LocalToPage({-30, 20})}, FALSE));
        return steps;
    };
    for (const CaseNesting& nesting :
         {CaseNesting{"plain", {}, {}, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25}},
          CaseNesting{"turned and flipped", kTurnedOuter, kFlippedInner, kTurnedFlippedBox}}) {
        for (const DragCase& c : cases) {
            SCOPED_TRACE(std::string(nesting.what) + ": " + c.what);
            CTrackedBox& made = NestedBox(nesting.outer, nesting.inner, nesting.box);
            // This box has its tracked box before the drag starts. It is removed before the other
            // one is built, so both runs see the same tree.
            made.MakeTrackBox();
            const std::vector<std::string> madeSteps = trace(made, c);
            Root().TakeChild(0).reset();

            CTrackedBox& lazy = NestedBox(nesting.outer, nesting.inner, nesting.box);
            // Checked before the drag, since the comparison means something only if this box
            // really starts without the tracked box.
            EXPECT_FALSE(lazy.HasTrackBox()); // placed, settled, bounded and drawn without it
            EXPECT_EQ(lazy.GetTrackSize(), CDPoint());
            EXPECT_EQ(trace(lazy, c), madeSteps);
            EXPECT_TRUE(lazy.HasTrackBox());
            Root().TakeChild(0).reset();
        }
    }
}

// ---- Moving and turning

TEST_F(TrackingTest, MoveAndTurnDragsEndWithTheNewPlacement)
{
    CTrackedBox& box = NestedBox(kTurnedOuter, kFlippedInner, kTurnedFlippedBox);
    const auto before = Corners(box);
    // In move mode the points are steps that add up, here (10, 5) + (-4, 7) = (6, 12). They are
    // steps on the page, so each corner moves by that amount however the groups are turned.
    EXPECT_TRUE(Drag(box, 3, kNoHandle, {{10, 5}, {-4, 7}}, FALSE));
    const auto moved = Corners(box);
    for (std::size_t i = 0; i < moved.size(); ++i)
        ExpectNear(moved[i], before[i] + CDPoint(6, 12), 1e-9);
    // Either the batch has already dealt with the change and cleared the flags, or the position
    // flag is among those still set.
    EXPECT_TRUE(box.GetChangeFlags() == 0 || (box.GetChangeFlags() & ChangeBit::PositionOnParent));

    const double angle = box.Angle.GetValue();
    // The two steps add up to 0.3. The absolute difference is taken, so the check does not say in
    // which direction the box turns inside the flipped group.
    EXPECT_TRUE(Drag(box, 0, kNoHandle, {{0.1, 0}, {0.2, 0}}, FALSE));
    EXPECT_GT(std::fabs(box.Angle.GetValue() - angle), 0.29);
    EXPECT_TRUE(m_FeedbackShown);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite)) << m_Surface.Picture(kWhite);
}

TEST_F(TrackingTest, OneDimensionalFigureGluedAtItsBeginKeepsItWhenMovedWithoutItsTarget)
{
    CBoxFigure& target = AddBox(Root());
    Place(target, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    CTrackedBox& line = AddTrackedBox(Root());
    line.Set2DFlag(FALSE);
    // The begin point (100, 25) is the middle of the target's right side, as the target covers x
    // from 0 to 100 and y from 0 to 50.
    line.BeginX().SetValue(100);
    line.BeginY().SetValue(25);
    line.EndX().SetValue(300);
    line.EndY().SetValue(100);
    line.SetBeginConnect(&target);
    Settle(line);

    // The target is not in the drag, so the glued begin stays with it and only the free end
    // follows the move, from 300 to 310.
    Drag(line, 3, kNoHandle, {{10, 10}}, FALSE);
    EXPECT_EQ(line.BeginX().GetValue(), 100);
    EXPECT_EQ(line.BeginY().GetValue(), 25);
    EXPECT_EQ(line.EndX().GetValue(), 310);
    EXPECT_EQ(line.GetBeginConnect(), &target);
    EXPECT_EQ(line.GetActiveHandle(), -1);

    // Now the target is listed as moving too. The glue no longer holds the begin back and both
    // ends move by 10.
    CFigureList list{&target};
    Drag(line, 3, kNoHandle, {{10, 10}}, FALSE, &list);
    EXPECT_EQ(line.BeginX().GetValue(), 110);
    EXPECT_EQ(line.EndX().GetValue(), 320);
}

TEST_F(TrackingTest, TurningAGluedLineAloneLetsGoOfBothEndsAndRecordsADynamicGlue)
{
    CBoxFigure& first = AddBox(Root());
    CBoxFigure& second = AddBox(Root());
    CTrackedBox& line = AddTrackedBox(Root());
    line.Set2DFlag(FALSE);
    line.EndX().SetValue(100);
    line.SetBeginConnect(&first);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.SetEndConnect(&second);
    Settle(line);

    // With both targets in the list, BeginTracking gives the drag up: the mode drops to -1 and the
    // glue stays as it was.
    CFigureList both{&first, &second};
    line.SetTrackMode(0);
    line.BeginTracking(&both); // a line glued at both ends follows targets that move
    EXPECT_EQ(line.GetTrackMode(), -1);
    EXPECT_EQ(line.GetBeginConnect(), &first);

    // The edit is open before the drag, so that what the drag records can be looked at in the
    // unfinished step.
    m_Document.BeginEdit();
    Drag(line, 0, kNoHandle, {{0.5, 0}}, FALSE);
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    const CEditStep* step = Drawing().GetUndoHistory().GetRecordingStep();
    ASSERT_NE(step, nullptr);
    // Only the begin was given the dynamic kind above, and one record is expected for its change
    // back to Point.
    int glueKinds = 0;
    for (std::size_t i = 0; i < step->GetSize(); ++i)
        glueKinds += step->GetAt(i)->GetKind() == EditKind::ToggleGlueKind ? 1 : 0;
    EXPECT_EQ(glueKinds, 1);
    // Closes the step that was opened just for looking at the records.
    m_Document.CancelEdit();
}

// ---- 1-D ends and feedback

TEST_F(TrackingTest, EndDragPutsTheEndOnThePointerInTheParent)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, kTurnedOuter);
    CTrackedBox& line = AddTrackedBox(group);
    line.Set2DFlag(FALSE);
    line.EndX().SetValue(100);
    Root().SetParentTransform(kIdentity);
    Settle(line);
    // In this mode handle 1 is the end and handle 0 the begin, and the points are places on the
    // page. The end lands on the last one.
    EXPECT_TRUE(Drag(line, 14, 1, {{200, 120}, {210, 130}}, FALSE));
    // The end cells hold coordinates of the group, so they are mapped through the group to compare
    // them with the pointer.
    ExpectNear(group.LocalToPage({line.EndX().GetValue(), line.EndY().GetValue()}), {210, 130},
               1e-9);
    EXPECT_EQ(line.BeginX().GetValue(), 0);
    EXPECT_TRUE(m_FeedbackShown);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite)) << m_Surface.Picture(kWhite);
}

TEST_F(TrackingTest, DrawingALineGluesItsBeginToTheConnectionPointBelow)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, kTurnedOuter);
    // Built by hand because the override of the hit test is needed, which the boxes from AddBox do
    // not have.
    auto target = std::make_unique<CConnectableBox>(&group, CDPoint());
    CConnectableBox& box = *target;
    group.AddChild(std::move(target));
    // The box covers (50, 75) to (150, 125) in the group. The line begins at (70, 90), inside it,
    // while the connection point (80, 10) lies at (130, 85), so the begin visibly jumps when it is
    // glued.
    Place(box, {.originX = 100, .originY = 100, .pinX = 50, .pinY = 25});
    CConnectRow& point = box.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.SetValue(80);
    point.Y.SetValue(10);
    CTrackedBox& line = AddTrackedBox(group);
    line.Set2DFlag(FALSE);
    line.BeginX().SetValue(70); // inside the box, away from its connection point
    line.BeginY().SetValue(90);
    line.EndX().SetValue(70);
    line.EndY().SetValue(90);
    Root().SetParentTransform(kIdentity);
    Settle(line);

    // Drawing drags the end, but the begin is glued to whatever connection point its starting
    // place hits.
    EXPECT_TRUE(Drag(line, 9, 1, {group.LocalToPage({300, 200})}, FALSE));
    EXPECT_EQ(line.GetBeginConnect(), &box);
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    // The references must lead to the cells of this very row; through them the begin is tied to
    // the point and not just placed on it once.
    EXPECT_EQ(line.BeginXRef().GetTarget(), &point.X);
    EXPECT_EQ(line.BeginYRef().GetTarget(), &point.Y);
    ExpectNear(group.LocalToPage({line.BeginX().GetValue(), line.BeginY().GetValue()}),
               box.LocalToPage({80, 10}), 1e-9);
    ExpectNear(CDPoint(line.EndX().GetValue(), line.EndY().GetValue()), {300, 200}, 1e-9);
    std::vector<CFigure*> glued;
    // The context can also be asked from the other side, which connectors hang on a box. Both
    // directions have to agree after gluing and after letting go.
    m_Context.GetGluedConnectors(&box, glued);
    EXPECT_EQ(glued, std::vector<CFigure*>{&line});

    // Dragging the begin point away lets go of the glue.
    EXPECT_TRUE(Drag(line, 14, 0, {group.LocalToPage({0, 0})}, FALSE));
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.BeginXRef().GetTarget(), nullptr);
    glued.clear();
    m_Context.GetGluedConnectors(&box, glued);
    EXPECT_TRUE(glued.empty());
}

TEST_F(TrackingTest, AppendedRowsGoAgainOnUndo)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25});
    // The four rows are added within one edit, so a single Undo takes them away together. Each
    // kind of row has its own count from 0.
    m_Document.BeginEdit();
    EXPECT_EQ(box.AppendConnectionPoint(), 0);
    EXPECT_EQ(box.AppendConnectionPoint(), 1);
    EXPECT_EQ(box.AddVariable(), 0);
    EXPECT_EQ(box.AddAction(), 0);
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_EQ(box.GetConnectionPoints().size(), 2u);
    EXPECT_TRUE(box.GetActions()[0]->Action.IsActionFormula());
    EXPECT_EQ(box.GetActions()[0]->Disabled.GetValue(), 0);

    m_Document.Undo();
    EXPECT_TRUE(box.GetConnectionPoints().empty());
    EXPECT_TRUE(box.GetUserCells().empty());
    EXPECT_TRUE(box.GetActions().empty());
    // The rows have to come back in their lists after Redo, not merely be forgotten by Undo.
    m_Document.Redo();
    EXPECT_EQ(box.GetConnectionPoints().size(), 2u);
    EXPECT_EQ(box.GetUserCells().size(), 1u);
    EXPECT_EQ(box.GetActions().size(), 1u);
}

TEST_F(TrackingTest, MovingAFigureOfNoExtentShowsACrossAtItsPin)
{
    CTrackedBox& point = AddTrackedBox(Root());
    Place(point, {.width = 0, .height = 0, .originX = 200, .originY = 200});
    Settle(point);
    point.SetTrackMode(3);
    m_Surface.GetDC().SetROP2(R2_NOT);
    m_Surface.GetDC().ClearCalls();
    point.DrawTracking(nullptr);
    // The surface is read in device pixels, so the pin at (200, 200) has to be converted first.
    const POINT pin = m_Context.DocToDevicePoint({200, 200});
    const std::vector<std::string> calls = m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"});
    ASSERT_EQ(calls.size(), 4u);
    // Two 14-pixel strokes (LineTo leaves its last pixel) whose shared pin pixel is inverted
    // twice.
    EXPECT_EQ(m_Surface.CountPixels(RGB(0, 0, 0)), 26);
    EXPECT_EQ(m_Surface.GetPixel(pin.x, pin.y), kWhite);
    // The strokes are not symmetrical about the pin. They reach 7 pixels to one side and 6 to the
    // other, because the pixel where LineTo arrives is not drawn. Two strokes of 14 pixels without
    // their shared one leave 14 + 14 - 2 = 26.
    EXPECT_EQ(m_Surface.GetPixel(pin.x, pin.y + 7), RGB(0, 0, 0));
    EXPECT_EQ(m_Surface.GetPixel(pin.x - 7, pin.y), kWhite);
    point.DrawTracking(nullptr);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
    point.SetTrackMode(-1);
}

TEST_F(TrackingTest, EndTrackingAnswersFalseForAnInvalidPlacement)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25});
    Settle(box);
    box.SetTrackMode(3);
    box.BeginTracking(nullptr);
    // Spoils the placement in the middle of the drag. EndTracking has to report this, yet must
    // still end the drag and reset the mode.
    box.OriginX.SetValue(std::nan(""));
    EXPECT_FALSE(box.EndTracking(0));
    EXPECT_EQ(box.GetTrackMode(), -1);
}

// ---- Permissions

TEST_F(TrackingTest, HandlePermissionsFollowTheLocks)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Settle(box);
    // One digit for each sizing handle, with the position in the text as the handle number, so
    // that a whole pattern is compared at once.
    const auto resizable = [&box] {
        std::string handles;
        for (int k = 0; k < 8; ++k)
            handles += box.CanEdit(1, k) ? '1' : '0';
        return handles;
    };
    struct Case {
        const char* what;
        DWORD locks;
        const char* handles;
    };
    // A width lock leaves the handles that change the height alone, 3 and 7, and a height lock
    // leaves 1 and 5. Corners change both sides, so one locked side closes them. With the aspect
    // locked as well, a change of one side would force the other, and no handle remains.
    const Case cases[] = {
        {"no locks", 0, "11111111"},
        {"width", LockFlag::Width, "00010001"},
        {"height", LockFlag::Height, "01000100"},
        {"aspect", LockFlag::Aspect, "11111111"},
        {"aspect and width", LockFlag::Aspect | LockFlag::Width, "00000000"},
        {"width and height", LockFlag::Width | LockFlag::Height, "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetLockFlags(c.locks);
        EXPECT_EQ(resizable(), c.handles);
    }
    box.SetLockFlags(0);
    box.SetHandleInUse(6, false);
    EXPECT_FALSE(box.CanEdit(1, 6));
    box.SetLockFlags(LockFlag::Rotate);
    EXPECT_FALSE(box.CanEdit(2, 0));
    EXPECT_FALSE(box.CanEdit(4, 0));
    box.SetLockFlags(0);
    EXPECT_TRUE(box.CanEdit(2, 0));
    EXPECT_FALSE(box.CanEdit(2, 1));
    EXPECT_FALSE(box.CanEdit(3, 0)); // a 2-D figure has no ends
    // Without the misc flags the sizing handles are refused too, although no lock is set.
    box.SetMiscFlags(0);
    EXPECT_FALSE(box.CanEdit(1, 0));
    EXPECT_FALSE(box.CanEdit(9, 0));
    EXPECT_FALSE(box.CanEdit(7, 0));

    CTrackedBox& line = AddTrackedBox(Root());
    line.Set2DFlag(FALSE);
    EXPECT_TRUE(line.CanEdit(2, 1));
    EXPECT_FALSE(line.CanEdit(2, 2));
    // A 1-D figure can be made thicker with side 3, but its length follows from its ends, so
    // corner 4 is refused.
    EXPECT_EQ(std::string() + (line.CanEdit(1, 3) ? '1' : '0') + (line.CanEdit(1, 4) ? '1' : '0'),
              "10");
    line.SetLockFlags(LockFlag::Begin);
    EXPECT_FALSE(line.CanEdit(3, 0));
    EXPECT_TRUE(line.CanEdit(3, 1));
}

TEST_F(TrackingTest, DragsRefuseWhatTheLocksForbid)
{
    struct Case {
        const char* what;
        DWORD locks;
        int mode;
        int handle;
        CDPoint pointer; // in the box frame for sizing, a vector for moves, an angle for turns
        CDPoint size;    // expected
        CDPoint origin;  // expected pin
        double angle;    // expected
    };
    // A corner under a width or height lock does nothing, not even to the free side. Side 3 under
    // a width lock still changes the height to 80, and the centred pin moves to 40. The drags run
    // with the alternate key, which would scale the width by 80/50 as well if the lock did not
    // hold it.
    const Case cases[] = {
        {"width lock, corner", LockFlag::Width, 6, 4, {200, 100}, {100, 50}, {50, 25}, 0},
        {"height lock, corner", LockFlag::Height, 6, 0, {-20, -20}, {100, 50}, {50, 25}, 0},
        {"width lock, side 5", LockFlag::Width, 6, 5, {200, 10}, {100, 50}, {50, 25}, 0},
        {"width lock, side 3", LockFlag::Width, 6, 3, {10, 80}, {100, 80}, {50, 40}, 0},
        {"height lock, side 7", LockFlag::Height, 6, 7, {10, -30}, {100, 50}, {50, 25}, 0},
        {"move x lock", LockFlag::MoveX, 3, kNoHandle, {10, 20}, {100, 50}, {50, 45}, 0},
        {"move y lock", LockFlag::MoveY, 3, kNoHandle, {10, 20}, {100, 50}, {60, 25}, 0},
        {"rotate lock", LockFlag::Rotate, 0, kNoHandle, {0.5, 0}, {100, 50}, {50, 25}, 0},
        {"no lock, turn", 0, 0, kNoHandle, {0.5, 0}, {100, 50}, {50, 25}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackedBox& box =
            NestedBox({}, {}, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
        box.SetLockFlags(c.locks);
        // Sizing needs a place on the page, while moves and turns take the vector or the angle
        // unchanged.
        const CDPoint pointer = c.mode == 6 ? box.LocalToPage(c.pointer) : c.pointer;
        Drag(box, c.mode, c.handle, {pointer}, TRUE);
        EXPECT_NEAR(box.Width.GetValue(), c.size.x, 1e-9);
        EXPECT_NEAR(box.Height.GetValue(), c.size.y, 1e-9);
        EXPECT_NEAR(box.OriginX.GetValue(), c.origin.x, 1e-9);
        EXPECT_NEAR(box.OriginY.GetValue(), c.origin.y, 1e-9);
        EXPECT_NEAR(box.Angle.GetValue(), c.angle, 1e-9);
        Root().TakeChild(0).reset();
    }

    CTrackedBox& line = AddTrackedBox(Root());
    line.Set2DFlag(FALSE);
    line.EndX().SetValue(100);
    Settle(line);
    // A locked end is not offered for a drag (the handle hit test leaves it out); the figure
    // itself follows an end drag whatever the locks.
    line.SetLockFlags(LockFlag::End);
    EXPECT_FALSE(line.CanEdit(3, 1));
    EXPECT_TRUE(line.CanEdit(3, 0));
    Drag(line, 14, 1, {{50, 50}}, FALSE);
    EXPECT_EQ(CDPoint(line.EndX().GetValue(), line.EndY().GetValue()), CDPoint(50, 50));
    line.SetLockFlags(LockFlag::Begin);
    EXPECT_FALSE(line.CanEdit(3, 0));
    Drag(line, 14, 1, {{60, 40}}, FALSE);
    EXPECT_EQ(CDPoint(line.EndX().GetValue(), line.EndY().GetValue()), CDPoint(60, 40));
}

// ---- Resizing from an anchor and nudging

TEST_F(TrackingTest, ResizeByAnAmountKeepsTheAnchorSide)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    box.LocPinX.MakeScaled(&box.Width, 0.5);
    box.LocPinY.MakeScaled(&box.Height, 0.5);
    Settle(box);

    m_Document.BeginEdit();
    // With 1 as the horizontal anchor the origin side stays. The width grows from 100 to 110 and
    // the centred pin moves by half of that, from 50 to 55.
    box.ResizeByUndoable(10, 0, 1, 1);
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 110);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 55);
    ExpectNear(box.LocalToPage({0, 0}), {0, 0}, 1e-9);

    m_Document.Undo();
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 100);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 50);
    ExpectNear(box.LocalToPage({0, 0}), {0, 0}, 1e-9);

    // With -1 the opposite side stays at x = 100 and the box grows towards the left.
    box.ResizeByUndoable(10, 0, -1, 0);
    ExpectNear(box.LocalToPage({box.Width.GetValue(), 0}), {100, 0}, 1e-9);
    box.SetLockFlags(LockFlag::Aspect);
    // The locked aspect overrides the requested height: 11 on 110 is a tenth, so the height grows
    // from 50 to 55 and not to 54.
    box.ResizeByUndoable(11, 4, 1, 1);
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 121);
    EXPECT_DOUBLE_EQ(box.Height.GetValue(), 55);
    box.SetLockFlags(LockFlag::Width);
    box.ResizeByUndoable(10, 5, 1, 1);
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 121);
    EXPECT_DOUBLE_EQ(box.Height.GetValue(), 60);
    box.SetLockFlags(LockFlag::Width | LockFlag::Aspect);
    // A locked width together with a locked aspect leaves nothing that could change, so the
    // request has no effect.
    box.ResizeByUndoable(10, 5, 1, 1);
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 121);
    EXPECT_DOUBLE_EQ(box.Height.GetValue(), 60);
}

TEST_F(TrackingTest, NudgedHandlesMoveAcrossTheirSideOnly)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    Settle(box);
    CDPoint out;
    // Handle 5 sits at (100, 25) on the side x = width. A nudge along the side would not resize
    // anything and is dropped; one across it counts.
    ExpectNear(box.ConstrainHandleNudge(out, {0, 1}, 5), {100, 25});
    ExpectNear(box.ConstrainHandleNudge(out, {1, 0}, 5), {101, 25});
    ExpectNear(box.ConstrainHandleNudge(out, {1, 0}, 3), {50, 50});
    ExpectNear(box.ConstrainHandleNudge(out, {0, -1}, 3), {50, 49});
    ExpectNear(box.ConstrainHandleNudge(out, {1, 0}, 4), {101, 50});
    box.SetLockFlags(LockFlag::Aspect);
    // With the aspect locked the corner stays on the ratio: a width of 102 calls for a height of
    // 50 * 102 / 100 = 51.
    ExpectNear(box.ConstrainHandleNudge(out, {2, 0}, 4), {102, 51});

    box.AddControl();
    // The list gives its rows as constant; the cast lets the test set a behaviour on the row the
    // figure really holds.
    CControlRow& control = const_cast<CControlRow&>(*box.GetControls()[0]);
    // With this behaviour the control keeps its x, so only the vertical part of a nudge gets
    // through. With 0 both parts do.
    control.XBehaviour.SetByte(6);
    ExpectNear(box.ConstrainControlNudge(out, {1, 0}, 0), {50, 25});
    ExpectNear(box.ConstrainControlNudge(out, {0, 1}, 0), {50, 26});
    control.XBehaviour.SetByte(0);
    ExpectNear(box.ConstrainControlNudge(out, {1, 1}, 0), {51, 26});
}

// ---- Snapping and queries

TEST_F(TrackingTest, SnappingFindsTheOutlineNearThePoint)
{
    CTrackedBox& box = AddTrackedBox(Root());
    // The pin is the centre of a 100 x 50 box, so the outline runs from (100, 100) to (200, 150).
    // Both points below are moved straight onto the nearest side.
    Place(box, {.originX = 150, .originY = 125, .pinX = 50, .pinY = 25});
    Settle(box);
    CDPoint out;
    ASSERT_TRUE(box.SnapToFigure({103, 130}, out)); // inside, near the left side
    ExpectNear(out, {100, 130});
    ASSERT_TRUE(box.SnapToFigure({150, 149}, out));
    ExpectNear(out, {150, 150});

    // The tolerance is meant in screen pixels and is converted to drawing units here, so it
    // shrinks as the zoom grows. The limit itself still counts as near; one hundredth more does
    // not.
    const double margin = Drawing().GetScreenTolerance() / m_Context.GetZoom() *
                          m_Context.GetDrawingScale() / m_Context.GetPixelsPerUnitX();
    EXPECT_TRUE(box.IsNearBounds({200 + margin, 125}));
    EXPECT_FALSE(box.IsNearBounds({200 + margin * 1.01, 125}));
    EXPECT_FALSE(box.SnapToFigure({200 + margin * 1.01, 125}, out));
}

TEST_F(TrackingTest, QueriesOnPlacementAndOrder)
{
    CTrackedBox& first = AddTrackedBox(Root());
    CTrackedBox& second = AddTrackedBox(Root());
    Place(first, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    Place(second, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    Root().SetParentTransform(kIdentity);
    EXPECT_TRUE(first.IsCongruentWith(second));
    second.Angle.SetValue(0.1);
    EXPECT_FALSE(first.IsCongruentWith(second));
    CDPoint pin;
    ExpectNear(first.GetPinInPage(pin), {50, 25});

    EXPECT_EQ(first.GetZOrderIndex(), 0);
    // Moving the first figure to index 1 pushes the second down to 0, as the index is the place
    // among the children of the parent. The root answers -1.
    first.SetZOrderIndex(1);
    EXPECT_EQ(first.GetZOrderIndex(), 1);
    EXPECT_EQ(second.GetZOrderIndex(), 0);
    EXPECT_EQ(Root().GetZOrderIndex(), -1);
}

// ---- Control points

TEST_F(TrackingTest, ControlsKeepTheirPlaceByBehaviour)
{
    CTrackedBox& box = AddTrackedBox(Root());
    Place(box, {.originX = 50, .originY = 25, .pinX = 50, .pinY = 25});
    Settle(box);
    m_Document.BeginEdit();
    EXPECT_EQ(box.AddControl(), 0);
    ASSERT_TRUE(m_Document.EndEdit());
    ASSERT_EQ(box.GetControls().size(), 1u);
    CControlRow& control = const_cast<CControlRow&>(*box.GetControls()[0]);
    EXPECT_TRUE(control.X.IsScaled());
    EXPECT_EQ(control.XDyn.GetFormula(), "Controls.X1");
    EXPECT_EQ(control.YDyn.GetFormula(), "Controls.Y1");

    control.XBehaviour.SetByte(1);
    // With x behaviour 1 the control keeps the x of 50 it was created with, and only the y follows
    // the pointer.
    ExpectNear(box.ConstrainControlPoint({80, 40}, 0), {50, 40});

    control.XBehaviour.SetByte(3);
    // Behaviour 3 ties x to the middle of the box by a fixed distance: 30 - 100/2 = -20, which
    // goes into the formula.
    box.MoveControl({30, 10}, 0);
    EXPECT_EQ(control.X.GetFormula(), "Width/2-20.000000");
    EXPECT_DOUBLE_EQ(control.Y.GetValue(), 10);
    EXPECT_TRUE(control.Y.IsScaled()); // behaviour 0: proportional to the height

    // Undo removes the row that was added in the edit above, although it was moved since. The
    // reference to the control must not be used from here on.
    m_Document.Undo();
    EXPECT_TRUE(box.GetControls().empty());

    CTrackedBox& flat = AddTrackedBox(Root());
    // A control is normally stored as a share of the size. A width of zero gives no share, so the
    // X cell falls back to a plain 0.
    Place(flat, {.width = 0});
    flat.AddControl();
    EXPECT_TRUE(flat.GetControls()[0]->X.IsPlainValue());
    EXPECT_EQ(flat.GetControls()[0]->X.GetValue(), 0);
}

TEST_F(TrackingTest, HyperlinkPageIsSetOnlyWithAHyperlink)
{
    CTrackedBox& box = AddTrackedBox(Root());
    // The page is stored with the hyperlink, so setting it on a box that has none is ignored
    // rather than remembered for later.
    box.SetHyperlinkPage(&Root());
    EXPECT_EQ(box.GetHyperlinkPage(), nullptr);
    box.SetHyperlink(std::make_unique<CHyperlink>());
    box.SetHyperlinkPage(&Root());
    EXPECT_EQ(box.GetHyperlinkPage(), &Root());
    EXPECT_EQ(box.GetDblClickPage(), -1);
    box.SetDblClickPage(2);
    EXPECT_EQ(box.GetDblClickPage(), 2);
}

} // namespace
