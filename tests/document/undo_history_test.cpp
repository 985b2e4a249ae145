/*
 * Exercises the undo history at two levels: on its own, filled with marker records that change no
 * figure, and through a document whose box edits are undone and redone. A step is opened, takes
 * records and is stored on closing. An index then marks the current step, and stepping back or
 * forward moves it without removing anything. The document tests depend on figure setters
 * recording the old value into whichever step is open, so edits have to sit between BeginEdit and
 * EndEdit to be undoable.
 */
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A record that changes nothing when run (kind 4), tagged by its value.
std::unique_ptr<CEditRecord> Marker(int tag)
{
    return std::make_unique<CEditRecord>(EditKind::Nothing, nullptr, tag);
}

// ASSERT_TRUE returns from this helper only, so a step that is not stored is reported as a failure
// while the calling test carries on.
void StoreStep(CUndoHistory& history, int tag)
{
    history.BeginStep();
    history.AddRecord(Marker(tag));
    ASSERT_TRUE(history.EndStep());
}

// Reads the newest record, at index 0. A missing or empty step gives -1, which no marker in these
// tests uses as its tag.
int TagOf(const CEditStep* step)
{
    return step && step->GetAt(0) ? step->GetAt(0)->GetValue() : -1;
}

TEST(UndoHistoryTest, StepsListTheirRecordsNewestFirst)
{
    CEditStep step;
    // Inserting at 0 pushes older records back: 1, then 2 1, then 3 2 1. The insert at GetSize()
    // appends, giving 3 2 1 0.
    step.InsertAt(0, Marker(1));
    step.InsertAt(0, Marker(2));
    step.InsertAt(0, Marker(3));
    step.InsertAt(step.GetSize(), Marker(0)); // at the old end
    ASSERT_EQ(step.GetSize(), 4u);
    EXPECT_EQ(step.GetAt(0)->GetValue(), 3);
    EXPECT_EQ(step.GetAt(2)->GetValue(), 1);
    EXPECT_EQ(step.GetAt(3)->GetValue(), 0);
    EXPECT_EQ(step.GetAt(4), nullptr);
    // Removing index 1 closes the gap, leaving 3 1 0, so the record with value 1 moves from index
    // 2 to 1.
    EXPECT_EQ(step.RemoveAt(1)->GetValue(), 2);
    EXPECT_EQ(step.GetAt(1)->GetValue(), 1);
    EXPECT_EQ(step.RemoveAt(7), nullptr);
}

TEST(UndoHistoryTest, TheStepAfterTheLimitDropsTheOldest)
{
    CUndoHistory history;
    // The default limit is 30 steps. Storing the 31st drops tag 1, so index 0 holds tag 2 and
    // index 29 holds tag 31.
    for (int i = 1; i <= 31; ++i)
        StoreStep(history, i);
    EXPECT_EQ(history.GetStepCount(), 30);
    EXPECT_EQ(history.GetCurrentIndex(), 29);
    EXPECT_EQ(TagOf(history.GetStep(0)), 2);
    EXPECT_EQ(TagOf(history.GetCurrentStep()), 31);
    EXPECT_FALSE(history.CanRedo());
}

TEST(UndoHistoryTest, ANewStepDropsTheRedoSteps)
{
    CUndoHistory history;
    for (int i = 1; i <= 3; ++i)
        StoreStep(history, i);
    // StepBack returns the step that was current and then moves the index down, here from 2 to 1
    // and on to 0. Storing tag 4 cuts off tags 2 and 3 behind index 0, which leaves 1 and 4.
    EXPECT_EQ(TagOf(&history.StepBack()), 3);
    EXPECT_EQ(TagOf(&history.StepBack()), 2);
    EXPECT_TRUE(history.CanRedo());
    StoreStep(history, 4);
    EXPECT_EQ(history.GetStepCount(), 2);
    EXPECT_EQ(TagOf(history.GetStep(1)), 4);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_TRUE(history.CanUndo());
}

