/*
 * Wraps the streams and storages of a compound file or a ZIP package in objects with class
 * factories, and turns their failures into stream errors. A SotStorage holds one inner storage,
 * chosen when it is constructed, and forwards its calls there; the streams and sub-storages it
 * opens wrap elements which that inner storage hands out. A SotStorageStream sends its device
 * operations to its element, or to the plain CStream device when it has none. Errors are copied
 * outward after the inner calls, and a storage keeps the first one it gets. Many calls report
 * success by testing that kept error, so one old failure makes later calls return FALSE until
 * ResetError.
 */
#include "storage/api/sot_storage.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/compound_storage.h"
#include "storage/object/object_factory.h"
#include "storage/object/object_registry.h"
#include "storage/package/package_storage.h"
#include "storage/package/zip_signature.h"
#include "storage/stream/cache_stream.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/stream_byte_device.h"

#include <vector>

namespace {

constexpr std::uint32_t kCopyPiece = 8192;
// Recorded by calls that need an inner storage when there is none. It is the general error code,
// so a caller can't tell this case from another general failure.
constexpr StreamError kNoStorage = kStreamGeneralError;

/// The device of a stream made on its own: a file for a name, else a cache stream.
CStreamByteDevice* MakeDevice(const std::string& name, StreamOpenMode mode)
{
    std::unique_ptr<CStream> stream;
    // The mode matters for a named file only; a cache stream is made without it.
    if (!name.empty())
        stream = std::make_unique<CFileStream>(name, mode);
    else
        stream = std::make_unique<CCacheStream>();
    return new CStreamByteDevice(stream.release(), TRUE); // reference counted; owns the stream
}

/// Makes the factory of a storage class into `home`, which Shutdown clears again.
template <class T>
void MakeSotFactory(const CClassId& classId, const char* name, CObjectFactory** home)
{
    // The registry gets the address of the caller's static pointer. The ClassFactory methods test
    // that pointer for null, so after Shutdown has cleared it their next call registers a new
    // factory.
    CObjectFactory& factory = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSotObjectFactory>(classId, name,
                                            [](SotObject** sotPart) -> SotObject* {
                                                auto* object =
                                                    new T(); // owned by its references from here on
                                                // A caller that doesn't want the SotObject pointer
                                                // separately may pass null; the same object is
                                                // returned either way.
                                                if (sotPart != nullptr)
                                                    *sotPart = object;
                                                return object;
                                            }),
        home);
    factory.AddSuperFactory(*SotObject::ClassFactory());
}

/// The error of an open that the inner storage refused: the one it recorded, else not found.
StreamError OpenFailure(const CStorageBase& inner)
{
    // Gives a real error in each case: an open that failed without a recorded code becomes
    // kStreamNotFound. Without this the wrapper made for the failed open would look like a good
    // one.
    const StreamError error = inner.PeekError();
    return error != kStreamNoError ? error : kStreamNotFound;
}

} // namespace

// SotStorageStream

SotStorageStream::SotStorageStream()
{
    SetWritable(TRUE);
}

SotStorageStream::SotStorageStream(const std::string& name, StreamOpenMode mode)
    : CStream(MakeDevice(name, mode))
{
    // Only the write bit of the mode decides this; a stream opened with read bits alone refuses
    // writing.
    SetWritable((mode & kStreamWrite) != 0 ? TRUE : FALSE);
}

SotStorageStream::SotStorageStream(std::unique_ptr<CStorageStreamBase> element)
    : m_element(std::move(element))
{
    // A null element is accepted and gives a stream that isn't writable. OpenSotStream relies on
    // this when the inner storage refuses an open, and sets the error on the stream afterwards.
    SetWritable(m_element && m_element->HasWriteMode() ? TRUE : FALSE);
    if (m_element)
        TakeElementError();
}

SotStorageStream::~SotStorageStream()
{
    // This has to happen in this destructor. Once the base class destructor runs, virtual calls no
    // longer reach the overrides here, so buffered bytes could not get to the element.
    SetBufferSize(0); // pending bytes reach the element before it goes
    m_element.reset();
}

