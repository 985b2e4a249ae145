#pragma once

// What a spatial-index test expects of a query: the places of the members whose display
// rectangles meet the area, touching edges included, in member order.

#include "figures/group_figure.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<std::uint32_t> MembersMeeting(const CGroupFigure& group, const CDRect& area)
{
    std::vector<std::uint32_t> expected;
    const auto members = group.GetChildren();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const CDRect rect = members[i]->GetDisplayRectValue();
        if (rect.left <= area.right && area.left <= rect.right && rect.top <= area.bottom &&
            area.top <= rect.bottom)
            expected.push_back(static_cast<std::uint32_t>(i));
    }
    return expected;
}
