/*
 * Checks that the cells of a geometry row keep their values, formulas and factors in step with the
 * figure around them, and that the points cached from them agree. A typical test makes a figure,
 * adds a path to it, changes a size or a cell, and then recalculates by hand, because setting a
 * figure's size does not by itself renew the cells that depend on it. Later tests build two rows,
 * or two figures, that should be equal, send them through the same changes and compare what they
 * read and write. The last test holds the list of cached points against a std::vector.
 */
#include "core/numeric_functions.h"
#include "document/flat_file_fixtures.h"
#include "geometry_fixtures.h"
#include "geometry/row_points.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class RowCellsTest : public GeometryTest {};

// A path's cells are stored as fractions of the figure's size: 50 / 100 and 25 / 50 both give 0.5.
// At 300 by 10 the same fractions give 150 and 5.
TEST_F(RowCellsTest, FactorsMakeThePathFollowTheSize)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {50, 25}});
    CGeometryRow& row = *section.GetRow(1);
    ASSERT_TRUE(row.X.IsScaled());
    EXPECT_EQ(row.X.GetFormulaText("Width*"), "Width*0.500000");
    EXPECT_EQ(row.Y.GetFormulaText("Height*"), "Height*0.500000");

    figure.Width.SetValue(300);
    figure.Height.SetValue(10);
    row.X.ForceRecalc();
    row.Y.ForceRecalc();
    EXPECT_DOUBLE_EQ(row.X.GetValue(), 150);
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 5);
}

TEST_F(RowCellsTest, AZeroSizeNeverDivides)
{
    CSectionBoxFigure& figure = AddFigure({.width = 0, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {40, 25}});
    CGeometryRow& row = *section.GetRow(1);

    // UpdateFactors over Width 0: X keeps its value as a number literal.
    row.X.SetDouble(40);
    row.UpdateFactors();
    // If X had kept a factor, the new width would change it. As a literal it stays at 40.
    figure.Width.SetValue(100);
    row.X.ForceRecalc();
    EXPECT_DOUBLE_EQ(row.X.GetValue(), 40);
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 25);

    // RebindCells over Height 0: Y becomes a plain value.
    figure.Height.SetValue(0);
    // Width is 100 again by now, so the same call gives X a factor once more, 40 / 100 = 0.4,
    // while Y has no height to be divided by.
    row.RebindCells();
    EXPECT_TRUE(row.Y.IsPlainValue());
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 25);
    EXPECT_TRUE(row.X.IsScaled());
    EXPECT_EQ(row.X.GetFormulaText("Width*"), "Width*0.400000");
}

// Cell numbers start at 1 for X and end at 6 for D. A number outside that range, or one for a cell
// this kind of row lacks, is ignored.
TEST_F(RowCellsTest, SetCellFactorReachesOnlyCellsTheRowHas)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{10, 10}, {20, 20}}, RowKind::ArcTo);
    CGeometryRow& start = *section.GetRow(0);
    CGeometryRow& arc = *section.GetRow(1);
    arc.SetCellFactor(6, 0.5); // D of the arc
    arc.SetCellFactor(7, 9);   // no such cell
    arc.SetCellFactor(0, 9);
    start.SetCellFactor(3, 9); // a Start row has no A
    arc.GetCell(RowPart::D)->ForceRecalc();
    // D scales with the height: 0.5 * 50 = 25. Scaled with the width it would be 50.
    EXPECT_DOUBLE_EQ(arc.GetCell(RowPart::D)->GetValue(), 25);
    EXPECT_EQ(start.GetCell(RowPart::A), nullptr);
    EXPECT_EQ(start.GetCell(6), nullptr);
    // GetCell hands out the row's own cell, not a copy, so a change made through the pointer
    // changes the row.
    EXPECT_EQ(arc.GetCell(RowPart::C), &static_cast<CPathRow&>(arc).C());
}

TEST_F(RowCellsTest, LineToControlCellsEndAsScaledMidpoints)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{10, 10}, {90, 30}});
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    // A and B start with formulas that have nothing to do with the midpoint, to show that
    // preparing a straight row discards them.
    row.A.SetFormula("Width*0.9");
    row.B.SetFormula("17");
    row.A.SetValue(90);
    row.B.SetValue(17);

    // PrepareCells ties A and B to Width and Height, then UpdateAuxCells stores the midpoint in
    // them. Between (10, 10) and (90, 30) that is (50, 20), which gives the factors 50 / 100 = 0.5
    // and 20 / 50 = 0.4.
    row.PrepareCells();
    row.UpdateAuxCells();
    EXPECT_TRUE(row.A.IsScaled());
    EXPECT_TRUE(row.B.IsScaled());
    EXPECT_DOUBLE_EQ(row.A.GetValue(), 50);
    EXPECT_DOUBLE_EQ(row.B.GetValue(), 20);
    EXPECT_EQ(row.A.GetFormulaText("Width*"), "Width*0.500000");
    EXPECT_EQ(row.B.GetFormulaText("Height*"), "Height*0.400000");
}

