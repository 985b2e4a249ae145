/*
 * Checks that taking rows out of a figure can be undone, and that undo brings back the same row
 * objects instead of copies. Most tests open a step with BeginEdit, remove rows through the
 * figure, close the step with EndEdit and compare snapshots around Undo and Redo; others run a
 * CEditRecord directly to see who owns the row afterwards. The figure's row lists, the document's
 * undo history and the page's link registry are the shared state, so a removal has to leave the
 * three in agreement. The last two tests compare figures built in different ways through their
 * saved bytes.
 */
#include "document/edit_record.h"
#include "figure/figure_fixtures.h"
#include "figure/link_registry.h"
#include "figure_snapshot.h"
#include "flat_file_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Box, document, page and drawing context come from the base fixture; this class adds rows to a
// box and short ways to the undo history and the link registry.
class RowUndoTest : public FigureTreeTest {
protected:
    // A box with three connection points, two controls, two variable rows and two action
    // rows, each told apart by its values.
    CBoxFigure& MakeBoxWithRows()
    {
        CBoxFigure& box = AddBox(Root());
        Place(box, {.width = 100, .height = 50, .originX = 10, .originY = 20});
        // The points get (0, 0), (10, 5) and (20, 10), so a row put back at the wrong index
        // changes the snapshot.
        for (int i = 0; i < 3; ++i) {
            CConnectRow& row = box.AppendConnectionPoint(std::make_unique<CConnectRow>());
            row.X.SetValue(10 * i);
            row.Y.SetValue(5 * i);
        }
        for (int i = 0; i < 2; ++i) {
            CControlRow& control = box.AppendControl(std::make_unique<CControlRow>());
            control.X.SetValue(i);
            control.m_Comment = "control " + std::to_string(i);
            box.AppendUserCell(std::make_unique<CVariableRow>()).X.SetValue(100 + i);
            box.AppendAction(std::make_unique<CActionRow>())
                .Menu.SetText("menu " + std::to_string(i));
        }
        // Changes flagged while building are worked off here, before a test takes its first
        // snapshot or opens a step.
        box.ProcessChangeFlags();
        return box;
    }

    CUndoHistory& History() { return Drawing().GetUndoHistory(); }
    CLinkRegistry& Links() { return m_Page->GetLinkRegistry(); }
};

TEST_F(RowUndoTest, DeletedRowsComeBackWhereTheyWereWithUndo)
{
    // The two functions let one loop body serve four separate row lists; kind is the number that
    // the record of the removal must report.
    struct Case {
        const char* name;
        std::function<BOOL(CFigure&)> remove;
        int kind;
        std::function<std::size_t(CFigure&)> count;
    };
    // The indexes differ on purpose: the middle of three points, the first of two controls, the
    // last of two variables and the first of two actions, so rows return to the middle, the front
    // and the end of a list.
    const Case cases[] = {
        {"connection point", [](CFigure& f) { return f.RemoveConnectionPoint(1); }, 28,
         [](CFigure& f) { return f.GetConnectionPoints().size(); }},
        {"control", [](CFigure& f) { return f.RemoveControl(0); }, 30,
         [](CFigure& f) { return f.GetControls().size(); }},
        {"variable", [](CFigure& f) { return f.RemoveVariable(1); }, 32,
         [](CFigure& f) { return f.GetUserCells().size(); }},
        {"action", [](CFigure& f) { return f.RemoveAction(0); }, 34,
         [](CFigure& f) { return f.GetActions().size(); }},
    };
    // The cases share one document, so its history carries over from case to case, while the box
    // and the snapshots are new each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxFigure& box = MakeBoxWithRows();
        const FigureSnapshot before = TakeSnapshot(box);
        const std::size_t rows = c.count(box);

        m_Document.BeginEdit();
        EXPECT_TRUE(c.remove(box));
        ASSERT_TRUE(m_Document.EndEdit());
        EXPECT_EQ(c.count(box), rows - 1);
        // Index 0 of a step is the record added last, here the removal itself.
        EXPECT_EQ(History().GetCurrentStep()->GetAt(0)->GetKind(), c.kind);
        const FigureSnapshot after = TakeSnapshot(box);

        // The second undo matters: it works only if redo handed the row back to the record instead
        // of deleting it.
        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(box), before); // the very row, at its index
        m_Document.Redo();
        ExpectSameSnapshot(TakeSnapshot(box), after);
        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(box), before);
    }
}

