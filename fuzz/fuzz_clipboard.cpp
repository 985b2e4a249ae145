// Reads any bytes as the program's native clipboard and drag data; data that was read is
// written and read back. The same bytes are then put on the clipboard and pasted into a drawing
// view by Paste and by Paste in Place.

#include "../tests/commands/paste_fuzz.h"
#include "../tests/document/clipboard_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    clipboard_fuzz::Run(bytes);
    return paste_fuzz::Run(bytes);
}
