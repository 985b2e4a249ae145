#pragma once

/// The drawing view's tool (ToolCode) and mouse state (DragAction), the two integers its drawing
/// context carries. The workspace file stores each window's tool code, so the numbers are part
/// of that format. Codes 4, 15 and 16 belong to no tool; drag actions 18, 28 and 29 are unused.

// ---- Tools.
inline constexpr int ToolSelect = 0;
inline constexpr int ToolRotate = 1;
inline constexpr int ToolText = 2;
inline constexpr int ToolTextBox = 3;
inline constexpr int ToolSector = 5;
inline constexpr int ToolLine = 6;
inline constexpr int ToolArc = 7;
inline constexpr int ToolRectangle = 8;
inline constexpr int ToolSpline = 9;
inline constexpr int ToolEllipse = 10;
inline constexpr int ToolZoomBox = 11;
inline constexpr int ToolConnector = 12;
inline constexpr int ToolConnectionPoint = 13;
inline constexpr int ToolInsertVertex = 14;
inline constexpr int ToolScrollHand = 17;
inline constexpr int ToolDirectConnector = 18;
inline constexpr int ToolStamp = 19;

// ---- Press states and drag states.
inline constexpr int DragNone = 0;
inline constexpr int PressFigure = 1;
inline constexpr int PressPathEnd = 2;
inline constexpr int DragRectangle = 3;
inline constexpr int DragTextBox = 4;
inline constexpr int PressTextBlock = 5;
inline constexpr int DragEllipse = 6;
inline constexpr int PressPathPoint = 7;
inline constexpr int PressBoxHandle = 8;
inline constexpr int PressTextHandle = 9;
inline constexpr int PressNewFigure = 10;
inline constexpr int PressRotationHandle = 11;
inline constexpr int PressRotateSelection = 12;
inline constexpr int PressTextRotation = 13;
inline constexpr int PressLineEnd = 14;
inline constexpr int DragConnector = 15;
inline constexpr int PressConnectionPoint = 16;
inline constexpr int PressNewConnectionPoint = 17;
inline constexpr int DragNewConnectionPoint = 19;
inline constexpr int DragRotate = 20;
inline constexpr int DragRotateSelection = 21;
inline constexpr int DragTextRotate = 22;
inline constexpr int DragPathPoints = 23;
inline constexpr int DragBoxHandle = 24;
inline constexpr int DragTextHandle = 25;
inline constexpr int DragPath = 26;
inline constexpr int DragGuide = 27;
inline constexpr int DragContinuePath = 30;
inline constexpr int DragRubberBand = 31;
inline constexpr int DragControlPoint = 32;
inline constexpr int PressControlPoint = 33;
inline constexpr int DragMove = 34;
inline constexpr int DragConnectionPoint = 35;
inline constexpr int DragLineEnd = 36;
inline constexpr int DragTextBlock = 37;
inline constexpr int PressPin = 38;
inline constexpr int DragPin = 39;
inline constexpr int DragScroll = 40;
inline constexpr int PressTextOnFigure = 41;
inline constexpr int PressStamp = 42;
inline constexpr int DragStamp = 43;

/// The codes of a figure's handle test (HandleHit::nHandle) that the press maps to a state.
namespace HandleCode {
inline constexpr int Rotation = 0;
inline constexpr int Pin = 1;
inline constexpr int TextRotation = 2;
inline constexpr int PathPoint = 5;
inline constexpr int BoxHandle = 6;
inline constexpr int TextHandle = 7;
inline constexpr int PathEnd = 10;
inline constexpr int PathPoint2 = 11;
inline constexpr int LineEnd = 14;
inline constexpr int ControlPoint = 15;
} // namespace HandleCode

/// The tool commands: command id and tool code.
struct ToolCommand {
    unsigned id;
    int tool;
};
inline constexpr ToolCommand kToolCommands[] = {
    {32774, ToolSelect},
    {32778, ToolRotate},
    {32777, ToolLine},
    {32787, ToolSector},
    {32788, ToolArc},
    {32789, ToolSpline},
    {32790, ToolRectangle},
    {32791, ToolEllipse},
    {32823, ToolConnector},
    {33214, ToolDirectConnector},
    {32824, ToolConnectionPoint},
    {33158, ToolInsertVertex},
    {33224, ToolStamp},
    {33027, ToolScrollHand},
};
