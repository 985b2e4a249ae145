/*
 * Checks how a geometry figure keeps its derived state up to date: cached page points, closed
 * flags, size and dependent cells. Changes raise bits on the figure, and ProcessChangeFlags works
 * them off in a fixed order. Cells of other figures can read its row cells; between BeginChange
 * and EndChange such readers are first scheduled and then recalculated. The tests refresh or
 * recalculate a figure before they compare its cached points, and clear earlier bits where they
 * expect an exact set.
 */
#include "document/page.h"
#include "figure/link_registry.h"
#include "figure_draw_fixtures.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kExactPi = 3.14159265358979323846;

class GeometryRecalcTest : public DrawnFigureTest {
protected:
    /// The page points of every row's cached points, in order.
    static std::vector<CDPoint> PagePoints(const CProbeGeometryFigure& figure)
    {
        std::vector<CDPoint> points;
        for (const auto& section : figure.m_Sections) {
            for (const auto& row : section->m_Rows)
                points.insert(points.end(), row->GetPoints().begin(), row->GetPoints().end());
        }
        return points;
    }

    /// Cells of another figure reading the figure's cells by the names; a read cell counts as
    /// reported once the reader is scheduled.
    std::vector<CCell*> AddReaders(CGeometryFigure& figure, std::vector<std::string> names)
    {
        CProbeGeometryFigure& reader = AddGeometry();
        CGeometrySection& section = reader.AddPath({{0, 0}});
        std::vector<CCell*> cells;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Two names share a row, the even one in X and the odd one in Y, so a new row is
            // needed at index 2, 4 and so on. Four names fill the Start row and one LineTo.
            if (i > 0 && i % 2 == 0) {
                reader.AppendRowAt(section,
                                   std::make_unique<CPathRow>(&reader, section.GetRowCount(),
                                                              &section, 0, RowKind::LineTo),
                                   {0, 0});
            }
            CGeometryRow& row = *section.m_Rows.back();
            CCell& cell = i % 2 == 0 ? static_cast<CCell&>(row.X) : row.Y;
            // The prefix with the figure's id lets the cell read from another figure; a bare name
            // would refer to the reader itself.
            cell.SetFormula("ObjID" + std::to_string(figure.GetId()) + "." + names[i]);
            EXPECT_TRUE(cell.Compile(&reader)) << names[i];
            // The reader takes the current value at once, so tests can tell an old value from one
            // recalculated later.
            cell.ForceRecalc();
            // Rows are held by pointer, so the collected cell addresses stay valid while more rows
            // are appended.
            cells.push_back(&cell);
        }
        return cells;
    }

    static void ExpectSamePoints(const std::vector<CDPoint>& actual,
                                 const std::vector<CDPoint>& expected)
    {
        // Stops before the loop could index past the shorter list; the calling test itself goes
        // on.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectNear(actual[i], expected[i], 1e-6);
        }
    }
};

TEST_F(GeometryRecalcTest, ChangeBitsRunFitRowsTextThenTheBaseThenDefaultsAndClosedFlags)
{
    std::vector<std::string> log;
    CProbeGeometryFigure& figure = AddGeometry();
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 0}});
    auto row = std::make_unique<CLoggingRow>(&figure, 2, &section, 0, &log);
    // The reference is taken before the pointer is moved into the section. Ownership moves but the
    // row stays at its address, so it can still be used below.
    CLoggingRow& last = *row;
    figure.AppendRowAt(section, std::move(row), {0, 0});
    // The last row follows the first point: the path is closed, though its flag says not.
    last.X.SetFormula("Geometry1.X1");
    last.Y.SetFormula("Geometry1.Y1");
    ASSERT_TRUE(last.X.Compile(&figure));
    ASSERT_TRUE(last.Y.Compile(&figure));
    // The flag now contradicts the formulas, so a later 1 can come only from processing the bits.
    section.m_Closed = 0;
    figure.Refresh();

    // The log is attached after the refresh, so figure entries from the setup do not get into the
    // expected list.
    figure.m_Log = &log;
    figure.m_SkipFit = true; // the real fit clears bit 5; this one only shows its place
    last.m_Armed = true;
    figure.m_TextBlock->AddChangeFlags(1); // the text block has pending work
    // Bit 4 is not raised here; it has to come from the fit. The row and closed-flag steps in the
    // expected list therefore also show that bits set during processing are handled in the same
    // call.
    figure.AddChangeFlags(ChangeBit::FitToContents | ChangeBit::SizeChanged | ChangeBit::Handles);
    EXPECT_EQ(figure.ProcessChangeFlags(), 1);

    const std::vector<std::string> expected{
        "fit",                  // bit 26, which also sets bit 4
        "re-derive from cells", // bit 5
        "text flush",           // the text block's own bits
        "base: handles",        // the base processing: bit 6 ...
        "rederive rows",        // ... and bit 4
        "defaults (open)",      // bit 6 after the base, before the closed flags
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(section.m_Closed, 1); // bit 4 after the base
    // Nothing is left for a second call, neither in the figure nor in its text block.
    EXPECT_EQ(figure.GetChangeFlags(), 0u);
    EXPECT_EQ(figure.m_TextBlock->GetChangeFlags(), 0);
}

