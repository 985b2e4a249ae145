// FillPath fills a path of one rectangle with sides along the axes straight on the device,
// without making a region. The same rectangle with one corner given twice is no such path and
// is filled through the region its outline encloses: both must leave the same pixels under
// every brush, mix mode, clip and mapping, wherever the rectangle lies.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dc_geometry.h"
#include "platform/gdi/region.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 90;
constexpr int kHeight = 60;

struct RectangleCase {
    const char* name;
    POINT from; // the first corner
    POINT to;   // the opposite corner
    bool downFirst;
    bool closed; // the first corner again at the end
};

const RectangleCase kRectangles[] = {
    {"plain", {10, 8}, {50, 30}, false, false},
    {"drawn backwards", {50, 30}, {10, 8}, false, true},
    {"down first", {12, 40}, {70, 5}, true, false},
    {"closed down first", {70, 5}, {12, 40}, true, true},
    {"partly outside the bitmap", {-20, -10}, {30, 20}, false, true},
    {"across the whole device", {-40000, 25}, {40000, 35}, false, false},
    {"no width", {20, 5}, {20, 40}, false, true},
    {"no height", {5, 20}, {60, 20}, true, false},
    {"one pixel", {44, 44}, {45, 45}, false, false},
    {"beyond the regions' limit", {-(1 << 28), 3}, {40, 9}, false, true},
};

enum class Brush { Solid, HatchOpaque, HatchTransparent, Pattern, None };

struct Look {
    const char* name;
    Brush brush;
    int rop;
};

const Look kLooks[] = {
    {"solid, copy", Brush::Solid, R2_COPYPEN},
    {"solid, xor", Brush::Solid, R2_XORPEN},
    {"opaque hatch", Brush::HatchOpaque, R2_COPYPEN},
    {"transparent hatch, not xor", Brush::HatchTransparent, R2_NOTXORPEN},
    {"pattern, merge", Brush::Pattern, R2_MERGEPEN},
    {"null brush", Brush::None, R2_COPYPEN},
};

struct Setting {
    const char* name;
    bool mirrored;
    int clip; // 0: none, 1: a rectangle, 2: a rectangle with a hole
};

const Setting kSettings[] = {
    {"plain", false, 0},
    {"mirrored", true, 0},
    {"clipped", false, 1},
    {"clip with a hole", false, 2},
    {"mirrored, clip with a hole", true, 2},
};

std::vector<POINT> Corners(const RectangleCase& r)
{
    const POINT second = r.downFirst ? POINT{r.from.x, r.to.y} : POINT{r.to.x, r.from.y};
    const POINT fourth = r.downFirst ? POINT{r.to.x, r.from.y} : POINT{r.from.x, r.to.y};
    std::vector<POINT> points{r.from, second, r.to, fourth};
    if (r.closed)
        points.push_back(r.from);
    return points;
}

/// The pixels after filling the path of the points over stripes.
std::vector<COLORREF> Fill(const std::vector<POINT>& points, const Look& look,
                           const Setting& setting)
{
    CTestSurface surface(kWidth, kHeight, RGB(255, 255, 255));
    CDC& dc = surface.GetDC();
    const COLORREF stripes[] = {RGB(255, 255, 255), RGB(40, 200, 90), RGB(90, 60, 220),
                                RGB(250, 250, 120)};
    for (int x = 0; x < kWidth; x += 5)
        dc.FillSolidRect(x, 0, 5, kHeight, stripes[(x / 5) % 4]);
    if (setting.mirrored) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(-1, 1);
        dc.SetViewportOrg(kWidth - 1, 0);
    }
    if (setting.clip != 0)
        dc.IntersectClipRect(4, 3, 80, 50);
    if (setting.clip == 2)
        dc.ExcludeClipRect(20, 12, 38, 26);

    CBrush brush;
    const BYTE rows[16] = {0xF0, 0, 0x88, 0, 0x0F, 0, 0x11, 0, 0xCC, 0, 0x33, 0, 0xAA, 0, 0x55, 0};
    CBitmap tile;
    switch (look.brush) {
    case Brush::Solid: brush.CreateSolidBrush(RGB(220, 0, 0)); break;
    case Brush::HatchOpaque:
    case Brush::HatchTransparent: brush.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200)); break;
    case Brush::Pattern:
        tile.CreateBitmap(8, 8, 1, 1, rows);
        brush.CreatePatternBrush(&tile);
        break;
    case Brush::None: brush.CreateStockObject(NULL_BRUSH); break;
    }
    dc.SetBkMode(look.brush == Brush::HatchTransparent ? TRANSPARENT : OPAQUE);
    dc.SetBkColor(RGB(250, 220, 0));
    dc.SetTextColor(RGB(0, 120, 0));
    dc.SetBrushOrg(3, 5);
    CBrush* previous = dc.SelectObject(&brush);
    dc.SetROP2(look.rop);
    dc.BeginPath();
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.EndPath();
    EXPECT_TRUE(dc.FillPath());
    dc.SelectObject(previous);
    return surface.GetPixels();
}

int CountDiffering(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace

TEST(RectangleFillTest, ARectanglePathFillsThePixelsOfItsRegion)
{
    for (const RectangleCase& rectangle : kRectangles) {
        const std::vector<POINT> fast = Corners(rectangle);
        // The second corner twice: the same outline, no longer four corners.
        std::vector<POINT> general = fast;
        general.insert(general.begin() + 1, general[1]);
        const bool beyond = rectangle.from.x < -CRegion::kCoordinateLimit;
        EXPECT_EQ(AxisRectangleOf(fast).has_value(), !beyond) << rectangle.name;
        EXPECT_FALSE(AxisRectangleOf(general)) << rectangle.name;
        for (const Look& look : kLooks) {
            for (const Setting& setting : kSettings) {
                SCOPED_TRACE(std::string(rectangle.name) + "; " + look.name + "; " + setting.name);
                EXPECT_EQ(CountDiffering(Fill(fast, look, setting), Fill(general, look, setting)),
                          0);
            }
        }
    }
}

TEST(RectangleFillTest, TheRectangleReallyFills)
{
    // The comparison above means something only when the fills change pixels: the square
    // covers 880 pixels, 628 of them outside the clip's hole; a hatch paints a part of them.
    const std::vector<POINT> square = Corners(kRectangles[0]);
    const std::vector<POINT> nothing = Corners(kRectangles[6]);
    for (const Look& look : {kLooks[0], kLooks[3], kLooks[4]}) {
        SCOPED_TRACE(look.name);
        EXPECT_GT(
            CountDiffering(Fill(square, look, kSettings[3]), Fill(nothing, look, kSettings[3])),
            100);
    }
    const auto box = AxisRectangleOf(square);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (RECT{10, 8, 50, 30}));
}
