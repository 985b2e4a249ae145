/*
 * Checks the table sections that a geometry figure builds to describe itself, from its text
 * block's cells and runs to the rows of its path. The tests set up a figure, call one of its Build
 * methods and own the section that comes back. ExpectShape compares caption, kind, counts and
 * titles, while DescribeRow turns the rows into plain strings so that an expected table can be
 * written as literals. In those strings a leading equals sign marks an entry that shows a cell,
 * which tells it apart from a fixed value.
 */
#include "figure/figure_types.h"
#include "geometry_figure_fixtures.h"
#include "table/shape_sheet_section.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GeometryTableTest = GeometryFigureTest;
using Rows = std::vector<std::vector<std::string>>;

// The entries of a section's rows as texts: a label as its text, a cell entry as "=" and its
// text in formulas mode (values mode with values), a value entry as its text.
Rows DescribeRow(CShapeSheetSection& section, BOOL formulas = TRUE)
{
    Rows rows;
    // Walks the rows really added, not the count that GetRowCount reports, so every GetRow index
    // is valid even if the two numbers differ.
    for (std::size_t r = 0; r < section.GetRowsAdded(); ++r) {
        CShapeSheetRow& row = *section.GetRow(r);
        std::vector<std::string> entries;
        for (std::size_t e = 0; e < row.GetEntryCount(); ++e) {
            ShapeSheetCell& entry = *row.GetEntry(e);
            // A label is read from displayText directly, so the mode has no effect on it; the
            // other two types go through GetText and follow the mode.
            if (entry.GetType() == ShapeSheetCell::Label)
                entries.push_back(entry.displayText);
            else if (entry.GetType() == ShapeSheetCell::Cell)
                entries.push_back("=" + entry.GetText(formulas));
            else
                entries.push_back(entry.GetText(formulas));
        }
        rows.push_back(entries);
    }
    return rows;
}

struct SectionShape {
    std::string caption;
    DWORD kind;
    int columns;
    int rows;
    // Leaves out the section's first title, which ExpectShape skips. A section of 5 columns such
    // as the character format therefore lists 4 titles here, and an empty list means that the
    // first title is the only one.
    std::vector<std::string> titles;
};

void ExpectShape(const CShapeSheetSection& section, const SectionShape& shape)
{
    EXPECT_EQ(section.GetCaption(), shape.caption);
    EXPECT_EQ(section.GetKind(), shape.kind) << shape.caption;
    EXPECT_EQ(section.GetColumnCount(), shape.columns) << shape.caption;
    EXPECT_EQ(section.GetRowCount(), shape.rows) << shape.caption;
    // Needs at least one title: with an empty list, begin() + 1 would already lie beyond the end.
    std::vector<std::string> titles(section.GetTitles().begin() + 1, section.GetTitles().end());
    EXPECT_EQ(titles, shape.titles) << shape.caption;
}

