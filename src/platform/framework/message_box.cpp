/*
 * Turns each request for a message box into one answer, the number of a button. The public
 * functions fill a request and hand it to ShowMessageBox, which asks the hook first, then shows a
 * Qt dialog if a QApplication exists, and otherwise prints the box and takes its default button.
 * The hook is one shared object: answers are queued before the boxes come up, used in order, and
 * recorded with the box they answered. One table of buttons per type drives the dialog, the check
 * of scripted answers and the default alike.
 */
#include "platform/framework/message_box.h"

#include "platform/framework/string_table.h"
#include "platform/text/code_page.h"
#include "platform/version.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <array>
#include <cstdio>
#include <utility>

namespace {

// The order in these tables is the order from left to right, and MB_DEFBUTTON1 to MB_DEFBUTTON3
// index into it, so reordering one changes which button is the default.
constexpr std::array kOk{IDOK};
constexpr std::array kOkCancel{IDOK, IDCANCEL};
constexpr std::array kAbortRetryIgnore{IDABORT, IDRETRY, IDIGNORE};
constexpr std::array kYesNoCancel{IDYES, IDNO, IDCANCEL};
constexpr std::array kYesNo{IDYES, IDNO};
constexpr std::array kRetryCancel{IDRETRY, IDCANCEL};

// The text of an assertion box is cut to this many bytes.
constexpr std::size_t kMaxAssertionText = 1023;

bool IsButtonOf(UINT type, int answer)
{
    for (const int button : GetMessageBoxButtons(type)) {
        if (button == answer)
            return true;
    }
    return false;
}

QMessageBox::StandardButton ToStandardButton(int button)
{
    switch (button) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The icon is a number within the mask, not a set of separate bits: MB_ICONEXCLAMATION (0x30)
// contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so it has to be compared as a whole.
QMessageBox::Icon ToIcon(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Texts are bytes of the ANSI code page.
QString ToDisplayText(std::string_view text)
{
    const std::string utf8 = CodePageToUtf8(text, CP_ACP);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Expects a type with at least one button, which ShowMessageBox has checked. Blocks until the user
// answers.
int ShowOnScreen(const CMessageBoxRequest& box)
{
    QMessageBox dialog(ToIcon(box.type), ToDisplayText(box.caption), ToDisplayText(box.text),
                       QMessageBox::NoButton, QApplication::activeWindow());
    const auto buttons = GetMessageBoxButtons(box.type);
    for (const int button : buttons)
        dialog.addButton(ToStandardButton(button));
    dialog.setDefaultButton(ToStandardButton(GetDefaultMessageBoxAnswer(box.type)));
    // Escape and the close button cancel where the box can cancel; a single button also
    // answers them, as a lone OK does.
    if (IsButtonOf(box.type, IDCANCEL))
        dialog.setEscapeButton(ToStandardButton(IDCANCEL));
    else if (buttons.size() == 1)
        dialog.setEscapeButton(ToStandardButton(buttons.front()));
    dialog.exec();
    // The clicked button is matched by pointer and turned back into its ID number, as Qt's own
    // button values are different numbers. If none was clicked, the default answer is returned.
    const QAbstractButton* clicked = dialog.clickedButton();
    for (const int button : buttons) {
        if (clicked && clicked == dialog.button(ToStandardButton(button)))
            return button;
    }
    return GetDefaultMessageBoxAnswer(box.type);
}

int ShowMessageBox(const CMessageBoxRequest& box)
{
    if (GetMessageBoxButtons(box.type).empty())
        return 0; // no known set of buttons: nothing to ask
    // The hook comes before the screen, so a scripted box needs no QApplication. A type without
    // known buttons has already returned 0 and uses up no scripted answer.
    if (const auto answer = CMessageBoxHook::Get().Answer(box))
        return *answer;
    // The cast fails both when there is no application object and when it is one without widgets,
    // such as a plain QCoreApplication; a QMessageBox could not be shown in either case.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ShowOnScreen(box);
    const int answer = GetDefaultMessageBoxAnswer(box.type);
    std::fprintf(stderr, "%s: %s [answered %d]\n", box.caption.c_str(), box.text.c_str(), answer);
    return answer;
}

} // namespace

int AfxMessageBox(const std::string& text, UINT type)
{
    return ShowMessageBox({.text = text, .caption = GetProgramName(), .type = type});
}

int AfxMessageBox(UINT idPrompt, UINT type)
{
    // The string number travels with the text, so that a script can expect a box by number
    // whatever its wording.
    return ShowMessageBox({.text = LoadString(idPrompt),
                           .caption = GetProgramName(),
                           .type = type,
                           .promptId = idPrompt});
}

int AfxMessageBox(UINT idPrompt, std::string_view detail, UINT type)
{
    std::string text = LoadString(idPrompt);
    // The detail goes on a line of its own; without one the text stays exactly the string's, with
    // no line break at the end.
    if (!detail.empty())
        text.append("\n").append(detail);
    return ShowMessageBox(
        {.text = std::move(text), .caption = GetProgramName(), .type = type, .promptId = idPrompt});
}

int MessageBox(std::string_view text, std::string_view caption, UINT type)
{
    return ShowMessageBox(
        {.text = std::string(text),
         .caption = caption.empty() ? std::string(GetProgramName()) : std::string(caption),
         .type = type});
}

int ShowAssertionBox(std::string_view text)
{
    // The full text is written before the box is asked and before the cut below, so it is on
    // record even if the process ends at the box. The precision is needed because a string_view
    // need not end in a zero byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::string message(text);
    message += "\n( Yes=Abort / No=Ignore / Cancel=Debugger )";
    // The limit counts the added line of hints as well, and it counts bytes.
    if (message.size() > kMaxAssertionText)
        message.resize(kMaxAssertionText);
    return ShowMessageBox({.text = std::move(message),
                           .caption = "Assertion Failed!",
                           .type = MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL});
}

// The spans point at constants with static storage, so callers may keep them.
std::span<const int> GetMessageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return kOk;
    case MB_OKCANCEL: return kOkCancel;
    case MB_ABORTRETRYIGNORE: return kAbortRetryIgnore;
    case MB_YESNOCANCEL: return kYesNoCancel;
    case MB_YESNO: return kYesNo;
    case MB_RETRYCANCEL: return kRetryCancel;
    default: return {};
    }
}

int GetDefaultMessageBoxAnswer(UINT type)
{
    const auto buttons = GetMessageBoxButtons(type);
    if (buttons.empty())
        return 0;
    // Moves the default button's bits down to an index: MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x0103,
    // which gives 1 and so IDNO. An index past the last button falls back to the first, as with
    // MB_OK | MB_DEFBUTTON3.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

CMessageBoxHook& CMessageBoxHook::Get()
{
    static CMessageBoxHook s_Hook;
    return s_Hook;
}

void CMessageBoxHook::ScriptAnswer(int answer)
{
    // Without an expected number or text, this answer fits any box that has the button.
    m_Script.push_back({.answer = answer});
}

void CMessageBoxHook::ScriptAnswer(int answer, UINT expectedPromptId)
{
    m_Script.push_back({.answer = answer, .promptId = expectedPromptId});
}

void CMessageBoxHook::ScriptAnswer(int answer, std::string expectedText)
{
    m_Script.push_back({.answer = answer, .text = std::move(expectedText)});
}

CMessageBoxHook::CProblemHandler CMessageBoxHook::SetProblemHandler(CProblemHandler handler)
{
    return std::exchange(m_ProblemHandler, std::move(handler));
}

void CMessageBoxHook::Reset()
{
    // The problem handler stays installed; SetProblemHandler is what changes it.
    m_Script.clear();
    m_Answered.clear();
}

// Takes the oldest scripted answer, checks it against the box and records the result. An empty
// optional tells ShowMessageBox to go on to the screen or the error stream, and such a box is not
// recorded.
std::optional<int> CMessageBoxHook::Answer(const CMessageBoxRequest& box)
{
    // Without a handler, a box that comes after the script has run out is shown again; with one,
    // it is reported as unexpected.
    if (m_Script.empty() && !m_ProblemHandler)
        return std::nullopt;

    int answer = 0;
    if (m_Script.empty()) {
        answer = ReportProblem(box, "unexpected message box");
    } else {
        const CScriptedAnswer scripted = std::move(m_Script.front());
        // The entry is removed before it is checked, so a box that does not match uses it up too
        // and the next box meets the next entry.
        m_Script.pop_front();
        if (scripted.promptId && *scripted.promptId != box.promptId)
            answer = ReportProblem(box, "message box from another string number");
        else if (scripted.text && *scripted.text != box.text)
            answer = ReportProblem(box, "message box with another text");
        else if (!IsButtonOf(box.type, scripted.answer))
            answer = ReportProblem(box, "scripted answer is not a button of the message box");
        else
            answer = scripted.answer;
    }
    // Boxes that were reported as a problem are recorded too, with the answer they got. Adding one
    // can move the storage, so a span from GetAnsweredBoxes is good only until the next box is
    // answered.
    m_Answered.push_back({box, answer});
    return answer;
}

int CMessageBoxHook::ReportProblem(const CMessageBoxRequest& box, std::string_view problem) const
{
    // The handler's result is used as it is, without a check that the box has such a button. With
    // no handler, the problem is printed and the default button answers.
    if (m_ProblemHandler)
        return m_ProblemHandler(box, problem);
    const int answer = GetDefaultMessageBoxAnswer(box.type);
    std::fprintf(stderr, "%.*s: %s [answered %d]\n", static_cast<int>(problem.size()),
                 problem.data(), box.text.c_str(), answer);
    return answer;
}
