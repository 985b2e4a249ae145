/*
 * Checks how marks on the handles of selected figures are set, kept, renumbered and dropped. Marks
 * are read from a figure's selection entry, which holds the marked handles and one kind for them,
 * -1 when there are none; the view's m_bHandleKindsShown is expected to be set while an entry
 * still has marks. The tests mark by click, by the start of a drag or directly, then unmark,
 * remove rows or revalidate and read the entries back. Shift comes from m_nMouseFlags, so that has
 * to be set before the marking call.
 */
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Two selected rectangles on a page, with connection points and controls to mark.
struct MarkWindow : DisplayWindow {
    MarkWindow() : DisplayWindow(320, 240, 500, 375)
    {
        a = &AddRectangle({20, 30}, {40, 40}, display_colors::kBlue);
        b = &AddRectangle({120, 30}, {40, 40}, display_colors::kBlue);
        for (CFigure* figure : {a, b}) {
            // FALSE keeps what is already selected, so both figures end up with an entry that
            // Entry() can find.
            view.SelectFigure(figure, FALSE);
            // Five rows give the valid indexes 0 to 4 for connection points and for controls;
            // validation later relies on row 9 not existing.
            for (int i = 0; i < 5; ++i) {
                figure->AppendConnectionPoint();
                figure->AddControl();
            }
        }
    }

    // The figure must be selected, because the index found is used without a check.
    const SelectionEntry& Entry(CFigure* figure)
    {
        return *view.GetSelection()[static_cast<std::size_t>(view.FindSelectionIndex(figure))];
    }
    // Reads only the index field. Path-point marks here carry -1 in it, so they have to be told
    // apart by their section instead.
    std::vector<int> Indexes(CFigure* figure)
    {
        std::vector<int> indexes;
        for (const SelectedHandle& handle : Entry(figure).handles)
            indexes.push_back(handle.index);
        return indexes;
    }

    CFigure* a = nullptr;
    CFigure* b = nullptr;
};

// Connection points and controls are named by index alone; the first two fields stay -1.
SelectedHandle Row(int index)
{
    return SelectedHandle{-1, -1, index};
}

