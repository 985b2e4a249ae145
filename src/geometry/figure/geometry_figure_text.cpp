// The operations of a geometry figure that act on the figure and its text together: fitting
// the figure to its text, taking another figure's text, replacing the text block, the text
// of the text-data export and the text fields.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <array>
#include <memory>
#include <utility>

namespace {

// 1 keeps the left edge, -1 the right, 0 the centre: by the first paragraph's alignment.
int HorizontalAnchor(const CTextBlock& block)
{
    const ParaRun* first = block.GetParaRun(0);
    if (!first)
        return 0;
    if (first->HAlign.GetByte() == 0)
        return 1;
    return first->IsRightAligned() ? -1 : 0;
}

// 1 keeps the top edge, -1 the bottom, 0 the middle: by the block's vertical alignment.
int VerticalAnchor(const CTextBlock& block)
{
    switch (block.GetVAlign()) {
    case 0: return 1;
    case 2: return -1;
    default: return 0;
    }
}

// A vector in the parent's units as a page vector.
CDPoint ParentVectorToPage(CFigure* parent, CDPoint vector)
{
    if (!parent)
        return vector;
    const CDPoint tip = parent->LocalToPage(vector);
    const CDPoint base = parent->LocalToPage(CDPoint());
    return {tip.x - base.x, tip.y - base.y};
}

// A scaled cell tied again to its reference with the factor that keeps its value; a reference
// of 0 leaves a plain value.
void Relink(CCell& cell, CCell& reference)
{
    if (!cell.IsScaled())
        return;
    const double base = reference.GetValue();
    if (base == 0.0) {
        cell.ClearFormula();
        return;
    }
    cell.MakeScaled(&reference, cell.GetValue() / base);
}

} // namespace

// ---- Fitting to the text

void CGeometryFigure::FitToText()
{
    FitToTextMeasured(nullptr);
}

void CGeometryFigure::FitToTextMeasured(CTextMeasurer* measurer)
{
    const BOOL canWidth = CanResizeWidth();
    const BOOL canHeight = CanResizeHeight();
    if ((!canWidth && !canHeight) || !m_TextBlock || m_TextBlock->GetTextLength() == 0)
        return;

    Invalidate();
    // A width that may not change wraps the text in the text box's width.
    const BOOL wrap = canWidth ? FALSE : TRUE;
    const CDPoint measured =
        measurer ? m_TextBlock->MeasureText(wrap, *measurer) : m_TextBlock->MeasureText(wrap);
    const CDPoint d(measured.x - m_TextBlock->GetTextWidth(),
                    measured.y - m_TextBlock->GetTextHeight());
    const bool changed = d.x != 0.0 || d.y != 0.0;
    const int anchorX = HorizontalAnchor(*m_TextBlock);
    const int anchorY = VerticalAnchor(*m_TextBlock);

    if (m_TextBlock->IsDefaultPlacement()) {
        if (changed)
            ResizeByUndoable(d.x, d.y, anchorX, anchorY);
        return;
    }
    if (changed)
        m_TextBlock->GrowBy(d.x, d.y, anchorX, anchorY);
    FitFigureToTextBlock();
}

void CGeometryFigure::FitFigureToTextBlock()
{
    CTextBlock& block = OwnText();
    const CDPoint textOrigin =
        LocalToParent(FigureTransform(), CDPoint(block.GetTextOriginX(), block.GetTextOriginY()));
    if (block.CanChangeTextAngle())
        RotateByUndoable(block.GetTextAngle());
    // The turn is recalculated before the size is read back.
    if (m_pContext) {
        m_pContext->EndChange();
        m_pContext->BeginChange();
    }

    const CDPoint d(block.GetTextWidth() - Width.GetValue(),
                    block.GetTextHeight() - Height.GetValue());
    if (block.CanChangeTextWidth() || CanResizeHeight())
        ResizeByUndoable(d.x, d.y, 0, 0);

    const CDPoint centre =
        LocalToParent(FigureTransform(), CDPoint(Width.GetValue() / 2, Height.GetValue() / 2));
    if (block.CanChangeTextOriginX() || block.CanChangeTextOriginY()) {
        const CDPoint shift(textOrigin.x - centre.x, textOrigin.y - centre.y);
        if (shift.x != 0.0 || shift.y != 0.0)
            MoveByUndoable(ParentVectorToPage(m_pParent, shift), {});
    }
    block.FitToOwner();
}

