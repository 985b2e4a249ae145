// The figure's pass over its rows' cached points (RecalcGeometry) against the rows' own
// RecalcPoints, which place every point through the figure: the same points to the last bit
// under every placement, point lists reused, and a spline start still refreshing its knot; and
// a page's pass over its members, which reads the figures ahead, against each figure's own.

#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct RowSpec {
    int kind;
    CDPoint point;
    std::vector<double> cells; // A, B, C, D
};

/// A figure of one section with a row of every kind.
std::unique_ptr<CGeometryFigure> MakeFigureOfEveryRowKind()
{
    auto figure = std::make_unique<CGeometryFigure>();
    figure->Width.SetValue(100);
    figure->Height.SetValue(50);
    auto created = std::make_unique<CGeometrySection>(figure.get());
    CGeometrySection& section = *created;
    const int sectionIndex = figure->AppendGeometrySection(std::move(created));
    const double c = std::sqrt(0.5);
    const std::vector<RowSpec> rows = {
        {RowKind::Start, {0, 25}, {}},
        {RowKind::LineTo, {30, 0}, {}},
        {RowKind::ArcTo, {60, 10}, {47, 2}},
        {RowKind::EllipseTo, {100, 25}, {80 + 20 * c, 25 - 15 * c, 2, 0.4}},
        {RowKind::SplineStart, {100, 25}, {100, 40}},
        {RowKind::SplineKnot, {70, 50}, {80, 50, 60, 50}},
        {RowKind::SplineKnot, {40, 40}, {50, 45, 30, 35}},
        {RowKind::LineTo, {0, 25}, {}},
    };
    for (const RowSpec& spec : rows) {
        const int rowIndex = section.GetRowCount();
        std::unique_ptr<CGeometryRow> row;
        if (spec.kind == RowKind::Start)
            row = std::make_unique<CStartRow>(figure.get(), &section, sectionIndex);
        else if (spec.kind == RowKind::SplineStart)
            row = std::make_unique<CSplineStartRow>(figure.get(), rowIndex, &section, sectionIndex);
        else if (spec.kind == RowKind::SplineKnot)
            row = std::make_unique<CSplineKnotRow>(figure.get(), rowIndex, &section, sectionIndex);
        else
            row = std::make_unique<CPathRow>(figure.get(), rowIndex, &section, sectionIndex,
                                             spec.kind);
        row->X.SetValue(spec.point.x);
        row->Y.SetValue(spec.point.y);
        int part = RowPart::A;
        for (const double value : spec.cells) {
            if (CCell* cell = row->GetCell(part++))
                cell->SetValue(value);
        }
        row->UpdateFactors();
        section.AppendRow(std::move(row));
    }
    figure->RederiveRows();
    return figure;
}

std::vector<CDPointArray> PointsOf(const CGeometryFigure& figure)
{
    std::vector<CDPointArray> points;
    for (const auto& section : figure.GetSections()) {
        for (const auto& row : section->m_Rows)
            points.emplace_back(row->GetPoints().begin(), row->GetPoints().end());
    }
    return points;
}

/// Every row's own RecalcPoints, row by row, as edits of single rows run it.
std::vector<CDPointArray> PointsRowByRow(CGeometryFigure& figure)
{
    for (const auto& section : figure.GetSections()) {
        for (const auto& row : section->m_Rows)
            row->ClearPoints();
        for (const auto& row : section->m_Rows)
            row->RecalcPoints();
    }
    return PointsOf(figure);
}

struct PointsPlacement {
    const char* name;
    double angle;
    bool flipX;
    bool flipY;
    CDPoint locPin;
    FigureTransform parent;
};

TEST(GeometryPointsPass, ThePassPlacesEveryPointExactlyAsTheFigureDoes)
{
    const PointsPlacement placements[] = {
        {"unturned", 0.0, false, false, {0, 0}, {}},
        {"turned", 0.3, false, false, {50, 25}, {}},
        {"flipped", -1.1, true, false, {10, 5}, {}},
        {"both flips", 2.0, true, true, {50, 25}, {}},
        {"in a turned parent", 0.7, false, true, {50, 25}, {12.5, -3.25, 0.9, 1, 1}},
        {"in a mirrored parent", 0.0, true, false, {0, 0}, {-40, 7, -2.2, -1, -1}},
        {"not a number", std::nan(""), false, false, {0, 0}, {1, 2, 0.5, 1, -1}},
    };
    for (const PointsPlacement& placement : placements) {
        SCOPED_TRACE(placement.name);
        auto figure = MakeFigureOfEveryRowKind();
        figure->Angle.SetValue(placement.angle);
        figure->OriginX.SetValue(300);
        figure->OriginY.SetValue(-120);
        figure->FlipX.SetValue(placement.flipX ? 1 : 0);
        figure->FlipY.SetValue(placement.flipY ? 1 : 0);
        figure->LocPinX.SetValue(placement.locPin.x);
        figure->LocPinY.SetValue(placement.locPin.y);
        figure->UpdateNegLocPin();
        figure->SetParentTransform(placement.parent);

        figure->RecalcGeometry();
        const std::vector<CDPointArray> pass = PointsOf(*figure);
        const std::vector<CDPointArray> rowByRow = PointsRowByRow(*figure);
        ASSERT_EQ(pass.size(), rowByRow.size());
        for (std::size_t i = 0; i < pass.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(pass[i].size(), rowByRow[i].size());
            for (std::size_t k = 0; k < pass[i].size(); ++k) {
                // Bit for bit; NaN placements give NaN in both.
                EXPECT_EQ(std::memcmp(&pass[i][k], &rowByRow[i][k], sizeof(CDPoint)), 0) << k;
            }
        }
        // The curves were really flattened, and the end points are the figure's own mapping.
        EXPECT_GT(pass[2].size(), 1u);
        EXPECT_GT(pass[3].size(), 1u);
        EXPECT_EQ(pass[5].size(), static_cast<std::size_t>(kSplinePointCount));
        if (!std::isnan(placement.angle)) {
            const CDPoint end = figure->LocalToPage({30, 0});
            EXPECT_EQ(pass[1].front().x, end.x);
            EXPECT_EQ(pass[1].front().y, end.y);
        }
    }
}

