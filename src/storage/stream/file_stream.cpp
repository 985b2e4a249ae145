/*
 * Connects the stream base class to a file through Windows-style handle calls. Open probes for the
 * file, creates or empties it if needed, and then opens it with the wanted access; the Do methods
 * work on that handle. m_handlePos remembers where the descriptor stands, which lets DoSeek skip
 * needless calls. Failures are recorded with SetError, so callers must ask for the error, and
 * Close clears it.
 */
#include "storage/stream/file_stream.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace {

// The largest count that LockOrUnlock can pass on as a signed LONG.
constexpr std::uint32_t kWholeFile = 0x7FFFFFFF;

UINT ShareFlagOf(StreamOpenMode mode)
{
    // Later tests override earlier ones: deny all wins over deny write, which wins over deny read.
    UINT flag = OF_SHARE_DENY_NONE;
    if ((mode & kStreamDenyRead) != 0)
        flag = OF_SHARE_DENY_READ;
    if ((mode & kStreamDenyWrite) != 0)
        flag = OF_SHARE_DENY_WRITE;
    if ((mode & kStreamDenyAll) != 0)
        flag = OF_SHARE_EXCLUSIVE;
    return flag;
}

bool IsValid(HFILE file)
{
    return file != HFILE_ERROR;
}

LONG ClampToLong(std::uint32_t count)
{
    // The handle calls take a signed count, and a larger one would turn negative. A request for
    // 3000000000 bytes becomes one for 2147483647, and the caller sees a short count.
    return static_cast<LONG>(count > INT32_MAX ? INT32_MAX : count);
}

} // namespace

CFileStream::CFileStream()
{
    SetWritable(FALSE);
    SetBufferSize(kBufferSize);
}

CFileStream::CFileStream(const std::string& path, StreamOpenMode mode) : CFileStream()
{
    Open(path, mode);
}

CFileStream::~CFileStream()
{
    // Closing here lets the flush still reach this class's overrides; in the base destructor
    // virtual calls no longer would.
    Close();
}

StreamError CFileStream::MapOpenError(WORD openFileError)
{
    switch (openFileError) {
    case ERROR_FILE_NOT_FOUND: return kStreamNotFound;
    case ERROR_PATH_NOT_FOUND: return kStreamPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kStreamTooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return kStreamAccessDenied;
    case ERROR_INVALID_HANDLE: return kStreamGeneralError;
    case ERROR_WRITE_PROTECT: return kStreamAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case 36: return kStreamSharingViolation; // sharing buffer exceeded
    case 65: return kStreamAccessDenied;     // network access denied
    case 82: return kStreamCannotCreate;     // cannot make the file
    case 86: return kStreamAccessDenied;     // invalid password
    case ERROR_INVALID_PARAMETER: return kStreamInvalidParameter;
    // Code 0 also ends here, so a failed open without a code still records an error.
    default: return kStreamGeneralError;
    }
}

