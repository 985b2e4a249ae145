// OLE property sets: the sections, their dictionaries and string values read, the set written.
#include "ppt/property_set.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzReadPropertySet(std::span<const std::uint8_t>(data, size));
    return 0;
}
