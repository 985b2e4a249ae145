/*
 * Checks the temporary shapes drawn over the view during a drag by comparing the window's pixels
 * before and after each call. Each test puts the view into the state of a drag by setting its
 * points, frames or preview members directly, draws, and looks at which pixels changed. Most then
 * draw again or withdraw the shape and expect the earlier picture back, since feedback that does
 * not cancel itself leaves traces on the drawing. The view must be painted and its context given a
 * window DC before the first picture is taken.
 */
#include "figure/figure_fixtures.h"
#include "platform/gdi/pen.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

/// A painted view whose context draws on the window for the length of the test.
struct FeedbackWindow {
    // Painting comes first, so that the pictures taken later start from a finished window, and
    // only then does the context get a DC to draw the feedback on.
    FeedbackWindow()
    {
        window.Paint();
        dc = std::make_unique<CClientDC>(&window.view);
        window.Context().SetDC(dc.get());
    }
    // The context lives in the window member, which outlasts the DC, so it has to let go of the DC
    // before that is destroyed.
    ~FeedbackWindow() { window.Context().SetDC(nullptr); }

    CSchematView& View() { return window.view; }
    CDrawContext& Context() { return window.Context(); }

    /// The pixels that differ from an earlier picture, as (x, y) pairs.
    std::vector<POINT> Changed(const std::vector<COLORREF>& before)
    {
        // Both pictures must have the same size, as they are compared index by index.
        const std::vector<COLORREF> now = window.Pixels();
        std::vector<POINT> changed;
        // Pixels are stored row by row, 400 to a row: index 805 is x = 5, y = 2. The divisor has
        // to match the width given to the window member.
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != before[i])
                changed.push_back(POINT{static_cast<LONG>(i % 400), static_cast<LONG>(i / 400)});
        return changed;
    }

    // Declared before the DC, so that it is destroyed after it: the DC was made for this window's
    // view.
    ViewWindow window{400, 300, 500, 400};
    std::unique_ptr<CClientDC> dc;
};

CFigure* AddBox(CSchematDoc& document, double x, double y)
{
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    auto box = std::make_unique<CBoxFigure>();
    Place(*box, {.width = 40, .height = 30, .originX = x, .originY = y});
    // The plain pointer stays valid after the move, since the root then owns the box.
    CFigure* added = box.get();
    root->AddChild(std::move(box));
    added->UpdateBounds();
    return added;
}

} // namespace

TEST(DragFeedback, CreationOutlinesDrawnTwiceLeaveTheWindowAsItWas)
{
    // A previous point with x = 0 stands for "same as the press point", the state before the first
    // move. The others start with an older position at (150, 50).
    const struct {
        int action;
        CDPoint previous;
        bool draws;
    } cases[] = {
        {3, {0, 0}, true},     {4, {0, 0}, true},    {6, {0, 0}, true},
        {31, {0, 0}, true},    {3, {150, 50}, true}, {6, {150, 50}, true},
        {31, {150, 50}, true}, {43, {0, 0}, false}, // without a two-dimensional stamp figure
        {20, {0, 0}, false},
    };
    for (const auto& c : cases) {
        FeedbackWindow feedback;
        CSchematView& view = feedback.View();
        feedback.Context().SetDragAction(c.action);
        view.m_ptPress = CDPoint(100, 100);
        view.m_ptPrevious = c.previous.x == 0 ? view.m_ptPress : c.previous;
        view.m_ptCurrent = CDPoint(300, 250);
        // Taken anew for each case, because every case has its own window.
        const std::vector<COLORREF> before = feedback.window.Pixels();
        view.DrawToolFeedback();
        EXPECT_EQ(!feedback.Changed(before).empty(), c.draws) << c.action;
        // The points are unchanged between the two calls, so the second covers the same pixels and
        // has to cancel the first.
        view.DrawToolFeedback();
        EXPECT_TRUE(feedback.Changed(before).empty()) << c.action;
    }
}