void CFileStream::Open(const std::string& path, StreamOpenMode mode)
{
    // Flushes and releases the previous file and clears its error, so that a later error belongs
    // to this open.
    Close();
    ClearBuffer();
    // The truncate bit is left out of the remembered mode, otherwise ReOpen would empty the file
    // it returns to.
    SetOpenMode(static_cast<std::uint16_t>(mode & ~kStreamTruncate));
    m_fileName = path;

    mode |= kStreamDenyNone;
    const UINT share = ShareFlagOf(mode);
    const bool mayCreate = (mode & kStreamNoCreate) == 0;

    // Probe whether the file exists. A failure other than "not found" (another open denies
    // reading it, it may not be read) is reported with its own code.
    OFSTRUCT probe;
    bool exists = false;
    if (const HFILE file = OpenFile(path.c_str(), &probe, OF_READ | share); IsValid(file)) {
        _lclose(file);
        exists = true;
    } else if (probe.nErrCode != ERROR_FILE_NOT_FOUND) {
        SetError(probe.nErrCode != 0 ? MapOpenError(probe.nErrCode) : kStreamGeneralError);
        return;
    }

    if (!exists && !mayCreate) {
        SetError(kStreamNotFound);
        return;
    }
    if (!exists || (mode & kStreamTruncate) != 0) {
        // Creates the file, or empties the existing one.
        OFSTRUCT created;
        const HFILE file = OpenFile(path.c_str(), &created, OF_CREATE | share);
        WORD code = 0;
        if (!exists) {
            code = created.nErrCode & 0xFF;
            if (code == ERROR_FILE_NOT_FOUND)
                code = 0;
        } else {
            code = created.nErrCode;
            if (code == 1 || code == ERROR_TOO_MANY_OPEN_FILES)
                code = 0;
        }
        // The codes dropped above matter only with a valid handle; an invalid one is an error
        // whatever the code.
        if (!IsValid(file) || code != 0) {
            if (IsValid(file))
                _lclose(file);
            SetError(MapOpenError(code));
            return;
        }
        // This handle served only to create or empty the file; the opens below choose the access.
        _lclose(file);
    }

    SetWritable(FALSE);
    // Set before the final open, which can still fail. HasHandle therefore tests the handle as
    // well as this flag.
    m_isOpen = TRUE;
    if ((mode & kStreamWrite) != 0) {
        const HFILE file = OpenFile(path.c_str(), &m_file->openRecord, OF_READWRITE | share);
        m_file->handle = file;
        if (IsValid(file) && (m_file->openRecord.nErrCode & 0xFF) == 0) {
            m_handlePos = _llseek(file, 0, FILE_BEGIN);
            SetWritable(TRUE);
            return;
        }
        if (IsValid(file))
            _lclose(file);
    }
    // Without the write bit, or when the file refuses to be written: open it for reading. Later
    // writes then record kStreamWriteError.
    const HFILE file = OpenFile(path.c_str(), &m_file->openRecord, OF_READ | share);
    m_file->handle = file;
    if (IsValid(file) && m_file->openRecord.nErrCode == 0)
        m_handlePos = _llseek(file, 0, FILE_BEGIN);
    else
        SetError(MapOpenError(m_file->openRecord.nErrCode));
}

void CFileStream::Close()
{
    if (m_isOpen) {
        if (m_lockCount != 0) {
            // One UnlockFile must release the lock however deeply it is nested. From a count of 3
            // it would only step down to 2 and leave the range locked.
            m_lockCount = 1;
            UnlockFile();
        }
        // Must come before the handle is closed, while buffered bytes can still be written.
        Flush();
        if (HasHandle())
            _lclose(m_file->handle);
    }
    m_file->handle = 0;
    m_isOpen = FALSE;
    m_lockCount = 0;
    m_handlePos = -1;
    SetWritable(FALSE);
    ClearBuffer();
    // An error from the flush above is wiped here too. Whoever needs to know that the last bytes
    // arrived must flush and check before closing, as CCacheStream::SwapOut does.
    ClearError();
}

void CFileStream::ReOpen()
{
    // Works after Close because that keeps the file name; an open stream is left alone.
    if (!m_isOpen && !m_fileName.empty())
        Open(m_fileName, GetOpenMode());
}

BOOL CFileStream::LockRange(std::uint32_t position, std::uint32_t count)
{
    return LockOrUnlock(position, count, _LK_LOCK);
}

BOOL CFileStream::UnlockRange(std::uint32_t position, std::uint32_t count)
{
    return LockOrUnlock(position, count, _LK_UNLCK);
}

BOOL CFileStream::LockFile()
{
    // Nested calls only count; the first one alone locks the file, and each success needs its own
    // UnlockFile.
    if (m_lockCount != 0) {
        ++m_lockCount;
        return TRUE;
    }
    if (!LockRange(0, kWholeFile))
        return FALSE;
    m_lockCount = 1;
    return TRUE;
}

BOOL CFileStream::UnlockFile()
{
    if (m_lockCount == 0)
        return FALSE;
    // Only the last unlock touches the file. If it fails, the count stays at 1 and the call can be
    // repeated.
    if (m_lockCount == 1 && !UnlockRange(0, kWholeFile))
        return FALSE;
    --m_lockCount;
    return TRUE;
}

std::uint32_t CFileStream::DoRead(void* buffer, std::uint32_t count)
{
    if (!HasHandle())
        return 0;
    const LONG got = _hread(m_file->handle, buffer, ClampToLong(count));
    if (got == HFILE_ERROR) {
        // After a failure the descriptor's place is unknown; -1 matches no position, so the next
        // DoSeek really seeks.
        m_handlePos = -1;
        SetError(kStreamReadError);
        return 0;
    }
    m_handlePos += got;
    return static_cast<std::uint32_t>(got);
}

