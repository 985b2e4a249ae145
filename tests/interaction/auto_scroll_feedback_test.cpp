// The edge auto-scroll draws the drag feedback of the tracking drags again in the band the
// scroll uncovered: after a tick, one more drawing of the feedback erases it everywhere and
// leaves the window as a full repaint shows it.

#include "platform/framework/wnd.h"
#include "platform/gdi/pen.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

/// The pointer lies beyond the right edge: the tick scrolls right, and after the scroll the
/// pointer's page point shows in the uncovered band.
const CPoint kPointer(430, 150);
constexpr int kBand = 40; // the horizontal line step of the scroll

struct ScrollWindow : DragWindow {
    ScrollWindow()
    {
        view.m_dRulerStepX = 10.0; // laid out
        document.GetDrawing().SetShowGuides(TRUE);
    }

    CDPoint Page(CPoint device)
    {
        CDPoint point(device.x, device.y);
        Context().DeviceToDocPoint(point);
        return point;
    }

    /// Runs the work with the context drawing on the window, as the mouse handlers do.
    void OnWindow(const std::function<void()>& work)
    {
        CClientDC dc(&view);
        view.OnPrepareDC(&dc);
        CDC* previous = Context().GetDC();
        Context().SetDC(&dc);
        work();
        Context().SetDC(previous);
    }

    /// A tracked move drawn on the window.
    void TrackTo(CDPoint page, UINT flags = 0)
    {
        OnWindow([&] { MoveTo(page, flags); });
    }

    /// The feedback of the drag once more, with the white XOR pen of the tick.
    void DrawFeedbackAgain(const std::function<void()>& draw)
    {
        OnWindow([&] {
            CDC* dc = Context().GetDC();
            CPen white;
            white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
            CPen* oldPen = dc->SelectObject(&white);
            const int oldRop = dc->SetROP2(R2_XORPEN);
            draw();
            dc->SetROP2(oldRop);
            dc->SelectObject(oldPen);
        });
    }

    /// The pixels of the band at the right edge that differ between two pictures.
    long BandDifference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
    {
        RECT client;
        view.GetClientRect(&client);
        long count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const int x = static_cast<int>(i % static_cast<std::size_t>(client.right));
            if (x >= client.right - kBand && a[i] != b[i])
                ++count;
        }
        return count;
    }
};

long Difference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    long count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace

TEST(AutoScrollFeedback, TheBandShowsTheFeedbackOfEveryTrackingDrag)
{
    struct Case {
        const char* name;
        int action; // the drag state while the feedback shows
        // Starts the drag (press state, first moves) in the window.
        std::function<void(ScrollWindow&, CFigure&)> start;
        std::function<void(CSchematView&)> draw;
        // Whether the drawing is as before the drag (an appended path section shows at once).
        bool drawingUnchanged = true;
    };
    const auto handlePress = [](int press, int index) {
        return [press, index](ScrollWindow& w, CFigure& bar) {
            w.view.SelectFigure(&bar, TRUE);
            const CDPoint at = bar.LocalToPage(bar.HandleRecordPoint(index));
            w.Press(at, press, ToolSelect);
            w.view.m_pTarget = &bar;
            w.view.m_PressedHandle = SelectedHandle{-1, -1, index};
            w.TrackTo({at.x + 40, at.y + 60}); // the press state becomes the drag state
            w.TrackTo(w.Page(CPoint(200, 200)));
            w.TrackTo(w.Page(kPointer));
        };
    };
    const auto pathPress = [](UINT flags) {
        return [flags](ScrollWindow& w, CFigure& bar) {
            if (flags & MK_CONTROL)
                w.view.SelectFigure(&bar, TRUE);
            const CDPoint at = w.Page(CPoint(100, 250));
            w.Press(at, PressNewFigure, ToolLine, flags);
            w.TrackTo(w.Page(CPoint(200, 260)), flags);
            w.TrackTo(w.Page(kPointer), flags);
        };
    };
    const Case cases[] = {
        {"rotation", DragRotate, handlePress(PressRotationHandle, 0),
         [](CSchematView& v) { v.DrawRotationFeedback(v.m_ptCurrent); }},
        {"box handle", DragBoxHandle, handlePress(PressBoxHandle, 0),
         [](CSchematView& v) { v.DrawHandleDragFeedback(); }},
        {"new line", DragPath, pathPress(0), [](CSchematView& v) { v.DrawTargetFeedback(); }},
        {"line appended to a selected path", DragContinuePath, pathPress(MK_CONTROL),
         [](CSchematView& v) { v.DrawTargetFeedback(); }, false},
        {"guide from the ruler", DragGuide,
         [](ScrollWindow& w, CFigure&) {
             const POINT start = w.Context().DocToDevicePoint(w.Page(CPoint(150, 0)));
             ASSERT_NE(w.view.AddGuideFromRuler(start.x, start.y, FALSE, 0), nullptr);
             w.TrackTo(w.Page(CPoint(250, 100)));
             w.TrackTo(w.Page(kPointer));
         },
         [](CSchematView& v) { v.DrawTargetFeedback(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollWindow window;
        // A long bar reaching far past the right edge.
        const CDPoint left = window.Page(CPoint(60, 120));
        const CDPoint right = window.Page(CPoint(700, 180));
        CFigure& bar =
            window.AddRectangle(left, {right.x - left.x, right.y - left.y}, display_colors::kBlue);
        window.Paint();
        c.start(window, bar);
        ASSERT_EQ(window.Context().GetDragAction(), c.action);

        CSchematView& view = window.view;
        view.SetLastMousePoint(kPointer);
        view.SetCapture();
        view.StartScrollTimer();
        ASSERT_TRUE(view.FireTimer(CSchematView::kAutoScrollTimer));
        EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), kBand);
        const std::vector<COLORREF> scrolled = window.Pixels();

        // Drawn once more, the feedback goes everywhere, the band included.
        window.DrawFeedbackAgain([&] { c.draw(view); });
        const std::vector<COLORREF> erased = window.Pixels();
        EXPECT_GT(window.BandDifference(scrolled, erased), 0) << "no feedback in the band";
        window.Paint();
        const std::vector<COLORREF> painted = window.Pixels();
        EXPECT_EQ(window.BandDifference(erased, painted), 0);
        if (c.drawingUnchanged) {
            EXPECT_EQ(Difference(erased, painted), 0);
        }
        CWnd::ReleaseCapture();
        view.StopScrollTimer();
    }
}
