/*
 * Checks that running an edit record puts a cell, or the box of a figure, into the state its
 * payload holds, and that making a cell proportional records the formula it replaces. The tests
 * capture or hand-build a payload, run it through the document and then look at the live figure.
 * An inverse has to be made before its record runs, because it takes its content from the state
 * about to be overwritten.
 */
#include "document/edit_record.h"
#include "figure/figure_fixtures.h"
#include "figure_snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CellEditUndoTest : public FigureTreeTest {
protected:
    // The payload is filled from the cell at the moment of the call, so call this before the edits
    // that the record is to take back.
    CEditRecord CellRecord(CFigure& figure, CCell& cell)
    {
        return CEditRecord(EditKind::CellEdit, &figure, MakeCellEditPayload(cell));
    }
};

TEST_F(CellEditUndoTest, APlainValueComesBack)
{
    CBoxFigure& box = AddBox(Root());
    box.OriginX.SetValue(12.5);
    CEditRecord record = CellRecord(box, box.OriginX);
    // Formula, value and guard are all disturbed, so the checks below show that the record
    // restores the whole cell and not just its number.
    box.OriginX.SetFormula("Width*3");
    box.OriginX.SetValue(99);
    box.OriginX.SetGuarded(TRUE);

    const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(record);
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    EXPECT_TRUE(box.OriginX.IsPlainValue());
    EXPECT_FALSE(box.OriginX.IsGuarded());
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 12.5);
    ASSERT_NE(inverse, nullptr);
    const auto* before = inverse->GetPayloadAs<CellEditPayload>();
    EXPECT_EQ(before->formula, "Width*3");
    EXPECT_DOUBLE_EQ(before->value, 99);
}

TEST_F(CellEditUndoTest, ATextCellGetsItsTextBack)
{
    CBoxFigure& box = AddBox(Root());
    CActionRow& action = box.AppendAction(std::make_unique<CActionRow>());
    action.Menu.SetText("Open");
    CEditRecord record = CellRecord(box, action.Menu);
    action.Menu.SetText("Close");
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    EXPECT_EQ(action.Menu.GetText(), "Open");
}

TEST_F(CellEditUndoTest, AScaledCellIsAShareOfTheSizeAgain)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 200, .height = 100});
    // The value is the absolute 25, not a fraction. With relativeToHeight set it is a share of
    // Height, 25 / 100; measured against Width it would be 25 / 200, and the last check would see
    // 5 instead of 10.
    auto payload = std::make_unique<CellEditPayload>();
    payload->cell = &box.LocPinY;
    payload->value = 25;
    payload->kind = CellKind::Scaled;
    payload->relativeToHeight = 1;
    CEditRecord record(EditKind::CellEdit, &box, std::move(payload));
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    EXPECT_TRUE(box.LocPinY.IsScaled());
    box.Height.SetValue(40);
    box.LocPinY.ForceRecalc();
    EXPECT_DOUBLE_EQ(box.LocPinY.GetValue(), 10); // a quarter of Height
}

TEST_F(CellEditUndoTest, AFormulaThatNoLongerCompilesLeavesTheCellAlone)
{
    CBoxFigure& box = AddBox(Root());
    auto payload = std::make_unique<CellEditPayload>();
    payload->cell = &box.Width;
    payload->value = 7;
    // The formula refers to an object that cannot be resolved, so the run returns FALSE. The
    // snapshot shows that the payload's value 7 is not applied either.
    payload->formula = "ObjID999.Width";
    payload->kind = CellKind::Formula;
    CEditRecord record(EditKind::CellEdit, &box, std::move(payload));
    const FigureSnapshot before = TakeSnapshot(box);
    EXPECT_FALSE(m_Document.RunEditRecord(record, TRUE));
    ExpectSameSnapshot(TakeSnapshot(box), before);
}

TEST_F(CellEditUndoTest, ProportionalCellsNeedABaseOfSomeSize)
{
    struct Case {
        double base;
        bool scaled;
    };
    // The size of the base decides, not its sign: 0.0001 is already enough, while 0.00005 is too
    // small to divide by.
    const Case cases[] = {
        {0.00005, false}, {-0.00005, false}, {0.0001, true}, {-0.0001, true}, {0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        CBoxFigure& box = AddBox(Root());
        box.Width.SetValue(c.base);
        // The cell starts with a formula so that the refused cases show something too: the formula
        // is dropped, and the cell ends as a plain value that is still 3.
        box.LocPinX.SetFormula("3");
        box.LocPinX.SetValue(3);
        box.MakeCellProportional(&box.LocPinX, &box.Width);
        EXPECT_EQ(box.LocPinX.IsScaled() != FALSE, c.scaled);
        EXPECT_EQ(box.LocPinX.IsPlainValue() != FALSE, !c.scaled);
        EXPECT_DOUBLE_EQ(box.LocPinX.GetValue(), 3);
    }
}

TEST_F(CellEditUndoTest, ProportionalCellsRecordTheUserFormulaTheyReplace)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 100});
    box.LocPinX.SetFormula("Width/4");
    box.LocPinX.SetValue(25);
    CConnectRow& point = box.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.SetFormula("Width/2");
    point.X.SetKind(CellKind::ParentRelative); // a generated one is not recorded
    point.X.SetValue(50);
    m_Document.BeginEdit();
    box.MakeCellProportional(&box.LocPinX, &box.Width);
    box.MakeCellProportional(&point.X, &box.Width);
    // The step is inspected while the edit is still open. It holds one record for two converted
    // cells, since the connection point's formula was generated.
    const CEditStep& step = *Drawing().GetUndoHistory().GetRecordingStep();
    ASSERT_EQ(step.GetSize(), 1u);
    EXPECT_EQ(step.GetAt(0)->GetPayloadAs<CellEditPayload>()->cell, &box.LocPinX);
    EXPECT_EQ(step.GetAt(0)->GetPayloadAs<CellEditPayload>()->formula, "Width/4");
    m_Document.CancelEdit();
}

TEST_F(CellEditUndoTest, ABoxRestoredWithUndo)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {.width = 100, .height = 50, .originX = 10, .originY = 20, .pinX = 50, .pinY = 25});
    // Pending changes are processed first, so that the snapshot compared after Undo is of a
    // settled figure.
    box.ProcessChangeFlags();
    const FigureSnapshot before = TakeSnapshot(box);
    auto payload = std::make_unique<BoxPayload>();
    payload->origin = CDPoint(40, 45);
    payload->size = CDPoint(300, 150);
    // The reference is the negated local pin: half of 300 by 150 gives (-150, -75).
    payload->reference = CDPoint(-150, -75);

    m_Document.BeginEdit();
    // The empty payload serves just to name the kind of edit; the inverse takes the present box
    // from the figure. It must be recorded before the new box is applied, or Undo would bring back
    // the wrong one.
    m_Document.RecordEdit(m_Document.MakeInverseRecord(
        CEditRecord(EditKind::RestoreBox, &box, std::make_unique<BoxPayload>())));
    CEditRecord record(EditKind::RestoreBox, &box, std::move(payload));
    m_Context.BeginChange();
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    m_Context.EndChange();
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 300);
    EXPECT_DOUBLE_EQ(box.OriginY.GetValue(), 45);
    EXPECT_EQ(box.GetNegLocPin(), CDPoint(-150, -75));

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(box), before);
}

} // namespace
