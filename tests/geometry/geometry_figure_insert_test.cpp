// Inserting vertices into paths and splitting paths.

#include "document/edit_record.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/figure_snapshot.h"
#include "geometry/geometry_figure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPiValue = 3.14159265358979323846;

// Each test builds a path from rows in the figure's local coordinates and brings its points up to
// date with Recalc or Settle. It then calls InsertVertex or SplitSection, which take page points,
// hence the Page() calls. Results are read back as row kinds, page points and whole-figure
// snapshots. The undo tests wrap each edit in Step, so that one Undo takes back exactly that edit.
class GeometryInsertTest : public PlacedGeometryTest {
protected:
    // Appends a row to the figure's one section, made with the figure's first row.
    CGeometryRow& Row(int kind, CDPoint point, std::initializer_list<double> cells = {})
    {
        // A test gets a fresh figure by setting m_Figure to null. m_Section then still points into
        // the previous figure, but Figure() makes the new one without sections, so the count of
        // zero forces a new section here.
        if (!m_Section || Figure().GetGeometrySectionCount() == 0)
            m_Section = &AddSection(Figure());
        return AddRow(Figure(), *m_Section, kind, point, cells);
    }

    CGeometrySection* m_Section = nullptr;
};

// The size check has to come first because the loop indexes both vectors. ASSERT_EQ returns from
// this helper only, so the calling test runs on after a mismatch.
void ExpectPoints(const std::vector<CDPoint>& actual, const std::vector<CDPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual[i], expected[i], 1e-9);
    }
}

TEST_F(GeometryInsertTest, PointOnTheRowsEndInsertsNothing)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Recalc(Figure());
    const GeometrySnapshot before = TakeSnapshot(Figure());
    // Row 1 ends at local (100, 0). The probes lie 0, 0.0009 and 0.001 away from it, and all of
    // them must still count as that end point: the call answers false and the snapshot stays
    // identical.
    for (const CDPoint offset : {CDPoint(0, 0), CDPoint(0.0009, 0), CDPoint(0, -0.001)}) {
        EXPECT_FALSE(Figure().InsertVertex(0, 1, Page({100 + offset.x, offset.y})));
        EXPECT_EQ(TakeSnapshot(Figure()), before);
    }
}

TEST_F(GeometryInsertTest, InsertsALineToAndMakesItCurrent)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Recalc(Figure());
    const std::vector<CDPoint> before = PagePoints(0);

    // Row 2 is the segment from (100, 0) to (100, 100). The new row takes index 2 and the old row
    // 2 moves on to index 3.
    ASSERT_TRUE(Figure().InsertVertex(0, 2, Page({100, 40})));

    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 1, 1}));
    ExpectPoints(PagePoints(0), {before[0], before[1], Page({100, 40}), before[2]});
    const CGeometrySection& section = *Figure().GetGeometrySection(0);
    // Rows store their own index, so those behind the inserted one must be renumbered.
    for (int i = 0; i < section.GetRowCount(); ++i)
        EXPECT_EQ(section.GetRow(i)->GetRowIndex(), i);
    EXPECT_EQ(Figure().GetCurRow(), section.GetRow(2));
    EXPECT_EQ(Figure().GetTrackMode(), -1);
    EXPECT_TRUE(section.GetRow(2)->X.IsScaled());
}

TEST_F(GeometryInsertTest, AtTheStartPointOfAnArcTheNewRowIsALine)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::ArcTo, {100, 0}, {50, 50});
    Recalc(Figure());
    // The point is where the arc begins, so cutting the arc there would give a first piece with
    // coinciding ends. A LineTo is expected at index 1 instead, with the arc kept whole at index
    // 2.
    ASSERT_TRUE(Figure().InsertVertex(0, 1, Page({0, 0})));
    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 2}));
}

