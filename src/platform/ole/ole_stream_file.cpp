/*
 * Adapts a storage stream to the CFile interface. One of Attach, OpenStream, CreateStream or
 * CreateMemoryStream supplies the stream, and each first drops what was held before. The opening
 * methods report failure by FALSE and an optional exception object, while reading, writing and
 * positioning throw through RequireStream and Throw. COleException::Process turns the storage's
 * result codes into CFile causes in both cases. Close drops the stream and any memory storage
 * behind it.
 */
#include "platform/ole/ole_stream_file.h"

#include <utility>

namespace {

// The flags CreateStream lets through: the two access bits and modeCreate.
constexpr UINT kAccessAndCreate = 0x3 | CFile::modeCreate;

// Fills in the caller's exception object without throwing it; callers that passed null learn of
// the failure from the return value alone.
void Fill(CFileException* error, HRESULT result, const char* name)
{
    if (error == nullptr)
        return;
    *error = CFileException(COleException::Process(result), result, name != nullptr ? name : "");
}

} // namespace

COleStreamFile::COleStreamFile(IStream* stream) : m_Stream(stream) {}

COleStreamFile::~COleStreamFile()
{
    // The call resolves to this class's own Abort, since a derived part is already gone during
    // destruction.
    Abort();
}

void COleStreamFile::Attach(IStream* stream)
{
    Abort();
    m_Stream = stream;
}

// The caller now owns the reference, and the file is left without a stream, so later reads and
// writes throw until another is attached or opened.
IStream* COleStreamFile::Detach()
{
    return std::exchange(m_Stream, nullptr);
}

BOOL COleStreamFile::OpenStream(IStorage* storage, const char* name, UINT flags,
                                CFileException* error)
{
    // The old stream is let go even if the opening then fails; otherwise its reference would be
    // lost when m_Stream is overwritten.
    Abort();
    if (storage == nullptr) {
        Fill(error, STG_E_INVALIDPOINTER, name);
        return FALSE;
    }
    // Only the access bits are taken from the caller, and any sharing flags are replaced.
    // Read-write access (2) becomes 0x12.
    const DWORD mode = (flags & 0x3) | STGM_SHARE_EXCLUSIVE;
    const HRESULT result = (flags & modeCreate) != 0
                               ? storage->CreateStream(name, mode | STGM_CREATE, &m_Stream)
                               : storage->OpenStream(name, mode, &m_Stream);
    if (FAILED(result)) {
        // Close releases any non-null m_Stream, so a failed opening must leave it null.
        m_Stream = nullptr;
        Fill(error, result, name);
        return FALSE;
    }
    m_Name = name != nullptr ? name : "";
    return TRUE;
}

BOOL COleStreamFile::CreateStream(IStorage* storage, const char* name, UINT flags,
                                  CFileException* error)
{
    return OpenStream(storage, name, (flags & kAccessAndCreate) | modeCreate, error);
}

BOOL COleStreamFile::CreateMemoryStream(CFileException* error)
{
    Abort();
    CInterfacePtr<ILockBytes> bytes;
    HRESULT result = CreateILockBytesOnHGlobal(0, TRUE, &bytes);
    // Each step runs only if the one before succeeded, so result holds the first failure and one
    // block below cleans up for all three.
    if (SUCCEEDED(result))
        result = StgCreateDocfileOnILockBytes(
            bytes.Get(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &m_MemoryStorage);
    if (SUCCEEDED(result))
        result = m_MemoryStorage->CreateStream(
            "Contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, &m_Stream);
    if (FAILED(result)) {
        m_Stream = nullptr;
        m_MemoryStorage.Reset();
        Fill(error, result, nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL COleStreamFile::Open(const char* path, UINT /*flags*/, CFileException* error)
{
    Fill(error, STG_E_INVALIDFUNCTION, path); // a stream file opens through a storage
    return FALSE;
}

UINT COleStreamFile::Read(void* buffer, UINT count)
{
    RequireStream();
    ULONG read = 0;
    const HRESULT result = m_Stream->Read(buffer, count, &read);
    if (FAILED(result))
        Throw(result);
    // Fewer bytes than asked for is not an error here; the caller must compare the count to notice
    // the end of the stream.
    return read;
}

void COleStreamFile::Write(const void* buffer, UINT count)
{
    RequireStream();
    ULONG written = 0;
    const HRESULT result = m_Stream->Write(buffer, count, &written);
    if (FAILED(result))
        Throw(result);
    // A stream may accept fewer bytes and still report success. That is treated as a full medium,
    // which Process maps to diskFull.
    if (written < count)
        Throw(STG_E_MEDIUMFULL);
}

ULONGLONG COleStreamFile::Seek(LONGLONG offset, UINT from)
{
    RequireStream();
    ULONGLONG position = 0;
    // The origin is passed on untranslated, so it must have the value of a STREAM_SEEK constant:
    // 0, 1 or 2.
    const HRESULT result = m_Stream->Seek(offset, from, &position);
    if (FAILED(result))
        Throw(result);
    return position;
}

ULONGLONG COleStreamFile::GetLength() const
{
    RequireStream();
    STATSTG stat;
    const HRESULT result = m_Stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(result))
        Throw(result);
    return stat.cbSize;
}

ULONGLONG COleStreamFile::GetPosition() const
{
    RequireStream();
    ULONGLONG position = 0;
    // Moving by zero from the current position changes nothing and reports where the stream
    // stands.
    const HRESULT result = m_Stream->Seek(0, STREAM_SEEK_CUR, &position);
    if (FAILED(result))
        Throw(result);
    return position;
}

void COleStreamFile::SetLength(ULONGLONG length)
{
    RequireStream();
    const HRESULT result = m_Stream->SetSize(length);
    if (FAILED(result))
        Throw(result);
}

void COleStreamFile::Flush()
{
    RequireStream();
    const HRESULT result = m_Stream->Commit(STGC_DEFAULT);
    if (FAILED(result))
        Throw(result);
}

void COleStreamFile::Close()
{
    // The member is emptied before the release, so closing twice releases once. The stream goes
    // before the storage that contains it.
    if (m_Stream != nullptr)
        std::exchange(m_Stream, nullptr)->Release();
    m_MemoryStorage.Reset();
}

void COleStreamFile::Abort()
{
    Close(); // releasing never throws
}

// Answers FALSE without a stream or when Stat fails, where the other queries throw; status is then
// left at its defaults.
BOOL COleStreamFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus{};
    if (m_Stream == nullptr)
        return FALSE;
    STATSTG stat;
    if (FAILED(m_Stream->Stat(&stat, STATFLAG_DEFAULT)))
        return FALSE;
    status.m_size = stat.cbSize;
    status.m_szFullName = stat.name;
    return TRUE;
}

void COleStreamFile::RequireStream() const
{
    if (m_Stream == nullptr)
        throw CFileException(CFileException::genericException, -1, m_Name);
}

void COleStreamFile::Throw(HRESULT result) const
{
    throw CFileException(COleException::Process(result), result, m_Name);
}
