// What the text block asks of the figure that owns it and of the owner's drawing context.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "figure/figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"

// Everything here is reached through m_pOwner, and a block without an owner or context still gets
// an answer: scale 1, a null pointer, the default colour, or no action.
double CTextBlock::GetScale() const
{
    CDrawContext* context = GetContext();
    return context ? context->GetDrawingScale() : 1.0;
}

CDrawContext* CTextBlock::GetContext() const
{
    return m_pOwner ? m_pOwner->GetContext() : nullptr;
}

BOOL CTextBlock::IsRecording() const
{
    return m_pOwner && m_pOwner->IsRecordingUndo();
}

// The block takes ownership of the record, so without an owner it is destroyed on return.
void CTextBlock::AddRecord(std::unique_ptr<CEditRecord> record)
{
    if (m_pOwner)
        m_pOwner->AddUndoRecord(std::move(record));
}

void CTextBlock::CellChanged(CCell& cell)
{
    if (CDrawContext* context = GetContext())
        context->CellChanged(&cell, m_pOwner);
}

// The context hears of the change before the block notes it, and the result is that of the noting
// alone.
BOOL CTextBlock::ReportCell(CCell& cell)
{
    CellChanged(cell);
    return NoteCellChanged(&cell);
}

CCell* CTextBlock::OwnerWidth() const
{
    return m_pOwner ? &m_pOwner->Width : nullptr;
}

CCell* CTextBlock::OwnerHeight() const
{
    return m_pOwner ? &m_pOwner->Height : nullptr;
}

// A font that already has the character set is kept; the drawing is searched only on a mismatch.
int CTextBlock::FindFontForCharset(int font, BYTE charset) const
{
    CDrawContext* context = GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (!drawing)
        return font;
    const FontDescription& description = drawing->GetFontRecord(font);
    if (description.charset == charset)
        return font;
    return drawing->FindFont(description.GetName(), charset);
}

COLORREF CTextBlock::ColorOf(int index) const
{
    CDrawContext* context = GetContext();
    return context ? context->GetColor(index) : CDrawing::GetDefaultColor(index);
}
