/*
 * Puts an owner test in front of the storage and stream operations of the Sot classes. While
 * IsOwner() holds, a call goes on to the Sot base; otherwise it stops here and answers with a
 * neutral value such as 0, FALSE or an empty string. Calls that change elements by name also
 * record kStreamGeneralError, while several others just report whether an error is already kept.
 * Opening an element goes through the inherited OpenInner, and the result is wrapped in a new
 * object of this layer. Both classes also register a factory and answer casts for both of their
 * base lines.
 */
#include "storage/api/sv_storage.h"

#include "storage/object/object_factory.h"
#include "storage/object/object_registry.h"

namespace {

/// Makes the factory of a persistent storage class into `home`: SvObject, then the Sot base,
/// are its super factories.
template <class T>
void MakeSvFactory(const CClassId& classId, const char* name, CObjectFactory& sotBase,
                   CObjectFactory** home)
{
    // `home` is the static pointer that ClassFactory() returns right after this call, so the
    // registration has to fill it.
    CObjectFactory& factory = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSvObjectFactory>(classId, name,
                                           [](SotObject** sotPart) -> SotObject* {
                                               auto* object =
                                                   new T(); // owned by its references from here on
                                               // The second pointer is optional. When given, it
                                               // receives the same SotObject part as the return
                                               // value, since the object has a single, virtually
                                               // inherited one.
                                               if (sotPart != nullptr)
                                                   *sotPart = object;
                                               return object;
                                           }),
        home);
    factory.AddSuperFactory(*SvObject::ClassFactory());
    factory.AddSuperFactory(sotBase);
}

} // namespace

// SvStorageStream

SvStorageStream::~SvStorageStream()
{
    // After this body SvObject is destroyed first and SotStorageStream next, and a virtual call
    // from a base destructor no longer reaches the DoWrite of this class with its owner test.
    SetBufferSize(0); // written through this class's DoWrite while the object is whole
}

CObjectFactory* SvStorageStream::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    // The Sot base's factory is an argument here, so it exists before this one is registered and
    // linked to it.
    if (s_Factory == nullptr)
        MakeSvFactory<SvStorageStream>(
            CClassId(0x89F1CAA0, 0x7010, 0x101B, 0x80, 0x4C, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD),
            "SvStorageStream", *SotStorageStream::ClassFactory(), &s_Factory);
    return s_Factory;
}

CObjectFactory* SvStorageStream::GetFactory() const
{
    return ClassFactory();
}

SotObject* SvStorageStream::Cast(const CObjectFactory* factory)
{
    // A null factory counts as a match for this class. The SvObject line is asked next and the Sot
    // line last, the same order in which the super factories were added.
    if (factory == nullptr || factory == ClassFactory())
        return static_cast<SvObject*>(this);
    if (SotObject* object = SvObject::Cast(factory))
        return object;
    return SotStorageStream::Cast(factory);
}

std::uint32_t SvStorageStream::DoRead(void* buffer, std::uint32_t count)
{
    // Without ownership the buffer stays untouched and 0 bytes are reported, with no error set
    // here.
    return IsOwner() ? SotStorageStream::DoRead(buffer, count) : 0;
}

std::uint32_t SvStorageStream::DoWrite(const void* buffer, std::uint32_t count)
{
    return IsOwner() ? SotStorageStream::DoWrite(buffer, count) : 0;
}

std::uint32_t SvStorageStream::DoSeek(std::uint32_t position)
{
    return IsOwner() ? SotStorageStream::DoSeek(position) : 0;
}

void SvStorageStream::DoFlush()
{
    if (IsOwner())
        SotStorageStream::DoFlush();
}

void SvStorageStream::DoSetSize(std::uint32_t size)
{
    if (IsOwner())
        SotStorageStream::DoSetSize(size);
}

BOOL SvStorageStream::Commit()
{
    if (IsOwner())
        return SotStorageStream::Commit();
    // The element is not touched. The refusal is recorded first and the result is then read back
    // from the stream's error state, so an error and a FALSE result go together.
    SetError(kStreamGeneralError);
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SvStorageStream::Revert()
{
    if (IsOwner())
        return SotStorageStream::Revert();
    SetError(kStreamGeneralError);
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

// SvStorage

CObjectFactory* SvStorage::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory == nullptr)
        MakeSvFactory<SvStorage>(
            CClassId(0xCD956821, 0x70B5, 0x101B, 0x80, 0x4C, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD),
            "SvStorage", *SotStorage::ClassFactory(), &s_Factory);
    return s_Factory;
}

CObjectFactory* SvStorage::GetFactory() const
{
    return ClassFactory();
}

SotObject* SvStorage::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return static_cast<SvObject*>(this);
    if (SotObject* object = SvObject::Cast(factory))
        return object;
    return SotStorage::Cast(factory);
}

