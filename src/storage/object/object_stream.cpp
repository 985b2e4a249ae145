/*
 * Turns a graph of objects into bytes on a target stream and back. WriteObject registers an
 * object, then writes its header and lets Save write the body, which may lead to further
 * WriteObject calls; an object already known becomes a short reference. ReadObject goes the other
 * way: after ReadHeader it either looks the id up or has ReadNewObject create the object from the
 * class table and run its Load. m_ObjectMap gives the id of an object and m_ObjectTable the object
 * of an id, so both have to change together. The target is changed through SetTarget, which first
 * settles the buffered bytes.
 */
#include "storage/object/object_stream.h"

#include "storage/object/ref_list.h"

#include <vector>

namespace {

// The high four bits say what kind of reference it is and which fields follow; ReadObject refuses
// a flag byte with a low bit set.
constexpr std::uint8_t kFlagNone = 0x80;
constexpr std::uint8_t kFlagNew = 0x40;
constexpr std::uint8_t kFlagLength = 0x20;
constexpr std::uint8_t kFlagId = 0x10;
constexpr std::uint8_t kFlagLowBits = 0x0F;
// The length and id bits are set here too, but ReadHeader tests kFlagNone first, so no field
// follows a null reference.
constexpr std::uint8_t kNullReference = 0xB0;
constexpr std::uint8_t kKnownReference = 0x30;
constexpr std::uint8_t kNewReference = 0x70;
constexpr std::uint8_t kListMark = 0x80;

// Without a parent the ids start at 1, because 0 is the answer for "no id". With a parent whose
// highest id is 7 they start at 8.
std::uint32_t FirstIdAfter(CObjectStream* parent)
{
    return parent != nullptr ? parent->GetHighestId() + 1 : 1;
}

} // namespace

// CPersistClassTable

BOOL CPersistClassTable::RegisterClass(std::uint16_t classNumber, PersistCreateFunction create)
{
    // The first registration of a number stays in force: emplace does not overwrite.
    return m_Functions.emplace(classNumber, create).second ? TRUE : FALSE;
}

PersistCreateFunction CPersistClassTable::FindCreateFunction(std::uint16_t classNumber) const
{
    const auto found = m_Functions.find(classNumber);
    return found != m_Functions.end() ? found->second : nullptr;
}

// CObjectStream

CObjectStream::CObjectStream(const CPersistClassTable* classes, CStream* target,
                             std::uint32_t firstId)
    : m_Classes(classes), m_ObjectTable(firstId, 16, 16), m_FirstId(firstId)
{
    SetWritable(TRUE);
    if (target != nullptr)
        SetTarget(target);
}

// m_ObjectTable is declared before m_FirstId and so is initialised first; that is why both call
// FirstIdAfter instead of one using the other. The boundary between the parent's ids and these is
// fixed at this moment. The parent is a plain pointer and must outlive this stream.
CObjectStream::CObjectStream(const CPersistClassTable* classes, CStream* target,
                             CObjectStream* parent)
    : m_Classes(classes), m_ObjectTable(FirstIdAfter(parent), 16, 16),
      m_FirstId(FirstIdAfter(parent)), m_Parent(parent)
{
    SetWritable(TRUE);
    if (target != nullptr)
        SetTarget(target);
}

CObjectStream::~CObjectStream()
{
    // The buffer has to be settled here, while DoWrite and DoSeek can still be reached: once the
    // base destructor runs, virtual calls no longer come to this class.
    SetTarget(nullptr);
    for (const auto& [object, id] : m_ObjectMap) {
        auto* held = const_cast<CPersistObject*>(object);
        // An object made here that nobody ever referenced goes with the stream; one of the
        // caller's is the caller's to delete.
        const bool unreferenced = held->GetRefCount() < 0;
        // The sign is read before this release because the object may be gone after it. A count of
        // 0x80000001 drops to 0x80000000, which is not 0, so the object survives and is deleted
        // below if it was made here; a count of 1 drops to 0 and the object deletes itself.
        held->ReleaseRef();
        if (unreferenced && m_Created.count(object) != 0)
            delete held;
    }
}

