#pragma once

#include "platform/win_types.h"

// Raster operations on 32-bit pixel words, evaluated bit by bit from their truth tables, so
// every code behaves exactly, not only the common ones. The top byte of a result is 0.

/// A binary raster operation (R2_BLACK ... R2_WHITE) of pen P and destination D: code - 1 is the
/// truth table, bit (P << 1 | D). An unknown code leaves the destination.
DWORD ApplyRop2(int rop2, DWORD pen, DWORD dest);

/// A ternary raster operation of pattern P, source S and destination D: bits 16..23 of the code
/// are the truth table, bit (P << 2 | S << 1 | D).
DWORD ApplyRop3(DWORD rop, DWORD pattern, DWORD source, DWORD dest);

/// Whether the ternary operation's result depends on the source, the pattern, or the
/// destination.
bool Rop3UsesSource(DWORD rop);
bool Rop3UsesPattern(DWORD rop);
bool Rop3UsesDestination(DWORD rop);
