/*
 * Offers structured storage through IStorage and IStream on top of the compound file engine. The
 * provider at the end opens or creates the bytes, be it a disk file, an ILockBytes or a memory
 * copy, puts them in a shared CStorageMedium, and MakeRoot wraps the engine's root storage in a
 * COleStorage. Elements are opened through their parent storage, and each holds the medium and the
 * generation it was opened in. Calls that reach the engine first check that the object is still
 * valid, and the engine's error state is then turned into an HRESULT. Reverting or releasing the
 * root raises the generation, which makes the elements opened before answer STG_E_REVERTED.
 */
#include "storage/api/compound_storage_provider.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/compound_storage.h"
#include "storage/compound/compound_stream.h"
#include "storage/compound/dir_entry_record.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/temp_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The access field is a number and not a set of flags: 0 reads, 1 writes, 2 does both.
// CheckElementOpen refuses 3.
constexpr DWORD kAccessBits = 0x3;
// The sharing field is a number as well: STGM_SHARE_DENY_READ (0x30) contains the bits of
// exclusive (0x10) and deny write (0x20). It has to be masked and compared as a whole, never
// tested bit by bit.
constexpr DWORD kShareBits = 0x70;
constexpr ULONGLONG kMaxStreamSize = 0xFFFFFFFE; // the engine counts bytes in 32 bits
// The stream that receives the old bytes of a file converted with STGM_CONVERT.
constexpr const char* kConvertedStream = "CONTENTS";
// Element opens: a reader lets other readers in, a writer keeps everyone out.
constexpr StreamOpenMode kChildRead = kStreamRead | kStreamDenyWrite;
constexpr StreamOpenMode kChildWrite = kStreamRead | kStreamWrite | kStreamDenyAll;

// STGM_READ is zero and has no bit to test, so anything else in the field counts as writing,
// write-only included.
bool HasWrite(DWORD mode)
{
    return (mode & kAccessBits) != STGM_READ;
}

bool IsTransacted(DWORD mode)
{
    return (mode & STGM_TRANSACTED) != 0;
}

// Reading is always asked for, even with STGM_WRITE, because the engine has to read the file's
// structure before it can change it. A mode without a sharing value, or with STGM_SHARE_DENY_NONE,
// denies nothing to others.
StreamOpenMode FileMode(DWORD mode)
{
    StreamOpenMode file = kStreamRead;
    if (HasWrite(mode))
        file |= kStreamWrite;
    switch (mode & kShareBits) {
    case STGM_SHARE_EXCLUSIVE: file |= kStreamDenyAll; break;
    case STGM_SHARE_DENY_WRITE: file |= kStreamDenyWrite; break;
    case STGM_SHARE_DENY_READ: file |= kStreamDenyRead; break;
    default: break;
    }
    return file;
}

/// Element names: 1 to 31 characters, none of the characters storages reserve.
bool IsValidName(const char* name)
{
    // Null counts as a bad name, so callers answer STG_E_INVALIDNAME before the name gets to the
    // engine.
    if (name == nullptr)
        return false;
    const std::string_view text(name);
    return !text.empty() && text.size() <= CDirEntryRecord::kMaxNameLength &&
           text.find_first_of("/\\:!") == std::string_view::npos;
}

CLSID ToClsid(const CClassId& classId)
{
    const ClassIdData& data = classId.GetData();
    return CLSID{data.Data1, data.Data2, data.Data3, data.Data4};
}

// The eight bytes of Data4 go over one by one because CClassId takes them as separate arguments.
CClassId ToClassId(const CLSID& clsid)
{
    const auto& b = clsid.Data4;
    return CClassId(clsid.Data1, clsid.Data2, clsid.Data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                    b[7]);
}

/// A CStream over a byte array.
class CLockBytesStream final : public CStream {
public:
    // Holds its own reference, given back in the destructor, so the byte array stays alive as long
    // as the engine works on it, even when the caller lets go of it first.
    CLockBytesStream(ILockBytes& bytes, bool writable) : m_Bytes(&bytes)
    {
        m_Bytes->AddRef();
        SetWritable(writable ? TRUE : FALSE);
        SetBufferSize(0); // the page cache reads whole pages
    }
    ~CLockBytesStream() override { m_Bytes->Release(); }

protected:
    // An ILockBytes has no position of its own, so it is kept here and moves by the number of
    // bytes reported. A short read without a failure is returned as it is, with no error set.
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override
    {
        ULONG read = 0;
        if (FAILED(m_Bytes->ReadAt(m_Position, buffer, count, &read)))
            SetError(kStreamReadError);
        m_Position += read;
        return read;
    }
    // A stream opened for reading stops at the first test, so the byte array is not called at all.
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override
    {
        ULONG written = 0;
        if (!IsWritable() || FAILED(m_Bytes->WriteAt(m_Position, buffer, count, &written)))
            SetError(kStreamWriteError);
        m_Position += written;
        return written;
    }
    // kStreamEnd is a marker and not a distance: it is replaced by the present size. Other
    // positions are taken over without comparing them to the size.
    std::uint32_t DoSeek(std::uint32_t position) override
    {
        m_Position = position == kStreamEnd ? Size() : position;
        return m_Position;
    }
    void DoFlush() override { m_Bytes->Flush(); }
    void DoSetSize(std::uint32_t size) override
    {
        if (!IsWritable() || FAILED(m_Bytes->SetSize(size)))
            SetError(kStreamWriteError);
    }

private:
    // The limit is applied in 64 bits before narrowing; a size of exactly 4 GiB would otherwise
    // become 0. A byte array that cannot tell its size counts as empty.
    std::uint32_t Size() const
    {
        STATSTG stat;
        if (FAILED(m_Bytes->Stat(&stat, STATFLAG_NONAME)))
            return 0;
        return static_cast<std::uint32_t>(std::min<ULONGLONG>(stat.cbSize, kMaxStreamSize));
    }

