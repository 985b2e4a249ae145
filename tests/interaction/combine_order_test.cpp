// Combine, Join, Scattering and Delete of a selection interleaved with unselected figures:
// the members' order, every figure's state, the ids and the selection after the command, its
// undo and its redo.

#include "document/figure_snapshot.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

/// Everything about the page that the commands and their undo change.
struct PageState {
    std::vector<CFigure*> order;
    std::vector<FigureSnapshot> figures;
    std::vector<int> ids;
    std::vector<double> bounds; // every member's box, then the root's
    std::vector<int> freeIds;
    std::vector<CFigure*> selected;

    friend bool operator==(const PageState&, const PageState&) = default;
};

/// Where two states part, for failure messages.
std::string DescribeOrder(const PageState& a, const PageState& b)
{
    std::string text;
    if (a.order != b.order)
        text += "order; ";
    if (a.figures != b.figures) {
        for (std::size_t i = 0; i < a.figures.size() && i < b.figures.size(); ++i) {
            const auto& x = a.figures[i].fields;
            const auto& y = b.figures[i].fields;
            for (std::size_t j = 0; j < x.size() && j < y.size(); ++j) {
                if (!(x[j] == y[j]))
                    text += "figure " + std::to_string(i) + " " + x[j].name + "; ";
            }
        }
    }
    if (a.ids != b.ids)
        text += "ids; ";
    for (std::size_t i = 0; i < a.bounds.size() && i < b.bounds.size(); ++i) {
        if (a.bounds[i] != b.bounds[i])
            text += "bound " + std::to_string(i) + " " + std::to_string(a.bounds[i]) + "/" +
                    std::to_string(b.bounds[i]) + "; ";
    }
    if (a.freeIds != b.freeIds) {
        text += "free ids";
        for (int id : a.freeIds)
            text += " " + std::to_string(id);
        text += " against";
        for (int id : b.freeIds)
            text += " " + std::to_string(id);
        text += "; ";
    }
    if (a.selected != b.selected)
        text += "selection; ";
    return text;
}

struct OrderWindow : DisplayWindow {
    OrderWindow() : DisplayWindow(320, 240, 2000, 1600) { document.SetGridShown(FALSE); }

    CPage& Page() { return *document.GetDrawing().GetPage(0); }

    /// Rectangles in rows of fifteen; every third has a second, open section.
    void Fill(int count = 10)
    {
        for (int i = 0; i < count; ++i) {
            CProbeGeometryFigure& figure =
                AddRectangle({40.0 + 120 * (i % 15), 60.0 + 15 * (i % 4) + 100 * (i / 15)},
                             {50.0 + i % 40, 30.0 + 2 * (i % 40)}, 3);
            if (i % 3 == 0) {
                CGeometrySection& section = figure.AddPath({CDPoint(0, 0)});
                figure.AppendRowAt(section,
                                   std::make_unique<CPathRow>(&figure, 1, &section,
                                                              figure.GetGeometrySectionCount() - 1,
                                                              RowKind::LineTo),
                                   CDPoint(20, 25));
                figure.Refresh();
            }
            figure.AssignNewId();
            figure.CompileFormulas();
            boxes.push_back(&figure);
        }
        Root().Refresh();
    }

    void Select(const std::vector<int>& which)
    {
        view.DeselectByLayer(-1);
        for (int i : which)
            view.SelectFigure(boxes[static_cast<std::size_t>(i)], FALSE);
    }

    PageState State()
    {
        PageState state;
        CGroupFigure& root = Root();
        for (const auto& member : root.GetChildren()) {
            state.order.push_back(member.get());
            state.figures.push_back(TakeSnapshot(*member));
            state.ids.push_back(member->GetId());
            for (const CDPoint& corner : {member->GetBoundsMin(), member->GetBoundsMax()}) {
                state.bounds.push_back(corner.x);
                state.bounds.push_back(corner.y);
            }
        }
        for (const CDPoint& corner : {root.GetBoundsMin(), root.GetBoundsMax()}) {
            state.bounds.push_back(corner.x);
            state.bounds.push_back(corner.y);
        }
        state.freeIds = Page().GetFreeIds();
        state.selected = view.GetSelectedFigures();
        return state;
    }

    std::vector<CFigure*> Boxes(const std::vector<int>& which)
    {
        std::vector<CFigure*> figures;
        for (int i : which)
            figures.push_back(boxes[static_cast<std::size_t>(i)]);
        return figures;
    }

    std::vector<CProbeGeometryFigure*> boxes;
};

