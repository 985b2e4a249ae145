// Binding a page compiles a figure's fixed cells (size, angle, origin, flips, fill colour) only
// when one of them can hold a formula: a figure remembers, against the cells' formula count,
// that none held one. A geometry section's own cells are compiled once, not once per row. These
// tests open one file twice and bind it, once as it reads and once after the count has moved on (so
// every cell is compiled, the plain way), and compare the figures' cells; then they give the fixed
// cells formulas in the ways an edit can and bind the figure again.

#include "core/format_groups.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure_snapshot.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Named apart: a unity build may join this file with others that bind a drawing.
namespace fixed_cell_bind {
namespace {

constexpr double kBoxWidth = 120;
constexpr double kBoxHeight = 60;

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

/// A box per stored case in a page of its own.
std::vector<int> BuildDrawing(CSchematDoc& document, CDrawContext& context)
{
    CDrawing& drawing = document.GetDrawing();
    drawing.SetDefaultColors();
    FontDescription font;
    drawing.GetFonts().push_back(font.Set("Arial", 0, 0));
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    CPage& added = drawing.AddPage(std::move(page));
    document.RenumberPages();
    context.SetDrawing(&drawing);
    context.SetPage(&added);
    context.RecalcScale();
    CGroupFigure& root = *added.GetRoot();
    root.SetContext(&context);
    std::vector<int> ids;
    int k = 0;
    for (const StoredCase& stored : StoredCases()) {
        auto created = std::make_unique<CGeometryFigure>(&root, CDPoint(200.0 * k, 100));
        CGeometryFigure& box = *created;
        root.AddChild(std::move(created));
        box.SetId(context.NextFreeId());
        box.SetContext(&context);
        box.Width.SetValue(kBoxWidth);
        box.Height.SetValue(kBoxHeight);
        box.SetTrackMode(-1);
        if (stored.cell)
            stored.cell(box).SetFormula(stored.formula);
        ids.push_back(box.GetId());
        ++k;
    }
    return ids;
}

/// The drawing read from the file with its page bound to a context.
struct OpenedDrawing {
    CSchematDoc document;
    CDrawContext context;

    CPage& Page() { return *document.GetDrawing().GetPage(0); }

    CGeometryFigure& Box(int id)
    {
        for (const auto& child : Page().GetRoot()->GetChildren()) {
            if (child->GetId() == id)
                return dynamic_cast<CGeometryFigure&>(*child);
        }
        throw std::runtime_error("no box " + std::to_string(id));
    }

    /// Every placement and fill cell of the box (value, formula, kind, state and whether it is
    /// compiled) and its bounds.
    FigureSnapshot Cells(int id)
    {
        CGeometryFigure& box = Box(id);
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

    /// The box made wider and lower in one change batch: formulas that read its size follow.
    void Resize(int id)
    {
        CGeometryFigure& box = Box(id);
        context.BeginChange();
        box.Width.SetDouble(kBoxWidth * 1.5);
        box.Height.SetDouble(kBoxHeight * 2);
        context.CellChanged(&box.Width, &box);
        context.CellChanged(&box.Height, &box);
        context.EndChange();
    }
};

/// Moves the cells' formula count on, as any cell given a formula does: whatever a figure
/// remembered of its cells no longer holds, and they are all compiled.
void MoveFormulaCountOn()
{
    CDoubleCell loose;
    loose.SetFormula("1");
}

class FigureFormulaBindTest : public ::testing::Test {
protected:
    FigureFormulaBindTest()
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        CDrawContext context;
        m_Ids = BuildDrawing(built, context);
        EXPECT_TRUE(built.WriteDocumentFile(m_Folder.File("boxes.sgd").c_str()));
    }

    /// The file opened and bound; with `plain`, the count moved on between reading and binding.
    void Open(OpenedDrawing& drawing, bool plain)
    {
        ASSERT_TRUE(drawing.document.OnOpenDocument(m_Folder.File("boxes.sgd").c_str()));
        if (plain)
            MoveFormulaCountOn();
        drawing.context.SetDrawing(&drawing.document.GetDrawing());
        drawing.document.BindPageToContext(drawing.Page(), drawing.context);
    }

    CScratchFolder m_Folder;
    std::vector<int> m_Ids;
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
        EXPECT_EQ(read.Cells(m_Ids[i]), plain.Cells(m_Ids[i]));
        read.Resize(m_Ids[i]);
        plain.Resize(m_Ids[i]);
        EXPECT_EQ(read.Cells(m_Ids[i]), plain.Cells(m_Ids[i]));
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
        EXPECT_EQ(read.Cells(m_Ids[plainBox]), plain.Cells(m_Ids[plainBox]));
    }
}

} // namespace
} // namespace fixed_cell_bind
