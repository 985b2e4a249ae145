#pragma once

#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>

/// A byte device over another stream, so that a stream can be shared through references. When
/// it owns the stream, the stream dies with the device.
class CStreamByteDevice : public CByteDevice {
public:
    static constexpr std::uint32_t kTypeId = 2;

    /// Takes the stream; it is deleted with the device when ownsStream is set.
    CStreamByteDevice(CStream* stream, BOOL ownsStream);
    ~CStreamByteDevice() override;

    std::uint32_t GetTypeId() const override { return kTypeId; }
    BOOL IsOf(std::uint32_t typeId) const override { return typeId == kTypeId; }
    CStream* GetStream() const override { return m_stream; }

    /// Without a stream these answer kStreamNoMedium; otherwise the stream's error.
    StreamError ReadAt(std::uint32_t position, void* buffer, std::uint32_t count,
                       std::uint32_t* countRead) override;
    StreamError WriteAt(std::uint32_t position, const void* buffer, std::uint32_t count,
                        std::uint32_t* countWritten) override;
    StreamError Flush() override;
    StreamError SetSize(std::uint32_t size) override;
    StreamError Stat(ByteDeviceStat* record, int flag) override;

    /// Deletes an owned stream and forgets the stream.
    void ReleaseStream();

private:
    CStream* m_stream = nullptr;
    std::unique_ptr<CStream> m_ownedStream; // set when the device owns m_stream
};

/// A byte device over a stream whose data arrives bit by bit: reads and writes beyond the
/// bytes that have arrived answer kStreamPending until the complete flag is set.
class CPendingByteDevice : public CStreamByteDevice {
public:
    static constexpr std::uint32_t kTypeId = 3;

    using CStreamByteDevice::CStreamByteDevice;

    std::uint32_t GetTypeId() const override { return kTypeId; }
    BOOL IsOf(std::uint32_t typeId) const override { return typeId == kTypeId; }

    StreamError ReadAt(std::uint32_t position, void* buffer, std::uint32_t count,
                       std::uint32_t* countRead) override;
    StreamError WriteAt(std::uint32_t position, const void* buffer, std::uint32_t count,
                        std::uint32_t* countWritten) override;
    /// Writes behind the bytes that have arrived and counts them as arrived.
    StreamError Append(const void* buffer, std::uint32_t count, std::uint32_t* countWritten);
    /// Sets the arrived count unless the argument is kStreamEnd (-1); answers the count.
    std::uint32_t SetArrived(std::uint32_t count);
    void SetComplete(BOOL complete) { m_complete = complete; }
    BOOL IsComplete() const { return m_complete; }

private:
    std::uint32_t CutToArrived(std::uint32_t position, std::uint32_t count) const;

    std::uint32_t m_arrived = 0;
    BOOL m_complete = FALSE;
};
