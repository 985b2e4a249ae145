/*
 * Checks that nested CWaitCursor objects count as one showing, which lasts until the outermost is
 * destroyed.
 */
#include "platform/framework/wait_cursor.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitCursorTest, NestedCursorsShowItOnceUntilTheOutermostGoes)
{
    ASSERT_FALSE(CWaitCursor::IsShown());
    // The count only grows and may include earlier showings, so later values are compared with
    // this start.
    const int shown = CWaitCursor::GetShowCount();
    {
        CWaitCursor outer;
        EXPECT_TRUE(CWaitCursor::IsShown());
        {
            CWaitCursor inner;
            EXPECT_TRUE(CWaitCursor::IsShown());
        }
        EXPECT_TRUE(CWaitCursor::IsShown());
    }
    EXPECT_FALSE(CWaitCursor::IsShown());
    EXPECT_EQ(CWaitCursor::GetShowCount(), shown + 1);
    {
        CWaitCursor again;
    }
    EXPECT_EQ(CWaitCursor::GetShowCount(), shown + 2);
}

} // namespace
