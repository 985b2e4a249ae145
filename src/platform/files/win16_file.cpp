/*
 * Carries Windows-style file calls out on POSIX descriptors, where the handle is the descriptor
 * itself. OpenFile turns the style bits into an Access and a Share, opens without emptying,
 * records and checks the share mode through ClaimShareMode, and only then cuts an existing file.
 * Its failures go into the open record as Windows error numbers, while the other calls answer
 * HFILE_ERROR or -1 and leave the reason in errno. Share marks and _locking ranges both go through
 * SetRangeLock and last as long as the open file description. The state shared between calls is
 * the retry interval of _locking.
 */
#include "platform/files/win16_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace {

// The share-mode lock bytes lie far above every offset that _locking can reach (LONG
// positions and counts), so the two kinds of lock never meet.
static_assert(sizeof(off_t) == 8, "the share-mode bytes need 64-bit file offsets");
// This lies 4096 bytes below 2^63, so the marks added to it still fit in off_t. Locks may lie past
// the end of a file, so nothing is ever written there.
constexpr off_t kShareBase = 0x7FFFFFFFFFFFF000;

// Offsets from kShareBase, one locked byte each. All processes that open the same files must agree
// on them, or they miss each other's marks.
enum ShareByte : off_t {
    kHasRead = 1,
    kHasWrite = 2,
    kDeniesRead = 3,
    kDeniesWrite = 4,
};

// Ten attempts have nine pauses between them, so a waiting _locking gives up after about nine
// seconds at the default interval.
constexpr int kLockingAttempts = 10;
// Atomic, since one thread may change it while another is waiting in _locking.
std::atomic<long long> g_LockingRetryMilliseconds{1000};

// What an open wants to do itself; Share below is what it forbids to others.
struct Access {
    bool read = false;
    bool write = false;
};

struct Share {
    bool denyRead = false;
    bool denyWrite = false;
};

bool IsValidHandle(HFILE file)
{
    return file >= 0;
}

