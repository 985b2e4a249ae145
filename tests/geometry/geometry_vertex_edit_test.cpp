// Drawing tools and vertex editing of geometry figures: rows added click by click, closing a
// path by dropping an end on the other, vertex and control-point drags, the spline handles,
// deleting vertices, truncating sections, and undo and redo of every geometry kind.

#include "document/edit_record.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "figure_snapshot.h"
#include "geometry/figure/geometry_records.h"
#include "geometry_figure_fixtures.h"
#include "platform/gdi/gdi_types.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

/// A path row that notes the selection code each DrawHandles call gets.
class CCodeRow : public CPathRow {
public:
    using CPathRow::CPathRow;
    // Draws nothing and only appends, so a test has to clear the list between two calls it wants
    // to tell apart.
    void DrawHandles(int selection, int /*column*/) override { codes.push_back(selection); }
    std::vector<int> codes;
};

// Adds the order of calls that a drag needs to the figure fixture: choose the track mode, call
// Track, call ApplyTracking, recalculate, then return to mode -1. In mode 8 the current row
// follows the pointer and ApplyTracking gets a page point; in modes 5 and 11 the listed vertices
// move and it gets a vector. Mixing these up would move a point to the wrong place.
class VertexEditTest : public GeometryFigureTest {
public:
    // A vertex tool is the default because marks and spline handles are shown only with such
    // tools; a test that needs another one sets it itself.
    VertexEditTest() { m_Context.SetToolCode(FigureToolCode::Line); }

    /// A figure as a drawing tool makes it: one section with its Start row at the page point,
    /// the current row.
    CGeometryFigure& NewToolFigure(CDPoint pagePoint)
    {
        auto figure = std::make_unique<CGeometryFigure>(&Root(), pagePoint);
        // Keeps access to the figure after the root has taken ownership of it.
        CGeometryFigure& added = *figure;
        Root().AddChild(std::move(figure));
        added.SetTrackMode(-1);
        return added;
    }

    /// Runs the edit inside one undo step and one change; the step is kept.
    void Step(const std::function<void()>& edit) { ASSERT_TRUE(GeometryFigureTest::Step(edit)); }

    /// One press of a drawing tool and the drag of the new point to `to` (view order: the row
    /// is added, then the point follows the pointer in mode 8).
    CGeometryRow* Click(CGeometryFigure& figure, int kind, CDPoint at, CDPoint to,
                        CDPoint second = {})
    {
        // Returns null for a kind that cannot be drawn, so callers that depend on the row should
        // check it. The mode is set after the row exists, since Track and ApplyTracking work on
        // the figure's current row and get no vertices to move.
        CGeometryRow* row = figure.AddDrawnRow(at, kind, second);
        figure.SetTrackMode(8);
        figure.Track(m_NoVertices);
        figure.ApplyTracking(to, nullptr);
        return row;
    }

    /// The release of a tool drag: recalculation and the end of the track mode.
    void Release(CGeometryFigure& figure)
    {
        // The recalculation runs while the track mode is still 8, and the mode is ended only
        // afterwards. After a finished line the figure has no current row, no current section and
        // no drag index.
        figure.RecalcAfterChange(nullptr);
        figure.SetTrackMode(-1);
    }

    /// A drag of listed vertices by a page vector in mode 5 or 11, recorded with kind 15.
    void DragVertices(CGeometryFigure& figure, int mode, VertexList& vertices, CDPoint vector)
    {
        // Must be read before the drag, since dropping one end on the other can close a section
        // and change these flags.
        const std::vector<BYTE> closed = figure.GetClosedFlags();
        figure.SetTrackMode(mode);
        figure.Track(vertices);
        figure.ApplyTracking(vector, &vertices);
        figure.RecalcAfterChange(&vertices);
        figure.SetTrackMode(-1);
        auto payload = std::make_unique<PointBytesPayload>();
        // Stores the way back, not the way taken: a drag by (15, -10) is recorded as (-15, 10).
        payload->vector = CDPoint(-vector.x, -vector.y);
        // Copied after the recalculation, which may rewrite the list when a section closes, so the
        // record names the rows as they are called afterwards.
        payload->vertices = vertices;
        payload->closed = closed;
        // Has to run inside Step, so that this record and those made by the drag itself are undone
        // together.
        m_Document.RecordEdit(std::make_unique<CEditRecord>(GeometryEditKind::MoveVertices, &figure,
                                                            std::move(payload)));
    }

    void ExpectUndoRedo(CGeometryFigure& figure, const GeometrySnapshot& before,
                        const GeometrySnapshot& after, double tolerance = 1e-7)
    {
        // The second round shows that undoing and redoing leave the records usable again. The
        // figure ends in the redone state, and the edit must be the latest step in the history.
        for (int round = 0; round < 2; ++round) {
            m_Document.Undo();
            const GeometrySnapshot undone = TakeSnapshot(figure);
            EXPECT_TRUE(NearlyEqual(undone, before, tolerance))
                << "undo, round " << round << ": " << Describe(undone, before);
            m_Document.Redo();
            const GeometrySnapshot redone = TakeSnapshot(figure);
            EXPECT_TRUE(NearlyEqual(redone, after, tolerance))
                << "redo, round " << round << ": " << Describe(redone, after);
        }
    }

    static CDPoint Cells(const CGeometryRow& row, int part)
    {
        // The cast only makes the cells reachable for reading. A point takes two neighbouring
        // cells, so part X gives X and Y, part A gives A and B, and part C gives C and D.
        auto& mutableRow = const_cast<CGeometryRow&>(row);
        return {mutableRow.GetCell(part)->GetValue(), mutableRow.GetCell(part + 1)->GetValue()};
    }

    static void ExpectNearPoint(CDPoint actual, CDPoint expected, double tolerance = 1e-9)
    {
        // Compares each axis alone, so a point may be off by the tolerance in both directions at
        // once.
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    static std::vector<CDPoint> PagePoints(CGeometryFigure& figure, int section)
    {
        // Page coordinates are used because local ones depend on the figure's frame, and an edit
        // that refits the figure may change that frame while the points stay where they are on the
        // page.
        std::vector<CDPoint> points;
        for (const auto& row : figure.GetSections()[static_cast<std::size_t>(section)]->m_Rows)
            points.push_back(figure.LocalToPage(row->GetEndPoint()));
        return points;
    }

    static void ExpectPagePoints(CGeometryFigure& figure, int section,
                                 const std::vector<CDPoint>& expected, double tolerance = 1e-6)
    {
        const std::vector<CDPoint> points = PagePoints(figure, section);
        // A failed ASSERT leaves only this helper, not the calling test; it is here to protect the
        // indexing below.
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i);
            ExpectNearPoint(points[i], expected[i], tolerance);
        }
    }

    static std::vector<int> KindsOf(const CGeometryFigure& figure, int section)
    {
        // Gives plain numbers that tests compare with literals: 0 is Start, 1 is LineTo, 4 is
        // SplineKnot and 5 is SplineStart.
        std::vector<int> kinds;
        for (const auto& row : figure.GetSections()[static_cast<std::size_t>(section)]->m_Rows)
            kinds.push_back(row->GetKind());
        return kinds;
    }

    // Stays empty and stands for a call in which no vertex is listed.
    VertexList m_NoVertices;
};

// ---- Drawing tools