TEST(UndoHistoryTest, UndoingTheOnlyStepLeavesNothingToUndo)
{
    CUndoHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    StoreStep(history, 1);
    history.StepBack();
    // Index -1 means that the position is before the first step. The step itself stays stored,
    // which is why redo is still possible.
    EXPECT_EQ(history.GetCurrentIndex(), -1);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(TagOf(&history.StepForward()), 1);
}

TEST(UndoHistoryTest, EmptyStepsAndStrayRecordsAreNotKept)
{
    CUndoHistory history;
    history.BeginStep();
    EXPECT_FALSE(history.EndStep());
    EXPECT_EQ(history.GetStepCount(), 0);
    EXPECT_EQ(history.GetRecordingStep(), nullptr);

    history.AddRecord(Marker(1)); // no step records
    EXPECT_FALSE(history.IsRecording());
    EXPECT_FALSE(history.EndStep());
    EXPECT_EQ(history.GetStepCount(), 0);
}

TEST(UndoHistoryTest, ASecondBeginDiscardsTheStepUnderWay)
{
    CUndoHistory history;
    history.BeginStep();
    history.AddRecord(Marker(1));
    history.BeginStep();
    history.AddRecord(Marker(2));
    ASSERT_TRUE(history.EndStep());
    ASSERT_EQ(history.GetCurrentStep()->GetSize(), 1u);
    EXPECT_EQ(TagOf(history.GetCurrentStep()), 2);
}

TEST(UndoHistoryTest, ALockedHistoryKeepsTheStepOpenUntilTheNextBegin)
{
    CUndoHistory history;
    history.BeginStep();
    history.AddRecord(Marker(1));
    // The lock stops EndStep from storing, but neither closes the open step nor stops records from
    // entering it.
    history.SetLocked(TRUE);
    EXPECT_FALSE(history.EndStep());
    EXPECT_TRUE(history.IsRecording());
    history.AddRecord(Marker(2)); // still goes into the open step
    EXPECT_EQ(history.GetRecordingStep()->GetSize(), 2u);
    history.SetLocked(FALSE);
    history.BeginStep(); // discards it
    EXPECT_TRUE(history.GetRecordingStep()->IsEmpty());
    EXPECT_EQ(history.GetStepCount(), 0);
}

TEST(UndoHistoryTest, APausedStepIsStillStored)
{
    CUndoHistory history;
    history.BeginStep();
    history.AddRecord(Marker(1));
    history.SetRecording(FALSE);
    EXPECT_TRUE(history.EndStep());
    EXPECT_EQ(history.GetStepCount(), 1);
}

TEST(UndoHistoryTest, RedoIsNotOfferedPastTheStepsAfterTheCurrentStepIsRemoved)
{
    CUndoHistory history;
    StoreStep(history, 1);
    StoreStep(history, 2);
    // The index stays at 1 while one step is left. The next store has to land at index 1, not at
    // 2, or it would leave a gap.
    EXPECT_TRUE(history.RemoveCurrentStep());
    EXPECT_EQ(history.GetStepCount(), 1);
    EXPECT_FALSE(history.CanRedo()); // the index points past the last step
    StoreStep(history, 3);
    EXPECT_EQ(history.GetCurrentIndex(), 1);
    EXPECT_EQ(TagOf(history.GetCurrentStep()), 3);
}

TEST(UndoHistoryTest, ClearKeepsTheStepBeingRecorded)
{
    CUndoHistory history;
    StoreStep(history, 1);
    history.BeginStep();
    history.AddRecord(Marker(2));
    history.Clear();
    EXPECT_EQ(history.GetStepCount(), 0);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.EndStep());
    EXPECT_EQ(TagOf(history.GetCurrentStep()), 2);
}

TEST(UndoHistoryTest, TheLimitStaysWithinOneToAThousand)
{
    CUndoHistory history;
    EXPECT_FALSE(history.SetLimit(0));
    EXPECT_FALSE(history.SetLimit(1001));
    // With a limit of 1 each store replaces the step before it, so only the latest can be undone.
    EXPECT_TRUE(history.SetLimit(1));
    StoreStep(history, 1);
    StoreStep(history, 2);
    EXPECT_EQ(history.GetStepCount(), 1);
    EXPECT_EQ(TagOf(history.GetCurrentStep()), 2);
}

