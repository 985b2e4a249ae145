// The records of the presentation as a whole: the Document container, the environment inserted
// into it once the pages are written, the main master and the notes master.

#include "core/font_table.h"
#include "document/drawing.h"
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt/export/ppt_writer.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"

#include <cmath>

namespace {

constexpr std::uint16_t kContainerVersion = 0xF;

/// The colour schemes of the main master, each eight 0x00BBGGRR values.
constexpr std::uint32_t kColorSchemes[7][8] = {
    {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0x99CC00, 0xCC3333, 0xFFCCCC, 0xB2B2B2},
    {0xFF0000, 0xFFFFFF, 0x000000, 0x00FFFF, 0x0099FF, 0xFFFF00, 0x0000FF, 0x969696},
    {0xCCFFFF, 0x000000, 0x336666, 0x008080, 0x339933, 0x000080, 0xCC3300, 0x66CCFF},
    {0xFFFFFF, 0x000000, 0x333333, 0x000000, 0xDDDDDD, 0x808080, 0x4D4D4D, 0xEAEAEA},
    {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0x66CCFF, 0xFF0000, 0xCC00CC, 0xC0C0C0},
    {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0xC0C0C0, 0xFF6600, 0x0000FF, 0x009900},
    {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0xFF9933, 0xCCFF99, 0xCC00CC, 0xB2B2B2},
};

/// The default master style of the body text in the environment (TextMasterStyleAtom body).
constexpr BYTE kEnvironmentStyle[110] = {
    0x05, 0x00, 0xff, 0xfd, 0x3f, 0x00, 0x00, 0x00, 0x22, 0x20, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xff, 0xff, 0xef, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x18, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05,
    0x00, 0x00, 0x20, 0x01, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x40, 0x02,
    0x40, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x60, 0x03, 0x60, 0x03, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x80, 0x04, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00,
};

constexpr std::uint32_t kFontEntitySize = 76;
constexpr std::uint32_t kEnvironmentFixedSize = 164;
constexpr std::uint32_t kSlidePersistSize = 28;

bool IsBulletType(int t)
{
    return t == 1 || t == 5 || t == 7 || t == 8;
}

/// Whether the page size matches the size within half a unit (0.1 mm) each way.
bool IsPageSize(double width, double height, double w, double h)
{
    return std::fabs(width - w) <= 0.5 && std::fabs(height - h) <= 0.5;
}

void WriteHeader(CStream& stream, std::uint32_t length, std::uint16_t type, std::uint16_t version,
                 std::uint16_t instance)
{
    stream.WriteUInt16(static_cast<std::uint16_t>(instance << 4 | (version & 0xF)));
    stream.WriteUInt16(type);
    stream.WriteUInt32(length);
}

std::uint32_t MemoryStreamSize(CMemoryStream* stream)
{
    if (stream == nullptr)
        return 0;
    stream->GetData();
    return stream->GetEndOfData();
}

void CopyMemoryStream(CStream& stream, CMemoryStream& data)
{
    const void* bytes = data.GetData();
    stream.Write(bytes, data.GetEndOfData());
}

} // namespace

// ---- Master text styles

PptTextStyleTables::PptTextStyleTables()
{
    static constexpr std::uint16_t kLeftMargins[5] = {0, 468, 720, 1008, 1296};
    static constexpr std::uint16_t kIndents[5] = {0, 288, 576, 864, 1152};
    static constexpr std::uint16_t kBulletSizes[5] = {32, 28, 24, 20, 20};
    for (int t = 0; t < kTypeCount; ++t) {
        if (!HasType(t))
            continue;
        const bool bullet = IsBulletType(t);
        for (int l = 0; l < kLevelCount; ++l) {
            PptTextParaLevel& para =
                m_Para[static_cast<std::size_t>(t)].levels[static_cast<std::size_t>(l)];
            para.hasBullet = bullet ? 1 : 0;
            para.bulletChar = l == 4 ? 0x00BB : (l % 2 == 0 ? 0x2022 : 0x2013);
            para.spaceBefore = bullet ? 20 : (t == 2 ? 30 : 0);
            para.leftMargin = l == 0 ? (bullet ? 216 : 0) : kLeftMargins[l];
            para.indent = kIndents[l];
            PptTextCharLevel& character =
                m_Char[static_cast<std::size_t>(t)].levels[static_cast<std::size_t>(l)];
            if (t == 0 || t == 6)
                character.size = 44;
            else if (t == 2)
                character.size = 12;
            else if (t == 3 || t == 4)
                character.size = 24;
            else
                character.size = kBulletSizes[l];
        }
    }
}