// A formula that compiles survives and gives 100 / 4 = 25 once recalculated. One that names an
// unknown cell is dropped, and the cell keeps its last value, 20, as a plain number.
TEST_F(RowCellsTest, RebindCellsCompilesOrDropsFormulas)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {20, 20}});
    CGeometryRow& row = *section.GetRow(1);
    row.X.SetFormula("Width/4");
    row.Y.SetFormula("NoSuchCell*2");
    row.RebindCells();
    EXPECT_TRUE(row.X.IsFormula());
    row.X.ForceRecalc();
    EXPECT_DOUBLE_EQ(row.X.GetValue(), 25);
    EXPECT_TRUE(row.Y.IsPlainValue());
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 20);
}

TEST_F(RowCellsTest, MoveByMovesEndAndControlPointAndReportsThem)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {20, 20}}, RowKind::ArcTo);
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    row.A.SetDouble(5);
    row.B.SetDouble(6);
    row.C().SetDouble(7);
    for (CCell* cell :
         {static_cast<CCell*>(&row.X), static_cast<CCell*>(&row.B), static_cast<CCell*>(&row.C())})
        cell->SetReferenced(); // read by some formula: a change is scheduled
    // The change is held open so that the scheduled cells can still be seen as pending before
    // EndChange.
    m_Context.BeginChange();
    row.MoveBy({10, -4});
    EXPECT_DOUBLE_EQ(row.X.GetValue(), 30);
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 16);
    EXPECT_DOUBLE_EQ(row.A.GetValue(), 15);
    EXPECT_DOUBLE_EQ(row.B.GetValue(), 2);
    // C is not a coordinate of the end point or the control point, so a move leaves it alone and
    // schedules nothing for it.
    EXPECT_DOUBLE_EQ(row.C().GetValue(), 7);
    // The question is put in the negative: false means that the cell is waiting to be
    // recalculated.
    EXPECT_FALSE(m_Context.IsCellNotPending(&row.X));
    EXPECT_FALSE(m_Context.IsCellNotPending(&row.B));
    EXPECT_TRUE(m_Context.IsCellNotPending(&row.C()));
    m_Context.EndChange();
}

// The two figures differ in size, origin, angle, flip and pin, so an error in any one part of the
// conversion would shift the points.
TEST_F(RowCellsTest, MoveToFigureKeepsEveryPagePoint)
{
    CSectionBoxFigure& source = AddFigure({.width = 100,
                                           .height = 50,
                                           .originX = 300,
                                           .originY = 200,
                                           .angleDegrees = 30,
                                           .flipX = true,
                                           .pinX = 50,
                                           .pinY = 25});
    CSectionBoxFigure& target = AddFigure({.width = 80,
                                           .height = 120,
                                           .originX = -40,
                                           .originY = 70,
                                           .angleDegrees = -45,
                                           .flipY = true,
                                           .pinX = 10,
                                           .pinY = 100});
    CGeometrySection& section = source.AddPath({{5, 10}, {60, 40}, {95, 5}});
    auto& line = static_cast<CPathRow&>(*section.GetRow(2));
    // The control point is in the source's local coordinates, so it is turned into a page point
    // now, while the row still belongs to the source.
    const CDPoint controlPage = source.LocalToPage(line.GetControlPoint());
    std::vector<CDPoint> before;
    // GetPoints gives page points, so these can be compared directly with those read after the
    // move, although the figure is another one by then.
    for (const auto& row : section.m_Rows)
        before.push_back(row->GetPoints().front());

    for (const auto& row : section.m_Rows) {
        row->MoveToFigure(&target);
        EXPECT_EQ(row->GetFigure(), &target);
        EXPECT_TRUE(row->X.IsScaled());
        // The factors must be taken from the target's size, and the cached points made again from
        // the converted cells. Without RecalcPoints the comparison below could be reading points
        // cached before the move.
        row->UpdateFactors();
        row->RecalcPoints();
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(section.m_Rows[i]->GetPoints().front(), before[i], 1e-9);
    }
    ExpectNear(target.LocalToPage(line.GetControlPoint()), controlPage, 1e-9);
    // The factors now follow the target's size.
    target.Width.SetValue(160);
    // Width has already doubled from 80 to 160, but X still holds its old value until ForceRecalc,
    // which then doubles it too.
    const double x = line.X.GetValue();
    line.X.ForceRecalc();
    EXPECT_NEAR(line.X.GetValue(), 2 * x, 1e-9);
}

