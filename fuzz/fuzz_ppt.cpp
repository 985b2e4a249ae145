// PowerPoint 97 presentations: the whole import from an in-memory compound file, with every
// picture of the picture store decoded.
#include "ppt/import/ppt_import_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzImportPresentation(std::span<const std::uint8_t>(data, size));
    return 0;
}
