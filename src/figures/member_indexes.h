#pragma once

// The places of many figures in a group's member list, found in one walk over the list.
//
// IndexOf on a long list builds a table of every member's place at its first look-up after the
// list was changed as a whole, and then notes each member that comes in or leaves. After such a
// change, a few thousand look-ups on a page of a hundred thousand figures would pay for a table
// of every figure, scattered over memory, and for noting each member that later comes in. One
// walk reads only the list's pointers, in order, and leaves no table behind.

#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/address_filter.h"
#include "figures/group_figure.h"

#include <cstddef>
#include <span>
#include <vector>

/// For each figure, what `group.IndexOf` answers: its index in the member list, or -1 for a
/// figure that is no member (and for a null one).
inline std::vector<int> MemberIndexes(const CGroupFigure& group, std::span<CFigure* const> figures)
{
    std::vector<int> indexes(figures.size(), -1);
    CPointerMap<CFigure, int> places; // each figure asked for: its index, -1 until found
    places.Reserve(figures.size());
    CAddressFilter filter(figures.size());
    for (const CFigure* figure : figures) {
        if (!figure)
            continue;
        if (const auto [place, added] = places.Insert(figure); added)
            *place = -1;
        filter.Add(figure);
    }
    if (places.GetCount() == 0)
        return indexes;
    const auto members = group.GetChildren();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const CFigure* member = members[i].get();
        // Most members of a long list are none of the figures: the filter passes over them.
        if (!member || !filter.MayHold(member))
            continue;
        if (int* place = places.Find(member); place && *place < 0)
            *place = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if (figures[i])
            indexes[i] = *places.Find(figures[i]);
    }
    return indexes;
}
