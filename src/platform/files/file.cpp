#include "platform/files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// read() and write() move at most this much per call on Linux.
constexpr std::size_t kMaxTransfer = 0x7FFFF000;

/// The path made absolute, as the framework keeps it; the path as given when that fails.
std::string FullPath(const char* path)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::string(path) : absolute.string();
}

/// The open(2) flags for the framework's flags, or -1 for an access mode it does not know.
int OpenFlagsFor(UINT flags)
{
    int result = 0;
    switch (flags & 3) {
    case CFile::modeRead: result = O_RDONLY; break;
    case CFile::modeWrite: result = O_WRONLY; break;
    case CFile::modeReadWrite: result = O_RDWR; break;
    default: return -1;
    }
    if ((flags & CFile::modeCreate) != 0) {
        result |= O_CREAT;
        if ((flags & CFile::modeNoTruncate) == 0)
            result |= O_TRUNC;
    }
    // Non-blocking only for the open itself, so that a FIFO cannot block it.
    return result | O_CLOEXEC | O_NONBLOCK;
}

void CloseQuietly(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor); // the descriptor is gone whatever close() answers
}

void FillStatus(const struct stat& info, bool writable, CFileStatus& status)
{
    status.m_ctime = info.st_ctime;
    status.m_mtime = info.st_mtime;
    status.m_atime = info.st_atime;
    status.m_size = static_cast<ULONGLONG>(info.st_size);
    status.m_attribute = 0;
    // The read-only attribute of Windows is a property of the file; on Linux it shows as a file
    // without write permission bits, or one this process may not write.
    if (!writable || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        status.m_attribute |= CFile::readOnly;
    if (S_ISDIR(info.st_mode))
        status.m_attribute |= CFile::directory;
}

} // namespace

CFile::CFile(const char* path, UINT flags)
{
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    CloseQuietly(m_hFile);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error)
{
    Abort();
    m_strFilePath = path ? FullPath(path) : std::string();

    auto fail = [&](int cause, int errnoValue) {
        if (error)
            *error = CFileException(cause, errnoValue, m_strFilePath);
        return FALSE;
    };

    const int openFlags = OpenFlagsFor(flags);
    if (openFlags < 0)
        return fail(CFileException::genericException, EINVAL);
    if (path == nullptr || *path == '\0')
        return fail(CFileException::badPath, ENOENT);

    int descriptor = -1;
    do {
        descriptor = ::open(path, openFlags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int errnoValue = errno;
        return fail(CFileException::ErrnoToException(errnoValue), errnoValue);
    }

    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        CloseQuietly(descriptor);
        return fail(CFileException::accessDenied, EACCES);
    }
    const int statusFlags = ::fcntl(descriptor, F_GETFL);
    if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        const int errnoValue = errno;
        CloseQuietly(descriptor);
        return fail(CFileException::ErrnoToException(errnoValue), errnoValue);
    }
    m_hFile = descriptor;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    RequireOpen();
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t ask = std::min<std::size_t>(count - done, kMaxTransfer);
        const ssize_t got = ::read(m_hFile, bytes + done, ask);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowErrno(errno == EBADF ? EACCES : errno); // EBADF: the file is write-only
        if (got == 0)
            break; // end of file
        done += static_cast<std::size_t>(got);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    RequireOpen();
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t ask = std::min<std::size_t>(count - done, kMaxTransfer);
        const ssize_t put = ::write(m_hFile, bytes + done, ask);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowErrno(errno == EBADF ? EACCES : errno); // EBADF: the file is read-only
        if (put == 0)
            ThrowErrno(ENOSPC);
        done += static_cast<std::size_t>(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    RequireOpen();
    int whence = SEEK_SET;
    switch (from) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: throw CFileException(CFileException::badSeek, EINVAL, m_strFilePath);
    }
    const off_t position = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (position < 0) {
        const int errnoValue = errno;
        // A target before the start is the typical failure; report it as the framework does.
        if (errnoValue == EINVAL || errnoValue == EOVERFLOW)
            throw CFileException(CFileException::badSeek, errnoValue, m_strFilePath);
        ThrowErrno(errnoValue);
    }
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const
{
    RequireOpen();
    struct stat info {};
    if (::fstat(m_hFile, &info) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(info.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    RequireOpen();
    const off_t position = ::lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(position);
}

void CFile::SetLength(ULONGLONG length)
{
    RequireOpen();
    if (length > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        throw CFileException(CFileException::badSeek, EINVAL, m_strFilePath);
    int result = 0;
    do {
        result = ::ftruncate(m_hFile, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    if (m_hFile < 0)
        return;
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno); // EINVAL/EROFS: the file lives where nothing needs syncing
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    const int descriptor = m_hFile;
    m_hFile = -1;
    // After close() the descriptor is released even when it fails; EINTR is not an error.
    if (::close(descriptor) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    CloseQuietly(m_hFile);
    m_hFile = -1;
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    if (m_hFile < 0)
        return FALSE;
    struct stat info {};
    if (::fstat(m_hFile, &info) != 0)
        return FALSE;
    const int accessFlags = ::fcntl(m_hFile, F_GETFL);
    bool writable = accessFlags >= 0 && (accessFlags & O_ACCMODE) != O_RDONLY;
    if (!writable && !m_strFilePath.empty())
        writable = ::access(m_strFilePath.c_str(), W_OK) == 0;
    FillStatus(info, writable, status);
    status.m_szFullName = m_strFilePath;
    return TRUE;
}

BOOL CFile::GetStatus(const char* path, CFileStatus& status)
{
    struct stat info {};
    if (path == nullptr || *path == '\0' || ::stat(path, &info) != 0)
        return FALSE;
    FillStatus(info, ::access(path, W_OK) == 0, status);
    status.m_szFullName = FullPath(path);
    return TRUE;
}

std::string CFile::GetFilePath() const
{
    return m_strFilePath;
}

std::string CFile::GetFileName() const
{
    const auto slash = m_strFilePath.find_last_of('/');
    return slash == std::string::npos ? m_strFilePath : m_strFilePath.substr(slash + 1);
}

std::string CFile::GetFileTitle() const
{
    std::string name = GetFileName();
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot); // ".profile" keeps its name: a leading dot starts no extension
    return name;
}

void CFile::SetFilePath(const char* path)
{
    m_strFilePath = FullPath(path);
}

void CFile::ThrowErrno(int errnoValue) const
{
    CFileException::ThrowErrno(errnoValue, m_strFilePath);
}

void CFile::RequireOpen() const
{
    if (m_hFile < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFilePath);
}
