// TracePolyline draws a polyline in one call; MoveTo and LineTo draw it point by point. Both
// must leave the same pixels, current position and pattern phase, under every pen, raster
// operation, mapping and clip, and build the same path between BeginPath and EndPath.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 64;

struct TraceCase {
    const char* name;
    int penStyle;
    int penWidth;
    int rop;
    int mapping; // 0: none, 1: mirrored left to right, 2: scaled by 3/2
    int clip;    // 0: none, 1: a rectangle with a hole
};

const TraceCase kCases[] = {
    {"solid hairline", PS_SOLID, 0, R2_COPYPEN, 0, 0},
    {"dotted, xor", PS_DOT, 1, R2_XORPEN, 0, 0},
    {"dash-dot, mirrored", PS_DASHDOT, 1, R2_NOTXORPEN, 1, 0},
    {"solid, scaled, clipped", PS_SOLID, 1, R2_MERGEPEN, 2, 1},
    {"wide pen", PS_SOLID, 4, R2_COPYPEN, 0, 1},
    {"wide pen, xor, mirrored", PS_SOLID, 3, R2_XORPEN, 1, 0},
    {"null pen", PS_NULL, 1, R2_COPYPEN, 0, 0},
};

const std::vector<POINT> kPoints = {{3, 4},   {50, 9},  {58, 58}, {20, 40},
                                    {20, 40}, {-9, 70}, {3, 4},   {40, 2}};

/// A memory device context over a striped 32-bit bitmap.
class CTraceSurface {
public:
    CTraceSurface()
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(kSide, kSide, 1, 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        const COLORREF stripes[] = {RGB(255, 255, 255), RGB(40, 200, 90), RGB(90, 60, 220)};
        for (int y = 0; y < kSide; y += 5)
            m_DC.FillSolidRect(0, y, kSide, 5, stripes[(y / 5) % 3]);
    }
    CTraceSurface(const CTraceSurface&) = delete;
    CTraceSurface& operator=(const CTraceSurface&) = delete;
    ~CTraceSurface() { m_DC.SelectObject(m_Previous); }

    CDC& GetDC() { return m_DC; }
    std::vector<DWORD> GetPixels() const
    {
        std::vector<DWORD> pixels(static_cast<std::size_t>(kSide) * kSide);
        m_Bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
        for (DWORD& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

void Prepare(CDC& dc, const TraceCase& c)
{
    if (c.mapping != 0) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(2, 2);
        dc.SetViewportExt(c.mapping == 1 ? -2 : 3, c.mapping == 1 ? 2 : 3);
        dc.SetViewportOrg(c.mapping == 1 ? kSide - 1 : 0, 0);
    }
    if (c.clip != 0) {
        dc.IntersectClipRect(5, 6, 55, 50);
        dc.ExcludeClipRect(20, 20, 30, 35);
    }
    dc.SetROP2(c.rop);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(250, 200, 0));
}

/// What a polyline left: the pixels, the current position and, through a dotted line drawn
/// after it, the pattern phase it handed on.
struct TraceResult {
    std::vector<DWORD> pixels;
    POINT position{};
};

TraceResult Draw(const TraceCase& c, std::span<const POINT> points, bool oneCall)
{
    CTraceSurface surface;
    CDC& dc = surface.GetDC();
    Prepare(dc, c);
    CPen pen(c.penStyle, c.penWidth, RGB(200, 0, 0));
    CPen* previous = dc.SelectObject(&pen);
    if (oneCall) {
        dc.TracePolyline(points);
    } else {
        dc.MoveTo(points.front());
        for (const POINT point : points.subspan(1))
            dc.LineTo(point);
    }
    TraceResult result;
    result.position = dc.GetCurrentPosition();
    dc.LineTo(10, 60); // goes on with the phase the polyline left
    dc.SelectObject(previous);
    result.pixels = surface.GetPixels();
    return result;
}

/// The pixels of the polyline's points filled as a path.
std::vector<DWORD> FillPath(const TraceCase& c, std::span<const POINT> points, bool oneCall)
{
    CTraceSurface surface;
    CDC& dc = surface.GetDC();
    Prepare(dc, c);
    CBrush brush;
    brush.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 160));
    CBrush* previous = dc.SelectObject(&brush);
    dc.BeginPath();
    if (oneCall) {
        dc.TracePolyline(points);
    } else {
        dc.MoveTo(points.front());
        for (const POINT point : points.subspan(1))
            dc.LineTo(point);
    }
    dc.EndPath();
    dc.FillPath();
    dc.SelectObject(previous);
    return surface.GetPixels();
}

} // namespace

TEST(TracePolylineTest, DrawsAsMoveToAndLineToDo)
{
    for (const TraceCase& c : kCases) {
        for (std::size_t count = 1; count <= kPoints.size(); ++count) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " points");
            const auto points = std::span(kPoints).first(count);
            const TraceResult plain = Draw(c, points, false);
            const TraceResult traced = Draw(c, points, true);
            EXPECT_TRUE(traced.pixels == plain.pixels);
            EXPECT_EQ(traced.position.x, plain.position.x);
            EXPECT_EQ(traced.position.y, plain.position.y);
            EXPECT_TRUE(FillPath(c, points, true) == FillPath(c, points, false));
        }
    }
}

TEST(TracePolylineTest, WithoutPointsDrawsNothing)
{
    CTraceSurface surface;
    const std::vector<DWORD> before = surface.GetPixels();
    EXPECT_FALSE(surface.GetDC().TracePolyline({}));
    EXPECT_TRUE(surface.GetPixels() == before);
}
