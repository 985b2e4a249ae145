#pragma once

#include "platform/win_types.h"
#include "storage/object/object_model.h"
#include "storage/object/ref_object.h"

#include <cstdint>
#include <memory>
#include <vector>

class CObjectFactory;
class CStream;
class SotStorage;
class SotStorageStream;

/// Bits of a format descriptor's media.
inline constexpr std::uint16_t kDataMediumMemory = 1;
inline constexpr std::uint16_t kDataMediumStream = 4;
inline constexpr std::uint16_t kDataMediumStorage = 8;
inline constexpr std::uint16_t kDataMediaAll = 63;

/// How a data item takes data: as its own (take over), as a copy, or shared with the caller.
inline constexpr int kDataTakeOver = 0;
inline constexpr int kDataCopy = 1;
inline constexpr int kDataShare = 2;

/// A device description that a format descriptor may carry: it copies and compares itself.
class CDataTargetDevice {
public:
    virtual ~CDataTargetDevice() = default;
    virtual std::unique_ptr<CDataTargetDevice> Clone() const = 0;
    virtual bool Equals(const CDataTargetDevice& other) const = 0;
};

/// An object of the caller's that a data item can carry and write out.
class CDataTransferObject {
public:
    virtual ~CDataTransferObject() = default;
    /// An empty object of the same kind.
    virtual std::unique_ptr<CDataTransferObject> MakeEmpty() const = 0;
    virtual void WriteTo(CStream& stream) const = 0;
    /// Takes a copy of the contents of another object of its kind.
    virtual void CopyFrom(const CDataTransferObject& other) = 0;
};

/// A format descriptor: a format number (0 in a request matches any), an optional target
/// device, the aspects and the media offered or wanted.
class CDataFormat {
public:
    CDataFormat() : m_Aspects(0) {}
    CDataFormat(std::uint32_t format, std::uint16_t media) : m_Format(format), m_Media(media) {}
    CDataFormat(const CDataFormat& other);
    CDataFormat& operator=(const CDataFormat& other);
    virtual ~CDataFormat() = default;

    std::uint32_t GetFormat() const { return m_Format; }
    std::uint16_t GetAspects() const { return m_Aspects; }
    std::uint16_t GetMedia() const { return m_Media; }
    const CDataTargetDevice* GetTarget() const { return m_Target.get(); }
    void SetFormat(std::uint32_t format) { m_Format = format; }
    void SetAspects(std::uint16_t aspects) { m_Aspects = aspects; }
    void SetMedia(std::uint16_t media) { m_Media = media; }
    /// A copy of the device (none for none) replaces the current one.
    void SetTarget(const CDataTargetDevice* target);

    friend bool operator==(const CDataFormat& a, const CDataFormat& b);
    /// True when the request's format is 0, or aspects and media share a bit, the formats are
    /// equal and the targets compare equal (or are both none).
    bool Matches(const CDataFormat& request) const;

private:
    std::uint32_t m_Format = 0;
    std::unique_ptr<CDataTargetDevice> m_Target;
    std::uint16_t m_Aspects = 1;
    std::uint16_t m_Media = kDataMediaAll;
};

/// A format descriptor with its data in one or more media: a transfer object, a stream or a
/// storage. The memory medium is inert: setting memory data does nothing and asking for it
/// fails (the clipboard has its own data path).
class CDataItem : public CDataFormat {
public:
    CDataItem(std::uint32_t format, std::uint16_t media) : CDataFormat(format, media) {}
    explicit CDataItem(const CDataFormat& format) : CDataFormat(format) {}
    CDataItem(const CDataItem& other);
    CDataItem& operator=(const CDataItem& other);
    ~CDataItem() override;

    void ReleaseMemory();
    void Clear();
    BOOL HasMedia(std::uint16_t mask) const;
    BOOL HasData() const;
    /// Clear, then each medium of the other item in the mode.
    void SetData(const CDataItem& other, int mode);
    void SetMemory(const void* block, std::uint32_t size, int mode);
    void SetObject(CDataTransferObject* object, int mode);
    void SetStorage(SotStorage* storage, int mode);
    /// The item's data starts at the stream's position and runs for size bytes.
    void SetStream(SotStorageStream* stream, std::uint32_t size, int mode);
    void SetStreamToEnd(SotStorageStream* stream, int mode);
    std::uint32_t GetSize();
    /// Keeps only the stream, its data ending at the stream's position.
    void EndStreamData();
    BOOL GetMemory(void** block, int mode);
    BOOL IsText();
    BOOL GetStorage(CRefHolder<SotStorage>& storage, int mode);
    BOOL GetStream(CRefHolder<SotStorageStream>& stream, std::uint32_t& size, int mode);