TEST(DragFeedback, StampOutlineForATwoDimensionalFigure)
{
    FeedbackWindow feedback;
    CSchematView& view = feedback.View();
    CFigure* box = AddBox(feedback.window.document, 100, 100);
    view.SelectFigure(box, FALSE);
    view.TakeStampFromSelection();
    // Without a stamp of this state action 43 draws nothing, as the table of the test above
    // expects, and the pixel count below would fail for the wrong reason.
    ASSERT_EQ(view.GetStampState(TRUE), 2);
    feedback.Context().SetDragAction(43);
    // At 0.4 pixels per unit, 100 and 200 units become pixels 40 and 80, a square with sides of 40
    // pixels. Each corner is counted once, hence 160.
    view.m_ptPress = view.m_ptPrevious = CDPoint(100, 100);
    view.m_ptCurrent = CDPoint(200, 200);
    const std::vector<COLORREF> before = feedback.window.Pixels();
    view.DrawToolFeedback();
    const std::vector<POINT> changed = feedback.Changed(before);
    // The outline from (40, 40) + page offset to (80, 80) + page offset: 4 x 40 pixels.
    EXPECT_EQ(changed.size(), 160u);
    view.DrawToolFeedback();
    EXPECT_TRUE(feedback.Changed(before).empty());
}

TEST(DragFeedback, ConnectTargetFrames)
{
    FeedbackWindow feedback;
    CSchematView& view = feedback.View();
    // The frames are drawn for this tool; the end of the test shows that tool 0 leaves them alone.
    view.SetTool(12);
    CGdiSurface window(feedback.dc.get());
    const std::vector<COLORREF> before = feedback.window.Pixels();

    // The caller sets the new frame, and the drawing call compares it with the old one, updates
    // the window and then remembers it as the old one.
    view.m_NewTargetFrame = RECT{50, 50, 120, 100};
    view.DrawConnectTargetFrames(&window);
    const std::vector<POINT> first = feedback.Changed(before);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(view.m_OldTargetFrame, (RECT{50, 50, 120, 100}));
    // The same frame again draws nothing.
    view.DrawConnectTargetFrames(&window);
    // An equal count shows that the frame was neither erased nor widened by the repeated call.
    EXPECT_EQ(feedback.Changed(before).size(), first.size());
    // An empty frame only erases the old one.
    view.m_NewTargetFrame = RECT{};
    view.DrawConnectTargetFrames(&window);
    EXPECT_TRUE(feedback.Changed(before).empty());
    EXPECT_EQ(view.m_OldTargetFrame, RECT{});
    // A move draws the new frame and erases the old.
    view.m_NewTargetFrame = RECT{50, 50, 120, 100};
    view.DrawConnectTargetFrames(&window);
    view.m_NewTargetFrame = RECT{200, 150, 260, 200};
    view.DrawConnectTargetFrames(&window);
    // The old frame lay between 50 and 120 across and 50 and 100 down, so any pixel left of it
    // fails. The limits are 2 pixels outside the new corner (200, 150), which leaves room for the
    // thickness of the frame.
    for (const POINT& p : feedback.Changed(before)) {
        EXPECT_GE(p.x, 198);
        EXPECT_GE(p.y, 148);
    }
    // Not for another tool.
    view.SetTool(0);
    // With tool 12 an empty frame would erase the one on the window; here it has to stay.
    view.m_NewTargetFrame = RECT{};
    view.DrawConnectTargetFrames(&window);
    EXPECT_FALSE(feedback.Changed(before).empty());
}

TEST(DragFeedback, SubPixelRubberBandsAreOneLine)
{
    // At 0.4 pixels per unit, 200 units are 80 pixels. A GDI line leaves out its end point and so
    // covers 80 columns, while a rectangle outline has both edges and covers 81.
    const struct {
        CDRect band;
        int rows;    // distinct rows changed
        int columns; // distinct columns changed
    } cases[] = {
        {CDRect(100, 100, 300, 101), 1, 80},  // 0.4 pixels high: a horizontal line
        {CDRect(100, 100, 101, 300), 80, 1},  // 0.4 pixels wide: a vertical line
        {CDRect(100, 100, 101, 101), 0, 0},   // a dot: a line of no length
        {CDRect(100, 100, 300, 300), 81, 81}, // a rectangle outline
    };
    for (const auto& c : cases) {
        FeedbackWindow feedback;
        CSchematView& view = feedback.View();
        view.m_RubberBand = c.band;
        CGdiSurface& surface = *feedback.Context().GetSurface();
        CPen white;
        white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
        CPen* oldPen = surface.SelectPen(&white);
        // XOR with white flips every colour bit, so drawing the same band a second time restores
        // the pixels.
        const int oldRop = surface.SetROP2(R2_XORPEN);
        const std::vector<COLORREF> before = feedback.window.Pixels();
        view.DrawRubberBand();
        // Sets count each row and column once, however many pixels changed in it.
        std::set<int> rows;
        std::set<int> columns;
        for (const POINT& p : feedback.Changed(before)) {
            rows.insert(p.y);
            columns.insert(p.x);
        }
        EXPECT_EQ(static_cast<int>(rows.size()), c.rows) << c.band.right;
        EXPECT_EQ(static_cast<int>(columns.size()), c.columns) << c.band.bottom;
        view.DrawRubberBand();
        EXPECT_TRUE(feedback.Changed(before).empty());
        // The old pen goes back before the white one is destroyed at the end of the loop body, as
        // a GDI object must not be deleted while it is selected.
        surface.SetROP2(oldRop);
        surface.SelectPen(oldPen);
    }
}

