/*
 * Binds an element to its file and directory entry by counted references, and judges whether the
 * element may read, write or open. Every change of entry goes through SetEntry, from the
 * constructor to the destructor, so references taken and released stay paired. Refusals are
 * recorded on the element, not on the file.
 */
#include "storage/compound/entry_ref.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/storage_element.h"

#include <cassert>

namespace {

constexpr StreamOpenMode kCopyMode = kStreamRead | kStreamTruncate;
constexpr StreamOpenMode kShareBits = kStreamDenyRead | kStreamDenyWrite | kStreamDenyAll;

} // namespace

CEntryRef::CEntryRef(std::shared_ptr<CCompoundFile> file, CDirEntry* entry, StreamOpenMode mode)
    : m_File(std::move(file))
{
    assert(m_File && "an element always belongs to a file");
    m_File->AddRef();
    SetEntry(entry, mode);
}

CEntryRef::~CEntryRef()
{
    // The entry is released while the file is still held, because this release may close or delete
    // the entry.
    SetEntry(nullptr, 0);
    m_File->Release();
}

void CEntryRef::SetEntry(CDirEntry* entry, StreamOpenMode mode)
{
    // The new entry gains its reference before the old one loses its own, so relinking to the same
    // entry never drops its count to zero in between.
    if (entry != nullptr)
        entry->AddRef(mode);
    if (m_Entry != nullptr)
        m_Entry->Release(); // may close the entry, or delete one that left the tree
    m_Entry = entry;
}

BOOL CEntryRef::CheckAccess(CStorageElement& element, BOOL forWrite) const
{
    const bool valid = m_Entry != nullptr && !m_Entry->IsInvalid();
    const bool writeRefused = forWrite && m_Entry != nullptr && m_Entry->IsDirect() &&
                              (element.GetMode() & kStreamWrite) == 0;
    if (valid && !writeRefused)
        return TRUE;
    element.SetError(kStreamAccessDenied);
    return FALSE;
}

BOOL CEntryRef::CheckOpenMode(CStorageElement& element, StreamOpenMode mode, const CDirEntry* entry)
{
    if (mode == kCopyMode)
        return TRUE;
    // With no open holder every share bit counts as present, so only the bits in mode decide.
    StreamOpenMode present = kShareBits;
    if (entry != nullptr && entry->GetRefCount() != 0)
        present = entry->GetOpenMode() & kShareBits;
    const bool readShared = (mode & 3) == kStreamRead && (mode & kStreamDenyWrite) != 0 &&
                            (present & kStreamDenyWrite) != 0;
    const bool exclusive = (mode & kStreamDenyAll) != 0 && (present & kStreamDenyAll) != 0;
    if (readShared || exclusive)
        return TRUE;
    element.SetError(kStreamAccessDenied);
    return FALSE;
}

void CEntryRef::MoveError(CStorageElement& element) const
{
    m_File->MoveError(element);
}
