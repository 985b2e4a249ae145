/*
 * Checks guide lines, the figures that carry a single coordinate, from placing and moving through
 * hit testing, layers and bounds to the pixels they leave. The fixture ties one drawing context to
 * a surface that both records drawing calls and holds an image, so a test can compare coordinates,
 * calls or colours. Guides enter the tree through AddGuide or PlaceFromRuler; a test then changes
 * one condition, such as a lock, a layer flag or the zoom, and looks at the same guide again. The
 * context, the drawing and its root are shared within a test, so a condition has to be undone
 * before the next one is tried. A last test, without the fixture, covers the creation of figures
 * by type code.
 */
#include "figure_fixtures.h"
#include "figures/figure_factory.h"
#include "figures/guide_figure.h"
#include "platform/gdi/pen.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

/// A page shown at one pixel per unit on a 200 x 150 image, the page origin at device (23, 5).
class GuideFigureTest : public FigureTreeTest {
protected:
    GuideFigureTest()
    {
        // RecalcScale has to follow the three setters, because the scale in use is worked out from
        // them; the zoom test repeats it for the same reason.
        m_Context.SetPixelsPerUnitX(1.0);
        m_Context.SetPixelsPerUnitY(1.0);
        m_Context.SetZoom(1.0);
        m_Context.RecalcScale();
        // A document point (x, y) lands on device pixel (x + 23, y + 5). The two offsets differ,
        // so a mix-up of the axes shows: a horizontal guide at 40 is on row 45, a vertical one at
        // 50 on column 73.
        m_Context.GetOrigin() = CDPoint(23, 5);
        m_Context.SetClientRect(RECT{0, 0, 200, 150});
        m_Context.SetDC(&m_Surface.GetDC());
    }
    // The context comes from the base fixture and outlives m_Surface, so it must let go of the
    // surface's DC before that member is destroyed.
    ~GuideFigureTest() override { m_Context.SetDC(nullptr); }

    // Adds a guide that is not being dragged and returns a reference to it; the parent owns the
    // figure. The track mode is set to -1 because a guide in mode 3 is not painted by Draw, which
    // would spoil the drawing tests.
    CGuideFigure& AddGuide(CGroupFigure& parent, bool horizontal, double position)
    {
        const CDPoint point = horizontal ? CDPoint(0, position) : CDPoint(position, 0);
        auto guide = std::make_unique<CGuideFigure>(&parent, point, horizontal ? TRUE : FALSE);
        // Taken before the move, which leaves the pointer empty; the guide itself stays at the
        // same address.
        CGuideFigure& added = *guide;
        parent.AddChild(std::move(guide));
        added.SetTrackMode(-1);
        return added;
    }

