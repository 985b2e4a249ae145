// libFuzzer target: any bytes as a packed DIB block, converted to a device bitmap and back.
#include "render/raster_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzConvertDib({data, size});
}