TEST(CombineOrder, CommandUndoAndRedoKeepTheOrderAndStateOfEveryFigure)
{
    // The selection in a shuffled order, unselected figures between and after.
    const std::vector<int> selection = {6, 1, 8, 3, 4};
    const std::vector<int> unselected = {0, 2, 5, 7, 9};
    const struct Case {
        const char* name;
        std::function<void(OrderWindow&)> run;
        std::size_t made; // new figures, added after the unselected ones
        // The selection after undo, as indexes of the boxes.
        std::vector<int> reselected;
        // The ids of the new figures that undo gives back to the page.
        std::vector<int> freedIds;
    } cases[] = {
        {"Combine",
         [](OrderWindow& w) {
             w.view.OnCmdMsg(CSchematView::kCombineCommand, CN_COMMAND, nullptr, nullptr);
         },
         1,
         selection,
         {21}},
        {"Join",
         [](OrderWindow& w) {
             w.view.OnCmdMsg(CSchematView::kJoinCommand, CN_COMMAND, nullptr, nullptr);
         },
         1,
         selection,
         {21}},
        {"Scattering",
         [](OrderWindow& w) {
             w.view.OnCmdMsg(CSchematView::kScatteringCommand, CN_COMMAND, nullptr, nullptr);
         },
         7,
         {4, 3, 8, 1, 6},
         {23, 22, 21}},
        {"Delete", [](OrderWindow& w) { w.view.DeleteSelection(TRUE, TRUE); }, 0, selection, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWindow window;
        window.Fill();
        window.Select(selection);
        const PageState before = window.State();
        c.run(window);
        const PageState after = window.State();

        // The unselected figures keep their order; the new ones follow, selected, in the
        // order they were made.
        ASSERT_EQ(after.order.size(), unselected.size() + c.made);
        const std::vector<CFigure*> kept = window.Boxes(unselected);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.order.begin()));
        const std::vector<CFigure*> made(after.order.begin() + static_cast<long>(kept.size()),
                                         after.order.end());
        if (c.made > 0)
            EXPECT_EQ(after.selected, made);
        else
            EXPECT_TRUE(after.selected.empty());

        // Undo brings back the very figures, in their places and states, selected in the
        // order they return; the new figures' ids are free again.
        PageState expected = before;
        expected.selected = window.Boxes(c.reselected);
        expected.freeIds = c.freedIds;
        window.document.Undo();
        PageState undone = window.State();
        EXPECT_EQ(undone, expected) << DescribeOrder(undone, expected);

        window.document.Redo();
        PageState redone = window.State();
        EXPECT_EQ(redone, after) << DescribeOrder(redone, after);

        window.document.Undo();
        undone = window.State();
        EXPECT_EQ(undone, expected) << DescribeOrder(undone, expected);
    }
}

TEST(CombineOrder, ManyFiguresComeBackWithTheirIdsAndTheNewIdsAreFreed)
{
    // Enough figures that the page's free ids and the group's member table work at scale.
    constexpr int kCount = 240;
    std::vector<int> selection;
    std::vector<int> unselected;
    for (int i = 0; i < kCount; ++i)
        (i % 5 == 2 ? unselected : selection).push_back(i);
    for (const UINT command : {CSchematView::kCombineCommand, CSchematView::kJoinCommand,
                               CSchematView::kScatteringCommand}) {
        SCOPED_TRACE(command);
        OrderWindow window;
        window.Fill(kCount);
        window.Select(selection);
        const PageState before = window.State();
        window.view.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        const PageState after = window.State();
        ASSERT_FALSE(after.selected.empty());

        // Every figure on the page holds its own id.
        for (const PageState* state : {&before, &after}) {
            std::vector<int> ids = state->ids;
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        }

        // Undo gives back each id of a new figure that no source holds again, once.
        window.document.Undo();
        const PageState undone = window.State();
        EXPECT_EQ(undone.order, before.order);
        EXPECT_EQ(undone.ids, before.ids);
        EXPECT_EQ(undone.figures, before.figures);
        std::vector<int> inUse = before.ids;
        std::sort(inUse.begin(), inUse.end());
        std::vector<int> expected = before.freeIds;
        for (CFigure* figure : after.selected) {
            if (!std::binary_search(inUse.begin(), inUse.end(), figure->GetId()))
                expected.push_back(figure->GetId());
        }
        std::vector<int> freed = undone.freeIds;
        std::sort(freed.begin(), freed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(freed, expected);

        // Redo and undo again land on the very same states.
        window.document.Redo();
        PageState redone = window.State();
        EXPECT_EQ(redone, after) << DescribeOrder(redone, after);
        window.document.Undo();
        PageState again = window.State();
        EXPECT_EQ(again, undone) << DescribeOrder(again, undone);
    }
}

} // namespace
