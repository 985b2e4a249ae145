// Group, Ungroup, Delete and Select All of the drawing view, each one undo step that Undo and
// Redo replay exactly.

#include "commands/commands_fixture.h"
#include "document/page.h"
#include "geometry/figure/geometry_figure.h"
#include "support/message_box_script.h"
#include "text/editing/text_edit_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

using namespace command_ids;

TEST(GroupCommand, MembersKeepTheirStackingOrderAndTheGroupStandsBeforeTheGuides)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* other = window.Box({500, 500});
    CFigure* c = window.Box({100, 300});
    CFigure* guide = window.Guide(900);
    window.Select({c, a, b});
    ASSERT_TRUE(window.IsEnabled(kGroup));
    const auto before = window.Model();
    const CDPoint pinA = a->LocalToPage({0, 0});

    window.Run(kGroup);

    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 3u);
    auto* group = dynamic_cast<CGroupFigure*>(order[1]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(order[0], other);
    EXPECT_EQ(order[2], guide);
    EXPECT_EQ(CommandsWindow::Members(*group), (std::vector<CFigure*>{a, b, c}));
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{group}));
    // The members stay where they were on the page, placed by formulas on the group.
    const CDPoint moved = a->LocalToPage({0, 0});
    EXPECT_NEAR(moved.x, pinA.x, 1e-6);
    EXPECT_NEAR(moved.y, pinA.y, 1e-6);
    EXPECT_FALSE(a->OriginX.GetFormula().empty());
    EXPECT_FALSE(a->Width.GetFormula().empty());
    window.ExpectUndoRedo(before, window.Model());
    EXPECT_EQ(window.Order(), (std::vector<CFigure*>{a, b, other, c, guide}));
}

/// A figure's bounds, bit for bit: the answer and the corners.
std::array<std::uint64_t, 5> BoundsInBits(int answer, CDPoint lower, CDPoint upper)
{
    return {static_cast<std::uint64_t>(answer), std::bit_cast<std::uint64_t>(lower.x),
            std::bit_cast<std::uint64_t>(lower.y), std::bit_cast<std::uint64_t>(upper.x),
            std::bit_cast<std::uint64_t>(upper.y)};
}

std::array<std::uint64_t, 5> BoundsKeptBy(CFigure& figure)
{
    return BoundsInBits(figure.GetBoundsAnswer(), figure.GetBoundsMin(), figure.GetBoundsMax());
}

// The new group measures its members in one walk that reads members ahead: its bounds and each
// member's are those that measuring every member on its own, and the group from them, gives.
// The member counts take in lists shorter than the read-ahead, at its reach and beyond it.
TEST(GroupCommand, BoundsAreThoseOfMeasuringEachMemberOnItsOwn)
{
    for (const int count : {2, 19, 22, 40}) {
        SCOPED_TRACE(count);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < count; ++i) {
            boxes.push_back(window.Box({40.0 + 37.0 * (i % 13), 30.0 + 53.0 * (i % 7)},
                                       {20.0 + 3.0 * (i % 5), 10.0 + 7.0 * (i % 3)}));
        }
        window.Select(boxes);
        const auto before = window.Model();

        window.Run(kGroup);

        auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetChildCount(), static_cast<std::size_t>(count));
        const auto groupBounds = BoundsKeptBy(*group);
        std::vector<std::array<std::uint64_t, 5>> memberBounds;
        for (CFigure* box : boxes)
            memberBounds.push_back(BoundsKeptBy(*box));
        const auto after = window.Model();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            boxes[i]->UpdateBounds();
            EXPECT_EQ(BoundsKeptBy(*boxes[i]), memberBounds[i]);
        }
        CDPoint lower;
        CDPoint upper;
        const int answer = group->GetRotatedBounds(group->GetParentTransform(), lower, upper, 0);
        EXPECT_EQ(BoundsInBits(answer, lower, upper), groupBounds);
        window.ExpectUndoRedo(before, after);
    }
}

