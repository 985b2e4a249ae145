#include "platform/ole/data_object.h"

#include "platform/memory/global_memory_copy.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_source.h"

#include <cstring>

namespace {

/// The bytes of a block, when it holds at most `limit`.
BOOL CopyBlockBytes(HGLOBAL block, std::vector<BYTE>& bytes, std::size_t limit)
{
    bytes.clear();
    if (!block)
        return FALSE;
    const std::size_t size = GlobalSize(block);
    if (size > limit)
        return FALSE;
    const void* data = GlobalLock(block);
    if (data && size > 0)
        bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    GlobalUnlock(block);
    return data != nullptr || size == 0 ? TRUE : FALSE;
}

/// A new block holding the bytes of a block, when it holds at most `limit`: one copy, straight
/// from block to block.
HGLOBAL CopyBlock(HGLOBAL block, std::size_t limit)
{
    if (!block)
        return 0;
    const std::size_t size = GlobalSize(block);
    if (size > limit)
        return 0;
    const void* data = GlobalLock(block);
    const HGLOBAL copy =
        data || size == 0 ? GlobalAllocCopy(GMEM_MOVEABLE | GMEM_DDESHARE, data, size) : 0;
    GlobalUnlock(block);
    return copy;
}

/// Calls `read` with the bytes of a block, locked meanwhile, when it holds at most `limit`.
BOOL ReadBlockBytes(HGLOBAL block, std::size_t limit,
                    const std::function<void(std::span<const BYTE>)>& read)
{
    if (!block)
        return FALSE;
    const std::size_t size = GlobalSize(block);
    if (size > limit)
        return FALSE;
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data && size > 0)
        return FALSE;
    struct Unlock {
        HGLOBAL block;
        ~Unlock()
        {
            if (block)
                GlobalUnlock(block);
        }
    } unlock{data ? block : 0};
    read(data ? std::span<const BYTE>(data, size) : std::span<const BYTE>());
    return TRUE;
}

} // namespace

BOOL COleDataObject::AttachClipboard()
{
    Release();
    // Opening takes in what another program put on the desktop's clipboard since.
    if (!OpenClipboard(0))
        return FALSE;
    CloseClipboard();
    m_bClipboard = TRUE;
    return TRUE;
}

void COleDataObject::Attach(COleDataSource* source)
{
    Release();
    m_pSource = source;
}

void COleDataObject::Release()
{
    m_bClipboard = FALSE;
    m_pSource = nullptr;
}

BOOL COleDataObject::IsDataAvailable(UINT format) const
{
    if (format == CF_BITMAP && IsDataAvailable(CF_DIB))
        return TRUE;
    if (m_pSource)
        return m_pSource->IsDataAvailable(format);
    if (m_bClipboard)
        return IsClipboardFormatAvailable(format);
    return FALSE;
}

BOOL COleDataObject::GetBytes(UINT format, std::vector<BYTE>& bytes, std::size_t limit) const
{
    bytes.clear();
    if (format == CF_BITMAP && IsDataAvailable(CF_DIB))
        format = CF_DIB; // the bitmap travels as its packed DIB
    if (m_pSource)
        return CopyBlockBytes(m_pSource->GetData(format), bytes, limit);
    if (!m_bClipboard || !OpenClipboard(0))
        return FALSE;
    const BOOL copied = CopyBlockBytes(GetClipboardData(format), bytes, limit);
    CloseClipboard();
    return copied;
}

HGLOBAL COleDataObject::GetGlobalData(UINT format, std::size_t limit) const
{
    if (format == CF_BITMAP && IsDataAvailable(CF_DIB))
        format = CF_DIB; // the bitmap travels as its packed DIB
    if (m_pSource)
        return CopyBlock(m_pSource->GetData(format), limit);
    if (!m_bClipboard || !OpenClipboard(0))
        return 0;
    const HGLOBAL copy = CopyBlock(GetClipboardData(format), limit);
    CloseClipboard();
    return copy;
}

BOOL COleDataObject::ReadBytesInPlace(UINT format, std::size_t limit,
                                      const std::function<void(std::span<const BYTE>)>& read) const
{
    if (format == CF_BITMAP && IsDataAvailable(CF_DIB))
        format = CF_DIB; // the bitmap travels as its packed DIB
    if (m_pSource)
        return ReadBlockBytes(m_pSource->GetData(format), limit, read);
    if (!m_bClipboard || !OpenClipboard(0))
        return FALSE;
    // The clipboard's block stays valid while the clipboard is open.
    struct Close {
        ~Close() { CloseClipboard(); }
    } close;
    return ReadBlockBytes(GetClipboardData(format), limit, read);
}
