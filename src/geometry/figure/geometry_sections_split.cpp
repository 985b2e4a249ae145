// Splitting one geometry section into two at a row, merging all sections into one path, and
// taking the formats of another figure (the format painter). Each is one undoable edit: the
// sections that go are kept whole in the records that put them back.

#include "core/format_groups.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace {

std::size_t At(int index)
{
    return static_cast<std::size_t>(index);
}

} // namespace

std::unique_ptr<CGeometryRow> CGeometryFigure::CopyRowForSection(const CGeometryRow& row)
{
    std::unique_ptr<CGeometryRow> copy = row.Clone(this);
    if (copy)
        copy->MoveToFigure(this); // the copy's cells are this figure's own, proportional ones
    return copy;
}

void CGeometryFigure::PutSectionInPlace(std::unique_ptr<CGeometrySection> section, int index)
{
    CGeometrySection& placed = *section;
    if (index >= GetGeometrySectionCount())
        m_Sections.push_back(std::move(section));
    else
        m_Sections[At(index)] = std::move(section);
    for (int r = 0; r < placed.GetRowCount(); ++r) {
        CGeometryRow& row = *placed.GetRow(r);
        row.SetFigure(this);
        row.SetSection(&placed);
        row.SetSectionIndex(index);
        row.SetRowIndex(r);
    }
    for (const auto& row : placed.m_Rows) {
        row->UpdateFactors();
        row->RecalcPoints();
    }
}

void CGeometryFigure::SettleAfterSectionEdit()
{
    FitToContents();
    if (m_pContext)
        m_pContext->BeginChange();
    ProcessChangeFlags();
    AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    if (m_pContext) {
        m_pContext->AddChangedFigure(this);
        m_pContext->EndChange();
    }
    Invalidate();
}

std::unique_ptr<SectionStateRecord> CGeometryFigure::TakeSectionForUndo(int index)
{
    CGeometrySection& section = *m_Sections[At(index)];
    for (int r = 0; r < section.GetRowCount(); ++r)
        ReleaseRowCells(index, r);
    ReleaseSectionCells(section);
    if (m_CurRow && m_CurRow->GetSection() == &section)
        m_CurRow = nullptr;
    std::unique_ptr<SectionStateRecord> state = MakeSectionState(index);
    state->section = std::move(m_Sections[At(index)]);
    return state;
}

BOOL CGeometryFigure::SplitGeometrySection(int section, int row)
{
    const CGeometrySection* old = GetGeometrySection(section);
    if (!old || row < 1 || row >= old->GetRowCount() - 1)
        return FALSE; // each piece keeps at least one segment
    const int kind = old->GetRow(row)->GetKind();
    const int nextKind = old->GetRow(row + 1)->GetKind();
    if (kind == RowKind::SplineStart || nextKind == RowKind::SplineKnot)
        return FALSE; // a spline is not cut between its knots

    // The pieces are made of copies first, so that a copy that fails changes nothing.
    auto first = std::make_unique<CGeometrySection>(this);
    auto second = std::make_unique<CGeometrySection>(this);
    const int secondIndex = GetGeometrySectionCount();
    const CDPoint cut = old->GetRow(row)->GetEndPoint();
    auto start = std::make_unique<CStartRow>(this, second.get(), secondIndex);
    start->X.SetDouble(cut.x);
    start->Y.SetDouble(cut.y);
    MakeCellProportional(&start->X, &Width);
    MakeCellProportional(&start->Y, &Height);
    second->AppendRow(std::move(start));
    for (int r = 0; r < old->GetRowCount(); ++r) {
        std::unique_ptr<CGeometryRow> copy = CopyRowForSection(*old->GetRow(r));
        if (!copy)
            return FALSE;
        (r <= row ? *first : *second).AppendRow(std::move(copy));
    }
    // A piece of a closed outline is an open path: no fill, no closing formulas.
    const bool wasClosed = old->IsClosed();
    for (CGeometrySection* piece : {first.get(), second.get()}) {
        piece->m_Visible.SetValue(old->m_Visible.GetValue());
        piece->m_Filled.SetValue(wasClosed ? 0 : old->m_Filled.GetValue());
        piece->m_Closed = 0;
    }

    Invalidate();
    std::unique_ptr<SectionStateRecord> state = TakeSectionForUndo(section);
    PutSectionInPlace(std::move(first), section);
    PutSectionInPlace(std::move(second), secondIndex);
    if (IsRecordingUndo()) {
        // Undone last to first: the second piece goes, the first, then the old section returns.
        AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::ReattachSection, this,
                                                    std::move(state)));
        AddUndoRecord(
            std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, section));
        AddUndoRecord(
            std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, secondIndex));
    }
    m_CurSection = section;
    SettleAfterSectionEdit();
    return TRUE;
}