TEST_F(GeometryInsertTest, SplitArcsKeepTheirCurve)
{
    // A half circle about (50, 0) of radius 50, and a half ellipse about (100, 0) with
    // half-axes 100 and 50, each split at the parameter of 60 degrees.
    struct Case {
        const char* name;
        int kind;
        CDPoint end;
        // Values for the cells from A onwards. In both cases A and B are a point on the curve:
        // (50, 50) lies 50 from the centre (50, 0), and (100, 50) lies one short half-axis from
        // (100, 0).
        std::vector<double> cells;
        CDPoint centre;
        CDPoint radii;
    };
    const Case cases[] = {
        {"arc", RowKind::ArcTo, {100, 0}, {50, 50}, {50, 0}, {50, 50}},
        {"ellipse", RowKind::EllipseTo, {200, 0}, {100, 50, 2, 0}, {100, 0}, {100, 50}},
    };
    for (const bool split : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(split ? "split" : "insert");
            // Makes the next Row() call start a new figure. The earlier one stays on the page,
            // owned by the root.
            m_Figure = nullptr;
            Row(RowKind::Start, {0, 0});
            CGeometryRow& arc = Row(c.kind, c.end);
            // The cells come from a vector, which Row() cannot take as an initializer list, so
            // they are written one by one. This relies on the RowPart values from A onwards being
            // consecutive.
            for (std::size_t i = 0; i < c.cells.size(); ++i)
                arc.GetCell(RowPart::A + static_cast<int>(i))->SetValue(c.cells[i]);
            // The row was made without these cell values, so the factors have to be fitted again
            // to match them.
            arc.UpdateFactors();
            Recalc(Figure());
            // The reference points are taken in page coordinates before the edit, so later checks
            // do not depend on the figure's local coordinates staying as they are.
            const CDPoint centre = Page(c.centre);
            const CDPoint endPage = Page(c.end);
            const double t = 60 * kPiValue / 180;
            // At 60 degrees this is local (75, 43.30) for the arc and (150, 43.30) for the
            // ellipse.
            const CDPoint at =
                Page({c.centre.x + c.radii.x * std::cos(t), c.centre.y + c.radii.y * std::sin(t)});

            if (split)
                Figure().SplitSection(0, 1, at);
            else
                ASSERT_TRUE(Figure().InsertVertex(0, 1, at));
            Recalc(Figure());

            // The new vertex lies on the curve, and so does every point of both pieces.
            const auto offCurve = [&](CDPoint page) {
                // Scales the offset from the centre by the radii, so a point on the curve gives 0.
                // For the ellipse's split point the offset (50, 43.30) becomes (0.5, 0.866), of
                // length 1. Using local radii on page points works because the figure is placed
                // without scaling.
                const CDPoint d{page.x - centre.x, page.y - centre.y};
                return std::hypot(d.x / c.radii.x, d.y / c.radii.y) - 1;
            };
            std::vector<const CGeometryRow*> pieces;
            if (split) {
                ASSERT_EQ(Figure().GetGeometrySectionCount(), 2);
                EXPECT_EQ(Kinds(0), (std::vector<int>{0, c.kind}));
                EXPECT_EQ(Kinds(1), (std::vector<int>{0, c.kind}));
                EXPECT_NEAR(offCurve(PagePoints(0)[1]), 0, 1e-9);
                // The second section needs a Start row of its own, exactly where the first section
                // now ends.
                ExpectNear(PagePoints(1)[0], PagePoints(0)[1], 1e-9);
                ExpectNear(PagePoints(1)[1], endPage, 1e-9);
                pieces = {Figure().GetGeometrySection(0)->GetRow(1),
                          Figure().GetGeometrySection(1)->GetRow(1)};
            } else {
                EXPECT_EQ(Kinds(0), (std::vector<int>{0, c.kind, c.kind}));
                EXPECT_NEAR(offCurve(PagePoints(0)[1]), 0, 1e-9);
                ExpectNear(PagePoints(0).back(), endPage, 1e-9);
                pieces = {Figure().GetGeometrySection(0)->GetRow(1),
                          Figure().GetGeometrySection(0)->GetRow(2)};
            }
            for (const CGeometryRow* piece : pieces) {
                // A piece flattened to just its two ends would pass the loop below although its
                // curve was lost, so more than two points are required.
                ASSERT_GT(piece->GetPoints().size(), 2u);
                for (const CDPoint& point : piece->GetPoints())
                    EXPECT_NEAR(offCurve(point), 0, 1e-9);
            }
        }
}

TEST_F(GeometryInsertTest, InsertsAKnotIntoASpline)
{
    m_Figure = &AddGeometryFigure({.width = 200, .height = 100, .originX = 300, .originY = 200});
    // Gives the rows Start, SplineStart, then knots at (100, 0) and (200, 50), so row 3 is the
    // last knot.
    m_Section = &AddSpline(*m_Figure, {{0, 50}, {100, 0}, {200, 50}});
    Settle();
    const CGeometryRow& knot = *m_Section->GetRow(3);
    ASSERT_FALSE(knot.GetPoints().empty());
    // A copy of a point halfway through the knot's curve points. These are already page points, so
    // it goes to InsertVertex without Page().
    const CDPoint on = knot.GetPoints()[knot.GetPoints().size() / 2];

    ASSERT_TRUE(Figure().InsertVertex(0, 3, on));

    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 5, 4, 4, 4}));
    ExpectNear(PagePoints(0)[3], on, 1e-6);
    EXPECT_EQ(Figure().GetCurRow(), m_Section->GetRow(3));
    EXPECT_EQ(Figure().GetDragIndex(), 0);
}

