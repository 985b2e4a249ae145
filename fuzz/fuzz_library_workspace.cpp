// Reads any bytes as a library file (flat or compound), a workspace file or a template tail, as
// the first byte chooses; what was read is written and read back.

#include "../tests/document/library_workspace_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return library_workspace_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
