#pragma once

#include "core/archive_ex.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>

// Small helpers shared by the records of the program's own files: one routine serves both
// directions, and every count read from a file is checked against the bytes left before
// anything is made for it.

/// A stored element count; damaged data (negative, or more elements of at least minBytes each
/// than the file has bytes left) throws CArchiveException(badSchema). minBytes is from 1 to
/// 2^32, so that the bytes of any count fit in 64 bits.
inline LONG ReadRecordCount(CArchiveEx& ar, ULONGLONG minBytes)
{
    LONG count = 0;
    ar.ReadLong(count);
    // A count whose elements fit in the bytes read ahead needs no look at the file.
    const ULONGLONG needed = static_cast<ULONGLONG>(count) * minBytes;
    if (count < 0 || (needed > ar.PeekBuffered().size() && needed > ar.GetBytesLeft()))
        throw CArchiveException(CArchiveException::badSchema);
    return count;
}

inline void SerializeLong(CArchiveEx& ar, int& value)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(value));
        return;
    }
    LONG read = 0;
    ar.ReadLong(read);
    value = read;
}

inline void SerializeDword(CArchiveEx& ar, DWORD& value)
{
    if (ar.IsStoring())
        ar.WriteLong(value);
    else
        ar.ReadLong(value);
}

inline void SerializeByte(CArchiveEx& ar, BYTE& value)
{
    if (ar.IsStoring())
        ar.WriteByte(value);
    else
        ar.ReadByte(value);
}

inline void SerializeDouble(CArchiveEx& ar, double& value)
{
    if (ar.IsStoring())
        ar.WriteDouble(value);
    else
        ar.ReadDouble(value);
}

inline void SerializeString(CArchiveEx& ar, std::string& text)
{
    if (ar.IsStoring())
        ar.WriteString(text);
    else
        ar.ReadString(text);
}

/// The low byte of an int member as one stored byte.
inline void SerializeIntAsByte(CArchiveEx& ar, int& value)
{
    BYTE byte = static_cast<BYTE>(value);
    SerializeByte(ar, byte);
    if (ar.IsLoading())
        value = byte;
}
