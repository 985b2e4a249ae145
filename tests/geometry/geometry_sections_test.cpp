// Section and row editing of a geometry figure: appending, detaching and reattaching rows and
// sections, the row queries, degenerate arcs, and undo and redo of their records.

#include "document/edit_record.h"
#include "document/flat_file_fixtures.h"
#include "document/flat_file_format.h"
#include "figure_snapshot.h"
#include "figures/figure_factory.h"
#include "geometry/figure/geometry_records.h"
#include "geometry_figure_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises section and row edits of geometry figures and the edit records that reverse them. A
// test builds a figure, settles it and takes a snapshot, then Step runs an edit between BeginEdit
// and EndEdit while Record stores the inverse of what was just done. ExpectUndoRedo plays that
// step back and forth and compares snapshots, and ExpectIndexesArePositions checks that the
// numbers kept in the rows match where they stand. The longer tests apply the same edits to a
// built and a re-read figure, or to figures with fitted boxes, and compare the state after each
// step.
class GeometrySectionsTest : public GeometryFigureTest {
protected:
    /// Runs the edit as one undo step.
    void Step(const std::function<void()>& edit)
    {
        // The edit runs directly and has to record its own inverse before EndEdit, whose true
        // answer is required here. A failed assertion inside the edit leaves just the edit, so
        // EndEdit is still reached.
        m_Document.BeginEdit();
        edit();
        ASSERT_TRUE(m_Document.EndEdit());
    }

    void Record(CGeometryFigure& figure, int kind, int value)
    {
        // The kind names the edit that undoes the one already made: after adding a section the
        // record is DetachSection with the new index.
        m_Document.RecordEdit(std::make_unique<CEditRecord>(kind, &figure, value));
    }

    void Record(CGeometryFigure& figure, int kind, std::unique_ptr<CEditPayload> payload)
    {
        // For inverses that need more than a number, such as a detached section; the payload
        // passes into the record, which then owns it.
        m_Document.RecordEdit(std::make_unique<CEditRecord>(kind, &figure, std::move(payload)));
    }

    /// Undo gives `before` back and redo `after`, twice over.
    void ExpectUndoRedo(CGeometryFigure& figure, const GeometrySnapshot& before,
                        const GeometrySnapshot& after, double tolerance = 1e-9)
    {
        // Expects the figure in its `after` state with the step on top of the history, and leaves
        // it there. The second round shows that the records still work after having been run in
        // both directions.
        for (int round = 0; round < 2; ++round) {
            m_Document.Undo();
            GeometrySnapshot undone = TakeSnapshot(figure);
            EXPECT_TRUE(NearlyEqual(undone, before, tolerance))
                << "undo, round " << round << ": " << Describe(undone, before);
            m_Document.Redo();
            GeometrySnapshot redone = TakeSnapshot(figure);
            EXPECT_TRUE(NearlyEqual(redone, after, tolerance))
                << "redo, round " << round << ": " << Describe(redone, after);
        }
    }

    static std::vector<int> SectionIndexesOf(const CGeometryFigure& figure)
    {
        // Gives one entry for each row, in section order, so two sections of two rows read 0, 0,
        // 1, 1.
        std::vector<int> indexes;
        for (const auto& section : figure.GetSections()) {
            for (const auto& row : section->m_Rows)
                indexes.push_back(row->GetSectionIndex());
        }
        return indexes;
    }

    static void ExpectIndexesArePositions(const CGeometryFigure& figure)
    {
        for (std::size_t s = 0; s < figure.GetSections().size(); ++s) {
            const CGeometrySection& section = *figure.GetSections()[s];
            for (int r = 0; r < section.GetRowCount(); ++r) {
                // Sections and rows carry no numbers of their own choosing: after an insertion or
                // removal, the stored indexes must again equal the positions, and the back pointer
                // must name the section that holds the row.
                EXPECT_EQ(section.GetRow(r)->GetRowIndex(), r) << s << "." << r;
                EXPECT_EQ(section.GetRow(r)->GetSectionIndex(), static_cast<int>(s))
                    << s << "." << r;
                EXPECT_EQ(section.GetRow(r)->GetSection(), &section) << s << "." << r;
            }
        }
    }
};

