/*
 * Stateless conversions between two sets of text attributes, plus a colour search. Alignments need
 * a mapping because the codes differ, with unknown codes falling back to left, whereas the effect
 * bits coincide and need only masking.
 */
#include "core/rich_edit_conversion.h"

#include <cstdint>

namespace {

constexpr DWORD kEffectBits = 0x0F;

} // namespace

BYTE RichEditAlignToHAlign(WORD alignment)
{
    switch (alignment) {
    case 2: return 2;
    case 3: return 1;
    default: return 0;
    }
}

WORD HAlignToRichEditAlign(BYTE hAlign)
{
    switch (hAlign) {
    case 1: return 3;
    case 2: return 2;
    default: return 1;
    }
}

DWORD StyleToCharEffects(BYTE style)
{
    return style & kEffectBits;
}

BYTE CharEffectsToStyle(DWORD mask, DWORD effects)
{
    return static_cast<BYTE>(mask & effects & kEffectBits);
}

int FindNearestColor(COLORREF color, const COLORREF* table, int count)
{
    if (!table || count <= 0)
        return 0;
    int best = 0;
    // A negative value means that no entry has been measured yet, so the first one is taken
    // whatever its distance. The strict comparison below then keeps the earlier entry on ties.
    std::int64_t bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const std::int64_t dr = std::int64_t{GetRValue(color)} - GetRValue(table[i]);
        const std::int64_t dg = std::int64_t{GetGValue(color)} - GetGValue(table[i]);
        const std::int64_t db = std::int64_t{GetBValue(color)} - GetBValue(table[i]);
        const std::int64_t distance = dr * dr + dg * dg + db * db;
        if (distance == 0)
            return i;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