TEST_F(RowCellsTest, CloneCopiesCellsButNotPoints)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {20, 20}}, RowKind::EllipseTo);
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    // A quarter of the circle about (20, 0), through its point at three eighths of a turn.
    row.A.SetDouble(20 - 20 / std::sqrt(2.0));
    // The start (0, 0) lies at 180 degrees about (20, 0), this point at 135 and the end (20, 20)
    // at 90. The sweep is therefore minus a quarter turn, the -pi / 2 expected below.
    row.B.SetDouble(20 / std::sqrt(2.0));
    row.C().SetDouble(1);
    row.UpdateAuxCells();
    // The formula is set after UpdateAuxCells has worked out the sweep, so it plays no part in the
    // curve. It is there to show that a copy takes over the text, still to be compiled.
    row.C().SetFormula("Width*2");
    std::unique_ptr<CGeometryRow> copy = row.Clone(&figure);
    ASSERT_NE(copy, nullptr);
    auto& path = static_cast<CPathRow&>(*copy);
    EXPECT_EQ(path.GetKind(), RowKind::EllipseTo);
    EXPECT_EQ(path.GetRowIndex(), 1);
    // A copy still names the section and index of its source. Code that puts it elsewhere has to
    // set both, as CloneForFigure does.
    EXPECT_EQ(path.GetSection(), &section);
    EXPECT_EQ(path.C().GetFormula(), "Width*2");
    EXPECT_TRUE(path.C().IsUncompiled());
    EXPECT_DOUBLE_EQ(path.X.GetValue(), 20);
    // Cached points are not copied, so the copy has none until its own are calculated. The sweep,
    // in contrast, is carried over.
    EXPECT_TRUE(path.GetPoints().empty());
    EXPECT_NEAR(row.GetParameter(), -3.1415926535 / 2, 1e-9);
    EXPECT_EQ(path.GetParameter(), row.GetParameter());

    std::unique_ptr<CGeometryRow> start = section.GetRow(0)->Clone(&figure);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetRowType(), RowType::Start);
}

TEST_F(RowCellsTest, CloneForFigureAppendsAClosedCopyWithItsOwnClosingFormulas)
{
    CSectionBoxFigure& source = AddFigure({.width = 100, .height = 50, .originX = 10});
    CSectionBoxFigure& target = AddFigure({.width = 50, .height = 50, .originX = 200});
    // The target already has one section, so the copy becomes its second: index 1 in code,
    // Geometry2 in formulas.
    target.AddPath({{0, 0}, {10, 10}});
    CGeometrySection& section = source.AddPath({{0, 0}, {100, 0}, {100, 50}, {0, 0}});
    // The closing formulas checked below belong to a closed section. They tie the last row to the
    // first row of the copy, not to that of the source.
    section.m_Closed = 1;
    section.m_Filled.SetValue(1);

    int index = -1;
    CGeometrySection* copy = section.CloneForFigure(&target, &index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(target.GetGeometrySection(1), copy);
    EXPECT_EQ(copy->m_Filled.GetValue(), 1);
    EXPECT_EQ(copy->m_Visible.GetValue(), 1);
    ASSERT_EQ(copy->GetRowCount(), 4);
    for (const auto& row : copy->m_Rows) {
        EXPECT_EQ(row->GetSection(), copy);
        EXPECT_EQ(row->GetSectionIndex(), 1);
        EXPECT_EQ(row->GetFigure(), &target);
    }
    CGeometryRow& last = *copy->GetRow(3);
    EXPECT_EQ(last.X.GetFormula(), "Geometry2.X1");
    EXPECT_EQ(last.Y.GetFormula(), "Geometry2.Y1");
    // The closing formulas are already compiled, so the last row can follow the first without
    // another binding step.
    EXPECT_FALSE(last.X.IsUncompiled());
    // The rows are copied for the target before they move to it, so they keep their local
    // values (a split path's new figure has the old one's placement).
    EXPECT_DOUBLE_EQ(copy->GetRow(1)->X.GetValue(), 100);
    EXPECT_DOUBLE_EQ(copy->GetRow(2)->Y.GetValue(), 50);
    EXPECT_TRUE(copy->GetRow(1)->X.IsScaled());
    // Moving the copy's first row shows that the link works: the last X becomes -150 as well,
    // while the source plays no part.
    copy->GetRow(0)->X.SetDouble(-150);
    copy->GetRow(0)->UpdateFactors();
    last.X.ForceRecalc();
    EXPECT_DOUBLE_EQ(last.X.GetValue(), -150);
}

TEST_F(RowCellsTest, StartRowMovesTheClosingPointOfAClosedSection)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 0}, {100, 50}, {0, 0}});
    section.m_Closed = 1;
    CGeometryRow& last = *section.GetRow(3);
    last.X.SetFormula("Geometry1.X1");
    last.Y.SetFormula("Geometry1.Y1");
    // The text alone links nothing. It has to compile before the last row can read the first row's
    // cells.
    ASSERT_TRUE(last.X.Compile(&figure));
    ASSERT_TRUE(last.Y.Compile(&figure));

    // No recalculation is asked for here: moving the start row itself brings the closing row up to
    // date.
    section.GetRow(0)->OffsetPart({10, 5}, 0);
    EXPECT_DOUBLE_EQ(last.X.GetValue(), 10);
    EXPECT_DOUBLE_EQ(last.Y.GetValue(), 5);
    section.GetRow(0)->OffsetPart({10, 5}, 1); // only part 0 moves
    EXPECT_DOUBLE_EQ(section.GetRow(0)->X.GetValue(), 10);

    // This takes an absolute position, where OffsetPart takes a distance. The cached points of
    // both rows must follow as well as the cells.
    section.GetRow(0)->MoveEndPointTo({30, 20});
    EXPECT_DOUBLE_EQ(last.X.GetValue(), 30);
    EXPECT_DOUBLE_EQ(last.Y.GetValue(), 20);
    ExpectNear(last.GetPoints().front(), {30, 20});
    ExpectNear(section.GetRow(0)->GetPoints().front(), {30, 20});
}

