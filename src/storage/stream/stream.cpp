/*
 * Buffers a byte stream over a medium reached through the virtual DoRead, DoWrite, DoSeek, DoFlush
 * and DoSetSize, whose versions here work on a CByteDevice. The buffer holds m_bufferLength bytes
 * of the medium from m_bufferFilePos on (the base), and the stream's position is the base plus
 * m_bufferOffset. The kDirty flag marks bytes still to be written; UnreadByte clears kInStep,
 * because the buffer then no longer matches the medium. Requests larger than the buffer bypass it
 * once dirty bytes are written. A recorded error stops device reads and writes until it is
 * cleared.
 */
#include "storage/stream/stream.h"

#include <algorithm>
#include <bit>
#include <vector>

// Numbers go through memory in the machine's order and are reversed when swapping is on, so the
// stored order (little-endian unless swapped) holds only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "streams assume a little-endian host");

namespace {

constexpr std::uint32_t kCopyPiece = 32768;

} // namespace

std::int32_t CByteDevice::LockRegion(std::uint32_t, std::uint32_t, int)
{
    return -1;
}

std::int32_t CByteDevice::UnlockRegion(std::uint32_t, std::uint32_t, int)
{
    return -1;
}

CStream::CStream() = default;

CStream::CStream(CByteDevice* device) : m_device(device)
{
    if (device != nullptr) {
        // A device that is itself backed by a stream passes on that stream's error, so a failure
        // below shows here from the start.
        if (const CStream* inner = device->GetStream())
            SetError(inner->GetError());
    }
    SetBufferSize(256);
}

CStream::~CStream()
{
    // In a base destructor virtual calls stop at CStream's own versions, so a derived class with
    // its own DoWrite must flush in its own destructor.
    if (m_device)
        Flush();
}

void CStream::SetDevice(CByteDevice* device)
{
    m_device = device;
    ReloadBuffer();
}

void CStream::SetError(StreamError error)
{
    // The first error is kept, so later failures caused by it cannot hide it.
    if (m_error == kStreamNoError)
        m_error = error;
}

void CStream::ClearError()
{
    m_error = kStreamNoError;
    m_flags &= ~kEof;
}

void CStream::ResetError()
{
    ClearError();
}

void CStream::SetNumberFormat(std::uint16_t format)
{
    m_numberFormat = format;
    if (format == 0)
        m_flags |= kSwap;
    else
        m_flags &= ~kSwap;
}

void CStream::SetBufferSize(std::uint16_t size)
{
    const std::uint32_t position = Tell();
    const bool hadBuffer = m_buffer != nullptr;
    if ((m_flags & kDirty) != 0 && (m_flags & kInStep) != 0 && m_writable)
        Flush();
    if (hadBuffer) {
        m_buffer.reset();
        m_bufferFilePos += m_bufferOffset;
    }
    m_flags &= ~kDirty; // whatever the buffer held is gone with it
    m_bufferLength = 0;
    m_bufferOffset = 0;
    m_bufferRoom = 0;
    m_bufferSize = size;
    if (size != 0)
        m_buffer = std::make_unique<std::uint8_t[]>(size);
    m_flags |= kInStep;
    SetLastOp(kLastNone);
    // Filling the buffer moved the medium to the buffer's end: with 50 bytes loaded from 100 and
    // 10 of them read, it stands at 150 while the stream is at 110.
    if (hadBuffer)
        DoSeek(position);
}

void CStream::ClearBuffer()
{
    m_bufferLength = 0;
    m_bufferOffset = 0;
    m_bufferRoom = 0;
    m_bufferFilePos = 0;
    m_flags &= ~(kDirty | kEof);
    m_flags |= kInStep;
    SetLastOp(kLastNone);
}

void CStream::ResetBufferAt(std::uint32_t position)
{
    ClearBuffer();
    m_bufferFilePos = position;
}

