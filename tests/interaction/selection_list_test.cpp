/*
 * Checks the list of selected figures that a view keeps and what depends on it: lookup, handle
 * style, repainted area, remembered order, grouping and deleting. The tests build a selection
 * through the view, run one operation, and then read the entries, m_SelectionOrder, the change
 * rectangle or the painted picture. Smart selection is an application-wide setting and message
 * boxes go through a shared hook, so tests that use them put the setting back or reset the hook.
 */
#include "app/app_settings.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "geometry/golden_image.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Two colours counted in the painted picture: kFirst appears once a handle is marked and full
// handles are drawn, kMarks while the reduced marks are drawn.
constexpr COLORREF kFirst = RGB(0, 200, 0);
constexpr COLORREF kMarks = RGB(255, 0, 255);

/// The setting "SmartSelection" for the length of a test.
struct SmartSelection {
    // The old value is saved in the initialiser, before the body overwrites it.
    explicit SmartSelection(int on) : saved(GetAppSettings().m_nSmartSelection)
    {
        GetAppSettings().m_nSmartSelection = on;
    }
    // Runs also when an ASSERT leaves the test early, so the setting does not leak into the next
    // test.
    ~SmartSelection() { GetAppSettings().m_nSmartSelection = saved; }
    int saved;
};

/// A page with a row of small rectangles (all on layer -1) in a drawing view.
struct SelectWindow : DisplayWindow {
    explicit SelectWindow(int count = 4) : DisplayWindow(320, 240, 500, 375)
    {
        document.SetGridShown(FALSE);
        for (int i = 0; i < count; ++i) {
            // Seven boxes fill a row, and the integer division picks the row: box 8 lies at x = 20
            // + 65 = 85 and y = 30 + 85 = 115.
            const double x = 20 + (i % 7) * 65;
            const double y = 30 + (i / 7) * 85;
            boxes.push_back(&AddRectangle({x, y}, {40, 40}, display_colors::kBlue));
        }
    }

    CSchematView& View() { return view; }
    std::vector<CFigure*> Selected() const { return view.GetSelectedFigures(); }

    /// A group of the page holding the given number of new rectangles.
    CGroupFigure& AddGroup(int members)
    {
        // The page takes ownership of the group and the group of its members, so the returned
        // reference is good for as long as the group stays in the page. The members all sit at the
        // same point, which is enough for tests of membership.
        auto group = std::make_unique<CGroupFigure>(&Root(), CDPoint(300, 250));
        CGroupFigure& added = *group;
        Root().AddChild(std::move(group));
        added.SetContext(&Context());
        for (int i = 0; i < members; ++i) {
            auto member = std::make_unique<CProbeGeometryFigure>(&added, CDPoint(300, 250));
            member->SetContext(&Context());
            added.AddChild(std::move(member));
        }
        return added;
    }

    // Pointers into the page, which owns the boxes. They are added before other figures, so
    // boxes[1] is also child 1 of the page.
    std::vector<CFigure*> boxes;
};

// ---- The reduced handle style above 25 selected figures.

TEST(SelectionList, TheTwentySixthFigureTurnsHandlesIntoMarksAndLeavingRestoresThem)
{
    SelectWindow window(26);
    // Twenty-five is the largest selection that still gets full handles.
    for (int i = 0; i < 25; ++i)
        window.View().SelectFigure(window.boxes[static_cast<std::size_t>(i)], FALSE);
    window.Paint();
    golden::ExpectMatchesGolden(*window.Picture(), "view_handles_25.png");

    // The 26th repaints every entry's handles in the reduced style.
    window.Context().SetChangeRect(CDRect());
    window.View().SelectFigure(window.boxes[25], FALSE);
    EXPECT_FALSE(window.Context().GetChangeRect().IsEmpty());
    window.Paint();
    golden::ExpectMatchesGolden(*window.Picture(), "view_handles_26.png");

    // Back at 25, the picture must match the same reference image as before, so no reduced mark
    // may be left behind.
    window.View().DeselectFigure(window.boxes[25], FALSE);
    window.Paint();
    golden::ExpectMatchesGolden(*window.Picture(), "view_handles_25.png");
}

TEST(SelectionList, AMarkedHandleKeepsFullHandlesAboveTwentyFive)
{
    SelectWindow window(30);
    for (CFigure* box : window.boxes)
        window.View().SelectFigure(box, FALSE);
    window.Paint();
    EXPECT_EQ(window.Picture()->CountPixels(kFirst), 0);
    EXPECT_GT(window.Picture()->CountPixels(kMarks), 0);

    // One marked handle on one figure switches the whole selection back to full handles, which is
    // why no pixel of the reduced marks may remain.
    window.View().MarkHandle(SelectedHandle{-1, -1, 2}, window.boxes[7], 1);
    window.Paint();
    EXPECT_GT(window.Picture()->CountPixels(kFirst), 0);
    EXPECT_EQ(window.Picture()->CountPixels(kMarks), 0);
}

