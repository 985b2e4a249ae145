#pragma once

#include "platform/files/win16_file.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <string>

/// The stream over a disk file, with a 1024-byte buffer. Open failures are recorded, not
/// thrown: check GetError after construction, and IsWritable, since a file that refuses to be
/// written opens for reading only. The share bits of the open mode keep other opens of the same
/// file (in this process or another) from reading or writing it, as far as they use the same
/// file calls.
class CFileStream : public CStream {
public:
    static constexpr std::uint16_t kKind = 2;
    static constexpr std::uint16_t kBufferSize = 1024;

    CFileStream();
    CFileStream(const std::string& path, StreamOpenMode mode);
    ~CFileStream() override;

    std::uint16_t GetKind() const override { return kKind; }

    void Open(const std::string& path, StreamOpenMode mode);
    /// Releases the locks, writes the buffer back and closes; clears the error, so check
    /// GetError after a Flush first when the last writes matter.
    void Close();
    void ReOpen();

    /// Locks or unlocks a byte range against other opens that lock; FALSE on failure, with
    /// kStreamSharingViolation, kStreamInvalidParameter or kStreamGeneralError recorded.
    BOOL LockRange(std::uint32_t position, std::uint32_t count);
    BOOL UnlockRange(std::uint32_t position, std::uint32_t count);
    /// Nested whole-file locks: only the first takes the lock and only the last releases it.
    BOOL LockFile();
    BOOL UnlockFile();

    /// The handle. The stream remembers where the file stands to spare system calls, so read,
    /// write and seek through the stream, not through the handle.
    HFILE GetFileHandle() const { return m_file->handle; }
    const std::string& GetFileName() const { return m_fileName; }
    BOOL IsOpen() const { return m_isOpen; }
    std::uint16_t GetLockCount() const { return m_lockCount; }

    /// The stream error for the error number OpenFile reports.
    static StreamError MapOpenError(WORD openFileError);

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoReadPieces(const ReadPiece* pieces, std::size_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override {}
    void DoSetSize(std::uint32_t size) override;

private:
    struct FileRecord {
        HFILE handle = 0; // 0 when closed, HFILE_ERROR when the last open failed
        OFSTRUCT openRecord;
    };

    bool HasHandle() const;
    BOOL LockOrUnlock(std::uint32_t position, std::uint32_t count, int mode);

    std::unique_ptr<FileRecord> m_file = std::make_unique<FileRecord>();
    std::string m_fileName;
    std::uint16_t m_lockCount = 0;
    BOOL m_isOpen = FALSE;
    /// Where the descriptor stands, when known; a seek to there needs no system call.
    std::int64_t m_handlePos = -1;
};