TEST(GeometryPointsPass, ARepeatedPassReusesEveryPointListAndASplineStartStillRefreshesItsKnot)
{
    auto figure = MakeFigureOfEveryRowKind();
    figure->Angle.SetValue(0.3);
    figure->RecalcGeometry();
    std::vector<const CDPoint*> buffers;
    for (const auto& row : figure->GetSections()[0]->m_Rows)
        buffers.push_back(row->GetPoints().data());
    figure->OriginX.SetValue(75);
    figure->RecalcGeometry();
    const auto& rows = figure->GetSections()[0]->m_Rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->GetPoints().data(), buffers[i]) << i;

    // Alone, the spline start recalculates the knot whose curve starts with its handle.
    CGeometryRow& start = *rows[4];
    CGeometryRow& knot = *rows[5];
    const CDPointArray before(knot.GetPoints().begin(), knot.GetPoints().end());
    figure->OriginX.SetValue(-20);
    start.RecalcPoints();
    ASSERT_EQ(knot.GetPoints().size(), before.size());
    EXPECT_NEAR(knot.GetPoints().back().x, before.back().x - 95, 1e-9);
}

TEST(GeometryPointsPass, APagesPassReadingAheadGivesEachFiguresOwnPoints)
{
    // A page of more members than the pass reads ahead, with a nested group in the middle,
    // figures without sections or with an empty section, and one at every few placements.
    CGroupFigure page;
    std::vector<CGeometryFigure*> figures;
    const auto add = [&figures](CGroupFigure& group, std::unique_ptr<CGeometryFigure> figure) {
        figures.push_back(figure.get());
        group.AddChild(std::move(figure));
    };
    for (int i = 0; i < 40; ++i) {
        auto figure = MakeFigureOfEveryRowKind();
        figure->Angle.SetValue(0.1 * i);
        figure->OriginX.SetValue(10.0 * i);
        figure->FlipX.SetValue(i % 3 == 0 ? 1 : 0);
        if (i == 20) {
            auto nested = std::make_unique<CGroupFigure>();
            for (int k = 0; k < 25; ++k) {
                auto member = MakeFigureOfEveryRowKind();
                member->OriginY.SetValue(k);
                add(*nested, std::move(member));
            }
            page.AddChild(std::move(nested));
        }
        if (i % 7 == 3)
            figure = std::make_unique<CGeometryFigure>(); // no sections
        if (i % 11 == 5)
            figure->AppendGeometrySection(std::make_unique<CGeometrySection>(figure.get()));
        add(page, std::move(figure));
    }
    // Every step of reading ahead, and steps out of range, change nothing.
    for (CGeometryFigure* figure : figures) {
        const std::vector<CDPointArray> before = PointsOf(*figure);
        for (int step = -1; step <= CFigure::kReadAheadSteps; ++step)
            figure->ReadAheadForGeometry(step);
        ASSERT_EQ(PointsOf(*figure), before);
    }

    page.UpdateChildrenRecursive();
    std::vector<std::vector<CDPointArray>> pass;
    for (CGeometryFigure* figure : figures)
        pass.push_back(PointsOf(*figure));
    for (std::size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& section : figures[i]->GetSections()) {
            for (const auto& row : section->m_Rows)
                row->ClearPoints();
        }
        figures[i]->RecalcGeometry();
        const std::vector<CDPointArray> own = PointsOf(*figures[i]);
        ASSERT_EQ(pass[i].size(), own.size());
        for (std::size_t r = 0; r < own.size(); ++r) {
            ASSERT_EQ(pass[i][r].size(), own[r].size()) << r;
            EXPECT_EQ(
                std::memcmp(pass[i][r].data(), own[r].data(), own[r].size() * sizeof(CDPoint)), 0)
                << r;
        }
    }
    // The pass reached the members of the nested group and the figures after it.
    EXPECT_GT(pass[20 + 25 - 1][3].size(), 1u);
    EXPECT_GT(pass.back()[3].size(), 1u);
}

} // namespace
