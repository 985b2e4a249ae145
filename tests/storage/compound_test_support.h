#pragma once

#include "storage/compound/chain_stream.h"
#include "support/test_paths.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"
#include "storage/stream/memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A compound file over a growable memory stream.
struct CMemoryCompoundFile {
    CMemoryStream memory{0, 4096};
    CCompoundFile file;

    CMemoryCompoundFile() { file.SetStream(&memory); }

    /// The bytes of the memory stream.
    std::vector<std::uint8_t> GetBytes()
    {
        memory.Flush();
        const auto* data = static_cast<const std::uint8_t*>(memory.GetData());
        return std::vector<std::uint8_t>(data, data + memory.GetEndOfData());
    }
    CDirectoryStream& GetDirectory() { return *file.GetDirectory(); }
    CDirEntry& GetRoot() { return *file.GetRootEntry(); }
};

/// A compound file loaded from bytes (copied into a growable memory stream).
struct CLoadedCompoundFile {
    CMemoryStream memory{0, 4096};
    CCompoundFile file;
    BOOL loaded = FALSE;

    explicit CLoadedCompoundFile(const std::vector<std::uint8_t>& bytes)
    {
        memory.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        memory.Seek(0);
        file.SetStream(&memory);
        loaded = file.Load();
    }
};

/// Commits every entry below the root (as the storages do before the root storage commits),
/// then the file.
inline BOOL CommitAll(CCompoundFile& file)
{
    for (const auto& child : file.GetRootEntry()->GetChildren()) {
        if (!child->Commit())
            return FALSE;
    }
    return file.Commit();
}

/// Makes a stream entry under the parent, opens it and writes the bytes.
inline CDirEntry* AddStream(CCompoundFile& file, CDirEntry& parent, std::string_view name,
                            const std::vector<std::uint8_t>& bytes)
{
    CDirEntry* entry = file.GetDirectory()->Create(parent, name, kDirEntryStream);
    if (entry == nullptr)
        return nullptr;
    entry->OpenStream(FALSE);
    entry->Seek(0);
    if (!bytes.empty() &&
        entry->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size())
        return nullptr;
    return entry;
}

/// The whole contents of a stream entry, read from the start.
inline std::vector<std::uint8_t> ReadEntry(CDirEntry& entry)
{
    if (entry.GetStream() == nullptr)
        entry.OpenStream(FALSE);
    std::vector<std::uint8_t> bytes(entry.GetSize());
    entry.Seek(0);
    const std::uint32_t got = entry.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(got);
    return bytes;
}

/// Bytes 0, 1, 2, ... with a seed, so that streams differ.
inline std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 9));
    return bytes;
}

/// Every stream below the entry as "path<TAB>size" with '/' between the names.
inline void ListStreams(const CDirEntry& entry, const std::string& prefix,
                        std::vector<std::pair<std::string, CDirEntry*>>& out)
{
    for (const auto& child : entry.GetChildren()) {
        const std::string path = prefix + child->GetName();
        if (child->GetType() == kDirEntryStream)
            out.emplace_back(path, child.get());
        else if (child->GetType() == kDirEntryStorage)
            ListStreams(*child, path + "/", out);
    }
}

/// A path in the shared corpus; the environment variable SCHEMOGRAPH_CORPUS may point
/// elsewhere than the build's default.
inline std::string CorpusPath(std::string_view relative)
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    return std::string(root != nullptr && *root != '\0' ? root : SCHEMOGRAPH_CORPUS) + "/" +
           std::string(relative);
}
