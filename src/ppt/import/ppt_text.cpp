// The texts of a presentation: the text atoms of a ClientTextbox or of the slide list's outline
// texts, their paragraph and character runs, and the master's text styles by text type and
// indent level.

#include "figure/figure.h"
#include "platform/text/code_page.h"
#include "ppt/import/ppt_document_stream.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/import/ppt_text_styles.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/stream.h"
#include "text/text_block.h"
#include "text/text_records.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace {

/// Indent levels beyond this get this many tabs.
constexpr int kMaxIndentLevel = 4;

/// The records lying one after another from the stream's position up to end, each handed over
/// with the stream at its body and then skipped; a record reaching past end, or a visit that
/// answers false, ends the walk.
template <typename Visit>
void WalkTextRecords(CStream& stream, std::uint64_t end, Visit&& visit)
{
    WalkPptRecords(stream, end, std::forward<Visit>(visit));
}

/// The body of the record at the stream position, as far as the stream holds it: memory grows
/// with the bytes found, not with the length claimed.
std::vector<BYTE> ReadTextRecordBody(CStream& stream, std::uint32_t length)
{
    std::vector<BYTE> body;
    constexpr std::uint32_t kChunk = 1u << 16;
    while (body.size() < length) {
        const auto want =
            std::min<std::uint32_t>(kChunk, length - static_cast<std::uint32_t>(body.size()));
        const std::size_t at = body.size();
        body.resize(at + want);
        const std::uint32_t got = stream.Read(body.data() + at, want);
        body.resize(at + got);
        if (got < want)
            break;
    }
    return body;
}

