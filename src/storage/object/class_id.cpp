/*
 * Gives class identifiers their value semantics and moves them between text, raw bytes and
 * streams. Copies share one record through a shared pointer, so the routines that change an
 * existing value call MakeUnique before they touch the record, while the readers go straight to
 * it. Text is parsed by a small digit reader into a local record that replaces the value only at
 * the end, and both text forms are built with one hexadecimal writer. Ordering first rearranges
 * part of the fields into a byte key.
 */
#include "storage/object/class_id.h"

#include "storage/stream/stream.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kTextLength = 36;
// The dashes split the text into groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4 dashes make
// the 36 characters.
constexpr std::array<std::size_t, 4> kDashPositions = {8, 13, 18, 23};

// The static pointer keeps a reference of its own, so once a class id uses the record its count is
// at least 2 and MakeUnique copies it. A change therefore never reaches the shared empty record.
const std::shared_ptr<ClassIdData>& EmptyRecord()
{
    static const auto empty = std::make_shared<ClassIdData>();
    return empty;
}

std::optional<unsigned> HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

/// Reads hexadecimal digits from the text, skipping the dashes at their fixed positions.
class CHexDigitReader {
public:
    explicit CHexDigitReader(std::string_view text) : m_Text(text) {}

    /// The value of the next digitCount digits, or nothing when one is not a digit.
    std::optional<DWORD> Next(int digitCount)
    {
        DWORD value = 0;
        for (int i = 0; i < digitCount; ++i) {
            // Dashes are skipped by position, not by character, so a dash where a digit belongs
            // still fails below. The position is not compared with the end of the text: the caller
            // checks the length first and asks for no more than 32 digits in all.
            if (std::find(kDashPositions.begin(), kDashPositions.end(), m_Pos) !=
                kDashPositions.end())
                ++m_Pos;
            const auto digit = HexDigitValue(m_Text[m_Pos++]);
            if (!digit)
                return std::nullopt;
            value = (value << 4) | *digit;
        }
        return value;
    }

private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
};

// Works from the highest digit down, so leading zeros are kept: 0x4F with four digits uses the
// shifts 12, 8, 4 and 0 and gives 004F.
void AppendHex(std::string& text, DWORD value, int digitCount, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = (digitCount - 1) * 4; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
}

std::array<BYTE, 10> OrderingBytes(const ClassIdData& data)
{
    std::array<BYTE, 10> bytes{};
    bytes[0] = static_cast<BYTE>(data.Data3 & 0xFF);
    bytes[1] = static_cast<BYTE>(data.Data3 >> 8);
    std::copy(data.Data4.begin(), data.Data4.end(), bytes.begin() + 2);
    return bytes;
}

} // namespace

CClassId::CClassId() : m_Data(EmptyRecord()) {}

// The record must exist before the body runs, because the assignment writes through m_Data. As
// nobody shares it yet, MakeUnique makes no second copy.
CClassId::CClassId(std::span<const BYTE, kByteCount> bytes)
    : m_Data(std::make_shared<ClassIdData>())
{
    *this = bytes;
}

CClassId::CClassId(DWORD data1, WORD data2, WORD data3, BYTE b0, BYTE b1, BYTE b2, BYTE b3, BYTE b4,
                   BYTE b5, BYTE b6, BYTE b7)
    : m_Data(std::make_shared<ClassIdData>(
          ClassIdData{data1, data2, data3, {b0, b1, b2, b3, b4, b5, b6, b7}}))
{
}

