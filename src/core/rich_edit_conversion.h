#pragma once

#include "platform/win_types.h"

// Conversions between the text attributes of figures and those of the rich-edit control that
// edits text in place: paragraph alignment (control: 1 left, 2 right, 3 centre; figures: 0
// left, 1 centre, 2 right) and character effects (bits 1 bold, 2 italic, 4 underline,
// 8 strikeout in both).

/// 2 (right) gives 2, 3 (centre) gives 1, anything else 0.
BYTE RichEditAlignToHAlign(WORD alignment);
/// 1 gives 3 (centre), 2 gives 2 (right), anything else 1 (left).
WORD HAlignToRichEditAlign(BYTE hAlign);
/// The bits 1, 2, 4 and 8 of the style; other bits are dropped.
DWORD StyleToCharEffects(BYTE style);
/// A style with each of the bits 1, 2, 4 and 8 that both the mask and the effects have.
BYTE CharEffectsToStyle(DWORD mask, DWORD effects);

/// The index of the table entry nearest to the colour by the sum of squared differences of red,
/// green and blue: an exact match at once, else the smallest distance, the first on ties. 0 for
/// an empty table.
int FindNearestColor(COLORREF color, const COLORREF* table, int count);
