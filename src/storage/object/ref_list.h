#pragma once

#include "storage/object/ref_object.h"
#include "storage/stream/block_container.h"

#include <cstdint>

/// An ordered list of reference-counted objects that holds one reference per element. The
/// operations that take an element out release it and answer it; that answer may already be
/// deleted and serves only to compare with. Null elements are kept without references.
class CRefList : private CBlockContainer {
public:
    static constexpr std::uint32_t kNoPosition = CBlockContainer::kNoPosition;

    explicit CRefList(std::uint16_t initialSize = 16, std::uint16_t reSize = 16);
    CRefList(const CRefList& other);
    CRefList& operator=(const CRefList& other);
    ~CRefList();

    /// Releases the elements from the last to the first.
    void Clear();

    void Append(CRefObject* object);
    void InsertAt(CRefObject* object, std::uint32_t position);
    /// Inserts at the position of another element; kNoPosition, and nothing taken, when that
    /// element is absent.
    std::uint32_t InsertBefore(CRefObject* object, CRefObject* element);
    void AppendAll(const CRefList& other);

    CRefObject* RemoveCurrent();
    CRefObject* RemoveAt(std::uint32_t position);
    /// Removes the first element that is the object; null when it is absent.
    CRefObject* Remove(CRefObject* object);
    /// Puts the object in place of the element; answers the old one, null (and nothing taken)
    /// when there is no such element.
    CRefObject* ReplaceCurrent(CRefObject* object);
    CRefObject* ReplaceAt(CRefObject* object, std::uint32_t position);

    std::uint32_t Count() const { return CBlockContainer::Count(); }
    CRefObject* GetAt(std::uint32_t position) const { return Cast(GetObject(position)); }
    CRefObject* GetCurrent() const { return Cast(GetCurObject()); }
    std::uint32_t GetPos(const CRefObject* object) const { return CBlockContainer::GetPos(object); }
    std::uint32_t GetCurPos() const { return CBlockContainer::GetCurPos(); }
    CRefObject* Seek(std::uint32_t position) { return Cast(CBlockContainer::Seek(position)); }
    CRefObject* First() { return Cast(CBlockContainer::First()); }
    CRefObject* Last() { return Cast(CBlockContainer::Last()); }
    CRefObject* Next() { return Cast(CBlockContainer::Next()); }
    CRefObject* Prev() { return Cast(CBlockContainer::Prev()); }

private:
    static CRefObject* Cast(void* item) { return static_cast<CRefObject*>(item); }
    static void* Item(CRefObject* object) { return object; }
    static void Take(CRefObject* object);
    static void Release(CRefObject* object);
    void TakeAll();
};
