/*
 * Holds data for transfer between objects and converts it from one medium to another on request. A
 * CDataItem is a format plus its media: a transfer object, a stream or a storage. GetStream and
 * GetStorage build a missing medium from one that is there and keep the result in the item. The
 * mode given to the setters and getters decides who owns a medium, and the item's flags record it.
 * SotDataObject matches requests against a format list, and its FillData copies what GetData
 * supplies into the media the caller's item already has. SotDataMemberObject looks among its own
 * items first and then asks the object it wraps.
 */
#include "storage/api/data_object.h"

#include "storage/api/sot_storage.h"
#include "storage/object/object_factory.h"
#include "storage/object/object_registry.h"
#include "storage/stream/cache_stream.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr std::uint32_t kDataCopyPiece = 8192;
constexpr StreamOpenMode kTemporaryMode = kStreamRead | kStreamWrite | kStreamDenyAll; // 0x803

/// Makes the factory of a data-transfer class into `home`, with its super factory.
template <class T>
void MakeDataFactory(const CClassId& classId, const char* name, CObjectFactory& super,
                     CObjectFactory** home)
{
    // ClassFactory returns the pointer behind `home` straight after this call, so it relies on
    // AddFactory storing the new factory there.
    CObjectFactory& factory = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSotObjectFactory>(classId, name,
                                            [](SotObject** sotPart) -> SotObject* {
                                                auto* object =
                                                    new T(); // owned by its references from here on
                                                if (sotPart != nullptr)
                                                    *sotPart = object;
                                                return object;
                                            }),
        home);
    factory.AddSuperFactory(super);
}

/// A new, empty compound storage on a cache stream that it owns.
CRefHolder<SotStorage> NewTemporaryStorage()
{
    return CRefHolder<SotStorage>(new SotStorage(new CCacheStream, 1));
}

CRefHolder<SotStorageStream> NewTemporaryStream()
{
    return CRefHolder<SotStorageStream>(new SotStorageStream(std::string(), kTemporaryMode));
}

bool TargetsEqual(const CDataTargetDevice* a, const CDataTargetDevice* b)
{
    // Also covers two absent devices; the line below then treats one absent device as different
    // from a present one.
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && a->Equals(*b);
}

} // namespace

// CDataFormat

CDataFormat::CDataFormat(const CDataFormat& other)
    : m_Format(other.m_Format), m_Target(other.m_Target ? other.m_Target->Clone() : nullptr),
      m_Aspects(other.m_Aspects), m_Media(other.m_Media)
{
}

CDataFormat& CDataFormat::operator=(const CDataFormat& other)
{
    if (this != &other) {
        m_Format = other.m_Format;
        // Each format has its own clone of the target device, so changing or destroying one format
        // leaves its copies intact.
        m_Target = other.m_Target ? other.m_Target->Clone() : nullptr;
        m_Aspects = other.m_Aspects;
        m_Media = other.m_Media;
    }
    return *this;
}

void CDataFormat::SetTarget(const CDataTargetDevice* target)
{
    m_Target = target != nullptr ? target->Clone() : nullptr;
}

bool operator==(const CDataFormat& a, const CDataFormat& b)
{
    // Equality needs identical media and aspect masks, whereas Matches is content with one common
    // bit in each.
    return a.m_Format == b.m_Format && a.m_Media == b.m_Media && a.m_Aspects == b.m_Aspects &&
           TargetsEqual(a.m_Target.get(), b.m_Target.get());
}

bool CDataFormat::Matches(const CDataFormat& request) const
{
    // Format 0 in the request is a wildcard that skips the aspect, media and target tests too. The
    // rule is one-sided: a 0 in this format gets no such treatment.
    if (request.m_Format == 0)
        return true;
    // The masks need only overlap: aspects 5 (binary 101) satisfy a request for 4, but not one for
    // 2. Format and target must be equal.
    return (m_Aspects & request.m_Aspects) != 0 && m_Format == request.m_Format &&
           (m_Media & request.m_Media) != 0 && TargetsEqual(m_Target.get(), request.m_Target.get());
}