TEST_F(VertexEditTest, ALineToolPolylineOfFourClicks)
{
    CGeometryFigure& figure = NewToolFigure({100, 100});
    // Three clicks make a path of four points, because the Start row already holds the first one.
    const std::vector<CDPoint> clicks = {{160, 100}, {160, 140}, {220, 150}};
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        CGeometryRow* row = Click(figure, RowKind::LineTo, clicks[i], clicks[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(figure.GetCurRow(), row);
        EXPECT_EQ(row->GetRowIndex(), static_cast<int>(i) + 1);
        // The expected drag index is 1, 2 and 3 in turn, equal to the index of the row just added.
        EXPECT_EQ(figure.GetDragIndex(), i == 0 ? 1 : static_cast<int>(i) + 1);
    }
    Release(figure);
    EXPECT_EQ(KindsOf(figure, 0), (std::vector<int>{0, 1, 1, 1}));
    ExpectPagePoints(figure, 0, {{100, 100}, {160, 100}, {160, 140}, {220, 150}});
    // The last point lies 120 by 50 units from the first, far too distant for the path to close.
    EXPECT_FALSE(figure.GetSections()[0]->IsClosed());
    EXPECT_EQ(figure.GetCurRow(), nullptr) << "the drag of the last point ended the drawing";
    EXPECT_EQ(figure.GetCurSection(), -1);
    EXPECT_EQ(figure.GetDragIndex(), -1);
}

TEST_F(VertexEditTest, TheLineToolContinuesAPathFromItsFirstPoint)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{10, 10}, {50, 10}}); // Start at Q, LineTo
    HandleHit hit;
    // The last argument makes the figure take the hit, so that the row found becomes the current
    // one. AddDrawnRow then uses this row to decide which end of the path grows.
    ASSERT_TRUE(figure.GetHandleAt(figure.LocalToPage({10, 10}), hit, &m_NoVertices, TRUE));
    EXPECT_EQ(hit.kind, 10) << "an unselected end of an open path";
    ASSERT_EQ(figure.GetCurRow(), figure.GetSections()[0]->GetRow(0));
    figure.SetCurSection(0);

    const CDPoint p = figure.LocalToPage({10, 40});
    CGeometryRow* row = figure.AddDrawnRow(p, RowKind::LineTo, {});
    ASSERT_NE(row, nullptr);
    // The new point goes in front: it takes over the Start row, and the former first point is now
    // reached by a LineTo. The kinds thus read 0, 1, 1 as they would after adding at the end, and
    // only the points tell the two apart.
    EXPECT_EQ(KindsOf(figure, 0), (std::vector<int>{0, 1, 1}));
    ExpectPagePoints(figure, 0, {p, figure.LocalToPage({10, 10}), figure.LocalToPage({50, 10})});
    EXPECT_EQ(figure.GetCurRow(), figure.GetSections()[0]->GetRow(0))
        << "the Start row follows the pointer";
    // Putting a row in front shifts the others, so every stored index has to be renumbered to
    // match its position.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(figure.GetSections()[0]->GetRow(i)->GetRowIndex(), i);
}

TEST_F(VertexEditTest, ArcToolsAddTheirRowKinds)
{
    struct Case {
        const char* name;
        int tool;
        int kind;
        CDPoint second;
        // For an ArcTo the cells C and D hold the second point, which is compared in page
        // coordinates. For an EllipseTo they are compared as they stand and must be zero.
        CDPoint expectedCD;
    };
    const std::vector<Case> cases = {
        {"sector arc", FigureToolCode::Sector, RowKind::ArcTo, {150, 80}, {150, 80}},
        {"arc-tool quarter ellipse", FigureToolCode::Arc, RowKind::EllipseTo, {150, 80}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Context.SetToolCode(c.tool);
        CGeometryFigure& figure = NewToolFigure({100, 100});
        CGeometryRow* row = figure.AddDrawnRow({200, 100}, c.kind, c.second);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetKind(), c.kind);
        ExpectNearPoint(figure.LocalToPage(row->GetEndPoint()), {200, 100});
        const CDPoint cd = Cells(*row, RowPart::C);
        ExpectNearPoint(c.kind == RowKind::ArcTo ? figure.LocalToPage(cd) : cd, c.expectedCD);
    }
    // Any other kind adds nothing and changes no index.
    CGeometryFigure& figure = NewToolFigure({100, 100});
    // Gives the figure a current row, so that the check below can notice if a refused kind
    // replaces it.
    Click(figure, RowKind::LineTo, {150, 100}, {150, 100});
    const GeometrySnapshot before = TakeSnapshot(figure);
    CGeometryRow* current = figure.GetCurRow();
    for (int kind : {0, 6, -1, 42})
        EXPECT_EQ(figure.AddDrawnRow({10, 10}, kind, {}), nullptr) << kind;
    // Uses exact equality, not a tolerance, because a refused kind must not touch a single cell.
    EXPECT_EQ(TakeSnapshot(figure), before);
    EXPECT_EQ(figure.GetCurRow(), current);
}

TEST_F(VertexEditTest, ASplineReSmoothsItsLastKnotsWhileItGrows)
{
    m_Context.SetToolCode(FigureToolCode::Spline);
    const std::vector<CDPoint> points = {{20, 60}, {60, 20}, {110, 70}, {160, 30}};
    CGeometryFigure& figure = NewToolFigure(points[0]);
    // A spline begins with two rows on the same point, the Start and the SplineStart. That is why
    // four points end up as the five rows 0, 5, 4, 4, 4.
    figure.AddDrawnRow(points[0], RowKind::SplineStart, {});
    Click(figure, RowKind::SplineKnot, points[1], points[1]);
    for (std::size_t i = 2; i < points.size(); ++i) {
        // The press puts the knot at the previous point, the drag takes it on.
        Click(figure, RowKind::SplineKnot, points[i - 1], points[i]);
    }
    Release(figure);
    EXPECT_EQ(KindsOf(figure, 0), (std::vector<int>{0, 5, 4, 4, 4}));

    // The spline tool's smoothing gives the knots of a spline built with automatic handles.
    CGeometryFigure& reference = AddGeometryFigure();
    // Gives the second figure the same size, origin and pin, so that local coordinates mean the
    // same in both and cells can be compared directly.
    Place(reference, {.width = figure.Width.GetValue(),
                      .height = figure.Height.GetValue(),
                      .originX = figure.OriginX.GetValue(),
                      .originY = figure.OriginY.GetValue(),
                      .pinX = figure.LocPinX.GetValue(),
                      .pinY = figure.LocPinY.GetValue()});
    CGeometrySection& spline = AddSection(reference);
    AddRow(reference, spline, RowKind::Start, figure.PageToLocal(points[0]));
    AddRow(reference, spline, RowKind::SplineStart, figure.PageToLocal(points[0]), {0.0, 0.0});
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CDPoint local = figure.PageToLocal(points[i]);
        // Both handles start out on the knot itself; RecomputeHandles then works out their real
        // places.
        AddRow(reference, spline, RowKind::SplineKnot, local, {local.x, local.y, local.x, local.y});
    }
    // Runs only once all knots exist, as the smoothing of a knot may depend on its neighbours.
    // Rows 0 and 1 are not knots and are passed over.
    for (int i = 2; i < spline.GetRowCount(); ++i)
        spline.GetRow(i)->RecomputeHandles();
    // Rows 2 to 4 are the knots. Points must agree to 1e-6, while the handles, which are computed
    // from them, are given the wider limit of 1e-3.
    for (int row = 2; row <= 4; ++row) {
        SCOPED_TRACE(testing::Message() << "knot " << row);
        const CGeometryRow& drawn = *figure.GetSections()[0]->GetRow(row);
        const CGeometryRow& built = *spline.GetRow(row);
        ExpectNearPoint(Cells(drawn, RowPart::X), Cells(built, RowPart::X), 1e-6);
        ExpectNearPoint(Cells(drawn, RowPart::A), Cells(built, RowPart::A), 1e-3);
        ExpectNearPoint(Cells(drawn, RowPart::C), Cells(built, RowPart::C), 1e-3);
    }
}