TEST_F(RowCellsTest, StartRowAloneMovesWithoutARowAfterIt)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}});
    // With a single row, the closing row of the section is the start row itself, and there is no
    // next row whose midpoint could be renewed.
    section.m_Closed = 1;
    // The track mode decides whether a move looks at the next row, so the lone row is moved under
    // two different modes.
    figure.SetTrackMode(8);
    section.GetRow(0)->MoveEndPointTo({40, 10});
    figure.SetTrackMode(-1);
    section.GetRow(0)->MoveEndPointTo({50, 10});
    ExpectNear(section.GetRow(0)->GetPoints().front(), {50, 10});
}

TEST_F(RowCellsTest, EndPointMovesRecalculateTheNextRowOnlyWhileEndsAreDragged)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {40, 0}, {80, 0}});
    auto& next = static_cast<CPathRow&>(*section.GetRow(2));
    // No track mode is set yet, so the next row is left alone. Its midpoint would otherwise have
    // become (60, 20).
    section.GetRow(1)->MoveEndPointTo({40, 40});
    EXPECT_DOUBLE_EQ(next.B.GetValue(), 0); // the midpoint of the next row is stale
    figure.SetTrackMode(5);
    section.GetRow(1)->MoveEndPointTo({40, 20});
    // In this mode the next row is renewed: halfway between (40, 20) and (80, 0) is (60, 10).
    EXPECT_DOUBLE_EQ(next.A.GetValue(), 60);
    EXPECT_DOUBLE_EQ(next.B.GetValue(), 10);
    ExpectNear(section.GetRow(1)->GetPoints().front(), {40, 20});
}

TEST_F(RowCellsTest, GuardedCellsKeepTheirValues)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {40, 10}});
    CGeometryRow& row = *section.GetRow(1);
    // The guard holds against both kinds of move. Y has none and takes both steps: 10 + 5 + 5 =
    // 20.
    row.X.SetGuarded(TRUE);
    row.MoveBy({5, 5});
    row.OffsetPart({5, 5}, 0);
    EXPECT_DOUBLE_EQ(row.X.GetValue(), 40);
    EXPECT_DOUBLE_EQ(row.Y.GetValue(), 20);
}

