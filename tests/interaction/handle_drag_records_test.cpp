// Handle drags played from the press through tracked moves to the release: the records the step
// holds, in order, the state after the release, and the state after one undo.

#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/finish_fixture.h"
#include "interaction/keys_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

/// The text box of a text block: origin and size.
struct TextBox {
    double originX, originY, width, height;

    static TextBox Of(CTextBlock& block)
    {
        return {block.TextOriginX.GetValue(), block.TextOriginY.GetValue(),
                block.TextWidth.GetValue(), block.TextHeight.GetValue()};
    }
};

void ExpectSameBox(const TextBox& a, const TextBox& b, const char* what)
{
    EXPECT_NEAR(a.originX, b.originX, 1e-6) << what;
    EXPECT_NEAR(a.originY, b.originY, 1e-6) << what;
    EXPECT_NEAR(a.width, b.width, 1e-6) << what;
    EXPECT_NEAR(a.height, b.height, 1e-6) << what;
}

/// Everything that glues one end of a 1-D figure: its target, kind, glue references, the
/// formulas of its cells and whether the page's registry lists it at the target.
struct EndGlue {
    CFigure* target = nullptr;
    int kind = 0;
    const CCell* xRef = nullptr;
    const CCell* yRef = nullptr;
    std::string xFormula;
    std::string yFormula;
    bool registered = false;
    CDPoint point;

    static EndGlue Of(CDrawContext& context, CFigure& line, bool end)
    {
        EndGlue glue;
        glue.target = end ? line.GetEndConnect() : line.GetBeginConnect();
        glue.kind = end ? line.GetEndConnectKind() : line.GetBeginConnectKind();
        glue.xRef = (end ? line.EndXRef() : line.BeginXRef()).GetTarget();
        glue.yRef = (end ? line.EndYRef() : line.BeginYRef()).GetTarget();
        CCell& x = end ? static_cast<CCell&>(line.EndX()) : static_cast<CCell&>(line.BeginX());
        CCell& y = end ? static_cast<CCell&>(line.EndY()) : static_cast<CCell&>(line.BeginY());
        glue.xFormula = x.IsFormula() ? x.GetFormula() : std::string();
        glue.yFormula = y.IsFormula() ? y.GetFormula() : std::string();
        glue.point = CDPoint(x.GetValue(), y.GetValue());
        if (glue.target) {
            std::vector<CFigure*> glued;
            context.CopyGlueList(glue.target, glued);
            glue.registered = std::find(glued.begin(), glued.end(), &line) != glued.end();
        }
        return glue;
    }
};

void ExpectSameGlue(const EndGlue& a, const EndGlue& b, const std::string& what)
{
    EXPECT_EQ(a.target, b.target) << what;
    EXPECT_EQ(a.kind, b.kind) << what;
    EXPECT_EQ(a.xRef, b.xRef) << what;
    EXPECT_EQ(a.yRef, b.yRef) << what;
    EXPECT_EQ(a.xFormula, b.xFormula) << what;
    EXPECT_EQ(a.yFormula, b.yFormula) << what;
    EXPECT_EQ(a.registered, b.registered) << what;
    EXPECT_NEAR(a.point.x, b.point.x, 1e-6) << what;
    EXPECT_NEAR(a.point.y, b.point.y, 1e-6) << what;
}

/// A drag of one handle from its page point by the step, released there.
void DragHandle(DragWindow& window, CFigure& target, int action, SelectedHandle handle,
                CDPoint from, CDPoint step)
{
    window.Press(from, action, ToolSelect);
    window.view.m_pTarget = &target;
    window.view.m_PressedHandle = handle;
    const CDPoint to(from.x + step.x, from.y + step.y);
    window.MoveTo(CDPoint(from.x + step.x / 2, from.y + step.y / 2));
    window.MoveTo(to);
    window.Release(to);
}

} // namespace

