#pragma once

#include "platform/memory/global_memory.h"

#include <cstddef>

/// GlobalAlloc of `size` bytes followed by a copy of `bytes` into the block, in one pass: the
/// block is never zero-filled first, which for large blocks costs as much as the copy. Fails
/// as GlobalAlloc does (scripted failures included); `bytes` may be null only when `size` is 0.
[[nodiscard]] HGLOBAL GlobalAllocCopy(UINT flags, const void* bytes, std::size_t size);
