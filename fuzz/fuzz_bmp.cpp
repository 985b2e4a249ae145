// libFuzzer target: any bytes as a BMP file.
#include "render/raster_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReadBmp({data, size});
}
