/*
 * Computes the handle sheet pixel by pixel from distance formulas, so no stored image is involved.
 * CreateHandleGlyphSheet splits each pixel's position into a cell and an offset from the cell's
 * centre; GlyphInk turns row and offset into an Ink, and ImagePixel turns the Ink into the
 * column's colour. Column 0 is then overwritten with the mask, taken from the Ink because outline
 * and background are both 0 in the image columns. The row numbers in GlyphInk are the y of a row's
 * top edge, so they are multiples of kCell.
 */
#include "resources/handle_glyph_sheet.h"

#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCell = 16;
constexpr int kCentre = 8;

/// What a pixel of a glyph shows.
enum class Ink { Clear, Black, Colour, LockBody, LockShackle };

// Indexed by column. The values are 0x00RRGGBB, as 32-bit bitmap memory holds them, not COLORREF,
// where red would be 0x0000FF.
constexpr std::array<DWORD, 6> kColumnColours = {
    0x000000, // the mask column: unused
    0x00FF00, // green
    0x00FFFF, // cyan
    0x808080, // grey
    0xFF0000, // red
    0xFF00FF, // magenta
};
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kLockBody = 0xC0A000;
constexpr DWORD kLockShackle = 0xC0C0C0;

// A square of half-side `half` around the centre: its one-pixel rim black, its inside `face`.
Ink FramedSquare(int dx, int dy, int half, Ink face)
{
    const int d = std::max(std::abs(dx), std::abs(dy));
    if (d > half)
        return Ink::Clear;
    return d == half ? Ink::Black : face;
}

Ink Disc(int dx, int dy, int radiusSquared)
{
    // Squared distances avoid a root. For radiusSquared 25, 0 to 21 is face, 22 to 31 rim and 32
    // up clear, so (4, 2) is face, (5, 0) rim and (4, 4) clear.
    const int r = dx * dx + dy * dy;
    if (r > radiusSquared + 6)
        return Ink::Clear;
    return r > radiusSquared - 4 ? Ink::Black : Ink::Colour;
}

Ink Padlock(int dx, int dy)
{
    if (dy >= 0 && dy <= 5 && std::abs(dx) <= 5)
        return (std::abs(dx) == 5 || dy == 0 || dy == 5 || (dx == 0 && dy == 2)) ? Ink::Black
                                                                                 : Ink::LockBody;
    // A ring around (0, -1), cut off at the body's top edge so that it looks like a bow entering
    // the body.
    const int shackle = dx * dx + (dy + 1) * (dy + 1);
    if (dy < 0 && dy >= -6 && shackle >= 6 && shackle <= 16)
        return Ink::LockShackle;
    return Ink::Clear;
}

/// The shape of the row at sheet y `row`, at (dx, dy) from the cell's centre.
Ink GlyphInk(int row, int dx, int dy)
{
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    switch (row) {
    case 0: return FramedSquare(dx, dy, 3, Ink::Colour);
    case 16: {
        const Ink ink = FramedSquare(dx, dy, 4, Ink::Colour);
        // The remainder is -1 for odd negative sums, so the test is against 0, not 1.
        return ink == Ink::Colour && (dx + dy) % 2 != 0 ? Ink::Black : ink;
    }
    case 32: {
        const Ink ink = FramedSquare(dx, dy, 4, Ink::Colour);
        return ink == Ink::Colour && (dx == 0 || dy == 0) ? Ink::Black : ink;
    }
    case 48: {
        const int d = adx + ady;
        return d > 5 ? Ink::Clear : d == 5 ? Ink::Black : Ink::Colour;
    }
    case 64: return Disc(dx, dy, 25);
    case 80: {
        const Ink ink = Disc(dx, dy, 25);
        return ink == Ink::Colour && adx == ady ? Ink::Black : ink;
    }
    case 96: {
        const int d = std::max(adx, ady);
        return d == 3 ? Ink::Colour : d == 4 ? Ink::Black : Ink::Clear;
    }
    case 112: {
        const int r = dx * dx + dy * dy;
        if (r >= 16 && r <= 30)
            return Ink::Colour;
        return (dx == 0 && ady <= 6) || (dy == 0 && adx <= 6) ? Ink::Colour : Ink::Clear;
    }
    case 128: return Padlock(dx, dy);
    case 144: {
        const Ink ink = FramedSquare(dx, dy, 4, Ink::Colour);
        // Adding 8 keeps both operands at 0 or above; division rounds towards zero, so -1 / 2 and
        // 1 / 2 would otherwise fall into one wide block.
        return ink == Ink::Colour && ((dx + 8) / 2 + (dy + 8) / 2) % 2 != 0 ? Ink::Black : ink;
    }
    case 176: {
        const int d = std::max(adx, ady);
        return d == 6 || d == 7 ? Ink::Colour : d == 5 || d == 8 ? Ink::Black : Ink::Clear;
    }
    case 224:
        if (adx == ady && adx <= 4)
            return Ink::Colour;
        return adx <= 5 && ady <= 5 && std::abs(adx - ady) == 1 ? Ink::Black : Ink::Clear;
    default: return Ink::Clear;
    }
}

DWORD ImagePixel(Ink ink, int column, int row)
{
    if (row == 128 && column != 1)
        return 0; // one padlock only
    switch (ink) {
    case Ink::Colour: return kColumnColours[static_cast<std::size_t>(column)];
    case Ink::LockBody: return kLockBody;
    case Ink::LockShackle: return kLockShackle;
    default: return 0;
    }
}

} // namespace

HBITMAP CreateHandleGlyphSheet()
{
    std::vector<DWORD> pixels(static_cast<std::size_t>(kGlyphSheetWidth) * kGlyphSheetHeight);
    for (int y = 0; y < kGlyphSheetHeight; ++y) {
        // For y 37 the row is 32 and dy is -3; offsets run from -8 to 7.
        const int row = y / kCell * kCell;
        const int dy = y - row - kCentre;
        for (int x = 0; x < kGlyphSheetWidth; ++x) {
            const int column = x / kCell;
            const int dx = x - column * kCell - kCentre;
            const Ink ink = GlyphInk(row, dx, dy);
            DWORD pixel = ImagePixel(ink, column, row);
            if (column == 0)
                pixel = ink == Ink::Clear ? kWhite : 0;
            pixels[static_cast<std::size_t>(y) * kGlyphSheetWidth + static_cast<std::size_t>(x)] =
                pixel;
        }
    }
    return CreateBitmap(kGlyphSheetWidth, kGlyphSheetHeight, 1, 32, pixels.data());
}
