#pragma once

#include "platform/gdi/gdi_types.h"

#include <string>
#include <vector>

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

    virtual void OnCall(CDCCall call) = 0;
};
