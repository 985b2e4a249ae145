/*
 * Draws the library bar's pictures from filled rectangles instead of stored images. Each maker
 * fills a CSquarePicture, where later rectangles cover earlier ones, and ends with Make, which
 * turns the pixels into a GDI bitmap. The two icon makers scale with the size asked for, while the
 * item picture has a fixed size and reaches the framework as a function registered under its
 * number.
 */
#include "resources/library_pictures.h"

#include "platform/framework/resource_bitmap.h"
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kItemSize = 29;

/// Square pixels (0x00RRGGBB, rows from the top) on a black ground.
class CSquarePicture {
public:
    explicit CSquarePicture(int size)
        : m_Size(std::max(size, 1)),
          m_Pixels(static_cast<std::size_t>(m_Size) * static_cast<std::size_t>(m_Size), 0)
    {
    }

    int Size() const { return m_Size; }

    // Right and bottom are exclusive. The rectangle is clipped to the picture, and an empty or
    // reversed one draws nothing, so tiny icon sizes stay within m_Pixels.
    void Fill(int left, int top, int right, int bottom, DWORD color)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, m_Size); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, m_Size); ++x)
                m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Size) +
                         static_cast<std::size_t>(x)] = color;
        }
    }

    void Frame(int left, int top, int right, int bottom, DWORD color)
    {
        Fill(left, top, right, top + 1, color);
        Fill(left, bottom - 1, right, bottom, color);
        Fill(left, top, left + 1, bottom, color);
        Fill(right - 1, top, right, bottom, color);
    }

    HBITMAP Make() const
    {
        CBitmap bitmap;
        if (!bitmap.CreateBitmap(m_Size, m_Size, 1, 32, m_Pixels.data()))
            return 0;
        // Detach gives up ownership; otherwise the CBitmap's destructor would delete the handle
        // being returned.
        return static_cast<HBITMAP>(bitmap.Detach());
    }

private:
    int m_Size;
    std::vector<DWORD> m_Pixels;
};

/// A framed white box with a shadow: a figure waiting for its own picture.
HBITMAP MakeItemPicture()
{
    CSquarePicture picture(kItemSize);
    // The shadow comes first, three pixels down and right, so the white box covers all but its
    // edge.
    picture.Fill(7, 7, 25, 25, 0x808080);
    picture.Fill(4, 4, 22, 22, 0xFFFFFF);
    picture.Frame(4, 4, 22, 22, 0x000080);
    picture.Fill(8, 12, 18, 13, 0x000080);
    picture.Fill(8, 15, 16, 16, 0x000080);
    return picture.Make();
}

} // namespace

HBITMAP MakeLibraryTabIcon(int size)
{
    // Three books standing side by side.
    CSquarePicture picture(size);
    const int s = picture.Size();
    // At size 16 the books are 4 wide, at x 1, 6 and 11; the middle one starts 2 lower.
    const int width = std::max(s / 4, 1);
    const DWORD colors[] = {0xC00000, 0x008000, 0x0000C0};
    for (int i = 0; i < 3; ++i) {
        const int left = 1 + i * (width + 1);
        picture.Fill(left, 1 + (i == 1 ? 2 : 0), left + width, s - 1, colors[i]);
        picture.Fill(left, s / 3, left + width, s / 3 + 1, 0xFFFF00);
    }
    return picture.Make();
}

HBITMAP MakeLibraryItemIcon(int size)
{
    // A small framed page.
    CSquarePicture picture(size);
    const int s = picture.Size();
    picture.Fill(2, 1, s - 3, s - 1, 0xFFFFFF);
    picture.Frame(2, 1, s - 3, s - 1, 0x404040);
    picture.Fill(4, s / 2, s - 5, s / 2 + 1, 0x0000C0);
    return picture.Make();
}

void RegisterLibraryPictures()
{
    RegisterBitmapResource(IDB_LIBRARY_ITEM, &MakeItemPicture);
}
