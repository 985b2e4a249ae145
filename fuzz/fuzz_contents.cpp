// Reads any bytes as the "Contents" stream of a compound document; a document that was read is
// written and read back.

#include "../tests/document/contents_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return contents_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
