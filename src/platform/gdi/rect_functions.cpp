/*
 * Implements the rectangle arithmetic that CRect forwards to. Pointers are checked before anything
 * is written, so a call with a null pointer changes nothing. IsRectEmpty decides what counts as
 * empty for both the intersection and the union.
 */
#include "platform/gdi/rect_functions.h"

#include <algorithm>
#include <utility>

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* destination, const RECT* source)
{
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    if (!rect)
        return TRUE;
    // Reversed edges count as empty too, not only equal ones.
    return rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    if (!rect)
        return FALSE;
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    if (!a || !b)
        return FALSE;
    return *a == *b;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Each edge wraps on its own, so a rectangle pushed past the 32-bit range can end with right
    // below left.
    rect->left = WrapToLong(std::int64_t{rect->left} + dx);
    rect->right = WrapToLong(std::int64_t{rect->right} + dx);
    rect->top = WrapToLong(std::int64_t{rect->top} + dy);
    rect->bottom = WrapToLong(std::int64_t{rect->bottom} + dy);
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Negative amounts are not limited, so shrinking by more than half the width reverses the
    // edges.
    rect->left = WrapToLong(std::int64_t{rect->left} - dx);
    rect->right = WrapToLong(std::int64_t{rect->right} + dx);
    rect->top = WrapToLong(std::int64_t{rect->top} - dy);
    rect->bottom = WrapToLong(std::int64_t{rect->bottom} + dy);
    return TRUE;
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // Kept in a local because the destination may be a or b. Rectangles that lie apart give
    // reversed edges here: 0 to 10 and 20 to 30 give left 20, right 10, which the empty test below
    // catches.
    const RECT common{std::max(a->left, b->left), std::max(a->top, b->top),
                      std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&common)) {
        *destination = {};
        return FALSE;
    }
    *destination = common;
    return TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // Emptiness is settled before the destination is written, as it may be one of the inputs.
    // Without the test, an empty rectangle at (100, 100, 100, 100) would stretch the result out to
    // that point.
    const bool aEmpty = IsRectEmpty(a);
    const bool bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *destination = {};
        return FALSE;
    }
    if (aEmpty) {
        *destination = *b;
        return TRUE;
    }
    if (bEmpty) {
        *destination = *a;
        return TRUE;
    }
    *destination = {std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}

void NormalizeRect(RECT* rect)
{
    if (!rect)
        return;
    // Each axis is ordered by itself: (30, 5, 10, 20) becomes (10, 5, 30, 20), with top and bottom
    // untouched.
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
}