CObjectFactory* SotStorageStream::ClassFactory()
{
    // Registered on first use, so the class has no factory until something asks for it.
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory == nullptr)
        MakeSotFactory<SotStorageStream>(
            CClassId(0xD7DEB420, 0xF902, 0x11D0, 0xAA, 0xA1, 0x00, 0xA0, 0x24, 0x9D, 0x55, 0x90),
            "SotStorageStream", &s_Factory);
    return s_Factory;
}

CObjectFactory* SotStorageStream::GetFactory() const
{
    return ClassFactory();
}

SotObject* SotStorageStream::Cast(const CObjectFactory* factory)
{
    // Null counts as a request for the object itself; a factory that isn't this class's own is
    // passed to the base class to answer.
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SotObject::Cast(factory);
}

void SotStorageStream::TakeElementError()
{
    // Called after element operations so that the stream's own error state, which callers test,
    // shows what went wrong below it.
    SetError(m_element->GetError());
}

std::uint32_t SotStorageStream::DoRead(void* buffer, std::uint32_t count)
{
    if (!m_element)
        return CStream::DoRead(buffer, count);
    // The count may be smaller than asked for; the element's error, taken next, tells a failure
    // from a plain end of data.
    const std::uint32_t got = m_element->Read(buffer, count);
    TakeElementError();
    return got;
}

std::uint32_t SotStorageStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (!m_element)
        return CStream::DoWrite(buffer, count);
    const std::uint32_t put = m_element->Write(buffer, count);
    TakeElementError();
    return put;
}

std::uint32_t SotStorageStream::DoSeek(std::uint32_t position)
{
    if (!m_element)
        return CStream::DoSeek(position);
    // The element takes a signed 64-bit position in which -1 means the end. Other positions are
    // widened from unsigned, so they can't turn negative: 0x80000000 arrives as 2147483648.
    const std::uint32_t at =
        m_element->Seek(position == kStreamEnd ? std::int64_t{-1} : std::int64_t{position});
    TakeElementError();
    return at;
}

void SotStorageStream::DoFlush()
{
    if (!m_element) {
        CStream::DoFlush();
        return;
    }
    m_element->Flush();
    TakeElementError();
}

void SotStorageStream::DoSetSize(std::uint32_t size)
{
    // Read before the size changes, because it decides below whether the position still lies
    // inside the stream. With position 100, a new size of 40 moves the stream to 40, while a new
    // size of 200 leaves it at 100.
    const std::uint32_t position = Tell();
    if (m_element) {
        m_element->SetSize(size);
        TakeElementError();
    } else {
        CStream::DoSetSize(size);
    }
    if (size < position)
        Seek(size);
}

void SotStorageStream::ResetError()
{
    // Both levels must be cleared. An error left in the element would come back with the next
    // TakeElementError.
    CStream::ResetError();
    if (m_element)
        m_element->ResetError();
}

void SotStorageStream::SyncStream()
{
    if (!m_element)
        return;
    // Brings this stream back in step with its element: the element is flushed, and the stream's
    // buffer then restarts at the position the element reports. Without an element there is
    // nothing to match.
    m_element->Flush();
    const std::uint32_t position = m_element->Tell();
    TakeElementError();
    ResetBufferAt(position);
}

