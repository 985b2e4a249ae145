#pragma once

#include "storage/compound/storage_element.h"
#include "storage/object/object_model.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CObjectFactory;

/// Storage-mode bit: the storage works on working copies until it commits.
inline constexpr std::uint32_t kStorageTransacted = 0x10;

/// A stream of a storage (over a stream element), or a stream made on its own (over a file, or
/// a cache stream for an unnamed one). The element's errors become the stream's.
class SotStorageStream : public CStream, public virtual SotObject {
public:
    SotStorageStream();
    SotStorageStream(const std::string& name, StreamOpenMode mode);
    explicit SotStorageStream(std::unique_ptr<CStorageStreamBase> element);
    ~SotStorageStream() override;

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;

    void ResetError() override;
    /// Puts the buffer in step with the element's position.
    virtual void SyncStream();
    virtual BOOL Commit();
    virtual BOOL Revert();
    /// The whole contents replace the destination's.
    BOOL CopyTo(SotStorageStream& destination);
    std::uint32_t GetSize();

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override;
    void DoSetSize(std::uint32_t size) override;

private:
    void TakeElementError();

    std::unique_ptr<CStorageStreamBase> m_element;
};

/// A storage: a compound file opened by name or on a stream, or a storage element inside one.
/// Every operation goes to the inner storage and the first error is kept.
class SotStorage : public virtual SotObject {
public:
    SotStorage();
    SotStorage(const std::string& name, StreamOpenMode openMode, std::uint32_t storageMode);
    explicit SotStorage(std::unique_ptr<CStorageBase> element);
    /// On a stream the caller keeps; it is not remembered.
    explicit SotStorage(CStream& stream);
    /// On a stream kept as the base stream; deleted with the storage when bit 0 of deleteFlag
    /// is set.
    SotStorage(CStream* stream, std::uint32_t deleteFlag);
    ~SotStorage() override;

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;

    /// TRUE for every name: a file opened by name is always made a compound file.
    static BOOL IsStorageFile(const std::string& name);
    /// TRUE when the stream holds a compound file; its position is kept.
    static BOOL IsStorageFile(CStream* stream);

    virtual std::string GetName();
    void SetName(std::string_view name) { m_name = std::string(name); }
    virtual BOOL CheckAllocation();
    virtual void ResetError();
    virtual BOOL SetClass(const CClassId& classId, std::uint32_t format, std::string_view userType);
    virtual BOOL SetConversionClass(const CClassId& classId, std::uint32_t format,
                                    std::string_view userType);
    virtual CClassId GetInfoClassId();
    virtual std::uint32_t GetClipboardFormat();
    virtual std::string GetUserTypeName();
    virtual BOOL NeedsConversion();
    virtual void ListElements(CStorageInfoList& list);
    virtual BOOL CopyElementTo(std::string_view name, SotStorage& destination,
                               std::string_view newName);
    virtual BOOL CopyAllTo(SotStorage& destination);
    virtual BOOL Commit();
    virtual BOOL Revert();
    virtual BOOL IsStream(std::string_view name);
    virtual BOOL IsStorage(std::string_view name);
    virtual BOOL Contains(std::string_view name);
    virtual BOOL Remove(std::string_view name);
    virtual BOOL Rename(std::string_view oldName, std::string_view newName);
    virtual BOOL MoveElementTo(std::string_view name, SotStorage& destination,
                               std::string_view newName);

    /// A stream of this storage (the caller owns it); deny-all is added to the mode, and with
    /// truncate the stream is emptied. None without an inner storage.
    std::unique_ptr<SotStorageStream> OpenSotStream(std::string_view name, StreamOpenMode mode,
                                                    std::uint32_t storageMode);
    std::unique_ptr<SotStorage> OpenSotStorage(std::string_view name, StreamOpenMode mode,
                                               std::uint32_t storageMode);
    /// A copy of the whole storage in a new memory stream, or none when the copy fails.
    std::unique_ptr<CStream> CopyToMemoryStream();

    /// Keeps the first code. A code with bit 31 set counts as no error but blocks later ones.
    void SetError(StreamError code);
    StreamError GetError() const;
    CStream* GetBaseStream() const;
    CStorageBase* GetInnerStorage() const { return m_storage.get(); }

protected:
    /// The name as it stands, without asking the inner storage.
    const std::string& GetNameField() const { return m_name; }
    /// Takes the inner storage's error (clearing it there) and keeps it here.
    void TakeInnerError();
    /// The inner open with deny-all added, leaving the inner error as it was before when none
    /// was recorded then.
    template <class Open>
    auto OpenInner(StreamOpenMode& mode, std::uint32_t storageMode, Open open);

private:
    void CreateStorage(StreamOpenMode openMode, std::uint32_t storageMode);
    void OpenOnStream(CStream& stream);

    std::unique_ptr<CStorageBase> m_storage;
    CStream* m_stream = nullptr;
    std::unique_ptr<CStream> m_ownedStream;
    StreamError m_error = kStreamNoError;
    std::string m_name;
    bool m_isRoot = false;
    std::string m_keyText;
    std::int32_t m_formatVersion = 99990;
};

template <class Open>
auto SotStorage::OpenInner(StreamOpenMode& mode, std::uint32_t storageMode, Open open)
{
    mode = static_cast<StreamOpenMode>(mode | kStreamDenyAll);
    const StreamError before = m_storage->GetError();
    SetError(before);
    const BOOL direct = (storageMode & kStorageTransacted) == 0 ? TRUE : FALSE;
    auto element = open(*m_storage, mode, direct);
    if (before == kStreamNoError)
        m_storage->ResetError();
    return element;
}
