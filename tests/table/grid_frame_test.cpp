/*
 * Checks the texts a table window shows about itself: how its title is put together from document,
 * page and object, and which tool tip a command id gets.
 */
#include "table/grid_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GridFrameTest, TheTitleNamesTheDocumentPageAndObject)
{
    // The document name ends at its first dot; 23 characters then stay whole, while 24 are cut to
    // 20 plus "...". An empty page name becomes "Page-" and the zero-based index plus one, so
    // index 2 gives Page-3.
    struct Case {
        const char* document;
        const char* page;
        int pageIndex;
        int id;
        const char* title;
    } const cases[] = {
        {"Quarterly network overview.sgd", "", 0, 12,
         "Quarterly network ov... - Page-1 - Item Properties - ObjID12"},
        {"Plan.old.sgd", "Floor", 1, 7, "Plan - Floor - Item Properties - ObjID7"},
        {"ABCDEFGHIJKLMNOPQRSTUVW.sgd", "", 2, 1,
         "ABCDEFGHIJKLMNOPQRSTUVW - Page-3 - Item Properties - ObjID1"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX.sgd", "", 0, 1,
         "ABCDEFGHIJKLMNOPQRST... - Page-1 - Item Properties - ObjID1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGridFrame::BuildTitle(c.document, c.page, c.pageIndex, c.id), c.title);
}

// Without a library bar every id, a library item's too, has its command's tip.
TEST(GridFrameTest, ToolTipsOfCommandsComeFromTheirStrings)
{
    CGridFrame frame;
    std::string text;
    EXPECT_TRUE(frame.OnToolTipText(32995, text)); // Add Row
    EXPECT_EQ(text, "Add Row");
    EXPECT_TRUE(frame.GetToolTipText(33023, text));
    EXPECT_EQ(text, "Delete Row From Section");
    text = "kept";
    EXPECT_FALSE(frame.OnToolTipText(CGridFrame::kLibraryToolIds + 3, text));
}

} // namespace
