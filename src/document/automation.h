#pragma once

#include "platform/win_types.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

class CSchematDoc;

/// One method of the document's automation interface. Its dispatch id is its place in the table
/// (1 to 10); arguments travel as doubles (the integer ones as whole numbers).
struct AutomationMethod {
    std::string_view name;
    int argumentCount;
    bool returnsValue; // a 32-bit integer; "ShowWindow" returns nothing
};

/// The document's automation table in dispatch order. No other program can reach it on this
/// platform (there is no COM): it is the document's own table, run in the program's process.
inline constexpr std::array<AutomationMethod, 10> kAutomationMethods = {{
    {"ShowWindow", 0, false},
    {"CreateBox", 2, true},
    {"MoveObject", 3, true},
    {"RotateObject", 2, true},
    {"ResizeObject", 3, true},
    {"NewObject", 0, true},
    {"CreateEllipse", 2, true},
    {"RefreshWindow", 0, true},
    {"AddLine", 3, true},
    {"AddArc", 4, true},
}};

/// The dispatch id of the method, letter case ignored; -1 for an unknown name.
int GetAutomationDispatchId(std::string_view name);

/// Runs the method on the document. None for an unknown id or a wrong argument count; else the
/// method's result (0 for "ShowWindow", which returns nothing).
std::optional<LONG> InvokeAutomation(CSchematDoc& document, int dispatchId,
                                     std::span<const double> arguments);

/// "ShowWindow": shows the frame of the document's first view and the frame that holds it.
void AutomationShowWindow(CSchematDoc& document);
/// "CreateBox": a rectangle of the width and height with its corner at the origin of the group
/// shown by the active view of the first view's frame, on the current layer; its ObjID, or -1
/// when there is no active drawing view.
LONG AutomationCreateBox(CSchematDoc& document, double width, double height);
