#pragma once

#include "platform/win_types.h"
#include "storage/compound/chain_stream.h"
#include "storage/compound/dir_entry.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

/// The directory of a compound file: a chain of 128-byte entries, entry 0 the root. Loading
/// builds the tree of entries, refusing a directory whose links loop or reach a slot twice
/// (storages may nest to any depth); storing writes the whole tree to a newly allocated chain
/// and frees the old one only when the new one is complete in the cache.
class CDirectoryStream : public CSectorStream {
public:
    /// Loads the directory of the file, or makes the root of a new file.
    explicit CDirectoryStream(CCompoundFile& file);
    ~CDirectoryStream() override;

    CDirEntry* GetRoot() const { return m_Root.get(); }
    std::uint16_t GetEntriesPerSector() const { return m_EntriesPerSector; }

    /// The child of parent named so (names compare without regard to case), or null.
    CDirEntry* Find(const CDirEntry& parent, std::string_view name) const;
    /// A new child, or a removed one of that name brought back. Null (with an error) when a
    /// valid child has the name, the name is longer than 31 characters or the storages would
    /// nest too deeply.
    CDirEntry* Create(CDirEntry& parent, std::string_view name, DirEntryType type);
    /// FALSE with kStreamNotFound when old is missing; a name another child has already
    /// refuses the rename (kStreamCannotCreate), leaving everything as it was.
    BOOL Rename(CDirEntry& parent, std::string_view oldName, std::string_view newName);
    /// Moves a child to another storage. Refused (everything as it was) when `to` already has
    /// the name or lies inside the entry itself.
    BOOL Move(CDirEntry& from, CDirEntry& to, std::string_view name);
    /// Writes pending stream data and the directory to a new chain. TRUE when nothing was dirty.
    BOOL Store();
    /// The 128 bytes of slot i in the cache; null when slot i lies beyond the directory.
    std::uint8_t* GetEntryBytes(std::uint32_t i, BOOL markDirty);
    /// Rounds up to whole sectors.
    BOOL SetSize(std::uint32_t n) override;

    /// Takes over an entry that left the tree while still open.
    void AdoptZombie(std::unique_ptr<CDirEntry> entry);
    /// Deletes a zombie whose last element closed.
    void DropZombie(CDirEntry& entry);

private:
    void LoadTree();

    std::unique_ptr<CDirEntry> m_Root;
    std::vector<std::unique_ptr<CDirEntry>> m_Zombies;
    std::uint16_t m_EntriesPerSector;
};

/// Walks the children of one entry in their order: First from the first, Next onward, Last
/// from the last, Prev backward; each answers null past the ends.
class CDirIterator {
public:
    void Start(const CDirEntry& entry);
    CDirEntry* First();
    CDirEntry* Next();
    CDirEntry* Last();
    CDirEntry* Prev();

private:
    CDirEntry* At(std::int64_t index);

    const CDirEntry* m_Entry = nullptr;
    std::int64_t m_Index = -1;
};