TEST(SelectionList, FiguresThatMayNotBeSelectedChangeAndRepaintNothing)
{
    SelectWindow window;
    CDrawing& drawing = window.document.GetDrawing();
    // Layer 0 is hidden and layer 1 is locked; boxes 0 and 3 are on neither and stay selectable.
    drawing.GetLayer(0).bVisible = 0;
    drawing.GetLayer(1).bLock = 1;
    window.boxes[1]->SetLayer(0);
    window.boxes[2]->SetLayer(1);
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 100), TRUE);
    CGuideFigure& added = *guide;
    window.Root().AddChild(std::move(guide));
    added.SetContext(&window.Context());
    drawing.SetShowGuides(FALSE);

    // Gives the "already selected" case its figure, and the other cases a selection that must come
    // through unchanged.
    window.View().SelectFigure(window.boxes[0], FALSE);
    struct Case {
        const char* name;
        CFigure* figure;
    };
    const Case cases[] = {
        {"already selected", window.boxes[0]},
        {"hidden layer", window.boxes[1]},
        {"locked layer", window.boxes[2]},
        {"guide while guides are hidden", &added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that whatever is in it afterwards comes from this one call.
        window.Context().SetChangeRect(CDRect());
        window.View().SelectFigure(c.figure, FALSE);
        EXPECT_EQ(window.Selected(), std::vector<CFigure*>{window.boxes[0]});
        EXPECT_TRUE(window.Context().GetChangeRect().IsEmpty());
    }
    // The same guide can be selected once guides are shown, so the refusal above came from that
    // setting and not from the figure.
    drawing.SetShowGuides(TRUE);
    window.View().SelectFigure(&added, FALSE);
    EXPECT_EQ(window.Selected().size(), 2u);
}

TEST(SelectionList, AGroupIsFoundByItselfAndByItsActiveMember)
{
    SelectWindow window;
    CGroupFigure& group = window.AddGroup(2);
    CFigure* member = group.GetChildren()[1].get();
    window.View().SelectFigure(window.boxes[0], FALSE);
    window.View().SelectFigure(&group, FALSE);
    // A selected group does not make its members findable; a member is found only once it is the
    // active one.
    EXPECT_EQ(window.View().FindSelectionIndex(member), -1);
    EXPECT_FALSE(window.View().SetActiveMember(window.boxes[0], member)); // not a group
    ASSERT_TRUE(window.View().SetActiveMember(&group, member));
    // The group was selected after box 0, so its entry is number 1, and the active member leads to
    // the same entry.
    EXPECT_EQ(window.View().FindSelectionIndex(&group), 1);
    EXPECT_EQ(window.View().FindSelectionIndex(member), 1);
    EXPECT_EQ(window.View().GetActiveFigure(&group), member);
    EXPECT_EQ(window.View().GetActiveFigure(window.boxes[0]), window.boxes[0]);
    // A figure without an entry gives null, while a selected plain figure gives itself.
    EXPECT_EQ(window.View().GetActiveFigure(window.boxes[1]), nullptr);
    // With a member active the group's own frame is not hit.
    EXPECT_FALSE(window.View().HitSelectionFrame(&group, CDPoint(300, 250)));
}

