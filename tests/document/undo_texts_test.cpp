// The names of the steps on the Undo and Redo menu items, and the wait cursor around them.

#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A step of records of the kinds, in the order they are recorded (the step lists them the
// other way round).
void StoreStep(CUndoHistory& history, const std::vector<int>& kinds, int value = 0)
{
    // The names depend on the order of the records, so the kinds are added exactly as listed and
    // the step ends up with the last one at index 0.
    history.BeginStep();
    for (int kind : kinds)
        history.AddRecord(std::make_unique<CEditRecord>(kind, nullptr, value));
    ASSERT_TRUE(history.EndStep());
}

// One row of the naming table. The undo and redo names differ for kinds that have an opposite,
// such as adding and deleting.
struct NamingCase {
    const char* title;
    std::vector<int> recorded; // in recording order
    const char* undoName;
    const char* redoName;
};

class StepNamingTest : public testing::TestWithParam<NamingCase> {};

// The records are read newest first. Between kinds of equal strength the one read last wins: {126,
// 68} is read as 68, 126 and named "Edit Information", while {68, 126} gives "Line Properties". A
// decisive kind settles the name at once, so in {89, 127} the newer 127 gives "Combine" although
// 89 follows it. Steps in which no record supplies a name fall back to "Move Object".
TEST_P(StepNamingTest, TheStepIsNamedByItsStrongestRecord)
{
    const NamingCase& c = GetParam();
    CUndoHistory history;
    // Every record carries 33365, the string table's id of "Change Object". Only the Substitute
    // row, with kind 130, comes out with that text; the other kinds must not take their name from
    // the value.
    StoreStep(history, c.recorded, 33365);
    EXPECT_EQ(LoadString(history.GetStepTextId(0, TRUE)), c.undoName);
    EXPECT_EQ(LoadString(history.GetStepTextId(0, FALSE)), c.redoName);
}

// The step lists its records newest first: the last recorded record is read first.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepNamingTest,
    testing::Values(
        NamingCase{"WeakThenAlways", {67, 68}, "Line Properties", "Line Properties"},
        NamingCase{"AlwaysThenWeak", {68, 67}, "Line Properties", "Line Properties"},
        NamingCase{"WeakOnly", {73}, "Fill Style", "Fill Style"},
        NamingCase{"NoText", {4, 7, 16, 111}, "Move Object", "Move Object"},
        NamingCase{"EmptyKindsOnly", {113}, "Move Object", "Move Object"},
        NamingCase{"SetTextWins", {89, 68, 2}, "Set Text", "Set Text"},
        NamingCase{"TheNewerDecisiveWins", {89, 127}, "Combine", "Combine"},
        NamingCase{"LaterAlwaysOverridesEarlier", {42, 11}, "Move Object", "Move Object"},
        NamingCase{"StrongBeforeWeak", {104, 48}, "Add Object", "Delete Object"},
        NamingCase{"WeakDoesNotOverrideStrong", {48, 104}, "Add Object", "Delete Object"},
        NamingCase{"ExtraOverridesAlways", {126, 68}, "Edit Information", "Edit Information"},
        NamingCase{"AlwaysOverridesExtra", {68, 126}, "Line Properties", "Line Properties"},
        NamingCase{"Ungroup", {2}, "Ungroup", "Group"},
        NamingCase{"Group", {3}, "Group", "Ungroup"},
        NamingCase{"PageAdded", {5}, "Add Page", "Delete Page"},
        NamingCase{"ControlDeleted", {30}, "Delete Control", "Add Control"},
        NamingCase{"Substitute", {48, 130, 113}, "Change Object", "Change Object"},
        NamingCase{"Order", {117}, "Send To Back", "Send To Back"},
        NamingCase{"Protection", {120}, "Protection Properties", "Protection Properties"},
        NamingCase{"Behaviour", {63}, "Behaviour Properties", "Behaviour Properties"}),
    [](const testing::TestParamInfo<NamingCase>& param) { return std::string(param.param.title); });

TEST(UndoMenuTextTest, UndoingTheOnlyStepOffersItsRedo)
{
    CUndoHistory history;
    std::string text;
    history.GetUndoText(text);
    EXPECT_EQ(text, "Can't Undo"); // without the shortcut that the menu resource starts with
    history.GetRedoText(text);
    EXPECT_EQ(text, "Can't Redo");

    // The menu text is put together from a prefix, the step's name and the shortcut: "&Undo " +
    // "Ungroup" + "\tCtrl+Z".
    StoreStep(history, {2});
    history.GetUndoText(text);
    EXPECT_EQ(text, "&Undo Ungroup\tCtrl+Z");
    history.GetRedoText(text);
    EXPECT_EQ(text, "Can't Redo");

    // StepBack moves the index but runs no record, so the step still holds kind 2 and its redo
    // name is "Group". A document's undo swaps the record for its inverse, which changes this
    // name.
    history.StepBack();
    history.GetUndoText(text);
    EXPECT_EQ(text, "Can't Undo");
    history.GetRedoText(text);
    EXPECT_EQ(text, "&Redo Group\tCtrl+Y");
}

