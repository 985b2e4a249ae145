#pragma once

#include "platform/files/file_exception.h"
#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <string>

// Structured storage: compound files holding a tree of storages and streams, reached through
// reference-counted interfaces with OLE's names, flags and result codes. The platform layer
// only declares them; the compound-file engine implements them and installs itself with
// SetStructuredStorageProvider at start-up. Without a provider every function answers
// STG_E_UNIMPLEMENTEDFUNCTION. Element names are code page 1252 text, at most 31 characters,
// compared without regard to case.

using HRESULT = std::int32_t;
using SCODE = HRESULT;

constexpr HRESULT MakeHResult(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = MakeHResult(0x80030012);
inline constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);
inline constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FF);
inline constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = MakeHResult(0x80030103);
inline constexpr HRESULT STG_S_CONVERTED = MakeHResult(0x00030200);

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

// Open modes.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGMOVE_MOVE = 0;
inline constexpr DWORD STGMOVE_COPY = 1;

/// A class id in the published GUID layout.
struct CLSID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    std::array<BYTE, 8> Data4{};

    friend bool operator==(const CLSID&, const CLSID&) = default;
};
inline constexpr CLSID CLSID_NULL{};

/// What Stat tells about a storage, stream or byte array.
struct STATSTG {
    std::string name; // empty with STATFLAG_NONAME
    DWORD type = 0;   // STGTY_*
    ULONGLONG cbSize = 0;
    DWORD grfMode = 0;
    CLSID clsid;
};

/// The reference count every interface carries: the object goes with its last Release.
class IUnknown {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

/// A byte array under a storage (a file, or memory).
class ILockBytes : public IUnknown {
public:
    virtual HRESULT ReadAt(ULONGLONG offset, void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT WriteAt(ULONGLONG offset, const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flag) = 0;
};

class IStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    /// A position before the start gives STG_E_INVALIDFUNCTION; past the end grows a stream
    /// opened for writing and stops at the end of a read-only one.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    /// Copies up to `count` bytes from the position into the target at its position.
    virtual HRESULT CopyTo(IStream* target, ULONGLONG count, ULONGLONG* read,
                           ULONGLONG* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flag) = 0;
};

/// Lists the elements of a storage.
class IEnumSTATSTG : public IUnknown {
public:
    /// S_FALSE when fewer than `count` were left.
    virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
};

class IStorage : public IUnknown {
public:
    virtual HRESULT CreateStream(const char* name, DWORD mode, IStream** stream) = 0;
    virtual HRESULT OpenStream(const char* name, DWORD mode, IStream** stream) = 0;
    virtual HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) = 0;
    /// Copies every element (and the class id) into the target.
    virtual HRESULT CopyTo(IStorage* target) = 0;
    virtual HRESULT MoveElementTo(const char* name, IStorage* target, const char* newName,
                                  DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    /// A transacted storage forgets every change since it was opened or last committed; its
    /// open elements answer STG_E_REVERTED from then on.
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(const char* name) = 0;
    virtual HRESULT RenameElement(const char* oldName, const char* newName) = 0;
    virtual HRESULT SetClass(const CLSID& clsid) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flag) = 0;
    /// Writes the "\1CompObj" stream: class, clipboard format and user type name.
    virtual HRESULT WriteFmtUserType(const CLSID& clsid, UINT format, const char* userType) = 0;
    /// The user type name recorded in the "\1CompObj" stream; empty when there is none.
    virtual std::string ReadUserType() = 0;
};

/// What the compound-file engine gives the platform layer.
class CStructuredStorageProvider {
public:
    virtual ~CStructuredStorageProvider() = default;
    virtual HRESULT IsStorageFile(const char* path) = 0;
    virtual HRESULT IsStorageOnLockBytes(ILockBytes* bytes) = 0;
    virtual HRESULT OpenStorage(const char* path, DWORD mode, IStorage** storage) = 0;
    virtual HRESULT CreateDocfile(const char* path, DWORD mode, IStorage** storage) = 0;
    virtual HRESULT OpenStorageOnLockBytes(ILockBytes* bytes, DWORD mode, IStorage** storage) = 0;
    virtual HRESULT CreateDocfileOnLockBytes(ILockBytes* bytes, DWORD mode, IStorage** storage) = 0;
};

/// Installs the engine (null removes it); the caller keeps the provider alive.
void SetStructuredStorageProvider(CStructuredStorageProvider* provider);
CStructuredStorageProvider* GetStructuredStorageProvider();

/// S_OK for a compound file, S_FALSE for any other file, STG_E_FILENOTFOUND when it is missing.
HRESULT StgIsStorageFile(const char* path);
HRESULT StgIsStorageILockBytes(ILockBytes* bytes);
/// Opens a compound file. STGM_SHARE_EXCLUSIVE keeps every other open out;
/// STGM_SHARE_DENY_WRITE lets readers in. A file another open denies gives
/// STG_E_SHAREVIOLATION, one that is not a compound file STG_E_INVALIDHEADER. Nothing is
/// written to the file before a commit (transacted) or the last Release (direct, with write).
HRESULT StgOpenStorage(const char* path, IStorage* priority, DWORD mode, void* exclude,
                       DWORD reserved, IStorage** storage);
/// Makes a compound file. STGM_CREATE replaces an existing file; STGM_CONVERT keeps its old
/// bytes in the stream "CONTENTS" and answers STG_S_CONVERTED; without either an existing file
/// gives STG_E_FILEALREADYEXISTS. A null path makes a temporary file that is removed with the
/// storage's last Release (as STGM_DELETEONRELEASE does for a named one).
HRESULT StgCreateDocfile(const char* path, DWORD mode, DWORD reserved, IStorage** storage);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, void* exclude,
                                   DWORD reserved, IStorage** storage);
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved,
                                     IStorage** storage);

/// A byte array over a global memory block (0 makes a new one) that grows with the writes.
/// With deleteOnRelease the block is freed with the last Release.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** bytes);
/// The block under a byte array made by CreateILockBytesOnHGlobal.
HRESULT GetHGlobalFromILockBytes(ILockBytes* bytes, HGLOBAL* block);

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
HRESULT WriteFmtUserTypeStg(IStorage* storage, UINT format, const char* userType);

/// An OLE failure that the framework throws: m_sc is the result code.
class COleException : public CException {
public:
    explicit COleException(SCODE sc) : m_sc(sc) {}

    const char* what() const noexcept override;
    [[nodiscard]] std::string GetErrorMessage() const override;

    /// The file exception cause a result code stands for.
    static int Process(SCODE sc);

    SCODE m_sc = S_OK;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);

/// Holds one reference to an interface and releases it when it goes.
template <class T>
class CInterfacePtr {
public:
    CInterfacePtr() = default;
    CInterfacePtr(const CInterfacePtr&) = delete;
    CInterfacePtr& operator=(const CInterfacePtr&) = delete;
    ~CInterfacePtr() { Reset(); }

    /// Where a function that hands out a reference puts it; an interface held is released.
    T** operator&()
    {
        Reset();
        return &m_Pointer;
    }
    T* operator->() const { return m_Pointer; }
    T* Get() const { return m_Pointer; }
    explicit operator bool() const { return m_Pointer != nullptr; }
    /// Exchanges the interfaces held, references and all.
    void Swap(CInterfacePtr& other) noexcept
    {
        T* held = m_Pointer;
        m_Pointer = other.m_Pointer;
        other.m_Pointer = held;
    }
    void Reset()
    {
        if (m_Pointer != nullptr)
            m_Pointer->Release();
        m_Pointer = nullptr;
    }

private:
    T* m_Pointer = nullptr;
};
