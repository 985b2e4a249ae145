#pragma once

#include <cstdint>
#include <span>

/// Reads any bytes as a text-data file (template line, then every record, without a library
/// bar) and as an outline; the fuzz program and its replay test call it. Answers 0.
int FuzzReadTextData(std::span<const std::uint8_t> data);