void CObjectStream::ResetError()
{
    // The target is reset as well, since the next transfer copies its error back into this stream.
    CStream::ResetError();
    if (m_Target != nullptr)
        m_Target->ResetError();
}

void CObjectStream::SetTarget(CStream* target)
{
    if (target == m_Target)
        return;
    if (m_Target != nullptr) {
        // This must come before m_Target changes, because the bytes go out through DoWrite and
        // DoSeek, which use m_Target.
        SyncDevicePos();
        m_Target->SetError(GetError());
    }
    m_Target = target;
    if (m_Target != nullptr) {
        SetVersion(m_Target->GetVersion());
        SetError(m_Target->GetError());
        // The buffer starts afresh at the new target's position, so that nothing read from the old
        // target is taken for its content.
        ResetBufferAt(m_Target->Tell());
    }
}

std::uint32_t CObjectStream::DoRead(void* buffer, std::uint32_t count)
{
    if (m_Target == nullptr)
        return 0;
    const std::uint32_t got = m_Target->Read(buffer, count);
    SetError(m_Target->GetError());
    return got;
}

std::uint32_t CObjectStream::DoWrite(const void* buffer, std::uint32_t count)
{
    if (m_Target == nullptr)
        return 0;
    const std::uint32_t put = m_Target->Write(buffer, count);
    SetError(m_Target->GetError());
    return put;
}

std::uint32_t CObjectStream::DoSeek(std::uint32_t position)
{
    if (m_Target == nullptr)
        return position;
    const std::uint32_t at = m_Target->Seek(position);
    SetError(m_Target->GetError());
    return at;
}

// The highest set bit of the first byte tells the size: 0x80 one byte, 0x40 two, 0x20 four, 0x10
// five. So 5 becomes 85, 0x1234 becomes 52 34, and 0x12345 becomes 20 01 followed by the 16-bit
// value 0x2345. Values above 0x1FFFFFFF do not fit the 29 bits of the four-byte form.
CObjectStream& CObjectStream::WriteCompressed(std::uint32_t value)
{
    if (value < 0x80) {
        WriteByte(static_cast<std::uint8_t>(0x80 | value));
    } else if (value <= 0x3FFF) {
        WriteByte(static_cast<std::uint8_t>(0x40 | (value >> 8)));
        WriteByte(static_cast<std::uint8_t>(value & 0xFF));
    } else if (value <= 0x1FFFFFFF) {
        WriteByte(static_cast<std::uint8_t>(0x20 | (value >> 24)));
        WriteByte(static_cast<std::uint8_t>((value >> 16) & 0xFF));
        WriteUInt16(static_cast<std::uint16_t>(value & 0xFFFF));
    } else {
        WriteByte(0x10);
        WriteUInt(value);
    }
    return *this;
}

CObjectStream& CObjectStream::ReadCompressed(std::uint32_t& value)
{
    value = 0;
    std::uint8_t first = 0;
    ReadByte(first);
    if (IsEof()) {
        SetError(kStreamWrongFormat);
        return *this;
    }
    // The bits are tested from the top down, since the lower ones may belong to the value. For 52
    // 34 the second test matches, and 0x12 << 8 | 0x34 gives 0x1234.
    if ((first & 0x80) != 0) {
        value = first & 0x7F;
    } else if ((first & 0x40) != 0) {
        std::uint8_t second = 0;
        ReadByte(second);
        value = static_cast<std::uint32_t>(first & 0x3F) << 8 | second;
    } else if ((first & 0x20) != 0) {
        std::uint8_t second = 0;
        std::uint16_t low = 0;
        ReadByte(second);
        ReadUInt16(low);
        value = static_cast<std::uint32_t>(first & 0x1F) << 24 |
                static_cast<std::uint32_t>(second) << 16 | low;
    } else if ((first & 0x10) != 0) {
        if ((first & 0x0F) != 0)
            SetError(kStreamWrongFormat);
        ReadUInt(value);
    } else {
        SetError(kStreamWrongFormat);
    }
    // Catches a stream that ends within the further bytes; the value is then incomplete and the
    // error tells so.
    if (IsEof())
        SetError(kStreamWrongFormat);
    return *this;
}

