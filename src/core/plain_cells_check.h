#pragma once

#include "core/cell.h"

#include <array>
#include <cassert>
#include <cstddef>

/// Checks, in builds with assertions, that cells passed over as holding no formula hold none.
template <std::size_t N>
void AssertPlain([[maybe_unused]] const std::array<CCell*, N>& cells)
{
#ifndef NDEBUG
    for (const CCell* cell : cells)
        assert(!cell->HoldsFormula() && "a cell given a formula moves the formula count on");
#endif
}
