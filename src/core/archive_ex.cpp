#include "core/archive_ex.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace {

/// The size written for a missing memory block.
constexpr LONG kNoBlock = -1;

} // namespace

CArchiveEx::CArchiveEx(CFile* file, UINT mode)
    : CArchiveEx(file, mode, (mode & load) != 0 ? kDefaultLoadBufferSize : kDefaultBufferSize)
{
}

CArchiveEx::CArchiveEx(CFile* file, UINT mode, int bufferSize, BYTE* buffer)
    : m_strFileName(file ? file->GetFilePath() : std::string()), m_nMode(mode),
      m_nBufSize(static_cast<std::size_t>(std::max(bufferSize, kMinBufferSize))), m_pFile(file)
{
    assert(file && "an archive works on an open file");
    if (buffer && bufferSize >= kMinBufferSize) {
        m_bUserBuf = true;
        m_lpBufStart = buffer;
    } else {
        m_OwnBuffer = std::make_unique_for_overwrite<BYTE[]>(m_nBufSize);
        m_lpBufStart = m_OwnBuffer.get();
    }
    // Both directions start with an empty buffer: loading has nothing unread, so the first read
    // refills it; storing has nothing waiting.
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart;
    m_lpBufLimit = IsStoring() ? m_lpBufStart + m_nBufSize : m_lpBufStart;
}

CArchiveEx::~CArchiveEx()
{
    if (!m_pFile)
        return;
    try {
        Close();
    } catch (const CException&) {
        // A destructor must not throw; a caller who needs the outcome calls Close itself.
    }
}

void CArchiveEx::Close()
{
    if (!m_pFile)
        return;
    try {
        Flush();
    } catch (const CException&) {
        Abort(); // detached whether or not the last bytes reached the file
        throw;
    }
    Abort();
}

void CArchiveEx::Abort() noexcept
{
    m_pFile = nullptr;
    m_OwnBuffer.reset();
    m_lpBufStart = nullptr;
    m_lpBufCur = nullptr;
    m_lpBufMax = nullptr;
    m_lpBufLimit = nullptr;
}

void CArchiveEx::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        FlushStored();
        return;
    }
    const std::size_t unread = GetUnread();
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart;
    m_FileBytesLeftKnown = false;
    if (unread > 0)
        m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
}

void CArchiveEx::FlushStored()
{
    const auto waiting = static_cast<std::size_t>(m_lpBufCur - m_lpBufStart);
    m_lpBufCur = m_lpBufStart; // emptied first: a failed write must not be repeated by Close
    m_FileBytesLeftKnown = false;
    if (waiting > 0)
        m_pFile->Write(m_lpBufStart, static_cast<UINT>(waiting));
}

BOOL CArchiveEx::FillBuffer(UINT shortfall)
{
    RequireLoading();
    const std::size_t unread = GetUnread();
    const std::size_t wanted = unread + shortfall;
    if (m_lpBufCur != m_lpBufStart) {
        std::memmove(m_lpBufStart, m_lpBufCur, unread);
        m_lpBufCur = m_lpBufStart;
        m_lpBufMax = m_lpBufStart + unread;
    }
    if (wanted > m_nBufSize)
        return FALSE; // more than a buffer's worth can never wait in it

    // The file reads as much as it can in one call; only a short read (the end) stops early.
    std::size_t buffered = unread;
    m_FileBytesLeftKnown = false;
    while (buffered < wanted) {
        const UINT got = m_pFile->Read(m_lpBufMax, static_cast<UINT>(m_nBufSize - buffered));
        if (got == 0)
            break;
        buffered += got;
        m_lpBufMax += got;
    }
    return buffered >= wanted ? TRUE : FALSE;
}

void CArchiveEx::EnsureBuffered(UINT shortfall)
{
    if (!FillBuffer(shortfall))
        Throw(CArchiveException::endOfFile);
}

void CArchiveEx::BufferAtLeast(std::size_t bytes)
{
    RequireLoading();
    EnsureBuffered(static_cast<UINT>(bytes - GetUnread()));
}

