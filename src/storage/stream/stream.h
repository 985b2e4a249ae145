#pragma once

#include "platform/win_types.h"
#include "storage/object/ref_object.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

/// The error code of a stream, storage or byte device. Each keeps the first code it meets until
/// it is cleared; 0 means no error.
using StreamError = std::uint32_t;

inline constexpr StreamError kStreamNoError = 0;
inline constexpr StreamError kStreamGeneralError = 525; // general error, bad state
inline constexpr StreamError kStreamSeekError = 530;
inline constexpr StreamError kStreamNotFound = 770; // not found, cannot open
inline constexpr StreamError kStreamPathNotFound = 796;
inline constexpr StreamError kStreamPending = 797; // the data has not arrived yet
inline constexpr StreamError kStreamAccessDenied = 1287;
inline constexpr StreamError kStreamSharingViolation = 1800; // lock or sharing violation
inline constexpr StreamError kStreamInvalidParameter = 2074;
inline constexpr StreamError kStreamDiskFull = 2313;
inline constexpr StreamError kStreamTooManyOpenFiles = 2318;
inline constexpr StreamError kStreamOutOfMemory = 2321;
inline constexpr StreamError kStreamNotSupported = 2572;
inline constexpr StreamError kStreamReadError = 2831;
inline constexpr StreamError kStreamWriteError = 3088;
inline constexpr StreamError kStreamWrongFormat = 3861;
inline constexpr StreamError kStreamCannotCreate = 4121;
/// What a byte device without a stream answers (-1).
inline constexpr StreamError kStreamNoMedium = 0xFFFFFFFF;

/// The open-mode bits of every stream and storage.
using StreamOpenMode = std::uint16_t;

inline constexpr StreamOpenMode kStreamRead = 0x1;     // every opened file can be read
inline constexpr StreamOpenMode kStreamWrite = 0x2;    // open for reading and writing
inline constexpr StreamOpenMode kStreamNoCreate = 0x4; // the file must exist
inline constexpr StreamOpenMode kStreamTruncate = 0x8; // an existing file is emptied
inline constexpr StreamOpenMode kStreamDenyNone = 0x100;
inline constexpr StreamOpenMode kStreamDenyRead = 0x200;
inline constexpr StreamOpenMode kStreamDenyWrite = 0x400;
inline constexpr StreamOpenMode kStreamDenyAll = 0x800;

/// Stream positions are 32-bit; this one means the end of the medium.
inline constexpr std::uint32_t kStreamEnd = 0xFFFFFFFF;

class CStream;

/// What Stat tells of a byte device.
struct ByteDeviceStat {
    std::uint32_t size = 0;
};

/// A reference-counted random-access byte store addressed by position. A stream built over a
/// device reads and writes it through its own buffer.
class CByteDevice : public CRefObject {
public:
    static constexpr std::uint32_t kTypeId = 1;

    /// One value per device class.
    virtual std::uint32_t GetTypeId() const { return kTypeId; }
    virtual BOOL IsOf(std::uint32_t typeId) const { return typeId == kTypeId; }
    /// The stream under the device, or null.
    virtual CStream* GetStream() const = 0;
    virtual void SetSynchronous(BOOL synchronous) { m_synchronous = synchronous; }
    virtual BOOL IsSynchronous() const { return m_synchronous; }
    virtual StreamError ReadAt(std::uint32_t position, void* buffer, std::uint32_t count,
                               std::uint32_t* countRead) = 0;
    virtual StreamError WriteAt(std::uint32_t position, const void* buffer, std::uint32_t count,
                                std::uint32_t* countWritten) = 0;
    virtual StreamError Flush() = 0;
    virtual StreamError SetSize(std::uint32_t size) = 0;
    /// Region locks are not supported: -1.
    virtual std::int32_t LockRegion(std::uint32_t position, std::uint32_t count, int lockType);
    virtual std::int32_t UnlockRegion(std::uint32_t position, std::uint32_t count, int lockType);
    /// Fills the record's size.
    virtual StreamError Stat(ByteDeviceStat* record, int flag) = 0;

private:
    BOOL m_synchronous = FALSE;
};

/// The buffered byte stream under everything the storage code reads and writes. A small
/// read/write buffer stands in front of a medium, which derived classes supply through DoRead,
/// DoWrite, DoSeek, DoFlush and DoSetSize (the base class uses a CByteDevice). Nothing throws:
/// the first failure is kept as a StreamError until ClearError, and a short read sets the
/// end-of-file flag. Numbers are little-endian unless byte swapping is on (big-endian then);
/// floats and doubles are never swapped.
class CStream {
public:
    static constexpr std::uint16_t kKind = 1;

