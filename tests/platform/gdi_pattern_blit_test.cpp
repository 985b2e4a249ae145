// A blit that reads no source (PatBlt, BLACKNESS, WHITENESS, a pattern with or without the
// destination) is painted row by row; one that reads a source goes pixel by pixel through the
// operation's truth table. Both must leave the same pixels: the row-by-row blit of an operation
// R is set against the pixel-by-pixel blit of an operation that agrees with R wherever the
// source is 0, from a source of 0 pixels covering the whole destination, under every brush,
// clip, mapping, brush origin and target format.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rgn.h"
#include "platform/gdi/rop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 40;

// Operations that read no source: whole-area values, the pattern alone, and the pattern or
// nothing combined with the destination.
const DWORD kRops[] = {
    PATCOPY,    BLACKNESS, WHITENESS, PATINVERT, DSTINVERT,
    0x000F0001, // not P
    0x00A000C9, // P and D
    0x00AF0229, // D or not P
    0x00AA0029, // D
    0x00500325, // P and not D
};

enum class BrushKind { Solid, Hatched, HatchedTransparent, ColourPattern, MonoPattern, None };
const BrushKind kBrushes[] = {
    BrushKind::Solid,         BrushKind::Hatched,     BrushKind::HatchedTransparent,
    BrushKind::ColourPattern, BrushKind::MonoPattern, BrushKind::None};

struct BlitRect {
    int x, y, width, height;
};
const BlitRect kRects[] = {
    {3, 5, 30, 20},     // inside
    {-6, 30, 60, 25},   // over the edges
    {35, 25, -22, -17}, // negative extents
};

/// The operation that agrees with `rop` where the source is 0 and reads the source: its
/// results where the source is 1 are the opposite ones.
DWORD ReadingSource(DWORD rop)
{
    const unsigned table = (rop >> 16) & 0xFFu;
    unsigned reading = 0;
    for (unsigned index = 0; index < 8; ++index) {
        const unsigned bit = (table >> (index & ~2u)) & 1u;
        reading |= ((index & 2u) != 0 ? bit ^ 1u : bit) << index;
    }
    return DWORD{reading} << 16;
}

/// A memory device context over a bitmap of speckled pixels, colour or monochrome.
class CBlitSurface {
public:
    explicit CBlitSurface(bool mono, bool zero = false)
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(kSide, kSide, 1, mono ? 1 : 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        if (zero)
            return;
        std::uint32_t seed = 99;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                m_DC.SetPixel(x, y, RGB(seed >> 24, seed >> 16, seed >> 8));
            }
        }
    }
    CBlitSurface(const CBlitSurface&) = delete;
    CBlitSurface& operator=(const CBlitSurface&) = delete;
    ~CBlitSurface() { m_DC.SelectObject(m_Previous); }

    CDC& GetDC() { return m_DC; }
    std::vector<DWORD> GetPixels() const
    {
        std::vector<DWORD> pixels(static_cast<std::size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                pixels[static_cast<std::size_t>(y * kSide + x)] =
                    const_cast<CDC&>(m_DC).GetPixel(x, y);
        }
        return pixels;
    }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

struct BlitCase {
    DWORD rop;
    BrushKind brush;
    int mapping; // 0: none, 1: mirrored left to right, 2: scaled by 3/2 and moved
    int clip;    // 0: none, 1: a rectangle, 2: a rectangle with a hole
    bool mono;
    BlitRect rect;

    std::string Describe() const
    {
        return "rop " + std::to_string(rop >> 16) + ", brush " +
               std::to_string(static_cast<int>(brush)) + ", mapping " + std::to_string(mapping) +
               ", clip " + std::to_string(clip) + (mono ? ", mono" : ", colour") + ", rect " +
               std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
               std::to_string(rect.width) + " " + std::to_string(rect.height);
    }
};

void MakeBrush(CBrush& brush, CBitmap& tile, BrushKind kind)
{
    switch (kind) {
    case BrushKind::Solid: brush.CreateSolidBrush(RGB(30, 140, 220)); break;
    case BrushKind::Hatched:
    case BrushKind::HatchedTransparent:
        brush.CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 40));
        break;
    case BrushKind::ColourPattern: {
        std::array<DWORD, 64> pixels{};
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<DWORD>(i * 0x030507u + 0x102030u) & 0x00FFFFFFu;
        tile.CreateBitmap(8, 8, 1, 32, pixels.data());
        brush.CreatePatternBrush(&tile);
        break;
    }
    case BrushKind::MonoPattern: {
        const std::array<WORD, 8> rows = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
        tile.CreateBitmap(8, 8, 1, 1, rows.data());
        brush.CreatePatternBrush(&tile);
        break;
    }
    case BrushKind::None: {
        LOGBRUSH none{BS_NULL, 0, 0};
        brush.CreateBrushIndirect(&none);
        break;
    }
    }
}