    ILockBytes* m_Bytes; // one reference held
    std::uint32_t m_Position = 0;
};

/// What a root storage and every element opened from it share: the stream under the file,
/// the file to remove at the end, and the count of reverts of the root, which tells elements
/// opened before a revert that they are gone.
struct CStorageMedium {
    // What the engine reads and writes: the disk file itself, a byte array or a memory copy.
    std::unique_ptr<CStream> stream;
    // Does not own the file. The owner is `stream` in the usual case and m_FileHolder when the
    // engine works on a memory copy.
    CFileStream* file = nullptr;    // the stream when it is a disk file
    std::string path;               // of a disk file: the root storage's name
    // Set for temporary files and for STGM_DELETEONRELEASE; empty means the file stays.
    std::string removePath;         // removed when the last user goes
    bool writeBackOnCommit = false; // the stream is a memory copy, written to `file` at commit
    // Compared only for equality with the value an object noted when it was opened. The release of
    // the root raises it too, not only a revert.
    int generation = 0;

    CStorageMedium() = default;
    CStorageMedium(const CStorageMedium&) = delete;
    CStorageMedium& operator=(const CStorageMedium&) = delete;
    // Runs when the last shared_ptr goes. An element kept after the root's release therefore keeps
    // the file open and puts off its removal.
    ~CStorageMedium()
    {
        stream.reset(); // closes the file before it is removed
        m_FileHolder.reset();
        file = nullptr;
        if (!removePath.empty())
            std::remove(removePath.c_str());
    }

    // The plain pointer is taken before the move, which leaves `owned` empty.
    void HoldFile(std::unique_ptr<CFileStream> owned)
    {
        file = owned.get();
        m_FileHolder = std::move(owned);
    }

private:
    std::unique_ptr<CFileStream> m_FileHolder; // when the engine works on a memory copy
};

/// The reference count of every object handed out.
template <class Interface>
class CCounted : public Interface {
public:
    // The count is a plain number without locking, so references to one object must not be taken
    // and released by several threads at once.
    ULONG AddRef() override { return ++m_RefCount; }
    // The count is copied first because the member no longer exists after the delete.
    ULONG Release() override
    {
        const ULONG left = --m_RefCount;
        if (left == 0)
            delete this; // the objects are owned by their count
        return left;
    }

private:
    // Starts at one: whoever receives a new object already owns it, so the open functions hand it
    // out without AddRef.
    ULONG m_RefCount = 1;
};

// Walks over a list copied when the enumeration was made. Elements added or destroyed later do not
// show, and it goes on working after the storage is reverted or released.
class CEnumElements final : public CCounted<IEnumSTATSTG> {
public:
    explicit CEnumElements(std::vector<STATSTG> elements) : m_Elements(std::move(elements)) {}

    // S_FALSE means fewer than asked for, not a failure. With five elements and a count of 3, the
    // first call gives three and S_OK, the second two and S_FALSE.
    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override
    {
        if (elements == nullptr)
            return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < count && m_Next < m_Elements.size())
            elements[n++] = m_Elements[m_Next++];
        if (fetched != nullptr)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // Going past the end stops at the end: with two left, skipping three uses up both and answers
    // S_FALSE. Comparing with what is left avoids a sum that could overflow.
    HRESULT Skip(ULONG count) override
    {
        const std::size_t left = m_Elements.size() - m_Next;
        m_Next += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_Next = 0;
        return S_OK;
    }

private:
    std::vector<STATSTG> m_Elements;
    std::size_t m_Next = 0;
};

// Keeps its own 64-bit position and seeks the engine's stream to it before each read and write, so
// it does not depend on where the engine last stood.
class COleStream final : public CCounted<IStream> {
public:
    COleStream(std::shared_ptr<CStorageMedium> medium, std::unique_ptr<CCompoundStream> stream,
               DWORD mode, std::string name)
        : m_Medium(std::move(medium)), m_Generation(m_Medium->generation),
          m_Stream(std::move(stream)), m_Mode(mode), m_Name(std::move(name))
    {
    }

