// Reads any bytes as an enhanced-metafile picture on a drawing view's page and ungroups it, as
// the Ungroup command does, with Undo and Redo of the step.

#include "../tests/exchange/emf_ungroup_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return emf_ungroup_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
