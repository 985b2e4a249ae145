// Reads any bytes as an enhanced metafile and breaks it into shapes, as Ungroup does.

#include "../tests/exchange/emf_shapes_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return emf_shapes_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
