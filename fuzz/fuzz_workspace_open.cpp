// Reads any bytes as a workspace file, checks its window records against a small drawing and
// works out where its documents and libraries would be looked for, opening nothing.

#include "../tests/app/workspace_open_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return workspace_open_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
