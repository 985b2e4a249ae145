// libFuzzer target: any bytes as a Windows metafile, played onto a small image and converted to an
// enhanced metafile that is played as well.
#include "platform/metafile/metafile_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzPlayWmf({data, size});
}