CClassId& CClassId::operator=(std::span<const BYTE, kByteCount> bytes)
{
    MakeUnique();
    ClassIdData& data = *m_Data;
    // Building the number from shifts gives the same value whatever the byte order of the host.
    // Each byte is widened to DWORD first, since 0x80 or more shifted by 24 would not fit a signed
    // int.
    data.Data1 = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                 (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    data.Data2 = static_cast<WORD>(bytes[4] | (bytes[5] << 8));
    data.Data3 = static_cast<WORD>(bytes[6] | (bytes[7] << 8));
    std::copy(bytes.begin() + 8, bytes.end(), data.Data4.begin());
    return *this;
}

CClassId& CClassId::operator+=(DWORD n)
{
    MakeUnique();
    const DWORD old = m_Data->Data1;
    m_Data->Data1 = old + n;
    // An unsigned sum below the old value means that it wrapped: 0xFFFFFFFF + 2 gives 1, so Data2
    // goes up by one. A wrap of Data2 is not carried into Data3.
    if (m_Data->Data1 < old)
        m_Data->Data2 = static_cast<WORD>(m_Data->Data2 + 1);
    return *this;
}

// With a count of 1 this value is the sole owner and may write in place. Otherwise it moves to a
// copy and the other holders keep the old record, so a reference taken from GetData before the
// call may no longer show this value.
void CClassId::MakeUnique()
{
    if (m_Data.use_count() < 2)
        return;
    m_Data = std::make_shared<ClassIdData>(*m_Data);
}

bool CClassId::SetFromText(std::string_view text)
{
    if (text.size() != kTextLength)
        return false;
    for (const std::size_t position : kDashPositions) {
        if (text[position] != '-')
            return false;
    }

    CHexDigitReader reader(text);
    ClassIdData parsed;
    const auto data1 = reader.Next(8);
    // After a failed group the following ones are not read, so a value in data3 proves that data1
    // and data2 hold one too.
    const auto data2 = data1 ? reader.Next(4) : std::nullopt;
    const auto data3 = data2 ? reader.Next(4) : std::nullopt;
    if (!data3)
        return false;
    parsed.Data1 = *data1;
    parsed.Data2 = static_cast<WORD>(*data2);
    parsed.Data3 = static_cast<WORD>(*data3);
    for (BYTE& byte : parsed.Data4) {
        const auto value = reader.Next(2);
        if (!value)
            return false;
        byte = static_cast<BYTE>(*value);
    }

    // Detaching waits until every field is parsed, so a rejected text does not cost a copy of a
    // shared record.
    MakeUnique();
    *m_Data = parsed;
    return true;
}

std::string CClassId::GetInitializerText() const
{
    const ClassIdData& data = *m_Data;
    std::string text = "0x";
    AppendHex(text, data.Data1, 8, true);
    text += ",0x";
    AppendHex(text, data.Data2, 4, true);
    text += ",0x";
    AppendHex(text, data.Data3, 4, true);
    for (const BYTE byte : data.Data4) {
        text += ",0x";
        AppendHex(text, byte, 2, false);
    }
    return text;
}

std::string CClassId::GetHexText() const
{
    const ClassIdData& data = *m_Data;
    std::string text;
    AppendHex(text, data.Data1, 8, true);
    text += '-';
    AppendHex(text, data.Data2, 4, true);
    text += '-';
    AppendHex(text, data.Data3, 4, true);
    text += '-';
    for (std::size_t i = 0; i < data.Data4.size(); ++i) {
        // The third byte opens the last group, which leaves 4 digits before the dash and 12 after
        // it.
        if (i == 2)
            text += '-';
        AppendHex(text, data.Data4[i], 2, false);
    }
    return text;
}

CStream& CClassId::Write(CStream& stream) const
{
    const ClassIdData& data = *m_Data;
    stream.WriteUInt(data.Data1).WriteUInt16(data.Data2).WriteUInt16(data.Data3);
    stream.Write(data.Data4.data(), static_cast<std::uint32_t>(data.Data4.size()));
    return stream;
}

// The stream fills the fields in place, so the record must be unshared first; otherwise the other
// copies would change along with this one.
CStream& CClassId::Read(CStream& stream)
{
    MakeUnique();
    ClassIdData& data = *m_Data;
    stream.ReadUInt(data.Data1).ReadUInt16(data.Data2).ReadUInt16(data.Data3);
    stream.Read(data.Data4.data(), static_cast<std::uint32_t>(data.Data4.size()));
    return stream;
}

std::array<BYTE, CClassId::kByteCount> CClassId::GetBytes() const
{
    const ClassIdData& data = *m_Data;
    std::array<BYTE, kByteCount> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(data.Data1 >> (8 * i));
    bytes[4] = static_cast<BYTE>(data.Data2 & 0xFF);
    bytes[5] = static_cast<BYTE>(data.Data2 >> 8);
    bytes[6] = static_cast<BYTE>(data.Data3 & 0xFF);
    bytes[7] = static_cast<BYTE>(data.Data3 >> 8);
    std::copy(data.Data4.begin(), data.Data4.end(), bytes.begin() + 8);
    return bytes;
}

// Compares contents rather than record addresses, so an id set to all zeros by any route counts as
// empty too.
bool CClassId::IsEmpty() const
{
    return *m_Data == ClassIdData{};
}

bool operator<(const CClassId& a, const CClassId& b)
{
    const ClassIdData& left = a.GetData();
    const ClassIdData& right = b.GetData();
    // The low byte of Data3 leads the key, so 0x0100 (bytes 00 01) sorts before 0x0001 (bytes 01
    // 00).
    const auto leftBytes = OrderingBytes(left);
    const auto rightBytes = OrderingBytes(right);
    if (leftBytes != rightBytes)
        return leftBytes < rightBytes;
    if (left.Data2 != right.Data2)
        return left.Data2 < right.Data2;
    // With this last tie-break every field has been compared, so neither id is less than the other
    // only when operator== holds.
    return left.Data1 < right.Data1;
}

bool CClassIdList::Contains(const CClassId& classId) const
{
    return std::find(m_ClassIds.rbegin(), m_ClassIds.rend(), classId) != m_ClassIds.rend();
}