struct FitCase {
    const char* name;
    double angleDegrees;
    std::vector<CDPoint> path; // local points of one open path
    double width;              // expected Width and Height after the fit
    double height;
};

TEST_F(GeometryRecalcTest, FitToContentsMeasuresTheGeometryUnrotatedAndKeepsItOnThePage)
{
    // The sizes are the spans of the local points, whatever the angle: x from 10 to 90 and y from
    // 5 to 45 give 80 by 40, and -20 to 130 by -10 to 70 gives 150 by 80. A span of zero is
    // replaced by 1 at this scale.
    const FitCase cases[] = {
        // A rotated rectangle keeps its own size, not its rotated bounding box.
        {"rotated rectangle", 30, {{10, 5}, {90, 5}, {90, 45}, {10, 45}, {10, 5}}, 80, 40},
        // Rows outside the box grow it.
        {"rows outside the box", 0, {{-20, -10}, {130, 70}}, 150, 80},
        // A single point: one drawing unit each way.
        {"single point", 45, {{30, 20}}, 1.0, 1.0},
        // A flat path: its height is one drawing unit.
        {"flat path", 90, {{0, 25}, {60, 25}}, 60, 1.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The box starts as 100 by 50 with its pin in the middle. The fit changes the box, so pin
        // and origin have to move along with it or the turned figures would shift on the page.
        CProbeGeometryFigure& figure =
            AddGeometry({100, 50, 500, 300, c.angleDegrees, false, false, 50, 25});
        CGeometrySection& section = figure.AddPath({c.path.front()});
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            figure.AppendRowAt(section,
                               std::make_unique<CPathRow>(&figure, static_cast<int>(i), &section, 0,
                                                          RowKind::LineTo),
                               c.path[i]);
        }
        figure.Refresh();
        // The drawn points are recorded before the fit, as the fit must resize the box without
        // moving them.
        const std::vector<CDPoint> before = PagePoints(figure);

        figure.FitToContents();
        // The fit leaves bits behind. They are worked off and the geometry is recalculated before
        // the points are read, or the comparison could see the old cached ones.
        figure.ProcessChangeFlags();
        figure.RecalcGeometry();

        EXPECT_NEAR(figure.Width.GetValue(), c.width, 1e-9);
        EXPECT_NEAR(figure.Height.GetValue(), c.height, 1e-9);
        EXPECT_NEAR(figure.Angle.GetValue(), c.angleDegrees * kExactPi / 180, 1e-12);
        ExpectSamePoints(PagePoints(figure), before);
    }
}

TEST_F(GeometryRecalcTest, FitToContentsOfASinglePointGivesTheDrawingScale)
{
    Drawing().SetScaleFactor(20);
    // The context has to take up the new scale factor before the figure is measured.
    m_Context.RecalcScale();
    CProbeGeometryFigure& figure = AddGeometry();
    figure.AddPath({{30, 20}});
    figure.Refresh();
    figure.FitToContents();
    // A single point has no extent, so both sides become one drawing unit, which is 20 at this
    // scale instead of 1.
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 20);
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 20);
}

