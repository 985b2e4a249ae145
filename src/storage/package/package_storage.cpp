/*
 * Presents a package as a tree of named elements that can be opened, changed, copied and reverted,
 * while all changes stay in working copies and never go back into the package. CPackageStorage and
 * CPackageStream are the short-lived handles a caller holds; the matching Impl objects carry the
 * data, are kept by the element list as well, and so outlive a closed handle. An Impl points back
 * to its current handle as owner, which receives its errors and marks it as open. Opening a name
 * finds or adds its element, then makes a handle on new or existing data. A compound file inside
 * an element works on the same stream data through CPackageElementView.
 */
#include "storage/package/package_storage.h"

#include "storage/compound/compound_storage.h"
#include "storage/compound/storage_info_stream.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/temp_file.h"

#include <algorithm>
#include <array>

namespace {

constexpr StreamOpenMode kWorkingMode = kStreamRead | kStreamWrite | kStreamDenyAll; // 0x803
constexpr StreamOpenMode kCopyTargetMode = kStreamWrite | kStreamDenyAll;            // 0x802
constexpr std::uint32_t kElementCopyPiece = 4096;
constexpr std::string_view kTempLeadingText = "pkg";

bool HasWrite(StreamOpenMode mode)
{
    return (mode & kStreamWrite) != 0;
}

/// The error of an open of a missing element under the do-not-create bit.
StreamError MissingElementError(StreamOpenMode mode)
{
    return HasWrite(mode) ? kStreamCannotCreate : kStreamNotFound;
}

/// Moves a stream's error into an element, clearing it in the stream.
void MoveError(CStream& stream, CStorageElement& element)
{
    // The error is taken out of the stream, so that it is reported once by the element and does
    // not turn up again at the next call.
    const StreamError error = stream.GetError();
    if (error != kStreamNoError) {
        element.SetError(error);
        stream.ResetError();
    }
}

/// The stream a compound file inside a package element is kept on: it reads and writes the
/// element's data and keeps it alive (and in use) for as long as the compound storage lives.
class CPackageElementView : public CStream {
public:
    explicit CPackageElementView(CPackageStreamImpl* data) : m_Data(data)
    {
        // Counting as a holder marks the data as in use although it has no owning handle, so that
        // OpenStream refuses a second open while the compound file lives.
        m_Data->AddHolder();
        SetWritable(HasWrite(m_Data->GetMode()) ? TRUE : FALSE);
        m_Data->Seek(0);
        SetError(m_Data->GetError());
    }
    ~CPackageElementView() override
    {
        // The buffer has to be given up here, because once this destructor has ended the base
        // class can no longer reach the overrides below. The hold is dropped last, after the data
        // has been flushed.
        SetBufferSize(0);
        m_Data->Flush();
        m_Data->DropHolder();
    }
    CPackageElementView(const CPackageElementView&) = delete;
    CPackageElementView& operator=(const CPackageElementView&) = delete;

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override
    {
        const std::uint32_t got = m_Data->Read(buffer, count);
        // The compound storage sees only this view, so the data's error is passed on after each
        // transfer.
        SetError(m_Data->GetError());
        return got;
    }
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override
    {
        const std::uint32_t put = m_Data->Write(buffer, count);
        SetError(m_Data->GetError());
        return put;
    }
    std::uint32_t DoSeek(std::uint32_t position) override { return m_Data->Seek(position); }
    void DoFlush() override { m_Data->Flush(); }
    void DoSetSize(std::uint32_t size) override
    {
        m_Data->SetStreamSize(size);
        SetError(m_Data->GetError());
    }

private:
    CRefHolder<CPackageStreamImpl> m_Data;
};

} // namespace

// CPackageStreamImpl

