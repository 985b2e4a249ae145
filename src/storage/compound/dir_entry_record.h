#pragma once

#include "platform/win_types.h"
#include "storage/compound/compound_header.h"
#include "storage/object/class_id.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// The type byte of a directory entry.
using DirEntryType = std::uint8_t;

inline constexpr DirEntryType kDirEntryEmpty = 0;
inline constexpr DirEntryType kDirEntryStorage = 1;
inline constexpr DirEntryType kDirEntryStream = 2;
inline constexpr DirEntryType kDirEntryRoot = 5;

/// Upper-cases one UTF-16 unit for name comparisons: ASCII, Latin-1, Latin Extended-A, Greek
/// and Cyrillic letters; every other unit stays.
char16_t UpperCaseNameUnit(char16_t unit);
/// The comparison form of a stored name.
std::u16string MakeCompareName(std::u16string_view name);
/// The order in which siblings are kept in a storage's tree: shorter names first, then the
/// upper-cased units compared one by one. Negative, 0 or positive.
int CompareNamesForTree(std::u16string_view a, std::u16string_view b);

/// One stored directory entry (128 bytes, little-endian) and its comparison name. Fields it
/// does not interpret (colour, state bits, times, reserved) are carried over as loaded.
class CDirEntryRecord {
public:
    static constexpr std::size_t kSize = 128;
    /// Names hold at most 31 characters, so that the length field with the terminating zero
    /// unit stays within the 64-byte name field.
    static constexpr std::size_t kMaxNameLength = 31;

    enum Link { kLeft = 0, kRight = 1, kChild = 2, kFirstSector = 3 };

    /// An empty entry.
    CDirEntryRecord() { Init(); }

    /// All zero except left, right and child -1 and first sector -2.
    void Init();
    /// Stores the text (code page 1252) one UTF-16 unit per character; texts longer than 31
    /// characters are cut to 31.
    void SetName(std::string_view text);
    /// Stores UTF-16 units as they are (at most 31).
    void SetUnitName(std::u16string_view name);
    std::string GetName() const;
    std::u16string GetUnitName() const;
    /// The name upper-cased; equal comparison names are the same element.
    const std::u16string& GetCompareName() const { return m_CompareName; }

    /// -1 for an index outside 0..3.
    SectorId GetLink(int index) const;
    /// Indices outside 0..3: nothing.
    void SetLink(int index, SectorId value);
    SectorId GetFirstSector() const { return GetLink(kFirstSector); }
    void SetFirstSector(SectorId sector) { SetLink(kFirstSector, sector); }

    DirEntryType GetType() const { return m_Bytes[kTypeOffset]; }
    void SetType(DirEntryType type) { m_Bytes[kTypeOffset] = type; }
    std::uint8_t GetColor() const { return m_Bytes[kColorOffset]; }
    void SetColor(std::uint8_t color) { m_Bytes[kColorOffset] = color; }
    std::uint32_t GetSize() const;
    void SetSize(std::uint32_t size);
    CClassId GetClassId() const;
    void SetClassId(const CClassId& classId);
    std::uint32_t GetStateBits() const;
    std::uint64_t GetCreationTime() const;
    void SetCreationTime(std::uint64_t time);
    std::uint64_t GetModificationTime() const;
    void SetModificationTime(std::uint64_t time);

    /// 0 when both comparison names are equal, else 1.
    int Differs(const CDirEntryRecord& other) const;
    /// FALSE for a name length field that gives 32 characters or more.
    BOOL Load(std::span<const std::uint8_t, kSize> bytes);
    void Store(std::span<std::uint8_t, kSize> bytes) const;

private:
    static constexpr std::size_t kNameLengthOffset = 64;
    static constexpr std::size_t kTypeOffset = 66;
    static constexpr std::size_t kColorOffset = 67;
    static constexpr std::size_t kLinkOffset = 68; // left, right, child
    static constexpr std::size_t kClassIdOffset = 80;
    static constexpr std::size_t kStateOffset = 96;
    static constexpr std::size_t kCreationOffset = 100;
    static constexpr std::size_t kModificationOffset = 108;
    static constexpr std::size_t kFirstSectorOffset = 116;
    static constexpr std::size_t kSizeOffset = 120;

    std::size_t GetNameLength() const;
    std::uint64_t GetTime(std::size_t offset) const;
    void SetTime(std::size_t offset, std::uint64_t time);

    std::array<std::uint8_t, kSize> m_Bytes{};
    std::u16string m_CompareName;
};