TEST_F(GeometryRecalcTest, FitToContentsLeavesOneDimensionalAndLockedFiguresAlone)
{
    for (const bool oneDimensional : {true, false}) {
        SCOPED_TRACE(oneDimensional ? "1-D" : "LockCalcWH");
        CProbeGeometryFigure& figure = AddGeometry();
        // The path reaches outside the 100 by 50 box on both axes, so a fit that ran in spite of
        // the guard would give 150 by 80.
        figure.AddPath({{-20, -10}, {130, 70}});
        figure.Refresh();
        if (oneDimensional)
            figure.Set2DFlag(FALSE);
        else
            figure.SetLockFlags(LockFlag::CalcWH);
        figure.FitToContents();
        EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 100);
        EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 50);
        // It is still marked for redraw.
        EXPECT_NE(figure.GetChangeFlags() & ChangeBit::Repaint, 0u);
        EXPECT_NE(figure.GetChangeFlags() & ChangeBit::Geometry, 0u);
    }
}

TEST_F(GeometryRecalcTest, SectionCellsSetTheirChangeBits)
{
    CProbeGeometryFigure& figure = AddGeometry();
    CGeometrySection& section = figure.AddRectangle(0, 0, 100, 50);
    struct Case {
        const char* name;
        CCell* cell;
        DWORD bits;
        bool selectionRefresh;
    };
    // Row cells raise 0x10 on top of what Visible raises, which is bit 4, the one that re-derives
    // the rows. Visible is also the one case that asks the page to check its handles again.
    const Case cases[] = {
        {"row X", &section.GetRow(2)->X, 0x2019, false},
        {"row B", section.GetRow(3)->GetCell(RowPart::B), 0x2019, false},
        {"Visible", &section.m_Visible, 0x2009, true},
        {"Filled", &section.m_Filled, 0x2001, false},
        {"ShowText", figure.GetShowTextCell(), 0x8002001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bits are compared for equality, so those left by the setup or by the previous case
        // have to go first. The same holds for the page's own flag.
        figure.ClearStateFlags(~DWORD{0});
        m_Page->SetHandleCheckPending(FALSE);
        ASSERT_NE(c.cell, nullptr);
        EXPECT_TRUE(figure.OnCellChanged(c.cell));
        EXPECT_EQ(figure.GetChangeFlags(), c.bits);
        EXPECT_EQ(m_Page->IsHandleCheckPending() != 0, c.selectionRefresh);
    }
    CDoubleCell stranger;
    // A cell that is not part of the figure is refused, which tells a caller that nothing here
    // handled it.
    EXPECT_FALSE(figure.OnCellChanged(&stranger));
}

TEST_F(GeometryRecalcTest, WidthChangesRecalculateScaledRowCellsAndLeaveFormulasToTheirLinks)
{
    CProbeGeometryFigure& figure = AddGeometry();
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}, {50, 25}});
    CGeometryRow& formulaRow = *section.GetRow(2);
    formulaRow.X.SetFormula("Width*0.1+7");
    ASSERT_TRUE(formulaRow.X.Compile(&figure));
    // With the width at 200 the formula would give 27. The value -1 can come from neither the old
    // nor the new width, so finding it later proves that the cell was left alone.
    formulaRow.X.SetValue(-1); // the value the dependency recalculation would correct
    const std::vector<CCell*> readers = AddReaders(figure, {"Geometry1.X2", "Geometry1.Y2"});

    figure.Width.SetValue(200);
    // Inside the bracket readers are scheduled but not yet recalculated, which is what lets the
    // pending state be looked at before EndChange.
    m_Context.BeginChange();
    figure.OnWidthChanged();
    EXPECT_DOUBLE_EQ(section.GetRow(1)->X.GetValue(), 200); // scaled: recalculated
    EXPECT_DOUBLE_EQ(section.GetRow(1)->Y.GetValue(), 50);  // a height cell stays
    EXPECT_DOUBLE_EQ(formulaRow.X.GetValue(), -1);          // a formula waits for its links
    // The query is negative: false means that the cell is pending and its change was reported.
    EXPECT_FALSE(m_Context.IsCellNotPending(&section.GetRow(1)->X)); // reported
    EXPECT_TRUE(m_Context.IsCellNotPending(&section.GetRow(1)->Y));
    m_Context.EndChange();
    // EndChange has run the scheduled reader, which now holds the new width through the scaled
    // cell.
    EXPECT_DOUBLE_EQ(readers[0]->GetValue(), 200);
}

