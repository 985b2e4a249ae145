#pragma once

#include "platform/gdi/gdi_types.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The operations a device context reports to a call sink.
enum class DCOp : unsigned char {
    AbortPath,
    Arc,
    ArcTo,
    BeginPath,
    BitBlt,
    CloseFigure,
    DrawText,
    Ellipse,
    EndPath,
    ExcludeClipRect,
    ExtSelectClipRgn,
    FillPath,
    FillRect,
    FillRgn,
    FillSolidRect,
    FrameRect,
    IntersectClipRect,
    InvertRect,
    InvertRgn,
    LineTo,
    MoveTo,
    PatBlt,
    PolyPolygon,
    Polygon,
    Polyline,
    RealizePalette,
    Rectangle,
    RestoreDC,
    SaveDC,
    SelectClipPath,
    SelectClipRgn,
    SelectObject,
    SelectPalette,
    SetBkColor,
    SetBkMode,
    SetBrushOrg,
    SetDIBitsToDevice,
    SetMapMode,
    SetPixel,
    SetPolyFillMode,
    SetROP2,
    SetStretchBltMode,
    SetTextAlign,
    SetTextColor,
    SetViewportExt,
    SetViewportOrg,
    SetWindowExt,
    SetWindowOrg,
    StretchBlt,
    StretchDIBits,
    StrokeAndFillPath,
    StrokePath,
    TextOut,
};

/// The operation's name: "LineTo".
const char* GetDCOpName(DCOp op);

/// One call as it is made, its values seen where the device context keeps them: valid only
/// while the sink handles the call. `text` is empty unless the sink asked for it.
struct CDCCallView {
    DCOp op;
    std::span<const long long> args;
    std::string_view text;
    std::span<const POINT> points;
    std::span<const int> counts;
};

/// One call made on a device context, as devices that record calls see it: the operation's
/// name, its integer arguments in order, and its text (the text drawn, or a description of the
/// drawing object it uses, such as "brush(BS_SOLID, RGB(0, 0, 0))").
struct CDCCall {
    std::string name;
    std::vector<long long> args;
    std::string text;
    /// The points of Polyline, Polygon and PolyPolygon (logical coordinates) and the point
    /// counts of PolyPolygon; not part of the call's text.
    std::vector<POINT> points;
    std::vector<int> counts;
    DCOp op = DCOp::AbortPath;

    /// The call kept: its values copied.
    static CDCCall FromView(const CDCCallView& view);

    /// "LineTo(80, 0)", "TextOut(1, 2, \"Hi\")", "FillRect(0, 0, 10, 5, brush(BS_NULL))".
    std::string ToString() const;

    friend bool operator==(const CDCCall&, const CDCCall&) = default;
};

/// Receives every call made on a device context, before the device carries it out.
class CDCCallSink {
public:
    CDCCallSink() = default;
    CDCCallSink(const CDCCallSink&) = delete;
    CDCCallSink& operator=(const CDCCallSink&) = delete;
    virtual ~CDCCallSink() = default;

    /// Whether the sink reads the text of calls of the operation; the text (an object's
    /// description, a colour, the text drawn) is made only for those.
    virtual bool WantsText(DCOp /*op*/) const { return true; }
    virtual void OnCall(const CDCCallView& call) = 0;
};
