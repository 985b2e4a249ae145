// A geometry figure read with the default empty text keeps no text block until something asks
// for it. These tests open one file twice, once as it reads and once with every block made at
// once (the plain way), and compare what each saves, before and after edits that reach the
// text: the file must not tell the two apart.

#include "bound_boxes_fixture.h"
#include "document/flat_file_fixtures.h"
#include "document/flat_file_format.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/connector_figure.h"
#include "figures/figure_factory.h"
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
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes a drawing with one box per entry of a case table to a scratch file, then reads that file
// back in pairs and compares the two readings exactly. The table returned by TextCases drives it
// all: CTextDrawingBuilder turns entry i into a box, the fixture keeps that box's id in m_Ids[i],
// and the tests use the same index to find the box again and to know whether its block should
// exist. PeekTextBlock looks without making a block while GetTextBlock makes one, so checks for a
// missing block, and saves of the lazy drawing, have to come before the calls that ask for blocks.
constexpr double kBoxWidth = 120;
constexpr double kBoxHeight = 60;

/// One box of the drawing and what is done to its text block before the drawing is saved.
struct TextCase {
    const char* name;
    // Runs after AddBox has evaluated the cells and laid out the text, and Build does no layout
    // for the box afterwards. A change must therefore write each value it wants in the file
    // itself, including those of the owner, which it reaches through GetOwner.
    std::function<void(CTextBlock&)> change;
    // Compared with PeekTextBlock right after an open. The tests also use false to pick the boxes
    // they lay out or copy without a block, so a wrong value here changes which boxes those tests
    // cover.
    bool keepsBlock; // whether a reader keeps the block
};

// Both sizes and their halves, 68.625 and 20.75, are exact in binary floating point, so halving
// them adds no rounding.
constexpr double kOwnWidth = 137.25;
constexpr double kOwnHeight = 41.5;

/// The default text of a box of kOwnWidth by kOwnHeight.
void SetOwnSize(CTextBlock& block)
{
    // Box and text get the same size, with origin and pin at the middle: 68.625 across and 20.75
    // down. The cases that build on this change one box side afterwards and so break just that
    // match.
    block.GetOwner()->Width.SetValue(kOwnWidth);
    block.GetOwner()->Height.SetValue(kOwnHeight);
    block.TextWidth.SetValue(kOwnWidth);
    block.TextHeight.SetValue(kOwnHeight);
    block.TextOriginX.SetValue(kOwnWidth / 2);
    block.TextOriginY.SetValue(kOwnHeight / 2);
    block.TextPinX.SetValue(kOwnWidth / 2);
    block.TextPinY.SetValue(kOwnHeight / 2);
}

/// Text of no size: every placement cell 0, each still scaled.
void SetNoSize(CTextBlock& block)
{
    // The owner is left alone, so the box keeps its 120 by 60 while its text shrinks to nothing.
    for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                              &block.TextOriginY, &block.TextPinX, &block.TextPinY})
        cell->SetValue(0);
}