    // The count is cleared before any check, so the caller finds 0 in it when the call fails
    // early.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read != nullptr)
            *read = 0;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (buffer == nullptr && count != 0)
            return STG_E_INVALIDPOINTER;
        const std::uint32_t size = m_Stream->GetSize();
        // At or past the end a read succeeds with no bytes. Leaving here also keeps the engine
        // from being sent to a position past the end, which would grow the stream.
        if (m_Position >= size || count == 0)
            return S_OK;
        m_Stream->Seek(static_cast<std::int64_t>(m_Position));
        const std::uint32_t got = m_Stream->Read(buffer, count);
        m_Position += got;
        if (read != nullptr)
            *read = got;
        // The test below works out how much was there before the read. With size 100, position 90
        // and count 20, ten bytes are due: ten are fine, four give STG_E_READFAULT.
        const HRESULT result = StreamErrorToHResult(m_Stream->GetError());
        // Fewer bytes than the stream holds there is a fault, never a quiet end.
        if (SUCCEEDED(result) && got < std::min<ULONGLONG>(count, size - (m_Position - got)))
            return STG_E_READFAULT;
        return result;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written != nullptr)
            *written = 0;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        if (buffer == nullptr && count != 0)
            return STG_E_INVALIDPOINTER;
        // Must come before the seek, so that writing nothing at a position past the end does not
        // grow the stream.
        if (count == 0)
            return S_OK;
        // The count is compared with the room left and not added to the position. At 0xFFFFFFF0
        // there is room for 14 bytes, so a count of 15 is refused. The first test keeps the
        // subtraction from wrapping round.
        if (m_Position > kMaxStreamSize || count > kMaxStreamSize - m_Position)
            return STG_E_MEDIUMFULL;
        m_Stream->Seek(static_cast<std::int64_t>(m_Position)); // grows to a position past the end
        const std::uint32_t put = m_Stream->Write(buffer, count);
        m_Position += put;
        if (written != nullptr)
            *written = put;
        // The engine's own error has priority; a short write without one is reported as a full
        // medium.
        const HRESULT result = StreamErrorToHResult(m_Stream->GetError());
        if (SUCCEEDED(result) && put < count)
            return STG_E_MEDIUMFULL;
        return result;
    }

    // Moves only the position kept here and leaves the engine's stream alone, so a seek by itself
    // changes nothing in the file.
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        // The base is never negative, so only a forward move can overflow, and a backward one can
        // at most end below zero, which is refused. With size 10, -4 from the end gives 6, while
        // -11 gives STG_E_INVALIDFUNCTION.
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_Position); break;
        case STREAM_SEEK_END: base = m_Stream->GetSize(); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // Both lie within ±2^63 only when the sum cannot overflow.
        if ((move > 0 && base > std::numeric_limits<LONGLONG>::max() - move) || base + move < 0)
            return STG_E_INVALIDFUNCTION;
        // The position may stand past the end; only a write there grows the stream.
        m_Position = static_cast<ULONGLONG>(base + move);
        if (newPosition != nullptr)
            *newPosition = m_Position;
        return S_OK;
    }

    // The position stays where it is. After shortening it may lie past the new end, where Read
    // gives no bytes and Write grows the stream again.
    HRESULT SetSize(ULONGLONG size) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        // Has to come before the cast below, which would cut a larger size down to its low 32
        // bits.
        if (size > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        m_Stream->SetSize(static_cast<std::uint32_t>(size));
        return StreamErrorToHResult(m_Stream->GetError());
    }

    // Copies from this stream's position to the target's and moves both, since it goes through the
    // ordinary Read and Write. The target may be any IStream, not just one of ours. 70000 bytes go
    // over as 32768, 32768 and 4464.
    HRESULT CopyTo(IStream* target, ULONGLONG count, ULONGLONG* read, ULONGLONG* written) override
    {
        if (read != nullptr)
            *read = 0;
        if (written != nullptr)
            *written = 0;
        if (target == nullptr)
            return STG_E_INVALIDPOINTER;
        std::vector<BYTE> piece(32768);
        ULONGLONG left = count;
        while (left > 0) {
            ULONG got = 0;
            const auto want = static_cast<ULONG>(std::min<ULONGLONG>(left, piece.size()));
            if (const HRESULT result = Read(piece.data(), want, &got); FAILED(result))
                return result;
            // The end of the stream. A count larger than what is left is allowed, and without this
            // the loop would not finish.
            if (got == 0)
                break;
            if (read != nullptr)
                *read += got;
            ULONG put = 0;
            const HRESULT result = target->Write(piece.data(), got, &put);
            // Added before the result is looked at, so after a failure the caller still learns how
            // much arrived.
            if (written != nullptr)
                *written += put;
            if (FAILED(result))
                return result;
            left -= got;
        }
        return S_OK;
    }

    HRESULT Commit(DWORD /*flags*/) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return S_OK; // nothing to make lasting
        m_Stream->Commit();
        return StreamErrorToHResult(m_Stream->GetError());
    }

    HRESULT Revert() override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        m_Stream->Revert();
        return StreamErrorToHResult(m_Stream->GetError());
    }

    HRESULT Stat(STATSTG* stat, DWORD flag) override
    {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        *stat = STATSTG{};
        if (flag != STATFLAG_NONAME)
            stat->name = m_Name;
        stat->type = STGTY_STREAM;
        stat->cbSize = m_Stream->GetSize();
        stat->grfMode = m_Mode;
        return S_OK;
    }

