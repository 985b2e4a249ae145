/*
 * Checks where a text block lies and how it moves, turns, grows and maps points. A point passes
 * from text coordinates through the figure's to the page, and back by the inverse steps, so a
 * turned or mirrored figure affects the result. Tests place the figure, recalculate the text's
 * cells where its size or cells changed, refresh, and only then compare positions. Operations that
 * can be recorded run between BeginEdit and EndEdit or CancelEdit, and the recorded kinds show
 * which steps were really taken.
 */
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kTolerance = 1e-9;

TEST_F(TextBlockTest, DefaultPinLiesOnTheFigureCentre)
{
    EXPECT_TRUE(Block().IsDefaultPlacement());
    const CDPoint pin(Block().GetTextPinX(), Block().GetTextPinY());
    // The text pin (100, 50) and the figure's pin fall on the same page point when nothing has
    // been moved, so both directions can be checked with one pair of points.
    ExpectNear(Block().TextToPage(pin), CDPoint(300, 200));
    ExpectNear(Block().PageToText(CDPoint(300, 200)), pin);
    CDPoint inPage;
    Block().GetPinInPage(inPage);
    ExpectNear(inPage, CDPoint(300, 200));
}

TEST_F(TextBlockTest, FlippedOwnerMirrorsTextPointsAndTurns)
{
    Place(*m_Figure, {.width = 200,
                      .height = 100,
                      .originX = 300,
                      .originY = 200,
                      .flipX = true,
                      .pinX = 100,
                      .pinY = 50});
    Refresh();
    // Mirroring runs across the width of 200: x becomes 200 - 30 = 170, and y stays because only
    // the x axis is flipped.
    EXPECT_EQ(Block().FlipCorrected(CDPoint(30, 10)), CDPoint(170, 10));
    // A mirrored figure reverses the sense of turning, so a turn of 0.1 seen on the page has to be
    // stored as -0.1.
    Block().Rotate(0.1, CDPoint());
    EXPECT_NEAR(Block().GetTextAngle(), -0.1, kTolerance);
    // The origin stays: it is the pin the text turns about.
    EXPECT_NEAR(Block().GetTextOriginX(), 100, kTolerance);
    EXPECT_NEAR(Block().GetTextOriginY(), 50, kTolerance);
}

TEST_F(TextBlockTest, MoveByTurnsThePageVectorIntoTheFigure)
{
    Place(*m_Figure, {.width = 200,
                      .height = 100,
                      .originX = 300,
                      .originY = 200,
                      .angleDegrees = 90,
                      .pinX = 100,
                      .pinY = 50});
    Refresh();
    // The figure is turned by 90 degrees, so the page vector is turned back by 90 before it is
    // added: (10, 0) becomes (0, -10) and the origin's y goes from 50 to 40. The later (0, 5)
    // becomes (5, 0) and takes x from 100 to 105.
    Block().MoveBy(CDPoint(10, 0));
    EXPECT_NEAR(Block().GetTextOriginX(), 100, kTolerance);
    EXPECT_NEAR(Block().GetTextOriginY(), 40, kTolerance);
    Block().MoveBy(CDPoint(0, 5));
    EXPECT_NEAR(Block().GetTextOriginX(), 105, kTolerance);
}

TEST_F(TextBlockTest, KeepOriginProportional)
{
    // At size 1 an origin in the middle is tied to the size, but 0.4 stays a plain number. At size
    // 200 an origin of 50 is tied with the factor 50 / 200 = 0.25.
    const struct {
        double size;
        double origin;
        bool scaled;
        double value; // after evaluating again
    } rows[] = {{1, 0.5, true, 0.5}, {1, 0.4, false, 0.4}, {200, 50, true, 50}};
    for (const auto& row : rows) {
        m_Figure->Width.SetValue(row.size);
        CTextBlock& b = Block();
        b.TextOriginX.ClearFormula();
        b.TextOriginX.SetValue(row.origin);
        b.KeepOriginProportional(b.TextOriginX, m_Figure->Width);
        EXPECT_EQ(b.TextOriginX.IsScaled() != FALSE, row.scaled) << row.size << " " << row.origin;
        b.TextOriginX.ForceRecalc();
        EXPECT_NEAR(b.GetTextOriginX(), row.value, kTolerance);
        if (row.scaled) {
            // Doubling the size shows that the link is live: an origin of 50 must become 100 after
            // recalculation.
            m_Figure->Width.SetValue(row.size * 2);
            b.TextOriginX.ForceRecalc();
            EXPECT_NEAR(b.GetTextOriginX(), row.value * 2, kTolerance);
        }
    }
    // A formula is left alone.
    Block().TextOriginY.SetFormula("Height*0.3");
    Block().KeepOriginProportional(Block().TextOriginY, m_Figure->Height);
    EXPECT_EQ(Block().TextOriginY.GetFormula(), "Height*0.3");
}

