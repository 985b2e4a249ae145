/*
 * Presents a compound file, or one storage inside it, as a storage element that can open, list,
 * copy, move and remove its children. A root element opens a file or stream and lets Init load or
 * create the directory tree; child elements share the same CCompoundFile and point at their own
 * entry. Errors arise in the shared file and are moved to the element whose call caused them.
 * Changes gather in the directory entries, and the file is committed only when the root element
 * commits, after its children.
 */
#include "storage/compound/compound_storage.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/compound_stream.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"
#include "storage/compound/storage_info_stream.h"
#include "storage/stream/temp_file.h"

#include <cstdio>

namespace {

constexpr StreamOpenMode kCopyMode = kStreamRead | kStreamTruncate;       // 9
constexpr StreamOpenMode kCopyTargetMode = kStreamWrite | kStreamDenyAll; // 0x802
constexpr StreamOpenMode kReadWriteBits = kStreamRead | kStreamWrite;
constexpr const char* kTempStorageName = "Temp Stg ";

// Finds the size by seeking to the end, then rewinds. The caller's position is lost, and the
// stream is left at 0.
std::uint32_t StreamSize(CStream& stream)
{
    const std::uint32_t size = stream.Seek(kStreamEnd);
    stream.Seek(0);
    return size;
}

} // namespace

// Opens the named file, or a temporary one when the name is empty. The entry stays null until Init
// succeeds, so a failed constructor leaves an element with an error and no entry, which the other
// methods have to expect.
CCompoundStorage::CCompoundStorage(const std::string& name, StreamOpenMode mode, BOOL direct)
    : CStorageBase(mode), m_Ref(std::make_shared<CCompoundFile>(), nullptr, mode), m_Name(name)
{
    if (m_Name.empty()) {
        m_Name = CreateTempName("stg");
        // Set only when a temporary name was really made, so the destructor does not delete a file
        // the caller named.
        m_RemoveFile = !m_Name.empty();
        if (m_Name.empty()) {
            SetError(kStreamCannotCreate);
            return;
        }
    }
    CCompoundFile& file = m_Ref.GetFile();
    if (!file.Open(m_Name, mode)) {
        file.MoveError(*this);
        return;
    }
    // Truncate asks for a new file unless kStreamNoCreate is also given. Init uses this only for a
    // stream that has content but does not load as a compound file; an empty stream is initialised
    // either way, if writing is allowed.
    const bool createAnew = (mode & kStreamTruncate) != 0 && (mode & kStreamNoCreate) == 0;
    Init(createAnew || m_RemoveFile, mode, direct);
    if (m_RemoveFile && GetEntry() != nullptr)
        GetEntry()->SetTemporary(TRUE);
}

// Works on a stream that stays the caller's, so the stream has to outlive this element, whose
// destructor may still commit to it. The base class is built first, so GetMode() already answers
// the mode when m_Ref takes it.
CCompoundStorage::CCompoundStorage(CStream& stream, BOOL direct)
    : CStorageBase(stream.IsWritable() ? kReadWriteBits : kStreamRead),
      m_Ref(std::make_shared<CCompoundFile>(), nullptr, GetMode())
{
    if (stream.GetError() != kStreamNoError) {
        SetError(stream.GetError());
        return;
    }
    m_Ref.GetFile().SetStream(&stream);
    OpenOnStream(direct);
}

// Takes the stream over. It must not be null, since its writability is read before the body runs;
// on an error it is not handed to the file and ends with this call.
CCompoundStorage::CCompoundStorage(std::unique_ptr<CStream> stream, BOOL direct)
    : CStorageBase(stream->IsWritable() ? kReadWriteBits : kStreamRead),
      m_Ref(std::make_shared<CCompoundFile>(), nullptr, GetMode())
{
    if (stream->GetError() != kStreamNoError) {
        SetError(stream->GetError());
        return;
    }
    m_Ref.GetFile().SetStream(std::move(stream));
    OpenOnStream(direct);
}

// Makes the element for a child entry. A null entry gives an element without read or write bits,
// which the open methods return to carry a refusal.
CCompoundStorage::CCompoundStorage(std::shared_ptr<CCompoundFile> file, CDirEntry* entry,
                                   StreamOpenMode mode)
    : CStorageBase(entry != nullptr ? mode : static_cast<StreamOpenMode>(mode & ~kReadWriteBits)),
      m_Ref(std::move(file), entry, mode)
{
    if (entry != nullptr)
        m_Name = entry->GetName();
}