// CDataItem

CDataItem::CDataItem(const CDataItem& other) : CDataFormat(other)
{
    // Copy mode gives the new item its own object, stream and storage, so neither item depends on
    // the lifetime of the other.
    SetData(other, kDataCopy);
}

CDataItem& CDataItem::operator=(const CDataItem& other)
{
    if (this != &other) {
        CDataFormat::operator=(other);
        SetData(other, kDataCopy);
    }
    return *this;
}

CDataItem::~CDataItem()
{
    Clear();
}

void CDataItem::ReleaseMemory()
{
    if ((m_Flags & kOwnsMemory) != 0)
        std::free(m_Memory);
    m_Memory = nullptr;
    m_Flags &= ~kOwnsMemory;
    // m_Size is shared by the memory and stream media, so it must survive while a stream still
    // uses it.
    if (!m_Stream)
        m_Size = 0;
}

void CDataItem::Clear()
{
    ReleaseMemory();
    // Only the object needs its flag here, because it is a plain pointer. Stream and storage are
    // counted references, and dropping them is right whether they are owned or shared.
    if ((m_Flags & kOwnsObject) != 0)
        delete m_Object;
    m_Object = nullptr;
    m_Stream.Clear();
    m_Storage.Clear();
    m_Flags = 0;
}

BOOL CDataItem::HasMedia(std::uint16_t mask) const
{
    // Reports only the media held now, not those that could be made. An item with just a transfer
    // object answers FALSE for a stream until GetStream has built one.
    std::uint16_t present = 0;
    if (m_Memory != nullptr)
        present |= kDataMediumMemory;
    if (m_Stream)
        present |= kDataMediumStream;
    if (m_Storage)
        present |= kDataMediumStorage;
    return (present & mask) != 0 ? TRUE : FALSE;
}

BOOL CDataItem::HasData() const
{
    return m_Memory != nullptr || m_Object != nullptr || m_Storage || m_Stream ? TRUE : FALSE;
}

void CDataItem::SetData(const CDataItem& other, int mode)
{
    // Hold the other's media first: the other item may be this one's own source.
    const CRefHolder<SotStorageStream> stream = other.m_Stream;
    const CRefHolder<SotStorage> storage = other.m_Storage;
    CDataTransferObject* object = other.m_Object;
    const std::uint32_t size = other.m_Size;
    const std::uint32_t position = other.m_StreamPosition;
    if (&other == this)
        return;
    Clear();
    if (object != nullptr)
        SetObject(object, mode);
    if (stream) {
        // SetStream takes the stream's current position as the start of the data, so the source
        // stream must first stand at the recorded start.
        stream->Seek(position);
        SetStream(stream.Get(), size, mode);
    }
    if (storage)
        SetStorage(storage.Get(), mode);
}

void CDataItem::SetMemory(const void* /*block*/, std::uint32_t /*size*/, int /*mode*/)
{
    // The memory medium is not used.
}

void CDataItem::SetObject(CDataTransferObject* object, int mode)
{
    if ((m_Flags & kOwnsObject) != 0)
        delete m_Object;
    m_Object = nullptr;
    m_Flags &= ~kOwnsObject;
    if (object == nullptr)
        return;
    // Copying works through an empty object of the same kind that then takes over the content. If
    // MakeEmpty yields nothing, the item is left without an object.
    if (mode == kDataCopy) {
        std::unique_ptr<CDataTransferObject> copy = object->MakeEmpty();
        if (copy) {
            copy->CopyFrom(*object);
            m_Object = copy.release(); // owned: deleted by Clear
            m_Flags |= kOwnsObject;
        }
    } else {
        // In share mode the item keeps a bare pointer without owning it, so the caller must keep
        // the object alive as long as the item may use it.
        m_Object = object;
        if (mode == kDataTakeOver)
            m_Flags |= kOwnsObject;
    }
}

