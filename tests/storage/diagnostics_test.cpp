/*
 * Checks where assertion and exception reports go and how the answers come back. An assertion goes
 * to an installed hook, to a message box, or to neither when an environment variable is set.
 * Scripted answers stand in for the user, and the recorded requests show what the box would have
 * said.
 */
#include "storage/stream/diagnostics.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Must point to a live string while Receive is installed, since Receive writes through it
// unchecked.
std::string* g_Received = nullptr;

void Receive(const char* text)
{
    *g_Received = text;
}

} // namespace

TEST(DiagnosticsTest, AnAssertionGoesToTheHookInsteadOfABox)
{
    std::string received;
    g_Received = &received;
    const AssertHook previous = SetAssertHook(Receive);
    CMessageBoxScript noBoxes;
    EXPECT_FALSE(ShowAssertBox("stream.cpp", 42, "buffer lost"));
    EXPECT_EQ(received, "Schemograph assertion: File stream.cpp, Line 42\n:buffer lost\n");
    // Setting a hook returns the one it replaces, so this both restores the earlier hook and
    // proves that Receive was still installed.
    EXPECT_EQ(SetAssertHook(previous), Receive);
    g_Received = nullptr;
}

TEST(DiagnosticsTest, TheAssertionBoxAsksAndCancelMeansDebug)
{
    CMessageBoxScript script;
    // Answers are used in order: No makes the first call return false, Cancel makes the second
    // return true.
    script.Answer(IDNO).Answer(IDCANCEL);
    EXPECT_FALSE(ShowAssertBox("a.cpp", 1, "first"));
    EXPECT_TRUE(ShowAssertBox("a.cpp", 2, "second"));
    ASSERT_EQ(script.GetAnsweredBoxes().size(), 2u);
    const CMessageBoxRequest& box = script.GetAnsweredBoxes()[1].request;
    EXPECT_EQ(box.caption, "Assertion Failed!");
    EXPECT_NE(box.text.find("File a.cpp, Line 2\n:second"), std::string::npos);
}

TEST(DiagnosticsTest, TheEnvironmentTurnsTheAssertionBoxOff)
{
    setenv(kNoAssertBoxVariable, "1", 1);
    CMessageBoxScript noBoxes;
    EXPECT_FALSE(ShowAssertBox("a.cpp", 1, "quiet"));
    unsetenv(kNoAssertBoxVariable);
}

TEST(DiagnosticsTest, TheExceptionBoxAsksYesNoCancelWithNoAsDefault)
{
    CMessageBoxScript script;
    script.Answer(IDYES, std::string("disk on fire"));
    EXPECT_EQ(ShowExceptionBox("disk on fire"), IDYES);
    ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
    const CMessageBoxRequest& box = script.GetAnsweredBoxes()[0].request;
    EXPECT_EQ(box.caption, "Exception!");
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    // The second of the Yes, No and Cancel buttons is No.
    EXPECT_EQ(box.type & MB_DEFMASK, MB_DEFBUTTON2);
}