/// A 32-bit field of a small atom; nothing for a shorter atom.
std::optional<std::uint32_t> ReadAtomValue(CStream& stream, std::uint32_t length)
{
    if (length < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    stream.ReadUInt32(value);
    if (stream.GetError() != kStreamNoError)
        return std::nullopt;
    return value;
}

/// The text with every carriage return made a line feed; counts the paragraphs.
int SplitParagraphs(std::string& text)
{
    int paragraphs = 1;
    for (char& c : text)
        if (c == '\r') {
            c = '\n';
            ++paragraphs;
        }
    return paragraphs;
}

bool IsPlainRun(const CharRun& run)
{
    for (const CCell* cell :
         {static_cast<const CCell*>(&run.Font), static_cast<const CCell*>(&run.Size),
          static_cast<const CCell*>(&run.Style), static_cast<const CCell*>(&run.Color),
          static_cast<const CCell*>(&run.Spare1), static_cast<const CCell*>(&run.Spare2)})
        if (cell->GetKindByte() != CellKind::PlainValue)
            return false;
    return true;
}

bool IsPlainParagraph(const ParaRun& run)
{
    for (const CCell* cell :
         {static_cast<const CCell*>(&run.LeftInd), static_cast<const CCell*>(&run.RightInd),
          static_cast<const CCell*>(&run.FirstInd), static_cast<const CCell*>(&run.SpacingBefore),
          static_cast<const CCell*>(&run.SpacingAfter),
          static_cast<const CCell*>(&run.SpacingBetween), static_cast<const CCell*>(&run.HAlign)})
        if (cell->GetKindByte() != CellKind::PlainValue)
            return false;
    return true;
}

/// Drops the block's character runs from `from` on; a run whose cells take part in formulas
/// is released from them first.
void DropCharRuns(CTextBlock& block, std::size_t from)
{
    auto& runs = block.GetCharRuns();
    for (std::size_t i = from; i < runs.size(); ++i)
        if (!IsPlainRun(*runs[i]))
            block.ReleaseCharRunCells(*runs[i]);
    if (from < runs.size())
        runs.resize(from);
}

void DropParaRuns(CTextBlock& block, std::size_t from)
{
    auto& runs = block.GetParaRuns();
    for (std::size_t i = from; i < runs.size(); ++i)
        if (!IsPlainParagraph(*runs[i]))
            block.ReleaseParaRunCells(*runs[i]);
    if (from < runs.size())
        runs.resize(from);
}

/// The text set into the block, one character and one paragraph run (the first ones kept)
/// covering `length`.
void SetBlockText(CTextBlock& block, const std::string& text, int length)
{
    // A text guarded by its formula stays, and so do the runs that go with it.
    if (block.TheText.IsGuarded())
        return;
    block.SetText(text);
    DropCharRuns(block, 1);
    DropParaRuns(block, 1);
    if (block.GetCharRunCount() == 0)
        block.GetCharRuns().push_back(std::make_unique<CharRun>());
    if (block.GetParaRunCount() == 0)
        block.GetParaRuns().push_back(std::make_unique<ParaRun>());
    block.GetCharRuns().front()->End = length;
    block.GetParaRuns().front()->End = length;
}

/// The style byte of the file's style bits: bold, italic and underline (the others have no
/// place in the byte, and would turn on strikeout and the like).
int TextStyleByte(std::uint32_t fileStyle)
{
    return static_cast<int>(fileStyle & 0x07);
}

/// Our paragraph alignment (0 left, 1 centre, 2 right) of the file's; justified text is left.
int TextAlignment(std::uint32_t fileAlignment)
{
    const std::uint32_t alignment = fileAlignment & 3;
    return alignment == 3 ? 0 : static_cast<int>(alignment);
}

/// The (mask, value) pairs of the format's properties, in the order they are applied.
std::vector<std::pair<DWORD, int>> TextFormatChanges(const PptRunFormat& format)
{
    std::vector<std::pair<DWORD, int>> changes;
    if (format.size >= 0)
        changes.emplace_back(CharChangeMask::Size, format.size);
    if (format.color >= 0)
        changes.emplace_back(CharChangeMask::Color, format.color);
    if (format.style >= 0)
        changes.emplace_back(CharChangeMask::Style, format.style);
    if (format.styleBits >= 0)
        changes.emplace_back(CharChangeMask::StyleBits, format.styleBits);
    if (format.font >= 0)
        changes.emplace_back(CharChangeMask::Font, format.font);
    return changes;
}

/// Sets the format's properties in a run of plain cells; a guarded cell keeps its value.
void SetTextRunFormat(CharRun& run, const PptRunFormat& format)
{
    const auto set = [](CCell& cell, int value) {
        if (value >= 0 && !cell.IsGuarded())
            cell.SetValue(value);
    };
    set(run.Size, format.size);
    set(run.Color, format.color);
    set(run.Style, format.style);
    if (format.styleBits >= 0)
        set(run.Style, (run.Style.GetByte() & ~0x0F) | (format.styleBits & 0x0F));
    set(run.Font, format.font);
}

/// A copy of the run whose cells are plain values.
std::unique_ptr<CharRun> PlainCopy(const CharRun& run)
{
    auto copy = std::make_unique<CharRun>(run);
    for (CCell* cell : {static_cast<CCell*>(&copy->Font), static_cast<CCell*>(&copy->Size),
                        static_cast<CCell*>(&copy->Style), static_cast<CCell*>(&copy->Color),
                        static_cast<CCell*>(&copy->Spare1)})
        if (cell->GetKindByte() != CellKind::PlainValue)
            cell->ClearFormula();
    return copy;
}

/// One paragraph of a StyleTextPropAtom: its characters, indent level and own alignment (-1
/// for none).
struct PptParagraphRecord {
    int start = 0;
    int end = 0;
    int level = 0;
    int align = -1;
};

/// One character run of a StyleTextPropAtom.
struct PptCharRecord {
    int start = 0;
    int end = 0;
    PptRunFormat format;
};

/// The paragraph runs: at most `paragraphs`, up to the text length; the last one reaches the
/// end of the text. Empty paragraphs are passed over.
std::vector<PptParagraphRecord> ReadParagraphRecords(CPptFieldReader& reader, int paragraphs,
                                                     int textLength)
{
    std::vector<PptParagraphRecord> records;
    int covered = 0;
    for (int counted = 0; counted < paragraphs && covered < textLength; ++counted) {
        std::uint32_t count = 0;
        std::uint16_t level = 0;
        std::uint32_t mask = 0;
        if (!reader.Read32(count) || !reader.Read16(level) || !reader.Read32(mask))
            break;
        PptParagraphRecord record;
        record.start = covered;
        record.end =
            covered + static_cast<int>(std::min<std::uint32_t>(count, textLength - covered));
        record.level = std::min<int>(level, kMaxIndentLevel);
        for (const std::uint32_t bits : {0x000Fu, 0x0080u, 0x0010u, 0x0040u})
            if (mask & bits)
                reader.Skip16();
        if (std::uint32_t skipped = 0; mask & 0x0020)
            reader.Read32(skipped);
        if (std::uint16_t align = 0; (mask & 0x0800) != 0 && reader.Read16(align))
            record.align = TextAlignment(align);
        for (const std::uint32_t bits :
             {0x0400u, 0x0200u, 0x0100u, 0x1000u, 0x2000u, 0x4000u, 0x8000u, 0x10000u, 0xE0000u})
            if (mask & bits)
                reader.Skip16();
        // Tab stops (a count, then a position and a kind each) and the text direction follow
        // in the files PowerPoint writes; passing them over keeps the next paragraph in step.
        if (std::uint16_t tabs = 0; (mask & 0x100000) != 0 && reader.Read16(tabs))
            for (std::uint16_t tab = 0; tab < tabs && reader.IsOk(); ++tab) {
                reader.Skip16();
                reader.Skip16();
            }
        if (mask & 0x200000)
            reader.Skip16();
        if (record.end > record.start)
            records.push_back(record);
        covered = record.end;
        if (!reader.IsOk())
            break;
    }
    if (!records.empty())
        records.back().end = textLength;
    return records;
}

/// The character runs made anew: each piece between the ends of the block's runs, of the
/// paragraphs and of the character records keeps the format of the block's run there, takes
/// its paragraph's level style (levelFormat answers none without styles) and then the record's
/// changes; equal neighbours merge. Linear in the runs, whatever their number.
template <typename LevelFormat>
void RebuildCharRuns(CTextBlock& block, const std::vector<PptParagraphRecord>& paragraphs,
                     const std::vector<PptCharRecord>& records, LevelFormat&& levelFormat)
{
    RunList<CharRun> old = std::move(block.GetCharRuns());
    block.GetCharRuns().clear();
    if (old.empty())
        old.push_back(std::make_unique<CharRun>());
    auto& made = block.GetCharRuns();
    const int total = block.GetTextLength();
    std::size_t o = 0;
    std::size_t p = 0;
    std::size_t c = 0;
    for (int position = 0; position < total;) {
        while (o + 1 < old.size() && old[o]->End <= position)
            ++o;
        while (p + 1 < paragraphs.size() && paragraphs[p].end <= position)
            ++p;
        while (c < records.size() && records[c].end <= position)
            ++c;
        int next = total;
        if (o + 1 < old.size())
            next = std::min(next, old[o]->End);
        if (p + 1 < paragraphs.size())
            next = std::min(next, paragraphs[p].end);
        if (c < records.size())
            next = std::min(next, records[c].end);
        std::unique_ptr<CharRun> run = PlainCopy(*old[o]);
        if (const PptRunFormat* level = levelFormat(paragraphs[p].level))
            SetTextRunFormat(*run, *level);
        if (c < records.size() && records[c].start <= position)
            SetTextRunFormat(*run, records[c].format);
        run->End = made.empty() ? 0 : made.back()->End;
        if (!made.empty() && made.back()->IsSameFormat(*run)) {
            made.back()->End = next;
        } else {
            run->End = next;
            made.push_back(std::move(run));
        }
        position = next;
    }
    if (made.empty())
        made.push_back(PlainCopy(*old.front()));
    for (const auto& run : old)
        if (!IsPlainRun(*run))
            block.ReleaseCharRunCells(*run);
}

/// The new text: `count` tabs in front of each paragraph at an indent level; the runs' ends
/// move with the characters before them, so that each paragraph keeps its own tabs.
void InsertIndentTabs(CTextBlock& block, const std::vector<PptParagraphRecord>& paragraphs)
{
    if (block.TheText.IsGuarded())
        return;
    const std::string text = block.GetText();
    std::vector<std::pair<int, int>> inserts; // position, tabs
    for (const PptParagraphRecord& paragraph : paragraphs)
        if (paragraph.level > 0 && paragraph.start <= static_cast<int>(text.size()))
            inserts.emplace_back(paragraph.start, paragraph.level);
    if (inserts.empty())
        return;
    std::string made;
    made.reserve(text.size() + inserts.size() * kMaxIndentLevel);
    int from = 0;
    for (const auto& [position, tabs] : inserts) {
        made.append(text, static_cast<std::size_t>(from),
                    static_cast<std::size_t>(position - from));
        made.append(static_cast<std::size_t>(tabs), '\t');
        from = position;
    }
    made.append(text, static_cast<std::size_t>(from), std::string::npos);
    const auto shiftEnds = [&inserts](auto& runs) {
        std::size_t next = 0;
        int shift = 0;
        for (auto& run : runs) {
            while (next < inserts.size() && inserts[next].first < run->End)
                shift += inserts[next++].second;
            run->End += shift;
        }
    };
    shiftEnds(block.GetCharRuns());
    shiftEnds(block.GetParaRuns());
    block.SetText(made);
}

} // namespace

