/*
 * Sets figure properties through edit records and checks what the undo history stores and what
 * undo and redo bring back. A table lists the properties with a new value and tells who records
 * the old one, the figure's own setter or the command. Several tests walk that table, each time on
 * a new box in a new group, and compare snapshots of the figure taken before and after. The others
 * look at single setters: their value ranges, clamping, guarded cells, and formulas that a change
 * removes or restores.
 */
#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"
#include "figure_snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A box inside a group, its size and position tied to the group by generated formulas, as a
// grouped figure is.
class PropertyUndoTest : public FigureTreeTest {
protected:
    // Adds a new group on each call, so a loop over the properties never meets a box changed by an
    // earlier case. Group and box get their sizes before the box is tied to the group, since the
    // formulas relate one to the other.
    CBoxFigure& MakeGroupedBox()
    {
        CGroupFigure& group = AddGroup(Root());
        Place(group, {.width = 400, .height = 200, .originX = 300, .originY = 300});
        CBoxFigure& box = AddBox(group);
        Place(box, {.width = 100, .height = 40, .originX = 50, .originY = 60, .angleDegrees = 30});
        box.MakeYRelativeToParent();
        box.MakeXRelativeToParent();
        box.ProcessChangeFlags(); // settles what making the figure left pending
        return box;
    }

    // The history belongs to the drawing, not to the document that runs the edits.
    CUndoHistory& History() { return Drawing().GetUndoHistory(); }
};

struct PropertyCase {
    const char* name;
    // A property id doubles as the kind of the edit record that sets it.
    int kind;
    int value;
    // The runner records the old value through the figure's recording setter; the other
    // properties are recorded by the command that changes them.
    bool runnerRecords;
};

// Each value has to differ from what a new box holds, or the round trip test stops because nothing
// changed. That is why AlignBox and the two handle properties are set to 0 while the locks are set
// to 1.
const PropertyCase kProperties[] = {
    {"LockBegin", FigurePropertyId::LockBegin, 1, false},
    {"LockDelete", FigurePropertyId::LockDelete, 1, false},
    {"LockEnd", FigurePropertyId::LockEnd, 1, false},
    {"LockHeight", FigurePropertyId::LockHeight, 1, false},
    {"LockAspect", FigurePropertyId::LockAspect, 1, false},
    {"LockRotate", FigurePropertyId::LockRotate, 1, false},
    {"LockWidth", FigurePropertyId::LockWidth, 1, false},
    {"LockMoveX", FigurePropertyId::LockMoveX, 1, false},
    {"LockMoveY", FigurePropertyId::LockMoveY, 1, false},
    {"LockVertex", FigurePropertyId::LockVertex, 1, false},
    {"LockCalcWH", FigurePropertyId::LockCalcWH, 1, false},
    {"AlignBox", FigurePropertyId::AlignBox, 0, false},
    {"CtrlHandles", FigurePropertyId::CtrlHandles, 0, false},
    {"ObjHandles", FigurePropertyId::ObjHandles, 0, false},
    {"ResizeBehaviour", FigurePropertyId::ResizeBehaviour, 1, false},
    {"NonPrinting", FigurePropertyId::NonPrinting, 1, false},
    {"LineStyle", FigurePropertyId::LineStyle, 5, true},
    {"LineWidth", FigurePropertyId::LineWidth, 40, true},
    {"LineColor", FigurePropertyId::LineColor, 200, true},
    {"BeginArrow", FigurePropertyId::BeginArrow, 7, true},
    {"EndArrow", FigurePropertyId::EndArrow, 60, true},
    {"ArrowSize", FigurePropertyId::ArrowSize, 4, true},
    {"ShadowPattern", FigurePropertyId::ShadowPattern, 52, true},
    {"ShadowForegnd", FigurePropertyId::ShadowForegnd, 3, true},
    {"ShadowBackgnd", FigurePropertyId::ShadowBackgnd, 4, true},
    {"FillBackgnd", FigurePropertyId::FillBackgnd, 5, true},
    {"FillPattern", FigurePropertyId::FillPattern, 38, true},
    {"FillForegnd", FigurePropertyId::FillForegnd, 255, true},
};

