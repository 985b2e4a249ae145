// Copying sections between geometry figures and welding open paths whose ends meet.

#include "geometry/figure_snapshot.h"
#include "geometry/geometry_figure_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Path = std::vector<CDPoint>;

// Fixture that draws into one figure at a time. Setting m_Figure to null makes the next Figure()
// call start a fresh figure, so one test body can run several cases without their sections meeting
// each other.
class GeometryJoinTest : public GeometryFigureTest {
protected:
    // The figure is made on first use and its address is kept; later calls return the same one
    // until a test clears or redirects the pointer.
    CGeometryFigure& Figure() { return m_Figure ? *m_Figure : *(m_Figure = &AddGeometryFigure()); }

    // An open polyline section through the points.
    CGeometrySection& Polyline(const Path& points)
    {
        CGeometrySection& section = AddSection(Figure());
        // The first point becomes the Start row and each later one a LineTo, so n points give n
        // rows. The list must hold at least one point, since front() of an empty vector is
        // undefined.
        AddRow(Figure(), section, RowKind::Start, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            AddRow(Figure(), section, RowKind::LineTo, points[i]);
        return section;
    }

    static Path PointsOf(const CGeometrySection& section)
    {
        Path points;
        // One end point per row, the Start row included, so the list is as long as the section has
        // rows and can be compared index by index.
        for (const auto& row : section.m_Rows)
            points.push_back(row->GetEndPoint());
        return points;
    }

    static std::vector<int> KindsOf(const CGeometrySection& section)
    {
        // Kinds are plain integers in row order: a Start row is 0, a LineTo 1 and a SplineKnot 4,
        // which is how the literal lists in the tests are to be read.
        std::vector<int> kinds;
        for (const auto& row : section.m_Rows)
            kinds.push_back(row->GetKind());
        return kinds;
    }

    // Every row is numbered by its place and belongs to its section.
    static void ExpectConsistent(const CGeometrySection& section, int sectionIndex)
    {
        // Welding and appending put rows into another section or at another place, so a row's
        // index, section pointer or section number can go stale while its coordinates still look
        // right. These checks catch that.
        for (int i = 0; i < section.GetRowCount(); ++i) {
            EXPECT_EQ(section.GetRow(i)->GetRowIndex(), i);
            EXPECT_EQ(section.GetRow(i)->GetSection(), &section);
            EXPECT_EQ(section.GetRow(i)->GetSectionIndex(), sectionIndex);
        }
    }

    CGeometryFigure* m_Figure = nullptr;
};

void ExpectPath(const Path& actual, const Path& expected)
{
    // The size check keeps the loop from indexing past the shorter list. A fatal assertion leaves
    // this helper but not the calling test, which goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual[i], expected[i]);
    }
}

TEST_F(GeometryJoinTest, EndsMeetByTruncatedCoordinates)
{
    // Each coordinate is cut toward zero, and two ends meet when the results differ by at most 1
    // on both axes. The reach thus depends on where the points lie: 100 and 101.9 meet as 100 and
    // 101, while 100 and 102 do not. The NaN row matters because converting NaN to an integer is
    // undefined in C++, and it has to count as not meeting.
    const struct {
        CDPoint a;
        CDPoint b;
        bool meet;
    } cases[] = {
        {{100, 0}, {100.9, 0}, true},      // both truncate to 100
        {{100, 0}, {101.9, 0}, true},      // 100 and 101 differ by 1
        {{100, 0}, {102, 0}, false},       // a difference of 2
        {{-0.9, 0}, {0.9, 0}, true},       // both truncate to 0
        {{0, -1.5}, {0, 0.5}, true},       // -1 and 0
        {{0, -2.5}, {0, 0.5}, false},      // -2 and 0
        {{50, 50}, {51.99, 49.01}, true},  // both axes within 1
        {{50, 50}, {51.99, 52.01}, false}, // y apart by 2
        {{std::nan(""), 0}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGeometryFigure::EndsMeet(c.a, c.b), c.meet) << c.a.x << "," << c.a.y;
        // The relation has to be symmetric, or a weld would depend on which section is asked
        // first.
        EXPECT_EQ(CGeometryFigure::EndsMeet(c.b, c.a), c.meet);
    }
}

