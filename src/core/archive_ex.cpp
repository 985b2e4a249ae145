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
    : CArchiveBuffer(file, mode, bufferSize, buffer, Bypass::WholeBuffers)
{
    assert(file && "an archive works on an open file");
}

BOOL CArchiveEx::FillBuffer(UINT shortfall)
{
    RequireLoading();
    return Refill(GetUnread() + shortfall) ? TRUE : FALSE;
}

void CArchiveEx::EnsureBuffered(UINT shortfall)
{
    if (!FillBuffer(shortfall))
        Throw(CArchiveException::endOfFile);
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
    if (count <= static_cast<std::size_t>(GetBufferSize())) {
        // Fits the buffer: refilled there, so a short file ends the read before any allocation
        // beyond the buffer's size.
        if (count > GetUnread())
            EnsureBuffered(static_cast<UINT>(count - GetUnread()));
        BYTE* bytes = GetCurrent();
        text.assign(reinterpret_cast<const char*>(bytes), count);
        SetCurrent(bytes + count);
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

// ---- compound form

void CArchiveEx::WriteFrameworkString(std::string_view text)
{
    StoreFrameworkLength(text.size());
    Write(text.data(), static_cast<UINT>(text.size()));
}

void CArchiveEx::ReadFrameworkString(std::string& text)
{
    const std::size_t length = LoadFrameworkLength();
    // The length is checked against the data before anything is allocated for it.
    if (length > GetBytesLeft())
        Throw(CArchiveException::endOfFile);
    std::string read(length, '\0');
    if (length > 0 && Read(read.data(), static_cast<UINT>(length)) != length)
        Throw(CArchiveException::endOfFile);
    text = std::move(read);
}
