// Reads any bytes as a PICT file and builds its shapes, as Insert Picture does.

#include "../tests/exchange/pict_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return pict_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
