#pragma once

#include "platform/win_types.h"

/// Receives the text of an assertion instead of the assertion box.
using AssertHook = void (*)(const char* text);

/// The environment variable that, when set, turns the assertion box off.
inline constexpr const char* kNoAssertBoxVariable = "SCHEMOGRAPH_NO_ASSERT_BOX";

/// Installs the function that receives assertion texts (null: none) and returns the previous.
AssertHook SetAssertHook(AssertHook hook);

/// Reports an assertion: the text "<prefix>: File <file>, Line <line>\n:<message>\n" goes to
/// the standard error stream, to the hook when one is installed, and otherwise (unless the
/// environment turns it off) into a box that asks Yes (end the program at once), No (ignore)
/// or Cancel (debug). TRUE only for Cancel: the caller then breaks into the debugger.
BOOL ShowAssertBox(const char* file, int line, const char* message);

/// Prints to the standard error stream.
[[gnu::format(printf, 1, 2)]] void LogMessage(const char* format, ...);

/// Asks Yes/No/Cancel about an error under the caption "Exception!" and returns the button.
int ShowExceptionBox(const char* text);

/// Stops in the debugger; without one the program ends.
void BreakIntoDebugger();