BOOL PptTextStyleTables::IsDifferentFromMaster(int textType, int level, int kind,
                                               std::uint32_t value) const
{
    if (!HasType(textType) || level < 0 || level >= kLevelCount || kind < 0 ||
        kind >= kPropertyKinds)
        return TRUE;
    const PptTextParaLevel& para = GetPara(textType).levels[static_cast<std::size_t>(level)];
    const PptTextCharLevel& character = GetChar(textType).levels[static_cast<std::size_t>(level)];
    auto differs = [value](std::uint32_t master) { return value != master ? TRUE : FALSE; };
    auto truthDiffers = [value](bool master) { return (value != 0) != master ? TRUE : FALSE; };
    static constexpr std::uint16_t kStyleBits[6] = {1, 2, 4, 0x10, 0x100, 0x200};
    switch (kind) {
    case 0: return truthDiffers(para.hasBullet != 0);
    case 1: return differs(para.bulletChar);
    case 2: return differs(para.bulletFont);
    case 3: return differs(para.bulletSize);
    case 4: return differs(para.bulletColor);
    case 5: return differs(para.alignment);
    case 6: return differs(para.lineSpacing);
    case 7: return differs(para.spaceBefore);
    case 8: return differs(para.spaceAfter);
    case 9: return differs(para.leftMargin);
    case 10: return differs(para.indent);
    case 11: return differs(para.defaultTabSize);
    case 12:
    case 13:
    case 14: return differs(para.hasBullet9);
    case 21: return differs(character.font);
    case 22: return differs(character.secondFont);
    case 23: return TRUE;
    case 24: return differs(character.size);
    case 25: return differs(character.color);
    case 26: return differs(character.position);
    default: return truthDiffers((character.style & kStyleBits[kind - 15]) != 0);
    }
}

BOOL CPptWriter::BuildMasterTextStyles()
{
    m_pStyles = std::make_unique<PptTextStyleTables>();
    return TRUE;
}

void CPptWriter::WriteMasterTextStyles(CStream& stream, CPptEscherWriter& writer)
{
    for (const int t : {0, 1, 2, 4, 5, 6, 7, 8}) {
        writer.BeginRecord();
        stream.WriteUInt16(5);
        for (int l = 0; l < PptTextStyleTables::kLevelCount; ++l) {
            const PptTextParaLevel& para =
                m_pStyles->GetPara(t).levels[static_cast<std::size_t>(l)];
            const PptTextCharLevel& character =
                m_pStyles->GetChar(t).levels[static_cast<std::size_t>(l)];
            if (t >= 5)
                stream.WriteUInt16(static_cast<std::uint16_t>(l));
            const bool full = l == 0 && t < 5;
            stream.WriteUInt32(full ? 0x003FFDFF : 0x00007DFF);
            stream.WriteUInt16(para.hasBullet != 0 ? 15 : 14);
            stream.WriteUInt16(para.bulletChar);
            stream.WriteUInt16(para.bulletFont);
            stream.WriteUInt16(para.bulletSize);
            stream.WriteUInt32(para.bulletColor);
            for (const std::uint16_t value : {para.alignment, para.lineSpacing, para.spaceBefore,
                                              para.spaceAfter, para.leftMargin, para.indent})
                stream.WriteUInt16(value);
            if (full)
                for (const std::uint16_t value :
                     {para.defaultTabSize, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{2},
                      std::uint16_t{0}})
                    stream.WriteUInt16(value);
            if (t < 5) {
                stream.WriteUInt32(0x00EFFFFF);
                stream.WriteUInt16(character.style);
                stream.WriteUInt16(character.font);
                stream.WriteUInt16(0xFFFF);
                stream.WriteUInt16(0xFFFF);
                stream.WriteUInt16(0xFFFF);
                stream.WriteUInt16(character.size);
                stream.WriteUInt32(character.color);
                stream.WriteUInt16(character.position);
            } else {
                stream.WriteUInt32(0x0007FFFF);
                stream.WriteUInt16(character.style);
                stream.WriteUInt16(character.font);
                stream.WriteUInt16(character.size);
                stream.WriteUInt32(character.color);
            }
        }
        writer.EndRecord(4003, 0, static_cast<std::uint16_t>(t));
    }
}