// A text block's side handle resizes the text box from the opposite side: one text-box record
// per figure taken when the drag starts, the box changed at the release, back after undo.
TEST(HandleDragRecords, TextHandleResizesTheTextBlock)
{
    const struct {
        int handle;
        double outwards;      // page units away from the box's centre
        double width, height; // the text box after the drag
    } cases[] = {
        {5, 50, 250, 100},
        {1, 30, 230, 100},
        {3, 40, 200, 140},
        {7, -20, 200, 80},
    };
    for (const auto& c : cases) {
        DragWindow window;
        CFigure& box = window.AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
        CTextBlock& block = KeyWindow::GiveTextBlock(box);
        const FigureCells figureBefore = FigureCells::Of(box);
        const TextBox before = TextBox::Of(block);
        window.view.SelectFigure(&box, TRUE);
        const auto handlePage = [&](int index) {
            const HandlePoint h = block.GetHandles()[static_cast<std::size_t>(index)];
            return block.TextToPage(CDPoint(h.x, h.y));
        };
        const CDPoint from = handlePage(c.handle);
        const CDPoint opposite = handlePage((c.handle + 4) % 8);
        const CDPoint centre = block.TextToPage(CDPoint(100, 50));
        const auto sign = [](double d) { return d > 1e-9 ? 1.0 : d < -1e-9 ? -1.0 : 0.0; };
        const CDPoint step(sign(from.x - centre.x) * c.outwards,
                           sign(from.y - centre.y) * c.outwards);
        DragHandle(window, box, PressTextHandle, SelectedHandle{-1, -1, c.handle}, from, step);

        EXPECT_EQ(WithoutCells(window.LastStepKinds()), std::vector<int>{TextEditKind::SetTextBox})
            << "handle " << c.handle;
        EXPECT_NEAR(block.TextWidth.GetValue(), c.width, 1e-6) << "handle " << c.handle;
        EXPECT_NEAR(block.TextHeight.GetValue(), c.height, 1e-6) << "handle " << c.handle;
        ExpectNear(handlePage((c.handle + 4) % 8), opposite, 1e-6);
        ExpectNear(handlePage(c.handle), CDPoint(from.x + step.x, from.y + step.y), 1e-6);
        ExpectSameCells(FigureCells::Of(box), figureBefore, "the figure itself");
        EXPECT_EQ(box.GetTrackMode(), -1);

        window.document.Undo();
        ExpectSameBox(TextBox::Of(block), before, "after undo");
        ExpectNear(handlePage(c.handle), from, 1e-6);
    }
}

namespace {

/// The page positions of the end points of a figure's first section.
std::vector<CDPoint> VertexPages(CGeometryFigure& figure)
{
    std::vector<CDPoint> points;
    const CGeometrySection& section = *figure.GetGeometrySection(0);
    for (int r = 0; r < section.GetRowCount(); ++r)
        points.push_back(figure.LocalToPage(section.GetRow(r)->GetEndPoint()));
    return points;
}

} // namespace