/// The pixels a blit of the case leaves: painted row by row, or through the source-reading
/// operation from a source of 0.
std::vector<DWORD> Blit(const BlitCase& c, bool throughSource)
{
    CBlitSurface surface(c.mono);
    CDC& dc = surface.GetDC();
    if (c.mapping != 0) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(2, 2);
        dc.SetViewportExt(c.mapping == 1 ? -2 : 3, c.mapping == 1 ? 2 : 3);
        dc.SetViewportOrg(c.mapping == 1 ? kSide - 1 : -4, c.mapping == 1 ? 0 : 3);
    }
    if (c.clip != 0) {
        CRgn clip;
        clip.CreateRectRgn(4, 2, 33, 36);
        dc.SelectClipRgn(&clip);
        if (c.clip == 2)
            dc.ExcludeClipRect(12, 10, 20, 31);
    }
    dc.SetBrushOrg(3, 5);
    dc.SetBkMode(c.brush == BrushKind::HatchedTransparent ? TRANSPARENT : OPAQUE);
    dc.SetBkColor(RGB(250, 200, 0));
    dc.SetTextColor(RGB(10, 90, 30));
    CBrush brush;
    CBitmap tile;
    MakeBrush(brush, tile, c.brush);
    CBrush* previous = dc.SelectObject(&brush);
    if (throughSource) {
        CBlitSurface zero(c.mono, true);
        POINT from{c.rect.x, c.rect.y};
        dc.LPtoDP(&from);
        EXPECT_TRUE(dc.BitBlt(c.rect.x, c.rect.y, c.rect.width, c.rect.height, &zero.GetDC(),
                              from.x, from.y, ReadingSource(c.rop)));
    } else {
        EXPECT_TRUE(dc.PatBlt(c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.rop));
    }
    dc.SelectObject(previous);
    return surface.GetPixels();
}

} // namespace

TEST(PatternBlitTest, TheSourceReadingOperationAgreesWhereTheSourceIsZero)
{
    for (const DWORD rop : kRops) {
        const DWORD reading = ReadingSource(rop);
        EXPECT_TRUE(Rop3UsesSource(reading));
        EXPECT_EQ(Rop3UsesPattern(reading), Rop3UsesPattern(rop));
        for (const DWORD p : {DWORD{0}, DWORD{0x123456}, DWORD{0xFFFFFF}})
            for (const DWORD d : {DWORD{0}, DWORD{0xA5C3F0}, DWORD{0xFFFFFF}})
                EXPECT_EQ(ApplyRop3(reading, p, 0, d), ApplyRop3(rop, p, 0, d));
    }
}

TEST(PatternBlitTest, RowByRowPaintsAsPixelByPixel)
{
    for (const DWORD rop : kRops) {
        for (const BrushKind brush : kBrushes) {
            for (int mapping = 0; mapping < 3; ++mapping) {
                for (int clip = 0; clip < 3; ++clip) {
                    for (const bool mono : {false, true}) {
                        for (const BlitRect& rect : kRects) {
                            const BlitCase c{rop, brush, mapping, clip, mono, rect};
                            SCOPED_TRACE(c.Describe());
                            const std::vector<DWORD> painted = Blit(c, false);
                            const std::vector<DWORD> reference = Blit(c, true);
                            ASSERT_TRUE(painted == reference);
                        }
                    }
                }
            }
        }
    }
}

TEST(PatternBlitTest, ReportsWhichOperandsAnOperationReads)
{
    EXPECT_FALSE(Rop3UsesDestination(PATCOPY));
    EXPECT_FALSE(Rop3UsesDestination(BLACKNESS));
    EXPECT_FALSE(Rop3UsesDestination(WHITENESS));
    EXPECT_FALSE(Rop3UsesDestination(SRCCOPY));
    EXPECT_TRUE(Rop3UsesDestination(PATINVERT));
    EXPECT_TRUE(Rop3UsesDestination(DSTINVERT));
    EXPECT_TRUE(Rop3UsesDestination(SRCAND));
}

TEST(PatternBlitTest, ASolidFillPaintsExactlyItsColumnsAtEveryWidth)
{
    // Solid fills are painted a block of pixels at a time with the rest one by one: every
    // width up to past two blocks, from a few starting columns, is set against the pixels
    // painted one by one.
    constexpr COLORREF kColour = RGB(30, 140, 220);
    enum class Fill { SolidRect, PatternBlit };
    for (const Fill fill : {Fill::SolidRect, Fill::PatternBlit}) {
        for (int left = 0; left < 3; ++left) {
            for (int width = 0; width <= kSide - left; ++width) {
                SCOPED_TRACE(std::to_string(static_cast<int>(fill)) + ", left " +
                             std::to_string(left) + ", width " + std::to_string(width));
                CBlitSurface surface(false);
                CBlitSurface expected(false);
                for (int y = 3; y < 6; ++y) {
                    for (int x = left; x < left + width; ++x)
                        expected.GetDC().SetPixel(x, y, kColour);
                }
                CDC& dc = surface.GetDC();
                if (fill == Fill::SolidRect) {
                    dc.FillSolidRect(left, 3, width, 3, kColour);
                } else {
                    CBrush brush;
                    brush.CreateSolidBrush(kColour);
                    CBrush* previous = dc.SelectObject(&brush);
                    EXPECT_TRUE(dc.PatBlt(left, 3, width, 3, PATCOPY));
                    dc.SelectObject(previous);
                }
                ASSERT_TRUE(surface.GetPixels() == expected.GetPixels());
            }
        }
    }
}
