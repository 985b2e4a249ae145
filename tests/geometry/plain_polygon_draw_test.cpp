// A filled polygon of straight lines on the screen draws through a fast path: its points are
// mapped at once and go to the device as polylines. The same figure with one more section,
// hidden, draws through the general path, row by row; both must leave the same pixels, under
// every raster operation, pen, fill, mapping and clip.

#include "document/drawing.h"
#include "figure_draw_fixtures.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "render/gdi_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr BYTE kBlackIndex = 1;
constexpr BYTE kRedIndex = 2;
constexpr BYTE kBlueIndex = 3;
constexpr BYTE kYellowIndex = 4;

// build runs on a figure already made from placement, so one entry can produce a new figure for
// every draw.
struct PlainShape {
    const char* name;
    Placement placement;
    std::function<void(CProbeGeometryFigure&)> build;
};

struct PlainLook {
    const char* name;
    int lineStyle;
    int lineWidth;
    int fillPattern;
};

struct PlainVariant {
    const char* name;
    int rop;
    double zoom;
    int mapping; // 0: none, 1: mirrored left to right, 2: scaled by 3/2
    int clip;    // 0: none, 1: a rectangle, 2: a rectangle with a hole
};

const PlainShape kShapes[] = {
    {"rectangle", {100, 80, 30, 20}, [](auto& f) { f.AddRectangle(0, 0, 100, 80); }},
    {"concave polygon",
     {100, 80, 40, 30},
     [](auto& f) {
         // The path returns to its first point, and the vertex at (50, 30) cuts a notch into the
         // outline, so the fill has to leave the notch empty.
         f.AddPath({{0, 0}, {100, 0}, {100, 80}, {50, 30}, {0, 80}, {0, 0}}).m_Filled.SetValue(1);
     }},
    {"path closed by the fill",
     {100, 80, 20, 25},
     [](auto& f) {
         // The path stops at (60, 80), so the fill needs an edge back to (0, 0) for which the path
         // has no row.
         f.AddPath({{0, 0}, {100, 10}, {60, 80}}).m_Filled.SetValue(1);
     }},
    {"rotated rectangle", {100, 60, 60, 30, 30}, [](auto& f) { f.AddRectangle(0, 0, 100, 60); }},
    {"flipped rectangle",
     {100, 60, 50, 40, 0, true, true},
     [](auto& f) { f.AddRectangle(0, 0, 100, 60); }},
};

const PlainLook kLooks[] = {
    {"hairline, solid fill", 1, 0, 1},  {"no line, hatch", 0, 0, 8},
    {"wide line, solid fill", 1, 3, 1}, {"hairline, gradient", 1, 0, 51},
    {"hairline, no fill", 1, 0, 0},
};

// Under the two xor operations, a pixel painted twice returns to what it was. Overlapping lines or
// fills that copy would hide therefore show up as differences.
const PlainVariant kVariants[] = {
    {"copy", R2_COPYPEN, 1.0, 0, 0},
    {"xor, zoomed", R2_XORPEN, 1.7, 0, 0},
    {"not xor, mirrored", R2_NOTXORPEN, 1.0, 1, 0},
    {"merge, scaled, clipped", R2_MERGEPEN, 1.0, 2, 1},
    {"copy, clip with a hole", R2_COPYPEN, 1.3, 0, 2},
    {"xor, mirrored, clip with a hole", R2_XORPEN, 1.0, 1, 2},
};

class PlainPolygonDrawTest : public DrawnFigureTest {
protected:
    PlainPolygonDrawTest()
    {
        Drawing().SetColor(kBlackIndex, RGB(0, 0, 0));
        Drawing().SetColor(kRedIndex, RGB(220, 0, 0));
        Drawing().SetColor(kBlueIndex, RGB(0, 0, 200));
        Drawing().SetColor(kYellowIndex, RGB(250, 220, 0));
    }
    ~PlainPolygonDrawTest() override { m_Context.SetDC(nullptr); }