std::uint32_t CObjectStream::BeginLength()
{
    WriteUInt(0);
    return Tell();
}

void CObjectStream::EndLength(std::uint32_t position)
{
    const std::uint32_t end = Tell();
    // The 0 from BeginLength is overwritten and the stream returns to the end. For a body from 104
    // to 150, 46 is written at 100.
    Seek(position - 4);
    WriteUInt(end - position);
    Seek(end);
}

std::uint32_t CObjectStream::ReadLength(std::uint32_t* position)
{
    std::uint32_t length = 0;
    ReadUInt(length);
    if (position != nullptr)
        *position = Tell();
    return length;
}

void CObjectStream::WriteObjectBody(std::uint8_t flags, CPersistObject& object)
{
    if ((flags & kFlagLength) == 0) {
        object.Save(*this);
        return;
    }
    const std::uint32_t position = BeginLength();
    object.Save(*this);
    EndLength(position);
}

void CObjectStream::WriteObject(CPersistObject* object)
{
    if (object == nullptr) {
        WriteByte(kNullReference);
        return;
    }
    // GetObjectId also asks the parent, so an object written there becomes a reference here. Id 3
    // of class 5 gives the bytes 30 83 85.
    if (const std::uint32_t id = GetObjectId(object); id != 0) {
        WriteByte(kKnownReference);
        WriteCompressed(id);
        WriteCompressed(object->GetClassNumber());
        return;
    }
    // Registering comes before the body: when Save reaches this object again through a cycle, it
    // finds the id and writes a reference instead of recursing without end.
    const std::uint32_t id = RegisterObject(object);
    WriteByte(kNewReference);
    WriteCompressed(id);
    WriteCompressed(object->GetClassNumber());
    WriteObjectBody(kNewReference, *object);
}

CObjectStream::Header CObjectStream::ReadHeader()
{
    Header header;
    ReadByte(header.flags);
    if (IsEof()) {
        SetError(kStreamWrongFormat);
        // With this flag ReadObject stops at once and answers a null object.
        header.flags = kFlagNone;
        return header;
    }
    if ((header.flags & kFlagNone) != 0)
        return header;
    // With the low bits 0, 0x70 and 0x30 carry an id, as does a plain reference without the length
    // bit; 0x40 alone, a new object without length, does not.
    const bool readId = (header.flags & kFlagLowBits) == 0
                            ? ((header.flags & kFlagLength) != 0 || (header.flags & kFlagNew) == 0)
                            : (header.flags & kFlagId) != 0;
    if (readId)
        ReadCompressed(header.id);
    if ((header.flags & (kFlagLength | kFlagNew)) != 0)
        ReadCompressed(header.classNumber);
    return header;
}

bool CObjectStream::IsIdPlausible(std::uint32_t id)
{
    if (id > kMaxId)
        return false;
    // An id names an object, and every object takes bytes of the stream.
    const std::uint32_t position = Tell();
    const std::uint32_t size = Seek(kStreamEnd);
    Seek(position);
    return id <= size;
}

