#pragma once

#include "platform/win_types.h"
#include "storage/object/class_id.h"
#include "storage/object/ref_object.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Bits of CStorageInfo::flags.
inline constexpr std::uint16_t kStorageInfoStream = 1;
inline constexpr std::uint16_t kStorageInfoStorage = 2;

/// One element of a storage as ListElements reports it.
struct CStorageInfo {
    std::string name;
    CClassId classId;       // left empty by the compound storage
    std::uint32_t size = 0; // bytes of a stream; 0 for a storage
    std::uint16_t flags = 0;

    bool IsStream() const { return (flags & kStorageInfoStream) != 0; }
    bool IsStorage() const { return (flags & kStorageInfoStorage) != 0; }
};

/// The elements of a storage in the order the storage keeps them.
class CStorageInfoList {
public:
    void Append(const CStorageInfo& info) { m_Infos.push_back(info); }
    void Clear() { m_Infos.clear(); }
    /// The first entry whose name equals the text exactly, or null.
    const CStorageInfo* Find(std::string_view name) const;
    std::size_t GetCount() const { return m_Infos.size(); }
    const CStorageInfo& operator[](std::size_t index) const { return m_Infos.at(index); }
    auto begin() const { return m_Infos.begin(); }
    auto end() const { return m_Infos.end(); }

private:
    std::vector<CStorageInfo> m_Infos;
};

/// What storages and streams share: the first error met (kept until it is taken), the open
/// mode, and the flag that makes the element commit when it goes.
class CStorageElement : public CRefObject {
public:
    explicit CStorageElement(StreamOpenMode mode) : m_Mode(mode) {}

    /// The stream under the whole file, or null.
    virtual CStream* GetBaseStream() const { return nullptr; }
    /// TRUE when the element may be read (or written); otherwise records kStreamAccessDenied.
    virtual BOOL CheckAccess(BOOL forWrite);
    /// TRUE when an element may be opened with the mode beside those already open.
    virtual BOOL CheckOpenMode(StreamOpenMode mode);

    /// Answers the recorded error and clears it.
    StreamError GetError();
    /// The recorded error; it stays recorded.
    StreamError PeekError() const { return m_Error; }
    /// Keeps the first error.
    void SetError(StreamError error);
    void ResetError() { m_Error = kStreamNoError; }

    StreamOpenMode GetMode() const { return m_Mode; }
    bool HasWriteMode() const { return (m_Mode & kStreamWrite) != 0; }
    void SetAutoCommit(bool autoCommit) { m_AutoCommit = autoCommit; }
    bool IsAutoCommit() const { return m_AutoCommit; }

protected:
    void SetMode(StreamOpenMode mode) { m_Mode = mode; }

private:
    StreamError m_Error = kStreamNoError;
    StreamOpenMode m_Mode;
    bool m_AutoCommit = false;
};

/// A stream element: bytes read and written at its own position.
class CStorageStreamBase : public CStorageElement {
public:
    using CStorageElement::CStorageElement;

    virtual std::uint32_t Read(void* buffer, std::uint32_t n) = 0;
    virtual std::uint32_t Write(const void* buffer, std::uint32_t n) = 0;
    /// p < 0 seeks to the end. The new position.
    virtual std::uint32_t Seek(std::int64_t p) = 0;
    virtual std::uint32_t Tell() const = 0;
    virtual void Flush() = 0;
    virtual BOOL SetSize(std::uint32_t n) = 0;
    /// The bytes the stream holds now.
    virtual std::uint32_t GetSize() const = 0;
    /// The whole contents replace those of the target, which is then committed.
    virtual BOOL CopyTo(CStorageStreamBase& target) = 0;
    virtual BOOL Commit() = 0;
    virtual BOOL Revert() = 0;
    virtual BOOL IsSame(const CStorageElement& other) const = 0;
};

/// A storage element: a folder of streams and storages with class information.
class CStorageBase : public CStorageElement {
public:
    using CStorageElement::CStorageElement;

    virtual std::string GetName() const = 0;
    virtual BOOL IsRoot() const = 0;
    virtual void SetClassId(const CClassId& classId) = 0;
    virtual CClassId GetClassId() const = 0;
    virtual void MarkModified() = 0;
    virtual BOOL SetClass(const CClassId& classId, std::uint32_t format,
                          std::string_view userType) = 0;
    virtual BOOL SetConversionClass(const CClassId& classId, std::uint32_t format,
                                    std::string_view userType) = 0;
    virtual CClassId GetInfoClassId() = 0;
    virtual std::uint32_t GetClipboardFormat() = 0;
    virtual std::string GetUserTypeName() = 0;
    virtual BOOL NeedsConversion() = 0;
    virtual void ListElements(CStorageInfoList& list) = 0;
    virtual BOOL CopyElementTo(std::string_view name, CStorageBase& target,
                               std::string_view newName) = 0;
    virtual BOOL CopyAllTo(CStorageBase& target) = 0;
    virtual BOOL Commit() = 0;
    virtual BOOL Revert() = 0;
    virtual std::unique_ptr<CStorageStreamBase> OpenStream(std::string_view name,
                                                           StreamOpenMode mode, BOOL direct) = 0;
    virtual std::unique_ptr<CStorageBase> OpenStorage(std::string_view name, StreamOpenMode mode,
                                                      BOOL direct) = 0;
    virtual std::unique_ptr<CStorageBase> OpenPackageStorage(std::string_view name,
                                                             StreamOpenMode mode, BOOL direct) = 0;
    virtual BOOL IsStream(std::string_view name) = 0;
    virtual BOOL IsStorage(std::string_view name) = 0;
    virtual BOOL Contains(std::string_view name) = 0;
    virtual BOOL Remove(std::string_view name) = 0;
    virtual BOOL Rename(std::string_view oldName, std::string_view newName) = 0;
    virtual BOOL MoveElementTo(std::string_view name, CStorageBase& target,
                               std::string_view newName) = 0;
    virtual BOOL CheckAllocation() = 0;
    virtual BOOL IsSame(const CStorageElement& other) const = 0;
};
