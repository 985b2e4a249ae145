/*
 * Checks how message boxes are answered without a user. Answers are queued through
 * CMessageBoxScript or directly on the shared CMessageBoxHook; box calls use them up in order, and
 * each request is recorded for inspection. A box that the queue does not fit goes to a replaceable
 * problem handler, whose return value becomes the answer. As the hook is shared between tests,
 * scoped objects put its handler back. Separate tests cover the default button and the assertion
 * box.
 */
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "support/message_box_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Installs a handler of unexpected boxes that records them, and puts the test support's
/// handler back afterwards.
class CRecordingHandler {
public:
    explicit CRecordingHandler(int answer)
    {
        // The lambda holds this, so the object must stay where it is while installed; a copy would
        // also restore the old handler a second time.
        m_Previous = CMessageBoxHook::Get().SetProblemHandler(
            [this, answer](const CMessageBoxRequest& box, std::string_view problem) {
                m_Boxes.push_back(box.text);
                // The problem arrives as a view that need not outlive the call, so its text is
                // copied.
                m_Problems.emplace_back(problem);
                return answer;
            });
    }
    CRecordingHandler(const CRecordingHandler&) = delete;
    CRecordingHandler& operator=(const CRecordingHandler&) = delete;
    ~CRecordingHandler() { CMessageBoxHook::Get().SetProblemHandler(std::move(m_Previous)); }

    // Filled in step: entry i of both lists belongs to the same box, in call order.
    std::vector<std::string> m_Boxes;
    std::vector<std::string> m_Problems;

private:
    CMessageBoxHook::CProblemHandler m_Previous;
};

TEST(MessageBoxTest, ScriptedAnswersAreGivenInOrderAndRecorded)
{
    CMessageBoxScript script;
    // The second argument ties an answer to a box by string number or by text; the IDCANCEL
    // without one fits the next box that has such a button.
    script.Answer(IDNO, 33268).Answer(IDCANCEL).Answer(IDOK, "Cannot open the file a.sgd.");

    EXPECT_EQ(AfxMessageBox(33268, MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes to a?", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    EXPECT_EQ(MessageBox("Cannot open the file a.sgd.", "Open", MB_ICONEXCLAMATION), IDOK);

    const auto boxes = script.GetAnsweredBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].request.text,
              "Some objects are in the non-printable area. Continue printing?");
    EXPECT_EQ(boxes[0].request.promptId, 33268u);
    EXPECT_EQ(boxes[0].request.caption, "Schemograph");
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[1].request.type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    // A box given its text directly has no string number, which is recorded as 0.
    EXPECT_EQ(boxes[1].request.promptId, 0u);
    EXPECT_EQ(boxes[2].request.caption, "Open");
}

TEST(MessageBoxTest, EmptyCaptionGivesTheProgramName)
{
    CMessageBoxScript script;
    script.Answer(IDOK);
    MessageBox("text", "");
    ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
    EXPECT_EQ(script.GetAnsweredBoxes()[0].request.caption, "Schemograph");
}

TEST(MessageBoxTest, BoxesThatDoNotMatchTheScriptGoToTheProblemHandler)
{
    CRecordingHandler handler(IDRETRY);
    CMessageBoxHook& hook = CMessageBoxHook::Get();
    // Each mismatch still uses up its scripted answer, so three answers meet four boxes and the
    // last finds an empty queue. If a mismatched answer stayed in front, the final count would not
    // be 0.
    hook.ScriptAnswer(IDOK, 33197);
    hook.ScriptAnswer(IDOK, std::string("expected text"));
    hook.ScriptAnswer(IDYES);

    EXPECT_EQ(AfxMessageBox(33192, MB_RETRYCANCEL), IDRETRY);         // another string number
    EXPECT_EQ(AfxMessageBox("other text", MB_RETRYCANCEL), IDRETRY);  // another text
    EXPECT_EQ(AfxMessageBox("no Yes here", MB_RETRYCANCEL), IDRETRY); // answer not a button
    EXPECT_EQ(AfxMessageBox("beyond the script", MB_RETRYCANCEL), IDRETRY);

    EXPECT_EQ(handler.m_Boxes,
              (std::vector<std::string>{"Page", "other text", "no Yes here", "beyond the script"}));
    ASSERT_EQ(handler.m_Problems.size(), 4u);
    EXPECT_EQ(handler.m_Problems[3], "unexpected message box");
    EXPECT_EQ(hook.GetScriptedAnswerCount(), 0u);
    // Boxes answered by the problem handler are recorded too.
    EXPECT_EQ(hook.GetAnsweredBoxes().size(), 4u);
}

TEST(MessageBoxTest, UnscriptedBoxFailsTheTestAndIsCancelled)
{
    // The macro accepts exactly one failure with this text. The inner EXPECT_EQ must therefore
    // hold, as a wrong answer would add a second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(AfxMessageBox("Surprise", MB_OKCANCEL), IDCANCEL),
                            "unexpected message box: \"Surprise\"");
}

TEST(MessageBoxTest, UnusedScriptedAnswerFailsTheTest)
{
    // The inner block destroys the script within the checked statement, since the leftover answer
    // is reported at destruction.
    EXPECT_NONFATAL_FAILURE(
        {
            CMessageBoxScript script;
            script.Answer(IDOK);
        },
        "were not used");
}

TEST(MessageBoxTest, UnknownButtonSetAsksNothing)
{
    CMessageBoxScript script;
    EXPECT_EQ(AfxMessageBox("text", 0x0007), 0);
    EXPECT_TRUE(script.GetAnsweredBoxes().empty());
}

TEST(MessageBoxTest, DefaultAnswerIsTheDefaultButton)
{
    // The default flag picks by position: in Abort, Retry, Ignore the second button gives IDRETRY.
    // A set that is not known gives 0.
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first
        {0x0006, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetDefaultMessageBoxAnswer(c.type), c.answer);
    }
}

TEST(MessageBoxTest, AssertionBoxAsksAbortIgnoreOrDebug)
{
    CMessageBoxScript script;
    script.Answer(IDNO).Answer(IDCANCEL);
    EXPECT_EQ(ShowAssertionBox("stream.cpp(12): bad sector"), IDNO);
    EXPECT_EQ(ShowAssertionBox(std::string(1100, 'x')), IDCANCEL);

    const auto boxes = script.GetAnsweredBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].request.caption, "Assertion Failed!");
    EXPECT_EQ(boxes[0].request.text,
              "stream.cpp(12): bad sector\n( Yes=Abort / No=Ignore / Cancel=Debugger )");
    EXPECT_EQ(boxes[0].request.type,
              MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL);
    // The limit of 1023 characters applies to the whole text, so 1100 characters lose their tail
    // and the line explaining the buttons.
    EXPECT_EQ(boxes[1].request.text, std::string(1023, 'x'));
}

} // namespace
