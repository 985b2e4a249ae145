#pragma once

#include "storage/compound/entry_ref.h"
#include "storage/compound/storage_element.h"

#include <cstdint>
#include <memory>

class CCompoundFile;
class CDirEntry;

/// A stream element of a compound file. Elements on one entry share its data; each keeps its
/// own position and puts the entry there before every transfer. An element opened without
/// write never changes the file: reading and seeking stop at the end of the data.
class CCompoundStream : public CStorageStreamBase {
public:
    CCompoundStream(std::shared_ptr<CCompoundFile> file, CDirEntry* entry, StreamOpenMode mode);
    ~CCompoundStream() override;

    CStream* GetBaseStream() const override;
    BOOL CheckAccess(BOOL forWrite) override;
    BOOL CheckOpenMode(StreamOpenMode mode) override;

    std::uint32_t Read(void* buffer, std::uint32_t n) override;
    std::uint32_t Write(const void* buffer, std::uint32_t n) override;
    std::uint32_t Seek(std::int64_t p) override;
    std::uint32_t Tell() const override { return m_Position; }
    void Flush() override { Commit(); }
    BOOL SetSize(std::uint32_t n) override;
    std::uint32_t GetSize() const override;
    BOOL CopyTo(CStorageStreamBase& target) override;
    BOOL Commit() override;
    BOOL Revert() override;
    BOOL IsSame(const CStorageElement& other) const override;

    CDirEntry* GetEntry() const { return m_Ref.GetEntry(); }

private:
    CEntryRef m_Ref;
    std::uint32_t m_Position = 0;
};