    CStream();
    /// Over a device, with a 256-byte buffer; takes the error of the device's own stream.
    explicit CStream(CByteDevice* device);
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    virtual ~CStream();

    void SetDevice(CByteDevice* device);
    CByteDevice* GetDevice() const { return m_device.Get(); }

    StreamError GetError() const { return m_error; }
    BOOL IsEof() const { return (m_flags & kEof) != 0 ? TRUE : FALSE; }
    /// Keeps the code only when no error is recorded yet.
    void SetError(StreamError error);
    void ClearError();
    virtual void ResetError();
    virtual std::uint16_t GetKind() const { return kKind; }

    /// 0 stores numbers big-endian (swapped), 0xFFFF little-endian.
    void SetNumberFormat(std::uint16_t format);
    std::uint16_t GetNumberFormat() const { return m_numberFormat; }
    void SetByteSwap(BOOL swap) { SetNumberFormat(swap ? 0 : 0xFFFF); }
    BOOL IsByteSwapped() const { return (m_flags & kSwap) != 0 ? TRUE : FALSE; }
    void SetVersion(std::uint32_t version) { m_version = version; }
    std::uint32_t GetVersion() const { return m_version; }
    void SetCompressMode(std::uint16_t mode) { m_compressMode = mode; }
    std::uint16_t GetCompressMode() const { return m_compressMode; }
    BOOL IsWritable() const { return m_writable; }
    std::uint16_t GetOpenMode() const { return m_openMode; }

    /// Buffer management. A size of 0 makes the stream unbuffered; the position is kept.
    void SetBufferSize(std::uint16_t size);
    std::uint16_t GetBufferSize() const { return m_bufferSize; }
    void ClearBuffer();
    /// Empties the buffer and takes the position as the medium's, after a derived stream moved
    /// its medium itself.
    void ResetBufferAt(std::uint32_t position);
    void ReloadBuffer();
    void SyncDevicePos();

    /// The count delivered; fewer than asked sets the end-of-file flag.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    /// One part of a scattered read: `size` bytes into `data`.
    struct ReadPiece {
        void* data = nullptr;
        std::uint32_t size = 0;
    };
    /// Reads the pieces one after another from the position: the bytes and the state after are
    /// those of one Read of their total into one block, but a file takes them in one system
    /// call. The count delivered in all.
    std::uint32_t ReadPieces(const ReadPiece* pieces, std::size_t count);
    /// The count accepted.
    std::uint32_t Write(const void* buffer, std::uint32_t count);
    /// The new position; kStreamEnd seeks to the end of the medium.
    std::uint32_t Seek(std::uint32_t position);
    std::uint32_t SeekRelative(std::int32_t offset);
    std::uint32_t Tell() const { return m_bufferFilePos + m_bufferOffset; }
    void Flush();
    /// TRUE when no error is recorded afterwards.
    BOOL SetStreamSize(std::uint32_t size);
    /// Puts one byte back for the next single-byte read.
    void UnreadByte(std::uint8_t byte);

    /// Copies the rest of this stream into another, in pieces of 32768 bytes.
    CStream& CopyTo(CStream& other);
    /// Copies the rest of another stream into this one.
    CStream& CopyFrom(CStream& other);

