// Editing a text block's text and runs: replacing a range, applying character, paragraph and
// block formats, splitting and merging runs, each change recorded while a step records.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "text/text_block.h"
#include "text/text_records.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// End is exclusive and doubles as the start of the next run: Ends 4, 8, 12 mean 0-4, 4-8 and 8-12.
// The index is not checked.
template <class Run>
int EndOf(const RunList<Run>& runs, int index)
{
    return runs[static_cast<std::size_t>(index)]->End;
}

} // namespace

// Yields nullptr for any other kind. ApplyParaFormat uses the result untested, so a kind that
// IsParagraphKind accepts must have a case here.
CCell* GetParaRunCell(ParaRun& run, int kind)
{
    switch (kind) {
    case TextEditKind::HAlign: return &run.HAlign;
    case TextEditKind::FirstInd: return &run.FirstInd;
    case TextEditKind::LeftInd: return &run.LeftInd;
    case TextEditKind::RightInd: return &run.RightInd;
    case TextEditKind::SpacingBefore: return &run.SpacingBefore;
    case TextEditKind::SpacingAfter: return &run.SpacingAfter;
    case TextEditKind::SpacingBetween: return &run.SpacingBetween;
    default: return nullptr;
    }
}

CCell* CTextBlock::ParaCell(ParaRun& run, int kind) const
{
    return GetParaRunCell(run, kind);
}

// nullptr marks a kind that is not a block format; ApplyBlockFormat then does nothing.
CCell* CTextBlock::BlockCell(int kind)
{
    switch (kind) {
    case TextEditKind::VerticalAlign: return &VerticalAlign;
    case TextEditKind::TopMargin: return &TopMargin;
    case TextEditKind::BottomMargin: return &BottomMargin;
    case TextEditKind::LeftMargin: return &LeftMargin;
    case TextEditKind::RightMargin: return &RightMargin;
    case TextEditKind::TextBkgnd: return &TextBkgnd;
    default: return nullptr;
    }
}

// ---- Replacing a range

BOOL CTextBlock::ReplaceRange(const TextRangeChange& change, BOOL recordUndo)
{
    // The text setter refuses a guarded text; the runs must then stay as they are too, or they
    // would no longer match the text.
    if (TheText.IsGuarded())
        return TRUE;
    // A copy, since the old text is still needed to build the new one and to fill the record.
    const std::string text = GetText();
    const int length = static_cast<int>(text.size());
    // Out-of-range input is cut to the text, and a reversed range becomes an empty one at start:
    // in a text of 10, 4 to 2 gives an insertion at 4, and 4 to 50 gives 4 to 10.
    const int start = std::clamp(change.start, 0, length);
    const int end = std::min(std::max(change.end, start), length);
    const int newLength = static_cast<int>(change.text.size());

    // The runs are adjusted while start and end still refer to the old text. Their records depend
    // on IsRecording alone; recordUndo governs only the text record below.
    AdjustRunsForReplace(newLength, start, end);
    if (!TheText.IsPlainValue()) {
        ClearFormulaUndoable(&TheText);
    } else if (recordUndo && IsRecording()) {
        // The record is the inverse replacement: the old characters, with the range the new ones
        // will fill. Replacing "bc" in "abcd" by "xyz" stores "bc" for 1 to 4. A text held by a
        // formula takes the other branch, where clearing the formula stands in for this record.
        AddRecord(std::make_unique<CEditRecord>(
            TextEditKind::ReplaceText, m_pOwner,
            std::make_unique<TextRangeChange>(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                start, start + newLength, change.view)));
    }
    SetText(text.substr(0, static_cast<std::size_t>(start)) + change.text +
            text.substr(static_cast<std::size_t>(end)));
    if (recordUndo)
        CellChanged(TheText);
    NoteCellChanged(&TheText);
    return TRUE;
}

