// The four stacking order commands over a list that ends with guides: where each selected
// figure lands, the records that make one undo step, and Undo putting the exact order back.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

TEST(StackingCommands, ManyOrFewMoversLandAsSingleMovesWouldPutThem)
{
    // A page of 60 boxes, the last 20 grouped; the selection names page boxes and a member
    // made active inside the group, in the order given. A list of which few figures move
    // finds them one by one, a list of which many move is read once: either way each mover
    // lands where single moves would put it (to an end one after the other, or one step each
    // with a run of adjacent movers taken along).
    const struct {
        const char* name;
        std::vector<int> boxes; // page boxes 0..39, in selection order
        int member;             // the group member 0..19 made its active member, or -1
    } cases[] = {
        {"two of a long page", {30, 3}, -1},
        {"a third of the page, out of order", {31, 0, 7, 12, 5, 20, 9, 27, 2, 18, 24}, -1},
        {"many boxes and one member", {4, 8, 15, 16, 23, 39, 1, 11, 6, 36, 21}, 9},
        {"a few boxes and one member", {17}, 0},
    };
    const auto contains = [](const std::vector<CFigure*>& list, const CFigure* figure) {
        return std::find(list.begin(), list.end(), figure) != list.end();
    };
    for (const UINT command : {kSendToBack, kBringToFront, kSendToStepBack, kBringToStepFront}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", command " + std::to_string(command));
            CommandsWindow window;
            std::vector<CFigure*> boxes;
            for (int i = 0; i < 60; ++i)
                boxes.push_back(window.Box({20.0 + 15 * (i % 20), 20.0 + 40 * (i / 20)}, {12, 30}));
            window.Select(std::vector<CFigure*>(boxes.begin() + 40, boxes.end()));
            window.Run(kGroup);
            auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
            ASSERT_NE(group, nullptr);
            std::vector<CFigure*> selection;
            for (const int i : c.boxes)
                selection.push_back(boxes[static_cast<std::size_t>(i)]);
            std::vector<CFigure*> movers = selection;
            if (c.member >= 0)
                selection.push_back(group);
            window.Select(selection);
            if (c.member >= 0) {
                CFigure* member = boxes[40 + static_cast<std::size_t>(c.member)];
                ASSERT_TRUE(window.view.SetActiveMember(group, member));
                movers.push_back(member);
            }
            // Single moves, each in its own group's list.
            std::vector<CFigure*> page = window.Order();
            std::vector<CFigure*> inside = CommandsWindow::Members(*group);
            for (std::vector<CFigure*>* list : {&page, &inside}) {
                std::vector<CFigure*>& order = *list;
                const std::size_t n = order.size();
                if (command == kSendToStepBack) {
                    for (std::size_t i = 1; i < n; ++i) {
                        if (contains(movers, order[i]))
                            std::swap(order[i], order[i - 1]);
                    }
                } else if (command == kBringToStepFront) {
                    for (std::size_t i = n - 1; i-- > 0;) {
                        if (contains(movers, order[i]))
                            std::swap(order[i], order[i + 1]);
                    }
                } else {
                    for (CFigure* mover : movers) {
                        if (!contains(order, mover))
                            continue;
                        std::erase(order, mover);
                        order.insert(command == kSendToBack ? order.begin() : order.end(), mover);
                    }
                }
            }
            const auto model = window.Model();

            window.Run(command);

            EXPECT_EQ(window.Order(), page);
            EXPECT_EQ(CommandsWindow::Members(*group), inside);
            window.ExpectUndoRedo(model, window.Model());
        }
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

// After a stacking command, its Undo and its Redo, each scroll bar's range is what a fresh
// measure of the page finds: for steps that only reorder (a figure past the page's corner
// widens the ranges all along), and for a step that also takes that figure off the page.
TEST(StackingCommands, UndoAndRedoLeaveTheScrollRangesAFreshUpdateFinds)
{
    const struct {
        const char* name;
        UINT command; // run on boxes 1 and 3; 0: a hand-made step that reorders and removes
    } cases[] = {
        {"to the back", kSendToBack},
        {"to the front", kBringToFront},
        {"a step back", kSendToStepBack},
        {"a step front", kBringToStepFront},
        {"a reorder and the far box's removal in one step", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < 5; ++i)
            boxes.push_back(window.Box({100.0 + 60 * i, 100.0 + 40 * i}));
        CFigure* far = window.Box({6000, 5000});
        window.History().Clear();
        window.view.UpdateScrollRanges();
        const std::vector<int> before = window.ScrollRanges();
        if (c.command != 0) {
            window.Select({boxes[1], boxes[3]});
            window.Run(c.command);
        } else {
            // Recorded as their inverses: Undo removes the far box, then reorders.
            CSchematDoc& document = window.document;
            document.BeginEdit();
            window.Context().BeginChange();
            CEditRecord reorder(EditKind::SendToBack, boxes[3], 0);
            ASSERT_TRUE(document.ApplyEditRecord(reorder));
            CEditRecord removal(EditKind::RemoveFigure, far,
                                std::make_unique<FigureRemovePayload>(&window.Root()));
            ASSERT_TRUE(document.ApplyEditRecord(removal));
            window.Context().EndChange();
            ASSERT_TRUE(document.EndEdit());
        }
        const std::vector<int> done = window.ExpectFreshScrollRanges("after the step");
        EXPECT_EQ(done == before, c.command != 0);
        window.Run(kUndo);
        EXPECT_EQ(window.ExpectFreshScrollRanges("after Undo"), before);
        window.Run(kRedo);
        EXPECT_EQ(window.ExpectFreshScrollRanges("after Redo"), done);
    }
}

} // namespace