// ---- Closing a path by dropping an end on the other

TEST_F(VertexEditTest, DroppingTheEndOnTheStartClosesWithinTheCaptureSquare)
{
    // Half the side of the capture square in page units, which follows the zoom.
    const double t = 10 * m_Context.GetScaleByZoom();
    struct Case {
        const char* name;
        // Rows in the path after the drop: Start, two lines and the dropped row make 4, while
        // Start and the dropped row alone make 2.
        int rows;
        CDPoint offset;
        bool closes;
    };
    // The corner case (t, -t) is about 1.41 t away in a straight line and still closes, so the
    // test is made for each axis alone and includes the limit itself. A path of two rows stays
    // open even when the drop hits the start exactly.
    const std::vector<Case> cases = {
        {"on the square's corner", 4, {t, -t}, true},
        {"on the square's edge", 4, {t, 0}, true},
        {"just outside", 4, {t * 1.001, 0}, false},
        {"a path of two rows", 2, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = NewToolFigure({100, 100});
        const CDPoint start = figure.LocalToPage(figure.GetSections()[0]->GetRow(0)->GetEndPoint());
        if (c.rows == 4) {
            Click(figure, RowKind::LineTo, {200, 100}, {200, 100});
            Click(figure, RowKind::LineTo, {200, 200}, {200, 200});
        }
        const CDPoint drop(start.x + c.offset.x, start.y + c.offset.y);
        Click(figure, RowKind::LineTo, drop, drop);
        Release(figure);
        const CGeometrySection& section = *figure.GetSections()[0];
        // Closing shows in three places that must agree: the section, the figure's own flag for
        // that section, and the fill cell, which turns to 1.
        EXPECT_EQ(section.IsClosed(), c.closes);
        EXPECT_EQ(figure.IsClosedSection(0), c.closes);
        EXPECT_EQ(section.m_Filled.GetByte(), c.closes ? 1 : 0);
        if (c.closes)
            ExpectNearPoint(section.m_Rows.back()->GetEndPoint(), section.m_Rows[0]->GetEndPoint());
    }
}

TEST_F(VertexEditTest, ClosingWhileDrawingARectangleOrEllipseKeepsTheDraggedRowsAuxCells)
{
    for (int action : {0, 3, 6}) {
        SCOPED_TRACE(action);
        m_Context.SetDragAction(action);
        CGeometryFigure& figure = NewToolFigure({100, 100});
        Click(figure, RowKind::LineTo, {200, 100}, {200, 100});
        Click(figure, RowKind::LineTo, {200, 200}, {200, 200});
        // The drop is 4 and 3 units from the start at (100, 100), near enough for the release to
        // close the path.
        CGeometryRow* last = Click(figure, RowKind::LineTo, {104, 103}, {104, 103});
        // Has to be read before the release, which moves the end point onto the start.
        const CDPoint middleBefore = Cells(*last, RowPart::A);
        Release(figure);
        ASSERT_TRUE(figure.GetSections()[0]->IsClosed());
        const CDPoint previous = figure.GetSections()[0]->GetRow(2)->GetEndPoint();
        const CDPoint start = figure.GetSections()[0]->GetRow(0)->GetEndPoint();
        const CDPoint middleNow = Cells(*last, RowPart::A);
        // With action 0 the cells A and B are put in the middle of the closed segment: from (200,
        // 200) to (100, 100) on the page that is (150, 150). With actions 3 and 6 they must stay
        // as the drag left them.
        if (action == 0)
            ExpectNearPoint(middleNow, {(previous.x + start.x) / 2, (previous.y + start.y) / 2});
        else
            ExpectNearPoint(figure.LocalToPage(middleNow), figure.LocalToPage(middleBefore), 1e-6);
    }
    m_Context.SetDragAction(0);
}

// ---- Vertex drags

TEST_F(VertexEditTest, DraggingAnEndPointIsUndoneAndRedone)
{
    CGeometryFigure& figure = AddGeometryFigure({.originX = 30, .originY = 40});
    Polyline(figure, {{0, 0}, {60, 0}, {60, 40}});
    Settle(figure);
    const GeometrySnapshot before = TakeSnapshot(figure);
    const std::vector<CDPoint> pointsBefore = PagePoints(figure, 0);
    // Each entry names a section, a row and a part of the row. Part 0 is the end point, so this is
    // the point at (60, 0).
    VertexList vertices = {{0, 1, 0}};
    Step([&] { DragVertices(figure, 5, vertices, {15, -10}); });
    // Only the listed point may move on the page; its neighbours keep their places even if the
    // figure is refitted round the new shape.
    ExpectPagePoints(
        figure, 0,
        {pointsBefore[0], {pointsBefore[1].x + 15, pointsBefore[1].y - 10}, pointsBefore[2]});
    const GeometrySnapshot after = TakeSnapshot(figure);
    ExpectUndoRedo(figure, before, after);
}

TEST_F(VertexEditTest, DraggingTheControlPointOfAStraightSegmentBendsItAndUndoStraightensIt)
{
    m_Context.SetToolCode(FigureToolCode::Sector);
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}});
    Settle(figure);
    // Part 1 is the control point of the segment. On a straight line it lies in the middle, here
    // at (30, 0), and the vector (0, 20) takes it to (30, 20).
    VertexList vertices = {{0, 1, 1}};
    Step([&] { DragVertices(figure, 11, vertices, {0, 20}); });
    EXPECT_EQ(figure.GetRowKind(0, 1), RowKind::ArcTo);
    ExpectNearPoint(Cells(*figure.GetSections()[0]->GetRow(1), RowPart::A), {30, 20}, 1e-6);
    // The change from line to arc has its own record in the step, beside the one that DragVertices
    // adds. Without it, undo could move the point back but would leave an arc.
    ASSERT_EQ(m_Document.GetDrawing().GetUndoHistory().GetCurrentStep()->GetAt(1)->GetKind(),
              GeometryEditKind::SetRowKind);

    m_Document.Undo();
    // The row is fetched anew for each check, so the test does not assume that the change of kind
    // keeps the same row object.
    EXPECT_EQ(figure.GetRowKind(0, 1), RowKind::LineTo);
    ExpectNearPoint(Cells(*figure.GetSections()[0]->GetRow(1), RowPart::A), {30, 0}, 1e-6);
    m_Document.Redo();
    EXPECT_EQ(figure.GetRowKind(0, 1), RowKind::ArcTo);
    ExpectNearPoint(Cells(*figure.GetSections()[0]->GetRow(1), RowPart::A), {30, 20}, 1e-6);
}

