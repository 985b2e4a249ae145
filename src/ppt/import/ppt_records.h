#pragma once

#include "platform/win_types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CStream;

/// Record types of the PowerPoint 97 document stream and of the Office drawing records inside
/// it that the reader looks at (the drawing containers are CEscherWriter's).
namespace PptRecordType {
inline constexpr std::uint16_t kDocument = 1000;
inline constexpr std::uint16_t kDocumentAtom = 1001;
inline constexpr std::uint16_t kSlide = 1006;
inline constexpr std::uint16_t kSlideAtom = 1007;
inline constexpr std::uint16_t kNotes = 1008;
inline constexpr std::uint16_t kNotesAtom = 1009;
inline constexpr std::uint16_t kEnvironment = 1010;
inline constexpr std::uint16_t kSlidePersistAtom = 1011;
inline constexpr std::uint16_t kMainMaster = 1016;
inline constexpr std::uint16_t kPPDrawingGroup = 1035;
inline constexpr std::uint16_t kPPDrawing = 1036;
inline constexpr std::uint16_t kFontCollection = 2005;
inline constexpr std::uint16_t kSoundCollection = 2020;
inline constexpr std::uint16_t kSoundCollectionAtom = 2021;
inline constexpr std::uint16_t kSound = 2022;
inline constexpr std::uint16_t kSoundData = 2023;
inline constexpr std::uint16_t kColorSchemeAtom = 2032;
inline constexpr std::uint16_t kOEPlaceholderAtom = 3011;
inline constexpr std::uint16_t kFontEntityAtom = 4023;
inline constexpr std::uint16_t kCString = 4026;
inline constexpr std::uint16_t kSlideListWithText = 4080;
inline constexpr std::uint16_t kUserEditAtom = 4085;
inline constexpr std::uint16_t kPersistDirectoryAtom = 6002;
// Office drawing records read by type.
inline constexpr std::uint16_t kFbse = 0xF007;
inline constexpr std::uint16_t kFdg = 0xF008;
inline constexpr std::uint16_t kFsp = 0xF00A;
inline constexpr std::uint16_t kFopt = 0xF00B;
inline constexpr std::uint16_t kClientData = 0xF011;
inline constexpr std::uint16_t kFspgr = 0xF009;
inline constexpr std::uint16_t kClientTextbox = 0xF00D;
inline constexpr std::uint16_t kChildAnchor = 0xF00F;
inline constexpr std::uint16_t kClientAnchor = 0xF010;
inline constexpr std::uint16_t kAnimationInfo = 4116;
inline constexpr std::uint16_t kOutlineTextRefAtom = 3998;
inline constexpr std::uint16_t kTextHeaderAtom = 3999;
inline constexpr std::uint16_t kTextCharsAtom = 4000;
inline constexpr std::uint16_t kStyleTextPropAtom = 4001;
inline constexpr std::uint16_t kTextMasterStyleAtom = 4003;
inline constexpr std::uint16_t kTextBytesAtom = 4008;
inline constexpr std::uint16_t kSolverContainer = 0xF005;
/// Blip records have this type or a higher one.
inline constexpr std::uint16_t kBlipFirst = 0xF018;
} // namespace PptRecordType

/// The 8-byte header in front of every PowerPoint 97 and Office drawing record, with the stream
/// position it was read at.
struct PptRecordHeader {
    static constexpr BYTE kContainerVersion = 0xF;
    static constexpr std::uint32_t kSize = 8;

    BYTE version = 0;
    std::uint16_t instance = 0;
    std::uint16_t word = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    std::uint32_t position = 0;

    BOOL IsContainer() const { return version == kContainerVersion; }
    /// Where the record ends; 64 bits, so that a length near 2^32 cannot wrap.
    std::uint64_t GetEnd() const { return std::uint64_t{position} + kSize + length; }
    std::uint32_t GetBodyStart() const { return position + kSize; }
    void SeekToHeader(CStream& stream) const;
    void SeekToBody(CStream& stream) const;
    /// Moves the stream to the record's end; an end beyond 32 bits goes to the medium's end.
    void SkipRecord(CStream& stream) const;
};

/// Reads the header at the stream's position; the stream is left at the body.
CStream& ReadPptRecordHeader(CStream& stream, PptRecordHeader& header);

/// The headers of records lying one after another in a range of a stream, in stream order, kept
/// one after another with a cursor. Walks over a presentation's top-level records step through
/// thousands of headers, so stepping is inline.
class PptRecordList {
public:
    PptRecordList() = default;
    /// Lists the records at once (see Load).
    PptRecordList(CStream& stream, std::uint32_t end);
    PptRecordList(const PptRecordList&) = delete;
    PptRecordList& operator=(const PptRecordList&) = delete;

    /// Lists the records from the stream's position up to end; with end 0 the children of the
    /// container there (nothing when it is an atom). A record passing end is not listed and ends
    /// the listing. The stream returns to where it was. A header's address holds until the next
    /// listing.
    void Load(CStream& stream, BOOL append, std::uint32_t end);
    /// Empties the list; the cursor goes to the start.
    void Clear();

