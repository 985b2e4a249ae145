// libFuzzer target: any bytes as a TGA file.
#include "render/raster_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReadTga({data, size});
}
