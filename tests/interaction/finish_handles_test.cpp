/*
 * Plays drags of handles, pins, connection points, line ends and controls without mouse messages.
 * A typical test selects its figures, opens a step with Press, fills in the press point, the
 * current point and m_DraggedHandles, sets the drag action and calls the view's finishing method.
 * It then compares the kinds of the recorded changes and closes the step with Release, and in most
 * tests Undo must bring the old state back. Entries in m_DraggedHandles name a figure by its place
 * in the selection, so Select has to come first.
 */
#include "figures/guide_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_section.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Handles are kept in the figure's own coordinates, so the point is converted before it can be
// used with pointer positions on the page. The index must be below the number of handles.
CDPoint HandlePagePoint(CFigure& figure, int index)
{
    const HandlePoint& h = figure.GetHandles()[static_cast<std::size_t>(index)];
    return figure.LocalToPage(CDPoint(h.x, h.y));
}

CDPoint Minus(CDPoint a, CDPoint b)
{
    return CDPoint(a.x - b.x, a.y - b.y);
}

/// A straight 1-D line in the shown group from begin to end.
CFigure& AddLine(FinishWindow& window, CDPoint begin, CDPoint end)
{
    auto line = std::make_unique<CGeometryFigure>(&window.Root(), begin, end);
    // The reference is taken before the move below empties the pointer. The figure stays at the
    // same address, owned by the root's children from then on.
    CFigure& added = *line;
    window.Root().AddChild(std::move(line));
    std::vector<CFigure*> only{&added};
    added.AttachToContext(&window.Context(), &only);
    added.Refresh();
    added.ResetHandleRecords();
    return added;
}

} // namespace

// Dragging the box handles of two selected figures: one size record each when the drag
// starts, both resized at the release, both back after undo.
TEST(FinishHandles, BoxHandlesOfTwoFiguresResizeBothAndUndoTogether)
{
    FinishWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    CFigure& b = window.AddRectangle({500, 100}, {200, 100}, display_colors::kBlue);
    const FigureCells beforeA = FigureCells::Of(a);
    const FigureCells beforeB = FigureCells::Of(b);
    window.Select({&a, &b});
    window.Press();
    CSchematView& view = window.view;
    view.m_ptPress = HandlePagePoint(a, 4);
    // An entry holds the place in the selection, the handle index and the handle's distance from
    // the press point. The press is on a's handle, so its distance is zero; b stands 400 units
    // further across, so its distance is (400, 0).
    view.m_DraggedHandles = {{0, 4, Minus(HandlePagePoint(a, 4), view.m_ptPress)},
                             {1, 4, Minus(HandlePagePoint(b, 4), view.m_ptPress)}};
    for (CFigure* f : {&a, &b}) {
        f->SetActiveHandle(4);
        f->SetTrackMode(6);
        f->BeginTracking(nullptr);
    }
    // The records hold the old boxes, so they have to be made before FinishBoxHandles changes the
    // sizes.
    EXPECT_TRUE(view.RecordBoxHandleDragStart());
    EXPECT_EQ(window.OpenKindsWithoutCells(),
              (std::vector<int>{EditKind::RestoreBox, EditKind::RestoreBox}));
    // The pointer asks for 250 x 130, which is 1.25 times the width and 1.3 times the height. The
    // larger ratio is used for both sides: 200 * 1.3 = 260 and 100 * 1.3 = 130.
    view.m_ptCurrent = CDPoint(view.m_ptPress.x + 50, view.m_ptPress.y + 30);
    window.Context().SetDragAction(DragBoxHandle);
    EXPECT_TRUE(view.FinishBoxHandles());
    EXPECT_TRUE(view.m_DraggedHandles.empty());
    // The corner keeps the proportions: 200 x 100 grows by the larger ratio, 130 / 100.
    for (CFigure* f : {&a, &b}) {
        EXPECT_NEAR(f->Width.GetValue(), 260, 1e-6);
        EXPECT_NEAR(f->Height.GetValue(), 130, 1e-6);
    }
    // FinishBoxHandles ends the tracking itself, so this test sets no track mode back.
    EXPECT_EQ(a.GetTrackMode(), -1);
    ASSERT_TRUE(window.Release());
    window.document.Undo();
    ExpectSameCells(FigureCells::Of(a), beforeA, "a");
    ExpectSameCells(FigureCells::Of(b), beforeB, "b");
}

