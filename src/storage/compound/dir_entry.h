#pragma once

#include "platform/win_types.h"
#include "storage/compound/dir_entry_record.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class CChainStream;
class CCompoundFile;
class CDirectoryStream;
class CSpillStream;
class CStorageStreamBase;

/// One directory entry of a compound file in memory: its records, its place among the entries
/// of its storage, its state for commit and store, and (for a stream) its data: the chain
/// stream, and in transacted mode the working copy and the committed copy.
///
/// Each storage keeps its children in the order they were inserted, with an index by
/// comparison name, so finding a child costs the same however many siblings it has. When the
/// directory is written, each storage's children are written as a balanced red-black tree in
/// the order other readers search (shorter names first, then the upper-cased names).
class CDirEntry {
public:
    CDirEntry(CCompoundFile& file, const CDirEntryRecord& record);
    CDirEntry(const CDirEntry&) = delete;
    CDirEntry& operator=(const CDirEntry&) = delete;
    ~CDirEntry();

    // Records.
    CDirEntryRecord& GetRecord() { return m_Record; }
    const CDirEntryRecord& GetRecord() const { return m_Record; }
    const CDirEntryRecord& GetCommittedRecord() const { return m_Committed; }
    DirEntryType GetType() const { return m_Record.GetType(); }
    bool IsStorageLike() const;
    std::string GetName() const { return m_Record.GetName(); }

    // The tree.
    CDirEntry* GetParent() const { return m_Parent; }
    std::span<const std::unique_ptr<CDirEntry>> GetChildren() const { return m_Children; }
    std::size_t GetChildCount() const { return m_Children.size(); }
    CDirEntry* GetChild(std::size_t index) const;
    /// The child with this comparison name, or null.
    CDirEntry* FindChild(const std::u16string& compareName) const;
    /// Appends the child; a name already present refuses it (null, the child is dropped).
    CDirEntry* AppendChild(std::unique_ptr<CDirEntry> child);
    /// Unlinks the child; the following children move up.
    std::unique_ptr<CDirEntry> RemoveChild(CDirEntry& child);
    /// Storages nested above this entry (0 for the root).
    int GetDepth() const;
    /// True when `entry` is this entry or lies below it.
    bool Contains(const CDirEntry& entry) const;
    /// 0 when both comparison names are equal, else 1.
    int Compare(const CDirEntry& other) const { return m_Record.Differs(other.m_Record); }

    /// Numbers this entry and everything below it (entry, its children's tree, each child's
    /// own tree) and writes the links of the trees into the committed records.
    void Enumerate(std::int32_t& counter);
    /// Writes every committed record into its slot of the directory.
    BOOL StoreRecords(CDirectoryStream& directory) const;
    /// Closes and drops invalid entries (and what lies below an invalid storage); entries
    /// still open are detached and handed to the directory until their last close.
    void Cleanup(bool invalidAbove);
    /// TRUE when this entry or anything below it is dirty, invalid or holds bytes in a copy.
    BOOL IsDirty() const;
    /// Every current record below and here becomes a copy of its committed record.
    void RevertAll();
    /// Clears the dirty flag here and below, once the directory was written; what was written
    /// becomes what a revert comes back to.
    void ClearDirtyFlags();
    /// With removed TRUE marks this entry, and everything below a storage, invalid and removed.
    void Invalidate(BOOL removed);
    /// FALSE for a storage that holds, anywhere below it, an entry named like the target.
    BOOL CanMoveInto(const CDirEntry& target) const;
    /// The committed record becomes the current one, then the data part; a storage in direct
    /// mode commits its children too.
    BOOL Commit();
    /// After a commit of the storage above: the committed state here (and below a direct
    /// storage) becomes what a revert of that storage comes back to.
    void TakeBase();
    /// A revert of this storage: every entry below goes back to what the last commit of its
    /// storage took in (or the file held when it was last stored). Entries made since become
    /// invalid, removed ones valid again, and working and committed copies made since go.
    BOOL RevertBelow();
    /// This entry and everything below it, parents before children, children in order; walked
    /// without recursion, so that storages nested to any depth are safe.
    std::vector<CDirEntry*> CollectTree();
    std::vector<const CDirEntry*> CollectTree() const;