// The paragraphs that end inside or at the end of the replaced range go, and the paragraph in
// which the range ends takes over its start and the new text; then the character runs, where
// an insertion at the start of a run goes to the run before the caret. Undoing the text
// record repeats this for the inverse replacement; only the End of the run that takes over the
// range is recorded, when that replay could not find it again.
void CTextBlock::AdjustRunsForReplace(int newLength, int start, int end)
{
    // How far everything behind the range moves: 5 characters in place of 3 give +2, a deletion
    // gives a negative number.
    const int delta = newLength - (end - start);

    int last = 0;
    const int firstPara = FindParaRange(start, end, &last);
    if (firstPara != -1) {
        const int count = static_cast<int>(m_Paragraf.size());
        // A paragraph that reaches beyond the range survives, and so does the final one, because
        // some paragraph must remain to take over the range.
        if (end < EndOf(m_Paragraf, last) || last == count - 1)
            --last;
        // Going backwards keeps the indices still to be removed valid.
        for (int i = last; i >= firstPara; --i)
            RemoveParaRun(i);
        if (static_cast<std::size_t>(firstPara) < m_Paragraf.size()) {
            ParaRun& run = *m_Paragraf[static_cast<std::size_t>(firstPara)];
            // The surviving run ends after the new text plus whatever it had beyond the range.
            // With Ends 5, 10, 20 and a deletion of 3 to 12, the first two go and the third gets 3
            // + 0 + (20 - 12) = 11, the new text length.
            run.End = start + newLength + std::max(0, run.End - end);
            for (std::size_t i = static_cast<std::size_t>(firstPara) + 1; i < m_Paragraf.size();
                 ++i)
                m_Paragraf[i]->End += delta;
        }
    }

    if (m_Character.empty())
        return;
    // A single run covers the whole text, so moving its End is enough.
    if (m_Character.size() == 1) {
        m_Character.front()->End += delta;
        return;
    }
    const int first = FindCharRange(start, end, &last);
    if (first == -1)
        return;
    // The run in which the range ends keeps its rest and must not be removed.
    if (end < EndOf(m_Character, last))
        --last;
    // Read now, because removing the runs behind it overwrites this End: TakeCharRun hands each
    // removed range to the run before.
    const int firstEnd = EndOf(m_Character, first);
    // The range runs from run `first` into the next run, which keeps the rest of it: no run
    // comes back on undo to mark where run `first` ended.
    const bool intoNextRun = last == first && firstEnd < end;
    for (int i = last; i > first; --i)
        RemoveCharRun(i);
    // Run `first` loses its beginning too, which decides whether it can vanish entirely or leave
    // an insertion to its predecessor.
    const bool atStart = first == 0 ? start == 0 : start == EndOf(m_Character, first - 1);
    int j = first;
    // A deletion that swallows run `first` whole removes it. For the very first run j becomes -1,
    // so no run takes over the range and all that are left simply shift.
    if (atStart && end >= EndOf(m_Character, first) && m_Character.size() > 1 && newLength == 0) {
        RemoveCharRun(first);
        j = first - 1;
    } else if (start == end && atStart && first > 0) {
        j = first - 1;
    }
    // A deletion from the start of a run that stays: replaying the inverse insertion would
    // give the characters to the run before, so that run's End is recorded.
    if (newLength == 0 && atStart && first > 0 && j == first && end < EndOf(m_Character, first) &&
        IsRecording()) {
        AddRecord(std::make_unique<CEditRecord>(TextEditKind::SetCharRunEnd, m_pOwner,
                                                std::make_unique<RunEndPayload>(first - 1, start)));
    }
    if (j >= 0) {
        CharRun& run = *m_Character[static_cast<std::size_t>(j)];
        // With Ends 4, 8, 12 and a deletion of 2 to 10, run 1 is gone and run 0 has End 8 by now,
        // so it gets 2 + 0 + max(0, 8 - 10) = 2; the last run moves from 12 to 4. Without the max,
        // a run that ended inside the range would come out too short.
        run.End = start + newLength + std::max(0, run.End - end);
        // Replaying the inverse replacement would give the characters that came from the
        // next run to run j; its End is recorded so that undo gives them back.
        if (intoNextRun && j == first && IsRecording()) {
            AddRecord(std::make_unique<CEditRecord>(TextEditKind::SetCharRunEnd, m_pOwner,
                                                    std::make_unique<RunEndPayload>(j, firstEnd)));
        }
    }
    for (std::size_t i = static_cast<std::size_t>(j + 1); i < m_Character.size(); ++i)
        m_Character[i]->End += delta;
}

