// Creating figures with the drawing tools: paths and connectors made on the first move and
// finished at the release, ellipses and text boxes made at the release, each one undoable step.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "interaction/mouse_states.h"
#include "interaction/drag_window_fixture.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Presses of a drawing tool start new figures.
struct CreateWindow : DragWindow {
    // Fixes the kind of press to PressNewFigure, so the tests name just the point, the tool and
    // the key flags.
    void Press(CDPoint page, int tool, UINT flags = 0)
    {
        DragWindow::Press(page, PressNewFigure, tool, flags);
    }
};

// The figure must be a geometry figure with at least one section: the reference cast throws
// std::bad_cast for another kind, and the section pointer is used without a check.
CGeometrySection& FirstSection(CFigure& figure)
{
    return *dynamic_cast<CGeometryFigure&>(figure).GetGeometrySection(0);
}

TEST(DragCreate, LineIsMadeOnTheFirstMoveAndFinishedAtTheRelease)
{
    CreateWindow window;
    window.Press({1000, 1000}, ToolLine);
    window.MoveTo({2000, 1000});
    EXPECT_EQ(window.Context().GetDragAction(), DragPath);
    ASSERT_EQ(window.Members().size(), 1U);
    CFigure* line = window.Members().front();
    // While the drag lasts, the new figure is the view's target, the sole selection and in track
    // mode 8; the release puts the track mode back to -1.
    EXPECT_EQ(window.view.m_pTarget, line);
    EXPECT_EQ(line->GetTrackMode(), 8);
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{line});
    window.MoveTo({3000, 1500});
    EXPECT_TRUE(window.Release({3000, 1500}));

    CGeometrySection& section = FirstSection(*line);
    ASSERT_EQ(section.GetRowCount(), 2);
    // Rows hold their points in the figure's own coordinates, so they're taken to the page before
    // being compared with the pointer. Row 0 is the start of the line and row 1 its end.
    const CDPoint start = line->LocalToPage(section.m_Rows[0]->GetEndPoint());
    const CDPoint end = line->LocalToPage(section.m_Rows[1]->GetEndPoint());
    EXPECT_NEAR(start.x, 1000, 1e-6);
    EXPECT_NEAR(start.y, 1000, 1e-6);
    EXPECT_NEAR(end.x, 3000, 1e-6);
    EXPECT_NEAR(end.y, 1500, 1e-6);
    EXPECT_EQ(line->GetTrackMode(), -1);
    // A step records what undoing it does, so creating a figure appears as RemoveFigure. The list
    // of one entry also shows that the moves in between recorded nothing further.
    EXPECT_EQ(window.LastStepKinds(), std::vector<int>{EditKind::RemoveFigure});

    window.view.OnEditUndo();
    EXPECT_TRUE(window.Members().empty());
}

TEST(DragCreate, StraightSplineEmitsNoKnotUntilAPointLeavesTheChord)
{
    CreateWindow window;
    window.Press({1000, 1000}, ToolSpline);
    window.MoveTo({1100, 1000});
    ASSERT_EQ(window.Members().size(), 1U);
    CGeometrySection& section = FirstSection(*window.Members().front());
    // The count after the first move is the baseline; the fourteen moves from 1200 to 2500 stay on
    // the horizontal chord and mustn't add to it.
    const int rows = section.GetRowCount();
    for (double x = 1200; x <= 2500; x += 100)
        window.MoveTo({x, 1000});
    EXPECT_EQ(section.GetRowCount(), rows);
    EXPECT_EQ(window.view.m_nBoxCount, 0);
    // A point far off the chord from the first point to the pointer ends the straight run.
    window.MoveTo({2600, 2500});
    // The chord now runs from 1000, 1000 to 2700, 1000, and the previous point at 2600, 2500 lies
    // 1500 units off it. The two moves together add one row and one to the box count.
    window.MoveTo({2700, 1000});
    EXPECT_EQ(section.GetRowCount(), rows + 1);
    EXPECT_EQ(window.view.m_nBoxCount, 1);
    window.Release({2700, 1000});
}