// ---- Text atoms.

int CPptImporter::ReadTextChars(CTextBlock& block, std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::vector<BYTE> bytes = ReadTextRecordBody(stream, length & ~1u);
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(GetLe16(&bytes[i]));
        // Each half of a surrogate pair becomes a character of its own, so that the runs,
        // which count UTF-16 units, stay in step with the text.
        wide.push_back(unit >= 0xD800 && unit <= 0xDFFF ? u'?' : unit);
    }
    std::string text = Utf16ToCodePage(wide, 1252);
    if (text.size() > length / 2)
        text.resize(length / 2);
    const int paragraphs = SplitParagraphs(text);
    SetBlockText(block, text, static_cast<int>(text.size()));
    return paragraphs;
}

int CPptImporter::ReadTextBytes(CTextBlock& block, std::uint32_t length)
{
    std::vector<BYTE> bytes = ReadTextRecordBody(*m_pDocStream, length);
    // The string ends at its first zero byte.
    bytes.erase(std::find(bytes.begin(), bytes.end(), BYTE{0}), bytes.end());
    std::string text(bytes.begin(), bytes.end());
    const int paragraphs = SplitParagraphs(text);
    SetBlockText(block, text, static_cast<int>(text.size()));
    return paragraphs;
}

// ---- Runs.