TEST_F(GeometryTableTest, TextSectionsShowTheBlocksCells)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 100});
    CTextBlock& block = *figure.GetTextBlock();
    // The default formulas are what the transform checks below rely on, for example TextWidth as
    // Width*1.000000.
    block.SetDefaultFormulas();
    block.SetText("abcdefghijkl");
    block.DeleteCharRuns();
    // Three runs cover the 12 characters of the text, the last one ending at 12. Each run's size
    // is set to its own End, so that the Size column shows 4, 9 and 12 and a swapped or repeated
    // row would be noticed.
    for (const int end : {4, 9, 12}) {
        auto run = std::make_unique<CharRun>();
        run->End = end;
        run->Size.SetValue(end);
        block.GetCharRuns().push_back(std::move(run));
    }

    struct Case {
        std::unique_ptr<CShapeSheetSection> section;
        SectionShape shape;
        // When empty, only the shape is checked and the rows are left to the checks after the
        // loop.
        Rows rows;
    };
    // The order matters, because the code after the loop picks the transform, the text block and
    // the text field sections by the indexes 0, 3 and 4.
    Case cases[] = {
        {figure.BuildTextTransformSection(),
         {"Text Transform", SectionKind::TextTransform, 4, 4, {}},
         {}},
        {figure.BuildCharacterSection(),
         {"Character Format", SectionKind::Character, 5, 3, {"Font", "Size", "Color", "Style"}},
         // Each run's label is where it begins: 0, then the End of the run before.
         {{"0", "=0", "=4", "=0", "=0"},
          {"4", "=0", "=9", "=0", "=0"},
          {"9", "=0", "=12", "=0", "=0"}}},
        {figure.BuildParagraphSection(),
         {"Paragraph Format",
          SectionKind::Paragraph,
          5,
          static_cast<int>(block.GetParaRunCount()),
          {"FirstInd", "LeftInd", "RightInd", "HAlign"}},
         {}},
        {figure.BuildTextBlockSection(),
         {"Text Block Format", SectionKind::TextBlock, 4, 3, {}},
         {}},
        {figure.BuildTextFieldSection(), {"Text Field", SectionKind::TextField, 2, 1, {}}, {}},
    };
    for (Case& c : cases) {
        ASSERT_NE(c.section, nullptr) << c.shape.caption;
        ExpectShape(*c.section, c.shape);
        if (!c.rows.empty()) {
            EXPECT_EQ(DescribeRow(*c.section), c.rows);
        }
    }

    // The transform's scaled cells show their reference names and factors in formulas mode.
    const Rows transform = DescribeRow(*cases[0].section);
    // Stops the test before the fixed indexes below could reach past the end. These rows hold
    // pairs, a label and then its cell, so entries 0 and 2 are labels and 1 and 3 are cells. The
    // last row has one pair and thus two entries, fewer than the section's 4 columns.
    ASSERT_EQ(transform.size(), 4u);
    EXPECT_EQ(transform[0][0], "TextWidth");
    EXPECT_EQ(transform[0][1], "=Width*1.000000");
    EXPECT_EQ(transform[1][2], "TextPinX");
    EXPECT_EQ(transform[1][3], "=TextWidth*0.500000");
    EXPECT_EQ(transform[3], (std::vector<std::string>{"TextOriginY", "=Height*0.500000"}));
    // Values mode shows the values.
    EXPECT_EQ(DescribeRow(*cases[0].section, FALSE)[0][1], "=" + block.TextWidth.GetValueText());

    const Rows blockRows = DescribeRow(*cases[3].section);
    ASSERT_EQ(blockRows.size(), 3u);
    // Labels sit at the even positions of each row; the cells between them are not checked here.
    const std::vector<std::string> labels = {blockRows[0][0], blockRows[0][2], blockRows[1][0],
                                             blockRows[1][2], blockRows[2][0], blockRows[2][2]};
    EXPECT_EQ(labels, (std::vector<std::string>{"VAlign", "TextBkgnd", "TopMargin", "LeftMargin",
                                                "BottomMargin", "RightMargin"}));
    EXPECT_EQ(DescribeRow(*cases[4].section, FALSE),
              (Rows{{"TheText", "=" + block.TheText.GetValueText()}}));
}

TEST_F(GeometryTableTest, EmptyRunListsGiveTitlesWithoutRows)
{
    CGeometryFigure& figure = AddGeometryFigure();
    figure.GetTextBlock()->DeleteCharRuns();
    figure.GetTextBlock()->DeleteParaRuns();
    // Both sections must still be built when their run list is empty: a table with headings is
    // expected, not a null pointer.
    std::unique_ptr<CShapeSheetSection> sections[] = {figure.BuildCharacterSection(),
                                                      figure.BuildParagraphSection()};
    for (const auto& section : sections) {
        ASSERT_NE(section, nullptr);
        // All 5 titles are counted here, including the first one that ExpectShape drops.
        EXPECT_EQ(section->GetTitles().size(), 5u);
        EXPECT_EQ(section->GetRowsAdded(), 0u);
        EXPECT_EQ(section->GetRowCount(), 0);
    }
}