TEST_F(GeometryJoinTest, WeldsLinesInEachOfTheFourCases)
{
    // A stays the same and B is placed so that a different pair of ends meets each time. At the
    // joint the path that leads in the result keeps its point and the other loses its row: when B
    // continues A, (100, 50) stays, (100.9, 50) goes, and 3 + 3 rows become 5.
    const Path a{{0, 0}, {100, 0}, {100, 50}};
    const struct {
        const char* name;
        Path b;
        Path expected;
    } cases[] = {
        {"B continues A",
         {{100.9, 50}, {200, 50}, {200, 0}},
         {{0, 0}, {100, 0}, {100, 50}, {200, 50}, {200, 0}}},
        {"A continues B",
         {{-100, -50}, {-100, 0}, {0.5, 0.5}},
         {{-100, -50}, {-100, 0}, {0.5, 0.5}, {100, 0}, {100, 50}}},
        {"B runs backwards into A's start",
         {{-0.9, 0.9}, {-100, 0}, {-100, -50}},
         {{-100, -50}, {-100, 0}, {-0.9, 0.9}, {100, 0}, {100, 50}}},
        {"B runs backwards into A's end",
         {{200, 0}, {200, 50}, {101.9, 50}},
         {{0, 0}, {100, 0}, {100, 50}, {200, 50}, {200, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh figure the welded path of the previous case would still be there to join
        // with.
        m_Figure = nullptr;
        Polyline(a);
        Polyline(c.b);
        EXPECT_EQ(Figure().JoinOpenSections(), 1);
        ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
        const CGeometrySection& joined = *Figure().GetGeometrySection(0);
        ExpectPath(PointsOf(joined), c.expected);
        // One Start row and four lines. A second 0 in the list would mean that the Start row at
        // the joint had survived.
        EXPECT_EQ(KindsOf(joined), (std::vector<int>{0, 1, 1, 1, 1}));
        ExpectConsistent(joined, 0);
        EXPECT_FALSE(joined.IsClosed());
    }
}

TEST_F(GeometryJoinTest, SectionsApartOrClosedAreNotWelded)
{
    Polyline({{0, 0}, {100, 0}});
    // The gap from 100 to 102 is just too wide. This line's other end, (200, 0), lies exactly on
    // the start of the next path, so there it is the closed flag that prevents a weld.
    Polyline({{102, 0}, {200, 0}});
    CGeometrySection& closed = Polyline({{200, 0}, {300, 0}, {300, 100}, {200, 0}});
    closed.m_Closed = 1;
    // Comparing whole snapshots also catches a call that reports 0 welds but has changed a cell or
    // the order of rows.
    const GeometrySnapshot before = TakeSnapshot(Figure());
    EXPECT_EQ(Figure().JoinOpenSections(), 0);
    EXPECT_EQ(TakeSnapshot(Figure()), before) << Describe(TakeSnapshot(Figure()), before);
}

TEST_F(GeometryJoinTest, ArcsKeepTheirCircleWhenReversed)
{
    // A half circle about (150, 0) of radius 50 through (150, 50), welded in reverse at either
    // end of A.
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart);
        m_Figure = nullptr;
        // In the first pass A starts near (100, 0), where the arc starts too, so the reversed arc
        // comes before A. In the second A ends there, where the arc ends, and the reversed arc
        // follows A.
        Polyline(atStart ? Path{{100, 0}, {0, 0}} : Path{{0, 0}, {100, 0}});
        CGeometrySection& arc = AddSection(Figure());
        AddRow(Figure(), arc, RowKind::Start, {100.5, 0});
        AddRow(Figure(), arc, RowKind::ArcTo, {200, 0}, {150, 50});
        if (!atStart) {
            // End to end: the arc starts far away and ends at A's end.
            arc.GetRow(0)->X.SetValue(200);
            arc.GetRow(1)->X.SetValue(100.5);
        }
        ASSERT_EQ(Figure().JoinOpenSections(), 1);
        Recalc(Figure());
        const CGeometrySection& joined = *Figure().GetGeometrySection(0);
        const CGeometryRow* arcRow = nullptr;
        for (const auto& row : joined.m_Rows) {
            if (row->GetKind() == RowKind::ArcTo)
                arcRow = row.get();
        }
        ASSERT_NE(arcRow, nullptr);
        // Both ends of the arc pass the distance check whatever lies between them, so there must
        // be enough points to show that a curve was drawn.
        ASSERT_GT(arcRow->GetPoints().size(), 4u);
        for (const CDPoint& page : arcRow->GetPoints()) {
            // Row points are kept in page coordinates, while the circle is given in the figure's
            // own.
            const CDPoint local = Figure().PageToLocal(page);
            // The slack covers the joint: an arc end left at (100.5, 0) is 49.5 from the centre,
            // half a unit inside the radius of 50.
            EXPECT_NEAR(std::hypot(local.x - 150, local.y), 50, 0.6);
        }
        ExpectConsistent(joined, 0);
    }
}

TEST_F(GeometryJoinTest, ReversedSplinesBeginWithTheirSplineStart)
{
    // B: a line, a spline through three knots, a line; welded backwards at A's end and at A's
    // start. Either way the spline comes out as its SplineStart followed by its knots in
    // reverse order, the SplineStart on the point where the reversed spline begins.
    const Path reversedB{{100.5, 0.5}, {400, 50}, {400, 50}, {350, 0},
                         {300, 50},    {250, 0},  {400, 60}};
    const std::vector<int> reversedKinds{
        RowKind::Start,      RowKind::LineTo,     RowKind::SplineStart, RowKind::SplineKnot,
        RowKind::SplineKnot, RowKind::SplineKnot, RowKind::LineTo};
    for (const bool atEnd : {true, false}) {
        SCOPED_TRACE(atEnd);
        m_Figure = nullptr;
        // A is laid on B's last point, (100.5, 0.5), or on its first, (400, 60). Both meetings are
        // end to end or start to start, so B has to be turned round either way.
        Polyline(atEnd ? Path{{0, 0}, {100, 0}} : Path{{400.5, 60.5}, {500, 60}});
        CGeometrySection& b = AddSection(Figure());
        AddRow(Figure(), b, RowKind::Start, {400, 60});
        AddRow(Figure(), b, RowKind::LineTo, {250, 0});
        // The SplineStart repeats the point where the line before it ended. Once B is reversed,
        // (250, 0) becomes the last knot and the SplineStart has to sit at (400, 50), where the
        // last knot was.
        AddRow(Figure(), b, RowKind::SplineStart, {250, 0}, {270, 20});
        for (const CDPoint knot : {CDPoint(300, 50), CDPoint(350, 0), CDPoint(400, 50)})
            AddRow(Figure(), b, RowKind::SplineKnot, knot, {knot.x, knot.y, knot.x, knot.y});
        AddRow(Figure(), b, RowKind::LineTo, {100.5, 0.5});
        ASSERT_EQ(Figure().JoinOpenSections(), 1);
        ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
        const CGeometrySection& joined = *Figure().GetGeometrySection(0);
        ExpectConsistent(joined, 0);

        const Path points = PointsOf(joined);
        const std::vector<int> kinds = KindsOf(joined);
        // A's 2 rows and B's 7, less the one dropped at the joint.
        ASSERT_EQ(points.size(), 8u);
        if (atEnd) {
            // A's rows first, then B backwards without its Start row.
            ExpectPath(Path(points.begin(), points.begin() + 2), {{0, 0}, {100, 0}});
            // A leads here and its (100, 0) is the joint, so reversedB's first entry, (100.5,
            // 0.5), is left out of the comparison.
            ExpectPath(Path(points.begin() + 2, points.end()),
                       Path(reversedB.begin() + 1, reversedB.end()));
            EXPECT_EQ(std::vector<int>(kinds.begin() + 2, kinds.end()),
                      std::vector<int>(reversedKinds.begin() + 1, reversedKinds.end()));
        } else {
            // B backwards first, then A without its Start row.
            ExpectPath(Path(points.begin(), points.end() - 1), reversedB);
            // B leads here, so its (400, 60) is the joint and A's Start at (400.5, 60.5) is gone;
            // what remains of A is its far end.
            ExpectNear(points.back(), {500, 60});
            EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.end() - 1), reversedKinds);
        }
        // The reversed spline's first piece starts at its SplineStart's point.
        const auto* knot = dynamic_cast<const CSplineKnotRow*>(joined.GetRow(atEnd ? 4 : 3));
        // The first knot is row 4 behind A's two rows, B's line and the SplineStart, or row 3
        // behind B's own Start, line and SplineStart. The cast gives null for a row of another
        // class, so it is checked before use.
        ASSERT_NE(knot, nullptr);
        ExpectNear(knot->GetControlPoints()[0], {400, 50});
    }
}

