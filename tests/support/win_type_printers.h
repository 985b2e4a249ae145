/*
 * GoogleTest prints a value through its operator<< where there is one, so a failed comparison
 * shows a point as (3, 4), a size as (3 x 4) and a rectangle as (left, top, right, bottom).
 */
#pragma once

#include "platform/win_types.h"

#include <ostream>

// Readable POINT, SIZE and RECT values in test failure messages.

inline std::ostream& operator<<(std::ostream& out, const POINT& point)
{
    return out << "(" << point.x << ", " << point.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const SIZE& size)
{
    return out << "(" << size.cx << " x " << size.cy << ")";
}

inline std::ostream& operator<<(std::ostream& out, const RECT& rect)
{
    return out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
               << ")";
}