void CDataItem::SetStorage(SotStorage* storage, int mode)
{
    if (storage == nullptr) {
        m_Storage.Clear();
        return;
    }
    if (mode == kDataCopy) {
        CRefHolder<SotStorage> copy = NewTemporaryStorage();
        storage->CopyAllTo(*copy.Get());
        m_Storage = copy;
    } else {
        m_Storage = storage;
    }
    // The flag does not control lifetime, which the reference count handles. It tells GetStorage
    // whether a take-over may hand out this very storage or must hand out a copy.
    if (mode != kDataShare)
        m_Flags |= kOwnsStorage;
    else
        m_Flags &= ~kOwnsStorage;
}

void CDataItem::SetStream(SotStorageStream* stream, std::uint32_t size, int mode)
{
    if (stream == nullptr) {
        m_Stream.Clear();
        return;
    }
    // The data may begin in the middle of a stream, so its start is recorded before anything below
    // moves the position.
    m_StreamPosition = stream->Tell();
    m_Size = size;
    if (mode == kDataCopy) {
        CRefHolder<SotStorageStream> copy = NewTemporaryStream();
        // The whole stream is copied, including what lies before the data, so that
        // m_StreamPosition is valid in the copy as well. Both streams are then set back to that
        // start.
        stream->Seek(0);
        stream->CopyTo(*copy.Get());
        stream->Seek(m_StreamPosition);
        copy->Seek(m_StreamPosition);
        m_Stream = copy;
    } else {
        m_Stream = stream;
    }
    if (mode != kDataShare)
        m_Flags |= kOwnsStream;
    else
        m_Flags &= ~kOwnsStream;
}

void CDataItem::SetStreamToEnd(SotStorageStream* stream, int mode)
{
    if (stream == nullptr)
        return;
    const std::uint32_t position = stream->Tell();
    // Measures from the current position to the end and then restores the position, because
    // SetStream reads it as the start. At position 40 in a stream of 100 bytes the size becomes
    // 60.
    const std::uint32_t end = stream->Seek(kStreamEnd);
    stream->Seek(position);
    SetStream(stream, end - position, mode);
}

std::uint32_t CDataItem::GetSize()
{
    if (m_Memory != nullptr || m_Stream)
        return m_Size;
    // Without a ready size the data is converted to a stream, which stays in the item afterwards.
    // Asking for the size can thus change the item, which is why the method is not const.
    CRefHolder<SotStorageStream> stream;
    std::uint32_t size = 0;
    return GetStream(stream, size, kDataShare) ? size : 0;
}

void CDataItem::EndStreamData()
{
    // Call this after writing to the item's stream: it takes the current position as the end of
    // the data. With a start of 100 and a position of 350 the size becomes 250; a position before
    // the start gives 0.
    if (!m_Stream)
        return;
    // The reference, start and ownership mode are saved first because Clear drops the stream and
    // resets the flags. Clear also discards any object or storage, which may no longer agree with
    // the newly written data.
    const CRefHolder<SotStorageStream> stream = m_Stream;
    const std::uint32_t position = m_StreamPosition;
    const std::uint32_t end = stream->Tell();
    const int mode = (m_Flags & kOwnsStream) != 0 ? kDataTakeOver : kDataShare;
    Clear();
    stream->Seek(position);
    SetStream(stream.Get(), end >= position ? end - position : 0, mode);
}

BOOL CDataItem::GetMemory(void** block, int /*mode*/)
{
    if (block != nullptr)
        *block = nullptr;
    return FALSE;
}

BOOL CDataItem::IsText()
{
    return FALSE; // only memory data can be text, and there is none
}

