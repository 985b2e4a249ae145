/*
 * Reads and writes the fields of one 128-byte directory entry in place, and keeps an upper-cased
 * copy of its name beside the bytes. The getters decode the bytes on each call. The comparison
 * name is derived, so Init, SetUnitName and Load, which change the name bytes, also bring it up to
 * date. Equality of names and the order of siblings rest on the same case mapping,
 * UpperCaseNameUnit.
 */
#include "storage/compound/dir_entry_record.h"

#include "platform/text/code_page.h"
#include "storage/compound/little_endian.h"

#include <algorithm>

// Maps one unit to one unit, so a name keeps its length. A change here changes which names count
// as equal.
char16_t UpperCaseNameUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    // 0xF7 is the division sign, not a letter, so it stays; 0xE9 becomes 0xC9.
    if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)
        return static_cast<char16_t>(unit - 0x20);
    if (unit == 0xFF)
        return 0x178;
    if (unit >= 0x100 && unit <= 0x17F) {
        // Latin Extended-A pairs capitals and small letters; the pairs start on an even unit
        // except in 0x139..0x148 and 0x179..0x17E.
        const bool oddPairs = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E);
        // These units have no partner beside them; without this test 0x149 would turn into 0x148.
        if (unit == 0x130 || unit == 0x131 || unit == 0x138 || unit == 0x149 || unit == 0x17F)
            return unit;
        // 0x101 is odd in a pair that starts even and gives 0x100; 0x13A is even in a pair that
        // starts odd and gives 0x139.
        const bool isSmall = oddPairs ? (unit % 2 == 0) : (unit % 2 == 1);
        return isSmall ? static_cast<char16_t>(unit - 1) : unit;
    }
    if (unit >= 0x3B1 && unit <= 0x3CB && unit != 0x3C2)
        return static_cast<char16_t>(unit - 0x20);
    // Final sigma shares its capital with 0x3C3; subtracting 0x20 would give 0x3A2, which is no
    // letter.
    if (unit == 0x3C2)
        return 0x3A3;
    if (unit >= 0x430 && unit <= 0x44F)
        return static_cast<char16_t>(unit - 0x20);
    if (unit >= 0x450 && unit <= 0x45F)
        return static_cast<char16_t>(unit - 0x50);
    return unit;
}

std::u16string MakeCompareName(std::u16string_view name)
{
    std::u16string upper(name);
    for (char16_t& unit : upper)
        unit = UpperCaseNameUnit(unit);
    return upper;
}

