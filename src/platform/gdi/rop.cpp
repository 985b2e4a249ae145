/*
 * Evaluates raster operations on whole pixel words. For each set bit of the truth table it masks
 * the bit positions where the operands have that combination of values, and ORs the masks
 * together; the common codes take shortcuts to the same result. The three queries evaluate no
 * pixels: they compare halves of the table with each other.
 */
#include "platform/gdi/rop.h"

namespace {

constexpr DWORD kColorBits = 0x00FFFFFF;

DWORD Select(bool bit, DWORD value)
{
    return bit ? value : ~value;
}

} // namespace

DWORD ApplyRop2(int rop2, DWORD pen, DWORD dest)
{
    if (rop2 == 13) // R2_COPYPEN, by far the most common
        return pen & kColorBits;
    if (rop2 < 1 || rop2 > 16)
        return dest & kColorBits;
    const auto table = static_cast<unsigned>(rop2 - 1);
    DWORD result = 0;
    for (unsigned index = 0; index < 4; ++index) {
        if (((table >> index) & 1u) == 0)
            continue;
        result |= Select((index & 2u) != 0, pen) & Select((index & 1u) != 0, dest);
    }
    return result & kColorBits;
}

DWORD ApplyRop3(DWORD rop, DWORD pattern, DWORD source, DWORD dest)
{
    const unsigned table = (rop >> 16) & 0xFFu;
    switch (table) {
    case 0xCC: return source & kColorBits;          // SRCCOPY
    case 0x88: return source & dest & kColorBits;   // SRCAND
    case 0xEE: return (source | dest) & kColorBits; // SRCPAINT
    case 0x66: return (source ^ dest) & kColorBits; // SRCINVERT
    case 0xF0: return pattern & kColorBits;         // PATCOPY
    default: break;
    }
    DWORD result = 0;
    for (unsigned index = 0; index < 8; ++index) {
        if (((table >> index) & 1u) == 0)
            continue;
        result |= Select((index & 4u) != 0, pattern) & Select((index & 2u) != 0, source) &
                  Select((index & 1u) != 0, dest);
    }
    return result & kColorBits;
}

bool Rop3UsesSource(DWORD rop)
{
    const unsigned table = (rop >> 16) & 0xFFu;
    // Shifting by 2 lines up each entry with S set against its twin with S clear, at the indices
    // of mask 0x33. For 0xF0: 0x3C ^ 0xF0 = 0xCC, and 0xCC & 0x33 = 0, so no source is needed.
    return (((table >> 2) ^ table) & 0x33u) != 0;
}

bool Rop3UsesPattern(DWORD rop)
{
    const unsigned table = (rop >> 16) & 0xFFu;
    return (((table >> 4) ^ table) & 0x0Fu) != 0;
}

bool Rop3UsesDestination(DWORD rop)
{
    const unsigned table = (rop >> 16) & 0xFFu;
    return (((table >> 1) ^ table) & 0x55u) != 0;
}
