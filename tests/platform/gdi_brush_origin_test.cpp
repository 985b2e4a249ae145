#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A selected pattern brush paints from the brush origin it was realised with. Each step sets an
// origin, optionally unrealises the brush, selects it again and fills; the set corner bit of
// the tile shows which origin the fill used.
struct OriginStep {
    POINT origin;
    bool unrealise;
    POINT expected;
};

TEST(BrushOriginTest, SelectedPatternBrushTakesANewOriginOnlyAfterUnrealizeObject)
{
    const std::array<BYTE, 16> rows{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CBitmap tile;
    ASSERT_TRUE(tile.CreateBitmap(8, 8, 1, 1, rows.data()));
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&tile));
    CTestSurface surface(24, 24, kWhite);
    CDC& dc = surface.GetDC();
    dc.SetTextColor(kRed);
    dc.SetBkColor(kBlue);

    const OriginStep steps[] = {
        {{3, 2}, false, {3, 2}}, // the first selection realises the brush at (3, 2)
        {{5, 6}, false, {3, 2}}, // selected again without unrealising: the old origin stays
        {{5, 6}, true, {5, 6}},  // unrealised: the next selection takes (5, 6)
        {{0, 7}, true, {0, 7}},
    };
    for (const OriginStep& step : steps) {
        SCOPED_TRACE(testing::Message() << step.origin.x << ", " << step.origin.y);
        dc.SelectStockObject(WHITE_BRUSH);
        dc.SetBrushOrg(step.origin);
        if (step.unrealise) {
            EXPECT_TRUE(brush.UnrealizeObject());
        }
        CBrush* previous = dc.SelectObject(&brush);
        // Moving the origin while the brush is selected does not move its pattern.
        dc.SetBrushOrg(1, 1);
        dc.PatBlt(0, 0, 24, 24, PATCOPY);
        dc.SelectObject(previous);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool corner =
                    ((x - step.expected.x) & 7) == 0 && ((y - step.expected.y) & 7) == 0;
                ASSERT_EQ(surface.GetPixel(x, y), corner ? kBlue : kRed) << x << ", " << y;
            }
        }
    }
    // A brush handed to a call without selection fills from the current origin.
    dc.SetBrushOrg(4, 4);
    const RECT all{0, 0, 24, 24};
    dc.FillRect(&all, &brush);
    EXPECT_EQ(surface.GetPixel(4, 4), kBlue);
    EXPECT_EQ(surface.GetPixel(0, 7), kRed);
    dc.SetBrushOrg(0, 0);
}

TEST(BrushOriginTest, UnrealizeObjectAnswersFalseWithoutAnObject)
{
    CBrush none;
    EXPECT_FALSE(none.UnrealizeObject());
    CBrush solid(kRed);
    EXPECT_TRUE(solid.UnrealizeObject());
}

} // namespace