TEST_F(GeometryJoinTest, SplinesWithoutTheirSplineStartGetNone)
{
    // Knots without a SplineStart, welded backwards: no row is invented and none is lost.
    Polyline({{0, 0}, {100, 0}});
    CGeometrySection& b = AddSection(Figure());
    AddRow(Figure(), b, RowKind::Start, {300, 0});
    AddRow(Figure(), b, RowKind::SplineKnot, {250, 40}, {250, 40, 250, 40});
    AddRow(Figure(), b, RowKind::SplineKnot, {100.5, 0}, {100, 0, 100, 0});
    ASSERT_EQ(Figure().JoinOpenSections(), 1);
    const CGeometrySection& joined = *Figure().GetGeometrySection(0);
    // 2 + 3 rows less the joint. The knot at (100.5, 0) gives way to A's end at (100, 0), and B's
    // Start at (300, 0) comes out as the last knot.
    EXPECT_EQ(KindsOf(joined), (std::vector<int>{0, 1, 4, 4}));
    ExpectPath(PointsOf(joined), {{0, 0}, {100, 0}, {250, 40}, {300, 0}});
    ExpectConsistent(joined, 0);
}

TEST_F(GeometryJoinTest, PathsWhoseEndsMeetAreClosedAndUndoRestoresTheCells)
{
    Polyline({{0, 0}, {100, 0}, {100, 100}});
    // This path continues the first at (100, 100). The joined path then runs from (0, 0) to (0.5,
    // 0.9), which truncates to (0, 0), so its own two ends meet and it is closed.
    Polyline({{100, 100}, {0, 100}, {0.5, 0.9}});
    Polyline({{500, 500}, {500, 500.5}}); // a Start row and one zero-length segment
    CGeometrySection& lone = AddSection(Figure());
    AddRow(Figure(), lone, RowKind::Start, {700, 700}); // a Start row alone
    // The closing row's cells hold formulas of their own, which closing replaces.
    CGeometryRow& last = *Figure().GetGeometrySection(1)->GetRow(2);
    last.X.SetFormula("0.5");
    last.Y.SetFormula("0.9");
    ASSERT_TRUE(last.X.Compile(&Figure()) && last.Y.Compile(&Figure()));
    const CellSnapshot oldX = SnapshotOf(last.X);
    const CellSnapshot oldY = SnapshotOf(last.Y);

    // The weld and the closing fall into one edit, so the single Undo below is enough to bring the
    // old cells back.
    m_Document.BeginEdit();
    // The one weld is counted; closing the welded path adds nothing to the result.
    EXPECT_EQ(Figure().JoinOpenSections(), 1);
    m_Document.EndEdit();

    ASSERT_EQ(Figure().GetGeometrySectionCount(), 3);
    const CGeometrySection& closed = *Figure().GetGeometrySection(0);
    EXPECT_TRUE(closed.IsClosed());
    EXPECT_EQ(closed.m_Filled.GetByte(), 1);
    // The weld has to move the row object itself, not a copy of it: the reference was bound before
    // the weld and is read here and again after Undo.
    EXPECT_EQ(&closed.m_Rows.back()->X, &last.X);
    // Section numbers in formulas start at 1, so index 0 is Geometry1. The last row now follows
    // the first point instead of holding 0.5 and 0.9.
    EXPECT_EQ(last.X.GetFormula(), "Geometry1.X1");
    EXPECT_EQ(last.Y.GetFormula(), "Geometry1.Y1");
    // IsClosed answers for the section's flag and IsClosedSection for the formulas in its last
    // row; closing has to bring both into agreement.
    EXPECT_TRUE(Figure().IsClosedSection(0));
    // Neither a zero-length line nor a lone Start row is closed onto itself.
    for (int i : {1, 2}) {
        EXPECT_FALSE(Figure().GetGeometrySection(i)->IsClosed()) << i;
        EXPECT_FALSE(Figure().IsClosedSection(i)) << i;
    }

    m_Document.Undo();
    EXPECT_EQ(SnapshotOf(last.X), oldX);
    EXPECT_EQ(SnapshotOf(last.Y), oldY);
}