private:
    // The generation is compared first, so after a revert or release of the root the engine is not
    // asked at all.
    HRESULT CheckState() const
    {
        if (m_Generation != m_Medium->generation)
            return STG_E_REVERTED;
        if (!m_Stream->CheckAccess(FALSE)) {
            // The value is dropped: whatever the engine reports, the answer is STG_E_REVERTED.
            m_Stream->GetError();
            return STG_E_REVERTED; // the element was destroyed
        }
        return S_OK;
    }

    std::shared_ptr<CStorageMedium> m_Medium; // outlives the element below
    // Set in the constructor through m_Medium, since the parameter has been moved from by then.
    // This works because m_Medium is declared, and so initialised, first.
    int m_Generation;
    std::unique_ptr<CCompoundStream> m_Stream;
    DWORD m_Mode;
    std::string m_Name;
    ULONGLONG m_Position = 0;
};

// Serves the root and the storages below it. The root differs in three ways: its name is the
// file's path, its revert reads the whole file again, and its end invalidates the elements still
// open.
class COleStorage final : public CCounted<IStorage> {
public:
    COleStorage(std::shared_ptr<CStorageMedium> medium, std::unique_ptr<CCompoundStorage> storage,
                DWORD mode, bool root)
        : m_Medium(std::move(medium)), m_Generation(m_Medium->generation),
          m_Storage(std::move(storage)), m_Mode(mode), m_Root(root)
    {
    }

    ~COleStorage() override
    {
        // Elements still open outlive the root's last release only as reverted elements: what
        // they wrote now could never reach the file.
        if (m_Root)
            ++m_Medium->generation;
    }

    HRESULT CreateStream(const char* name, DWORD mode, IStream** stream) override
    {
        return OpenStreamElement(name, mode, true, stream);
    }

    HRESULT OpenStream(const char* name, DWORD mode, IStream** stream) override
    {
        return OpenStreamElement(name, mode, false, stream);
    }

    HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) override
    {
        return OpenStorageElement(name, mode, true, storage);
    }

    HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) override
    {
        return OpenStorageElement(name, mode, false, storage);
    }

    HRESULT CopyTo(IStorage* target) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        // A null target and a storage of another implementation both come back as null here, since
        // the engine can copy only between its own storages.
        COleStorage* other = Resolve(target);
        if (other == nullptr)
            return STG_E_INVALIDPOINTER;
        if (FAILED(other->CheckState()))
            return STG_E_REVERTED;
        if (!HasWrite(other->m_Mode))
            return STG_E_ACCESSDENIED;
        // Either side can fail, so both are asked for their error afterwards.
        m_Storage->CopyAllTo(*other->m_Storage);
        return TakeError(*other->m_Storage);
    }

    HRESULT MoveElementTo(const char* name, IStorage* target, const char* newName,
                          DWORD flags) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!IsValidName(name) || !IsValidName(newName))
            return STG_E_INVALIDNAME;
        COleStorage* other = Resolve(target);
        if (other == nullptr)
            return STG_E_INVALIDPOINTER;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
            return STG_E_INVALIDFLAG;
        if (FAILED(other->CheckState()))
            return STG_E_REVERTED;
        // A copy changes only the target; a move also takes the element out of this storage and so
        // needs write access here too.
        if (!HasWrite(other->m_Mode) || (flags == STGMOVE_MOVE && !HasWrite(m_Mode)))
            return STG_E_ACCESSDENIED;
        if (!m_Storage->Contains(name))
            return STG_E_FILENOTFOUND;
        // An element that is still open is neither copied nor moved.
        if (m_Storage->IsElementOpen(name))
            return STG_E_ACCESSDENIED;
        if (flags == STGMOVE_COPY)
            m_Storage->CopyElementTo(name, *other->m_Storage, newName);
        else
            m_Storage->MoveElementTo(name, *other->m_Storage, newName);
        return TakeError(*other->m_Storage);
    }

    // For a converted file there are two steps: the engine commits into the memory copy, then the
    // root writes that copy to disk. A storage below the root does only the first.
    HRESULT Commit(DWORD /*flags*/) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        m_Storage->Commit();
        // Leaving here on a failure keeps a half-made memory copy from being written over the disk
        // file.
        if (const HRESULT result = StreamErrorToHResult(m_Storage->GetError()); FAILED(result))
            return result;
        if (m_Root && m_Medium->writeBackOnCommit)
            return WriteBack();
        return S_OK;
    }

    HRESULT Revert() override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!IsTransacted(m_Mode))
            return S_OK; // a direct storage has nothing pending
        if (!m_Root) {
            // Everything below goes back to this storage's last commit; elements still open
            // on entries that go away answer STG_E_REVERTED.
            m_Storage->DiscardChanges();
            return StreamErrorToHResult(m_Storage->GetError());
        }
        // Everything since the last commit lies in memory only: read the file again. Elements
        // opened before keep the old state alive until they go, and answer STG_E_REVERTED.
        m_Storage.reset();
        // The old engine storage is gone before this point, so two roots never work on the same
        // stream at once.
        ++m_Medium->generation;
        // The root takes over the new number and stays usable, while its elements keep the old one
        // and fail in CheckState.
        m_Generation = m_Medium->generation;
        // FALSE opens it transacted, as MakeRoot did; a direct storage has already left above.
        m_Storage = std::make_unique<CCompoundStorage>(*m_Medium->stream, FALSE);
        return StreamErrorToHResult(m_Storage->GetError());
    }

    HRESULT EnumElements(IEnumSTATSTG** elements) override
    {
        if (elements == nullptr)
            return STG_E_INVALIDPOINTER;
        *elements = nullptr;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        CStorageInfoList list;
        m_Storage->ListElements(list);
        std::vector<STATSTG> stats;
        stats.reserve(list.GetCount());
        // Fills in name, type and size only. The elements are not opened for this, so their class
        // and mode are not given.
        for (const CStorageInfo& info : list) {
            STATSTG stat;
            stat.name = info.name;
            stat.type = info.IsStream() ? STGTY_STREAM : STGTY_STORAGE;
            stat.cbSize = info.size;
            stats.push_back(std::move(stat));
        }
        *elements = new CEnumElements(std::move(stats));
        return S_OK;
    }

    // Does not ask whether the element is open: objects still open on it find out at their next
    // call, through CheckState.
    HRESULT DestroyElement(const char* name) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!IsValidName(name))
            return STG_E_INVALIDNAME;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        if (!m_Storage->Contains(name))
            return STG_E_FILENOTFOUND;
        m_Storage->Remove(name);
        return StreamErrorToHResult(m_Storage->GetError());
    }

    HRESULT RenameElement(const char* oldName, const char* newName) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!IsValidName(oldName) || !IsValidName(newName))
            return STG_E_INVALIDNAME;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        if (!m_Storage->Contains(oldName))
            return STG_E_FILENOTFOUND;
        m_Storage->Rename(oldName, newName);
        // A new name that is already taken arrives as kStreamCannotCreate; `true` turns that into
        // STG_E_FILEALREADYEXISTS instead of STG_E_CANTSAVE.
        return StreamErrorToHResult(m_Storage->GetError(), true);
    }

    HRESULT SetClass(const CLSID& clsid) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        m_Storage->SetClassId(ToClassId(clsid));
        // Marks the storage as changed, so that the new class counts as something to commit.
        m_Storage->MarkModified();
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flag) override
    {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        *stat = STATSTG{};
        // The root has no element name of its own and gives the file's path, which is empty for a
        // storage on a byte array.
        if (flag != STATFLAG_NONAME)
            stat->name = m_Root ? m_Medium->path : m_Storage->GetName();
        stat->type = STGTY_STORAGE;
        stat->grfMode = m_Mode;
        stat->clsid = ToClsid(m_Storage->GetClassId());
        return S_OK;
    }

    HRESULT WriteFmtUserType(const CLSID& clsid, UINT format, const char* userType) override
    {
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (!HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        // A null user type is stored as an empty text.
        m_Storage->SetClass(ToClassId(clsid), format, userType != nullptr ? userType : "");
        return StreamErrorToHResult(m_Storage->GetError());
    }

    // There is no HRESULT to return, so a reverted storage and one without a user type both give
    // an empty text.
    std::string ReadUserType() override
    {
        if (FAILED(CheckState()))
            return {};
        return m_Storage->GetUserTypeName();
    }

private:
    /// Our own storage behind the interface, or null for a foreign one.
    static COleStorage* Resolve(IStorage* storage) { return dynamic_cast<COleStorage*>(storage); }

    // The same two tests as for a stream: the root's generation, then whether the engine still has
    // the element.
    HRESULT CheckState() const
    {
        if (m_Generation != m_Medium->generation)
            return STG_E_REVERTED;
        if (!m_Storage->CheckAccess(FALSE)) {
            m_Storage->GetError();
            return STG_E_REVERTED;
        }
        return S_OK;
    }

    /// This storage's error, else the other's.
    HRESULT TakeError(CCompoundStorage& other)
    {
        const StreamError mine = m_Storage->GetError();
        const StreamError theirs = other.GetError();
        return StreamErrorToHResult(mine != kStreamNoError ? mine : theirs);
    }

    /// Checks an element open: flags, name, and what the element and this storage allow.
    HRESULT CheckElementOpen(const char* name, DWORD mode, bool create) const
    {
        // Elements are opened exclusively or not at all, so a missing sharing value is refused as
        // well. This comes before the name is looked at.
        if ((mode & kShareBits) != STGM_SHARE_EXCLUSIVE || (mode & kAccessBits) == 3)
            return STG_E_INVALIDFLAG;
        if (!IsValidName(name))
            return STG_E_INVALIDNAME;
        // In a storage opened for reading, elements can still be opened for reading; creating or
        // writing one needs write access to the parent.
        if ((create || HasWrite(mode)) && !HasWrite(m_Mode))
            return STG_E_ACCESSDENIED;
        const bool exists = m_Storage->Contains(name) != FALSE;
        if (!exists && !create)
            return STG_E_FILENOTFOUND;
        // Replacing an existing element has to be asked for with STGM_CREATE.
        if (exists && create && (mode & STGM_CREATE) == 0)
            return STG_E_FILEALREADYEXISTS;
        if (exists && m_Storage->IsElementOpen(name))
            return STG_E_ACCESSDENIED;
        return S_OK;
    }

    // With kStreamNoCreate an open cannot bring a missing element into being; only the create
    // calls leave it out.
    static StreamOpenMode ElementMode(DWORD mode, bool create)
    {
        StreamOpenMode element = HasWrite(mode) ? kChildWrite : kChildRead;
        if (!create)
            element |= kStreamNoCreate;
        return element;
    }

    // The result is cleared first, so every failure after that leaves the caller with null and not
    // with an old pointer.
    HRESULT OpenStreamElement(const char* name, DWORD mode, bool create, IStream** stream)
    {
        if (stream == nullptr)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (const HRESULT check = CheckElementOpen(name, mode, create); FAILED(check))
            return check;
        if (create && m_Storage->IsStorage(name))
            return STG_E_ACCESSDENIED; // a storage is not replaced by a stream
        // The name may exist but belong to a storage, which counts as not found when a stream is
        // asked for.
        if (!create && !m_Storage->IsStream(name))
            return STG_E_FILENOTFOUND;
        // An open can fail on the parent or on the new element. The parent is asked first, before
        // the element is touched, and an early return frees the element.
        std::unique_ptr<CCompoundStream> element =
            m_Storage->OpenCompoundStream(name, ElementMode(mode, create));
        if (const HRESULT result = StreamErrorToHResult(m_Storage->GetError(), create);
            FAILED(result))
            return result;
        if (const HRESULT result = StreamErrorToHResult(element->GetError(), create);
            FAILED(result))
            return result;
        if (create)
            element->SetSize(0); // STGM_CREATE replaces what the stream held
        *stream = new COleStream(m_Medium, std::move(element), mode, name);
        return S_OK;
    }

    HRESULT OpenStorageElement(const char* name, DWORD mode, bool create, IStorage** storage)
    {
        if (storage == nullptr)
            return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (const HRESULT state = CheckState(); FAILED(state))
            return state;
        if (const HRESULT check = CheckElementOpen(name, mode, create); FAILED(check))
            return check;
        if (create && m_Storage->IsStream(name))
            return STG_E_ACCESSDENIED; // a stream is not replaced by a storage
        if (!create && !m_Storage->IsStorage(name))
            return STG_E_FILENOTFOUND;
        // A stream can be emptied in place, but a storage may have a whole tree below it, so the
        // old one is removed before the new one is opened under its name.
        if (create && m_Storage->Contains(name)) {
            m_Storage->Remove(name); // STGM_CREATE: the new storage starts empty
            m_Storage->GetError();
        }
        // The last argument is TRUE for direct mode. With STGM_TRANSACTED it is FALSE, and the
        // changes wait for a commit of this element.
        std::unique_ptr<CCompoundStorage> element = m_Storage->OpenCompoundStorage(
            name, ElementMode(mode, create), IsTransacted(mode) ? FALSE : TRUE);
        if (const HRESULT result = StreamErrorToHResult(m_Storage->GetError(), create);
            FAILED(result))
            return result;
        if (const HRESULT result = StreamErrorToHResult(element->GetError(), create);
            FAILED(result))
            return result;
        *storage = new COleStorage(m_Medium, std::move(element), mode, false);
        return S_OK;
    }

    /// A converted file built in memory reaches the disk only now.
    HRESULT WriteBack()
    {
        // Both streams exist here: the flag that leads to this call is set only together with
        // HoldFile.
        CStream& memory = *m_Medium->stream;
        CFileStream& file = *m_Medium->file;
        // Seeking to the end gives the size; then both streams go back to the start, since the
        // copy runs from where they stand.
        const std::uint32_t size = memory.Seek(kStreamEnd);
        memory.Seek(0);
        file.Seek(0);
        file.SetStreamSize(0);
        file.CopyFrom(memory);
        file.SetStreamSize(size);
        // Comes before the error is read, so that a failure in writing out buffered bytes is
        // counted as well.
        file.Flush();
        const StreamError error = file.GetError();
        // Cleared so that an error from this commit does not make the next one fail.
        file.ClearError();
        return error == kStreamNoError ? S_OK : StreamErrorToHResult(error);
    }

    std::shared_ptr<CStorageMedium> m_Medium; // outlives the storage below
    int m_Generation;
    std::unique_ptr<CCompoundStorage> m_Storage;
    DWORD m_Mode;
    bool m_Root;
};