// Sets the property as a command does: inside a step, the old value recorded (by the figure's
// setter or by the command), the new value applied through the record executor.
void SetProperty(CSchematDoc& document, CFigure& figure, const PropertyCase& c)
{
    CEditRecord local(c.kind, &figure, c.value);
    document.BeginEdit();
    // The inverse reads the present value, so it has to be made before the record runs. Doing this
    // for a property whose setter records as well would put two records into the step.
    if (!c.runnerRecords)
        document.RecordEdit(document.MakeInverseRecord(local));
    EXPECT_TRUE(document.RunEditRecord(local, TRUE));
    // EndEdit answers true only for a step that was stored, so this also shows that something was
    // recorded.
    EXPECT_TRUE(document.EndEdit());
}

TEST_F(PropertyUndoTest, EveryPropertySetUndoneAndRedoneRestoresTheExactFigure)
{
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        CBoxFigure& box = MakeGroupedBox();
        const FigureSnapshot before = TakeSnapshot(box);

        SetProperty(m_Document, box, c);
        const FigureSnapshot after = TakeSnapshot(box);
        ASSERT_NE(after, before) << "setting the property changed nothing";
        // Exactly one record: none would leave undo without work, and two would mean that setter
        // and command both recorded.
        ASSERT_EQ(History().GetCurrentStep()->GetSize(), 1u);
        EXPECT_EQ(History().GetCurrentStep()->GetAt(0)->GetKind(), c.kind);

        // Two rounds, because the first undo and redo must leave a step that can be run again in
        // both directions.
        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(box), before);
        m_Document.Redo();
        ExpectSameSnapshot(TakeSnapshot(box), after);
        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(box), before);
        m_Document.Redo();
        ExpectSameSnapshot(TakeSnapshot(box), after);
    }
}

TEST_F(PropertyUndoTest, NothingIsRecordedWhileTheHistoryDoesNotRecord)
{
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        CBoxFigure& box = MakeGroupedBox();
        CEditRecord local(c.kind, &box, c.value);

        // No step at all.
        const int steps = History().GetStepCount();
        // The record runs with no step open: the value is applied, but no step may be opened on
        // its behalf.
        EXPECT_TRUE(m_Document.RunEditRecord(local, TRUE));
        EXPECT_EQ(History().GetStepCount(), steps);
        EXPECT_EQ(History().GetRecordingStep(), nullptr);

        // A step whose recording is paused: a record handed over anyway would land in it.
        CBoxFigure& other = MakeGroupedBox();
        CEditRecord again(c.kind, &other, c.value);
        // Here a step is open but paused, so setters that check only for an open step would be
        // caught.
        History().BeginStep();
        History().SetRecording(FALSE);
        EXPECT_TRUE(m_Document.RunEditRecord(again, TRUE));
        EXPECT_TRUE(History().GetRecordingStep()->IsEmpty());
        EXPECT_FALSE(History().EndStep()); // an empty step is not stored
        EXPECT_EQ(History().GetStepCount(), steps);
    }
}

TEST_F(PropertyUndoTest, RecordingSettersRecordTheOldValueOnce)
{
    for (const PropertyCase& c : kProperties) {
        if (!c.runnerRecords)
            continue;
        SCOPED_TRACE(c.name);
        CBoxFigure& box = MakeGroupedBox();
        // Only the kind and the figure matter here. The probe is never run, so its 0 does not
        // reach the box.
        const CEditRecord probe(c.kind, &box, 0);
        const std::unique_ptr<CEditRecord> old = m_Document.MakeInverseRecord(probe);
        ASSERT_NE(old, nullptr);

        m_Document.BeginEdit();
        CEditRecord local(c.kind, &box, c.value);
        EXPECT_TRUE(m_Document.RunEditRecord(local, TRUE));
        // The reference is good until CancelEdit, which ends the open step.
        const CEditStep& step = *History().GetRecordingStep();
        ASSERT_EQ(step.GetSize(), 1u);
        EXPECT_EQ(step.GetAt(0)->GetKind(), c.kind);
        EXPECT_EQ(step.GetAt(0)->GetObject(), &box);
        EXPECT_EQ(step.GetAt(0)->GetValue(), old->GetValue());
        m_Document.CancelEdit();
    }
}