TEST_F(TextBlockTest, GrowByKeepsTheAnchoredEdge)
{
    // The anchor is the side towards which the text grows: 1 keeps the left edge, -1 the right
    // edge and 0 the middle. Text coordinates start at the left, so with 20 added the right edge
    // moves from 100 to 120 and the middle from 50 to 60, though their place on the page must not
    // change.
    const struct {
        int anchorX;
        double keptX; // text-local x of the edge that stays, before the growth
        double keptXAfter;
    } rows[] = {{-1, 100, 120}, {0, 50, 60}, {1, 0, 0}};
    for (const auto& row : rows) {
        // Growing rewrites the size and origin cells, so each row starts again from a 100 by 50
        // figure and default formulas.
        Place(*m_Figure,
              {.width = 100, .height = 50, .originX = 300, .originY = 200, .pinX = 50, .pinY = 25});
        for (CCell* cell :
             {static_cast<CCell*>(&Block().TextWidth), static_cast<CCell*>(&Block().TextHeight),
              static_cast<CCell*>(&Block().TextOriginX), static_cast<CCell*>(&Block().TextOriginY),
              static_cast<CCell*>(&Block().TextPinX), static_cast<CCell*>(&Block().TextPinY)})
            cell->ClearFormula();
        Block().SetDefaultFormulas();
        Block().RecalcTransform();
        Refresh();
        // The page position has to be taken before growing; it is the reference for the kept edge
        // afterwards.
        const CDPoint before = Block().TextToPage(CDPoint(row.keptX, 25));
        m_Document.BeginEdit();
        EXPECT_TRUE(Block().GrowBy(20, 0, row.anchorX, 1));
        EXPECT_EQ(RecordedKinds(), (std::vector<int>{TextEditKind::SetTextBox}));
        m_Document.EndEdit();
        EXPECT_DOUBLE_EQ(Block().GetTextWidth(), 120);
        EXPECT_DOUBLE_EQ(Block().GetTextHeight(), 50);
        ExpectNear(Block().TextToPage(CDPoint(row.keptXAfter, 25)), before);
        EXPECT_TRUE(Block().GetChangeFlags() & TextChange::SizeFormulas);
        EXPECT_TRUE(Block().GetChangeFlags() & TextChange::OriginFormulas);
        // Flushing here keeps this row's flags from satisfying the next row's checks.
        Block().FlushChanges();
    }
}

TEST_F(TextBlockTest, GrowByOnGuardedSizesDoesNothing)
{
    // With both sizes guarded, growing must report FALSE and record nothing, or undo would hold a
    // step that changed nothing.
    Block().TextWidth.SetGuarded(TRUE);
    Block().TextHeight.SetGuarded(TRUE);
    m_Document.BeginEdit();
    EXPECT_FALSE(Block().GrowBy(20, 10, 1, 1));
    EXPECT_FALSE(Block().GrowBy(0, 0, 1, 1));
    EXPECT_TRUE(RecordedKinds().empty());
    m_Document.CancelEdit();
    EXPECT_DOUBLE_EQ(Block().GetTextWidth(), 200);
}

TEST_F(TextBlockTest, FitToOwnerOfADefaultBlockRecordsNothing)
{
    // Flags left from the set-up are cleared first, so the final 0 shows that fitting raised none
    // itself.
    Block().FlushChanges();
    const double before[] = {Block().GetTextWidth(), Block().GetTextHeight(),
                             Block().GetTextOriginX(), Block().GetTextOriginY()};
    m_Document.BeginEdit();
    Block().FitToOwner();
    EXPECT_TRUE(RecordedKinds().empty());
    m_Document.CancelEdit();
    const double after[] = {Block().GetTextWidth(), Block().GetTextHeight(),
                            Block().GetTextOriginX(), Block().GetTextOriginY()};
    // Exact equality is intended: a block already in its default place must not be recalculated
    // into slightly different numbers.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]);
    EXPECT_TRUE(Block().TextWidth.IsScaled());
    EXPECT_EQ(Block().GetChangeFlags(), 0);
}

TEST_F(TextBlockTest, FitToOwnerRecordsEachStep)
{
    CTextBlock& b = Block();
    // Without their formulas these cells no longer follow the figure, so the width of 150 and the
    // x origin of 20 count as real deviations, along with the angle of 0.3.
    for (CCell* cell : {static_cast<CCell*>(&b.TextWidth), static_cast<CCell*>(&b.TextOriginX),
                        static_cast<CCell*>(&b.TextOriginY)})
        cell->ClearFormula();
    b.TextAngle.SetValue(0.3);
    b.TextWidth.SetValue(150);
    b.TextOriginX.SetValue(20);
    m_Document.BeginEdit();
    b.FitToOwner();
    // The order matters as well as the set: move, then box, then turn, one record for each step.
    EXPECT_EQ(RecordedKinds(), (std::vector<int>{TextEditKind::MoveText, TextEditKind::SetTextBox,
                                                 TextEditKind::RotateText}));
    m_Document.EndEdit();
    EXPECT_TRUE(b.IsDefaultPlacement());
}

