#pragma once

// A walk over a long member list that measures and invalidates each member spends most of its
// time waiting for the member's parts to come in from memory, one member after the other.
// Asking for the parts of members some places ahead lets those loads overlap with the work on
// the member at hand. Only the processor's caches are touched: what a walk reads and writes
// stays the same. (Walks that read only a member's bounds gain nothing: the processor already
// runs ahead through their short steps.)

#include "figure/figure.h"

#include <cstddef>
#include <memory>
#include <span>

class CMemberPrefetch : private CFigure {
public:
    /// How many members ahead of the one at hand the figure's parts are asked for.
    static constexpr std::size_t kDistance = 8;

    /// Asks for the parts of the members a walk going forward reaches after `index`.
    static void Ahead(std::span<const std::unique_ptr<CFigure>> members, std::size_t index)
    {
        if (index + kDistance < members.size())
            PrefetchPlacement(*members[index + kDistance]);
    }
    /// Asks for the same parts of a figure that a walk over some other list reaches later.
    static void Figure(const CFigure& figure) { PrefetchPlacement(figure); }

    /// Members between two steps of reading ahead for geometry: about the time one memory
    /// load takes.
    static constexpr std::size_t kGeometrySpacing = 3;
    /// For a walk going forward that recalculates or measures each member's geometry at
    /// `index`: the members ahead take the steps of ReadAheadForGeometry, the nearest the last
    /// step, so that their loads overlap with the work on the member at hand. The farthest is
    /// first asked for its start, which the first step's call reads.
    static void GeometryAhead(std::span<const std::unique_ptr<CFigure>> members, std::size_t index)
    {
        if (const std::size_t far = index + kGeometrySpacing * (kReadAheadSteps + 1);
            far < members.size())
            __builtin_prefetch(members[far].get());
        for (int step = 0; step < kReadAheadSteps; ++step) {
            const std::size_t ahead =
                index + kGeometrySpacing * static_cast<std::size_t>(kReadAheadSteps - step);
            if (ahead < members.size())
                members[ahead]->ReadAheadForGeometry(step);
        }
    }

private:
    /// What placing, measuring and invalidating the figure read of it: its table of
    /// functions, placement cells, bounds, display rectangle, flags, lists and the size its
    /// handle records are placed for, which measuring rewrites.
    static void PrefetchPlacement(const CFigure& figure);
};
