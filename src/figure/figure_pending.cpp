// The operations of the figure interface whose base behaviour needs parts of the program that
// are not built yet: drawing through the surface, the shape table, the undo history, the
// formula compiler's binding, tracking, gluing, moving and the text block. Each answers the
// neutral value until its part lands.

#include "core/int_to_int_map.h"
#include "document/page.h"
#include "figure/figure.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"

// ---- Ids

void CFigure::AssignNewId()
{
    if (!m_pContext)
        return;
    const int oldId = m_ObjID;
    m_ObjID = m_pContext->NextFreeId();
    if (CIntToIntMap* renumbering = m_pContext->GetIdRenumberMap())
        renumbering->SetAt(oldId, m_ObjID);
}

void CFigure::ReleaseId()
{
    if (CPage* page = GetPage())
        page->AddFreeId(m_ObjID);
}

// ---- Drawing and display

// ---- Shape-table sections

// Text and geometry sections are built by the figure kinds that have them.
std::unique_ptr<CShapeSheetSection> CFigure::BuildTextTransformSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildCharacterSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildParagraphSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildTextBlockSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildGeometrySection(int /*index*/)
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildTextFieldSection()
{
    return nullptr;
}

void CFigure::GetGeometrySections(std::vector<CGeometrySection*>& /*sections*/) {}

int CFigure::AppendGeometrySection(std::unique_ptr<CGeometrySection> /*section*/)
{
    return -1;
}

// ---- Undoable setters and runners

// The text formats go to the figure's text block, with undo; a figure without one ignores them.
void CFigure::ApplyCharFormat(const CharFormatChange& change)
{
    if (CTextBlock* block = GetTextBlock(0))
        block->ApplyCharFormat(change, TRUE, TRUE);
}

void CFigure::ApplyParaFormat(int kind, const ParaFormatChange& change)
{
    if (CTextBlock* block = GetTextBlock(0))
        block->ApplyParaFormat(kind, change, TRUE, TRUE);
}

void CFigure::ApplyTextBlockFormat(int kind, const BlockFormatChange& change)
{
    if (CTextBlock* block = GetTextBlock(0))
        block->ApplyBlockFormat(kind, change);
}
