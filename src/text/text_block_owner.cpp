// What the text block asks of the figure that owns it.

#include "figure/figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"

double CTextBlock::GetScale() const
{
    CDrawContext* context = m_pOwner ? m_pOwner->GetContext() : nullptr;
    return context ? context->GetDrawingScale() : 1.0;
}