// Finds the runs touched by a range. A position on a boundary belongs to the run after it, and one
// behind all runs to the last run; *lastIndex is the run in which the range ends. With Ends 4, 8,
// 12, the range 4 to 8 touches only run 1, while 2 to 6 gives 0 and 1. On -1, *lastIndex is left
// unset.
int CTextBlock::FindCharRange(int first, int last, int* lastIndex) const
{
    const int count = static_cast<int>(m_Character.size());
    if (first > last || count == 0)
        return -1;
    if (count == 1) {
        *lastIndex = 0;
        return 0;
    }
    int result = count - 1;
    for (int i = 0; i < count; ++i) {
        if (EndOf(m_Character, i) > first) {
            result = i;
            break;
        }
    }
    *lastIndex = count - 1;
    for (int i = result; i < count; ++i) {
        if (EndOf(m_Character, i) >= last) {
            *lastIndex = i;
            break;
        }
    }
    return result;
}

// Unlike FindCharRange, *lastIndex moves on only over paragraphs that end within the range: with
// Ends 4, 8, 12, the range 2 to 6 gives 0 and 0, and 2 to 8 gives 0 and 1. A caret at the very end
// of the text belongs to the final paragraph; beyond it the result is -1 and *lastIndex is the run
// count, which is no valid index.
int CTextBlock::FindParaRange(int first, int last, int* lastIndex) const
{
    const int count = static_cast<int>(m_Paragraf.size());
    if (first > last || count == 0)
        return -1;
    if (count == 1) {
        *lastIndex = 0;
        return 0;
    }
    int result = -1;
    for (int i = 0; i < count; ++i) {
        if (EndOf(m_Paragraf, i) > first) {
            result = i;
            break;
        }
    }
    if (result == -1 && first == EndOf(m_Paragraf, count - 1))
        result = count - 1;
    if (result == -1) {
        *lastIndex = count;
        return -1;
    }
    // Extends over each following paragraph whose End does not pass the end of the range.
    int index = result;
    while (index + 1 < count && EndOf(m_Paragraf, index + 1) <= last)
        ++index;
    *lastIndex = index;
    return result;
}

// ---- Character formats

CharRun* CTextBlock::SplitCharRunsFor(int start, int end, int* cursor, BOOL recordUndo)
{
    int d = std::max(*cursor, 0);
    *cursor = -1;
    if (m_Character.empty())
        return nullptr;
    // An empty text has a run that ends at 0; it is returned although the range is empty, so that
    // a format can be set before anything is typed.
    if (m_Character.front()->End == 0)
        return m_Character.front().get();
    if (start >= end)
        return nullptr;
    const int count = static_cast<int>(m_Character.size());
    d = std::min(d, count);
    // e is the start of the run under examination, taken from the End of the one before.
    int e = d == 0 ? 0 : EndOf(m_Character, d - 1);
    for (int s = d; s < static_cast<int>(m_Character.size()); ++s) {
        if (start >= EndOf(m_Character, s)) {
            e = EndOf(m_Character, s);
            continue;
        }
        if (e < start) {
            // The range starts inside run s: the copy after it continues from the start.
            auto copy = std::make_unique<CharRun>(*m_Character[static_cast<std::size_t>(s)]);
            // The copy keeps the old End while run s is cut back to start; the step to s + 1 then
            // makes the copy the run to be returned.
            InsertCharRun(std::move(copy), s + 1, start, recordUndo);
            ++s;
        }
        // The range goes on into the next run, so the cursor points there. A run that ends exactly
        // at `end` leaves the cursor at -1.
        if (EndOf(m_Character, s) < end) {
            *cursor = s + 1;
        } else if (end < EndOf(m_Character, s)) {
            auto copy = std::make_unique<CharRun>(*m_Character[static_cast<std::size_t>(s)]);
            // Here the copy is the part behind the range and keeps the old format, while run s now
            // ends at `end`.
            InsertCharRun(std::move(copy), s + 1, end, recordUndo);
        }
        return m_Character[static_cast<std::size_t>(s)].get();
    }
    return nullptr;
}