    template <class T>
    std::uint32_t ReadBlock(T* object, std::uint32_t count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "records are filled byte by byte");
        return Read(object, count);
    }

    CStream& ReadUInt16(std::uint16_t& value) { return ReadSwapped(value); }
    CStream& ReadShort(std::int16_t& value) { return ReadSwapped(value); }
    CStream& ReadUInt32(std::uint32_t& value) { return ReadSwapped(value); }
    CStream& ReadLong(std::int32_t& value) { return ReadSwapped(value); }
    CStream& ReadInt(std::int32_t& value) { return ReadSwapped(value); }
    CStream& ReadUInt(std::uint32_t& value) { return ReadSwapped(value); }
    CStream& ReadChar(char& value) { return ReadPlain(value); }
    CStream& ReadSignedChar(signed char& value) { return ReadPlain(value); }
    CStream& ReadByte(std::uint8_t& value) { return ReadPlain(value); }
    CStream& ReadFloat(float& value) { return ReadPlain(value); }
    CStream& ReadDouble(double& value) { return ReadPlain(value); }

    CStream& WriteUInt16(std::uint16_t value) { return WriteSwapped(value); }
    CStream& WriteShort(std::int16_t value) { return WriteSwapped(value); }
    CStream& WriteUInt32(std::uint32_t value) { return WriteSwapped(value); }
    CStream& WriteLong(std::int32_t value) { return WriteSwapped(value); }
    CStream& WriteInt(std::int32_t value) { return WriteSwapped(value); }
    CStream& WriteUInt(std::uint32_t value) { return WriteSwapped(value); }
    CStream& WriteChar(char value) { return WritePlain(value); }
    CStream& WriteSignedChar(signed char value) { return WritePlain(value); }
    CStream& WriteByte(std::uint8_t value) { return WritePlain(value); }
    CStream& WriteFloat(float value) { return WritePlain(value); }
    CStream& WriteDouble(double value) { return WritePlain(value); }

    /// A 16-bit length, then the bytes. At the end of the data the string keeps the stored
    /// length; bytes that did not arrive are zero, and the end-of-file flag is set.
    CStream& ReadString(std::string& text);
    /// A 16-bit length, then the bytes. Of a text of 65536 bytes or more only the low 16 bits
    /// of the length are written, and only that many bytes.
    CStream& WriteString(std::string_view text);
    /// The bytes up to the terminating zero, without it.
    CStream& WriteCString(const char* text);

    // Text lines, byte-order marks and numbers as text.

    /// The text encoding that selects 16-bit text units; any other value means bytes.
    static constexpr std::uint16_t kWideTextEncoding = 0xFFFF;
    /// Lines longer than this are cut into several.
    static constexpr std::uint32_t kMaxLineLength = 1U << 24;

    /// A line of 16-bit units (their low bytes) with the wide encoding, else of bytes. CR LF
    /// and LF CR end one line, CR CR and LF LF two; the last line needs no end. FALSE, with the
    /// end-of-file flag, when nothing is left.
    BOOL ReadLine(std::string& text, std::uint16_t encoding);
    BOOL ReadByteLine(std::string& text);
    BOOL ReadWideLine(std::string& text);
    /// The text, then the line end; TRUE when no error is recorded.
    BOOL WriteLine(std::string_view text, std::uint16_t encoding);
    BOOL WriteLine(std::string_view text) { return WriteLine(text, m_textEncoding); }
    /// The text without a line end.
    BOOL WriteText(std::string_view text, std::uint16_t encoding);
    /// Each byte as one 16-bit unit (Latin-1), the unit's bytes exchanged when swapping.
    BOOL WriteWideText(std::string_view text);
    void WriteCharEncoded(char c, std::uint16_t encoding);
    /// CR (mode 0), LF (mode 1) or CR LF (mode 2), as bytes or as 16-bit units.
    void WriteLineEnd();
    void WriteWideLineEnd();
    /// The wide form when the stream's text encoding is the wide one.
    void WriteLineEndFor();
    /// Clears swapping and writes 0xFEFF.
    BOOL WriteByteOrderMark();
    /// Consumes 0xFEFF, or 0xFFFE and toggles swapping; any other value stays unread.
    BOOL ReadByteOrderMark();
    /// Steps over white space.
    void SkipWhitespace();
    /// Makes the number pattern from the justification, width, fill and precision.
    void BuildFormat();
    /// A number as text with the stream's width, precision, fill and radix (10, 16 or 8); the
    /// decimal point is always '.'.
    CStream& WriteNumberText(std::int32_t value);
    CStream& WriteNumberText(std::uint32_t value);
    CStream& WriteNumberText(double value);
    /// A number after white space; kStreamGeneralError when there is none.
    CStream& ReadNumberText(std::int32_t& value);
    CStream& ReadNumberText(std::uint32_t& value);
    CStream& ReadNumberText(double& value);

    void SetLineEnd(int mode) { m_lineEnd = mode; }
    int GetLineEnd() const { return m_lineEnd; }
    void SetTextEncoding(std::uint16_t encoding) { m_textEncoding = encoding; }
    std::uint16_t GetTextEncoding() const { return m_textEncoding; }
    void SetFillChar(char fill);
    /// 2 to 36; other values are ignored.
    void SetRadix(std::uint8_t radix);
    void SetPrecision(std::uint8_t precision);
    void SetWidth(std::uint8_t width);
    void SetLeftJustify(BOOL left);
    const std::string& GetFormat() const { return m_format; }
    std::uint8_t GetFormatArgs() const { return m_formatArgs; }

    // Scrambling: with a key, every byte between the stream and its medium is scrambled (XOR
    // with a one-byte mask, then the halves exchanged). This hides bytes from a casual look;
    // it is no protection of any kind.

    /// Puts what is buffered to the medium under the old mask, then derives the new one from
    /// the key and the stream's version (an empty key ends scrambling).
    void SetScrambleKey(std::string_view key);
    std::uint8_t GetScrambleMask() const { return m_scrambleMask; }
    /// Versions up to this one XOR the key bytes; later ones rotate the mask after each byte.
    static constexpr std::uint32_t kScrambleVersionThreshold = 5;
    /// The mask of a key whose bytes cancel out.
    static constexpr std::uint8_t kFallbackScrambleMask = 0x5A;
    static std::uint8_t DeriveScrambleMask(const std::uint8_t* key, std::size_t length,
                                           std::uint32_t version);
    /// Scrambles the bytes in pieces of up to 1024 and writes them to the medium; the count
    /// written.
    std::uint32_t WriteScrambled(const void* data, std::uint32_t count);
    void UnscrambleBuffer(void* data, std::uint32_t count) const;

