#pragma once

#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/win_types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

/// The buffered transfer under both archives, this framework archive and the program's own
/// CArchiveEx: a buffer over a CFile that reads ahead while loading and collects bytes while
/// storing, with the bulk reads and writes, refills, flushes and direction checks. Bit 0 of the
/// mode set is loading. The archives build their typed values on LoadUnsigned and StoreUnsigned,
/// which stay inline and leave for the file only when the buffer runs out.
///
/// Four pointers describe the buffer. Loading: the bytes from the current position to the end
/// of valid data are unread, and the limit stays at the start, so that a write never finds
/// room. Storing: the bytes from the start to the current position wait to be written, and the
/// end of valid data stays at the start, so that a read never finds data. Detached (no file,
/// or after Close or Abort) all four are null: there is neither room nor data, and the slow
/// paths throw.
class CArchiveBuffer {
protected:
    /// How a bulk Read or Write passes the buffer by when it does not fit.
    enum class Bypass {
        /// When at least a buffer's worth is left, all of it goes to or from the file in one
        /// call; a short read ends the bulk read there.
        Rest,
        /// The largest multiple of the buffer size goes to or from the file, a read asked again
        /// while the file gives bytes; the remainder passes through the buffer.
        WholeBuffers,
    };

    static constexpr UINT kLoadMode = 1;
    static constexpr int kMinBufferSize = 128;

    /// `file` is not owned and must outlive the archive (or its Close/Abort); without a file
    /// the archive starts detached. A buffer size below kMinBufferSize is raised to it, and a
    /// caller's `buffer` is then ignored; a caller's buffer of at least that size is used and
    /// never freed.
    CArchiveBuffer(CFile* file, UINT mode, int bufferSize, BYTE* buffer, Bypass bypass);
    /// Closes when a file is still attached. Errors at this point are dropped: call Close to
    /// see them.
    ~CArchiveBuffer();

    CArchiveBuffer(const CArchiveBuffer&) = delete;
    CArchiveBuffer& operator=(const CArchiveBuffer&) = delete;

    /// Reads up to `count` bytes; fewer only at the end of the file. Never throws at the end.
    UINT Read(void* destination, UINT count);
    /// Buffered write; what does not fit the buffer passes it by as the bypass says.
    void Write(const void* source, UINT count);
    /// Storing: writes the waiting bytes to the file. Loading: drops the bytes read ahead and
    /// steps the file back over them, so the file stands right after the last byte consumed.
    void Flush();
    /// Flush, then detach from the file (which stays open; it is the caller's).
    void Close();
    /// Detach from the file without flushing; never throws.
    void Abort() noexcept;

    /// Loading: makes at least `bytes` unread bytes wait in the buffer. False when the file
    /// ends first or `bytes` exceeds the buffer.
    bool Refill(std::size_t bytes);
    /// Loading: Refill, throwing CArchiveException(endOfFile) when it fails.
    void BufferAtLeast(std::size_t bytes);

    template <class T>
    void StoreUnsigned(T value)
    {
        if (m_lpBufLimit - m_lpBufCur < static_cast<std::ptrdiff_t>(sizeof(T)))
            MakeRoom();
        if constexpr (std::endian::native != std::endian::little)
            value = ReverseBytes(value);
        std::memcpy(m_lpBufCur, &value, sizeof(T)); // one store: the hot path of every writer
        m_lpBufCur += sizeof(T);
    }