CPersistObject* CObjectStream::ReadNewObject(const Header& header, BOOL registerObject)
{
    // The range is checked before the cast, which would turn class number 0x10005 into 5 and
    // create an object of the wrong class.
    const PersistCreateFunction create =
        m_Classes != nullptr && header.classNumber <= 0xFFFF
            ? m_Classes->FindCreateFunction(static_cast<std::uint16_t>(header.classNumber))
            : nullptr;
    std::uint32_t length = 0;
    std::uint32_t bodyStart = 0;
    const bool hasLength = (header.flags & kFlagLength) != 0;
    if (hasLength)
        length = ReadLength(&bodyStart);
    // m_Nesting counts the Load calls now running, so the limit bounds the depth of recursion that
    // stream data can cause.
    if (create == nullptr || m_Nesting >= kMaxNesting) {
        SetError(kStreamWrongFormat);
        return nullptr;
    }
    CPersistObject* object = nullptr;
    create(&object);
    if (object == nullptr)
        return nullptr;
    m_Created.insert(object);
    // Registered before Load, so that a reference in the body back to this object can already be
    // resolved.
    if (registerObject) {
        RegisterObject(object);
    } else {
        object->AddFurtherRef(); // the caller puts it in the table
    }
    ++m_Nesting;
    object->Load(*this);
    --m_Nesting;
    if (hasLength && GetError() == kStreamNoError) {
        // Go on at the body's end, so that a class that reads too little or too much cannot
        // shift what follows.
        const std::uint64_t end = std::uint64_t{bodyStart} + length;
        // The end is a 64-bit sum, so a start of 0x10 and a length of 0xFFFFFFFF lie beyond the
        // size instead of wrapping to 0xF. With a start of 104 and a length of 46 reading goes on
        // at 150, even if Load stopped at 140. An end beyond the stream leaves the position where
        // Load stopped.
        const std::uint32_t position = Tell();
        const std::uint32_t size = Seek(kStreamEnd);
        Seek(end <= size ? static_cast<std::uint32_t>(end) : position);
        if (end > size)
            SetError(kStreamWrongFormat);
    }
    return object;
}

std::uint32_t CObjectStream::ReadObject(CPersistObject*& object, BOOL registerObject)
{
    object = nullptr;
    const Header header = ReadHeader();
    if ((header.flags & kFlagLowBits) != 0) {
        SetError(kStreamWrongFormat);
        return header.id;
    }
    if ((header.flags & kFlagNone) != 0 || GetError() != kStreamNoError)
        return header.id;
    if ((header.flags & kFlagNew) != 0) {
        object = ReadNewObject(header, registerObject);
        // Here the object gets the id from the stream, not the next free one. Load may have
        // registered the object itself, in which case it is left as it is.
        if (!registerObject && object != nullptr && m_ObjectMap.count(object) == 0) {
            // Not entered anywhere: the table reading enters it, or it goes again here.
            if (!IsIdPlausible(header.id) ||
                m_ObjectTable.Insert(header.id, object) == CAutoIndexTable::kNone ||
                !m_ObjectMap.emplace(object, header.id).second) {
                SetError(kStreamWrongFormat);
                const bool unreferenced = object->GetRefCount() < 0;
                object->ReleaseRef();
                if (unreferenced) {
                    // The pointer leaves m_Created before the delete, since a later object may get
                    // the same address.
                    m_Created.erase(object);
                    delete object;
                }
                object = nullptr;
            }
        }
        return header.id;
    }
    object = GetObjectById(header.id);
    return header.id;
}

std::uint32_t CObjectStream::GetObjectId(const CPersistObject* object) const
{
    const auto found = m_ObjectMap.find(object);
    if (found != m_ObjectMap.end())
        return found->second;
    return m_Parent != nullptr ? m_Parent->GetObjectId(object) : 0;
}

CPersistObject* CObjectStream::GetObjectById(std::uint32_t id)
{
    // Ids below m_FirstId belong to the parent's range.
    if (id >= m_FirstId)
        return static_cast<CPersistObject*>(m_ObjectTable.Get(id));
    return m_Parent != nullptr ? m_Parent->GetObjectById(id) : nullptr;
}

std::uint32_t CObjectStream::RegisterObject(CPersistObject* object)
{
    if (object == nullptr)
        return 0;
    // The table chooses the id; the map entry then takes the stream's reference with
    // AddFurtherRef, which keeps the "not yet referenced" mark that the destructor looks at.
    const DWORD id = m_ObjectTable.Insert(object);
    if (id == CAutoIndexTable::kNone)
        return 0;
    if (m_ObjectMap.emplace(object, id).second)
        object->AddFurtherRef();
    return id;
}