// The prefixes end in a blank because the step's name is appended directly, and the shortcuts
// start with the tab that separates them in a menu item.
TEST(UndoMenuTextTest, TheTextsAreThoseOfTheStringTable)
{
    const std::pair<UINT, const char*> texts[] = {
        {33067, "&Undo "},      {33068, "&Redo "},        {33069, "\tCtrl+Z"},
        {33070, "\tCtrl+Y"},    {33071, "Can't Undo"},    {33072, "Can't Redo"},
        {33093, "Move Object"}, {33365, "Change Object"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(LoadString(id), text) << id;
}

using DocumentUndoTextTest = FigureTreeTest;

// The Ungroup step holds a kind-2 record; after its undo the step holds the kind-3 inverse,
// whose redo text names the Ungroup again.
TEST_F(DocumentUndoTextTest, AnUndoneUngroupOffersToRedoTheUngroup)
{
    CGroupFigure& group = AddGroup(Root());
    AddBox(group);
    AddBox(group);
    // The record has no figure pointer, so the payload has to locate the group by parent and
    // index. It lists one position for each of the two boxes.
    auto payload = std::make_unique<UngroupPayload>();
    payload->parent = &Root();
    payload->index = 0;
    payload->positions = {0, 1};
    CEditRecord ungroup(EditKind::Ungroup, nullptr, std::move(payload));
    m_Document.BeginEdit();
    ASSERT_TRUE(m_Document.ApplyEditRecord(ungroup));
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_EQ(m_Document.GetUndoMenuText(), "&Undo Ungroup\tCtrl+Z");

    // The count is kept for the whole process and other tests may have raised it, so only the
    // difference is checked. One undo shows the cursor once and has taken it down again on return.
    const int shown = CWaitCursor::GetShowCount();
    m_Document.Undo();
    EXPECT_EQ(CWaitCursor::GetShowCount(), shown + 1);
    EXPECT_FALSE(CWaitCursor::IsShown());
    const CEditStep& step = *Drawing().GetUndoHistory().GetStep(0);
    ASSERT_EQ(step.GetSize(), 1u);
    // A stored record is the action to run next, not the one that was done. Ungrouping stored the
    // regrouping record; undo ran that and left an Ungroup record in its place for Redo.
    EXPECT_EQ(step.GetAt(0)->GetKind(), EditKind::Ungroup);
    EXPECT_EQ(m_Document.GetUndoMenuText(), "Can't Undo");
    EXPECT_EQ(m_Document.GetRedoMenuText(), "&Redo Ungroup\tCtrl+Y");

    m_Document.Redo();
    EXPECT_EQ(CWaitCursor::GetShowCount(), shown + 2);
    EXPECT_EQ(m_Document.GetUndoMenuText(), "&Undo Ungroup\tCtrl+Z");
    EXPECT_EQ(m_Document.GetRedoMenuText(), "Can't Redo");
}

TEST_F(DocumentUndoTextTest, AfterTwoUndosANewStepLeavesNothingToRedo)
{
    CBoxFigure& box = AddBox(Root());
    // Each layer change gets its own step. Two undos take the box from 3 to 2 to 1 and leave the
    // steps for layers 2 and 3 to redo.
    for (int layer : {1, 2, 3}) {
        m_Document.BeginEdit();
        CEditRecord change(EditKind::SetLayer, &box, layer);
        ASSERT_TRUE(m_Document.ApplyEditRecord(change));
        ASSERT_TRUE(m_Document.EndEdit());
    }
    m_Document.Undo();
    m_Document.Undo();
    EXPECT_EQ(box.GetLayer(), 1);
    EXPECT_EQ(m_Document.GetRedoMenuText(), "&Redo Set Layer\tCtrl+Y");
    m_Document.BeginEdit();
    CEditRecord change(EditKind::LineStyle, &box, 3);
    ASSERT_TRUE(m_Document.RunEditRecord(change, TRUE)); // records the old style itself
    ASSERT_TRUE(m_Document.EndEdit());
    // One step was left before the index, and the new one replaces both redo steps: 1 + 1 = 2.
    EXPECT_EQ(Drawing().GetUndoHistory().GetStepCount(), 2);
    EXPECT_EQ(m_Document.GetRedoMenuText(), "Can't Redo");
    EXPECT_EQ(m_Document.GetUndoMenuText(), "&Undo Line Style\tCtrl+Z");
}

} // namespace
