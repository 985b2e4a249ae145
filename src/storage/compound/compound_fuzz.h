#pragma once

#include <cstdint>
#include <span>

/// The work of the compound-file fuzz target, also replayed by the tests: opens the bytes as a
/// compound file through a byte device over memory, reads every stream, checks the allocation
/// tables, and, when the file loads, changes a copy of it (a new stream across the mini stream
/// cutoff, a removed stream, a rename) and commits and reloads that copy. Answers the number of
/// streams read, or -1 when the file is refused.
int FuzzReadCompoundFile(std::span<const std::uint8_t> bytes);