std::uint32_t CFileStream::DoReadPieces(const ReadPiece* pieces, std::size_t count)
{
    if (!HasHandle())
        return 0;
    std::vector<iovec> parts;
    parts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Empty pieces are dropped because a batch made only of them would read 0 bytes and pass
        // for the end of the file.
        if (pieces[i].size != 0)
            parts.push_back({pieces[i].data, pieces[i].size});
    }
    // One readv for all the pieces; a short read (a signal, a pipe) goes on where it stopped,
    // and the end of the file ends it.
    std::uint32_t delivered = 0;
    std::size_t first = 0;
    while (first < parts.size()) {
        // readv takes at most IOV_MAX pieces at a time, so a longer list needs several rounds.
        const int batch = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
        const ssize_t got = readv(m_file->handle, parts.data() + first, batch);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_handlePos = -1;
            SetError(kStreamReadError);
            return 0;
        }
        if (got == 0)
            break;
        delivered += static_cast<std::uint32_t>(got);
        m_handlePos += got;
        auto left = static_cast<std::size_t>(got);
        // Skips the filled pieces and trims a partly filled one. With pieces of 4, 8 and 16 bytes
        // and 10 read, the first is done, 6 bytes fall into the second, and the next round starts
        // at its last 2.
        while (first < parts.size() && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (left > 0) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return delivered;
}

std::uint32_t CFileStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (!HasHandle())
        return 0;
    const LONG wanted = ClampToLong(count);
    const LONG put = _hwrite(m_file->handle, buffer, wanted);
    if (put == HFILE_ERROR) {
        m_handlePos = -1;
        SetError(kStreamWriteError);
        return 0;
    }
    m_handlePos += put;
    // Nothing written although bytes were wanted counts as a full disk, a partial write as a write
    // error. The comparison uses the clamped count, so clamping alone raises no error.
    if (put == 0 && wanted != 0)
        SetError(kStreamDiskFull);
    else if (put < wanted)
        SetError(kStreamWriteError);
    return static_cast<std::uint32_t>(put);
}

std::uint32_t CFileStream::DoSeek(std::uint32_t position)
{
    if (!HasHandle()) {
        SetError(kStreamGeneralError);
        return 0;
    }
    // kStreamEnd is a marker and not an offset, so the end is looked up each time. The 64-bit
    // comparison keeps an unknown position of -1 from matching 0xFFFFFFFF.
    if (position != kStreamEnd && m_handlePos == std::int64_t{position})
        return position;
    const LONG result = position == kStreamEnd
                            ? _llseek(m_file->handle, 0, FILE_END)
                            : _llseek(m_file->handle, static_cast<LONG>(position), FILE_BEGIN);
    if (result == HFILE_ERROR) {
        m_handlePos = -1;
        SetError(kStreamSeekError);
    } else {
        m_handlePos = result;
    }
    return static_cast<std::uint32_t>(result);
}

void CFileStream::DoSetSize(std::uint32_t size)
{
    if (!HasHandle())
        return;
    if (_chsize(m_file->handle, static_cast<LONG>(size)) == 0)
        return;
    // _chsize leaves its reason in errno, which is read before another call can change it.
    switch (errno) {
    case EACCES: SetError(kStreamSharingViolation); break;
    case ENOSPC: SetError(kStreamDiskFull); break;
    default: SetError(kStreamGeneralError); break;
    }
}

bool CFileStream::HasHandle() const
{
    // Rules out both the 0 that Close stores and the HFILE_ERROR, -1, of a failed open.
    return m_isOpen && m_file->handle > 0;
}

BOOL CFileStream::LockOrUnlock(std::uint32_t position, std::uint32_t count, int mode)
{
    if (!HasHandle())
        return FALSE;
    const std::uint32_t back = Tell();
    // The range starts where the descriptor itself stands: move it, not just the stream's
    // buffered position.
    DoSeek(position);
    BOOL result = TRUE;
    if (_locking(m_file->handle, mode, static_cast<LONG>(count)) != 0) {
        switch (errno) {
        case EACCES:
        case EDEADLOCK: SetError(kStreamSharingViolation); break;
        case EINVAL: SetError(kStreamInvalidParameter); break;
        default: SetError(kStreamGeneralError); break;
        }
        result = FALSE;
    }
    // Runs after a failed lock as well, so the caller's position is restored either way.
    Seek(back);
    return result;
}
