// The list of cached row points: one point kept in place, longer lists on the heap, and the
// vector calls the rows use giving the same lists as std::vector would.

#include "geometry/row_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Point i is (base + i, -base - i), so Numbered(3, 7) gives (7, -7), (8, -8), (9, -9). No two
// points of a list are equal, so a point that lands at the wrong index makes a comparison fail. A
// count of 0 gives an empty vector.
std::vector<CDPoint> Numbered(std::size_t count, double base = 0)
{
    std::vector<CDPoint> points;
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(base + static_cast<double>(i), -base - static_cast<double>(i));
    return points;
}

void ExpectList(const CRowPoints& list, const std::vector<CDPoint>& expected)
{
    // ASSERT_EQ returns from this helper on a wrong size, so the reads of front, back and the last
    // index below do not run on a list that is too short. The calling test carries on afterwards.
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.empty(), expected.empty());
    EXPECT_EQ(std::vector<CDPoint>(list.begin(), list.end()), expected);
    // Calling front or back on an empty vector is undefined, so an empty list is checked by size,
    // empty and iteration alone.
    if (!expected.empty()) {
        EXPECT_EQ(list.front(), expected.front());
        EXPECT_EQ(list.back(), expected.back());
        EXPECT_EQ(list[expected.size() - 1], expected.back());
    }
}

CRowPoints ListOf(const std::vector<CDPoint>& points)
{
    CRowPoints list;
    // For an empty vector both pointers are equal, which is the empty range.
    list.assign(points.data(), points.data() + points.size());
    return list;
}

} // namespace

// Each sequence of calls runs on a CRowPoints and a std::vector alike; the lists must agree
// after every step, across the change from the point in place to the heap and back to one.
TEST(RowPointsTest, CallsGiveTheListsOfAVector)
{
    using Step = std::function<void(CRowPoints&, std::vector<CDPoint>&)>;
    // The point is captured by value because the Step runs after this call has returned and its
    // parameter is gone.
    const auto push = [](CDPoint p) {
        return Step([p](CRowPoints& l, std::vector<CDPoint>& v) {
            l.push_back(p);
            v.push_back(p);
        });
    };
    const auto assignCount = [](std::size_t n, CDPoint p) {
        return Step([n, p](CRowPoints& l, std::vector<CDPoint>& v) {
            l.assign(n, p);
            v.assign(n, p);
        });
    };
    const auto resize = [](std::size_t n) {
        return Step([n](CRowPoints& l, std::vector<CDPoint>& v) {
            l.resize(n);
            v.resize(n);
        });
    };
    const auto assignRange = [](std::size_t n) {
        return Step([n](CRowPoints& l, std::vector<CDPoint>& v) {
            // The source is destroyed when the step returns, before ExpectList runs, so the list
            // must have copied the points. With n = 0 both lists end up empty.
            const std::vector<CDPoint> source = Numbered(n, 7);
            l.assign(source.data(), source.data() + n);
            v = source;
        });
    };
    const Step clear = [](CRowPoints& l, std::vector<CDPoint>& v) {
        l.clear();
        v.clear();
    };
    const Step reserve = [](CRowPoints& l, std::vector<CDPoint>& v) {
        l.reserve(40);
        v.reserve(40);
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one point in place", {assignCount(1, {3, 4})}},
        {"the second point moves the first out", {push({1, 2}), push({3, 4})}},
        {"many pushes", {push({1, 2}), push({3, 4}), push({5, 6}), push({7, 8}), push({9, 10}),
                         push({11, 12})}},
        {"a straight row after a curve", {assignRange(34), assignCount(1, {-1, -2})}},
        {"a curve after a straight row", {assignCount(1, {5, 5}), assignRange(34)}},
        {"resize grows with zero points", {push({1, 1}), resize(34)}},
        {"resize shrinks", {assignRange(34), resize(2)}},
        {"clear then push", {assignRange(3), clear, push({8, 9})}},
        {"reserve keeps the point", {push({2, 3}), reserve, push({4, 5})}},
        {"an empty range", {assignRange(5), assignRange(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRowPoints list;
        std::vector<CDPoint> expected;
        for (const Step& step : c.steps) {
            step(list, expected);
            ExpectList(list, expected);
        }
    }
}

// Copies own their points; a move takes them and leaves an empty list that can be used again.
TEST(RowPointsTest, CopiesAndMovesOwnTheirPoints)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2},
                                    std::size_t{34}}) {
        SCOPED_TRACE(count);
        const std::vector<CDPoint> points = Numbered(count, 1);

        CRowPoints source = ListOf(points);
        CRowPoints copy(source);
        // Starts with five points, so the assignment has to shrink the list for counts 0, 1 and 2
        // and grow it for 34.
        CRowPoints assigned{{9, 9}, {8, 8}, {7, 7}, {6, 6}, {5, 5}};
        assigned = source;
        if (count > 0) {
            // Overwrites the ends of the source: if a copy shared its storage, the comparisons
            // with the untouched vector below would fail. With one point both writes land on it.
            source[0] = CDPoint(-100, -100);
            source.back() = CDPoint(-200, -200);
        }
        ExpectList(copy, points);
        ExpectList(assigned, points);
        EXPECT_EQ(copy, assigned);

        CRowPoints moved(std::move(copy));
        ExpectList(moved, points);
        ExpectList(copy, {}); // NOLINT(bugprone-use-after-move): a moved list is empty
        copy.push_back({1, 1});
        ExpectList(copy, {{1, 1}});

        CRowPoints target{{4, 4}};
        target = std::move(moved);
        ExpectList(target, points);
        // Assigns the list to itself through a second name; the points must survive it.
        const CRowPoints& same = target;
        target = same;
        ExpectList(target, points);
    }
}

TEST(RowPointsTest, EqualityComparesThePoints)
{
    EXPECT_EQ(CRowPoints(), CRowPoints());
    EXPECT_EQ(CRowPoints({{1, 2}}), CRowPoints({{1, 2}}));
    EXPECT_NE(CRowPoints({{1, 2}}), CRowPoints({{1, 3}}));
    // The first points agree, so only the length tells these lists apart.
    EXPECT_NE(CRowPoints({{1, 2}}), CRowPoints({{1, 2}, {1, 2}}));
    // Two separately built lists: equality goes by the points, not by where they are stored.
    EXPECT_EQ(ListOf(Numbered(34)), ListOf(Numbered(34)));
}
