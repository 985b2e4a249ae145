/*
 * Keeps an embedded object in its stored form and draws it without running it. Serialize moves the
 * item's state through an archive, using two helpers that put a length before each byte block.
 * Draw plays the cached metafile bytes and falls back to a crossed frame when they are empty,
 * rejected or fail to play. Extents are held as a pair, one for the icon and one for the other
 * aspects.
 */
#include "platform/ole/ole_client_item.h"

#include "platform/files/archive.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/win_metafile.h"

#include <algorithm>
#include <cstring>

namespace {

/// Bytes taken per step when a stored block is read: a size read from the data is never
/// trusted for an allocation, so a huge size in short data costs no more than the data.
constexpr std::size_t kReadStep = 64 * 1024;

void WriteBytes(CArchive& ar, const std::vector<BYTE>& bytes)
{
    // An empty block is just its four-byte zero length, which ReadBytes turns back into an empty
    // vector.
    ar << static_cast<DWORD>(bytes.size());
    if (!bytes.empty())
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::vector<BYTE> ReadBytes(CArchive& ar)
{
    DWORD size = 0;
    ar >> size;
    std::vector<BYTE> bytes;
    while (bytes.size() < size) {
        const std::size_t have = bytes.size();
        // The step is at least kReadStep and otherwise doubles what is held, so large blocks need
        // few reads. A size of 200000 is read as 65536, 65536 and then the remaining 68928 bytes.
        const std::size_t step = std::min<std::size_t>(size - have, std::max(kReadStep, have));
        bytes.resize(have + step);
        if (ar.Read(bytes.data() + have, static_cast<UINT>(step)) != step)
            throw CArchiveException(CArchiveException::endOfFile);
    }
    return bytes;
}

} // namespace

COleClientItem::COleClientItem(void* document) : m_pDocument(document) {}

COleClientItem::~COleClientItem() = default;

void COleClientItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order and widths here must match the extraction below, as the record carries no tags
        // or version.
        ar << m_dwItemNumber << static_cast<WORD>(m_nDrawAspect);
        ar << static_cast<int>(m_Extent.cx) << static_cast<int>(m_Extent.cy);
        ar << static_cast<int>(m_IconExtent.cx) << static_cast<int>(m_IconExtent.cy);
        WriteBytes(ar, m_Presentation);
        WriteBytes(ar, m_ObjectData);
        return;
    }
    // Everything is read into locals first, so an exception from a short archive leaves the item
    // as it was.
    DWORD number = 0;
    WORD aspect = 0;
    int cx = 0, cy = 0, iconCx = 0, iconCy = 0;
    ar >> number >> aspect >> cx >> cy >> iconCx >> iconCy;
    std::vector<BYTE> presentation = ReadBytes(ar);
    std::vector<BYTE> data = ReadBytes(ar);
    m_dwItemNumber = number;
    m_nDrawAspect = aspect;
    m_Extent = SIZE{cx, cy};
    m_IconExtent = SIZE{iconCx, iconCy};
    m_Presentation = std::move(presentation);
    m_ObjectData = std::move(data);
}

BOOL COleClientItem::GetExtent(SIZE* size, int aspect) const
{
    if (aspect == -1)
        aspect = m_nDrawAspect;
    // Only DVASPECT_ICON has an extent of its own; content, thumbnail and other values share
    // m_Extent. The size is handed out even when the answer is FALSE.
    const SIZE extent = aspect == DVASPECT_ICON ? m_IconExtent : m_Extent;
    if (size)
        *size = extent;
    return extent.cx != 0 || extent.cy != 0 ? TRUE : FALSE;
}

// Every aspect other than DVASPECT_ICON, -1 included, sets the content extent.
void COleClientItem::SetExtent(SIZE size, int aspect)
{
    (aspect == DVASPECT_ICON ? m_IconExtent : m_Extent) = size;
}

HGLOBAL COleClientItem::GetIconicMetafile() const
{
    if (m_IconExtent.cx == 0 && m_IconExtent.cy == 0)
        return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    if (!block)
        return 0;
    METAFILEPICT picture;
    picture.xExt = m_IconExtent.cx;
    picture.yExt = m_IconExtent.cy;
    if (void* bytes = GlobalLock(block))
        std::memcpy(bytes, &picture, sizeof picture);
    GlobalUnlock(block);
    return block;
}

BOOL COleClientItem::Draw(CDC* dc, const RECT* rect, int /*aspect*/)
{
    if (!dc || !rect)
        return FALSE;
    if (!m_Presentation.empty()) {
        const HENHMETAFILE emf =
            SetEnhMetaFileBits(static_cast<UINT>(m_Presentation.size()), m_Presentation.data());
        if (emf) {
            const BOOL played = PlayEnhMetaFile(dc, emf, rect);
            // The handle is made anew for each drawing and must be deleted whether or not the
            // playing succeeded.
            DeleteEnhMetaFile(emf);
            if (played)
                return TRUE;
        }
    }
    // No picture of the object: a framed placeholder with its diagonals.
    const RECT& r = *rect;
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    // The pen is back at the top left after closing the frame, so the first diagonal needs no
    // MoveTo; the second one does.
    dc->LineTo(r.right, r.bottom);
    dc->MoveTo(r.right, r.top);
    dc->LineTo(r.left, r.bottom);
    return TRUE;
}

// The item number, draw aspect and document pointer survive; only the object's bytes and extents
// go.
void COleClientItem::Delete(BOOL /*autoDelete*/)
{
    m_Presentation.clear();
    m_ObjectData.clear();
    m_Extent = SIZE{};
    m_IconExtent = SIZE{};
}

BOOL COleClientItem::DoVerb(int /*verb*/, void* /*view*/)
{
    return FALSE;
}

void COleClientItem::OnChange(int /*notification*/, DWORD /*parameter*/) {}
