// A figure's text as PowerPoint text records, and its hyperlink as interactive information with
// the ExHyperlink records and _PID_HLINKS entries that web and page links need.

#include "app/hyperlink.h"
#include "core/format_groups.h"
#include "document/drawing.h"
#include "figure/figure.h"
#include "platform/text/code_page.h"
#include "ppt/export/escher_writer.h"
#include "ppt/export/ppt_writer.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"
#include "text/text_block.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kTextCodePage = 1252;

/// Runs with a count of at most this many characters, the text's closing return included.
struct TextRunCount {
    std::uint32_t count = 0;
    bool last = false;
};

/// The count of a run ending at end after the previous end: the last run takes the text's
/// closing carriage return; a run past the text is cut at its end. 0 for a run to skip.
TextRunCount CountRun(std::int64_t end, std::int64_t& previous, bool lastRun, std::int64_t total)
{
    std::int64_t count = lastRun ? total - previous : end - previous;
    TextRunCount result;
    if (count <= 0)
        return result;
    if (previous + count >= total) {
        count = total - previous;
        result.last = true;
    }
    previous += count;
    result.count = static_cast<std::uint32_t>(count);
    return result;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

void WriteLinkHeader(CStream& stream, std::uint32_t length, std::uint16_t type,
                     std::uint16_t version, std::uint16_t instance)
{
    stream.WriteUInt16(static_cast<std::uint16_t>(instance << 4 | (version & 0xF)));
    stream.WriteUInt16(type);
    stream.WriteUInt32(length);
}

/// Records assembled in memory: fields little-endian, or big-endian for a byte-swapped stream.
/// The first `used` bytes are written; Reserve makes room beforehand for what is to come, so
/// that the fields are stored without a check each.
struct TextRecordBytes {
    std::vector<BYTE>& bytes;
    bool bigEndian = false;
    std::size_t used = 0;

    void Reserve(std::size_t more)
    {
        if (bytes.size() < used + more)
            bytes.resize(used + more);
    }
    void Put(std::uint32_t value, int size)
    {
        SetAt(used, value, size);
        used += static_cast<std::size_t>(size);
    }
    void SetAt(std::size_t at, std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] =
                static_cast<BYTE>(value >> (8 * (bigEndian ? size - 1 - i : i)));
    }
    /// 16-bit units, each taken from `unitOf` of an element: the bytes grow once for all.
    template <typename Range, typename UnitOf>
    void PutUnits(const Range& range, UnitOf unitOf)
    {
        BYTE* out = bytes.data() + used;
        used += 2 * std::size(range);
        const int low = bigEndian ? 1 : 0;
        for (const auto& element : range) {
            const std::uint16_t unit = unitOf(element);
            out[low] = static_cast<BYTE>(unit);
            out[1 - low] = static_cast<BYTE>(unit >> 8);
            out += 2;
        }
    }
    /// A record header of version and instance 0.
    void Header(std::uint32_t length, std::uint16_t type)
    {
        Put(0, 2);
        Put(type, 2);
        Put(length, 4);
    }
};

} // namespace

std::string CPptWriter::WebAddressOf(const std::string& target)
{
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then "://"; or "mailto:".
    if (StartsWithNoCase(target, "mailto:"))
        return target;
    const std::size_t colon = target.find("://");
    if (colon != std::string::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(target[0]))) {
        const bool scheme = std::all_of(
            target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return std::isalnum(u) || c == '+' || c == '-' || c == '.';
            });
        if (scheme)
            return target;
    }
    return "http://" + target;
}

std::uint16_t CPptWriter::FontReference(int fontId)
{
    const auto found = std::find(m_FontIds.begin(), m_FontIds.end(), fontId);
    if (found != m_FontIds.end())
        return static_cast<std::uint16_t>(found - m_FontIds.begin());
    if (fontId <= 0)
        return 0;
    m_FontIds.push_back(fontId);
    return static_cast<std::uint16_t>(m_FontIds.size() - 1);
}

