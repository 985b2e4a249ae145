#pragma once

#include "storage/stream/callback_link.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <string>

class CFileStream;
class CMemoryStream;
class CTempFile;

/// A stream that keeps its bytes in memory while they are few and moves them into a file once
/// they pass a size limit (20480 bytes unless given): on a write that would pass the limit, or
/// a flush that finds the memory block larger than it. There is no way back to memory. The
/// file is a fresh temporary file, removed with the stream, unless the caller names one.
///
/// When the file cannot be made or filled, the bytes stay in memory (the stream keeps working
/// there and does not try again). Errors of the stream in use are also recorded in the cache
/// stream itself, so that the users of a device over it learn of them.
class CCacheStream : public CStream {
public:
    static constexpr std::uint32_t kDefaultThreshold = 20480;

    explicit CCacheStream(std::uint32_t threshold = 0);
    /// Moves into the named file; the initial memory block is cut to the threshold, 0 means
    /// 4096.
    CCacheStream(const std::string& fileName, std::uint32_t initialSize, std::uint32_t threshold);
    ~CCacheStream() override;

    /// The size of the contents.
    std::uint32_t GetSize();
    /// The memory block while the contents are in memory, null after the move.
    void* GetBuffer();
    /// A callback called once at the move, with this stream as argument, before a temporary
    /// file is made: it may name the file with SetSwapName.
    void SetNameHandler(const CCallbackLink& link) { m_nameHandler = link; }
    CCallbackLink& GetNameHandler() { return m_nameHandler; }
    void SetSwapName(const std::string& name) { m_swapName = name; }
    const std::string& GetSwapName() const { return m_swapName; }
    std::uint32_t GetThreshold() const { return m_threshold; }
    /// Clears the error here and in the stream in use.
    void ResetError() override;
    /// True once the contents live in the file.
    bool IsOnFile() const;

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override;
    void DoSetSize(std::uint32_t size) override;

private:
    /// Moves the contents into the file; answers the position, which stays where it was.
    std::uint32_t SwapOut();
    void TakeError();

    std::string m_swapName;
    std::uint32_t m_threshold = kDefaultThreshold;
    BOOL m_nameGiven = FALSE;
    std::unique_ptr<CFileStream> m_swapStream;
    std::unique_ptr<CMemoryStream> m_memory; // null after the move
    CStream* m_current = nullptr;            // the memory stream, later the file stream
    std::unique_ptr<CTempFile> m_tempFile;
    CCallbackLink m_nameHandler;
    bool m_swapFailed = false;
};
