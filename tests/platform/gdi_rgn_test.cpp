/*
 * Exercises region objects through the CRgn wrapper and through the plain handle functions, which
 * work on the same objects since a CRgn converts to its handle. Regions are built from rectangles
 * or polygons, then combined, moved, hit-tested or written out as a rectangle list. Rectangles are
 * half-open, so right and bottom edges lie outside. The last two tests follow ownership: a CRgn
 * deletes its region when destroyed unless the handle was detached first.
 */
#include "platform/gdi/rect.h"
#include "platform/gdi/rgn.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(RgnTest, CombineWritesTheDestinationAndReturnsItsType)
{
    CRgn a;
    CRgn b;
    CRgn result;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(5, 5, 15, 15));
    // CombineRgn writes into a region that already exists, so the destination is created first,
    // here without any area.
    ASSERT_TRUE(result.CreateRectRgn(0, 0, 0, 0));
    RECT box{};
    EXPECT_EQ(result.GetRgnBox(&box), NULLREGION);

    // The squares span 0 to 10 and 5 to 15 on both axes, so they share 5 to 10, a single
    // rectangle.
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(result.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{5, 5, 10, 10}));
    // Without the shared square each source keeps an L shape, which one rectangle cannot describe.
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_XOR), COMPLEXREGION);
    EXPECT_EQ(result.CopyRgn(&b), SIMPLEREGION);
    EXPECT_TRUE(result.EqualRgn(&b));

    // The destination may be a source.
    EXPECT_EQ(a.CombineRgn(&a, &b, RGN_DIFF), COMPLEXREGION);
    // (7, 7) lay in both squares and was taken away, while (2, 7) was in a alone.
    EXPECT_FALSE(a.PtInRegion(7, 7));
    EXPECT_TRUE(a.PtInRegion(CPoint(2, 7)));

    // Errors leave the destination as it was.
    EXPECT_EQ(result.CombineRgn(&a, &b, 9), ERROR);
    // The copy of b made by CopyRgn above is still there after the failed call.
    EXPECT_TRUE(result.EqualRgn(&b));
    EXPECT_EQ(CombineRgn(result, a, 0, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(0, a, b, RGN_OR), ERROR);
}

TEST(RgnTest, PolygonRegionHitTestsExactly)
{
    const POINT triangle[] = {{0, 0}, {10, 10}, {0, 10}};
    CRgn region;
    ASSERT_TRUE(region.CreatePolygonRgn(triangle, 3, ALTERNATE));
    // In the rows tested, row y covers x from 0 up to but not including y: (4, 5) is inside, (1,
    // 1) is not. Row 10 is the excluded bottom edge.
    EXPECT_TRUE(region.PtInRegion(0, 1));
    EXPECT_FALSE(region.PtInRegion(1, 1)); // on the hypotenuse's right side
    EXPECT_TRUE(region.PtInRegion(4, 5));
    EXPECT_FALSE(region.PtInRegion(0, 10));
    const RECT inside{1, 5, 3, 6};
    const RECT outside{6, 0, 10, 5};
    // Columns 1 and 2 of row 5 are inside; the second rectangle has x of at least 6 and y of at
    // most 4, so it misses the triangle.
    EXPECT_TRUE(region.RectInRegion(&inside));
    EXPECT_FALSE(region.RectInRegion(&outside));

    EXPECT_EQ(region.OffsetRgn(CPoint(100, 0)), COMPLEXREGION);
    EXPECT_TRUE(region.PtInRegion(104, 5));
    // The region already starts at x 100, so this offset would carry it past the limit. The call
    // fails and (104, 5) still hits.
    EXPECT_EQ(region.OffsetRgn(CRegion::kCoordinateLimit, 0), ERROR);
    EXPECT_TRUE(region.PtInRegion(104, 5));
}

TEST(RgnTest, InvalidPolygonsCreateNothing)
{
    const POINT points[] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(CreatePolygonRgn(points, -1, ALTERNATE), 0u);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), 0u);
    EXPECT_EQ(CreatePolygonRgn(points, 3, 0), 0u);
    // One negative count fails the whole call, although the first polygon is valid.
    const int counts[] = {3, -2};
    EXPECT_EQ(CreatePolyPolygonRgn(points, counts, 2, ALTERNATE), 0u);
    EXPECT_EQ(CreatePolyPolygonRgn(points, nullptr, 1, ALTERNATE), 0u);

    // Two points enclose no area, but that is no error: the result is a real, empty region that
    // must be deleted.
    const HRGN empty = CreatePolygonRgn(points, 2, ALTERNATE);
    ASSERT_NE(empty, 0u);
    // Starts as non-zero so that the comparison proves the empty box was written.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box, RECT{});
    EXPECT_TRUE(DeleteObject(empty));
}

