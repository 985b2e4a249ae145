#pragma once

#include "figure/figure.h"
#include "figures/group_figure.h"

#include <cstddef>
#include <span>
#include <unordered_map>

/// The list positions in the group of the figures given, found in one walk of the list. Many
/// figures looked up one at a time on a long list cost a table of every member first (IndexOf
/// builds one), which taking a tenth of a long list out would pay for on every removal.
/// A figure the list does not hold has no entry.
inline std::unordered_map<const CFigure*, int> FindMemberPositions(const CGroupFigure& group,
                                                                   std::span<CFigure* const> figures)
{
    std::unordered_map<const CFigure*, int> positions;
    positions.reserve(figures.size());
    for (const CFigure* figure : figures)
        positions.emplace(figure, -1);
    std::size_t found = 0;
    for (std::size_t i = 0; i < group.GetChildCount() && found < positions.size(); ++i) {
        const auto entry = positions.find(group.GetChild(i));
        if (entry == positions.end() || entry->second >= 0)
            continue;
        entry->second = static_cast<int>(i);
        ++found;
    }
    std::erase_if(positions, [](const auto& entry) { return entry.second < 0; });
    return positions;
}

/// The figure's position as FindMemberPositions found it, or as IndexOf finds it when the list
/// has changed since; -1 when the group does not hold it.
inline int FoundMemberPosition(const std::unordered_map<const CFigure*, int>& positions,
                               const CGroupFigure& group, const CFigure* figure)
{
    const auto entry = positions.find(figure);
    if (entry != positions.end() && group.GetChild(static_cast<std::size_t>(entry->second)) == figure)
        return entry->second;
    return group.IndexOf(figure);
}