TEST_F(RowUndoTest, RowsOutsideTheListAreRefused)
{
    CBoxFigure& box = MakeBoxWithRows();
    const FigureSnapshot before = TakeSnapshot(box);
    m_Document.BeginEdit();
    // The box has three points and two rows in each other list, so 3 and 2 are one past the end,
    // -1 lies before the start and 5 is well outside.
    EXPECT_FALSE(box.RemoveConnectionPoint(3));
    EXPECT_FALSE(box.RemoveControl(-1));
    EXPECT_FALSE(box.RemoveVariable(2));
    EXPECT_FALSE(box.RemoveAction(5));
    // A refused removal must leave nothing in the open step, or undo would later try to put back a
    // row that was not taken out.
    EXPECT_TRUE(History().GetRecordingStep()->IsEmpty());
    m_Document.CancelEdit();
    ExpectSameSnapshot(TakeSnapshot(box), before);

    // The same bounds hold when a record is run directly: index 9 does not fit a list of two
    // variables. The payload owns the new row through a unique_ptr.
    CEditRecord insert(EditKind::InsertVariableRow, &box,
                       std::make_unique<VariableRowPayload>(std::make_unique<CVariableRow>(), 9));
    EXPECT_FALSE(m_Document.RunEditRecord(insert, TRUE));
    EXPECT_NE(insert.GetPayloadAs<VariableRowPayload>()->row, nullptr); // kept by the record
    // Index 2 is one past the last of two actions.
    CEditRecord remove(EditKind::RemoveActionRow, &box, 2);
    EXPECT_FALSE(m_Document.RunEditRecord(remove, TRUE));
    ExpectSameSnapshot(TakeSnapshot(box), before);
}

TEST_F(RowUndoTest, WithoutARecordingStepTheRowIsDeleted)
{
    CBoxFigure& box = MakeBoxWithRows();
    // No BeginEdit comes first, so there is no record to take the row over and it ends with the
    // call.
    EXPECT_TRUE(box.RemoveControl(1));
    EXPECT_EQ(box.GetControls().size(), 1u);
    // Zero steps and no recording step show that the removal did not open a step by itself.
    EXPECT_EQ(History().GetStepCount(), 0);
    EXPECT_EQ(History().GetRecordingStep(), nullptr);
}

TEST_F(RowUndoTest, MarkedRowsGoFromTheHighestIndexDown)
{
    CBoxFigure& box = MakeBoxWithRows();
    const FigureSnapshot before = TakeSnapshot(box);
    // A plain pointer is enough to recognise the row that stays: it is not marked, so it moves
    // from index 1 to index 0 without being replaced.
    const CConnectRow* middle = box.GetConnectionPoints()[1].get();
    const int marks[] = {0, 0, 0, 0, 0, 2}; // rows 0 and 2

    m_Document.BeginEdit();
    // Here 8 picks the connection points. Row 2 has to go before row 0: the other way round, the
    // old row 2 would already stand at index 1 and its recorded index would be wrong.
    EXPECT_TRUE(box.DeleteSelectedRows(marks, 8));
    ASSERT_EQ(box.GetConnectionPoints().size(), 1u);
    EXPECT_EQ(box.GetConnectionPoints()[0].get(), middle);
    // Handle indexes count rows, so after a removal no handle may stay active.
    EXPECT_EQ(box.GetActiveHandle(), -1);
    const CEditStep& step = *History().GetRecordingStep();
    // The newest record comes first in the step. Taken in that order, undo inserts at 0, giving
    // two rows, and then at 2, which is the end of the list by then.
    ASSERT_EQ(step.GetSize(), 2u);
    EXPECT_EQ(step.GetAt(1)->GetPayloadAs<ConnectRowPayload>()->index, 2); // recorded first
    EXPECT_EQ(step.GetAt(0)->GetPayloadAs<ConnectRowPayload>()->index, 0);
    ASSERT_TRUE(m_Document.EndEdit());

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(box), before);
}

