#pragma once

#include "platform/win_types.h"

/// The kind of a figure, as GetType answers it and the file formats store it.
enum class FigureType : int {
    None = 0, // the abstract figure
    Group = 1,
    Geometry = 2,
    Picture = 3,
    Guide = 4,
    Connector = 5,
    OleObject = 6,
    Metafile = 7,
};

/// What IsLocked is asked about. Code 2 names nothing and answers FALSE.
enum class LockCode : int {
    Aspect = 0,
    Rotate = 1,
    MoveX = 3,
    MoveY = 4,
    Width = 5,
    Height = 6,
    Delete = 7,
    Begin = 8,
    End = 9,
    Size = 10, // the size cannot change at all
    CalcWH = 11,
    FlipHorizontal = 12,
    FlipVertical = 13,
};

/// Bits of a figure's m_LockFlags: the Protection cells and the two flip locks. Bit 6 is unused.
struct LockFlag {
    static constexpr DWORD Width = 0x1;
    static constexpr DWORD Height = 0x2;
    static constexpr DWORD MoveX = 0x4;
    static constexpr DWORD MoveY = 0x8;
    static constexpr DWORD Rotate = 0x10;
    static constexpr DWORD Delete = 0x20;
    static constexpr DWORD Aspect = 0x80;
    static constexpr DWORD Begin = 0x100;
    static constexpr DWORD End = 0x200;
    static constexpr DWORD Vertex = 0x400;
    static constexpr DWORD CalcWH = 0x800;
    static constexpr DWORD FlipHorizontal = 0x1000;
    static constexpr DWORD FlipVertical = 0x2000;
};

/// Bits of a figure's m_MiscFlags: the Miscellaneous cells.
struct MiscFlag {
    static constexpr DWORD ObjHandles = 0x1;
    static constexpr DWORD CtrlHandles = 0x2;
    static constexpr DWORD AlignBox = 0x4;
    static constexpr DWORD NonPrinting = 0x8;
    static constexpr DWORD Default = ObjHandles | CtrlHandles | AlignBox;
};

/// Bits of a figure's m_ChangeFlags: updates that changed cells leave pending until the change
/// batch ends and ProcessChangeFlags carries them out.
struct ChangeBit {
    static constexpr DWORD Repaint = 0x1;
    static constexpr DWORD Geometry = 0x8;
    static constexpr DWORD Rows = 0x10;
    static constexpr DWORD SizeChanged = 0x20;
    static constexpr DWORD Handles = 0x40;
    static constexpr DWORD Transform = 0x80;
    static constexpr DWORD EndpointsMoved = 0x100;
    static constexpr DWORD GlueFrozen = 0x200;
    static constexpr DWORD GluedMoved = 0x400;
    static constexpr DWORD PlacePin = 0x1000;
    static constexpr DWORD RepaintEarly = 0x2000;
    static constexpr DWORD ControlsMoved = 0x4000;
    static constexpr DWORD PointsMoved = 0x8000;
    static constexpr DWORD PinMoved = 0x10000;
    static constexpr DWORD FlippedX = 0x20000;
    static constexpr DWORD FlippedY = 0x40000;
    static constexpr DWORD GuideGlue = 0x80000;
    static constexpr DWORD SizeOnParent = 0x100000;
    static constexpr DWORD PositionOnParent = 0x200000;
    static constexpr DWORD BeginMoved = 0x400000;
    static constexpr DWORD EndMoved = 0x800000;
    static constexpr DWORD FitToContents = 0x4000000; // the box follows the geometry
    static constexpr DWORD BoundsOnly = 0x8000000;
    static constexpr DWORD DynamicEnds = 0x10000000;
};

/// One bit per shape-table section of a figure.
struct SectionKind {
    static constexpr DWORD Transform = 0x1;
    static constexpr DWORD Line = 0x2;
    static constexpr DWORD Fill = 0x4;
    static constexpr DWORD Protection = 0x8;
    static constexpr DWORD Controls = 0x10;
    static constexpr DWORD Misc = 0x20;
    static constexpr DWORD Geometry = 0x40;
    static constexpr DWORD Connect = 0x80;
    static constexpr DWORD Variables = 0x100;
    static constexpr DWORD Character = 0x200;
    static constexpr DWORD Paragraph = 0x400;
    static constexpr DWORD TextBlock = 0x800;
    static constexpr DWORD TextTransform = 0x1000;
    static constexpr DWORD Endpoints = 0x2000;
    static constexpr DWORD Actions = 0x4000;
    static constexpr DWORD TextField = 0x8000;
    static constexpr DWORD All = 0xFFFFFFFF;
};

/// Which ends of a 1-D figure an operation names.
/// What RecalcConnectorGlue looks at: which ends, whether it registers the glue, and whether a
/// drag is running.
struct RecalcFlag {
    static constexpr int Begin = 1;
    static constexpr int End = 2;
    static constexpr int Add = 4;
    static constexpr int Dragging = 8;
};

struct EndFlag {
    static constexpr int Begin = 1;
    static constexpr int End = 2;
    static constexpr int Both = 3;
};

/// How a 1-D end is glued: to a connection point of its target, or to the target as a whole.
struct GlueMode {
    static constexpr int Point = 0;
    static constexpr int Dynamic = 1;
};

/// The ids of a figure's properties that are not cells. Each id is also the kind of the edit
/// record that restores the property, and the edit kind of the shape-table entry that shows it.
/// No property has id 64.
struct FigurePropertyId {
    static constexpr int LockBegin = 49;
    static constexpr int LockDelete = 50;
    static constexpr int LockEnd = 51;
    static constexpr int LockHeight = 52;
    static constexpr int LockAspect = 53;
    static constexpr int LockRotate = 54;
    static constexpr int LockWidth = 55;
    static constexpr int LockMoveX = 56;
    static constexpr int LockMoveY = 57;
    static constexpr int LockVertex = 58;
    static constexpr int AlignBox = 59;
    static constexpr int CtrlHandles = 60;
    static constexpr int ObjHandles = 61;
    static constexpr int ResizeBehaviour = 62;
    static constexpr int OneDimensional = 63; // the record holds 1 for a 2-D figure
    static constexpr int NonPrinting = 65;
    static constexpr int DblClickAction = 66;
    static constexpr int LineStyle = 67;
    static constexpr int LineWidth = 68;
    static constexpr int LineColor = 69;
    static constexpr int BeginArrow = 70;
    static constexpr int EndArrow = 71;
    static constexpr int ArrowSize = 72;
    static constexpr int ShadowPattern = 73;
    static constexpr int ShadowForegnd = 74;
    static constexpr int ShadowBackgnd = 75;
    static constexpr int FillBackgnd = 76;
    static constexpr int FillPattern = 77;
    static constexpr int FillForegnd = 78;
    static constexpr int LockCalcWH = 120;
};
