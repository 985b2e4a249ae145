/*
 * Gives the plain POINT, SIZE and RECT structures operators and methods without adding any data,
 * so each class converts freely to and from its base. Sums and differences of coordinates are
 * mostly formed in 64 bits and cut back by WrapToLong, which keeps overflow defined. CRect hands
 * most of its work to the free functions of the same names; the leading :: is needed there because
 * the member names hide them. Compound operators change the object, and the binary ones apply them
 * to a copy.
 */
#pragma once

#include "platform/gdi/rect_functions.h"
#include "platform/win_types.h"

#include <cstdint>

// Declared ahead because CPoint names it as a return type; the operator that returns it is defined
// once CSize is complete.
class CSize;

/// A POINT with the framework's operations. Arithmetic wraps at 32 bits as GDI's does.
class CPoint : public POINT {
public:
    constexpr CPoint() = default;
    constexpr CPoint(int initX, int initY) : POINT{initX, initY} {}
    constexpr CPoint(POINT point) : POINT(point) {} // NOLINT: converts like the framework's
    constexpr explicit CPoint(SIZE size) : POINT{size.cx, size.cy} {}

    void Offset(int dx, int dy)
    {
        // One operand is widened before adding, so the sum itself cannot overflow: 2147483647 + 1
        // is cut back to -2147483648.
        x = WrapToLong(std::int64_t{x} + dx);
        y = WrapToLong(std::int64_t{y} + dy);
    }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    void SetPoint(int newX, int newY)
    {
        x = newX;
        y = newY;
    }

    CPoint& operator+=(SIZE size)
    {
        Offset(size);
        return *this;
    }
    CPoint& operator-=(SIZE size)
    {
        // Subtracts directly instead of calling Offset with negated values, since negating the
        // smallest int would overflow.
        x = WrapToLong(std::int64_t{x} - size.cx);
        y = WrapToLong(std::int64_t{y} - size.cy);
        return *this;
    }
    CPoint& operator+=(POINT point)
    {
        Offset(point);
        return *this;
    }
    CPoint& operator-=(POINT point)
    {
        x = WrapToLong(std::int64_t{x} - point.x);
        y = WrapToLong(std::int64_t{y} - point.y);
        return *this;
    }

    CPoint operator+(SIZE size) const { return CPoint(*this) += size; }
    CPoint operator-(SIZE size) const { return CPoint(*this) -= size; }
    CPoint operator+(POINT point) const { return CPoint(*this) += point; }
    // The distance between two points is a size, whereas taking a size from a point gives a point.
    CSize operator-(POINT point) const;
    CPoint operator-() const
    {
        // Widened before negating: the smallest LONG has no positive counterpart and wraps back to
        // itself.
        return {WrapToLong(-std::int64_t{x}), WrapToLong(-std::int64_t{y})};
    }
};

/// A SIZE with the framework's operations.
class CSize : public SIZE {
public:
    constexpr CSize() = default;
    constexpr CSize(int initCx, int initCy) : SIZE{initCx, initCy} {}
    constexpr CSize(SIZE size) : SIZE(size) {} // NOLINT: converts like the framework's
    constexpr explicit CSize(POINT point) : SIZE{point.x, point.y} {}

    CSize& operator+=(SIZE size)
    {
        cx = WrapToLong(std::int64_t{cx} + size.cx);
        cy = WrapToLong(std::int64_t{cy} + size.cy);
        return *this;
    }
    CSize& operator-=(SIZE size)
    {
        cx = WrapToLong(std::int64_t{cx} - size.cx);
        cy = WrapToLong(std::int64_t{cy} - size.cy);
        return *this;
    }
    CSize operator+(SIZE size) const { return CSize(*this) += size; }
    CSize operator-(SIZE size) const { return CSize(*this) -= size; }
    CSize operator-() const
    {
        return {WrapToLong(-std::int64_t{cx}), WrapToLong(-std::int64_t{cy})};
    }
};

inline CSize CPoint::operator-(POINT point) const
{
    return {WrapToLong(std::int64_t{x} - point.x), WrapToLong(std::int64_t{y} - point.y)};
}

