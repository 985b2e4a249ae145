#pragma once

#include "platform/framework/message_box.h"

#include <span>
#include <string>

/// Scripts the answers to the message boxes a test expects, in order. A box beyond the script,
/// or one that differs from what was scripted, fails the test; so does an answer still unused
/// when the script goes out of scope.
class CMessageBoxScript {
public:
    CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;
    ~CMessageBoxScript();

    /// The next box is answered with `answer`, whatever it shows.
    CMessageBoxScript& Answer(int answer);
    /// The next box must show the text of string `promptId`.
    CMessageBoxScript& Answer(int answer, UINT promptId);
    /// The next box must show exactly `text`.
    CMessageBoxScript& Answer(int answer, std::string text);

    /// The boxes answered so far, in order.
    std::span<const CAnsweredMessageBox> GetAnsweredBoxes() const;
};
