#include "platform/gdi/region.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

// An upright rectangle given as a polygon is taken without scanning; a polygon with one more
// point in the middle of an edge encloses the same pixels and is scanned, so the two answers
// must be the same region, in either direction round, closed or not, in both fill modes.

namespace {

std::optional<CRegion> Polygon(const std::vector<POINT>& points, int fillMode)
{
    const int count = static_cast<int>(points.size());
    return CRegion::FromPolygons(points, std::span(&count, 1), fillMode);
}

} // namespace

TEST(RegionRectanglePolygonTest, UprightRectanglesMatchTheScannedShape)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-40, 40);
    for (int round = 0; round < 400; ++round) {
        const int x0 = coordinate(random);
        const int y0 = coordinate(random);
        const int x1 = round % 10 == 0 ? x0 : coordinate(random); // some without width
        const int y1 = coordinate(random);
        const int midX = (x0 + x1) / 2;
        // Four ways round: across first or down first, each in both directions.
        const std::vector<std::vector<POINT>> shapes = {
            {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
            {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}},
            {{x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}},
            {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}},
        };
        const std::vector<POINT> scanned = {{x0, y0}, {midX, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const int mode : {ALTERNATE, WINDING}) {
            const auto expected = Polygon(scanned, mode);
            ASSERT_TRUE(expected.has_value());
            for (const auto& shape : shapes) {
                SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode);
                const auto region = Polygon(shape, mode);
                ASSERT_TRUE(region.has_value());
                EXPECT_EQ(*region, *expected);
            }
        }
    }
}

TEST(RegionRectanglePolygonTest, NearRectanglesAndLimitsAreScannedOrRefused)
{
    const int limit = CRegion::kCoordinateLimit;
    struct Case {
        const char* what;
        std::vector<POINT> points;
        bool made;
        bool rectangle; // the region is the rectangle from the first to the third point
    };
    const Case cases[] = {
        {"a slanted side", {{0, 0}, {10, 0}, {14, 10}, {0, 10}}, true, false},
        {"a fifth point elsewhere", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, true, false},
        {"beyond the limit", {{0, 0}, {limit + 1, 0}, {limit + 1, 10}, {0, 10}}, false, false},
        {"at the limit", {{-limit, 0}, {limit, 0}, {limit, 2}, {-limit, 2}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto region = Polygon(c.points, ALTERNATE);
        ASSERT_EQ(region.has_value(), c.made);
        if (!c.made)
            continue;
        const CRegion box =
            CRegion::FromRect({c.points[0].x, c.points[0].y, c.points[2].x, c.points[2].y});
        EXPECT_EQ(*region == box, c.rectangle);
    }
}
