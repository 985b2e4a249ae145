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

} // namespace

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