void CArchiveEx::MakeRoom()
{
    RequireStoring();
    FlushStored();
}

UINT CArchiveEx::Read(void* destination, UINT count)
{
    if (count == 0)
        return 0;
    RequireLoading();
    auto* out = static_cast<BYTE*>(destination);
    std::size_t missing = count;

    const std::size_t buffered = std::min(missing, GetUnread());
    std::memcpy(out, m_lpBufCur, buffered);
    m_lpBufCur += buffered;
    out += buffered;
    missing -= buffered;
    if (missing == 0)
        return count;

    // Whole buffers' worth go straight from the file into the caller's memory. A file may
    // hand over less than asked before its end, so it is asked again until it gives nothing.
    std::size_t direct = missing - missing % m_nBufSize;
    m_FileBytesLeftKnown = false;
    while (direct > 0) {
        const UINT got = m_pFile->Read(out, static_cast<UINT>(direct));
        if (got == 0)
            return count - static_cast<UINT>(missing); // the end of the file
        out += got;
        missing -= got;
        direct -= got;
    }
    if (missing == 0)
        return count;

    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart;
    FillBuffer(static_cast<UINT>(missing)); // at the end of the file it brings what there is
    const std::size_t available = std::min(missing, GetUnread());
    std::memcpy(out, m_lpBufCur, available);
    m_lpBufCur += available;
    missing -= available;
    return count - static_cast<UINT>(missing);
}

void CArchiveEx::Write(const void* source, UINT count)
{
    if (count == 0)
        return;
    RequireStoring();
    const auto* in = static_cast<const BYTE*>(source);
    std::size_t left = count;

    const std::size_t fits = std::min(left, static_cast<std::size_t>(m_lpBufLimit - m_lpBufCur));
    std::memcpy(m_lpBufCur, in, fits);
    m_lpBufCur += fits;
    in += fits;
    left -= fits;
    if (left == 0)
        return;

    FlushStored();
    const std::size_t direct = left - left % m_nBufSize;
    if (direct > 0) {
        m_FileBytesLeftKnown = false;
        m_pFile->Write(in, static_cast<UINT>(direct));
        in += direct;
        left -= direct;
    }
    std::memcpy(m_lpBufCur, in, left);
    m_lpBufCur += left;
}

ULONGLONG CArchiveEx::GetBytesLeft() const
{
    if (!m_pFile || !IsLoading())
        return 0;
    if (!m_FileBytesLeftKnown) {
        const ULONGLONG length = m_pFile->GetLength();
        const ULONGLONG position = m_pFile->GetPosition();
        m_FileBytesLeft = position < length ? length - position : 0;
        m_FileBytesLeftKnown = true;
    }
    return m_FileBytesLeft + GetUnread();
}

void CArchiveEx::WriteString(std::string_view text)
{
    RequireStoring();
    if (m_bFrameworkForm) {
        WriteFrameworkString(text);
        return;
    }
    // A model string never reaches 2 GiB; a longer one could not be read back.
    assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<LONG>::max()) &&
           "string too long for its 32-bit length");
    WriteLong(static_cast<LONG>(text.size()));
    Write(text.data(), static_cast<UINT>(text.size()));
}

void CArchiveEx::ReadStringSlow(std::string& text)
{
    LONG length = 0;
    ReadLong(length);
    if (length < 0)
        Throw(CArchiveException::badSchema);
    const auto count = static_cast<std::size_t>(length);
    if (count <= m_nBufSize) {
        // Fits the buffer: refilled there, so a short file ends the read before any allocation
        // beyond the buffer's size.
        if (count > GetUnread())
            EnsureBuffered(static_cast<UINT>(count - GetUnread()));
        text.assign(reinterpret_cast<const char*>(m_lpBufCur), count);
        m_lpBufCur += count;
        return;
    }
    if (count > GetBytesLeft())
        Throw(CArchiveException::endOfFile); // checked before the string is allocated

    std::string read(count, '\0');
    if (Read(read.data(), static_cast<UINT>(count)) != count)
        Throw(CArchiveException::endOfFile);
    text = std::move(read);
}