// A pin dropped where it began records and changes nothing; moved, it records the old pin.
TEST(FinishHandles, PinDrag)
{
    for (bool moved : {false, true}) {
        FinishWindow window;
        CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
        const FigureCells before = FigureCells::Of(box);
        window.Select({&box});
        window.Press();
        CSchematView& view = window.view;
        // LocPinX and LocPinY are in the box's own coordinates. The same conversion after the drag
        // tells where the pin landed on the page.
        const CDPoint pin =
            box.LocalToPage(CDPoint(box.LocPinX.GetValue(), box.LocPinY.GetValue()));
        view.m_ptPress = pin;
        view.m_ptCurrent = moved ? CDPoint(pin.x + 40, pin.y + 20) : pin;
        view.m_DraggedHandles = {{0, 0, CDPoint()}};
        window.Context().SetDragAction(DragPin);
        EXPECT_EQ(view.FinishPin() != FALSE, moved);
        EXPECT_EQ(window.OpenKindsWithoutCells(),
                  moved ? std::vector<int>{EditKind::SetPin} : std::vector<int>{});
        if (!moved) {
            ExpectSameCells(FigureCells::Of(box), before, "unmoved pin");
            // A step without records is not stored, so Release gives FALSE and there is nothing to
            // undo; the rest of the loop is for the moved pin.
            EXPECT_FALSE(window.Release());
            continue;
        }
        const CDPoint now =
            box.LocalToPage(CDPoint(box.LocPinX.GetValue(), box.LocPinY.GetValue()));
        EXPECT_NEAR(now.x, pin.x + 40, 1e-6);
        EXPECT_NEAR(now.y, pin.y + 20, 1e-6);
        ASSERT_TRUE(window.Release());
        window.document.Undo();
        // All eleven cells are compared, so an undo that put the pin back but left the box shifted
        // would fail too.
        ExpectSameCells(FigureCells::Of(box), before, "pin after undo");
    }
}

// A connection point dragged records its old place; a new one on a guide records nothing.
TEST(FinishHandles, ConnectionPoints)
{
    FinishWindow window;
    CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    box.AddConnectionPoint(CDPoint(150, 120));
    // The row itself is kept, not a copy of its values, so the checks below read its cells as they
    // stand after the drag and again after the undo.
    const CConnectRow& row = *box.GetConnectionPoints().back();
    const int index = static_cast<int>(box.GetConnectionPoints().size()) - 1;
    window.Select({&box});
    window.Press();
    CSchematView& view = window.view;
    view.m_ptPress = CDPoint(150, 120);
    view.m_ptCurrent = CDPoint(250, 180);
    view.m_DraggedHandles = {{0, index, CDPoint()}};
    window.Context().SetDragAction(DragConnectionPoint);
    EXPECT_TRUE(view.FinishConnectionPoint());
    EXPECT_EQ(window.OpenKindsWithoutCells(), std::vector<int>{EditKind::MoveConnectionPoint});
    const CDPoint moved = box.LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue()));
    EXPECT_NEAR(moved.x, 250, 1e-6);
    EXPECT_NEAR(moved.y, 180, 1e-6);
    ASSERT_TRUE(window.Release());
    window.document.Undo();
    const CDPoint back = box.LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue()));
    EXPECT_NEAR(back.x, 150, 1e-6);
    EXPECT_NEAR(back.y, 120, 1e-6);

    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 500), TRUE);
    CFigure* g = guide.get();
    window.Root().AddChild(std::move(guide));
    g->SetContext(&window.Context());
    // The first step was closed by Release above, so the second part needs a step of its own.
    window.Press();
    view.m_pTarget = g;
    window.Context().SetDragAction(DragNewConnectionPoint);
    EXPECT_FALSE(view.FinishNewConnectionPoint());
    // OpenKinds is used without the filter, so that not even a cell record may have been made.
    EXPECT_TRUE(window.OpenKinds().empty());
    view.m_pTarget = nullptr;
    window.Release();
}

// A 1-D end dropped on a connection point records its move and then its glue; on paper only
// the move.
TEST(FinishHandles, LineEndGluesWhereItLands)
{
    for (bool onPoint : {true, false}) {
        FinishWindow window;
        CFigure& box = window.AddRectangle({600, 100}, {200, 100}, display_colors::kRed);
        // The point lies halfway down the box's side at x 600, exactly where the line's end is
        // dropped in the first case.
        box.AddConnectionPoint(CDPoint(600, 150));
        CFigure& line = AddLine(window, CDPoint(100, 100), CDPoint(300, 300));
        window.Select({&line});
        window.Press();
        CSchematView& view = window.view;
        view.m_ptPress = CDPoint(300, 300);
        view.m_ptCurrent = onPoint ? CDPoint(600, 150) : CDPoint(450, 500);
        view.m_DraggedHandles = {{0, 1, CDPoint()}};
        line.SetActiveHandle(1);
        line.SetTrackMode(14);
        line.BeginTracking(nullptr);
        // Takes the tracked line to the drop point, as a mouse move would before the release.
        line.ApplyTracking(view.m_ptCurrent, FALSE);
        window.Context().SetDragAction(DragLineEnd);
        EXPECT_TRUE(view.FinishLineEnd());
        // The glue is recorded under the name of its undo, UnglueEnd. It stands second because the
        // kinds are listed oldest first.
        const std::vector<int> expected =
            onPoint ? std::vector<int>{EditKind::SetEndpoint, EditKind::UnglueEnd}
                    : std::vector<int>{EditKind::SetEndpoint};
        // Other kinds are dropped, so the test depends only on the move and the glue. UnglueBegin
        // is kept so that gluing the wrong end would fail the comparison.
        std::vector<int> kinds;
        for (int kind : window.OpenKindsWithoutCells())
            if (kind == EditKind::SetEndpoint || kind == EditKind::UnglueEnd ||
                kind == EditKind::UnglueBegin)
                kinds.push_back(kind);
        EXPECT_EQ(kinds, expected) << onPoint;
        EXPECT_EQ(line.GetEndConnect() == &box, onPoint);
        window.Release();
    }
}