// ---- Taking and replacing text

void CGeometryFigure::CopyTextFrom(CGeometryFigure* source)
{
    if (!source || source == this)
        return;
    CTextBlock& block = OwnText();
    const CTextBlock& from = source->OwnText();
    block.TheText.CopyFrom(from.TheText);
    static_cast<TextBlockFormat&>(block) = static_cast<const TextBlockFormat&>(from);

    block.DeleteCharRuns();
    for (const auto& run : source->OwnText().GetCharRuns()) {
        auto copy = std::make_unique<CharRun>();
        copy->CopyFormat(*run);
        block.GetCharRuns().push_back(std::move(copy));
    }
    block.DeleteParaRuns();
    for (const auto& run : source->OwnText().GetParaRuns())
        block.GetParaRuns().push_back(std::make_unique<ParaRun>(*run));

    m_Line = source->m_Line;
    m_Fill = source->m_Fill;
    m_ShowText.SetByte(source->m_ShowText.GetByte());
    block.AddChangeFlags(TextChange::Layout | TextChange::Bounds);
    // The figure is left without geometry, ready for the caller's sections.
    DeleteAllSections();
}

CTextBlock* CGeometryFigure::ReplaceTextBlock(CTextBlock* source)
{
    if (!source)
        return &OwnText();
    OwnText();
    auto block = std::make_unique<CTextBlock>(this, FALSE);
    block->CopyFrom(*source);
    // The text keeps this figure's placement, formulas included.
    static_cast<TextTransform&>(*block) = static_cast<const TextTransform&>(*m_TextBlock);

    // The old block's cells leave the page's links before the block goes.
    m_TextBlock->ReleaseAllCells();
    m_TextBlock = std::move(block);
    CTextBlock& fresh = *m_TextBlock;
    const std::array<std::pair<CCell*, CCell*>, 6> scaled{{
        {&fresh.TextOriginX, &Width},
        {&fresh.TextWidth, &Width},
        {&fresh.TextOriginY, &Height},
        {&fresh.TextHeight, &Height},
        {&fresh.TextPinX, &fresh.TextWidth},
        {&fresh.TextPinY, &fresh.TextHeight},
    }};
    for (const auto& [cell, reference] : scaled)
        Relink(*cell, *reference);
    fresh.RecompileCells();
    fresh.UpdateNegPin();
    fresh.SetOwnerPlacement(GetChildTransform());
    fresh.AddChangeFlags(TextChange::Layout | TextChange::Bounds | TextChange::Handles);
    return m_TextBlock.get();
}

// ---- Export and text fields

void CGeometryFigure::AppendExportText(std::string& text)
{
    if (IsLayerBlocked(1) || GetNonPrinting() || !GetShowText())
        return;
    const std::string own = m_TextBlock ? m_TextBlock->GetText() : std::string();
    if (own.empty())
        return;
    text += "\r\n";
    text += own;
}

void CGeometryFigure::PrefetchTextFields(BOOL text) const
{
    if (!text) {
        __builtin_prefetch(&m_TextBlock);
        return;
    }
    // What RecalcText reads of a plain text: the text cell's state and value.
    if (CTextBlock* block = m_TextBlock.get()) {
        const auto* cell = reinterpret_cast<const char*>(&block->GetTheTextCell());
        __builtin_prefetch(cell);
        __builtin_prefetch(cell + sizeof(CStringCell) - 1);
    }
}

void CGeometryFigure::UpdateTextFields()
{
    // The default empty text is a plain value: nothing to evaluate.
    if (m_TextBlock)
        m_TextBlock->RecalcText();
}