CPackageStreamImpl::CPackageStreamImpl(std::string_view elementName, std::string_view backingName,
                                       StreamOpenMode mode, CPackageStream* owner)
    : m_Owner(owner), m_ElementName(elementName), m_BackingName(backingName), m_Mode(mode)
{
    // The backing name is a label inside the package, not a path: it never reaches the file
    // system, so the backing file is always missing (770). A writable open starts an empty
    // working copy; a read-only one reads nothing and carries the error.
    if (HasWrite(mode)) {
        MakeWritableCopy(mode);
    } else {
        // m_Working must point to a stream even when there is nothing to read, since the other
        // methods use it without a check.
        m_Empty = std::make_unique<CMemoryStream>(0, 0);
        m_Working = m_Empty.get();
        RecordError(kStreamNotFound);
    }
    m_Working->Seek(0);
}

CPackageStreamImpl::~CPackageStreamImpl() = default;

void CPackageStreamImpl::MakeWritableCopy(StreamOpenMode mode)
{
    m_Mode = mode;
    // m_Working is a plain pointer into whichever of m_TempFile and m_Empty is in use. Whoever
    // replaces one of them must set m_Working anew before its next use.
    m_TempFile = std::make_unique<CTempFileStream>(kTempLeadingText);
    m_TempFile->EnableRemove();
    CFileStream* file = m_TempFile->IsValid() ? m_TempFile->GetStream(kWorkingMode) : nullptr;
    if (file != nullptr && file->GetError() == kStreamNoError) {
        m_Working = file;
        return;
    }
    // No temporary file: the working copy lives in memory instead.
    RecordError(kStreamCannotCreate);
    m_TempFile.reset();
    m_Empty = std::make_unique<CMemoryStream>(0, 4096);
    m_Working = m_Empty.get();
}

std::uint32_t CPackageStreamImpl::GetDataSize()
{
    // The size is found by seeking to the end, so the position is saved and put back: with 100
    // bytes and the position at 10 it answers 100 and leaves the position at 10.
    const std::uint32_t position = m_Working->Tell();
    const std::uint32_t size = m_Working->Seek(kStreamEnd);
    m_Working->Seek(position);
    return size;
}

void CPackageStreamImpl::ChangeMode(StreamOpenMode mode)
{
    // The mode only ever widens. Data once opened for writing keeps its working copy, and a later
    // read-only open gets a handle with the wider mode, because CPackageStream takes its mode from
    // the data.
    if (HasWrite(m_Mode) || !HasWrite(mode))
        return;
    // The backing data is empty, so the new working copy starts empty as well.
    MakeWritableCopy(mode);
    m_Working->Flush();
    m_Working->Seek(kStreamEnd);
}

BOOL CPackageStreamImpl::RevertData()
{
    // After a commit the written data stays, and unmodified data needs no work; both count as
    // success.
    if (m_Committed || !m_Modified)
        return TRUE;
    // The working copy started empty, so cutting it to nothing restores the starting state.
    m_Working->SetStreamSize(0);
    m_Working->Seek(0);
    m_Modified = false;
    return TRUE;
}

void CPackageStreamImpl::RecordError(StreamError error)
{
    if (error == kStreamNoError)
        return;
    // With a handle open the error belongs to it. Without one, as under a compound file, it stays
    // in this object, where CPackageElementView picks it up.
    if (m_Owner != nullptr)
        m_Owner->SetError(error);
    else
        SetError(error);
}

void CPackageStreamImpl::ResetError()
{
    CStream::ResetError();
    // RecordError may have put the error into the owner, so clearing only this object would leave
    // it standing there.
    if (m_Owner != nullptr)
        m_Owner->ResetError();
}

std::uint32_t CPackageStreamImpl::DoRead(void* buffer, std::uint32_t count)
{
    const std::uint32_t got = m_Working->Read(buffer, count);
    SetError(m_Working->GetError());
    return got;
}

std::uint32_t CPackageStreamImpl::DoWrite(const void* buffer, std::uint32_t count)
{
    // This is set before the write, so a write that fails halfway can still be reverted. Handles
    // write straight to the working stream and call MarkModified themselves; this path serves the
    // compound file view.
    m_Modified = true;
    const std::uint32_t put = m_Working->Write(buffer, count);
    SetError(m_Working->GetError());
    return put;
}

