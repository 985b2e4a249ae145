/*
 * Checks DIB sections, bitmaps whose pixel memory the program can write while device contexts draw
 * into the same bitmap. A table of eight formats drives most tests, each for several row orders or
 * ways of ending the drawing. Small helpers build the header, encode colours into a format's pixel
 * values and reach single pixels in the raw bytes, independently of the drawing code. The tests
 * then go both ways: bytes written by the program are read through a context, and drawing is read
 * back from the bytes after a flush, a read of the bitmap or its release. The last test feeds in
 * headers that must be refused.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/pen.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr LONG kWidth = 5; // rows of 1 and 4 bits end inside a byte, all rows are padded
constexpr LONG kHeight = 3;

// A BITMAPINFO with room for 256 colours or three masks.
struct CInfo {
    // The header has to stay first with the colours right behind it, because Get passes the whole
    // struct off as a BITMAPINFO, whose colour table follows its header.
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colors{};

    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

RGBQUAD Quad(COLORREF color)
{
    // An RGBQUAD is stored blue first, then green, red and a reserved byte, the reverse of a
    // COLORREF's order.
    return {GetBValue(color), GetGValue(color), GetRValue(color), 0};
}

// One section format: its bit count, compression, masks (red, green, blue) or colour table.
struct Format {
    const char* name;
    WORD bitCount;
    DWORD compression;
    // Filled in for the plain BI_RGB formats above 8 bits too, whose header carries no masks,
    // because the tests encode and compare pixel values with them.
    std::array<DWORD, 3> masks;
    // An empty table marks a format whose pixels hold channels; the helpers below choose between
    // index and mask by that alone.
    std::vector<COLORREF> table;
};

// A negative height asks for rows stored from the top down. Masks and table share the same place
// behind the header, but do not meet: formats with BI_BITFIELDS have an empty table, so the loop
// leaves their masks alone.
CInfo MakeInfo(const Format& format, LONG height)
{
    CInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kWidth;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = format.bitCount;
    info.header.biCompression = format.compression;
    if (format.compression == BI_BITFIELDS)
        std::memcpy(static_cast<void*>(info.colors.data()), format.masks.data(),
                    sizeof format.masks);
    info.header.biClrUsed = static_cast<DWORD>(format.table.size());
    for (std::size_t i = 0; i < format.table.size(); ++i)
        info.colors[i] = Quad(format.table[i]);
    return info;
}

std::size_t StrideOf(WORD bitCount)
{
    // Rows are rounded up to whole groups of 32 bits. Five pixels of 24 bits are 120 bits, so (120
    // + 31) / 32 * 4 = 16 bytes, one of them padding; at 32 bits the row is exactly 20 bytes.
    return (static_cast<std::size_t>(kWidth) * bitCount + 31) / 32 * 4;
}

// The value of one pixel in the format: an index below 16 bits, else the masked channels.
std::uint32_t Encode(const Format& format, COLORREF color)
{
    // Finds the lowest set bit of the mask and the length of its run, then keeps that many high
    // bits of the value. For mask 0x07E0 the shift is 5 and the run 6, so green 250 becomes 62 and
    // lands as 0x07C0. The mask must not be 0, or the search for its lowest bit would not end, so
    // formats with a table must not get here.
    const auto channel = [](BYTE value, DWORD mask) -> std::uint32_t {
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        int bits = 0;
        while (((mask >> (shift + bits)) & 1u) != 0 && shift + bits < 32)
            ++bits;
        return static_cast<std::uint32_t>(value >> (8 - bits)) << shift;
    };
    return channel(GetRValue(color), format.masks[0]) | channel(GetGValue(color), format.masks[1]) |
           channel(GetBValue(color), format.masks[2]);
}

// Raw access to pixel x of row y (from the top) in the section's bytes.
class CRawPixels {
public:
    // Keeps a reference and a pointer and owns neither, so both the format and the pixel memory
    // have to outlive this object.
    CRawPixels(const Format& format, void* bits, bool topDown)
        : m_Format(format), m_Bytes(static_cast<BYTE*>(bits)), m_TopDown(topDown)
    {
    }

    BYTE* RowAt(LONG y) const
    {
        // Bottom-up sections store the last row first: with three rows, row 0 is scan 2.
        const LONG scan = m_TopDown ? y : kHeight - 1 - y;
        return m_Bytes + static_cast<std::size_t>(scan) * StrideOf(m_Format.bitCount);
    }

    std::uint32_t Get(LONG x, LONG y) const
    {
        const BYTE* row = RowAt(y);
        const int bits = m_Format.bitCount;
        if (bits <= 8) {
            const int bit = x * bits;
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts
            // at bit 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
            return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
        std::uint32_t value = 0;
        // Wider pixels are stored with their lowest byte first, so byte i supplies the bits from 8
        // * i up.
        for (int i = 0; i < bits / 8; ++i)
            value |= std::uint32_t{row[x * bits / 8 + i]} << (8 * i);
        return value;
    }

    void Set(LONG x, LONG y, std::uint32_t value) const
    {
        BYTE* row = RowAt(y);
        const int bits = m_Format.bitCount;
        if (bits <= 8) {
            const int bit = x * bits;
            const int shift = 8 - bits - bit % 8;
            const auto mask = static_cast<BYTE>(((1u << bits) - 1) << shift);
            // Several pixels share a byte here, so the neighbours' bits are kept. The value itself
            // is not masked and must fit in the pixel's bits.
            row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | (value << shift));
            return;
        }
        for (int i = 0; i < bits / 8; ++i)
            row[x * bits / 8 + i] = static_cast<BYTE>(value >> (8 * i));
    }

private:
    const Format& m_Format;
    BYTE* m_Bytes;
    bool m_TopDown;
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kDarkGreen = RGB(0, 128, 0);

constexpr std::array<DWORD, 3> k555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<DWORD, 3> k565{0xF800, 0x07E0, 0x001F};
constexpr std::array<DWORD, 3> k888{0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::array<DWORD, 3> kRgba{0x000000FF, 0x0000FF00, 0x00FF0000};

const std::vector<Format>& Formats()
{
    // Tests pick formats by position in this list, so a change of order has to be carried over to
    // their case tables. The list is static, which keeps the references handed out to raw pixel
    // accessors valid.
    static const std::vector<Format> formats = {
        {"1 bit", 1, BI_RGB, {}, {kDarkGreen, kYellow}},
        {"4 bits", 4, BI_RGB, {}, {kBlack, kRed, kGreen, kBlue, kWhite}},
        {"8 bits", 8, BI_RGB, {}, {kBlack, kRed, kGreen, kBlue, kWhite, kYellow}},
        {"16 bits 5-5-5", 16, BI_RGB, k555, {}},
        {"16 bits 5-6-5", 16, BI_BITFIELDS, k565, {}},
        {"24 bits", 24, BI_RGB, k888, {}},
        {"32 bits", 32, BI_RGB, k888, {}},
        {"32 bits red low", 32, BI_BITFIELDS, kRgba, {}},
    };
    return formats;
}

// The colours the pattern uses: the table's, or six exact in every masked format.
std::vector<COLORREF> PatternColors(const Format& format)
{
    if (!format.table.empty())
        return format.table;
    // Each channel is 0 or 255, so cutting it to 5 or 6 bits and widening it again gives back the
    // same colour.
    return {kBlack, kRed, kGreen, kBlue, kWhite, kYellow};
}

// The pattern's colour number at a pixel.
std::size_t PatternAt(LONG x, LONG y, std::size_t count)
{
    // Moves the pattern along by two colours per row. With six colours the rows start at 0, 2 and
    // 4, so a section read with its rows upside down would not match.
    return static_cast<std::size_t>(x + 2 * y) % count;
}

std::uint32_t ValueOf(const Format& format, std::size_t colorNumber)
{
    // With a colour table the pixel holds the colour's number itself; otherwise it holds the
    // encoded channels.
    if (!format.table.empty())
        return static_cast<std::uint32_t>(colorNumber);
    return Encode(format, PatternColors(format)[colorNumber]);
}

// A section of the format and row order, attached, with its bits pointer.
struct CSection {
    CBitmap bitmap;
    void* bits = nullptr;

    // The bitmap takes over the new handle, and the bits belong to the section, so the pointer may
    // be used only while this object lives. If creation fails, both the handle and the pointer are
    // null, which the tests check first.
    CSection(const Format& format, bool topDown)
    {
        CInfo info = MakeInfo(format, topDown ? -kHeight : kHeight);
        bitmap.Attach(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits));
    }
};

TEST(DibSectionTest, WhatTheProgramWritesIsWhatTheDeviceContextsRead)
{
    for (const Format& format : Formats()) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (topDown ? ", top-down" : ", bottom-up"));
            CSection section(format, topDown);
            ASSERT_NE(section.bitmap.m_hObject, 0u);
            ASSERT_NE(section.bits, nullptr);
            const CRawPixels raw(format, section.bits, topDown);
            const std::vector<COLORREF> colors = PatternColors(format);
            for (LONG y = 0; y < kHeight; ++y) {
                for (LONG x = 0; x < kWidth; ++x)
                    raw.Set(x, y, ValueOf(format, PatternAt(x, y, colors.size())));
            }

            // Blitted onto a 32-bit surface, and read by GetPixel on its own device context.
            CTestSurface surface(kWidth, kHeight, RGB(1, 2, 3));
            CDC memory;
            ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
            CBitmap* previous = memory.SelectObject(&section.bitmap);
            ASSERT_TRUE(surface.GetDC().BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY));
            for (LONG y = 0; y < kHeight; ++y) {
                for (LONG x = 0; x < kWidth; ++x) {
                    const COLORREF expected = colors[PatternAt(x, y, colors.size())];
                    EXPECT_EQ(surface.GetPixel(x, y), expected) << x << ", " << y;
                    EXPECT_EQ(memory.GetPixel(x, y), expected) << x << ", " << y;
                }
            }

            // A later write through the pointer shows at the next read.
            raw.Set(4, 2, ValueOf(format, 1));
            EXPECT_EQ(memory.GetPixel(4, 2), colors[1]);
            memory.SelectObject(previous);

            // GetObject and GetDIBits tell the section's own format, and give its own bytes.
            DIBSECTION description{};
            ASSERT_EQ(section.bitmap.GetObject(sizeof description, &description),
                      static_cast<int>(sizeof description));
            EXPECT_EQ(description.dsBm.bmBitsPixel, format.bitCount);
            EXPECT_EQ(description.dsBm.bmWidthBytes, static_cast<LONG>(StrideOf(format.bitCount)));
            EXPECT_EQ(description.dsBm.bmBits, section.bits);
            EXPECT_EQ(description.dsBmih.biBitCount, format.bitCount);
            EXPECT_EQ(description.dsBmih.biCompression, format.compression);
            EXPECT_EQ(description.dsBmih.biHeight, topDown ? -kHeight : kHeight);
            if (format.bitCount > 8) {
                EXPECT_EQ(description.dsBitfields[0], format.masks[0]);
                EXPECT_EQ(description.dsBitfields[2], format.masks[2]);
            }
            // The first call has a bit count of 0 and no buffer, which makes GetDIBits fill in the
            // header with the bitmap's own format. The second call uses that header to fetch the
            // bytes.
            CInfo asked{};
            asked.header.biSize = sizeof(BITMAPINFOHEADER);
            ASSERT_EQ(GetDIBits(nullptr, section.bitmap, 0, kHeight, nullptr, asked.Get(),
                                DIB_RGB_COLORS),
                      kHeight);
            EXPECT_EQ(asked.header.biBitCount, format.bitCount);
            EXPECT_EQ(asked.header.biCompression, format.compression);
            // The sign of the height chooses the row order of the copy, so it is set to match the
            // section.
            asked.header.biHeight = topDown ? -kHeight : kHeight;
            std::vector<BYTE> copy(StrideOf(format.bitCount) * kHeight);
            ASSERT_EQ(GetDIBits(nullptr, section.bitmap, 0, kHeight, copy.data(), asked.Get(),
                                DIB_RGB_COLORS),
                      kHeight);
            // The copy has the section's layout, so the same accessor reads it. Comparing pixel by
            // pixel leaves the padding bits at the row ends out of the test.
            const CRawPixels copied(format, copy.data(), topDown);
            for (LONG y = 0; y < kHeight; ++y) {
                for (LONG x = 0; x < kWidth; ++x)
                    EXPECT_EQ(copied.Get(x, y), raw.Get(x, y)) << x << ", " << y;
            }
            for (std::size_t i = 0; i < format.table.size(); ++i)
                EXPECT_EQ(asked.colors[i], Quad(format.table[i])) << i;
        }
    }
}

TEST(DibSectionTest, DrawingReachesTheBitsAsTheFormatHoldsIt)
{
    // A fill over the whole section, a line over its middle row and a pixel the program wrote
    // itself before the drawing, kept where the drawing does not cover it.
    constexpr COLORREF kFill = RGB(200, 100, 50);
    constexpr COLORREF kLine = RGB(7, 250, 9);
    struct Case {
        // Position in the list that Formats returns.
        std::size_t format;
        std::uint32_t fill;
        std::uint32_t line;
    };
    // In squared RGB distance the fill is 29550 from yellow and 43284 from dark green, but 15525
    // from red. Masked channels are cut off, not scaled: 200 becomes 200 >> 3 = 25 in five bits,
    // where 200 * 31 / 255 = 24.3 would round to 24.
    const Case cases[] = {
        {0, 1, 0},           // 1 bit: yellow is nearer the fill, dark green the line
        {1, 1, 2},           // 4 bits: red, green
        {2, 1, 2},           // 8 bits: red (not yellow), green
        {3, 0x6586, 0x03E1}, // 5-5-5: 25, 12, 6 and 0, 31, 1
        {4, 0xCB26, 0x07C1}, // 5-6-5: 25, 25, 6 and 0, 62, 1
        {5, 0xC86432, 0x07FA09},
        {6, 0xC86432, 0x07FA09},
        {7, 0x3264C8, 0x09FA07},
    };
    for (const Case& c : cases) {
        const Format& format = Formats()[c.format];
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (topDown ? ", top-down" : ", bottom-up"));
            CSection section(format, topDown);
            ASSERT_NE(section.bits, nullptr);
            const CRawPixels raw(format, section.bits, topDown);
            CDC memory;
            ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
            CBitmap* previous = memory.SelectObject(&section.bitmap);
            memory.FillSolidRect(0, 0, kWidth, 2, kFill); // the two top rows
            raw.Set(0, 2, c.line);                        // the program's own pixel, bottom left
            // Starts at column 1, so pixel (0, 2) stays as the program wrote it. Bringing the
            // drawing into the bits must not put an older value back there.
            memory.FillSolidRect(1, 2, kWidth - 1, 1, kFill);
            CPen pen(PS_SOLID, 1, kLine);
            CPen* previousPen = memory.SelectObject(&pen);
            memory.MoveTo(0, 1);
            // LineTo leaves out its end point, so ending at column 5 paints columns 0 to 4, the
            // full row.
            memory.LineTo(kWidth, 1);
            memory.SelectObject(previousPen);
            // Drawing may be held back until a flush, so the raw bytes may be relied on only after
            // this call.
            ASSERT_TRUE(GdiFlush());
            for (LONG x = 0; x < kWidth; ++x) {
                EXPECT_EQ(raw.Get(x, 0), c.fill) << x;
                EXPECT_EQ(raw.Get(x, 1), c.line) << x;
                EXPECT_EQ(raw.Get(x, 2), x == 0 ? c.line : c.fill) << x;
            }
            // Reading the section also brings the drawing into the bits, and the device context
            // then sees what the bits hold.
            memory.SetPixel(2, 0, kLine);
            CInfo asked{};
            asked.header.biSize = sizeof(BITMAPINFOHEADER);
            asked.header.biBitCount = 32;
            std::vector<DWORD> pixels(kWidth * kHeight);
            ASSERT_EQ(GetDIBits(nullptr, section.bitmap, 0, kHeight, pixels.data(), asked.Get(),
                                DIB_RGB_COLORS),
                      kHeight);
            EXPECT_EQ(raw.Get(2, 0), c.line);
            // Both pixels were drawn with kLine. They are compared with each other and not with
            // kLine, because the format may hold a reduced colour.
            EXPECT_EQ(memory.GetPixel(1, 1), memory.GetPixel(2, 0));
            memory.SelectObject(previous);
        }
    }
}

TEST(DibSectionTest, LeavingTheDeviceContextBringsTheDrawingIntoTheBits)
{
    // A section is painted over through a device context that lets it go (by a new selection or
    // by its end), then the program writes one pixel itself: both show, as when a transform
    // paints a background and copies pixels over it.
    for (const Format& format : Formats()) {
        for (const bool deleteDC : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (deleteDC ? ", DeleteDC" : ", SelectObject"));
            CSection section(format, false);
            ASSERT_NE(section.bits, nullptr);
            const CRawPixels raw(format, section.bits, false);
            const std::vector<COLORREF> colors = PatternColors(format);
            {
                CDC memory;
                ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
                CBitmap* previous = memory.SelectObject(&section.bitmap);
                memory.FillSolidRect(0, 0, kWidth, kHeight, colors[1]);
                // Either way of letting the bitmap go has to finish the drawing by itself, since
                // no GdiFlush is called in this test.
                if (deleteDC)
                    memory.DeleteDC();
                else
                    memory.SelectObject(previous);
            }
            EXPECT_EQ(raw.Get(3, 1), ValueOf(format, 1));
            // Written after the context has let go. If the fill reached the bits only later, it
            // would cover this pixel and the blit below would show colour 1 at (0, 0).
            raw.Set(0, 0, ValueOf(format, 0));

            CTestSurface surface(kWidth, kHeight, RGB(1, 2, 3));
            CDC memory;
            ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
            CBitmap* previous = memory.SelectObject(&section.bitmap);
            ASSERT_TRUE(surface.GetDC().BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY));
            memory.SelectObject(previous);
            EXPECT_EQ(surface.GetPixel(0, 0), colors[0]);
            EXPECT_EQ(surface.GetPixel(1, 0), colors[1]);
            EXPECT_EQ(surface.GetPixel(4, 2), colors[1]);
        }
    }
}

TEST(DibSectionTest, BadHeadersMakeNoSection)
{
    struct Case {
        const char* name;
        LONG width;
        LONG height;
        WORD bitCount;
        DWORD compression;
        DWORD colorsUsed;
        std::array<DWORD, 3> masks;
    };
    // Among the limits tested: a table may not exceed 2, 16 or 256 colours for 1, 4 or 8 bits, and
    // INT_MIN has no positive counterpart as a row count. In the mask cases 0x1FF00 shares bit 16
    // with 0xFF0000, 0xF0F0 has bits 8 to 11 clear between its two runs, and 0x7C000 reaches up to
    // bit 18 of a 16-bit pixel.
    const Case cases[] = {
        {"bit count 0", 4, 4, 0, BI_RGB, 0, {}},
        {"bit count 2", 4, 4, 2, BI_RGB, 0, {}},
        {"bit count 3", 4, 4, 3, BI_RGB, 0, {}},
        {"bit count 5", 4, 4, 5, BI_RGB, 0, {}},
        {"bit count 48", 4, 4, 48, BI_RGB, 0, {}},
        {"negative width", -4, 4, 8, BI_RGB, 0, {}},
        {"width 0", 0, 4, 8, BI_RGB, 0, {}},
        {"height 0", 4, 0, 8, BI_RGB, 0, {}},
        {"height INT_MIN", 4, INT_MIN, 8, BI_RGB, 0, {}},
        {"three colours of one bit", 4, 4, 1, BI_RGB, 3, {}},
        {"17 colours of four bits", 4, 4, 4, BI_RGB, 17, {}},
        {"257 colours of eight bits", 4, 4, 8, BI_RGB, 257, {}},
        {"beyond the pixel cap", 1 << 16, 1 << 16, 8, BI_RGB, 0, {}},
        {"stride times height overflows", INT_MAX, INT_MAX, 24, BI_RGB, 0, {}},
        {"tall and wide top-down", INT_MAX, -INT_MAX, 1, BI_RGB, 0, {}},
        {"run-length", 4, 4, 8, BI_RLE8, 0, {}},
        {"masks on 24 bits", 4, 4, 24, BI_BITFIELDS, 0, k888},
        {"masks on 8 bits", 4, 4, 8, BI_BITFIELDS, 0, k888},
        {"an empty mask", 4, 4, 16, BI_BITFIELDS, 0, {0x7C00, 0, 0x1F}},
        {"overlapping masks", 4, 4, 32, BI_BITFIELDS, 0, {0xFF0000, 0x1FF00, 0xFF}},
        {"a mask with a gap", 4, 4, 32, BI_BITFIELDS, 0, {0xFF0000, 0xF0F0, 0xFF}},
        {"a mask beyond 16 bits", 4, 4, 16, BI_BITFIELDS, 0, {0x7C000, 0x03E0, 0x001F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfo info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = c.width;
        info.header.biHeight = c.height;
        info.header.biPlanes = 1;
        info.header.biBitCount = c.bitCount;
        info.header.biCompression = c.compression;
        info.header.biClrUsed = c.colorsUsed;
        // Copied in for all cases; where the compression is not BI_BITFIELDS the three values are
        // zero, like the rest of the table.
        std::memcpy(static_cast<void*>(info.colors.data()), c.masks.data(), sizeof c.masks);
        // Starting from a non-null pointer shows that the failing call itself sets it to null.
        void* bits = &info; // any non-null value
        EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits), 0u);
        EXPECT_EQ(bits, nullptr);
    }

    // The header size and usage are checked too.
    CInfo info = MakeInfo(Formats()[2], 4);
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), 2, &bits), 0u);
    EXPECT_EQ(bits, nullptr);
    info.header.biSize = 0x7FFFFFFF;
    bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits), 0u);
    EXPECT_EQ(bits, nullptr);
}

} // namespace
