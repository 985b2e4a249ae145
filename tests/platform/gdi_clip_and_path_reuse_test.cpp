#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// A clipped one-pixel line walks only the part of its length inside the clip's box, and a
// device context keeps the point lists of finished paths for the next ones. Neither may change
// a pixel: a clipped line draws exactly the unclipped line's pixels inside the clip, and a path
// fills exactly what the same path fills on a fresh device context.

namespace {

constexpr int kSize = 48;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Line {
    POINT from;
    POINT to;
};

void DrawLines(CDC& dc, const std::vector<Line>& lines, int style)
{
    CPen pen(style, 1, kRed);
    CPen* previous = dc.SelectObject(&pen);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kBlue);
    for (const Line& line : lines) {
        dc.MoveTo(line.from.x, line.from.y);
        dc.LineTo(line.to.x, line.to.y);
    }
    dc.SelectObject(previous);
}

std::vector<Line> SomeLines()
{
    std::vector<Line> lines = {
        {{-100, 20}, {200, 20}},  // level, far beyond both sides
        {{30, 200}, {30, -100}},  // upright, upwards
        {{47, 0}, {0, 47}},       // diagonal across the clips
        {{-5, -5}, {60, 13}},     // shallow, from outside
        {{12, 40}, {14, -30}},    // steep
        {{0, 0}, {0, 0}},         // no length
        {{100, 100}, {120, 110}}, // wholly outside the surface
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-30, kSize + 30);
    for (int i = 0; i < 60; ++i) {
        const POINT from{coordinate(random), coordinate(random)};
        POINT to{coordinate(random), coordinate(random)};
        if (i % 5 == 0)
            to.y = from.y; // level lines are drawn without a division
        if (i % 5 == 1)
            to.x = from.x;
        lines.push_back({from, to});
    }
    return lines;
}

/// The named clip region of the case; an empty region for "empty".
void MakeClip(CRgn& clip, const char* kind)
{
    const std::string name = kind;
    if (name == "small box") {
        clip.CreateRectRgn(18, 14, 27, 25);
    } else if (name == "box past the edge") {
        clip.CreateRectRgn(-10, 30, 20, 90);
    } else if (name == "two boxes") {
        clip.CreateRectRgn(2, 2, 10, 12);
        CRgn other;
        other.CreateRectRgn(30, 25, 44, 33);
        clip.CombineRgn(&clip, &other, RGN_OR);
    } else if (name == "box with a hole") {
        clip.CreateRectRgn(5, 5, 40, 40);
        CRgn hole;
        hole.CreateRectRgn(15, 15, 25, 25);
        clip.CombineRgn(&clip, &hole, RGN_DIFF);
    } else if (name == "ellipse") {
        clip.CreateEllipticRgn(8, 6, 41, 30);
    } else {
        clip.CreateRectRgn(20, 20, 20, 20);
    }
}

} // namespace

TEST(GdiClipAndPathReuseTest, ClippedLinesDrawTheUnclippedPixelsInsideTheClip)
{
    const std::vector<Line> lines = SomeLines();
    for (const int style : {PS_SOLID, PS_DOT, PS_DASHDOT}) {
        CTestSurface whole(kSize, kSize, kWhite);
        DrawLines(whole.GetDC(), lines, style);
        const std::vector<COLORREF> unclipped = whole.GetPixels();
        for (const char* kind : {"small box", "box past the edge", "two boxes", "box with a hole",
                                 "ellipse", "empty"}) {
            SCOPED_TRACE(testing::Message() << kind << ", style " << style);
            CRgn clip;
            MakeClip(clip, kind);
            CTestSurface clipped(kSize, kSize, kWhite);
            clipped.GetDC().SelectClipRgn(&clip);
            DrawLines(clipped.GetDC(), lines, style);
            const std::vector<COLORREF> pixels = clipped.GetPixels();
            int inside = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * kSize + x);
                    const bool shown = clip.PtInRegion(x, y) != FALSE;
                    inside += shown && unclipped[at] != kWhite ? 1 : 0;
                    ASSERT_EQ(pixels[at], shown ? unclipped[at] : kWhite)
                        << "at (" << x << ", " << y << ")";
                }
            }
            if (std::string(kind) != "empty") {
                EXPECT_GT(inside, 0); // the case shows some of the lines
            }
        }
    }
}

TEST(GdiClipAndPathReuseTest, APathFillsTheSameAfterLargerAndAbandonedPaths)
{
    // The shapes as point lists drawn with MoveTo and LineTo into one path each.
    const std::vector<std::vector<POINT>> shapes = {
        {{2, 2}, {45, 3}, {44, 46}, {30, 20}, {20, 40}, {10, 20}, {3, 44}, {1, 25}, {2, 2}},
        {{10, 10}, {20, 10}, {20, 18}, {10, 18}},
        {{25, 30}, {40, 44}, {25, 44}},
        {{5, 40}, {9, 30}},
    };
    auto fill = [](CDC& dc, const std::vector<POINT>& shape) {
        dc.BeginPath();
        dc.MoveTo(shape.front().x, shape.front().y);
        for (std::size_t i = 1; i < shape.size(); ++i)
            dc.LineTo(shape[i].x, shape[i].y);
        dc.EndPath();
        dc.FillPath();
    };
    CBrush brush(kBlue);

    CTestSurface reused(kSize, kSize, kWhite);
    CDC& dc = reused.GetDC();
    CBrush* previous = dc.SelectObject(&brush);
    // Earlier paths: a large one filled, one abandoned half-way, one made a clip.
    fill(dc, shapes[0]);
    dc.BeginPath();
    dc.MoveTo(0, 0);
    dc.LineTo(47, 47);
    dc.LineTo(0, 47);
    dc.AbortPath();
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "shape " << i);
        dc.FillSolidRect(0, 0, kSize, kSize, kWhite);
        fill(dc, shapes[i]);

        CTestSurface fresh(kSize, kSize, kWhite);
        CBrush* freshPrevious = fresh.GetDC().SelectObject(&brush);
        fill(fresh.GetDC(), shapes[i]);
        fresh.GetDC().SelectObject(freshPrevious);
        EXPECT_EQ(reused.GetPixels(), fresh.GetPixels());
        EXPECT_EQ(reused.CountPixels(kBlue), fresh.CountPixels(kBlue));
    }
    dc.SelectObject(previous);
}