BOOL SotStorageStream::Commit()
{
    if (m_element) {
        // The order matters: first this stream's buffer goes to the element, then the element's
        // own pending data is flushed, and only then is it committed. If either step leaves an
        // error in the element, the commit is skipped and the error is passed on. A stream without
        // an element commits nothing and just reports its error state.
        Flush();
        m_element->Flush();
        if (m_element->PeekError() == kStreamNoError)
            m_element->Commit();
        TakeElementError();
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorageStream::Revert()
{
    if (m_element) {
        // The buffer is cleared before the element goes back, since its contents belong to the
        // state being given up.
        ClearBuffer();
        m_element->Revert();
        TakeElementError();
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorageStream::CopyTo(SotStorageStream& destination)
{
    Flush();
    destination.ClearBuffer();
    // With elements on both sides the copy is left to them. If either side is a plain stream, the
    // data goes through the two streams in pieces of at most kCopyPiece bytes.
    if (m_element && destination.m_element) {
        m_element->CopyTo(*destination.m_element);
        TakeElementError();
        return GetError() == kStreamNoError ? TRUE : FALSE;
    }
    const std::uint32_t position = Tell();
    destination.DoSetSize(0);
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (;;) {
        const std::uint32_t got = Read(piece.data(), kCopyPiece);
        if (got == 0)
            break;
        // A short write stops the copy and is recorded on the source stream, because the return
        // value is taken from there.
        if (destination.Write(piece.data(), got) < got) {
            SetError(kStreamGeneralError);
            break;
        }
    }
    destination.Seek(position);
    Seek(position);
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

std::uint32_t SotStorageStream::GetSize()
{
    // The size is the position reached by seeking to the end, so the call moves the stream and
    // then puts it back.
    const std::uint32_t position = Tell();
    const std::uint32_t size = Seek(kStreamEnd);
    Seek(position);
    return size;
}

// SotStorage

SotStorage::SotStorage() = default;

SotStorage::SotStorage(const std::string& name, StreamOpenMode openMode, std::uint32_t storageMode)
    : m_name(name)
{
    CreateStorage(openMode, storageMode);
}

SotStorage::SotStorage(std::unique_ptr<CStorageBase> element)
{
    // A null element leaves a storage without an inner one. Calls on it don't crash: they record
    // kNoStorage or give an empty answer.
    if (!element)
        return;
    // Name, root flag and error are read before the move, after which the element pointer is
    // empty.
    m_name = element->GetName();
    m_isRoot = element->IsRoot() != FALSE;
    SetError(element->GetError());
    m_storage = std::move(element);
}

SotStorage::SotStorage(CStream& stream)
{
    // The stream stays the caller's and must outlive this object, since the inner storage works on
    // it and may still commit to it on destruction.
    OpenOnStream(stream);
}

SotStorage::SotStorage(CStream* stream, std::uint32_t deleteFlag)
{
    if (stream == nullptr)
        return;
    OpenOnStream(*stream);
    TakeInnerError();
    m_stream = stream;
    // Only the lowest bit counts: 1 and 3 hand the stream over, 0 and 2 leave it with the caller,
    // who must then keep it alive longer than this storage.
    if ((deleteFlag & 1) != 0)
        m_ownedStream.reset(stream);
}

SotStorage::~SotStorage()
{
    m_storage.reset(); // may commit into the stream, which goes after it
    m_ownedStream.reset();
}

void SotStorage::CreateStorage(StreamOpenMode openMode, std::uint32_t storageMode)
{
    // Opening by name makes a compound storage without looking for a ZIP signature; that check
    // belongs to OpenOnStream.
    m_ownedStream = std::make_unique<CFileStream>(m_name, openMode);
    m_stream = m_ownedStream.get();
    // Direct is the opposite of transacted: it is TRUE when the kStorageTransacted bit is missing
    // from the mode.
    const BOOL direct = (storageMode & kStorageTransacted) == 0 ? TRUE : FALSE;
    m_storage = std::make_unique<CCompoundStorage>(*m_stream, direct);
    TakeInnerError();
}

void SotStorage::OpenOnStream(CStream& stream)
{
    // Recorded before the inner storage exists, so a stream that was already in error keeps that
    // code as the first one. Both storages below get FALSE; for the compound storage this means
    // not direct, so changes wait for a commit.
    SetError(stream.GetError());
    // A ZIP package gets the package storage, which keeps a copy of it and writes nothing back.
    if (IsZipStream(&stream))
        m_storage = std::make_unique<CPackageStorage>(stream, FALSE);
    else
        m_storage = std::make_unique<CCompoundStorage>(stream, FALSE);
}

CObjectFactory* SotStorage::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory == nullptr)
        MakeSotFactory<SotStorage>(
            CClassId(0x980CE7E0, 0xF905, 0x11D0, 0xAA, 0xA1, 0x00, 0xA0, 0x24, 0x9D, 0x55, 0x90),
            "SotStorage", &s_Factory);
    return s_Factory;
}

CObjectFactory* SotStorage::GetFactory() const
{
    return ClassFactory();
}

SotObject* SotStorage::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SotObject::Cast(factory);
}

BOOL SotStorage::IsStorageFile(const std::string& /*name*/)
{
    return TRUE;
}

BOOL SotStorage::IsStorageFile(CStream* stream)
{
    if (stream == nullptr)
        return FALSE;
    // The tests read from the stream, so its position is saved and restored and the caller can go
    // on from where it was.
    const std::uint32_t position = stream->Tell();
    const BOOL storage = IsZipStream(stream) || CCompoundFile::IsCompoundStream(*stream);
    stream->Seek(position);
    return storage;
}

void SotStorage::SetError(StreamError code)
{
    // The first error wins, as later ones are often only its consequences. Passing kStreamNoError
    // changes nothing, which lets callers hand over any result without testing it.
    if (m_error == kStreamNoError)
        m_error = code;
}

StreamError SotStorage::GetError() const
{
    // A kept code with the top bit set is reported as no error. From other codes the next bit is
    // stripped, so 0x40000005 is reported as 5.
    if ((m_error & 0x80000000u) != 0)
        return kStreamNoError;
    return m_error & 0x3FFFFFFFu;
}

void SotStorage::TakeInnerError()
{
    if (m_storage)
        SetError(m_storage->GetError());
}

CStream* SotStorage::GetBaseStream() const
{
    return m_storage ? m_storage->GetBaseStream() : nullptr;
}

std::string SotStorage::GetName()
{
    // Asked of the inner storage once and then kept; a name that is already set is not refreshed.
    if (m_storage && m_name.empty())
        m_name = m_storage->GetName();
    return m_name;
}

BOOL SotStorage::CheckAllocation()
{
    // With no inner storage there is nothing to check, which counts as good.
    return m_storage ? m_storage->CheckAllocation() : TRUE;
}

void SotStorage::ResetError()
{
    // Clears the inner storage too, or its old error would return with the next TakeInnerError.
    m_error = kStreamNoError;
    if (m_storage)
        m_storage->ResetError();
}

BOOL SotStorage::SetClass(const CClassId& classId, std::uint32_t format, std::string_view userType)
{
    if (!m_storage)
        SetError(kNoStorage);
    else
        m_storage->SetClass(classId, format, userType);
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::SetConversionClass(const CClassId& classId, std::uint32_t format,
                                    std::string_view userType)
{
    if (!m_storage)
        SetError(kNoStorage);
    else
        m_storage->SetConversionClass(classId, format, userType);
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

CClassId SotStorage::GetInfoClassId()
{
    if (m_storage)
        return m_storage->GetInfoClassId();
    // The empty class id is returned together with a recorded error, so a caller can tell it from
    // a storage that has no class set.
    SetError(kNoStorage);
    return CClassId();
}

std::uint32_t SotStorage::GetClipboardFormat()
{
    if (m_storage)
        return m_storage->GetClipboardFormat();
    SetError(kNoStorage);
    return 0;
}

std::string SotStorage::GetUserTypeName()
{
    if (m_storage)
        return m_storage->GetUserTypeName();
    SetError(kNoStorage);
    return {};
}

BOOL SotStorage::NeedsConversion()
{
    if (m_storage)
        return m_storage->NeedsConversion();
    SetError(kNoStorage);
    return FALSE;
}

void SotStorage::ListElements(CStorageInfoList& list)
{
    // Without an inner storage the list stays as it was and no error is recorded.
    if (m_storage)
        m_storage->ListElements(list);
}

BOOL SotStorage::CopyElementTo(std::string_view name, SotStorage& destination,
                               std::string_view newName)
{
    if (!m_storage || !destination.m_storage) {
        SetError(kNoStorage);
        return FALSE;
    }
    m_storage->CopyElementTo(name, *destination.m_storage, newName);
    TakeInnerError();
    // Either side can fail, so both inner errors are collected and the destination's is then
    // copied here. An error the destination already had before the call therefore makes this call
    // return FALSE as well.
    destination.TakeInnerError();
    SetError(destination.GetError());
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::CopyAllTo(SotStorage& destination)
{
    if (!m_storage || !destination.m_storage) {
        SetError(kNoStorage);
        return FALSE;
    }
    m_storage->CopyAllTo(*destination.m_storage);
    TakeInnerError();
    // These two values are members of this wrapper, not of the inner storage, so the inner copy
    // can't carry them and they are handed over here.
    destination.m_keyText = m_keyText;
    destination.m_formatVersion = m_formatVersion;
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::Commit()
{
    if (!m_storage)
        SetError(kNoStorage);
    else if (!m_storage->Commit())
        TakeInnerError();
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::Revert()
{
    if (!m_storage)
        SetError(kNoStorage);
    else if (!m_storage->Revert())
        TakeInnerError();
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::IsStream(std::string_view name)
{
    // This query and the two after it answer FALSE without an inner storage and record no error,
    // unlike the calls that change something.
    return m_storage ? m_storage->IsStream(name) : FALSE;
}

BOOL SotStorage::IsStorage(std::string_view name)
{
    return m_storage ? m_storage->IsStorage(name) : FALSE;
}

BOOL SotStorage::Contains(std::string_view name)
{
    return m_storage ? m_storage->Contains(name) : FALSE;
}

BOOL SotStorage::Remove(std::string_view name)
{
    if (!m_storage) {
        SetError(kNoStorage);
        return FALSE;
    }
    m_storage->Remove(name);
    TakeInnerError();
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::Rename(std::string_view oldName, std::string_view newName)
{
    if (!m_storage) {
        SetError(kNoStorage);
        return FALSE;
    }
    m_storage->Rename(oldName, newName);
    TakeInnerError();
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL SotStorage::MoveElementTo(std::string_view name, SotStorage& destination,
                               std::string_view newName)
{
    if (!m_storage || !destination.m_storage) {
        SetError(kNoStorage);
        return FALSE;
    }
    m_storage->MoveElementTo(name, *destination.m_storage, newName);
    // Errors are gathered from both sides in the same way as in CopyElementTo.
    TakeInnerError();
    destination.TakeInnerError();
    SetError(destination.GetError());
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

std::unique_ptr<SotStorageStream>
SotStorage::OpenSotStream(std::string_view name, StreamOpenMode mode, std::uint32_t storageMode)
{
    if (!m_storage) {
        SetError(kNoStorage);
        return nullptr;
    }
    // Filled by the callback below through a reference, while OpenInner runs, and read after it
    // returns. Null is returned only when there is no inner storage; a refused open still gives a
    // stream, so callers must test its error as well as the pointer.
    StreamError failure = kStreamNoError;
    auto element = OpenInner(mode, storageMode,
                             [name, &failure](CStorageBase& inner, StreamOpenMode m, BOOL direct) {
                                 auto opened = inner.OpenStream(name, m, direct);
                                 if (!opened)
                                     failure = OpenFailure(inner);
                                 return opened;
                             });
    auto stream = std::make_unique<SotStorageStream>(std::move(element));
    stream->SetError(failure); // an open the inner storage refused reads and writes nothing
    // Truncation is carried out here on the finished stream, after any open error has been set on
    // it.
    if ((mode & kStreamTruncate) != 0)
        stream->SetStreamSize(0);
    return stream;
}

std::unique_ptr<SotStorage> SotStorage::OpenSotStorage(std::string_view name, StreamOpenMode mode,
                                                       std::uint32_t storageMode)
{
    if (!m_storage) {
        SetError(kNoStorage);
        return nullptr;
    }
    StreamError failure = kStreamNoError;
    auto element = OpenInner(mode, storageMode,
                             [name, &failure](CStorageBase& inner, StreamOpenMode m, BOOL direct) {
                                 auto opened = inner.OpenStorage(name, m, direct);
                                 if (!opened)
                                     failure = OpenFailure(inner);
                                 return opened;
                             });
    // As with streams, a refused open gives an object that isn't null: it has no inner storage and
    // carries the error.
    auto storage = std::make_unique<SotStorage>(std::move(element));
    storage->SetError(failure);
    return storage;
}

std::unique_ptr<CStream> SotStorage::CopyToMemoryStream()
{
    auto memory = std::make_unique<CMemoryStream>(32768, 32768);
    bool copied = false;
    {
        // The inner scope ends the temporary storage before the memory stream is handed out,
        // because the storage works on that stream and may write to it while being destroyed. It
        // isn't opened direct, so the explicit Commit is what puts the copied elements into the
        // stream.
        SotStorage temporary(*memory);
        copied = CopyAllTo(temporary) != FALSE;
        if (copied)
            temporary.Commit();
    }
    // Null also results when this storage already held an error before the call, since CopyAllTo
    // then returns FALSE.
    if (!copied)
        return nullptr;
    return memory;
}