/// A RECT with the framework's operations. It covers [left, right) x [top, bottom).
class CRect : public RECT {
public:
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rect) : RECT(rect) {} // NOLINT: converts like the framework's
    // The size is added to the corner, so (10, 20) with size (30, 40) ends at (40, 60). A negative
    // size gives reversed edges, which are kept as they are.
    constexpr CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, WrapToLong(std::int64_t{topLeft.x} + size.cx),
               WrapToLong(std::int64_t{topLeft.y} + size.cy)}
    {
    }
    constexpr CRect(POINT topLeft, POINT bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {
    }

    // Negative when the edges are reversed, and also when the distance does not fit 32 bits: from
    // -2000000000 to 2000000000 gives -294967296.
    int Width() const { return WrapToLong(std::int64_t{right} - left); }
    int Height() const { return WrapToLong(std::int64_t{bottom} - top); }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    /// The middle, rounded toward zero.
    CPoint CenterPoint() const
    {
        // The sum is formed in 64 bits, and half of it fits an int again. Edges -3 and 0 give -1,
        // not -2.
        return {static_cast<int>((std::int64_t{left} + right) / 2),
                static_cast<int>((std::int64_t{top} + bottom) / 2)};
    }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
    BOOL EqualRect(const RECT* other) const { return ::EqualRect(this, other); }

    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    // The corners are taken as given; call NormalizeRect if they may be in the wrong order.
    void SetRect(POINT topLeft, POINT bottomRight) { *this = CRect(topLeft, bottomRight); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(const RECT* source) { ::CopyRect(this, source); }

    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
    void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
    void MoveToXY(int x, int y)
    {
        // Both edges of an axis shift by the same amount, so the size is kept: left 10, right 30
        // moved to x = 5 becomes 5 and 25. Even if the difference wraps, adding it wraps back, and
        // left ends exactly at x.
        OffsetRect(WrapToLong(std::int64_t{x} - left), WrapToLong(std::int64_t{y} - top));
    }
    void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }

    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
    /// Moves each side outward by its own amount.
    void InflateRect(int l, int t, int r, int b);
    // Nothing stops the edges from passing each other: 0 to 10 deflated by 6 becomes 6 to 4, which
    // counts as empty.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

    void NormalizeRect() { ::NormalizeRect(this); }
    // Either argument may be this rectangle, because the result is worked out before it is stored.
    // A null argument leaves the rectangle unchanged.
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    CRect& operator+=(POINT point)
    {
        OffsetRect(point);
        return *this;
    }
    CRect& operator+=(SIZE size)
    {
        OffsetRect(size);
        return *this;
    }
    CRect& operator-=(POINT point)
    {
        // Negation through CPoint wraps, so offsetting by the result equals subtraction at 32 bits
        // even for the smallest LONG.
        OffsetRect(-CPoint(point));
        return *this;
    }
    CRect& operator-=(SIZE size)
    {
        OffsetRect(-CSize(size));
        return *this;
    }
    CRect& operator&=(const RECT& other)
    {
        ::IntersectRect(this, this, &other);
        return *this;
    }
    // An empty rectangle adds nothing, so a box can be gathered by starting from (0, 0, 0, 0) and
    // applying this to each part.
    CRect& operator|=(const RECT& other)
    {
        ::UnionRect(this, this, &other);
        return *this;
    }

    CRect operator+(POINT point) const { return CRect(*this) += point; }
    CRect operator+(SIZE size) const { return CRect(*this) += size; }
    CRect operator-(POINT point) const { return CRect(*this) -= point; }
    CRect operator-(SIZE size) const { return CRect(*this) -= size; }
    CRect operator&(const RECT& other) const { return CRect(*this) &= other; }
    CRect operator|(const RECT& other) const { return CRect(*this) |= other; }
};

// Positive amounts move outward on all four sides, hence the minus for left and top: (10, 10, 20,
// 20) with 1, 2, 3, 4 becomes (9, 8, 23, 24).
inline void CRect::InflateRect(int l, int t, int r, int b)
{
    left = WrapToLong(std::int64_t{left} - l);
    top = WrapToLong(std::int64_t{top} - t);
    right = WrapToLong(std::int64_t{right} + r);
    bottom = WrapToLong(std::int64_t{bottom} + b);
}
