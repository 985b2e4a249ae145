#pragma once

#include <cstdint>
#include <span>

/// The work of the package-storage fuzz target, also replayed by the tests: opens the bytes as a
/// storage on a memory stream (with the ZIP signature put in front when they lack it, so that the
/// package storage takes them) and then reads the bytes after the signature as a script of
/// operations on a few element names: opens of streams, folders and compound files inside
/// elements, writes, reads, removes, renames, reverts, commits and copies into a compound file.
/// Answers the number of elements listed at the end, or -1 when the bytes did not open as a
/// package storage.
int FuzzPackageStorage(std::span<const std::uint8_t> bytes);