// nanosleep writes the time left back into `pause`, so a signal does not start the wait afresh.
// 1500 becomes 1 second and 500000000 nanoseconds.
void Pause(long long milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(milliseconds / 1000);
    pause.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int SetRangeLock(int fd, int command, short type, off_t start, off_t length)
{
    // Zeroed as a whole because the F_OFD_ commands require l_pid to be 0.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    int result = 0;
    do {
        result = fcntl(fd, command, &range);
    } while (result != 0 && errno == EINTR);
    return result;
}

int SetShareLock(int fd, short type, ShareByte which)
{
    return SetRangeLock(fd, F_OFD_SETLK, type, kShareBase + which, 1);
}

/// True when another open of the file holds a lock on the byte.
bool IsHeldElsewhere(int fd, ShareByte which)
{
    struct flock probe {};
    // A write lock conflicts with shared locks too, so probing for one finds every mark on the
    // byte. Locks of this same open never conflict with it, so its own marks are not reported.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kShareBase + which;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    // The kernel sets the type to F_UNLCK when nothing stands in the way.
    return probe.l_type != F_UNLCK;
}

bool IsLockingUnsupported(int error)
{
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

/// Records the new open's access and share mode, then checks them against the other opens of
/// the file. Marking before checking needs no lock around the two steps: of two opens that
/// stand against each other and race, the later check sees the earlier mark, so at worst both
/// are refused, never both let through. On a refusal the caller closes the descriptor, which
/// drops the marks. Answers 0 or a Windows error number.
WORD ClaimShareMode(int fd, Access access, Share share)
{
    const std::pair<bool, ShareByte> marks[] = {{access.read, kHasRead},
                                                {access.write, kHasWrite},
                                                {share.denyRead, kDeniesRead},
                                                {share.denyWrite, kDeniesWrite}};
    for (const auto& [wanted, which] : marks) {
        // Shared locks let many opens hold the same mark at once; an exclusive one would make two
        // plain readers collide.
        if (wanted && SetShareLock(fd, F_RDLCK, which) != 0) {
            // A file system without locks, or a descriptor that cannot be read (a shared lock
            // needs read access): the share modes of this open cannot be kept.
            if (IsLockingUnsupported(errno) || errno == EBADF)
                return 0;
            return WinErrorFromErrno(errno);
        }
    }
    // Each pair is checked from both sides, so the order of opening does not matter. If one open
    // denies writing, a later writer finds kDeniesWrite; if the writer came first, the later open
    // that denies writing finds kHasWrite.
    const bool conflict = (access.read && IsHeldElsewhere(fd, kDeniesRead)) ||
                          (access.write && IsHeldElsewhere(fd, kDeniesWrite)) ||
                          (share.denyRead && IsHeldElsewhere(fd, kHasRead)) ||
                          (share.denyWrite && IsHeldElsewhere(fd, kHasWrite));
    return conflict ? ERROR_SHARING_VIOLATION : 0;
}

/// Windows tells a missing file (2) from a missing folder on the way (3); POSIX says ENOENT
/// for both.
WORD ErrorOfMissingPath(const char* fileName)
{
    const char* lastSlash = std::strrchr(fileName, '/');
    // Without a slash the folder is the current one, and with only a leading slash it is the root,
    // so just the file can be missing. For "/data/x/a.txt" the folder checked is "/data/x".
    if (lastSlash == nullptr || lastSlash == fileName)
        return ERROR_FILE_NOT_FOUND;
    const std::string folder(fileName, lastSlash);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// Puts the current folder before a relative path and cuts the result to 127 bytes and a
// terminator. If the current folder cannot be read, the path is stored as given.
void StorePathName(OFSTRUCT& record, const char* fileName)
{
    std::string path = fileName;
    if (!path.empty() && path.front() != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder) != nullptr)
            path = std::string(folder) + "/" + path;
    }
    const std::size_t length = std::min(path.size(), sizeof record.szPathName - 1);
    std::memcpy(record.szPathName, path.data(), length);
    record.szPathName[length] = '\0';
}

HFILE Fail(OFSTRUCT& record, WORD error)
{
    record.nErrCode = error;
    return HFILE_ERROR;
}

/// Moves a descriptor off 0, 1 and 2: the callers take the handle 0 for "closed".
int AboveStandardStreams(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // Saved because close may overwrite the errno of a failed fcntl, which OpenFile reports.
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

} // namespace

WORD WinErrorFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT:
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    // Opening a folder for writing fails with EISDIR. This gives it the same answer as a folder
    // opened for reading, which OpenFile refuses after fstat.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    default: return ERROR_GEN_FAILURE;
    }
}

