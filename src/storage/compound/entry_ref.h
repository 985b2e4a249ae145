#pragma once

#include "platform/win_types.h"
#include "storage/stream/stream.h"

#include <memory>

class CCompoundFile;
class CDirEntry;
class CStorageElement;

/// The link of a storage or stream element to its compound file and directory entry. It holds
/// a share of the file (the file goes with the last element) and one reference on the entry
/// (the entry closes, or is deleted when it left the tree, when its last element goes).
class CEntryRef {
public:
    CEntryRef(std::shared_ptr<CCompoundFile> file, CDirEntry* entry, StreamOpenMode mode);
    CEntryRef(const CEntryRef&) = delete;
    CEntryRef& operator=(const CEntryRef&) = delete;
    ~CEntryRef();

    /// Links to another entry (or none); the previous one is released.
    void SetEntry(CDirEntry* entry, StreamOpenMode mode);
    CDirEntry* GetEntry() const { return m_Entry; }
    CCompoundFile& GetFile() const { return *m_File; }
    const std::shared_ptr<CCompoundFile>& GetFileHolder() const { return m_File; }

    /// TRUE when the element has a valid entry and, for writing through a direct entry, write in
    /// its mode; otherwise the element records kStreamAccessDenied.
    BOOL CheckAccess(CStorageElement& element, BOOL forWrite) const;
    /// The share test of an open with `mode` on `entry` (null: none) beside the elements that
    /// hold it open already. Mode 9 (read with truncate, the internal copy mode) always passes.
    static BOOL CheckOpenMode(CStorageElement& element, StreamOpenMode mode,
                              const CDirEntry* entry);
    /// The file's recorded error moves into the element.
    void MoveError(CStorageElement& element) const;

private:
    std::shared_ptr<CCompoundFile> m_File;
    CDirEntry* m_Entry = nullptr;
};