void CPptWriter::WriteTextAtoms(CTextBlock& block)
{
    CStream& stream = *m_pDocStream;
    // The container and its three atoms are assembled in m_TextRecords and written at once,
    // the container's length known by then; the fields take the stream's byte order.
    TextRecordBytes out{m_TextRecords, stream.IsByteSwapped() != FALSE};
    const std::string& text = block.GetText();
    auto& paragraphs = block.GetParaRuns();
    auto& characters = block.GetCharRuns();
    // Room for the type atom here; below, for the units, the two headers and the longest
    // runs: 12 bytes a paragraph run at most, 18 a character run.
    out.Reserve(20);
    out.Put(0xF, 2);
    out.Put(0xF00D, 2);
    out.Put(0, 4); // the container's length, set at the end
    out.Header(4, 3999);
    out.Put(4, 4);

    // The runs count characters of the text; the atom holds the units the conversion gave.
    const auto n = static_cast<std::int64_t>(text.size());
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        out.Reserve(8 + 2 * text.size() + 8 + 12 * paragraphs.size() + 18 * characters.size());
        // The code page keeps ASCII as it is: one unit per byte, returns for line ends.
        out.Header(static_cast<std::uint32_t>(2 * text.size()), 4000);
        out.PutUnits(text, [](char c) {
            return static_cast<std::uint16_t>(c == '\n' ? '\r' : static_cast<unsigned char>(c));
        });
    } else {
        std::string converted = text;
        std::replace(converted.begin(), converted.end(), '\n', '\r');
        const std::u16string units = CodePageToUtf16(converted, kTextCodePage);
        out.Reserve(8 + 2 * units.size() + 8 + 12 * paragraphs.size() + 18 * characters.size());
        out.Header(static_cast<std::uint32_t>(2 * units.size()), 4000);
        out.PutUnits(units, [](char16_t unit) { return static_cast<std::uint16_t>(unit); });
    }

    const std::size_t styleStart = out.used;
    out.Header(0, 4001); // its length is set below
    const std::int64_t total = n + 1;
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const ParaRun& run = *paragraphs[i];
        const TextRunCount counted = CountRun(run.End, previous, i + 1 == paragraphs.size(), total);
        if (counted.count == 0)
            continue;
        out.Put(counted.count, 4);
        out.Put(0, 2);
        const BYTE align = run.HAlign.GetByte();
        out.Put(align != 0 ? 0x800 : 0, 4);
        if (align != 0)
            out.Put(align, 2);
        if (counted.last)
            break;
    }
    previous = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const CharRun& run = *characters[i];
        const TextRunCount counted = CountRun(run.End, previous, i + 1 == characters.size(), total);
        if (counted.count == 0)
            continue;
        const BYTE style = run.Style.GetByte();
        std::uint32_t masks = 0x10000;
        if ((style & CharRun::kBold) != 0)
            masks |= 0x1;
        if ((style & CharRun::kItalic) != 0)
            masks |= 0x2;
        if ((style & CharRun::kUnderline) != 0)
            masks |= 0x4;
        if ((style & CharRun::kStyleBit20) != 0)
            masks |= 0x10;
        if ((style & CharRun::kStrikeout) != 0)
            masks |= 0x100;
        const int size = run.Size.GetValue();
        if (size != 24)
            masks |= 0x20000;
        const COLORREF color = m_pDrawing->GetColor(run.Color.GetByte());
        if (color != 0)
            masks |= 0x40000;
        out.Put(counted.count, 4);
        out.Put(masks, 4);
        if ((masks & 0x117) != 0)
            out.Put(masks & 0xFFFF, 2);
        out.Put(FontReference(run.Font.GetValue()), 2);
        if ((masks & 0x20000) != 0)
            out.Put(static_cast<std::uint16_t>(size), 2);
        if ((masks & 0x40000) != 0)
            out.Put((color & 0xFFFFFF) | 0xFE000000, 4);
        if (counted.last)
            break;
    }
    out.SetAt(styleStart + 4, static_cast<std::uint32_t>(out.used - styleStart - 8), 4);
    out.SetAt(4, static_cast<std::uint32_t>(out.used - 8), 4);
    stream.Write(out.bytes.data(), static_cast<std::uint32_t>(out.used));
}

