// Measuring the text of a new text figure: in a figure built for it, or in the one figure an
// open scope keeps for its group and context.

#include "interaction/text_measure_scope.h"

#include "core/format_groups.h"
#include "document/drawing.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"

namespace {

CTextMeasureScope* s_pInnermostMeasureScope = nullptr;

/// Measures the text in the block, set to the standard format first.
CDPoint MeasureInProbeBlock(CTextBlock& block, CDrawContext& context, const std::string& text,
                            const std::string& fontName, const CTextBlock* blockFormat)
{
    block.ResetFormat();
    GiveNewText(block, context, text, fontName, blockFormat);
    return block.MeasureText(FALSE);
}

} // namespace

// The kept figure and the formats its text block had when it was built: a measuring sets
// the first character run's format and, with a Text Block Format given, the block format.
struct CTextMeasureScope::Probe {
    Probe(CGroupFigure* group, CDrawContext& context, CDPoint centre)
        : figure(group, centre)
    {
        figure.SetContext(&context);
        if (CTextBlock* block = figure.GetTextBlock()) {
            if (const CharRun* run = block->GetCharRun(0))
                firstRun = std::make_unique<CharRun>(*run);
            blockFormat = block->GetBlockFormat();
        }
    }

    /// Sets the block back to the formats it was built with.
    void Restore(CTextBlock& block)
    {
        if (CharRun* run = block.GetCharRun(0); run && firstRun)
            run->CopyFormat(*firstRun);
        block.GetBlockFormat() = blockFormat;
    }

    CGeometryFigure figure;
    std::unique_ptr<CharRun> firstRun;
    TextBlockFormat blockFormat;
};

CTextMeasureScope::CTextMeasureScope(CGroupFigure* group, CDrawContext* context)
    : m_pGroup(group), m_pContext(context), m_pOuter(s_pInnermostMeasureScope)
{
    s_pInnermostMeasureScope = this;
}

CTextMeasureScope::~CTextMeasureScope()
{
    s_pInnermostMeasureScope = m_pOuter;
}

void GiveNewText(CTextBlock& block, CDrawContext& context, const std::string& text,
                 const std::string& fontName, const CTextBlock* blockFormat)
{
    const CharRun* run = block.GetCharRun(0);
    CharRun format;
    if (run)
        format.CopyFormat(*run);
    const CDrawing* drawing = context.GetDrawing();
    if (drawing && !fontName.empty()) {
        const int font = drawing->FindFont(fontName, 0);
        if (font >= 0)
            format.Font.SetInt(font);
    }
    block.SetPlainText(text, nullptr, run ? &format : nullptr);
    if (blockFormat)
        block.GetBlockFormat() = const_cast<CTextBlock&>(*blockFormat).GetBlockFormat();
}

CDPoint MeasureNewText(CGroupFigure* group, CDrawContext& context, CDPoint centre,
                       const std::string& text, const std::string& fontName,
                       const CTextBlock* blockFormat)
{
    CTextMeasureScope* scope = s_pInnermostMeasureScope;
    while (scope && (scope->m_pGroup != group || scope->m_pContext != &context))
        scope = scope->m_pOuter;
    if (!scope) {
        CGeometryFigure probe(group, centre);
        probe.SetContext(&context);
        CTextBlock* block = probe.GetTextBlock();
        if (!block)
            return {};
        const CDPoint size = MeasureInProbeBlock(*block, context, text, fontName, blockFormat);
        probe.ReleaseId(); // the probe gives its id back
        return size;
    }
    // The kept figure gives its id back once, when built: every later measuring then leaves
    // the page's ids as a figure built and dropped would (it takes the id the next figure
    // takes, and returns it).
    if (!scope->m_pProbe) {
        scope->m_pProbe = std::make_unique<CTextMeasureScope::Probe>(group, context, centre);
        CTextBlock* block = scope->m_pProbe->figure.GetTextBlock();
        if (!block)
            return {};
        const CDPoint size = MeasureInProbeBlock(*block, context, text, fontName, blockFormat);
        scope->m_pProbe->figure.ReleaseId();
        return size;
    }
    CTextBlock* block = scope->m_pProbe->figure.GetTextBlock();
    if (!block)
        return {};
    scope->m_pProbe->Restore(*block);
    return MeasureInProbeBlock(*block, context, text, fontName, blockFormat);
}