/// Opens the file with the sharing asked for; the error when it does not open as asked.
HRESULT OpenProviderFile(const char* path, DWORD mode, StreamOpenMode extra,
                         std::unique_ptr<CFileStream>& file)
{
    // `extra` is added to the mode by the caller: kStreamNoCreate to open, kStreamTruncate to
    // start afresh, or nothing when old bytes are still to be read.
    file = std::make_unique<CFileStream>(path, static_cast<StreamOpenMode>(FileMode(mode) | extra));
    if (const StreamError error = file->GetError(); error != kStreamNoError)
        return StreamErrorToHResult(error);
    if (HasWrite(mode) && !file->IsWritable()) {
        // The read-write open failed and the file opened for reading: another open denies
        // writing, or the file may not be written at all.
        return access(path, W_OK) == 0 ? STG_E_SHAREVIOLATION : STG_E_ACCESSDENIED;
    }
    return S_OK;
}

// TRUE means direct mode here as well. The local root goes before the medium if opening fails, so
// the engine's storage does not outlive its stream. `storage` is set only on success.
HRESULT MakeRoot(std::shared_ptr<CStorageMedium> medium, DWORD mode, IStorage** storage)
{
    auto root =
        std::make_unique<CCompoundStorage>(*medium->stream, IsTransacted(mode) ? FALSE : TRUE);
    if (const HRESULT result = StreamErrorToHResult(root->GetError()); FAILED(result))
        return result;
    *storage = new COleStorage(std::move(medium), std::move(root), mode, true);
    return S_OK;
}

