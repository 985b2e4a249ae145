// The texts of Office drawing shapes: the text atoms of a ClientTextbox into the shape's text
// block.

#include "ppt/import/ppt_importer.h"

#include "platform/text/code_page.h"
#include "storage/stream/stream.h"
#include "text/text_block.h"

#include <algorithm>
#include <string>

namespace {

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

/// The text set into the block, its first character and paragraph runs covering `length`.
void SetBlockText(CTextBlock& block, const std::string& text, int length)
{
    block.SetText(text);
    if (block.GetCharRunCount() == 0)
        block.GetCharRuns().push_back(std::make_unique<CharRun>());
    if (block.GetParaRunCount() == 0)
        block.GetParaRuns().push_back(std::make_unique<ParaRun>());
    block.GetCharRuns().front()->End = length;
    block.GetParaRuns().front()->End = length;
}

} // namespace

int CPptImporter::ReadTextChars(CTextBlock& block, std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint32_t units = length / 2;
    std::u16string wide;
    wide.reserve(std::min<std::uint32_t>(units, 1u << 20));
    for (std::uint32_t i = 0; i < units; ++i) {
        std::uint16_t unit = 0;
        stream.ReadUInt16(unit);
        if (stream.GetError() != kStreamNoError)
            break;
        wide.push_back(static_cast<char16_t>(unit));
    }
    std::string text = Utf16ToCodePage(wide, 1252);
    if (text.size() > units)
        text.resize(units);
    const int paragraphs = SplitParagraphs(text);
    SetBlockText(block, text, static_cast<int>(text.size()));
    return paragraphs;
}

int CPptImporter::ReadTextBytes(CTextBlock& block, std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    std::string text(length, '\0');
    const std::uint32_t got = length == 0 ? 0 : stream.Read(text.data(), length);
    text.resize(got);
    // The string ends at its first zero byte.
    text.resize(std::string(text.c_str()).size());
    const int paragraphs = SplitParagraphs(text);
    SetBlockText(block, text, static_cast<int>(text.size()));
    return paragraphs;
}

void CPptImporter::ImportText(std::uint32_t length, CTextBlock& block)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    while (stream.GetError() == kStreamNoError &&
           std::uint64_t{stream.Tell()} + PptRecordHeader::kSize <= end) {
        PptRecordHeader header;
        ReadRecordHeader(stream, header);
        if (stream.GetError() != kStreamNoError || stream.IsEof() || header.GetEnd() > end)
            break;
        if (header.type == PptRecordType::kTextCharsAtom)
            ReadTextChars(block, header.length);
        else if (header.type == PptRecordType::kTextBytesAtom)
            ReadTextBytes(block, header.length);
        // FIXME: the outline-text references, the text type with the master's styles and the
        // runs of StyleTextPropAtom wait for the text-style reader.
        header.SkipRecord(stream);
    }
    stream.ClearError();
}