// A path row keeps its curve apart and makes it on first use; until then it reads what a row
// of its making always read: all zero, or a quarter sweep for a row made for a kind.
TEST_F(RowCellsTest, RowsReadTheirCurveWhetherOrNotTheyKeepOne)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {20, 20}});
    struct Case {
        const char* what;
        std::unique_ptr<CPathRow> row;
        double sweep;
    };
    // The rows stand alone and are never added to the section. The kept ones are of the fixture's
    // row class, the others of the plain class, and both must read alike.
    Case cases[] = {
        {"plain", std::make_unique<CPathRow>(), 0},
        {"line", std::make_unique<CPathRow>(&figure, 1, &section, 0, RowKind::LineTo), kPi / 2},
        {"arc", std::make_unique<CPathRow>(&figure, 1, &section, 0, RowKind::ArcTo), kPi / 2},
        {"ellipse", std::make_unique<CPathRow>(&figure, 1, &section, 0, RowKind::EllipseTo),
         kPi / 2},
        {"kept plain", std::make_unique<CTestPathRow>(), 0},
        {"kept line", std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::LineTo),
         kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared exactly, with no tolerance: this is a starting value and not the result of a
        // calculation.
        EXPECT_EQ(c.row->GetParameter(), c.sweep);
        // A copy reads the same, whether the source keeps a curve or not.
        std::unique_ptr<CGeometryRow> copy = c.row->Clone(&figure);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetParameter(), c.sweep);
    }
}

// Curves freed by their rows are handed to new rows, across the store's chunks: a new row
// reads its own start, never a curve left behind, and no live row's curve changes.
TEST_F(RowCellsTest, CurvesOfLiveRowsStayTheirOwnWhileOthersComeAndGo)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {20, 20}});
    constexpr int kRows = 2500; // more than two chunks of the store
    std::vector<std::unique_ptr<CTestPathRow>> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(
            i % 2 ? std::make_unique<CTestPathRow>()
                  : std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::ArcTo));
        // A different sweep for each row, so two rows sharing one curve would show up as a wrong
        // number.
        rows.back()->m_Sweep = 1000.0 + i;
    }
    // Frees rows 0, 3, 6 and so on up to 2499, 834 in all, which leaves gaps spread over the whole
    // store.
    for (int i = 0; i < kRows; i += 3)
        rows[static_cast<std::size_t>(i)].reset();
    // New rows take the freed curves: each starts as a new row of its making.
    std::vector<std::unique_ptr<CPathRow>> fresh;
    // Two new rows are made for each one freed, 1668 in all, so the gaps are used up and further
    // curves are needed as well.
    for (int i = 0; i < kRows; i += 3) {
        auto arc = std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::ArcTo);
        auto plain = std::make_unique<CTestPathRow>();
        // Read before anything is written. A curve left behind by a freed row would show a sweep
        // of 1000 or more.
        EXPECT_EQ(arc->GetParameter(), kPi / 2);
        EXPECT_EQ(plain->GetParameter(), 0);
        arc->m_Sweep = -1;
        plain->m_Sweep = -2;
        fresh.push_back(std::move(arc));
        fresh.push_back(std::move(plain));
    }
    for (int i = 0; i < kRows; ++i) {
        // The freed rows left null pointers in the vector, so they are passed over.
        if (rows[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(rows[static_cast<std::size_t>(i)]->GetParameter(), 1000.0 + i) << i;
        }
    }
    // Arc and plain rows were added in turn, so even places hold -1 and odd ones -2.
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(fresh[i]->GetParameter(), i % 2 ? -2.0 : -1.0) << i;
}