TEST_F(GeometryRecalcTest, AttachAfterACopyRebuildsCurvesAndClosedFlags)
{
    // Turn, mirror and an off-centre pin are all set, so a copy that lost one of them would put
    // its points elsewhere on the page.
    CProbeGeometryFigure& source = AddGeometry({120, 80, 300, 200, 20, true, false, 60, 40});
    source.AddRectangle(0, 0, 120, 80);
    CGeometrySection& arc = source.AddPath({{0, 40}, {60, 0}}, RowKind::ArcTo);
    arc.GetRow(1)->GetCell(RowPart::A)->SetValue(20); // the bulge
    source.Refresh();
    // The first section is closed by formulas.
    CGeometryRow& last = *source.m_Sections[0]->GetRow(4);
    last.X.SetFormula("Geometry1.X1");
    last.Y.SetFormula("Geometry1.Y1");
    ASSERT_TRUE(last.X.Compile(&source));
    ASSERT_TRUE(last.Y.Compile(&source));
    source.m_Sections[0]->m_Closed = 1;
    // Refreshed again so that the points recorded next already include the closing formulas.
    source.Refresh();
    const std::vector<CDPoint> expected = PagePoints(source);

    std::unique_ptr<CFigure> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    auto& copy = static_cast<CGeometryFigure&>(*clone);
    CFigureList figures;
    // The copy gets its parent, context and parent transform before its geometry is recalculated,
    // because the points are compared on the page and depend on its placement.
    copy.SetParent(&Root());
    copy.AttachToContext(&m_Context, &figures);
    copy.SetParentTransform(Root().GetChildTransform());
    copy.RecalcGeometry();

    ASSERT_EQ(copy.GetGeometrySectionCount(), 2);
    EXPECT_TRUE(copy.GetGeometrySection(0)->IsClosed());
    EXPECT_FALSE(copy.GetGeometrySection(1)->IsClosed());
    EXPECT_TRUE(copy.IsClosedSection(0));
    EXPECT_FALSE(copy.IsClosedSection(1));
    // The copy has sections 0 and 1; an index past the end or below zero answers no.
    EXPECT_FALSE(copy.IsClosedSection(2));
    EXPECT_FALSE(copy.IsClosedSection(-1));
    std::vector<CDPoint> points;
    for (const auto& section : copy.GetSections()) {
        for (const auto& row : section->m_Rows) {
            // Rows that still pointed to the source would draw correctly as long as it lives, so
            // the links are checked apart from the points.
            EXPECT_EQ(row->GetFigure(), &copy);
            EXPECT_EQ(row->GetSection(), section.get());
            points.insert(points.end(), row->GetPoints().begin(), row->GetPoints().end());
        }
    }
    ExpectSamePoints(points, expected);
    // Locals are destroyed in reverse order, so the figure list goes before the clone. The copy is
    // unlinked while both still exist.
    copy.Unlink(TRUE);
}