using DocumentUndoTest = FigureTreeTest;

TEST_F(DocumentUndoTest, ContextsAskTheirDrawingsHistory)
{
    // The answer is true only while a step is open and recording is not paused; a context without
    // a drawing answers false instead of failing.
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(&m_Context));
    m_Document.BeginEdit();
    EXPECT_TRUE(CDrawContext::IsRecordingUndo(&m_Context));
    Drawing().GetUndoHistory().SetRecording(FALSE);
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(&m_Context));
    Drawing().GetUndoHistory().SetRecording(TRUE);
    m_Document.EndEdit();
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(&m_Context));

    CDrawContext orphan; // shows no drawing
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(&orphan));
}

TEST_F(DocumentUndoTest, OnlyAStoredStepModifiesTheDocument)
{
    m_Document.BeginEdit();
    EXPECT_FALSE(m_Document.EndEdit());
    EXPECT_FALSE(m_Document.IsModified());

    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    box.SetLineWidth(9);
    EXPECT_TRUE(m_Document.EndEdit());
    EXPECT_TRUE(m_Document.IsModified());
}

TEST_F(DocumentUndoTest, UndoRedoUndoOfOneStepEndsWhereTheFirstUndoDid)
{
    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    box.SetLineWidth(9);
    box.SetLineColor(4);
    // The width goes 1, 9, 12 within one step. Undo has to run the newest record first, 12 to 9 to
    // 1; in the opposite order it would end at 9.
    box.SetLineWidth(12);
    ASSERT_TRUE(m_Document.EndEdit());

    m_Document.Undo();
    EXPECT_EQ(box.GetLineFormat().LineWidth, 1);
    EXPECT_EQ(box.GetLineFormat().LineColor, 0);
    m_Document.Redo();
    EXPECT_EQ(box.GetLineFormat().LineWidth, 12);
    EXPECT_EQ(box.GetLineFormat().LineColor, 4);
    m_Document.Undo();
    EXPECT_EQ(box.GetLineFormat().LineWidth, 1);
    EXPECT_EQ(box.GetLineFormat().LineColor, 0);
    EXPECT_EQ(Drawing().GetUndoHistory().GetCurrentStep(), nullptr);
}

TEST_F(DocumentUndoTest, UndoRecordsNothingIntoAStepLeftOpen)
{
    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    box.SetLineWidth(9);
    ASSERT_TRUE(m_Document.EndEdit());
    m_Document.BeginEdit();
    // Undo changes the box through code that would normally record. Those changes must stay out of
    // the open step, and recording has to be on again afterwards.
    m_Document.Undo();
    EXPECT_EQ(box.GetLineFormat().LineWidth, 1);
    EXPECT_TRUE(Drawing().GetUndoHistory().GetRecordingStep()->IsEmpty());
    EXPECT_TRUE(Drawing().GetUndoHistory().IsRecording());
    m_Document.CancelEdit();
}

TEST_F(DocumentUndoTest, KindsWithoutInversesLeaveNoEntry)
{
    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    m_Document.RecordEdit(std::make_unique<CEditRecord>(EditKind::Nothing, &box));
    box.SetLineWidth(9);
    ASSERT_TRUE(m_Document.EndEdit());
    // The step starts with two records. Undo replaces each by its inverse, and the Nothing record
    // has none, so one entry remains: the line width with value 9, which redo will put back.
    ASSERT_EQ(Drawing().GetUndoHistory().GetCurrentStep()->GetSize(), 2u);
    m_Document.Undo();
    const CEditStep& step = *Drawing().GetUndoHistory().GetStep(0);
    ASSERT_EQ(step.GetSize(), 1u);
    EXPECT_EQ(step.GetAt(0)->GetKind(), FigurePropertyId::LineWidth);
    EXPECT_EQ(step.GetAt(0)->GetValue(), 9);
}

} // namespace