const std::vector<TextCase>& TextCases()
{
    // Made once, on the first call, so references and iterators into it stay valid for the whole
    // run. The order is part of the tests: boxes are added to the drawing in this order, and a
    // case named "again" or "once more" has to stand after the one it repeats.
    static const std::vector<TextCase> cases{
        {"untouched", [](CTextBlock&) {}, false},
        {"typed text",
         [](CTextBlock& block) {
             // "Typed" has five characters, and both runs are ended at 5 by hand so that they
             // cover the whole text.
             block.SetText("Typed");
             block.GetCharRun(0)->End = 5;
             block.GetParaRun(0)->End = 5;
         },
         true},
        {"left margin", [](CTextBlock& block) { block.LeftMargin.SetValue(5); }, true},
        {"turned text", [](CTextBlock& block) { block.TextAngle.SetValue(0.25); }, true},
        {"larger characters", [](CTextBlock& block) { block.GetCharRun(0)->Size.SetValue(14); },
         true},
        {"left aligned", [](CTextBlock& block) { block.GetParaRun(0)->HAlign.SetValue(0); }, true},
        {"top aligned", [](CTextBlock& block) { block.VerticalAlign.SetValue(0); }, true},
        {"moved origin",
         [](CTextBlock& block) {
             // The formula is cleared first, which leaves a plain 7 in place of a scaled value.
             // The middle of a box 120 wide would be 60, so this is no longer the default
             // placement.
             block.TextOriginX.ClearFormula();
             block.TextOriginX.SetValue(7);
         },
         true},
        {"text of no size",
         [](CTextBlock& block) {
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                       &block.TextOriginY, &block.TextPinX, &block.TextPinY})
                 cell->SetValue(0);
         },
         false},
        {"text of no size with plain pins",
         [](CTextBlock& block) {
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                       &block.TextOriginY, &block.TextPinX, &block.TextPinY})
                 cell->SetValue(0);
             // The values stay 0 but the two pins lose their formulas. With text of no size that
             // difference is not enough to keep the block.
             block.TextPinX.ClearFormula();
             block.TextPinY.ClearFormula();
         },
         false},
        {"text of no size in a box of no height",
         [](CTextBlock& block) {
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                       &block.TextOriginY, &block.TextPinX, &block.TextPinY})
                 cell->SetValue(0);
             block.GetOwner()->Height.SetValue(0);
         },
         false},
        {"text of no width",
         [](CTextBlock& block) {
             // Only the horizontal cells become 0 and the vertical ones keep what AddBox gave
             // them. The text then has no size in one direction only, which does not count as text
             // of no size, and the block stays.
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextOriginX, &block.TextPinX})
                 cell->SetValue(0);
         },
         true},
        {"text of no size off the middle",
         [](CTextBlock& block) {
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginY,
                                       &block.TextPinX, &block.TextPinY})
                 cell->SetValue(0);
             // The middle of a width of 0 is 0, so an origin of 7 cannot be worked out from the
             // size, and the block has to stay to hold it.
             block.TextOriginX.SetValue(7);
         },
         true},
        {"text of no size with a formula",
         [](CTextBlock& block) {
             for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                       &block.TextOriginY, &block.TextPinX, &block.TextPinY})
                 cell->SetValue(0);
             // The formula also gives 0, so the value alone looks like the default. The block must
             // stay because the formula itself would be lost without it.
             block.TextPinX.SetFormula("TextWidth*0");
         },
         true},
        {"laid out elsewhere",
         [](CTextBlock& block) {
             // A laid-out extent unlike the default does not keep the block, yet the reader still
             // has to carry it: the saved files must match, and ExpectSameTextPlacement compares
             // the extent.
             block.SetLaidOutBounds({-3, 1}, {4, 9});
         },
         false},
        // Each of these differs from the untouched box in one value the default text is made
        // from, and goes as well: a reader that kept the stored form made for the untouched
        // box must tell them apart.
        {"another font", [](CTextBlock& block) { block.GetCharRun(0)->Font.SetValue(1); }, false},
        {"other cached layout values",
         [](CTextBlock& block) {
             block.SetLayoutCache({3, 4, 5});
         },
         false},
        {"a wider box",
         [](CTextBlock& block) {
             // All four values move together: the box and its text become 240 wide, with origin
             // and pin at 120, half of that. The text still fits the box, so the block can go.
             block.GetOwner()->Width.SetValue(2 * kBoxWidth);
             block.TextWidth.SetValue(2 * kBoxWidth);
             block.TextOriginX.SetValue(kBoxWidth);
             block.TextPinX.SetValue(kBoxWidth);
         },
         false},
        {"untouched again", [](CTextBlock&) {}, false},
        // A size of these cases' own, which no other drawing of the tests has: the first box of
        // each form is read into its block, and the boxes after it find the same bytes in the
        // file, which a reader may take for the state the first read gave. It must not where
        // the box is not the text's size.
        {"a box of its own size", SetOwnSize, false},
        {"a box of its own size again", SetOwnSize, false},
        {"a box of its own size resized without its text",
         [](CTextBlock& block) {
             SetOwnSize(block);
             // The box is now 138.25 wide and its text still 137.25. The text cells hold the same
             // values as in the two cases before, so a reader that looked only at them would
             // wrongly drop this block.
             block.GetOwner()->Width.SetValue(kOwnWidth + 1);
         },
         true},
        {"a box of its own size with no height and text of its size",
         [](CTextBlock& block) {
             SetOwnSize(block);
             // The text keeps its height of 41.5 in a box of height 0. Compare the earlier box of
             // no height, whose text has no size either and whose block goes.
             block.GetOwner()->Height.SetValue(0);
         },
         true},
        {"text of no size again", SetNoSize, false},
        {"text of no size in a wider box",
         [](CTextBlock& block) {
             SetNoSize(block);
             // The box is 240 wide here, not 120, but text of no size does not depend on the box,
             // so the block still goes.
             block.GetOwner()->Width.SetValue(2 * kBoxWidth);
         },
         false},
        {"a box of its own size once more", SetOwnSize, false},
    };
    return cases;
}

