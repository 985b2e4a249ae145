#pragma once

// The values, runs and formats of a block of a geometry figure's default empty text, which the
// figure keeps without the block.

#include "core/geometric_types.h"

class CTextBlock;

/// Gives the block the default empty text's values of a text box of the size (origin and pin
/// at its middle), one character run in the font and one paragraph run, centred both ways as
/// a new drawing formats new text. Laying the block out reads nothing else of it.
void SetEmptyTextValues(CTextBlock& block, CDPoint size, int font);
/// Gives a block that SetEmptyTextValues made the placement of a text box of another size and
/// another font, as SetEmptyTextValues would have given them.
void ResetEmptyTextValues(CTextBlock& block, CDPoint size, int font);

/// While alive, geometry figures read on this thread keep every text block as it was read:
/// neither the read's shortcut for the default empty text nor the dropping of its block after
/// the read is taken. The plain read, which reads without a block must equal. Scopes nest.
class CKeepReadTextBlocksScope {
public:
    CKeepReadTextBlocksScope();
    ~CKeepReadTextBlocksScope();
    CKeepReadTextBlocksScope(const CKeepReadTextBlocksScope&) = delete;
    CKeepReadTextBlocksScope& operator=(const CKeepReadTextBlocksScope&) = delete;
};