// ---- Document

CLongSize CPptWriter::SlideSizeOf(double width, double height)
{
    return CLongSize{static_cast<LONG>(width * 576 / 254), static_cast<LONG>(height * 576 / 254)};
}

std::uint16_t CPptWriter::SlideSizeTypeOf(double width, double height)
{
    if (IsPageSize(width, height, 2540, 1905))
        return 0;
    if (IsPageSize(width, height, 2032, 254))
        return 5;
    if (IsPageSize(width, height, 2857.5, 1905))
        return 3;
    if (IsPageSize(width, height, 2751.666, 1905))
        return 2;
    return 6;
}

BOOL CPptWriter::WriteDocument()
{
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    const double pageWidth = m_pDrawing->GetPageWidth();
    const double pageHeight = m_pDrawing->GetPageHeight();
    const CLongSize size = SlideSizeOf(pageWidth, pageHeight);
    writer.OpenContainer(1000, 0);
    writer.WriteAtomHeader(40, 1001, 1, 0);
    stream.WriteLong(size.width);
    stream.WriteLong(size.height);
    stream.WriteLong(size.width);
    stream.WriteLong(size.height);
    stream.WriteLong(1);
    stream.WriteLong(2);
    writer.Set(kMarkNotesMasterRef, stream.Tell());
    stream.WriteUInt32(0);
    stream.WriteUInt32(0);
    stream.WriteUInt16(1);
    stream.WriteUInt16(SlideSizeTypeOf(pageWidth, pageHeight));
    stream.WriteByte(0);
    stream.WriteByte(0);
    stream.WriteByte(0);
    stream.WriteByte(1);
    writer.Set(kMarkEnvironment, stream.Tell());

    for (const std::uint16_t instance : {std::uint16_t{0}, std::uint16_t{2}}) {
        writer.OpenContainer(4080, instance);
        for (int i = 0; i < m_SlideCount; ++i) {
            if (GetPageSlot(i) == nullptr)
                continue;
            writer.WriteAtomHeader(20, 1011, 0, 0);
            const std::uint32_t key =
                (instance == 0 ? kMarkSlideRef : kMarkNotesRef) + static_cast<std::uint32_t>(i);
            writer.Set(key, stream.Tell());
            stream.WriteUInt32(0);
            stream.WriteUInt32(instance == 0 ? 0 : 4);
            stream.WriteUInt32(0);
            stream.WriteUInt32(static_cast<std::uint32_t>(i) + 256);
            stream.WriteUInt32(0);
        }
        writer.CloseContainer();
    }

    writer.WriteAtomHeader(80, 1025, 1, 0);
    stream.WriteUInt32(0x01000000);
    stream.WriteUInt32(0x7FFFFFFF);
    stream.WriteUInt16(0);
    stream.WriteUInt16(0);
    for (int i = 0; i < 32; ++i)
        stream.WriteUInt16(0);
    stream.WriteUInt32(0);
    writer.WriteAtomHeader(0, 1002, 0, 0);
    writer.CloseContainer();
    return TRUE;
}