// The C and D cells of a path row are made on first use. A row that never made them reads,
// writes, copies and changes kind as the same row with them made.
TEST_F(RowCellsTest, CAndDMadeOnFirstUseReadAndWriteAsIfMadeWithTheRow)
{
    struct Case {
        const char* what;
        int kind;
        bool madeWithRow; // a row made for the kind makes them at once
    };
    const Case cases[] = {
        {"line", RowKind::LineTo, false},
        {"arc", RowKind::ArcTo, true},
        {"ellipse", RowKind::EllipseTo, true},
    };
    // Writes the row as the file format does, so equal bytes mean that a file cannot tell the two
    // rows apart.
    const auto bytes = [](CGeometryRow& row) {
        return WriteRecord([&](CArchiveEx& ar) { row.SerializeFile(ar, 37); });
    };
    // GetCell makes C and D if they are not there yet, so this reading changes a row. It may be
    // used only after the FindCell checks, which look without making.
    const auto cells = [](CGeometryRow& row) {
        std::vector<std::string> read;
        for (int part = RowPart::X; part <= RowPart::D; ++part) {
            const CCell* cell = row.GetCell(part);
            read.push_back(std::to_string(cell->GetValue()) + " " +
                           std::to_string(cell->GetKindByte()) + " " + cell->GetFormula() + " " +
                           cell->GetFormulaText("Width*"));
        }
        return read;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSectionBoxFigure& lazy = AddFigure({.width = 100, .height = 50});
        CSectionBoxFigure& made = AddFigure({.width = 100, .height = 50});
        const std::initializer_list<CDPoint> points{{0, 0}, {40, 20}, {80, 10}};
        CGeometrySection& lazyPath = lazy.AddPath(points, c.kind);
        CGeometrySection& madePath = made.AddPath(points, c.kind);
        // Asking for C and D here makes them, and that is the whole difference between the two
        // paths. Row 0 is the Start row, which has neither.
        for (int i = 1; i <= madePath.GetLastIndex(); ++i) {
            ASSERT_NE(madePath.GetRow(i)->GetCell(RowPart::C), nullptr);
            ASSERT_NE(madePath.GetRow(i)->GetCell(RowPart::D), nullptr);
        }
        for (int i = 1; i <= lazyPath.GetLastIndex(); ++i) {
            CGeometryRow& one = *lazyPath.GetRow(i);
            CGeometryRow& other = *madePath.GetRow(i);
            // Passes over the cells, writing, copying and binding again make nothing.
            EXPECT_EQ(one.FindCell(RowPart::C) != nullptr, c.madeWithRow);
            EXPECT_EQ(bytes(one), bytes(other));
            std::unique_ptr<CGeometryRow> oneCopy = one.Clone(&lazy);
            std::unique_ptr<CGeometryRow> otherCopy = other.Clone(&made);
            EXPECT_EQ(bytes(*oneCopy), bytes(*otherCopy));
            one.RebindCells();
            other.RebindCells();
            one.UpdateFactors();
            other.UpdateFactors();
            // Checked again after writing, copying and rebinding, on the row and on its copy: none
            // of these passes may have made the cells.
            EXPECT_EQ(one.FindCell(RowPart::D) != nullptr, c.madeWithRow);
            EXPECT_EQ(oneCopy->FindCell(RowPart::D) != nullptr, c.madeWithRow);
            // Changing the kind and back, as an edit and its undo do, reads and writes alike.
            for (const int kind : {RowKind::EllipseTo, c.kind}) {
                // Both rows take each kind in the same order and are prepared after each change,
                // because the kind decides how the cells are bound. For the ellipse case the kind
                // stays the same, which must do no harm either.
                one.SetKind(kind);
                other.SetKind(kind);
                one.PrepareCells();
                other.PrepareCells();
                EXPECT_EQ(bytes(one), bytes(other));
            }
            // This comes last because it makes the missing cells. From here on the two rows no
            // longer differ in what they hold.
            EXPECT_EQ(cells(one), cells(other));
            EXPECT_EQ(cells(*oneCopy), cells(*otherCopy));
        }
    }
}

