#pragma once

#include "platform/files/file.h"
#include "platform/ole/structured_storage.h"

/// A CFile over a stream of a structured storage, so that a CArchive reads and writes a
/// stream. The open flags are CFile's, which have the values of the storage open modes; a
/// stream of a storage is always opened with exclusive sharing. Failures throw
/// CFileException whose m_lOsError is the storage's result code.
class COleStreamFile : public CFile {
public:
    /// Works on the stream given (one reference is taken over), or on none.
    explicit COleStreamFile(IStream* stream = nullptr);
    ~COleStreamFile() override;

    /// Takes over one reference to the stream; a stream held before is released.
    void Attach(IStream* stream);
    /// Hands the reference back without releasing it.
    [[nodiscard]] IStream* Detach();
    IStream* GetStream() const { return m_Stream; }

    /// Opens (or with modeCreate makes) the named stream of the storage.
    BOOL OpenStream(IStorage* storage, const char* name, UINT flags,
                    CFileException* error = nullptr);
    BOOL CreateStream(IStorage* storage, const char* name, UINT flags,
                      CFileException* error = nullptr);
    /// A stream over a new memory byte array (a memory storage's stream).
    BOOL CreateMemoryStream(CFileException* error = nullptr);

    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG length) override;
    void Flush() override;
    void Close() override;
    void Abort() override;
    BOOL GetStatus(CFileStatus& status) const override;

private:
    void RequireStream() const;
    [[noreturn]] void Throw(HRESULT result) const;

    IStream* m_Stream = nullptr;             // one reference held
    CInterfacePtr<IStorage> m_MemoryStorage; // the storage of a memory stream
    std::string m_Name;
};
