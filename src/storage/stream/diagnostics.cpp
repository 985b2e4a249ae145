/*
 * Sends assertions, log lines and exception texts to the standard error stream or to message
 * boxes. For assertions, an installed hook or the environment variable takes the place of the box,
 * and the answer is then FALSE, so the caller carries on. The hook is one global shared by all
 * callers.
 */
#include "storage/stream/diagnostics.h"

#include "platform/framework/message_box.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxAssertText = 511;
constexpr const char* kAssertPrefix = "Schemograph assertion";

AssertHook g_AssertHook = nullptr;

std::string AssertText(const char* file, int line, const char* message)
{
    char text[kMaxAssertText + 1];
    // Text beyond 511 characters is cut off, and the result is still terminated.
    std::snprintf(text, sizeof text, "%s: File %s, Line %d\n:%s\n", kAssertPrefix,
                  file != nullptr ? file : "", line, message != nullptr ? message : "");
    return text;
}

} // namespace

AssertHook SetAssertHook(AssertHook hook)
{
    const AssertHook previous = g_AssertHook;
    g_AssertHook = hook;
    return previous;
}

BOOL ShowAssertBox(const char* file, int line, const char* message)
{
    const std::string text = AssertText(file, line, message);
    // A variable that is set but empty does not turn the box off.
    const char* disabled = std::getenv(kNoAssertBoxVariable);
    if (g_AssertHook != nullptr || (disabled != nullptr && *disabled != '\0')) {
        std::fputs(text.c_str(), stderr);
        if (g_AssertHook != nullptr)
            g_AssertHook(text.c_str());
        return FALSE;
    }
    switch (ShowAssertionBox(text)) { // also writes the text to the standard error stream
    // Ends the process without running destructors or exit handlers, so buffered output may be
    // lost.
    case IDYES: std::_Exit(-1);
    case IDCANCEL: return TRUE;
    default: return FALSE;
    }
}

void LogMessage(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

int ShowExceptionBox(const char* text)
{
    return MessageBox(text != nullptr ? text : "", "Exception!",
                      MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON2 | MB_TASKMODAL);
}

void BreakIntoDebugger()
{
    std::raise(SIGTRAP);
}
