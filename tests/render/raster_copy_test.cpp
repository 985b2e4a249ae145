// The quick paths of the raster device: a same-size colour copy, level and upright solid lines,
// and reading pixels ahead, each checked pixel by pixel against what the rules give.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Small enough to compare all 576 pixels in each case, and the cases below use coordinates beyond
// it on purpose.
constexpr int kSize = 24;

/// A memory device context on its own 32-bit bitmap, every pixel its own colour.
class CPatternImage {
public:
    // The bitmap is created without initial contents, so the loop sets every pixel before anything
    // is compared. The bitmap selected before is remembered for the destructor.
    explicit CPatternImage(int seed)
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(kSize, kSize, 1, 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                m_DC.SetPixel(x, y, ColourAt(seed, x, y));
        }
    }
    // m_Bitmap is destroyed before m_DC, being declared after it, and GDI does not delete a bitmap
    // that is still selected. Selecting the previous one first releases it.
    ~CPatternImage() { m_DC.SelectObject(m_Previous); }

    // For the seeds used here red alone tells the columns apart and green the rows, so a pixel
    // copied from the wrong place shows up. With seed 1, pixel (2, 3) is RGB(15, 34, 7).
    static COLORREF ColourAt(int seed, int x, int y)
    {
        return RGB((x * 7 + seed) & 0xFF, (y * 11 + seed) & 0xFF, (x * y + seed) & 0xFF);
    }

    CDC& GetDC() { return m_DC; }

    // Goes row by row from the top, so pixel (x, y) is at index y * kSize + x; the tests below
    // index the result that way.
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                pixels.push_back(m_DC.GetPixel(x, y));
        }
        return pixels;
    }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

// A destination pixel may change only if it lies in the destination rectangle, its source pixel
// exists and the clip admits it; otherwise it keeps its old colour. For the second case column 2
// would read source column -5 and stays, column 7 reads source column 0, and column 16 is the last
// one copied.
TEST(RasterCopyTest, SameSizeCopyTakesSourcePixelsInsideTheSourceAndClipOnly)
{
    struct Case {
        RECT dest;    // x, y, width, height
        POINT source; // may lie partly outside the source bitmap
        bool clipped;
    };
    const Case cases[] = {
        {{0, 0, kSize, kSize}, {0, 0}, false},
        {{2, 3, 15, 12}, {-5, 4}, false},
        {{4, 1, 20, 20}, {10, 12}, false},
        {{-3, -2, 30, 30}, {0, 0}, true},
        {{5, 5, 10, 10}, {20, -4}, true},
    };
    for (const Case& c : cases) {
        // New images for each case, so that one copy cannot hide a mistake in the next. The
        // different seeds make source and target colours distinguishable.
        CPatternImage source(1);
        CPatternImage target(2);
        const auto before = target.Pixels();
        if (c.clipped) {
            CRgn clip;
            // Right and bottom are exclusive, so the clip admits columns 3 to 16 and rows 6 to 18.
            // SelectClipRgn works with a copy, which lets the region end with this block.
            clip.CreateRectRgn(3, 6, 17, 19);
            target.GetDC().SelectClipRgn(&clip);
        }
        target.GetDC().BitBlt(c.dest.left, c.dest.top, c.dest.right, c.dest.bottom,
                              &source.GetDC(), c.source.x, c.source.y, SRCCOPY);
        target.GetDC().SelectClipRgn(nullptr); // GetPixel answers nothing outside a clip
        const auto after = target.Pixels();
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int sx = x - c.dest.left + c.source.x;
                const int sy = y - c.dest.top + c.source.y;
                // The right and bottom fields of dest hold width and height here, hence the
                // additions.
                const bool inDest = x >= c.dest.left && x < c.dest.left + c.dest.right &&
                                    y >= c.dest.top && y < c.dest.top + c.dest.bottom;
                const bool inSource = sx >= 0 && sx < kSize && sy >= 0 && sy < kSize;
                const bool inClip = !c.clipped || (x >= 3 && x < 17 && y >= 6 && y < 19);
                const COLORREF expected = inDest && inSource && inClip
                                              ? CPatternImage::ColourAt(1, sx, sy)
                                              : before[static_cast<std::size_t>(y * kSize + x)];
                ASSERT_EQ(after[static_cast<std::size_t>(y * kSize + x)], expected)
                    << "case at " << c.dest.left << "," << c.dest.top << " pixel " << x << ","
                    << y;
            }
        }
    }
}

// LineTo leaves out its end point whichever way the line runs. The cases go both ways along both
// axes, run past the top and bottom edges, and lie wholly beside the bitmap.
TEST(RasterCopyTest, SolidLinesCoverTheirRunWithoutTheEndPixel)
{
    struct Case {
        POINT from;
        POINT to;
    };
    const Case cases[] = {
        {{2, 5}, {19, 5}}, {{19, 7}, {2, 7}}, {{4, 1}, {4, 22}},
        {{6, 22}, {6, 1}}, {{8, -5}, {8, 40}}, {{30, 3}, {30, 9}},
    };
    for (const Case& c : cases) {
        CPatternImage image(3);
        const auto before = image.Pixels();
        CPen pen(PS_SOLID, 1, RGB(9, 200, 30));
        CPen* previous = image.GetDC().SelectObject(&pen);
        image.GetDC().MoveTo(c.from.x, c.from.y);
        image.GetDC().LineTo(c.to.x, c.to.y);
        // The pen is a local object, so it must be deselected before it is destroyed at the end of
        // the loop body.
        image.GetDC().SelectObject(previous);
        const auto after = image.Pixels();
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Works for both directions: from 2 to 19 it gives 2 to 18, and from 19 to 2 it
                // gives 3 to 19, so the end point is missing in both.
                const bool onRun = c.from.y == c.to.y
                                       ? y == c.from.y && x >= std::min(c.from.x, c.to.x + 1) &&
                                             x <= std::max(c.from.x, c.to.x - 1)
                                       : x == c.from.x && y >= std::min(c.from.y, c.to.y + 1) &&
                                             y <= std::max(c.from.y, c.to.y - 1);
                const COLORREF expected =
                    onRun ? RGB(9, 200, 30) : before[static_cast<std::size_t>(y * kSize + x)];
                ASSERT_EQ(after[static_cast<std::size_t>(y * kSize + x)], expected)
                    << x << "," << y;
            }
        }
    }
}

// The areas are the whole bitmap, one reaching beyond it on all sides, one whose right and bottom
// are smaller than its left and top, and one wholly outside. None of them may alter a pixel.
TEST(RasterCopyTest, ReadingPixelsAheadChangesNothing)
{
    CPatternImage image(4);
    const auto before = image.Pixels();
    for (const RECT area : {RECT{0, 0, kSize, kSize}, RECT{-50, -50, 100, 100},
                            RECT{20, 20, 5, 5}, RECT{30, 30, 40, 40}})
        image.GetDC().PrefetchArea(area);
    EXPECT_EQ(image.Pixels(), before);
}

} // namespace
