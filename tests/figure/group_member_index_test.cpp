// A group's IndexOf on long member lists, through every way the list changes.

#include "figure_fixtures.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/member_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace {

class GroupMemberIndexTest : public FigureTreeTest {
protected:
    /// A small deterministic generator, so that a failure is repeated exactly.
    std::size_t Next(std::size_t bound)
    {
        m_State = m_State * 6364136223846793005ULL + 1442695040888963407ULL;
        return bound == 0 ? 0 : static_cast<std::size_t>(m_State >> 33) % bound;
    }

    std::unique_ptr<CFigure> NewBox() { return std::make_unique<CBoxFigure>(&Root(), CDPoint()); }

    /// Every member answers its place in the list and every figure held outside answers -1.
    void ExpectIndexes(const CGroupFigure& group,
                       const std::vector<std::unique_ptr<CFigure>>& outside)
    {
        const auto members = group.GetChildren();
        for (std::size_t i = 0; i < members.size(); ++i)
            ASSERT_EQ(group.IndexOf(members[i].get()), static_cast<int>(i)) << "member " << i;
        for (const auto& figure : outside)
            ASSERT_EQ(group.IndexOf(figure.get()), -1);
        EXPECT_EQ(group.IndexOf(nullptr), -1);
    }

    std::uint64_t m_State = 12345;
};

TEST_F(GroupMemberIndexTest, LookupsFollowInsertsRemovalsAndAppendsInAnyOrder)
{
    CGroupFigure& group = Root();
    std::vector<std::unique_ptr<CFigure>> outside;
    for (int i = 0; i < 300; ++i)
        group.AddChild(NewBox());
    auto guide = std::make_unique<CGuideFigure>(&group, CDPoint(0, 10), TRUE);
    group.AddChild(std::move(guide)); // a guide at the end: later boxes go in front of it
    ExpectIndexes(group, outside);

    const enum Op {
        Add,
        Insert,
        TakeAny,
        TakeLast,
        PutBack
    } ops[] = {Add, Insert, TakeAny, TakeLast, PutBack};
    for (int step = 0; step < 3000; ++step) {
        const Op op = ops[Next(5)];
        switch (op) {
        case Add: group.AddChild(NewBox()); break;
        case Insert: group.InsertChild(Next(group.GetChildCount() + 2), NewBox()); break;
        case TakeAny:
            if (group.GetChildCount() > 40)
                outside.push_back(group.TakeChild(Next(group.GetChildCount())));
            break;
        case TakeLast:
            if (group.GetChildCount() > 40)
                outside.push_back(group.TakeChild(group.GetChildCount() - 1));
            break;
        case PutBack:
            if (!outside.empty()) {
                const std::size_t which = Next(outside.size());
                group.InsertChild(Next(group.GetChildCount() + 1), std::move(outside[which]));
                outside.erase(outside.begin() + static_cast<long>(which));
            }
            break;
        }
        // A few lookups each step, every member now and then: lookups in between changes
        // are what the table must get right.
        const auto members = group.GetChildren();
        for (int k = 0; k < 3; ++k) {
            const std::size_t i = Next(members.size());
            ASSERT_EQ(group.IndexOf(members[i].get()), static_cast<int>(i)) << "step " << step;
        }
        if (!outside.empty()) {
            ASSERT_EQ(group.IndexOf(outside[Next(outside.size())].get()), -1) << "step " << step;
        }
        if (step % 250 == 0)
            ExpectIndexes(group, outside);
    }
    ExpectIndexes(group, outside);
}

TEST_F(GroupMemberIndexTest, LookupsFollowTheListWhenAllMembersLeaveAtOnce)
{
    CGroupFigure& group = Root();
    CGroupFigure& inner = AddGroup(group);
    std::vector<CFigure*> boxes;
    for (int i = 0; i < 100; ++i) {
        auto box = NewBox();
        boxes.push_back(box.get());
        inner.AddChild(std::move(box));
    }
    for (int i = 0; i < 100; ++i)
        group.AddChild(NewBox());
    ASSERT_EQ(inner.IndexOf(boxes[70]), 70);
    ASSERT_EQ(group.IndexOf(&inner), 0);
    // Ungrouping into the parent at the front, one member at every other place.
    std::vector<int> places;
    for (int i = 0; i < 100; ++i)
        places.push_back(2 * i);
    inner.MoveChildrenTo(group, places);
    EXPECT_EQ(inner.GetChildCount(), 0u);
    EXPECT_EQ(inner.IndexOf(boxes[70]), -1);
    ExpectIndexes(group, {});
    EXPECT_EQ(group.IndexOf(boxes[70]), 140);
}

