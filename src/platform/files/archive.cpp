#include "platform/files/archive.h"

#include <algorithm>
#include <limits>

namespace {

// String prefixes: one byte below kWordLengthMark, a WORD below kWideStringMark, else a DWORD.
constexpr std::uint32_t kWordLengthMark = 0xFF;
constexpr std::uint32_t kWideStringMark = 0xFFFE;
constexpr std::uint32_t kDwordLengthMark = 0xFFFF;
constexpr std::uint32_t kDwordCountMark = 0xFFFF;

// A string is read in steps of at least this size, each at most doubling what has arrived.
constexpr std::size_t kStringStep = 64 * 1024;

// Keeps the known count of the file's bytes left exact after `got` bytes were read from the
// file, which does not change under a loading archive: readers bound their counts by it often,
// and asking the file costs two system calls. A read that does not fit the count (a file that
// changed after all) leaves it to be asked again, as Flush does: others may read the file then.
void NoteFileRead(ULONGLONG& left, bool& known, std::size_t got)
{
    if (!known)
        return;
    if (got > left || (got == 0 && left != 0))
        known = false;
    else
        left -= got;
}

} // namespace

// ---- the buffered transfer

CArchiveBuffer::CArchiveBuffer(CFile* file, UINT mode, int bufferSize, BYTE* buffer, Bypass bypass)
    : m_strFileName(file ? file->GetFilePath() : std::string()), m_nMode(mode), m_Bypass(bypass),
      m_nBufSize(static_cast<std::size_t>(std::max(bufferSize, kMinBufferSize))), m_pFile(file)
{
    if (!m_pFile)
        return; // detached from the start: every transfer throws
    if (buffer && bufferSize >= kMinBufferSize) {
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

CArchiveBuffer::~CArchiveBuffer()
{
    if (!m_pFile)
        return;
    try {
        Close();
    } catch (const CException&) {
        // A destructor must not throw; a caller who needs the outcome calls Close itself.
    }
}

UINT CArchiveBuffer::Read(void* destination, UINT count)
{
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

    // Large reads go straight from the file into the caller's memory.
    std::size_t direct = GetBypassBytes(missing);
    while (direct > 0) {
        const UINT got = m_pFile->Read(out, static_cast<UINT>(direct));
        NoteFileRead(m_FileBytesLeft, m_FileBytesLeftKnown, got);
        out += got;
        missing -= got;
        direct -= got;
        // A file may hand over less than asked before its end; only whole buffers ask again.
        if (direct > 0 && (got == 0 || m_Bypass == Bypass::Rest))
            return count - static_cast<UINT>(missing); // the end of the file
    }
    if (missing == 0)
        return count;

    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart;
    Refill(missing); // at the end of the file it brings what there is
    const std::size_t available = std::min(missing, GetUnread());
    std::memcpy(out, m_lpBufCur, available);
    m_lpBufCur += available;
    missing -= available;
    return count - static_cast<UINT>(missing);
}

void CArchiveBuffer::Write(const void* source, UINT count)
{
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
    const std::size_t direct = GetBypassBytes(left); // too big to be worth buffering
    if (direct > 0) {
        m_FileBytesLeftKnown = false;
        m_pFile->Write(in, static_cast<UINT>(direct));
        in += direct;
        left -= direct;
    }
    std::memcpy(m_lpBufCur, in, left);
    m_lpBufCur += left;
}

void CArchiveBuffer::Flush()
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

void CArchiveBuffer::Close()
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

void CArchiveBuffer::Abort() noexcept
{
    m_pFile = nullptr;
    m_OwnBuffer.reset();
    m_lpBufStart = nullptr;
    m_lpBufCur = nullptr;
    m_lpBufMax = nullptr;
    m_lpBufLimit = nullptr;
}

bool CArchiveBuffer::Refill(std::size_t bytes)
{
    // Keep the unread bytes, moved to the front, and read behind them until enough are there
    // or the file has no more.
    const std::size_t unread = GetUnread();
    if (m_lpBufCur != m_lpBufStart) {
        std::memmove(m_lpBufStart, m_lpBufCur, unread);
        m_lpBufCur = m_lpBufStart;
        m_lpBufMax = m_lpBufStart + unread;
    }
    if (bytes > m_nBufSize)
        return false; // more than a buffer's worth can never wait in it

    // The file reads as much as it can in one call; only a short read (the end) stops early.
    std::size_t buffered = unread;
    while (buffered < bytes) {
        const UINT got = m_pFile->Read(m_lpBufMax, static_cast<UINT>(m_nBufSize - buffered));
        NoteFileRead(m_FileBytesLeft, m_FileBytesLeftKnown, got);
        if (got == 0)
            break;
        buffered += got;
        m_lpBufMax += got;
    }
    return buffered >= bytes;
}

void CArchiveBuffer::BufferAtLeast(std::size_t bytes)
{
    RequireLoading();
    if (!Refill(bytes))
        Throw(CArchiveException::endOfFile);
}

void CArchiveBuffer::StoreFrameworkLength(std::size_t length)
{
    if (length < kWordLengthMark) {
        StoreUnsigned(static_cast<BYTE>(length));
        return;
    }
    StoreUnsigned(static_cast<BYTE>(kWordLengthMark));
    if (length < kWideStringMark) {
        StoreUnsigned(static_cast<WORD>(length));
        return;
    }
    StoreUnsigned(static_cast<WORD>(kDwordLengthMark));
    StoreUnsigned(static_cast<DWORD>(length));
}

std::uint32_t CArchiveBuffer::LoadFrameworkLength()
{
    const BYTE shortLength = LoadUnsigned<BYTE>();
    if (shortLength != kWordLengthMark)
        return shortLength;
    const WORD wordLength = LoadUnsigned<WORD>();
    if (wordLength == kWideStringMark)
        Throw(CArchiveException::badSchema); // a UTF-16 string: not written by this program
    if (wordLength != kDwordLengthMark)
        return wordLength;
    return LoadUnsigned<DWORD>();
}

void CArchiveBuffer::RequireLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

void CArchiveBuffer::RequireStoring() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchiveBuffer::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

ULONGLONG CArchiveBuffer::GetBytesLeft() const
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

void CArchiveBuffer::MakeRoom()
{
    RequireStoring();
    FlushStored();
}

void CArchiveBuffer::FlushStored()
{
    const auto waiting = static_cast<std::size_t>(m_lpBufCur - m_lpBufStart);
    // Emptied first: the bytes are gone even when the file refuses them, so Close never writes
    // them twice.
    m_lpBufCur = m_lpBufStart;
    m_FileBytesLeftKnown = false;
    if (waiting > 0)
        m_pFile->Write(m_lpBufStart, static_cast<UINT>(waiting));
}

std::size_t CArchiveBuffer::GetBypassBytes(std::size_t left) const
{
    if (m_Bypass == Bypass::WholeBuffers)
        return left - left % m_nBufSize;
    return left >= m_nBufSize ? left : 0;
}

// ---- the framework archive

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : CArchiveBuffer(file, mode, bufferSize, nullptr, Bypass::Rest)
{
}

CArchive::~CArchive()
{
    if (IsStoring() && (GetMode() & bNoFlushOnDelete) != 0)
        Abort(); // so that the buffer's own destructor finds nothing to flush
}

DWORD CArchive::ReadCount()
{
    WORD count = 0;
    *this >> count;
    if (count != kDwordCountMark)
        return count;
    DWORD wide = 0;
    *this >> wide;
    return wide;
}

void CArchive::WriteCount(DWORD count)
{
    if (count < kDwordCountMark) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(kDwordCountMark) << count;
}

CArchive& CArchive::operator<<(BYTE value)
{
    StoreUnsigned(value);
    return *this;
}

CArchive& CArchive::operator<<(char value)
{
    StoreUnsigned(static_cast<BYTE>(value));
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    StoreUnsigned(value);
    return *this;
}

CArchive& CArchive::operator<<(std::int16_t value)
{
    StoreUnsigned(std::bit_cast<std::uint16_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(int value)
{
    StoreUnsigned(std::bit_cast<std::uint32_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    StoreUnsigned(value);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    StoreUnsigned(std::bit_cast<std::uint32_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    StoreUnsigned(std::bit_cast<std::uint64_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(const std::string& value)
{
    RequireStoring();
    const std::size_t length = value.size();
    if (length > std::numeric_limits<DWORD>::max())
        Throw(CArchiveException::genericException); // no prefix can carry it
    StoreFrameworkLength(length);
    Write(value.data(), static_cast<UINT>(length));
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value)
{
    value = LoadUnsigned<BYTE>();
    return *this;
}

CArchive& CArchive::operator>>(char& value)
{
    value = static_cast<char>(LoadUnsigned<BYTE>());
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    value = LoadUnsigned<WORD>();
    return *this;
}

CArchive& CArchive::operator>>(std::int16_t& value)
{
    value = std::bit_cast<std::int16_t>(LoadUnsigned<std::uint16_t>());
    return *this;
}

CArchive& CArchive::operator>>(int& value)
{
    value = std::bit_cast<std::int32_t>(LoadUnsigned<std::uint32_t>());
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    value = LoadUnsigned<DWORD>();
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(LoadUnsigned<std::uint32_t>());
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(LoadUnsigned<std::uint64_t>());
    return *this;
}

CArchive& CArchive::operator>>(std::string& value)
{
    const std::uint32_t length = LoadFrameworkLength();
    value = ReadStringBytes(length);
    return *this;
}

std::string CArchive::ReadStringBytes(std::uint32_t length)
{
    std::string text;
    while (text.size() < length) {
        const std::size_t have = text.size();
        const std::size_t step = std::min<std::size_t>(length - have, std::max(kStringStep, have));
        text.resize(have + step);
        if (Read(text.data() + have, static_cast<UINT>(step)) != step)
            Throw(CArchiveException::endOfFile);
    }
    return text;
}