// ---- Masters

void CPptWriter::WriteColorScheme(std::uint16_t instance)
{
    m_pWriter->WriteAtomHeader(32, 2032, 0, instance);
    for (const std::uint32_t color : kColorSchemes[0])
        m_pDocStream->WriteUInt32(color);
}

void CPptWriter::WriteEmptyDrawingStart()
{
    m_pWriter->OpenContainer(1036, 0);
    m_pWriter->OpenContainer(CEscherWriter::kDgContainer, 0);
    m_pWriter->AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE);
}

void CPptWriter::WriteBackgroundShape()
{
    CPptEscherWriter& writer = *m_pWriter;
    writer.OpenContainer(CEscherWriter::kSpContainer, 0);
    writer.WriteShapeAtom(1, 0xC00, 0);
    CEscherPropertyList properties;
    properties.AddSimple(0x0180, 0);
    properties.AddSimple(0x01BF, 0x00120012);
    properties.AddSimple(0x0181, 0x00FFFFFF);
    properties.AddSimple(0x0183, 0);
    // The fill rectangle covers the slide, in English Metric Units.
    properties.AddSimple(0x0193,
                         static_cast<std::uint32_t>(std::lround(m_SlideSize.width * 1587.5)));
    properties.AddSimple(0x0194,
                         static_cast<std::uint32_t>(std::lround(m_SlideSize.height * 1587.5)));
    properties.AddSimple(0x01FF, 0x00080000);
    properties.AddSimple(0x0304, 9);
    properties.AddSimple(0x033F, 0x00010001);
    properties.Write(*m_pDocStream, 3);
    writer.CloseContainer();
}

void CPptWriter::WriteFixedBackgroundShape(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t lineFlags)
{
    CPptEscherWriter& writer = *m_pWriter;
    writer.OpenContainer(CEscherWriter::kSpContainer, 0);
    writer.WriteShapeAtom(1, 0xC00, 0);
    CEscherPropertyList properties;
    properties.AddSimple(0x0181, 0x00FFFFFF);
    properties.AddSimple(0x0183, 0);
    properties.AddSimple(0x0193, width);
    properties.AddSimple(0x0194, height);
    properties.AddSimple(0x01BF, 0x00120012);
    properties.AddSimple(0x01FF, lineFlags);
    properties.AddSimple(0x0304, 9);
    properties.AddSimple(0x033F, 0x00010001);
    properties.Write(*m_pDocStream, 3);
    writer.CloseContainer();
}

BOOL CPptWriter::WriteMainMaster()
{
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    writer.Set(kMarkMaster, stream.Tell());
    writer.OpenContainer(1016, 0);
    writer.WriteAtomHeader(24, 1007, 2, 0);
    stream.WriteUInt32(1);
    for (const BYTE placeholder : {1, 2, 0, 0, 0, 0, 0, 0})
        stream.WriteByte(placeholder);
    stream.WriteUInt32(0);
    stream.WriteUInt32(0);
    stream.WriteUInt16(0);
    stream.WriteUInt16(0);
    for (const auto& scheme : kColorSchemes) {
        writer.WriteAtomHeader(32, 2032, 0, 6);
        for (const std::uint32_t color : scheme)
            stream.WriteUInt32(color);
    }
    WriteMasterTextStyles(stream, writer);
    CConnectorRuleList rules;
    WriteEmptyDrawingStart();
    writer.EndGroup();
    WriteBackgroundShape();
    rules.Write(stream);
    writer.CloseContainer();
    writer.CloseContainer();
    WriteColorScheme(1);
    if (MemoryStreamSize(m_Ppt9Streams[2].get()) != 0)
        WriteProgTags(&stream, m_Ppt9Streams[2].get());
    writer.CloseContainer();
    return TRUE;
}