TEST_F(GeometryInsertTest, UndoTakesTheInsertedVertexAway)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Settle();
    const GeometrySnapshot before = TakeSnapshot(Figure());
    // InsertVertex leaves the undo record to its caller, so the edit adds one that deletes section
    // 0, row 1, the index the new row has taken. A failing ASSERT_TRUE in here leaves only the
    // lambda, not the test.
    Step([&] {
        ASSERT_TRUE(Figure().InsertVertex(0, 1, Page({60, 0})));
        // The view records the removal of the new row.
        Figure().AddUndoRecord(std::make_unique<CEditRecord>(
            GeometryEditKind::DeleteVertex, &Figure(), std::make_unique<RowRefPayload>(0, 1)));
    });
    const GeometrySnapshot inserted = TakeSnapshot(Figure());
    // Makes sure the insertion really happened, since otherwise the undo comparison would prove
    // nothing.
    ASSERT_EQ(inserted.sections[0].rows.size(), 4u);
    m_Document.Undo();
    EXPECT_EQ(TakeSnapshot(Figure()), before) << Describe(TakeSnapshot(Figure()), before);
    m_Document.Redo();
    EXPECT_EQ(TakeSnapshot(Figure()), inserted) << Describe(TakeSnapshot(Figure()), inserted);
}

TEST_F(GeometryInsertTest, SplittingAnOpenPathGivesTwoSectionsAndUndoJoinsThem)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Row(RowKind::LineTo, {0, 100});
    Settle();
    const std::vector<CDPoint> before = PagePoints(0);
    const GeometrySnapshot snapshot = TakeSnapshot(Figure());

    // No record is added here, unlike after InsertVertex: SplitSection supplies its own undo. The
    // cut on row 2 leaves rows 0 and 1 plus a new LineTo in section 0, while section 1 gets a new
    // Start followed by the old rows 2 and 3.
    Step([&] { Figure().SplitSection(0, 2, Page({100, 40})); });

    ASSERT_EQ(Figure().GetGeometrySectionCount(), 2);
    const CDPoint at = Page({100, 40});
    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(Kinds(1), (std::vector<int>{0, 1, 1}));
    ExpectPoints(PagePoints(0), {before[0], before[1], at});
    ExpectPoints(PagePoints(1), {at, before[2], before[3]});
    for (int s = 0; s < 2; ++s) {
        const CGeometrySection& section = *Figure().GetGeometrySection(s);
        EXPECT_FALSE(section.IsClosed());
        // Rows that moved to the second section must have their index, section index and section
        // pointer brought in line with their new place.
        for (int r = 0; r < section.GetRowCount(); ++r) {
            EXPECT_EQ(section.GetRow(r)->GetRowIndex(), r);
            EXPECT_EQ(section.GetRow(r)->GetSectionIndex(), s);
            EXPECT_EQ(section.GetRow(r)->GetSection(), &section);
        }
    }
    EXPECT_EQ(Figure().GetTrackMode(), -1);

    const GeometrySnapshot split = TakeSnapshot(Figure());
    m_Document.Undo();
    ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
    EXPECT_EQ(TakeSnapshot(Figure()), snapshot) << Describe(TakeSnapshot(Figure()), snapshot);
    m_Document.Redo();
    EXPECT_TRUE(NearlyEqual(TakeSnapshot(Figure()), split, 1e-9))
        << Describe(TakeSnapshot(Figure()), split);
}