// The welds a pairwise scan makes, on plain point lists: the reference for the indexed search.
std::vector<Path> WeldPairwise(std::vector<Path> paths)
{
    // A consumed path has become part of an earlier one. It keeps its slot, so indices stay valid
    // while the scan runs.
    std::vector<bool> consumed(paths.size(), false);
    for (std::size_t h = 0; h < paths.size(); ++h) {
        if (consumed[h])
            continue;
        // Each host looks once through the later paths in rising order. Its ends move with every
        // weld, but candidates already passed over are not tried again, and the indexed search has
        // to give the same outcome.
        for (std::size_t u = h + 1; u < paths.size(); ++u) {
            if (consumed[u])
                continue;
            Path& a = paths[h];
            const Path& b = paths[u];
            Path reversed(b.rbegin(), b.rend());
            // When several pairs of ends meet, the first matching branch decides: end to start,
            // start to end, start to start, end to end. Changing this order changes the expected
            // paths. Each branch skips the first point of the part that follows, which is the
            // joint.
            if (CGeometryFigure::EndsMeet(a.back(), b.front())) {
                a.insert(a.end(), b.begin() + 1, b.end());
            } else if (CGeometryFigure::EndsMeet(a.front(), b.back())) {
                // The result is built in a separate list because the tail of A is still read while
                // B is put in front of it.
                Path joined = b;
                joined.insert(joined.end(), a.begin() + 1, a.end());
                a = joined;
            } else if (CGeometryFigure::EndsMeet(a.front(), b.front())) {
                reversed.insert(reversed.end(), a.begin() + 1, a.end());
                a = reversed;
            } else if (CGeometryFigure::EndsMeet(a.back(), b.back())) {
                a.insert(a.end(), reversed.begin() + 1, reversed.end());
            } else {
                continue;
            }
            consumed[u] = true;
        }
    }
    std::vector<Path> result;
    // Survivors keep their original order, and the test compares sections by index.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!consumed[i])
            result.push_back(paths[i]);
    }
    return result;
}

