#pragma once

#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/group_figure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// The list positions in the group of the figures given, found in one walk of the list. Many
/// figures looked up one at a time on a long list cost a table of every member first (IndexOf
/// builds one), which taking a tenth of a long list out would pay for on every removal.
/// A figure the list does not hold has no entry.
inline CPointerMap<CFigure, int> FindMemberPositions(const CGroupFigure& group,
                                                     std::span<CFigure* const> figures)
{
    CPointerMap<CFigure, int> positions;
    if (figures.empty())
        return positions;
    // The walk asks for every member of the list whether it is one of the figures: a table of
    // open addresses on the figures' addresses answers that from one compact array, where a
    // map of nodes costs a division and a scattered read per member.
    struct Slot {
        const CFigure* figure = nullptr;
        bool found = false;
    };
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * figures.size())
        ++bits;
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    const auto home = [bits](const CFigure* figure) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(figure));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    };
    std::vector<Slot> slots(mask + 1);
    std::size_t wanted = 0;
    for (const CFigure* figure : figures) {
        if (!figure)
            continue; // never a member
        for (std::size_t i = home(figure);; i = (i + 1) & mask) {
            if (slots[i].figure == figure)
                break;
            if (!slots[i].figure) {
                slots[i].figure = figure;
                ++wanted;
                break;
            }
        }
    }
    positions.Reserve(wanted);
    const std::span<const std::unique_ptr<CFigure>> members = group.GetChildren();
    for (std::size_t m = 0; m < members.size() && positions.GetCount() < wanted; ++m) {
        const CFigure* member = members[m].get();
        for (std::size_t i = home(member); slots[i].figure; i = (i + 1) & mask) {
            if (slots[i].figure != member)
                continue;
            if (!slots[i].found) {
                slots[i].found = true;
                *positions.Insert(member).first = static_cast<int>(m);
            }
            break;
        }
    }
    return positions;
}

/// The figure's position as FindMemberPositions found it, or as IndexOf finds it when the list
/// has changed since; -1 when the group does not hold it.
inline int FoundMemberPosition(const CPointerMap<CFigure, int>& positions,
                               const CGroupFigure& group, const CFigure* figure)
{
    const int* entry = positions.Find(figure);
    if (entry && group.GetChild(static_cast<std::size_t>(*entry)) == figure)
        return *entry;
    return group.IndexOf(figure);
}