void CPptImporter::ReadStyleTextProp(CTextBlock& block, std::uint32_t length, int paragraphs,
                                     int textLength, int textType)
{
    textLength = std::min(textLength, block.GetTextLength());
    if (paragraphs < 1 || textLength <= 0)
        return;
    const std::vector<BYTE> body = ReadTextRecordBody(*m_pDocStream, length);
    CPptFieldReader reader(body);
    std::vector<PptParagraphRecord> paragraphRuns =
        ReadParagraphRecords(reader, paragraphs, textLength);
    if (paragraphRuns.empty())
        return;
    paragraphRuns.back().end = block.GetTextLength();

    // The character runs, up to the end of the text or of the atom.
    std::vector<PptCharRecord> characterRuns;
    for (int covered = 0; covered < textLength && reader.GetBytesLeft() > 0;) {
        std::uint16_t count = 0;
        std::uint16_t unused = 0;
        std::uint32_t mask = 0;
        if (!reader.Read16(count) || !reader.Read16(unused) || !reader.Read32(mask))
            break;
        PptCharRecord record;
        record.start = covered;
        record.end = covered + std::min(int{count}, textLength - covered);
        ReadCharacterFormat(reader, mask, record.format);
        if (!reader.IsOk())
            break;
        if (record.end > record.start)
            characterRuns.push_back(record);
        covered = record.end;
    }

    const bool styled = m_pTextStyles && textType >= 0 && textType < PptTextStyles::kTypeCount;
    std::array<std::optional<PptRunFormat>, PptTextStyles::kLevelCount> levels;
    RebuildCharRuns(block, paragraphRuns, characterRuns, [&](int level) -> const PptRunFormat* {
        if (!styled)
            return nullptr;
        auto& format = levels[static_cast<std::size_t>(level)];
        if (!format)
            format = LevelFormat(textType, level);
        return &*format;
    });

    DropParaRuns(block, 0);
    for (const PptParagraphRecord& paragraph : paragraphRuns) {
        auto run = std::make_unique<ParaRun>();
        int alignment = 1;
        if (styled)
            alignment = TextAlignment(m_pTextStyles->types[static_cast<std::size_t>(textType)]
                                          .paras[static_cast<std::size_t>(paragraph.level)]
                                          .alignment);
        if (paragraph.align >= 0)
            alignment = paragraph.align;
        run->HAlign.SetByte(static_cast<BYTE>(alignment));
        run->End = paragraph.end;
        block.GetParaRuns().push_back(std::move(run));
    }
    InsertIndentTabs(block, paragraphRuns);
}

// ---- A shape's text.

