// libFuzzer target: any bytes as a text-data file and as an outline.
#include "export/text_data_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReadTextData({data, size});
}