TEST_F(GeometrySectionsTest, AppendRowKeepsTheClosingRowLastAndCopiesTheLastRealPoint)
{
    struct Case {
        const char* name;
        bool closed;
        int expectedLast;
        int newRow;
    };
    // The open path has rows 0 to 2, so the new row is 3 and last. The closed one has its closing
    // row at 3, which moves to 4 while the new row takes 3. The call returns the last index, not
    // that of the new row.
    for (const Case& c : {Case{"open", false, 3, 3}, Case{"closed", true, 4, 3}}) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        if (c.closed)
            Polygon(figure, {{0, 0}, {60, 0}, {60, 40}});
        else
            Polyline(figure, {{0, 0}, {60, 0}, {60, 40}});
        EXPECT_EQ(figure.AppendRow(0), c.expectedLast);
        const CGeometrySection& section = *figure.GetSections()[0];
        const CGeometryRow& added = *section.GetRow(c.newRow);
        EXPECT_EQ(added.GetKind(), RowKind::LineTo);
        // The new row starts at (60,40), the point of the row before it. In the closed case the
        // closing row's point (0,0) must not be copied.
        EXPECT_EQ(added.GetEndPoint(), CDPoint(60, 40));
        EXPECT_TRUE(added.X.IsScaled());
        EXPECT_TRUE(added.Y.IsScaled());
        if (c.closed) {
            EXPECT_TRUE(figure.IsClosedSection(0)) << "the closing row stays last";
        }
        ExpectIndexesArePositions(figure);
        // The figure has just section 0, so index 1 is refused with -1.
        EXPECT_EQ(figure.AppendRow(1), -1);
    }
}

TEST_F(GeometrySectionsTest, AppendRowAfterAKnotAppendsAKnot)
{
    CGeometryFigure& figure = AddGeometryFigure();
    // Three points make four rows here, numbered 0 to 3, so the appended row is number 4. It takes
    // the place of the last knot, (60,0), and continues the spline instead of adding a line.
    AddSpline(figure, {{0, 0}, {30, 20}, {60, 0}});
    const int last = figure.AppendRow(0);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(figure.GetRowKind(0, last), RowKind::SplineKnot);
    EXPECT_EQ(figure.GetSections()[0]->GetRow(last)->GetEndPoint(), CDPoint(60, 0));
}

TEST_F(GeometrySectionsTest, AddGeometrySectionAppendsAZeroLengthLineAtTheOrigin)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}});
    // The return value is the index of the new section, which a caller can pass on to a
    // DetachSection record.
    EXPECT_EQ(figure.AddGeometrySection(), 1);
    const CGeometrySection& section = *figure.GetSections()[1];
    ASSERT_EQ(section.GetRowCount(), 2);
    EXPECT_EQ(section.GetRow(0)->GetKind(), RowKind::Start);
    EXPECT_EQ(section.GetRow(1)->GetKind(), RowKind::LineTo);
    // The rows lie at the origin even though the section before ended at (60,0); their cells are
    // scaled nonetheless, so later resizing can apply to them.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(section.GetRow(row)->GetEndPoint(), CDPoint(0, 0));
        EXPECT_TRUE(section.GetRow(row)->X.IsScaled());
    }
    EXPECT_EQ(section.m_Filled.GetByte(), 0);
    EXPECT_FALSE(section.IsClosed());
    ExpectIndexesArePositions(figure);
}