BOOL CDataItem::GetStorage(CRefHolder<SotStorage>& storage, int mode)
{
    // The conversion runs once and its result stays in the item. A transfer object takes
    // precedence: if writing it fails, the stream is not tried instead.
    if (!m_Storage) {
        if (m_Object != nullptr) {
            auto* cache = new CCacheStream; // owned by the storage made on it
            m_Object->WriteTo(*cache);
            cache->Seek(0);
            // After a failed write no storage has taken the cache stream over, so it is deleted
            // here. On success the storage owns it.
            if (cache->GetError() != kStreamNoError)
                delete cache;
            else
                SetStorage(CRefHolder<SotStorage>(new SotStorage(cache, 1)).Get(), kDataTakeOver);
        } else if (m_Stream) {
            m_Stream->Seek(m_StreamPosition);
            SotStorage onStream(*m_Stream.Get());
            // onStream is a local that ends with this block, so the item must take a copy; sharing
            // would leave it holding a dead storage.
            SetStorage(&onStream, kDataCopy);
        }
    }
    if (!m_Storage)
        return FALSE;
    if (mode == kDataCopy) {
        // Copy mode writes into a storage the caller supplies; it does not create one.
        if (!storage)
            return FALSE;
        m_Storage->CopyAllTo(*storage.Get());
    } else if (mode != kDataTakeOver) {
        storage = m_Storage;
    } else {
        // An owned storage is handed over as it is. A shared one belongs to others too, so the
        // caller gets a copy, in its own storage if it passed one. Either way the item lets go of
        // it.
        if ((m_Flags & kOwnsStorage) != 0) {
            storage = m_Storage;
        } else {
            if (!storage)
                storage = NewTemporaryStorage();
            m_Storage->CopyAllTo(*storage.Get());
        }
        m_Flags &= ~kOwnsStorage;
        m_Storage.Clear();
    }
    return TRUE;
}

BOOL CDataItem::GetStream(CRefHolder<SotStorageStream>& stream, std::uint32_t& size, int mode)
{
    if (!m_Stream) {
        CRefHolder<SotStorageStream> made = NewTemporaryStream();
        bool filled = false;
        if (m_Object != nullptr) {
            m_Object->WriteTo(*made.Get());
            filled = true;
        } else if (m_Storage) {
            {
                // The inner block ends the storage before the stream beneath it is committed and
                // measured, so that nothing is still to be written through it.
                SotStorage onStream(*made.Get());
                m_Storage->CopyAllTo(onStream);
                onStream.Commit();
            }
            made->Commit();
            // The size is read with Tell below, so the position must be at the end of what was
            // written.
            made->Seek(kStreamEnd);
            filled = true;
        }
        if (filled && made->GetError() == kStreamNoError) {
            const std::uint32_t madeSize = made->Tell();
            // Back to the beginning, since SetStream records the current position as the start of
            // the data.
            made->Seek(0);
            SetStream(made.Get(), madeSize, kDataTakeOver);
        }
    }
    if (!m_Stream) {
        size = 0;
        return FALSE;
    }
    size = m_Size;
    if (mode == kDataCopy) {
        if (!stream) {
            size = 0;
            return FALSE;
        }
        m_Stream->Seek(m_StreamPosition);
        // Copies exactly m_Size bytes in pieces: 20000 bytes go as 8192, 8192 and 3616. A short
        // read or write gives FALSE and size 0, but pieces already written stay in the caller's
        // stream.
        std::array<std::uint8_t, kDataCopyPiece> piece{};
        std::uint32_t left = m_Size;
        while (left > 0) {
            const std::uint32_t want = std::min(left, kDataCopyPiece);
            const std::uint32_t got = m_Stream->Read(piece.data(), want);
            if (got < want || stream->Write(piece.data(), got) < got) {
                size = 0;
                return FALSE;
            }
            left -= got;
        }
    } else if (mode != kDataTakeOver) {
        // The shared stream is handed out standing just past the data, so a receiver finds the
        // start by going back `size` bytes.
        m_Stream->Seek(m_StreamPosition + m_Size);
        stream = m_Stream;
    } else {
        if ((m_Flags & kOwnsStream) != 0) {
            m_Stream->Seek(m_StreamPosition + m_Size);
            stream = m_Stream;
        } else {
            if (!stream)
                stream = NewTemporaryStream();
            // The stream is not owned, so its data is copied by a second call in copy mode, which
            // also sets `size`. The item drops its reference only once that has succeeded.
            if (!GetStream(stream, size, kDataCopy))
                return FALSE;
        }
        m_Flags &= ~kOwnsStream;
        m_Stream.Clear();
    }
    return TRUE;
}

