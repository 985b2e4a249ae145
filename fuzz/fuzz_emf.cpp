// libFuzzer target: any bytes as an enhanced metafile, read and played onto a small image.
#include "platform/metafile/metafile_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzPlayEmf({data, size});
}