TEST_F(GeometrySectionsTest, DetachLastRowTakesTheLastRealRow)
{
    struct Case {
        const char* name;
        bool closed;
        std::vector<CDPoint> points;
        int detachedIndex; // -1: nothing goes
        int rowsLeft;
    };
    // With a Start, a LineTo and a closing row, index 1 goes and two rows are left. A lone Start
    // row is kept, and the call then returns null.
    const std::vector<Case> cases = {
        {"open path", false, {{0, 0}, {10, 0}, {10, 10}}, 2, 2},
        {"closed path of a Start, a LineTo and the closing row", true, {{0, 0}, {10, 0}}, 1, 2},
        {"a Start row alone", false, {{0, 0}}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        // The section starts empty and is filled by hand, because the cases include a single Start
        // row and a closed path over just two points.
        CGeometrySection& section = Polyline(figure, {});
        for (std::size_t i = 0; i < c.points.size(); ++i)
            AddRow(figure, section, i == 0 ? RowKind::Start : RowKind::LineTo, c.points[i]);
        if (c.closed) {
            CGeometryRow& closing = AddRow(figure, section, RowKind::LineTo, c.points[0]);
            // Closes the path by hand: the closing row gets formulas that follow the first point,
            // and the flag is set beside them.
            figure.WriteClosingFormulas(0, closing);
            section.m_Closed = 1;
        }
        // Read before the detach, because afterwards the same index belongs to the closing row or
        // to nothing.
        CGeometryRow* expected = c.detachedIndex >= 0 ? section.GetRow(c.detachedIndex) : nullptr;
        std::unique_ptr<CGeometryRow> row = figure.DetachLastRow(0);
        EXPECT_EQ(row.get(), expected);
        EXPECT_EQ(section.GetRowCount(), c.rowsLeft);
        if (c.closed) {
            // Taking a row out from in front of the closing row must leave the closure intact.
            EXPECT_TRUE(figure.IsClosedSection(0));
        }
        ExpectIndexesArePositions(figure);
        if (row) {
            // Reattaching takes the row out of the caller's pointer, which is null afterwards, and
            // puts it back at its old index: in the closed case 1, ahead of the closing row.
            ASSERT_TRUE(figure.ReattachRow(row));
            EXPECT_EQ(row, nullptr);
            EXPECT_EQ(section.GetRow(c.detachedIndex), expected) << "the very row returns";
            ExpectIndexesArePositions(figure);
        }
    }
}

TEST_F(GeometrySectionsTest, DetachSectionRenumbersAndUndoPutsItBack)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {50, 0}});
    Polyline(figure, {{0, 20}, {50, 20}});
    Polyline(figure, {{0, 40}, {50, 40}});
    Settle(figure);
    // A plain pointer kept for identity checks. It stays valid after the detach because the
    // section moves into the state record and from there into the undo record.
    const CGeometrySection* removed = figure.GetSections()[0].get();
    const GeometrySnapshot before = TakeSnapshot(figure);

    Step([&] {
        std::unique_ptr<SectionStateRecord> state = figure.DetachSection(0);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->section.get(), removed);
        // The record takes over the detached section. If the state were dropped here instead, the
        // section would be destroyed and undo could not return the same object.
        Record(figure, GeometryEditKind::ReattachSection, std::move(state));
    });
    Settle(figure);
    // Two sections of two rows are left, and they must have moved down from 1 and 2 to 0 and 1.
    EXPECT_EQ(SectionIndexesOf(figure), (std::vector<int>{0, 0, 1, 1}));
    const GeometrySnapshot after = TakeSnapshot(figure);

    // The first undo is done by hand to look at the section's address and the row indexes, which a
    // snapshot comparison does not report as identity.
    m_Document.Undo();
    ASSERT_EQ(figure.GetGeometrySectionCount(), 3);
    EXPECT_EQ(figure.GetSections()[0].get(), removed) << "the very section returns";
    EXPECT_EQ(SectionIndexesOf(figure), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    ExpectIndexesArePositions(figure);
    EXPECT_TRUE(NearlyEqual(TakeSnapshot(figure), before, 1e-9))
        << Describe(TakeSnapshot(figure), before);
    m_Document.Redo();
    EXPECT_TRUE(NearlyEqual(TakeSnapshot(figure), after, 1e-9))
        << Describe(TakeSnapshot(figure), after);
    // The redo above has put the figure back into its `after` state, which this helper needs to
    // start from.
    ExpectUndoRedo(figure, before, after);
}

// The shape table's Add Row and Add Section record kinds 24 and 27 as their undo.
TEST_F(GeometrySectionsTest, AddedRowsAndSectionsAreUndoneAndRedone)
{
    struct Case {
        const char* name;
        bool closed;
        bool section;
    };
    for (const Case& c :
         {Case{"row of an open path", false, false}, Case{"row of a closed path", true, false},
          Case{"section", false, true}}) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        if (c.closed)
            Polygon(figure, {{0, 0}, {60, 0}, {60, 40}});
        else
            Polyline(figure, {{0, 0}, {60, 0}, {60, 40}});
        Settle(figure);
        const GeometrySnapshot before = TakeSnapshot(figure);
        Step([&] {
            // The section record needs the index that the call returned. The row record needs just
            // the section, since DetachLastRow finds the row by itself, also in front of a closing
            // row.
            if (c.section) {
                const int index = figure.AddGeometrySection();
                Record(figure, GeometryEditKind::DetachSection, index);
            } else {
                figure.AppendRow(0);
                Record(figure, GeometryEditKind::DetachLastRow, 0);
            }
        });
        Settle(figure);
        const GeometrySnapshot after = TakeSnapshot(figure);
        // If the edit left no trace, undo and redo would agree with both snapshots without proving
        // anything.
        ASSERT_FALSE(NearlyEqual(before, after, 1e-9));
        ExpectUndoRedo(figure, before, after);
    }
}

TEST_F(GeometrySectionsTest, ADegenerateArcBecomesALineAndUndoGivesTheArcBack)
{
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = Polyline(figure, {{0, 0}, {40, 0}});
    // An arc whose end point was dragged onto the previous point.
    AddRow(figure, section, RowKind::ArcTo, {40, 0}, {55, 20, 48, 10});
    // This arc starts at (40,0), where the collapsed one ends, and reaches (80,0). It has a real
    // chord and must remain an arc.
    AddRow(figure, section, RowKind::ArcTo, {80, 0}, {60, 15, 70, 10});
    Settle(figure);
    const GeometrySnapshot before = TakeSnapshot(figure);

    // The records alone leave the box as it is: the drag that made the arc degenerate
    // fits it.
    Step([&] { figure.ConvertDegenerateArcs(); });
    EXPECT_EQ(figure.GetRowKind(0, 2), RowKind::LineTo);
    EXPECT_EQ(figure.GetRowKind(0, 3), RowKind::ArcTo) << "a real arc stays";
    // Measures the figure without fitting the box, so that the snapshot shows the conversion
    // alone.
    Settle(figure, false);
    const GeometrySnapshot after = TakeSnapshot(figure);
    ExpectUndoRedo(figure, before, after);
    // One converted arc leaves two records in the step; both have to be undone to give the arc
    // back with its control cells.
    ASSERT_EQ(m_Document.GetDrawing().GetUndoHistory().GetCurrentStep()->GetSize(), 2U);

    // Without a recording step the row still becomes a line.
    m_Document.Undo();
    // The undo has to have restored the arc first, or the second conversion would find nothing to
    // convert and the last check would pass for the wrong reason.
    ASSERT_EQ(figure.GetRowKind(0, 2), RowKind::ArcTo);
    figure.ConvertDegenerateArcs();
    EXPECT_EQ(figure.GetRowKind(0, 2), RowKind::LineTo);
}