// Walks the range run by run, splitting at its edges, and sets one property per call: the first
// match among font, size, colour and style, or else single style bits. An end of -1 stands for the
// end of the text.
void CTextBlock::ApplyCharFormat(const CharFormatChange& change, BOOL recordUndo, BOOL notify)
{
    const DWORD mask = change.mask;
    // Holds when the mask names nothing but style bits and at least one of the lowest four.
    const bool styleBits = (mask & ~CharChangeMask::StyleBits) == 0 && (mask & 0xF) != 0;
    if (!(mask & (CharChangeMask::Font | CharChangeMask::Size | CharChangeMask::Color |
                  CharChangeMask::Style)) &&
        !styleBits)
        return; // names no property
    if (notify)
        InvalidateOwner();
    const int end = change.end == -1 ? GetTextLength() : change.end;
    int cursor = 0;
    int runStart = change.start;
    do {
        // The walk goes on by cursor, not by index, because each call may insert runs.
        CharRun* run = SplitCharRunsFor(runStart, end, &cursor, recordUndo);
        if (!run)
            break;
        CCell* cell = nullptr;
        double value = change.value;
        if (mask & CharChangeMask::Font) {
            cell = &run->Font;
        } else if (mask & CharChangeMask::Size) {
            cell = &run->Size;
        } else if (mask & CharChangeMask::Color) {
            cell = &run->Color;
        } else if (mask & CharChangeMask::Style) {
            cell = &run->Style;
        } else {
            cell = &run->Style;
            // Only the bits the mask selects change, whatever else the value holds.
            value =
                (run->Style.GetByte() & ~mask & 0xFF) | (static_cast<DWORD>(change.value) & mask);
        }
        // In a do-while, continue goes to the cursor test, so the runs after a guarded one are
        // still visited.
        if (cell->IsGuarded())
            continue; // this run keeps its format
        // The record covers only this run's part of the range, since each run may have had a
        // different value; it must be made before the cell is overwritten. A value that is already
        // right needs none.
        if (recordUndo && IsRecording() && cell->GetValue() != value) {
            AddRecord(std::make_unique<CEditRecord>(
                TextEditKind::CharFormat, m_pOwner,
                std::make_unique<CharFormatChange>(static_cast<int>(cell->GetValue()), mask,
                                                   runStart, run->End, change.view)));
        }
        ClearFormulaUndoable(cell);
        cell->SetValue(value);
        if (notify) {
            CellChanged(*cell);
            NoteCellChanged(cell);
        }
        runStart = run->End;
    } while (cursor != -1);
}

// Applies only what differs between the two runs, one call per property. The range and view in
// `change` come from the caller, while its value and mask are overwritten and keep the last
// difference afterwards.
BOOL CTextBlock::ApplyRunDifferences(const CharRun& oldRun, const CharRun& newRun,
                                     CharFormatChange& change)
{
    BOOL any = FALSE;
    // All values are read before the first change, so formatting a run that is itself one of the
    // arguments cannot disturb the later comparisons.
    const struct {
        int oldValue;
        int newValue;
        DWORD mask;
    } properties[] = {
        {oldRun.Font.GetInt(), newRun.Font.GetInt(), CharChangeMask::Font},
        {oldRun.Size.GetInt(), newRun.Size.GetInt(), CharChangeMask::Size},
        {oldRun.Color.GetByte(), newRun.Color.GetByte(), CharChangeMask::Color},
        {oldRun.Style.GetByte(), newRun.Style.GetByte(), CharChangeMask::Style},
    };
    for (const auto& p : properties) {
        if (p.oldValue == p.newValue)
            continue;
        change.value = p.newValue;
        change.mask = p.mask;
        ApplyCharFormat(change, TRUE, TRUE);
        any = TRUE;
    }
    return any;
}

// ---- Paragraph and block formats

int CTextBlock::ApplyParaFormat(int kind, const ParaFormatChange& change, BOOL recordUndo,
                                BOOL notify)
{
    if (!TextEditKind::IsParagraphKind(kind))
        return -1;
    if (notify)
        InvalidateOwner();
    const int end = change.end == -1 ? GetTextLength() : change.end;
    int last = 0;
    const int first = FindParaRange(change.start, end, &last);
    if (first == -1)
        return -1;
    last = std::min(last, static_cast<int>(m_Paragraf.size()) - 1);
    int start = change.start;
    for (int i = first; i <= last; ++i) {
        ParaRun& run = *m_Paragraf[static_cast<std::size_t>(i)];
        CCell* cell = ParaCell(run, kind);
        if (cell->IsGuarded())
            continue;
        if (recordUndo && IsRecording() && cell->GetValue() != change.value) {
            // The first record starts where the change does and each later one at the End of the
            // last paragraph changed: Ends 5 and 10 with the change 2 to 10 give records for 2 to
            // 5 and 5 to 10.
            AddRecord(std::make_unique<CEditRecord>(
                kind, m_pOwner,
                std::make_unique<ParaFormatChange>(cell->GetValue(), start, run.End, change.view)));
        }
        ClearFormulaUndoable(cell);
        cell->SetValue(change.value);
        if (notify) {
            CellChanged(*cell);
            NoteCellChanged(cell);
        }
        start = run.End;
    }
    return last + 1;
}