void CStream::ReloadBuffer()
{
    if ((m_flags & kDirty) != 0 && (m_flags & kInStep) != 0)
        WriteBack();
    // The offset is kept, so the position does not move; bytes put back by UnreadByte are replaced
    // by the medium's.
    DoSeek(m_bufferFilePos);
    m_bufferLength =
        m_buffer ? static_cast<std::uint16_t>(MediumRead(m_buffer.get(), m_bufferSize)) : 0;
    if (m_bufferLength != 0 && m_error == kStreamPending)
        m_error = kStreamNoError;
    m_bufferRoom = m_bufferLength > m_bufferOffset ? m_bufferLength - m_bufferOffset : 0;
    m_flags |= kInStep;
    SetLastOp(kLastNone);
}

void CStream::SyncDevicePos()
{
    Flush();
    DoSeek(Tell());
}

std::uint32_t CStream::Read(void* buffer, std::uint32_t count)
{
    const std::uint32_t asked = count;
    std::uint32_t delivered = 0;
    if ((m_flags & kInStep) == 0)
        ReloadBuffer();

    if (!m_buffer) {
        delivered = count == 0 ? 0 : MediumRead(buffer, count);
        m_bufferFilePos += delivered;
    } else {
        SetLastOp(kLastRead);
        const std::uint32_t available =
            m_bufferLength > m_bufferOffset ? m_bufferLength - m_bufferOffset : 0;
        if (count <= available) {
            if (count != 0)
                std::memcpy(buffer, m_buffer.get() + m_bufferOffset, count);
            m_bufferOffset = static_cast<std::uint16_t>(m_bufferOffset + count);
            delivered = count;
        } else {
            // Either path below gives up the buffer's content, so pending bytes go out first.
            if ((m_flags & kDirty) != 0)
                WriteBack();
            if (count > m_bufferSize) {
                // Larger than the whole buffer: straight into the caller's memory.
                SetLastOp(kLastNone);
                DoSeek(m_bufferFilePos + m_bufferOffset);
                m_bufferLength = 0;
                delivered = MediumRead(buffer, count);
                // Adds the old offset too, as the read began there: base 100, offset 20 and 500
                // bytes delivered give 620.
                m_bufferFilePos += delivered + m_bufferOffset;
                m_bufferOffset = 0;
            } else {
                // The unread tail is read again from the medium, not joined to new bytes: at base
                // 0, offset 250, a request for 10 reloads from 250 and ends at offset 10, position
                // 260.
                m_bufferFilePos += m_bufferOffset;
                m_bufferOffset = 0;
                DoSeek(m_bufferFilePos);
                m_bufferLength =
                    static_cast<std::uint16_t>(MediumRead(m_buffer.get(), m_bufferSize));
                delivered = std::min<std::uint32_t>(count, m_bufferLength);
                std::memcpy(buffer, m_buffer.get(), delivered);
                m_bufferOffset = static_cast<std::uint16_t>(delivered);
            }
        }
    }

    m_flags &= ~kEof;
    m_bufferRoom = m_bufferLength > m_bufferOffset ? m_bufferLength - m_bufferOffset : 0;
    // A short read counts as the end of the data unless the recorded error is kStreamPending.
    if (delivered != asked && m_error != kStreamPending)
        m_flags |= kEof;
    if (delivered == asked && m_error == kStreamPending)
        m_error = kStreamNoError;
    return delivered;
}

std::uint32_t CStream::ReadPieces(const ReadPiece* pieces, std::size_t count)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += pieces[i].size;
    // What the buffer could serve, a scrambled medium, or a total past 32 bits, piece by piece.
    if (total <= m_bufferSize || m_scrambleMask != 0 || total > 0xFFFFFFFFu) {
        std::uint32_t delivered = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t got = Read(pieces[i].data, pieces[i].size);
            delivered += got;
            if (got < pieces[i].size)
                break;
        }
        return delivered;
    }
    // As Read takes a block larger than the buffer: straight from the medium.
    std::uint32_t delivered = 0;
    // DoReadPieces, used below, goes around MediumRead and would leave the bytes scrambled, which
    // is why a scrambled stream took the branch above.
    if ((m_flags & kInStep) == 0)
        ReloadBuffer();
    if (!m_buffer) {
        delivered = DoReadPieces(pieces, count);
        m_bufferFilePos += delivered;
    } else {
        if ((m_flags & kDirty) != 0)
            WriteBack();
        SetLastOp(kLastNone);
        DoSeek(m_bufferFilePos + m_bufferOffset);
        m_bufferLength = 0;
        delivered = DoReadPieces(pieces, count);
        m_bufferFilePos += delivered + m_bufferOffset;
        m_bufferOffset = 0;
    }
    m_flags &= ~kEof;
    m_bufferRoom = m_bufferLength > m_bufferOffset ? m_bufferLength - m_bufferOffset : 0;
    if (delivered != total && m_error != kStreamPending)
        m_flags |= kEof;
    if (delivered == total && m_error == kStreamPending)
        m_error = kStreamNoError;
    return delivered;
}

