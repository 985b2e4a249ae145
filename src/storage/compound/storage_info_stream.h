#pragma once

#include "storage/object/class_id.h"
#include "storage/stream/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CStorageBase;
class CStorageStreamBase;

/// A buffered stream over one of the streams in which a storage keeps its class information.
/// The element's errors become the stream's.
class CStorageInfoStream : public CStream {
public:
    CStorageInfoStream(CStorageBase& storage, std::string_view name, bool forWriting);
    ~CStorageInfoStream() override;

    /// Writes the buffer back and commits the element; TRUE when no error is recorded.
    BOOL Commit();

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override;
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override;
    std::uint32_t DoSeek(std::uint32_t position) override;
    void DoFlush() override;
    void DoSetSize(std::uint32_t size) override;

private:
    void TakeElementError();

    std::unique_ptr<CStorageStreamBase> m_Element;
};

/// The "\1CompObj" stream: class id and user type name.
class CCompObjStream : public CStorageInfoStream {
public:
    static constexpr std::string_view kName = "\x01"
                                              "CompObj";

    CCompObjStream(CStorageBase& storage, bool forWriting)
        : CStorageInfoStream(storage, kName, forWriting)
    {
    }

    BOOL Load();
    BOOL Store();

    CClassId m_ClassId;
    std::uint32_t m_Format = 0; // never stored: the stream records no clipboard format
    std::string m_UserType;
};

/// The "\1Ole" stream: a flags word whose bit 4 asks for conversion.
class COleInfoStream : public CStorageInfoStream {
public:
    static constexpr std::string_view kName = "\x01"
                                              "Ole";
    static constexpr std::uint32_t kConvertFlag = 4;

    COleInfoStream(CStorageBase& storage, bool forWriting)
        : CStorageInfoStream(storage, kName, forWriting)
    {
    }

    BOOL Load();
    BOOL Store();

    std::uint32_t m_Flags = 0;
};