std::uint32_t CPackageStreamImpl::DoSeek(std::uint32_t position)
{
    return m_Working->Seek(position);
}

void CPackageStreamImpl::DoFlush()
{
    m_Working->Flush();
    SetError(m_Working->GetError());
}

void CPackageStreamImpl::DoSetSize(std::uint32_t size)
{
    m_Modified = true;
    m_Working->SetStreamSize(size);
    SetError(m_Working->GetError());
}

// CPackageStorageImpl

CPackageStorageImpl::CPackageStorageImpl(CStream& source, BOOL direct, CPackageStorage* owner)
    : m_Owner(owner), m_BaseName(kPackageUrlPrefix), m_Source(&source), m_Direct(direct),
      m_Root(TRUE)
{
    // The package's mode follows from the source stream: a source that cannot be written gives a
    // read-only storage.
    m_Mode = source.IsWritable() ? (kStreamRead | kStreamWrite) : kStreamRead;
    m_TempFile = std::make_unique<CTempFileStream>(kTempLeadingText);
    m_TempFile->EnableRemove();
    CFileStream* file = m_TempFile->IsValid() ? m_TempFile->GetStream(kWorkingMode) : nullptr;
    if (file == nullptr || file->GetError() != kStreamNoError) {
        RecordError(kStreamCannotCreate);
        return;
    }
    m_Working = file;
    // The source is copied whole into a temporary file. Errors from both sides are recorded, and
    // both streams then go back to their start.
    source.CopyTo(*m_Working);
    m_Working->Flush();
    RecordError(source.GetError());
    RecordError(m_Working->GetError());
    source.Seek(0);
    m_Working->Seek(0);
}

// A root takes the fixed prefix as its base name and ignores the given name. A folder gets its
// parent's base name, a slash and its own creation name, so the folder B in A ends up as the
// prefix followed by /A/B.
CPackageStorageImpl::CPackageStorageImpl(std::string_view name, StreamOpenMode mode, BOOL direct,
                                         BOOL root, CPackageStorage* owner)
    : m_Owner(owner), m_BaseName(root ? std::string(kPackageUrlPrefix) : std::string(name)),
      m_Mode(mode), m_Direct(direct), m_Root(root)
{
}

CPackageStorageImpl::~CPackageStorageImpl() = default;

CPackageElement* CPackageStorageImpl::Find(std::string_view name) const
{
    // Removed elements stay in the list but are passed over. A removed name can therefore be
    // opened again as a new element next to the old one.
    for (const auto& element : m_Elements) {
        if (!element->m_IsRemoved && element->m_Name == name)
            return element.get();
    }
    return nullptr;
}

void CPackageStorageImpl::RecordError(StreamError error)
{
    if (error != kStreamNoError && m_Owner != nullptr)
        m_Owner->SetError(error);
}

// CPackageStream

CPackageStream::CPackageStream(std::string_view backingName, StreamOpenMode mode, BOOL /*direct*/)
    : CStorageStreamBase(mode)
{
    m_Data = new CPackageStreamImpl({}, backingName, mode, this); // held by its references
    SetMode(m_Data->GetMode());
}

CPackageStream::CPackageStream(CPackageStreamImpl* data)
    : CStorageStreamBase(data->GetMode()), m_Data(data)
{
    // The data outlived its former handle, and from here on its errors go to this one.
    m_Data->SetOwner(this);
}

CPackageStream::~CPackageStream()
{
    // The data may live on in the element list, so it must not keep a pointer to a handle that is
    // gone. The test leaves alone an owner that has been set since.
    if (m_Data->GetOwner() == this)
        m_Data->SetOwner(nullptr);
}

CStream* CPackageStream::GetBaseStream() const
{
    return m_Data->GetWorkingStream();
}

BOOL CPackageStream::CheckAccess(BOOL forWrite)
{
    return forWrite && !HasWrite(GetMode()) ? FALSE : TRUE;
}

BOOL CPackageStream::CheckOpenMode(StreamOpenMode /*mode*/)
{
    return TRUE;
}

