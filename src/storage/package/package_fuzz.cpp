/*
 * Turns a byte string into a run of operations on a package storage held in memory. The bytes
 * serve twice: as the content the storage is opened on and, after the four signature bytes, as the
 * script. RunOperation carries out one script byte at a time and keeps what it opens in a shared
 * list, so later bytes can write to, commit or close elements opened by earlier ones. That list is
 * emptied before the final commit and count.
 */
#include "storage/package/package_fuzz.h"

#include "storage/api/sot_storage.h"
#include "storage/package/package_storage.h"
#include "storage/package/zip_signature.h"
#include "storage/stream/memory_stream.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 4> kZipSignature{0x50, 0x4B, 0x03, 0x04};
// The third name is written as two literals because a hex escape takes in every hex digit after
// it, and the C of CompObj is one. The array needs four names, as two script bits index it.
constexpr std::array<std::string_view, 4> kFuzzNames{"Stream", "Folder",
                                                     "\x01"
                                                     "CompObj",
                                                     "Sub"};
constexpr std::size_t kMaxOperations = 96;

/// The operations a script byte selects (its low four bits); the next bits pick a name and a
/// mode, so every byte is one whole operation.
void RunOperation(CPackageStorage& storage, std::vector<std::unique_ptr<CStorageElement>>& open,
                  std::uint8_t code)
{
    // Byte 0x51 selects operation 1, name 1 (Folder) and, through bit 0x40, mode 0x803. Bit 0x80
    // counts only while 0x40 is clear.
    const std::string_view name = kFuzzNames[(code >> 4) & 3];
    const StreamOpenMode mode = (code & 0x40) != 0 ? 0x803 : ((code & 0x80) != 0 ? 0x805 : 0x801);
    switch (code & 0xF) {
    case 0:
        if (auto stream = storage.OpenStream(name, mode, TRUE))
            open.push_back(std::move(stream));
        break;
    case 1:
        if (auto sub = storage.OpenStorage(name, mode, TRUE))
            open.push_back(std::move(sub));
        break;
    case 2:
        if (auto sub = storage.OpenPackageStorage(name, mode, TRUE))
            open.push_back(std::move(sub));
        break;
    case 3: storage.Remove(name); break;
    // The new name comes from the top two bits, which also pick the mode elsewhere: 0x44 renames
    // Stream to Folder.
    case 4: storage.Rename(name, kFuzzNames[(code >> 6) & 3]); break;
    case 5: storage.Revert(); break;
    case 6:
        // The check for an empty list also keeps the remainder from dividing by zero. Byte 0x56
        // with three open elements drops number 5 % 3 = 2, the last one.
        if (!open.empty())
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(code >> 4) %
                                          static_cast<std::ptrdiff_t>(open.size()));
        break;
    case 7:
        for (auto& element : open) {
            if (auto* stream = dynamic_cast<CStorageStreamBase*>(element.get())) {
                // The byte is also the length, so 0x17 writes 23 characters. Open storages fail
                // the cast and are passed over.
                const std::string text(code, 'x');
                stream->Write(text.data(), static_cast<std::uint32_t>(text.size()));
                stream->Seek(0);
            }
        }
        break;
    case 8:
        for (auto& element : open) {
            if (auto* stream = dynamic_cast<CStorageStreamBase*>(element.get())) {
                std::array<std::uint8_t, 64> buffer{};
                stream->Read(buffer.data(), buffer.size());
                stream->Commit();
            }
        }
        break;
    case 9: {
        // The stream is declared before the compound file, so it is destroyed after it.
        CMemoryStream memory(0, 4096);
        SotStorage compound(memory); // an empty stream: a new compound file
        if (CStorageBase* target = compound.GetInnerStorage())
            storage.CopyAllTo(*target);
        compound.Commit();
        break;
    }
    // The target is the storage itself, so this renames when the new name is free and is otherwise
    // refused.
    case 10: storage.MoveElementTo(name, storage, kFuzzNames[(code >> 6) & 3]); break;
    case 11:
        storage.SetClass(CClassId(), code, "fuzz");
        storage.GetInfoClassId();
        storage.GetUserTypeName();
        break;
    case 12:
        for (auto& element : open) {
            if (auto* sub = dynamic_cast<CStorageBase*>(element.get())) {
                if (auto inner = sub->OpenStream(name, mode, TRUE)) {
                    inner->Write(&code, 1);
                    inner->Commit();
                }
                sub->Commit();
            }
        }
        break;
    default: {
        CStorageInfoList list;
        storage.ListElements(list);
        storage.GetError();
        break;
    }
    }
}

} // namespace

int FuzzPackageStorage(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> data;
    const bool hasSignature =
        bytes.size() >= 4 && std::equal(kZipSignature.begin(), kZipSignature.end(), bytes.begin());
    // With the signature put in front, data has at least four bytes even for empty input, which
    // the subspan(4) below needs.
    if (!hasSignature)
        data.assign(kZipSignature.begin(), kZipSignature.end());
    data.insert(data.end(), bytes.begin(), bytes.end());
    CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()),
                         kStreamRead | kStreamWrite);
    if (!IsZipStream(&memory))
        return -1;
    SotStorage storage(memory);
    auto* package = dynamic_cast<CPackageStorage*>(storage.GetInnerStorage());
    if (package == nullptr)
        return -1;
    {
        // The inner block ends the life of all opened elements while the storage they came from
        // still exists.
        std::vector<std::unique_ptr<CStorageElement>> open;
        const std::span<const std::uint8_t> script = std::span(data).subspan(4);
        for (std::size_t i = 0; i < script.size() && i < kMaxOperations; ++i)
            RunOperation(*package, open, script[i]);
    }
    storage.Commit();
    CStorageInfoList list;
    package->ListElements(list);
    return static_cast<int>(list.GetCount());
}