TEST_F(GeometrySectionsTest, FindNearestVertexKeepsTheFirstOfEqualDistances)
{
    CGeometryFigure& figure = AddGeometryFigure({.originX = 100, .originY = 200});
    Polyline(figure, {{0, 0}, {20, 0}});
    Polyline(figure, {{40, 0}, {60, 0}});
    // Set to a point that no vertex has, so that the checks show that the call wrote its result.
    CDPoint out(-1, -1);
    // (30, 0) lies 10 from row 0.1 and from row 1.0.
    EXPECT_EQ(figure.FindNearestVertex(130, 200, out), 1);
    EXPECT_EQ(out, figure.LocalToPage({20, 0}));
    // With the origin at (100,200) this is local (59,1), nearest to the end of the second path at
    // (60,0).
    EXPECT_EQ(figure.FindNearestVertex(159, 201, out), 1);
    EXPECT_EQ(out, figure.LocalToPage({60, 0}));

    CGeometryFigure& empty = AddGeometryFigure();
    // A figure without sections also answers 1 and gives (0,0), so the return value does not tell
    // whether a vertex was found.
    EXPECT_EQ(empty.FindNearestVertex(5, 5, out), 1);
    EXPECT_EQ(out, CDPoint(0, 0));
}

TEST_F(GeometrySectionsTest, GetNeighbourPointChoosesByLeftmost)
{
    CGeometryFigure& figure = AddGeometryFigure({.originX = 100, .originY = 50});
    Polyline(figure, {{0, 0}, {10, 0}, {20, 0}});
    // The first point of this closed path has two neighbours: row 1 at (10,30) and row 2 at
    // (20,40), the last before the closing row. The closing row repeats the first point and does
    // not count as a neighbour.
    Polygon(figure, {{0, 30}, {10, 30}, {20, 40}});
    struct Case {
        VertexRef vertex;
        BOOL leftmost;
        CDPoint local;
    };
    // Where there are two candidates, the flag picks the one with the smaller x or the larger. An
    // end of an open path has a single neighbour, so there the flag has no say: the first row
    // answers (10,0) even with TRUE.
    const std::vector<Case> cases = {
        {{0, 1, 0}, FALSE, {20, 0}},  // the middle of a horizontal polyline: right neighbour
        {{0, 1, 0}, TRUE, {0, 0}},    // and left neighbour
        {{0, 0, 0}, TRUE, {10, 0}},   // the first row of an open path: row 1
        {{0, 2, 0}, FALSE, {10, 0}},  // the last row of an open path: the row before
        {{1, 0, 0}, FALSE, {20, 40}}, // first of a closed path: row 1 against the row before
        {{1, 0, 0}, TRUE, {10, 30}},  // the closing one
        {{0, 2, 1}, TRUE, {10, 0}},   // a control point of a LineTo: its end against the previous
        {{0, 2, 1}, FALSE, {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertex.section << "." << c.vertex.row << "."
                                        << c.vertex.part << " leftmost " << c.leftmost);
        CDPoint out;
        EXPECT_TRUE(figure.GetNeighbourPoint(out, c.vertex, c.leftmost));
        EXPECT_EQ(out, figure.LocalToPage(c.local));
    }
    // A failed query must leave the caller's point alone. The three calls ask for a control of a
    // Start row, a section past the end and a row past the end.
    CDPoint out(7, 7);
    EXPECT_FALSE(figure.GetNeighbourPoint(out, {0, 0, 1}, TRUE)) << "a Start row has no control";
    EXPECT_FALSE(figure.GetNeighbourPoint(out, {2, 0, 0}, TRUE));
    EXPECT_FALSE(figure.GetNeighbourPoint(out, {0, 3, 0}, TRUE));
    EXPECT_EQ(out, CDPoint(7, 7));
}

// An index from a record or a caller outside the figure's sections or rows changes nothing.
TEST_F(GeometrySectionsTest, IndexesOutsideTheFigureChangeNothing)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}, {60, 40}});
    Settle(figure);
    const GeometrySnapshot before = TakeSnapshot(figure);

    // The path has rows 0 to 2, so row 3 is the first that does not exist. Too large and negative
    // indexes get the same answers.
    EXPECT_EQ(figure.GetRowKind(0, 3), 0);
    EXPECT_EQ(figure.GetRowKind(1, 0), 0);
    EXPECT_EQ(figure.GetRowKind(-1, 1), 0);
    EXPECT_FALSE(figure.IsSectionVisible(1));
    EXPECT_FALSE(figure.IsSectionVisible(-1));
    EXPECT_TRUE(figure.IsSectionVisible(0));
    // The calls without a return value can be judged just by the snapshot at the end, which must
    // equal the first one.
    figure.SetRowKind(RowKindRecord(0, 9, RowKind::ArcTo));
    figure.SetRowKind(RowKindRecord(4, 1, RowKind::ArcTo));
    figure.OffsetRowControl(RowOffsetRecord(0, -1, 5, 5));
    figure.MoveRowPoint({5, 5}, 3, 0, 0);
    figure.OffsetRowEnd(5, 5, 7, 0);
    EXPECT_EQ(figure.DetachLastRow(2), nullptr);
    EXPECT_EQ(figure.DetachSection(1), nullptr);
    EXPECT_EQ(figure.DetachSection(-1), nullptr);
    figure.DeleteSection(5);

    struct Case {
        int kind;
        int value;
        // A function that makes the payload, since the cases are copied into the vector and a
        // unique_ptr could not be. An empty function means that the record has a plain value and
        // no payload.
        std::function<std::unique_ptr<CEditPayload>()> payload;
    };
    // The same kinds of bad input arrive through records: rows and sections that do not exist, and
    // reattach payloads that were made without a row or section to put back.
    const std::vector<Case> records = {
        {GeometryEditKind::SetRowKind, 0,
         [] { return std::make_unique<RowKindRecord>(0, 5, RowKind::ArcTo); }},
        {GeometryEditKind::OffsetControl, 0,
         [] { return std::make_unique<RowOffsetRecord>(3, 1, 1.0, 1.0); }},
        {GeometryEditKind::DetachLastRow, 6, nullptr},
        {GeometryEditKind::DetachSection, 2, nullptr},
        {GeometryEditKind::ReattachRow, 0, [] { return std::make_unique<GeometryRowPayload>(); }},
        {GeometryEditKind::ReattachSection, 0,
         [] { return std::make_unique<SectionStateRecord>(); }},
    };
    for (const Case& c : records) {
        SCOPED_TRACE(c.kind);
        CEditRecord record(c.kind, &figure, c.value);
        if (c.payload)
            record.SetPayload(c.payload());
        // The record must be refused with FALSE, so a caller can tell that nothing was done.
        EXPECT_FALSE(m_Document.RunEditRecord(record, TRUE));
    }
    Settle(figure);
    // One exact comparison covers all the calls and records above.
    EXPECT_EQ(TakeSnapshot(figure), before) << Describe(TakeSnapshot(figure), before);
}

