#pragma once

#include "core/archive_ex.h"
#include "platform/files/mem_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/// Builds the bytes of a file or record field by field, little-endian, as the program's own
/// files lay them out.
class CByteWriter {
public:
    CByteWriter& Int(std::int32_t value) { return Raw(&value, 4); }
    CByteWriter& Word(std::uint16_t value) { return Raw(&value, 2); }
    CByteWriter& Byte(std::uint8_t value) { return Raw(&value, 1); }
    CByteWriter& Double(double value) { return Raw(&value, 8); }
    CByteWriter& String(std::string_view text)
    {
        Int(static_cast<std::int32_t>(text.size()));
        return Raw(text.data(), text.size());
    }
    CByteWriter& Bytes(std::string_view bytes) { return Raw(bytes.data(), bytes.size()); }
    /// A double cell without formula: value, kind 4.
    CByteWriter& DoubleCell(double value) { return Double(value).Byte(4); }
    CByteWriter& IntCell(std::int32_t value) { return Int(value).Byte(4); }
    CByteWriter& ByteCell(std::uint8_t value) { return Byte(value).Byte(4); }
    CByteWriter& StringCell(std::string_view text) { return String(text).Byte(4); }

    const std::string& Get() const { return m_Bytes; }
    std::size_t Size() const { return m_Bytes.size(); }

private:
    CByteWriter& Raw(const void* data, std::size_t size)
    {
        m_Bytes.append(static_cast<const char*>(data), size);
        return *this;
    }

    std::string m_Bytes;
};

/// Runs a record's SerializeFile into memory and answers the bytes written.
template <class Serialize>
std::string WriteRecord(Serialize serialize)
{
    CMemFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store, 4096);
        serialize(ar);
        ar.Close();
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    std::string bytes(length, '\0');
    file.Seek(0, CFile::begin);
    if (length > 0)
        file.Read(bytes.data(), static_cast<UINT>(length));
    return bytes;
}

/// Runs a record's SerializeFile over the bytes and answers how many were left unread.
template <class Serialize>
std::size_t ReadRecord(const std::string& bytes, Serialize serialize)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Seek(0, CFile::begin);
    CArchiveEx ar(&file, CArchiveEx::load, 4096);
    serialize(ar);
    return static_cast<std::size_t>(ar.GetBytesLeft());
}
