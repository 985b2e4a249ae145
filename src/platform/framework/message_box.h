#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Buttons (the low four bits of a box's type).
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;

// Icons.
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;

// The default button, counted from the left.
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;

// Modality. Every box here is modal to the whole application.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// A message box as the program asked for it.
struct CMessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    UINT promptId = 0; // the string number when the text came from the string table
};

/// A box that was answered without being shown, with its answer.
struct CAnsweredMessageBox {
    CMessageBoxRequest request;
    int answer = 0;
};

/// Shows a box with the application's name as caption. Returns the button pressed, or 0 when
/// the type names no known set of buttons.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);

/// The same with the text of a string number (an unknown number gives an empty text).
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK);

/// The text of a string number followed by a line of detail (a file's path, say), recorded as
/// that string number's box.
int AfxMessageBox(UINT idPrompt, std::string_view detail, UINT type);

/// Shows a box with a caption of its own; an empty caption gives the application's name.
int MessageBox(std::string_view text, std::string_view caption, UINT type = MB_OK);

/// Writes an assertion text to the standard error stream, then asks "Assertion Failed!" with
/// the text and "( Yes=Abort / No=Ignore / Cancel=Debugger )" (Yes/No/Cancel, warning icon,
/// No as default) and returns the button. What each answer does is the caller's business.
int ShowAssertionBox(std::string_view text);

/// The buttons of a box type from left to right; empty for an unknown type.
std::span<const int> GetMessageBoxButtons(UINT type);

/// The answer a box gives when it cannot ask: its default button; 0 for an unknown type.
int GetDefaultMessageBoxAnswer(UINT type);

/// Answers message boxes without showing them, for tests. Answers are scripted in order; each
/// box takes the oldest. A box without a scripted answer, a box that does not match what the
/// script expected, or a scripted answer that is not one of the box's buttons goes to the
/// installed problem handler, whose result becomes the answer.
///
/// With neither a script nor a handler (the program), boxes are shown on screen when a
/// QApplication exists, and otherwise written to the standard error stream and answered with
/// their default button. Boxes answered by the hook are recorded.
class CMessageBoxHook {
public:
    using CProblemHandler =
        std::function<int(const CMessageBoxRequest& box, std::string_view problem)>;

    static CMessageBoxHook& Get();

    void ScriptAnswer(int answer);
    /// The next box must show the text of this string number.
    void ScriptAnswer(int answer, UINT expectedPromptId);
    /// The next box must show exactly this text.
    void ScriptAnswer(int answer, std::string expectedText);

    /// Installs the handler of unexpected boxes (none: boxes are shown) and returns the one
    /// installed before.
    CProblemHandler SetProblemHandler(CProblemHandler handler);

    /// Drops the scripted answers and the record of answered boxes.
    void Reset();

    std::size_t GetScriptedAnswerCount() const { return m_Script.size(); }
    std::span<const CAnsweredMessageBox> GetAnsweredBoxes() const { return m_Answered; }

    /// The answer to a box: scripted, from the handler, or none when the box must be shown.
    std::optional<int> Answer(const CMessageBoxRequest& box);

private:
    struct CScriptedAnswer {
        int answer = 0;
        std::optional<UINT> promptId{};
        std::optional<std::string> text{};
    };

    CMessageBoxHook() = default;

    int ReportProblem(const CMessageBoxRequest& box, std::string_view problem) const;

    std::deque<CScriptedAnswer> m_Script;
    std::vector<CAnsweredMessageBox> m_Answered;
    CProblemHandler m_ProblemHandler;
};
