#pragma once

#include "storage/compound/storage_element.h"
#include "storage/object/class_id.h"
#include "storage/object/ref_object.h"
#include "storage/stream/stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CMemoryStream;
class CPackageStorage;
class CPackageStream;
class CTempFileStream;

/// The fixed prefix of the backing names of a package's elements. The names are only labels:
/// no element of a package is ever read from or written to a file of that name.
inline constexpr std::string_view kPackageUrlPrefix = "vnd.sun.star.pkg://";

/// The data of one stream element of a package: a working copy in a removed-on-close temporary
/// file (or, opened without write, an empty stream). A package's entries are never read, so the
/// element's backing data is always empty; nothing is ever written back. As a CStream it reads
/// and writes the working copy, which lets a compound file live inside the element.
class CPackageStreamImpl : public CRefObject, public CStream {
public:
    CPackageStreamImpl(std::string_view elementName, std::string_view backingName,
                       StreamOpenMode mode, CPackageStream* owner);
    ~CPackageStreamImpl() override;

    CPackageStream* GetOwner() const { return m_Owner; }
    void SetOwner(CPackageStream* owner) { m_Owner = owner; }
    /// True while an open element (a package stream or a compound storage) works on the data.
    bool IsInUse() const { return m_Owner != nullptr || m_Holders > 0; }
    void AddHolder() { ++m_Holders; }
    void DropHolder() { --m_Holders; }

    const std::string& GetElementName() const { return m_ElementName; }
    void SetElementName(std::string_view name) { m_ElementName = std::string(name); }
    const std::string& GetBackingName() const { return m_BackingName; }
    CStream* GetWorkingStream() const { return m_Working; }
    StreamOpenMode GetMode() const { return m_Mode; }
    /// The bytes the working copy holds (its end; the position is kept).
    std::uint32_t GetDataSize();
    /// Gives data opened without write a writable working copy, positioned at its end.
    void ChangeMode(StreamOpenMode mode);
    void MarkModified() { m_Modified = true; }
    bool IsModified() const { return m_Modified; }
    void MarkCommitted() { m_Committed = true; }
    bool IsCommitted() const { return m_Committed; }
    void SetHoldsCompoundFile(bool holds) { m_HoldsCompoundFile = holds; }
    bool HoldsCompoundFile() const { return m_HoldsCompoundFile; }
    /// Back to the backing data (empty) unless committed; TRUE.
    BOOL RevertData();
    /// Records the error on the owner, or here without one.
    void RecordError(StreamError error);
    /// Clears this stream's error and the owner's.
    void ResetError() override;

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override;
    void DoSetSize(std::uint32_t size) override;

private:
    /// A fresh, empty, writable working copy in a temporary file removed with it.
    void MakeWritableCopy(StreamOpenMode mode);

    CPackageStream* m_Owner = nullptr;
    std::string m_ElementName;
    std::string m_BackingName;
    std::unique_ptr<CTempFileStream> m_TempFile;
    std::unique_ptr<CMemoryStream> m_Empty; // the working stream of data opened without write
    CStream* m_Working = nullptr;
    StreamOpenMode m_Mode = 0;
    bool m_Modified = false;
    bool m_Committed = false;
    bool m_HoldsCompoundFile = false;
    int m_Holders = 0;
};

class CPackageStorageImpl;

/// One element of a package storage, in creation order.
struct CPackageElement {
    std::string m_Name;
    std::string m_CreationName;
    std::string m_Text;      // restored from m_SavedText by Revert
    std::string m_SavedText; //
    std::uint32_t m_Size = 0;
    bool m_IsFolder = false;
    bool m_IsStorage = false;
    bool m_IsRemoved = false;
    bool m_IsNew = false;
    CRefHolder<CPackageStorageImpl> m_Storage;
    CRefHolder<CPackageStreamImpl> m_Stream;

    /// Removed, new, renamed or with changed texts.
    bool IsChanged() const
    {
        return m_IsRemoved || m_IsNew || m_Name != m_CreationName || m_Text != m_SavedText;
    }
};