/// The pairs of cases whose boxes store the same text: the first is read as the one before it.
const std::vector<std::pair<std::string, std::string>>& SameTextPairs()
{
    // The names are matched by their text against TextCases, so a case has to be renamed in both
    // places. Both cases of a pair must be ones that keep no block, and the first must stand
    // earlier in the table.
    static const std::vector<std::pair<std::string, std::string>> pairs{
        {"untouched", "untouched again"},
        {"a box of its own size", "a box of its own size again"},
        {"a box of its own size", "a box of its own size once more"},
        {"text of no size", "text of no size again"},
        {"text of no size", "text of no size in a wider box"},
    };
    return pairs;
}

/// A drawing of a box per text case (the first ones in a turned group), free lines and a
/// connector, built the way the tools build them.
class CTextDrawingBuilder {
public:
    explicit CTextDrawingBuilder(CSchematDoc& document)
        : m_Document(document), m_Page(&bound_boxes::StartOnePageDrawing(document, m_Context))
    {
        FontDescription font;
        document.GetDrawing().GetFonts().push_back(font.Set("Courier New", 0, 0));
    }

    /// The ids of the case boxes, in the order of the cases.
    std::vector<int> Build()
    {
        std::vector<int> ids;
        int k = 0;
        for (const TextCase& textCase : TextCases()) {
            // Four boxes to a row, 200 apart across and 150 down. Box 5 goes to column 5 % 4 = 1
            // and row 5 / 4 = 1, so its corner is (200, 150).
            CGeometryFigure& box = AddBox({200.0 * (k % 4), 150.0 * (k / 4)});
            textCase.change(*box.GetTextBlock());
            ids.push_back(box.GetId());
            ++k;
        }
        for (int i = 0; i < 3; ++i) {
            auto line = std::make_unique<CGeometryFigure>(&Root(), CDPoint(40.0 * i, 500),
                                                          CDPoint(40.0 * i + 90, 560));
            line->SetId(m_Context.NextFreeId());
            line->SetTrackMode(-1);
            Root().AddChild(std::move(line));
        }
        auto created = CConnectorFigure::CreateOrthogonal(&Root(), {300, 600});
        // The reference is taken before the pointer is moved into the group. The move hands over
        // ownership but leaves the figure where it is, so the reference stays good for the calls
        // that follow.
        CConnectorFigure& connector = *created;
        Root().AddChild(std::move(created));
        connector.SetId(m_Context.NextFreeId());
        connector.SetContext(&m_Context);
        connector.SetParentTransform(Root().GetChildTransform());
        connector.SetTrackMode(-1);
        connector.EndX().SetValue(500);
        connector.EndY().SetValue(700);
        return ids;
    }

private:
    CGroupFigure& Root() { return *m_Page->GetRoot(); }

    CGeometryFigure& AddBox(CDPoint corner)
    {
        auto created = std::make_unique<CGeometryFigure>(&Root(), corner);
        CGeometryFigure& box = *created;
        Root().AddChild(std::move(created));
        box.SetId(m_Context.NextFreeId());
        box.SetContext(&m_Context);
        box.Width.SetValue(kBoxWidth);
        box.Height.SetValue(kBoxHeight);
        // The formulas go before the values are set, so the local pin is a plain 0 in both
        // directions and does not follow the width and height just given.
        box.LocPinX.ClearFormula();
        box.LocPinY.ClearFormula();
        box.LocPinX.SetValue(0);
        box.LocPinY.SetValue(0);
        box.UpdateNegLocPin();
        box.SetParentTransform(Root().GetChildTransform());
        box.SetTrackMode(-1);
        CGeometrySection& section = *box.GetGeometrySection(0);
        // The rows made by the constructor are replaced by a rectangle. The figure's current row
        // is reset straight after, because it could still point at a row that has just been
        // removed.
        section.m_Rows.clear();
        box.SetCurRow(nullptr);
        auto start = std::make_unique<CStartRow>(&box, &section, 0);
        section.AppendRow(std::move(start));
        // Four line rows follow the start row and go round the box: (120, 0), (120, 60), (0, 60)
        // and back to (0, 0), which closes the outline.
        for (const CDPoint c : {CDPoint(kBoxWidth, 0), CDPoint(kBoxWidth, kBoxHeight),
                                CDPoint(0, kBoxHeight), CDPoint(0, 0)}) {
            auto row = std::make_unique<CPathRow>(&box, section.GetRowCount(), &section, 0,
                                                  RowKind::LineTo);
            row->X.SetDouble(c.x);
            row->Y.SetDouble(c.y);
            // Each coordinate is tied to a side of the box by a factor of 0 or 1. The corner (120,
            // 0) gets 120 / 120 = 1 for X and 0 / 60 = 0 for Y, so the outline follows the box
            // when it is resized.
            row->X.MakeScaled(&box.Width, c.x / kBoxWidth);
            row->Y.MakeScaled(&box.Height, c.y / kBoxHeight);
            section.AppendRow(std::move(row));
        }
        CTextBlock& block = *box.GetTextBlock();
        // The order matters: the formulas have to be in place before the cells are evaluated, and
        // the geometry and text layout come last so that they work from finished cells. The result
        // is the default text that the case's change then starts from.
        block.SetDefaultFormulas();
        box.EvaluateTextCells();
        block.UpdateNegPin();
        box.RecalcGeometry();
        box.RecalcTextLayout();
        return box;
    }

