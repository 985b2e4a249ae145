#pragma once

#include "platform/win_types.h"

#include <vector>

/// A point in document units (0.1 mm).
struct CDPoint {
    double x = 0.0;
    double y = 0.0;

    CDPoint() = default;
    CDPoint(double xValue, double yValue) : x(xValue), y(yValue) {}

    void Set(double xValue, double yValue)
    {
        x = xValue;
        y = yValue;
    }
    CDPoint operator+(CDPoint other) const { return {x + other.x, y + other.y}; }
    /// The integer point with each coordinate truncated toward zero.
    [[nodiscard]] POINT ToPoint() const;

    friend bool operator==(const CDPoint&, const CDPoint&) = default;
};

using CDPointArray = std::vector<CDPoint>;

/// A rectangle in document units. The members are stored with the two x values first
/// (left, right, top, bottom) while the constructor takes them as (left, top, right, bottom).
/// Nothing keeps it normalised; operations that need it say so.
struct CDRect {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;

    CDRect() = default;
    CDRect(double leftValue, double topValue, double rightValue, double bottomValue)
        : left(leftValue), right(rightValue), top(topValue), bottom(bottomValue)
    {
    }

    /// TRUE when the rectangle has no width or no height.
    BOOL IsEmpty() const { return left == right || top == bottom; }
    /// TRUE when all four values are 0.0.
    BOOL IsNull() const { return left == 0.0 && right == 0.0 && top == 0.0 && bottom == 0.0; }
    void NormalizeRect();
    /// Inclusive, with a tolerance of 1e-8 on every side.
    BOOL PtInRect(CDPoint point) const;
    /// Makes this the overlap of two normalised rectangles. Touching edges overlap; a null
    /// rectangle (all zero) never does. On FALSE this rectangle is unchanged.
    BOOL IntersectRect(const CDRect& a, const CDRect& b);

    friend bool operator==(const CDRect&, const CDRect&) = default;
};

/// The placement of a figure's local frame in its parent: position, angle in radians and two
/// flips (+1 plain, -1 mirrored). Composed down a group chain it places a figure on the page.
struct FigureTransform {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    int flipX = 1;
    int flipY = 1;

    /// Replaces this placement, given in the frame that `outer` places, by the placement in
    /// the outer frame's parent.
    void Compose(const FigureTransform& outer);

    friend bool operator==(const FigureTransform&, const FigureTransform&) = default;
};

/// An integer point of the PowerPoint and compound-storage code.
struct CLongPoint {
    LONG x = 0;
    LONG y = 0;

    CLongPoint() = default;
    CLongPoint(LONG xValue, LONG yValue) : x(xValue), y(yValue) {}

    friend bool operator==(const CLongPoint&, const CLongPoint&) = default;
};

/// A size of two signed 32-bit longs.
struct CLongSize {
    LONG width = 0;
    LONG height = 0;

    friend bool operator==(const CLongSize&, const CLongSize&) = default;
};

/// An integer rectangle whose right and bottom are inclusive: a rectangle one unit wide has
/// right equal to left. The value -32767 in `right` or `bottom` marks it empty; a new
/// rectangle is empty with left and top 0.
struct CLongRect {
    static constexpr LONG kEmpty = -32767;

    LONG left = 0;
    LONG top = 0;
    LONG right = kEmpty;
    LONG bottom = kEmpty;

    CLongRect() = default;
    CLongRect(LONG leftValue, LONG topValue, LONG rightValue, LONG bottomValue)
        : left(leftValue), top(topValue), right(rightValue), bottom(bottomValue)
    {
    }

    BOOL IsEmpty() const { return right == kEmpty || bottom == kEmpty; }
    /// The signed inclusive pixel count: 1 for left == right, -4 for left 5, right 2.
    LONG GetWidth() const;
    LONG GetHeight() const;
    CLongPoint CenterPoint() const;
    /// Sets right and bottom from the inclusive size; a size of 0 makes that side empty.
    void SetSize(CLongSize size);
    /// Swaps left and right (top and bottom) when they are the wrong way round.
    void Justify();

    void Union(const CLongRect& other);
    void Intersect(const CLongRect& other);
    [[nodiscard]] CLongRect GetIntersection(const CLongRect& other) const;
    bool IsOver(const CLongRect& other) const { return !GetIntersection(other).IsEmpty(); }
    /// Whether the point lies inside, both ends included, whichever way round the sides are.
    bool IsInside(CLongPoint point) const;
    bool Contains(const CLongRect& other) const;

    CLongPoint TopLeft() const { return {left, top}; }
    /// (right, bottom), with left standing in for an empty right and top for an empty bottom.
    CLongPoint BottomRight() const;

    friend bool operator==(const CLongRect&, const CLongRect&) = default;
};
