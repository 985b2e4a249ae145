// The page's free figure ids, which Combine, Join and Scattering and their undo free and take
// back by the thousand: every answer and the whole list checked against a plain list that
// searches from the front, after each operation.

#include "document/page.h"
#include "figures/group_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

/// The free ids as a plain list: the last entry is handed out when it lies above the purge
/// mark, an id taken back is searched from the front.
class PlainIds {
public:
    int Next()
    {
        if (!ids.empty() && ids.back() > purgeMark) {
            const int id = ids.back();
            ids.pop_back();
            return id;
        }
        return ++counter;
    }
    void Add(int id) { ids.push_back(id); }
    void Remove(int id)
    {
        const auto found = std::find(ids.begin(), ids.end(), id);
        if (found != ids.end())
            ids.erase(found);
    }
    void Purge(const std::vector<int>& used)
    {
        for (int id = 0; id < counter; ++id) {
            if (std::find(used.begin(), used.end(), id) == used.end())
                ids.push_back(id);
        }
        purgeMark = counter;
    }

    std::vector<int> ids;
    int counter = 0;
    int purgeMark = 0;
};

enum class Op { Next, Add, Remove, Purge };

struct Step {
    Op op;
    int id = 0;
};

/// Runs the steps on a page and on the plain list; the first difference fails the test.
/// Purge steps find the ids in `used` on the page.
void RunBoth(const std::vector<Step>& steps, const std::vector<int>& used = {})
{
    CPage page;
    page.SetRoot(std::make_unique<CGroupFigure>());
    for (const int id : used) {
        auto member = std::make_unique<CGroupFigure>();
        member->SetId(id);
        page.GetRoot()->AddChild(std::move(member));
    }
    PlainIds plain;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op) {
        case Op::Next: ASSERT_EQ(page.NextFreeId(), plain.Next()); break;
        case Op::Add:
            page.AddFreeId(step.id);
            plain.Add(step.id);
            break;
        case Op::Remove:
            page.RemoveFreeId(step.id);
            plain.Remove(step.id);
            break;
        case Op::Purge:
            page.SetIdCounter(plain.counter);
            page.PurgeIds();
            plain.Purge(used);
            break;
        }
        ASSERT_EQ(page.GetFreeIds(), plain.ids);
    }
}

TEST(CombineFreeIds, ScriptedSequencesGiveTheIdsOfAPlainList)
{
    const std::vector<Step> handOut = {{Op::Next}, {Op::Next}, {Op::Next}, {Op::Next}, {Op::Next}};
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        // What undo of Scattering does: the pieces freed last to first, then the sources taken
        // back from the front.
        {"taken back from the front",
         {{Op::Add, 9}, {Op::Add, 8}, {Op::Add, 7}, {Op::Add, 10}, {Op::Remove, 9},
          {Op::Remove, 8}, {Op::Remove, 7}, {Op::Next}, {Op::Next}}},
        {"an id freed twice goes from the front first",
         {{Op::Add, 4}, {Op::Add, 6}, {Op::Add, 4}, {Op::Remove, 4}, {Op::Next}, {Op::Next},
          {Op::Next}}},
        {"an id taken back from the middle and the back",
         {{Op::Add, 3}, {Op::Add, 5}, {Op::Add, 7}, {Op::Remove, 5}, {Op::Remove, 7}, {Op::Next},
          {Op::Next}}},
        {"an id not listed changes nothing", {{Op::Remove, 42}, {Op::Add, 2}, {Op::Remove, 3}}},
        {"the purged gaps are never handed out",
         {{Op::Purge}, {Op::Next}, {Op::Add, 2}, {Op::Next}, {Op::Add, 20}, {Op::Next}}},
        {"purged gaps and later ids taken back",
         {{Op::Purge}, {Op::Add, 1}, {Op::Add, 12}, {Op::Remove, 1}, {Op::Remove, 1},
          {Op::Remove, 11}, {Op::Remove, 0}, {Op::Next}, {Op::Next}}},
        {"the last purged gap taken back",
         {{Op::Purge}, {Op::Remove, 11}, {Op::Remove, 10}, {Op::Next}, {Op::Add, 10}, {Op::Next}}},
        {"a purge after ids were freed",
         {{Op::Add, 3}, {Op::Purge}, {Op::Remove, 3}, {Op::Remove, 0}, {Op::Next}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps = handOut;
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        if (c.steps.front().op == Op::Purge) // a counter above the members' ids
            steps.insert(steps.end() - static_cast<std::ptrdiff_t>(c.steps.size()), 7, {Op::Next});
        RunBoth(steps, {2, 5, 9});
    }
}

TEST(CombineFreeIds, LongMixedSequencesGiveTheIdsOfAPlainList)
{
    // Thousands of steps, so that the list grows, thins out and is compacted many times.
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<Step> steps;
        for (int i = 0; i < 40; ++i)
            steps.push_back({Op::Next});
        if (seed % 2 == 0)
            steps.push_back({Op::Purge});
        for (int i = 0; i < 6000; ++i) {
            const unsigned roll = random() % 100;
            const int id = static_cast<int>(random() % 60);
            // Phases of freeing and of taking back make long runs of either.
            const bool freeing = (i / 700) % 2 == 0;
            if (roll < (freeing ? 55u : 15u))
                steps.push_back({Op::Add, id});
            else if (roll < 85)
                steps.push_back({Op::Remove, id});
            else
                steps.push_back({Op::Next});
        }
        RunBoth(steps, {3, 7, 8, 20, 33});
    }
}

} // namespace