// On a page longer than the selection, Group takes exactly the selected figures that are no
// guides, in their stacking order; Ungroup and its Undo give them back to the same group in
// that order; every step's Undo and Redo replay it. The selections leave most of the page out,
// so that the walks over the page meet many figures that are not selected.
TEST(GroupCommand, OnALongPageTakesExactlyTheSelectedFiguresInTheirOrder)
{
    constexpr int kLongPageBoxes = 90;
    const struct {
        const char* name;
        std::vector<int> selected; // box numbers in selection order; -1 the guide, -2 the group
    } cases[] = {
        {"every seventh", {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84}},
        {"scattered, selected last to first", {89, 71, 58, 40, 39, 23, 12, 5}},
        {"the first and the last", {0, 89}},
        {"a run, the guide and a group", {40, 41, 42, 43, -1, -2, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < kLongPageBoxes; ++i)
            boxes.push_back(window.Box({30.0 + 70.0 * (i % 15), 40.0 + 50.0 * (i / 15)}));
        CFigure* guide = window.Guide(700);
        window.Select({window.Box({200, 800}), window.Box({400, 820})});
        window.Run(kGroup);
        CFigure* inner = window.view.GetSelectedFigures().at(0);
        std::vector<CFigure*> selection;
        for (const int number : c.selected)
            selection.push_back(number == -1   ? guide
                                : number == -2 ? inner
                                               : boxes[static_cast<std::size_t>(number)]);
        window.Select(selection);
        const std::vector<CFigure*> order = window.Order();
        std::vector<CFigure*> members;
        std::vector<CFigure*> staying;
        for (CFigure* figure : order) {
            const bool chosen = figure != guide && std::find(selection.begin(), selection.end(),
                                                             figure) != selection.end();
            (chosen ? members : staying).push_back(figure);
        }
        const auto before = window.Model();

        window.Run(kGroup);

        // The group is selected after what stays selected (a guide).
        auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().back());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(CommandsWindow::Members(*group), members);
        std::vector<CFigure*> grouped = staying;
        grouped.insert(grouped.end() - 1, group); // before the guide
        EXPECT_EQ(window.Order(), grouped);
        const auto afterGroup = window.Model();
        window.ExpectUndoRedo(before, afterGroup);
        EXPECT_EQ(window.Order(), order);

        window.Run(kRedo);
        ASSERT_EQ(window.Order(), grouped);
        window.Select({group});
        window.Run(kUngroup);

        std::vector<CFigure*> ungrouped = staying;
        ungrouped.insert(ungrouped.end() - 1, members.begin(), members.end());
        EXPECT_EQ(window.Order(), ungrouped);
        window.ExpectUndoRedo(afterGroup, window.Model());
        EXPECT_EQ(window.Order(), grouped);
        EXPECT_EQ(CommandsWindow::Members(*group), members);
    }
}

TEST(GroupCommand, EnabledForTwoFiguresOrOneThatIsNoGroup)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* guide = window.Guide(900);
    const struct {
        const char* name;
        std::vector<CFigure*> selection;
        BOOL enabled;
    } cases[] = {
        {"nothing", {}, FALSE},
        {"a guide", {guide}, FALSE},
        {"one rectangle", {a}, TRUE},
        {"two rectangles", {a, b}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.Select(c.selection);
        EXPECT_EQ(window.IsEnabled(kGroup), c.enabled);
        EXPECT_EQ(window.IsEnabled(kGroupItems), c.enabled);
    }
    // One rectangle becomes a group of one; that group alone cannot be grouped again.
    window.Select({a});
    window.Run(kGroup);
    EXPECT_EQ(window.IsEnabled(kGroup), FALSE);
    EXPECT_EQ(window.IsEnabled(kUngroup), TRUE);
    window.view.m_pTextFigure = b;
    EXPECT_EQ(window.IsEnabled(kUngroup), FALSE);
    window.view.m_pTextFigure = nullptr;
}

TEST(UngroupCommand, FlippedGroupTogglesItsMembersFlipsAndUndoMakesItAgainInItsPlace)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        CommandsWindow window;
        CFigure* first = window.Box({50, 50});
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 200});
        CFigure* last = window.Box({700, 50});
        window.Select({a, b});
        window.Run(kGroup);
        auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
        ASSERT_NE(group, nullptr);
        // The group goes back between the two others, on a layer of its own.
        window.Select({group});
        window.Run(kSendToStepBack);
        group->CFigure::SetLayer(2);
        if (flipped) {
            window.Select({group});
            window.Run(kFlipHorizontal);
        }
        const CDPoint cornerA = a->LocalToPage({0, 0});
        const auto before = window.Model();
        const int index = window.Root().IndexOf(group);
        window.Select({group});

        window.Run(kUngroup);

        EXPECT_EQ(window.Root().IndexOf(group), -1);
        EXPECT_EQ(window.Order(), (std::vector<CFigure*>{first, last, a, b}));
        EXPECT_EQ(a->FlipX.GetByte(), flipped ? 1 : 0);
        EXPECT_EQ(b->FlipX.GetByte(), flipped ? 1 : 0);
        const CDPoint still = a->LocalToPage({0, 0});
        EXPECT_NEAR(still.x, cornerA.x, 1e-6);
        EXPECT_NEAR(still.y, cornerA.y, 1e-6);
        EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{a, b}));
        window.ExpectUndoRedo(before, window.Model());
        EXPECT_EQ(window.Root().IndexOf(group), index);
        EXPECT_EQ(group->GetLayer(), 2);
    }
}

