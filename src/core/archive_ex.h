#pragma once

#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

/// The byte layer under every file the program writes in its own format: a buffered reader or
/// writer over an open CFile with a few primitives, all little-endian:
///
/// | primitive     | bytes                                                          |
/// |---------------|----------------------------------------------------------------|
/// | byte, word    | 1, 2 (unsigned)                                                |
/// | int (long)    | 4, two's complement; also unsigned 32-bit values               |
/// | double        | 8, IEEE 754                                                    |
/// | string        | int n, then the n bytes; no terminator                         |
/// | memory block  | int size, then the bytes; a missing block is the int -1 alone  |
///
/// Bitmaps (packed DIBs) and linked-file alias blobs travel as memory blocks. Unlike the
/// framework archive there are no object maps or class records: a layout built on it is a plain
/// sequence of primitives.
///
/// Typed and string reads take their bytes straight out of the buffer behind one check of the
/// bytes left in it; only a refill leaves the inline path. Typed and string reads at the end of
/// the data throw CArchiveException(endOfFile); the bulk
/// Read and the block readers never throw at the end, they report a short result. A length or
/// size read from the file is checked against the bytes left in the file before anything is
/// allocated for it, so damaged data costs no more memory than the file holds. Errors of the
/// file (CFileException) pass through unchanged.
class CArchiveEx {
public:
    /// Bit 0 set is loading, clear is storing; the program passes 1 or 2.
    enum Mode { load = 1, store = 2 };

    static constexpr int kMinBufferSize = 128;
    /// The buffer of a storing archive made without a size.
    static constexpr int kDefaultBufferSize = 4096;
    /// The buffer of a loading archive made without a size. Every refill is one call into the
    /// file, and a call costs far more than copying 4 KiB: a large read-ahead keeps reading a
    /// file close to the speed of one plain read of it.
    static constexpr int kDefaultLoadBufferSize = 256 * 1024;

    /// `file` is open, not owned, and must outlive the archive (or its Close/Abort). The buffer
    /// is the mode's default: kDefaultLoadBufferSize loading, kDefaultBufferSize storing.
    CArchiveEx(CFile* file, UINT mode);
    /// As above with a buffer of `bufferSize` bytes. A size below 128 becomes 128, and a
    /// caller's buffer is then ignored. With a caller's buffer of at least 128 bytes, that
    /// buffer is used and never freed by the archive.
    CArchiveEx(CFile* file, UINT mode, int bufferSize, BYTE* buffer = nullptr);
    /// Closes (and so flushes) when a file is still attached. Errors at this point are dropped:
    /// call Close to see them.
    ~CArchiveEx();

    CArchiveEx(const CArchiveEx&) = delete;
    CArchiveEx& operator=(const CArchiveEx&) = delete;

    /// Flush, then detach from the file. The file stays open; it is the caller's.
    void Close();
    /// Detaches from the file without flushing; never throws.
    void Abort() noexcept;

    BOOL IsLoading() const { return (m_nMode & load) != 0 ? TRUE : FALSE; }
    BOOL IsStoring() const { return (m_nMode & load) == 0 ? TRUE : FALSE; }
    CFile* GetFile() const { return m_pFile; }
    const std::string& GetFileName() const { return m_strFileName; }
    int GetBufferSize() const { return static_cast<int>(m_nBufSize); }

    /// Storing: writes the waiting bytes to the file. Loading: steps the file back over the bytes
    /// read ahead and not consumed, so the file stands right after the last consumed byte.
    void Flush();
    /// Loading: makes at least `shortfall` more bytes than are now unread wait in the buffer.
    /// FALSE when the file ends first (or the total would exceed the buffer).
    BOOL FillBuffer(UINT shortfall);
    /// FillBuffer, throwing CArchiveException(endOfFile) when it fails.
    void EnsureBuffered(UINT shortfall);

