// The double click on figures: what each double-click code does, which figure beneath is tried,
// layers, page jumps and the cycling of the next action.

#include "document/drawing.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "platform/framework/string_table.h"
#include "support/message_box_script.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A view with two overlapping rectangles: the lower one runs its next action on a double
/// click (its running index shows that it acted), the upper one has the code under test.
struct DblClickWindow : FinishWindow {
    DblClickWindow()
    {
        // The lower rectangle spans 100 to 500 across and 100 to 400 down, the upper one 150 to
        // 350 and 150 to 300, so a point in the upper one is always over both. A double click the
        // upper one declines can therefore reach the lower.
        lower = &AddRectangle({100, 100}, {400, 300}, display_colors::kRed);
        upper = &AddRectangle({150, 150}, {200, 150}, display_colors::kBlue);
        lower->GetDblClickSettings().action = 10;
        // Two rows, so that a run leaves the index at 1, which can be told from the starting 0.
        AddActionRow(*lower, 0.0, 0.0);
        AddActionRow(*lower, 0.0, 0.0);
        view.ComputeGridSteps(); // the layout the mouse handlers wait for
    }

    // The figure takes ownership of the row. A nonzero value in either cell makes the next action
    // pass the row over, as the cycling test shows.
    static void AddActionRow(CFigure& figure, double action, double disabled)
    {
        auto row = std::make_unique<CActionRow>();
        row->Action.SetValue(action);
        row->Disabled.SetValue(disabled);
        figure.AppendAction(std::move(row));
    }

    /// A double click as the window receives it, at the page point.
    void DoubleClick(CDPoint at, UINT flags = 0)
    {
        // The point is converted at the time of the call, so the click still meets the same spot
        // of the page after the view has scrolled.
        const POINT device = Context().DocToDevicePoint(at);
        view.SendMessage(WM_LBUTTONDBLCLK, flags,
                         static_cast<LPARAM>(
                             MAKELONG(static_cast<WORD>(device.x), static_cast<WORD>(device.y))));
    }

    // 150 + 200 / 2 across and 150 + 150 / 2 down; the lower rectangle covers this point too.
    CDPoint UpperCentre() const { return {250, 225}; }

    CFigure* lower = nullptr;
    CFigure* upper = nullptr;
};

// What a case expects to see afterwards. Nothing means that no editor opens, neither index moves
// and no undo step appears, which is also how a click that was handled without a visible result
// looks.
enum class Effect { UpperEditsText, UpperRunsAction, LowerRunsAction, Nothing };