    PptRecordHeader* First()
    {
        m_Cursor = 0;
        return GetCurrent();
    }
    PptRecordHeader* Next()
    {
        // At the last header (or past it) the cursor stays.
        if (m_Cursor + 1 >= static_cast<std::ptrdiff_t>(m_Headers.size()))
            return nullptr;
        ++m_Cursor;
        return GetCurrent();
    }
    PptRecordHeader* Previous()
    {
        // At the first header (or before it) the cursor stays.
        if (m_Cursor <= 0)
            return nullptr;
        --m_Cursor;
        return GetCurrent();
    }
    PptRecordHeader* Last()
    {
        m_Cursor = static_cast<std::ptrdiff_t>(m_Headers.size()) - 1;
        return GetCurrent();
    }
    PptRecordHeader* GetCurrent()
    {
        if (m_Cursor < 0 || m_Cursor >= static_cast<std::ptrdiff_t>(m_Headers.size()))
            return nullptr;
        return &m_Headers[static_cast<std::size_t>(m_Cursor)];
    }
    /// The next header of the type: mode 0 from the first, 1 after the cursor, 2 after the
    /// cursor and round from the first. Nothing found leaves the cursor and gives none.
    PptRecordHeader* Find(std::uint16_t type, int mode);
    BOOL FindHeader(std::uint16_t type, int mode, PptRecordHeader& header);
    std::size_t GetCount() const { return m_Headers.size(); }

private:
    std::vector<PptRecordHeader> m_Headers;
    std::ptrdiff_t m_Cursor = 0;
};

/// The 32 bytes of a colour scheme: eight colours of red, green, blue and an unused byte.
struct PptColorScheme {
    std::array<BYTE, 32> bytes{};

    /// Colour i as a COLORREF; 0 above 7.
    COLORREF GetColor(int i) const;
};

/// The eight colours of a page without its own scheme.
const PptColorScheme& DefaultColorScheme();

/// One master, slide or notes page of the directory.
struct PptSlideEntry {
    // SlidePersistAtom
    std::uint32_t persistId = 0;
    std::uint32_t persistFlags = 0;
    std::uint32_t numberTexts = 0;
    std::uint32_t slideId = 0;
    // SlideAtom
    std::uint32_t layoutGeometry = 0;
    std::array<BYTE, 8> placeholderIds{};
    std::uint32_t masterId = 0;
    std::uint32_t notesId = 0;
    std::uint16_t slideFlags = 0;
    // NotesAtom
    std::uint32_t notesSlideId = 0;
    std::uint16_t notesFlags = 0;

    std::optional<PptColorScheme> scheme;
    std::int32_t drawingId = -1;
    int listIndex = 0;
    BOOL isNotesMaster = FALSE;
    BOOL isHandoutMaster = FALSE;
};

/// An ordered list of directory entries, held one after another: a presentation's thousands of
/// slides fill them in order, each entry written once. An entry's address holds until the next
/// insertion.
class PptSlideList {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    /// The count is 16 bits; entries beyond the last index are refused.
    static constexpr std::size_t kMaxCount = 0xFFFE;

    std::uint16_t GetCount() const { return static_cast<std::uint16_t>(m_Entries.size()); }
    PptSlideEntry* GetAt(std::size_t index)
    {
        return index < m_Entries.size() ? &m_Entries[index] : nullptr;
    }
    const PptSlideEntry* GetAt(std::size_t index) const
    {
        return index < m_Entries.size() ? &m_Entries[index] : nullptr;
    }
    /// Room for count entries (at most kMaxCount), so that appending them moves none.
    void Reserve(std::size_t count) { m_Entries.reserve(std::min(count, kMaxCount)); }
    /// A new entry of default fields at the end, to be filled in place; null when the list is
    /// full.
    PptSlideEntry* AppendNew();
    /// FALSE (and the entry dropped) when the list is full.
    BOOL InsertAt(std::size_t index, const PptSlideEntry& entry);
    /// The index of the first entry with the slide id, kNone when none.
    std::uint16_t FindBySlideId(std::uint32_t id) const;

private:
    std::vector<PptSlideEntry> m_Entries;
};

/// Values by stream position, each position holding the first value stored for it. Positions
/// met in rising order, as a file's pages usually are, go into a sorted array at its end; the
/// others go into a tree, so that no order of positions costs more than a tree would.
template <typename Value>
class PptPositionMap {
public:
    /// The value stored for the position, or null.
    const Value* Find(std::uint32_t position) const
    {
        // Above every position stored so far, as the next of rising positions is.
        if (m_Others.empty() && (m_Rising.empty() || position > m_Rising.back().first))
            return nullptr;
        const auto at = std::lower_bound(m_Rising.begin(), m_Rising.end(), position,
                                         [](const std::pair<std::uint32_t, Value>& entry,
                                            std::uint32_t p) { return entry.first < p; });
        if (at != m_Rising.end() && at->first == position)
            return &at->second;
        const auto found = m_Others.find(position);
        return found != m_Others.end() ? &found->second : nullptr;
    }
    /// Stores the value unless the position holds one already; whether it was stored.
    bool Insert(std::uint32_t position, Value value)
    {
        // Every position in the tree lies below the array's last one when it was stored, and
        // the last one only rises: a position above it is new.
        if (m_Rising.empty() || position > m_Rising.back().first) {
            m_Rising.emplace_back(position, std::move(value));
            return true;
        }
        if (Find(position) != nullptr)
            return false;
        m_Others.emplace(position, std::move(value));
        return true;
    }

private:
    std::vector<std::pair<std::uint32_t, Value>> m_Rising;
    std::map<std::uint32_t, Value> m_Others;
};
