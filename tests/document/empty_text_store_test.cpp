// Saving a page writes the default empty text of the figures that keep no text block through one
// block given each figure's values in turn. A drawing of boxes of many sizes, fonts and texts,
// some of them in a group, is opened twice: once as it reads (the boxes with the default empty
// text keep no block) and once with every block made (the plain way). Both save the same bytes.

#include "bound_boxes_fixture.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace empty_text_store {

/// One box of the drawing: its size, its run's font, what is done to its text, and whether it
/// lies in the group. Two free lines follow the boxes.
struct BoxCase {
    const char* name;
    double width;
    double height;
    int font;
    std::function<void(CTextBlock&)> change;
    bool grouped;
};

void NoChange(CTextBlock&) {}

void NoSize(CTextBlock& block)
{
    for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                              &block.TextOriginY, &block.TextPinX, &block.TextPinY})
        cell->SetValue(0);
}

void NoSizePlainPins(CTextBlock& block)
{
    NoSize(block);
    block.TextPinX.ClearFormula();
    block.TextPinY.ClearFormula();
}

void Typed(CTextBlock& block)
{
    block.SetText("Typed");
    block.GetCharRun(0)->End = 5;
    block.GetParaRun(0)->End = 5;
}

void LaidOutElsewhere(CTextBlock& block)
{
    block.SetLaidOutBounds({-3, 1}, {4, 9});
}

const std::vector<BoxCase>& BoxCases()
{
    static const std::vector<BoxCase> cases{
        {"wide", 120, 60, 0, NoChange, false},
        {"tall", 33.5, 171.25, 0, NoChange, false},
        {"second font", 80, 40, 1, NoChange, false},
        {"text of no size", 90, 45, 0, NoSize, false},
        {"after text of no size", 64, 16, 1, NoChange, false},
        {"text of no size with plain pins", 70, 35, 1, NoSizePlainPins, false},
        {"text of no size again", 95, 48, 1, NoSize, false},
        {"typed text", 100, 50, 0, Typed, false},
        {"after a kept block", 140, 70, 0, NoChange, false},
        {"laid out elsewhere", 75.5, 30, 0, LaidOutElsewhere, false},
        {"in the group", 45, 25, 1, NoChange, true},
        {"in the group, text of no size", 60, 30, 0, NoSize, true},
        {"in the group, laid out elsewhere", 52, 26, 0, LaidOutElsewhere, true},
        {"after the group", 111, 222, 0, NoChange, false},
    };
    return cases;
}

/// A box of the case's size in the parent with the default text, laid out, then changed.
void AddBox(CDrawContext& context, CGroupFigure& parent, CDPoint corner, const BoxCase& box)
{
    auto created = std::make_unique<CGeometryFigure>(&parent, corner);
    CGeometryFigure& figure = *created;
    parent.AddChild(std::move(created));
    figure.SetId(context.NextFreeId());
    figure.SetContext(&context);
    figure.Width.SetValue(box.width);
    figure.Height.SetValue(box.height);
    figure.SetParentTransform(parent.GetChildTransform());
    figure.SetTrackMode(-1);
    CGeometrySection& section = *figure.GetGeometrySection(0);
    section.m_Rows.clear();
    figure.SetCurRow(nullptr);
    section.AppendRow(std::make_unique<CStartRow>(&figure, &section, 0));
    for (const CDPoint c : {CDPoint(1, 0), CDPoint(1, 1), CDPoint(0, 1), CDPoint(0, 0)}) {
        auto row = std::make_unique<CPathRow>(&figure, section.GetRowCount(), &section, 0,
                                              RowKind::LineTo);
        row->X.SetDouble(c.x * box.width);
        row->Y.SetDouble(c.y * box.height);
        row->X.MakeScaled(&figure.Width, c.x);
        row->Y.MakeScaled(&figure.Height, c.y);
        section.AppendRow(std::move(row));
    }
    CTextBlock& block = *figure.GetTextBlock();
    block.SetDefaultFormulas();
    block.GetCharRun(0)->Font.SetValue(box.font);
    figure.EvaluateTextCells();
    block.UpdateNegPin();
    figure.RecalcGeometry();
    figure.RecalcTextLayout();
    box.change(block);
}