std::uint32_t CStream::DoReadPieces(const ReadPiece* pieces, std::size_t count)
{
    std::uint32_t delivered = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t got = DoRead(pieces[i].data, pieces[i].size);
        delivered += got;
        // Stopping at a short piece keeps the delivered count a gapless run from the first piece.
        if (got < pieces[i].size)
            break;
    }
    return delivered;
}

std::uint32_t CStream::Write(const void* buffer, std::uint32_t count)
{
    // Checked before writability, so an empty write never records an error.
    if (count == 0)
        return 0;
    if (!m_writable) {
        SetError(kStreamWriteError);
        return 0;
    }
    // After UnreadByte the buffer is reloaded, so a byte put back is not written to the medium
    // with the new data.
    if ((m_flags & kInStep) == 0)
        ReloadBuffer();

    if (!m_buffer) {
        const std::uint32_t written = MediumWrite(buffer, count);
        m_bufferFilePos += written;
        return written;
    }

    std::uint32_t accepted = count;
    SetLastOp(kLastWrite);
    // The room runs to the buffer's full size, beyond the valid bytes. Overwriting inside them
    // keeps the rest: with length 100 and offset 20, writing 10 bytes leaves offset 30 and length
    // 100.
    if (count <= static_cast<std::uint32_t>(m_bufferSize - m_bufferOffset)) {
        std::memcpy(m_buffer.get() + m_bufferOffset, buffer, count);
        m_bufferOffset = static_cast<std::uint16_t>(m_bufferOffset + count);
        m_bufferLength = std::max(m_bufferLength, m_bufferOffset);
        m_flags |= kDirty;
    } else {
        if ((m_flags & kDirty) != 0)
            WriteBack();
        if (count > m_bufferSize) {
            // Larger than the whole buffer: straight to the medium.
            SetLastOp(kLastNone);
            m_bufferFilePos += m_bufferOffset;
            m_bufferLength = 0;
            m_bufferOffset = 0;
            DoSeek(m_bufferFilePos);
            accepted = MediumWrite(buffer, count);
            m_bufferFilePos += accepted;
        } else {
            std::memcpy(m_buffer.get(), buffer, count);
            // The base moves by the old offset, and not before WriteBack has used the old base;
            // the new bytes wait here until the next write-back.
            m_bufferFilePos += m_bufferOffset;
            m_bufferOffset = static_cast<std::uint16_t>(count);
            m_bufferLength = static_cast<std::uint16_t>(count);
            m_flags |= kDirty;
        }
    }
    // After a write the room counts free bytes, after a read the valid bytes left, so TakeBuffered
    // looks at the last operation before using it.
    m_bufferRoom = static_cast<std::uint16_t>(m_bufferSize - m_bufferOffset);
    return accepted;
}

std::uint32_t CStream::Seek(std::uint32_t position)
{
    SetLastOp(kLastNone);
    m_flags &= ~kEof;
    if (!m_buffer) {
        m_bufferFilePos = DoSeek(position);
        return m_bufferFilePos;
    }
    const std::uint64_t bufferEnd = std::uint64_t{m_bufferFilePos} + m_bufferLength;
    // Inside the buffer, its end included, the offset alone moves and dirty bytes stay: with base
    // 100 and length 50, positions 100 to 150 qualify.
    if (position != kStreamEnd && position >= m_bufferFilePos && position <= bufferEnd) {
        m_bufferOffset = static_cast<std::uint16_t>(position - m_bufferFilePos);
        m_bufferRoom = static_cast<std::uint16_t>(m_bufferLength - m_bufferOffset);
        return Tell();
    }
    if ((m_flags & kDirty) != 0 && (m_flags & kInStep) != 0)
        WriteBack();
    m_bufferLength = 0;
    m_bufferOffset = 0;
    m_bufferRoom = 0;
    // The answer counts, not the argument: for kStreamEnd, DoSeek can answer the device's size.
    m_bufferFilePos = DoSeek(position);
    return Tell();
}

