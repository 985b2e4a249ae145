/*
 * Turns fill pattern numbers into brushes, draws table patterns enlarged into a 32-bit bitmap, and
 * finds the number that belongs to eight given pattern bytes. The table holds one byte per row,
 * with the leftmost pixel in the highest bit. Brush creation and matching use pattern numbers,
 * from which kFirstTablePattern is subtracted to reach a row set; CreatePatternDib takes the table
 * index itself.
 */
#include "core/fill_patterns.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dib.h"

#include <algorithm>
#include <bit>

BOOL CreateFillBrush(CBrush* brush, int pattern, COLORREF color)
{
    if (!brush || pattern < 0 || pattern > kLastFillPattern)
        return FALSE;
    if (pattern == 0)
        return brush->CreateStockObject(NULL_BRUSH);
    // color is used for this pattern only; the table patterns are made as monochrome bitmaps
    // without it.
    if (pattern == 1)
        return brush->CreateSolidBrush(color);
    // The table's rows as the scan lines of a monochrome bitmap, padded to 16 bits.
    const auto& rows = FillPatternTable[static_cast<std::size_t>(pattern - kFirstTablePattern)];
    BYTE bits[16] = {};
    for (std::size_t row = 0; row < rows.size(); ++row)
        bits[row * 2] = rows[row];
    CBitmap bitmap; // deleted again once the brush holds the pattern
    if (!bitmap.CreateBitmap(8, 8, 1, 1, bits))
        return FALSE;
    return brush->CreatePatternBrush(&bitmap);
}

HBITMAP CreatePatternDib(CDC* dc, int cell, int index, DWORD colour0, DWORD colour1,
                         BITMAPINFO* header, DWORD** bits)
{
    constexpr int kMaxCell = 1024;
    // Cleared before the arguments are checked, so that a caller sees null after a refused call
    // too.
    if (bits)
        *bits = nullptr;
    if (!header || !bits || cell < 1 || cell > kMaxCell || index < 0 ||
        index >= kFillPatternTableSize)
        return 0;
    const int side = 8 * cell;
    header->bmiHeader = BITMAPINFOHEADER{};
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = side;
    // With the top row first and four bytes per pixel, rows need no padding, and pixel (x, y) lies
    // at y * width + x.
    header->bmiHeader.biHeight = -side; // rows from the top
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = 32;
    header->bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, header, DIB_RGB_COLORS, &pixels);
    if (!bitmap || !pixels)
        return 0;
    *bits = static_cast<DWORD*>(pixels);

    const auto& rows = FillPatternTable[static_cast<std::size_t>(index)];
    const auto width = static_cast<std::size_t>(side);
    for (std::size_t y = 0; y < width; ++y) {
        const BYTE row = rows[y / static_cast<std::size_t>(cell)];
        for (std::size_t x = 0; x < width; ++x) {
            // With cell 4, x = 9 falls in pattern column 2, whose mask is 0x80 >> 2 = 0x20.
            const bool one = (row & (0x80u >> (x / static_cast<std::size_t>(cell)))) != 0;
            (*bits)[y * width + x] = one ? colour1 : colour0;
        }
    }
    return bitmap;
}

int MatchFillPattern(const BYTE pattern[8])
{
    const auto all = [pattern](BYTE value) {
        return std::all_of(pattern, pattern + 8, [value](BYTE b) { return b == value; });
    };
    if (all(0xFF))
        return 1;
    // An empty pattern gives -1, not 0, and CreateFillBrush refuses that number.
    if (all(0x00))
        return -1;
    int best = kFirstTablePattern;
    // One more than the 64 bits of a pattern, so the first table entry always replaces it.
    int bestCount = 65;
    for (int number = kFirstTablePattern; number <= kLastFillPattern; ++number) {
        const auto& rows = FillPatternTable[static_cast<std::size_t>(number - kFirstTablePattern)];
        int equalBits = 0;
        // Counts the bits that agree, so fewer means closer to the inverse: 0xF0 against 0x1F
        // agrees in one bit. The mask drops the high bits that ~ sets after promotion to int.
        for (std::size_t row = 0; row < 8; ++row)
            equalBits += std::popcount(static_cast<unsigned>(~(pattern[row] ^ rows[row]) & 0xFFu));
        if (equalBits == 0)
            return number; // the exact inverse: the same picture in the other convention
        // Strictly less, so the lowest number wins a tie.
        if (equalBits < bestCount) {
            bestCount = equalBits;
            best = number;
        }
    }
    return best;
}