    CSchematDoc& m_Document;
    // Declared before m_Page because members are initialised in the order of declaration, and the
    // initialiser of m_Page already passes this context on.
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
};

/// A document opened from the file with its page bound to a context, as a view shows it.
struct OpenedDrawing {
    CSchematDoc document;
    // Open gives this context a pointer to the drawing inside document. Members are destroyed in
    // reverse order, so the context goes first and does not outlive what it points to.
    CDrawContext context;

    CPage& Page() { return *document.GetDrawing().GetPage(0); }

    CGeometryFigure* Find(int id)
    {
        // Walks the tree with a stack of its own, so figures inside groups are found too. The
        // result is null both when no figure has the id and when the figure that has it is not a
        // geometry figure. The search makes no text block, so it can be used before a check with
        // PeekTextBlock.
        std::vector<CFigure*> pending{Page().GetRoot()};
        while (!pending.empty()) {
            CFigure* figure = pending.back();
            pending.pop_back();
            if (figure->GetId() == id)
                return dynamic_cast<CGeometryFigure*>(figure);
            if (auto* group = dynamic_cast<CGroupFigure*>(figure)) {
                for (const auto& child : group->GetChildren())
                    pending.push_back(child.get());
            }
        }
        return nullptr;
    }

    /// Every geometry figure of the page makes its text block.
    void MakeEveryBlock()
    {
        // Looks at the direct children of the root only, which is where Build puts its figures.
        // The connector is a geometry figure as well and gets its block here. GetTextBlock is
        // called just for its effect of making the block.
        for (const auto& child : Page().GetRoot()->GetChildren()) {
            if (auto* geometry = dynamic_cast<CGeometryFigure*>(child.get()))
                geometry->GetTextBlock();
        }
    }

    /// Runs the change as one batch of the page.
    void Change(const std::function<void()>& change)
    {
        context.BeginChange();
        change();
        context.EndChange();
    }
};

/// Where two saved files first differ; npos when they are the same.
std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    // The form with four iterators stops at the end of the shorter string. For "abc" and "abcd" it
    // stops at 3 with only the left side finished, so the result is 3 and not npos: a file cut
    // short counts as different.
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (left == a.end() && right == b.end())
        return std::string::npos;
    return static_cast<std::size_t>(left - a.begin());
}