void CPptImporter::ImportText(std::uint32_t length, CTextBlock& block)
{
    CStream& stream = *m_pDocStream;
    int textType = -1;
    int paragraphs = 1;
    int textLength = 0;
    WalkTextRecords(
        stream, std::uint64_t{stream.Tell()} + length, [&](const PptRecordHeader& header) {
            switch (header.type) {
            case PptRecordType::kOutlineTextRefAtom:
                if (const auto index = ReadAtomValue(stream, header.length))
                    CopyOutlineText(block, std::int64_t{*index} + 100 * m_nOutlineSlide);
                break;
            case PptRecordType::kTextHeaderAtom:
                if (const auto type = ReadAtomValue(stream, header.length))
                    textType = static_cast<std::int32_t>(*type);
                break;
            case PptRecordType::kTextCharsAtom:
            case PptRecordType::kTextBytesAtom:
                paragraphs = header.type == PptRecordType::kTextCharsAtom
                                 ? ReadTextChars(block, header.length)
                                 : ReadTextBytes(block, header.length);
                textLength = block.GetTextLength();
                ApplyTypeStyle(block, textType);
                break;
            case PptRecordType::kStyleTextPropAtom:
                ReadStyleTextProp(block, header.length, paragraphs, textLength, textType);
                // The runs belong to the text atom before them: a second atom finds no text.
                textLength = 0;
                break;
            default: break;
            }
            stream.ClearError();
            return true;
        });
    stream.ClearError();
}

void CPptImporter::CopyOutlineText(CTextBlock& block, std::int64_t key)
{
    const auto found = m_OutlineTexts.find(key);
    if (found == m_OutlineTexts.end())
        return;
    CTextBlock& source = *found->second;
    if (block.TheText.IsGuarded())
        return;
    const std::uint64_t size =
        source.GetTextLength() + source.GetCharRunCount() + source.GetParaRunCount();
    // Many shapes naming one long text copy it only up to a bound over the whole import.
    if (m_nOutlineCopied + size > kMaxOutlineCopy)
        return;
    m_nOutlineCopied += size;
    block.SetText(source.GetText());
    DropCharRuns(block, 0);
    DropParaRuns(block, 0);
    for (const auto& run : source.GetCharRuns())
        block.GetCharRuns().push_back(std::make_unique<CharRun>(*run));
    for (const auto& run : source.GetParaRuns())
        block.GetParaRuns().push_back(std::make_unique<ParaRun>(*run));
    block.VerticalAlign.SetByte(source.GetVAlign());
    block.TextAngle.ClearFormula();
    block.TextAngle.SetValue(source.GetTextAngle());
    CFigure* owner = block.GetOwner();
    if (owner == nullptr)
        return;
    const double width = owner->Width.GetValue();
    const double height = owner->Height.GetValue();
    const std::pair<CCell*, double> cells[] = {
        {&block.TextWidth, width},       {&block.TextHeight, height},
        {&block.TextOriginX, width / 2}, {&block.TextOriginY, height / 2},
        {&block.TextPinX, width / 2},    {&block.TextPinY, height / 2},
    };
    for (const auto& [cell, value] : cells) {
        cell->ClearFormula();
        cell->SetValue(value);
    }
    block.ScaleToOwner();
}

// ---- The slide list's outline texts.

void CPptImporter::ReadOutlineTexts(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    std::int64_t persistNumber = 0;
    std::int64_t key = 0;
    CTextBlock* current = nullptr;
    int textType = -1;
    int paragraphs = 1;
    int textLength = 0;
    // A list holds an atom of every slide: those are counted from their headers, every other
    // record is read at its body.
    WalkPptRecordsLazily(
        stream, std::uint64_t{stream.Tell()} + length, [&](const PptRecordHeader& header) {
            if (header.type != PptRecordType::kSlidePersistAtom)
                header.SeekToBody(stream);
            switch (header.type) {
            case PptRecordType::kSlidePersistAtom: key = ++persistNumber * 100; break;
            case PptRecordType::kTextHeaderAtom: {
                const auto type = ReadAtomValue(stream, header.length);
                textType = type ? static_cast<std::int32_t>(*type) : -1;
                paragraphs = 1;
                textLength = 0;
                current = nullptr;
                // Keys beyond the int range and texts beyond the bound are passed over; a key met
                // again takes the new text.
                if (key > INT_MAX ||
                    (m_OutlineTexts.size() >= kMaxOutlineTexts && !m_OutlineTexts.contains(key))) {
                    ++key;
                    break;
                }
                auto block = std::make_unique<CTextBlock>();
                block->TextAngle.SetValue(0);
                block->VerticalAlign.SetByte(0);
                current = block.get();
                m_OutlineTexts[key++] = std::move(block);
                break;
            }
            case PptRecordType::kTextCharsAtom:
            case PptRecordType::kTextBytesAtom:
                if (current == nullptr)
                    break;
                paragraphs = header.type == PptRecordType::kTextCharsAtom
                                 ? ReadTextChars(*current, header.length)
                                 : ReadTextBytes(*current, header.length);
                textLength = current->GetTextLength();
                ApplyTypeStyle(*current, textType);
                break;
            case PptRecordType::kStyleTextPropAtom:
                if (current == nullptr)
                    break;
                ReadStyleTextProp(*current, header.length, paragraphs, textLength, textType);
                textLength = 0;
                break;
            default: break;
            }
            stream.ClearError();
            return true;
        });
    stream.ClearError();
}