// The lower rectangle serves as the detector: its index moves when the upper one lets the double
// click through, and stays at 0 when the upper one acts or the click counts as handled.
TEST(DoubleClick, TheCodeSelectionAndLayerDecideWhichFigureActs)
{
    enum class Layer { Normal, Hidden, Locked };
    const struct Case {
        const char* name;
        int code;
        bool selected;
        Layer layer;
        int tool;
        Effect effect;
    } cases[] = {
        {"edit text, selected", 2, true, Layer::Normal, ToolSelect, Effect::UpperEditsText},
        {"edit text, not selected", 2, false, Layer::Normal, ToolSelect, Effect::LowerRunsAction},
        {"next action", 10, false, Layer::Normal, ToolSelect, Effect::UpperRunsAction},
        {"next action, hidden layer", 10, false, Layer::Hidden, ToolSelect,
         Effect::LowerRunsAction},
        {"next action, locked layer", 10, false, Layer::Locked, ToolSelect,
         Effect::UpperRunsAction},
        {"code 1", 1, true, Layer::Normal, ToolSelect, Effect::LowerRunsAction},
        {"code 7", 7, true, Layer::Normal, ToolSelect, Effect::LowerRunsAction},
        {"code 8", 8, true, Layer::Normal, ToolSelect, Effect::LowerRunsAction},
        {"shape table counts as handled", 4, false, Layer::Normal, ToolSelect, Effect::Nothing},
        {"group window on a rectangle", 3, true, Layer::Normal, ToolSelect,
         Effect::LowerRunsAction},
        {"scroll hand", 10, true, Layer::Normal, ToolScrollHand, Effect::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, since the running indexes, the undo history and the layer
        // flags would otherwise carry over.
        DblClickWindow window;
        // With a zero ruler step the mouse handlers would still be waiting for the layout, and the
        // cases that expect nothing would pass for the wrong reason.
        ASSERT_NE(window.view.m_dRulerStepX, 0.0);
        window.upper->GetDblClickSettings().action = c.code;
        // The upper figure gets rows whatever its code, so an index of 0 means that the code
        // didn't run an action, not that there was none to run.
        DblClickWindow::AddActionRow(*window.upper, 0.0, 0.0);
        DblClickWindow::AddActionRow(*window.upper, 0.0, 0.0);
        if (c.layer != Layer::Normal) {
            // The conditional picks the flag to write: Hidden sets bVisible to 0, Locked sets
            // bLock to 1. The other flag keeps its value, and the lower figure isn't moved to this
            // layer.
            CLayer& layer = window.document.GetDrawing().GetLayer(1);
            (c.layer == Layer::Hidden ? layer.bVisible : layer.bLock) =
                c.layer == Layer::Hidden ? 0 : 1;
            window.upper->SetLayer(1);
        }
        if (c.selected)
            window.Select({window.upper});
        window.view.SetTool(c.tool);

        window.DoubleClick(window.UpperCentre());

        EXPECT_EQ(window.view.IsEditingText() && window.view.GetTextFigure() == window.upper,
                  c.effect == Effect::UpperEditsText);
        EXPECT_EQ(window.upper->GetNextAction(), c.effect == Effect::UpperRunsAction ? 1 : 0);
        EXPECT_EQ(window.lower->GetNextAction(), c.effect == Effect::LowerRunsAction ? 1 : 0);
        const bool ranAction =
            c.effect == Effect::UpperRunsAction || c.effect == Effect::LowerRunsAction;
        // Running an action is recorded for undo; opening the text editor by itself isn't.
        EXPECT_EQ(window.document.CanUndo(), ranAction ? TRUE : FALSE);
        // The edit text case leaves the editor open, so it's closed before the window goes out of
        // scope.
        if (window.view.IsEditingText())
            window.view.EndTextEdit(FALSE);
    }
}

TEST(DoubleClick, ClicksOutsideEveryFigureDoNothing)
{
    DblClickWindow window;
    // Well beyond the lower rectangle's far corner at 500, 400.
    window.DoubleClick({1500, 1200});
    EXPECT_EQ(window.lower->GetNextAction(), 0);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(DoubleClick, NextActionCyclesThroughTheEnabledRowsOnly)
{
    DblClickWindow window;
    CFigure& figure = *window.upper;
    figure.GetDblClickSettings().action = 10;
    // Rows: enabled, passed over (Action 1), enabled, disabled.
    DblClickWindow::AddActionRow(figure, 0.0, 0.0);
    DblClickWindow::AddActionRow(figure, 1.0, 0.0);
    DblClickWindow::AddActionRow(figure, 0.0, 0.0);
    DblClickWindow::AddActionRow(figure, 0.0, 1.0);
    // The index ends up one past the row that ran. The first click runs row 0 and leaves 1; the
    // second passes over row 1, runs row 2 and leaves 3; the third passes over row 3, wraps round
    // to row 0 and leaves 1 again.
    const int expected[] = {1, 3, 1, 3};
    for (const int next : expected) {
        window.DoubleClick(window.UpperCentre());
        EXPECT_EQ(figure.GetNextAction(), next);
    }
    EXPECT_EQ(window.lower->GetNextAction(), 0);
    // Each run is an undo step of its own.
    int steps = 0;
    // Undoing until nothing is left also shows that the setup put no steps of its own in the
    // history.
    while (window.document.CanUndo()) {
        window.document.Undo();
        ++steps;
    }
    EXPECT_EQ(steps, 4);
}

TEST(DoubleClick, APageThatIsGoneIsReportedAndNothingChanges)
{
    DblClickWindow window;
    window.upper->GetDblClickSettings().action = 9;
    window.upper->GetDblClickSettings().page = 3; // the drawing has one page
    window.Select({window.upper});
    CMessageBoxScript boxes;
    // The answer has to be in place before the double click, because the box is raised and
    // answered while that message is handled.
    boxes.Answer(IDOK, LoadString(33111));
    window.DoubleClick(window.UpperCentre());
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Warning");
    // The type also carries the button bits, so the mask leaves just the icon to compare.
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(window.view.GetPageIndex(), 0);
    EXPECT_EQ(window.view.GetSelection().size(), 1u) << "the selection stays";
    EXPECT_EQ(window.lower->GetNextAction(), 0) << "the code acted: nothing beneath is tried";
}

TEST(DoubleClick, APageJumpShowsTheOtherPageOrScrollsTheShownOneToItsOrigin)
{
    DblClickWindow window;
    auto second = std::make_unique<CPage>();
    // The page gets its root group before the drawing takes ownership of it.
    second->SetRoot(std::make_unique<CGroupFigure>());
    second->SetName("Details");
    window.document.GetDrawing().AddPage(std::move(second));
    window.upper->GetDblClickSettings().action = 9;

    // The shown page: back to the origin, still page 0, the selection cleared.
    window.upper->GetDblClickSettings().page = 0;
    // Scrolled away first, since a view already at the origin would meet the checks below without
    // any jump.
    window.view.ScrollToPosition(120, 90, FALSE);
    ASSERT_TRUE(window.view.GetScrollPosition(0) != 0 || window.view.GetScrollPosition(1) != 0);
    const CDPoint centre = window.UpperCentre();
    window.Select({window.upper});
    window.DoubleClick(centre);
    EXPECT_EQ(window.view.GetPageIndex(), 0);
    EXPECT_EQ(window.view.GetScrollPosition(0), 0);
    EXPECT_EQ(window.view.GetScrollPosition(1), 0);
    EXPECT_TRUE(window.view.GetSelection().empty());

    // Another page: shown.
    window.upper->GetDblClickSettings().page = 1;
    // Page numbers count from 0, so 1 is the added page. The first page is still shown here, which
    // is why the same point meets the upper figure again.
    window.DoubleClick(centre);
    EXPECT_EQ(window.view.GetPageIndex(), 1);
}

} // namespace