/// Expects the two blocks to place and lay out their text alike: the placement cells (value,
/// kind and factor), the laid-out extent and the runs.
void ExpectSameTextPlacement(const CTextBlock& a, const CTextBlock& b)
{
    for (const auto& [x, y] :
         {std::pair{&a.TextWidth, &b.TextWidth}, std::pair{&a.TextHeight, &b.TextHeight},
          std::pair{&a.TextOriginX, &b.TextOriginX}, std::pair{&a.TextOriginY, &b.TextOriginY},
          std::pair{&a.TextPinX, &b.TextPinX}, std::pair{&a.TextPinY, &b.TextPinY}}) {
        EXPECT_EQ(x->GetValue(), y->GetValue());
        // 0.0 and -0.0 compare equal, so the check before this one would miss a zero with the
        // wrong sign. Such zeros can arise here, since several cases set cells to 0.
        EXPECT_EQ(std::signbit(x->GetValue()), std::signbit(y->GetValue()));
        EXPECT_EQ(x->GetKindByte(), y->GetKindByte());
        EXPECT_EQ(x->IsUncompiled(), y->IsUncompiled());
        EXPECT_EQ(x->GetFormulaText("Ref"), y->GetFormulaText("Ref")); // the factor
    }
    EXPECT_EQ(a.GetLaidOutMin().x, b.GetLaidOutMin().x);
    EXPECT_EQ(a.GetLaidOutMin().y, b.GetLaidOutMin().y);
    EXPECT_EQ(a.GetLaidOutMax().x, b.GetLaidOutMax().x);
    EXPECT_EQ(a.GetLaidOutMax().y, b.GetLaidOutMax().y);
    EXPECT_EQ(a.GetCharRunCount(), b.GetCharRunCount());
}

// GoogleTest makes a new fixture object for each test, so each one builds and saves its own
// drawing. The built document ends with the constructor, which leaves the tests just the file and
// the ids. The constructor uses EXPECT_TRUE because the ASSERT macros return from the function and
// cannot be used in a constructor.
class EmptyTextBlockTest : public ::testing::Test {
protected:
    EmptyTextBlockTest()
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        m_Ids = CTextDrawingBuilder(built).Build();
        EXPECT_TRUE(built.WriteDocumentFile(m_Folder.File("built.sgd").c_str()));
    }

    /// The file opened and its page bound; with `plain`, every block made right after the open.
    void Open(OpenedDrawing& drawing, bool plain)
    {
        // ASSERT_TRUE needs a function that returns void, which is why the drawing is passed in
        // and filled rather than returned.
        ASSERT_TRUE(drawing.document.OnOpenDocument(m_Folder.File("built.sgd").c_str()));
        // The blocks are made before the page is bound, so the plain drawing goes through binding
        // and all later steps with its blocks in place, while the lazy one goes through the same
        // steps without them.
        if (plain)
            drawing.MakeEveryBlock();
        drawing.context.SetDrawing(&drawing.document.GetDrawing());
        drawing.document.BindPageToContext(drawing.Page(), drawing.context);
    }

    // Gives back the whole content of the file just written. The two drawings of a pair are saved
    // under different names so that neither overwrites the other.
    std::string Saved(OpenedDrawing& drawing, const std::string& name)
    {
        EXPECT_TRUE(drawing.document.WriteDocumentFile(m_Folder.File(name).c_str()));
        return m_Folder.ReadFile(name);
    }

    CScratchFolder m_Folder;
    // Entry i is the id of the box of TextCases()[i]. The ids are stored in the file, so they also
    // find the boxes in a drawing that has been opened again.
    std::vector<int> m_Ids;
};

TEST_F(EmptyTextBlockTest, OnlyTheDefaultEmptyTextGoesAndTheFileStaysTheSame)
{
    OpenedDrawing lazy;
    Open(lazy, false);
    OpenedDrawing plain;
    Open(plain, true);
    for (std::size_t i = 0; i < m_Ids.size(); ++i) {
        SCOPED_TRACE(TextCases()[i].name);
        CGeometryFigure* figure = lazy.Find(m_Ids[i]);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->PeekTextBlock() != nullptr, TextCases()[i].keepsBlock);
    }
    const std::string fromLazy = Saved(lazy, "lazy.sgd");
    const std::string fromPlain = Saved(plain, "plain.sgd");
    // Two empty files would also compare as equal, so the test first makes sure that something was
    // written.
    EXPECT_GT(fromLazy.size(), 0u);
    EXPECT_EQ(FirstDifference(fromLazy, fromPlain), std::string::npos);
    // Saving made no block.
    EXPECT_EQ(lazy.Find(m_Ids[0])->PeekTextBlock(), nullptr);
}

