// Pastes any bytes as the program's own clipboard data into a drawing view, by Paste and by
// Paste in Place.

#include "../tests/commands/paste_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return paste_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