TEST_F(GeometryJoinTest, IndexedSearchWeldsAsThePairwiseScanDoes)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The generator is seeded with the loop's number, so the traced seed identifies the
        // failing set of paths.
        std::mt19937 random(seed);
        // Short segments on a coarse grid, so that many ends meet one or several others.
        std::uniform_int_distribution<int> cell(-4, 4);
        // Only x is jittered; y stays on multiples of 1.5. Truncation makes the rows uneven
        // neighbours: 0 and 1.5 become 0 and 1 and can meet, while 1.5 and 3 become 1 and 3 and
        // cannot.
        std::uniform_real_distribution<double> jitter(-0.95, 0.95);
        std::vector<Path> paths;
        for (int i = 0; i < 30; ++i) {
            const int points = 2 + static_cast<int>(random() % 2);
            Path path;
            for (int j = 0; j < points; ++j)
                path.push_back({cell(random) * 1.5 + jitter(random), cell(random) * 1.5});
            paths.push_back(path);
        }
        m_Figure = nullptr;
        for (const Path& path : paths)
            Polyline(path);
        Figure().JoinOpenSections();
        const std::vector<Path> expected = WeldPairwise(paths);
        ASSERT_EQ(Figure().GetGeometrySectionCount(), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Path actual = PointsOf(*Figure().GetGeometrySection(static_cast<int>(i)));
            const bool closed = Figure().GetGeometrySection(static_cast<int>(i))->IsClosed();
            // A closed path's last point follows its first by formula; compare the rest.
            ASSERT_EQ(actual.size(), expected[i].size());
            // For a closed path the bound drops by one: with 4 points, indices 0 to 2 are
            // compared. The size check above still covers the last row.
            for (std::size_t j = 0; j + (closed ? 1 : 0) < actual.size(); ++j)
                ExpectNear(actual[j], expected[i][j]);
        }
    }
}