    template <class T>
    T LoadUnsigned()
    {
        // One check and one load: the hot path of every reader.
        if (BufferedForLoading() < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
            BufferAtLeast(sizeof(T)); // refills or throws; then the value waits in the buffer
        const T value = PeekUnsigned<T>();
        m_lpBufCur += sizeof(T);
        return value;
    }

    /// The little-endian value at the current position, which the caller found in the buffer.
    template <class T>
    T PeekUnsigned() const
    {
        T value = 0;
        std::memcpy(&value, m_lpBufCur, sizeof(T));
        if constexpr (std::endian::native != std::endian::little)
            value = ReverseBytes(value);
        return value;
    }

    /// Loading: the first unread byte, where a reader takes bytes it found in the buffer.
    BYTE* GetCurrent() { return m_lpBufCur; }
    /// Loading: moves the current position behind the bytes a reader took from the buffer.
    void SetCurrent(BYTE* position) { m_lpBufCur = position; }

    /// The framework's string length prefix: one byte below 0xFF; else 0xFF and a WORD below
    /// 0xFFFE; else 0xFF, the WORD 0xFFFF and the length as a DWORD.
    void StoreFrameworkLength(std::size_t length);
    /// Reads any form of the prefix, whatever the length. The marker 0xFF 0xFFFE introduces
    /// UTF-16 text, which a program working in 8-bit code pages never writes: it throws
    /// CArchiveException(badSchema) rather than guessing a conversion.
    std::uint32_t LoadFrameworkLength();

    void RequireLoading() const;
    void RequireStoring() const;
    [[noreturn]] void Throw(int cause) const;

    BOOL IsLoading() const { return (m_nMode & kLoadMode) != 0 ? TRUE : FALSE; }
    BOOL IsStoring() const { return (m_nMode & kLoadMode) == 0 ? TRUE : FALSE; }
    UINT GetMode() const { return m_nMode; }
    CFile* GetFile() const { return m_pFile; }
    const std::string& GetFileName() const { return m_strFileName; }
    int GetBufferSize() const { return static_cast<int>(m_nBufSize); }
    /// Loading: the bytes that can still be read, those read ahead and the rest of the file.
    /// Storing or detached: 0.
    ULONGLONG GetBytesLeft() const;
    /// Loading: the unread bytes. Storing: none or less, as the current position runs ahead of
    /// the end of valid data, so that the reads' fast paths never take the waiting bytes.
    std::ptrdiff_t BufferedForLoading() const { return m_lpBufMax - m_lpBufCur; }
    /// The unread bytes of a loading archive.
    std::size_t GetUnread() const { return static_cast<std::size_t>(m_lpBufMax - m_lpBufCur); }

private:
    template <class T>
    static T ReverseBytes(T value)
    {
        T reversed = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            reversed = static_cast<T>((reversed << 8) | ((value >> (8 * i)) & 0xFF));
        return reversed;
    }

    /// Storing: flushes so that a value fits behind the current position.
    void MakeRoom();
    void FlushStored();
    /// The part of `left` bytes that a bulk transfer passes straight to or from the file.
    std::size_t GetBypassBytes(std::size_t left) const;

    std::string m_strFileName;
    UINT m_nMode;
    Bypass m_Bypass;
    std::size_t m_nBufSize;
    CFile* m_pFile;
    std::unique_ptr<BYTE[]> m_OwnBuffer;
    BYTE* m_lpBufStart = nullptr;
    BYTE* m_lpBufCur = nullptr;
    BYTE* m_lpBufMax = nullptr;
    BYTE* m_lpBufLimit = nullptr;
    // Loading: the bytes of the file behind its current position, asked of the file once and
    // kept until the archive next reads, seeks or writes it (checks before each string, count
    // and block would otherwise cost two system calls apiece).
    mutable ULONGLONG m_FileBytesLeft = 0;
    mutable bool m_FileBytesLeftKnown = false;
};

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
class CArchive : private CArchiveBuffer {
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

    using CArchiveBuffer::GetFile;
    using CArchiveBuffer::IsLoading;
    using CArchiveBuffer::IsStoring;

    /// Reads up to `count` raw bytes; fewer only at the end of the data. Never throws at the end.
    /// A read of a buffer's worth or more goes straight to the file in one call.
    using CArchiveBuffer::Read;
    /// A write that does not fit the buffer and holds a buffer's worth or more goes straight to
    /// the file in one call.
    using CArchiveBuffer::Write;

    /// Storing: writes the buffered bytes to the file. Loading: drops the bytes read ahead and
    /// steps the file back over them, so the file stands right after the last byte consumed.
    using CArchiveBuffer::Flush;
    /// Flush, then detach from the file (which stays open; it is the caller's).
    using CArchiveBuffer::Close;
    /// Detach from the file without flushing; never throws.
    using CArchiveBuffer::Abort;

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
    std::string ReadStringBytes(std::uint32_t length);
};
