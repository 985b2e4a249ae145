// Tracking drags and the release cases around them: glued connectors follow moved figures, the
// rest picture comes once per rest, clicks on handles mark them, the zoom box zooms, and a Ctrl
// copy connects from the connection source and leaves out what cannot be copied.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "interaction/drag_window_fixture.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TrackWindow = DragWindow;

/// A figure that cannot be copied.
class CUncloneableFigure : public CProbeGeometryFigure {
public:
    using CProbeGeometryFigure::CProbeGeometryFigure;
    // A null clone is the answer a copy must cope with; in every other respect the figure behaves
    // like its base, so it can be selected and dragged.
    std::unique_ptr<CFigure> Clone() override { return nullptr; }
};

// The line is selected together with both its targets, so the drag has to drop it from the move
// list. It may change place through its glued ends, but must not be shifted a second time as a
// figure of its own.
TEST(DragTracking, ConnectorGluedToTwoMovedFiguresFollowsThemAndIsNotMovedItself)
{
    TrackWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({900, 100}, {200, 200}, display_colors::kRed);
    // The connector is made inside an edit that is then cancelled, which closes the edit before
    // Press opens the next one. The size check below confirms that the line is on the page all the
    // same.
    window.document.BeginEdit();
    window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    window.document.CancelEdit();
    ASSERT_EQ(window.Members().size(), 3U);
    CFigure& line = *window.Members().back();
    ASSERT_EQ(line.GetBeginConnect(), &a);
    ASSERT_EQ(line.GetEndConnect(), &b);
    for (CFigure* figure : {&a, &b, &line})
        window.view.SelectFigure(figure, TRUE);

    window.Press({200, 200}, PressFigure, ToolSelect);
    // Press sets the state of the engine but not the figure under the pointer, so each test that
    // drags a figure names it by hand.
    window.view.m_pPressedFigure = &a;
    window.MoveTo({300, 700});
    // Three figures are selected and two snapshots are expected: one for each rectangle, none for
    // the connector.
    ASSERT_EQ(window.view.m_MoveList.size(), 2U);
    for (const auto& snapshot : window.view.m_MoveList)
        EXPECT_NE(snapshot->figure, &line);
    // The begin point is read after the move but before the release. The full shift is still to
    // come at this moment, so the checks below measure what the release does to the glued end.
    const CDPoint begin(line.BeginX().GetValue(), line.BeginY().GetValue());
    window.Release({300, 700});
    // The glued ends went with their targets.
    EXPECT_NEAR(line.BeginX().GetValue(), begin.x + 100, 1e-6);
    // The drag goes from {200, 200} to {300, 700}, which is 100 across and 500 down, and the glued
    // end must shift by the same amounts.
    EXPECT_NEAR(line.BeginY().GetValue(), begin.y + 500, 1e-6);
}

// The ticks are played by calling OnRestTimer directly, so the test does not wait for a real timer
// and the order of moves and ticks is fixed.
TEST(DragTracking, RestPictureComesOncePerRest)
{
    TrackWindow window;
    window.Context().SetDragAction(DragRotate);
    window.view.StartRestTimer();
    ASSERT_NE(window.view.m_nPreviewTimer, 0U);
    EXPECT_FALSE(window.view.m_bPreviewShown);
    window.view.OnRestTimer(); // a whole tick at rest
    EXPECT_TRUE(window.view.m_bPreviewShown);
    window.view.OnRestTimer(); // still at rest: nothing new
    EXPECT_TRUE(window.view.m_bPreviewShown);
    // These two flags stand for a mouse move between ticks: the picture is gone and the move is
    // noted.
    window.view.m_bPreviewShown = 0; // a move takes the picture away ...
    window.view.m_bRestMoved = TRUE;
    window.view.OnRestTimer(); // ... and the tick with a move shows nothing
    EXPECT_FALSE(window.view.m_bPreviewShown);
    // This tick shows the picture again although nothing here resets m_bRestMoved, so the tick
    // before must have used up the noted move.
    window.view.OnRestTimer();
    EXPECT_TRUE(window.view.m_bPreviewShown);
    // Stopping the timer also has to take away a picture that is still shown.
    window.view.StopRestTimer();
    EXPECT_FALSE(window.view.m_bPreviewShown);
}