TEST_F(GeometrySectionsTest, DeleteAllSectionsLeavesNone)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}});
    Polygon(figure, {{0, 10}, {60, 10}, {30, 40}});
    // The current row lies in the section about to be deleted. Unless the figure forgets it, the
    // pointer would outlive its row.
    figure.SetCurRow(figure.GetSections()[1]->GetRow(1));
    figure.DeleteSection(1);
    EXPECT_EQ(figure.GetCurRow(), nullptr);
    EXPECT_EQ(figure.GetGeometrySectionCount(), 1);
    // Brings the count back to two, so that deleting all has more than one section to remove.
    figure.AddGeometrySection();
    figure.DeleteAllSections();
    EXPECT_EQ(figure.GetGeometrySectionCount(), 0);
}

TEST_F(GeometrySectionsTest, RelinkAfterJoinRenumbersAndClosesWithTheNewNumber)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}});
    CGeometrySection& moved = Polygon(figure, {{0, 10}, {60, 10}, {30, 40}});
    // As if the section came from another figure where it was the first.
    for (const auto& row : moved.m_Rows)
        row->SetSectionIndex(0);
    // Numbers in formulas count from 1: Geometry1 means the section at index 0. The section now
    // stands at index 1, so these formulas point to the first point of the other path until the
    // relink.
    moved.m_Rows.back()->X.SetFormula("Geometry1.X1");
    moved.m_Rows.back()->Y.SetFormula("Geometry1.Y1");
    figure.RelinkAfterJoin();
    ExpectIndexesArePositions(figure);
    // The closing row must follow the first point of its own section again, whereas the ordinary
    // rows keep scaled cells.
    EXPECT_TRUE(figure.IsClosedSection(1));
    EXPECT_TRUE(moved.GetRow(1)->X.IsScaled());
}