TEST_F(GeometryTableTest, GeometrySectionsListTheirRows)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 100, .height = 100});
    CGeometrySection& first = AddSection(figure);
    AddRow(figure, first, RowKind::Start, {0, 0});
    CGeometrySection& second = AddSection(figure);
    AddRow(figure, second, RowKind::Start, {10, 10});
    AddRow(figure, second, RowKind::LineTo, {50, 10});
    // Adds a section of its own. Three points give four rows, since the first point serves both
    // the Start and the SplineStart row.
    AddSpline(figure, {{0, 0}, {50, 50}, {100, 0}});

    std::vector<std::unique_ptr<CShapeSheetSection>> sections;
    ASSERT_EQ(figure.BuildGeometrySections(sections), 3);
    ASSERT_EQ(sections.size(), 3u);
    struct Case {
        std::string caption;
        // Counts the Properties row too, so a path with a single Start row gives 2.
        int rows;
        std::vector<std::string> labels; // of the rows, the Properties row first
    };
    const Case cases[] = {
        {"Geometry1", 2, {"Properties", "1.Start"}},
        {"Geometry2", 3, {"Properties", "1.Start", "2.LineTo"}},
        {"Geometry3",
         5,
         {"Properties", "1.Start", "2.SplineStart", "3.SplineKnot", "4.SplineKnot"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CShapeSheetSection& section = *sections[i];
        ExpectShape(section, {cases[i].caption,
                              SectionKind::Geometry,
                              7,
                              cases[i].rows,
                              {"X", "Y", "A", "B", "C", "D"}});
        const Rows rows = DescribeRow(section, FALSE);
        // Guards the indexing of both lists in the loop that follows.
        ASSERT_EQ(rows.size(), cases[i].labels.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r][0], cases[i].labels[r]) << cases[i].caption;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Properties", "=TRUE", "=FALSE"}));
    }
    // Spline rows fill X, Y, A and B only.
    const Rows spline = DescribeRow(*sections[2]);
    // Starts at 2 to pass over the Properties and Start rows. The expected 5 entries are the label
    // and the four filled cells.
    for (std::size_t r = 2; r < spline.size(); ++r)
        EXPECT_EQ(spline[r].size(), 5u) << spline[r][0];
    // A figure without geometry answers nothing.
    CBoxFigure& box = AddBox(Root());
    std::vector<std::unique_ptr<CShapeSheetSection>> none;
    EXPECT_EQ(box.BuildGeometrySections(none), 0);
    EXPECT_TRUE(none.empty());
    // Sections are addressed from 0 although captions count from 1: with three sections the last
    // valid index is 2, so 3 yields null.
    EXPECT_EQ(figure.BuildGeometrySection(3), nullptr);
}

TEST_F(GeometryTableTest, NewFigureMiscellaneousSectionAddsShowText)
{
    auto figure = std::make_unique<CGeometryFigure>(&Root(), CDPoint{10, 10});
    // The reference is taken before the move, because AddChild takes over the pointer and leaves
    // the local one empty.
    CGeometryFigure& added = *figure;
    Root().AddChild(std::move(figure));
    auto section = added.BuildMiscSection();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetCaption(), "Miscellaneous");
    // Only ShowText carries the equals sign, so it alone is a cell entry; the other five settings
    // are plain values. It is entry 3 of row 2, the position used for the identity check below.
    EXPECT_EQ(DescribeRow(*section, FALSE), (Rows{{"ObjHandles", "TRUE", "ResizeBehaviour", "2"},
                                                  {"AlignBox", "TRUE", "CtrlHandles", "TRUE"},
                                                  {"NonPrinting", "FALSE", "ShowText", "=TRUE"}}));
    // ShowText is the figure's own cell.
    EXPECT_EQ(section->GetRow(2)->GetEntry(3)->cell, added.GetShowTextCell());
}

} // namespace
