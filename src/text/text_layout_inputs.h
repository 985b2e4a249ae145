#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// A character run as the layout measures it: where it ends and the font it is measured in.
struct TextLayoutCharInputs {
    int End = 0;
    LONG Height = 0;
    LONG Weight = 0;
    BYTE Italic = 0;
    BYTE Underline = 0;
    BYTE StrikeOut = 0;
    BYTE CharSet = 0;
    std::array<char, LF_FACESIZE> Face{};

    bool operator==(const TextLayoutCharInputs&) const = default;
};

/// A paragraph run as the layout places its lines. Numbers are kept as their bits, so that a
/// zero of the other sign or a not-a-number is a change like any other.
struct TextLayoutParaInputs {
    int End = 0;
    std::uint64_t LeftInd = 0;
    std::uint64_t FirstInd = 0;
    std::uint64_t RightInd = 0;
    BYTE HAlign = 0;

    bool operator==(const TextLayoutParaInputs&) const = default;
};

/// Everything a text block's layout is made from: two layouts made from equal inputs are equal
/// bit for bit, so a layout is kept while the inputs it was made from are unchanged.
struct TextLayoutInputs {
    std::string Text;
    /// The bits of the scale, the measuring resolution (x, y), the width, the height and the
    /// four margins.
    std::array<std::uint64_t, 9> Values{};
    BYTE VerticalAlign = 0;
    int LayoutState = 0;
    bool ScreenResolution = false;
    std::vector<TextLayoutCharInputs> Chars;
    std::vector<TextLayoutParaInputs> Paras;

    bool operator==(const TextLayoutInputs&) const = default;
};
