// Arrow keys with marked handles: each kind of handle moves (or turns) as its kind asks, and one
// undo puts the whole figure back.

#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "interaction/keys_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using keys_test::Degrees;

namespace {

/// Every value that places a figure or any of its handles.
std::vector<double> Snapshot(CFigure& figure)
{
    const FigureCells cells = FigureCells::Of(figure);
    const double* first = &cells.originX;
    std::vector<double> values(first, first + 11);
    // Only geometry figures have sections and rows to read. A null section fails the inner loop's
    // test at once and adds nothing.
    if (auto* path = dynamic_cast<CGeometryFigure*>(&figure)) {
        for (int s = 0; s < path->GetGeometrySectionCount(); ++s) {
            CGeometrySection* section = path->GetGeometrySection(s);
            for (int r = 0; section && r < section->GetRowCount(); ++r) {
                values.push_back(section->m_Rows[static_cast<std::size_t>(r)]->X.GetValue());
                values.push_back(section->m_Rows[static_cast<std::size_t>(r)]->Y.GetValue());
            }
        }
    }
    if (CTextBlock* block = figure.GetTextBlock(0)) {
        for (double v : {block->GetTextOriginX(), block->GetTextOriginY(), block->GetTextWidth(),
                         block->GetTextHeight(), block->GetTextAngle()})
            values.push_back(v);
    }
    // Connection points and controls are added on top of the cells, since moving one of those
    // handles may leave the figure's own position and size as they were.
    for (const auto& row : figure.GetConnectionPoints()) {
        values.push_back(row->X.GetValue());
        values.push_back(row->Y.GetValue());
    }
    for (const auto& row : figure.GetControls()) {
        values.push_back(row->X.GetValue());
        values.push_back(row->Y.GetValue());
    }
    return values;
}

// The size check comes first because the loop indexes both lists by the first one's length. A
// failed size check leaves only this helper, and the calling test goes on.
void ExpectSnapshotsEqual(const std::vector<double>& actual, const std::vector<double>& expected,
                          const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " value " << i;
}

// Returns a result instead of failing, so that a test can demand a difference. Lists of unequal
// length count as different, and the tolerance is the same 1e-6 as in the comparison above.
bool SameSnapshot(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6)
            return false;
    return true;
}

} // namespace

// One key action on each kind of marked handle changes the figure, makes one step, and its undo
// restores every value of the figure.
TEST(KeyHandles, EachKindMovesAndOneUndoRestoresTheWholeFigure)
{
    // A geometry point is named by the first two numbers of its handle and the other kinds by the
    // third, with -1 in the places not used. The two cases with two handles check that several
    // marked handles go through one action and one undo.
    const struct {
        int kind;
        std::vector<SelectedHandle> handles;
        int key;
    } cases[] = {
        {SelectedHandleKind::GeometryPoint, {{0, 1, -1}, {0, 2, -1}}, VK_RIGHT},
        {SelectedHandleKind::BoxHandle, {{-1, -1, 4}}, VK_RIGHT},
        {SelectedHandleKind::BoxHandle, {{-1, -1, 3}}, VK_DOWN},
        {SelectedHandleKind::RotationHandle, {{-1, -1, 0}}, VK_RIGHT},
        {SelectedHandleKind::LineEnd, {{-1, -1, 1}}, VK_DOWN},
        {SelectedHandleKind::Pin, {{-1, -1, 0}}, VK_LEFT},
        {SelectedHandleKind::TextBlockHandle, {{-1, -1, 5}}, VK_RIGHT},
        {SelectedHandleKind::TextBlockRotation, {{-1, -1, 0}}, VK_LEFT},
        {SelectedHandleKind::ConnectionPoint, {{-1, -1, 0}, {-1, -1, 1}}, VK_UP},
        {SelectedHandleKind::ControlPoint, {{-1, -1, 0}}, VK_RIGHT},
    };
    for (const auto& c : cases) {
        const std::string what = "kind " + std::to_string(c.kind);
        KeyWindow window;
        CFigure& a = window.AddRectangle({200, 400}, {200, 100}, display_colors::kRed);
        CFigure& b = window.AddRectangle({800, 400}, {200, 100}, display_colors::kBlue);
        CFigure* figure = &a;
        // A line end needs a figure that is not two-dimensional, so this case selects a connector
        // glued between the boxes. Cancelling the edit keeps the connector, found as the root's
        // last child, but leaves no step behind, which the step count and the final CanUndo check
        // rely on.
        if (c.kind == SelectedHandleKind::LineEnd) {
            window.document.BeginEdit();
            window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
            window.document.CancelEdit();
            figure = window.Root().GetChildren().back().get();
            ASSERT_FALSE(figure->Is2D());
        }
        KeyWindow::GiveTextBlock(a);
        // Two connection points, at x 20 and 40, because the connection point case marks indexes 0
        // and 1.
        for (int i = 0; i < 2; ++i) {
            const int row = a.AppendConnectionPoint();
            CConnectRow& point = *a.GetConnectionPoint(row);
            point.X.ClearFormula();
            point.Y.ClearFormula();
            point.X.SetValue(20.0 * (i + 1));
            point.Y.SetValue(10.0);
        }
        a.AddControl();
        window.Select({figure});
        SelectionEntry& entry = *window.view.GetSelection().front();
        // The marks are written straight into the selection entry instead of being clicked. The
        // handles and their kind must be set together, before the view refreshes its marks and the
        // first key arrives.
        entry.handles = c.handles;
        entry.nHandleKind = c.kind;
        window.view.RefreshHandleMarksShown();
        // Moving a line end could part it from its box, so the glued figure is kept to check that
        // undo brings the connection back as well as the numbers.
        CFigure* glued = figure->GetEndConnect();
        const std::vector<double> before = Snapshot(*figure);

        window.Down(c.key);
        EXPECT_EQ(window.view.m_nKeyMode, CSchematView::KeyMoveHandles) << what;
        window.Down(c.key, true);
        const std::vector<double> moved = Snapshot(*figure);
        // Without this check the comparison after undo would also pass for a handle that never
        // moved.
        EXPECT_FALSE(SameSnapshot(moved, before)) << what << ": nothing changed";
        window.Up(c.key);
        EXPECT_EQ(window.Steps(), 1) << what;
        EXPECT_EQ(window.view.m_nKeyMode, 0);

        window.document.Undo();
        ExpectSnapshotsEqual(Snapshot(*figure), before, what + " after undo");
        EXPECT_EQ(figure->GetEndConnect(), glued) << what;
        // Nothing is left to undo, so the press and its repeat were one step and the setup added
        // none.
        EXPECT_FALSE(window.document.CanUndo()) << what;
    }
}

