#pragma once

#include <cstdint>
#include <span>

/// The body of the DXF reader's fuzz target, shared by the libFuzzer program and the tests that
/// replay inputs: any bytes as a DXF file, scanned and parsed to the end or to the first error.
/// A result other than read or refused aborts, which the fuzzer reports as a crash; otherwise
/// the result is 0.
int FuzzReadDxf(std::span<const std::uint8_t> bytes);