BOOL CPptWriter::WriteNotesMaster()
{
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    writer.Set(kMarkNotesMaster, stream.Tell());
    writer.OpenContainer(1008, 0);
    writer.WriteAtomHeader(8, 1009, 1, 0);
    stream.WriteUInt32(0x80000000);
    stream.WriteUInt32(0);
    CConnectorRuleList rules;
    WriteEmptyDrawingStart();
    writer.EndGroup();
    WriteFixedBackgroundShape(6864350, 9150350, 0);
    rules.Write(stream);
    writer.CloseContainer();
    writer.CloseContainer();
    WriteColorScheme(1);
    writer.CloseContainer();
    return TRUE;
}

BOOL CPptWriter::WriteAdditionalMaster(int index)
{
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    writer.Set(kMarkMaster + static_cast<std::uint32_t>(index), stream.Tell());
    writer.OpenContainer(1006, 0);
    writer.WriteAtomHeader(24, 1007, 2, 0);
    stream.WriteUInt32(2);
    for (int i = 0; i < 8; ++i)
        stream.WriteByte(0);
    stream.WriteUInt32(0x80000000);
    stream.WriteUInt32(0);
    stream.WriteUInt16(0);
    stream.WriteUInt16(0);
    CConnectorRuleList rules;
    WriteEmptyDrawingStart();
    writer.EndGroup();
    WriteBackgroundShape();
    rules.Write(stream);
    writer.CloseContainer();
    writer.CloseContainer();
    WriteColorScheme(1);
    writer.CloseContainer();
    return TRUE;
}

// ---- Environment

BOOL CPptWriter::WriteEnvironment()
{
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    const std::uint32_t p = writer.Lookup(kMarkEnvironment);
    if (p == 0)
        return TRUE;
    writer.Set(kMarkStreamEnd, stream.Tell());
    const auto fonts = static_cast<std::uint32_t>(m_FontIds.size());
    const std::uint32_t environment = kEnvironmentFixedSize + kFontEntitySize * fonts;
    const std::uint32_t links = MemoryStreamSize(m_pExHyperlinks.get());
    std::uint32_t total = environment + 8;
    if (links != 0)
        total += links + 20;
    total += writer.GetDrawingGroupSize() + WriteMasterList(nullptr) + WriteDocInfoList(nullptr);
    stream.Seek(p);
    writer.InsertSpace(total, TRUE);

    if (links != 0) {
        WriteHeader(stream, links + 12, 1033, kContainerVersion, 0);
        WriteHeader(stream, 4, 1034, 0, 0);
        stream.WriteUInt32(static_cast<std::uint32_t>(m_HyperlinkCount));
        writer.Set(kMarkExObjList, stream.Tell());
        CopyMemoryStream(stream, *m_pExHyperlinks);
    }

    WriteHeader(stream, environment, 1010, kContainerVersion, 0);
    WriteHeader(stream, 12, 4040, kContainerVersion, 2);
    WriteHeader(stream, 4, 4050, 0, 3);
    stream.WriteUInt32(0);
    WriteHeader(stream, kFontEntitySize * fonts, 2005, kContainerVersion, 0);
    for (const int id : m_FontIds) {
        const FontDescription& font = m_pDrawing->GetFontRecord(id);
        WriteHeader(stream, 68, 4023, 0, 0);
        for (const char c : font.name)
            stream.WriteUInt16(static_cast<unsigned char>(c));
        stream.WriteByte(font.charset);
        stream.WriteByte(0);
        stream.WriteByte(6);
        stream.WriteByte(0x10);
    }
    WriteHeader(stream, 10, 4009, 0, 0);
    stream.WriteUInt32(7);
    stream.WriteUInt16(2);
    stream.WriteUInt16(0x0809);
    stream.WriteUInt16(0);
    WriteHeader(stream, sizeof(kEnvironmentStyle), 4003, 0, 4);
    stream.Write(kEnvironmentStyle, sizeof(kEnvironmentStyle));

    writer.WriteDrawingGroup(stream);
    WriteMasterList(&stream);
    WriteDocInfoList(&stream);
    writer.SeekToMark(kMarkStreamEnd);
    return TRUE;
}

