/*
 * Checks what geometry rows report to their callers: the text cells of their shape table line, and
 * the answers of a LineTo row about hits, nearest point, bounds and control point. Both tests
 * build a path on a figure of 100 by 50 and read the results back. The outline test changes the
 * limit rectangle in the shared m_Context between queries, so the order of its steps matters.
 */
#include "geometry_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RowOutlineTest : public GeometryTest {};

std::vector<std::string> EntryTexts(CShapeSheetRow& row, BOOL formulas)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < row.GetEntryCount(); ++i)
        texts.push_back(row.GetEntry(i)->GetText(formulas));
    return texts;
}

TEST_F(RowOutlineTest, ShapeTableRowsByKind)
{
    CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
    CGeometrySection& section = figure.AddPath({{0, 0}, {50, 25}, {100, 50}});
    section.AppendRow(std::make_unique<CPathRow>(&figure, 3, &section, 0, RowKind::ArcTo));
    section.AppendRow(std::make_unique<CPathRow>(&figure, 4, &section, 0, RowKind::EllipseTo));
    struct Case {
        int row;
        std::vector<std::string> formulas;
    };
    // Names count from 1, so row 3 is "4.ArcTo". An ArcTo row adds two cells to X and Y and an
    // EllipseTo row four; the appended rows were given no coordinates, hence their zero factors.
    const Case cases[] = {
        {0, {"1.Start", "Width*0.000000", "Height*0.000000"}},
        {1, {"2.LineTo", "Width*0.500000", "Height*0.500000"}},
        {3, {"4.ArcTo", "Width*0.000000", "Height*0.000000", "Width*0.000000", "Height*0.000000"}},
        {4,
         {"5.EllipseTo", "Width*0.000000", "Height*0.000000", "Width*0.000000", "Height*0.000000",
          "Width*0.000000", "Height*0.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CShapeSheetRow row;
        section.GetRow(c.row)->BuildShapeSheetRow(row);
        EXPECT_EQ(EntryTexts(row, TRUE), c.formulas);
    }
    CShapeSheetRow values;
    section.GetRow(1)->BuildShapeSheetRow(values);
    EXPECT_EQ(EntryTexts(values, FALSE),
              (std::vector<std::string>{"2.LineTo", "50.000", "25.000"}));
    // Entry 0 is the row's name and can't be edited, so nothing editable comes before entry 1; the
    // last one is Y at 2.
    EXPECT_EQ(values.FindPrevEditable(1), -1);
    EXPECT_EQ(values.FindLastEditable(), 2);
}

TEST_F(RowOutlineTest, LineToOutlineQueries)
{
    CSectionBoxFigure& figure =
        AddFigure({.width = 100, .height = 50, .originX = 1000, .originY = 500});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}});
    auto& line = static_cast<CPathRow&>(*section.GetRow(1));

    std::vector<POINT> points;
    // Both calls add to the same list: the Start row gives points[0] and the line points[1].
    section.GetRow(0)->HitTestRow(&points, {});
    line.HitTestRow(&points, {});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 440); // (1100, 550) at 0.4 pixels per unit
    EXPECT_EQ(points[1].y, 220);

    EXPECT_TRUE(line.HitTestRow(nullptr, {1050, 530}));  // 5 units off the segment
    EXPECT_FALSE(line.HitTestRow(nullptr, {1050, 560})); // 35 units off
    EXPECT_FALSE(section.GetRow(0)->HitTestRow(nullptr, {1000, 500}));

    m_Context.SetLimitRect(CDRect(1090, 560, 1110, 540)); // holds the end point
    EXPECT_TRUE(line.HitTestRow(nullptr, {}));
    // Neither end lies inside, but at x = 1050 the segment passes y = 525.
    m_Context.SetLimitRect(CDRect(1040, 510, 1060, 540)); // crossed by the segment
    EXPECT_TRUE(line.HitTestRow(nullptr, {}));
    m_Context.SetLimitRect(CDRect(1000, 100, 1010, 110));
    EXPECT_FALSE(line.HitTestRow(nullptr, {}));
    m_Context.SetLimitRect({});

    CDPoint nearest;
    EXPECT_TRUE(line.GetNearestPoint({1100, 500}, nearest));
    // The query lies 100 along x from the start, and 100 * 100 / (100 * 100 + 50 * 50) = 0.8 of
    // the segment gives (1080, 540).
    ExpectNear(nearest, {1080, 540}, 1e-9);

    CDPoint min{1e9, 1e9};
    CDPoint max{-1e9, -1e9};
    line.GetBounds(min, max);
    ExpectNear(min, {0, 0});
    ExpectNear(max, {100, 50});

    CDPoint pageMin{1e9, 1e9};
    CDPoint pageMax{-1e9, -1e9};
    line.ExtendBounds({}, pageMin, pageMax, FALSE);
    ExpectNear(pageMin, {1100, 550});
    FigureTransform shifted;
    shifted.x = 5;
    // TRUE takes in the segment's start as well, moved by 5 in x, so the minimum drops from (1100,
    // 550) to (1005, 500).
    line.ExtendBounds(shifted, pageMin, pageMax, TRUE);
    ExpectNear(pageMin, {1005, 500});
    ExpectNear(pageMax, {1105, 550});

    EXPECT_EQ(line.SetControlPoint({1010, 520}), 0);
    // The page point minus the figure's origin (1000, 500) gives local (10, 20).
    ExpectNear(line.GetControlPoint(), {10, 20});
}

} // namespace