TEST_F(VertexEditTest, KnotDragsKeepTheHandlesMirrored)
{
    m_Context.SetToolCode(FigureToolCode::Spline);
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSection(figure);
    AddRow(figure, section, RowKind::Start, {0, 0});
    AddRow(figure, section, RowKind::SplineStart, {0, 0}, {10, 10});
    // The four extra values are the incoming handle (A, B) and the outgoing one (C, D). Here they
    // lie at equal distances on opposite sides of the knot.
    AddRow(figure, section, RowKind::SplineKnot, {50, 50}, {40, 40, 60, 60});
    AddRow(figure, section, RowKind::SplineKnot, {100, 0}, {90, 10, 110, -10});
    CGeometryRow& knot = *section.GetRow(2);
    figure.SetCurRow(&knot);
    figure.SetTrackMode(8);

    // The outgoing handle to Q: (C, D) = Q and (A, B) = 2P - Q.
    figure.SetDragIndex(2);
    // With the knot at (50, 50) the incoming handle has to land on (30, 55).
    const CDPoint q(70, 45);
    figure.ApplyTracking(figure.LocalToPage(q), nullptr);
    ExpectNearPoint(Cells(knot, RowPart::C), q);
    ExpectNearPoint(Cells(knot, RowPart::A), {2 * 50 - q.x, 2 * 50 - q.y});

    // The knot moved by a vector carries both handles along.
    figure.SetDragIndex(0);
    // Read after the first drag, as the handles are no longer where the rows were built. The knot
    // goes from (50, 50) to (55, 42), so both handles must shift by (5, -8).
    const CDPoint a = Cells(knot, RowPart::A);
    const CDPoint c = Cells(knot, RowPart::C);
    figure.ApplyTracking(figure.LocalToPage({55, 42}), nullptr);
    ExpectNearPoint(Cells(knot, RowPart::X), {55, 42});
    ExpectNearPoint(Cells(knot, RowPart::A), {a.x + 5, a.y - 8});
    ExpectNearPoint(Cells(knot, RowPart::C), {c.x + 5, c.y - 8});

    // The arrow-key nudge mirrors the incoming handle.
    figure.SetTrackMode(6);
    // Setting the incoming handle directly to (45, 30) breaks the symmetry on purpose. The nudge
    // by (2, 3) puts the knot at (57, 45) and this handle at (47, 33), and the outgoing one must
    // then be mirrored to (67, 57).
    knot.GetCell(RowPart::A)->SetValue(45);
    knot.GetCell(RowPart::B)->SetValue(30);
    knot.OffsetPart({2, 3}, 0);
    knot.UpdateAuxCells();
    ExpectNearPoint(Cells(knot, RowPart::C), {2 * 57 - 47, 2 * 45 - 33});
    figure.SetTrackMode(-1);
}

TEST_F(VertexEditTest, GuardedCellsKeepTheirValuesThroughOffsetsAndDragsOfEveryRowKind)
{
    using Build = std::function<CGeometrySection&(CGeometryFigure&)>;
    // The guarded formula gives 100, and the point that gets it already has X = 100 in each of
    // these builders. Guarding a point therefore does not move it, and any later change comes from
    // the offset or the drag.
    const Build fromTheGuardedPoint = [](CGeometryFigure& figure) -> CGeometrySection& {
        return Polyline(figure, {{100, 10}, {40, 40}});
    };
    const Build polyline = [](CGeometryFigure& figure) -> CGeometrySection& {
        return Polyline(figure, {{0, 0}, {100, 10}, {40, 40}});
    };
    const Build arc = [](CGeometryFigure& figure) -> CGeometrySection& {
        CGeometrySection& section = Polyline(figure, {{0, 0}});
        AddRow(figure, section, RowKind::ArcTo, {100, 10}, {50, -20});
        return section;
    };
    const Build ellipse = [](CGeometryFigure& figure) -> CGeometrySection& {
        CGeometrySection& section = Polyline(figure, {{0, 0}});
        AddRow(figure, section, RowKind::EllipseTo, {100, 10}, {50, -20, 2, 0});
        return section;
    };
    const Build splineFromTheGuardedPoint = [](CGeometryFigure& figure) -> CGeometrySection& {
        return AddSpline(figure, {{100, 10}, {150, 40}, {200, 10}});
    };
    const Build spline = [](CGeometryFigure& figure) -> CGeometrySection& {
        return AddSpline(figure, {{0, 0}, {100, 10}, {200, 10}});
    };
    struct Case {
        const char* what;
        Build build;
        int row;
        int guarded; // the part of the guarded cell
        int moved;   // the part that is offset and dragged
    };
    // In the last two rows the guarded handle is not the one being moved. Moving one handle
    // mirrors the other, so this shows that the mirroring also respects the guard.
    const Case cases[] = {
        {"Start", fromTheGuardedPoint, 0, RowPart::X, 0},
        {"LineTo", polyline, 1, RowPart::X, 0},
        {"ArcTo", arc, 1, RowPart::X, 0},
        {"EllipseTo", ellipse, 1, RowPart::X, 0},
        {"SplineStart point", splineFromTheGuardedPoint, 1, RowPart::X, 0},
        {"SplineStart handle", splineFromTheGuardedPoint, 1, RowPart::A, 1},
        {"SplineKnot point", spline, 2, RowPart::X, 0},
        {"SplineKnot incoming handle", spline, 2, RowPart::A, 1},
        {"SplineKnot incoming handle mirrored", spline, 2, RowPart::A, 2},
        {"SplineKnot outgoing handle mirrored", spline, 2, RowPart::C, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeometryFigure& figure = AddGeometryFigure();
        CGeometrySection& section = c.build(figure);
        CGeometryRow& row = *section.GetRow(c.row);
        CCell& cell = *row.GetCell(c.guarded);
        // The leading equals sign of the formula is what makes the cell guarded once compiled, as
        // the checks below confirm before anything is moved.
        cell.SetFormula("=100");
        ASSERT_TRUE(cell.Compile(&figure));
        ASSERT_TRUE(cell.IsGuarded());
        cell.ForceRecalc();
        ASSERT_EQ(cell.GetValue(), 100);
        const bool knot = row.GetRowType() == RowType::SplineKnot;
        // A knot's handles keep their offsets from a point that cannot move.
        const auto handleOffsets = [&row]() {
            const double x = row.X.GetValue();
            return std::vector<double>{row.GetCell(RowPart::A)->GetValue() - x,
                                       row.GetCell(RowPart::C)->GetValue() - x};
        };
        // Taken after the guard is in place and before the first move, so it is the state that
        // both moves must preserve.
        const std::vector<double> offsets = knot ? handleOffsets() : std::vector<double>{};

        // The drag works on the current row, and the drag index chooses which part of it follows
        // the pointer.
        figure.SetCurRow(&row);
        figure.SetDragIndex(c.moved);
        figure.SetTrackMode(8);
        row.OffsetPart({3, 4}, c.moved);
        EXPECT_EQ(cell.GetValue(), 100) << "offset";
        // A part covers two cells, so part 2 begins at cell 4, which is C. It is read after the
        // offset and serves only to aim the drag below.
        const CDPoint from = Cells(row, 2 * c.moved); // X, A or C with the next cell
        // The target x of 120 differs from the guarded 100, so a write that ignored the guard
        // would show. The y moves by 5 to make it a real drag.
        row.MoveEndPointTo(figure.LocalToPage({120, from.y + 5}));
        EXPECT_EQ(cell.GetValue(), 100) << "drag";
        if (knot && c.guarded == RowPart::X) {
            EXPECT_EQ(handleOffsets(), offsets);
        }
        figure.SetTrackMode(-1);
    }
}

TEST_F(VertexEditTest, ToolMarksTakeInTheSplineHandlesAndUnderTheArcToolsTheEllipseAxisHandles)
{
    CGeometryFigure& figure =
        AddGeometryFigure({.width = 300, .height = 100, .originX = 40, .originY = 30});
    figure.SetParentTransform(Root().GetChildTransform());
    CGeometrySection& spline = AddSection(figure);
    AddRow(figure, spline, RowKind::Start, {0, 0});
    // The handle (-20, 30) lies outside the path, as do some of the knots' handles, so a rectangle
    // built from the points alone would be too small.
    AddRow(figure, spline, RowKind::SplineStart, {0, 0}, {-20, 30});
    AddRow(figure, spline, RowKind::SplineKnot, {50, 50}, {30, 80, 70, 20});
    AddRow(figure, spline, RowKind::SplineKnot, {100, 0}, {90, -30, 110, 30});
    CGeometrySection& ellipse = Polyline(figure, {{200, 0}});
    // C = 5: the axis handles lie 2 x 20 = 40 either side of (250, 20).
    AddRow(figure, ellipse, RowKind::EllipseTo, {300, 0}, {250, 20, 5, 0});
    Recalc(figure);

    // The union of the boxes reaching 1.0 page unit round each local point.
    const auto boxesAround = [&figure](std::initializer_list<CDPoint> points) {
        // Starts from the first point's own box and not from a blank rectangle, so that no corner
        // enters the union without belonging to a point. The list must not be empty.
        const CDPoint first = figure.LocalToPage(*points.begin());
        CDRect box(first.x - 1, first.y - 1, first.x + 1, first.y + 1);
        for (const CDPoint point : points) {
            const CDPoint page = figure.LocalToPage(point);
            box.left = std::min(box.left, page.x - 1);
            box.top = std::min(box.top, page.y - 1);
            box.right = std::max(box.right, page.x + 1);
            box.bottom = std::max(box.bottom, page.y + 1);
        }
        return box;
    };
    const CDRect handles = boxesAround({{-20, 30}, {30, 80}, {70, 20}, {90, -30}, {110, 30}});
    // The two added points are the ends of the ellipse's axis. (290, 20) widens the rectangle to
    // the right, while (210, 20) falls inside it.
    const CDRect withAxis =
        boxesAround({{-20, 30}, {30, 80}, {70, 20}, {90, -30}, {110, 30}, {290, 20}, {210, 20}});
    struct Case {
        int tool;
        CDRect expected;
    };
    // Only the two arc tools take in the axis ends, and the select tool adds nothing, so its
    // rectangle must stay as it was created.
    const Case cases[] = {
        {FigureToolCode::Spline, handles},       {FigureToolCode::Line, handles},
        {FigureToolCode::InsertVertex, handles}, {FigureToolCode::Arc, withAxis},
        {FigureToolCode::Sector, withAxis},      {FigureToolCode::Select, CDRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // A fresh rectangle for each tool, because the call extends what it is given and marks of
        // an earlier tool would remain in it.
        CDRect rect;
        figure.AddToolMarksToRect(rect, c.tool);
        EXPECT_NEAR(rect.left, c.expected.left, 1e-9);
        EXPECT_NEAR(rect.top, c.expected.top, 1e-9);
        EXPECT_NEAR(rect.right, c.expected.right, 1e-9);
        EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-9);
    }
}

TEST_F(VertexEditTest, AListWithRow0AndTheLastRowOfAClosingSectionNamesRow0Afterwards)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {60, 0}, {60, 40}, {3, 2}});
    Settle(figure);
    // Both ends move together by (10, 10), so the gap of (3, 2) between them stays the same and is
    // small enough to close the path.
    VertexList vertices = {{0, 0, 0}, {0, 3, 0}};
    Step([&] { DragVertices(figure, 5, vertices, {10, 10}); });
    EXPECT_TRUE(figure.GetSections()[0]->IsClosed());
    EXPECT_TRUE(figure.IsClosedSection(0));
    // The list is changed in place. Once the path is closed, its last point and its first are one
    // vertex, which is named by row 0, so both entries now read the same.
    EXPECT_EQ(vertices, (VertexList{{0, 0, 0}, {0, 0, 0}}));
}