TEST_F(RowUndoTest, MarkedControlsAreRemovedWithUndo)
{
    CBoxFigure& box = MakeBoxWithRows();
    const FigureSnapshot before = TakeSnapshot(box);
    // The two 7s take no control out; the 1 takes out the second, which leaves "control 0".
    const int marks[] = {7, 7, 1};
    m_Document.BeginEdit();
    // With 9 the marks apply to the controls.
    EXPECT_TRUE(box.DeleteSelectedRows(marks, 9));
    ASSERT_TRUE(m_Document.EndEdit());
    ASSERT_EQ(box.GetControls().size(), 1u);
    EXPECT_EQ(box.GetControls()[0]->m_Comment, "control 0");
    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(box), before);
    // Redo has to work from the records alone, since the marks are not passed again.
    m_Document.Redo();
    EXPECT_EQ(box.GetControls().size(), 1u);
}

TEST_F(RowUndoTest, DeleteSelectedRowsRefusesOtherRequests)
{
    CBoxFigure& box = MakeBoxWithRows();
    const FigureSnapshot before = TakeSnapshot(box);
    const int marks[] = {0, 0, 1};
    // An empty list of marks is refused even for a section that can lose rows.
    EXPECT_FALSE(box.DeleteSelectedRows({}, 8));
    // 7 and 10 lie on either side of the accepted 8 and 9. No step is open, so a row removed by
    // mistake would be lost for good, and the snapshot would show it.
    EXPECT_FALSE(box.DeleteSelectedRows(marks, 7));
    EXPECT_FALSE(box.DeleteSelectedRows(marks, 10));
    ExpectSameSnapshot(TakeSnapshot(box), before);
}

TEST_F(RowUndoTest, RemovingARowKeepsItForItsInverseOnlyWhenAskedTo)
{
    CBoxFigure& box = MakeBoxWithRows();
    const CConnectRow* last = box.GetConnectionPoints()[2].get();

    // The record starts with just an index; a row can come into it only when it is run.
    CEditRecord removed(EditKind::RemoveConnectionRow, &box, 2);
    // The inverse is made before the removal runs, while the row is still in the list.
    const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(removed);
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->GetKind(), EditKind::InsertConnectionRow);
    // With TRUE the row moves from the list into the record's payload. It is the same object, so
    // the pointer taken earlier still compares equal.
    EXPECT_TRUE(m_Document.RunEditRecord(removed, TRUE));
    ASSERT_NE(removed.GetPayloadAs<ConnectRowPayload>(), nullptr);
    EXPECT_EQ(removed.GetPayloadAs<ConnectRowPayload>()->row.get(), last);

    // Two points are left, so index 1 is now the last one. With FALSE the record gets no payload,
    // and the box ends with 3 - 1 - 1 = 1 point.
    CEditRecord deleted(EditKind::RemoveConnectionRow, &box, 1);
    EXPECT_TRUE(m_Document.RunEditRecord(deleted, FALSE));
    EXPECT_EQ(deleted.GetPayload(), nullptr); // the row is gone
    EXPECT_EQ(box.GetConnectionPoints().size(), 1u);
}