std::uint32_t CPptWriter::WriteMasterList(CStream* stream)
{
    const std::uint32_t body = kSlidePersistSize * static_cast<std::uint32_t>(m_MasterCount);
    if (stream != nullptr) {
        WriteHeader(*stream, body, 4080, kContainerVersion, 1);
        for (int i = 0; i < m_MasterCount; ++i) {
            WriteHeader(*stream, 20, 1011, 0, 0);
            m_pWriter->Set(kMarkMasterRef + static_cast<std::uint32_t>(i), stream->Tell());
            stream->WriteUInt32(0);
            stream->WriteUInt32(0);
            stream->WriteUInt32(0);
            stream->WriteUInt32(0x80000000 + static_cast<std::uint32_t>(i));
            stream->WriteUInt32(0);
        }
    }
    return body + 8;
}

std::uint32_t CPptWriter::WriteDocInfoList(CStream* stream)
{
    const std::uint32_t body = WriteVbaInfo(nullptr) + WriteSlideViewInfo(nullptr, 0) +
                               WriteSlideViewInfo(nullptr, 1) + WriteNotesViewInfo(nullptr) +
                               WriteProgTags(nullptr, nullptr);
    if (stream != nullptr) {
        WriteHeader(*stream, body, 2000, kContainerVersion, 0);
        WriteVbaInfo(stream);
        WriteSlideViewInfo(stream, 0);
        WriteSlideViewInfo(stream, 1);
        WriteNotesViewInfo(stream);
        WriteProgTags(stream, nullptr);
    }
    return body + 8;
}

std::uint32_t CPptWriter::WriteVbaInfo(CStream* stream)
{
    if (stream != nullptr) {
        WriteHeader(*stream, 20, 1023, kContainerVersion, 1);
        WriteHeader(*stream, 12, 1024, 2, 0);
        m_pWriter->Set(kMarkVbaInfo, stream->Tell());
        stream->WriteUInt32(0);
        stream->WriteUInt32(0);
        stream->WriteUInt32(1);
    }
    return 28;
}

namespace {

void WriteViewInfoAtom(CStream& stream, std::int32_t numerator, std::int32_t denominator,
                       std::int32_t height, std::int32_t originX, std::int32_t originY)
{
    WriteHeader(stream, 52, 1021, 0, 0);
    for (int i = 0; i < 4; ++i) {
        stream.WriteLong(numerator);
        stream.WriteLong(denominator);
    }
    stream.WriteLong(6060);
    stream.WriteLong(height);
    stream.WriteLong(originX);
    stream.WriteLong(originY);
    stream.WriteByte(1);
    stream.WriteByte(0);
    stream.WriteUInt16(0);
}

} // namespace

std::uint32_t CPptWriter::WriteSlideViewInfo(CStream* stream, int instance)
{
    if (stream != nullptr) {
        const bool first = instance == 0;
        WriteHeader(*stream, 103, 1018, kContainerVersion, static_cast<std::uint16_t>(instance));
        WriteHeader(*stream, 3, 1022, 0, 0);
        stream->WriteByte(instance != 0 ? 1 : 0);
        stream->WriteByte(1);
        stream->WriteByte(0);
        WriteViewInfoAtom(*stream, first ? 85 : 59, 100, first ? 3546 : 3852, first ? -780 : -1752,
                          first ? -84 : -72);
        WriteHeader(*stream, 8, 1019, 0, 7);
        stream->WriteLong(0);
        stream->WriteLong(first ? 2160 : 2880);
        WriteHeader(*stream, 8, 1019, 0, 7);
        stream->WriteLong(1);
        stream->WriteLong(first ? 2880 : 2160);
    }
    return 111;
}

