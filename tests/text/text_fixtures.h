#pragma once

#include "figure/figure_fixtures.h"
#include "text/text_block.h"
#include "text/text_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A box that owns a text block the way geometry figures do: it forwards its changed cells,
/// change processing, size changes and placement to the block, and counts its repaints.
class CTextFigure : public CBoxFigure {
public:
    CTextFigure() = default;
    CTextFigure(CFigure* parent, CDPoint pagePoint) : CBoxFigure(parent, pagePoint) {}

    CTextBlock* GetTextBlock(int /*index*/) override { return &m_Block; }

    std::unique_ptr<CFigure> Clone() override
    {
        auto copy = std::make_unique<CTextFigure>();
        copy->CopyFrom(*this);
        copy->m_Block.CopyFrom(m_Block);
        return copy;
    }

    BOOL OnCellChanged(CCell* cell) override
    {
        CBoxFigure::OnCellChanged(cell);
        m_Block.NoteCellChanged(cell);
        return TRUE;
    }

    int ProcessChangeFlags() override
    {
        m_Block.FlushChanges();
        return CBoxFigure::ProcessChangeFlags();
    }

    void Invalidate() override
    {
        ++m_Invalidated;
        CBoxFigure::Invalidate();
    }

    void SetParentTransform(const FigureTransform& transform) override
    {
        CBoxFigure::SetParentTransform(transform);
        m_Block.SetOwnerPlacement(GetChildTransform());
    }

    void OnWidthChanged() override
    {
        CBoxFigure::OnWidthChanged();
        m_Block.OnOwnerWidthChanged();
    }

    void OnHeightChanged() override
    {
        CBoxFigure::OnHeightChanged();
        m_Block.OnOwnerHeightChanged();
    }

    int m_Invalidated = 0;
    CTextBlock m_Block{this, TRUE};
};

/// A page with one text figure, 200 by 100 with its pin in the middle at (300, 200), whose
/// block is in its default placement; commands run inside edit steps.
class TextBlockTest : public FigureTreeTest {
protected:
    TextBlockTest()
    {
        auto figure = std::make_unique<CTextFigure>(&Root(), CDPoint{});
        m_Figure = figure.get();
        Root().AddChild(std::move(figure));
        Place(
            *m_Figure,
            {.width = 200, .height = 100, .originX = 300, .originY = 200, .pinX = 100, .pinY = 50});
        Block().RecalcTransform();
        Refresh();
    }

    CTextBlock& Block() { return m_Figure->m_Block; }
    CUndoHistory& History() { return Drawing().GetUndoHistory(); }
    void Refresh() { Root().SetParentTransform(FigureTransform()); }

    /// Text and runs in one go: the Ends of the character and the paragraph runs.
    void SetLayout(const std::string& text, const std::vector<int>& charEnds,
                   const std::vector<int>& paraEnds)
    {
        CTextBlock& block = Block();
        block.SetText(text);
        block.DeleteCharRuns();
        block.DeleteParaRuns();
        for (std::size_t i = 0; i < charEnds.size(); ++i) {
            auto run = std::make_unique<CharRun>();
            run->End = charEnds[i];
            run->Size.SetValue(10 + static_cast<int>(i)); // each run its own format
            block.GetCharRuns().push_back(std::move(run));
        }
        for (std::size_t i = 0; i < paraEnds.size(); ++i) {
            auto run = std::make_unique<ParaRun>();
            run->End = paraEnds[i];
            run->LeftInd.SetValue(static_cast<double>(i) * 10);
            block.GetParaRuns().push_back(std::move(run));
        }
    }

    std::vector<int> CharEnds()
    {
        std::vector<int> ends;
        for (const auto& run : Block().GetCharRuns())
            ends.push_back(run->End);
        return ends;
    }

    std::vector<int> ParaEnds()
    {
        std::vector<int> ends;
        for (const auto& run : Block().GetParaRuns())
            ends.push_back(run->End);
        return ends;
    }

    /// The kinds of the records of the open step, front first.
    std::vector<int> RecordedKinds()
    {
        std::vector<int> kinds;
        if (const CEditStep* step = History().GetRecordingStep()) {
            for (std::size_t i = 0; i < step->GetSize(); ++i)
                kinds.push_back(step->GetAt(i)->GetKind());
        }
        return kinds;
    }

    /// Runs a command inside an edit step and a change of the page; TRUE when a step was kept.
    BOOL Run(const std::function<void()>& command)
    {
        m_Document.BeginEdit();
        m_Context.BeginChange();
        command();
        m_Context.EndChange();
        return m_Document.EndEdit();
    }

    CTextFigure* m_Figure = nullptr;
};