TEST_F(PropertyUndoTest, ValuesOutsideAKindsRangeAreRefused)
{
    struct Refusal {
        int kind;
        int value;
        bool accepted;
    };
    // The entries sit on the edges of the ranges: line style 16 is taken and 17 refused, line
    // width 500 is taken and 501 refused. Shadow patterns have a gap, with 39, 45 and 49 refused
    // but 50 and 54 taken. Kinds 64 and 3000 are refused as kinds, whatever the value.
    const Refusal cases[] = {
        {FigurePropertyId::LineStyle, 17, false},
        {FigurePropertyId::LineStyle, -1, false},
        {FigurePropertyId::LineStyle, 16, true},
        {FigurePropertyId::LineWidth, 501, false},
        {FigurePropertyId::LineWidth, 500, true},
        {FigurePropertyId::LineColor, 256, false},
        {FigurePropertyId::BeginArrow, 61, false},
        {FigurePropertyId::EndArrow, 61, false},
        {FigurePropertyId::ArrowSize, 5, false},
        {FigurePropertyId::ShadowPattern, 45, false},
        {FigurePropertyId::ShadowPattern, 39, false},
        {FigurePropertyId::ShadowPattern, 49, false},
        {FigurePropertyId::ShadowPattern, 50, true},
        {FigurePropertyId::ShadowPattern, 54, true},
        {FigurePropertyId::ShadowPattern, 55, false},
        {FigurePropertyId::FillPattern, 39, false},
        {FigurePropertyId::FillPattern, 38, true},
        {FigurePropertyId::FillForegnd, 300, false},
        {FigurePropertyId::ShadowForegnd, -5, false},
        {64, 1, false},
        {3000, 1, false},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        CBoxFigure& box = MakeGroupedBox();
        const FigureSnapshot before = TakeSnapshot(box);
        CEditRecord record(c.kind, &box, c.value);
        // A refusal has to show twice, in the answer FALSE and in a figure left exactly as it was.
        EXPECT_EQ(m_Document.RunEditRecord(record, TRUE), c.accepted ? TRUE : FALSE);
        if (c.accepted)
            EXPECT_NE(TakeSnapshot(box), before);
        else
            ExpectSameSnapshot(TakeSnapshot(box), before);
    }
}

TEST_F(PropertyUndoTest, ArrowSizeIsClampedAfterTheOldSizeIsRecorded)
{
    CBoxFigure& box = MakeGroupedBox();
    m_Document.BeginEdit();
    // The setter answers the size it really set: 7 is cut to 4, and -3 below is raised to 0.
    EXPECT_EQ(box.SetArrowSize(7), 4);
    EXPECT_EQ(box.GetLineFormat().ArrowSize, 4);
    EXPECT_EQ(box.SetArrowSize(-3), 0);
    const CEditStep& step = *History().GetRecordingStep();
    ASSERT_EQ(step.GetSize(), 2u);
    // A step lists its newest record first, so index 1 is the first call. Index 0 holds 4, the
    // clamped size, and not the 7 that was asked for.
    EXPECT_EQ(step.GetAt(1)->GetValue(), 2); // the default size, recorded first
    EXPECT_EQ(step.GetAt(0)->GetValue(), 4);
    m_Document.CancelEdit();
}