void BuildDrawing(CSchematDoc& document)
{
    CDrawContext context;
    CPage& page = bound_boxes::StartOnePageDrawing(document, context);
    FontDescription font;
    document.GetDrawing().GetFonts().push_back(font.Set("Courier New", 0, 0));
    CGroupFigure& root = *page.GetRoot();
    auto created = std::make_unique<CGroupFigure>(&root, CDPoint(0, 400));
    CGroupFigure& group = *created;
    root.AddChild(std::move(created));
    group.SetId(context.NextFreeId());
    group.SetContext(&context);
    group.Width.SetValue(600);
    group.Height.SetValue(300);
    group.SetParentTransform(root.GetChildTransform());
    int k = 0;
    for (const BoxCase& box : BoxCases()) {
        AddBox(context, box.grouped ? group : root, {150.0 * (k % 4), 100.0 * (k / 4)}, box);
        ++k;
    }
    for (const double length : {90.0, 310.0}) {
        auto line = std::make_unique<CGeometryFigure>(&root, CDPoint(length, 800),
                                                      CDPoint(2 * length, 860));
        line->SetId(context.NextFreeId());
        line->SetTrackMode(-1);
        root.AddChild(std::move(line));
    }
}

constexpr std::size_t kLines = 2;

/// Every geometry figure below the group, members of groups included.
void CollectGeometry(CGroupFigure& group, std::vector<CGeometryFigure*>& figures)
{
    for (const auto& child : group.GetChildren()) {
        if (auto* geometry = dynamic_cast<CGeometryFigure*>(child.get()))
            figures.push_back(geometry);
        else if (auto* member = dynamic_cast<CGroupFigure*>(child.get()))
            CollectGeometry(*member, figures);
    }
}

TEST(EmptyTextStoreTest, FiguresWithoutTheirBlockSaveAsWithEveryBlockMade)
{
    RegisterCompoundStorageProvider();
    CScratchFolder folder;
    {
        CSchematDoc built;
        BuildDrawing(built);
        ASSERT_TRUE(built.WriteDocumentFile(folder.File("built.sgd").c_str()));
    }
    std::string saved[2];
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "every block made" : "as read");
        CSchematDoc document;
        CDrawContext context;
        ASSERT_TRUE(document.OnOpenDocument(folder.File("built.sgd").c_str()));
        CPage& page = *document.GetDrawing().GetPage(0);
        std::vector<CGeometryFigure*> figures;
        CollectGeometry(*page.GetRoot(), figures);
        ASSERT_EQ(figures.size(), BoxCases().size() + kLines);
        if (plain) {
            for (CGeometryFigure* figure : figures)
                figure->GetTextBlock();
        } else {
            // Most boxes share the stored block, each with values of its own.
            std::set<double> widths;
            for (CGeometryFigure* figure : figures) {
                if (!figure->PeekTextBlock())
                    widths.insert(figure->Width.GetValue());
            }
            EXPECT_GE(widths.size(), 7u);
        }
        context.SetDrawing(&document.GetDrawing());
        document.BindPageToContext(page, context);
        const std::string name = plain ? "plain.sgd" : "as-read.sgd";
        ASSERT_TRUE(document.WriteDocumentFile(folder.File(name).c_str()));
        saved[plain ? 1 : 0] = folder.ReadFile(name);
        if (!plain) {
            EXPECT_EQ(figures.front()->PeekTextBlock(), nullptr); // saving made no block
        }
    }
    ASSERT_GT(saved[0].size(), 0u);
    const auto [left, right] =
        std::mismatch(saved[0].begin(), saved[0].end(), saved[1].begin(), saved[1].end());
    EXPECT_TRUE(left == saved[0].end() && right == saved[1].end())
        << "the saves differ from byte " << (left - saved[0].begin());
}

} // namespace empty_text_store
