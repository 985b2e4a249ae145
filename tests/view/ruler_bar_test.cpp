/*
 * Checks rulers on two levels: the arithmetic that turns a scale into ticks and labels, and the
 * ruler windows beside a view. The arithmetic tests fill in a scale by hand and compare positions,
 * lengths and texts, so they need no window. The window tests build a view with two rulers, then
 * read back the scale taken from the view, compare painted pixels or call the mouse handlers
 * directly. Horizontal ruler coordinates run 18 pixels ahead of the view's. Mouse capture and
 * recorded keys outlive a window, so the loop over refused drags resets them after each case.
 */
#include "document/page.h"
#include "support/test_paths.h"
#include "figures/group_figure.h"
#include "geometry/golden_image.h"
#include "interaction/grid_step.h"
#include "view/ruler_frame_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// The ticks as (position, length, label) triples, labels empty for the short ticks.
struct Tick {
    int position;
    int length;
    std::string label;
    friend bool operator==(const Tick&, const Tick&) = default;
    // GoogleTest finds this operator through the argument's type and prints readable ticks when a
    // comparison fails, instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Tick& t)
    {
        return out << "{" << t.position << ", " << t.length << ", \"" << t.label << "\"}";
    }
};

// Replaces each computed value by its formatted text, so one comparison covers both the placing of
// ticks and the wording of labels. An empty label marks an unlabelled tick, which the tests below
// use as a filter.
std::vector<Tick> TicksOf(const RulerScaleInput& input)
{
    std::vector<Tick> ticks;
    for (const RulerTick& tick : ComputeRulerTicks(input))
        ticks.push_back({tick.position, tick.length,
                         tick.labelled ? FormatRulerLabel(tick.value) : std::string()});
    return ticks;
}

/// Compares a block of a window's pixels with a golden PNG under tests/data/view/ (written
/// instead with SCHEMOGRAPH_UPDATE_GOLDEN set).
void ExpectWindowMatchesGolden(CWnd& window, RECT block, const std::string& name)
{
    // Pixels are gathered row by row from the top, the order in which they are written to and
    // compared with the PNG. The right and bottom edges of the block are exclusive.
    std::vector<COLORREF> pixels;
    for (int y = block.top; y < block.bottom; ++y)
        for (int x = block.left; x < block.right; ++x)
            pixels.push_back(window.GetWindowPixel(x, y));
    const int width = block.right - block.left;
    const int height = block.bottom - block.top;
    const std::string path = std::string(SCHEMOGRAPH_TEST_DATA) + "/view/" + name;
    // Only the presence of the variable counts, so even the value 0 rewrites the image. Nothing is
    // compared in that run.
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden::WritePng(path, pixels, width, height)) << path;
        return;
    }
    int goldenWidth = 0;
    int goldenHeight = 0;
    const std::vector<COLORREF> expected = golden::ReadPng(path, goldenWidth, goldenHeight);
    // The pixel lists are flat and carry no shape, so the sizes are compared first. A failed
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(goldenWidth, width) << path;
    ASSERT_EQ(goldenHeight, height) << path;
    EXPECT_EQ(pixels, expected) << path;
}

} // namespace

TEST(RulerScale, CentimetresAtActualSizeFromThePageEdge)
{
    // 1 cm = 40 pixels at 0.4 pixels per 0.1 mm; the page's left edge at 30.
    const RulerScaleInput input{.divisionPixels = ComputeRulerStep(100, 0.4, 1, 1, 1, false),
                                .divisionValue = GetGridStep(100, 1) * RoundGridStep(1),
                                .pageOrigin = 30,
                                .visibleStart = 0,
                                .visibleEnd = 72};
    // Ticks stand every 40 / 10 = 4 pixels, counted from the origin at 30 in both directions: 30 -
    // 7 * 4 = 2 is the first one visible. Whole divisions get length 18, halves 13 and the others
    // 9.
    const std::vector<Tick> expected{
        {2, 9, ""},   {6, 9, ""},    {10, 13, ""}, {14, 9, ""}, {18, 9, ""}, {22, 9, ""},
        {26, 9, ""},  {30, 18, "0"}, {34, 9, ""},  {38, 9, ""}, {42, 9, ""}, {46, 9, ""},
        {50, 13, ""}, {54, 9, ""},   {58, 9, ""},  {62, 9, ""}, {66, 9, ""}, {70, 18, "1"}};
    EXPECT_EQ(TicksOf(input), expected);
}

