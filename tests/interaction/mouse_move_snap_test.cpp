#include "document/page.h"
#include "figure/figure_records.h"
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

/// A view with a grid of 100 units and a snap tolerance of 10 units, nothing else to snap to.
struct MoveSnapWindow : DisplayWindow {
    MoveSnapWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        view.m_bSnap = TRUE;
        view.m_bSnapToGrid = TRUE;
        view.m_bSnapToGuides = FALSE;
        view.m_bSnapToConnectionPoints = FALSE;
        const CDrawContext& context = *view.GetContext();
        const double x =
            context.GetPixelsPerUnitX() * context.GetZoom() / context.GetDrawingScale();
        const double y =
            context.GetPixelsPerUnitY() * context.GetZoom() / context.GetDrawingScale();
        view.m_dGridStepX = 100 * x;
        view.m_dGridStepY = 100 * y;
        view.m_ptGridOrigin = CDPoint();
        document.GetDrawing().SetScreenTolerance(10 * x);
        Context().SetDragAction(DragMove);
    }

    void Move(std::initializer_list<CFigure*> figures)
    {
        view.m_MoveList.clear();
        for (CFigure* figure : figures) {
            auto snapshot = std::make_unique<PlacementSnapshot>();
            snapshot->figure = figure;
            view.m_MoveList.push_back(std::move(snapshot));
        }
    }
    /// Press at the origin with the pointer at `raw`, nothing moved yet.
    CDPoint Step(CDPoint raw, UINT flags = 0)
    {
        view.m_nMouseFlags = flags;
        view.m_ptCurrentRaw = raw;
        return view.SnapMoveStep();
    }
};

void ExpectPoint(CDPoint actual, CDPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(MouseMoveSnap, AStrongCornerBeatsANearerWeakMiddle)
{
    MoveSnapWindow window;
    // Corner (3, 4) lies 5 from the grid corner (0, 0); the top middle (33, 4) only 4 from the
    // weak line y = 0: the corner's correction moves the whole rectangle.
    CFigure& box = window.AddRectangle({3, 4}, {60, 60}, display_colors::kBlue);
    window.Move({&box});
    ExpectPoint(window.Step(CDPoint()), CDPoint(-3, -4));
    ExpectPoint(window.view.m_ptCurrent, CDPoint(-3, -4));
    ExpectPoint(window.view.m_ptMoveOffset, CDPoint(3, 4));
}

TEST(MouseMoveSnap, SixFiguresSnapAsOneBox)
{
    MoveSnapWindow window;
    window.Move({});
    window.view.m_nBoxCount = 6;
    window.view.m_rcDragBox = CDRect(3, 4, 63, 64);
    ExpectPoint(window.Step(CDPoint()), CDPoint(-3, -4));
    // A side middle replaces the corners only when it snaps more strongly: here none does.
    window.view.m_rcDragBox = CDRect(13, 4, 73, 64);
    window.view.m_ptMoveOffset = CDPoint();
    ExpectPoint(window.Step(CDPoint()), CDPoint(0, -4)); // the weak line y = 0
}

TEST(MouseMoveSnap, AConnectorGluedAtItsBeginOffersOnlyItsEnd)
{
    for (int stays : {-1, -2}) {
        SCOPED_TRACE(stays);
        MoveSnapWindow window;
        CProbeGeometryFigure& line = window.AddRectangle({500, 500}, {10, 10}, 2);
        line.Set2DFlag(FALSE);
        line.BeginX().SetValue(1);
        line.BeginY().SetValue(1);
        line.EndX().SetValue(698);
        line.EndY().SetValue(697);
        line.SetActiveHandle(stays);
        window.Move({&line});
        ExpectPoint(window.Step(CDPoint()), stays == -2 ? CDPoint(2, 3) : CDPoint(-1, -1));
    }
}

TEST(MouseMoveSnap, ShiftFollowsTheDominantAxisAndAltTheMouse)
{
    MoveSnapWindow window;
    window.view.m_bSnap = FALSE;
    window.Move({});
    ExpectPoint(window.Step(CDPoint(30, 5), MK_SHIFT), CDPoint(30, 0));
    ExpectPoint(window.view.m_ptMoveOffset, CDPoint(-30, 0));
    // Switching to down: the x move made so far is taken back with the new y move.
    ExpectPoint(window.Step(CDPoint(32, 40), MK_SHIFT), CDPoint(-30, 40));
    ExpectPoint(window.view.m_ptMoveOffset, CDPoint(0, -40));

    // Snapping on, Alt held: the move follows the pointer and the offset still tracks it.
    MoveSnapWindow alt;
    CFigure& box = alt.AddRectangle({3, 4}, {60, 60}, display_colors::kBlue);
    alt.Move({&box});
    {
        RecordKeyState(VK_MENU, true);
        ExpectPoint(alt.Step(CDPoint(10, 10)), CDPoint(10, 10));
        ExpectPoint(alt.view.m_ptMoveOffset, CDPoint(-10, -10));
        RecordKeyState(VK_MENU, false);
    }
    // Without Alt the figures snap again: the corner pulls the move back.
    ExpectPoint(alt.Step(CDPoint(10, 10)), CDPoint(-3, -4));
}

TEST(MouseMoveSnap, SnapBoxAtHalvesTheSizeTowardZero)
{
    MoveSnapWindow window;
    // Width 101 and height 101 halve to 50: the corner (102, 102) snaps by (-2, -2).
    ExpectPoint(window.view.SnapBoxAt(CDPoint(152, 152), 101, 101), CDPoint(-2, -2));
    ExpectPoint(window.view.SnapBoxAt(CDPoint(152, 152), -101, -101), CDPoint(-2, -2));
}

TEST(MouseMoveSnap, TextBlockStepWithoutATextBlockIsRaw)
{
    MoveSnapWindow window;
    window.Context().SetDragAction(DragTextBlock);
    window.view.m_pTarget = nullptr; // nothing with a text block
    window.view.m_ptMoveOffset = CDPoint(7, 7);
    window.view.m_ptCurrentRaw = CDPoint(10, 10);
    ExpectPoint(window.view.SnapTextBlockStep(), CDPoint(17, 17));
    ExpectPoint(window.view.m_ptMoveOffset, CDPoint(7, 7)); // left as it was
}
