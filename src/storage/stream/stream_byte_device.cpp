/*
 * Gives positioned reads and writes over a sequential stream by seeking before each transfer, and
 * reports the stream's own recorded error as the result. That error stays until it is cleared on
 * the stream, so an earlier failure also shows up in later calls that succeed. The pending variant
 * sends its calls through the same base methods, but first cuts each request to the bytes that
 * have arrived, until it is marked complete. Reads and writes leave the shared stream's position
 * behind the bytes they moved.
 */
#include "storage/stream/stream_byte_device.h"

CStreamByteDevice::CStreamByteDevice(CStream* stream, BOOL ownsStream) : m_stream(stream)
{
    if (ownsStream)
        m_ownedStream.reset(stream);
}

CStreamByteDevice::~CStreamByteDevice()
{
    ReleaseStream();
}

StreamError CStreamByteDevice::ReadAt(std::uint32_t position, void* buffer, std::uint32_t count,
                                      std::uint32_t* countRead)
{
    if (m_stream == nullptr)
        return kStreamNoMedium;
    m_stream->Seek(position);
    const std::uint32_t got = m_stream->Read(buffer, count);
    if (countRead != nullptr)
        *countRead = got;
    return m_stream->GetError();
}

StreamError CStreamByteDevice::WriteAt(std::uint32_t position, const void* buffer,
                                       std::uint32_t count, std::uint32_t* countWritten)
{
    if (m_stream == nullptr)
        return kStreamNoMedium;
    m_stream->Seek(position);
    const std::uint32_t put = m_stream->Write(buffer, count);
    if (countWritten != nullptr)
        *countWritten = put;
    return m_stream->GetError();
}

StreamError CStreamByteDevice::Flush()
{
    if (m_stream == nullptr)
        return kStreamNoMedium;
    m_stream->Flush();
    return m_stream->GetError();
}

StreamError CStreamByteDevice::SetSize(std::uint32_t size)
{
    if (m_stream == nullptr)
        return kStreamNoMedium;
    m_stream->SetStreamSize(size);
    return m_stream->GetError();
}

StreamError CStreamByteDevice::Stat(ByteDeviceStat* record, int)
{
    if (m_stream == nullptr)
        return kStreamNoMedium;
    if (record != nullptr) {
        const std::uint32_t back = m_stream->Tell();
        // The size is the position reached by seeking to the end, so the old position is saved
        // first and restored afterwards for others using the stream.
        record->size = m_stream->Seek(kStreamEnd);
        m_stream->Seek(back);
    }
    return kStreamNoError;
}

void CStreamByteDevice::ReleaseStream()
{
    // For a borrowed stream the holder is empty and only the pointer is dropped. Afterwards reads,
    // writes, flushes and size calls answer kStreamNoMedium.
    m_ownedStream.reset();
    m_stream = nullptr;
}

StreamError CPendingByteDevice::ReadAt(std::uint32_t position, void* buffer, std::uint32_t count,
                                       std::uint32_t* countRead)
{
    if (m_complete)
        return CStreamByteDevice::ReadAt(position, buffer, count, countRead);
    const std::uint32_t cut = CutToArrived(position, count);
    const StreamError result = CStreamByteDevice::ReadAt(position, buffer, cut, countRead);
    // The bytes before the cut are still delivered and counted. A stream error takes precedence
    // over kStreamPending.
    if (count != 0 && cut != count && result == kStreamNoError)
        return kStreamPending;
    return result;
}

StreamError CPendingByteDevice::WriteAt(std::uint32_t position, const void* buffer,
                                        std::uint32_t count, std::uint32_t* countWritten)
{
    if (m_complete)
        return CStreamByteDevice::WriteAt(position, buffer, count, countWritten);
    const std::uint32_t cut = CutToArrived(position, count);
    const StreamError result = CStreamByteDevice::WriteAt(position, buffer, cut, countWritten);
    if (count != 0 && cut != count && result == kStreamNoError)
        return kStreamPending;
    return result;
}

StreamError CPendingByteDevice::Append(const void* buffer, std::uint32_t count,
                                       std::uint32_t* countWritten)
{
    std::uint32_t put = 0;
    // Calls the base write directly, because this class's own WriteAt would cut everything at
    // m_arrived to nothing.
    const StreamError result = CStreamByteDevice::WriteAt(m_arrived, buffer, count, &put);
    if (result == kStreamNoError)
        m_arrived += put;
    if (countWritten != nullptr)
        *countWritten = put;
    return result;
}

std::uint32_t CPendingByteDevice::SetArrived(std::uint32_t count)
{
    if (count != kStreamEnd)
        m_arrived = count;
    return m_arrived;
}

std::uint32_t CPendingByteDevice::CutToArrived(std::uint32_t position, std::uint32_t count) const
{
    // The test keeps the unsigned subtraction from wrapping. With 100 bytes arrived, 20 bytes at
    // 90 are cut to 10, and at 100 or beyond to 0.
    const std::uint32_t behind = position < m_arrived ? m_arrived - position : 0;
    return count < behind ? count : behind;
}
