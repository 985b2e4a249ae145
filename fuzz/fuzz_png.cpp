// libFuzzer target: any bytes as a PNG file.
#include "render/raster_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReadPng({data, size});
}
