#pragma once

#include "storage/compound/entry_ref.h"
#include "storage/compound/storage_element.h"

#include <memory>
#include <string>
#include <string_view>

class CCompoundFile;
class CCompoundStream;
class CDirEntry;

/// A storage element of a compound file: the root storage that opens or makes the file, or a
/// storage inside it. Nothing reaches the disk before the root storage commits, or before a
/// direct root opened with write goes.
class CCompoundStorage : public CStorageBase {
public:
    /// Opens (or with truncate makes) the named file. An empty name makes a temporary file that
    /// is removed when the storage goes.
    CCompoundStorage(const std::string& name, StreamOpenMode mode, BOOL direct);
    /// Works on a stream the caller keeps alive; an empty writable stream becomes a new empty
    /// compound file at once.
    CCompoundStorage(CStream& stream, BOOL direct);
    /// The same over a stream the storage owns.
    CCompoundStorage(std::unique_ptr<CStream> stream, BOOL direct);
    /// A storage inside a file (made by OpenStorage).
    CCompoundStorage(std::shared_ptr<CCompoundFile> file, CDirEntry* entry, StreamOpenMode mode);
    ~CCompoundStorage() override;

    CStream* GetBaseStream() const override;
    BOOL CheckAccess(BOOL forWrite) override;
    BOOL CheckOpenMode(StreamOpenMode mode) override;

    std::string GetName() const override;
    BOOL IsRoot() const override { return m_Root ? TRUE : FALSE; }
    void SetClassId(const CClassId& classId) override;
    CClassId GetClassId() const override;
    void MarkModified() override;
    BOOL SetClass(const CClassId& classId, std::uint32_t format,
                  std::string_view userType) override;
    BOOL SetConversionClass(const CClassId& classId, std::uint32_t format,
                            std::string_view userType) override;
    CClassId GetInfoClassId() override;
    std::uint32_t GetClipboardFormat() override;
    std::string GetUserTypeName() override;
    BOOL NeedsConversion() override;
    void ListElements(CStorageInfoList& list) override;
    BOOL CopyElementTo(std::string_view name, CStorageBase& target,
                       std::string_view newName) override;
    BOOL CopyAllTo(CStorageBase& target) override;
    BOOL Commit() override;
    BOOL Revert() override { return TRUE; } // nothing changes
    /// Forgets what changed below this storage since its last commit (since it was opened,
    /// when it never committed): nothing of it reaches the file at the root's commit. For a
    /// transacted storage; the storage API's Revert keeps answering TRUE without a change.
    BOOL DiscardChanges();
    std::unique_ptr<CStorageStreamBase> OpenStream(std::string_view name, StreamOpenMode mode,
                                                   BOOL direct) override;
    std::unique_ptr<CStorageBase> OpenStorage(std::string_view name, StreamOpenMode mode,
                                              BOOL direct) override;
    std::unique_ptr<CStorageBase> OpenPackageStorage(std::string_view name, StreamOpenMode mode,
                                                     BOOL direct) override;
    BOOL IsStream(std::string_view name) override;
    BOOL IsStorage(std::string_view name) override;
    BOOL Contains(std::string_view name) override;
    BOOL Remove(std::string_view name) override;
    BOOL Rename(std::string_view oldName, std::string_view newName) override;
    BOOL MoveElementTo(std::string_view name, CStorageBase& target,
                       std::string_view newName) override;
    BOOL CheckAllocation() override;
    BOOL IsSame(const CStorageElement& other) const override;

    /// The same as OpenStream and OpenStorage with the concrete types.
    std::unique_ptr<CCompoundStream> OpenCompoundStream(std::string_view name, StreamOpenMode mode);
    std::unique_ptr<CCompoundStorage> OpenCompoundStorage(std::string_view name,
                                                          StreamOpenMode mode, BOOL direct);
    /// TRUE when some element holds the named child open.
    BOOL IsElementOpen(std::string_view name) const;
    /// Size of the named stream child; 0 when there is none.
    std::uint32_t GetElementSize(std::string_view name) const;
    CDirEntry* GetEntry() const { return m_Ref.GetEntry(); }
    CCompoundFile& GetFile() const { return m_Ref.GetFile(); }
    /// The root entry works on working copies (FALSE) or writes straight into the file (TRUE).
    BOOL IsDirect() const;

private:
    void OpenOnStream(BOOL direct);
    void Init(bool createAnew, StreamOpenMode mode, BOOL direct);
    /// The mode a child is opened with: without write inside a storage without write.
    StreamOpenMode ChildMode(StreamOpenMode mode) const;
    /// The valid child of that name, or null.
    CDirEntry* FindChild(std::string_view name) const;
    /// Finds or makes the child an open of `mode` asks for; null with the error recorded.
    CDirEntry* PrepareChild(std::string_view name, StreamOpenMode mode, std::uint8_t type);

    CEntryRef m_Ref;
    std::string m_Name;
    bool m_Root = false;
    bool m_RemoveFile = false; // a temporary file made for an unnamed storage
};