TEST(DragFeedback, MovePreviewReplacesTheOutlinesAboveFiveFigures)
{
    // One count on each side of the limit of five.
    for (int count : {3, 6}) {
        FeedbackWindow feedback;
        CSchematView& view = feedback.View();
        CDrawContext& context = feedback.Context();
        std::vector<CFigure*>& moving = context.GetDragList();
        for (int i = 0; i < count; ++i)
            moving.push_back(AddBox(feedback.window.document, 50 + 60 * i, 60));
        context.SetDragAction(34);
        // The selection's rubber band the mouse engine shows while the figures move.
        view.m_RubberBand = CDRect(40, 50, 450, 200);
        view.m_ptPress = CDPoint(100, 100);
        view.m_ptCurrent = CDPoint(150, 125);
        // A 20 x 10 picture of the moved figures, taken at (10, 10).
        CClientDC screen(&view);
        ASSERT_TRUE(view.m_DragPreviewBitmap.CreateCompatibleBitmap(&screen, 20, 10));
        {
            // The inner block ends the memory DC early, and the bitmap is deselected first: GDI
            // allows a bitmap in only one DC at a time, and the preview needs it next.
            CDC picture;
            picture.CreateCompatibleDC(&screen);
            CBitmap* old = picture.SelectObject(&view.m_DragPreviewBitmap);
            picture.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 0));
            picture.SelectObject(old);
        }
        view.m_DragPreviewPoint = CPoint(10, 10);
        view.m_DragPreviewSize = CPoint(20, 10);
        view.m_bPreviewShown = 1;

        // Two pictures are kept: this one without the band shows what is on the window during the
        // preview, the later one with the band shows what must come back afterwards.
        const std::vector<COLORREF> clean = feedback.window.Pixels();
        {
            CPen white;
            white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
            CGdiSurface& surface = *context.GetSurface();
            CPen* oldPen = surface.SelectPen(&white);
            const int oldRop = surface.SetROP2(R2_XORPEN);
            view.DrawRubberBand();
            surface.SetROP2(oldRop);
            surface.SelectPen(oldPen);
        }
        const std::vector<COLORREF> withBand = feedback.window.Pixels();
        view.DrawDragPreview(TRUE);
        // The picture lands shifted by the drag: 50 x 25 units are 20 x 10 pixels.
        EXPECT_EQ(view.m_DragPreviewShownAt, CPoint(30, 20));
        std::vector<POINT> changed = feedback.Changed(clean);
        bool bandShown = false;
        // The preview covers x 30 to 49 and y 20 to 29. The band runs from about x 16 to 180, so a
        // changed pixel outside the preview means that it is still there.
        for (const POINT& p : changed)
            bandShown = bandShown || p.x < 30 || p.x >= 50 || p.y < 20 || p.y >= 30;
        // Above five figures the band is removed; below, the figures' outlines go instead.
        EXPECT_EQ(bandShown, count <= 5) << count;
        // Withdrawing the preview also restores what it had replaced, so with six figures the band
        // is back.
        view.DrawDragPreview(FALSE);
        EXPECT_TRUE(feedback.Changed(withBand).empty()) << count;
    }
}

TEST(DragFeedback, NoPreviewWithoutItsPicture)
{
    FeedbackWindow feedback;
    CSchematView& view = feedback.View();
    feedback.Context().SetDragAction(34);
    // The flag claims a preview, but no bitmap was made. The call has to clear the flag and leave
    // the window untouched.
    view.m_bPreviewShown = 1;
    const std::vector<COLORREF> before = feedback.window.Pixels();
    view.DrawDragPreview(TRUE);
    EXPECT_EQ(view.m_bPreviewShown, 0);
    EXPECT_TRUE(feedback.Changed(before).empty());
}