// Marked path points move together: one path record for the figure at the release, the marked
// vertices moved by the drag and no other, the marks kept, everything back after undo.
TEST(HandleDragRecords, MarkedPathPointsMoveTogether)
{
    const struct {
        std::vector<int> marked; // rows marked before the press
        int pressed;             // the row pressed
        std::vector<int> moved;  // rows that move
    } cases[] = {
        {{1, 2}, 1, {1, 2}},
        {{2}, 2, {2}},
        {{2}, 3, {3}}, // a press on an unmarked point without Shift marks it alone
    };
    const CDPoint step(40, 30);
    for (const auto& c : cases) {
        DragWindow window;
        CProbeGeometryFigure& box =
            window.AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
        const FigureCells cellsBefore = FigureCells::Of(box);
        window.view.SelectFigure(&box, TRUE);
        for (int row : c.marked)
            window.view.AddHandleMark(SelectedHandle{0, row, 0}, &box,
                                      SelectedHandleKind::GeometryPoint);
        const std::vector<CDPoint> before = VertexPages(box);
        const CDPoint from = before[static_cast<std::size_t>(c.pressed)];
        DragHandle(window, box, PressPathPoint, SelectedHandle{0, c.pressed, 0}, from, step);

        EXPECT_EQ(WithoutCells(window.LastStepKinds()),
                  std::vector<int>{GeometryEditKind::MoveVertices});
        const std::vector<CDPoint> after = VertexPages(box);
        ASSERT_EQ(after.size(), before.size());
        // The closing row of the rectangle ends where its first row begins.
        const auto moves = [&](std::size_t r) {
            const int row = static_cast<int>(r);
            return std::find(c.moved.begin(), c.moved.end(), row) != c.moved.end() ||
                   (row == static_cast<int>(after.size()) - 1 &&
                    std::find(c.moved.begin(), c.moved.end(), 0) != c.moved.end());
        };
        for (std::size_t r = 0; r < after.size(); ++r) {
            const CDPoint expected =
                moves(r) ? CDPoint(before[r].x + step.x, before[r].y + step.y) : before[r];
            ExpectNear(after[r], expected, 1e-6);
        }
        ASSERT_FALSE(window.view.m_Selection.empty());
        EXPECT_EQ(window.view.m_Selection.front()->handles.size(), c.moved.size());
        EXPECT_EQ(box.GetTrackMode(), -1);

        window.document.Undo();
        const std::vector<CDPoint> undone = VertexPages(box);
        for (std::size_t r = 0; r < undone.size(); ++r)
            ExpectNear(undone[r], before[r], 1e-6);
        ExpectSameCells(FigureCells::Of(box), cellsBefore, "after undo");
    }
}

// A glued end dragged away and the drag undone is glued again exactly as before: its target,
// kind, glue references and formulas, and the page's registry of glue. Redo and a second undo
// give the same two states.
TEST(HandleDragRecords, UndoOfALineEndDragGluesTheEndAgain)
{
    const struct {
        bool dynamic; // glued to the whole figure rather than a connection point
        bool onOther; // dropped on another figure's connection point rather than paper
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.dynamic ? "dynamic" : "point") +
                                 " glue, dropped on " + (c.onOther ? "another figure" : "paper");
        DragWindow window;
        CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
        CFigure& b = window.AddRectangle({900, 100}, {200, 200}, display_colors::kRed);
        CFigure& other = window.AddRectangle({900, 1200}, {200, 200}, display_colors::kBlue);
        other.AddConnectionPoint(CDPoint(1000, 1300));
        b.AddConnectionPoint(CDPoint(1000, 300));
        CFigure* line = nullptr;
        if (c.dynamic) {
            window.document.BeginEdit();
            window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
            window.document.CancelEdit();
            line = window.Members().back();
        } else {
            // A line whose end a first drag glued to b's connection point.
            window.document.BeginEdit();
            window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
            window.document.CancelEdit();
            line = window.Members().back();
            window.view.SelectFigure(line, TRUE);
            const CDPoint end = line->GetParent()->LocalToPage(
                CDPoint(line->EndX().GetValue(), line->EndY().GetValue()));
            DragHandle(window, *line, PressLineEnd, SelectedHandle{-1, -1, 1}, end,
                       CDPoint(1000 - end.x, 300 - end.y));
        }
        ASSERT_EQ(line->GetEndConnect(), &b) << what;
        ASSERT_EQ(line->GetEndConnectKind() == GlueMode::Dynamic, c.dynamic) << what;
        const EndGlue glued = EndGlue::Of(window.Context(), *line, true);
        ASSERT_TRUE(glued.registered) << what;
        const EndGlue begin = EndGlue::Of(window.Context(), *line, false);

        window.view.DeselectByLayer(-1);
        window.view.SelectFigure(line, TRUE);
        const CDPoint end = line->GetParent()->LocalToPage(
            CDPoint(line->EndX().GetValue(), line->EndY().GetValue()));
        const CDPoint drop = c.onOther ? CDPoint(1000, 1300) : CDPoint(1500, 2000);
        DragHandle(window, *line, PressLineEnd, SelectedHandle{-1, -1, 1}, end,
                   CDPoint(drop.x - end.x, drop.y - end.y));
        EXPECT_EQ(line->GetEndConnect(), c.onOther ? &other : nullptr) << what;
        std::vector<CFigure*> atB;
        window.Context().CopyGlueList(&b, atB);
        EXPECT_EQ(std::count(atB.begin(), atB.end(), line), 0) << what;
        const EndGlue moved = EndGlue::Of(window.Context(), *line, true);

        window.document.Undo();
        ExpectSameGlue(EndGlue::Of(window.Context(), *line, true), glued, what + ", undo");
        ExpectSameGlue(EndGlue::Of(window.Context(), *line, false), begin, what + ", begin");
        if (c.onOther) {
            std::vector<CFigure*> atOther;
            window.Context().CopyGlueList(&other, atOther);
            EXPECT_EQ(std::count(atOther.begin(), atOther.end(), line), 0) << what;
        }
        window.document.Redo();
        ExpectSameGlue(EndGlue::Of(window.Context(), *line, true), moved, what + ", redo");
        window.document.Undo();
        ExpectSameGlue(EndGlue::Of(window.Context(), *line, true), glued, what + ", undo again");
        // The glued end follows its target again.
        window.view.DeselectByLayer(-1);
        window.view.SelectFigure(&b, TRUE);
        window.Press(CDPoint(1000, 200), PressFigure, ToolSelect);
        window.view.m_pPressedFigure = &b;
        window.MoveTo(CDPoint(1000, 250));
        window.MoveTo(CDPoint(1000, 300));
        window.Release(CDPoint(1000, 300));
        EXPECT_NEAR(line->EndY().GetValue() - glued.point.y,
                    line->GetParent()->PageToLocal(CDPoint(0, 100)).y -
                        line->GetParent()->PageToLocal(CDPoint(0, 0)).y,
                    1e-6)
            << what;
    }
}