TEST_F(PropertyUndoTest, EnsureLineAndFillOnlyReplaceNone)
{
    CBoxFigure& box = MakeGroupedBox();
    // Both are set to none before the step opens, so these two changes do not count among its
    // records.
    box.SetLineStyle(0);
    box.SetFillPattern(0);
    m_Document.BeginEdit();
    box.EnsureLine();
    box.EnsureFill();
    EXPECT_EQ(box.GetLineFormat().LineStyle, 1);
    EXPECT_EQ(box.GetFillFormat().FillPattern, 1);
    EXPECT_EQ(History().GetRecordingStep()->GetSize(), 2u);
    box.SetLineStyle(7);
    box.EnsureLine(); // a line is there: nothing happens
    EXPECT_EQ(box.GetLineFormat().LineStyle, 7);
    // The third record comes from SetLineStyle; EnsureLine added none.
    EXPECT_EQ(History().GetRecordingStep()->GetSize(), 3u);
    m_Document.CancelEdit();
}

TEST_F(PropertyUndoTest, GuardedFillColourIsLeftAloneAndNothingIsRecorded)
{
    CBoxFigure& box = MakeGroupedBox();
    CByteCell& fill = box.GetFillFormat().FillForegnd;
    fill.SetFormula("=3");
    fill.SetGuarded(TRUE);
    const FigureSnapshot before = TakeSnapshot(box);
    m_Document.BeginEdit();
    // The guard on the cell keeps its formula, so the change is dropped before anything is
    // recorded.
    box.ChangeFillForegnd(9);
    EXPECT_TRUE(History().GetRecordingStep()->IsEmpty());
    ExpectSameSnapshot(TakeSnapshot(box), before);
    m_Document.CancelEdit();
}

TEST_F(PropertyUndoTest, FillColourRunnerRecordsAUserFormulaItClears)
{
    CBoxFigure& box = MakeGroupedBox();
    CByteCell& fill = box.GetFillFormat().FillForegnd;
    fill.SetFormula("Width/10");
    // The value the formula would give, as the box is 100 wide: 100 / 10. It is also the old value
    // expected in the record below.
    fill.SetValue(10);
    m_Document.BeginEdit();
    box.ChangeFillForegnd(4);
    const CEditStep& step = *History().GetRecordingStep();
    // A plain cell needs one record; a user formula needs a second, because the old number alone
    // could not bring the formula back.
    ASSERT_EQ(step.GetSize(), 2u);
    EXPECT_EQ(step.GetAt(1)->GetKind(), EditKind::CellEdit); // the formula went first
    EXPECT_EQ(step.GetAt(0)->GetKind(), FigurePropertyId::FillForegnd);
    EXPECT_EQ(step.GetAt(0)->GetValue(), 10);
    EXPECT_TRUE(fill.IsPlainValue());
    EXPECT_EQ(fill.GetByte(), 4);
    m_Document.CancelEdit();
}

TEST_F(PropertyUndoTest, KeepingTheSizeDropsGeneratedSizeFormulasAndGroupingRestoresThem)
{
    CBoxFigure& box = MakeGroupedBox();
    ASSERT_TRUE(box.Width.IsParentRelative());
    ASSERT_TRUE(box.Height.IsParentRelative());
    // Copied now, because the next change removes the formula from the cell.
    const std::string width = box.Width.GetFormula();

    // Behaviour 1 drops the formulas but keeps their last result, so the width stays 100 as a
    // plain number.
    box.ChangeResizeBehaviour(1);
    EXPECT_TRUE(box.Width.IsPlainValue());
    EXPECT_TRUE(box.Height.IsPlainValue());
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 100);

    // Behaviour 2 generates the formulas anew from the present sizes. As neither box nor group has
    // changed size, the text comes out the same.
    box.ChangeResizeBehaviour(2);
    EXPECT_TRUE(box.Width.IsParentRelative());
    EXPECT_EQ(box.Width.GetFormula(), width);
}

} // namespace
