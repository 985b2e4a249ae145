/*
 * Provides the structured storage entry points, a byte array in global memory and the translation
 * of OLE errors. The Stg functions check their arguments and then hand the work to the one
 * installed provider, shared through g_provider, so it must be installed before they are used.
 * CreateILockBytesOnHGlobal and GetHGlobalFromILockBytes need no provider, as CMemoryLockBytes is
 * implemented here. The class id helpers work directly on the storage they are given.
 */
#include "platform/ole/structured_storage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

CStructuredStorageProvider* g_provider = nullptr; // installed by the engine at start-up

/// A byte array in a global memory block; the block's size is the array's size.
class CMemoryLockBytes final : public ILockBytes {
public:
    // The count starts at 1, so the creator already holds a reference and must not add one for
    // itself.
    CMemoryLockBytes(HGLOBAL block, bool deleteOnRelease)
        : m_Block(block), m_DeleteOnRelease(deleteOnRelease)
    {
    }

    ULONG AddRef() override { return ++m_RefCount; }
    ULONG Release() override
    {
        // The count is copied to a local because the member no longer exists after the delete.
        const ULONG left = --m_RefCount;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT ReadAt(ULONGLONG offset, void* buffer, ULONG count, ULONG* read) override
    {
        if (read != nullptr)
            *read = 0;
        if (buffer == nullptr && count != 0)
            return STG_E_INVALIDPOINTER;
        const std::size_t size = GlobalSize(m_Block);
        // Reading at or past the end succeeds with a count of 0. This also keeps the subtraction
        // below from wrapping.
        if (offset >= size || count == 0)
            return S_OK;
        // The read is cut at the end of the block: with 10 bytes held, asking for 5 at offset 8
        // gives 2.
        const std::size_t n = std::min<std::size_t>(count, size - offset);
        const auto* data = static_cast<const BYTE*>(GlobalLock(m_Block));
        std::memcpy(buffer, data + offset, n);
        GlobalUnlock(m_Block);
        if (read != nullptr)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT WriteAt(ULONGLONG offset, const void* buffer, ULONG count, ULONG* written) override
    {
        if (written != nullptr)
            *written = 0;
        if (buffer == nullptr && count != 0)
            return STG_E_INVALIDPOINTER;
        if (count == 0)
            return S_OK;
        // The offset is tested first so that the subtraction cannot wrap, and offset + count is
        // never computed before it is known to fit.
        if (offset > kMaxGlobalBlockBytes || count > kMaxGlobalBlockBytes - offset)
            return STG_E_MEDIUMFULL;
        // Writing past the end grows the block to exactly the end of the write, and SetSize zeroes
        // the gap. With 10 bytes held, writing 4 at offset 20 makes 24 bytes, of which 10 to 19
        // are zero.
        if (offset + count > GlobalSize(m_Block)) {
            const HRESULT grown = SetSize(offset + count);
            if (FAILED(grown))
                return grown;
        }
        auto* data = static_cast<BYTE*>(GlobalLock(m_Block));
        std::memcpy(data + offset, buffer, count);
        GlobalUnlock(m_Block);
        if (written != nullptr)
            *written = count;
        return S_OK;
    }

    // The bytes are already in the block after each write, so there is nothing to push further.
    HRESULT Flush() override { return S_OK; }

    HRESULT SetSize(ULONGLONG size) override
    {
        if (size > kMaxGlobalBlockBytes)
            return STG_E_MEDIUMFULL;
        const std::size_t old = GlobalSize(m_Block);
        // Reallocation may give a different handle, so m_Block is replaced only on success; on
        // failure the old block stays in use.
        const HGLOBAL grown = GlobalReAlloc(m_Block, static_cast<std::size_t>(size), GMEM_MOVEABLE);
        if (grown == 0)
            return E_OUTOFMEMORY;
        m_Block = grown;
        if (size > old) {
            auto* data = static_cast<BYTE*>(GlobalLock(m_Block));
            // GMEM_MOVEABLE alone leaves added bytes undefined, so the new tail is cleared by
            // hand. Shrinking needs no such step.
            std::memset(data + old, 0, static_cast<std::size_t>(size - old));
            GlobalUnlock(m_Block);
        }
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD /*flag*/) override
    {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize = GlobalSize(m_Block);
        return S_OK;
    }

    // Lends the handle without giving up ownership. SetSize may replace it, so fetch it again
    // after the array has grown.
    HGLOBAL GetBlock() const { return m_Block; }

private:
    // Private, so that the object can only be destroyed through Release and cannot be placed on
    // the stack.
    ~CMemoryLockBytes() override
    {
        if (m_DeleteOnRelease)
            GlobalFree(m_Block);
    }

    HGLOBAL m_Block;
    bool m_DeleteOnRelease;
    ULONG m_RefCount = 1;
};

// The low two bits hold the access mode, where 0, 1 and 2 are read, write and read-write; 3 names
// no mode.
bool IsValidMode(DWORD mode)
{
    return (mode & 3) != 3;
}

} // namespace

// Only the pointer is stored, so a provider must be removed by passing null before it is
// destroyed.
void SetStructuredStorageProvider(CStructuredStorageProvider* provider)
{
    g_provider = provider;
}

CStructuredStorageProvider* GetStructuredStorageProvider()
{
    return g_provider;
}

HRESULT StgIsStorageFile(const char* path)
{
    if (path == nullptr)
        return STG_E_INVALIDNAME;
    // Arguments are checked before the provider, so a null path gives STG_E_INVALIDNAME even when
    // none is installed. The functions below keep the same order.
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->IsStorageFile(path);
}

HRESULT StgIsStorageILockBytes(ILockBytes* bytes)
{
    if (bytes == nullptr)
        return STG_E_INVALIDPOINTER;
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->IsStorageOnLockBytes(bytes);
}

HRESULT StgOpenStorage(const char* path, IStorage* /*priority*/, DWORD mode, void* /*exclude*/,
                       DWORD /*reserved*/, IStorage** storage)
{
    // The out pointer is checked first and then cleared, so the later failures return with a null
    // storage.
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (path == nullptr)
        return STG_E_INVALIDNAME;
    if (!IsValidMode(mode))
        return STG_E_INVALIDFLAG;
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->OpenStorage(path, mode, storage);
}

HRESULT StgCreateDocfile(const char* path, DWORD mode, DWORD /*reserved*/, IStorage** storage)
{
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    // Replacing an existing file and keeping its old bytes exclude each other, so asking for both
    // is refused. A null path is passed on, since it asks for a temporary file.
    if (!IsValidMode(mode) || ((mode & STGM_CREATE) != 0 && (mode & STGM_CONVERT) != 0))
        return STG_E_INVALIDFLAG;
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->CreateDocfile(path, mode, storage);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* /*priority*/, DWORD mode,
                                   void* /*exclude*/, DWORD /*reserved*/, IStorage** storage)
{
    if (storage == nullptr || bytes == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!IsValidMode(mode))
        return STG_E_INVALIDFLAG;
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->OpenStorageOnLockBytes(bytes, mode, storage);
}

// Unlike StgCreateDocfile, this one tests only the access bits and leaves the other flags to the
// provider.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD /*reserved*/,
                                     IStorage** storage)
{
    if (storage == nullptr || bytes == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!IsValidMode(mode))
        return STG_E_INVALIDFLAG;
    if (g_provider == nullptr)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return g_provider->CreateDocfileOnLockBytes(bytes, mode, storage);
}

HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** bytes)
{
    if (bytes == nullptr)
        return E_INVALIDARG;
    *bytes = nullptr;
    // A new block starts empty and grows with the writes. If deleteOnRelease is FALSE, the caller
    // has to get the block through GetHGlobalFromILockBytes and free it.
    if (block == 0) {
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (block == 0)
            return E_OUTOFMEMORY;
    } else if ((GlobalFlags(block) & GMEM_INVALID_HANDLE) != 0) {
        // The caller's block is not freed on this path, whatever deleteOnRelease says.
        return E_INVALIDARG;
    }
    *bytes = new CMemoryLockBytes(block, deleteOnRelease != FALSE); // owned by its count
    return S_OK;
}

HRESULT GetHGlobalFromILockBytes(ILockBytes* bytes, HGLOBAL* block)
{
    if (block == nullptr)
        return E_INVALIDARG;
    *block = 0;
    // The cast yields null both for a null argument and for another implementation of ILockBytes,
    // so one test refuses both.
    const auto* memory = dynamic_cast<CMemoryLockBytes*>(bytes);
    if (memory == nullptr)
        return E_INVALIDARG;
    *block = memory->GetBlock();
    return S_OK;
}

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid)
{
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    return storage->SetClass(clsid);
}

// On a failed Stat the class id is set to CLSID_NULL, so the caller never sees an old value.
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid)
{
    if (storage == nullptr || clsid == nullptr)
        return STG_E_INVALIDPOINTER;
    STATSTG stat;
    const HRESULT result = storage->Stat(&stat, STATFLAG_NONAME);
    *clsid = SUCCEEDED(result) ? stat.clsid : CLSID_NULL;
    return result;
}

HRESULT WriteFmtUserTypeStg(IStorage* storage, UINT format, const char* userType)
{
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    CLSID clsid;
    // The class written is the one the storage reports now, so a class set with WriteClassStg has
    // to be set before this call to be recorded.
    const HRESULT read = ReadClassStg(storage, &clsid);
    if (FAILED(read))
        return read;
    return storage->WriteFmtUserType(clsid, format, userType != nullptr ? userType : "");
}

const char* COleException::what() const noexcept
{
    return "OLE error";
}

std::string COleException::GetErrorMessage() const
{
    static constexpr const char* kDigits = "0123456789ABCDEF";
    std::string code = "0x00000000";
    // The code is made unsigned so that the shifts bring in zeros, as failure codes are negative.
    const auto value = static_cast<std::uint32_t>(m_sc);
    for (int i = 0; i < 8; ++i)
        code[9 - i] = kDigits[(value >> (4 * i)) & 0xF];
    return "An OLE operation failed (" + code + ").";
}

// Several codes can share one cause, so the mapping cannot be reversed. COleStreamFile therefore
// passes the original code along with the cause.
int COleException::Process(SCODE sc)
{
    switch (sc) {
    case STG_E_FILENOTFOUND: return CFileException::fileNotFound;
    case STG_E_PATHNOTFOUND:
    case STG_E_INVALIDNAME: return CFileException::badPath;
    case STG_E_TOOMANYOPENFILES: return CFileException::tooManyOpenFiles;
    case STG_E_ACCESSDENIED: return CFileException::accessDenied;
    case STG_E_SHAREVIOLATION: return CFileException::sharingViolation;
    case STG_E_LOCKVIOLATION: return CFileException::lockViolation;
    case STG_E_MEDIUMFULL: return CFileException::diskFull;
    case STG_E_SEEKERROR: return CFileException::badSeek;
    case STG_E_READFAULT:
    case STG_E_WRITEFAULT: return CFileException::hardIO;
    case STG_E_INVALIDHEADER: return CFileException::invalidFile;
    // Codes without a counterpart end up here, such as STG_E_INVALIDPOINTER and
    // STG_E_INVALIDFUNCTION.
    default: return CFileException::genericException;
    }
}

void AfxThrowOleException(SCODE sc)
{
    throw COleException(sc);
}