std::uint32_t CObjectStream::UnregisterObject(CPersistObject* object)
{
    const auto found = m_ObjectMap.find(object);
    if (found == m_ObjectMap.end())
        return 0;
    const std::uint32_t id = found->second;
    m_ObjectTable.Remove(id);
    m_ObjectMap.erase(found);
    // Comes last, because it may delete the object.
    object->ReleaseRef();
    return id;
}

std::uint32_t CObjectStream::GetHighestId()
{
    const DWORD highest = m_ObjectTable.GetHighestIndex();
    // For an empty table this makes a child stream start at this stream's own first id.
    return highest == CAutoIndexTable::kNone ? m_FirstId - 1 : highest;
}

void CObjectStream::WriteObjectTable(CStream& other)
{
    CStream* previous = m_Target;
    SetTarget(&other);
    WriteByte(0);
    // The entries are collected first because a Save may register more objects while the loop
    // runs. The count then still matches what is written here, and those additions are written
    // inside the bodies that refer to them.
    std::vector<std::pair<std::uint32_t, CPersistObject*>> objects;
    for (void* item = m_ObjectTable.First(); item != nullptr; item = m_ObjectTable.Next())
        objects.emplace_back(m_ObjectTable.GetCurIndex(), static_cast<CPersistObject*>(item));
    WriteUInt(static_cast<std::uint32_t>(objects.size()));
    for (const auto& [id, object] : objects) {
        WriteByte(kNewReference);
        WriteCompressed(id);
        WriteCompressed(object->GetClassNumber());
        WriteObjectBody(kNewReference, *object);
    }
    SetTarget(previous);
}

void CObjectStream::ReadObjectTable(CStream& other)
{
    CStream* previous = m_Target;
    SetTarget(&other);
    std::uint8_t first = 0xFF;
    ReadByte(first);
    if (first != 0 || IsEof()) {
        SetError(kStreamWrongFormat);
    } else {
        std::uint32_t count = 0;
        ReadUInt(count);
        for (std::uint32_t i = 0; i < count && GetError() == kStreamNoError && !IsEof(); ++i) {
            CPersistObject* object = nullptr;
            ReadObject(object, FALSE);
        }
    }
    // Switching back hands an error of this reading to the other stream and takes up the previous
    // target's own error, so the result is to be looked for in the other stream.
    SetTarget(previous);
}

void CObjectStream::WriteList(CRefList& list, BOOL knownOnly)
{
    WriteByte(kListMark);
    const std::uint32_t position = BeginLength();
    const std::uint32_t count = list.Count();
    WriteUInt(count);
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // An element that is not a CPersistObject becomes null here, and is written as a null
        // reference or, with knownOnly, left out.
        auto* object = dynamic_cast<CPersistObject*>(list.GetAt(i));
        if (knownOnly && !IsKnown(object))
            continue;
        WriteObject(object);
        ++written;
    }
    // The count is known for certain after the loop. With 5 elements of which 2 are unknown, the 5
    // at the start of the body is replaced by 3.
    if (written < count) {
        const std::uint32_t end = Tell();
        Seek(position);
        WriteUInt(written);
        Seek(end);
    }
    EndLength(position);
}

void CObjectStream::ReadList(CRefList& list)
{
    std::uint8_t flags = 0;
    ReadByte(flags);
    if ((flags & 0x7F) != 0 || IsEof()) {
        SetError(kStreamGeneralError);
        return;
    }
    // The length is read to get past it; the count governs the loop. Null references are not
    // appended, so the list may end up shorter than the count.
    if ((flags & kListMark) != 0)
        ReadLength();
    std::uint32_t count = 0;
    ReadUInt(count);
    for (std::uint32_t i = 0; i < count && GetError() == kStreamNoError && !IsEof(); ++i) {
        CPersistObject* object = nullptr;
        ReadObject(object, TRUE);
        if (object != nullptr)
            list.Append(object);
    }
}

CObjectStream& operator<<(CObjectStream& stream, CRefList& list)
{
    stream.WriteList(list, FALSE);
    return stream;
}

CObjectStream& operator>>(CObjectStream& stream, CRefList& list)
{
    stream.ReadList(list);
    return stream;
}