int CompareNamesForTree(std::u16string_view a, std::u16string_view b)
{
    // Length decides before any letter does: "b" sorts before "aa".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = UpperCaseNameUnit(a[i]);
        const char16_t y = UpperCaseNameUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void CDirEntryRecord::Init()
{
    m_Bytes.fill(0);
    SetLink(kLeft, -1);
    SetLink(kRight, -1);
    SetLink(kChild, -1);
    SetLink(kFirstSector, kEndOfChain);
    m_CompareName.clear();
}

void CDirEntryRecord::SetName(std::string_view text)
{
    SetUnitName(CodePageToUtf16(text, CP_ACP));
}

void CDirEntryRecord::SetUnitName(std::u16string_view name)
{
    const std::size_t count = std::min(name.size(), kMaxNameLength);
    // The whole 64-byte field is cleared first, so that a shorter name leaves no tail of the old
    // one.
    std::fill_n(m_Bytes.begin(), kNameLengthOffset, std::uint8_t{0});
    for (std::size_t i = 0; i < count; ++i)
        SetLe16(m_Bytes.data() + 2 * i, name[i]);
    // The field counts bytes and includes the terminating zero unit: 4 characters give 10, and 31
    // give 64, the full name field.
    SetLe16(m_Bytes.data() + kNameLengthOffset, static_cast<std::uint16_t>(2 * count + 2));
    m_CompareName = MakeCompareName(name.substr(0, count));
}

std::size_t CDirEntryRecord::GetNameLength() const
{
    const std::uint16_t field = GetLe16(m_Bytes.data() + kNameLengthOffset);
    if (field == 0)
        return 0;
    // Counted in 16 bits without sign: a field of 1 gives 0xFFFF characters, which Load
    // refuses.
    return static_cast<std::uint16_t>(field / 2 - 1);
}

std::u16string CDirEntryRecord::GetUnitName() const
{
    // Load keeps the bytes even when it refuses them, so the length is capped here to stay inside
    // the name field.
    const std::size_t count = std::min(GetNameLength(), kMaxNameLength);
    std::u16string name(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        name[i] = GetLe16(m_Bytes.data() + 2 * i);
    return name;
}

std::string CDirEntryRecord::GetName() const
{
    return Utf16ToCodePage(GetUnitName(), CP_ACP);
}

SectorId CDirEntryRecord::GetLink(int index) const
{
    if (index < kLeft || index > kFirstSector)
        return -1;
    if (index == kFirstSector)
        return GetLeInt32(m_Bytes.data() + kFirstSectorOffset);
    // The child link, index 2, is at 68 + 8 = 76; the first sector lies apart at 116 and needs its
    // own case.
    return GetLeInt32(m_Bytes.data() + kLinkOffset + 4 * index);
}

void CDirEntryRecord::SetLink(int index, SectorId value)
{
    if (index < kLeft || index > kFirstSector)
        return;
    if (index == kFirstSector)
        SetLeInt32(m_Bytes.data() + kFirstSectorOffset, value);
    else
        SetLeInt32(m_Bytes.data() + kLinkOffset + 4 * index, value);
}

std::uint32_t CDirEntryRecord::GetSize() const
{
    return GetLe32(m_Bytes.data() + kSizeOffset);
}

void CDirEntryRecord::SetSize(std::uint32_t size)
{
    SetLe32(m_Bytes.data() + kSizeOffset, size);
}

CClassId CDirEntryRecord::GetClassId() const
{
    return CClassId(std::span<const BYTE, 16>(m_Bytes.data() + kClassIdOffset, 16));
}

void CDirEntryRecord::SetClassId(const CClassId& classId)
{
    const std::array<BYTE, 16> bytes = classId.GetBytes();
    std::copy(bytes.begin(), bytes.end(), m_Bytes.begin() + kClassIdOffset);
}

std::uint32_t CDirEntryRecord::GetStateBits() const
{
    return GetLe32(m_Bytes.data() + kStateOffset);
}

std::uint64_t CDirEntryRecord::GetTime(std::size_t offset) const
{
    // The low half comes first. The high half is widened before the shift, since shifting a 32-bit
    // value by 32 is undefined.
    return std::uint64_t{GetLe32(m_Bytes.data() + offset)} |
           (std::uint64_t{GetLe32(m_Bytes.data() + offset + 4)} << 32);
}

void CDirEntryRecord::SetTime(std::size_t offset, std::uint64_t time)
{
    SetLe32(m_Bytes.data() + offset, static_cast<std::uint32_t>(time));
    SetLe32(m_Bytes.data() + offset + 4, static_cast<std::uint32_t>(time >> 32));
}

std::uint64_t CDirEntryRecord::GetCreationTime() const
{
    return GetTime(kCreationOffset);
}

void CDirEntryRecord::SetCreationTime(std::uint64_t time)
{
    SetTime(kCreationOffset, time);
}

std::uint64_t CDirEntryRecord::GetModificationTime() const
{
    return GetTime(kModificationOffset);
}

void CDirEntryRecord::SetModificationTime(std::uint64_t time)
{
    SetTime(kModificationOffset, time);
}

int CDirEntryRecord::Differs(const CDirEntryRecord& other) const
{
    return m_CompareName == other.m_CompareName ? 0 : 1;
}

BOOL CDirEntryRecord::Load(std::span<const std::uint8_t, kSize> bytes)
{
    std::copy(bytes.begin(), bytes.end(), m_Bytes.begin());
    // The bytes are already copied at this point: a refused record keeps them but has an empty
    // comparison name.
    if (GetNameLength() > kMaxNameLength) {
        m_CompareName.clear();
        return FALSE;
    }
    m_CompareName = MakeCompareName(GetUnitName());
    return TRUE;
}

void CDirEntryRecord::Store(std::span<std::uint8_t, kSize> bytes) const
{
    std::copy(m_Bytes.begin(), m_Bytes.end(), bytes.begin());
}