CCompoundStorage::~CCompoundStorage()
{
    CDirEntry* entry = GetEntry();
    const bool usable = entry != nullptr && !entry->IsInvalid();
    // Two cases save on destruction: an element marked for auto commit, and a writable direct one
    // whose entry is still valid. A direct temporary file is not saved merely for being direct, as
    // it is deleted just below.
    if (IsAutoCommit() || (usable && entry->IsDirect() && HasWriteMode() && !m_RemoveFile))
        Commit();
    if (m_RemoveFile) {
        // The entry is let go before the file that owns the tree is closed, and the file is closed
        // before it is deleted, since some platforms refuse to delete an open file.
        m_Ref.SetEntry(nullptr, 0);
        GetFile().Close();
        std::remove(m_Name.c_str());
    }
}

void CCompoundStorage::OpenOnStream(BOOL direct)
{
    CCompoundFile& file = m_Ref.GetFile();
    const std::uint32_t size = StreamSize(*file.GetStream());
    file.SetPageSize(file.GetPageSize()); // counts the pages of the stream
    Init(size == 0, GetMode(), direct);
}

// Loads the content or makes a new file, then takes the root entry. Each early return leaves an
// error set and the entry null; only the last two lines make the element usable.
void CCompoundStorage::Init(bool createAnew, StreamOpenMode mode, BOOL direct)
{
    m_Root = true;
    CCompoundFile& file = m_Ref.GetFile();
    CStream& stream = *file.GetStream();
    bool loaded = false;
    if (StreamSize(stream) != 0) {
        // Two kinds of failure are told apart. An error recorded by the file is passed on and ends
        // the call even if createAnew is set; a plain refusal means the content is not in this
        // format, and only then may createAnew replace it.
        loaded = file.Load() != FALSE;
        if (file.GetError() != kStreamNoError) {
            file.MoveError(*this); // a damaged compound file
            return;
        }
        if (!loaded && !createAnew) {
            SetError(kStreamWrongFormat);
            return;
        }
    }
    if (!loaded) {
        // Making a new file writes it; a storage opened without write never does.
        if ((mode & kStreamWrite) == 0) {
            SetError(kStreamWrongFormat);
            return;
        }
        file.Init();
    }
    // Collects what either Load or Init recorded, so the root entry is not taken from a file in
    // error.
    file.MoveError(*this);
    if (PeekError() != kStreamNoError)
        return;
    CDirEntry* root = file.GetRootEntry();
    if (root == nullptr) {
        SetError(kStreamWrongFormat);
        return;
    }
    m_Ref.SetEntry(root, mode);
    root->SetDirect(direct);
}

CStream* CCompoundStorage::GetBaseStream() const
{
    return GetFile().GetStream();
}

// The reference does the check and records a refusal on this element. Methods here dereference
// GetEntry() straight after a TRUE answer, so it has to stay their first step.
BOOL CCompoundStorage::CheckAccess(BOOL forWrite)
{
    return m_Ref.CheckAccess(*this, forWrite);
}

BOOL CCompoundStorage::CheckOpenMode(StreamOpenMode mode)
{
    return CEntryRef::CheckOpenMode(*this, mode, GetEntry());
}

BOOL CCompoundStorage::IsDirect() const
{
    const CDirEntry* entry = GetEntry();
    return entry != nullptr && entry->IsDirect() ? TRUE : FALSE;
}

// The root answers the path it was opened with, not the name of its root entry. A child asks its
// entry, so a rename shows at once; without an entry it falls back on the name held since
// construction.
std::string CCompoundStorage::GetName() const
{
    if (!m_Root && GetEntry() != nullptr)
        return GetEntry()->GetName();
    return m_Name;
}

// Only the id goes into the record here. Marking the entry dirty is a separate call, which
// SetClass and CopyAllTo make right after.
void CCompoundStorage::SetClassId(const CClassId& classId)
{
    if (CDirEntry* entry = GetEntry())
        entry->GetRecord().SetClassId(classId);
}

CClassId CCompoundStorage::GetClassId() const
{
    const CDirEntry* entry = GetEntry();
    return entry != nullptr ? entry->GetRecord().GetClassId() : CClassId();
}

void CCompoundStorage::MarkModified()
{
    if (CDirEntry* entry = GetEntry())
        entry->SetDirty(TRUE);
}

