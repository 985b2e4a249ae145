// The four stacking order commands over a list that ends with guides: where each selected
// figure lands, the records that make one undo step, and Undo putting the exact order back.

#include "commands/commands_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace command_ids;

TEST(StackingCommands, MoveTheSelectedFiguresAndUndoRestoresTheExactOrder)
{
    // Figures 0 to 5 and two guides (6, 7); the selection by list index, in selection order.
    const struct {
        const char* name;
        UINT command;
        std::vector<int> selection;
        std::vector<int> order; // the list after the command
        std::size_t records;
    } cases[] = {
        {"back, already at the back", kSendToBack, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, 1},
        {"back, two", kSendToBack, {3, 1}, {1, 3, 0, 2, 4, 5, 6, 7}, 2},
        {"front, never before a guide", kBringToFront, {1}, {0, 2, 3, 4, 5, 1, 6, 7}, 1},
        {"front, two", kBringToFront, {4, 0}, {1, 2, 3, 5, 4, 0, 6, 7}, 2},
        {"front, a guide stays", kBringToFront, {6, 2}, {0, 1, 3, 4, 5, 2, 6, 7}, 1},
        {"step back at index 0", kSendToStepBack, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"step back, indices 0 and 1 swap", kSendToStepBack, {0, 1}, {1, 0, 2, 3, 4, 5, 6, 7}, 1},
        {"step back, three together", kSendToStepBack, {2, 3, 4}, {0, 2, 3, 4, 1, 5, 6, 7}, 3},
        {"step front before the guides", kBringToStepFront, {5}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"step front, three together", kBringToStepFront, {3, 1, 2}, {0, 4, 1, 2, 3, 5, 6, 7}, 3},
        {"step front, last two swap", kBringToStepFront, {4, 5}, {0, 1, 2, 3, 5, 4, 6, 7}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> figures;
        for (int i = 0; i < 6; ++i)
            figures.push_back(window.Box({100.0 + 50 * i, 100.0 + 30 * i}));
        figures.push_back(window.Guide(800));
        figures.push_back(window.Guide(900));
        std::vector<CFigure*> selection;
        for (int i : c.selection)
            selection.push_back(figures[static_cast<std::size_t>(i)]);
        window.Select(selection);
        EXPECT_TRUE(window.IsEnabled(c.command));
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();

        window.Run(c.command);

        std::vector<CFigure*> expected;
        for (int i : c.order)
            expected.push_back(figures[static_cast<std::size_t>(i)]);
        EXPECT_EQ(window.Order(), expected);
        if (c.records == 0) {
            EXPECT_EQ(window.History().GetStepCount(), steps);
            continue;
        }
        // Even a move that changed nothing is a step: the document counts as modified.
        ASSERT_EQ(window.History().GetStepCount(), steps + 1);
        EXPECT_EQ(window.History().GetStep(steps)->GetSize(), c.records);
        EXPECT_TRUE(window.document.IsModified());
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(StackingCommands, AMemberSelectedInsideAGroupMovesWithinIt)
{
    for (const UINT command : {kSendToBack, kBringToFront, kSendToStepBack, kBringToStepFront}) {
        SCOPED_TRACE(command);
        CommandsWindow window;
        CFigure* before = window.Box({50, 50});
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 100});
        CFigure* c = window.Box({500, 100});
        CFigure* after = window.Box({700, 50});
        window.Select({a, b, c});
        window.Run(kGroup);
        auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
        ASSERT_NE(group, nullptr);
        window.Select({group});
        window.view.SetActiveMember(group, b);
        const std::vector<CFigure*> page = window.Order();
        const auto model = window.Model();

        window.Run(command);

        EXPECT_EQ(window.Order(), page);
        const bool back = command == kSendToBack || command == kSendToStepBack;
        EXPECT_EQ(CommandsWindow::Members(*group),
                  back ? (std::vector<CFigure*>{b, a, c}) : (std::vector<CFigure*>{a, c, b}));
        window.ExpectUndoRedo(model, window.Model());
        (void)before;
        (void)after;
    }
}

TEST(StackingCommands, DisabledForGuidesAloneAndWhileEditingText)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    CFigure* guide = window.Guide(500);
    for (const UINT id : {kSendToBack, kBringToFront, kSendToStepBack, kBringToStepFront}) {
        window.Select({guide});
        EXPECT_FALSE(window.IsEnabled(id));
        window.Select({guide, box});
        EXPECT_TRUE(window.IsEnabled(id));
        window.view.m_pTextFigure = box;
        EXPECT_FALSE(window.IsEnabled(id));
        window.view.m_pTextFigure = nullptr;
    }
}

} // namespace