TEST_F(TextBlockTest, FrameRectIsRoundedAndGrown)
{
    // The box spans 10.4 to 110.4 across and 20.6 to 70.6 down. Rounding gives 10, 110, 21 and 71,
    // and growing by 1 on each side gives the expected 9, 111, 20 and 72.
    Place(*m_Figure,
          {.width = 100, .height = 50, .originX = 60.4, .originY = 45.6, .pinX = 50, .pinY = 25});
    Block().RecalcTransform();
    Refresh();
    RECT frame{};
    Block().GetFrameRect(frame);
    EXPECT_EQ(frame.left, 9);
    EXPECT_EQ(frame.top, 20);
    EXPECT_EQ(frame.right, 111);
    EXPECT_EQ(frame.bottom, 72);
}

TEST_F(TextBlockTest, AreaPolygonIsLimitedAndNeedsText)
{
    std::vector<POINT> points;
    // Bounds alone are not enough: while the text is empty the polygon stays empty too.
    Block().SetLaidOutBounds(CDPoint(0, 0), CDPoint(200, 100));
    Block().WriteAreaPolygon(points, CDPoint(), 1, 1);
    EXPECT_TRUE(points.empty());

    Block().SetText("x");
    // The offset is subtracted before scaling. The left edge at page x 200 gives (200 - 100) * 2 =
    // 200, and the right edge at 400 gives 600; y runs from 150 - 100 = 50 to 150. The fifth point
    // repeats the first to close the outline.
    Block().WriteAreaPolygon(points, CDPoint(100, 100), 2, 1);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].x, 200);
    EXPECT_EQ(points[0].y, 50);
    EXPECT_EQ(points[2].x, 600);
    EXPECT_EQ(points[2].y, 150);
    EXPECT_EQ(points[4].x, points[0].x);
    EXPECT_EQ(points[4].y, points[0].y);

    points.clear();
    // Here 400 * 200 = 80000 and 250 * -400 = -100000 pass the limits, so the coordinates are held
    // at 32000 and -32000.
    Block().WriteAreaPolygon(points, CDPoint(), 200, -400);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[2].x, 32000);
    EXPECT_EQ(points[2].y, -32000);
}

TEST_F(TextBlockTest, TextBoundsAreTheLaidOutCornersOnThePage)
{
    Block().SetText("x");
    // The text's corner (0, 0) lies at page (200, 150), so these bounds become (210, 170) and
    // (250, 190).
    Block().SetLaidOutBounds(CDPoint(10, 20), CDPoint(50, 40));
    // Starting from extremes on the wrong side lets any real corner replace them.
    CDPoint min(1e9, 1e9);
    CDPoint max(-1e9, -1e9);
    Block().GetTextBounds(min, max, TRUE);
    ExpectNear(min, CDPoint(210, 170));
    ExpectNear(max, CDPoint(250, 190));
}

// A page point taken into the text and back, under turned and flipped figures and texts; the
// text's page point also agrees with the figure's own mapping of its figure-local point.
TEST_F(TextBlockTest, PageToTextUndoesTextToPage)
{
    // The fixed seed repeats the same cases on each run, so a failure can be reproduced with the
    // same standard library.
    std::mt19937 random(23);
    // The range reaches just past pi on both sides and so covers a full turn. These are radians;
    // the figure's placement takes degrees, hence the factor 180 / pi below.
    std::uniform_real_distribution<double> angle(-3.2, 3.2);
    std::uniform_real_distribution<double> length(-300, 300);
    std::bernoulli_distribution flip(0.5);
    for (int i = 0; i < 200; ++i) {
        Place(*m_Figure, {.width = 200,
                          .height = 100,
                          .originX = length(random),
                          .originY = length(random),
                          .angleDegrees = angle(random) * 57.29577951308232,
                          .flipX = flip(random),
                          .flipY = flip(random),
                          .pinX = 60,
                          .pinY = 30});
        CTextBlock& b = Block();
        // The formulas must go first, or recalculating would replace the random angle and origin
        // with the defaults.
        for (CCell* cell : {static_cast<CCell*>(&b.TextAngle), static_cast<CCell*>(&b.TextOriginX),
                            static_cast<CCell*>(&b.TextOriginY)})
            cell->ClearFormula();
        b.TextAngle.SetValue(angle(random));
        b.TextOriginX.SetValue(length(random));
        b.TextOriginY.SetValue(length(random));
        b.RecalcTransform();
        Refresh();
        const CDPoint p(length(random), length(random));
        // The tolerance is wider than elsewhere because rounding builds up over several turns of
        // coordinates in the hundreds.
        ExpectNear(b.PageToText(b.TextToPage(p)), p, 1e-7);
        // Both routes to the page must agree: straight from the text, and through the figure's own
        // mapping.
        ExpectNear(b.TextToPage(p), m_Figure->LocalToPage(b.TextToFigure(p)), 1e-7);
        ExpectNear(b.FigureToText(b.TextToFigure(p)), p, 1e-7);
    }
}

} // namespace