std::uint32_t CPptWriter::WriteNotesViewInfo(CStream* stream)
{
    if (stream != nullptr) {
        WriteHeader(*stream, 60, 1031, kContainerVersion, 0);
        WriteViewInfoAtom(*stream, 170, 200, 3546, -780, -84);
    }
    return 68;
}

std::uint32_t CPptWriter::WriteProgTags(CStream* stream, CMemoryStream* data)
{
    CMemoryStream* first = data != nullptr ? data : m_Ppt9Streams[0].get();
    if (MemoryStreamSize(first) == 0 && MemoryStreamSize(m_Ppt9Streams[1].get()) == 0)
        return 0;
    const std::uint32_t body = WriteProgBinaryTag(nullptr, first);
    if (stream != nullptr) {
        WriteHeader(*stream, body, 5000, kContainerVersion, 0);
        WriteProgBinaryTag(stream, first);
    }
    return body + 8;
}

std::uint32_t CPptWriter::WriteProgBinaryTag(CStream* stream, CMemoryStream* data)
{
    static constexpr char kTagName[] = "___PPT9";
    const std::uint32_t body = 8 + 14 + WriteBinaryTagData(nullptr, data);
    if (stream != nullptr) {
        WriteHeader(*stream, body, 5002, kContainerVersion, 0);
        WriteHeader(*stream, 14, 4026, 0, 0);
        for (int i = 0; i < 7; ++i)
            stream->WriteUInt16(static_cast<unsigned char>(kTagName[i]));
        WriteBinaryTagData(stream, data);
    }
    return body + 8;
}

std::uint32_t CPptWriter::WriteBinaryTagData(CStream* stream, CMemoryStream* data)
{
    const std::uint32_t first = MemoryStreamSize(data);
    const std::uint32_t second = MemoryStreamSize(m_Ppt9Streams[1].get());
    const std::uint32_t body = 8 + first + 8 + second;
    if (stream != nullptr) {
        WriteHeader(*stream, body, 5003, 0, 0);
        WriteHeader(*stream, first, 2040, kContainerVersion, 0);
        if (first != 0)
            CopyMemoryStream(*stream, *data);
        WriteHeader(*stream, second, 4014, kContainerVersion, 0);
        if (second != 0)
            CopyMemoryStream(*stream, *m_Ppt9Streams[1]);
    }
    return body + 8;
}

void CPptWriter::WriteOutlineTextPropsHeader(CStream& stream, std::uint16_t instance,
                                             std::uint32_t a, std::uint32_t b)
{
    auto* memory = dynamic_cast<CMemoryStream*>(&stream);
    const std::uint32_t size = memory != nullptr ? MemoryStreamSize(memory) : 0;
    if (size == 0)
        return;
    if (!m_Ppt9Streams[1])
        m_Ppt9Streams[1] = std::make_unique<CMemoryStream>(512, 64);
    CMemoryStream& target = *m_Ppt9Streams[1];
    WriteHeader(target, 8, 4015, 0, instance);
    target.WriteUInt32(b);
    target.WriteUInt32(a);
    CopyMemoryStream(target, *memory);
}

void CPptWriter::WriteUnicodeString(CStream& stream, std::string_view text, std::uint16_t instance)
{
    if (text.empty())
        return;
    WriteHeader(stream, static_cast<std::uint32_t>(2 * text.size()), 4026, 0, instance);
    for (const char c : text)
        stream.WriteUInt16(static_cast<unsigned char>(c));
}

void CPptWriter::WriteExOleObjStg(CStream& stream)
{
    const std::uint32_t here = stream.Tell();
    const std::uint32_t size = stream.Seek(kStreamEnd);
    if (size < 9) {
        stream.Seek(here);
        return;
    }
    std::vector<BYTE> bytes(size - 8);
    stream.Seek(8);
    stream.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    stream.Seek(here);
    WriteHeader(*m_pDocStream, static_cast<std::uint32_t>(bytes.size()), 4113, 0, 1);
    m_pDocStream->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
