// The order of a group's members kept as a tree while a run of undo records moves some of them
// (the members that stay held as runs between the movers), or kept as a list of indexes for
// short moves, against a plain list whose entries are taken out and inserted again for each move.

#include "document/member_order.h"
#include "figures/group_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Move {
    int member; // by its index in the starting list
    std::size_t target;
};

TEST(MemberOrder, MovesLandWhereMovingAPlainListsEntriesPutsThem)
{
    const struct {
        const char* name;
        int members;
        std::vector<int> movers; // by their index in the starting list
        std::vector<Move> moves;
        int randomMoves; // then this many moves of random movers to random targets
    } cases[] = {
        {"a tenth to the front and back again",
         40,
         {0, 10, 20, 30},
         {{0, 39}, {10, 39}, {20, 39}, {30, 39}, {30, 30}, {20, 20}, {10, 10}, {0, 0}},
         0},
        {"into the middle of runs that stay",
         30,
         {4, 17},
         {{4, 10}, {17, 2}, {4, 28}, {17, 15}},
         0},
        {"one mover moved again and again", 12, {5}, {{5, 0}, {5, 11}, {5, 6}, {5, 6}, {5, 1}}, 0},
        {"neighbours and both ends", 10, {0, 1, 2, 9}, {{1, 9}, {9, 0}, {0, 5}, {2, 3}}, 0},
        {"targets past the end go last", 8, {2, 6}, {{2, 99}, {6, 8}, {2, 7}}, 0},
        {"every member moves", 6, {0, 1, 2, 3, 4, 5}, {{5, 0}, {0, 5}, {3, 1}, {1, 4}}, 0},
        {"steps past neighbours, one after the other and back",
         12,
         {3, 4, 8, 11},
         {{3, 2}, {4, 3}, {8, 7}, {11, 10}, {11, 11}, {8, 8}, {4, 4}, {3, 3}},
         0},
        {"no mover", 5, {}, {}, 0},
        {"a tenth of a long list, at random", 1000, {}, {}, 600},
        {"most of a list, at random", 50, {}, {}, 400},
    };
    for (const auto& c : cases) {
        for (const auto reach : {CMemberOrder::Reach::Far, CMemberOrder::Reach::Near}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(reach == CMemberOrder::Reach::Far ? "as a tree" : "as a list");
            std::vector<std::unique_ptr<CFigure>> members;
            for (int i = 0; i < c.members; ++i)
                members.push_back(std::make_unique<CGroupFigure>());
            CGroupFigure stranger; // named a mover, but no member
            std::vector<int> moverIndexes = c.movers;
            std::vector<Move> moves = c.moves;
            std::uint64_t state = 7;
            const auto next = [&](std::size_t bound) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                return static_cast<std::size_t>(state >> 33) % bound;
            };
            if (c.randomMoves > 0 && moverIndexes.empty()) {
                const int share = c.members >= 100 ? 10 : 2; // every tenth, or every other
                for (int i = 0; i < c.members; i += share)
                    moverIndexes.push_back(i);
            }
            for (int i = 0; i < c.randomMoves; ++i) {
                moves.push_back(Move{moverIndexes[next(moverIndexes.size())],
                                     next(static_cast<std::size_t>(c.members) + 2)});
            }
            std::vector<CFigure*> movers{&stranger};
            for (const int index : moverIndexes)
                movers.push_back(members[static_cast<std::size_t>(index)].get());

            CMemberOrder order(members, movers, reach);
            std::vector<CFigure*> plain;
            for (const auto& member : members)
                plain.push_back(member.get());
            EXPECT_EQ(order.GetSize(), plain.size());
            EXPECT_EQ(order.IndexOf(&stranger), -1);
            EXPECT_FALSE(order.Move(&stranger, 0));
            for (std::size_t m = 0; m < moves.size(); ++m) {
                CFigure* figure = members[static_cast<std::size_t>(moves[m].member)].get();
                const auto at = std::find(plain.begin(), plain.end(), figure);
                ASSERT_EQ(order.IndexOf(figure), static_cast<int>(at - plain.begin()))
                    << "move " << m;
                plain.erase(at);
                plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(moves[m].target, plain.size())),
                             figure);
                ASSERT_TRUE(order.Move(figure, moves[m].target)) << "move " << m;
            }
            std::vector<CFigure*> result;
            for (const std::size_t index : order.GetOrder())
                result.push_back(members[index].get());
            EXPECT_EQ(result, plain);
            for (const int index : moverIndexes) {
                CFigure* figure = members[static_cast<std::size_t>(index)].get();
                EXPECT_EQ(order.IndexOf(figure),
                          std::find(plain.begin(), plain.end(), figure) - plain.begin());
            }
        }
    }
}

} // namespace