    /// Reads up to `count` bytes; fewer only at the end of the file. Never throws at the end.
    UINT Read(void* destination, UINT count);
    /// Buffered write; large writes go past the buffer straight to the file.
    void Write(const void* source, UINT count);

    /// The bytes that can still be read: those read ahead plus the rest of the file.
    ULONGLONG GetBytesLeft() const;

    void WriteByte(BYTE value) { StoreUnsigned(value); }
    void WriteWord(WORD value) { StoreUnsigned(value); }
    void WriteLong(LONG value) { StoreUnsigned(std::bit_cast<std::uint32_t>(value)); }
    void WriteLong(DWORD value) { StoreUnsigned(value); }
    void WriteDouble(double value) { StoreUnsigned(std::bit_cast<std::uint64_t>(value)); }

    void ReadByte(BYTE& value) { value = LoadUnsigned<BYTE>(); }
    void ReadWord(WORD& value) { value = LoadUnsigned<WORD>(); }
    void ReadLong(LONG& value) { value = std::bit_cast<LONG>(LoadUnsigned<std::uint32_t>()); }
    void ReadLong(DWORD& value) { value = LoadUnsigned<std::uint32_t>(); }
    void ReadDouble(double& value) { value = std::bit_cast<double>(LoadUnsigned<std::uint64_t>()); }

    CArchiveEx& operator<<(int value)
    {
        WriteLong(static_cast<LONG>(value));
        return *this;
    }
    CArchiveEx& operator>>(int& value)
    {
        ReadLong(value);
        return *this;
    }

    /// The length in bytes as an int, then the bytes.
    void WriteString(std::string_view text);
    /// Reads a string written by WriteString. A negative length is damaged data
    /// (CArchiveException(badSchema)); a length beyond the end of the file throws endOfFile
    /// before anything is allocated. The destination changes only when the whole string was read.
    void ReadString(std::string& text)
    {
        if (m_bFrameworkForm) [[unlikely]] {
            ReadFrameworkString(text);
            return;
        }
        // The common case: the length and all the bytes wait in the buffer. A negative length
        // turns into a huge unsigned one here, so it also takes the slow path, which refuses it.
        const std::ptrdiff_t unread = BufferedForLoading();
        if (unread >= static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))) {
            const auto length = static_cast<std::size_t>(Peek<std::uint32_t>(m_lpBufCur));
            if (length <= static_cast<std::size_t>(unread) - sizeof(std::uint32_t)) {
                BYTE* bytes = m_lpBufCur + sizeof(std::uint32_t);
                text.assign(reinterpret_cast<const char*>(bytes), length);
                m_lpBufCur = bytes + length;
                return;
            }
        }
        ReadStringSlow(text);
    }
    /// Reads `count` bytes into `buffer` and terminates them; the caller provides count + 1
    /// bytes. Throws endOfFile when fewer bytes are left (the buffer is then unspecified).
    char* ReadChars(char* buffer, UINT count);
    /// The bytes of a zero-terminated text, without length and without terminator. Writes
    /// nothing for a null pointer.
    void WriteSz(const char* text);
    /// Writes or reads (by the mode) the strings one after the other.
    void SerializeStrings(std::span<std::string> strings);

    /// A block as its size and all its bytes; 0 (no block) as the int -1 alone.
    void WriteBlock(HGLOBAL block);
    /// Reads a block written by WriteBlock into a new fixed global block. -1 gives 0 and TRUE.
    /// FALSE (and 0) when the size cannot be read completely, is negative other than -1, is more
    /// than the bytes left in the file, cannot be allocated, or the bytes run out.
    [[nodiscard]] BOOL ReadBlock(HGLOBAL& block);
    /// A packed DIB as a memory block, read as ReadBlock reads it; its contents are the DIB
    /// reader's to check.
    [[nodiscard]] BOOL ReadDibBlock(HGLOBAL& block) { return ReadBlock(block); }
    /// The alias blob of a linked file: opaque bytes, stored as a memory block as given.
    void WriteFileAlias(HGLOBAL aliasBlob) { WriteBlock(aliasBlob); }
    [[nodiscard]] BOOL ReadFileAlias(HGLOBAL& aliasBlob) { return ReadBlock(aliasBlob); }

    // ---- compound form
    /// Switches the strings to the framework archive's form (a one-byte length below 255, else
    /// 0xFF and a WORD below 0xFFFE, else 0xFF, 0xFFFF and a DWORD), which the records of
    /// compound documents, embedding and clipboard data use; records test IsFrameworkForm
    /// where that form differs in more than its strings.
    void SetFrameworkForm(BOOL framework) { m_bFrameworkForm = framework != FALSE; }
    BOOL IsFrameworkForm() const { return m_bFrameworkForm ? TRUE : FALSE; }

    /// Kept from the framework archive's layout: the owner of what is read or written, for the
    /// records' own use. The archive itself never reads it.
    void* m_pDocument = nullptr;