/// The data of a package storage (the root or a folder inside it), shared over time by the
/// storage objects that open it; one of them at a time is its owner.
class CPackageStorageImpl : public CRefObject {
public:
    /// The root of a package held by a stream: an empty element list and a temporary copy of the
    /// stream's bytes from its position on.
    CPackageStorageImpl(CStream& source, BOOL direct, CPackageStorage* owner);
    /// A folder inside a package (or, with root set, an empty root).
    CPackageStorageImpl(std::string_view name, StreamOpenMode mode, BOOL direct, BOOL root,
                        CPackageStorage* owner);
    ~CPackageStorageImpl() override;

    CPackageStorage* m_Owner = nullptr;
    std::string m_Name;
    std::string m_BaseName;
    std::unique_ptr<CTempFileStream> m_TempFile;
    CStream* m_Source = nullptr;
    CStream* m_Working = nullptr;
    StreamOpenMode m_Mode = 0;
    BOOL m_Direct = FALSE;
    BOOL m_Root = FALSE;
    BOOL m_Modified = FALSE;
    CClassId m_InfoClassId;
    std::uint32_t m_InfoFormat = 0;
    std::string m_InfoUserType;
    CClassId m_ClassId;
    std::vector<std::unique_ptr<CPackageElement>> m_Elements;

    /// The first element of that name whose removed flag is clear, or null.
    CPackageElement* Find(std::string_view name) const;
    /// Records the error on the owner.
    void RecordError(StreamError error);
};

/// A stream element of a package storage.
class CPackageStream : public CStorageStreamBase {
public:
    static constexpr std::uint32_t kTypeId = 0x50534D;

    CPackageStream(std::string_view backingName, StreamOpenMode mode, BOOL direct);
    explicit CPackageStream(CPackageStreamImpl* data);
    ~CPackageStream() override;

    std::uint32_t GetType() const { return kTypeId; }
    BOOL IsOf(std::uint32_t typeId) const { return typeId == kTypeId ? TRUE : FALSE; }
    CPackageStreamImpl* GetData() const { return m_Data.Get(); }

    CStream* GetBaseStream() const override;
    BOOL CheckAccess(BOOL forWrite) override;
    BOOL CheckOpenMode(StreamOpenMode mode) override;
    std::uint32_t Read(void* buffer, std::uint32_t n) override;
    std::uint32_t Write(const void* buffer, std::uint32_t n) override;
    std::uint32_t Seek(std::int64_t p) override;
    std::uint32_t Tell() const override;
    void Flush() override;
    BOOL SetSize(std::uint32_t n) override;
    std::uint32_t GetSize() const override;
    BOOL CopyTo(CStorageStreamBase& target) override;
    BOOL Commit() override;
    BOOL Revert() override;
    BOOL IsSame(const CStorageElement& other) const override;

private:
    CRefHolder<CPackageStreamImpl> m_Data;
};

/// A storage for a file that is a ZIP package. It reads none of the package's entries: it lists
/// only the elements opened or made since, whose streams start empty, and nothing is ever
/// written back into the package (committing the root answers FALSE). Sub-storages are folders
/// of the package or compound files kept in a stream element.
class CPackageStorage : public CStorageBase {
public:
    static constexpr std::uint32_t kTypeId = 0x50534F;

    CPackageStorage(CStream& stream, BOOL direct);
    CPackageStorage(std::string_view name, StreamOpenMode mode, BOOL direct, BOOL root);
    explicit CPackageStorage(CPackageStorageImpl* data);
    ~CPackageStorage() override;

    std::uint32_t GetType() const { return kTypeId; }
    BOOL IsOf(std::uint32_t typeId) const { return typeId == kTypeId ? TRUE : FALSE; }
    CPackageStorageImpl* GetData() const { return m_Data.Get(); }

    CStream* GetBaseStream() const override;
    BOOL CheckAccess(BOOL forWrite) override;
    BOOL CheckOpenMode(StreamOpenMode mode) override;
    std::string GetName() const override;
    BOOL IsRoot() const override;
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
    BOOL Revert() override;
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

private:
    /// The element of that name, made (marked new) when missing; the missing-element error is
    /// recorded first under the do-not-create bit.
    CPackageElement* FindOrAdd(std::string_view name, StreamOpenMode mode);
    std::unique_ptr<CStorageBase> OpenSubStorage(std::string_view name, StreamOpenMode mode,
                                                 BOOL direct, bool packageKind);
    BOOL CopyElement(CPackageElement& element, CStorageBase& target, std::string_view newName);
    static void RevertStorage(CPackageStorageImpl& data);

    CRefHolder<CPackageStorageImpl> m_Data;
};
