#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>

// Global memory blocks as Windows programs use them: a block is named by a 32-bit handle and
// reached through GlobalLock. Handles come from a registry of live blocks, never from a pointer,
// so no code can treat a handle as an address. A handle that was freed (or never issued) is
// recognised as dead and every call on it fails without touching memory; a reused registry slot
// carries a new generation, so an old handle never aliases the block that replaced it.
//
// The registry is guarded by one mutex, so the calls may come from any thread; the bytes of a
// locked block are the caller's to synchronise, as on Windows.

/// A global memory block; 0 is no block.
using HGLOBAL = std::uint32_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

/// GlobalFlags: the lock count in the low byte, GMEM_DDESHARE as given, and this value for a
/// dead handle.
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

/// The largest block handed out. Larger requests fail as the system would refuse them, and a
/// size read from a damaged file cannot exhaust memory.
inline constexpr std::size_t kMaxGlobalBlockBytes = std::size_t{1} << 30;

/// Allocates a block of exactly `bytes` bytes (0 is allowed and still gives a lockable block).
/// New blocks are always zero-filled, so GMEM_ZEROINIT holds whether asked for or not.
/// Returns 0 when the size is above kMaxGlobalBlockBytes or memory is short; never throws.
[[nodiscard]] HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);

/// Makes the next `count` calls of GlobalAlloc fail as memory that is short would (0 ends it):
/// how tests see what a command does without memory.
void ScriptGlobalAllocFailures(int count);

/// Raises the lock count and returns the first byte; nullptr for a dead handle. The address
/// stays valid until the block is freed or moved by GlobalReAlloc.
[[nodiscard]] void* GlobalLock(HGLOBAL block);

/// Lowers the lock count. TRUE while the block is still locked afterwards; FALSE when the count
/// reached 0, when it was not locked, or for a dead handle.
BOOL GlobalUnlock(HGLOBAL block);

/// The size asked for at allocation or reallocation, exactly; 0 for a dead handle.
[[nodiscard]] std::size_t GlobalSize(HGLOBAL block);

/// The lock count and the allocation flags (GMEM_DDESHARE); GMEM_INVALID_HANDLE when dead.
[[nodiscard]] UINT GlobalFlags(HGLOBAL block);

/// Changes the size of a block, keeping its contents up to the smaller size; the new bytes of a
/// grown block are zero. Returns the block (the handle does not change) or 0 on failure, when the
/// block stays as it was. A locked block that has to move is moved only when the flags contain
/// GMEM_MOVEABLE; its earlier addresses are then invalid, as on Windows.
[[nodiscard]] HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);

/// Frees a block, locked or not. Returns 0 on success (also for 0), the handle when it is dead.
HGLOBAL GlobalFree(HGLOBAL block);
