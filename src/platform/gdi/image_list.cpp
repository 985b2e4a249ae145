/*
 * Holds equally sized pictures in memory as pixel words with a parallel opacity flag per pixel,
 * and paints them pixel by pixel. Create fixes the size that Add cuts by and that Insert and
 * Replace check against, so Draw can index both vectors without checking their lengths.
 * DrawEmbossed uses no list: it reads what is already painted in a context, turns it into a mask
 * and repaints the area through that mask.
 */
#include "platform/gdi/image_list.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"

#include <limits>
#include <utility>

namespace {

/// A COLORREF (0x00BBGGRR) as a bitmap pixel word (0x00RRGGBB).
std::uint32_t PixelOf(COLORREF color)
{
    // Red and blue trade places and the top byte is dropped: RGB(255, 128, 0), 0x000080FF, becomes
    // 0x00FF8000.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

COLORREF ColorOf(std::uint32_t pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

/// The ternary raster operation that paints the brush where the source is white and keeps the
/// destination where it is black.
constexpr DWORD kDSPDxax = 0x00E20746;

} // namespace

BOOL CImageList::Create(int cx, int cy)
{
    if (cx < 1 || cy < 1)
        return FALSE;
    // The old pictures go with the old size, since Draw would index them by the new one. A refused
    // size leaves the list as it was.
    m_cx = cx;
    m_cy = cy;
    m_Images.clear();
    return TRUE;
}

int CImageList::Add(HBITMAP strip, COLORREF mask)
{
    BITMAP info{};
    CBitmap* bitmap = CBitmap::FromHandle(strip);
    // The order matters: info is filled by GetBitmap before its depth is tested, and the m_cx test
    // keeps the division below from dividing by zero when Create has not run.
    if (m_cx < 1 || !bitmap || bitmap->GetBitmap(&info) == 0 || info.bmBitsPixel != 32)
        return -1;
    // Columns left over are ignored: a strip 50 wide with pictures 16 wide gives 3, and the last 2
    // columns are dropped. Rows below m_cy are ignored too.
    const int count = info.bmWidth / m_cx;
    if (count < 1 || info.bmHeight < m_cy)
        return -1;
    const auto width = static_cast<std::size_t>(info.bmWidth);
    const auto height = static_cast<std::size_t>(info.bmHeight);
    // Keeps the byte count, four per pixel, within the LONG that GetBitmapBits takes.
    if (width * height > static_cast<std::size_t>(std::numeric_limits<LONG>::max()) / 4)
        return -1;
    std::vector<std::uint32_t> bits(width * height);
    const auto bytes = static_cast<LONG>(bits.size() * 4);
    if (::GetBitmapBits(strip, bytes, bits.data()) != bytes)
        return -1;
    const std::uint32_t transparent = PixelOf(mask);
    const int first = GetImageCount();
    const auto pictureSize = static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy);
    m_Images.reserve(m_Images.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Image image;
        image.pixels.resize(pictureSize);
        image.opaque.resize(pictureSize);
        std::size_t at = 0;
        for (int y = 0; y < m_cy; ++y) {
            // Steps over whole strip rows, then over the earlier pictures: with a strip 48 wide,
            // picture 2 of width 16 has its row 1 at 48 + 32 = 80.
            const std::uint32_t* row = bits.data() + static_cast<std::size_t>(y) * width +
                                       static_cast<std::size_t>(i) * static_cast<std::size_t>(m_cx);
            for (int x = 0; x < m_cx; ++x, ++at) {
                // The unused top byte is cleared because PixelOf clears it in the mask colour too;
                // otherwise equal colours could compare as different.
                const std::uint32_t pixel = row[x] & 0xFFFFFF;
                image.pixels[at] = pixel;
                image.opaque[at] = pixel != transparent;
            }
        }
        m_Images.push_back(std::move(image));
    }
    return first;
}

// ---- pictures moved one at a time

BOOL CImageList::Insert(int index, const Image& image)
{
    const auto pixels = static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy);
    if (index < 0 || index > GetImageCount() || image.pixels.size() != pixels ||
        image.opaque.size() != pixels)
        return FALSE;
    m_Images.insert(m_Images.begin() + index, image);
    return TRUE;
}

BOOL CImageList::Remove(int index)
{
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    m_Images.erase(m_Images.begin() + index);
    return TRUE;
}

BOOL CImageList::Swap(int first, int second)
{
    if (first < 0 || first >= GetImageCount() || second < 0 || second >= GetImageCount())
        return FALSE;
    std::swap(m_Images[static_cast<std::size_t>(first)], m_Images[static_cast<std::size_t>(second)]);
    return TRUE;
}

// ---- end of pictures moved one at a time

const CImageList::Image* CImageList::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    // Points into the vector, so adding, inserting or removing pictures can leave the pointer
    // dangling.
    return &m_Images[static_cast<std::size_t>(index)];
}

BOOL CImageList::Replace(int index, const Image& image)
{
    const std::size_t size = static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy);
    if (image.pixels.size() != size || image.opaque.size() != size)
        return FALSE;
    // Tested before the range check, which would refuse -1; the size check above covers appended
    // pictures as well.
    if (index == -1) {
        m_Images.push_back(image);
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    m_Images[static_cast<std::size_t>(index)] = image;
    return TRUE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point) const
{
    const Image* image = GetImage(index);
    if (!image || !dc)
        return FALSE;
    for (int y = 0; y < m_cy; ++y) {
        for (int x = 0; x < m_cx; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_cx) +
                                   static_cast<std::size_t>(x);
            if (image->opaque[at])
                dc->SetPixel(point.x + x, point.y + y, ColorOf(image->pixels[at]));
        }
    }
    return TRUE;
}

void DrawEmbossed(CDC* dc, const RECT& area, COLORREF face, COLORREF highlight, COLORREF shadow)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!dc || width <= 0 || height <= 0)
        return;
    // The mask: white where the picture has ink (neither face nor highlight), black elsewhere.
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    // The whole area is read before FillSolidRect wipes it. The early returns below also come
    // before that fill, so a failure leaves the area untouched.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = dc->GetPixel(area.left + x, area.top + y) & 0xFFFFFF;
            const bool ink = pixel != (face & 0xFFFFFF) && pixel != (highlight & 0xFFFFFF);
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] = ink ? 0xFFFFFFu : 0u;
        }
    }
    CBitmap maskBitmap;
    if (!maskBitmap.CreateBitmap(width, height, 1, 32, mask.data()))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* oldBitmap = memory.SelectObject(&maskBitmap);
    dc->FillSolidRect(&area, face);
    CBrush highlightBrush(highlight);
    CBrush shadowBrush(shadow);
    const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
    const COLORREF oldBack = dc->SetBkColor(RGB(0, 0, 0));
    CBrush* oldBrush = dc->SelectObject(&highlightBrush);
    // Highlight first, shadow second, so the shadow wins where they overlap: ink at (3, 3) alone
    // gives shadow there and highlight at (4, 4). One column and row less keeps the shifted copy
    // inside the area.
    dc->BitBlt(area.left + 1, area.top + 1, width - 1, height - 1, &memory, 0, 0, kDSPDxax);
    dc->SelectObject(&shadowBrush);
    dc->BitBlt(area.left, area.top, width, height, &memory, 0, 0, kDSPDxax);
    // The local brushes must leave the context before they are destroyed at the end of the
    // function.
    dc->SelectObject(oldBrush);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    memory.SelectObject(oldBitmap);
}
