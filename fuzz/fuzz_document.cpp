// Reads any bytes as a flat document file with its data blocks; a document that was read is
// written and read back.

#include "../tests/document/document_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return document_fuzz::Run(std::span<const std::uint8_t>(data, size));
}