std::uint32_t CPackageStream::Read(void* buffer, std::uint32_t n)
{
    // Handles go directly to the working stream and move its error into themselves, which leaves
    // the working stream ready for the next call.
    CStream& working = *m_Data->GetWorkingStream();
    const std::uint32_t got = working.Read(buffer, n);
    MoveError(working, *this);
    return got;
}

std::uint32_t CPackageStream::Write(const void* buffer, std::uint32_t n)
{
    if (!CheckAccess(TRUE)) {
        SetError(kStreamAccessDenied);
        return 0;
    }
    m_Data->MarkModified();
    CStream& working = *m_Data->GetWorkingStream();
    const std::uint32_t put = working.Write(buffer, n);
    MoveError(working, *this);
    return put;
}

std::uint32_t CPackageStream::Seek(std::int64_t p)
{
    CStream& working = *m_Data->GetWorkingStream();
    // Any negative position means the end. Large positions stop one below kStreamEnd, so that a
    // real number is never taken for that marker.
    const std::uint32_t position =
        p < 0 ? kStreamEnd : static_cast<std::uint32_t>(std::min<std::int64_t>(p, kStreamEnd - 1));
    const std::uint32_t at = working.Seek(position);
    MoveError(working, *this);
    return at;
}

std::uint32_t CPackageStream::Tell() const
{
    return m_Data->GetWorkingStream()->Tell();
}

void CPackageStream::Flush()
{
    CStream& working = *m_Data->GetWorkingStream();
    working.Flush();
    MoveError(working, *this);
}