std::uint32_t CStream::SeekRelative(std::int32_t offset)
{
    // Unsigned addition wraps, so a negative offset moves back: 100 with -30 gives 70.
    return Seek(Tell() + static_cast<std::uint32_t>(offset));
}

void CStream::Flush()
{
    if ((m_flags & kDirty) != 0 && (m_flags & kInStep) != 0) {
        DoSeek(m_bufferFilePos);
        const std::uint32_t written =
            m_bufferLength != 0 ? MediumWrite(m_buffer.get(), m_bufferLength) : 0;
        if (written < m_bufferLength)
            SetError(kStreamWriteError);
        m_flags &= ~kDirty;
    }
    if (m_writable)
        DoFlush();
}

BOOL CStream::SetStreamSize(std::uint32_t size)
{
    const std::uint16_t bufferSize = m_bufferSize;
    // Dropping the buffer first leaves no cached bytes from beyond the new end; the old buffer
    // size is restored afterwards.
    SetBufferSize(0);
    DoSetSize(size);
    SetBufferSize(bufferSize);
    if (m_error == kStreamGeneralError)
        m_error = kStreamNoError;
    return m_error == kStreamNoError ? TRUE : FALSE;
}

void CStream::UnreadByte(std::uint8_t byte)
{
    // Refused without valid bytes in the buffer, as after a read larger than it, and at position
    // 0, where no earlier place exists.
    if (!m_buffer || m_bufferLength == 0 || (m_bufferOffset == 0 && m_bufferFilePos == 0)) {
        SetError(kStreamGeneralError);
        return;
    }
    if ((m_flags & kDirty) != 0 && (m_flags & kInStep) != 0)
        WriteBack();
    // The cleared flag keeps the altered buffer from being written and makes Read and Write reload
    // it.
    m_flags &= ~kInStep;
    std::uint8_t* bytes = m_buffer.get();
    if (m_bufferOffset != 0) {
        --m_bufferOffset;
        bytes[m_bufferOffset] = byte;
        m_bufferRoom = static_cast<std::uint16_t>(m_bufferLength - m_bufferOffset);
    } else {
        // At the buffer's start the bytes shift up by one and the base steps back, making a place
        // for the byte.
        if (m_bufferLength == m_bufferSize) {
            std::memmove(bytes + 1, bytes, m_bufferSize - 1u); // the last byte drops out
        } else {
            std::memmove(bytes + 1, bytes, m_bufferLength);
            ++m_bufferLength;
        }
        m_bufferRoom = m_bufferLength;
        bytes[0] = byte;
        --m_bufferFilePos;
    }
    SetLastOp(kLastNone);
    m_flags &= ~kEof;
}

CStream& CStream::CopyTo(CStream& other)
{
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (;;) {
        // A short piece ends the copy. When the data is an exact multiple of the piece size, one
        // more read delivers 0 bytes, and Write ignores them.
        const std::uint32_t got = Read(piece.data(), kCopyPiece);
        other.Write(piece.data(), got);
        if (got < kCopyPiece)
            break;
    }
    return *this;
}

CStream& CStream::CopyFrom(CStream& other)
{
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (;;) {
        const std::uint32_t got = other.Read(piece.data(), kCopyPiece);
        Write(piece.data(), got);
        if (got < kCopyPiece)
            break;
    }
    return *this;
}

CStream& CStream::ReadString(std::string& text)
{
    std::uint16_t length = 0;
    ReadUInt16(length);
    if (length == 0) {
        text.clear();
        return *this;
    }
    // Filled with zeros first, so that after a short read the text keeps its stored length with
    // zeros at the end.
    text.assign(length, '\0');
    Read(text.data(), length);
    return *this;
}

