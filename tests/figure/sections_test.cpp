/*
 * Checks the shape sheet sections a figure builds about itself: the fixed ones for transform,
 * line, fill, protection and miscellaneous settings, and the ones that list connection points,
 * controls, variables and actions. DescribeSection turns a section into rows of short texts, so
 * that a whole section is compared in one step and a difference can be read in the test output.
 * Texts alone cannot show which cell an entry refers to, so selected entries are also compared by
 * address with the figure's own cells. Row sections are built on demand and are null when the
 * figure has no such rows or its kind switches them off.
 */
#include "figure/figure.h"
#include "figure_fixtures.h"
#include "table/shape_sheet_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using SectionsTest = FigureTreeTest;

// The entries of a section's rows as short texts: a label as its text, a cell as "cell" with
// its reference name, a value entry as its type letter, value and edit kind.
std::vector<std::vector<std::string>> DescribeSection(const CShapeSheetSection& section)
{
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < section.GetRowsAdded(); ++r) {
        const CShapeSheetRow& row = *section.GetRow(r);
        std::vector<std::string> entries;
        for (std::size_t e = 0; e < row.GetEntryCount(); ++e) {
            const ShapeSheetCell& entry = *row.GetEntry(e);
            // The leading letter keeps entry types apart that would otherwise read the same: a
            // Boolean 1 and an Integer 1 with equal edit kinds become different texts.
            switch (entry.type) {
            case ShapeSheetCell::Label: entries.push_back(entry.displayText); break;
            case ShapeSheetCell::Cell: entries.push_back("cell" + entry.text); break;
            case ShapeSheetCell::Integer:
                entries.push_back("i" + std::to_string(entry.value) + "/" +
                                  std::to_string(entry.editKind));
                break;
            case ShapeSheetCell::Boolean:
                entries.push_back("b" + std::to_string(entry.value) + "/" +
                                  std::to_string(entry.editKind));
                break;
            case ShapeSheetCell::Text:
                entries.push_back("t" + entry.text + "/" + std::to_string(entry.editKind));
                break;
            // An entry of another type is made visible as a question mark instead of being left
            // out, so the columns after it do not shift.
            default: entries.push_back("?");
            }
        }
        rows.push_back(entries);
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST_F(SectionsTest, TheFixedSectionsShowTheirCellsAndProperties)
{
    CBoxFigure& box = AddBox(Root());
    // These values are set before the table below, because the sections are built while the table
    // is initialised. They differ from their neighbours in the expected rows, for instance
    // LockRotate and LockCalcWH as b1 among b0 entries, which would expose a property read from
    // the wrong place.
    box.SetLockRotate(TRUE);
    box.SetLockCalcWH(TRUE);
    box.SetNonPrinting(TRUE);
    box.SetObjHandles(FALSE);
    box.SetLineWidth(7);
    box.SetShadowPattern(52);

    struct Case {
        const char* caption;
        // Each case owns its section; the section in turn points into the box, which has to
        // outlive it.
        std::unique_ptr<CShapeSheetSection> section;
        DWORD kind;
        Rows rows;
    };
    // A row holds two pairs of label and value, hence four columns. With an odd number of
    // properties the last row has one pair, as with OriginY, LockCalcWH and NonPrinting. The
    // number after the slash is the edit kind that belongs to the property. A scaled cell shows
    // what it is scaled by, such as "cellWidth*" for the pin.
    Case cases[] = {
        {"Transform",
         box.BuildTransformSection(),
         SectionKind::Transform,
         {{"Width", "cell", "FlipX", "cell"},
          {"Height", "cell", "FlipY", "cell"},
          {"Angle", "cell", "LocPinX", "cellWidth*"},
          {"OriginX", "cell", "LocPinY", "cellHeight*"},
          {"OriginY", "cell"}}},
        {"Line Properties",
         box.BuildLineSection(),
         SectionKind::Line,
         {{"LineStyle", "i1/67", "BeginArrow", "i0/70"},
          {"LineWidth", "i7/68", "EndArrow", "i0/71"},
          {"LineColor", "i0/69", "ArrowSize", "i2/72"}}},
        {"Fill Format",
         box.BuildFillSection(),
         SectionKind::Fill,
         {{"FillPattern", "i1/77", "ShadowPattern", "i52/73"},
          {"FillForegnd", "cell", "ShadowForegnd", "i0/74"},
          {"FillBackgnd", "i0/76", "ShadowBackgnd", "i15/75"}}},
        {"Protection",
         box.BuildProtectionSection(),
         SectionKind::Protection,
         {{"LockWidth", "b0/55", "LockRotate", "b1/54"},
          {"LockHeight", "b0/52", "LockDelete", "b0/50"},
          {"LockMoveX", "b0/56", "LockBegin", "b0/49"},
          {"LockMoveY", "b0/57", "LockEnd", "b0/51"},
          {"LockAspect", "b0/53", "LockVertex", "b0/58"},
          {"LockCalcWH", "b1/120"}}},
        {"Miscellaneous",
         box.BuildMiscSection(),
         SectionKind::Misc,
         {{"ObjHandles", "b0/61", "ResizeBehaviour", "i2/62"},
          {"AlignBox", "b1/59", "CtrlHandles", "b1/60"},
          {"NonPrinting", "b1/65"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The checks after this one use the section, so a null pointer has to stop the test here.
        ASSERT_NE(c.section, nullptr);
        EXPECT_EQ(c.section->GetCaption(), c.caption);
        EXPECT_EQ(c.section->GetTitles().size(), 1u); // a caption, no column titles
        EXPECT_EQ(c.section->GetColumnCount(), 4);
        EXPECT_EQ(c.section->GetRowCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(c.section->GetKind(), c.kind);
        EXPECT_EQ(DescribeSection(*c.section), c.rows);
    }

    // Cell entries point at the figure's own cells.
    const auto transform = box.BuildTransformSection();
    // Entries 1 and 3 of a row are the values, 0 and 2 their labels. Comparing addresses proves
    // that the entry refers to the figure's cell and not to a copy with the same contents.
    EXPECT_EQ(transform->GetRow(0)->GetEntry(1)->cell, &box.Width);
    EXPECT_EQ(transform->GetRow(3)->GetEntry(3)->cell, &box.LocPinY);
    EXPECT_EQ(transform->GetRow(4)->GetEntry(1)->cell, &box.OriginY);
    const auto fill = box.BuildFillSection();
    EXPECT_EQ(fill->GetRow(1)->GetEntry(1)->cell, &box.GetFillFormat().FillForegnd);
}

TEST_F(SectionsTest, RowSectionsExistOnlyWithRowsAndCountFromOne)
{
    CBoxFigure& box = AddBox(Root());
    // A figure without rows gets a null pointer for a row section, not an empty section, so
    // callers have to check. The transform section does not depend on rows and is there from the
    // start.
    EXPECT_EQ(box.BuildConnectSection(), nullptr);
    EXPECT_EQ(box.BuildControlsSection(), nullptr);
    EXPECT_EQ(box.BuildVariablesSection(), nullptr);
    EXPECT_EQ(box.BuildActionsSection(), nullptr);
    EXPECT_NE(box.BuildTransformSection(), nullptr);

    // Three rows, so that the labels show the counting from 1 while the indexes into the section
    // and the figure count from 0.
    for (int i = 0; i < 3; ++i)
        box.AppendConnectionPoint(std::make_unique<CConnectRow>());
    box.AppendUserCell(std::make_unique<CVariableRow>());
    // The returned reference is the row held by the figure, which is why its cells can be compared
    // by address further down.
    CControlRow& control = box.AppendControl(std::make_unique<CControlRow>());
    control.m_Comment = "knob";
    CActionRow& action = box.AppendAction(std::make_unique<CActionRow>());

    const auto connect = box.BuildConnectSection();
    ASSERT_NE(connect, nullptr);
    // In row sections the caption is also the title of the label column, so there are as many
    // titles as columns. The fixed sections have the caption alone.
    EXPECT_EQ(connect->GetTitles(), (std::vector<std::string>{"Connect", "X", "Y"}));
    EXPECT_EQ(connect->GetColumnCount(), 3);
    EXPECT_EQ(connect->GetKind(), SectionKind::Connect);
    EXPECT_EQ(DescribeSection(*connect), (Rows{{"1", "cellWidth*", "cellHeight*"},
                                               {"2", "cellWidth*", "cellHeight*"},
                                               {"3", "cellWidth*", "cellHeight*"}}));
    EXPECT_EQ(connect->GetRow(2)->GetEntry(1)->cell, &box.GetConnectionPoints()[2]->X);

    // The variables section lists the rows that were added with AppendUserCell; the two names mean
    // the same rows.
    const auto variables = box.BuildVariablesSection();
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(variables->GetTitles(), (std::vector<std::string>{"Variables", "X", "Y"}));
    EXPECT_EQ(DescribeSection(*variables), (Rows{{"1", "cell", "cell"}}));

    const auto controls = box.BuildControlsSection();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->GetColumnCount(), 8);
    EXPECT_EQ(controls->GetTitles(),
              (std::vector<std::string>{"Controls", "X", "Y", "XDyn", "YDyn", "X Behaviour",
                                        "Y Behaviour", "Comment"}));
    EXPECT_EQ(DescribeSection(*controls), (Rows{{"1", "cellWidth*", "cellHeight*", "cell", "cell",
                                                 "cell", "cell", "tknob/109"}}));
    // Entry 0 is the row's label and X, Y, XDyn and YDyn follow, so entry 5 is XBehaviour.
    EXPECT_EQ(controls->GetRow(0)->GetEntry(5)->cell, &control.XBehaviour);

    const auto actions = box.BuildActionsSection();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->GetColumnCount(), 6);
    EXPECT_EQ(actions->GetTitles(), (std::vector<std::string>{"Actions", "Action", "Menu", "Prompt",
                                                              "Checked", "Disabled"}));
    EXPECT_EQ(DescribeSection(*actions), (Rows{{"1", "cell", "cell", "cell", "cell", "cell"}}));
    // Disabled is the last of the five cells after the label, so a cell missing or swapped before
    // it would show here.
    EXPECT_EQ(actions->GetRow(0)->GetEntry(5)->cell, &action.Disabled);
}

// A figure kind without line, fill or controls sections.
class CBareFigure : public CBoxFigure {
public:
    // The overrides answer for the kind of figure. The build methods ask them before making a
    // section, whatever the figure contains.
    BOOL HasLineSection() override { return FALSE; }
    BOOL HasFillSection() override { return FALSE; }
    BOOL HasControlsSection() override { return FALSE; }
};

TEST_F(SectionsTest, FigureKindsSwitchSectionsOff)
{
    CBareFigure figure;
    // Without a row the controls section would be null anyway. With one present, the null pointer
    // below can only come from the override.
    figure.AppendControl(std::make_unique<CControlRow>());
    EXPECT_EQ(figure.BuildLineSection(), nullptr);
    EXPECT_EQ(figure.BuildFillSection(), nullptr);
    EXPECT_EQ(figure.BuildControlsSection(), nullptr);
    EXPECT_NE(figure.BuildProtectionSection(), nullptr);
    EXPECT_NE(figure.BuildTransformSection(), nullptr);
}

} // namespace
