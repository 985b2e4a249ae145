#pragma once

#include "platform/win_types.h"

#include <array>

// The constants of the flat document file shared by its reader and writer.

/// The format every own file is written with; readers accept 0 to this.
inline constexpr int kFlatFileFormat = 37;
/// The first format whose header holds the reserved word and the magic.
inline constexpr int kFlatMagicFormat = 30;
/// The first format with a flags word in the header.
inline constexpr int kFlatFlagsFormat = 3;
/// The magic at bytes 12 to 19: "SCHEMAT" and a zero byte.
inline constexpr std::array<char, 8> kFlatFileMagic = {'S', 'C', 'H', 'E', 'M', 'A', 'T', '\0'};
/// The saved view state holds all four grid options from this format, snap and glue from the
/// next, and the grid and page-break bytes follow from format 12.
inline constexpr int kAllGridOptionsFormat = 21;
inline constexpr int kSnapGlueFormat = 15;
inline constexpr int kGridBytesFormat = 12;
/// A packed page setup beyond this holds more than its five digits.
inline constexpr double kMaxPackedPageSetup = 1e9;
