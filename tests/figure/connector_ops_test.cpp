/*
 * Exercises edits whose undo has to bring back a connector's routing together with its geometry:
 * format paste, section split and merge, a row drag and a vertex deletion. The tests take rows or
 * control positions beforehand, run the edit through Step so that it forms one undo step and one
 * change batch, and compare again after Undo. Edits that take over the rows leave the connector
 * straight, so the checks watch IsRouted as well as the positions.
 */
#include "connector_fixtures.h"
#include "document/edit_record.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST_F(ConnectorTest, ShownControlsAreCountedAndRecordedOnlyWhileRouted)
{
    // (0,0) to (100,300): one middle segment, control 0 shown.
    CConnectorFigure& routed = Connector({0, 0}, {100, 300});
    EXPECT_EQ(routed.CountShownControls(), 1);
    EXPECT_EQ(routed.RecordControlPositions(), 0); // no undo step running

    m_Document.BeginEdit();
    // The answer is the number of controls recorded, which matches the count of shown ones and is
    // 0 outside an undo step.
    EXPECT_EQ(routed.RecordControlPositions(), 1);
    m_Document.EndEdit();

    // The record holds the control's page position: dragging it away and undoing the step
    // puts it back.
    const CDPoint before = ControlOnPage(routed, 0);
    Step([&] { routed.MoveControl({80, 150}, 0); });
    ExpectNear(ControlOnPage(routed, 0), {80, 150}, 1e-6);
    m_Document.Undo();
    ExpectNear(ControlOnPage(routed, 0), before, 1e-6);

    CConnectorFigure& straight = Connector({0, 0}, {100, 300});
    // Without routing no control is shown, so even a running undo step gets nothing to record.
    Step([&] { straight.DropRouting(); });
    EXPECT_EQ(straight.CountShownControls(), 0);
    m_Document.BeginEdit();
    EXPECT_EQ(straight.RecordControlPositions(), 0);
    m_Document.EndEdit();
}

TEST_F(ConnectorTest, FormatPasteAndSectionEditsMakeARoutedConnectorStraightFirst)
{
    struct Case {
        const char* name;
        int mode;
        bool withSource;
        int answer;
        bool routedAfter;
    };
    // Routing is dropped just for mode 0 with a source. Mode 9 answers 0 and changes nothing, and
    // the other two answer 1 while the connector stays routed, so the answer alone does not tell
    // whether it became straight.
    const Case cases[] = {
        {"mode 9 refused", 9, true, 0, true},
        {"mode 0 with a source", 0, true, 1, false},
        {"mode 0 without a source", 0, false, 1, true},
        {"another mode", 3, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnectorFigure& connector = Connector({0, 0}, {100, 300});
        CBoxFigure& source = Box({300, 300});
        CFigure* sources[] = {&source};
        // Neither 0 nor 1, so an edit that never ran cannot pass as an answer.
        int answer = -1;
        Step([&] {
            answer = connector.PasteFormat(c.mode, c.withSource ? std::span<CFigure* const>(sources)
                                                                : std::span<CFigure* const>());
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(connector.IsRouted() != 0, c.routedAfter);
        if (!c.routedAfter) {
            m_Document.Undo();
            EXPECT_TRUE(connector.IsRouted());
            // Three controls come back although a single one is shown on this route; the hidden
            // ones are part of the restored state.
            EXPECT_EQ(connector.GetControls().size(), 3u);
        }
    }

    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "merge");
        CConnectorFigure& connector = Connector({0, 0}, {100, 300});
        Step([&] {
            if (split)
                connector.SplitGeometrySection(0, 2);
            else
                connector.MergeGeometrySections();
        });
        EXPECT_FALSE(connector.IsRouted());
        m_Document.Undo();
        EXPECT_TRUE(connector.IsRouted());
    }
}

// The current-row drag (track mode 8) of the geometry figure on a routed connector: the
// connector becomes straight first, the row follows the pointer, and one undo gives back the
// routed connector with its rows and controls.
TEST_F(ConnectorTest, ACurrentRowDragAfterStraighteningMovesTheRowAndUndoesInOneStep)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    const std::vector<CDPoint> rows = Rows(connector);
    const CDPoint control = ControlOnPage(connector, 0);
    CGeometrySection* section = connector.GetGeometrySection(0);
    ASSERT_NE(section, nullptr);
    // The route has six rows, so this is row 4 at (50,300).
    const int dragged = section->GetRowCount() - 2; // the end of the middle segment

    Step([&] {
        connector.SetCurRow(section->GetRow(dragged));
        connector.SetTrackMode(8);
        connector.BeginTracking(nullptr);
        // Calling through the base type makes name lookup find CGeometryFigure's own declarations
        // of the tracking functions, whatever the connector declares under the same names.
        CGeometryFigure& geometry = connector;
        // One list passes through Track, ApplyTracking and RecalcAfterChange in that order, so the
        // drag works on the same vertices throughout.
        VertexList vertices;
        geometry.Track(vertices);
        geometry.ApplyTracking(CDPoint(60, 250), &vertices);
        geometry.RecalcAfterChange(&vertices);
        // Drag mode and current row are reset inside the edit, before Step closes the change
        // batch, so the closing work does not see a drag still running.
        connector.SetTrackMode(-1);
        connector.SetCurRow(nullptr);
    });
    EXPECT_FALSE(connector.IsRouted());
    const std::vector<CDPoint> moved = Rows(connector);
    ASSERT_EQ(moved.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        if (static_cast<int>(i) == dragged)
            ExpectNear(moved[i], {60, 250}, 1e-6);
        else
            ExpectNear(moved[i], rows[i], 1e-6);
    }

    m_Document.Undo();
    EXPECT_TRUE(connector.IsRouted());
    ASSERT_EQ(connector.GetControls().size(), 3u);
    ExpectNear(ControlOnPage(connector, 0), control, 1e-6);
    ExpectRows(connector, rows);
}

// Deleted rows restored by their undo record: a straight 1-D connector applies its pending
// changes, so its frame follows the rows again.
TEST_F(ConnectorTest, RestoredVerticesOfAStraightConnectorAreBackInTheirPlace)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    Step([&] { connector.DropRouting(); });
    const std::vector<CDPoint> rows = Rows(connector);
    CGeometrySection* section = connector.GetGeometrySection(0);
    ASSERT_NE(section, nullptr);
    // Row 3 is the corner at (50,0), an inner vertex, so the ends of the connector stay where they
    // are.
    const int removed = 3;

    Step([&] { ASSERT_TRUE(connector.DeleteVertex(section->GetRow(removed))); });
    EXPECT_EQ(connector.GetGeometryRowCount(0), static_cast<int>(rows.size()) - 1);

    m_Document.Undo();
    EXPECT_EQ(connector.GetGeometryRowCount(0), static_cast<int>(rows.size()));
    ExpectRows(connector, rows);
    // A flag still set here would mean that the undo left an endpoint change waiting to be
    // applied.
    EXPECT_EQ(connector.GetChangeFlags() & ChangeBit::EndpointsMoved, 0u);
}

} // namespace
