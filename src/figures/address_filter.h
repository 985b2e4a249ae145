#pragma once

// A bit per hashed address, set for each figure added: a figure whose bit is clear was never
// added. A long list read for a few figures asks this small table first, so that most members
// cost no look-up in the larger table of those figures (which stays the answer for the rest).

#include "figure/figure.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CAddressFilter {
public:
    /// Room for about `count` figures, at eight bits each.
    explicit CAddressFilter(std::size_t count)
        : m_Shift(64 - std::countr_zero(std::bit_ceil(std::max<std::size_t>(count * 8, 64)))),
          m_Words(std::size_t{1} << (64 - m_Shift - 6), 0)
    {
    }
    void Add(const CFigure* figure)
    {
        const std::size_t bit = Bit(figure);
        m_Words[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    /// FALSE only for a figure never added.
    bool MayHold(const CFigure* figure) const
    {
        const std::size_t bit = Bit(figure);
        return (m_Words[bit >> 6] >> (bit & 63)) & 1;
    }

private:
    std::size_t Bit(const CFigure* figure) const
    {
        // The top bits of the address times an odd constant spread aligned addresses.
        const auto address = reinterpret_cast<std::uintptr_t>(figure);
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> m_Shift);
    }

    int m_Shift;
    std::vector<std::uint64_t> m_Words;
};