// From 12.7 degrees Right goes to 13 and then 14, Left to 12 and then 11. An angle already whole,
// 13, takes a full step to 14. With Shift the steps are tenths: 12.8, then 12.9.
TEST(KeyHandles, MarkedRotationHandleTurnsToTheNextWholeDegree)
{
    const struct {
        int key;
        bool shift;
        double start;
        double angles[2];
    } cases[] = {
        {VK_RIGHT, false, 12.7, {13, 14}},  {VK_LEFT, false, 12.7, {12, 11}},
        {VK_RIGHT, false, 13.0, {14, 15}},  {VK_RIGHT, true, 12.7, {12.8, 12.9}},
        {VK_UP, false, 12.7, {12.7, 12.7}}, // Up and Down do not turn
    };
    for (const auto& c : cases) {
        KeyWindow window;
        CFigure& box = window.AddTurnedRectangle({400, 400}, {200, 100}, c.start);
        window.Select({&box});
        SelectionEntry& entry = *window.view.GetSelection().front();
        entry.handles = {{-1, -1, 0}};
        entry.nHandleKind = SelectedHandleKind::RotationHandle;
        // Shift is recorded as held until the end of this pass of the loop, and its destructor
        // releases it, so the next case starts without it.
        std::optional<keys_test::HeldKey> shift;
        if (c.shift)
            shift.emplace(VK_SHIFT);
        window.Down(c.key);
        EXPECT_NEAR(Degrees(box.Angle.GetValue()), c.angles[0], 1e-6) << c.start;
        window.Down(c.key, true);
        EXPECT_NEAR(Degrees(box.Angle.GetValue()), c.angles[1], 1e-6) << c.start;
        window.Up(c.key);
        window.document.Undo();
        EXPECT_NEAR(Degrees(box.Angle.GetValue()), c.start, 1e-6);
    }
}

// The first step takes the first marked handle to the lattice, as a figure's leading edge.
TEST(KeyHandles, FirstStepPutsTheFirstHandleOnTheLattice)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({101.3, 400}, {200, 100}, display_colors::kRed);
    window.Select({&box});
    SelectionEntry& entry = *window.view.GetSelection().front();
    entry.handles = {{-1, -1, 0}};
    entry.nHandleKind = SelectedHandleKind::Pin;
    window.Down(VK_RIGHT);
    // A pixel is 2.5 units here, so the next lattice point after 101.3 is 41 x 2.5 = 102.5. The
    // repeat then adds a full step, to 105.
    EXPECT_NEAR(box.OriginX.GetValue(), 102.5, 1e-9);
    window.Down(VK_RIGHT, true);
    EXPECT_NEAR(box.OriginX.GetValue(), 105.0, 1e-9);
    window.Up(VK_RIGHT);
    // The pin moved; the box stayed.
    EXPECT_NEAR(KeyWindow::Bounds(box).left, 101.3, 1e-6);
}

// A handle move keeps the first marked handle in view on every step, as a figure move keeps its
// leading edge.
TEST(KeyHandles, MovingTheHandlePastTheWindowsEdgeScrolls)
{
    KeyWindow window;
    RECT client{};
    window.view.GetClientRect(&client);
    CDPoint inside(client.right - 30, 100);
    // Converts the point in place from window pixels to page units, so the pin's distance from the
    // edge holds whatever the scroll position is.
    window.Context().DeviceToDocPoint(inside);
    // The pin (the box's origin) 30 pixels inside the right edge.
    CFigure& box = window.AddRectangle({inside.x, 500}, {100, 100}, display_colors::kRed);
    window.Select({&box});
    SelectionEntry& entry = *window.view.GetSelection().front();
    entry.handles = {{-1, -1, 0}};
    entry.nHandleKind = SelectedHandleKind::Pin;
    const int before = window.view.GetScrollPosition(SB_HORZ);
    // With Shift held a step is the grid's 20 pixels. The two repeats alone cover 40 pixels, more
    // than the 30 between the pin and the edge, so the view has to scroll.
    window.SetGrid(20, 20, TRUE);
    keys_test::HeldKey shift(VK_SHIFT);
    window.Down(VK_RIGHT); // the pin from 30 pixels inside onto the lattice: still inside
    window.Down(VK_RIGHT, true);
    window.Down(VK_RIGHT, true);
    window.Up(VK_RIGHT);
    EXPECT_GT(window.view.GetScrollPosition(SB_HORZ), before);
    // Converted after the move, so the result includes the new scroll position: the pin should
    // stand 10 pixels inside the right edge, give or take one.
    const CDPoint device =
        window.Context().DocToDevicePointD(CDPoint(box.OriginX.GetValue(), box.OriginY.GetValue()));
    EXPECT_NEAR(device.x, client.right - 10, 1.0);
}