BOOL CGeometryFigure::MergeGeometrySections()
{
    const int count = GetGeometrySectionCount();
    if (count < 2)
        return FALSE;

    // One path: the first section's rows, then each later section's rows, its Start row
    // becoming a line to its first point.
    auto merged = std::make_unique<CGeometrySection>(this);
    for (int s = 0; s < count; ++s) {
        const CGeometrySection& section = *m_Sections[At(s)];
        for (int r = 0; r < section.GetRowCount(); ++r) {
            const CGeometryRow& source = *section.GetRow(r);
            std::unique_ptr<CGeometryRow> copy;
            if (s > 0 && r == 0 && source.GetKind() == RowKind::Start) {
                auto line = std::make_unique<CPathRow>(this, merged->GetRowCount(), merged.get(), 0,
                                                       RowKind::LineTo);
                const CDPoint point = source.GetEndPoint();
                line->X.SetDouble(point.x);
                line->Y.SetDouble(point.y);
                const CDPoint before = merged->m_Rows.back()->GetEndPoint();
                line->A.SetDouble((before.x + point.x) / 2);
                line->B.SetDouble((before.y + point.y) / 2);
                for (CCell* cell : {static_cast<CCell*>(&line->X), static_cast<CCell*>(&line->A)})
                    MakeCellProportional(cell, &Width);
                for (CCell* cell : {static_cast<CCell*>(&line->Y), static_cast<CCell*>(&line->B)})
                    MakeCellProportional(cell, &Height);
                copy = std::move(line);
            } else {
                copy = CopyRowForSection(source);
            }
            if (!copy)
                return FALSE;
            merged->AppendRow(std::move(copy));
        }
    }
    const CGeometrySection& firstSection = *m_Sections.front();
    merged->m_Visible.SetValue(firstSection.m_Visible.GetValue());
    merged->m_Filled.SetValue(0);
    merged->m_Closed = 0;

    Invalidate();
    // The sections go last first, so that each record puts its section back at its index
    // when the step is undone (first to last).
    for (int s = count - 1; s >= 0; --s) {
        std::unique_ptr<SectionStateRecord> state = TakeSectionForUndo(s);
        m_Sections.erase(m_Sections.begin() + s);
        if (IsRecordingUndo())
            AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::ReattachSection, this,
                                                        std::move(state)));
    }
    PutSectionInPlace(std::move(merged), 0);
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, 0));
    m_CurSection = 0;
    m_CurRow = nullptr;
    // A path whose ends meet is closed and filled again.
    CloseMeetingSections();
    SettleAfterSectionEdit();
    return TRUE;
}

