#pragma once

// What a spatial-index test expects of a query: the places of the members whose display
// rectangles meet the area, touching edges included, in member order; and the lattice of
// members those tests query.

#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

/// The display rectangle of lattice member i: 30 x 20, on a lattice of 20 columns 50 x 40 apart.
inline CDRect LatticePlace(int i)
{
    const double x = (i % 20) * 50.0;
    const double y = (i / 20) * 40.0;
    return CDRect(x, y, x + 30, y + 20);
}

/// Adds `count` geometry figures to the group, member i showing LatticePlace(i).
inline void AddLattice(CGroupFigure& group, int count)
{
    for (int i = 0; i < count; ++i) {
        auto figure = std::make_unique<CGeometryFigure>();
        CFigure& added = *figure;
        group.AddChild(std::move(figure));
        added.SetDisplayRectValue(LatticePlace(i));
    }
}