// Cells of other figures that read a removed row's cells keep their values as plain values,
// with undo, and the removed row leaves no link behind, however long its record lives.
TEST_F(RowUndoTest, ARemovedRowLeavesNoLinkBehind)
{
    CBoxFigure& box = MakeBoxWithRows();
    CBoxFigure& reader = AddBox(Root());
    // The reference outlives the removal because the undo record then owns the row. It must not be
    // used once the history is cleared.
    CVariableRow& variable = *box.GetUserCells()[0];
    reader.Width.SetFormula("ObjID1.User.X1");
    // The first variable's X holds 100 + 0, so this is the value the formula stands for.
    reader.Width.SetValue(100);
    // The links are entered by hand: first the cell that is read and its figure, then the cell
    // that reads it and its figure.
    Links().AddDependant(&variable.X, &box, &reader.Width, &reader);
    // The row reads another cell of its figure.
    variable.Y.SetFormula("Width*2");
    Links().AddDependant(&box.Width, &box, &variable.Y, &box);

    m_Document.BeginEdit();
    EXPECT_TRUE(box.RemoveVariable(0));
    ASSERT_TRUE(m_Document.EndEdit());
    // The address of the cell is still good for a lookup here, as the row lives on in the step.
    EXPECT_EQ(Links().FindEntry(&variable.X), nullptr);
    EXPECT_TRUE(reader.Width.IsPlainValue());
    EXPECT_DOUBLE_EQ(reader.Width.GetValue(), 100);
    const CEditStep& step = *History().GetCurrentStep();
    // The reader's cell edit sits at 1, so it was recorded before the removal at 0. Undone newest
    // first, the row is back before the reader gets its formula again.
    ASSERT_EQ(step.GetSize(), 2u);
    EXPECT_EQ(step.GetAt(1)->GetKind(), EditKind::CellEdit);
    EXPECT_EQ(step.GetAt(1)->GetObject(), &reader);

    // Dropping the step deletes the row; a later change of Width must not reach it.
    History().Clear();
    // Nothing is compared after this: a link left from Width to the row's Y would lead the change
    // to a deleted cell.
    m_Context.BeginChange();
    box.Width.SetValue(70);
    m_Context.CellChanged(&box.Width, &box);
    m_Context.EndChange();
}

