#pragma once

#include "platform/win_types.h"
#include "storage/object/ref_object.h"
#include "storage/stream/index_table.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <map>
#include <set>

class CObjectStream;
class CRefList;

/// An object that an object stream writes once and reads back through its class number.
class CPersistObject : public CRefObject {
public:
    static constexpr std::uint32_t kTypeId = 0x504F;

    virtual std::uint32_t GetType() const { return kTypeId; }
    virtual BOOL IsOf(std::uint32_t typeId) const { return typeId == kTypeId ? TRUE : FALSE; }
    virtual std::uint16_t GetClassNumber() const = 0;
    virtual void Load(CObjectStream& stream) = 0;
    virtual void Save(CObjectStream& stream) = 0;
};

/// Builds a default object of one class into its argument.
using PersistCreateFunction = void (*)(CPersistObject** object);

/// The create functions of the classes an object stream can read, by class number.
class CPersistClassTable {
public:
    /// FALSE when the class number is taken.
    BOOL RegisterClass(std::uint16_t classNumber, PersistCreateFunction create);
    PersistCreateFunction FindCreateFunction(std::uint16_t classNumber) const;

private:
    std::map<std::uint16_t, PersistCreateFunction> m_Functions;
};

/// Writes and reads graphs of persistent objects over another stream, the target: each object
/// once, with its class number and a length-prefixed body; later references by id. The stream
/// holds a reference to every object in its table for as long as it lives, so that an id read
/// later always names a live object; take a reference of your own to keep an object beyond the
/// stream. Reading is bounded: ids above 2^20 or the stream's size, and objects nested deeper
/// than 256, are kStreamWrongFormat, and every object's reading goes on at its body's end.
class CObjectStream : public CStream {
public:
    static constexpr std::uint16_t kKind = 6;
    static constexpr std::uint32_t kMaxId = 1U << 20;
    static constexpr std::uint32_t kMaxNesting = 256;

    CObjectStream(const CPersistClassTable* classes, CStream* target, std::uint32_t firstId);
    /// Ids go on after the parent's highest; failed lookups go on to the parent.
    CObjectStream(const CPersistClassTable* classes, CStream* target, CObjectStream* parent);
    ~CObjectStream() override;

    std::uint16_t GetKind() const override { return kKind; }
    void ResetError() override;

    /// Puts this stream's bytes and error into the current target, then takes the new one's
    /// version, error and position.
    void SetTarget(CStream* target);
    CStream* GetTarget() const { return m_Target; }

    CObjectStream& WriteCompressed(std::uint32_t value);
    CObjectStream& ReadCompressed(std::uint32_t& value);
    /// Writes a 32-bit 0 and answers the position after it.
    std::uint32_t BeginLength();
    /// Writes the count of bytes since the position into the 32 bits before it.
    void EndLength(std::uint32_t position);
    /// The 32-bit length; the position after it goes to the second argument.
    std::uint32_t ReadLength(std::uint32_t* position = nullptr);

    void WriteObject(CPersistObject* object);
    void WriteObjectBody(std::uint8_t flags, CPersistObject& object);
    /// One object reference; answers the id read. New objects are registered when asked.
    std::uint32_t ReadObject(CPersistObject*& object, BOOL registerObject = TRUE);

    std::uint32_t GetObjectId(const CPersistObject* object) const;
    CPersistObject* GetObjectById(std::uint32_t id);
    std::uint32_t RegisterObject(CPersistObject* object);
    std::uint32_t UnregisterObject(CPersistObject* object);
    BOOL IsKnown(const CPersistObject* object) const { return GetObjectId(object) != 0; }
    std::uint32_t GetHighestId();
    std::uint32_t GetFirstId() const { return m_FirstId; }

    void WriteObjectTable(CStream& other);
    void ReadObjectTable(CStream& other);

    /// A list of persistent objects; with knownOnly only those this stream knows.
    void WriteList(CRefList& list, BOOL knownOnly);
    void ReadList(CRefList& list);

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override {}

private:
    struct Header {
        std::uint8_t flags = 0;
        std::uint32_t id = 0;
        std::uint32_t classNumber = 0;
    };
    Header ReadHeader();
    /// Reads the object whose header was read; null when it cannot be made.
    CPersistObject* ReadNewObject(const Header& header, BOOL registerObject);
    bool IsIdPlausible(std::uint32_t id);
    void Forget(CPersistObject* object);

    const CPersistClassTable* m_Classes;
    CStream* m_Target = nullptr;
    std::map<const CPersistObject*, std::uint32_t> m_ObjectMap;
    CAutoIndexTable m_ObjectTable;
    std::uint32_t m_FirstId;
    CObjectStream* m_Parent = nullptr;
    std::uint32_t m_Reserved = 0;
    std::uint32_t m_Nesting = 0;
    std::set<const CPersistObject*> m_Created; // objects this stream made while reading
};

CObjectStream& operator<<(CObjectStream& stream, CRefList& list);
CObjectStream& operator>>(CObjectStream& stream, CRefList& list);