TEST(DeleteCommand, MarkedPartsGoFirstOnlyMembersStayAndTheEditorTakesItsKeys)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    auto* shape = dynamic_cast<CGeometryFigure*>(box);
    ASSERT_NE(shape, nullptr);
    const int rows = shape->GetGeometryRowCount(0);

    // A marked vertex goes, not the shape; a second Delete takes the shape.
    window.Select({box});
    SelectionEntry* entry = window.view.m_Selection.at(0);
    entry->handles = {SelectedHandle{0, 1, -1}};
    entry->nHandleKind = SelectedHandleKind::GeometryPoint;
    auto before = window.Model();
    window.Run(kDelete);
    EXPECT_EQ(window.Root().IndexOf(box), 0);
    EXPECT_EQ(shape->GetGeometryRowCount(0), rows - 1);
    window.ExpectUndoRedo(before, window.Model());
    window.Run(kRedo);
    window.Select({box});
    before = window.Model();
    window.Run(kBackspace);
    EXPECT_EQ(window.Root().GetChildCount(), 0u); // the last figure of a page may go
    window.ExpectUndoRedo(before, window.Model());

    // The only member of a group shown in its own window stays, with the warning.
    window.Select({box});
    window.Run(kGroup);
    auto* group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
    ASSERT_NE(group, nullptr);
    window.view.SetShownFigure(group);
    window.Select({box});
    {
        CMessageBoxScript script;
        script.Answer(IDOK, "You can't delete the only object in the group.");
        window.Run(kDelete);
    }
    EXPECT_EQ(group->IndexOf(box), 0);

    // Ctrl+Delete without an editor does nothing at all.
    const int steps = window.History().GetStepCount();
    window.Run(kDeleteInText);
    window.Run(kBackspaceInText);
    EXPECT_EQ(group->IndexOf(box), 0);
    EXPECT_EQ(window.History().GetStepCount(), steps);
}

// Undo puts a deleted figure back, and Redo takes it out again, with every cell of its text
// as it was: a text pin scaled to a height of 0 stays scaled, and text cells whose formulas
// read the figure's own path are not left waiting for a recalculation.
TEST(DeleteCommand, AFigurePutBackByUndoIsAsItWas)
{
    const struct {
        const char* name;
        UINT connect; // 0: a shape, else the command that joins two rectangles
        CDPoint size;
    } cases[] = {
        {"a rectangle", 0, {100, 60}},
        {"a flat shape", 0, {100, 0}},
        {"a routed connector", kSmartConnect, {}},
        {"a straight connector", kDirectConnect, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CFigure* target = nullptr;
        if (c.connect == 0) {
            target = window.Box({100, 100}, c.size);
        } else {
            window.Select({window.Box({100, 100}), window.Box({500, 300})});
            window.Run(c.connect);
            target = window.Order().back();
        }
        window.Select({target});
        const auto before = window.Model();
        window.Run(kDelete);
        EXPECT_EQ(window.Root().IndexOf(target), -1);
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(DeleteCommand, WithTextEditedDeletesCharactersAroundTheCaret)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100}, {300, 100});
    box->GetTextBlock(0)->SetText("abc");
    ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
    CTextEditCtrl& editor = *window.view.GetTextEditCtrl();
    const struct {
        const char* name;
        UINT command;
        long caret;
        const char* text;
    } cases[] = {
        {"Delete at the end", kDelete, 3, "abc"},
        {"Ctrl+Delete at the end", kDeleteInText, 3, "abc"},
        {"Backspace at the start", kBackspace, 0, "abc"},
        {"Delete inside", kDelete, 1, "ac"},
        {"Ctrl+Backspace inside", kBackspaceInText, 1, "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.SetSel(c.caret, c.caret);
        EXPECT_TRUE(window.IsEnabled(c.command == kDelete || c.command == kBackspace
                                         ? c.command
                                         : kDelete));
        window.Run(c.command);
        EXPECT_EQ(editor.GetWindowText(), c.text);
    }
    EXPECT_EQ(window.Root().IndexOf(box), 0);
    // Select All selects the editor's whole text.
    window.Run(kSelectAll);
    long start = -1;
    long end = -1;
    editor.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
}

TEST(SelectAllCommand, KeepsTheFirstSelectedFigureFirst)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* c = window.Box({500, 100});
    window.Select({});
    EXPECT_TRUE(window.IsEnabled(kSelectAll));
    window.Run(kSelectAll);
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{a, b, c}));
    window.Select({b});
    window.Run(kSelectAll);
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{b, a, c}));
    EXPECT_FALSE(window.document.CanUndo()); // selecting changes no figure

    CommandsWindow empty;
    EXPECT_FALSE(empty.IsEnabled(kSelectAll));
}

} // namespace