private:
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
        if (BufferedForLoading() < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
            BufferAtLeast(sizeof(T)); // refills or throws; then the value waits in the buffer
        const T value = Peek<T>(m_lpBufCur); // one load: the hot path of every reader
        m_lpBufCur += sizeof(T);
        return value;
    }

    /// The little-endian value at `at`, which the caller has checked lies in the buffer.
    template <class T>
    static T Peek(const BYTE* at)
    {
        T value = 0;
        std::memcpy(&value, at, sizeof(T));
        if constexpr (std::endian::native != std::endian::little)
            value = ReverseBytes(value);
        return value;
    }

    template <class T>
    static T ReverseBytes(T value)
    {
        T reversed = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            reversed = static_cast<T>((reversed << 8) | ((value >> (8 * i)) & 0xFF));
        return reversed;
    }

    void RequireLoading() const;
    void RequireStoring() const;
    [[noreturn]] void Throw(int cause) const;
    /// Storing: flushes so that a value fits behind the current position.
    void MakeRoom();
    /// Loading: makes `bytes` unread bytes wait in the buffer, or throws endOfFile.
    void BufferAtLeast(std::size_t bytes);
    void FlushStored();
    /// ReadString for a string that is not waiting in the buffer whole.
    void ReadStringSlow(std::string& text);
    void WriteFrameworkString(std::string_view text);
    void ReadFrameworkString(std::string& text);
    /// Loading: the unread bytes. Storing: none or less, as the current position runs ahead of
    /// the end of valid data, so that the reads' fast paths never take the waiting bytes.
    std::ptrdiff_t BufferedForLoading() const { return m_lpBufMax - m_lpBufCur; }
    /// The unread bytes of a loading archive.
    std::size_t GetUnread() const { return static_cast<std::size_t>(m_lpBufMax - m_lpBufCur); }

    std::string m_strFileName;
    bool m_bFrameworkForm = false;
    UINT m_nMode;
    bool m_bUserBuf = false;
    std::size_t m_nBufSize;
    CFile* m_pFile;
    std::unique_ptr<BYTE[]> m_OwnBuffer;
    BYTE* m_lpBufStart = nullptr;
    // Loading: the bytes from the current position to the end of valid data are unread.
    // Storing: the bytes from the start to the current position wait to be written, and the
    // end of valid data stays at the start, so that a read never finds data there.
    BYTE* m_lpBufCur = nullptr;
    BYTE* m_lpBufMax = nullptr;
    // Storing: the end of the buffer. Loading: the start, so that a write never finds room.
    BYTE* m_lpBufLimit = nullptr;
    // Loading: the bytes of the file behind its current position, asked of the file once and
    // kept until the archive next reads, seeks or writes it (checks before each string, count
    // and block would otherwise cost two system calls apiece).
    mutable ULONGLONG m_FileBytesLeft = 0;
    mutable bool m_FileBytesLeftKnown = false;
};
