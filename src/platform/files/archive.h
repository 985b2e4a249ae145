#pragma once

#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The framework archive: a buffered reader or writer over a CFile with the framework's own
/// binary forms, byte for byte.
///
/// - BYTE, char: 1 byte; WORD, short: 2; int (LONG), DWORD (UINT): 4; float: 4, double: 8;
///   all little-endian, floating point as IEEE 754 bits.
/// - Strings: a length prefix, then the bytes without terminator. The prefix is one byte when
///   the length is below 255; else 0xFF and a WORD when below 0xFFFE; else 0xFF, the WORD
///   0xFFFF and a DWORD. Reading accepts every one of these forms for any length. The marker
///   0xFF 0xFFFE introduces a string of UTF-16 characters, which a program working in 8-bit
///   code pages never writes; reading one throws CArchiveException(badSchema) rather than
///   guessing a conversion.
/// - Counts: a WORD below 0xFFFF, else the WORD 0xFFFF and a DWORD.
///
/// Typed reads past the end of the data throw CArchiveException(endOfFile), also in the middle
/// of a string. A string length read from the data is never trusted for an allocation: the
/// bytes are read in bounded steps, so a huge length in a short file costs no more memory than
/// the file holds. Writing while loading throws readOnly; reading while storing, writeOnly.
/// Errors of the file (CFileException) pass through unchanged.
class CArchive {
public:
    enum Mode {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2, // a storing archive destroyed without Close drops its buffer
    };

    /// `file` is not owned and must outlive the archive (or its Close/Abort). Buffers smaller
    /// than 128 bytes are raised to 128.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    /// Closes the archive when still attached (flushing a storing one, unless made with
    /// bNoFlushOnDelete); errors at this point are dropped, so call Close to see them.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0 ? TRUE : FALSE; }
    BOOL IsStoring() const { return (m_nMode & load) == 0 ? TRUE : FALSE; }
    CFile* GetFile() const { return m_pFile; }

    /// Reads up to `count` raw bytes; fewer only at the end of the data. Never throws at the end.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    /// Storing: writes the buffered bytes to the file. Loading: drops the bytes read ahead and
    /// steps the file back over them, so the file stands right after the last byte consumed.
    void Flush();
    /// Flush, then detach from the file (which stays open; it is the caller's).
    void Close();
    /// Detach from the file without flushing; never throws.
    void Abort() noexcept;

    DWORD ReadCount();
    void WriteCount(DWORD count);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(std::int16_t value);
    CArchive& operator<<(int value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const std::string& value);

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(std::int16_t& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    /// The destination changes only when the whole string was read.
    CArchive& operator>>(std::string& value);

    /// The owner of what is being read or written, for the records' own use.
    void* m_pDocument = nullptr;

private:
    void RequireLoading() const;
    void RequireStoring() const;
    [[noreturn]] void Throw(int cause) const;

    void WriteUnsigned(std::uint64_t value, std::size_t bytes);
    std::uint64_t ReadUnsigned(std::size_t bytes);
    /// Reads ahead so that at least `bytes` unread bytes (at most a buffer's worth) are in the
    /// buffer; false when the file ends first.
    bool FillBuffer(std::size_t bytes);
    void FlushStored();
    std::uint32_t ReadStringLength();
    std::string ReadStringBytes(std::uint32_t length);

    CFile* m_pFile;
    UINT m_nMode;
    std::string m_strFileName;
    std::vector<BYTE> m_Buffer;
    std::size_t m_Cur = 0; // storing: bytes waiting; loading: the next unread byte
    std::size_t m_Max = 0; // loading: the end of the bytes read ahead
};