char* CArchiveEx::ReadChars(char* buffer, UINT count)
{
    assert(buffer && "ReadChars needs room for count + 1 bytes");
    if (Read(buffer, count) != count)
        Throw(CArchiveException::endOfFile);
    buffer[count] = '\0';
    return buffer;
}

void CArchiveEx::WriteSz(const char* text)
{
    if (!text)
        return;
    Write(text, static_cast<UINT>(std::strlen(text)));
}

void CArchiveEx::SerializeStrings(std::span<std::string> strings)
{
    for (std::string& text : strings) {
        if (IsStoring())
            WriteString(text);
        else
            ReadString(text);
    }
}

void CArchiveEx::WriteBlock(HGLOBAL block)
{
    if (block == 0) {
        WriteLong(kNoBlock);
        return;
    }
    const std::size_t size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    assert(bytes && "WriteBlock was given a freed block");
    if (!bytes) {
        WriteLong(kNoBlock); // a dead handle holds nothing that could be stored
        return;
    }
    // GlobalAlloc never hands out more than kMaxGlobalBlockBytes, which fits the 32-bit size.
    WriteLong(static_cast<LONG>(size));
    try {
        Write(bytes, static_cast<UINT>(size));
    } catch (const CException&) {
        GlobalUnlock(block);
        throw;
    }
    GlobalUnlock(block);
}

BOOL CArchiveEx::ReadBlock(HGLOBAL& block)
{
    block = 0;
    BYTE sizeBytes[4] = {};
    if (Read(sizeBytes, sizeof sizeBytes) != sizeof sizeBytes)
        return FALSE;
    const LONG size = std::bit_cast<LONG>(
        static_cast<std::uint32_t>(sizeBytes[0] | (sizeBytes[1] << 8) | (sizeBytes[2] << 16) |
                                   (static_cast<std::uint32_t>(sizeBytes[3]) << 24)));
    if (size == kNoBlock)
        return TRUE;
    if (size < 0 || static_cast<ULONGLONG>(size) > GetBytesLeft())
        return FALSE; // damaged: no file holds that block, so nothing is allocated for it

    const HGLOBAL read = GlobalAlloc(GMEM_FIXED, static_cast<std::size_t>(size));
    if (read == 0)
        return FALSE;
    void* bytes = GlobalLock(read);
    UINT got = 0;
    try {
        got = Read(bytes, static_cast<UINT>(size));
    } catch (const CException&) {
        GlobalFree(read); // a failing file must not leak the half-read block
        throw;
    }
    GlobalUnlock(read);
    if (got != static_cast<UINT>(size)) {
        GlobalFree(read);
        return FALSE;
    }
    block = read;
    return TRUE;
}

void CArchiveEx::RequireLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

void CArchiveEx::RequireStoring() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchiveEx::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

// ---- compound form

void CArchiveEx::WriteFrameworkString(std::string_view text)
{
    const std::size_t length = text.size();
    if (length < 0xFF) {
        WriteByte(static_cast<BYTE>(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<WORD>(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteLong(static_cast<DWORD>(length));
    }
    Write(text.data(), static_cast<UINT>(length));
}

void CArchiveEx::ReadFrameworkString(std::string& text)
{
    BYTE shortLength = 0;
    ReadByte(shortLength);
    std::size_t length = shortLength;
    if (shortLength == 0xFF) {
        WORD wordLength = 0;
        ReadWord(wordLength);
        if (wordLength == 0xFFFE)
            Throw(CArchiveException::badSchema); // UTF-16 text: never written by this program
        length = wordLength;
        if (wordLength == 0xFFFF) {
            DWORD dwordLength = 0;
            ReadLong(dwordLength);
            length = dwordLength;
        }
    }
    // The length is checked against the data before anything is allocated for it.
    if (length > GetBytesLeft())
        Throw(CArchiveException::endOfFile);
    std::string read(length, '\0');
    if (length > 0 && Read(read.data(), static_cast<UINT>(length)) != length)
        Throw(CArchiveException::endOfFile);
    text = std::move(read);
}
