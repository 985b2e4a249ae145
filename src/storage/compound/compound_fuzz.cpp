/*
 * Runs one byte image through the compound-file code in three passes. The first loads it through a
 * byte device and reads the streams entry by entry; its success decides whether the other two run.
 * The second walks the same bytes through the storage and stream elements, and the third edits,
 * commits and reloads a copy in memory, so the input itself is not written. The two reading walks
 * limit their total bytes, because chains in a damaged file can overlap.
 */
#include "storage/compound/compound_fuzz.h"

#include "storage/compound/allocation_checker.h"
#include "storage/compound/chain_stream.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/compound_storage.h"
#include "storage/compound/compound_stream.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/stream_byte_device.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kPiece = 4096;
// The streams of one file may share sectors; reading stops after this much in all.
constexpr std::uint64_t kMaxBytesRead = std::uint64_t{64} << 20;

/// Every entry of the tree, depth first.
std::vector<CDirEntry*> AllEntries(CDirEntry& root)
{
    // An explicit stack replaces recursion, so tree depth does not use up the call stack. Children
    // are pushed in order and popped from the back: a root with A and B gives root, B, what lies
    // below B, then A.
    std::vector<CDirEntry*> entries;
    std::vector<CDirEntry*> pending{&root};
    while (!pending.empty()) {
        CDirEntry* entry = pending.back();
        pending.pop_back();
        entries.push_back(entry);
        for (const auto& child : entry->GetChildren())
            pending.push_back(child.get());
    }
    return entries;
}

int ReadEveryStream(CCompoundFile& file)
{
    std::vector<std::uint8_t> piece(kPiece);
    std::uint64_t total = 0;
    int streams = 0;
    for (CDirEntry* entry : AllEntries(*file.GetRootEntry())) {
        // Once the total has passed the limit, the remaining streams are neither opened nor
        // counted in the answer.
        if (entry->GetType() != kDirEntryStream || total > kMaxBytesRead)
            continue;
        entry->OpenStream(FALSE);
        entry->Seek(0);
        while (total <= kMaxBytesRead) {
            const std::uint32_t got = entry->Read(piece.data(), kPiece);
            total += got;
            // A short piece ends the stream. A stream of exactly 8192 bytes takes three reads, the
            // last one giving 0.
            if (got < kPiece)
                break;
        }
        entry->Close();
        // Clears what a damaged stream left behind, so that the next stream starts without its
        // error.
        file.ResetError();
        ++streams;
    }
    CDirIterator iterator;
    iterator.Start(*file.GetRootEntry());
    for (CDirEntry* child = iterator.Last(); child != nullptr; child = iterator.Prev())
        child->GetName();
    CAllocationChecker checker(file);
    return streams;
}

void ChangeCopy(std::span<const std::uint8_t> bytes)
{
    CMemoryStream memory(0, 4096);
    memory.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    memory.Seek(0);
    {
        // The inner scope destroys this file before the same memory is loaded again; the memory
        // stream is declared outside because it has to outlive both files.
        CCompoundFile file;
        file.SetStream(&memory);
        if (!file.Load())
            return;
        CDirectoryStream& directory = *file.GetDirectory();
        CDirEntry& root = *file.GetRootEntry();
        for (const auto& child : root.GetChildren()) {
            if (child->GetType() == kDirEntryStream) {
                child->Invalidate(TRUE);
                break;
            }
        }
        if (root.GetChildCount() > 1)
            directory.Rename(root, root.GetChild(1)->GetName(), "Renamed");
        if (CDirEntry* entry = directory.Create(root, "Fuzz", kDirEntryStream)) {
            entry->OpenStream(FALSE);
            // 5000 bytes lie above the 4096 cutoff and 100 below it, so this one stream changes
            // size across the boundary between the two kinds of chain.
            const std::vector<std::uint8_t> data(5000, 0x5A);
            entry->Seek(0);
            entry->Write(data.data(), static_cast<std::uint32_t>(data.size()));
            entry->SetSize(100);
        }
        // The entries are committed before the file, the same order CCompoundStorage::Commit
        // keeps.
        for (const auto& child : root.GetChildren())
            child->Commit();
        file.Commit();
    }
    memory.Seek(0);
    CCompoundFile reloaded;
    reloaded.SetStream(&memory);
    if (reloaded.Load())
        ReadEveryStream(reloaded);
}

/// Walks a storage through the element layer: every stream read, every storage's class
/// information read.
void ReadStorage(CCompoundStorage& storage, std::uint64_t& budget)
{
    constexpr StreamOpenMode kRead = kStreamRead | kStreamNoCreate | kStreamDenyWrite;
    storage.GetInfoClassId();
    storage.GetUserTypeName();
    storage.NeedsConversion();
    CStorageInfoList list;
    storage.ListElements(list);
    std::vector<std::uint8_t> piece(kPiece);
    for (const CStorageInfo& info : list) {
        if (info.IsStorage()) {
            std::unique_ptr<CCompoundStorage> child =
                storage.OpenCompoundStorage(info.name, kRead, TRUE);
            ReadStorage(*child, budget);
            continue;
        }
        std::unique_ptr<CCompoundStream> stream = storage.OpenCompoundStream(info.name, kRead);
        stream->Seek(std::int64_t{1} << 31); // read-only: stops at the end
        stream->Seek(0);
        // The budget is shared by reference across the whole recursion. Requiring a full piece
        // before each read keeps the unsigned subtraction from wrapping below zero.
        while (budget >= kPiece) {
            const std::uint32_t got = stream->Read(piece.data(), kPiece);
            if (got == 0)
                break;
            budget -= got;
        }
    }
}

void ReadThroughElements(std::span<const std::uint8_t> bytes)
{
    CMemoryStream memory(const_cast<std::uint8_t*>(bytes.data()),
                         static_cast<std::uint32_t>(bytes.size()), kStreamRead);
    CCompoundStorage storage(memory, TRUE);
    std::uint64_t budget = kMaxBytesRead;
    if (storage.GetEntry() != nullptr)
        ReadStorage(storage, budget);
}

} // namespace

int FuzzReadCompoundFile(std::span<const std::uint8_t> bytes)
{
    // Sizes are narrowed to 32 bits further down; this bound keeps those casts exact.
    if (bytes.size() > 0x7FFFFFFF)
        return -1;
    int streams = -1;
    {
        // The device owns the memory stream; the stream over the device holds the device. The
        // bytes are lent read-only: a stream made without the write bit never writes them.
        auto* memory = new CMemoryStream(const_cast<std::uint8_t*>(bytes.data()),
                                         static_cast<std::uint32_t>(bytes.size()), kStreamRead);
        CStream stream(new CStreamByteDevice(memory, TRUE));
        // Declared after the stream, so it is destroyed first and does not outlive the stream it
        // points at.
        CCompoundFile file;
        file.SetStream(&stream);
        if (file.Load())
            streams = ReadEveryStream(file);
    }
    if (streams >= 0) {
        ReadThroughElements(bytes);
        ChangeCopy(bytes);
    }
    return streams;
}
