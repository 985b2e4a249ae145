#include "platform/files/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr int kMinBufferSize = 128;

// String prefixes: one byte below kWordLengthMark, a WORD below kWideStringMark, else a DWORD.
constexpr std::uint32_t kWordLengthMark = 0xFF;
constexpr std::uint32_t kWideStringMark = 0xFFFE;
constexpr std::uint32_t kDwordLengthMark = 0xFFFF;
constexpr std::uint32_t kDwordCountMark = 0xFFFF;

// A string is read in steps of at least this size, each at most doubling what has arrived.
constexpr std::size_t kStringStep = 64 * 1024;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_pFile(file), m_nMode(mode), m_strFileName(file ? file->GetFilePath() : std::string()),
      m_Buffer(static_cast<std::size_t>(std::max(bufferSize, kMinBufferSize)))
{
}

CArchive::~CArchive()
{
    if (!m_pFile)
        return;
    if (IsStoring() && (m_nMode & bNoFlushOnDelete) != 0) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (const CException&) {
        // A destructor must not throw; a caller who needs the outcome calls Close itself.
    }
}

UINT CArchive::Read(void* buffer, UINT count)
{
    RequireLoading();
    auto* out = static_cast<BYTE*>(buffer);
    std::size_t missing = count;

    const std::size_t buffered = std::min(missing, m_Max - m_Cur);
    std::memcpy(out, m_Buffer.data() + m_Cur, buffered);
    m_Cur += buffered;
    out += buffered;
    missing -= buffered;

    if (missing >= m_Buffer.size()) {
        // Large reads go straight from the file into the caller's memory.
        const UINT got = m_pFile->Read(out, static_cast<UINT>(missing));
        out += got;
        missing -= got;
        if (missing > 0)
            return count - static_cast<UINT>(missing); // the end of the file
    }
    if (missing > 0) {
        FillBuffer(missing); // at the end of the file it brings what there is
        const std::size_t available = std::min(missing, m_Max - m_Cur);
        std::memcpy(out, m_Buffer.data() + m_Cur, available);
        m_Cur += available;
        missing -= available;
    }
    return count - static_cast<UINT>(missing);
}

void CArchive::Write(const void* buffer, UINT count)
{
    RequireStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    std::size_t left = count;

    const std::size_t fits = std::min(left, m_Buffer.size() - m_Cur);
    std::memcpy(m_Buffer.data() + m_Cur, in, fits);
    m_Cur += fits;
    in += fits;
    left -= fits;
    if (left == 0)
        return;

    FlushStored();
    if (left >= m_Buffer.size()) {
        m_pFile->Write(in, static_cast<UINT>(left)); // too big to be worth buffering
        return;
    }
    std::memcpy(m_Buffer.data(), in, left);
    m_Cur = left;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        FlushStored();
        return;
    }
    const std::size_t unread = m_Max - m_Cur;
    m_Cur = 0;
    m_Max = 0;
    if (unread > 0)
        m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
}

void CArchive::Close()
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

void CArchive::Abort() noexcept
{
    m_pFile = nullptr;
    m_Cur = 0;
    m_Max = 0;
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
    WriteUnsigned(value, 1);
    return *this;
}