HFILE OpenFile(const char* fileName, OFSTRUCT* openRecord, UINT style)
{
    OFSTRUCT unused;
    // A local record stands in for a null one, so every path below can write to `record` without a
    // test.
    OFSTRUCT& record = openRecord != nullptr ? *openRecord : unused;
    record = OFSTRUCT{};
    record.fFixedDisk = 1;
    if (fileName == nullptr || *fileName == '\0')
        return Fail(record, ERROR_FILE_NOT_FOUND);
    StorePathName(record, fileName);

    const bool create = (style & OF_CREATE) != 0;
    Access access;
    // A style of 0x12 splits into 2 here (read and write) and 0x10 below (deny both). The value 3
    // is refused, even together with OF_CREATE.
    switch (style & 0x3) {
    case OF_READ: access = {true, false}; break;
    case OF_WRITE: access = {false, true}; break;
    case OF_READWRITE: access = {true, true}; break;
    default: return Fail(record, ERROR_INVALID_PARAMETER);
    }
    if (create)
        access = {true, true};

    Share share;
    switch (style & 0x70) {
    case OF_SHARE_COMPAT:
    case OF_SHARE_DENY_NONE: break;
    case OF_SHARE_EXCLUSIVE: share = {true, true}; break;
    case OF_SHARE_DENY_WRITE: share = {false, true}; break;
    case OF_SHARE_DENY_READ: share = {true, false}; break;
    default: return Fail(record, ERROR_INVALID_PARAMETER);
    }

    // Not truncated here: an existing file is emptied only after its share modes agreed.
    // Non-blocking, so that opening a pipe or a device cannot hang; such files are refused.
    // A write-only open takes read access too when the file allows it: the shared locks that
    // record its share mode need a readable descriptor.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= access.write ? O_RDWR : O_RDONLY;
    if (create)
        flags |= O_CREAT;
    int fd = -1;
    do {
        fd = open(fileName, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // The file may allow writing but not reading. The write-only descriptor from this second try
    // cannot take the shared locks, so ClaimShareMode lets it through without enforcing share
    // modes. OF_CREATE asks for read access as well and does not come here.
    if (fd < 0 && errno == EACCES && access.write && !access.read) {
        flags = (flags & ~O_ACCMODE) | O_WRONLY;
        do {
            fd = open(fileName, flags, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        const int error = errno;
        return Fail(record,
                    error == ENOENT ? ErrorOfMissingPath(fileName) : WinErrorFromErrno(error));
    }
    fd = AboveStandardStreams(fd);
    if (fd < 0)
        return Fail(record, WinErrorFromErrno(errno));

    struct stat status {};
    // A folder opens without error for reading, and O_NONBLOCK lets a pipe open too, so the type
    // is checked on the open descriptor.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Fail(record, ERROR_ACCESS_DENIED);
    }
    // The flag was needed only for the open itself; later reads and writes run in the ordinary
    // blocking mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    if (const WORD error = ClaimShareMode(fd, access, share); error != 0) {
        close(fd);
        return Fail(record, error);
    }
    // Reached only once the share modes agree, so a refused open never empties a file that another
    // one is using. A file that was empty or just created needs no cut.
    if (create && status.st_size != 0 && ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        return Fail(record, WinErrorFromErrno(error));
    }
    // Comes last, so a probe passes the same checks as a real open, and with OF_CREATE it still
    // creates or empties the file. The 1 only means success; it is not a handle to read from or
    // close.
    if ((style & OF_EXIST) != 0) {
        close(fd);
        return 1;
    }
    return fd;
}

// A larger count would turn negative as a LONG. The error comes back as HFILE_ERROR converted to
// UINT, the largest UINT value.
UINT _lread(HFILE file, void* buffer, UINT bytes)
{
    if (bytes > static_cast<UINT>(INT32_MAX)) {
        errno = EINVAL;
        return static_cast<UINT>(HFILE_ERROR);
    }
    return static_cast<UINT>(_hread(file, buffer, static_cast<LONG>(bytes)));
}

LONG _hread(HFILE file, void* buffer, LONG bytes)
{
    if (!IsValidHandle(file) || bytes < 0 || (buffer == nullptr && bytes != 0)) {
        errno = !IsValidHandle(file) ? EBADF : EINVAL;
        return HFILE_ERROR;
    }
    auto* bytesIn = static_cast<char*>(buffer);
    LONG done = 0;
    // One read may return less than asked for, so the loop goes on until the count is full or read
    // answers 0 at the end of the file.
    while (done < bytes) {
        const ssize_t got = read(file, bytesIn + done, static_cast<std::size_t>(bytes - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return HFILE_ERROR;
        }
        if (got == 0)
            break;
        done += static_cast<LONG>(got);
    }
    return done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes)
{
    if (bytes > static_cast<UINT>(INT32_MAX)) {
        errno = EINVAL;
        return static_cast<UINT>(HFILE_ERROR);
    }
    return static_cast<UINT>(_hwrite(file, buffer, static_cast<LONG>(bytes)));
}

// Repeats short writes until all bytes are out. If an error comes after 4096 of 10000 bytes, the
// answer is 4096; with nothing written, only a full disk or an exhausted quota answers 0.
LONG _hwrite(HFILE file, const void* buffer, LONG bytes)
{
    if (!IsValidHandle(file) || bytes < 0 || (buffer == nullptr && bytes != 0)) {
        errno = !IsValidHandle(file) ? EBADF : EINVAL;
        return HFILE_ERROR;
    }
    const auto* bytesOut = static_cast<const char*>(buffer);
    LONG done = 0;
    while (done < bytes) {
        const ssize_t put = write(file, bytesOut + done, static_cast<std::size_t>(bytes - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOSPC || errno == EDQUOT || done > 0)
                return done;
            return HFILE_ERROR;
        }
        if (put == 0)
            break;
        done += static_cast<LONG>(put);
    }
    return done;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    if (!IsValidHandle(file)) {
        errno = EBADF;
        return HFILE_ERROR;
    }
    if (origin != FILE_BEGIN && origin != FILE_CURRENT && origin != FILE_END) {
        errno = EINVAL;
        return HFILE_ERROR;
    }
    // The origin is passed on unchanged because FILE_BEGIN, FILE_CURRENT and FILE_END have the
    // values of SEEK_SET, SEEK_CUR and SEEK_END.
    const off_t position = lseek(file, offset, origin);
    if (position < 0)
        return HFILE_ERROR;
    if (position > INT32_MAX) {
        errno = EOVERFLOW;
        return HFILE_ERROR;
    }
    return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file)
{
    if (!IsValidHandle(file)) {
        errno = EBADF;
        return HFILE_ERROR;
    }
    // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could
    // hit a file that another thread has just opened under the same number.
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

int _locking(int file, int mode, LONG bytes)
{
    // The range test on the mode relies on the five _LK_ values running from 0 to 4 without a gap.
    if (bytes < 0 || mode < _LK_UNLCK || mode > _LK_NBRLCK) {
        errno = EINVAL;
        return -1;
    }
    // A move by 0 only asks for the position, which is where the range begins.
    const off_t start = lseek(file, 0, SEEK_CUR);
    if (start < 0)
        return -1;
    // fcntl takes a length of 0 as "to the end of the file, however far it grows", so an empty
    // range must not reach it.
    if (bytes == 0)
        return 0;
    if (mode == _LK_UNLCK)
        return SetRangeLock(file, F_OFD_SETLK, F_UNLCK, start, bytes) == 0 ? 0 : -1;

    const bool waits = mode == _LK_LOCK || mode == _LK_RLCK;
    const int attempts = waits ? kLockingAttempts : 1;
    for (int attempt = 1;; ++attempt) {
        // The read-lock modes take an exclusive lock as well, so they differ in nothing from
        // _LK_LOCK and _LK_NBLCK.
        if (SetRangeLock(file, F_OFD_SETLK, F_WRLCK, start, bytes) == 0)
            return 0;
        // These two mean that another open holds part of the range; other errors would not go away
        // by waiting.
        if (errno != EAGAIN && errno != EACCES)
            return -1;
        // Tested before the pause, so no time is spent after the last attempt.
        if (attempt == attempts)
            break;
        Pause(g_LockingRetryMilliseconds.load());
    }
    errno = waits ? EDEADLOCK : EACCES;
    return -1;
}

int _chsize(int file, LONG size)
{
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (flags < 0)
        return -1;
    // Checked here because ftruncate reports a read-only descriptor with a different errno than
    // EACCES.
    if ((flags & O_ACCMODE) == O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    int result = 0;
    do {
        result = ftruncate(file, size);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The exchange sets the new value and fetches the old one in a single step, so the caller can put
// it back later. A _locking call already waiting uses the new value from its next pause on.
std::chrono::milliseconds SetLockingRetryInterval(std::chrono::milliseconds interval)
{
    return std::chrono::milliseconds(g_LockingRetryMilliseconds.exchange(interval.count()));
}
