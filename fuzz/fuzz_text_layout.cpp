// Lays out any bytes as a text block's text with run and paragraph tables, sizes, margins and
// widths chosen by the bytes, measured with fixed metrics, and asks for caret positions.

#include "../tests/text/text_layout_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return text_layout_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