TEST(DragCreate, CtrlWithThePathToolAddsASectionToTheSelectedFigure)
{
    CreateWindow window;
    CFigure& host = window.AddRectangle({100, 100}, {400, 400}, display_colors::kBlue);
    // The selection must be made before the press, as it decides which figure receives the new
    // section.
    window.view.SelectFigure(&host, TRUE);
    const int sections = host.GetGeometrySectionCount();
    window.Press({1000, 1000}, ToolLine, MK_CONTROL);
    window.MoveTo({1500, 1200}, MK_CONTROL);
    EXPECT_EQ(window.Context().GetDragAction(), DragContinuePath);
    // The one member is the host itself: the drag hasn't made a figure.
    EXPECT_EQ(window.Members().size(), 1U);
    window.Release({1500, 1200}, MK_CONTROL);
    EXPECT_EQ(host.GetGeometrySectionCount(), sections + 1);
    // The kinds are counted, not compared as a whole list, so the step may hold other records
    // beside these.
    const std::vector<int> kinds = window.LastStepKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EditKind::RemoveFigure), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 27), 1);
}

TEST(DragCreate, EllipseHasTwoHalvesThroughTheBoxSides)
{
    CreateWindow window;
    window.Press({1000, 1000}, ToolEllipse);
    window.MoveTo({3000, 2000});
    EXPECT_EQ(window.Context().GetDragAction(), DragEllipse);
    EXPECT_TRUE(window.Members().empty()); // made at the release
    EXPECT_TRUE(window.Release({3000, 2000}));
    ASSERT_EQ(window.Members().size(), 1U);
    CFigure& ellipse = *window.Members().front();
    CGeometrySection& section = FirstSection(ellipse);
    ASSERT_EQ(section.GetRowCount(), 3);
    // The box runs from 1000 to 3000 across and 1000 to 2000 down, so its middle height is 1500.
    // Row 1 ends at the middle of the right side, and row 2 comes back to the middle of the left
    // side.
    const CDPoint half = ellipse.LocalToPage(section.m_Rows[1]->GetEndPoint());
    const CDPoint back = ellipse.LocalToPage(section.m_Rows[2]->GetEndPoint());
    EXPECT_NEAR(half.x, 3000, 1e-6);
    EXPECT_NEAR(half.y, 1500, 1e-6);
    EXPECT_NEAR(back.x, 1000, 1e-6);
    EXPECT_NEAR(back.y, 1500, 1e-6);
    EXPECT_NEAR(ellipse.Width.GetValue(), 2000, 1e-6);
    EXPECT_NEAR(ellipse.Height.GetValue(), 1000, 1e-6);
    EXPECT_EQ(window.LastStepKinds(), std::vector<int>{EditKind::RemoveFigure});
}

TEST(DragCreate, TextBoxHasNeitherLineNorFillAndOpensTheEditor)
{
    CreateWindow window;
    window.Press({1000, 1000}, ToolTextBox);
    window.MoveTo({3000, 2000});
    EXPECT_EQ(window.Context().GetDragAction(), DragTextBox);
    window.Release({3000, 2000});
    ASSERT_EQ(window.Members().size(), 1U);
    CFigure& box = *window.Members().front();
    EXPECT_EQ(box.GetLineFormat().LineStyle, 0);
    EXPECT_EQ(box.GetFillFormat().FillPattern, 0);
    EXPECT_TRUE(window.view.IsEditingText());
    // The release opened the editor, so it's closed here before the window is destroyed.
    window.view.EndTextEdit(FALSE);
}

TEST(DragCreate, ConnectorIsRecordedWithoutAnAutomaticConnection)
{
    CreateWindow window;
    window.Press({1000, 1000}, ToolConnector);
    window.MoveTo({2000, 1500});
    EXPECT_EQ(window.Context().GetDragAction(), DragConnector);
    // Like a line, and unlike an ellipse, the connector is already a member of the page during the
    // drag; the release finishes that figure and adds no second one.
    ASSERT_EQ(window.Members().size(), 1U);
    window.Release({2000, 1500});
    EXPECT_EQ(window.Members().size(), 1U);
    // A single entry means that the step holds the creation alone, with no record of a connection
    // beside it.
    EXPECT_EQ(window.LastStepKinds(), std::vector<int>{EditKind::RemoveFigure});
    EXPECT_EQ(window.Members().front()->GetTrackMode(), -1);
}

} // namespace
