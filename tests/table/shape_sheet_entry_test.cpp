/*
 * Tests single table entries and rows directly, with no view or figure. An entry's text depends on
 * its type, on the cell it points to and on whether formulas are asked for. A row is searched
 * forwards and backwards for entries that can be edited, and -1 means that there is none.
 */
#include "core/cell.h"
#include "table/shape_sheet_section.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

struct TextCase {
    const char* what;
    // Sets up a newly made entry; the cells it may point to are locals of the test and outlive it.
    std::function<void(ShapeSheetCell&)> fill;
    std::string values;
    std::string formulas;
};

// Nonzero counts as TRUE whether it comes from a cell or from the entry itself. An entry without a
// cell, or of an unknown type, gives an empty text.
TEST(ShapeSheetEntryTest, TextFollowsTheTypeAndTheMode)
{
    CDoubleCell scaled;
    CDoubleCell reference;
    reference.SetValue(200);
    // 200 * 0.25 = 50, the value set next, so both texts describe the same state. The formula text
    // is the entry's reference name, which already ends in *, followed by the factor.
    scaled.MakeScaled(&reference, 0.25);
    scaled.SetValue(50);
    CBoolCell flag;
    flag.SetValue(2);
    CDoubleCell failed;
    // Only the values text reports the failure; the formulas text still gives the stored number,
    // 0.000000.
    failed.SetValid(FALSE);

    const TextCase cases[] = {
        {"a scaled cell", [&](ShapeSheetCell& e) { e.SetCell(&scaled), e.SetRefName("Width*"); },
         "50.000", "Width*0.250000"},
        {"a Boolean cell holding 2", [&](ShapeSheetCell& e) { e.SetCell(&flag); }, "TRUE", "TRUE"},
        {"a failed cell", [&](ShapeSheetCell& e) { e.SetCell(&failed); }, "#ERROR!", "0.000000"},
        {"an entry without a cell", [](ShapeSheetCell&) {}, "", ""},
        {"an integer", [](ShapeSheetCell& e) { e.SetInt(-7); }, "-7", "-7"},
        {"a real", [](ShapeSheetCell& e) { e.SetReal(2.5); }, "2.500000", "2.500000"},
        {"a label", [](ShapeSheetCell& e) { e.SetLabel("3.LineTo"); }, "3.LineTo", "3.LineTo"},
        {"a Boolean holding 2", [](ShapeSheetCell& e) { e.SetInt(2), e.SetType(4); }, "TRUE",
         "TRUE"},
        {"a Boolean holding 0", [](ShapeSheetCell& e) { e.SetInt(0), e.SetType(4); }, "FALSE",
         "FALSE"},
        {"a text", [](ShapeSheetCell& e) { e.SetText("Menu"); }, "Menu", "Menu"},
        {"an unknown type", [](ShapeSheetCell& e) { e.SetType(9); }, "", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeSheetCell entry;
        c.fill(entry);
        EXPECT_EQ(entry.GetText(FALSE), c.values);
        // Read before the formulas call, so it is compared with the text of the values call just
        // made.
        EXPECT_EQ(entry.displayText, c.values);
        EXPECT_EQ(entry.GetText(TRUE), c.formulas);
    }
}

TEST(ShapeSheetEntryTest, NewEntryIsAnEditableCellEntryOfKind104)
{
    ShapeSheetCell entry;
    EXPECT_EQ(entry.GetType(), ShapeSheetCell::Cell);
    EXPECT_EQ(entry.editKind, 104);
    EXPECT_TRUE(entry.IsEditable());
    entry.SetEditKind(70);
    EXPECT_EQ(entry.editKind, 70);
    // The comma expression sets the type before asking, and the streamed number tells which type
    // failed.
    for (const int type : {0, 1, 2, 4, 5})
        EXPECT_TRUE((entry.SetType(type), entry.IsEditable())) << type;
    for (const int type : {3, 6, 100, -1})
        EXPECT_FALSE((entry.SetType(type), entry.IsEditable())) << type;
}

// Searches leave out the start index itself. The backward search stops before index 0, the place
// of a row's label.
TEST(ShapeSheetRowTest, FindsEditableEntriesButNeverTheLabel)
{
    CDoubleCell x;
    CShapeSheetRow row;
    row.AddLabel("1.Start"); // 0
    row.AddCell(&x);         // 1
    row.AddLabel("gap");     // 2
    row.AddIntEntry(4, 67);  // 3
    row.AddLabel("tail");    // 4

    // A start of -1 finds nothing, although entry 1 is editable; the first entry has to be asked
    // for with FindFirstEditable.
    EXPECT_EQ(row.FindNextEditable(-1), -1);
    EXPECT_EQ(row.FindNextEditable(0), 1);
    EXPECT_EQ(row.FindNextEditable(1), 3);
    EXPECT_EQ(row.FindNextEditable(3), -1);
    EXPECT_EQ(row.FindNextEditable(4), -1);
    EXPECT_EQ(row.FindPrevEditable(4), 3);
    EXPECT_EQ(row.FindPrevEditable(3), 1);
    EXPECT_EQ(row.FindPrevEditable(1), -1);
    // A start far past the end is allowed and searches from the last entry down.
    EXPECT_EQ(row.FindPrevEditable(99), 3);
    EXPECT_EQ(row.FindFirstEditable(), 1);
    EXPECT_EQ(row.FindLastEditable(), 3);

    CShapeSheetRow labelled;
    labelled.AddIntEntry(1, 59); // an editable entry 0 is still never found backwards
    labelled.AddLabel("x");
    EXPECT_EQ(labelled.FindPrevEditable(2), -1);
    // Unlike the backward search, the first and last searches do accept entry 0.
    EXPECT_EQ(labelled.FindFirstEditable(), 0);
    EXPECT_EQ(labelled.FindLastEditable(), 0);

    const CShapeSheetRow empty;
    EXPECT_EQ(empty.FindFirstEditable(), -1);
    EXPECT_EQ(empty.FindLastEditable(), -1);
    EXPECT_EQ(empty.FindNextEditable(0), -1);
}

} // namespace
