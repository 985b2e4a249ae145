// Compound files: every stream read, the tables checked, a copy changed and committed.
#include "storage/compound/compound_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzReadCompoundFile(std::span<const std::uint8_t>(data, size));
    return 0;
}