    // Flags.
    BOOL IsMarkedDirty() const { return m_Dirty ? TRUE : FALSE; }
    void SetDirty(BOOL dirty) { m_Dirty = dirty != FALSE; }
    BOOL IsRemoved() const { return m_Removed ? TRUE : FALSE; }
    BOOL IsTemporary() const { return m_Temporary ? TRUE : FALSE; }
    void SetTemporary(BOOL temporary) { m_Temporary = temporary != FALSE; }
    BOOL IsDirect() const { return m_Direct ? TRUE : FALSE; }
    void SetDirect(BOOL direct) { m_Direct = direct != FALSE; }
    BOOL IsZombie() const { return m_Zombie ? TRUE : FALSE; }
    BOOL IsInvalid() const { return m_Invalid ? TRUE : FALSE; }
    /// Brings a removed entry back (Create of the same name).
    void Revive();
    std::int32_t GetEntryNumber() const { return m_Number; }

    // Elements that hold the entry open.
    std::uint16_t GetRefCount() const { return m_RefCount; }
    /// The first opener fixes the open mode.
    std::uint16_t AddRef(StreamOpenMode mode);
    /// At 0 the entry is closed, or deleted when it is a zombie (then it must not be used).
    std::uint16_t Release();
    StreamOpenMode GetOpenMode() const { return m_OpenMode; }

    // Data of a stream entry.
    /// Makes the chain stream: big sectors when forced or the size is at least the cutoff,
    /// else mini sectors. A size that cannot fit the file leaves no stream and records
    /// kStreamWrongFormat.
    void OpenStream(BOOL forceBig);
    /// Drops the working copy; an unnamed (temporary) entry becomes invalid.
    void Close();
    CChainStream* GetStream() const { return m_Stream.get(); }
    std::uint32_t GetSize() const;
    BOOL SetSize(std::uint32_t n);
    /// p < 0: the end. A direct stream grows to a position past its end.
    std::uint32_t Seek(std::int64_t p);
    std::uint32_t GetPosition() const { return m_Position; }
    std::uint32_t Read(void* buffer, std::uint32_t n);
    std::uint32_t Write(const void* buffer, std::uint32_t n);
    /// Copies the whole contents into another entry.
    BOOL CopyTo(CDirEntry& target);
    /// Copies the whole contents into a stream element; the element's position is kept.
    BOOL CopyTo(CStorageStreamBase& target);
    BOOL MakeWorkingCopy();
    BOOL StoreWorkingCopy();
    /// Stores pending data (a stream or the root), or frees a removed entry's chain.
    BOOL StoreStream();
    /// StoreStream over this entry and everything below it.
    BOOL StoreStreams();
    /// The data part of a revert: the last committed bytes come back.
    void Revert();
    BOOL HasWorkingCopy() const { return m_Working ? TRUE : FALSE; }
    BOOL HasCommittedCopy() const { return m_CommittedCopy ? TRUE : FALSE; }

private:
    friend class CDirectoryStream;

    std::unique_ptr<CChainStream> MakeChainStream(bool big, bool bound);
    /// Moves the data between mini and big sectors while resizing to n.
    BOOL MoveAndResize(std::uint32_t n, bool toBig);
    void RecordCopyError(const CStream& copy);
    BOOL CommitData();
    /// The index by name anew; a name shared by a valid and an invalid child finds the valid.
    void RebuildIndex();
    /// Takes the invalid children out; open ones go to the directory as zombies.
    void DropInvalidChildren(bool invalidAbove);
    void Detach();

    CCompoundFile* m_File;
    CDirEntryRecord m_Record;
    CDirEntryRecord m_Committed; // what the directory writes
    // What a revert of the storage above comes back to: the state its last commit took in.
    CDirEntryRecord m_Base;
    std::unique_ptr<CSpillStream> m_BaseCopy; // bytes of that commit not yet stored, or none
    bool m_BaseInvalid = false;               // the entry did not exist then
    CDirEntry* m_Parent = nullptr;
    std::vector<std::unique_ptr<CDirEntry>> m_Children; // in insertion order
    std::unordered_map<std::u16string, CDirEntry*> m_ChildIndex;
    std::int32_t m_Number = -1;
    std::uint16_t m_RefCount = 0;
    StreamOpenMode m_OpenMode = kStreamRead;
    bool m_Dirty = false;
    bool m_Removed = false;
    bool m_Temporary = false;
    bool m_Direct = true;
    bool m_Zombie = false;
    bool m_Invalid = false;

    std::unique_ptr<CChainStream> m_Stream;
    std::unique_ptr<CSpillStream> m_Working;
    std::unique_ptr<CSpillStream> m_CommittedCopy;
    std::uint32_t m_Position = 0;
};