TEST(RulerScale, NegativeLabelsLeftOfThePage)
{
    const RulerScaleInput input{.divisionPixels = 40,
                                .divisionValue = 1,
                                .pageOrigin = 100,
                                .visibleStart = 0,
                                .visibleEnd = 140};
    std::vector<std::string> labels;
    std::vector<int> positions;
    for (const Tick& tick : TicksOf(input)) {
        if (!tick.label.empty()) {
            labels.push_back(tick.label);
            positions.push_back(tick.position);
        }
    }
    // With 40 pixels per division and zero at 100, position 20 is (20 - 100) / 40 = -2. The tick
    // at 140 shows that the end of the visible range is included.
    EXPECT_EQ(labels, (std::vector<std::string>{"-2", "-1", "0", "1"}));
    EXPECT_EQ(positions, (std::vector<int>{20, 60, 100, 140}));
}

TEST(RulerScale, FractionalInchesInEighths)
{
    // Half an inch per division at 100 %: 50.8 pixels, eighths of 6.35 pixels.
    const RulerScaleInput input{.divisionPixels = ComputeRulerStep(254, 0.4, 1, 1, 1, true),
                                .divisionValue = GetGridStep(254, 1),
                                .pageOrigin = 0,
                                .visibleStart = 0,
                                .visibleEnd = 51,
                                .eighths = true};
    // Positions are rounded to the nearest pixel from the exact multiple, so the error does not
    // add up: 5 * 6.35 = 31.75 gives 32, and 8 * 6.35 = 50.8 gives 51. Quarters have their own
    // length, 11, between the half's 13 and the eighth's 9.
    const std::vector<Tick> expected{{0, 18, "0"}, {6, 9, ""},   {13, 11, ""},
                                     {19, 9, ""},  {25, 13, ""}, {32, 9, ""},
                                     {38, 11, ""}, {44, 9, ""},  {51, 18, "0.5"}};
    EXPECT_EQ(TicksOf(input), expected);
}

TEST(RulerScale, LargeValuesOnANarrowDivisionDoubleIt)
{
    // A division of 40 pixels is too narrow for a value this large, so the labels move 80 pixels
    // apart and count in twos: 2E6 at 80, 4E6 at 160.
    const RulerScaleInput input{.divisionPixels = 40,
                                .divisionValue = 1000000,
                                .pageOrigin = 0,
                                .visibleStart = 0,
                                .visibleEnd = 160};
    std::vector<Tick> labelled;
    for (const Tick& tick : TicksOf(input))
        if (!tick.label.empty())
            labelled.push_back(tick);
    EXPECT_EQ(labelled, (std::vector<Tick>{{0, 18, "0"}, {80, 18, "2E6"}, {160, 18, "4E6"}}));
    // A wide division keeps its step.
    const RulerScaleInput wide{.divisionPixels = 41,
                               .divisionValue = 1000000,
                               .pageOrigin = 0,
                               .visibleStart = 0,
                               .visibleEnd = 41};
    // One pixel more is enough to keep the step. Had it been doubled to 82, no label 1E6 would
    // stand at 41.
    EXPECT_EQ(TicksOf(wide).back(), (Tick{41, 18, "1E6"}));
}

TEST(RulerScale, BrokenDivisionsGiveNoTicks)
{
    // Half a pixel is positive and still yields nothing. NaN is listed because every ordered
    // comparison with it is false, so a guard such as pixels < 1 alone would let it through.
    for (double pixels : {0.0, 0.5, -40.0, std::nan("")}) {
        const RulerScaleInput input{.divisionPixels = pixels,
                                    .divisionValue = 1,
                                    .pageOrigin = 0,
                                    .visibleStart = 0,
                                    .visibleEnd = 500};
        EXPECT_TRUE(ComputeRulerTicks(input).empty()) << pixels;
    }
}

TEST(RulerScale, LabelTexts)
{
    // Digits are cut off, not rounded: 123456.789 gives 123456 and 15000000 gives 1E7. From a
    // million on, one digit and an exponent remain. A value too small to show becomes 0 without a
    // minus sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {1, "1"},
        {12.5, "12.5"},
        {100, "100"},
        {-0.25, "-0.25"},
        {-1, "-1"},
        {0.03125, "0.03125"},
        {0.0000001, "0"},
        {-0.0000001, "0"},
        {123456.789, "123456"},
        {-12345.678, "-12345.6"},
        {999999, "999999"},
        {1000000, "1E6"},
        {2000000, "2E6"},
        {15000000, "1E7"},
        {-2500000, "-2E6"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatRulerLabel(value), text) << value;
}