// Stores the class in the entry's record and then in two information streams. The second stream is
// attempted only if the first was stored.
BOOL CCompoundStorage::SetClass(const CClassId& classId, std::uint32_t format,
                                std::string_view userType)
{
    if (!CheckAccess(TRUE))
        return FALSE;
    if (!HasWriteMode()) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    GetEntry()->GetRecord().SetClassId(classId);
    GetEntry()->SetDirty(TRUE);
    CCompObjStream compObj(*this, true);
    compObj.m_ClassId = classId;
    compObj.m_Format = format;
    compObj.m_UserType = std::string(userType);
    if (compObj.Store()) {
        COleInfoStream ole(*this, true);
        // Writing zero flags also clears an earlier conversion mark.
        ole.m_Flags = 0;
        ole.Store();
        SetError(ole.GetError());
    }
    SetError(compObj.GetError());
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundStorage::SetConversionClass(const CClassId& classId, std::uint32_t format,
                                          std::string_view userType)
{
    if (!CheckAccess(TRUE) || !SetClass(classId, format, userType))
        return FALSE;
    // This has to follow SetClass, which stores the same stream with its flags at 0 and would wipe
    // out the conversion mark.
    COleInfoStream ole(*this, true);
    ole.m_Flags = COleInfoStream::kConvertFlag;
    ole.Store();
    SetError(ole.GetError());
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

// A storage without readable class information is treated as normal: the file's error is taken
// away, so it does not surface in a later call, and an empty class id is answered.
CClassId CCompoundStorage::GetInfoClassId()
{
    CCompObjStream compObj(*this, false);
    if (!compObj.Load()) {
        GetFile().TakeError();
        return CClassId();
    }
    return compObj.m_ClassId;
}

std::uint32_t CCompoundStorage::GetClipboardFormat()
{
    return 0; // the class-information stream keeps no format
}

std::string CCompoundStorage::GetUserTypeName()
{
    CCompObjStream compObj(*this, false);
    if (!compObj.Load()) {
        GetFile().TakeError();
        return {};
    }
    return compObj.m_UserType;
}

// An information stream that cannot be loaded counts as no conversion needed, and its error is
// dropped from the file.
BOOL CCompoundStorage::NeedsConversion()
{
    COleInfoStream ole(*this, false);
    if (!ole.Load()) {
        GetFile().TakeError();
        return FALSE;
    }
    return (ole.m_Flags & COleInfoStream::kConvertFlag) != 0 ? TRUE : FALSE;
}

// Fills the list with names, sizes and kinds rather than entry pointers. Invalidated children are
// skipped, and a storage is listed with size 0. Without an entry the list stays as it was given.
void CCompoundStorage::ListElements(CStorageInfoList& list)
{
    const CDirEntry* entry = GetEntry();
    if (entry == nullptr)
        return;
    for (const auto& child : entry->GetChildren()) {
        if (child->IsInvalid())
            continue;
        CStorageInfo info;
        info.name = child->GetName();
        const bool stream = child->GetType() == kDirEntryStream;
        info.size = stream ? child->GetSize() : 0;
        info.flags = stream ? kStorageInfoStream : kStorageInfoStorage;
        list.Append(info);
    }
}

// An entry that Remove has invalidated may still be in the directory, but it counts as missing
// here. Lookups by name in this class go through this method so that they agree on that.
CDirEntry* CCompoundStorage::FindChild(std::string_view name) const
{
    const CDirEntry* entry = GetEntry();
    if (entry == nullptr || GetFile().GetDirectory() == nullptr)
        return nullptr;
    CDirEntry* child = GetFile().GetDirectory()->Find(*entry, name);
    return child != nullptr && !child->IsInvalid() ? child : nullptr;
}

BOOL CCompoundStorage::IsElementOpen(std::string_view name) const
{
    const CDirEntry* child = FindChild(name);
    return child != nullptr && child->GetRefCount() != 0 ? TRUE : FALSE;
}

// The answer 0 is ambiguous: it stands for a missing element, a storage or an empty stream.
std::uint32_t CCompoundStorage::GetElementSize(std::string_view name) const
{
    const CDirEntry* child = FindChild(name);
    return child != nullptr && child->GetType() == kDirEntryStream ? child->GetSize() : 0;
}

StreamOpenMode CCompoundStorage::ChildMode(StreamOpenMode mode) const
{
    // Inside a storage that may not be written (a read-only file) nothing may be written
    // either: the children open for reading only, whatever their callers ask for.
    if (HasWriteMode() || mode == kCopyMode)
        return mode;
    // Just the write bit goes; the sharing bits stay. In a read-only storage, kStreamWrite |
    // kStreamDenyAll becomes kStreamDenyAll alone.
    return static_cast<StreamOpenMode>(mode & ~kStreamWrite);
}

// Finds or creates the entry behind an open request. Null means refused, with the reason recorded
// on this storage. The two open methods pass a mode that ChildMode has already cut down.
CDirEntry* CCompoundStorage::PrepareChild(std::string_view name, StreamOpenMode mode,
                                          std::uint8_t type)
{
    // The mode itself must be one that shares correctly; the child's own opens are checked
    // once it is found.
    if (!CheckAccess(FALSE) || !CEntryRef::CheckOpenMode(*this, mode, nullptr))
        return nullptr;
    CCompoundFile& file = GetFile();
    CDirEntry* child = FindChild(name);
    if (child == nullptr && (mode & kStreamNoCreate) == 0) {
        // An element without a name is temporary. A storage then gets the fixed temporary name,
        // while a stream is created with the empty name.
        const bool unnamed = name.empty();
        const std::string_view made = unnamed && type == kDirEntryStorage ? kTempStorageName : name;
        child = file.GetDirectory()->Create(*GetEntry(), made, type);
        if (child != nullptr && unnamed)
            child->SetTemporary(TRUE);
    } else if (child != nullptr && type == kDirEntryStream && !name.empty()) {
        // Opening an existing stream by its name makes it permanent, even if it was marked
        // temporary before.
        child->SetTemporary(FALSE);
    }
    // The file's own error is dropped in favour of one that fits the request: a caller who wanted
    // to write hears that creation failed, a reader that nothing was found.
    if (child == nullptr) {
        file.TakeError();
        SetError((mode & kStreamWrite) != 0 ? kStreamCannotCreate : kStreamNotFound);
        return nullptr;
    }
    // The second check includes the opens the child already has, which could not be known before
    // it was found.
    if (!CEntryRef::CheckOpenMode(*this, mode, child))
        return nullptr;
    // A name held by the other kind counts as not found: asking for a stream "A" fails when "A" is
    // a storage.
    if (child->GetType() != type) {
        SetError(kStreamNotFound);
        return nullptr;
    }
    return child;
}

// The result is not null even on refusal; it then has no entry and carries the error, so callers
// can use it without a null test, as the recursive copy does.
std::unique_ptr<CCompoundStorage>
CCompoundStorage::OpenCompoundStorage(std::string_view name, StreamOpenMode mode, BOOL direct)
{
    const std::shared_ptr<CCompoundFile>& file = m_Ref.GetFileHolder();
    mode = ChildMode(mode);
    CDirEntry* child = PrepareChild(name, mode, kDirEntryStorage);
    if (child == nullptr) {
        auto none = std::make_unique<CCompoundStorage>(file, nullptr, mode);
        none->SetError(PeekError()); // the element answered carries the refusal too
        return none;
    }
    if (!GetEntry()->IsDirect())
        direct = FALSE; // a transacted storage makes transacted children
    if ((mode & kStreamWrite) != 0) {
        // The child's direct setting may be chosen only while this storage's entry has a single
        // reference. Otherwise the existing setting stands, and asking for a different one records
        // an access error.
        if (GetEntry()->GetRefCount() == 1)
            child->SetDirect(direct);
        if ((child->IsDirect() != FALSE) != (direct != FALSE))
            SetError(kStreamAccessDenied);
    }
    auto storage = std::make_unique<CCompoundStorage>(file, child, mode);
    file->MoveError(*storage);
    // A writable child commits itself when destroyed, so its changes reach its entry without an
    // explicit Commit.
    if ((mode & kStreamWrite) != 0)
        storage->SetAutoCommit(true);
    return storage;
}

std::unique_ptr<CCompoundStream> CCompoundStorage::OpenCompoundStream(std::string_view name,
                                                                      StreamOpenMode mode)
{
    const std::shared_ptr<CCompoundFile>& file = m_Ref.GetFileHolder();
    mode = ChildMode(mode);
    CDirEntry* child = PrepareChild(name, mode, kDirEntryStream);
    if (child == nullptr) {
        auto none = std::make_unique<CCompoundStream>(file, nullptr, mode);
        none->SetError(PeekError()); // the element answered carries the refusal too
        return none;
    }
    // A stream has no choice of its own: it is direct or transacted as its storage is.
    child->SetDirect(GetEntry()->IsDirect());
    // Only the first opener opens the entry's data; a later one shares what is already open.
    if (child->GetRefCount() == 0)
        child->OpenStream(FALSE);
    auto stream = std::make_unique<CCompoundStream>(file, child, mode);
    file->MoveError(*stream);
    // A transacted stream holds its changes back, so it is set to commit when the element goes
    // away.
    if (!child->IsDirect())
        stream->SetAutoCommit(true);
    return stream;
}

std::unique_ptr<CStorageStreamBase>
CCompoundStorage::OpenStream(std::string_view name, StreamOpenMode mode, BOOL /*direct*/)
{
    return OpenCompoundStream(name, mode);
}

std::unique_ptr<CStorageBase> CCompoundStorage::OpenStorage(std::string_view name,
                                                            StreamOpenMode mode, BOOL direct)
{
    return OpenCompoundStorage(name, mode, direct);
}

std::unique_ptr<CStorageBase> CCompoundStorage::OpenPackageStorage(std::string_view /*name*/,
                                                                   StreamOpenMode mode,
                                                                   BOOL /*direct*/)
{
    // The refusal is recorded on this storage; the element returned just has no entry.
    SetError(kStreamNotSupported);
    return std::make_unique<CCompoundStorage>(m_Ref.GetFileHolder(), nullptr, mode);
}

BOOL CCompoundStorage::IsStream(std::string_view name)
{
    if (!CheckAccess(FALSE))
        return FALSE;
    const CDirEntry* child = FindChild(name);
    return child != nullptr && child->GetType() == kDirEntryStream ? TRUE : FALSE;
}

BOOL CCompoundStorage::IsStorage(std::string_view name)
{
    if (!CheckAccess(FALSE))
        return FALSE;
    const CDirEntry* child = FindChild(name);
    return child != nullptr && child->GetType() == kDirEntryStorage ? TRUE : FALSE;
}

BOOL CCompoundStorage::Contains(std::string_view name)
{
    if (!CheckAccess(FALSE))
        return FALSE;
    return FindChild(name) != nullptr ? TRUE : FALSE;
}

BOOL CCompoundStorage::Remove(std::string_view name)
{
    if (!CheckAccess(TRUE))
        return FALSE;
    CDirEntry* child = FindChild(name);
    if (child == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    // The entry is marked, not erased. FindChild and ListElements stop showing it at once, while
    // the file itself is left alone until a commit.
    child->Invalidate(TRUE);
    GetEntry()->SetDirty(TRUE);
    return TRUE;
}

BOOL CCompoundStorage::Rename(std::string_view oldName, std::string_view newName)
{
    if (!CheckAccess(TRUE))
        return FALSE;
    // The outcome is read from the file's error, which the next line moves here.
    GetFile().GetDirectory()->Rename(*GetEntry(), oldName, newName);
    GetFile().MoveError(*this);
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

// Copies one child, recursing through CopyAllTo for a storage. Read errors are recorded on this
// storage and write errors on the target, so both have to be examined for the answer.
BOOL CCompoundStorage::CopyElementTo(std::string_view name, CStorageBase& target,
                                     std::string_view newName)
{
    if (!CheckAccess(FALSE) || !target.CheckAccess(TRUE))
        return FALSE;
    const CDirEntry* child = FindChild(name);
    if (child == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    const BOOL direct = IsDirect();
    if (child->GetType() == kDirEntryStorage) {
        // The source is opened with the read-only copy mode. The destination takes this storage's
        // direct setting, so a transacted storage asks for a transacted copy.
        std::unique_ptr<CStorageBase> source = OpenStorage(name, kCopyMode, FALSE);
        std::unique_ptr<CStorageBase> destination =
            target.OpenStorage(newName, kCopyTargetMode, direct);
        destination->SetClassId(source->GetClassId());
        source->CopyAllTo(*destination);
        SetError(source->GetError());
        // The destination is committed only when it shows no error; otherwise the error moves to
        // the target, because the destination element is about to be destroyed.
        const StreamError error = destination->GetError();
        if (error != kStreamNoError)
            target.SetError(error);
        else
            destination->Commit();
    } else {
        std::unique_ptr<CStorageStreamBase> source = OpenStream(name, kCopyMode, TRUE);
        std::unique_ptr<CStorageStreamBase> destination =
            target.OpenStream(newName, kCopyTargetMode, direct);
        source->CopyTo(*destination);
        SetError(source->GetError());
        const StreamError error = destination->GetError();
        if (error != kStreamNoError)
            target.SetError(error);
        else
            destination->Commit();
    }
    return PeekError() == kStreamNoError && target.PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundStorage::CopyAllTo(CStorageBase& target)
{
    // Copying a storage onto itself is refused, since the loop would then write to the elements it
    // reads.
    if (!CheckAccess(FALSE) || !target.CheckAccess(TRUE) || IsSame(target)) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    target.SetClassId(GetClassId());
    target.MarkModified();
    // The names are listed before the first copy, so elements that the copying adds to this
    // storage are not visited.
    CStorageInfoList list;
    ListElements(list);
    for (const CStorageInfo& info : list) {
        // Stops at the first failure. Elements copied before it stay in the target.
        if (!CopyElementTo(info.name, target, info.name)) {
            SetError(target.PeekError());
            break;
        }
    }
    return PeekError() == kStreamNoError && target.PeekError() == kStreamNoError ? TRUE : FALSE;
}

// Commits the children in order and, for the root only, then the entry and the file. A nested
// storage's commit therefore stops in the tree: the outer storages have to commit as well before
// its changes are stored.
BOOL CCompoundStorage::Commit()
{
    if (!CheckAccess(FALSE))
        return FALSE;
    if (!HasWriteMode()) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    CDirEntry& entry = *GetEntry();
    bool done = true;
    for (const auto& child : entry.GetChildren()) {
        // The first child that fails ends the loop and keeps the file from being committed;
        // children before it have already been committed.
        if (!child->Commit()) {
            done = false;
            break;
        }
        child->TakeBase();
    }
    if (done && m_Root && entry.Commit())
        GetFile().Commit();
    GetFile().MoveError(*this);
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

// Reverts what lies below this storage. Unlike Commit it does not ask for write mode.
BOOL CCompoundStorage::DiscardChanges()
{
    if (!CheckAccess(FALSE))
        return FALSE;
    GetEntry()->RevertBelow();
    GetFile().MoveError(*this);
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

// Moves a child by relinking its entry when source and target share one file and the name stays
// the same. In other cases, such as moving "A" to "B" or into another file, it copies and then
// removes.
BOOL CCompoundStorage::MoveElementTo(std::string_view name, CStorageBase& target,
                                     std::string_view newName)
{
    // The target must be a different storage; a new name within the same one is the work of
    // Rename.
    if (!CheckAccess(FALSE) || !target.CheckAccess(TRUE) || IsSame(target)) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    CDirEntry* child = FindChild(name);
    if (child == nullptr) {
        SetError(kStreamNotFound);
        return FALSE;
    }
    auto* other = dynamic_cast<CCompoundStorage*>(&target);
    if (other != nullptr && &other->GetFile() == &GetFile() && name == newName) {
        if (!child->CanMoveInto(*other->GetEntry())) {
            SetError(kStreamAccessDenied);
            return FALSE;
        }
        if (!GetFile().GetDirectory()->Move(*GetEntry(), *other->GetEntry(), name)) {
            // TakeError empties the file's error, so it is kept in a variable and given to both
            // storages.
            const StreamError error = GetFile().TakeError();
            SetError(error);
            other->SetError(error);
            return FALSE;
        }
        GetEntry()->SetDirty(TRUE);
        return TRUE;
    }
    // The original is removed only after the copy succeeded, so a failed move leaves it in place.
    if (CopyElementTo(name, target, newName))
        return Remove(name);
    GetFile().MoveError(*this);
    return FALSE;
}

BOOL CCompoundStorage::CheckAllocation()
{
    // The error handler is global. Saving and restoring it keeps the caller's handler in force
    // even if validation installs another.
    const StorageErrorHandler saved = g_storageErrorHandler;
    const int code = GetFile().Validate();
    g_storageErrorHandler = saved;
    return code == kAllocationConsistent ? TRUE : FALSE;
}

// Identity is that of the directory entry, not of the element object or its name: two elements
// opened on one entry are the same storage. An element of another class is never the same.
BOOL CCompoundStorage::IsSame(const CStorageElement& other) const
{
    const auto* storage = dynamic_cast<const CCompoundStorage*>(&other);
    return storage != nullptr && storage->GetEntry() == GetEntry() ? TRUE : FALSE;
}