/// The whole file, for STGM_CONVERT; false when it cannot be read or is too large.
bool ReadWholeFile(CFileStream& file, std::vector<std::uint8_t>& bytes)
{
    const std::uint32_t size = file.Seek(kStreamEnd);
    file.Seek(0);
    if (file.GetError() != kStreamNoError || size > kMaxStreamSize)
        return false;
    bytes.resize(size);
    // An empty file counts as read. Any other must come in whole; a short read is a failure, since
    // a conversion would lose the rest.
    return size == 0 || file.Read(bytes.data(), size) == size;
}

// Stores the old bytes in a stream and commits that stream only. In a transacted root they reach
// the disk when the caller commits the root. An empty file leaves an empty stream, since a write
// of no bytes succeeds.
HRESULT WriteConvertedContents(IStorage& storage, const std::vector<std::uint8_t>& bytes)
{
    CInterfacePtr<IStream> contents;
    // Exclusive is the one kind of sharing that CheckElementOpen lets through.
    const HRESULT made = storage.CreateStream(
        kConvertedStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, &contents);
    if (FAILED(made))
        return made;
    ULONG written = 0;
    const HRESULT result =
        contents->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    return FAILED(result) ? result : contents->Commit(STGC_DEFAULT);
}

} // namespace

// `creating` matters for kStreamCannotCreate alone: during a create it means that the name is
// taken, otherwise that saving failed. Codes not listed become E_FAIL.
HRESULT StreamErrorToHResult(StreamError error, bool creating)
{
    switch (error) {
    case kStreamNoError: return S_OK;
    case kStreamGeneralError: return E_FAIL;
    case kStreamSeekError: return STG_E_SEEKERROR;
    case kStreamNotFound: return STG_E_FILENOTFOUND;
    case kStreamPathNotFound: return STG_E_PATHNOTFOUND;
    case kStreamAccessDenied: return STG_E_ACCESSDENIED;
    case kStreamSharingViolation: return STG_E_SHAREVIOLATION;
    case kStreamInvalidParameter: return STG_E_INVALIDPARAMETER;
    case kStreamDiskFull: return STG_E_MEDIUMFULL;
    case kStreamTooManyOpenFiles: return STG_E_TOOMANYOPENFILES;
    case kStreamOutOfMemory: return E_OUTOFMEMORY;
    case kStreamNotSupported: return STG_E_UNIMPLEMENTEDFUNCTION;
    case kStreamReadError: return STG_E_READFAULT;
    case kStreamWriteError: return STG_E_WRITEFAULT;
    case kStreamWrongFormat: return STG_E_INVALIDHEADER;
    case kStreamCannotCreate: return creating ? STG_E_FILEALREADYEXISTS : STG_E_CANTSAVE;
    default: return E_FAIL;
    }
}

// S_FALSE is a success code, so a caller must compare with S_OK; SUCCEEDED holds for a file that
// is no storage as well.
HRESULT CCompoundStorageProvider::IsStorageFile(const char* path)
{
    CFileStream file(path, kStreamRead | kStreamNoCreate);
    if (const StreamError error = file.GetError(); error != kStreamNoError)
        return StreamErrorToHResult(error);
    return CCompoundFile::IsCompoundStream(file) ? S_OK : S_FALSE;
}

// Looks through a temporary read-only stream, whose reference to the byte array ends with this
// call. `bytes` must not be null.
HRESULT CCompoundStorageProvider::IsStorageOnLockBytes(ILockBytes* bytes)
{
    CLockBytesStream stream(*bytes, false);
    return CCompoundFile::IsCompoundStream(stream) ? S_OK : S_FALSE;
}

HRESULT CCompoundStorageProvider::OpenStorage(const char* path, DWORD mode, IStorage** storage)
{
    std::unique_ptr<CFileStream> file;
    if (const HRESULT opened = OpenProviderFile(path, mode, kStreamNoCreate, file); FAILED(opened))
        return opened;
    // Tested before the medium exists, so a file that is refused here is not removed even when
    // STGM_DELETEONRELEASE was given.
    if (!CCompoundFile::IsCompoundStream(*file))
        return STG_E_INVALIDHEADER;
    auto medium = std::make_shared<CStorageMedium>();
    medium->path = path;
    // Taken before the next line moves the ownership into the medium.
    medium->file = file.get();
    medium->stream = std::move(file);
    if ((mode & STGM_DELETEONRELEASE) != 0)
        medium->removePath = path;
    return MakeRoot(std::move(medium), mode, storage);
}

