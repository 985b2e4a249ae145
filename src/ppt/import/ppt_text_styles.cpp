// The master's text styles of a presentation: their built-in values and the reading of the
// main master's TextMasterStyleAtoms.

#include "ppt/import/ppt_text_styles.h"

#include "storage/compound/little_endian.h"

#include <algorithm>

// ---- Fields in memory.

bool CPptFieldReader::Take(std::size_t count)
{
    // m_Pos moves only after a successful Take, so it never passes the size and the unsigned
    // subtraction cannot wrap.
    if (!m_bOk || m_Bytes.size() - m_Pos < count) {
        // The failure has to stick, since a field after a truncated one would be read from the
        // wrong offset. It also makes GetBytesLeft return 0, which ends the level loop of
        // ReadMasterStyle.
        m_bOk = false;
        return false;
    }
    return true;
}

bool CPptFieldReader::Read16(std::uint16_t& value)
{
    if (!Take(2))
        return false;
    value = GetLe16(&m_Bytes[m_Pos]);
    m_Pos += 2;
    return true;
}

bool CPptFieldReader::Read32(std::uint32_t& value)
{
    if (!Take(4))
        return false;
    value = GetLe32(&m_Bytes[m_Pos]);
    m_Pos += 4;
    return true;
}

bool CPptFieldReader::Skip16()
{
    if (!Take(2))
        return false;
    m_Pos += 2;
    return true;
}

// ---- The styles.

PptTextStyles::PptTextStyles()
{
    for (int type = 0; type < kTypeCount; ++type)
        types[static_cast<std::size_t>(type)] = DefaultStyle(CopiedType(type));
}

PptTextStyles::TypeStyle PptTextStyles::DefaultStyle(int type)
{
    PptCharLevel character;
    character.color = type == 0 ? 0x08000003 : 0x08000001;
    // ReadCharLevel changes only color, so defaultColor keeps the built-in value.
    character.defaultColor = character.color;
    switch (type) {
    case 0: character.size = 44; break;
    case 1: character.size = 32; break;
    case 2: character.size = 12; break;
    default: character.size = 24; break;
    }
    PptParaLevel paragraph;
    paragraph.bulletOn = type == 1 ? 1 : 0;
    paragraph.bulletColor = type == 0 ? 0x08000003 : 0x08000000;
    paragraph.spaceBefore = type == 1 ? 20 : type == 2 ? 30 : 0;
    TypeStyle style;
    style.chars.fill(character);
    style.paras.fill(paragraph);
    return style;
}

int PptTextStyles::CopiedType(int type)
{
    switch (type) {
    case 5:
    case 7:
    case 8: return 1;
    case 6: return 0;
    default: return type;
    }
}

// Call this after the last ReadMasterStyle, or the copies miss what the atoms change in types 0
// and 1. Both sources lie below the loop's range, so the order of the copies does not matter.
void PptTextStyles::CompleteCopies()
{
    for (int type = 5; type < kTypeCount; ++type)
        if (!given[static_cast<std::size_t>(type)])
            types[static_cast<std::size_t>(type)] =
                types[static_cast<std::size_t>(CopiedType(type))];
}

void PptTextStyles::ReadMasterStyle(int type, std::span<const BYTE> body)
{
    if (type < 0 || type >= kTypeCount)
        return;
    const bool copy = type >= 5;
    TypeStyle& style = types[static_cast<std::size_t>(type)];
    // This takes the base type as it stands now, so its atom must be read first. CompleteCopies
    // will not refresh the copy later, because the type counts as given even when its body is
    // empty.
    if (copy)
        style = types[static_cast<std::size_t>(CopiedType(type))];
    given[static_cast<std::size_t>(type)] = true;

    CPptFieldReader reader(body);
    std::uint16_t levelCount = 0;
    if (!reader.Read16(levelCount))
        return;
    // Levels beyond the count, or after the data runs out, keep the values they had; they do not
    // inherit from the last level read.
    const int count = std::min<int>(levelCount, kLevelCount);
    for (int level = 0; level < count && reader.GetBytesLeft() > 0; ++level) {
        const auto at = static_cast<std::size_t>(level);
        if (copy) {
            reader.Skip16(); // the level's number
        } else if (level > 0) {
            // The atom holds only what differs from the level above: if level 0 sets size 28 and
            // level 1 has no size bit, level 1 gets 28, not the built-in size.
            style.chars[at] = style.chars[at - 1];
            style.paras[at] = style.paras[at - 1];
        }
        ReadParaLevel(reader, style.paras[at], type, level == 0);
        ReadCharLevel(reader, style.chars[at], type);
    }
}

