// The stored form of fonts in the program's own files.

#include "core/archive_ex.h"
#include "core/font_table.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

/// The smallest stored entry: a WORD id, an empty name's length and the charset byte.
constexpr ULONGLONG kMinEntryBytes = 2 + 4 + 1;

} // namespace

void FontDescription::SerializeFile(CArchiveEx& ar)
{
    if (ar.IsStoring()) {
        const std::string_view faceName = GetName();
        ar.WriteLong(static_cast<LONG>(faceName.size()));
        ar.Write(faceName.data(), static_cast<UINT>(faceName.size()));
        ar.WriteByte(charset);
        return;
    }
    LONG length = 0;
    ar.ReadLong(length);
    if (length < 0 || static_cast<ULONGLONG>(length) > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::badSchema);
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(length), kNameSize - 1);
    std::array<char, kNameSize> bytes{};
    if (ar.Read(bytes.data(), static_cast<UINT>(kept)) != kept)
        throw CArchiveException(CArchiveException::endOfFile);
    // A longer name than the format holds: its excess bytes are skipped, so that what follows
    // is read from its own place.
    for (std::size_t rest = static_cast<std::size_t>(length) - kept; rest > 0;) {
        std::array<char, 64> skipped{};
        const UINT step = static_cast<UINT>(std::min(rest, skipped.size()));
        if (ar.Read(skipped.data(), step) != step)
            throw CArchiveException(CArchiveException::endOfFile);
        rest -= step;
    }
    BYTE charsetValue = 0;
    ar.ReadByte(charsetValue);
    Set(std::string_view(bytes.data(), kept), charsetValue, 0);
}

void CFontTable::SerializeFile(CArchiveEx& ar)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(m_Entries.size()));
        for (const auto& entry : m_Entries) {
            ar.WriteWord(entry->id);
            entry->font.SerializeFile(ar);
        }
        return;
    }
    LONG count = 0;
    ar.ReadLong(count);
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / kMinEntryBytes)
        throw CArchiveException(CArchiveException::badSchema);
    RemoveAll();
    int lastId = 0;
    for (LONG i = 0; i < count; ++i) {
        WORD id = 0;
        ar.ReadWord(id);
        FontDescription font;
        font.SerializeFile(ar);
        Add(id, font);
        lastId = id;
    }
    SetHighestId(lastId);
}
