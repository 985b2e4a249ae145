/*
 * Joins the Sot storage classes with SvObject, so that one object is both a storage or stream and
 * a reference-counted persistent object with an owner flag. The overrides test that flag and then
 * hand the call to the Sot base, which holds the inner element and the error. A storage creates
 * further objects of this layer through OpenStream and OpenStorage, and the caller owns what they
 * return.
 */
#pragma once

#include "storage/api/sot_storage.h"

/// The storage stream of the persistent-object layer: a SotStorageStream that acts only while
/// its owner flag is set.
class SvStorageStream : public SotStorageStream, public SvObject {
public:
    static constexpr std::uint16_t kKind = 5;

    SvStorageStream() = default;
    SvStorageStream(const std::string& name, StreamOpenMode mode) : SotStorageStream(name, mode) {}
    // Takes over the element; OpenStream builds its result this way.
    explicit SvStorageStream(std::unique_ptr<CStorageStreamBase> element)
        : SotStorageStream(std::move(element))
    {
    }
    // Written out because buffered data must leave while the overrides of this class still apply.
    ~SvStorageStream() override;

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;
    // Names the SvObject version explicitly, so a call through either base line ends in the same
    // place.
    WORD SetOwnerLock(bool lock, bool internal, bool close) override
    {
        return SvObject::SetOwnerLock(lock, internal, close);
    }

    std::uint16_t GetKind() const override { return kKind; }
    BOOL Commit() override;
    BOOL Revert() override;

protected:
    // These hooks carry the owner test for data transfer, so it applies at the moment the buffer
    // is filled or written out, not when a caller hands over bytes.
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override;
    void DoSetSize(std::uint32_t size) override;
};

/// The storage of the persistent-object layer, the one the PowerPoint filters open: a
/// SotStorage that acts only while its owner flag is set.
class SvStorage : public SotStorage, public SvObject {
public:
    SvStorage() = default;
    SvStorage(const std::string& name, StreamOpenMode openMode, std::uint32_t storageMode)
        : SotStorage(name, openMode, storageMode)
    {
    }
    explicit SvStorage(std::unique_ptr<CStorageBase> element) : SotStorage(std::move(element)) {}
    explicit SvStorage(CStream& stream) : SotStorage(stream) {}
    // Bit 0 of deleteFlag decides about ownership: 1 hands the stream over, while 2 leaves it with
    // the caller.
    SvStorage(CStream* stream, std::uint32_t deleteFlag) : SotStorage(stream, deleteFlag) {}

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;
    WORD SetOwnerLock(bool lock, bool internal, bool close) override
    {
        return SvObject::SetOwnerLock(lock, internal, close);
    }

    /// The element opens; deny-all is added, and truncate does not empty a stream.
    std::unique_ptr<SvStorageStream> OpenStream(std::string_view name, StreamOpenMode mode,
                                                std::uint32_t storageMode);
    // The mode is passed by value, so the added deny-all bit does not show up in the caller's
    // variable.
    std::unique_ptr<SvStorage> OpenStorage(std::string_view name, StreamOpenMode mode,
                                           std::uint32_t storageMode);

    std::string GetName() override;
    BOOL SetClass(const CClassId& classId, std::uint32_t format,
                  std::string_view userType) override;
    BOOL SetConversionClass(const CClassId& classId, std::uint32_t format,
                            std::string_view userType) override;
    CClassId GetInfoClassId() override;
    std::uint32_t GetClipboardFormat() override;
    std::string GetUserTypeName() override;
    BOOL NeedsConversion() override;
    void ListElements(CStorageInfoList& list) override;
    BOOL CopyElementTo(std::string_view name, SotStorage& destination,
                       std::string_view newName) override;
    BOOL CopyAllTo(SotStorage& destination) override;
    BOOL Commit() override;
    BOOL Revert() override;
    BOOL IsStream(std::string_view name) override;
    BOOL IsStorage(std::string_view name) override;
    BOOL Contains(std::string_view name) override;
    BOOL Remove(std::string_view name) override;
    BOOL Rename(std::string_view oldName, std::string_view newName) override;
    BOOL MoveElementTo(std::string_view name, SotStorage& destination,
                       std::string_view newName) override;

private:
    // Shared answer of the operations that copy, move, rename or remove a named element without
    // ownership.
    BOOL Refuse();
};