// PrepareCells binds a straight row's A and B in one step; it must leave every cell of the
// row as the plain way leaves it: A and B made their reference times 0, then the whole row
// rebound. From every starting state of A and B, two rows prepared the two ways read, follow
// their references, write, copy and go through a kind change and back alike.
TEST_F(RowCellsTest, PreparingAStraightRowLeavesWhatScalingThenRebindingLeaves)
{
    struct Case {
        const char* what;
        double width;
        // Called once for each of the two rows with that row's own figure, so a reference set here
        // never points into the other figure.
        std::function<void(CPathRow& row, CFigure& figure)> start; // A and B before preparing
    };
    const Case cases[] = {
        {"plain zeros, as read from a file", 100,
         [](CPathRow& r, CFigure&) {
             r.A.ClearFormula();
             r.B.ClearFormula();
             r.A.SetDouble(0);
             r.B.SetDouble(0);
         }},
        {"plain midpoint values", 100,
         [](CPathRow& r, CFigure&) {
             r.A.ClearFormula();
             r.B.ClearFormula();
             r.A.SetDouble(30);
             r.B.SetDouble(12.5);
         }},
        {"negative zeros", 100,
         [](CPathRow& r, CFigure&) {
             r.A.ClearFormula();
             r.B.ClearFormula();
             // -0.0 and 0.0 compare equal as numbers, so a lost sign can be seen only in the bits,
             // which is how the values are compared below.
             r.A.SetDouble(-0.0);
             r.B.SetDouble(-0.0);
         }},
        {"scaled already by their own references", 100, [](CPathRow&, CFigure&) {}},
        {"scaled by the other reference, tokens asked for", 100,
         [](CPathRow& r, CFigure& f) {
             r.A.ClearFormula();
             r.B.ClearFormula();
             // A and B are tied to the wrong sizes on purpose. Preparing has to replace the
             // reference and the factor, and must not go on using tokens made for the old ones.
             r.A.MakeScaled(&f.Height, 0.5);
             r.B.MakeScaled(&f.Width, 0.25);
             r.A.SetDouble(7);
             (void)r.A.GetTokens();
         }},
        {"formulas with text", 100,
         [](CPathRow& r, CFigure&) {
             r.A.SetFormula("Width*0.9");
             r.B.SetFormula("=17");
             r.A.SetValue(90);
             r.B.SetValue(17);
         }},
        {"a text beside the scaled form, guarded, glued and restored", 100,
         [](CPathRow& r, CFigure&) {
             // Flags are set along with the text, on A and B differently, so any flag that one way
             // clears and the other keeps shows up as a difference.
             r.A.SetFormulaText("=Width*0.5");
             r.A.SetGuarded(TRUE);
             r.A.SetGlueFlag();
             r.B.SetRestoredFormula(TRUE);
             r.B.SetReferenced();
         }},
        {"a width of 0", 0,
         [](CPathRow& r, CFigure&) {
             // No factor can be derived from a width of 0, so A tests the case without division
             // while B brings a formula on the height.
             r.A.ClearFormula();
             r.A.SetDouble(30);
             r.B.SetFormula("Height*2");
         }},
    };
    const auto bytes = [](CGeometryRow& row) {
        return WriteRecord([&](CArchiveEx& ar) { row.SerializeFile(ar, 37); });
    };
    // Everything a caller sees of a cell, the value bit for bit, and the reference by name.
    const auto cells = [](CGeometryRow& row, const CFigure& figure) {
        std::vector<std::string> read;
        // Stops at B because asking GetCell for C or D would make those cells in a straight row.
        for (int part = RowPart::X; part <= RowPart::B; ++part) {
            const CCell* cell = row.GetCell(part);
            // The two rows refer to cells of different figures, so their pointers could never
            // match. What counts is which size each one means.
            const CCell* reference = cell->GetScaledReference();
            read.push_back(
                std::to_string(std::bit_cast<std::uint64_t>(cell->GetValue())) + " " +
                std::to_string(cell->GetKindByte()) + " " + cell->GetFormula() + " " +
                cell->GetFormulaText("Ref*") + (cell->IsGuarded() ? " guarded" : "") +
                (cell->IsValid() ? " valid" : "") + (cell->IsVisited() ? " visited" : "") +
                (cell->IsUncompiled() ? " uncompiled" : "") +
                (cell->IsRestoredFormula() ? " restored" : "") +
                (reference == &figure.Width    ? " width"
                 : reference == &figure.Height ? " height"
                 : reference                   ? " other"
                                               : ""));
        }
        return read;
    };
    // The reference for the test: the same result reached in separate steps. A cell not yet scaled
    // gives up its links first, then both get a factor of 0 as a placeholder until the midpoint is
    // known, and then the whole row is bound again.
    const auto plainPrepare = [](CPathRow& row, CFigure& figure) {
        for (CCell* cell : {static_cast<CCell*>(&row.A), static_cast<CCell*>(&row.B)}) {
            if (!cell->IsScaled())
                figure.ReleaseCellLinks(cell);
        }
        row.A.MakeScaled(&figure.Width, 0.0);
        row.B.MakeScaled(&figure.Height, 0.0);
        row.RebindCells();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSectionBoxFigure& oneFigure = AddFigure({.width = c.width, .height = 50});
        CSectionBoxFigure& otherFigure = AddFigure({.width = c.width, .height = 50});
        const std::initializer_list<CDPoint> points{{0, 0}, {40, 20}, {80, 10}};
        CGeometrySection& onePath = oneFigure.AddPath(points);
        CGeometrySection& otherPath = otherFigure.AddPath(points);
        for (int i = 1; i <= onePath.GetLastIndex(); ++i) {
            auto& one = static_cast<CPathRow&>(*onePath.GetRow(i));
            auto& other = static_cast<CPathRow&>(*otherPath.GetRow(i));
            c.start(one, oneFigure);
            c.start(other, otherFigure);
            // The test stops here if the starting states differ, since nothing compared after that
            // would say anything about preparing.
            ASSERT_EQ(cells(one, oneFigure), cells(other, otherFigure));
            one.PrepareCells();
            plainPrepare(other, otherFigure);
            EXPECT_EQ(cells(one, oneFigure), cells(other, otherFigure));
            // Binding's last step, in one call and in two.
            one.UpdateAuxCellsAndFactors();
            other.UpdateAuxCells();
            other.UpdateFactors();
            EXPECT_EQ(cells(one, oneFigure), cells(other, otherFigure));
            EXPECT_EQ(bytes(one), bytes(other));
            // Both follow their references alike.
            for (const auto& [width, height] : {std::pair{40.0, 12.5}, std::pair{0.0, 7.0}}) {
                for (CFigure* figure : {static_cast<CFigure*>(&oneFigure),
                                        static_cast<CFigure*>(&otherFigure)}) {
                    figure->Width.SetValue(width);
                    figure->Height.SetValue(height);
                }
                for (int part = RowPart::X; part <= RowPart::B; ++part) {
                    one.GetCell(part)->ForceRecalc();
                    other.GetCell(part)->ForceRecalc();
                }
                EXPECT_EQ(cells(one, oneFigure), cells(other, otherFigure));
            }
            // Copies read and write alike.
            std::unique_ptr<CGeometryRow> oneCopy = one.Clone(&oneFigure);
            std::unique_ptr<CGeometryRow> otherCopy = other.Clone(&otherFigure);
            EXPECT_EQ(bytes(*oneCopy), bytes(*otherCopy));
            EXPECT_EQ(cells(*oneCopy, oneFigure), cells(*otherCopy, otherFigure));
            // A kind change and back, as an edit and its undo, prepared each time.
            for (const int kind : {RowKind::ArcTo, RowKind::LineTo}) {
                one.SetKind(kind);
                other.SetKind(kind);
                one.PrepareCells();
                // The one-step way is for straight rows, so the separate steps stand in for it
                // only there. As an arc, both rows are prepared by the same method.
                if (kind == RowKind::LineTo)
                    plainPrepare(other, otherFigure);
                else
                    other.PrepareCells();
                EXPECT_EQ(bytes(one), bytes(other));
                EXPECT_EQ(cells(one, oneFigure), cells(other, otherFigure));
            }
            for (CFigure* figure :
                 {static_cast<CFigure*>(&oneFigure), static_cast<CFigure*>(&otherFigure)}) {
                // The sizes are put back so that the next row starts from the same figure as the
                // first one did.
                figure->Width.SetValue(c.width);
                figure->Height.SetValue(50);
            }
        }
    }
}

