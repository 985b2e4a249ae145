// Package storages: any bytes open as a package and any script of element operations runs.
#include "storage/package/package_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPackageStorage(std::span<const std::uint8_t>(data, size));
    return 0;
}
