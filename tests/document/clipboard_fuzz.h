#pragma once

// The body of the clipboard fuzz target, shared by the libFuzzer program under fuzz/ and the
// test that replays its seeds. The bytes are read as the program's native clipboard and drag
// data ("Schemograph Drawing"). Whatever they hold, the read either gives the data or throws
// the archive's exception; data that was read is written again as a server item's native data
// and reads back to the same bytes.

#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "platform/files/file_exception.h"
#include "platform/framework/registered_names.h"
#include "platform/memory/global_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace clipboard_fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline HGLOBAL MakeBlock(std::span<const std::uint8_t> bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

inline std::string BytesOf(HGLOBAL block)
{
    std::string bytes(GlobalSize(block), '\0');
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
    }
    return bytes;
}

/// The native data of the item, as its data source caches it.
inline std::string NativeBytes(CSchmSrvrItem& item)
{
    COleDataSource source;
    item.AddNativeData(source);
    return BytesOf(source.GetData(item.GetNativeFormat()));
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    CSchematDoc document;
    const HGLOBAL block = MakeBlock(bytes);
    if (!block)
        return 0;
    NativeClipboardData data;
    try {
        data = CSchmSrvrItem::ReadNativeData(block, &document);
    } catch (const CException&) {
        GlobalFree(block);
        return 0;
    }
    GlobalFree(block);
    CSchmSrvrItem item(&document, data.figure.release(), TRUE);
    if (data.origin)
        item.SetOrigin(*data.origin);
    item.SetFontTable(data.fonts.get());
    item.SetLibraryObject(std::move(data.libraryObject));
    const std::string written = NativeBytes(item);
    const HGLOBAL again = MakeBlock(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    NativeClipboardData reread = CSchmSrvrItem::ReadNativeData(again, &document);
    GlobalFree(again);
    CSchmSrvrItem second(&document, reread.figure.release(), TRUE);
    if (reread.origin)
        second.SetOrigin(*reread.origin);
    second.SetFontTable(reread.fonts.get());
    second.SetLibraryObject(std::move(reread.libraryObject));
    Require(NativeBytes(second) == written);
    return 0;
}

} // namespace clipboard_fuzz
