// What the text block asks of the figure that owns it and of the owner's drawing context.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"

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

// FIXME: the font of the same name in the character set comes from the drawing's font list;
// until it exists the run keeps its font.
int CTextBlock::FindFontForCharset(int font, BYTE /*charset*/) const
{
    return font;
}

// FIXME: the colours come from the drawing's colour table; until it exists the index stands
// for itself.
COLORREF CTextBlock::ColorOf(int index) const
{
    return static_cast<COLORREF>(index);
}
