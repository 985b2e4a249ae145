#pragma once

#include "platform/win_types.h"

#include <chrono>

// The file calls of the 16-bit-compatible Windows family and the C run-time's _locking and
// _chsize, on POSIX descriptors.
//
// Share modes. Windows refuses an open whose access another open's share mode denies, or whose
// share mode denies an access that another open holds. POSIX has no such check, so OpenFile
// keeps it with open-file-description locks (fcntl F_OFD_*) on single bytes far beyond any
// real file data: every open holds a shared lock on a byte for each access it has (read,
// write) and for each access it denies (read, write), and is refused when another open holds
// a byte that stands against it. Such locks belong to the open file description, not to the
// process: two opens of one file in one process conflict exactly as two processes do, and
// closing one descriptor never drops the locks of another. Only openers that use these calls
// take part; other programs are not held off. On a file system without locks the share modes
// are not enforced. A write-only open gets a descriptor that can also read when the file
// allows it, since the shared locks need read access.
//
// Byte-range locks (_locking) are the same kind of lock on the requested range. They keep
// other _locking calls off the range; unlike Windows they do not stop plain reads and writes
// through another handle.

/// A file handle: a descriptor number of 3 or above (0 is never handed out, since the callers
/// treat 0 as "closed"), or HFILE_ERROR.
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

// OpenFile styles: the access in the low two bits, the share mode in bits 4 to 6.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;

inline constexpr int OFS_MAXPATHNAME = 128;

/// What OpenFile reports: the Windows error number of a failed open in nErrCode (0 after
/// success) and the full path, cut to 127 bytes.
struct OFSTRUCT {
    BYTE cBytes = sizeof(OFSTRUCT);
    BYTE fFixedDisk = 0;
    WORD nErrCode = 0;
    WORD Reserved1 = 0;
    WORD Reserved2 = 0;
    char szPathName[OFS_MAXPATHNAME] = {};
};

// The Windows error numbers that OpenFile leaves in nErrCode.
inline constexpr WORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr WORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr WORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr WORD ERROR_ACCESS_DENIED = 5;
inline constexpr WORD ERROR_INVALID_HANDLE = 6;
inline constexpr WORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr WORD ERROR_WRITE_PROTECT = 19;
inline constexpr WORD ERROR_GEN_FAILURE = 31;
inline constexpr WORD ERROR_SHARING_VIOLATION = 32;
inline constexpr WORD ERROR_LOCK_VIOLATION = 33;
inline constexpr WORD ERROR_FILE_EXISTS = 80;
inline constexpr WORD ERROR_INVALID_PARAMETER = 87;
inline constexpr WORD ERROR_DISK_FULL = 112;
inline constexpr WORD ERROR_FILE_TOO_LARGE = 223;

// Origins of _llseek.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Modes of _locking.
inline constexpr int _LK_UNLCK = 0;
inline constexpr int _LK_LOCK = 1;
inline constexpr int _LK_NBLCK = 2;
inline constexpr int _LK_RLCK = 3;
inline constexpr int _LK_NBRLCK = 4;

/// The Windows error number for an errno value (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5,
/// EROFS 19, EBUSY 32, EAGAIN 33, EINVAL 87, ENOSPC 112, ...; ERROR_GEN_FAILURE for the rest).
WORD WinErrorFromErrno(int error);

/// Opens, creates or probes a file. OF_CREATE creates the file or empties an existing one and
/// opens it for reading and writing; OF_EXIST opens and closes again and answers a value other
/// than HFILE_ERROR when that worked. Only regular files open; anything else (a folder, a
/// device, a pipe) is refused with ERROR_ACCESS_DENIED, so an open never blocks. A missing
/// file gives ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND, a
/// conflict of share modes ERROR_SHARING_VIOLATION, with nothing created or emptied.
HFILE OpenFile(const char* fileName, OFSTRUCT* openRecord, UINT style);

/// Reads up to the count; fewer bytes only at the end of the file. HFILE_ERROR on failure.
UINT _lread(HFILE file, void* buffer, UINT bytes);
LONG _hread(HFILE file, void* buffer, LONG bytes);

/// Writes the bytes; a count of 0 writes nothing (it does not cut the file). Answers the count
/// written: fewer when the disk filled up on the way, 0 when it was full from the start,
/// HFILE_ERROR on any other failure.
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
LONG _hwrite(HFILE file, const void* buffer, LONG bytes);

/// Moves the file position; answers the new position, or HFILE_ERROR (also for a position
/// that does not fit a LONG).
LONG _llseek(HFILE file, LONG offset, int origin);

/// Closes the handle and drops every lock it holds; 0, or HFILE_ERROR.
HFILE _lclose(HFILE file);

/// Locks (_LK_LOCK, _LK_RLCK: ten attempts a retry interval apart, then EDEADLOCK;
/// _LK_NBLCK, _LK_NBRLCK: one attempt, then EACCES) or unlocks (_LK_UNLCK) the bytes from
/// the current position on. 0, or -1 with errno set (EINVAL for a bad mode or count).
int _locking(int file, int mode, LONG bytes);

/// Sets the file's length (cutting or extending with zeros). 0, or -1 with errno set: EACCES
/// for a handle open for reading only, EINVAL for a negative size, ENOSPC.
int _chsize(int file, LONG size);

/// Sets the pause between two attempts of a waiting _locking (one second unless changed) and
/// answers the previous one. Tests shorten it.
std::chrono::milliseconds SetLockingRetryInterval(std::chrono::milliseconds interval);