void CPptWriter::WriteHyperlinks(const CHyperlink* link)
{
    if (link == nullptr || link->GetKind() == CHyperlink::None)
        return;
    CMemoryStream info(512, 64);
    BYTE action = 0;
    BYTE type = 0;
    std::uint32_t objectId = 0;
    std::string text;
    auto registerLink = [&](std::string entry, BYTE kind) {
        objectId = static_cast<std::uint32_t>(++m_HyperlinkCount);
        m_Hyperlinks.push_back(PptHyperlinkEntry{std::move(entry), kind});
        WriteLinkHeader(*m_pExHyperlinks, 12, 4055, 0xF, 0);
        WriteLinkHeader(*m_pExHyperlinks, 4, 4051, 0, 0);
        m_pExHyperlinks->WriteUInt32(objectId);
    };
    switch (link->GetKind()) {
    case CHyperlink::File:
    case CHyperlink::Program: {
        action = 2;
        text = link->GetTarget();
        if (text.size() > 1 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        break;
    }
    case CHyperlink::Address:
        action = 4;
        type = 8;
        registerLink(WebAddressOf(link->GetTarget()), 2);
        break;
    case CHyperlink::Page: {
        action = 4;
        type = 7;
        int index = -1;
        if (CFigure* root = link->GetTargetPage())
            index = m_pDrawing->FindPageIndexByRoot(root);
        if (index < 0)
            index = link->GetPageIndex();
        char location[64];
        std::snprintf(location, sizeof(location), "%d,%d,Slide %d", index + 256, index + 1,
                      index + 1);
        registerLink(location, 1);
        break;
    }
    default: break;
    }
    const auto textUnits = static_cast<std::uint32_t>(text.size());
    WriteLinkHeader(info, action == 2 ? 24 + 8 + 2 * textUnits : 24, 4082, 0xF, 0);
    WriteLinkHeader(info, 16, 4083, 0, 0);
    info.WriteUInt32(0);
    info.WriteUInt32(objectId);
    for (const BYTE value : {action, BYTE{0}, BYTE{0}, BYTE{0}, type, BYTE{0}, BYTE{0}, BYTE{0}})
        info.WriteByte(value);
    if (action == 2) {
        WriteLinkHeader(info, 2 * textUnits, 4026, 0, 2);
        for (const char c : text)
            info.WriteUInt16(static_cast<unsigned char>(c));
    }
    WriteLinkHeader(info, 24, 4082, 0xF, 1);
    WriteLinkHeader(info, 16, 4083, 0, 0);
    for (int i = 0; i < 4; ++i)
        info.WriteUInt32(0);

    CStream& stream = *m_pDocStream;
    const void* bytes = info.GetData();
    const std::uint32_t size = info.GetEndOfData();
    stream.WriteUInt32(0xF011000F);
    stream.WriteUInt32(size);
    stream.Write(bytes, size);
}

void CPptWriter::WriteTextRecords(CStream& stream, std::uint16_t textType, std::uint32_t /*id*/)
{
    WriteLinkHeader(stream, 4, 3999, 0, 0);
    stream.WriteUInt32(textType);
    if (m_WriteTextChars) {
        WriteLinkHeader(stream, 26, 4000, 0, 0);
        for (int i = 0; i < 13; ++i)
            stream.WriteUInt16('T');
        WriteLinkHeader(stream, 0, 4001, 0, 0);
    }
    WriteLinkHeader(stream, 10, 4010, 0, 0);
    stream.WriteUInt32(13);
    stream.WriteUInt16(2);
    stream.WriteUInt16(9);
    stream.WriteUInt16(8);
}

void CPptWriter::WriteAnimationInfo(CStream& stream)
{
    WriteLinkHeader(stream, 36, 4116, 0xF, 0);
    WriteLinkHeader(stream, 28, 4081, 0, 0);
    for (int i = 0; i < 7; ++i)
        stream.WriteUInt32(0);
}