// Each case builds a box row by row, reads a second box from the first one's saved bytes, then
// makes the same edits on both: a point added, the first point and the last control removed,
// undone and redone. Every step shows the same bytes and row cells on both, and undo brings
// back the very rows.
TEST_F(RowUndoTest, RowsReadFromSavedBytesEditAsRowsAddedOneByOne)
{
    struct Case {
        const char* name;
        int points;
        int controls;
        int variables;
    };
    const Case cases[] = {
        {"no rows", 0, 0, 0},
        {"one point and one variable", 1, 0, 1},
        {"four points and three controls", 4, 3, 0},
        {"nine points, two controls and two variables", 9, 2, 2},
    };
    const auto bytes = [](CFigure& figure) {
        // The qualified call bypasses overrides, so just the bytes of the CFigure part are
        // compared. The number 37 must be the same when the bytes are read back.
        return WriteRecord([&](CArchiveEx& ar) { figure.CFigure::SerializeFile(ar, 37); });
    };
    // The row cells by section and index, as they read: value, formula and kind.
    const auto rowCells = [](const CFigure& figure) {
        std::vector<std::string> cells;
        const auto add = [&](const std::string& name, const CCell& cell) {
            // Section and index stand in front of the value, so equal values in two different rows
            // still give different strings.
            cells.push_back(name + "=" + cell.GetValueText() + " " + cell.GetFormula() + " " +
                            std::to_string(cell.GetKindByte()));
        };
        for (std::size_t i = 0; i < figure.GetConnectionPoints().size(); ++i) {
            add("Connect" + std::to_string(i) + ".X", figure.GetConnectionPoints()[i]->X);
            add("Connect" + std::to_string(i) + ".Y", figure.GetConnectionPoints()[i]->Y);
        }
        for (std::size_t i = 0; i < figure.GetControls().size(); ++i) {
            add("Control" + std::to_string(i) + ".X", figure.GetControls()[i]->X);
            add("Control" + std::to_string(i) + ".YDyn", figure.GetControls()[i]->YDyn);
        }
        for (std::size_t i = 0; i < figure.GetUserCells().size(); ++i)
            add("Variable" + std::to_string(i) + ".Y", figure.GetUserCells()[i]->Y);
        return cells;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxFigure& built = AddBox(Root());
        Place(built, {.width = 100, .height = 50, .originX = 10, .originY = 20});
        for (int i = 0; i < c.points; ++i) {
            CConnectRow& row = built.AppendConnectionPoint(std::make_unique<CConnectRow>());
            // X runs 1, 4, 7 and Y runs 0, 0.5, 1, so no two points look alike, and whole and
            // fractional values are both saved.
            row.X.SetValue(3 * i + 1);
            row.Y.SetValue(0.5 * i);
        }
        for (int i = 0; i < c.controls; ++i) {
            CControlRow& control = built.AppendControl(std::make_unique<CControlRow>());
            control.X.SetValue(i);
            control.YDyn.SetValue(20 + i);
            control.m_Comment = "control " + std::to_string(i);
        }
        for (int i = 0; i < c.variables; ++i)
            built.AppendUserCell(std::make_unique<CVariableRow>()).Y.SetValue(-i);
        built.ProcessChangeFlags();
        const std::string saved = bytes(built);

        CBoxFigure& read = AddBox(Root());
        ASSERT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { read.CFigure::SerializeFile(ar, 37); }),
                  0u);
        read.ProcessChangeFlags();
        // Equal bytes before any edit give both boxes the same start; a later difference must then
        // come from the edits.
        EXPECT_EQ(bytes(read), saved);
        EXPECT_EQ(rowCells(read), rowCells(built));
        EXPECT_EQ(read.GetConnectionPoints().size(), static_cast<std::size_t>(c.points));
        EXPECT_EQ(read.GetControls().size(), static_cast<std::size_t>(c.controls));
        EXPECT_EQ(read.GetUserCells().size(), static_cast<std::size_t>(c.variables));

        const FigureSnapshot readBefore = TakeSnapshot(read);
        std::vector<std::string> builtSteps;
        std::vector<std::string> readSteps;
        // The boxes are edited one after the other, each with its own list of results, and the
        // lists are compared after the loop.
        for (CBoxFigure* box : {&built, &read}) {
            std::vector<std::string>& steps = box == &built ? builtSteps : readSteps;
            const auto note = [&] {
                // The bytes catch any difference in what is saved; the cells that follow them tell
                // which row it lies in.
                steps.push_back(bytes(*box));
                for (const std::string& cell : rowCells(*box))
                    steps.push_back(cell);
            };
            m_Document.BeginEdit();
            // The place is given in the box's own coordinates and converted, so it means the same
            // spot in both boxes.
            box->AddConnectionPoint(box->LocalToPage({25, 40}));
            // The new point is added first, so with one point the list goes from 1 to 2 and back
            // to 1. The checks on the counts keep the indexes valid in the case without rows.
            if (c.points > 0) {
                EXPECT_TRUE(box->RemoveConnectionPoint(0));
            }
            if (c.controls > 0) {
                EXPECT_TRUE(box->RemoveControl(c.controls - 1));
            }
            ASSERT_TRUE(m_Document.EndEdit());
            note();
            m_Document.Undo();
            note();
            m_Document.Redo();
            note();
            // This last undo is not noted; it returns the box to its first state for the
            // comparisons after the loop.
            m_Document.Undo();
        }
        EXPECT_EQ(readSteps, builtSteps);
        ExpectSameSnapshot(TakeSnapshot(read), readBefore); // the very rows, at their indexes
        EXPECT_EQ(bytes(read), saved);
    }
}

// ---- The name, information, double-click name and prompt texts, kept apart once one is set

/// A box that shows whether it made the part of its texts.
class CTextsBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    // The pointer stays null until a text that is not empty is set, which the tests below rely on.
    bool HasTextsPart() const { return m_pTexts != nullptr; }
};

