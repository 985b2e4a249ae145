// MaskThenImageBlt stamps a masked picture (a handle mark from a sheet of marks) in one pass;
// it must leave the pixels that BitBlt with SRCAND from the mask, then with SRCPAINT from the
// image, leave: many overlapping stamps, some over the bitmap's edges or reaching outside the
// sheet, under clips, mappings and target and sheet formats.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rgn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 48;
constexpr int kCell = 16;
constexpr int kSheetWidth = 4 * kCell;

/// A memory device context over a bitmap, colour or monochrome.
class CStampSurface {
public:
    CStampSurface(int width, int height, bool mono)
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
    }
    CStampSurface(const CStampSurface&) = delete;
    CStampSurface& operator=(const CStampSurface&) = delete;
    ~CStampSurface() { m_DC.SelectObject(m_Previous); }

    CDC& GetDC() { return m_DC; }
    std::vector<DWORD> GetPixels()
    {
        std::vector<DWORD> pixels;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                pixels.push_back(m_DC.GetPixel(x, y));
        }
        return pixels;
    }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

/// A sheet of marks: column 0 the mask (white around a black cross, with a few grey pixels),
/// the other columns the cross in a colour, black around it, with a few stray pixels.
void PaintSheet(CDC& sheet)
{
    const COLORREF colours[] = {RGB(0, 200, 0), RGB(0, 180, 220), RGB(230, 20, 60)};
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) {
            const int cx = x % kCell;
            const bool cross = (cx >= 6 && cx <= 9) || (y >= 6 && y <= 9);
            const bool stray = (x * 7 + y * 3) % 23 == 0;
            COLORREF colour = 0;
            if (x < kCell)
                colour = cross ? RGB(0, 0, 0) : stray ? RGB(128, 64, 255) : RGB(255, 255, 255);
            else
                colour = cross ? colours[x / kCell - 1] : stray ? RGB(40, 40, 40) : RGB(0, 0, 0);
            sheet.SetPixel(x, y, colour);
        }
    }
}

struct StampCase {
    int mapping; // 0: none, 1: scaled by 3/2 and moved, 2: halved, 3: mirrored left to right
    int clip;    // 0: none, 1: a rectangle, 2: a rectangle with a hole
    bool monoTarget;
    bool monoSheet;

    std::string Describe() const
    {
        return "mapping " + std::to_string(mapping) + ", clip " + std::to_string(clip) +
               (monoTarget ? ", mono target" : "") + (monoSheet ? ", mono sheet" : "");
    }
};

/// The pixels that the stamps leave, in one pass or as the two blits.
std::vector<DWORD> Stamp(const StampCase& c, bool onePass)
{
    CStampSurface target(kSide, kSide, c.monoTarget);
    CDC& dc = target.GetDC();
    std::uint32_t seed = 7;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            dc.SetPixel(x, y, RGB(seed >> 24, seed >> 16, seed >> 8));
        }
    }
    CStampSurface sheet(kSheetWidth, kCell, c.monoSheet);
    PaintSheet(sheet.GetDC());
    if (c.mapping != 0) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(2, 2);
        const int scale[] = {2, 3, 1, -2};
        dc.SetViewportExt(scale[c.mapping], c.mapping == 3 ? 2 : scale[c.mapping]);
        dc.SetViewportOrg(c.mapping == 3 ? kSide - 1 : -5, c.mapping == 1 ? 4 : 0);
    }
    if (c.clip != 0) {
        CRgn clip;
        clip.CreateRectRgn(3, 5, 41, 44);
        dc.SelectClipRgn(&clip);
        if (c.clip == 2) {
            POINT hole[2] = {{14, 12}, {30, 25}};
            dc.DPtoLP(hole, 2);
            dc.ExcludeClipRect(hole[0].x, hole[0].y, hole[1].x, hole[1].y);
        }
    }
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = static_cast<int>((seed >> 8) % 90) - 30;
        const int y = static_cast<int>((seed >> 16) % 90) - 30;
        // Mostly whole cells; now and then a cell reaching past the sheet's edges.
        const int column = static_cast<int>((seed >> 4) % 3) + 1;
        const int shiftX = i % 17 == 0 ? -5 : i % 19 == 0 ? 7 : 0;
        const int shiftY = i % 13 == 0 ? 6 : i % 23 == 0 ? -4 : 0;
        const int imageX = column * kCell + shiftX;
        if (onePass) {
            dc.MaskThenImageBlt(x, y, kCell, kCell, &sheet.GetDC(), shiftX, shiftY, &sheet.GetDC(),
                                imageX, shiftY);
        } else {
            dc.BitBlt(x, y, kCell, kCell, &sheet.GetDC(), shiftX, shiftY, SRCAND);
            dc.BitBlt(x, y, kCell, kCell, &sheet.GetDC(), imageX, shiftY, SRCPAINT);
        }
    }
    return target.GetPixels();
}

} // namespace

TEST(MaskThenImageBltTest, LeavesThePixelsOfTheTwoBlits)
{
    for (int mapping = 0; mapping < 4; ++mapping) {
        for (int clip = 0; clip < 3; ++clip) {
            for (const bool monoTarget : {false, true}) {
                for (const bool monoSheet : {false, true}) {
                    const StampCase c{mapping, clip, monoTarget, monoSheet};
                    SCOPED_TRACE(c.Describe());
                    EXPECT_TRUE(Stamp(c, true) == Stamp(c, false));
                }
            }
        }
    }
}

TEST(MaskThenImageBltTest, WithoutASourceDoesNothing)
{
    CStampSurface target(kSide, kSide, false);
    CDC& dc = target.GetDC();
    dc.FillSolidRect(0, 0, kSide, kSide, RGB(90, 90, 90));
    const std::vector<DWORD> before = target.GetPixels();
    EXPECT_FALSE(dc.MaskThenImageBlt(2, 2, kCell, kCell, nullptr, 0, 0, nullptr, 0, 0));
    EXPECT_TRUE(target.GetPixels() == before);
}