CStream& operator<<(CStream& stream, CDataItem& item)
{
    stream.WriteUInt(item.m_Size);
    void* block = nullptr;
    if (!item.GetMemory(&block, kDataShare))
        stream.SetError(kStreamOutOfMemory);
    return stream;
}

CStream& operator>>(CStream& stream, CDataItem& /*item*/)
{
    return stream;
}

// CDataFormatList and CDataItemList

CDataFormatList& CDataFormatList::operator=(const CDataFormatList& other)
{
    // Without this test, assigning a list to itself would clear the very entries about to be
    // copied.
    if (this != &other) {
        Clear();
        for (const auto& format : other.m_Formats)
            Append(*format);
    }
    return *this;
}

void CDataFormatList::Insert(std::size_t position, const CDataFormat& format)
{
    // A position past the end means append: 10 in a list of three becomes 3.
    const std::size_t at = std::min(position, m_Formats.size());
    m_Formats.insert(m_Formats.begin() + static_cast<std::ptrdiff_t>(at),
                     std::make_unique<CDataFormat>(format));
}

BOOL CDataFormatList::Contains(const CDataFormat& format) const
{
    return std::any_of(m_Formats.begin(), m_Formats.end(),
                       [&format](const auto& f) { return *f == format; })
               ? TRUE
               : FALSE;
}

CDataFormat* CDataFormatList::FindMatch(const CDataFormat& request) const
{
    // The first match wins, so the order of the list is the order of preference. The pointer stays
    // owned by the list and is valid until that entry is removed.
    for (const auto& format : m_Formats) {
        if (format->Matches(request))
            return format.get();
    }
    return nullptr;
}

BOOL CDataFormatList::ContainsAddress(const CDataFormat* format) const
{
    // Compares identity, not content: an equal format stored elsewhere does not count.
    return std::any_of(m_Formats.begin(), m_Formats.end(),
                       [format](const auto& f) { return f.get() == format; })
               ? TRUE
               : FALSE;
}