// Press and release fall on the same point, so no drag starts and the release counts as a click.
// The press action alone decides which kind of handle is recorded in the selection entry.
TEST(DragRelease, ClickOnAHandleMarksItWithTheKindOfThePress)
{
    struct Case {
        int action;
        int kind;
    };
    const Case cases[] = {
        {PressBoxHandle, SelectedHandleKind::BoxHandle},
        {PressRotationHandle, SelectedHandleKind::RotationHandle},
        {PressPin, SelectedHandleKind::Pin},
        {PressTextHandle, SelectedHandleKind::TextBlockHandle},
    };
    for (const Case& c : cases) {
        // Each case gets its own window, so a handle marked by one case cannot be found in the
        // next.
        TrackWindow window;
        CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
        window.view.SelectFigure(&a, TRUE);
        window.Press({100, 100}, c.action, ToolSelect);
        // The target and the handle are set after Press, which leaves both alone. The same handle
        // value must come back in the selection entry.
        window.view.m_pTarget = &a;
        window.view.m_PressedHandle = SelectedHandle{-1, -1, 4};
        EXPECT_FALSE(window.Release({100, 100})) << "action " << c.action;
        const SelectionEntry& entry = *window.view.m_Selection.front();
        EXPECT_EQ(entry.nHandleKind, c.kind) << "action " << c.action;
        ASSERT_EQ(entry.handles.size(), 1U);
        EXPECT_EQ(entry.handles.front(), (SelectedHandle{-1, -1, 4}));
        // A track mode of -1 means that the figure is not being tracked; the release must leave it
        // so even when nothing was dragged.
        EXPECT_EQ(a.GetTrackMode(), -1);
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        EXPECT_EQ(window.view.m_pTarget, nullptr);
    }
}

TEST(DragRelease, ZoomBoxClickZoomsInOneStep)
{
    TrackWindow window;
    const double before = window.view.GetZoomFactor();
    // The step is read before the click, because the click changes the factor it is compared with.
    const double step = window.view.GetZoomStep(TRUE);
    // A press and release on one point give a box without size, so there is no area to fit and the
    // zoom takes one step up instead.
    window.Press({1000, 1000}, DragRubberBand, ToolZoomBox);
    window.Release({1000, 1000});
    EXPECT_DOUBLE_EQ(window.view.GetZoomFactor(), step);
    EXPECT_GT(window.view.GetZoomFactor(), before);
}

TEST(DragRelease, CtrlCopyIsConnectedFromTheConnectionSource)
{
    TrackWindow window;
    CFigure& source = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({900, 100}, {200, 200}, display_colors::kRed);
    window.view.SelectFigure(&b, TRUE);
    window.Press({1000, 200}, PressFigure, ToolSelect);
    window.view.m_pPressedFigure = &b;
    // The connection source is neither selected nor dragged. The release has to take it from this
    // pointer alone.
    window.view.m_pConnectSource = &source;
    window.MoveTo({1000, 900});
    // Ctrl goes down after the move and is held just for the release, so it is the key state at
    // the release that turns the move into a copy.
    RecordKeyState(VK_CONTROL, true);
    window.Release({1000, 900});
    // The key and the source are reset before the first assertion that can leave the test, so Ctrl
    // does not stay down for a later one.
    RecordKeyState(VK_CONTROL, false);
    window.view.m_pConnectSource = nullptr;
    // The copy and a connector from the source to it.
    ASSERT_EQ(window.Members().size(), 4U);
    // Members come in drawing order: source is 0, b is 1, the copy is 2 and the connector made
    // after it is 3.
    CFigure* copy = window.Members()[2];
    CFigure* connector = window.Members()[3];
    EXPECT_EQ(connector->GetBeginConnect(), &source);
    EXPECT_EQ(connector->GetEndConnect(), copy);
}

TEST(DragRelease, CtrlCopyLeavesOutWhatCannotBeCopiedAndKeepsItWhereItWas)
{
    TrackWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    auto odd = std::make_unique<CUncloneableFigure>(&window.Root(), CDPoint(700, 700));
    // The reference is taken before ownership moves to the page, and it stays valid because the
    // figure itself is not moved in memory.
    CFigure& kept = *odd;
    window.Root().AddChild(std::move(odd));
    kept.SetContext(&window.Context());
    // The place is noted before the drag, since the figure is selected and takes part in the move
    // until the release turns it into a copy.
    const CDPoint where(kept.OriginX.GetValue(), kept.OriginY.GetValue());
    window.view.SelectFigure(&a, TRUE);
    window.view.SelectFigure(&kept, TRUE);
    window.Press({200, 200}, PressFigure, ToolSelect);
    window.view.m_pPressedFigure = &a;
    window.MoveTo({600, 400});
    RecordKeyState(VK_CONTROL, true);
    window.Release({600, 400});
    RecordKeyState(VK_CONTROL, false);

    ASSERT_EQ(window.Members().size(), 3U);
    // The selection passes to the copy of a. Neither the original nor the figure that gave no
    // clone stays selected.
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{window.Members()[2]});
    EXPECT_NEAR(kept.OriginX.GetValue(), where.x, 1e-6);
    EXPECT_NEAR(kept.OriginY.GetValue(), where.y, 1e-6);
    // Undoing the copy leaves the figure that could not be copied.
    window.view.OnEditUndo();
    EXPECT_EQ(window.Members(), (std::vector<CFigure*>{&a, &kept}));
}

} // namespace