TEST_F(GroupMemberIndexTest, ReorderByIndexesLeavesWhatReorderByFiguresLeaves)
{
    // Each order lists present indexes; -1 stands for a figure that is no member.
    const struct {
        const char* name;
        std::vector<int> from;
    } cases[] = {
        {"the same order", {0, 1, 2, 3, 4, 5}},
        {"reversed", {5, 4, 3, 2, 1, 0}},
        {"ends swapped, middle kept", {5, 1, 2, 3, 4, 0}},
        {"one named twice", {0, 1, 2, 3, 4, 4}},
        {"one outside the list", {0, 1, 2, 3, 4, -1}},
        {"one short", {0, 1, 2, 3, 4}},
        {"one too many", {0, 1, 2, 3, 4, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGroupFigure& byIndex = AddGroup(Root());
        CGroupFigure& byFigure = AddGroup(Root());
        std::vector<CFigure*> indexMembers;
        std::vector<CFigure*> figureMembers;
        std::vector<std::unique_ptr<CFigure>> outside;
        outside.push_back(NewBox());
        for (int i = 0; i < 6; ++i) {
            indexMembers.push_back(&AddBox(byIndex));
            figureMembers.push_back(&AddBox(byFigure));
        }
        // A lookup first, so that the table of places is built and must be dropped.
        ASSERT_EQ(byIndex.IndexOf(indexMembers[5]), 5);
        ASSERT_EQ(byFigure.IndexOf(figureMembers[5]), 5);
        std::vector<std::size_t> from;
        std::vector<CFigure*> figures;
        for (const int index : c.from) {
            from.push_back(index < 0 ? 99 : static_cast<std::size_t>(index));
            figures.push_back(index < 0 ? outside.front().get()
                                        : figureMembers[static_cast<std::size_t>(index)]);
        }
        const BOOL reorderedByIndex = byIndex.ReorderChildrenByIndex(from);
        EXPECT_EQ(reorderedByIndex, byFigure.ReorderChildren(figures));
        for (std::size_t i = 0; i < 6; ++i) {
            const int at = byIndex.IndexOf(indexMembers[i]);
            EXPECT_EQ(at, byFigure.IndexOf(figureMembers[i])) << "member " << i;
            if (!reorderedByIndex) {
                EXPECT_EQ(at, static_cast<int>(i)) << "a refused order changes nothing";
            }
        }
        ExpectIndexes(byIndex, outside);
    }
}

TEST_F(GroupMemberIndexTest, OneWalkAnswersWhatIndexOfAnswersForEachFigure)
{
    // Each case: the list's length, whether a look-up builds the table of places first, and
    // whether the list then changes (members taken out and put in elsewhere) before the walk.
    const struct {
        const char* name;
        std::size_t count;
        bool tableFirst;
        bool changed;
    } cases[] = {
        {"a short list", 6, false, false},
        {"a short list, changed", 6, true, true},
        {"a long list without a table", 300, false, false},
        {"a long list with its table", 300, true, false},
        {"a long list changed after its table was built", 300, true, true},
        {"a long list changed without a table", 300, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGroupFigure& group = AddGroup(Root());
        CGroupFigure& nested = AddGroup(group);
        CBoxFigure& inNested = AddBox(nested);
        for (std::size_t i = 1; i < c.count; ++i)
            AddBox(group);
        std::vector<std::unique_ptr<CFigure>> outside;
        outside.push_back(NewBox());
        if (c.tableFirst) {
            ASSERT_EQ(group.IndexOf(&nested), 0);
        }
        if (c.changed) {
            for (int k = 0; k < 3; ++k)
                outside.push_back(group.TakeChild(Next(group.GetChildCount())));
            group.InsertChild(Next(group.GetChildCount() + 1), std::move(outside.back()));
            outside.pop_back();
            group.AddChild(NewBox());
        }
        // Every member in a shuffled order, then figures that are none: one outside every
        // group, a member of a member, the group itself, a null, and members asked twice.
        const auto members = group.GetChildren();
        std::vector<CFigure*> asked;
        for (const auto& member : members)
            asked.push_back(member.get());
        for (std::size_t i = asked.size(); i > 1; --i)
            std::swap(asked[i - 1], asked[Next(i)]);
        for (const auto& figure : outside)
            asked.push_back(figure.get());
        asked.insert(asked.end(), {&inNested, &group, nullptr, asked.front(), asked.back()});
        const std::vector<int> indexes = MemberIndexes(group, asked);
        ASSERT_EQ(indexes.size(), asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(indexes[i], group.IndexOf(asked[i])) << "figure " << i;
        EXPECT_TRUE(MemberIndexes(group, {}).empty());
        // Asked alone, and with the table dropped or built by the look-ups above.
        for (const auto& member : members) {
            CFigure* const one = member.get();
            ASSERT_EQ(MemberIndexes(group, std::span(&one, 1)).front(), group.IndexOf(one));
        }
        ExpectIndexes(group, outside);
    }
}

} // namespace