// Ctrl with the insert-vertex tool on a selected outline breaks the path at the pointer
// instead of adding a vertex: the path parts there, no vertex record is made, and one undo
// gives the whole outline back.
TEST(HandleDragRecords, CtrlInsertVertexBreaksThePathThere)
{
    FinishWindow window;
    CProbeGeometryFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    box.SetFillPattern(0);
    window.Select({&box});
    window.view.SetTool(ToolInsertVertex);
    const std::vector<BYTE> closed = box.GetClosedFlags();
    const std::vector<CDPoint> before = VertexPages(box);
    window.Press();
    window.view.m_nMouseFlags = MK_CONTROL;
    window.view.m_ptCurrent = window.view.m_ptCurrentRaw = CDPoint(200, 100);
    EXPECT_TRUE(window.view.InsertVertexAtClick());
    const std::vector<int> kinds = window.OpenKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 20), 0);
    // The outline is split in two there: one part ends at the break and the other begins at it.
    ASSERT_EQ(box.GetGeometrySectionCount(), 2);
    int ends = 0;
    int begins = 0;
    for (int n = 0; n < 2; ++n) {
        const CGeometrySection& part = *box.GetGeometrySection(n);
        const CDPoint first = box.LocalToPage(part.GetRow(0)->GetEndPoint());
        const CDPoint last = box.LocalToPage(part.GetRow(part.GetLastIndex())->GetEndPoint());
        begins += std::hypot(first.x - 200, first.y - 100) < 1e-6 ? 1 : 0;
        ends += std::hypot(last.x - 200, last.y - 100) < 1e-6 ? 1 : 0;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    window.view.m_nMouseFlags = 0;
    ASSERT_TRUE(window.Release());
    window.document.Undo();
    EXPECT_EQ(box.GetGeometrySectionCount(), 1);
    EXPECT_EQ(box.GetClosedFlags(), closed);
    const std::vector<CDPoint> undone = VertexPages(box);
    ASSERT_EQ(undone.size(), before.size());
    for (std::size_t r = 0; r < undone.size(); ++r)
        ExpectNear(undone[r], before[r], 1e-6);
}

