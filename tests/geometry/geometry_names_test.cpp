/*
 * Checks that names such as Geometry1.X2 lead to the right cells of a figure's sections, both in
 * compiled formulas and when resolved at run time, and that ellipse rows write their default
 * formulas correctly. Names count sections and rows from 1 while the code counts from 0, so
 * Geometry1.X2 is the X cell of row 1 in section 0. The fixture supplies the two sections, and the
 * ellipse tests append a further row to one of them.
 */
#include "core/formula_engine.h"
#include "geometry_fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

/// A figure of two sections: a Start row and a LineTo, and a Start row and an EllipseTo.
class GeometryNamesTest : public GeometryTest {
protected:
    GeometryNamesTest() : m_Figure(AddFigure({.width = 100, .height = 50}))
    {
        m_Figure.AddPath({{0, 0}, {30, 10}});
        m_Figure.AddPath({{5, 5}, {60, 20}}, RowKind::EllipseTo);
    }

    CCell* Resolve(const std::string& name, int& relation)
    {
        // The engine gets the address of this local pointer, so whatever it stores there does not
        // reach the fixture.
        CFigure* figure = &m_Figure;
        relation = -1;
        return g_FormulaEngine.ResolveCellName(name, &figure, &relation);
    }

    CSectionBoxFigure& m_Figure;
};

TEST_F(GeometryNamesTest, RowCellFormulaCompilesEvaluatesAndFollows)
{
    const int index = m_Figure.AddVariable();
    CVariableRow& variables = *m_Figure.GetUserCells()[static_cast<std::size_t>(index)];
    // X2 is the end of the first path, 30, so the formula gives 60; after the edit to 40 it must
    // give 80.
    ASSERT_TRUE(m_Figure.EditCellFormula(&variables.X, "Geometry1.X2*2"));
    EXPECT_DOUBLE_EQ(variables.X.GetValue(), 60);

    CGeometryRow& row = *m_Figure.GetGeometrySection(0)->GetRow(1);
    // The new value is reported through the context, and the dependent formula is read only after
    // the change has ended.
    m_Context.BeginChange();
    row.X.SetDouble(40);
    m_Context.CellChanged(&row.X, &m_Figure);
    m_Context.EndChange();
    EXPECT_DOUBLE_EQ(variables.X.GetValue(), 80);

    EXPECT_TRUE(m_Figure.FormulaCompiles(variables.Y, "Geometry2.Visible+Geometry2.D2"));
    EXPECT_FALSE(m_Figure.FormulaCompiles(variables.Y, "Geometry3.X1"));
    EXPECT_FALSE(m_Figure.FormulaCompiles(variables.Y, "Geometry1.A1")); // a Start row has no A
}

TEST_F(GeometryNamesTest, RunTimeNamesFindTheSameCells)
{
    CGeometrySection& first = *m_Figure.GetGeometrySection(0);
    CGeometrySection& second = *m_Figure.GetGeometrySection(1);
    auto& line = static_cast<CPathRow&>(*first.GetRow(1));
    auto& ellipse = static_cast<CPathRow&>(*second.GetRow(1));
    struct Case {
        const char* name;
        CCell* cell;
        int relation;
    };
    // Case and spaces around the parts do not matter. The names that find nothing use number 0, a
    // row or section past the last, or a part the Start row does not offer; for these the relation
    // stays -1, as it also does for some cells that are found.
    const Case cases[] = {
        {"Geometry1.X2", &line.X, 1},
        {" geometry1 . y2 ", &line.Y, 2},
        {"Geometry1.A2", &line.A, 1},
        {"Geometry1.D2", &line.D(), 2},
        {"Geometry2.B2", &ellipse.B, 2},
        {"Geometry2.C2", &ellipse.C(), -1},
        {"Geometry2.D2", &ellipse.D(), -1},
        {"Geometry2.X1", &second.GetRow(0)->X, 1},
        {"Geometry1.Visible", &first.m_Visible, -1},
        {"Geometry2.Filled", &second.m_Filled, -1},
        {"Geometry0.X1", nullptr, -1},
        {"Geometry1.X0", nullptr, -1},
        {"Geometry1.X3", nullptr, -1},
        {"Geometry3.X1", nullptr, -1},
        {"Geometry1.C1", nullptr, -1},
        {"Geometry1.Id1", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int relation = -1;
        EXPECT_EQ(Resolve(c.name, relation), c.cell);
        EXPECT_EQ(relation, c.relation);
    }
}

TEST_F(GeometryNamesTest, EllipseFormulasAreWrittenOnceAndLeaveUserCellsAlone)
{
    CGeometrySection& section = *m_Figure.GetGeometrySection(1);
    // Row index 2 in section index 1, which the formulas below write counted from 1, as 2;3.
    auto added = std::make_unique<CTestPathRow>(&m_Figure, 2, &section, 1, RowKind::EllipseTo);
    // Taken before the move, because the section owns the row afterwards.
    CTestPathRow& row = *added;
    section.AppendRow(std::move(added));
    row.m_RelCenter = {0.5, 0.25};

    row.WriteDefaultFormulas();
    EXPECT_EQ(row.C().GetFormula(), "_ELLIPSE_ASPECT(0.500000;0.250000;2;3)");
    EXPECT_EQ(row.D().GetFormula(), "_ELLIPSE_ANGLE(0.500000;0.250000;2;3)");
    EXPECT_EQ(row.C().GetKind(), CellKind::Formula | CellKind::EllipseFormula);

    // A user formula is kept and marked visited; a plain value is left alone.
    row.C().SetFormula("Width/10");
    row.C().SetVisited(FALSE);
    row.D().ClearFormula();
    row.D().SetValue(0.75);
    // A different centre would show up in the text if a formula were written again.
    row.m_RelCenter = {0.1, 0.2};
    row.WriteDefaultFormulas();
    EXPECT_EQ(row.C().GetFormula(), "Width/10");
    EXPECT_TRUE(row.C().IsVisited());
    EXPECT_TRUE(row.D().IsPlainValue());
    EXPECT_DOUBLE_EQ(row.D().GetValue(), 0.75);

    // Other kinds write nothing.
    auto& line = static_cast<CPathRow&>(*m_Figure.GetGeometrySection(0)->GetRow(1));
    line.WriteDefaultFormulas();
    EXPECT_TRUE(line.C().GetFormula().empty());
}

TEST_F(GeometryNamesTest, EllipseFormulasUseAPointUnderADecimalCommaLocale)
{
    // Copied into a string because later setlocale calls may overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Locale names differ between systems, so several are tried until one uses a decimal comma. If
    // none does, the test runs in the locale it started with.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",")
            break;
        std::setlocale(LC_ALL, previous.c_str());
    }
    CGeometrySection& section = *m_Figure.GetGeometrySection(0);
    auto added = std::make_unique<CTestPathRow>(&m_Figure, 2, &section, 0, RowKind::EllipseTo);
    CTestPathRow& row = *added;
    section.AppendRow(std::move(added));
    row.m_RelCenter = {0.5, 0.25};
    row.WriteDefaultFormulas();
    // Restored before the checks, so the changed locale covers only the writing of the formulas.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(row.C().GetFormula(), "_ELLIPSE_ASPECT(0.500000;0.250000;1;3)");
    EXPECT_EQ(row.C().GetKindByte() & 0x81, 0x81);
}

} // namespace