TEST_F(VertexEditTest, GetHandleAtAnswersTheCodeOfTheEndOrPointHit)
{
    struct Case {
        const char* name;
        int tool;
        bool locked;
        VertexList vertices;
        CDPoint local;
        BOOL answer;
        int code;
        int part;
        int row;
        // The value -2 is set before each call as a mark that no valid part uses.
        int dragIndex; // after the take; -2: unchanged
    };
    // Code 10 stands for an open end that is not listed, 5 for a point that is listed or lies
    // inside the path, and 11 for a handle. The point (97, 37) is 3 units from the last knot and 2
    // from its incoming handle on each axis, and the handle is answered. Under the insert-vertex
    // tool (108, 48) gives the knot's own point, although its outgoing handle at (105, 45) is
    // nearer.
    const std::vector<Case> cases = {
        {"an unlisted first point", FigureToolCode::Line, false, {}, {0, 0}, TRUE, 10, 0, 0, 0},
        {"a listed first point",
         FigureToolCode::Line,
         false,
         {{0, 0, 0}},
         {0, 0},
         TRUE,
         5,
         0,
         0,
         -2},
        {"an unlisted end under the insert-vertex tool",
         FigureToolCode::InsertVertex,
         false,
         {},
         {108, 48},
         TRUE,
         5,
         0,
         4,
         -2},
        {"the incoming handle of the last knot",
         FigureToolCode::Spline,
         false,
         {},
         {97, 37},
         TRUE,
         11,
         1,
         4,
         1},
        {"a middle vertex", FigureToolCode::Line, false, {}, {40, 1}, TRUE, 5, 0, 1, 0},
        {"locked vertices", FigureToolCode::Line, true, {}, {0, 0}, FALSE, -1, -1, -1, -2},
        {"nothing near", FigureToolCode::Line, false, {}, {70, 70}, FALSE, -1, -1, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Context.SetToolCode(c.tool);
        CGeometryFigure& figure = AddGeometryFigure({.originX = 20, .originY = 30});
        CGeometrySection& section = Polyline(figure, {{0, 0}, {40, 0}});
        // The SplineStart shares (40, 0) with the line before it. The hit at (40, 1) must answer
        // row 1, the earlier of the two.
        AddRow(figure, section, RowKind::SplineStart, {40, 0}, {50, 10});
        AddRow(figure, section, RowKind::SplineKnot, {70, 20}, {60, 15, 80, 25});
        AddRow(figure, section, RowKind::SplineKnot, {100, 40}, {95, 35, 105, 45});
        // The distances in the table are chosen for a capture distance of 10, so the test makes
        // sure of it first.
        ASSERT_DOUBLE_EQ(figure.GetCaptureDistance(), 10.0);
        figure.SetLockVertex(c.locked ? TRUE : FALSE);
        figure.SetDragIndex(-2);
        figure.SetCurRow(nullptr);
        HandleHit hit;
        EXPECT_EQ(figure.GetHandleAt(figure.LocalToPage(c.local), hit, &c.vertices, TRUE),
                  c.answer);
        // On a miss the figure must not have taken a row, and the contents of hit are not looked
        // at.
        if (!c.answer) {
            EXPECT_EQ(figure.GetCurRow(), nullptr);
            continue;
        }
        EXPECT_EQ(hit.kind, c.code);
        EXPECT_EQ(hit.index, c.part);
        EXPECT_EQ(figure.GetCurRow(), section.GetRow(c.row));
        EXPECT_EQ(figure.GetCurSection(), 0);
        EXPECT_EQ(figure.GetDragIndex(), c.dragIndex);
    }
}

TEST_F(VertexEditTest, SelectionCodesCountAtMostTwoEntriesPerRow)
{
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSection(figure);
    AddRow(figure, section, RowKind::Start, {0, 0});
    // Built by hand, since the row has to be of the noting class. The section then takes
    // ownership, and the cast back is valid because the object was created as a CCodeRow just
    // here.
    auto row = std::make_unique<CCodeRow>(&figure, 1, &section, 0, RowKind::LineTo);
    CCodeRow& coded = static_cast<CCodeRow&>(section.AppendRow(std::move(row)));
    struct Case {
        VertexList vertices;
        BOOL plain;
        int code;
    };
    // The entries for parts 0 and 1 together give 11, and a third entry for the same row does not
    // change that. A single entry for part 2 gives 2, an entry for another row counts for nothing,
    // and the plain form gives 0 whatever is listed.
    const std::vector<Case> cases = {
        {{{0, 1, 0}, {0, 1, 1}}, FALSE, 11},
        {{{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}, FALSE, 11},
        {{{0, 1, 2}}, FALSE, 2},
        {{{0, 0, 0}}, FALSE, 0},
        {{{0, 1, 0}, {0, 1, 1}}, TRUE, 0},
    };
    for (const Case& c : cases) {
        coded.codes.clear();
        figure.DrawMarks(&c.vertices, c.plain);
        // Comparing the whole list also checks that one DrawMarks call asks the row exactly once.
        EXPECT_EQ(coded.codes, (std::vector<int>{c.code}));
    }
    // While a drag tracks, and with a tool that does not edit vertices, no row is asked.
    coded.codes.clear();
    // The same list gave code 11 above, so an empty list of codes can only come from the track
    // mode and, further down, from the tool.
    figure.SetTrackMode(5);
    figure.DrawMarks(&cases[0].vertices, FALSE);
    figure.SetTrackMode(-1);
    m_Context.SetToolCode(FigureToolCode::Select);
    figure.DrawMarks(&cases[0].vertices, FALSE);
    EXPECT_TRUE(coded.codes.empty());
}

TEST_F(VertexEditTest, SplineHandlesShowAndAreHitOnlyWithTheVertexTools)
{
    CGeometryFigure& figure = AddGeometryFigure();
    AddSpline(figure, {{10, 10}, {60, 40}, {110, 10}});
    Recalc(figure);
    CGeometryRow& knot = *figure.GetSections()[0]->GetRow(2);
    // The incoming handle of the middle knot, the exact spot that is tested with each tool.
    const CDPoint handle = Cells(knot, RowPart::A);
    CTestSurface picture(200, 100, RGB(255, 255, 255));
    // The context only points to the surface's device context, so it has to be detached again
    // before the surface goes out of scope.
    m_Context.SetDC(&picture.GetDC());
    for (int tool : {FigureToolCode::Select, FigureToolCode::Rectangle, FigureToolCode::Text,
                     FigureToolCode::Spline, FigureToolCode::Line, FigureToolCode::Sector,
                     FigureToolCode::Arc, FigureToolCode::InsertVertex}) {
        SCOPED_TRACE(tool);
        m_Context.SetToolCode(tool);
        const bool shows = tool == FigureToolCode::Spline || tool == FigureToolCode::Line ||
                           tool == FigureToolCode::Sector || tool == FigureToolCode::Arc ||
                           tool == FigureToolCode::InsertVertex;
        HandleHit hit;
        // Hit testing and drawing are checked with the same expectation, because a handle that
        // could be hit but not seen, or seen but not hit, would confuse the user.
        EXPECT_EQ(knot.HitTestVertex(handle, hit, FALSE) != 0, shows);
        if (shows) {
            EXPECT_EQ(hit.index, 1);
            EXPECT_EQ(hit.kind, RowHandleKind::ControlPoint);
        }
        // Drops the calls noted for the tool before, so that whatever is found afterwards was
        // drawn with this one.
        picture.GetDC().ClearCalls();
        for (const auto& row : figure.GetSections()[0]->m_Rows)
            row->DrawHandles(0, 0);
        EXPECT_EQ(!picture.GetDC().GetCalls().empty(), shows);
    }
    // A handle exactly t away on both axes is still hit.
    m_Context.SetToolCode(FigureToolCode::Spline);
    // The same limit as for closing a path: each axis is compared alone and the limit itself still
    // counts.
    const double t = 10 * m_Context.GetScaleByZoom();
    HandleHit hit;
    EXPECT_TRUE(knot.HitTestVertex({handle.x + t, handle.y - t}, hit, FALSE));
    m_Context.SetDC(nullptr);
}

TEST_F(VertexEditTest, DrawTrackingTwiceLeavesThePictureUnchanged)
{
    m_Context.SetToolCode(FigureToolCode::Spline);
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{10, 10}, {80, 10}, {80, 60}});
    AddSpline(figure, {{10, 80}, {60, 60}, {110, 90}});
    Recalc(figure);
    CTestSurface picture(160, 120, RGB(255, 255, 255));
    m_Context.SetDC(&picture.GetDC());
    CGdiSurface& surface = *m_Context.GetSurface();
    // In this mode a pixel becomes the inverse of pen XOR screen, so drawing the same line twice
    // gives back the old pixel. The feedback can thus be removed by drawing it again, provided
    // that both calls draw exactly the same.
    surface.SetROP2(R2_NOTXORPEN);
    const auto pixels = [&picture] {
        std::vector<COLORREF> all;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                all.push_back(picture.GetPixel(x, y));
        return all;
    };
    const std::vector<COLORREF> blank = pixels();
    // Names the middle point of the polyline and the incoming handle of the spline's middle knot,
    // so each mode has both kinds of part in its list.
    VertexList vertices = {{0, 1, 0}, {1, 2, 1}};
    for (int mode : {5, 11}) {
        SCOPED_TRACE(mode);
        figure.SetTrackMode(mode);
        figure.DrawTracking(&vertices);
        // Without this check a DrawTracking that draws nothing would also pass the comparison with
        // the blank picture.
        EXPECT_NE(pixels(), blank) << "the feedback shows";
        figure.DrawTracking(&vertices);
        EXPECT_EQ(pixels(), blank);
    }
    // Mode 8 works from the current row, so the list of vertices may be null.
    figure.SetCurRow(figure.GetSections()[0]->GetRow(2));
    figure.SetTrackMode(8);
    figure.DrawTracking(nullptr);
    EXPECT_NE(pixels(), blank);
    figure.DrawTracking(nullptr);
    EXPECT_EQ(pixels(), blank);
    figure.SetTrackMode(-1);
    // The context must not keep a pointer to the surface, which is destroyed at the end of the
    // test.
    m_Context.SetDC(nullptr);
}

