#pragma once

// A drawing of boxes written to a file, then opened and its page bound to a context twice: once
// as it reads, and once after the cells' formula count has moved on, so that whatever a figure,
// text block or run remembered of its cells no longer holds and every cell is compiled the plain
// way. Tests of binding that passes over cells known to hold no formula compare the two.

#include "core/format_groups.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bound_boxes {

constexpr double kBoxWidth = 120;
constexpr double kBoxHeight = 60;

/// Gives the k-th box of the drawing what the test stores in it (texts, formulas).
using PrepareBox = std::function<void(CGeometryFigure& box, int k)>;

/// The document's drawing given the default colours, one font and one empty page, shown in the
/// context; the page.
inline CPage& StartOnePageDrawing(CSchematDoc& document, CDrawContext& context)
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
    added.GetRoot()->SetContext(&context);
    return added;
}

/// `count` boxes, 200 apart, each prepared, in a page of its own; their ids.
inline std::vector<int> BuildBoxes(CSchematDoc& document, CDrawContext& context, int count,
                                   const PrepareBox& prepare)
{
    CGroupFigure& root = *StartOnePageDrawing(document, context).GetRoot();
    std::vector<int> ids;
    for (int k = 0; k < count; ++k) {
        auto created = std::make_unique<CGeometryFigure>(&root, CDPoint(200.0 * k, 100));
        CGeometryFigure& box = *created;
        root.AddChild(std::move(created));
        box.SetId(context.NextFreeId());
        box.SetContext(&context);
        box.Width.SetValue(kBoxWidth);
        box.Height.SetValue(kBoxHeight);
        box.SetTrackMode(-1);
        prepare(box, k);
        ids.push_back(box.GetId());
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

/// Moves the cells' formula count on, as any cell given a formula does.
inline void MoveFormulaCountOn()
{
    CDoubleCell loose;
    loose.SetFormula("1");
}

/// Writes the drawing of boxes once; each test opens it as often as it needs.
class BoundBoxesTest : public ::testing::Test {
protected:
    BoundBoxesTest(int count, const PrepareBox& prepare)
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        CDrawContext context;
        m_Ids = BuildBoxes(built, context, count, prepare);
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

} // namespace bound_boxes