TEST_F(GeometryInsertTest, SplittingAClosedPathOpensItAtThePoint)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 50});
    Row(RowKind::LineTo, {0, 50});
    CGeometryRow& closing = Row(RowKind::LineTo, {0, 0});
    // The closing row has to exist already, at the first point.
    Figure().CloseSection(0, closing);
    Settle();
    ASSERT_TRUE(Figure().IsClosedSection(0));
    const GeometrySnapshot snapshot = TakeSnapshot(Figure());
    const std::vector<CDPoint> corners = PagePoints(0);

    Step([&] { Figure().SplitSection(0, 1, Page({40, 0})); });

    ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
    const CGeometrySection& open = *Figure().GetGeometrySection(0);
    const CDPoint at = Page({40, 0});
    // One cut leaves a closed path in one piece, so it is rotated to begin at the cut: from (40,
    // 0) through corners 1, 2 and 3, then corner 0, and back to (40, 0). That makes six rows out
    // of five.
    ExpectPoints(PagePoints(0), {at, corners[1], corners[2], corners[3], corners[0], at});
    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(open.IsClosed());
    EXPECT_FALSE(Figure().IsClosedSection(0));
    EXPECT_EQ(open.m_Filled.GetByte(), 0);
    for (const auto& row : open.m_Rows) {
        // The former closing row now sits inside the path. A formula still tying it to the first
        // row would pull that corner to the new start point.
        EXPECT_EQ(row->X.GetFormula().find("Geometry"), std::string::npos);
        EXPECT_EQ(row->GetSection(), &open);
        EXPECT_EQ(row->GetSectionIndex(), 0);
    }
    EXPECT_EQ(Figure().GetCurRow(), nullptr);

    const GeometrySnapshot opened = TakeSnapshot(Figure());
    m_Document.Undo();
    ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
    EXPECT_TRUE(Figure().GetGeometrySection(0)->IsClosed());
    EXPECT_EQ(Figure().GetGeometrySection(0)->m_Filled.GetByte(), 1);
    EXPECT_EQ(TakeSnapshot(Figure()), snapshot) << Describe(TakeSnapshot(Figure()), snapshot);
    m_Document.Redo();
    EXPECT_TRUE(NearlyEqual(TakeSnapshot(Figure()), opened, 1e-9))
        << Describe(TakeSnapshot(Figure()), opened);
}

TEST_F(GeometryInsertTest, RandomInsertsAndSplitsAreUndoneAndRedoneStepByStep)
{
    // Fixed seeds, with plain remainders instead of a library distribution, give the same edits on
    // every platform, so a failing seed can be repeated.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        m_Figure = nullptr;
        Row(RowKind::Start, {0, 0});
        Row(RowKind::LineTo, {100, 0});
        Row(RowKind::ArcTo, {200, 0}, {150, 50});
        Row(RowKind::LineTo, {200, 100});
        Row(RowKind::LineTo, {0, 100});
        CGeometryRow& closing = Row(RowKind::LineTo, {0, 0});
        Figure().CloseSection(0, closing);
        Settle();

        // states[i] is the figure after i steps, with states[0] before the first, so eight steps
        // give nine snapshots.
        std::vector<GeometrySnapshot> states{TakeSnapshot(Figure())};
        for (int step = 0; step < 8; ++step) {
            // A point a third of the way along a random segment (on the chord of an arc,
            // snapped onto the outline by the operation).
            const int s = static_cast<int>(random() % Figure().GetGeometrySectionCount());
            const CGeometrySection& section = *Figure().GetGeometrySection(s);
            // Row 0 is the Start row and has no segment, so the draw begins at 1: six rows give 1
            // to 5.
            const int r = 1 + static_cast<int>(random() % (section.GetRowCount() - 1));
            const CDPoint from = section.GetRow(r - 1)->GetEndPoint();
            const CDPoint to = section.GetRow(r)->GetEndPoint();
            const CDPoint at = Page({from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3});
            const bool split = random() % 2 == 0;
            Step([&] {
                if (split) {
                    Figure().SplitSection(s, r, at);
                    return;
                }
                // A refused insertion adds no row, so there must be no record that would delete
                // one.
                if (Figure().InsertVertex(s, r, at))
                    Figure().AddUndoRecord(
                        std::make_unique<CEditRecord>(GeometryEditKind::DeleteVertex, &Figure(),
                                                      std::make_unique<RowRefPayload>(s, r)));
            });
            Recalc(Figure());
            states.push_back(TakeSnapshot(Figure()));
        }
        // Undoing step i must lead back to states[i - 1]. The index is unsigned, so the loop has
        // to stop before reaching 0.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            m_Document.Undo();
            // The stored states were taken after a Recalc, so the figure gets the same treatment
            // before it is compared.
            Recalc(Figure());
            ASSERT_TRUE(NearlyEqual(TakeSnapshot(Figure()), states[i - 1], 1e-6))
                << "undo to state " << i - 1 << ": "
                << Describe(TakeSnapshot(Figure()), states[i - 1]);
        }
        // Redo starts from the untouched figure that the loop above ended on and walks through the
        // same states forwards.
        for (std::size_t i = 1; i < states.size(); ++i) {
            m_Document.Redo();
            Recalc(Figure());
            ASSERT_TRUE(NearlyEqual(TakeSnapshot(Figure()), states[i], 1e-6))
                << "redo to state " << i << ": " << Describe(TakeSnapshot(Figure()), states[i]);
        }
    }
}

} // namespace