TEST_F(EmptyTextBlockTest, EditsAfterTheOpenSaveAndPlaceAsWithEveryBlock)
{
    struct Edit {
        const char* name;
        std::function<void(OpenedDrawing&, CGeometryFigure&)> apply;
        bool makesBlock; // whether the edit asks a figure read without its block for it
    };
    const std::vector<Edit> edits{
        {"text typed later",
         [](OpenedDrawing& drawing, CGeometryFigure& figure) {
             drawing.Change([&] {
                 // The block is asked for inside the batch, so for a box read without one it is
                 // made while a change is already open.
                 CTextBlock& block = *figure.GetTextBlock();
                 block.SetText("Later");
                 drawing.context.CellChanged(&block.TheText, &figure);
             });
         },
         true},
        {"box cells set wider and lower",
         [](OpenedDrawing& drawing, CGeometryFigure& figure) {
             drawing.Change([&] {
                 // The sizes are absolute, so each box becomes 180 by 30 whatever its case had
                 // set. Text without a block has to follow this without the block being made.
                 figure.Width.SetDouble(kBoxWidth * 1.5);
                 figure.Height.SetDouble(kBoxHeight / 2);
                 drawing.context.CellChanged(&figure.Width, &figure);
                 drawing.context.CellChanged(&figure.Height, &figure);
             });
         },
         false},
        {"box resized by its owner",
         [](OpenedDrawing& drawing, CGeometryFigure& figure) {
             // A change of -20 can take the box of height 0 below zero. That is the situation in
             // which the check after the edit does not expect the block to be missing.
             drawing.Change([&] { figure.ResizeByUndoable(40, -20, 0, 0); });
         },
         false},
        {"text layout asked for",
         [](OpenedDrawing&, CGeometryFigure& figure) { figure.RecalcTextLayout(); }, false},
        {"character format",
         [](OpenedDrawing& drawing, CGeometryFigure& figure) {
             drawing.Change([&] {
                 CTextBlock& block = *figure.GetTextBlock();
                 block.GetCharRun(0)->Size.SetValue(18);
                 drawing.context.CellChanged(&block.GetCharRun(0)->Size, &figure);
             });
         },
         true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Both drawings are opened afresh for each edit, so edits do not pile up. Within one edit
        // all the case boxes are changed in the same pair of drawings, which are saved once at the
        // end.
        OpenedDrawing lazy;
        Open(lazy, false);
        OpenedDrawing plain;
        Open(plain, true);
        for (std::size_t i = 0; i < m_Ids.size(); ++i) {
            SCOPED_TRACE(TextCases()[i].name);
            CGeometryFigure* lazyFigure = lazy.Find(m_Ids[i]);
            CGeometryFigure* plainFigure = plain.Find(m_Ids[i]);
            ASSERT_TRUE(lazyFigure && plainFigure);
            // The change area is emptied before each box, so the area read back afterwards comes
            // from this edit of this box and not from the boxes before it.
            lazy.context.SetChangeRect(CDRect());
            plain.context.SetChangeRect(CDRect());
            edit.apply(lazy, *lazyFigure);
            edit.apply(plain, *plainFigure);
            // The edit asks for the same area to be repainted either way.
            const CDRect lazyArea = lazy.context.GetChangeRect();
            const CDRect plainArea = plain.context.GetChangeRect();
            EXPECT_EQ(lazyArea.left, plainArea.left);
            EXPECT_EQ(lazyArea.top, plainArea.top);
            EXPECT_EQ(lazyArea.right, plainArea.right);
            EXPECT_EQ(lazyArea.bottom, plainArea.bottom);
            // Text read without its block follows the box without it, unless a side turned
            // negative (the block is made then).
            if (!edit.makesBlock && !TextCases()[i].keepsBlock &&
                lazyFigure->Width.GetValue() >= 0 && lazyFigure->Height.GetValue() >= 0) {
                EXPECT_EQ(lazyFigure->PeekTextBlock(), nullptr);
            }
            CDPoint lazyMin;
            CDPoint lazyMax;
            CDPoint plainMin;
            CDPoint plainMax;
            EXPECT_EQ(lazyFigure->GetBounds(lazyMin, lazyMax),
                      plainFigure->GetBounds(plainMin, plainMax));
            EXPECT_EQ(lazyMin.x, plainMin.x);
            EXPECT_EQ(lazyMin.y, plainMin.y);
            EXPECT_EQ(lazyMax.x, plainMax.x);
            EXPECT_EQ(lazyMax.y, plainMax.y);
            EXPECT_EQ(lazyFigure->GetText(), plainFigure->GetText());
        }
        // The files are saved before the loop that follows, because that loop calls GetTextBlock
        // and would give the lazy drawing its blocks. Each save uses its own file name, so it does
        // not matter which argument is evaluated first.
        EXPECT_EQ(FirstDifference(Saved(lazy, "lazy.sgd"), Saved(plain, "plain.sgd")),
                  std::string::npos);
        for (std::size_t i = 0; i < m_Ids.size(); ++i) {
            SCOPED_TRACE(TextCases()[i].name);
            ExpectSameTextPlacement(*lazy.Find(m_Ids[i])->GetTextBlock(),
                                    *plain.Find(m_Ids[i])->GetTextBlock());
        }
    }
}

TEST_F(EmptyTextBlockTest, BoxesStoringTheSameTextReadAsTheFirstOfThem)
{
    OpenedDrawing lazy;
    Open(lazy, false);
    // Turns a case name into its box: the position of the name in TextCases is also the position
    // of the id in m_Ids.
    auto find = [&](const std::string& name) {
        const auto found = std::find_if(TextCases().begin(), TextCases().end(),
                                        [&](const TextCase& c) { return name == c.name; });
        EXPECT_NE(found, TextCases().end()) << name;
        return lazy.Find(m_Ids[static_cast<std::size_t>(found - TextCases().begin())]);
    };
    for (const auto& [firstName, laterName] : SameTextPairs()) {
        SCOPED_TRACE(laterName);
        CGeometryFigure* first = find(firstName);
        CGeometryFigure* later = find(laterName);
        ASSERT_TRUE(first && later);
        EXPECT_EQ(first->PeekTextBlock(), nullptr);
        EXPECT_EQ(later->PeekTextBlock(), nullptr);
    }
    // A second loop is needed because some first cases stand in two pairs. Asking for the block of
    // "a box of its own size" for one pair would make the check for a missing block fail in the
    // next.
    for (const auto& [firstName, laterName] : SameTextPairs()) {
        SCOPED_TRACE(laterName);
        ExpectSameTextPlacement(*find(firstName)->GetTextBlock(),
                                *find(laterName)->GetTextBlock());
    }
}

TEST_F(EmptyTextBlockTest, TextLaidOutWithoutItsBlockMatchesTheBlockAtEveryDrawingScale)
{
    // The figures without a block are laid out one after another, forwards and backwards, so
    // that each follows figures of other sizes and fonts, at drawing scales that change the
    // measured line.
    for (const double scale : {1.0, 10.0, 0.25}) {
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (backwards ? " backwards" : " forwards"));
            // Each of the six combinations of scale and direction starts from newly opened
            // drawings, so no layout or block is left over from the one before.
            OpenedDrawing lazy;
            Open(lazy, false);
            OpenedDrawing plain;
            Open(plain, true);
            for (OpenedDrawing* drawing : {&lazy, &plain}) {
                drawing->context.SetDrawingScale(scale);
                drawing->context.RecalcScale();
            }
            std::vector<std::size_t> order;
            for (std::size_t i = 0; i < m_Ids.size(); ++i) {
                // Boxes that keep their block are left out, since both drawings would lay them out
                // through a block and show nothing about the layout without one.
                if (!TextCases()[i].keepsBlock)
                    order.push_back(i);
            }
            if (backwards)
                std::reverse(order.begin(), order.end());
            for (const std::size_t i : order) {
                CGeometryFigure* lazyFigure = lazy.Find(m_Ids[i]);
                CGeometryFigure* plainFigure = plain.Find(m_Ids[i]);
                ASSERT_TRUE(lazyFigure && plainFigure);
                ASSERT_EQ(lazyFigure->PeekTextBlock(), nullptr);
                lazyFigure->RecalcTextLayout();
                plainFigure->RecalcTextLayout();
            }
            // The blocks are asked for only after the last layout, so making one cannot come
            // between two layouts. The extent worked out without a block must then show up in the
            // block made later, which is what the comparison checks.
            for (const std::size_t i : order) {
                SCOPED_TRACE(TextCases()[i].name);
                ExpectSameTextPlacement(*lazy.Find(m_Ids[i])->GetTextBlock(),
                                        *plain.Find(m_Ids[i])->GetTextBlock());
            }
        }
    }
}