TEST(SelectionList, LookupsAgreeWithTheListThroughALongRunOfChanges)
{
    // The table of names behind FindSelectionIndex grows, shrinks and is rebuilt as the
    // selection changes; after each step every figure is found where a search of the list
    // finds it (its first entry naming it as figure or active member), or nowhere.
    SelectWindow window(120);
    CSchematView& view = window.View();
    CGroupFigure& group = window.AddGroup(3);
    CFigure* member = group.GetChildren()[2].get();
    // Holds the group's members too, which have no entries of their own, so that lookups expected
    // to fail are covered as well.
    std::vector<CFigure*> everyone = window.boxes;
    everyone.push_back(&group);
    for (const auto& each : group.GetChildren())
        everyone.push_back(each.get());
    // The plain search that serves as reference: the first entry that names the figure in either
    // role wins.
    const auto searched = [&view](const CFigure* figure) {
        const std::vector<SelectionEntry*>& list = view.GetSelection();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->pFigure == figure || list[i]->pActive == figure)
                return static_cast<int>(i);
        }
        return -1;
    };
    const auto boxesWhere = [&window](auto keep) {
        std::vector<CFigure*> picked;
        for (std::size_t i = 0; i < window.boxes.size(); ++i) {
            if (keep(i))
                picked.push_back(window.boxes[i]);
        }
        return picked;
    };
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps build on each other and must keep this order: the group can leave by its active
    // member only because an earlier step made that member active. The first step selects 120
    // boxes and the group, the second takes 40 boxes away, and the last brings back 7, from box 5
    // to box 107.
    const Step steps[] = {
        {"every member of the page", [&] { view.SelectAllChildren(); }},
        {"every third box leaves, one at a time",
         [&] {
             for (CFigure* box : boxesWhere([](std::size_t i) { return i % 3 == 0; }))
                 view.DeselectFigure(box, FALSE);
         }},
        {"the group's member made active", [&] { view.SetActiveMember(&group, member); }},
        {"the boxes selected again, last first",
         [&] {
             // The boxes still selected keep their entries; the forty that had left are appended
             // from the highest index down, so list order and page order now differ.
             for (auto it = window.boxes.rbegin(); it != window.boxes.rend(); ++it)
                 view.SelectFigure(*it, FALSE);
         }},
        {"forty boxes leave in one pass",
         [&] { view.DeselectFiguresOnce(boxesWhere([](std::size_t i) { return i % 3 == 1; })); }},
        {"the group leaves by its active member", [&] { view.DeselectFigure(member, FALSE); }},
        {"the rest leave from the back", [&] { view.DeselectByLayer(-1); }},
        {"a few come back",
         [&] {
             for (CFigure* box : boxesWhere([](std::size_t i) { return i % 17 == 5; }))
                 view.SelectFigure(box, FALSE);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        for (CFigure* figure : everyone)
            ASSERT_EQ(view.FindSelectionIndex(figure), searched(figure));
        // Null is checked apart from the reference search, which compares pointers and would match
        // an entry whose pActive is null.
        ASSERT_EQ(view.FindSelectionIndex(nullptr), -1);
    }
}

TEST(SelectionList, SelectAllMatchesSelectingEachMemberInTurn)
{
    // Select All adds the members without looking each up; it must leave the same entries,
    // repaint the same area and remember the same order as selecting the members one by one.
    struct Case {
        const char* name;
        int boxes;
        std::vector<int> selectedFirst; // indexes of boxes; -1 the group by its active member
        int smart;
    };
    const Case cases[] = {
        {"nothing selected before", 40, {}, 1},
        {"one box selected before", 40, {7}, 0},
        {"the group by its member and boxes", 30, {-1, 3, 29}, 1},
        {"fewer than the reduced style needs", 10, {2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartSelection smart(c.smart);
        // Each run has its own window, so pointers cannot be compared between runs. Figures are
        // stored as indexes instead.
        struct Outcome {
            std::vector<std::pair<int, int>> entries; // figure and active member, as indexes
            CDRect repainted;
            std::vector<int> order;
            std::vector<int> found;
        };
        // Builds the same window and starting selection for both runs; only the way the rest gets
        // selected differs.
        const auto run = [&c](bool quick) {
            SelectWindow window(c.boxes);
            CSchematView& view = window.View();
            // Box 4 goes to a locked layer and the guide below is hidden, so both ways have to
            // leave out the same two figures.
            window.boxes[4]->SetLayer(1);
            window.document.GetDrawing().GetLayer(1).bLock = 1;
            auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 100), TRUE);
            CGuideFigure& hidden = *guide;
            window.Root().AddChild(std::move(guide));
            hidden.SetContext(&window.Context());
            window.document.GetDrawing().SetShowGuides(FALSE);
            CGroupFigure& group = window.AddGroup(2);
            for (const int i : c.selectedFirst) {
                if (i >= 0) {
                    view.SelectFigure(window.boxes[static_cast<std::size_t>(i)], FALSE);
                } else {
                    view.SelectFigure(&group, FALSE);
                    view.SetActiveMember(&group, group.GetChildren()[1].get());
                }
            }
            // Drops the area left by the starting selection, so that only the selecting under test
            // is compared.
            window.Context().SetChangeRect(CDRect());
            if (quick) {
                view.SelectAllChildren();
            } else {
                // The reference way selects child by child and then rebuilds the order explicitly;
                // SelectAllChildren has to leave the same order by itself.
                for (const auto& child : window.Root().GetChildren())
                    view.SelectFigure(child.get(), FALSE);
                view.RebuildSelectionOrder();
            }
            std::vector<CFigure*> everyone;
            for (const auto& child : window.Root().GetChildren())
                everyone.push_back(child.get());
            for (const auto& member : group.GetChildren())
                everyone.push_back(member.get());
            // A pointer that is not in the list, null included, gives the list's size, so such
            // entries still compare equal between the runs.
            const auto indexOf = [&everyone](const CFigure* figure) {
                return static_cast<int>(std::find(everyone.begin(), everyone.end(), figure) -
                                        everyone.begin());
            };
            Outcome outcome;
            for (const SelectionEntry* entry : view.GetSelection())
                outcome.entries.emplace_back(indexOf(entry->pFigure), indexOf(entry->pActive));
            outcome.repainted = window.Context().GetChangeRect();
            for (CFigure* figure : view.m_SelectionOrder)
                outcome.order.push_back(indexOf(figure));
            for (CFigure* figure : everyone)
                outcome.found.push_back(view.FindSelectionIndex(figure));
            return outcome;
        };
        const Outcome plain = run(false);
        const Outcome quick = run(true);
        EXPECT_EQ(quick.entries, plain.entries);
        EXPECT_EQ(quick.repainted, plain.repainted);
        // Two empty areas would also be equal, so this makes sure that the comparison above had
        // something to compare.
        EXPECT_FALSE(quick.repainted.IsEmpty());
        EXPECT_EQ(quick.order, plain.order);
        EXPECT_EQ(quick.found, plain.found);
        // The locked box and the hidden guide stay out.
        EXPECT_EQ(quick.entries.size(), static_cast<std::size_t>(c.boxes));
    }
}

/// Members joining the selection in place of their group: with smart selection or not, with
/// another box staying selected or not, and how many members.
struct JoiningCase {
    const char* name;
    int smart;
    bool boxStaysSelected;
    std::size_t members;
};

const std::vector<JoiningCase>& JoiningCases()
{
    // Thirty members take the selection above the 25 figures where the handle style changes. The
    // group of one covers a selection that ends with a single figure, for which no order is
    // remembered.
    static const std::vector<JoiningCase> cases{
        {"smart, the group alone", 1, false, 5},
        {"smart, a box selected besides", 1, true, 30},
        {"smart, a group of one", 1, false, 1},
        {"plain selection", 0, true, 30},
    };
    return cases;
}

/// Selects the case's members, groups them, then selects the box that stays selected. The
/// members, and the selection expected once they join it in place of their group, go to the
/// lists.
void GroupTheMembers(SelectWindow& window, const JoiningCase& c, std::vector<CFigure*>& members,
                     std::vector<CFigure*>& expected)
{
    CSchematView& view = window.View();
    // Box 0 comes first in the expected list although it is selected after the group: the group's
    // entry goes away and the members are appended behind the box.
    if (c.boxStaysSelected)
        expected.push_back(window.boxes[0]);
    // Starts at 1 because box 0 is kept out of the group. The window therefore needs one box more
    // than the case has members.
    for (std::size_t i = 1; i <= c.members; ++i) {
        view.SelectFigure(window.boxes[i], FALSE);
        members.push_back(window.boxes[i]);
    }
    expected.insert(expected.end(), members.begin(), members.end());
    // In a helper an ASSERT only returns from the helper, so callers have to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(view.GroupSelection(TRUE));
    ASSERT_EQ(window.Selected().size(), 1u);
    ASSERT_EQ(window.Selected().front()->GetType(), FigureType::Group);
    // Selected only now, since a box selected before the grouping would have become a member.
    if (c.boxStaysSelected)
        view.SelectFigure(window.boxes[0], FALSE);
}

TEST(SelectionList, UngroupSelectsTheMembersAndRemembersTheOrderOnce)
{
    // The members join the selection one by one; with smart selection the remembered order is
    // the selection as the last member joining leaves it, and none when that is one figure.
    for (const JoiningCase& c : JoiningCases()) {
        SCOPED_TRACE(c.name);
        const SmartSelection smart(c.smart);
        SelectWindow window(static_cast<int>(c.members) + 1);
        CSchematView& view = window.View();
        std::vector<CFigure*> members;
        std::vector<CFigure*> expected;
        ASSERT_NO_FATAL_FAILURE(GroupTheMembers(window, c, members, expected));
        // Cleared after the setup, so that any order found below was written by the ungrouping.
        view.m_SelectionOrder.clear();

        ASSERT_TRUE(view.UngroupSelection());
        EXPECT_EQ(window.Selected(), expected);
        EXPECT_EQ(view.m_SelectionOrder,
                  c.smart && expected.size() > 1 ? expected : std::vector<CFigure*>{});
    }
}

TEST(SelectionList, UndoingGroupSelectsTheMembersAndRemembersTheOrderOnce)
{
    // The undo of Group puts the members back in the selection in place of the group; with smart
    // selection the remembered order is the selection as the last member joining leaves it,
    // and none when that is one figure. The one pass leaves what selecting each member in
    // turn leaves.
    for (const JoiningCase& c : JoiningCases()) {
        SCOPED_TRACE(c.name);
        const SmartSelection smart(c.smart);
        SelectWindow window(static_cast<int>(c.members) + 1);
        CSchematView& view = window.View();
        std::vector<CFigure*> members;
        std::vector<CFigure*> expected;
        ASSERT_NO_FATAL_FAILURE(GroupTheMembers(window, c, members, expected));
        // An outdated order, which the undo has to replace, or clear when smart selection is off
        // or one figure remains.
        view.m_SelectionOrder = {window.boxes[0]};

        // The record that undoes the Group, run with the group in the selection.
        CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetCurrentStep();
        ASSERT_NE(step, nullptr);
        CEditRecord* ungroup = nullptr;
        // The step may hold several records; the one that undoes a Group has the kind Ungroup.
        for (std::size_t i = 0; i < step->GetSize(); ++i) {
            if (step->GetAt(i)->GetKind() == EditKind::Ungroup)
                ungroup = step->GetAt(i);
        }
        ASSERT_NE(ungroup, nullptr);
        // Runs that single record instead of a whole undo, so the selection is the result of this
        // record alone.
        ASSERT_TRUE(window.document.RunEditRecord(*ungroup, TRUE));
        EXPECT_EQ(window.Selected(), expected);
        const std::vector<CFigure*> order =
            c.smart && expected.size() > 1 ? expected : std::vector<CFigure*>{};
        EXPECT_EQ(view.m_SelectionOrder, order);

        // The members joining one at a time, as a view without the one pass has them join.
        view.DeselectFigures(members);
        view.m_SelectionOrder.clear();
        // The qualified name calls the base class's version directly, even if the view overrides
        // it, and its result must match that of the one pass.
        view.CDrawingViewLink::SelectFigures(members);
        EXPECT_EQ(window.Selected(), expected);
        EXPECT_EQ(view.m_SelectionOrder, order);
    }
}

TEST(SelectionList, HitSelectionFrameWithinThreePixelsOfAnEdge)
{
    SelectWindow window;
    CFigure* box = window.boxes[0]; // (20, 30) to (60, 70)
    // Three pixels in document units, so that the cases lie just within and just beyond the limit
    // at any scale.
    const double three = window.Context().DeviceToDocX(3.0);
    struct Case {
        CDPoint point;
        BOOL hit;
    };
    // The tolerance reaches to both sides of an edge: 0.9 of it hits and 1.1 misses, inside as
    // well as outside. The middle of the box misses, as only the frame counts.
    const Case cases[] = {
        {{20, 50}, TRUE},
        {{20 - three * 0.9, 50}, TRUE},
        {{20 - three * 1.1, 50}, FALSE},
        {{20 + three * 0.9, 50}, TRUE},
        {{20 + three * 1.1, 50}, FALSE},
        {{40, 70 + three * 0.5}, TRUE},
        {{40, 50}, FALSE},
    };
    // The unselected round has to come first, because the second one selects the box. Both must
    // give the same answers.
    for (const bool selected : {false, true}) {
        if (selected)
            window.View().SelectFigure(box, FALSE);
        for (const Case& c : cases)
            EXPECT_EQ(window.View().HitSelectionFrame(box, c.point), c.hit)
                << c.point.x << ", " << c.point.y;
    }
}

TEST(SelectionList, DeselectByLayer)
{
    struct Case {
        int what;
        std::vector<int> kept; // indexes: 0..3 boxes, 4 the guide, 5 the group
        bool activeHandlesReset;
    };
    // Negative numbers are commands: -1 empties the selection, -2 removes the guides, and -3 keeps
    // the figures but resets their active handles. Numbers from 0 up remove the figures on that
    // layer. Layer 0 also takes the group out, because one of its members is on it.
    const Case cases[] = {
        {-1, {}, false},
        {-2, {0, 1, 2, 3, 5}, false},
        {-3, {0, 1, 2, 3, 4, 5}, true},
        {0, {1, 3, 4}, false}, // box 0, box 2 and the group with a member on layer 0
        {1, {0, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectWindow window;
        window.boxes[0]->SetLayer(0);
        window.boxes[2]->SetLayer(0);
        window.boxes[1]->SetLayer(1);
        auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 100), TRUE);
        CFigure* added = guide.get();
        window.Root().AddChild(std::move(guide));
        added->SetContext(&window.Context());
        CGroupFigure& group = window.AddGroup(2);
        group.GetChildren()[1]->SetLayer(0);
        std::vector<CFigure*> all = window.boxes;
        all.push_back(added);
        all.push_back(&group);
        for (CFigure* figure : all) {
            window.View().SelectFigure(figure, FALSE);
            figure->SetActiveHandle(3);
        }
        // Turns the flag on, and the check below confirms it, so that finding the flag off at the
        // end proves that DeselectByLayer cleared it.
        window.View().MarkHandle(SelectedHandle{-1, -1, 1}, window.boxes[3], 8);
        ASSERT_TRUE(window.View().m_bHandleKindsShown);

        window.View().DeselectByLayer(c.what);
        std::vector<CFigure*> expected;
        for (const int i : c.kept)
            expected.push_back(all[static_cast<std::size_t>(i)]);
        EXPECT_EQ(window.Selected(), expected);
        // A deselected figure's active handle goes too.
        const bool keptBox3 = std::find(c.kept.begin(), c.kept.end(), 3) != c.kept.end();
        // Box 3 keeps handle 3 only if it stays selected and the command is not -3. With -2 it is
        // still 3, with -1 and -3 it is -1.
        EXPECT_EQ(window.boxes[3]->GetActiveHandle(), keptBox3 && !c.activeHandlesReset ? 3 : -1);
        // The flag goes off in each case, even where the marked box stays selected.
        EXPECT_FALSE(window.View().m_bHandleKindsShown);
    }
}

TEST(SelectionList, ToggleFigureSelectionByShiftAndSelection)
{
    struct Case {
        bool shift;
        bool selected;
        BOOL answer;
        bool selectedAfter;
        std::size_t countAfter;
    };
    // TRUE means that the press goes on with this figure, which is then stored in
    // m_pPressedFigure. FALSE is returned only when Shift removes a selected figure. In the cases
    // where the figure was not selected the call does not add it, so the counts are 0 and 1.
    const Case cases[] = {
        {false, false, TRUE, false, 0}, // clears the others; the caller selects it
        {false, true, TRUE, true, 2},
        {true, false, TRUE, false, 1}, // the others stay
        {true, true, FALSE, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " selected " << c.selected);
        SelectWindow window;
        window.View().SelectFigure(window.boxes[0], FALSE);
        if (c.selected)
            window.View().SelectFigure(window.boxes[1], FALSE);
        window.View().m_nMouseFlags = c.shift ? MK_SHIFT : 0;
        // Cleared so that the check at the end can tell whether the call stored the figure.
        window.View().m_pPressedFigure = nullptr;
        EXPECT_EQ(window.View().ToggleFigureSelection(window.boxes[1]), c.answer);
        EXPECT_EQ(window.View().IsFigureSelected(window.boxes[1]) != 0, c.selectedAfter);
        EXPECT_EQ(window.Selected().size(), c.countAfter);
        EXPECT_EQ(window.View().m_pPressedFigure, c.answer ? window.boxes[1] : nullptr);
    }
}

TEST(SelectionList, SmartSelectionBringsTheRememberedFiguresBackAndToggles)
{
    SmartSelection on(1);
    SelectWindow window;
    CSchematView& view = window.View();
    CFigure* a = window.boxes[0];
    CFigure* b = window.boxes[1];
    CFigure* c = window.boxes[2];
    // Passing TRUE lets each selection enter the remembered order, which becomes a, b, c.
    for (CFigure* figure : {a, b, c})
        view.SelectFigure(figure, TRUE);
    // Empties the selection but not the remembered order; the next call depends on that.
    view.DeselectByLayer(-1);
    EXPECT_TRUE(window.Selected().empty());

    view.SelectWithSavedOrder(b);
    // The chosen figure comes first and the others follow in their remembered order.
    EXPECT_EQ(window.Selected(), (std::vector<CFigure*>{b, a, c}));
    view.MoveSelectionToFront(b); // the first selected: narrows to it
    EXPECT_EQ(window.Selected(), std::vector<CFigure*>{b});
    view.MoveSelectionToFront(b); // and widens again
    EXPECT_EQ(window.Selected(), (std::vector<CFigure*>{b, a, c}));
    view.MoveSelectionToFront(c); // another one comes to the front
    // Only c moves; b and a keep their order behind it.
    EXPECT_EQ(window.Selected(), (std::vector<CFigure*>{c, b, a}));

    // A figure outside the order is simply selected.
    view.DeselectByLayer(-1);
    view.SelectWithSavedOrder(window.boxes[3]);
    EXPECT_EQ(window.Selected(), std::vector<CFigure*>{window.boxes[3]});
}

TEST(SelectionList, SwitchingSmartSelectionRebuildsTheOrder)
{
    SelectWindow window;
    CSchematView& view = window.View();
    {
        // The guard's block ends before the setting is switched off below, while the two selected
        // figures stay selected throughout.
        SmartSelection on(1);
        view.SelectFigure(window.boxes[0], TRUE);
        view.SelectFigure(window.boxes[1], TRUE);
        ASSERT_EQ(view.m_SelectionOrder.size(), 2u);
    }
    {
        SmartSelection off(0);
        // With the setting off, the refresh clears the order although two figures are still
        // selected.
        window.document.RefreshSmartSelections();
        EXPECT_TRUE(view.m_SelectionOrder.empty());
    }
    SmartSelection on(1);
    view.DeselectFigure(window.boxes[1], FALSE);
    window.document.RefreshSmartSelections();
    EXPECT_TRUE(view.m_SelectionOrder.empty()); // one figure selected
    view.SelectFigure(window.boxes[2], TRUE);
    window.document.RefreshSmartSelections();
    // The order is rebuilt from the current selection, so box 1, which has left, is not in it.
    EXPECT_EQ(view.m_SelectionOrder, (std::vector<CFigure*>{window.boxes[0], window.boxes[2]}));
}

// ---- Deleting.

struct RefusalCase {
    const char* name;
    bool onlyMember;
    bool locked;
    std::vector<UINT> texts; // the string numbers of the box's lines; none: no box
};

// A box tells of refusals of one kind only: mixed kinds show none.
TEST(SelectionList, DeleteReportsRefusalsOfOneKind)
{
    // The fourth case deletes the box normally. In "both", the member and the box are refused for
    // different reasons, so no text is expected.
    const RefusalCase cases[] = {
        {"only member", true, false, {33185}},
        {"locked against deleting", false, true, {32858}},
        {"both", true, true, {}},
        {"nothing refused", false, false, {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectWindow window;
        CSchematView& view = window.View();
        CGroupFigure& group = window.AddGroup(1);
        CFigure* member = group.GetChildren()[0].get();
        CFigure* box = window.boxes[0];
        if (c.locked)
            box->SetLockFlags(LockFlag::Delete);
        if (c.onlyMember) {
            // The view shows the group and selects its only member.
            view.SetShownFigure(&group);
            // The member is selected as well as the box, so one call meets both kinds of refusal.
            view.SelectFigure(member, FALSE);
        }
        view.SelectFigure(box, FALSE);
        CMessageBoxHook::Get().Reset();
        // An answer is scripted only where a box is expected.
        if (!c.texts.empty())
            CMessageBoxHook::Get().ScriptAnswer(IDOK);
        // The call answers TRUE even when it could delete nothing, as in the case "both", so the
        // figures have to be checked one by one below.
        EXPECT_TRUE(view.DeleteSelection(TRUE, FALSE));
        const auto boxes = CMessageBoxHook::Get().GetAnsweredBoxes();
        if (!c.locked) {
            EXPECT_EQ(window.Root().IndexOf(box), -1);
        }
        if (c.texts.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            std::string text;
            for (const UINT id : c.texts)
                text += (text.empty() ? "" : "\n") + LoadString(id);
            EXPECT_EQ(boxes[0].request.text, text);
            EXPECT_EQ(boxes[0].request.caption, "Delete Object");
            // The icon flags share bits, so the masked value is compared with the whole constant;
            // a test for non-zero would accept other icons too.
            EXPECT_EQ(boxes[0].request.type & MB_ICONWARNING, MB_ICONWARNING);
        }
        // Refused figures stay in place and selected.
        if (c.onlyMember) {
            EXPECT_EQ(group.IndexOf(member), 0);
            EXPECT_TRUE(view.IsFigureSelected(member));
        }
        if (c.locked) {
            EXPECT_GE(window.Root().IndexOf(box), 0);
            EXPECT_TRUE(view.IsFigureSelected(box));
        }
        CMessageBoxHook::Get().Reset();
    }
}

TEST(SelectionList, RefusalCodesWithoutTextShowNothing)
{
    SelectWindow window;
    CMessageBoxHook::Get().Reset();
    // Codes 2 and 4 are left out: they stand for the only member of a group and for a figure
    // locked against deleting, the two refusals that have a text.
    for (const int code : {0, 1, 3, 5, 6, 7})
        window.View().ReportDeleteRefusal(code);
    EXPECT_TRUE(CMessageBoxHook::Get().GetAnsweredBoxes().empty());
}

TEST(SelectionList, DeleteFigureRefusalCodes)
{
    SelectWindow window;
    CDrawing& drawing = window.document.GetDrawing();
    drawing.GetLayer(0).bLock = 1;
    window.boxes[0]->SetLayer(0);
    window.boxes[1]->SetLockFlags(LockFlag::Delete);
    CGroupFigure& group = window.AddGroup(1);
    window.boxes[2]->SetTrackMode(3);
    // The answers tell the reasons apart: 1 for a locked layer, 4 for a figure locked against
    // deleting, 2 for the only member of a group.
    EXPECT_EQ(window.View().DeleteFigure(window.boxes[0], FALSE), 1);
    EXPECT_EQ(window.View().DeleteFigure(window.boxes[1], FALSE), 4);
    EXPECT_EQ(window.View().DeleteFigure(group.GetChildren()[0].get(), FALSE), 2);
    // A tracked figure is skipped without a refusal.
    EXPECT_EQ(window.View().DeleteFigure(window.boxes[2], FALSE), 0);
    // Zero therefore does not prove that the figure is gone; here it is still in the page.
    EXPECT_GE(window.Root().IndexOf(window.boxes[2]), 0);
    window.boxes[2]->SetTrackMode(-1);
}

TEST(SelectionList, UndoOfADeletionPutsTheFigureBackAndRedoLeavesNoViewSelectingIt)
{
    SelectWindow window;
    CSchematView& view = window.View();
    CFigure* box = window.boxes[1];
    const int id = box->GetId();
    view.SelectFigure(box, FALSE);
    ASSERT_TRUE(view.DeleteSelection(TRUE, TRUE));
    EXPECT_EQ(window.Root().IndexOf(box), -1);
    EXPECT_FALSE(view.IsFigureSelected(box));

    window.document.Undo();
    // The undo restores the same object at its old place among the children and with its old
    // number, so pointers held by the test are good again.
    EXPECT_EQ(window.Root().IndexOf(box), 1);
    EXPECT_EQ(box->GetId(), id);
    // Selected again so that the redo has an entry to remove; otherwise the view would go on
    // listing a figure that has left the page.
    view.SelectFigure(box, FALSE);
    window.document.Redo();
    EXPECT_EQ(window.Root().IndexOf(box), -1);
    EXPECT_FALSE(view.IsFigureSelected(box));
}

TEST(SelectionList, DeleteRemovesMarkedPathPointsNotTheFigure)
{
    SelectWindow window;
    CSchematView& view = window.View();
    CFigure* box = window.boxes[0];
    const int rows = box->GetGeometryRowCount(0);
    // With at least four rows, row 2 exists and a path is left once it is gone.
    ASSERT_GE(rows, 4);
    view.SelectFigure(box, FALSE);
    view.m_nMouseFlags = 0;
    // Marks row 2 of geometry 0. A marked point directs the deletion to the path instead of the
    // figure.
    view.MarkHandle(SelectedHandle{0, 2, -1}, box, 0);
    ASSERT_TRUE(view.DeleteSelection(TRUE, FALSE));
    EXPECT_GE(window.Root().IndexOf(box), 0);
    EXPECT_EQ(box->GetGeometryRowCount(0), rows - 1);
    // The mark must go together with its row, or it would name a different point of the shortened
    // path.
    EXPECT_EQ(view.GetSelection().front()->nHandleKind, -1);
    window.document.Undo();
    EXPECT_EQ(box->GetGeometryRowCount(0), rows);
}

TEST(SelectionList, DeleteRemovesMarkedConnectionPointsNotTheFigure)
{
    SelectWindow window;
    CSchematView& view = window.View();
    CFigure* box = window.boxes[0];
    for (int i = 0; i < 3; ++i)
        box->AppendConnectionPoint();
    view.SelectFigure(box, FALSE);
    // With Shift held, the second mark joins the first instead of replacing it.
    view.m_nMouseFlags = MK_SHIFT;
    view.MarkHandle(SelectedHandle{-1, -1, 0}, box, 8);
    // Points 0 and 2 of three are marked. Removing 0 first would move 2 to place 1, so the
    // deletion has to allow for the shift; the one in the middle remains.
    view.MarkHandle(SelectedHandle{-1, -1, 2}, box, 8);
    ASSERT_TRUE(view.DeleteSelection(TRUE, FALSE));
    EXPECT_GE(window.Root().IndexOf(box), 0);
    EXPECT_EQ(box->GetConnectionPoints().size(), 1u);
    EXPECT_EQ(view.GetSelection().front()->nHandleKind, -1);
    EXPECT_FALSE(view.m_bHandleKindsShown);

    // Whole figures: the marks play no part.
    view.MarkHandle(SelectedHandle{-1, -1, 0}, box, 8);
    // TRUE as the second argument asks for whole figures, so the marked point no longer diverts
    // the deletion.
    ASSERT_TRUE(view.DeleteSelection(TRUE, TRUE));
    EXPECT_EQ(window.Root().IndexOf(box), -1);
    // The deleted figure can still be read through the old pointer, and its single remaining point
    // was not removed on the way.
    EXPECT_EQ(box->GetConnectionPoints().size(), 0u + 1u);
    EXPECT_FALSE(view.DeleteSelection(TRUE, FALSE)); // nothing selected
}

} // namespace
