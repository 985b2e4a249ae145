/*
 * Reads property sets in the OLE layout from a stream into memory and writes them back. A set is a
 * header, a table of format ids with offsets, and the sections; a section is its own size, a
 * count, a table of ids with offsets, and the values. CPropertySet walks the outer table and hands
 * the stream, placed at a section's start, to CPropertySection, which keeps its values as raw
 * bytes sorted by id, with the name dictionary under id 0. Values are decoded later, by
 * GetDictionary for names and ReadPropertyString for text. Both writers put zeros where sizes or
 * offsets belong and fill them in afterwards, so the stream must be seekable.
 */
#include "ppt/property_set.h"

#include "platform/text/code_page.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/stream.h"

#include <algorithm>
#include <cstring>

namespace {

// Four 16-bit fields, a 16-byte class id and a 32-bit section count: 8 + 16 + 4 = 28.
constexpr std::uint32_t kSetHeaderSize = 28;
// A 16-byte format id and the 32-bit offset of its section.
constexpr std::uint32_t kSectionEntrySize = 20;
constexpr StreamOpenMode kPropertyStreamMode = kStreamRead | kStreamWrite | kStreamDenyAll;

// Finds the length by seeking to the end, then puts the position back, so callers can go on
// reading where they were.
std::uint32_t StreamLength(CStream& stream)
{
    const std::uint32_t here = stream.Tell();
    const std::uint32_t size = stream.Seek(kStreamEnd);
    stream.Seek(here);
    return size;
}

/// The length of a value after its type, 0 for a type that is not taken; counted types read
/// their count at the stream's position.
std::uint64_t ValueLength(std::uint32_t type, CStream& stream)
{
    switch (type) {
    case 2:
    case 11:
    case 18: return 2;
    case 3:
    case 4:
    case 9:
    case 10: return 4;
    case 5:
    case 6:
    case 7:
    case 20:
    case 21:
    case 64: return 8;
    case 17: return 1;
    // For these types the result includes the four bytes of the count itself: a count of 6 gives
    // 10. The sum is made in 64 bits, so a huge count cannot wrap to a small length.
    case 8:
    case 30:
    case 65:
    case 70:
    case 71: {
        std::uint32_t count = 0;
        stream.ReadUInt32(count);
        return 4 + std::uint64_t{count};
    }
    // Here the count is in UTF-16 units, so a count of 6 gives 4 + 12 = 16.
    case 31: {
        std::uint32_t count = 0;
        stream.ReadUInt32(count);
        return 4 + 2 * std::uint64_t{count};
    }
    // CPropertySection::Read takes 0 as a sign to leave the property out and go on with the next
    // one.
    default: return 0;
    }
}

// Little-endian, put together byte by byte, so the bytes need no alignment; four must be readable.
std::uint32_t GetUInt32(const BYTE* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

/// UTF-16 little-endian units to the multibyte code page.
std::string Utf16BytesToText(const BYTE* bytes, std::size_t units)
{
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return Utf16ToCodePage(text, CP_ACP);
}

/// A counted name of a dictionary or string value: 8-bit text when its byte before the last
/// is not zero, else UTF-16 text; FALSE when neither applies (a single byte).
BOOL DecodeCountedName(const BYTE* bytes, std::uint32_t length, std::string& text)
{
    // In 8-bit text the byte before the terminator is the last character: "Hi" with its zero has
    // length 3 and 'i' at index 1. In UTF-16 text that byte belongs to the zero terminator.
    if (length >= 2 && bytes[length - 2] != 0) {
        text.assign(reinterpret_cast<const char*>(bytes), length - 1);
        return TRUE;
    }
    if (length == 1 || length == 0)
        return FALSE;
    // The last unit is the terminator and is dropped: 6 bytes make 3 units, of which 2 are
    // converted. Two zero bytes give an empty text and still TRUE.
    const std::size_t units = length / 2;
    text = Utf16BytesToText(bytes, units == 0 ? 0 : units - 1);
    return TRUE;
}

} // namespace

// Copies the bytes, so the caller's buffer may go away afterwards. For items read from a section
// they start with the 32-bit type, or with the name count for the dictionary.
CPropertyItem::CPropertyItem(std::uint32_t id, const void* bytes, std::uint32_t size)
    : m_Id(id), m_Bytes(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size)
{
}

// Keeps one entry per id: a known id gets the new name in its old place, a new one goes to the
// end. An empty name is ignored and does not remove an entry.
void CPropertyNameList::Set(std::uint32_t id, std::string_view name)
{
    if (name.empty())
        return;
    for (PropertyName& entry : m_Entries)
        if (entry.id == id) {
            entry.name = name;
            return;
        }
    m_Entries.push_back(PropertyName{id, std::string(name)});
}

// Compares exactly and returns the first match in list order; 0 means not found, which is free for
// this because SetProperty refuses id 0.
std::uint32_t CPropertyNameList::FindByName(std::string_view name) const
{
    for (const PropertyName& entry : m_Entries)
        if (entry.name == name)
            return entry.id;
    return 0;
}

void CPropertySection::SetProperty(std::uint32_t id, const void* bytes, std::uint32_t size)
{
    // Id 0 is the dictionary's own place in the list, so callers must ask for it by kDictionaryId,
    // which is turned into 0 below.
    if (id == 0)
        return;
    if (id == kDictionaryId)
        id = 0;
    CPropertyItem item(id, bytes, size);
    // Finds the first item whose id is not smaller. It is either the one to replace or the place
    // to insert, which keeps the items sorted with ids unique: adding 3 to 2, 5 puts it before 5.
    const auto place = std::find_if(m_Items.begin(), m_Items.end(),
                                    [id](const CPropertyItem& each) { return each.GetId() >= id; });
    if (place != m_Items.end() && place->GetId() == id)
        *place = std::move(item);
    else
        m_Items.insert(place, std::move(item));
}

// Takes the stream's data from its beginning, wherever the position is, and restores the position.
// A stream without data gives an empty item.
void CPropertySection::SetPropertyFromStream(std::uint32_t id, CMemoryStream& stream)
{
    const std::uint32_t here = stream.Tell();
    const auto* data = static_cast<const BYTE*>(stream.GetData());
    SetProperty(id, data, data != nullptr ? stream.GetEndOfData() : 0);
    stream.Seek(here);
}

// Replaces the stream's content with the stored bytes, type first, and rewinds it, so it can go
// straight to ReadPropertyString. When the id is not found the stream is left as it was. The
// dictionary cannot be had this way, as it is stored under id 0; use GetDictionary.
BOOL CPropertySection::GetProperty(std::uint32_t id, CMemoryStream& stream) const
{
    if (id == 0)
        return FALSE;
    for (const CPropertyItem& item : m_Items)
        if (item.GetId() == id) {
            stream.Seek(0);
            stream.SetStreamSize(0);
            stream.Write(item.GetBytes().data(), item.GetSize());
            stream.Seek(0);
            return TRUE;
        }
    return FALSE;
}

// Builds the form GetDictionary reads: a count, then id, length and 8-bit text for each name. The
// length counts the closing zero, so "Hi" is written with length 3.
void CPropertySection::SetDictionary(const CPropertyNameList& names)
{
    CMemoryStream bytes(512, 64);
    bytes.WriteUInt32(static_cast<std::uint32_t>(names.GetEntries().size()));
    for (const PropertyName& entry : names.GetEntries()) {
        bytes.WriteUInt32(entry.id);
        bytes.WriteUInt32(static_cast<std::uint32_t>(entry.name.size() + 1));
        bytes.Write(entry.name.data(), static_cast<std::uint32_t>(entry.name.size()));
        bytes.WriteByte(0);
    }
    SetPropertyFromStream(kDictionaryId, bytes);
}

// Names read before a damaged entry are kept, and one usable entry is enough for TRUE. From the
// point where the bytes hold a count, the caller's list is replaced even if the result is FALSE,
// as with a count of 0.
BOOL CPropertySection::GetDictionary(CPropertyNameList& names) const
{
    const auto found = std::find_if(m_Items.begin(), m_Items.end(),
                                    [](const CPropertyItem& item) { return item.GetId() == 0; });
    if (found == m_Items.end())
        return FALSE;
    const std::vector<BYTE>& bytes = found->GetBytes();
    if (bytes.size() < 4)
        return FALSE;
    CPropertyNameList read;
    BOOL passed = FALSE;
    std::size_t position = 4;
    const std::uint32_t count = GetUInt32(bytes.data());
    // The count comes from the file, so the bytes left also bound the loop; an entry needs 8 bytes
    // for its id and length.
    for (std::uint32_t i = 0; i < count && position + 8 <= bytes.size(); ++i) {
        const std::uint32_t id = GetUInt32(bytes.data() + position);
        const std::uint32_t length = GetUInt32(bytes.data() + position + 4);
        position += 8;
        // A zero length is a valid entry without a name: it counts as read but adds nothing to the
        // list.
        if (length == 0) {
            passed = TRUE;
            continue;
        }
        // The loop condition ensures that position is not past the end here, so the subtraction
        // cannot wrap.
        if (length > bytes.size() - position)
            break;
        std::string name;
        // The result can be ignored, because a failed decoding leaves the name empty and the test
        // below ends the loop.
        DecodeCountedName(bytes.data() + position, length, name);
        position += length;
        if (name.empty())
            break;
        read.Set(id, name);
        passed = TRUE;
    }
    names = read;
    return passed;
}

// Expects the stream at the section's first byte, from which the offsets count. FALSE means
// damaged, but properties taken before the damage stay in the section.
BOOL CPropertySection::Read(CStream& stream)
{
    const std::uint32_t start = stream.Tell();
    const std::uint64_t total = StreamLength(stream);
    if (std::uint64_t{start} + 8 > total)
        return FALSE;
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    stream.ReadUInt32(size);
    stream.ReadUInt32(count);
    const std::uint64_t end = std::uint64_t{start} + size;
    // The size includes its own 8-byte header, and the id table must fit behind it: a size of 48
    // leaves room for at most 5 entries. Checking this first keeps the table seeks below inside
    // the section.
    if (size < 8 || end > total || count > (size - 8) / 8)
        return FALSE;
    BOOL complete = TRUE;
    std::vector<BYTE> buffer;
    for (std::uint32_t i = 0; i < count && complete; ++i) {
        stream.Seek(start + 8 + 8 * i);
        std::uint32_t id = 0;
        std::uint32_t offset = 0;
        stream.ReadUInt32(id);
        stream.ReadUInt32(offset);
        const std::uint64_t value = std::uint64_t{start} + offset;
        // An offset below 8 would point into the section's header, and at least the 32-bit type or
        // name count must fit before the end.
        if (offset < 8 || value + 4 > end) {
            complete = FALSE;
            break;
        }
        stream.Seek(static_cast<std::uint32_t>(value));
        if (id != 0) {
            std::uint32_t type = 0;
            stream.ReadUInt32(type);
            // A counted type whose count would lie past the section's end gets length 0 and is
            // skipped, so ValueLength does not read beyond the section.
            const std::uint64_t length =
                (type == 8 || type == 30 || type == 31 || type == 65 || type == 70 || type == 71) &&
                        value + 8 > end
                    ? 0
                    : ValueLength(type, stream);
            if (length == 0)
                continue;
            // Unlike a type that is not taken, a value running past the section ends the reading
            // as damaged.
            if (value + 4 + length > end) {
                complete = FALSE;
                break;
            }
            // The stored item is type plus value, so a 2-byte value takes 6 bytes; the seek goes
            // back because the type, and perhaps a count, were already read.
            buffer.assign(static_cast<std::size_t>(4 + length), 0);
            stream.Seek(static_cast<std::uint32_t>(value));
            stream.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            SetProperty(id, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            continue;
        }
        // The dictionary has no type: its first number is the count of names. Its length is not
        // stored, so the entries are walked to find the end before the whole block is copied.
        std::uint32_t names = 0;
        stream.ReadUInt32(names);
        std::uint64_t position = value + 4;
        for (std::uint32_t n = 0; n < names; ++n) {
            if (position + 8 > end) {
                complete = FALSE;
                break;
            }
            // Skips the entry's id to reach its length.
            stream.Seek(static_cast<std::uint32_t>(position + 4));
            std::uint32_t length = 0;
            stream.ReadUInt32(length);
            // Summed in 64 bits and checked before the next seek, so a large length cannot wrap.
            // One name of length 4 moves the position by 12 and gives a block of 4 + 12 = 16
            // bytes.
            position += 8 + std::uint64_t{length};
            if (position > end) {
                complete = FALSE;
                break;
            }
        }
        if (!complete)
            break;
        buffer.assign(static_cast<std::size_t>(position - value), 0);
        stream.Seek(static_cast<std::uint32_t>(value));
        stream.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        SetProperty(kDictionaryId, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    }
    // Goes to the end given by the section's size, not to where the last value happened to stop.
    stream.Seek(static_cast<std::uint32_t>(end));
    return complete;
}

void CPropertySection::Write(CStream& stream) const
{
    const std::uint32_t start = stream.Tell();
    const auto count = static_cast<std::uint32_t>(m_Items.size());
    // Holds the place of the section's size, which is known after the values are written.
    stream.WriteUInt32(0);
    stream.WriteUInt32(count);
    // Values start right behind the table and are rounded up to 4 bytes. Two items of 6 and 10
    // bytes get offsets 24 and 32, and the section ends at 44.
    std::uint32_t offset = 8 + 8 * count;
    for (const CPropertyItem& item : m_Items) {
        stream.WriteUInt32(item.GetId());
        stream.WriteUInt32(offset);
        offset += (item.GetSize() + 3) & ~3u;
    }
    static constexpr BYTE kPadding[3] = {};
    for (const CPropertyItem& item : m_Items) {
        stream.Write(item.GetBytes().data(), item.GetSize());
        // The padding must use the same rounding as the offsets above, or later values would not
        // be where the table says: 6 bytes get 2 zeros.
        stream.Write(kPadding, ((item.GetSize() + 3) & ~3u) - item.GetSize());
    }
    const std::uint32_t end = stream.Tell();
    stream.Seek(start);
    stream.WriteUInt32(end - start);
    // CPropertySet::Write takes this position as the start of the next section.
    stream.Seek(end);
}

// m_Stream is set here when the stream opened without error; Read and Write test it for null, so a
// failed opening shows up as FALSE from Read.
CPropertySet::CPropertySet(SvStorage& storage, std::string_view streamName)
{
    m_OwnStream = storage.OpenStream(streamName, kPropertyStreamMode, 0);
    if (m_OwnStream && m_OwnStream->GetError() == kStreamNoError) {
        m_OwnStream->SetByteSwap(FALSE);
        m_Stream = m_OwnStream.get();
    }
}

// Borrows the stream, which must outlive the set, and changes its byte-swap setting.
CPropertySet::CPropertySet(CStream& stream) : m_Stream(&stream)
{
    m_Stream->SetByteSwap(FALSE);
}

CPropertySet::~CPropertySet() = default;

// Returns the first section with the id, or null. The pointer refers into m_Sections, so it must
// not be used after another Read, which clears them.
const CPropertySection* CPropertySet::FindSection(const PropertyFormatId& formatId) const
{
    for (const CPropertySection& section : m_Sections)
        if (section.GetFormatId() == formatId)
            return &section;
    return nullptr;
}

// Replaces the sections with those of the stream. On FALSE the sections read so far remain,
// including the damaged one with the properties it got.
BOOL CPropertySet::Read()
{
    if (m_Stream == nullptr)
        return FALSE;
    m_Sections.clear();
    CStream& stream = *m_Stream;
    const std::uint64_t total = StreamLength(stream);
    if (total < kSetHeaderSize)
        return FALSE;
    stream.Seek(0);
    stream.ReadUInt16(m_ByteOrder);
    stream.ReadUInt16(m_Format);
    stream.ReadUInt16(m_OsVersion);
    stream.ReadUInt16(m_OsKind);
    stream.Read(m_ClassId.data(), 16);
    std::uint32_t count = 0;
    stream.ReadUInt32(count);
    // Dividing instead of multiplying avoids overflow: 88 bytes leave 60 after the header, so at
    // most 3 sections.
    if (count > (total - kSetHeaderSize) / kSectionEntrySize)
        return FALSE;
    for (std::uint32_t i = 0; i < count; ++i) {
        PropertyFormatId formatId{};
        std::uint32_t offset = 0;
        // The position is set anew for each entry because reading a section moves the stream away
        // from the table.
        stream.Seek(kSetHeaderSize + kSectionEntrySize * i);
        stream.Read(formatId.data(), 16);
        stream.ReadUInt32(offset);
        if (offset >= total)
            return FALSE;
        stream.Seek(offset);
        CPropertySection section(formatId);
        const BOOL complete = section.Read(stream);
        m_Sections.push_back(std::move(section));
        if (!complete)
            return FALSE;
    }
    return TRUE;
}

void CPropertySet::Write()
{
    if (m_Stream == nullptr)
        return;
    CStream& stream = *m_Stream;
    stream.Seek(0);
    stream.WriteUInt16(m_ByteOrder);
    stream.WriteUInt16(m_Format);
    stream.WriteUInt16(m_OsVersion);
    stream.WriteUInt16(m_OsKind);
    stream.Write(m_ClassId.data(), 16);
    stream.WriteUInt32(static_cast<std::uint32_t>(m_Sections.size()));
    // The table starts here, at 28, and its offsets stay zero until the sections' places are
    // known.
    const std::uint32_t entries = stream.Tell();
    for (const CPropertySection& section : m_Sections) {
        stream.Write(section.GetFormatId().data(), 16);
        stream.WriteUInt32(0);
    }
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        const std::uint32_t here = stream.Tell();
        // The 16 skips the format id. With two sections the entries are at 28 and 48, the offsets
        // go to 44 and 64, and the first section starts at 68.
        stream.Seek(entries + static_cast<std::uint32_t>(kSectionEntrySize * i) + 16);
        stream.WriteUInt32(here);
        stream.Seek(here);
        m_Sections[i].Write(stream);
    }
}

// Expects the stream at the value's type, as GetProperty leaves it. On FALSE the text is
// unchanged.
BOOL ReadPropertyString(CStream& stream, std::string& text)
{
    const std::uint32_t typePosition = stream.Tell();
    const std::uint64_t total = StreamLength(stream);
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    stream.ReadUInt32(type);
    if (type != 30 && type != 31)
        return FALSE;
    stream.ReadUInt32(length);
    if (stream.IsEof())
        return FALSE;
    // The bytes left after the type and count; the lengths are checked against it before a buffer
    // of that size is made.
    const std::uint64_t available = total - std::min<std::uint64_t>(total, typePosition + 8);
    if (type == 30) {
        if (length == 0 || length > available)
            return FALSE;
        std::vector<BYTE> bytes(length);
        stream.Read(bytes.data(), length);
        // Type 30 may hold UTF-16 text as well, so the bytes decide, not the type.
        return DecodeCountedName(bytes.data(), length, text);
    }
    // The length counts units with the terminator, which is neither read nor required: a length of
    // 3 needs 4 bytes. A length of 1, just the terminator, gives FALSE.
    if (length <= 1 || 2 * std::uint64_t{length - 1} > available)
        return FALSE;
    std::vector<BYTE> bytes(2 * std::size_t{length - 1});
    stream.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    text = Utf16BytesToText(bytes.data(), length - 1);
    return TRUE;
}

// Reads the bytes as a set, decodes names and strings, and writes the result to a second stream.
// Returns the number of items, dictionaries included, or -1 when the set was not read completely;
// the later steps run in both cases.
int FuzzReadPropertySet(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    // Gives the vector storage even for empty input, so that data() is not null.
    copy.reserve(1);
    CMemoryStream stream(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
    CPropertySet set(stream);
    const BOOL complete = set.Read();
    int properties = 0;
    for (const CPropertySection& section : set.GetSections()) {
        CPropertyNameList names;
        section.GetDictionary(names);
        for (const CPropertyItem& item : section.GetItems()) {
            ++properties;
            if (item.GetId() == 0)
                continue;
            std::vector<BYTE> value = item.GetBytes();
            CMemoryStream valueStream(value.data(), static_cast<std::uint32_t>(value.size()),
                                      kStreamRead);
            std::string text;
            ReadPropertyString(valueStream, text);
        }
    }
    CMemoryStream written(0, 4096);
    CPropertySet copySet(written);
    for (const CPropertySection& section : set.GetSections())
        copySet.AddSection(section);
    copySet.Write();
    return complete ? properties : -1;
}