// The cached points keep one point in place and more in a buffer, and read as a vector of
// the same points whatever the sequence of changes.
TEST(RowPointsTest, ReadsAsAVectorThroughEveryChange)
{
    using Step = std::function<void(CRowPoints&, std::vector<CDPoint>&)>;
    // Each step does the same to both lists. Between them they cross from the single point held in
    // place to the buffer and back, for instance by resize(5) after one point and resize(1) after
    // 34. Nine steps in three places make 729 sequences.
    const Step steps[] = {
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.push_back({1, 2}); v.push_back({1, 2}); },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.assign(1, {3, 4}); v.assign(1, {3, 4}); },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.resize(5); v.resize(5); },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.clear(); v.clear(); },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.assign(34, {5, 6}); v.assign(34, {5, 6}); },
        [](CRowPoints& r, std::vector<CDPoint>& v) {
            // The span looks into v, so r has to take it before v is shortened. From 34 points 17
            // remain, from 5 points 2, and from one point or none an empty list.
            r.assign(std::span<const CDPoint>(v.data(), v.size() / 2));
            v.resize(v.size() / 2);
        },
        [](CRowPoints& r, std::vector<CDPoint>& v) {
            r = {{7, 8}, {9, 10}, {11, 12}};
            v = {{7, 8}, {9, 10}, {11, 12}};
        },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.reserve(40); v.reserve(40); },
        [](CRowPoints& r, std::vector<CDPoint>& v) { r.resize(1); v.resize(1); },
    };
    // Every order of two steps after each first step, from a new list each time.
    for (std::size_t first = 0; first < std::size(steps); ++first) {
        for (std::size_t second = 0; second < std::size(steps); ++second) {
            for (std::size_t third = 0; third < std::size(steps); ++third) {
                SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second) + " " +
                             std::to_string(third));
                CRowPoints points;
                std::vector<CDPoint> expected;
                // The lists are compared after every step, so a mismatch is caught where it arises
                // and not hidden by a later clear or assign.
                for (const std::size_t step : {first, second, third}) {
                    steps[step](points, expected);
                    ASSERT_EQ(std::vector<CDPoint>(points.begin(), points.end()), expected);
                    ASSERT_EQ(points.empty(), expected.empty());
                    // front and back of an empty vector are undefined, so they are compared only
                    // when there is a point.
                    if (!expected.empty()) {
                        EXPECT_EQ(points.front(), expected.front());
                        EXPECT_EQ(points.back(), expected.back());
                    }
                }
            }
        }
    }
}

} // namespace
