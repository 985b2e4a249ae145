#pragma once

#include "platform/win_types.h"

#include <cstdint>

// The rectangle functions of GDI over RECT. A rectangle covers [left, right) x [top, bottom):
// its right and bottom edges are outside. Arithmetic wraps at 32 bits as GDI's does, without
// undefined behaviour. A null pointer makes a function fail with FALSE.

/// The 32-bit value of a wider sum: wraps round as the 32-bit arithmetic of GDI does.
constexpr LONG WrapToLong(std::int64_t value)
{
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* destination, const RECT* source);

/// TRUE when the rectangle has no area: right <= left or bottom <= top.
BOOL IsRectEmpty(const RECT* rect);

/// TRUE when left <= x < right and top <= y < bottom.
BOOL PtInRect(const RECT* rect, POINT point);

BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);

/// Grows the rectangle by dx on the left and right and by dy on the top and bottom (shrinks
/// it for negative values).
BOOL InflateRect(RECT* rect, int dx, int dy);

/// The common part of two rectangles. When they do not overlap (or one is empty) the result is
/// the empty rectangle (0, 0, 0, 0) and the answer FALSE.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);

/// The smallest rectangle holding both; empty rectangles are ignored. When both are empty the
/// result is (0, 0, 0, 0) and the answer FALSE.
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);

/// Orders left <= right and top <= bottom by swapping.
void NormalizeRect(RECT* rect);