HRESULT CCompoundStorageProvider::CreateDocfile(const char* path, DWORD mode, IStorage** storage)
{
    // A new storage has to be written, so a read mode makes no sense here.
    if (!HasWrite(mode))
        return STG_E_INVALIDFLAG;
    auto medium = std::make_shared<CStorageMedium>();
    std::string name = path != nullptr ? path : "";
    if (name.empty()) {
        name = CreateTempName("stg"); // made empty and exclusively: nobody else has the name
        if (name.empty())
            return STG_E_CANTSAVE;
        medium->removePath = name;
    } else if ((mode & STGM_DELETEONRELEASE) != 0) {
        medium->removePath = name;
    }

    medium->path = name;
    const bool existed = access(name.c_str(), F_OK) == 0 && path != nullptr;
    if (existed && (mode & (STGM_CREATE | STGM_CONVERT)) == 0)
        return STG_E_FILEALREADYEXISTS;
    // STGM_CONVERT on a file that does not exist simply makes a new one, and the call then answers
    // S_OK.
    const bool convert = existed && (mode & STGM_CONVERT) != 0;
    std::unique_ptr<CFileStream> file;
    // A conversion opens the file without emptying it, because its old bytes are read below.
    const StreamOpenMode truncate = convert ? 0 : kStreamTruncate;
    if (const HRESULT opened = OpenProviderFile(name.c_str(), mode, truncate, file);
        FAILED(opened)) {
        if (path != nullptr)
            medium->removePath.clear(); // a file that exists is not ours to remove
        return opened;
    }

    // Kept in memory until the new storage stands; on the direct path the file is emptied in
    // between.
    std::vector<std::uint8_t> oldBytes;
    if (convert && !ReadWholeFile(*file, oldBytes))
        return STG_E_READFAULT;
    if (convert && IsTransacted(mode)) {
        // The file keeps its bytes until the storage commits: the new compound file is built
        // in memory and written over the old one then.
        medium->HoldFile(std::move(file));
        // The root's Commit looks at this flag and calls WriteBack. If the root goes without a
        // commit, the disk file is left as it was.
        medium->writeBackOnCommit = true;
        medium->stream = std::make_unique<CMemoryStream>(32768, 32768);
    } else {
        // In direct mode the storage is built in the file itself, so the old content has to go
        // first and the stream back to the start.
        if (convert) {
            file->SetStreamSize(0);
            file->Seek(0);
        }
        medium->file = file.get();
        medium->stream = std::move(file);
    }
    if (const HRESULT made = MakeRoot(medium, mode, storage); FAILED(made))
        return made;
    if (!convert)
        return S_OK;
    if (const HRESULT written = WriteConvertedContents(**storage, oldBytes); FAILED(written)) {
        (*storage)->Release();
        *storage = nullptr;
        return written;
    }
    // Also a success code but not S_OK, so the caller can tell a conversion from a plain create
    // and must test with SUCCEEDED.
    return STG_S_CONVERTED;
}

HRESULT CCompoundStorageProvider::OpenStorageOnLockBytes(ILockBytes* bytes, DWORD mode,
                                                         IStorage** storage)
{
    // Writable only if the mode asks for it; a write through a read-only one fails before it gets
    // to the byte array.
    auto stream = std::make_unique<CLockBytesStream>(*bytes, HasWrite(mode));
    if (!CCompoundFile::IsCompoundStream(*stream))
        return STG_E_INVALIDHEADER;
    auto medium = std::make_shared<CStorageMedium>();
    // The stream carries the reference to the byte array, so the array stays alive until the root
    // and the last element are gone. No path is set, and nothing is removed at the end.
    medium->stream = std::move(stream);
    return MakeRoot(std::move(medium), mode, storage);
}

HRESULT CCompoundStorageProvider::CreateDocfileOnLockBytes(ILockBytes* bytes, DWORD mode,
                                                           IStorage** storage)
{
    if (!HasWrite(mode))
        return STG_E_INVALIDFLAG;
    STATSTG stat;
    // A byte array with content is treated like an existing file: it is overwritten only with
    // STGM_CREATE.
    if (SUCCEEDED(bytes->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize != 0 &&
        (mode & STGM_CREATE) == 0)
        return STG_E_FILEALREADYEXISTS;
    // Emptied before the engine sees it, so that the root starts a new compound file and does not
    // try to read old bytes.
    if (const HRESULT emptied = bytes->SetSize(0); FAILED(emptied))
        return emptied;
    auto medium = std::make_shared<CStorageMedium>();
    medium->stream = std::make_unique<CLockBytesStream>(*bytes, true);
    return MakeRoot(std::move(medium), mode, storage);
}

void RegisterCompoundStorageProvider()
{
    // Static, so the pointer handed over stays valid after the function returns.
    static CCompoundStorageProvider provider;
    // A provider that is already set stays in place, which also makes a second call harmless.
    if (GetStructuredStorageProvider() == nullptr)
        SetStructuredStorageProvider(&provider);
}