// A figure read from saved bytes, made as the reader makes figures, holds the same sections as
// one built section by section; the same section edits, undone and redone, give both the same
// states at every step, and undo gives back the very section objects.
TEST_F(GeometrySectionsTest, SectionsReadFromSavedBytesEditAsSectionsBuiltOneByOne)
{
    struct Case {
        const char* name;
        std::function<void(CGeometryFigure&)> build;
    };
    const Case cases[] = {
        {"one open path",
         [](CGeometryFigure& f) {
             Polyline(f, {{0, 0}, {60, 0}, {60, 40}});
         }},
        {"a polygon and a spline",
         [](CGeometryFigure& f) {
             Polygon(f, {{0, 0}, {60, 0}, {60, 40}});
             AddSpline(f, {{0, 50}, {30, 70}, {60, 50}});
         }},
        {"three paths, the middle one hidden and filled",
         [](CGeometryFigure& f) {
             Polyline(f, {{0, 0}, {50, 0}});
             CGeometrySection& middle = Polyline(f, {{0, 20}, {50, 20}, {25, 30}});
             middle.m_Visible.SetValue(0);
             middle.m_Filled.SetValue(1);
             Polyline(f, {{0, 40}, {50, 40}});
         }},
        {"a path of twelve rows",
         [](CGeometryFigure& f) {
             CGeometrySection& section = AddSection(f);
             AddRow(f, section, RowKind::Start, {0, 0});
             for (int i = 1; i < 12; ++i)
                 AddRow(f, section, RowKind::LineTo, {10.0 * i, 5.0 * (i % 2)});
         }},
    };
    // Writes the figure to a string in the flat file format, so that two figures can be compared
    // as a file would hold them.
    const auto bytes = [](CGeometryFigure& figure) {
        return WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, kFlatFileFormat); });
    };
    // Lists the addresses of the sections, as equal contents would not show whether undo returned
    // the same objects.
    const auto sections = [](const CGeometryFigure& figure) {
        std::vector<const CGeometrySection*> list;
        for (const auto& section : figure.GetSections())
            list.push_back(section.get());
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& built = AddGeometryFigure({.width = 90, .height = 80, .originX = 40});
        c.build(built);
        Settle(built);
        const GeometrySnapshot builtBefore = TakeSnapshot(built);
        // Taken after settling, so the saved bytes hold the fitted box and the re-read figure has
        // no need to be fitted again.
        const std::string saved = bytes(built);

        std::unique_ptr<CFigure> made = CreateFigureOfType(static_cast<int>(FigureType::Geometry));
        auto* reading = dynamic_cast<CGeometryFigure*>(made.get());
        ASSERT_NE(reading, nullptr);
        ASSERT_EQ(
            ReadRecord(saved, [&](CArchiveEx& ar) { reading->SerializeFile(ar, kFlatFileFormat); }),
            0u);
        // Ownership passes to the root while the object stays where it is, so `reading` can still
        // be used. The figure is attached and given its parent's transform after that.
        Root().AddChild(std::move(made));
        CGeometryFigure& read = *reading;
        CFigureList attached;
        read.AttachToContext(&m_Context, &attached);
        read.SetParentTransform(Root().GetChildTransform());
        read.SetTrackMode(-1);
        // Measures without fitting: a new fit might change the box, and the comparison with the
        // saved bytes would then test something else.
        Settle(read, false);
        EXPECT_EQ(bytes(read), saved);
        EXPECT_EQ(TakeSnapshot(read), TakeSnapshot(built))
            << Describe(TakeSnapshot(read), TakeSnapshot(built));
        ExpectIndexesArePositions(read);

        const GeometrySnapshot readBefore = TakeSnapshot(read);
        const std::vector<const CGeometrySection*> readSections = sections(read);
        std::vector<std::string> builtSteps;
        std::vector<std::string> readSteps;
        // Both figures use the same document and history, so the steps of one are undone
        // completely before the other begins.
        for (CGeometryFigure* figure : {&built, &read}) {
            std::vector<std::string>& steps = figure == &built ? builtSteps : readSteps;
            // Stores two texts for a state: the file bytes, and the cells with values, formulas
            // and kinds. Nine states are noted, after three edits, three undos and three redos,
            // which makes 18 entries for each figure.
            const auto note = [&] {
                Settle(*figure, false);
                steps.push_back(bytes(*figure));
                std::ostringstream cells;
                // Looping over a data member of the temporary snapshot keeps the whole snapshot
                // alive until the loop ends. Through an accessor that returns a reference this
                // would not hold before C++23.
                for (const SectionSnapshot& section : TakeSnapshot(*figure).sections) {
                    cells << "section " << section.visible << section.filled << section.closed;
                    for (const RowSnapshot& row : section.rows) {
                        cells << " row " << row.kind << " " << row.sectionIndex << "."
                              << row.rowIndex;
                        for (const CellSnapshot& cell : row.cells)
                            cells << " " << cell.value << " '" << cell.formula << "' " << cell.kind;
                    }
                    cells << "\n";
                }
                steps.push_back(cells.str());
            };
            Step([&] {
                // The section is added while the arguments are worked out, and its index goes
                // straight into the record.
                Record(*figure, GeometryEditKind::DetachSection, figure->AddGeometrySection());
            });
            note();
            Step([&] {
                // With the section added before, at least one section remains after this detach,
                // so the next edit still finds a section 0.
                std::unique_ptr<SectionStateRecord> state = figure->DetachSection(0);
                ASSERT_NE(state, nullptr);
                Record(*figure, GeometryEditKind::ReattachSection, std::move(state));
            });
            note();
            Step([&] {
                figure->AppendRow(0);
                Record(*figure, GeometryEditKind::DetachLastRow, 0);
            });
            note();
            for (int i = 0; i < 3; ++i) {
                m_Document.Undo();
                note();
            }
            for (int i = 0; i < 3; ++i) {
                m_Document.Redo();
                note();
            }
            // Takes the redone steps back once more, since the checks after the loop expect both
            // figures in their first state.
            for (int i = 0; i < 3; ++i)
                m_Document.Undo();
            Settle(*figure, false);
        }
        // Compares the two histories entry by entry; a difference points to the state where the
        // read figure first departed from the built one.
        EXPECT_EQ(readSteps, builtSteps);
        EXPECT_EQ(TakeSnapshot(built), builtBefore) << Describe(TakeSnapshot(built), builtBefore);
        EXPECT_EQ(sections(read), readSections) << "undo gives back the very sections";
        EXPECT_EQ(TakeSnapshot(read), readBefore) << Describe(TakeSnapshot(read), readBefore);
        EXPECT_EQ(bytes(read), saved);
        ExpectIndexesArePositions(read);
    }
}