TEST_F(RowUndoTest, FigureTextsSaveReadAndCopyAlikeWhetherTheirPartWasMadeFirst)
{
    struct Case {
        const char* what;
        std::string name;
        std::string info;
        std::string clickName;
        std::string clickPrompt;
    };
    // With one text set at a time, a text kept or saved in another one's place shows up.
    const Case cases[] = {
        {"none", "", "", "", ""},
        {"a name", "Pump", "", "", ""},
        {"an information text", "", "Checked in May", "", ""},
        {"a double-click name", "", "", "Box", ""},
        {"a prompt", "", "", "", "Open the valve's page"},
        {"all four, long", "Pump station number 12", "Line 1\nLine 2 \"quoted\"",
         "A name of more than fifteen characters", "5\" > 3 & 'x'"},
    };
    const auto add = [this] {
        auto made = std::make_unique<CTextsBox>(&Root(), CDPoint());
        // The reference is taken before the pointer is moved; from then on the root owns the box.
        CTextsBox& box = *made;
        Root().AddChild(std::move(made));
        Place(box, {.width = 100, .height = 50, .originX = 10, .originY = 20});
        box.SetId(7); // saved with the texts: the same in every box compared
        return &box;
    };
    // All four setters run even for empty texts, so the first case also shows that setting an
    // empty text makes no part.
    const auto set = [](CFigure& box, const Case& c) {
        box.SetName(c.name);
        box.SetInfoText(c.info);
        box.SetDblClickName(c.clickName);
        box.SetDblClickPrompt(c.clickPrompt);
    };
    const auto bytes = [](CFigure& figure) {
        return WriteRecord([&](CArchiveEx& ar) { figure.CFigure::SerializeFile(ar, 37); });
    };
    const auto texts = [](const CFigure& figure) {
        return std::vector<std::string>{figure.GetName(), figure.GetInfoText(),
                                        figure.GetDblClickName(), figure.GetDblClickPrompt()};
    };
    // No setter is called on this box; it serves as the source when a copy must clear the texts.
    CTextsBox* const none = add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool anyText =
            !c.name.empty() || !c.info.empty() || !c.clickName.empty() || !c.clickPrompt.empty();
        CTextsBox* const made = add();
        // Setting a name makes the part, and clearing the name again does not remove it. The box
        // therefore enters the case with an empty part.
        made->SetName("made first");
        made->SetName({});
        ASSERT_TRUE(made->HasTextsPart());
        set(*made, c);
        CTextsBox* const lazy = add();
        set(*lazy, c);
        EXPECT_EQ(lazy->HasTextsPart(), anyText);
        EXPECT_EQ(texts(*lazy), texts(*made));
        EXPECT_EQ(texts(*lazy),
                  (std::vector<std::string>{c.name, c.info, c.clickName, c.clickPrompt}));
        const std::string saved = bytes(*made);
        // Whether the part was made early must not show in the saved bytes.
        EXPECT_EQ(bytes(*lazy), saved);

        // Read back: the double-click texts are stored; a record without any makes no part.
        CTextsBox* const read = add();
        ASSERT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { read->CFigure::SerializeFile(ar, 37); }),
                  0u);
        EXPECT_EQ(bytes(*read), saved);
        EXPECT_EQ(read->GetDblClickName(), c.clickName);
        EXPECT_EQ(read->GetDblClickPrompt(), c.clickPrompt);
        // In the "a name" case the box read back has no part, although the bytes came from a box
        // named "Pump".
        EXPECT_EQ(read->HasTextsPart(), !c.clickName.empty() || !c.clickPrompt.empty());

        // Copies take all four texts, and a copy of a figure without any clears them.
        CTextsBox* const copy = add();
        copy->CopyFrom(*lazy);
        EXPECT_EQ(texts(*copy), texts(*made));
        EXPECT_EQ(copy->HasTextsPart(), anyText);
        EXPECT_EQ(bytes(*copy), saved);
        // The box has had its part since before the case began, so the copy must drop it, not just
        // empty the texts.
        made->CopyFrom(*none);
        EXPECT_EQ(texts(*made), texts(*none));
        EXPECT_EQ(bytes(*made), bytes(*none));
        EXPECT_FALSE(made->HasTextsPart());
    }
}

} // namespace