namespace {

/// How a control coordinate behaves after the figure's side changes from its old to its new
/// length: where the coordinate goes, by its behaviour.
double FollowSide(int behaviour, double value, double oldSide, double newSide)
{
    switch (behaviour) {
    case 2: return value;                           // keeps its distance from the start
    case 3: return value + (newSide - oldSide) / 2; // from the middle
    case 4: return value + (newSide - oldSide);     // from the far side
    default: return value * newSide / oldSide;      // proportional
    }
}

} // namespace

// A control pressed and dragged with the mouse goes where its X and Y behaviours let it: a
// coordinate of behaviour 1 keeps its place, every other follows the pointer. One control
// record; the moved coordinates take the formula of their behaviour, so that a later resize of
// the figure carries them by that behaviour; undo puts the control back.
TEST(HandleDragRecords, ControlDragFollowsItsBehaviours)
{
    const struct {
        int x, y; // XBehaviour, YBehaviour
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 3}, {3, 4}, {4, 2}};
    const CDPoint start(50, 40); // the control in the figure's local units
    const CDPoint step(60, 30);
    for (const auto& c : cases) {
        const std::string what = "behaviours " + std::to_string(c.x) + ", " + std::to_string(c.y);
        DragWindow window;
        CFigure& box = window.AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
        box.AddControl();
        const int index = static_cast<int>(box.GetControls().size()) - 1;
        CControlRow& control = *box.GetControls()[static_cast<std::size_t>(index)];
        control.X.ClearFormula();
        control.Y.ClearFormula();
        control.X.SetValue(start.x);
        control.Y.SetValue(start.y);
        control.XBehaviour.SetByte(static_cast<BYTE>(c.x));
        control.YBehaviour.SetByte(static_cast<BYTE>(c.y));
        window.view.SelectFigure(&box, TRUE);
        window.view.SetTool(ToolSelect);
        const CDPoint from = box.LocalToPage(start);
        const CDPoint to(from.x + step.x, from.y + step.y);

        window.view.OnLButtonDownBody(0, window.Device(from));
        ASSERT_EQ(window.Context().GetDragAction(), PressControlPoint) << what;
        window.MoveTo(CDPoint(from.x + step.x / 2, from.y + step.y / 2));
        EXPECT_EQ(window.Context().GetDragAction(), DragControlPoint) << what;
        window.MoveTo(to);
        window.Release(to);

        EXPECT_EQ(WithoutCells(window.LastStepKinds()), std::vector<int>{EditKind::MoveControl})
            << what;
        const CDPoint expected(c.x == 1 ? start.x : start.x + step.x,
                               c.y == 1 ? start.y : start.y + step.y);
        EXPECT_NEAR(control.X.GetValue(), expected.x, 1e-6) << what;
        EXPECT_NEAR(control.Y.GetValue(), expected.y, 1e-6) << what;
        EXPECT_EQ(control.XBehaviour.GetByte(), c.x) << what;
        EXPECT_EQ(control.YBehaviour.GetByte(), c.y) << what;

        window.document.Undo();
        EXPECT_NEAR(control.X.GetValue(), start.x, 1e-6) << what;
        EXPECT_NEAR(control.Y.GetValue(), start.y, 1e-6) << what;
        window.document.Redo();
        EXPECT_NEAR(control.X.GetValue(), expected.x, 1e-6) << what;
        EXPECT_NEAR(control.Y.GetValue(), expected.y, 1e-6) << what;

        // The figure doubled in width and height carries the control by its behaviours.
        window.Context().BeginChange();
        for (CCell* side : {static_cast<CCell*>(&box.Width), static_cast<CCell*>(&box.Height)}) {
            side->SetValue(side == &box.Width ? 400 : 200);
            window.Context().CellChanged(side, &box);
            box.OnCellChanged(side);
        }
        window.Context().EndChange();
        if (c.x != 1) {
            EXPECT_NEAR(control.X.GetValue(), FollowSide(c.x, expected.x, 200, 400), 1e-6) << what;
        }
        if (c.y != 1) {
            EXPECT_NEAR(control.Y.GetValue(), FollowSide(c.y, expected.y, 100, 200), 1e-6) << what;
        }
    }
}
