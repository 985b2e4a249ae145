/*
 * Puts CStream's buffering on top of a storage's stream element. The Do... hooks pass each request
 * on to m_Element and answer 0 or do nothing when it could not be opened. After the calls that can
 * fail, the element's error is moved into this stream. Load and Store of the two derived classes
 * lay out their records with CStream's typed reads and writes, and Store ends in Commit.
 */
#include "storage/compound/storage_info_stream.h"

#include "storage/compound/storage_element.h"

#include <algorithm>
#include <vector>

namespace {

constexpr StreamOpenMode kWriteInfoMode = kStreamWrite | kStreamDenyAll;                   // 0x802
constexpr StreamOpenMode kReadInfoMode = kStreamRead | kStreamNoCreate | kStreamDenyWrite; // 0x405
constexpr std::uint32_t kCompObjHeaderBytes = 8;
constexpr std::uint32_t kUserTypeMarker = 0xFFFFFFFF;

} // namespace

CStorageInfoStream::CStorageInfoStream(CStorageBase& storage, std::string_view name,
                                       bool forWriting)
{
    m_Element = storage.OpenStream(name, forWriting ? kWriteInfoMode : kReadInfoMode, TRUE);
    // GetError clears what it answers, so a failed open leaves no error behind in the storage.
    SetError(storage.GetError());
    SetWritable(forWriting ? TRUE : FALSE);
    SetBufferSize(1024);
    if (m_Element)
        TakeElementError();
    else
        SetError(kStreamNotFound);
}

CStorageInfoStream::~CStorageInfoStream() = default;

BOOL CStorageInfoStream::Commit()
{
    // Must come before the element's commit, or bytes still in this stream's buffer would miss it.
    Flush();
    if (m_Element) {
        m_Element->Commit();
        TakeElementError();
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

void CStorageInfoStream::TakeElementError()
{
    SetError(m_Element->GetError());
}

std::uint32_t CStorageInfoStream::DoRead(void* buffer, std::uint32_t count)
{
    if (!m_Element)
        return 0;
    const std::uint32_t got = m_Element->Read(buffer, count);
    TakeElementError();
    return got;
}

std::uint32_t CStorageInfoStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (!m_Element)
        return 0;
    const std::uint32_t put = m_Element->Write(buffer, count);
    TakeElementError();
    return put;
}

std::uint32_t CStorageInfoStream::DoSeek(std::uint32_t position)
{
    if (!m_Element)
        return 0;
    // The element takes a negative position as its end, so kStreamEnd is translated to -1.
    const std::uint32_t at =
        m_Element->Seek(position == kStreamEnd ? std::int64_t{-1} : std::int64_t{position});
    TakeElementError();
    return at;
}

void CStorageInfoStream::DoFlush()
{
    if (m_Element)
        m_Element->Flush();
}

void CStorageInfoStream::DoSetSize(std::uint32_t size)
{
    if (!m_Element)
        return;
    m_Element->SetSize(size);
    TakeElementError();
}

BOOL CCompObjStream::Load()
{
    // Cleared before the error check, so a stream that failed to open does not keep values from an
    // earlier load.
    m_ClassId = CClassId();
    m_Format = 0;
    m_UserType.clear();
    if (GetError() != kStreamNoError)
        return FALSE;
    // Skips the two 16-bit words and the 32-bit word that Store puts first; their values are not
    // examined.
    Seek(kCompObjHeaderBytes);
    std::uint32_t marker = 0;
    ReadUInt32(marker);
    // With another marker the class id and user type stay empty, which is not an error.
    if (marker == kUserTypeMarker) {
        m_ClassId.Read(*this);
        std::uint32_t length = 0;
        ReadUInt32(length);
        // Bounds the allocation to 65535 bytes whatever length the stream gives.
        length &= 0xFFFF;
        std::vector<char> bytes(length);
        if (length != 0 && Read(bytes.data(), length) < length)
            SetError(kStreamGeneralError);
        const auto end = std::find(bytes.begin(), bytes.end(), '\0');
        m_UserType.assign(bytes.begin(), end);
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompObjStream::Store()
{
    Seek(0);
    WriteUInt16(1);
    WriteUInt16(0xFFFE);
    WriteUInt32(0x00000A03);
    WriteUInt32(kUserTypeMarker);
    m_ClassId.Write(*this);
    // The length counts the closing zero: "Doc" is stored as 4, three letters and a zero byte.
    WriteUInt32(static_cast<std::uint32_t>(m_UserType.size() + 1));
    Write(m_UserType.data(), static_cast<std::uint32_t>(m_UserType.size()));
    WriteByte(0);
    WriteUInt32(0); // no clipboard format
    return Commit();
}

BOOL COleInfoStream::Load()
{
    if (GetError() != kStreamNoError)
        return FALSE;
    Seek(0);
    std::uint32_t version = 0;
    ReadUInt32(version);
    ReadUInt32(m_Flags);
    // Being at the end counts as failure too; Store writes twelve more bytes after the flags.
    return GetError() == kStreamNoError && IsEof() == FALSE ? TRUE : FALSE;
}

BOOL COleInfoStream::Store()
{
    Seek(0);
    WriteUInt32(0x02000001);
    WriteUInt32(m_Flags);
    for (int i = 0; i < 3; ++i)
        WriteUInt32(0);
    return Commit();
}