TEST_F(EmptyTextBlockTest, ACopyOfAFigureWithoutItsBlockHasThePlainCopysText)
{
    OpenedDrawing lazy;
    Open(lazy, false);
    OpenedDrawing plain;
    Open(plain, true);
    for (std::size_t i = 0; i < m_Ids.size(); ++i) {
        if (TextCases()[i].keepsBlock)
            continue;
        SCOPED_TRACE(TextCases()[i].name);
        CGeometryFigure* lazyFigure = lazy.Find(m_Ids[i]);
        CGeometryFigure* plainFigure = plain.Find(m_Ids[i]);
        ASSERT_TRUE(lazyFigure && plainFigure);
        ASSERT_EQ(lazyFigure->PeekTextBlock(), nullptr);
        // The copy is taken while the source still has no block, as the assertion before it makes
        // sure. The block of the copy is therefore made from what the copy itself took over.
        const std::unique_ptr<CFigure> lazyCopy = lazyFigure->Clone();
        const std::unique_ptr<CFigure> plainCopy = plainFigure->Clone();
        auto* lazyGeometry = dynamic_cast<CGeometryFigure*>(lazyCopy.get());
        auto* plainGeometry = dynamic_cast<CGeometryFigure*>(plainCopy.get());
        ASSERT_TRUE(lazyGeometry && plainGeometry);
        ExpectSameTextPlacement(*lazyGeometry->GetTextBlock(), *plainGeometry->GetTextBlock());
    }
}

} // namespace