TEST_F(GeometryJoinTest, AppendedSectionsKeepEveryPagePoint)
{
    struct Case {
        const char* name;
        Placement placement;
    };
    // The placements add a turn, one mirror and both mirrors step by step, so a failure shows
    // which part of the conversion between the two figures is wrong.
    const Case cases[] = {
        {"plain", {.width = 200, .height = 100, .originX = 50, .originY = 70}},
        {"turned",
         {.width = 200,
          .height = 100,
          .originX = 300,
          .originY = 150,
          .angleDegrees = 30,
          .pinX = 100,
          .pinY = 50}},
        {"turned and flipped",
         {.width = 200,
          .height = 100,
          .originX = 300,
          .originY = 150,
          .angleDegrees = -50,
          .flipX = true,
          .pinX = 100,
          .pinY = 50}},
        {"flipped both ways",
         {.width = 200,
          .height = 100,
          .originX = 300,
          .originY = 150,
          .angleDegrees = 15,
          .flipX = true,
          .flipY = true,
          .pinX = 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& source = AddGeometryFigure(c.placement);
        source.SetParentTransform(Root().GetChildTransform());
        CGeometrySection& outline = AddSection(source);
        AddRow(source, outline, RowKind::Start, {0, 0});
        AddRow(source, outline, RowKind::LineTo, {200, 0});
        // A curved row is included because its extra cells have to be converted along with its end
        // point; straight lines would not show an error there.
        AddRow(source, outline, RowKind::EllipseTo, {200, 100}, {240, 60, 2.0, 0.4});
        AddRow(source, outline, RowKind::LineTo, {0, 0});
        outline.m_Filled.SetValue(1);
        CGeometrySection& line = AddSection(source);
        AddRow(source, line, RowKind::Start, {10, 90});
        AddRow(source, line, RowKind::LineTo, {190, 10});
        Recalc(source);

        // The target differs from the source in size, place and turn, so copying local coordinates
        // unchanged would move the points on the page.
        CGeometryFigure& target = AddGeometryFigure({.width = 40, .height = 30, .originX = 5});
        CGeometrySection& own = AddSection(target);
        AddRow(target, own, RowKind::Start, {0, 0});
        AddRow(target, own, RowKind::LineTo, {40, 30});
        // Two sections are copied, so 1 is not their number; it matches the index of the first
        // copy, behind the target's own section 0.
        EXPECT_EQ(target.AppendSectionsFrom(source), 1);
        Recalc(target);

        ASSERT_EQ(target.GetGeometrySectionCount(), 3);
        for (int s = 0; s < 2; ++s) {
            const CGeometrySection& from = *source.GetGeometrySection(s);
            const CGeometrySection& to = *target.GetGeometrySection(s + 1);
            EXPECT_EQ(to.m_Filled.GetByte(), from.m_Filled.GetByte());
            ASSERT_EQ(to.GetRowCount(), from.GetRowCount());
            ExpectConsistent(to, s + 1);
            for (int r = 0; r < from.GetRowCount(); ++r) {
                SCOPED_TRACE(r);
                const auto& mine = to.GetRow(r)->GetPoints();
                const auto& theirs = from.GetRow(r)->GetPoints();
                // Equal counts mean the curve was divided alike in both figures, which the point
                // by point comparison needs.
                ASSERT_EQ(mine.size(), theirs.size());
                for (std::size_t p = 0; p < mine.size(); ++p)
                    ExpectNear(mine[p], theirs[p], 1e-6);
            }
        }
    }
}

TEST_F(GeometryJoinTest, AppendedClosedSectionsCloseOnTheirNewNumber)
{
    CGeometryFigure& source = AddGeometryFigure();
    CGeometrySection& square = AddSection(source);
    AddRow(source, square, RowKind::Start, {0, 0});
    AddRow(source, square, RowKind::LineTo, {100, 0});
    AddRow(source, square, RowKind::LineTo, {100, 50});
    AddRow(source, square, RowKind::LineTo, {0, 0});
    // The test sets just the flag here and writes no closing formulas; the copy is expected to
    // have them.
    square.m_Closed = 1;

    CGeometryFigure& target = AddGeometryFigure();
    // Pointing the fixture at the target makes Polyline add its sections there.
    m_Figure = &target;
    Polyline({{0, 0}, {10, 10}});
    Polyline({{5, 5}, {10, 10}});
    target.AppendSectionFrom(source, 0);
    target.AppendSectionFrom(source, 7); // no such section: nothing
    ASSERT_EQ(target.GetGeometrySectionCount(), 3);
    const CGeometrySection& copy = *target.GetGeometrySection(2);
    EXPECT_TRUE(copy.IsClosed());
    // The section was number 1 in the source and is the third in the target. A formula still
    // naming Geometry1 would tie its last point to a different path.
    EXPECT_EQ(copy.m_Rows.back()->X.GetFormula(), "Geometry3.X1");
    EXPECT_EQ(copy.m_Rows.back()->Y.GetFormula(), "Geometry3.Y1");
    EXPECT_TRUE(target.IsClosedSection(2));
}

} // namespace
