#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CMemoryStream;
class CStream;
class SvStorage;
class SvStorageStream;

/// The 16-byte format id of a property section, and the class id of a set.
using PropertyFormatId = std::array<BYTE, 16>;

/// One property in its stream form: the 32-bit type followed by the value.
class CPropertyItem {
public:
    CPropertyItem(std::uint32_t id, const void* bytes, std::uint32_t size);

    std::uint32_t GetId() const { return m_Id; }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_Bytes.size()); }
    const std::vector<BYTE>& GetBytes() const { return m_Bytes; }

private:
    std::uint32_t m_Id;
    std::vector<BYTE> m_Bytes;
};

/// A property name of a section's dictionary.
struct PropertyName {
    std::uint32_t id = 0;
    std::string name;
};

/// The names of a section's properties, one per id.
class CPropertyNameList {
public:
    /// An empty name does nothing; an existing id takes the new name.
    void Set(std::uint32_t id, std::string_view name);
    /// The id of the first entry with the name, 0 when none.
    std::uint32_t FindByName(std::string_view name) const;
    const std::vector<PropertyName>& GetEntries() const { return m_Entries; }

private:
    std::vector<PropertyName> m_Entries;
};

/// A section of a property set: its format id and its properties sorted by id; property 0
/// is the dictionary of names.
class CPropertySection {
public:
    static constexpr std::uint32_t kDictionaryId = 0xFFFFFFFF;

    explicit CPropertySection(const PropertyFormatId& formatId) : m_FormatId(formatId) {}

    const PropertyFormatId& GetFormatId() const { return m_FormatId; }
    const std::vector<CPropertyItem>& GetItems() const { return m_Items; }

    /// Id 0 does nothing; kDictionaryId stores the dictionary under id 0. An item of the same
    /// id is replaced.
    void SetProperty(std::uint32_t id, const void* bytes, std::uint32_t size);
    /// The whole content of the memory stream as the property's bytes.
    void SetPropertyFromStream(std::uint32_t id, CMemoryStream& stream);
    /// The item's bytes into the emptied memory stream, at position 0; FALSE for id 0 or an
    /// absent id.
    BOOL GetProperty(std::uint32_t id, CMemoryStream& stream) const;
    /// Stores the names as the dictionary (property 0), names as 8-bit text.
    void SetDictionary(const CPropertyNameList& names);
    /// TRUE when at least one name was read.
    BOOL GetDictionary(CPropertyNameList& names) const;

    /// Reads a section at the stream's position; FALSE when a count, offset or length lies
    /// beyond the stream (what was read before stays).
    BOOL Read(CStream& stream);
    void Write(CStream& stream) const;

private:
    PropertyFormatId m_FormatId;
    std::vector<CPropertyItem> m_Items;
};

/// An OLE property set on a stream of a storage: header, class id and sections.
class CPropertySet {
public:
    /// Opens the named stream of the storage for reading and writing.
    CPropertySet(SvStorage& storage, std::string_view streamName);
    /// Over a stream the caller keeps.
    explicit CPropertySet(CStream& stream);
    ~CPropertySet();

    BOOL IsUsable() const { return m_Stream != nullptr ? TRUE : FALSE; }
    const std::vector<CPropertySection>& GetSections() const { return m_Sections; }
    void AddSection(const CPropertySection& section) { m_Sections.push_back(section); }
    const CPropertySection* FindSection(const PropertyFormatId& formatId) const;

    /// The whole stream from position 0; FALSE when the set is not usable or the bytes stopped
    /// the reading.
    BOOL Read();
    void Write();

private:
    std::unique_ptr<SvStorageStream> m_OwnStream;
    CStream* m_Stream = nullptr;
    std::uint16_t m_ByteOrder = 0xFFFE;
    std::uint16_t m_Format = 0;
    std::uint16_t m_OsVersion = 4;
    std::uint16_t m_OsKind = 2;
    PropertyFormatId m_ClassId{};
    std::vector<CPropertySection> m_Sections;
};

/// Reads a typed string value (VT_LPSTR or VT_LPWSTR) at the position; TRUE when a text was
/// taken. UTF-16 text is converted to the multibyte code page.
BOOL ReadPropertyString(CStream& stream, std::string& text);

/// The work of the property-set fuzz target, also replayed by the tests: reads the bytes as a
/// property set, then every section's dictionary and string values, and writes the set again.
/// Answers the number of properties read, or -1 when the reading stopped.
int FuzzReadPropertySet(std::span<const std::uint8_t> bytes);