// A figure whose box is fitted once its rows are measured, before any edit or inside the first
// undo step, comes back from three section edits undone with the very cells and box it had, and
// redo gives each edit's state again. (Fitting before the rows are first measured would ignore
// an arc that has no circle yet, and the first edit that refits would then change the box.)
TEST_F(GeometrySectionsTest, ThreeUndoneSectionEditsGiveBackTheFittedFigureAndItsBox)
{
    struct Shape {
        const char* name;
        std::function<void(CGeometryFigure&)> build;
        CDPoint size; // of the fitted box
    };
    // The sizes follow from the points: the arc from (40,0) to (80,0) passes (60,15), its highest
    // point, so the first box is 80 by 15. In the second shape the arc through (20,45) sets the
    // height, and the inner path adds nothing.
    const Shape shapes[] = {
        {"a line and an arc",
         [](CGeometryFigure& f) {
             CGeometrySection& section = Polyline(f, {{0, 0}, {40, 0}});
             AddRow(f, section, RowKind::ArcTo, {80, 0}, {60, 15});
         },
         {80, 15}},
        {"two lines and an arc, and a second path",
         [](CGeometryFigure& f) {
             CGeometrySection& section = Polyline(f, {{0, 0}, {40, 0}, {40, 30}});
             AddRow(f, section, RowKind::ArcTo, {0, 30}, {20, 45});
             Polyline(f, {{10, 10}, {30, 20}});
         },
         {40, 45}},
        {"a polyline",
         [](CGeometryFigure& f) {
             Polyline(f, {{0, 0}, {40, 0}, {80, 30}});
         },
         {80, 30}},
    };
    struct Edits {
        const char* name;
        std::function<void(CGeometryFigure&)> edit[3];
    };
    // The edits of a set build on each other and must run in order. In the second set the number
    // goes into the row before the one appended by the first edit.
    const Edits editSets[] = {
        {"add a section, detach section 0, append a row",
         {[this](CGeometryFigure& f) {
              Record(f, GeometryEditKind::DetachSection, f.AddGeometrySection());
          },
          [this](CGeometryFigure& f) {
              std::unique_ptr<SectionStateRecord> state = f.DetachSection(0);
              ASSERT_NE(state, nullptr);
              Record(f, GeometryEditKind::ReattachSection, std::move(state));
          },
          [this](CGeometryFigure& f) {
              f.AppendRow(0);
              Record(f, GeometryEditKind::DetachLastRow, 0);
          }}},
        {"append a row, enter a number in the row before it, delete a vertex",
         {[this](CGeometryFigure& f) {
              f.AppendRow(0);
              Record(f, GeometryEditKind::DetachLastRow, 0);
          },
          [this](CGeometryFigure& f) {
              // As the shape table enters a number: the record runs, its inverse is kept.
              CGeometrySection& section = *f.GetSections()[0];
              // The appended row is last, so count minus 2 is the last row of the original path.
              // For a line and an arc that is row 2 of 4, and cell B goes from 15 to 25.
              CCell& cell = *section.GetRow(section.GetRowCount() - 2)->GetCell(RowPart::B);
              // Has to be made before the record runs, because it holds the cell's old contents
              // and later becomes the undo payload.
              std::unique_ptr<CellEditPayload> before = MakeCellEditPayload(cell);
              auto after = std::make_unique<CellEditPayload>();
              // The payload refers to the cell itself and not to a section and row number, so the
              // cell must still be the same object when the record is run.
              after->cell = &cell;
              after->formula = "25";
              after->value = 25;
              after->kind = CellKind::PlainValue;
              after->text = "25";
              after->relativeToHeight = before->relativeToHeight;
              CEditRecord record(EditKind::CellEdit, &f, std::move(after));
              m_Context.BeginChange();
              ASSERT_TRUE(m_Document.RunEditRecord(record, TRUE));
              m_Context.EndChange();
              m_Document.RecordEdit(
                  std::make_unique<CEditRecord>(EditKind::CellEdit, &f, std::move(before)));
          },
          [this](CGeometryFigure& f) {
              m_Context.BeginChange();
              // No record is made by this test, yet Step needs the step to be kept; the inverse
              // has to come from DeleteMarkedParts itself.
              ASSERT_TRUE(f.DeleteMarkedParts(std::vector<int>{0, 1, 0}, 0));
              m_Context.EndChange();
          }}},
    };
    for (const Shape& shape : shapes) {
        for (const bool inFirstStep : {false, true}) {
            for (const Edits& edits : editSets) {
                SCOPED_TRACE(testing::Message()
                             << shape.name << ", fitted "
                             << (inFirstStep ? "inside the first undo step" : "before any step")
                             << ", " << edits.name);
                CGeometryFigure& figure =
                    AddGeometryFigure({.width = 90, .height = 80, .originX = 40});
                shape.build(figure);
                // The rows are measured (an arc finds its circle), then the box is fitted.
                const auto fit = [&] {
                    Settle(figure, false);
                    Settle(figure);
                };
                if (inFirstStep) {
                    // Step is not used here, because EndEdit may find nothing recorded and Step
                    // would take that for a failure. If the step is kept, it lies below the three
                    // edits and is not reached by three undos.
                    m_Document.BeginEdit();
                    fit();
                    m_Document.EndEdit(); // kept only when the fit recorded something
                } else {
                    fit();
                }
                // Settles without fitting, so that reading a state does not itself change the box.
                // The pair holds the snapshot, then the lower and upper bounds.
                const auto state = [&] {
                    Settle(figure, false);
                    return std::make_pair(
                        TakeSnapshot(figure),
                        std::make_pair(figure.GetBoundsMin(), figure.GetBoundsMax()));
                };
                const auto expectState = [&](const auto& actual, const auto& expected,
                                             const char* when) {
                    EXPECT_TRUE(NearlyEqual(actual.first, expected.first, 1e-9))
                        << when << ": " << Describe(actual.first, expected.first);
                    EXPECT_NEAR(actual.second.first.x, expected.second.first.x, 1e-9) << when;
                    EXPECT_NEAR(actual.second.first.y, expected.second.first.y, 1e-9) << when;
                    EXPECT_NEAR(actual.second.second.x, expected.second.second.x, 1e-9) << when;
                    EXPECT_NEAR(actual.second.second.y, expected.second.second.y, 1e-9) << when;
                };
                // states[0] is the fitted figure and states[i] the one after i edits, four in all.
                std::vector<decltype(state())> states{state()};
                // An arc is measured at one point per degree.
                EXPECT_NEAR(figure.Width.GetValue(), shape.size.x, 0.01)
                    << "the box spans the rows";
                EXPECT_NEAR(figure.Height.GetValue(), shape.size.y, 0.01)
                    << "the box spans the rows";
                for (const auto& edit : edits.edit) {
                    Step([&] { edit(figure); });
                    states.push_back(state());
                }
                // The test lowers i before the body runs, so it takes 2, 1, 0: undoing the third
                // edit must give the state after two.
                for (int i = 3; i-- > 0;) {
                    m_Document.Undo();
                    expectState(state(), states[static_cast<std::size_t>(i)], "undone");
                }
                // Redoing goes the other way: the first redo must give states[1], the last
                // states[3].
                for (int i = 1; i <= 3; ++i) {
                    m_Document.Redo();
                    expectState(state(), states[static_cast<std::size_t>(i)], "redone");
                }
                // A second way back, through steps that have been redone, must end at the same
                // cells and box.
                for (int i = 0; i < 3; ++i)
                    m_Document.Undo();
                expectState(state(), states.front(), "undone again");
            }
        }
    }
}

} // namespace
