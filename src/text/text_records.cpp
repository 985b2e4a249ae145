// Running the edit records of a text block and building their inverses for undo and redo.

#include "text/text_records.h"

#include "figure/figure.h"
#include "text/text_block.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The payload moves into the new record, which is built with the figure's address. A payload made
// from old values turns the record into an inverse.
std::unique_ptr<CEditRecord> MakeRecord(int kind, CFigure& figure,
                                        std::unique_ptr<CEditPayload> payload)
{
    return std::make_unique<CEditRecord>(kind, &figure, std::move(payload));
}

// The value of a run's cell that a character change of this mask sets.
int CharValue(const CharRun& run, DWORD mask)
{
    // The tests run in the order CharChangeMask gives, so a mask with several high bits yields the
    // value of the first one matched: Font and Size together answer the font.
    if (mask & CharChangeMask::Font)
        return run.Font.GetInt();
    if (mask & CharChangeMask::Size)
        return run.Size.GetInt();
    if (mask & CharChangeMask::Color)
        return run.Color.GetByte();
    // The byte is returned unmasked. For mask 0x1 and a style of 0x3 the value is 3, and the mask
    // stored beside it in the inverse names the bit that counts.
    return run.Style.GetByte(); // the whole byte, or the bits of it the mask names
}

// Moves the run between two payloads of the same run type. A record whose payload is of the other
// type fails the cast, which lets HandOverTextRun try both types in turn.
template <class Run>
bool HandOverRun(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<EditPayloadRef<Run>>();
    auto* target = to.GetPayloadAs<EditPayloadRef<Run>>();
    // A target that already holds a run is refused, since assigning over it would destroy that
    // run.
    if (!source || !target || !source->run || target->run)
        return false;
    target->run = std::move(source->run);
    return true;
}

} // namespace

// Dispatches on the record's kind. Running can change the record itself: an insertion gives its
// run away, so running it again finds no run and answers FALSE, while a removal gains a payload
// holding the run it took out.
BOOL RunTextEditRecord(CFigure& figure, CEditRecord& record)
{
    const int kind = record.GetKind();
    // The kind is tested before the block, so a foreign kind answers FALSE even on a figure
    // without a text block.
    if (!TextEditKind::IsTextKind(kind))
        return FALSE;
    // A figure without a text block has nothing for a text record to change.
    CTextBlock* block = figure.GetTextBlock(0);
    if (!block)
        return TRUE;
    switch (kind) {
    case TextEditKind::RotateText: {
        const auto* turn = record.GetPayloadAs<TextTurnPayload>();
        if (!turn)
            return FALSE;
        block->RotateText(turn->angle, turn->point);
        return TRUE;
    }
    case TextEditKind::SetTextBox: {
        const auto* box = record.GetPayloadAs<TextBoxState>();
        if (!box)
            return FALSE;
        block->SetTextBox(*box);
        return TRUE;
    }
    case TextEditKind::MoveText: {
        const auto* move = record.GetPayloadAs<PointPayload>();
        if (!move)
            return FALSE;
        block->MoveTextBy(move->point);
        return TRUE;
    }
    case TextEditKind::CharFormat: {
        // A record without its change (an inverse that found no run) does nothing.
        const auto* change = record.GetPayloadAs<CharFormatChange>();
        if (!change)
            return TRUE;
        figure.ApplyCharFormat(*change);
        return TRUE;
    }
    case TextEditKind::InsertCharRun: {
        auto* payload = record.GetPayloadAs<CharRunPayload>();
        // An index equal to the run count is accepted and means appending: with 3 runs, 0 to 3 are
        // valid. All tests come before the move, because afterwards the payload no longer owns the
        // run.
        if (!payload || !payload->run || payload->index < 0 ||
            static_cast<std::size_t>(payload->index) > block->GetCharRunCount())
            return FALSE; // a refused run stays with the record
        return block->InsertCharRun(std::move(payload->run), payload->index, payload->previousEnd,
                                    TRUE);
    }
    case TextEditKind::InsertParaRun: {
        auto* payload = record.GetPayloadAs<ParaRunPayload>();
        if (!payload || !payload->run || payload->index < 0 ||
            static_cast<std::size_t>(payload->index) > block->GetParaRunCount())
            return FALSE;
        return block->InsertParaRun(std::move(payload->run), payload->index, payload->previousEnd,
                                    TRUE);
    }
    case TextEditKind::RemoveCharRun: {
        // The record keeps the run for its inverse, which puts the very run back.
        std::unique_ptr<CharRun> run = block->TakeCharRun(record.GetValue());
        if (!run)
            return FALSE;
        // The 0 for previousEnd is only a filler. HandOverRun moves nothing but the run, and the
        // inverse already holds the real previousEnd, read before the removal.
        record.SetPayload(std::make_unique<CharRunPayload>(std::move(run), record.GetValue(), 0));
        return TRUE;
    }
    case TextEditKind::RemoveParaRun: {
        std::unique_ptr<ParaRun> run = block->TakeParaRun(record.GetValue());
        if (!run)
            return FALSE;
        record.SetPayload(std::make_unique<ParaRunPayload>(std::move(run), record.GetValue(), 0));
        return TRUE;
    }
    case TextEditKind::SetCharRunEnd: {
        const auto* end = record.GetPayloadAs<RunEndPayload>();
        if (!end)
            return FALSE;
        return block->SetCharRunEnd(end->index, end->end);
    }
    case TextEditKind::ReplaceText: {
        const auto* change = record.GetPayloadAs<TextRangeChange>();
        if (!change)
            return TRUE; // a record without its text does nothing
        return block->ReplaceRange(*change, TRUE);
    }
    default: break;
    }
    // The paragraph and block kinds are consecutive ranges that each share one payload type, so
    // they are handled here by range instead of by case.
    if (TextEditKind::IsParagraphKind(kind)) {
        const auto* change = record.GetPayloadAs<ParaFormatChange>();
        if (!change)
            return TRUE; // an inverse that found no paragraph
        // A record stands for the one paragraph in which its range starts: the range up to
        // that paragraph's End would also take in an empty paragraph that follows it.
        figure.ApplyParaFormat(
            kind, ParaFormatChange(change->value, change->start, change->start, change->view));
        return TRUE;
    }
    if (TextEditKind::IsBlockKind(kind)) {
        const auto* change = record.GetPayloadAs<BlockFormatChange>();
        if (!change)
            return FALSE;
        figure.ApplyTextBlockFormat(kind, *change);
        return TRUE;
    }
    return FALSE;
}