BOOL CDataFormatList::RemoveMatch(const CDataFormat& request)
{
    for (auto it = m_Formats.begin(); it != m_Formats.end(); ++it) {
        if ((*it)->Matches(request)) {
            // Returns right after erasing, since the iterator is no longer valid; later matches
            // remain in the list.
            m_Formats.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

CDataItemList& CDataItemList::operator=(const CDataItemList& other)
{
    if (this != &other) {
        Clear();
        for (const auto& item : other.m_Items)
            Append(*item);
    }
    return *this;
}

void CDataItemList::Insert(std::size_t position, const CDataItem& item)
{
    const std::size_t at = std::min(position, m_Items.size());
    // The list stores its own deep copy on the heap, so pointers from FindMatch to other items
    // survive an insertion.
    m_Items.insert(m_Items.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_unique<CDataItem>(item));
}

CDataItem* CDataItemList::FindMatch(const CDataFormat& request) const
{
    for (const auto& item : m_Items) {
        if (item->Matches(request))
            return item.get();
    }
    return nullptr;
}

BOOL CDataItemList::RemoveMatch(const CDataFormat& request)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if ((*it)->Matches(request)) {
            m_Items.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// SotDataObject

CObjectFactory* SotDataObject::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    // Runs on the first call only. The super class's factory is an argument, so it exists before
    // this one is made.
    if (s_Factory == nullptr)
        MakeDataFactory<SotDataObject>(
            CClassId(0xAC47F850, 0xF9C3, 0x11D0, 0xAA, 0xA1, 0x00, 0xA0, 0x24, 0x9D, 0x55, 0x90),
            "SotDataObject", *SotObject::ClassFactory(), &s_Factory);
    return s_Factory;
}

CObjectFactory* SotDataObject::GetFactory() const
{
    return ClassFactory();
}

SotObject* SotDataObject::Cast(const CObjectFactory* factory)
{
    // No factory, or this class's own, gives this object; other requests climb to the super class.
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SotObject::Cast(factory);
}

CDataFormatList& SotDataObject::SharedFormatList()
{
    static CDataFormatList s_Formats;
    return s_Formats;
}

const CDataFormatList& SotDataObject::GetFormatList()
{
    return SharedFormatList();
}

BOOL SotDataObject::GetData(CDataItem& /*item*/)
{
    return FALSE;
}

BOOL SotDataObject::FillData(CDataItem& item)
{
    if (!IsOwner())
        return FALSE;
    // Only the format part of the item is taken, so GetData sees the request without the caller's
    // media.
    CDataItem source(static_cast<const CDataFormat&>(item));
    BOOL done = GetData(source);
    if (!done)
        return FALSE;
    if (item.HasMedia(kDataMediumStream)) {
        CRefHolder<SotStorageStream> stream;
        std::uint32_t size = 0;
        // Share mode leaves the item's stream at the end of its present data, and the copy is
        // written from there. A failure here still lets the storage below be filled, but the
        // result is FALSE.
        if (!item.GetStream(stream, size, kDataShare) || !source.GetStream(stream, size, kDataCopy))
            done = FALSE;
    }
    if (item.HasMedia(kDataMediumStorage)) {
        CRefHolder<SotStorage> storage;
        if (!item.GetStorage(storage, kDataShare) || !source.GetStorage(storage, kDataCopy))
            done = FALSE;
    }
    return done;
}

BOOL SotDataObject::QueryFormat(CDataItem& item)
{
    const CDataFormat* match = GetFormatList().FindMatch(item);
    if (match == nullptr)
        return FALSE;
    // Replaces the format part with the full supported format and leaves the item's media alone. A
    // request with format 0 receives the first entry of the list.
    static_cast<CDataFormat&>(item) = *match;
    return TRUE;
}

// SotDataMemberObject

SotDataMemberObject::SotDataMemberObject(SotDataObject* wrapped) : m_Wrapped(wrapped)
{
    // Takes a copy of the wrapped object's formats as they are now; later changes to its list do
    // not show here.
    if (wrapped != nullptr)
        m_Formats = wrapped->GetFormatList();
}

CObjectFactory* SotDataMemberObject::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory == nullptr)
        MakeDataFactory<SotDataMemberObject>(
            CClassId(0x2F018340, 0x156A, 0x11D1, 0x89, 0xCC, 0x00, 0x80, 0x29, 0xE4, 0xB0, 0xB1),
            "SotDataMemberObject", *SotDataObject::ClassFactory(), &s_Factory);
    return s_Factory;
}

CObjectFactory* SotDataMemberObject::GetFactory() const
{
    return ClassFactory();
}

SotObject* SotDataMemberObject::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SotDataObject::Cast(factory);
}

BOOL SotDataMemberObject::GetData(CDataItem& item)
{
    // Own members take precedence over the wrapped object. Only the media are copied into the
    // item; its format stays as requested.
    if (const CDataItem* member = m_Members.FindMatch(item)) {
        item.SetData(*member, kDataCopy);
        return TRUE;
    }
    return m_Wrapped ? m_Wrapped->GetData(item) : FALSE;
}

BOOL SotDataMemberObject::FillData(CDataItem& item)
{
    // For a member, the base class fetches the data and copies it into the item's media. Otherwise
    // the wrapped object does the whole job, under its own rules.
    if (m_Members.FindMatch(item) != nullptr)
        return SotDataObject::FillData(item);
    return m_Wrapped ? m_Wrapped->FillData(item) : FALSE;
}

void SotDataMemberObject::AddMember(const CDataItem& item)
{
    if (m_Formats.FindMatch(item) == nullptr) {
        m_Members.Append(item);
        m_Formats.Append(item);
        return;
    }
    for (std::size_t i = 0; i < m_Members.GetCount(); ++i) {
        if (m_Members[i].Matches(item))
            m_Members[i] = item;
    }
    m_Formats.RemoveMatch(item);
    m_Formats.Append(item);
}