// A click with the insert-vertex tool on a selected outline adds a vertex on the row under the
// pointer (undone in one step); beside the outline the click is left to the click rules.
TEST(FinishHandles, InsertVertexOnTheOutline)
{
    // The box spans 100 to 300 across and 100 to 200 in y, so (200, 100) is the middle of an edge,
    // while (200, 130) lies 30 units inside, away from the outline.
    const struct {
        CDPoint at;
        bool inserts;
    } cases[] = {{{200, 100}, true}, {{200, 130}, false}};
    for (const auto& c : cases) {
        FinishWindow window;
        auto& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
        box.SetFillPattern(0);
        window.Select({&box});
        window.view.SetTool(ToolInsertVertex);
        const int rows = box.GetGeometrySection(0)->GetRowCount();
        window.Press();
        // Both current points get the same place, so snapping plays no part in what is hit.
        window.view.m_ptCurrent = window.view.m_ptCurrentRaw = c.at;
        EXPECT_EQ(window.view.InsertVertexAtClick() != FALSE, c.inserts);
        EXPECT_EQ(box.GetGeometrySection(0)->GetRowCount(), rows + (c.inserts ? 1 : 0));
        if (!c.inserts) {
            window.Release();
            continue;
        }
        EXPECT_EQ(window.OpenKindsWithoutCells(), std::vector<int>{20});
        ASSERT_TRUE(window.Release());
        window.document.Undo();
        EXPECT_EQ(box.GetGeometrySection(0)->GetRowCount(), rows);
    }
}

// A control dragged records its place at the press; undo puts it back.
TEST(FinishHandles, ControlPointRecordsItsPlaceAtThePress)
{
    FinishWindow window;
    CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    box.AddControl();
    CControlRow& control = *box.GetControls().back();
    const int index = static_cast<int>(box.GetControls().size()) - 1;
    // A cell that kept its formula could be worked out again and lose the value set below. This
    // happens before Press, so it leaves no cell records in the step.
    control.X.ClearFormula();
    control.Y.ClearFormula();
    control.X.SetValue(50);
    control.Y.SetValue(40);
    const CDPoint start = box.LocalToPage(CDPoint(50, 40));
    window.Select({&box});
    window.Press();
    CSchematView& view = window.view;
    view.m_ptPress = start;
    view.m_ptCurrent = CDPoint(start.x + 60, start.y + 30);
    // With a zero distance from the press point the control lands on the current point itself, 60
    // and 30 units from its start.
    view.m_DraggedHandles = {{0, index, CDPoint()}};
    window.Context().SetDragAction(DragControlPoint);
    EXPECT_TRUE(view.FinishControlPoint());
    EXPECT_EQ(window.OpenKindsWithoutCells(), std::vector<int>{EditKind::MoveControl});
    const CDPoint moved = box.LocalToPage(CDPoint(control.X.GetValue(), control.Y.GetValue()));
    EXPECT_NEAR(moved.x, start.x + 60, 1e-6);
    EXPECT_NEAR(moved.y, start.y + 30, 1e-6);
    ASSERT_TRUE(window.Release());
    window.document.Undo();
    const CDPoint back = box.LocalToPage(CDPoint(control.X.GetValue(), control.Y.GetValue()));
    EXPECT_NEAR(back.x, start.x, 1e-6);
    EXPECT_NEAR(back.y, start.y, 1e-6);
}

// Continuing a 2-D path records the size and position formulas first, then the rows to keep.
TEST(FinishHandles, PathContinuationRecordsAfterTheFormulas)
{
    FinishWindow window;
    auto& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    // The formula gives 200, the width the box already has, so there is a formula to record while
    // the size stays the same.
    box.Width.SetFormula("=100*2");
    CGeometrySection& section = *box.GetGeometrySection(0);
    box.SetCurSection(0);
    box.SetCurRow(section.m_Rows.back().get());
    window.Press();
    window.view.m_pTarget = &box;
    EXPECT_TRUE(window.view.RecordPathContinuation());
    const std::vector<int> kinds = window.OpenKinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), 23);
    // The newest kind is the last in the list and was just checked, so a cell record found here
    // was made before it.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), EditKind::CellEdit), kinds.end());
    CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
    // The step itself keeps its newest record first, so the record at 0 is the one that came last
    // in kinds.
    const auto* payload = step->GetAt(0)->GetPayloadAs<TruncatePayload>();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->section, 0);
    // Start and count both equal the present number of rows: the rows there now lie before start,
    // and rows that a continued path appends lie from start on.
    EXPECT_EQ(payload->start, section.GetRowCount());
    EXPECT_EQ(payload->count, section.GetRowCount());
    window.view.m_pTarget = nullptr;
    window.Release();
}