// Margins, vertical alignment and background belong to the block as a whole, so there is no range.
// The old value is recorded before the formula is cleared and the new value set.
void CTextBlock::ApplyBlockFormat(int kind, const BlockFormatChange& change)
{
    CCell* cell = BlockCell(kind);
    if (!cell)
        return;
    InvalidateOwner();
    if (cell->IsGuarded())
        return;
    if (IsRecording() && cell->GetValue() != change.value) {
        AddRecord(std::make_unique<CEditRecord>(
            kind, m_pOwner, std::make_unique<BlockFormatChange>(cell->GetValue(), change.view)));
    }
    ClearFormulaUndoable(cell);
    cell->SetValue(change.value);
    CellChanged(*cell);
    NoteCellChanged(cell);
}

// ---- The elementary run changes

BOOL CTextBlock::InsertCharRun(std::unique_ptr<CharRun> run, int index, int previousEnd,
                               BOOL recordUndo)
{
    if (!run || index < 0 || static_cast<std::size_t>(index) > m_Character.size())
        return FALSE;
    if (recordUndo && IsRecording())
        AddRecord(std::make_unique<CEditRecord>(TextEditKind::RemoveCharRun, m_pOwner, index));
    m_Character.insert(m_Character.begin() + index, std::move(run));
    if (index > 0)
        m_Character[static_cast<std::size_t>(index) - 1]->End = previousEnd;
    return TRUE;
}

// The counterpart for paragraphs, with the same contract: RemoveParaRun records just the run,
// index and previous End that are needed here.
BOOL CTextBlock::InsertParaRun(std::unique_ptr<ParaRun> run, int index, int previousEnd,
                               BOOL recordUndo)
{
    if (!run || index < 0 || static_cast<std::size_t>(index) > m_Paragraf.size())
        return FALSE;
    if (recordUndo && IsRecording())
        AddRecord(std::make_unique<CEditRecord>(TextEditKind::RemoveParaRun, m_pOwner, index));
    m_Paragraf.insert(m_Paragraf.begin() + index, std::move(run));
    if (index > 0)
        m_Paragraf[static_cast<std::size_t>(index) - 1]->End = previousEnd;
    return TRUE;
}

// Detaches a run and passes ownership to the caller without recording; nullptr for a bad index.
// Taking the middle one of Ends 4, 8, 12 leaves 8, 12. For index 0 nothing has to be set, as the
// next run then begins at 0.
std::unique_ptr<CharRun> CTextBlock::TakeCharRun(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Character.size())
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    std::unique_ptr<CharRun> run = std::move(m_Character[at]);
    m_Character.erase(m_Character.begin() + index);
    if (index > 0)
        m_Character[at - 1]->End = run->End; // the run before takes over its range
    ReleaseCharRunCells(*run);
    return run;
}

std::unique_ptr<ParaRun> CTextBlock::TakeParaRun(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Paragraf.size())
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    std::unique_ptr<ParaRun> run = std::move(m_Paragraf[at]);
    m_Paragraf.erase(m_Paragraf.begin() + index);
    // The following run takes over the removed range; without one the run before does, so
    // that the last run still ends at the end of the text.
    if (index > 0 && at == m_Paragraf.size())
        m_Paragraf[at - 1]->End = run->End;
    ReleaseParaRunCells(*run);
    return run;
}

// Removal with a record that owns the detached run, so undo can put the same run back.
BOOL CTextBlock::RemoveCharRun(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Character.size())
        return FALSE;
    // Must be read before TakeCharRun, which overwrites the End of the run before.
    const int previousEnd = index > 0 ? EndOf(m_Character, index - 1) : 0;
    std::unique_ptr<CharRun> run = TakeCharRun(index);
    if (IsRecording()) {
        AddRecord(std::make_unique<CEditRecord>(
            TextEditKind::InsertCharRun, m_pOwner,
            std::make_unique<CharRunPayload>(std::move(run), index, previousEnd)));
    }
    return TRUE; // unless a record took it, the run goes here
}

BOOL CTextBlock::RemoveParaRun(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Paragraf.size())
        return FALSE;
    // Saved first, because TakeParaRun changes this End when the last paragraph goes.
    const int previousEnd = index > 0 ? EndOf(m_Paragraf, index - 1) : 0;
    std::unique_ptr<ParaRun> run = TakeParaRun(index);
    if (IsRecording()) {
        AddRecord(std::make_unique<CEditRecord>(
            TextEditKind::InsertParaRun, m_pOwner,
            std::make_unique<ParaRunPayload>(std::move(run), index, previousEnd)));
    }
    return TRUE;
}

