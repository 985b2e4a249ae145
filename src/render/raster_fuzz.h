#pragma once

#include <cstdint>
#include <span>

// The bodies of the fuzz targets of the raster readers, shared by the libFuzzer programs under
// fuzz/ and by the tests that replay their seed files. Each takes any bytes as a file of its
// format, runs every reader of that format on them, and for a picture that loads checks that
// the DIB is consistent with its block and that it survives a write and a second read unchanged.
// A broken rule aborts, which the fuzzer reports as a crash; otherwise the result is 0.

int FuzzReadTga(std::span<const std::uint8_t> bytes);
int FuzzReadPng(std::span<const std::uint8_t> bytes);
int FuzzReadTiff(std::span<const std::uint8_t> bytes);