std::unique_ptr<SvStorageStream> SvStorage::OpenStream(std::string_view name, StreamOpenMode mode,
                                                       std::uint32_t storageMode)
{
    // OpenInner adds deny-all to `mode` before the lambda sees it and derives `direct` from the
    // transacted bit: storageMode 0 gives TRUE, 0x10 gives FALSE. An inner error raised by the
    // open is cleared again if there was none before, so one failed open does not spoil the parent
    // storage for later calls.
    auto element =
        OpenInner(mode, storageMode, [name](CStorageBase& inner, StreamOpenMode m, BOOL direct) {
            return inner.OpenStream(name, m, direct);
        });
    // The pointer is not null even when the inner open gave no element, so it does not tell
    // whether the open worked.
    return std::make_unique<SvStorageStream>(std::move(element));
}

std::unique_ptr<SvStorage> SvStorage::OpenStorage(std::string_view name, StreamOpenMode mode,
                                                  std::uint32_t storageMode)
{
    auto element =
        OpenInner(mode, storageMode, [name](CStorageBase& inner, StreamOpenMode m, BOOL direct) {
            return inner.OpenStorage(name, m, direct);
        });
    return std::make_unique<SvStorage>(std::move(element));
}

BOOL SvStorage::Refuse()
{
    // SetError keeps the first code, so an earlier error survives this one; the caller gets FALSE
    // either way.
    SetError(kStreamGeneralError);
    return FALSE;
}

std::string SvStorage::GetName()
{
    return IsOwner() ? SotStorage::GetName() : GetNameField();
}

BOOL SvStorage::SetClass(const CClassId& classId, std::uint32_t format, std::string_view userType)
{
    // Without ownership nothing is set, and TRUE then means just that no error is kept, not that
    // the class was stored.
    if (!IsOwner())
        return GetError() == kStreamNoError ? TRUE : FALSE;
    return SotStorage::SetClass(classId, format, userType);
}

BOOL SvStorage::SetConversionClass(const CClassId& classId, std::uint32_t format,
                                   std::string_view userType)
{
    if (!IsOwner())
        return GetError() == kStreamNoError ? TRUE : FALSE;
    return SotStorage::SetConversionClass(classId, format, userType);
}

CClassId SvStorage::GetInfoClassId()
{
    if (IsOwner())
        return SotStorage::GetInfoClassId();
    // An empty class id could also be a real answer, so the error is what marks the refusal. The
    // format and user type queries below refuse without one.
    SetError(kStreamGeneralError);
    return CClassId();
}

std::uint32_t SvStorage::GetClipboardFormat()
{
    return IsOwner() ? SotStorage::GetClipboardFormat() : 0;
}

std::string SvStorage::GetUserTypeName()
{
    return IsOwner() ? SotStorage::GetUserTypeName() : std::string();
}

BOOL SvStorage::NeedsConversion()
{
    return IsOwner() ? SotStorage::NeedsConversion() : FALSE;
}

void SvStorage::ListElements(CStorageInfoList& list)
{
    // Without ownership the list stays as the caller passed it, including entries it already held.
    if (IsOwner())
        SotStorage::ListElements(list);
}

BOOL SvStorage::CopyElementTo(std::string_view name, SotStorage& destination,
                              std::string_view newName)
{
    // The test covers this storage, the source; the owner flag of `destination` is not looked at
    // here.
    return IsOwner() ? SotStorage::CopyElementTo(name, destination, newName) : Refuse();
}

BOOL SvStorage::CopyAllTo(SotStorage& destination)
{
    if (!IsOwner())
        return GetError() == kStreamNoError ? TRUE : FALSE;
    return SotStorage::CopyAllTo(destination);
}

BOOL SvStorage::Commit()
{
    // As in SetClass, the result without ownership reflects the kept error and says nothing about
    // data having been committed.
    if (!IsOwner())
        return GetError() == kStreamNoError ? TRUE : FALSE;
    return SotStorage::Commit();
}

BOOL SvStorage::Revert()
{
    if (!IsOwner())
        return GetError() == kStreamNoError ? TRUE : FALSE;
    return SotStorage::Revert();
}

BOOL SvStorage::IsStream(std::string_view name)
{
    // FALSE can mean that the name is no stream or that this storage is not the owner; no error
    // tells the two apart.
    return IsOwner() ? SotStorage::IsStream(name) : FALSE;
}

BOOL SvStorage::IsStorage(std::string_view name)
{
    return IsOwner() ? SotStorage::IsStorage(name) : FALSE;
}

BOOL SvStorage::Contains(std::string_view name)
{
    return IsOwner() ? SotStorage::Contains(name) : FALSE;
}

BOOL SvStorage::Remove(std::string_view name)
{
    return IsOwner() ? SotStorage::Remove(name) : Refuse();
}

BOOL SvStorage::Rename(std::string_view oldName, std::string_view newName)
{
    return IsOwner() ? SotStorage::Rename(oldName, newName) : Refuse();
}

BOOL SvStorage::MoveElementTo(std::string_view name, SotStorage& destination,
                              std::string_view newName)
{
    return IsOwner() ? SotStorage::MoveElementTo(name, destination, newName) : Refuse();
}
