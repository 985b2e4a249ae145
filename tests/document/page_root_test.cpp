// A page given its root on demand behaves as a page given an empty root at once: the same free
// ids after a purge and the same ids handed out, the same page found by its root, and the root
// made at the first asking, once; a root set later replaces the promise.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// What a page shows of its ids: the free ids after a purge and the next ids handed out.
struct IdTrace {
    std::vector<int> freeIds;
    std::vector<int> handedOut;
    int counter = 0;
    bool operator==(const IdTrace&) const = default;
};

IdTrace TraceIds(CPage& page, int counter, const std::vector<int>& freed)
{
    page.SetIdCounter(counter);
    page.PurgeIds();
    for (const int id : freed)
        page.AddFreeId(id);
    IdTrace trace;
    trace.freeIds = page.GetFreeIds();
    for (int i = 0; i < 4; ++i)
        trace.handedOut.push_back(page.NextFreeId());
    trace.counter = page.GetIdCounter();
    return trace;
}

/// One step on a page's ids: 'c' sets the counter to the value, 'p' purges, 'a' frees the
/// value, 'r' takes the value out of the free ids, 'n' hands an id out.
struct IdStep {
    char op;
    int value = 0;
};

/// The ids handed out, the free ids after every step and the last counter.
IdTrace RunIdSteps(CPage& page, const std::vector<IdStep>& steps)
{
    IdTrace trace;
    for (const IdStep& step : steps) {
        switch (step.op) {
        case 'c': page.SetIdCounter(step.value); break;
        case 'p': page.PurgeIds(); break;
        case 'a': page.AddFreeId(step.value); break;
        case 'r': page.RemoveFreeId(step.value); break;
        case 'n': trace.handedOut.push_back(page.NextFreeId()); break;
        default: ADD_FAILURE() << "unknown step " << step.op;
        }
        const std::vector<int> freeIds = page.GetFreeIds();
        trace.freeIds.insert(trace.freeIds.end(), freeIds.begin(), freeIds.end());
        trace.freeIds.push_back(-1); // the end of one step's list
    }
    trace.counter = page.GetIdCounter();
    return trace;
}

} // namespace

TEST(PageRootTest, AnUntouchedPageAnswersIdsAsOneWhoseFreeIdsWereUsed)
{
    const struct {
        const char* name;
        std::vector<IdStep> steps;
        std::vector<int> handedOut;
    } cases[] = {
        {"counting up", {{'n'}, {'n'}}, {1, 2}},
        {"a removal of an id never freed", {{'r', 5}, {'n'}}, {1}},
        {"a freed id twice, once taken out", {{'a', 3}, {'a', 3}, {'r', 3}, {'n'}, {'n'}}, {3, 1}},
        {"purged gaps are kept, not handed out", {{'c', 5}, {'p'}, {'r', 2}, {'n'}}, {6}},
        {"ids freed after a purge", {{'c', 5}, {'p'}, {'a', 9}, {'n'}, {'a', 1}, {'n'}}, {9, 6}},
        {"a purge without gaps", {{'p'}, {'a', 4}, {'n'}, {'n'}}, {4, 1}},
        {"two purges", {{'c', 3}, {'p'}, {'p'}, {'r', 1}, {'n'}}, {4}},
        {"a purge after every freed id was taken", {{'a', 2}, {'n'}, {'p'}, {'n'}}, {2, 1}},
    };
    for (const auto& c : cases) {
        CPage untouched;
        CPage used;
        used.AddFreeId(1);
        ASSERT_EQ(used.NextFreeId(), 1);
        ASSERT_TRUE(used.GetFreeIds().empty());
        const IdTrace got = RunIdSteps(untouched, c.steps);
        EXPECT_TRUE(got == RunIdSteps(used, c.steps)) << c.name;
        EXPECT_EQ(got.handedOut, c.handedOut) << c.name;
    }
}

TEST(PageRootTest, ARootOnDemandKeepsTheIdsOfAnEmptyRoot)
{
    const struct {
        int counter;
        std::vector<int> freed;
    } cases[] = {{0, {}}, {5, {}}, {3, {9, 2}}, {0, {4}}};
    for (const auto& c : cases) {
        CPage onDemand;
        onDemand.SetRootOnDemand(nullptr);
        CPage atOnce;
        atOnce.SetRoot(std::make_unique<CGroupFigure>());
        EXPECT_TRUE(TraceIds(onDemand, c.counter, c.freed) == TraceIds(atOnce, c.counter, c.freed))
            << "counter " << c.counter;
        EXPECT_EQ(onDemand.FindRoot(), nullptr) << "the ids made no root";
    }
}

TEST(PageRootTest, TheRootIsMadeOnceAtTheFirstAskingAndASetRootReplacesIt)
{
    CSchematDoc document;
    document.InitNewContents();
    CDrawing& drawing = document.GetDrawing();
    auto added = std::make_unique<CPage>();
    added->SetRootOnDemand(nullptr);
    CPage& page = drawing.AddPage(std::move(added));
    ASSERT_TRUE(page.HasRoot());
    EXPECT_EQ(page.FindRoot(), nullptr);

    CGroupFigure* root = page.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(root->GetContext(), nullptr);
    EXPECT_EQ(page.GetRoot(), root);
    EXPECT_EQ(page.FindRoot(), root);
    EXPECT_EQ(drawing.FindPageIndexByRoot(root), drawing.GetPageCount() - 1);

    // A root set replaces the made one; one set before the first asking replaces the promise.
    page.SetRoot(std::make_unique<CGroupFigure>());
    EXPECT_NE(page.GetRoot(), nullptr);
    CPage promised;
    promised.SetRootOnDemand(nullptr);
    auto given = std::make_unique<CGroupFigure>();
    CGroupFigure* kept = given.get();
    promised.SetRoot(std::move(given));
    EXPECT_EQ(promised.GetRoot(), kept);
    promised.SetRoot(nullptr);
    EXPECT_FALSE(promised.HasRoot());
    EXPECT_EQ(promised.GetRoot(), nullptr);
}
