#pragma once

// A run over many figures that unlinks, detaches or puts back each one in turn (deleting a
// large selection, undoing or redoing that) spends much of its time waiting for each figure's
// parts to come in from memory: the figure, its sections, their rows and its text block, each
// reached through the one before. On a long page the figures of the run lie far apart and none
// is in the caches. Asking for the parts of the figures a few places ahead, in stages, lets the
// loads overlap with the work on the figure at hand: each stage reads only pointers that the
// stage before (two places farther ahead) has asked for, so that it rarely waits itself. Only
// the processor's caches are touched: what the run reads and writes stays the same.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "text/text_block.h"

#include <cstddef>

class CFigurePartsPrefetch {
public:
    /// The places ahead of the figure at hand at which the first stage asks for a figure; each
    /// later stage asks two places nearer.
    static constexpr std::size_t kDistance = 10;

    /// Asks for the parts of the figures the run reaches after `index`, of `count` in all;
    /// `figureAt(j)` answers the run's j-th figure (or null).
    template <class FigureAt>
    static void Ahead(std::size_t index, std::size_t count, FigureAt&& figureAt)
    {
        for (int stage = 0; stage <= kLastStage; ++stage) {
            const std::size_t ahead = kDistance - 2 * static_cast<std::size_t>(stage);
            if (index + ahead < count)
                Stage(figureAt(index + ahead), stage);
        }
    }

private:
    static constexpr int kLastStage = 4;
    static constexpr std::size_t kLine = 64;

    static void Range(const void* begin, std::size_t bytes)
    {
        const auto* at = static_cast<const char*>(begin);
        for (std::size_t offset = 0; offset < bytes; offset += kLine)
            __builtin_prefetch(at + offset);
        if (bytes > 0)
            __builtin_prefetch(at + bytes - 1);
    }

    /// Stage 0: the figure itself. 1: the list of its sections and its text block. 2: the
    /// sections and the text block's lists of runs. 3: the sections' lists of rows and the
    /// runs. 4: the rows.
    static void Stage(CFigure* figure, int stage)
    {
        if (!figure)
            return;
        if (stage == 0) {
            Range(figure, sizeof(CGeometryFigure));
            return;
        }
        const FigureType type = figure->GetType();
        if (type != FigureType::Geometry && type != FigureType::Connector)
            return;
        const auto& geometry = static_cast<const CGeometryFigure&>(*figure);
        const auto& sections = geometry.GetSections();
        if (stage == 1) {
            Range(sections.data(), sections.size() * sizeof(sections.front()));
            if (const CTextBlock* block = geometry.GetTextBlock())
                Range(block, sizeof(CTextBlock));
            return;
        }
        if (CTextBlock* block = geometry.GetTextBlock(); block && (stage == 2 || stage == 3)) {
            const auto& characters = block->GetCharRuns();
            const auto& paragraphs = block->GetParaRuns();
            if (stage == 2) {
                Range(characters.data(), characters.size() * sizeof(characters.front()));
                Range(paragraphs.data(), paragraphs.size() * sizeof(paragraphs.front()));
            } else {
                for (const auto& run : characters)
                    Range(run.get(), sizeof(CharRun));
                for (const auto& run : paragraphs)
                    Range(run.get(), sizeof(ParaRun));
            }
        }
        for (const auto& section : sections) {
            if (stage == 2) {
                Range(section.get(), sizeof(CGeometrySection));
                continue;
            }
            const auto& rows = section->m_Rows;
            if (stage == 3) {
                Range(rows.data(), rows.size() * sizeof(rows.front()));
                continue;
            }
            for (const auto& row : rows)
                Range(row.get(), sizeof(CPathRow)); // the most common kind of row
        }
    }
};