TEST(RulerScale, LabelsAreCutAtTheEdge)
{
    // Whole characters are dropped from the end until the rest fits between start and edge. For a
    // start of 100, edge 121 still holds all of 12.5, while 120 loses the 5. An edge at or before
    // the start leaves nothing, and negative coordinates work the same way.
    const struct {
        const char* label;
        int start;
        int edge;
        const char* shown;
    } cases[] = {
        {"12.5", 100, 200, "12.5"}, {"12.5", 100, 121, "12.5"}, {"12.5", 100, 120, "12."},
        {"12.5", 100, 115, "12"},   {"12.5", 100, 101, ""},     {"12.5", 100, 50, ""},
        {"-3", -120, -100, "-3"},   {"-3", -120, -112, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRulerLabel(c.label, c.start, c.edge), c.shown) << c.label << c.edge;
}

TEST(RulerBar, ScaleFollowsThePageOfTheView)
{
    RulerWindow window(400, 300, 500, 400);
    // The page (200 x 160 pixels) is centred: its left edge at 100, top at 70 in the view.
    const RECT page = window.view.GetPageRect();
    ASSERT_EQ(page.left, 100);
    const RulerScaleInput horizontal = window.horz.GetScaleInput(window.view);
    // The horizontal ruler starts above the vertical one: the view begins at 18.
    EXPECT_EQ(horizontal.pageOrigin, 18 + page.left);
    EXPECT_EQ(horizontal.visibleStart, 18);
    // The view's width of 400 is shifted by the same 18 pixels.
    EXPECT_EQ(horizontal.visibleEnd, 418);
    EXPECT_EQ(horizontal.divisionPixels, 40);
    EXPECT_EQ(horizontal.divisionValue, 1);
    const RulerScaleInput vertical = window.vert.GetScaleInput(window.view);
    // The vertical ruler begins level with the view, so its origin is the page's top without an
    // offset.
    EXPECT_EQ(vertical.pageOrigin, page.top);
    EXPECT_EQ(vertical.visibleEnd, 300);
    // The thickness stays 18 however much room is offered; only that side of the result is
    // checked.
    EXPECT_EQ(window.horz.CalcFixedLayout(SIZE{500, 500}).cy, 18);
    EXPECT_EQ(window.vert.CalcFixedLayout(SIZE{500, 500}).cx, 18);
    EXPECT_TRUE(window.horz.IsHorizontal());
    EXPECT_FALSE(window.vert.IsHorizontal());
}

TEST(RulerBar, GoldenTicksOfBothRulers)
{
    RulerWindow window(200, 160, 300, 200);
    for (CRulerBar* ruler : {&window.horz, &window.vert}) {
        // Both rulers are painted at once, because the pixels are read back directly afterwards.
        ruler->Invalidate(FALSE);
        ruler->UpdateWindow();
    }
    // The rows (columns) below (right of) the labels and the unit: ticks and frame only.
    ExpectWindowMatchesGolden(window.horz, RECT{18, 11, 218, 18}, "ruler_horizontal_ticks.png");
    ExpectWindowMatchesGolden(window.vert, RECT{11, 0, 18, 160}, "ruler_vertical_ticks.png");
}

TEST(RulerBar, MarkerIsDrawnTwiceToRemoveIt)
{
    RulerWindow window(200, 160, 300, 200);
    // The ruler must be painted before its pixel is sampled, since that colour is the reference
    // for both later checks.
    window.horz.Invalidate(FALSE);
    window.horz.UpdateWindow();
    const COLORREF before = window.horz.GetWindowPixel(50, 9);
    POINT screen{50, 9};
    window.horz.ClientToScreen(&screen);
    // The position is taken in screen coordinates, hence the conversion from the ruler's own.
    window.horz.ShowPosition(screen);
    EXPECT_EQ(window.horz.GetMarkerPosition().x, 50);
    EXPECT_NE(window.horz.GetWindowPixel(50, 9), before);
    POINT elsewhere{120, 9};
    window.horz.ClientToScreen(&elsewhere);
    window.horz.ShowPosition(elsewhere);
    // No repaint is requested between the two calls, so moving the marker must itself restore the
    // pixels at its old place.
    EXPECT_EQ(window.horz.GetWindowPixel(50, 9), before);
}

TEST(RulerBar, GuideDraggedOutOfARuler)
{
    enum class Refusal { None, GuidesHidden, ScrollHand, Space, GroupWindow, NoGuidesRuler };
    const struct {
        Refusal refusal;
        bool starts;
        // The expected cursor is separate from whether a drag starts: a group window refuses the
        // guide yet keeps the normal horizontal cursor.
        UINT cursor;
    } cases[] = {
        {Refusal::None, true, CRulerBar::kCursorHorizontal},
        {Refusal::GuidesHidden, false, CRulerBar::kCursorNoGuides},
        {Refusal::ScrollHand, false, CRulerBar::kCursorNoGuides},
        {Refusal::Space, false, CRulerBar::kCursorNoGuides},
        {Refusal::GroupWindow, false, CRulerBar::kCursorHorizontal},
        {Refusal::NoGuidesRuler, false, CRulerBar::kCursorNoGuides},
    };
    for (const auto& c : cases) {
        RulerWindow window(300, 200, 2100, 2970, 7,
                           c.refusal == Refusal::NoGuidesRuler ? FALSE : TRUE);
        CGroupFigure group;
        switch (c.refusal) {
        case Refusal::GuidesHidden: window.document.GetDrawing().SetShowGuides(FALSE); break;
        case Refusal::ScrollHand: window.view.SetTool(17); break;
        case Refusal::Space: RecordKeyState(VK_SPACE, true); break;
        case Refusal::GroupWindow:
            group.SetId(5);
            window.view.SetShownFigure(&group);
            break;
        default: break;
        }
        window.horz.OnLButtonDown(MK_LBUTTON, CPoint(118, 9));
        // Pressing the button captures the mouse even where a guide will be refused; the refusal
        // shows only once the pointer enters the view.
        EXPECT_EQ(CWnd::GetCapture(), &window.horz);
        // Still in the ruler: nothing starts.
        window.horz.OnMouseMove(MK_LBUTTON, CPoint(118, 12));
        EXPECT_NE(window.Context().GetDragAction(), 27);
        EXPECT_EQ(window.horz.GetClassCursor(), c.cursor);
        // Into the view, 40 pixels below its top edge.
        window.horz.OnMouseMove(MK_LBUTTON, CPoint(118, 58));
        EXPECT_EQ(window.Context().GetDragAction() == 27, c.starts) << static_cast<int>(c.refusal);
        if (c.starts) {
            // The ruler point (118, 58) becomes (100, 40) in the view, less 18 on each axis: the
            // vertical ruler's width and this ruler's own height.
            EXPECT_EQ(window.view.m_GuideStartPoint, CPoint(100, 40));
            EXPECT_TRUE(window.view.m_bGuideHorizontal);
        }
        // A started guide drag holds the capture in the view; the ruler never keeps it.
        EXPECT_EQ(CWnd::GetCapture(), c.starts ? static_cast<CWnd*>(&window.view) : nullptr);
        CWnd::ReleaseCapture();
        // The recorded key does not belong to the window, so a Space left pressed would make the
        // next cases refuse their guides too.
        RecordKeyState(VK_SPACE, false);
        // The group is declared after the window and destroyed before it, so the view is turned
        // back to the page's root while the group still exists.
        window.view.SetShownFigure(window.document.GetDrawing().GetPage(0)->GetRoot());
    }
}

TEST(RulerBar, VerticalRulerStartsAVerticalGuide)
{
    RulerWindow window(300, 200, 2100, 2970);
    window.vert.OnLButtonDown(MK_LBUTTON, CPoint(9, 50));
    window.vert.OnMouseMove(MK_LBUTTON, CPoint(60, 50));
    EXPECT_EQ(window.Context().GetDragAction(), 27);
    EXPECT_FALSE(window.view.m_bGuideHorizontal);
    // Only x is shifted, 60 - 18 = 42, because the vertical ruler lies to the left of the view and
    // shares its top edge.
    EXPECT_EQ(window.view.m_GuideStartPoint, CPoint(42, 50));
    EXPECT_EQ(window.vert.GetClassCursor(), CRulerBar::kCursorVertical);
}