protected:
    // The medium. The base class reads and writes its byte device.
    virtual std::uint32_t DoRead(void* buffer, std::uint32_t count);
    /// The medium's read into pieces in turn, stopping at the first piece not filled; the base
    /// reads each with DoRead.
    virtual std::uint32_t DoReadPieces(const ReadPiece* pieces, std::size_t count);
    virtual std::uint32_t DoWrite(const void* buffer, std::uint32_t count);
    /// The new position; kStreamEnd means the end.
    virtual std::uint32_t DoSeek(std::uint32_t position);
    virtual void DoFlush();
    virtual void DoSetSize(std::uint32_t size);

    void SetWritable(BOOL writable) { m_writable = writable; }
    void SetOpenMode(std::uint16_t mode) { m_openMode = mode; }

private:
    static constexpr std::uint32_t kLastOpMask = 0x3;
    static constexpr std::uint32_t kLastNone = 0;
    static constexpr std::uint32_t kLastRead = 1;
    static constexpr std::uint32_t kLastWrite = 2;
    static constexpr std::uint32_t kDirty = 0x4;
    static constexpr std::uint32_t kInStep = 0x8;
    static constexpr std::uint32_t kSwap = 0x10;
    static constexpr std::uint32_t kEof = 0x20;

    void SetLastOp(std::uint32_t op) { m_flags = (m_flags & ~kLastOpMask) | op; }
    /// Writes a dirty buffer back to the medium; answers the bytes the medium took.
    std::uint32_t WriteBack();
    /// Takes bytes straight from the buffer when a read left enough there.
    bool TakeBuffered(void* out, std::uint32_t count);

    template <class T>
    CStream& ReadPlain(T& value)
    {
        if (!TakeBuffered(&value, sizeof value))
            Read(&value, sizeof value);
        return *this;
    }
    template <class T>
    CStream& ReadSwapped(T& value)
    {
        ReadPlain(value);
        if ((m_flags & kSwap) != 0)
            ReverseBytes(&value, sizeof value);
        return *this;
    }
    template <class T>
    CStream& WritePlain(T value)
    {
        Write(&value, sizeof value);
        return *this;
    }
    template <class T>
    CStream& WriteSwapped(T value)
    {
        if ((m_flags & kSwap) != 0)
            ReverseBytes(&value, sizeof value);
        Write(&value, sizeof value);
        return *this;
    }
    static void ReverseBytes(void* bytes, std::size_t count);

    /// The medium's read and write with the scrambling applied while a mask is set.
    std::uint32_t MediumRead(void* buffer, std::uint32_t count);
    std::uint32_t MediumWrite(const void* buffer, std::uint32_t count);
    template <class Unit>
    BOOL ReadLineOf(std::string& text);
    BOOL WriteNumberPattern(const char* conversion, const void* value, int kind);
    template <class T, class Convert>
    CStream& ReadNumberWith(T& value, Convert convert);

    CRefHolder<CByteDevice> m_device;
    std::uint32_t m_devicePos = 0;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint16_t m_bufferSize = 0;
    std::uint16_t m_bufferLength = 0; // valid bytes in the buffer
    std::uint16_t m_bufferOffset = 0; // the position inside the buffer
    /// After a read: bytes still readable; after a write: bytes still free.
    std::uint16_t m_bufferRoom = 0;
    std::uint32_t m_flags = kInStep;
    StreamError m_error = kStreamNoError;
    std::uint16_t m_numberFormat = 0xFFFF;
    std::uint16_t m_compressMode = 0;
    std::uint32_t m_version = 0;
    std::uint32_t m_bufferFilePos = 0; // medium position of the first buffer byte
    std::uint16_t m_openMode = 0;
    BOOL m_writable = TRUE;

    // Text and scrambling settings.
    int m_lineEnd = 2;
    std::uint16_t m_textEncoding = 0; // bytes
    std::string m_scrambleKey;
    std::uint8_t m_scrambleMask = 0;
    char m_fillChar = ' ';
    std::uint8_t m_radix = 10;
    std::uint8_t m_precision = 0;
    std::uint8_t m_width = 0;
    std::uint8_t m_formatArgs = 0;
    std::uint8_t m_leftJustify = 0;
    std::string m_format = "%";
};