    /// Neither drawn, hit nor marked; repaints nothing unless it only went out of sight.
    void ExpectNothingChanged(CGuideFigure& guide, bool repaints)
    {
        // The change rectangle is emptied first, so that what it holds afterwards comes from this
        // one Invalidate.
        m_Context.SetChangeRect(CDRect());
        guide.Invalidate();
        EXPECT_EQ(m_Context.GetChangeRect().IsEmpty(), !repaints);
        // The guide's own origin lies on its line, so a null answer cannot come from aiming beside
        // it.
        EXPECT_EQ(guide.HitTest({guide.OriginX.GetValue(), guide.OriginY.GetValue()}, 1), nullptr);
        // Cleared once for both calls below: neither Draw nor DrawMarks may leave a MoveTo or
        // LineTo behind.
        m_Surface.GetDC().ClearCalls();
        EXPECT_EQ(guide.Draw(), 0);
        guide.DrawMarks({}, 1, -1);
        EXPECT_TRUE(m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"}).empty());
    }

    // Has the same size as the client rectangle set in the constructor. It is initialised before
    // the constructor's body runs, which already hands its DC to the context.
    CTestSurface m_Surface{200, 150, kWhite};
};

TEST_F(GuideFigureTest, PlacedGuideKeepsOnlyItsOneCoordinate)
{
    CGuideFigure& horizontal = AddGuide(Root(), true, 40);
    CGuideFigure& vertical = AddGuide(Root(), false, 70);
    EXPECT_EQ(horizontal.OriginX.GetValue(), 0.0);
    EXPECT_EQ(horizontal.OriginY.GetValue(), 40.0);
    EXPECT_EQ(vertical.OriginX.GetValue(), 70.0);
    EXPECT_EQ(vertical.OriginY.GetValue(), 0.0);
    EXPECT_EQ(horizontal.GetChangeFlags() & ChangeBit::PlacePin, 0u); // no box to re-pin
    EXPECT_NE(horizontal.GetId(), 0);

    CGuideFigure read; // as a reader makes it
    EXPECT_FALSE(read.IsHorizontal());
    EXPECT_EQ(read.GetPosition(), 0.0);
}

TEST_F(GuideFigureTest, MovesAlongItsOneAxisUnlessLocked)
{
    struct Case {
        const char* what;
        bool horizontal;
        DWORD locks;
        CDPoint expected; // OriginX, OriginY after the move by (30, 40)
    };
    // Each guide starts at 100. The move (30, 40) takes a horizontal one to y = 100 + 40 = 140 and
    // a vertical one to x = 100 + 30 = 130, while the other coordinate stays 0. A lock counts when
    // it names the axis the guide moves along.
    const Case cases[] = {
        {"horizontal", true, 0, {0, 140}},
        {"horizontal, LockMoveY", true, LockFlag::MoveY, {0, 100}},
        {"horizontal, LockMoveX is not its axis", true, LockFlag::MoveX, {0, 140}},
        {"vertical", false, 0, {130, 0}},
        {"vertical, LockMoveX", false, LockFlag::MoveX, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways of moving must agree. Each round adds a new guide, as a second move of the
        // same one would add up to 180 instead of 140.
        for (const bool undoable : {false, true}) {
            SCOPED_TRACE(undoable ? "MoveByUndoable" : "MoveBy");
            CGuideFigure& guide = AddGuide(Root(), c.horizontal, 100);
            guide.SetLockFlags(c.locks);
            if (undoable)
                guide.MoveByUndoable({30, 40}, nullptr);
            else
                guide.MoveBy({30, 40});
            EXPECT_EQ(guide.OriginX.GetValue(), c.expected.x);
            EXPECT_EQ(guide.OriginY.GetValue(), c.expected.y);
        }
    }
}

TEST_F(GuideFigureTest, TrackedMoveFollowsTheAxisAndEndsTheTracking)
{
    CGuideFigure& guide = AddGuide(Root(), true, 100);
    // Mode 3 is the move drag, in which the pair given to ApplyTracking is an offset: the x part
    // 30 is dropped and y becomes 100 + 40 = 140. The result is read after EndTracking, which also
    // has to end the tracked state.
    guide.SetTrackMode(3);
    guide.BeginTracking(nullptr);
    guide.ApplyTracking({30, 40}, FALSE);
    EXPECT_TRUE(guide.EndTracking(0));
    EXPECT_EQ(guide.OriginX.GetValue(), 0.0);
    EXPECT_EQ(guide.OriginY.GetValue(), 140.0);
    EXPECT_FALSE(guide.IsTracked());

    // Turning and resizing are not applied to a guide.
    for (const int mode : {0, 6}) {
        // In these modes EndTracking still answers TRUE and clears the tracked state, but the
        // position must stay at the 140 left by the move above and the angle at 0.
        guide.SetTrackMode(mode);
        guide.ApplyTracking({1.0, 1.0}, FALSE);
        EXPECT_TRUE(guide.EndTracking(0));
        EXPECT_FALSE(guide.IsTracked());
        EXPECT_EQ(guide.OriginY.GetValue(), 140.0);
        EXPECT_EQ(guide.Angle.GetValue(), 0.0);
    }
}

TEST_F(GuideFigureTest, HitBandIsStrictlyTenPixelsAtScaleByZoom)
{
    CGuideFigure& horizontal = AddGuide(Root(), true, 100);
    CGuideFigure& vertical = AddGuide(Root(), false, 100);
    struct Case {
        double at;
        bool hit;
    };
    // Both guides lie at 100, and at zoom 1 ten pixels are ten units, so the band is 90 < at < 110
    // with its ends left out: 109.9 hits and 110 misses.
    const Case cases[] = {{109.9, true}, {90.1, true}, {100, true},
                          {110, false},  {90, false},  {150, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // The coordinate along the guide, 500 or -500, lies far outside the 200 x 150 image, since
        // a guide has no ends at which a hit could stop.
        EXPECT_EQ(horizontal.HitTest({500, c.at}, 3), c.hit ? &horizontal : nullptr);
        EXPECT_EQ(vertical.HitTest({c.at, -500}, 3), c.hit ? &vertical : nullptr);
    }

    // At zoom 2 the band is half as wide in document units.
    m_Context.SetZoom(2.0);
    // Ten pixels at two pixels per unit are five units, so the band now ends just short of 105.
    m_Context.RecalcScale();
    EXPECT_EQ(horizontal.HitTest({0, 104.9}, 3), &horizontal);
    EXPECT_EQ(horizontal.HitTest({0, 105}, 3), nullptr);
}

TEST_F(GuideFigureTest, LiveOnlyOnAPageRootWhileGuidesAreShown)
{
    CGroupFigure& group = AddGroup(Root());
    ASSERT_NE(group.GetId(), 0);
    // This guide sits one level below the page root, so it was not on screen to begin with and its
    // Invalidate has nothing to repaint.
    CGuideFigure& nested = AddGuide(group, true, 40);
    ExpectNothingChanged(nested, false);

    CGuideFigure& guide = AddGuide(Root(), true, 40);
    // Shows that the guide is live before the switch, so that the misses after it are due to
    // SetShowGuides alone.
    EXPECT_EQ(guide.HitTest({0, 40}, 3), &guide);
    Drawing().SetShowGuides(FALSE);
    ExpectNothingChanged(guide, true); // switching guides off repaints where they were
}

TEST_F(GuideFigureTest, LayersHideOrLockAGuide)
{
    CGuideFigure& guide = AddGuide(Root(), true, 40);
    guide.SetLayer(2);
    CPen red(PS_SOLID, 0, kRed);
    CRecordingDC& dc = m_Surface.GetDC();
    dc.SelectObject(&red);
    struct Case {
        const char* what;
        bool hidden;
        bool locked;
        bool drawn;
        bool marked;
        bool hitUnlessLocked; // the hit test of mode 1: hidden layers only
        bool hitAtAll;        // mode 3: hidden or locked
    };
    // A locked layer still shows its guide but gives it no marks. The two hit modes part here as
    // well: mode 1 finds the locked guide and mode 3 does not.
    const Case cases[] = {
        {"plain", false, false, true, true, true, true},
        {"hidden", true, false, false, false, false, false},
        {"locked", false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one guide and one layer, so both flags are written each round and
        // nothing carries over from the case before.
        Drawing().GetLayer(2).bVisible = c.hidden ? 0 : 1;
        Drawing().GetLayer(2).bLock = c.locked ? 1 : 0;
        dc.ClearCalls();
        EXPECT_EQ(guide.Draw(), c.drawn ? 1 : 0);
        EXPECT_EQ(dc.GetCallTexts({"LineTo"}).size(), c.drawn ? 1u : 0u);
        dc.ClearCalls();
        guide.DrawMarks({}, 1, -1);
        EXPECT_EQ(!dc.GetCallTexts({"LineTo"}).empty(), c.marked);
        EXPECT_EQ(dc.GetCurrentPen(), &red); // the caller's pen is back
        EXPECT_EQ(guide.HitTest({0, 40}, 1) != nullptr, c.hitUnlessLocked);
        EXPECT_EQ(guide.HitTest({0, 40}, 3) != nullptr, c.hitAtAll);
    }
}

TEST_F(GuideFigureTest, NeverDrawnOnPaperOrIntoAnExport)
{
    CGuideFigure& guide = AddGuide(Root(), false, 40);
    // This first draw proves that the guide can be painted. Printing and export are then switched
    // on one at a time and off again, so each 0 has a single cause.
    EXPECT_EQ(guide.Draw(), 1);
    m_Surface.GetDC().m_bPrinting = TRUE;
    EXPECT_EQ(guide.Draw(), 0);
    m_Surface.GetDC().m_bPrinting = FALSE;
    m_Context.SetExportFlag(1);
    EXPECT_EQ(guide.Draw(), 0);
    m_Context.SetExportFlag(0);
    EXPECT_EQ(guide.Draw(), 1); // the screen is unaffected
    guide.SetTrackMode(3);
    EXPECT_EQ(guide.Draw(), 0); // the drag feedback draws it meanwhile
}

TEST_F(GuideFigureTest, GuidesAddNothingToBoundsOrThePageExtent)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& box = AddBox(group);
    Place(box, {.width = 100, .height = 50, .originX = 10, .originY = 20});
    // The bounds are brought up to date before the reference values are read; the loop does the
    // same after adding its guides.
    Root().UpdateBounds();
    CDPoint min;
    CDPoint max;
    ASSERT_TRUE(Root().GetBounds(min, max));
    BOOL first = TRUE;
    CDPoint unionMin;
    CDPoint unionMax;
    Root().UnionBounds(unionMin, unionMax, first);

    // -5000 and 9000 lie far beyond the box on either side, so a guide that counted would stretch
    // the bounds up or down. The guides of earlier rounds stay in the tree.
    for (const double position : {-5000.0, 60.0, 9000.0}) {
        SCOPED_TRACE(position);
        CGuideFigure& guide = AddGuide(Root(), true, position);
        AddGuide(Root(), false, position);
        AddGuide(group, true, position);
        guide.UpdateBounds();
        Root().UpdateBounds();
        CDPoint own;
        CDPoint ownMax;
        EXPECT_FALSE(guide.GetBounds(own, ownMax));
        // TRUE means that no box has been taken in yet. A guide must leave it so, or the next
        // figure would be joined to a minimum and maximum that were never set.
        BOOL guideFirst = TRUE;
        EXPECT_FALSE(guide.GetBoundsIfVisible(own, ownMax, guideFirst));
        EXPECT_TRUE(guideFirst);
        CDPoint afterMin;
        CDPoint afterMax;
        ASSERT_TRUE(Root().GetBounds(afterMin, afterMax));
        EXPECT_EQ(afterMin, min);
        EXPECT_EQ(afterMax, max);
        // The flag is passed by reference and was used by the earlier union, so it is set again to
        // start a new one.
        first = TRUE;
        CDPoint afterUnionMin;
        CDPoint afterUnionMax;
        Root().UnionBounds(afterUnionMin, afterUnionMax, first);
        EXPECT_EQ(afterUnionMin, unionMin);
        EXPECT_EQ(afterUnionMax, unionMax);
    }
}

TEST_F(GuideFigureTest, InvalidateCoversTheGuideAcrossTheDevice)
{
    CGuideFigure& horizontal = AddGuide(Root(), true, 40);
    m_Context.SetChangeRect(CDRect());
    horizontal.Invalidate();
    // Device x -32000 and 32000 lie at document x -32023 and 31977.
    EXPECT_EQ(m_Context.GetChangeRect(), CDRect(-32028, 35, 31982, 45));

    CGuideFigure& vertical = AddGuide(Root(), false, 70);
    m_Context.SetChangeRect(CDRect());
    vertical.Invalidate();
    // Along y the device range starts at document -32000 - 5 = -32005 and ends at 31995; five more
    // units on each side give -32010 and 32000.
    EXPECT_EQ(m_Context.GetChangeRect(), CDRect(65, -32010, 75, 32000));
}

TEST_F(GuideFigureTest, LineAndDashedMarksLieOnTheirPixels)
{
    struct Case {
        const char* what;
        bool horizontal;
        double position; // document units
        int device;      // the device coordinate of the guide
        int anchor;      // the device coordinate of the page origin along the guide
    };
    // The device coordinate adds the page origin across the guide: 40 + 5 = 45 and 50 + 23 = 73.
    // The anchor is the origin's other part, from which the dashes are counted.
    const Case cases[] = {
        {"horizontal", true, 40, 45, 23},
        {"vertical", false, 50, 73, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a blank image, so its colour counts start at zero. The context is pointed
        // back at m_Surface at the end of the round, before this surface goes out of scope.
        CTestSurface surface(200, 150, kWhite);
        m_Context.SetDC(&surface.GetDC());
        CGuideFigure& guide = AddGuide(Root(), c.horizontal, c.position);
        const int length = c.horizontal ? 200 : 150;
        std::vector<COLORREF> pixels;
        // Addresses a pixel by its place along and across the guide, so that one set of checks
        // serves both orientations. It captures the vector by reference and so reads whatever
        // GetPixels returned last.
        const auto pixel = [&](int along, int across) {
            const int x = c.horizontal ? along : across;
            const int y = c.horizontal ? across : along;
            return pixels[static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)];
        };

        ASSERT_EQ(guide.Draw(), 1);
        pixels = surface.GetPixels();
        int lineCount = 0;
        for (int i = 0; i < length; ++i)
            lineCount += pixel(i, c.device) == CGuideFigure::kGuideColor ? 1 : 0;
        EXPECT_EQ(lineCount, length);
        // The whole image holds as many guide-coloured pixels as the line itself, so nothing was
        // painted beside it.
        EXPECT_EQ(surface.CountPixels(CGuideFigure::kGuideColor), length)
            << surface.Picture(CGuideFigure::kGuideColor);

        CPen red(PS_SOLID, 3, kRed); // the marks are one pixel wide in the pen's colour
        surface.GetDC().SelectObject(&red);
        guide.DrawMarks({}, 1, -1);
        EXPECT_EQ(surface.GetDC().GetCurrentPen(), &red);
        pixels = surface.GetPixels();
        std::string expected;
        // Dashes are 7 pixels on and 3 off, counted from the anchor. The second modulo keeps the
        // remainder positive left of it: with anchor 23, i = 0 gives -3 + 10 = 7, a gap, and i = 3
        // gives 0, the start of a dash.
        for (int i = 0; i < length; ++i)
            expected += ((i - c.anchor) % 10 + 10) % 10 < 7 ? '#' : '.';
        for (const int side : {c.device - 1, c.device + 1}) {
            std::string row;
            for (int i = 0; i < length; ++i)
                row += pixel(i, side) == kRed ? '#' : '.';
            EXPECT_EQ(row, expected) << "beside the guide at " << side;
        }
        const auto dashPixels = std::count(expected.begin(), expected.end(), '#');
        EXPECT_EQ(surface.CountPixels(kRed), 2 * dashPixels); // nothing anywhere else
        // The marks run on the two neighbouring pixel rows or columns and must not paint over the
        // guide.
        EXPECT_EQ(surface.CountPixels(CGuideFigure::kGuideColor), length);
        m_Context.SetDC(&m_Surface.GetDC());
    }
}

TEST_F(GuideFigureTest, RulerDragPlacesAGuideLastOnTheCurrentLayer)
{
    AddBox(Root());
    CGuideFigure& older = AddGuide(Root(), false, 10);
    Drawing().SetCurrentLayer(4);
    m_Context.SetChangeRect(CDRect());

    CGuideFigure* guide = CGuideFigure::PlaceFromRuler(Root(), {30, 70}, TRUE);
    ASSERT_NE(guide, nullptr);
    // The box is child 0 and the older guide child 1, so the new guide comes last.
    EXPECT_EQ(Root().GetChild(2), guide);
    EXPECT_EQ(Root().GetChild(1), &older);
    EXPECT_TRUE(guide->IsHorizontal());
    EXPECT_EQ(guide->OriginX.GetValue(), 0.0);
    EXPECT_EQ(guide->OriginY.GetValue(), 70.0);
    EXPECT_EQ(guide->GetLayer(), 4);
    EXPECT_EQ(guide->GetTrackMode(), 3); // ready for the move drag
    EXPECT_FALSE(m_Context.GetChangeRect().IsEmpty());
    // A figure added afterwards still goes in front of the guides.
    const int boxIndex = Root().AddChild(std::make_unique<CBoxFigure>());
    // The new box goes in right behind the first box at 0 and pushes the two guides to 2 and 3.
    EXPECT_EQ(boxIndex, 1);

    CGroupFigure& group = AddGroup(Root());
    EXPECT_EQ(CGuideFigure::PlaceFromRuler(group, {30, 70}, TRUE), nullptr);
    Drawing().SetShowGuides(FALSE);
    // Counted after the group was added, to show that a refused placement leaves no figure behind.
    const std::size_t count = Root().GetChildCount();
    EXPECT_EQ(CGuideFigure::PlaceFromRuler(Root(), {30, 70}, FALSE), nullptr);
    EXPECT_EQ(Root().GetChildCount(), count);
}

TEST_F(GuideFigureTest, CloneKeepsOrientationAndCoordinate)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        CGuideFigure& guide = AddGuide(Root(), horizontal, 75.5);
        guide.SetLayer(3);
        const std::unique_ptr<CFigure> copy = guide.Clone();
        ASSERT_TRUE(copy);
        // Has to hold before the downcast below, which is valid only for a guide.
        ASSERT_EQ(copy->GetType(), FigureType::Guide);
        const auto& copied = static_cast<const CGuideFigure&>(*copy);
        EXPECT_EQ(copied.IsHorizontal(), horizontal);
        EXPECT_EQ(copied.GetPosition(), 75.5);
        EXPECT_EQ(copied.OriginX.GetValue(), guide.OriginX.GetValue());
        EXPECT_EQ(copied.GetLayer(), 3);
    }
}

TEST(FigureFactoryTest, MakesTheKindsItKnowsByTypeCode)
{
    struct Case {
        int code;
        bool made;
    };
    // A code without a kind must give null rather than some default figure; a known one must give
    // a figure that reports the same code back.
    const Case cases[] = {{1, true}, {2, true}, {4, true}, {0, false}, {8, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::unique_ptr<CFigure> figure = CreateFigureOfType(c.code);
        ASSERT_EQ(figure != nullptr, c.made);
        if (figure) {
            EXPECT_EQ(static_cast<int>(figure->GetType()), c.code);
        }
    }
}

} // namespace