    CDataTransferObject* GetObject() const { return m_Object; }
    std::uint32_t GetStreamPosition() const { return m_StreamPosition; }

    /// Writes the size and the memory bytes; as there are none, records kStreamOutOfMemory.
    friend CStream& operator<<(CStream& stream, CDataItem& item);
    /// Reads nothing.
    friend CStream& operator>>(CStream& stream, CDataItem& item);

private:
    static constexpr std::uint32_t kOwnsMemory = 1;
    static constexpr std::uint32_t kOwnsObject = 2;
    static constexpr std::uint32_t kOwnsStorage = 4;
    static constexpr std::uint32_t kOwnsStream = 8;

    std::uint32_t m_Size = 0;
    void* m_Memory = nullptr;
    CDataTransferObject* m_Object = nullptr;
    CRefHolder<SotStorage> m_Storage;
    std::uint32_t m_StreamPosition = 0;
    CRefHolder<SotStorageStream> m_Stream;
    std::uint32_t m_Flags = 0;
};

/// Owned format descriptors in order.
class CDataFormatList {
public:
    CDataFormatList() = default;
    CDataFormatList(const CDataFormatList& other) { *this = other; }
    CDataFormatList& operator=(const CDataFormatList& other);

    void Clear() { m_Formats.clear(); }
    void Append(const CDataFormat& format) { Insert(m_Formats.size(), format); }
    void Insert(std::size_t position, const CDataFormat& format);
    std::size_t GetCount() const { return m_Formats.size(); }
    CDataFormat& operator[](std::size_t index) const { return *m_Formats.at(index); }
    BOOL Contains(const CDataFormat& format) const;
    /// The first descriptor that matches the request, or null.
    CDataFormat* FindMatch(const CDataFormat& request) const;
    BOOL ContainsAddress(const CDataFormat* format) const;
    /// Removes (deletes) the first descriptor that matches the request.
    BOOL RemoveMatch(const CDataFormat& request);

private:
    std::vector<std::unique_ptr<CDataFormat>> m_Formats;
};

/// Owned data items in order.
class CDataItemList {
public:
    CDataItemList() = default;
    CDataItemList(const CDataItemList& other) { *this = other; }
    CDataItemList& operator=(const CDataItemList& other);

    void Clear() { m_Items.clear(); }
    void Append(const CDataItem& item) { Insert(m_Items.size(), item); }
    void Insert(std::size_t position, const CDataItem& item);
    std::size_t GetCount() const { return m_Items.size(); }
    CDataItem& operator[](std::size_t index) const { return *m_Items.at(index); }
    CDataItem* FindMatch(const CDataFormat& request) const;
    BOOL RemoveMatch(const CDataFormat& request);

private:
    std::vector<std::unique_ptr<CDataItem>> m_Items;
};

/// Data offered in several formats and media, in the manner of a clipboard.
class SotDataObject : public virtual SotObject {
public:
    SotDataObject() = default;

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;

    /// The shared format list (empty: nothing adds to it).
    virtual const CDataFormatList& GetFormatList();
    virtual BOOL GetData(CDataItem& item);
    virtual BOOL FillData(CDataItem& item);
    /// Gives the item the first matching descriptor of the format list.
    virtual BOOL QueryFormat(CDataItem& item);
    virtual BOOL IsMemberObject() { return FALSE; }

    static CDataFormatList& SharedFormatList();
};

/// A data object with items of its own that forwards the rest to the object it wraps.
class SotDataMemberObject : public SotDataObject {
public:
    SotDataMemberObject() = default;
    explicit SotDataMemberObject(SotDataObject* wrapped);

    static CObjectFactory* ClassFactory();
    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;

    const CDataFormatList& GetFormatList() override { return m_Formats; }
    BOOL GetData(CDataItem& item) override;
    BOOL FillData(CDataItem& item) override;
    BOOL IsMemberObject() override { return TRUE; }
    /// Adds the item, or replaces the items of its format.
    void AddMember(const CDataItem& item);
    const CDataItemList& GetMembers() const { return m_Members; }

private:
    CDataItemList m_Members;
    CDataFormatList m_Formats;
    CRefHolder<SotDataObject> m_Wrapped;
};
