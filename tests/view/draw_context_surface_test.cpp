/*
 * Checks two things a draw context holds: the rectangle of pending changes, which grows to enclose
 * each area added, and the surface it draws on, which can be swapped for another and put back.
 */
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DrawContextSurfaceTest, PendingAreaGrowsByEveryNonEmptyArea)
{
    CDrawContext context;
    context.AddChangeRect(CDRect(10, 20, 10, 40)); // no width: ignored
    EXPECT_TRUE(context.GetChangeRect().IsEmpty());
    context.AddChangeRect(CDRect(30, 40, 10, 20)); // taken normalised
    EXPECT_EQ(context.GetChangeRect(), CDRect(10, 20, 30, 40));
    // The union also covers the gap between the two areas.
    context.AddChangeRect(CDRect(-5, 35, 0, 60));
    EXPECT_EQ(context.GetChangeRect(), CDRect(-5, 20, 30, 60));
}

TEST(DrawContextSurfaceTest, SurfacesCanBeReplacedForTheirDuration)
{
    CDrawContext context;
    CGdiSurface* own = context.GetSurface();
    ASSERT_NE(own, nullptr);
    CTestSurface pixels(4, 4, RGB(255, 255, 255));
    context.SetDC(&pixels.GetDC());
    EXPECT_EQ(own->GetDC(), &pixels.GetDC());

    auto printer = std::make_unique<CGdiSurface>();
    CGdiSurface* installed = printer.get();
    // Ownership changes hands both ways: the context keeps the new surface, and the caller must
    // hold the old one to put it back.
    std::unique_ptr<CGdiSurface> previous = context.SetSurface(std::move(printer));
    EXPECT_EQ(previous.get(), own);
    EXPECT_EQ(context.GetSurface(), installed);
    EXPECT_EQ(context.GetDC(), nullptr);
    EXPECT_FALSE(context.SetSurface(nullptr)); // none changes nothing
    EXPECT_EQ(context.GetSurface(), installed);
    context.SetSurface(std::move(previous));
    EXPECT_EQ(context.GetSurface(), own);
    // The test surface is destroyed before the context, so its DC is taken out first.
    context.SetDC(nullptr);
}

} // namespace
