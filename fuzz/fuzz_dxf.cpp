// libFuzzer target: any bytes as an ASCII DXF file, scanned and parsed.
#include "exchange/dxf_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReadDxf({data, size});
}