TEST(HandleMarks, MarkHandleByClick)
{
    struct Step {
        // A pointer to member, because the table is built before the window whose figure it names.
        CFigure* MarkWindow::*figure;
        int index;
        int kind;
        bool shift;
        std::vector<int> marksOfA;
        // The kind expected in a's entry after the step, -1 once its last mark is gone.
        int kindOfA;
        std::vector<int> marksOfB;
    };
    // Each case runs its steps in order on a new window.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Kind 8 is a connection point and 9 a control. In the second case Shift toggles: {1} becomes
    // {1, 4}, then {4}, then empty with kind -1. In the last case a holds kind 1 while b keeps its
    // mark of kind 8, so the kind belongs to the entry and not to the view.
    const Case cases[] = {
        {"a click marks only the clicked handle in the whole view",
         {{&MarkWindow::b, 3, 8, false, {}, -1, {3}}, {&MarkWindow::a, 1, 8, false, {1}, 8, {}}}},
        {"shift adds a second connection point and removes a marked one",
         {{&MarkWindow::a, 1, 8, false, {1}, 8, {}},
          {&MarkWindow::a, 4, 8, true, {1, 4}, 8, {}},
          {&MarkWindow::a, 1, 8, true, {4}, 8, {}},
          {&MarkWindow::a, 4, 8, true, {}, -1, {}}}},
        {"a connection point replaces control-point marks",
         {{&MarkWindow::a, 0, 9, false, {0}, 9, {}},
          {&MarkWindow::a, 2, 9, true, {0, 2}, 9, {}},
          {&MarkWindow::a, 3, 8, true, {3}, 8, {}}}},
        {"a single kind never holds two marks; shift keeps the other figures' marks",
         {{&MarkWindow::b, 2, 8, false, {}, -1, {2}},
          {&MarkWindow::a, 2, 1, true, {2}, 1, {2}},
          {&MarkWindow::a, 5, 1, true, {5}, 1, {2}},
          {&MarkWindow::a, 6, 4, true, {6}, 4, {2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkWindow window;
        int number = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(++number);
            window.view.m_nMouseFlags = step.shift ? MK_SHIFT : 0;
            window.view.MarkHandle(Row(step.index), window.*step.figure, step.kind);
            EXPECT_EQ(window.Indexes(window.a), step.marksOfA);
            EXPECT_EQ(window.Entry(window.a).nHandleKind, step.kindOfA);
            EXPECT_EQ(window.Indexes(window.b), step.marksOfB);
            const bool any = !step.marksOfA.empty() || !step.marksOfB.empty();
            // The flag covers the whole view: a mark on either figure keeps it set.
            EXPECT_EQ(window.view.m_bHandleKindsShown != 0, any);
        }
    }
}

TEST(HandleMarks, DraggingAMarkedConnectionPointKeepsAllMarks)
{
    MarkWindow window;
    CSchematView& view = window.view;
    view.m_nMouseFlags = 0;
    view.MarkHandle(Row(1), window.a, 8);
    view.m_nMouseFlags = MK_SHIFT;
    view.MarkHandle(Row(3), window.a, 8);
    view.MarkHandle(Row(2), window.b, 8);

    view.m_PressedHandle = Row(3);
    view.m_nMouseFlags = 0;
    // Row 3 is already marked with the same kind, so even without Shift the press leaves the marks
    // of both figures alone and empties the pressed handle.
    view.MarkHandleForDrag(Row(3), window.a, 8);
    EXPECT_EQ(view.m_PressedHandle, SelectedHandle{});
    EXPECT_EQ(window.Indexes(window.a), (std::vector<int>{1, 3}));
    EXPECT_EQ(window.Indexes(window.b), std::vector<int>{2});

    // An unmarked control point: every mark goes, the pressed handle stays named.
    view.m_PressedHandle = Row(4);
    view.MarkHandleForDrag(Row(4), window.a, 9);
    EXPECT_EQ(view.m_PressedHandle, Row(4));
    EXPECT_EQ(window.Indexes(window.a), std::vector<int>{4});
    EXPECT_EQ(window.Entry(window.a).nHandleKind, 9);
    EXPECT_TRUE(window.Indexes(window.b).empty());

    // Shift with a connection point adds to the marks and empties the pressed handle.
    view.MarkHandleForDrag(Row(0), window.b, 8);
    // The call above ran without Shift and left b with {0}. The pressed handle is named again here
    // so that the check below shows this call emptying it.
    view.m_nMouseFlags = MK_SHIFT;
    view.m_PressedHandle = Row(1);
    view.MarkHandleForDrag(Row(1), window.b, 8);
    EXPECT_EQ(window.Indexes(window.b), (std::vector<int>{0, 1}));
    EXPECT_EQ(view.m_PressedHandle, SelectedHandle{});
}

TEST(HandleMarks, RowRemovedRenumbersTheMarksOfItsKind)
{
    MarkWindow window;
    CSchematView& view = window.view;
    for (int row : {1, 2, 4})
        view.AddHandleMark(Row(row), window.a, 8);
    window.document.ShiftSelectionMarks(2, window.a, 0); // another kind: nothing
    EXPECT_EQ(window.Indexes(window.a), (std::vector<int>{1, 2, 4}));
    // Row 2 goes from {1, 2, 4}: mark 1 stays, mark 2 is dropped and mark 4 becomes 3.
    window.document.ShiftSelectionMarks(2, window.a, 8);
    EXPECT_EQ(window.Indexes(window.a), (std::vector<int>{1, 3}));
    EXPECT_FALSE(view.IsHandleMarked(-1, -1, 1, window.a, 0)); // kind 8 asked as kind 0
    EXPECT_TRUE(view.IsHandleMarked(-1, -1, 3, window.a, 8));

    view.OnHandleRowRemoved(1, window.a, 8);
    // Removing row 1 turned the remaining mark 3 into 2, so row 2 is the one to remove now. With
    // no marks left, the kind and the view's flag are reset.
    view.OnHandleRowRemoved(2, window.a, 8);
    EXPECT_TRUE(window.Indexes(window.a).empty());
    EXPECT_EQ(window.Entry(window.a).nHandleKind, -1);
    EXPECT_FALSE(view.m_bHandleKindsShown);
}

TEST(HandleMarks, UnmarkHandleOfTheSameKindOnly)
{
    MarkWindow window;
    CSchematView& view = window.view;
    view.AddHandleMark(SelectedHandle{0, 2, -1}, window.a, 0);
    view.AddHandleMark(SelectedHandle{0, 3, -1}, window.a, 0);
    // A mark is matched by its kind as well as its position; a miss returns FALSE and changes
    // nothing, as the two successful calls below confirm.
    EXPECT_FALSE(view.UnmarkHandle(0, 2, -1, window.a, 8));
    EXPECT_FALSE(view.UnmarkHandle(0, 5, -1, window.a, 0));
    EXPECT_TRUE(view.UnmarkHandle(0, 2, -1, window.a, 0));
    EXPECT_TRUE(view.m_bHandleKindsShown);
    EXPECT_TRUE(view.UnmarkHandle(0, 3, -1, window.a, 0));
    EXPECT_EQ(window.Entry(window.a).nHandleKind, -1);
    EXPECT_FALSE(view.m_bHandleKindsShown);
    CFigure& unselected = window.AddRectangle({220, 30}, {40, 40}, display_colors::kBlue);
    // The new rectangle was never selected, so it has no entry to clear.
    EXPECT_FALSE(view.ClearHandleMarksOf(&unselected));
    view.AddHandleMark(Row(1), window.b, 8);
    EXPECT_TRUE(view.ClearHandleMarksOf(window.b));
    EXPECT_FALSE(view.m_bHandleKindsShown);
}

TEST(HandleMarks, ValidationDropsMarksTheFigureNoLongerHas)
{
    MarkWindow window;
    CSchematView& view = window.view;
    // Path points of a section the figure has and of one it does not show.
    view.AddHandleMark(SelectedHandle{0, 1, -1}, window.a, 0);
    view.AddHandleMark(SelectedHandle{5, 1, -1}, window.a, 0);
    // Controls: row 1 stops being draggable, row 9 does not exist.
    for (int row : {0, 1, 9})
        view.AddHandleMark(Row(row), window.b, 9);
    // The behaviour changes after the marking, so the mark on row 1 was valid when made and only
    // revalidation has to find it stale.
    window.b->SetControlBehaviour(1, 5, FALSE);
    window.document.RevalidateSelections();
    // Stops the test here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(window.Entry(window.a).handles.size(), 1u);
    EXPECT_EQ(window.Entry(window.a).handles[0].section, 0);
    EXPECT_EQ(window.Indexes(window.b), std::vector<int>{0});
    EXPECT_TRUE(view.m_bHandleKindsShown);

    // Connection points while the drawing hides them cannot be edited: all marks go.
    window.document.GetDrawing().SetShowConnectionPoints(FALSE);
    // Starts afresh: b's surviving control mark would otherwise keep the flag set at the end.
    view.ClearHandleStates();
    view.AddHandleMark(Row(2), window.a, 8);
    window.document.RevalidateSelections();
    EXPECT_EQ(window.Entry(window.a).nHandleKind, -1);
    EXPECT_FALSE(view.m_bHandleKindsShown);
}

} // namespace