int CGeometryFigure::PasteFormat(int /*mode*/, std::span<CFigure* const> sources)
{
    CFigure* source = nullptr;
    for (CFigure* candidate : sources) {
        if (candidate && candidate != this) {
            source = candidate;
            break;
        }
    }
    if (!source)
        return 1; // nothing to take, nothing refused

    Invalidate();
    // The line and the fill with its shadow; each setter records the value it replaces.
    const LineFormat line = source->GetLineFormat();
    if (m_Line.LineStyle != line.LineStyle)
        SetLineStyle(line.LineStyle);
    if (m_Line.LineWidth != line.LineWidth)
        SetLineWidth(line.LineWidth);
    if (m_Line.LineColor != line.LineColor)
        SetLineColor(line.LineColor);
    if (m_Line.BeginArrow != line.BeginArrow)
        SetBeginArrow(line.BeginArrow);
    if (m_Line.EndArrow != line.EndArrow)
        SetEndArrow(line.EndArrow);
    if (m_Line.ArrowSize != line.ArrowSize)
        SetArrowSize(line.ArrowSize);
    const FillFormat& fill = source->GetFillFormat();
    if (m_Fill.FillForegnd.GetByte() != fill.FillForegnd.GetByte())
        SetFillForegnd(fill.FillForegnd.GetByte());
    if (m_Fill.FillBackgnd != fill.FillBackgnd)
        SetFillBackgnd(fill.FillBackgnd);
    if (m_Fill.FillPattern != fill.FillPattern)
        SetFillPattern(fill.FillPattern);
    if (m_Fill.ShadowForegnd != fill.ShadowForegnd)
        SetShadowForegnd(fill.ShadowForegnd);
    if (m_Fill.ShadowBackgnd != fill.ShadowBackgnd)
        SetShadowBackgnd(fill.ShadowBackgnd);
    if (m_Fill.ShadowPattern != fill.ShadowPattern)
        SetShadowPattern(fill.ShadowPattern);

    // The character, paragraph and block formats of the source's text, where both have text:
    // the first run of each kind formats the whole text here.
    CTextBlock* from = source->GetTextBlock(0);
    CTextBlock* to = &OwnText();
    if (from && to) {
        if (const CharRun* run = from->GetCharRun(0)) {
            const std::array<std::pair<DWORD, int>, 4> chars{{
                {CharChangeMask::Font, run->Font.GetInt()},
                {CharChangeMask::Size, run->Size.GetInt()},
                {CharChangeMask::Color, run->Color.GetByte()},
                {CharChangeMask::Style, run->Style.GetByte()},
            }};
            for (const auto& [mask, value] : chars)
                ApplyCharFormat(CharFormatChange(value, mask, 0, -1));
        }
        if (const ParaRun* run = from->GetParaRun(0)) {
            const std::array<std::pair<int, double>, 7> paras{{
                {TextEditKind::HAlign, run->HAlign.GetValue()},
                {TextEditKind::FirstInd, run->FirstInd.GetValue()},
                {TextEditKind::LeftInd, run->LeftInd.GetValue()},
                {TextEditKind::RightInd, run->RightInd.GetValue()},
                {TextEditKind::SpacingBefore, run->SpacingBefore.GetValue()},
                {TextEditKind::SpacingAfter, run->SpacingAfter.GetValue()},
                {TextEditKind::SpacingBetween, run->SpacingBetween.GetValue()},
            }};
            for (const auto& [kind, value] : paras)
                ApplyParaFormat(kind, ParaFormatChange(value, 0, -1));
        }
        const std::array<std::pair<int, const CCell*>, 6> block{{
            {TextEditKind::VerticalAlign, &from->VerticalAlign},
            {TextEditKind::TopMargin, &from->TopMargin},
            {TextEditKind::BottomMargin, &from->BottomMargin},
            {TextEditKind::LeftMargin, &from->LeftMargin},
            {TextEditKind::RightMargin, &from->RightMargin},
            {TextEditKind::TextBkgnd, &from->TextBkgnd},
        }};
        for (const auto& [kind, cell] : block)
            ApplyTextBlockFormat(kind, BlockFormatChange(cell->GetValue()));
    }
    UpdateBounds();
    AddChangeFlags(ChangeBit::Repaint);
    if (m_pContext) {
        m_pContext->AddChangedFigure(this);
        m_pContext->SetPageModified(TRUE);
    }
    Invalidate();
    return 1;
}