// The mask tells which fields follow. Unused ones must still be passed over, since each field
// starts where the previous one ended.
void PptTextStyles::ReadParaLevel(CPptFieldReader& reader, PptParaLevel& level, int type,
                                  bool firstLevel)
{
    std::uint32_t mask = 0;
    if (!reader.Read32(mask))
        return;
    std::uint16_t value = 0;
    // The four low bits share one field. A mask of 0x0002 still consumes it but leaves bulletOn
    // alone.
    if ((mask & 0x000F) != 0 && reader.Read16(value) && (mask & 0x0001) != 0)
        level.bulletOn = value & 1;
    if (mask & 0x0080)
        reader.Read16(level.bulletChar);
    if (mask & 0x0010)
        reader.Read16(level.bulletFont);
    if (mask & 0x0040)
        reader.Read16(level.bulletSize);
    if (std::uint32_t color = 0; (mask & 0x0020) != 0 && reader.Read32(color))
        level.bulletColor = (color >> 24) == 0 ? 0x08000000 : color;

    const auto readAlignment = [&] {
        if (reader.Read16(value))
            level.alignment = value & 3;
    };
    // Here bits 8 to 11 share one alignment field; further down they stand for separate fields. A
    // mask of 0x0900 means one field here, but alignment and then further[0] below.
    if (firstLevel && type < 5) {
        if (mask & 0x0F00)
            readAlignment();
        if (mask & 0x1000)
            reader.Read16(level.lineSpacing);
        if (mask & 0x2000)
            reader.Read16(level.spaceBefore);
        if (mask & 0x4000)
            reader.Read16(level.spaceAfter);
        for (int i = 0; i < 3; ++i)
            if (mask & (0x8000u << i))
                reader.Read16(level.further[static_cast<std::size_t>(i)]);
        if (std::uint16_t tabs = 0; (mask & 0x200000) != 0 && reader.Read16(tabs) && tabs != 0) {
            std::uint32_t skipped = 0;
            reader.Read32(skipped);
        }
        for (const std::uint32_t bit : {0x40000u, 0x80000u, 0x100000u})
            if (mask & bit)
                reader.Skip16();
        for (int bit = 22; bit < 32 && (mask >> bit & 1) != 0; ++bit)
            reader.Skip16();
        return;
    }
    if (mask & 0x0800)
        readAlignment();
    if (mask & 0x1000)
        reader.Read16(level.lineSpacing);
    if (mask & 0x2000)
        reader.Read16(level.spaceBefore);
    if (mask & 0x4000)
        reader.Read16(level.spaceAfter);
    if (mask & 0x8000)
        reader.Skip16();
    if (mask & 0x0100)
        reader.Read16(level.further[0]);
    if (mask & 0x0200)
        reader.Skip16();
    if (mask & 0x0400)
        reader.Read16(level.further[1]);
    for (const std::uint32_t bit : {0x10000u, 0x20000u})
        if (mask & bit)
            reader.Skip16();
    // For types 5 to 8 the bits above 18 are ignored.
    const int lastBit = type < 5 ? 31 : 18;
    for (int bit = 18; bit <= lastBit; ++bit)
        if (mask >> bit & 1)
            reader.Skip16();
}

void PptTextStyles::ReadCharLevel(CPptFieldReader& reader, PptCharLevel& level, int type)
{
    std::uint32_t mask = 0;
    if (!reader.Read32(mask))
        return;
    // The low 16 bits share one field, and style bits outside the mask survive: style 3 with mask
    // 1 and a field of 0 becomes 2.
    if (std::uint16_t style = 0; (mask & 0xFFFF) != 0 && reader.Read16(style))
        level.style = static_cast<std::uint16_t>((level.style & ~mask) | style);
    // Types 0 to 4 store bits 21 to 23 ahead of 17. With bits 16, 17 and 21 set, they hold font,
    // second font, size; the other types hold font, size, second font.
    static constexpr std::array<int, 16> kMainOrder{16, 21, 22, 23, 17, 18, 19, 20,
                                                    24, 25, 26, 27, 28, 29, 30, 31};
    for (int i = 0; i < 16; ++i) {
        const int bit = type < 5 ? kMainOrder[static_cast<std::size_t>(i)] : 16 + i;
        if ((mask >> bit & 1) == 0)
            continue;
        switch (bit) {
        case 16: reader.Read16(level.font); break;
        case 17: reader.Read16(level.size); break;
        case 18:
            // Only a value of 0 is replaced, whereas a bullet colour is replaced whenever its top
            // byte is 0.
            if (std::uint32_t color = 0; reader.Read32(color))
                level.color = color == 0 ? 0x08000000 : color;
            break;
        case 19: reader.Read16(level.position); break;
        case 21: reader.Read16(level.secondFont); break;
        // Bit 18 alone has a four-byte field, so two bytes are right for the rest.
        default: reader.Skip16(); break;
        }
    }
}
