/*
 * Forwards a test's scripted answers to the single shared CMessageBoxHook. A script object holds
 * no state of its own, so two alive at once would share answers, and resetting at both ends of its
 * life keeps one script from reaching the next.
 */
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <utility>

CMessageBoxScript::CMessageBoxScript()
{
    CMessageBoxHook::Get().Reset();
}

CMessageBoxScript::~CMessageBoxScript()
{
    // Counted before Reset, which drops the answers.
    EXPECT_EQ(CMessageBoxHook::Get().GetScriptedAnswerCount(), 0u)
        << "scripted message-box answers were not used";
    CMessageBoxHook::Get().Reset();
}

CMessageBoxScript& CMessageBoxScript::Answer(int answer)
{
    CMessageBoxHook::Get().ScriptAnswer(answer);
    return *this;
}

CMessageBoxScript& CMessageBoxScript::Answer(int answer, UINT promptId)
{
    CMessageBoxHook::Get().ScriptAnswer(answer, promptId);
    return *this;
}

CMessageBoxScript& CMessageBoxScript::Answer(int answer, std::string text)
{
    CMessageBoxHook::Get().ScriptAnswer(answer, std::move(text));
    return *this;
}

std::span<const CAnsweredMessageBox> CMessageBoxScript::GetAnsweredBoxes() const
{
    return CMessageBoxHook::Get().GetAnsweredBoxes();
}
