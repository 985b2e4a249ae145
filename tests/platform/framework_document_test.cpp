#include "platform/framework/document.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentTest, PathGivesTheFileNameAsTitle)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\Drawings\\Plan 1.sgd", "Plan 1.sgd"},
        {"/home/user/plan.sgd", "plan.sgd"},
        {"D:plan.sgd", "plan.sgd"},
        {"plan.sgd", "plan.sgd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CDocument document;
        document.SetPathName(c.path);
        EXPECT_EQ(document.GetPathName(), c.path);
        EXPECT_EQ(document.GetTitle(), c.title);
    }
}

TEST(DocumentTest, NewDocumentHasATitleAndNoPath)
{
    CDocument document;
    document.SetTitle("Drawing1");
    EXPECT_EQ(document.GetTitle(), "Drawing1");
    EXPECT_EQ(document.GetPathName(), "");
}

} // namespace