// A section is closed when its last row holds exactly the closing formulas that
// FormatWin("Geometry%d.X1") and FormatWin("Geometry%d.Y1") write for its number.
TEST_F(GeometryRecalcTest, ClosedSectionsAreThoseWhoseLastRowHoldsTheFormattedClosingFormulas)
{
    CProbeGeometryFigure& figure = AddGeometry();
    constexpr int kSections = 12; // numbers of one and two digits
    for (int i = 0; i < kSections; ++i)
        figure.AddPath({{0, 0}, {10, 0}, {10, 10}});
    struct Case {
        const char* x; // with %d for the section's number
        const char* y;
    };
    // Just the first pair is a closing one. The others swap the axes, change case, add a space or
    // a leading zero, or alter the number: "Geometry%d1.X1" gives section 1 the text
    // "Geometry11.X1", which belongs to section 11.
    const Case cases[] = {
        {"Geometry%d.X1", "Geometry%d.Y1"},  {"Geometry%d.Y1", "Geometry%d.X1"},
        {"Geometry%d.X1", "Geometry%d.X1"},  {"Geometry%d.X10", "Geometry%d.Y1"},
        {"Geometry%d.X1 ", "Geometry%d.Y1"}, {"geometry%d.X1", "Geometry%d.Y1"},
        {"Geometry0%d.X1", "Geometry%d.Y1"}, {"Geometry%d1.X1", "Geometry%d1.Y1"},
        {"Geometry%d.X", "Geometry%d.Y"},    {"Geometry.X1", "Geometry.Y1"},
        {"Geometry%d", "Geometry%d"},        {"", ""},
        {"Geometry%d.x1", "Geometry%d.y1"},  {"Geometry%dX1", "Geometry%dY1"},
    };
    auto text = [](const char* pattern, int number) {
        std::string result = pattern;
        // A pattern without the placeholder is used as it stands, and the first placeholder is the
        // one replaced, as no pattern has two.
        if (const std::size_t at = result.find("%d"); at != std::string::npos)
            result.replace(at, 2, std::to_string(number));
        return result;
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kSections; ++i) {
            CGeometryRow& last = *figure.m_Sections[static_cast<std::size_t>(i)]->GetRow(2);
            // The formulas are set but not compiled here, so the answer has to rest on their text.
            last.X.SetFormula(text(c.x, i + 1));
            last.Y.SetFormula(text(c.y, i + 1));
            // The other sections' numbers never close this one.
            CGeometryRow& other = *figure.m_Sections[static_cast<std::size_t>(i)]->GetRow(1);
            other.X.SetFormula(text(c.x, i + 2));
        }
        for (int i = 0; i < kSections; ++i) {
            const CGeometryRow& last = *figure.m_Sections[static_cast<std::size_t>(i)]->GetRow(2);
            // The expectation is worked out from the text the cells give back, so it does not
            // assume that SetFormula kept the text as it was passed in.
            const bool formatted = last.X.GetFormula() == FormatWin("Geometry%d.X1", i + 1) &&
                                   last.Y.GetFormula() == FormatWin("Geometry%d.Y1", i + 1);
            EXPECT_EQ(figure.IsClosedSection(i) != FALSE, formatted) << c.x << " " << i;
        }
    }
    // One past the last valid index.
    EXPECT_FALSE(figure.IsClosedSection(kSections));
}

TEST_F(GeometryRecalcTest, TheTextBlockFollowsThePlacementAndTheMirrors)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 300, 200, 30, false, false, 50, 25});
    figure.SetParentTransform(Root().GetChildTransform());
    // The test never places the text block itself; setting the figure's parent transform has to
    // pass the placement on to it.
    const FigureTransform placed = figure.m_TextBlock->GetOwnerPlacement();
    const FigureTransform expected = figure.GetChildTransform();
    EXPECT_DOUBLE_EQ(placed.x, expected.x);
    EXPECT_DOUBLE_EQ(placed.y, expected.y);
    EXPECT_DOUBLE_EQ(placed.angle, expected.angle);

    figure.MirrorVertical(0);
    // The mirror changes the figure's transform, and the text block has to follow without another
    // SetParentTransform call.
    const FigureTransform mirrored = figure.m_TextBlock->GetOwnerPlacement();
    const FigureTransform afterMirror = figure.GetChildTransform();
    EXPECT_DOUBLE_EQ(mirrored.x, afterMirror.x);
    EXPECT_DOUBLE_EQ(mirrored.y, afterMirror.y);
    EXPECT_EQ(mirrored.flipX, afterMirror.flipX);
}

TEST_F(GeometryRecalcTest, RowCellsAreReportedAndReleased)
{
    CProbeGeometryFigure& figure = AddGeometry();
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}});
    const std::vector<CCell*> readers =
        AddReaders(figure, {"Geometry1.X1", "Geometry1.Y1", "Geometry1.X2", "Geometry1.Y2"});
    // The bracket holds the scheduled readers back, so each of the row cells can be seen as
    // pending before EndChange recalculates them.
    m_Context.BeginChange();
    figure.NotifyRowCells();
    for (const auto& row : section.m_Rows) {
        EXPECT_FALSE(m_Context.IsCellNotPending(&row->X));
        EXPECT_FALSE(m_Context.IsCellNotPending(&row->Y));
    }
    m_Context.EndChange();

    // The readers keep their values as plain values when the figure goes.
    EXPECT_DOUBLE_EQ(readers[2]->GetValue(), 100);
    // Unlinking has to release the readers in the other figure: their formulas name cells that are
    // going away.
    figure.Unlink(TRUE);
    for (CCell* cell : readers)
        EXPECT_TRUE(cell->IsPlainValue());
    // Letting go of the formula must not lose the number, so the last values, 100 and 50, stay
    // behind as plain ones.
    EXPECT_DOUBLE_EQ(readers[2]->GetValue(), 100);
    EXPECT_DOUBLE_EQ(readers[3]->GetValue(), 50);
}

} // namespace
