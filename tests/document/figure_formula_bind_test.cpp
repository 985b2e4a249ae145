// Binding a page compiles a figure's fixed cells (size, angle, origin, flips, fill colour) only
// when one of them can hold a formula: a figure remembers, against the cells' formula count,
// that none held one. A geometry section's own cells are compiled once, not once per row. These
// tests open one file twice and bind it, once as it reads and once after the count has moved on (so
// every cell is compiled, the plain way), and compare the figures' cells; then they give the fixed
// cells formulas in the ways an edit can and bind the figure again.

#include "bound_boxes_fixture.h"
#include "figure_snapshot.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Named apart: a unity build may join this file with others that bind a drawing.
namespace fixed_cell_bind {
namespace {

using bound_boxes::BoundBoxesTest;
using bound_boxes::MoveFormulaCountOn;
using bound_boxes::OpenedDrawing;

using CellOf = std::function<CCell&(CGeometryFigure&)>;

/// The fixed cell that a box of the drawing gives a formula before it is saved.
struct StoredCase {
    const char* name;
    CellOf cell; // none: the box's cells hold no formula
    const char* formula;
};

const std::vector<StoredCase>& StoredCases()
{
    static const std::vector<StoredCase> cases{
        {"no formula", nullptr, ""},
        {"width", [](CGeometryFigure& f) -> CCell& { return f.Width; }, "Height*3"},
        {"height", [](CGeometryFigure& f) -> CCell& { return f.Height; }, "Width/4"},
        {"angle", [](CGeometryFigure& f) -> CCell& { return f.Angle; }, "Height/1000"},
        {"origin x", [](CGeometryFigure& f) -> CCell& { return f.OriginX; }, "Width*20"},
        {"origin y", [](CGeometryFigure& f) -> CCell& { return f.OriginY; }, "Height*5"},
        {"flipped", [](CGeometryFigure& f) -> CCell& { return f.FlipX; }, "Height>50"},
        {"flipped upside down", [](CGeometryFigure& f) -> CCell& { return f.FlipY; }, "Width>100"},
        {"fill colour", [](CGeometryFigure& f) -> CCell& { return f.GetFillFormat().FillForegnd; },
         "Height/10"},
        {"outline shown",
         [](CGeometryFigure& f) -> CCell& { return f.GetGeometrySection(0)->m_Visible; },
         "Width>100"},
        {"outline filled",
         [](CGeometryFigure& f) -> CCell& { return f.GetGeometrySection(0)->m_Filled; },
         "Height>50"},
    };
    return cases;
}

/// Every placement and fill cell of the box (value, formula, kind, state and whether it is
/// compiled) and its bounds.
FigureSnapshot Cells(OpenedDrawing& drawing, int id)
{
    CGeometryFigure& box = drawing.Box(id);
    FigureSnapshot snapshot;
    const struct {
        const char* name;
        const CCell* cell;
    } cells[] = {
        {"Width", &box.Width},     {"Height", &box.Height},
        {"Angle", &box.Angle},     {"OriginX", &box.OriginX},
        {"OriginY", &box.OriginY}, {"FlipX", &box.FlipX},
        {"FlipY", &box.FlipY},     {"LocPinX", &box.LocPinX},
        {"LocPinY", &box.LocPinY}, {"FillForegnd", &box.GetFillFormat().FillForegnd},
    };
    for (const auto& c : cells)
        snapshot_detail::AddCell(snapshot, c.name, *c.cell);
    for (int i = 0; i < box.GetGeometrySectionCount(); ++i) {
        const CGeometrySection& section = *box.GetGeometrySection(i);
        snapshot_detail::AddCell(snapshot, "Visible", section.m_Visible);
        snapshot_detail::AddCell(snapshot, "Filled", section.m_Filled);
        snapshot_detail::Add(snapshot, "Closed", section.m_Closed);
    }
    for (const CDPoint& corner : {box.GetBoundsMin(), box.GetBoundsMax()}) {
        snapshot_detail::Add(snapshot, "bounds.x", corner.x);
        snapshot_detail::Add(snapshot, "bounds.y", corner.y);
    }
    return snapshot;
}

class FigureFormulaBindTest : public BoundBoxesTest {
protected:
    FigureFormulaBindTest()
        : BoundBoxesTest(static_cast<int>(StoredCases().size()), [](CGeometryFigure& box, int k) {
              const StoredCase& stored = StoredCases()[static_cast<std::size_t>(k)];
              if (stored.cell)
                  stored.cell(box).SetFormula(stored.formula);
          })
    {
    }
};

TEST_F(FigureFormulaBindTest, ABoundFileHasEveryFixedCellAsWhenAllAreCompiled)
{
    OpenedDrawing read;
    Open(read, false);
    OpenedDrawing plain;
    Open(plain, true);
    for (std::size_t i = 0; i < m_Ids.size(); ++i) {
        const StoredCase& stored = StoredCases()[i];
        SCOPED_TRACE(stored.name);
        if (stored.cell) {
            EXPECT_FALSE(stored.cell(read.Box(m_Ids[i])).IsUncompiled());
        }
        EXPECT_EQ(Cells(read, m_Ids[i]), Cells(plain, m_Ids[i]));
        read.Resize(m_Ids[i]);
        plain.Resize(m_Ids[i]);
        EXPECT_EQ(Cells(read, m_Ids[i]), Cells(plain, m_Ids[i]));
    }
}

TEST_F(FigureFormulaBindTest, FixedCellsGivenFormulasAfterTheBindAreCompiledWhenBoundAgain)
{
    // Each edit gives one fixed cell of the plain box a formula that reads the box's height;
    // bound again, the cell follows the height as the same edit does in the plain way.
    struct Edit {
        const char* name;
        std::function<CCell&(CFigure&, OpenedDrawing&)> apply;
    };
    const int plainBox = 0;
    const int angleDonor = 3; // its angle holds a formula
    const int fillDonor = 8;  // its fill colour holds a formula
    const std::vector<Edit> edits{
        {"width set",
         [](CFigure& box, OpenedDrawing&) -> CCell& {
             box.Width.SetFormula("Height*2");
             return box.Width;
         }},
        {"flip set",
         [](CFigure& box, OpenedDrawing&) -> CCell& {
             box.FlipY.SetFormula("Height>100");
             return box.FlipY;
         }},
        {"angle copied from another box",
         [&](CFigure& box, OpenedDrawing& drawing) -> CCell& {
             box.Angle.CopyFrom(drawing.Box(m_Ids[angleDonor]).Angle);
             return box.Angle;
         }},
        {"fill format copied from another box",
         [&](CFigure& box, OpenedDrawing& drawing) -> CCell& {
             box.GetFillFormat() = drawing.Box(m_Ids[fillDonor]).GetFillFormat();
             return box.GetFillFormat().FillForegnd;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        OpenedDrawing read;
        Open(read, false);
        OpenedDrawing plain;
        Open(plain, true);
        for (OpenedDrawing* drawing : {&read, &plain}) {
            CGeometryFigure& box = drawing->Box(m_Ids[plainBox]);
            CCell& cell = edit.apply(box, *drawing);
            if (drawing == &plain)
                MoveFormulaCountOn();
            box.AttachToContext(&drawing->context, nullptr);
            EXPECT_FALSE(cell.IsUncompiled());
            drawing->Resize(m_Ids[plainBox]);
        }
        EXPECT_EQ(Cells(read, m_Ids[plainBox]), Cells(plain, m_Ids[plainBox]));
    }
}

} // namespace
} // namespace fixed_cell_bind