// ---- Deleting vertices

TEST_F(VertexEditTest, DeletingVerticesKeepsThePathSound)
{
    struct Case {
        const char* name;
        std::function<void(VertexEditTest&, CGeometryFigure&)> build;
        int row;
        std::vector<int> kinds;
        // The points expected after the deletion, in the local coordinates that held before it.
        std::vector<CDPoint> points; // local
        bool closed;
        int filled;
    };
    // When the Start goes, the next point takes its place. In a closed path the Start moves to (0,
    // 30) instead, so that both ends still meet and the fill remains. A closed path of three rows
    // is left with two and becomes an open line without fill. Removing the only knot of a spline
    // also removes its SplineStart, as a spline needs a knot to run to.
    const std::vector<Case> cases = {
        {"the Start of an open path",
         [](VertexEditTest& t, CGeometryFigure& f) {
             t.Polyline(f, {{0, 0}, {40, 0}, {40, 30}});
         },
         0,
         {0, 1},
         {{40, 0}, {40, 30}},
         false,
         0},
        {"the Start of a closed path",
         [](VertexEditTest& t, CGeometryFigure& f) {
             t.Polygon(f, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
         },
         0,
         {0, 1, 1, 1},
         {{0, 30}, {40, 0}, {40, 30}, {0, 30}},
         true,
         1},
        {"one vertex of a closed three-row path",
         [](VertexEditTest& t, CGeometryFigure& f) {
             t.Polygon(f, {{0, 0}, {40, 0}});
         },
         1,
         {0, 1},
         {{40, 0}, {0, 0}},
         false,
         0},
        {"a knot after its SplineStart",
         [](VertexEditTest& t, CGeometryFigure& f) {
             CGeometrySection& s = t.Polyline(f, {{0, 0}, {20, 0}});
             AddRow(f, s, RowKind::SplineStart, {20, 0}, {25, 5});
             AddRow(f, s, RowKind::SplineKnot, {50, 20}, {40, 20, 60, 20});
             AddRow(f, s, RowKind::LineTo, {80, 20});
         },
         3,
         {0, 1, 1},
         {{0, 0}, {20, 0}, {80, 20}},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        c.build(*this, figure);
        // A second section that must stay as it is.
        Polyline(figure, {{0, 90}, {40, 90}});
        Settle(figure);
        const std::vector<CDPoint> otherBefore = PagePoints(figure, 1);
        const GeometrySnapshot before = TakeSnapshot(figure);
        // The pointer is used only for the call to DeleteVertex; the checks afterwards fetch rows
        // by index.
        CGeometryRow* row = figure.GetSections()[0]->GetRow(c.row);
        CDPoint expectedFirstPage = figure.LocalToPage(c.points[0]);
        // Converted to page coordinates before the deletion, because the figure may be refitted by
        // it and the local values would then mean other places.
        std::vector<CDPoint> expected;
        for (const CDPoint& point : c.points)
            expected.push_back(figure.LocalToPage(point));
        // No record is added beside this call, and yet the step can be undone: the deletion
        // records what it needs itself.
        Step([&] { EXPECT_TRUE(figure.DeleteVertex(row)); });
        EXPECT_EQ(KindsOf(figure, 0), c.kinds);
        ExpectPagePoints(figure, 0, expected, 1e-6);
        ExpectPagePoints(figure, 1, otherBefore, 1e-6);
        EXPECT_EQ(figure.GetSections()[0]->IsClosed(), c.closed);
        EXPECT_EQ(figure.IsClosedSection(0), c.closed);
        EXPECT_EQ(figure.GetSections()[0]->m_Filled.GetByte(), c.filled);
        ExpectNearPoint(figure.LocalToPage(figure.GetSections()[0]->GetRow(0)->GetEndPoint()),
                        expectedFirstPage, 1e-6);
        const GeometrySnapshot after = TakeSnapshot(figure);
        ExpectUndoRedo(figure, before, after);
    }
}

TEST_F(VertexEditTest, TheLastVertexOfTheOnlySectionIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(VertexEditTest&, CGeometryFigure&)> build;
        int row;
    };
    // Each of these deletions would leave the only section without a segment. In the splines the
    // single knot cannot go without its SplineStart, which would leave a lone Start row.
    const std::vector<Case> cases = {
        {"a line",
         [](VertexEditTest& t, CGeometryFigure& f) {
             t.Polyline(f, {{0, 0}, {9, 9}});
         },
         1},
        {"a spline of three rows",
         [](VertexEditTest& t, CGeometryFigure& f) {
             CGeometrySection& s = t.Polyline(f, {{0, 0}});
             AddRow(f, s, RowKind::SplineStart, {0, 0}, {5, 5});
             AddRow(f, s, RowKind::SplineKnot, {50, 20}, {40, 20, 60, 20});
         },
         2},
        {"the Start of a spline of three rows",
         [](VertexEditTest& t, CGeometryFigure& f) {
             CGeometrySection& s = t.Polyline(f, {{0, 0}});
             AddRow(f, s, RowKind::SplineStart, {0, 0}, {5, 5});
             AddRow(f, s, RowKind::SplineKnot, {50, 20}, {40, 20, 60, 20});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        c.build(*this, figure);
        const GeometrySnapshot before = TakeSnapshot(figure);
        // Runs outside a step, since a refusal has nothing to record. The exact comparison shows
        // that nothing was changed before the refusal.
        EXPECT_FALSE(figure.DeleteVertex(figure.GetSections()[0]->GetRow(c.row)));
        EXPECT_EQ(TakeSnapshot(figure), before) << Describe(TakeSnapshot(figure), before);
    }
}

TEST_F(VertexEditTest, DeletePointsRemovesARowOnceAndWholeSections)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    Polyline(figure, {{0, 60}, {40, 60}});
    Settle(figure);
    const GeometrySnapshot before = TakeSnapshot(figure);
    // Two entries name different parts of the same row 2, which must be removed once and not
    // twice, leaving 3 of 4 rows. The last entry takes a vertex of a section with only two rows,
    // so that whole section goes.
    VertexList vertices = {{0, 2, 0}, {0, 2, 1}, {1, 1, 0}};
    Step([&] { EXPECT_TRUE(figure.DeletePoints(vertices, 0)); });
    ASSERT_EQ(figure.GetGeometrySectionCount(), 1);
    EXPECT_EQ(figure.GetSections()[0]->GetRowCount(), 3);
    EXPECT_EQ(figure.GetCurRow(), nullptr);
    const GeometrySnapshot after = TakeSnapshot(figure);
    ExpectUndoRedo(figure, before, after);
    // An empty list deletes nothing and is answered with false.
    EXPECT_FALSE(figure.DeletePoints({}, 0));
    EXPECT_FALSE(figure.DeletePoints(vertices, 1));
}

TEST_F(VertexEditTest, UndoThenRedoOfADeletionReinsertsTheVeryRow)
{
    CGeometryFigure& figure = AddGeometryFigure();
    Polyline(figure, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    Settle(figure);
    CGeometryRow* row = figure.GetSections()[0]->GetRow(2);
    Step([&] { ASSERT_TRUE(figure.DeleteVertex(row)); });
    for (int round = 0; round < 2; ++round) {
        m_Document.Undo();
        // Compares addresses: undo must put back the same object and not a copy, as other records
        // may still refer to it. Its index has to be right again as well.
        EXPECT_EQ(figure.GetSections()[0]->GetRow(2), row);
        EXPECT_EQ(row->GetRowIndex(), 2);
        m_Document.Redo();
        EXPECT_EQ(figure.GetSections()[0]->GetRowCount(), 3);
        // After the redo, index 2 holds the row that used to follow. The old pointer is only
        // compared here, not followed.
        EXPECT_NE(figure.GetSections()[0]->GetRow(2), row);
    }
}

// ---- Truncation: the undo of rows a tool appended

TEST_F(VertexEditTest, TruncationUndoesAppendedRowsAndRedoPutsTheVeryRowsBack)
{
    struct Case {
        const char* name;
        bool fromStart;
    };
    for (const Case& c :
         {Case{"appended at the end", false}, Case{"continued from the start", true}}) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        Polyline(figure, {{0, 0}, {40, 0}});
        Settle(figure);
        const GeometrySnapshot before = TakeSnapshot(figure);
        // Collects the drawn rows as plain pointers, used at the end to recognise the very same
        // objects.
        std::vector<CGeometryRow*> added;
        Step([&] {
            figure.SetCurSection(0);
            // The current row decides which end grows: row 0 continues the path in front, the last
            // row behind.
            figure.SetCurRow(c.fromStart ? figure.GetSections()[0]->GetRow(0)
                                         : figure.GetSections()[0]->GetRow(1));
            // The count has to be taken before the loop adds rows, since the record needs the
            // length to which undo goes back, here 2.
            const int count = figure.GetSections()[0]->GetRowCount();
            for (const CDPoint& p : {CDPoint(60, 30), CDPoint(20, 50)}) {
                added.push_back(figure.AddDrawnRow(figure.LocalToPage(p), RowKind::LineTo, {}));
                // Written through the current row and not the returned pointer. When the path
                // grows in front, the current row is the Start, which holds the new point.
                figure.GetCurRow()->X.SetValue(p.x);
                figure.GetCurRow()->Y.SetValue(p.y);
                figure.GetCurRow()->UpdateFactors();
            }
            // The figure is refitted before the record is made, so that the step ends with its
            // final frame.
            figure.FitToContents();
            // The second argument of the payload tells the two cases apart: 1 for a path continued
            // in front, the old row count for one extended behind. The third is the old row count
            // in both.
            m_Document.RecordEdit(std::make_unique<CEditRecord>(
                GeometryEditKind::Truncate, &figure,
                std::make_unique<TruncatePayload>(0, c.fromStart ? 1 : count, count)));
        });
        ASSERT_EQ(figure.GetSections()[0]->GetRowCount(), 4);
        const GeometrySnapshot after = TakeSnapshot(figure);
        ExpectUndoRedo(figure, before, after);
        // Looks at the rows after the last redo. Snapshots compare values only, so copies with
        // equal cells would pass them but not this search.
        std::vector<CGeometryRow*> rows;
        for (const auto& row : figure.GetSections()[0]->m_Rows)
            rows.push_back(row.get());
        for (CGeometryRow* row : added)
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end())
                << "the very rows return";
    }
}

// ---- Random scripts

TEST_F(VertexEditTest, RandomScriptsUndoToTheFirstSnapshotAndRedoToTheLast)
{
    // Fixed seeds make a failing script repeatable, and the trace names the seed. The standard
    // does not prescribe how the distribution maps its numbers, so another library may run other
    // scripts.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1 and needs n to be at least 1, so the script relies on there being a
        // section, and in it a row, to choose from.
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        const auto coordinate = [&random] {
            return std::uniform_int_distribution<int>(0, 200)(random) * 1.0;
        };
        CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 200});
        // The number of sections is drawn once, in the loop's first part. That gives one to three
        // sections, each with a Start row and one to four lines.
        for (int s = 0, sections = 1 + pick(3); s < sections; ++s) {
            CGeometrySection& section = AddSection(figure);
            AddRow(figure, section, RowKind::Start, {coordinate(), coordinate()});
            for (int r = 0, rows = 1 + pick(4); r < rows; ++r)
                AddRow(figure, section, RowKind::LineTo, {coordinate(), coordinate()});
        }
        Settle(figure);
        const GeometrySnapshot first = TakeSnapshot(figure);
        // Entry i holds the figure after i steps, so entry 0 is the start and twelve steps give 13
        // entries.
        std::vector<GeometrySnapshot> states = {first};
        for (int step = 0; step < 12; ++step) {
            const int count = figure.GetGeometrySectionCount();
            const int s = pick(count);
            const int rows = figure.GetGeometryRowCount(s);
            Step([&] {
                switch (pick(6)) {
                case 0:
                    // The record names what undo has to do, not what was done: an appended row is
                    // recorded as one to detach. The cases for adding and detaching a section
                    // follow the same rule.
                    figure.AppendRow(s);
                    m_Document.RecordEdit(
                        std::make_unique<CEditRecord>(GeometryEditKind::DetachLastRow, &figure, s));
                    break;
                case 1:
                    // AddGeometrySection runs while the arguments are being evaluated, so the
                    // section exists and its index is known before the record is stored.
                    m_Document.RecordEdit(std::make_unique<CEditRecord>(
                        GeometryEditKind::DetachSection, &figure, figure.AddGeometrySection()));
                    break;
                // The deletion may be refused, for instance when only one segment is left. The
                // answer is ignored, and the step then changes nothing.
                case 2: figure.DeleteVertex(figure.GetSections()[s]->GetRow(pick(rows))); break;
                case 3: {
                    VertexList vertices = {{s, pick(rows), 0}};
                    // Each part of the vector lies between -100 and 100, so a drag may also happen
                    // to close a path.
                    DragVertices(figure, 5, vertices, {coordinate() - 100, coordinate() - 100});
                    break;
                }
                case 4:
                    // The last section stays, because the next step has to find one to work on.
                    if (count > 1) {
                        // The detached section lives on in the state, which the record takes over
                        // so that undo can put the same section back.
                        auto state = figure.DetachSection(s);
                        m_Document.RecordEdit(std::make_unique<CEditRecord>(
                            GeometryEditKind::ReattachSection, &figure, std::move(state)));
                    }
                    break;
                default: {
                    figure.SetCurSection(s);
                    figure.SetCurRow(figure.GetSections()[s]->m_Rows.back().get());
                    // A closed path has no free end to draw from, so the step leaves it alone.
                    // This break leaves the switch and goes on to the record after it.
                    if (figure.GetSections()[s]->IsClosed())
                        break;
                    figure.AddDrawnRow({coordinate(), coordinate()}, RowKind::LineTo, {});
                    figure.FitToContents();
                    m_Document.RecordEdit(std::make_unique<CEditRecord>(
                        GeometryEditKind::Truncate, &figure,
                        std::make_unique<TruncatePayload>(s, rows, rows)));
                    break;
                }
                }
                // Something must be recorded for the step to be kept.
                m_Document.RecordEdit(std::make_unique<CEditRecord>(4, &figure, 0));
            });
            Settle(figure);
            // Taken after Settle, so that each state is a fully recalculated one and can be
            // compared with what undo and redo bring back.
            states.push_back(TakeSnapshot(figure));
        }
        // Undoing step i must give state i - 1. The loop ends at 1, so the unsigned index never
        // drops below zero. ASSERT stops at the first difference, as each later state builds on
        // this one.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            m_Document.Undo();
            const GeometrySnapshot now = TakeSnapshot(figure);
            ASSERT_TRUE(NearlyEqual(now, states[i - 1], 1e-6))
                << "undo to state " << i - 1 << ": " << Describe(now, states[i - 1]);
        }
        // Goes forward again through every state, which also shows that the undos above left the
        // records fit for redo.
        for (std::size_t i = 1; i < states.size(); ++i) {
            m_Document.Redo();
            const GeometrySnapshot now = TakeSnapshot(figure);
            ASSERT_TRUE(NearlyEqual(now, states[i], 1e-6))
                << "redo to state " << i << ": " << Describe(now, states[i]);
        }
        // All seeds share one document, so the history is emptied to keep the steps of this figure
        // out of the next script.
        m_Document.GetDrawing().GetUndoHistory().Clear();
    }
}

} // namespace
