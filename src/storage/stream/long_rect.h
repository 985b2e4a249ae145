#pragma once

#include "platform/win_types.h"

/// A point of two signed 32-bit longs.
struct CLongPoint {
    LONG x = 0;
    LONG y = 0;

    friend bool operator==(const CLongPoint&, const CLongPoint&) = default;
};

/// A size of two signed 32-bit longs.
struct CLongSize {
    LONG width = 0;
    LONG height = 0;

    friend bool operator==(const CLongSize&, const CLongSize&) = default;
};

/// A rectangle of four longs whose right and bottom are inclusive: a rectangle one unit wide
/// has right equal to left. The value kEmpty in right or bottom marks an empty rectangle; a
/// new rectangle is empty with left and top 0. Coordinates wrap modulo 2^32 as the stored
/// 32-bit fields do.
struct CLongRect {
    static constexpr LONG kEmpty = -32767;

    LONG left = 0;
    LONG top = 0;
    LONG right = kEmpty;
    LONG bottom = kEmpty;

    bool IsEmpty() const { return right == kEmpty || bottom == kEmpty; }
    /// The inclusive width: 0 for an empty right, else right - left moved one further from 0.
    LONG GetWidth() const;
    LONG GetHeight() const;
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
