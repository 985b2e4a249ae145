#pragma once

#include "platform/files/file_exception.h"
#include "platform/win_types.h"

#include <ctime>
#include <string>

/// What CFile::GetStatus tells about a file.
struct CFileStatus {
    std::time_t m_ctime = 0; // last status change
    std::time_t m_mtime = 0; // last modification
    std::time_t m_atime = 0; // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute bits
    std::string m_szFullName;
};

/// A file on a POSIX descriptor, with the framework's interface: errors throw CFileException
/// (by value), except from Open, which answers FALSE and fills the caller's record, and from
/// Abort and the destructor, which never throw.
///
/// Open accepts every framework flag. The access mode and modeCreate/modeNoTruncate act as on
/// Windows. The share flags are accepted and ignored: Linux has no mandatory sharing modes,
/// so a file another program holds open is opened all the same. typeText/typeBinary make no
/// difference to a CFile (its bytes are never translated), and descriptors are always
/// close-on-exec, whether modeNoInherit is given or not. Only regular files open: a folder,
/// pipe or device fails with accessDenied, so a path from outside cannot make the program hang
/// on a FIFO.
class CFile {
public:
    enum OpenFlags {
        modeRead = 0,
        modeWrite = 1,
        modeReadWrite = 2,
        shareCompat = 0,
        shareExclusive = 0x10,
        shareDenyWrite = 0x20,
        shareDenyRead = 0x30,
        shareDenyNone = 0x40,
        modeNoInherit = 0x80,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    enum Attribute {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };

    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    /// Opens the file or throws the CFileException that Open would have filled in.
    CFile(const char* path, UINT flags);
    virtual ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    /// Opens `path`; an open file is closed first. On failure answers FALSE and, when given,
    /// fills `error` with the cause, the errno value and the path.
    virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);

    /// Reads up to `count` bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    /// Writes all `count` bytes or throws (diskFull when the disk takes no more).
    virtual void Write(const void* buffer, UINT count);
    /// Moves the position, also backwards or past the end; returns the new position. A
    /// position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    /// Truncates or extends (with zeros) the file; the position stays where it was.
    virtual void SetLength(ULONGLONG length);
    /// Writes what the system still holds to the disk.
    virtual void Flush();
    /// Closes the file; throws when the system reports an error (for example a write that
    /// failed late). The file counts as closed either way.
    virtual void Close();
    /// Closes the file ignoring errors; never throws.
    virtual void Abort();

    /// The status of the open file; FALSE when none is open.
    virtual BOOL GetStatus(CFileStatus& status) const;
    /// The status of the file at `path`; FALSE when it does not exist. The read-only bit is set
    /// when the file has no write permission bits or this process may not write it.
    static BOOL GetStatus(const char* path, CFileStatus& status);

    /// The full path of the file as opened (made absolute).
    virtual std::string GetFilePath() const;
    /// The last component of the path: "drawing.sgd".
    virtual std::string GetFileName() const;
    /// The name without its last extension: "drawing".
    virtual std::string GetFileTitle() const;
    virtual void SetFilePath(const char* path);

private:
    [[noreturn]] void ThrowErrno(int errnoValue) const;
    void RequireOpen() const;

    int m_hFile = -1;
    std::string m_strFilePath;
};