TEST(RgnTest, RegionDataListsTheRectanglesInOrder)
{
    // A U shape, 9 wide and 8 high, with a notch from x 3 to 6 that reaches down to y 5.
    const POINT u[] = {{0, 0}, {3, 0}, {3, 5}, {6, 5}, {6, 0}, {9, 0}, {9, 8}, {0, 8}};
    CRgn region;
    ASSERT_TRUE(region.CreatePolygonRgn(u, 8, WINDING));

    // A null buffer asks for the size needed: 32 bytes of header and three rectangles of 16 make
    // 80.
    const int size = region.GetRegionData(nullptr, 0);
    ASSERT_EQ(size, static_cast<int>(sizeof(RGNDATAHEADER) + 3 * sizeof(RECT)));
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size) + 8, 0xCD);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(region.GetRegionData(data, size - 1), 0); // too small: nothing written
    EXPECT_EQ(buffer[0], 0xCD);

    // With room to spare the result is the size passed in, 88, not the 80 bytes used; nCount and
    // nRgnSize tell how much is valid.
    EXPECT_EQ(region.GetRegionData(data, size + 8), size + 8);
    EXPECT_EQ(data->rdh.dwSize, 32u);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 3u);
    EXPECT_EQ(data->rdh.nRgnSize, 3 * sizeof(RECT));
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 9, 8}));
    // Order is by band from top to bottom, and from left to right within a band.
    EXPECT_EQ(GetRegionDataRect(data, 0), (RECT{0, 0, 3, 5}));
    EXPECT_EQ(GetRegionDataRect(data, 1), (RECT{6, 0, 9, 5}));
    EXPECT_EQ(GetRegionDataRect(data, 2), (RECT{0, 5, 9, 8}));
    EXPECT_EQ(GetRegionRects(region),
              (std::vector<RECT>{{0, 0, 3, 5}, {6, 0, 9, 5}, {0, 5, 9, 8}}));
}

TEST(RgnTest, DeletedRegionHandleIsDead)
{
    HRGN handle = 0;
    {
        CRgn region;
        ASSERT_TRUE(region.CreateRectRgn(0, 0, 4, 4));
        // Converting to a handle does not give up ownership: the region still dies with the CRgn
        // at the end of this scope.
        handle = region;
        EXPECT_EQ(GetObjectType(handle), OBJ_REGION);
        EXPECT_TRUE(PtInRegion(handle, 1, 1));
    }
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_FALSE(PtInRegion(handle, 1, 1));
    RECT box{};
    EXPECT_EQ(GetRgnBox(handle, &box), ERROR);
    EXPECT_EQ(OffsetRgn(handle, 1, 1), ERROR);
    EXPECT_FALSE(DeleteObject(handle));
    EXPECT_FALSE(SetRectRgn(handle, 0, 0, 1, 1));
    EXPECT_EQ(GetRegionData(handle, 0, nullptr), 0u);

    // The new region must not receive the old handle value, or the stale handle would reach it.
    const HRGN next = CreateRectRgn(0, 0, 4, 4);
    EXPECT_NE(next, handle);
    EXPECT_FALSE(PtInRegion(handle, 1, 1));
    EXPECT_TRUE(DeleteObject(next));
}

TEST(RgnTest, DetachedRegionOutlivesItsObject)
{
    HRGN handle = 0;
    {
        CRgn region;
        ASSERT_TRUE(region.CreateRectRgn(0, 0, 4, 4));
        // Detach leaves the CRgn with handle 0, so its destructor has nothing to delete.
        handle = static_cast<HRGN>(region.Detach());
        EXPECT_EQ(region.GetSafeHandle(), 0u);
    }
    EXPECT_TRUE(PtInRegion(handle, 3, 3));
    CRgn adopted;
    EXPECT_TRUE(adopted.Attach(handle));
    // The corners come in reverse order and are sorted, giving 2 to 10 on both axes: (2, 2) is
    // inside and (10, 10) is not.
    adopted.SetRectRgn(10, 10, 2, 2);
    EXPECT_TRUE(adopted.PtInRegion(2, 2));
    EXPECT_FALSE(adopted.PtInRegion(10, 10));
}

} // namespace