CStream& CStream::WriteString(std::string_view text)
{
    // The length wraps at 65536 and the same number of bytes is written, so prefix and data agree:
    // 65540 bytes are stored as 4.
    const auto length = static_cast<std::uint16_t>(text.size() & 0xFFFF);
    WriteUInt16(length);
    if (length != 0)
        Write(text.data(), length);
    return *this;
}

CStream& CStream::WriteCString(const char* text)
{
    if (text != nullptr)
        Write(text, static_cast<std::uint32_t>(std::strlen(text)));
    return *this;
}

std::uint32_t CStream::DoRead(void* buffer, std::uint32_t count)
{
    if (m_error != kStreamNoError)
        return 0;
    if (!m_device) {
        m_error = kStreamNoMedium;
        return 0;
    }
    std::uint32_t got = 0;
    m_error = m_device->ReadAt(m_devicePos, buffer, count, &got);
    // Cutting the device's count to the request keeps the position within what was asked.
    got = std::min(got, count);
    m_devicePos += got;
    return got;
}

std::uint32_t CStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (m_error != kStreamNoError)
        return 0;
    if (!m_device) {
        m_error = kStreamNoMedium;
        return 0;
    }
    std::uint32_t put = 0;
    m_error = m_device->WriteAt(m_devicePos, buffer, count, &put);
    put = std::min(put, count);
    m_devicePos += put;
    return put;
}

std::uint32_t CStream::DoSeek(std::uint32_t position)
{
    if (m_error != kStreamNoError || position != kStreamEnd || !m_device) {
        m_devicePos = position;
        return m_devicePos;
    }
    ByteDeviceStat status;
    m_device->Stat(&status, 0);
    m_devicePos = status.size;
    return m_devicePos;
}

void CStream::DoFlush()
{
    if (m_error == kStreamNoError && m_device)
        m_error = m_device->Flush();
}

void CStream::DoSetSize(std::uint32_t size)
{
    if (m_device)
        m_error = m_device->SetSize(size);
}

std::uint32_t CStream::WriteBack()
{
    if ((m_flags & kDirty) == 0)
        return 0;
    // Writes the valid bytes from the base, leaving the medium at base plus length, so Read and
    // Write seek again before they use it directly.
    DoSeek(m_bufferFilePos);
    const std::uint32_t written =
        m_bufferLength != 0 ? MediumWrite(m_buffer.get(), m_bufferLength) : 0;
    m_flags &= ~kDirty;
    return written;
}

bool CStream::TakeBuffered(void* out, std::uint32_t count)
{
    if (!m_buffer)
        return false;
    // After a read the buffer's bytes are the medium's; after UnreadByte the byte put back
    // waits there for the next single-byte read.
    const bool afterRead = (m_flags & kLastOpMask) == kLastRead;
    const bool afterUnread = count == 1 && (m_flags & kInStep) == 0;
    if (!afterRead && !afterUnread)
        return false;
    // False leaves the buffer and the position untouched, so a full Read can still follow.
    if (m_bufferRoom < count || m_bufferOffset + count > m_bufferLength)
        return false;
    std::memcpy(out, m_buffer.get() + m_bufferOffset, count);
    m_bufferOffset = static_cast<std::uint16_t>(m_bufferOffset + count);
    m_bufferRoom = static_cast<std::uint16_t>(m_bufferRoom - count);
    return true;
}

void CStream::ReverseBytes(void* bytes, std::size_t count)
{
    auto* first = static_cast<std::uint8_t*>(bytes);
    std::reverse(first, first + count);
}

std::uint32_t CStream::MediumRead(void* buffer, std::uint32_t count)
{
    const std::uint32_t got = DoRead(buffer, count);
    if (m_scrambleMask != 0)
        UnscrambleBuffer(buffer, got);
    return got;
}

std::uint32_t CStream::MediumWrite(const void* buffer, std::uint32_t count)
{
    if (m_scrambleMask != 0)
        return WriteScrambled(buffer, count);
    return DoWrite(buffer, count);
}