CArchive& CArchive::operator<<(char value)
{
    WriteUnsigned(static_cast<BYTE>(value), 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    WriteUnsigned(value, 2);
    return *this;
}

CArchive& CArchive::operator<<(std::int16_t value)
{
    WriteUnsigned(std::bit_cast<std::uint16_t>(value), 2);
    return *this;
}

CArchive& CArchive::operator<<(int value)
{
    WriteUnsigned(std::bit_cast<std::uint32_t>(value), 4);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    WriteUnsigned(value, 4);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    WriteUnsigned(std::bit_cast<std::uint32_t>(value), 4);
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    WriteUnsigned(std::bit_cast<std::uint64_t>(value), 8);
    return *this;
}

CArchive& CArchive::operator<<(const std::string& value)
{
    RequireStoring();
    const std::size_t length = value.size();
    if (length > std::numeric_limits<DWORD>::max())
        Throw(CArchiveException::genericException); // no prefix can carry it
    if (length < kWordLengthMark) {
        WriteUnsigned(length, 1);
    } else if (length < kWideStringMark) {
        WriteUnsigned(kWordLengthMark, 1);
        WriteUnsigned(length, 2);
    } else {
        WriteUnsigned(kWordLengthMark, 1);
        WriteUnsigned(kDwordLengthMark, 2);
        WriteUnsigned(length, 4);
    }
    Write(value.data(), static_cast<UINT>(length));
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value)
{
    value = static_cast<BYTE>(ReadUnsigned(1));
    return *this;
}

CArchive& CArchive::operator>>(char& value)
{
    value = static_cast<char>(static_cast<BYTE>(ReadUnsigned(1)));
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    value = static_cast<WORD>(ReadUnsigned(2));
    return *this;
}

CArchive& CArchive::operator>>(std::int16_t& value)
{
    value = std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(ReadUnsigned(2)));
    return *this;
}

CArchive& CArchive::operator>>(int& value)
{
    value = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(ReadUnsigned(4)));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    value = static_cast<DWORD>(ReadUnsigned(4));
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(static_cast<std::uint32_t>(ReadUnsigned(4)));
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(ReadUnsigned(8));
    return *this;
}

CArchive& CArchive::operator>>(std::string& value)
{
    const std::uint32_t length = ReadStringLength();
    value = ReadStringBytes(length);
    return *this;
}

void CArchive::RequireLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchive::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

void CArchive::WriteUnsigned(std::uint64_t value, std::size_t bytes)
{
    RequireStoring();
    if (m_Buffer.size() - m_Cur < bytes)
        FlushStored();
    for (std::size_t i = 0; i < bytes; ++i)
        m_Buffer[m_Cur + i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    m_Cur += bytes;
}

std::uint64_t CArchive::ReadUnsigned(std::size_t bytes)
{
    RequireLoading();
    if (m_Max - m_Cur < bytes && !FillBuffer(bytes))
        Throw(CArchiveException::endOfFile);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= std::uint64_t{m_Buffer[m_Cur + i]} << (8 * i);
    m_Cur += bytes;
    return value;
}

bool CArchive::FillBuffer(std::size_t bytes)
{
    // Keep the unread bytes, moved to the front, and read behind them until enough are there
    // or the file has no more.
    const std::size_t unread = m_Max - m_Cur;
    std::memmove(m_Buffer.data(), m_Buffer.data() + m_Cur, unread);
    m_Cur = 0;
    m_Max = unread;
    const std::size_t wanted = std::min(bytes, m_Buffer.size());
    while (m_Max < wanted) {
        const UINT got =
            m_pFile->Read(m_Buffer.data() + m_Max, static_cast<UINT>(m_Buffer.size() - m_Max));
        if (got == 0)
            break;
        m_Max += got;
    }
    return m_Max >= bytes;
}

void CArchive::FlushStored()
{
    const std::size_t waiting = m_Cur;
    m_Cur = 0; // the bytes are gone even when the file refuses them, so none is written twice
    if (waiting > 0)
        m_pFile->Write(m_Buffer.data(), static_cast<UINT>(waiting));
}

std::uint32_t CArchive::ReadStringLength()
{
    BYTE shortLength = 0;
    *this >> shortLength;
    if (shortLength != kWordLengthMark)
        return shortLength;
    WORD wordLength = 0;
    *this >> wordLength;
    if (wordLength == kWideStringMark)
        Throw(CArchiveException::badSchema); // a UTF-16 string: not written by this program
    if (wordLength != kDwordLengthMark)
        return wordLength;
    DWORD length = 0;
    *this >> length;
    return length;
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
