// Reads any bytes as the program's native clipboard and drag data; data that was read is
// written and read back.

#include "../tests/document/clipboard_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return clipboard_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