BOOL CPackageStream::SetSize(std::uint32_t n)
{
    if (!CheckAccess(TRUE)) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    m_Data->MarkModified();
    CStream& working = *m_Data->GetWorkingStream();
    working.SetStreamSize(n);
    MoveError(working, *this);
    // PeekError also sees an error left by an earlier call, so reset the handle's error first if
    // the answer is to speak for this call alone.
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

std::uint32_t CPackageStream::GetSize() const
{
    return m_Data->GetDataSize();
}

BOOL CPackageStream::CopyTo(CStorageStreamBase& target)
{
    // The target is emptied and then brought to full size before any data moves, so a target that
    // cannot grow is found out early.
    target.SetSize(0);
    const std::uint32_t size = Seek(-1);
    if (target.SetSize(size) && size != 0) {
        Seek(0);
        target.Seek(0);
        std::array<std::uint8_t, kElementCopyPiece> piece{};
        std::uint32_t left = size;
        while (left > 0) {
            // A stream of 10000 bytes moves in pieces of 4096, 4096 and 1808. A short read or
            // write ends the loop.
            const std::uint32_t want = std::min(left, kElementCopyPiece);
            const std::uint32_t got = Read(piece.data(), want);
            if (got == 0 || target.Write(piece.data(), got) < got)
                break;
            left -= got;
            if (got < want)
                break;
        }
    }
    // The answer does not tell whether all bytes arrived. CopyElement therefore checks the errors
    // of both streams afterwards.
    return TRUE;
}

BOOL CPackageStream::Commit()
{
    Flush();
    // From now on RevertData leaves the content as it is.
    m_Data->MarkCommitted();
    return TRUE;
}

BOOL CPackageStream::Revert()
{
    return m_Data->RevertData();
}

BOOL CPackageStream::IsSame(const CStorageElement& other) const
{
    return &other == this ? TRUE : FALSE;
}

// CPackageStorage

CPackageStorage::CPackageStorage(CStream& stream, BOOL direct) : CStorageBase(kStreamRead)
{
    m_Data = new CPackageStorageImpl(stream, direct, this); // held by its references
    SetMode(m_Data->m_Mode);
}

CPackageStorage::CPackageStorage(std::string_view name, StreamOpenMode mode, BOOL direct, BOOL root)
    : CStorageBase(mode)
{
    m_Data = new CPackageStorageImpl(name, mode, direct, root, this); // held by its references
    SetMode(m_Data->m_Mode);
}

CPackageStorage::CPackageStorage(CPackageStorageImpl* data)
    : CStorageBase(data->m_Mode), m_Data(data)
{
    // Taking over as owner marks the folder as open: OpenSubStorage refuses another handle until
    // this one is destroyed.
    m_Data->m_Owner = this;
}

CPackageStorage::~CPackageStorage()
{
    if (m_Data->m_Root && m_Data->m_Direct)
        Commit();
    if (m_Data->m_Owner == this)
        m_Data->m_Owner = nullptr;
}

CStream* CPackageStorage::GetBaseStream() const
{
    return m_Data->m_Working;
}

BOOL CPackageStorage::CheckAccess(BOOL forWrite)
{
    return forWrite && !HasWrite(GetMode()) ? FALSE : TRUE;
}

BOOL CPackageStorage::CheckOpenMode(StreamOpenMode /*mode*/)
{
    return TRUE;
}

std::string CPackageStorage::GetName() const
{
    return m_Data->m_Name;
}

BOOL CPackageStorage::IsRoot() const
{
    return m_Data->m_Root;
}

void CPackageStorage::SetClassId(const CClassId& classId)
{
    m_Data->m_ClassId = classId;
}

CClassId CPackageStorage::GetClassId() const
{
    return m_Data->m_ClassId;
}

void CPackageStorage::MarkModified()
{
    m_Data->m_Modified = TRUE;
}

BOOL CPackageStorage::SetClass(const CClassId& classId, std::uint32_t format,
                               std::string_view userType)
{
    // The class information is kept in the data before the access check, so it is remembered even
    // when the storage is read-only and the call fails.
    m_Data->m_InfoClassId = classId;
    m_Data->m_InfoFormat = format;
    m_Data->m_InfoUserType = std::string(userType);
    if (!CheckAccess(TRUE)) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    SetClassId(classId);
    MarkModified();
    CCompObjStream compObj(*this, true);
    compObj.m_ClassId = classId;
    compObj.m_Format = format;
    compObj.m_UserType = std::string(userType);
    // The second information stream is written only when the first could be stored.
    if (compObj.Store()) {
        COleInfoStream ole(*this, true);
        ole.m_Flags = 0;
        ole.Store();
        SetError(ole.GetError());
    }
    SetError(compObj.GetError());
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CPackageStorage::SetConversionClass(const CClassId& /*classId*/, std::uint32_t /*format*/,
                                         std::string_view /*userType*/)
{
    return TRUE;
}

CClassId CPackageStorage::GetInfoClassId()
{
    // Only an existing class-information stream is read: opening a missing one would add it.
    if (!IsStream(CCompObjStream::kName))
        return CClassId();
    CCompObjStream compObj(*this, false);
    return compObj.Load() ? compObj.m_ClassId : CClassId();
}

std::uint32_t CPackageStorage::GetClipboardFormat()
{
    // The check comes first for the same reason as in GetInfoClassId; without the stream the
    // format is 0.
    if (!IsStream(CCompObjStream::kName))
        return 0;
    CCompObjStream compObj(*this, false);
    return compObj.Load() ? compObj.m_Format : 0;
}

std::string CPackageStorage::GetUserTypeName()
{
    if (!IsStream(CCompObjStream::kName))
        return {};
    CCompObjStream compObj(*this, false);
    return compObj.Load() ? compObj.m_UserType : std::string();
}

BOOL CPackageStorage::NeedsConversion()
{
    return FALSE;
}

void CPackageStorage::ListElements(CStorageInfoList& list)
{
    for (const auto& element : m_Data->m_Elements) {
        if (element->m_IsRemoved)
            continue;
        CStorageInfo info;
        info.name = element->m_Name;
        // Once a stream has been opened its working copy knows the current size; until then the
        // size noted in the element is used.
        info.size = element->m_Stream ? element->m_Stream->GetDataSize() : element->m_Size;
        info.flags = element->m_IsStorage ? kStorageInfoStorage : kStorageInfoStream;
        list.Append(info);
    }
}

BOOL CPackageStorage::CopyElement(CPackageElement& element, CStorageBase& target,
                                  std::string_view newName)
{
    const BOOL direct = m_Data->m_Direct;
    const std::string name = element.m_Name; // the element may move while it is opened
    if (element.m_IsStorage) {
        std::unique_ptr<CStorageBase> destination =
            target.OpenStorage(newName, kCopyTargetMode, direct);
        std::unique_ptr<CStorageBase> opened;
        CStorageBase* source = nullptr;
        // A folder that is already open is read through its existing handle, because a second open
        // would be refused. An element holding a compound file has no m_Storage and goes through
        // OpenStorage.
        if (element.m_Storage && element.m_Storage->m_Owner != nullptr) {
            source = element.m_Storage->m_Owner;
        } else {
            opened = OpenStorage(name, GetMode(), direct);
            source = opened.get();
        }
        if (source == nullptr || !destination) {
            SetError(kStreamAccessDenied);
            if (!destination)
                target.SetError(kStreamCannotCreate);
            return FALSE;
        }
        destination->SetClassId(source->GetClassId());
        source->CopyAllTo(*destination);
        // Read errors go to this storage and write errors to the target, so each side can tell
        // what happened to it. The destination is committed only when it has no error.
        SetError(source->GetError());
        const StreamError error = destination->GetError();
        if (error != kStreamNoError)
            target.SetError(error);
        else
            destination->Commit();
    } else {
        std::unique_ptr<CStorageStreamBase> destination =
            target.OpenStream(newName, kCopyTargetMode, direct);
        std::unique_ptr<CStorageStreamBase> opened;
        CStorageStreamBase* source = nullptr;
        // As with folders, an open stream is copied through its own handle, which moves that
        // handle's position.
        if (element.m_Stream && element.m_Stream->GetOwner() != nullptr) {
            source = element.m_Stream->GetOwner();
        } else {
            opened = OpenStream(name, GetMode(), direct);
            source = opened.get();
        }
        if (source == nullptr || !destination) {
            SetError(kStreamAccessDenied);
            if (!destination)
                target.SetError(kStreamCannotCreate);
            return FALSE;
        }
        source->CopyTo(*destination);
        SetError(source->GetError());
        const StreamError error = destination->GetError();
        if (error != kStreamNoError)
            target.SetError(error);
        else
            destination->Commit();
    }
    // An error that either storage had before the call also makes this FALSE.
    return PeekError() == kStreamNoError && target.PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CPackageStorage::CopyElementTo(std::string_view name, CStorageBase& target,
                                    std::string_view newName)
{
    // An empty name or a copy into the same storage is refused without setting an error; only a
    // name that is not found sets one.
    if (name.empty() || IsSame(target))
        return FALSE;
    CPackageElement* element = m_Data->Find(name);
    if (element == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    return CopyElement(*element, target, newName);
}

BOOL CPackageStorage::CopyAllTo(CStorageBase& target)
{
    if (IsSame(target))
        return FALSE;
    target.SetClassId(GetClassId());
    target.MarkModified();
    // The pointers are gathered first because opening elements may append to m_Elements, which
    // would invalidate a running iteration. The elements are allocated singly, so the pointers
    // survive such growth.
    std::vector<CPackageElement*> elements;
    for (const auto& element : m_Data->m_Elements) {
        if (!element->m_IsRemoved)
            elements.push_back(element.get());
    }
    for (CPackageElement* element : elements) {
        // The first element that fails ends the copy; elements copied before it stay in the
        // target.
        if (!CopyElement(*element, target, element->m_Name)) {
            SetError(target.PeekError());
            break;
        }
    }
    return PeekError() == kStreamNoError && target.PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CPackageStorage::Commit()
{
    // Nothing is ever written back into the package.
    return m_Data->m_Root ? FALSE : TRUE;
}

void CPackageStorage::RevertStorage(CPackageStorageImpl& data)
{
    auto& elements = data.m_Elements;
    for (auto it = elements.begin(); it != elements.end();) {
        CPackageElement& element = **it;
        element.m_IsRemoved = false;
        // Elements added since the start are dropped, and erase already gives the next position,
        // so only kept elements advance the iterator. A handle still open on a dropped stream
        // keeps its data through its own reference.
        if (element.m_IsNew) {
            it = elements.erase(it);
            continue;
        }
        if (element.m_Stream)
            element.m_Stream->RevertData();
        else if (element.m_Storage)
            RevertStorage(*element.m_Storage.Get());
        // This undoes Rename, which changes m_Name alone.
        element.m_Name = element.m_CreationName;
        element.m_Text = element.m_SavedText;
        ++it;
    }
}

BOOL CPackageStorage::Revert()
{
    RevertStorage(*m_Data.Get());
    return TRUE;
}

CPackageElement* CPackageStorage::FindOrAdd(std::string_view name, StreamOpenMode mode)
{
    if (CPackageElement* element = m_Data->Find(name))
        return element;
    // A missing element is added even under the do-not-create bit; the error is the only sign of
    // it, so callers have to look at the error as well as the returned pointer.
    if ((mode & kStreamNoCreate) != 0)
        SetError(MissingElementError(mode)); // the open goes on all the same
    auto element = std::make_unique<CPackageElement>();
    element->m_Name = std::string(name);
    // The creation name stays fixed from here on. It forms the backing name and is what Revert
    // goes back to.
    element->m_CreationName = element->m_Name;
    element->m_IsNew = true;
    m_Data->m_Elements.push_back(std::move(element));
    return m_Data->m_Elements.back().get();
}

std::unique_ptr<CStorageStreamBase> CPackageStorage::OpenStream(std::string_view name,
                                                                StreamOpenMode mode, BOOL direct)
{
    if (name.empty())
        return nullptr;
    CPackageElement* element = FindOrAdd(name, mode);
    // Only folders are refused here. An element holding a compound file may be opened as a plain
    // stream, which OpenSubStorage itself depends on.
    if (element->m_IsFolder) {
        SetError(kStreamAccessDenied);
        return nullptr;
    }
    if (element->m_Stream) {
        CPackageStreamImpl* data = element->m_Stream.Get();
        // One user at a time: a live handle or a compound file on this data blocks the open.
        if (data->IsInUse()) {
            SetError(kStreamAccessDenied);
            return nullptr;
        }
        data->ChangeMode(mode);
        return std::make_unique<CPackageStream>(data);
    }
    auto stream = std::make_unique<CPackageStream>(
        m_Data->m_BaseName + "/" + element->m_CreationName, mode, direct);
    // The element takes its own reference, so the working copy survives when the caller destroys
    // the handle, and the next open finds the written data.
    element->m_Stream = stream->GetData();
    stream->GetData()->SetElementName(name);
    return stream;
}

std::unique_ptr<CStorageBase> CPackageStorage::OpenSubStorage(std::string_view name,
                                                              StreamOpenMode mode, BOOL direct,
                                                              bool packageKind)
{
    if (name.empty())
        return nullptr;
    CPackageElement* element = FindOrAdd(name, mode);
    // The first use decides the kind. A folder is always reopened as a folder, whichever method
    // asks, and a new element becomes one only through OpenPackageStorage. An element already
    // holding a compound file takes the lower path even when packageKind is true.
    if (element->m_IsFolder || (!element->m_IsStorage && packageKind)) {
        if (!element->m_Storage) {
            if (element->m_Stream) {
                SetError(kStreamAccessDenied); // a stream element is no folder
                return nullptr;
            }
            element->m_IsFolder = true;
            element->m_IsStorage = true;
            auto storage = std::make_unique<CPackageStorage>(
                m_Data->m_BaseName + "/" + element->m_CreationName, mode, direct, FALSE);
            storage->GetData()->m_Name = std::string(name);
            element->m_Storage = storage->GetData();
            return storage;
        }
        CPackageStorageImpl* data = element->m_Storage.Get();
        if (data->m_Owner != nullptr) {
            SetError(kStreamAccessDenied);
            return nullptr;
        }
        // A folder opened with write after opens without it keeps its elements: its data takes
        // the wider mode.
        if (HasWrite(mode) && !HasWrite(data->m_Mode))
            data->m_Mode = mode;
        return std::make_unique<CPackageStorage>(data);
    }
    // The handle is opened only to create or find the stream data and to pass the in-use check;
    // the compound file itself works through a view.
    std::unique_ptr<CStorageStreamBase> opened = OpenStream(name, mode, direct);
    auto* stream = dynamic_cast<CPackageStream*>(opened.get());
    if (stream == nullptr) {
        SetError(MissingElementError(mode));
        return nullptr;
    }
    element->m_IsStorage = true;
    CPackageStreamImpl* data = stream->GetData();
    // The element must hold the data before the handle is destroyed on the next line, or data
    // would be left pointing to a freed object. With the handle gone, the data has no owner and
    // keeps its errors for the view to read.
    element->m_Stream = data;
    opened.reset();
    auto storage =
        std::make_unique<CCompoundStorage>(std::make_unique<CPackageElementView>(data), direct);
    // The mark is set only when the compound storage opened without an error.
    data->SetHoldsCompoundFile(storage->GetError() == kStreamNoError);
    return storage;
}

std::unique_ptr<CStorageBase> CPackageStorage::OpenStorage(std::string_view name,
                                                           StreamOpenMode mode, BOOL direct)
{
    return OpenSubStorage(name, mode, direct, false);
}

std::unique_ptr<CStorageBase> CPackageStorage::OpenPackageStorage(std::string_view name,
                                                                  StreamOpenMode mode, BOOL direct)
{
    return OpenSubStorage(name, mode, direct, true);
}

BOOL CPackageStorage::IsStream(std::string_view name)
{
    const CPackageElement* element = name.empty() ? nullptr : m_Data->Find(name);
    // An element counts as a storage whether it is a folder or holds a compound file, so IsStream
    // and IsStorage are never both TRUE for one name.
    return element != nullptr && !element->m_IsStorage ? TRUE : FALSE;
}

BOOL CPackageStorage::IsStorage(std::string_view name)
{
    const CPackageElement* element = name.empty() ? nullptr : m_Data->Find(name);
    return element != nullptr && element->m_IsStorage ? TRUE : FALSE;
}

BOOL CPackageStorage::Contains(std::string_view name)
{
    return !name.empty() && m_Data->Find(name) != nullptr ? TRUE : FALSE;
}

BOOL CPackageStorage::Remove(std::string_view name)
{
    if (name.empty())
        return FALSE;
    CPackageElement* element = m_Data->Find(name);
    if (element == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    // The element is only hidden, which lets Revert bring it back, and handles open on it go on
    // working.
    element->m_IsRemoved = true;
    return TRUE;
}

BOOL CPackageStorage::Rename(std::string_view oldName, std::string_view newName)
{
    if (oldName.empty() || newName.empty())
        return FALSE;
    // The new name is checked first, so renaming an existing element to its own name is refused as
    // well.
    if (m_Data->Find(newName) != nullptr) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    CPackageElement* element = m_Data->Find(oldName);
    if (element == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    element->m_Name = std::string(newName);
    return TRUE;
}

BOOL CPackageStorage::MoveElementTo(std::string_view name, CStorageBase& target,
                                    std::string_view newName)
{
    // Within one storage a move to a free name needs no copying. If the name is taken,
    // CopyElementTo refuses the same storage and the answer is FALSE.
    if (IsSame(target) && m_Data->Find(newName) == nullptr)
        return Rename(name, newName);
    // The element is removed only after a copy without errors, so a failed move leaves the
    // original in place.
    if (CopyElementTo(name, target, newName))
        return Remove(name);
    return FALSE;
}

BOOL CPackageStorage::CheckAllocation()
{
    return TRUE;
}

BOOL CPackageStorage::IsSame(const CStorageElement& other) const
{
    // Only the very same object counts; names and contents are not compared.
    return &other == this ? TRUE : FALSE;
}
