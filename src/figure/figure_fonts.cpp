// The fonts of a figure's text: collected into a table and renumbered.

#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "figure/figure.h"
#include "text/text_block.h"

// Only text block 0 is asked, here and in the two methods below; without one nothing happens.
void CFigure::CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts)
{
    if (const CTextBlock* block = GetTextBlock(0))
        block->CollectFonts(table, fonts);
}

void CFigure::TranslateFontIds(CFontTable& table, const CFontTable& source)
{
    // The block is only read here.
    if (const CTextBlock* block = GetTextBlock(0))
        block->CopyFontsFrom(table, source);
}

void CFigure::RenumberFontIds(const CIntToIntMap& map)
{
    // Unlike the two methods above, this changes the block itself.
    if (CTextBlock* block = GetTextBlock(0))
        block->RemapFonts(map);
}