// Must be called before the record runs, because old values, Ends and text are read from the live
// block. Most inverses keep the kind and carry the old state; run insertions and removals turn
// into each other.
std::unique_ptr<CEditRecord> MakeTextInverseRecord(const CEditRecord& record, CFigure& figure)
{
    CTextBlock* block = figure.GetTextBlock(0);
    if (!block)
        return nullptr;
    const int kind = record.GetKind();
    switch (kind) {
    case TextEditKind::RotateText: {
        const auto* turn = record.GetPayloadAs<TextTurnPayload>();
        if (!turn)
            return nullptr;
        return MakeRecord(kind, figure,
                          std::make_unique<TextTurnPayload>(turn->point, -turn->angle));
    }
    case TextEditKind::SetTextBox: return MakeRecord(kind, figure, block->GetTextBoxState());
    case TextEditKind::MoveText: {
        const auto* move = record.GetPayloadAs<PointPayload>();
        if (!move)
            return nullptr;
        return MakeRecord(kind, figure,
                          std::make_unique<PointPayload>(CDPoint(-move->point.x, -move->point.y)));
    }
    case TextEditKind::CharFormat: {
        const auto* change = record.GetPayloadAs<CharFormatChange>();
        if (!change)
            return nullptr;
        int last = 0;
        // The end of -1 is resolved only for this lookup. The inverse is given change->end as it
        // stands, so an open range stays open.
        const int end = change->end == -1 ? block->GetTextLength() : change->end;
        const CharRun* run = block->GetCharRun(block->FindCharRange(change->start, end, &last));
        if (!run)
            return nullptr;
        return MakeRecord(kind, figure,
                          std::make_unique<CharFormatChange>(CharValue(*run, change->mask),
                                                             change->mask, change->start,
                                                             change->end, change->view));
    }
    case TextEditKind::InsertCharRun:
    case TextEditKind::InsertParaRun: {
        // The record's value is the fallback index; a payload of either run type overrides it.
        int index = record.GetValue();
        if (const auto* payload = record.GetPayloadAs<CharRunPayload>())
            index = payload->index;
        if (const auto* payload = record.GetPayloadAs<ParaRunPayload>())
            index = payload->index;
        // Adding 2 turns InsertCharRun (82) into RemoveCharRun (84) and InsertParaRun (83) into
        // RemoveParaRun (85), so these constants must keep that distance.
        return std::make_unique<CEditRecord>(kind + 2, &figure, index);
    }
    case TextEditKind::RemoveCharRun: {
        const int index = record.GetValue();
        // With runs ending at 4, 9 and 12, removing index 1 records index 1 and previousEnd 4. The
        // first run has no predecessor and records 0. The run itself is still in the block, so the
        // payload starts with null and is filled by HandOverTextRun.
        const CharRun* before = index > 0 ? block->GetCharRun(index - 1) : nullptr;
        return MakeRecord(
            TextEditKind::InsertCharRun, figure,
            std::make_unique<CharRunPayload>(nullptr, index, before ? before->End : 0));
    }
    case TextEditKind::RemoveParaRun: {
        const int index = record.GetValue();
        const ParaRun* before = index > 0 ? block->GetParaRun(index - 1) : nullptr;
        return MakeRecord(
            TextEditKind::InsertParaRun, figure,
            std::make_unique<ParaRunPayload>(nullptr, index, before ? before->End : 0));
    }
    case TextEditKind::SetCharRunEnd: {
        const auto* end = record.GetPayloadAs<RunEndPayload>();
        // The index has to be checked here because the run's End is read below without a null
        // test.
        if (!end || end->index < 0 ||
            static_cast<std::size_t>(end->index) >= block->GetCharRunCount())
            return nullptr;
        return MakeRecord(
            kind, figure,
            std::make_unique<RunEndPayload>(end->index, block->GetCharRun(end->index)->End));
    }
    case TextEditKind::ReplaceText: {
        const auto* change = record.GetPayloadAs<TextRangeChange>();
        // An empty record is returned instead of null; RunTextEditRecord accepts it, answers TRUE
        // and changes nothing.
        if (!change || block->GetTheTextCell().IsGuarded())
            return std::make_unique<CEditRecord>(kind, &figure);
        const std::string text = block->GetText();
        const int length = static_cast<int>(text.size());
        // Start is limited to the text, then end is raised to at least start and cut at the
        // length, so the substr below stays in range and a reversed range becomes empty.
        const int start = std::clamp(change->start, 0, length);
        const int end = std::min(std::max(change->end, start), length);
        // The inverse's range spans the new text, not the old. Replacing 1 to 3 of "Hello" with
        // "XYZ" gives "HXYZlo"; the inverse puts "el" over 1 to 4.
        return MakeRecord(
            kind, figure,
            std::make_unique<TextRangeChange>(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                start, start + static_cast<int>(change->text.size()), change->view));
    }
    default: break;
    }
    if (TextEditKind::IsParagraphKind(kind)) {
        const auto* change = record.GetPayloadAs<ParaFormatChange>();
        if (!change)
            return nullptr;
        int last = 0;
        const int first = block->FindParaRange(change->start, change->start, &last);
        ParaRun* run = first == -1 ? nullptr : block->GetParaRun(first);
        if (!run)
            return nullptr;
        return MakeRecord(kind, figure,
                          std::make_unique<ParaFormatChange>(GetParaRunCell(*run, kind)->GetValue(),
                                                             change->start, change->end,
                                                             change->view));
    }
    if (TextEditKind::IsBlockKind(kind)) {
        const auto* change = record.GetPayloadAs<BlockFormatChange>();
        if (!change)
            return nullptr;
        // The order must follow the constants from VerticalAlign (97) to TextBkgnd (102), since
        // the kind's distance from 97 is the index: LeftMargin, 100, picks entry 3. IsBlockKind
        // keeps the index within the array.
        const CCell* cells[] = {&block->VerticalAlign, &block->TopMargin,   &block->BottomMargin,
                                &block->LeftMargin,    &block->RightMargin, &block->TextBkgnd};
        const double value = cells[kind - TextEditKind::VerticalAlign]->GetValue();
        return MakeRecord(kind, figure, std::make_unique<BlockFormatChange>(value, change->view));
    }
    return nullptr;
}

// Call it after the removal has run, as only then does its record own the run; the inverse must
// have been made before that. The paragraph type is tried only when the character type moved
// nothing.
bool HandOverTextRun(CEditRecord& run, CEditRecord& inverse)
{
    return HandOverRun<CharRun>(run, inverse) || HandOverRun<ParaRun>(run, inverse);
}