const CTextBlock* CPptImporter::GetOutlineText(std::int64_t key) const
{
    const auto found = m_OutlineTexts.find(key);
    return found == m_OutlineTexts.end() ? nullptr : found->second.get();
}

// ---- The master's styles.

void CPptImporter::ReadTextStyles(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    m_pTextStyles = std::make_unique<PptTextStyles>();
    BOOL reading = FALSE;
    WalkTextRecords(stream, std::uint64_t{stream.Tell()} + length,
                    [&](const PptRecordHeader& header) {
                        if (header.type != PptRecordType::kTextMasterStyleAtom)
                            return !reading;
                        reading = TRUE;
                        if (header.instance < PptTextStyles::kTypeCount)
                            m_pTextStyles->ReadMasterStyle(
                                header.instance, ReadTextRecordBody(stream, header.length));
                        return true;
                    });
    m_pTextStyles->CompleteCopies();
    stream.ClearError();
}

int CPptImporter::MapFontIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_FontMap.size())
        return -1;
    return m_FontMap[static_cast<std::size_t>(index)];
}

void CPptImporter::ApplyTypeStyle(CTextBlock& block, int textType)
{
    ApplyLevelStyle(block, textType, 0, 0, block.GetTextLength() + 1);
}

void CPptImporter::ApplyLevelStyle(CTextBlock& block, int textType, int level, int first, int last)
{
    if (!m_pTextStyles || textType < 0 || textType >= PptTextStyles::kTypeCount)
        return;
    level = std::clamp(level, 0, PptTextStyles::kLevelCount - 1);
    for (const auto& [mask, value] : TextFormatChanges(LevelFormat(textType, level)))
        block.ApplyCharFormat(CharFormatChange(value, mask, first, last), FALSE, FALSE);
    const int alignment = TextAlignment(m_pTextStyles->types[static_cast<std::size_t>(textType)]
                                            .paras[static_cast<std::size_t>(level)]
                                            .alignment);
    block.ApplyParaFormat(TextEditKind::HAlign, ParaFormatChange(alignment, first, last), FALSE,
                          FALSE);
}

PptRunFormat CPptImporter::LevelFormat(int textType, int level)
{
    const PptCharLevel& character = m_pTextStyles->types[static_cast<std::size_t>(textType)]
                                        .chars[static_cast<std::size_t>(level)];
    PptRunFormat format;
    format.size = character.size;
    format.color = ConvertColor(character.color);
    format.style = TextStyleByte(character.style);
    format.font = MapFontIndex(character.font);
    return format;
}

void CPptImporter::ReadCharacterFormat(CPptFieldReader& reader, std::uint32_t mask,
                                       PptRunFormat& format)
{
    if (std::uint16_t bits = 0; (mask & 0x0000FFFF) != 0 && reader.Read16(bits)) {
        std::uint32_t style = (bits & 0x01) | (bits & 0x02) | (bits & 0x04);
        if (bits & 0x10)
            style |= 0x400; // shadow: no place in the style byte
        if (mask & 0x100)
            style |= 0x08;
        if (style != 0)
            format.styleBits = static_cast<int>(style & 0x0F);
    }
    // Font index 0 is the text type's own font.
    if (std::uint16_t font = 0; (mask & 0x10000) != 0 && reader.Read16(font) && font > 0)
        format.font = MapFontIndex(font);
    for (const std::uint32_t bits : {0x200000u, 0x400000u, 0x800000u})
        if (mask & bits)
            reader.Skip16();
    if (std::uint16_t size = 0; (mask & 0x20000) != 0 && reader.Read16(size))
        format.size = size;
    if (std::uint32_t color = 0; (mask & 0x40000) != 0 && reader.Read32(color))
        format.color = ConvertColor(color);
    for (const std::uint32_t bits :
         {0x80000u, 0x100000u, 0x1000000u, 0x2000000u, 0x4000000u, 0x8000000u, 0x10000000u,
          0x20000000u, 0x40000000u, 0x80000000u})
        if (mask & bits)
            reader.Skip16();
}