    /// The pixels of the figure drawn over stripes; with `general`, a hidden second section
    /// takes it off the fast path.
    std::vector<DWORD> Draw(const PlainShape& shape, const PlainLook& look,
                            const PlainVariant& variant, bool general)
    {
        // The scale and zoom are set before RecalcScale, which derives the mapping from them.
        m_Context.SetPixelsPerUnitX(0.4);
        m_Context.SetPixelsPerUnitY(0.4);
        m_Context.SetZoom(variant.zoom);
        m_Context.RecalcScale();
        m_Context.GetSurface()->SetDeviceKind(SurfaceKind::Screen);

        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        // At 32 bits a pixel, a row is exactly kWidth * 4 bytes with no padding, so GetBitmapBits
        // can fill a plain array of DWORD.
        bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        CBitmap* previous = dc.SelectObject(&bitmap);
        const COLORREF stripes[] = {RGB(255, 255, 255), RGB(40, 200, 90), RGB(90, 60, 220),
                                    RGB(250, 250, 120)};
        // The stripes go down before the mapping, clip and raster operation are set, so they cover
        // the whole bitmap. The last one starts at 238 and is cut off at 240.
        for (int x = 0; x < kWidth; x += 7)
            dc.FillSolidRect(x, 0, 7, kHeight, stripes[(x / 7) % 4]);
        if (variant.mapping != 0) {
            // The mode comes first because GDI ignores extents in fixed modes such as MM_TEXT.
            // Mirroring scales x by -2/2 and shifts it by 239, so x = 0 lands on the last column.
            // The other mapping takes 100 to 150.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(2, 2);
            dc.SetViewportExt(variant.mapping == 1 ? -2 : 3, variant.mapping == 1 ? 2 : 3);
            dc.SetViewportOrg(variant.mapping == 1 ? kWidth - 1 : 0, 0);
        }
        // The clip is given in logical units, so it follows the mapping set above. Scaled by 3/2,
        // its right edge of 200 lands at 300, past the bitmap.
        if (variant.clip != 0)
            dc.IntersectClipRect(20, 15, 200, 150);
        // Clip 2 passes both tests: the hole is cut out of the rectangle, which leaves a region
        // that is no longer a rectangle.
        if (variant.clip == 2)
            dc.ExcludeClipRect(60, 50, 110, 90);
        dc.SetROP2(variant.rop);

        CProbeGeometryFigure& figure = AddGeometry(shape.placement);
        shape.build(figure);
        figure.SetLineStyle(look.lineStyle);
        figure.SetLineWidth(look.lineWidth);
        figure.SetLineColor(kBlueIndex);
        figure.SetFillPattern(look.fillPattern);
        figure.SetFillForegnd(kRedIndex);
        figure.SetFillBackgnd(kYellowIndex);
        if (general)
            figure.AddRectangle(0, 0, 20, 20).m_Visible.SetValue(0);
        figure.Refresh();
        figure.GetDisplayRect();
        m_Context.SetDC(&dc);
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        EXPECT_EQ(figure.Draw(), 1);
        // The context must let go of dc here, because dc is destroyed when this function returns.
        m_Context.SetDC(nullptr);

        std::vector<DWORD> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
        // Locals are destroyed in reverse order, bitmap before dc, and GDI does not delete a
        // bitmap that is still selected.
        dc.SelectObject(previous);
        // The top byte holds no colour and may differ between two ways of drawing, so it is left
        // out of the comparison.
        for (DWORD& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }
};

/// The pixels that differ between two pictures.
int CountDiffering(const std::vector<DWORD>& a, const std::vector<DWORD>& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace

// Five shapes, five looks and six variants make 150 pairs of pictures.
TEST_F(PlainPolygonDrawTest, TheFastPathLeavesThePixelsOfTheGeneralPath)
{
    for (const PlainShape& shape : kShapes) {
        for (const PlainLook& look : kLooks) {
            for (const PlainVariant& variant : kVariants) {
                SCOPED_TRACE(std::string(shape.name) + "; " + look.name + "; " + variant.name);
                const std::vector<DWORD> general = Draw(shape, look, variant, true);
                const std::vector<DWORD> fast = Draw(shape, look, variant, false);
                EXPECT_EQ(CountDiffering(fast, general), 0);
            }
        }
    }
}

TEST_F(PlainPolygonDrawTest, TheFigureReallyDraws)
{
    // The comparison above means something only when the figures change pixels.
    const PlainVariant copy = kVariants[0];
    const std::vector<DWORD> drawn = Draw(kShapes[0], kLooks[0], copy, false);
    const std::vector<DWORD> hidden = [&] {
        // With no line and no fill, what remains is the bare stripes, the background to count
        // against.
        PlainLook none{"nothing", 0, 0, 0};
        return Draw(kShapes[0], none, copy, false);
    }();
    // 100 by 80 units at 0.4 pixels a unit is about 40 by 32, or 1280 pixels, so 1000 leaves some
    // room at the edges.
    EXPECT_GT(CountDiffering(drawn, hidden), 1000);
}
