#pragma once

#include "platform/files/archive.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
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
/// The buffering is the framework archive's (CArchiveBuffer). Typed and string reads take their
/// bytes straight out of the buffer behind one check of the bytes left in it; only a refill
/// leaves the inline path. Typed and string reads at the end of the data throw
/// CArchiveException(endOfFile); the bulk Read and the block readers never throw at the end,
/// they report a short result. A length or size read from the file is checked against the bytes
/// left in the file before anything is allocated for it, so damaged data costs no more memory
/// than the file holds. Errors of the file (CFileException) pass through unchanged. Destroying
/// an archive that still has its file closes it (and so flushes); errors at that point are
/// dropped: call Close to see them.
class CArchiveEx : private CArchiveBuffer {
public:
    /// Bit 0 set is loading, clear is storing; the program passes 1 or 2.
    enum Mode { load = 1, store = 2 };

    using CArchiveBuffer::kMinBufferSize;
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

    /// Flush, then detach from the file. The file stays open; it is the caller's.
    using CArchiveBuffer::Close;
    /// Detaches from the file without flushing; never throws.
    using CArchiveBuffer::Abort;

    using CArchiveBuffer::GetBufferSize;
    using CArchiveBuffer::GetFile;
    using CArchiveBuffer::GetFileName;
    using CArchiveBuffer::IsLoading;
    using CArchiveBuffer::IsStoring;

    /// Storing: writes the waiting bytes to the file. Loading: steps the file back over the bytes
    /// read ahead and not consumed, so the file stands right after the last consumed byte.
    using CArchiveBuffer::Flush;
    /// Loading: makes at least `shortfall` more bytes than are now unread wait in the buffer.
    /// FALSE when the file ends first (or the total would exceed the buffer).
    BOOL FillBuffer(UINT shortfall);
    /// FillBuffer, throwing CArchiveException(endOfFile) when it fails.
    void EnsureBuffered(UINT shortfall);

    /// Reads up to `count` bytes; fewer only at the end of the file. Never throws at the end,
    /// and a count of 0 does nothing.
    UINT Read(void* destination, UINT count)
    {
        return count == 0 ? 0 : CArchiveBuffer::Read(destination, count);
    }
    /// Buffered write; whole buffers' worth of a large write go past the buffer straight to the
    /// file. A count of 0 does nothing.
    void Write(const void* source, UINT count)
    {
        if (count != 0)
            CArchiveBuffer::Write(source, count);
    }

    /// The bytes that can still be read: those read ahead plus the rest of the file.
    using CArchiveBuffer::GetBytesLeft;

    /// Loading: the bytes read ahead and not yet consumed, valid until the next read.
    std::span<const BYTE> PeekBuffered()
    {
        return {GetCurrent(), static_cast<std::size_t>(BufferedForLoading())};
    }
    /// Loading: consumes `count` of the bytes PeekBuffered shows, as a read of them would.
    void SkipBuffered(std::size_t count) { SetCurrent(GetCurrent() + count); }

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

    /// A value and the byte stored right after it (a cell's value and kind), read as the two
    /// reads above read them, with one check of the buffer when both wait in it.
    void ReadDoubleAndByte(double& value, BYTE& byte) { LoadWithByte<std::uint64_t>(value, byte); }
    void ReadLongAndByte(LONG& value, BYTE& byte) { LoadWithByte<std::uint32_t>(value, byte); }
    void ReadByteAndByte(BYTE& value, BYTE& byte) { LoadWithByte<BYTE>(value, byte); }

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
            const auto length = static_cast<std::size_t>(PeekUnsigned<std::uint32_t>());
            if (length <= static_cast<std::size_t>(unread) - sizeof(std::uint32_t)) {
                BYTE* bytes = GetCurrent() + sizeof(std::uint32_t);
                text.assign(reinterpret_cast<const char*>(bytes), length);
                SetCurrent(bytes + length);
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
    /// The value of T, as a V of its size, and then the byte after it. Short of both in the
    /// buffer, two plain reads: the value is taken before the byte's read may throw.
    template <class T, class V>
    void LoadWithByte(V& value, BYTE& byte)
    {
        static_assert(sizeof(T) == sizeof(V));
        if (BufferedForLoading() >= static_cast<std::ptrdiff_t>(sizeof(T) + 1)) [[likely]] {
            value = std::bit_cast<V>(PeekUnsigned<T>());
            byte = GetCurrent()[sizeof(T)];
            SetCurrent(GetCurrent() + sizeof(T) + 1);
            return;
        }
        value = std::bit_cast<V>(LoadUnsigned<T>());
        byte = LoadUnsigned<BYTE>();
    }

    /// ReadString for a string that is not waiting in the buffer whole.
    void ReadStringSlow(std::string& text);
    void WriteFrameworkString(std::string_view text);
    void ReadFrameworkString(std::string& text);

    bool m_bFrameworkForm = false;
};