TEST_F(EmptyTextBlockTest, FiguresMadeForReadingReadAsFiguresMadeThePlainWay)
{
    OpenedDrawing drawing;
    Open(drawing, false);
    // These counts show at the end that the loop met a connector, a figure with a block and one
    // without. Without them the test would also pass on a page that lacks one of these kinds.
    int connectors = 0;
    int withBlock = 0;
    int withoutBlock = 0;
    for (const auto& child : drawing.Page().GetRoot()->GetChildren()) {
        if (!dynamic_cast<CGeometryFigure*>(child.get()))
            continue;
        SCOPED_TRACE(child->GetId());
        const FigureType type = child->GetType();
        connectors += type == FigureType::Connector ? 1 : 0;
        // The figure is written to a record in memory, and these bytes are both the input of the
        // two readers and the form they must write back.
        const std::string bytes =
            WriteRecord([&](CArchiveEx& ar) { child->SerializeFile(ar, kFlatFileFormat); });
        // Both orders: the first read of a stored form may teach the reader a shortcut.
        for (const bool readingFirst : {false, true}) {
            std::unique_ptr<CFigure> made = CreateFigureOfType(static_cast<int>(type));
            auto* reading = dynamic_cast<CGeometryFigure*>(made.get());
            ASSERT_NE(reading, nullptr);
            std::unique_ptr<CGeometryFigure> plain;
            if (type == FigureType::Connector)
                plain = std::make_unique<CConnectorFigure>();
            else
                plain = std::make_unique<CGeometryFigure>();
            const auto read = [&bytes](CGeometryFigure& figure) {
                EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) {
                              figure.SerializeFile(ar, kFlatFileFormat);
                          }),
                          0u);
            };
            // With readingFirst false the plain figure reads the bytes first, and with true the
            // figure from CreateFigureOfType does. New figures are made for each round.
            read(readingFirst ? *reading : *plain);
            read(readingFirst ? *plain : *reading);
            EXPECT_EQ(reading->PeekTextBlock() != nullptr, plain->PeekTextBlock() != nullptr);
            (reading->PeekTextBlock() ? withBlock : withoutBlock) += 1;
            const auto stored = [](CGeometryFigure& figure) {
                return WriteRecord(
                    [&](CArchiveEx& ar) { figure.SerializeFile(ar, kFlatFileFormat); });
            };
            // Checked before any block is asked for, so a figure read without its block has to
            // give back the same bytes from what it kept in its place.
            EXPECT_EQ(stored(*reading), bytes);
            EXPECT_EQ(stored(*plain), bytes);
            // The block either makes when asked is the same block.
            CTextBlock& a = *reading->GetTextBlock(0);
            CTextBlock& b = *plain->GetTextBlock(0);
            EXPECT_EQ(a.GetChangeFlags(), b.GetChangeFlags());
            EXPECT_EQ(a.GetText(), b.GetText());
            ExpectSameTextPlacement(a, b);
            EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { a.SerializeFile(ar, kFlatFileFormat); }),
                      WriteRecord([&](CArchiveEx& ar) { b.SerializeFile(ar, kFlatFileFormat); }));
            // Both figures have their blocks by now, so this compares what they write with a
            // block, after the earlier checks compared what they write as read.
            EXPECT_EQ(stored(*reading), stored(*plain));
        }
    }
    EXPECT_GT(connectors, 0);
    EXPECT_GT(withBlock, 0);
    EXPECT_GT(withoutBlock, 0);
}