// Moves one boundary and records the old one if it differs. The neighbours are not checked, so the
// caller must keep the Ends in ascending order.
BOOL CTextBlock::SetCharRunEnd(int index, int end)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Character.size())
        return FALSE;
    CharRun& run = *m_Character[static_cast<std::size_t>(index)];
    if (IsRecording() && end != run.End) {
        AddRecord(std::make_unique<CEditRecord>(TextEditKind::SetCharRunEnd, m_pOwner,
                                                std::make_unique<RunEndPayload>(index, run.End)));
    }
    run.End = end;
    return TRUE;
}

BOOL CTextBlock::MergeCharRuns()
{
    BOOL removed = FALSE;
    // The size test keeps the unsigned index from wrapping below zero on an empty list, and going
    // backwards means that an erasure does not shift the pairs still to be compared.
    for (std::size_t b = m_Character.size() > 0 ? m_Character.size() - 1 : 0; b >= 1; --b) {
        if (!m_Character[b - 1]->IsSameFormat(*m_Character[b]))
            continue;
        ReleaseCharRunCells(*m_Character[b]);
        m_Character.erase(m_Character.begin() + static_cast<std::ptrdiff_t>(b));
        removed = TRUE;
    }
    // Runs that end at 0 format nothing; all of them go, so that what is written once is
    // written the same way again.
    while (m_Character.size() > 1 && m_Character.front()->End == 0) {
        ReleaseCharRunCells(*m_Character.front());
        m_Character.erase(m_Character.begin());
        removed = TRUE;
    }
    return removed;
}

BOOL CTextBlock::MergeParaRuns()
{
    BOOL removed = FALSE;
    // The final paragraph run is never compared or removed.
    for (std::size_t b = m_Paragraf.size() > 1 ? m_Paragraf.size() - 2 : 0; b >= 1; --b) {
        if (!m_Paragraf[b - 1]->IsSameFormat(*m_Paragraf[b]))
            continue;
        ReleaseParaRunCells(*m_Paragraf[b]);
        m_Paragraf.erase(m_Paragraf.begin() + static_cast<std::ptrdiff_t>(b));
        removed = TRUE;
    }
    // The size test always leaves one paragraph, even one that ends at 0 in an empty text.
    while (m_Paragraf.size() > 1 && m_Paragraf.front()->End == 0) {
        ReleaseParaRunCells(*m_Paragraf.front());
        m_Paragraf.erase(m_Paragraf.begin());
        removed = TRUE;
    }
    return removed;
}

// Leaves one run of each kind over the whole text. Going backwards, each character run passes its
// range forward to the one before: 4, 8, 12 becomes 4, 12 and then 12.
void CTextBlock::CollapseRuns()
{
    const int length = GetTextLength();
    for (int i = static_cast<int>(m_Character.size()) - 1; i >= 1; --i)
        RemoveCharRun(i);
    for (int i = static_cast<int>(m_Paragraf.size()) - 1; i >= 1; --i)
        RemoveParaRun(i);
    SetCharRunEnd(0, length);
    if (!m_Paragraf.empty())
        m_Paragraf.front()->End = length;
}

// Sets the text without records for the runs and adjusts only the first run of each kind, so the
// block should hold no more than one of each, as after CollapseRuns.
void CTextBlock::SetPlainText(const std::string& text, const BYTE* charset, const CharRun* format)
{
    SetText(text);
    const int length = GetTextLength();
    if (CharRun* run = GetCharRun(0)) {
        // The format is copied before the charset is applied, so the font is looked up from the
        // copied one and not overwritten by it.
        if (format)
            run->CopyFormat(*format);
        run->End = length;
        if (charset)
            run->Font.SetValue(FindFontForCharset(run->Font.GetInt(), *charset));
    }
    if (ParaRun* run = GetParaRun(0))
        run->End = length;
}

// Clears through the owner when there is one. A block without an owner clears the cell directly,
// and there a guarded cell keeps its formula; a null cell is ignored.
void CTextBlock::ClearFormulaUndoable(CCell* cell)
{
    if (!cell)
        return;
    if (m_pOwner) {
        m_pOwner->ClearCellFormula(cell, TRUE);
        return;
    }
    if (!cell->IsGuarded())
        cell->ClearFormula();
}
