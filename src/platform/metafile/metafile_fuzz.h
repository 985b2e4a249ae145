#pragma once

#include <cstdint>
#include <span>

// The bodies of the metafile fuzz targets, shared with the tests that replay their seeds. Each
// reads any bytes, plays what it reads onto a small image and answers 0.

/// The bytes as an enhanced metafile: header and records read, played into 64 x 48 pixels.
int FuzzPlayEmf(std::span<const std::uint8_t> bytes);
/// The bytes as a Windows metafile (placeable or not): played directly and converted to an
/// enhanced metafile, which is played as well.
int FuzzPlayWmf(std::span<const std::uint8_t> bytes);
