// Reverse Link and the move of one figure by a vector.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Two boxes with a connection point each and lines between them in a drawing view.
struct ReverseWindow : DisplayWindow {
    // The left box covers x from 100 to 200 and the right one starts at 400, both y from 100 to
    // 150. Their connection points sit in the middle of the facing edges, so a line from (200,
    // 125) to (400, 125) has an end on each.
    ReverseWindow() : DisplayWindow(320, 240, 1000, 800)
    {
        document.SetGridShown(FALSE);
        left = &AddRectangle({100, 100}, {100, 50}, display_colors::kBlue);
        right = &AddRectangle({400, 100}, {100, 50}, display_colors::kRed);
        left->AddConnectionPoint({200, 125});
        right->AddConnectionPoint({400, 125});
    }

    // Adds a line to the root group, which takes ownership; the returned reference is taken before
    // the move and stays usable while the group holds the figure. The context is set only once the
    // line is in the group, and the bounds are worked out last.
    CGeometryFigure& AddLine(CDPoint begin, CDPoint end)
    {
        auto line = std::make_unique<CGeometryFigure>(&Root(), begin, end);
        CGeometryFigure& added = *line;
        Root().AddChild(std::move(line));
        added.SetContext(&Context());
        added.SetTrackMode(-1);
        added.UpdateBounds();
        return added;
    }

    // Replaces the selection rather than adding to it, so a command run afterwards acts on this
    // figure alone.
    void Select(CFigure* figure)
    {
        view.DeselectByLayer(-1);
        view.SelectFigure(figure, FALSE);
    }

    // Expects the command to be reported as handled, even where it finds nothing to change.
    void Run(UINT id) { EXPECT_TRUE(view.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)); }

    int Steps() { return document.GetDrawing().GetUndoHistory().GetStepCount(); }

    // Borrowed pointers to figures held by the drawing; they must not be deleted here.
    CProbeGeometryFigure* left = nullptr;
    CProbeGeometryFigure* right = nullptr;
};

CDPoint BeginOf(CFigure& line)
{
    return {line.BeginX().GetValue(), line.BeginY().GetValue()};
}

CDPoint EndOf(CFigure& line)
{
    return {line.EndX().GetValue(), line.EndY().GetValue()};
}

// Compares with a small tolerance, because the coordinates can come out of formulas and
// arithmetic.
void ExpectPoint(CDPoint actual, CDPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(ReverseLink, ABoxOrNoSelectionChangesNothing)
{
    ReverseWindow window;
    const double x = window.left->OriginX.GetValue();
    window.Run(CSchematView::kReverseLinkCommand); // nothing selected
    window.Select(window.left);
    window.Run(CSchematView::kReverseLinkCommand);
    // Neither run may leave even an empty step behind, or Undo would be offered with nothing to
    // undo.
    EXPECT_EQ(window.Steps(), 0);
    EXPECT_FALSE(window.document.CanUndo());
    EXPECT_DOUBLE_EQ(window.left->OriginX.GetValue(), x);
}

TEST(ReverseLink, AGluedLineKeepsItsTargetsWithItsEndsExchanged)
{
    ReverseWindow window;
    CGeometryFigure& line = window.AddLine({200, 125}, {400, 125});
    window.Context().BeginChange();
    // Glues the ends to the boxes whose connection points they lie on. The assertions below make
    // sure of that first, since the exchange would prove nothing on a loose line.
    line.RecalcConnector(TRUE);
    window.Context().EndChange();
    ASSERT_EQ(line.GetBeginConnect(), window.left);
    ASSERT_EQ(line.GetEndConnect(), window.right);

    window.Select(&line);
    window.Run(CSchematView::kReverseLinkCommand);
    EXPECT_EQ(line.GetBeginConnect(), window.right);
    EXPECT_EQ(line.GetEndConnect(), window.left);
    ExpectPoint(BeginOf(line), {400, 125});
    ExpectPoint(EndOf(line), {200, 125});
    // Both ends and both connections change in a single step, so one Undo restores them together.
    EXPECT_EQ(window.Steps(), 1);
    EXPECT_EQ(window.document.GetUndoMenuText(), "&Undo Reverse Link\tCtrl+Z");

    window.document.Undo();
    EXPECT_EQ(line.GetBeginConnect(), window.left);
    EXPECT_EQ(line.GetEndConnect(), window.right);
    ExpectPoint(BeginOf(line), {200, 125});
    ExpectPoint(EndOf(line), {400, 125});
    window.document.Redo();
    EXPECT_EQ(line.GetBeginConnect(), window.right);
    ExpectPoint(BeginOf(line), {400, 125});
}

TEST(ReverseLink, FormulasOfTheEndsGiveWayAndUndoBringsThemBack)
{
    ReverseWindow window;
    CGeometryFigure& line = window.AddLine({250, 300}, {350, 400});
    // The formula gives 250, the value the cell already had, so the line does not move and only
    // the formula's fate is tested.
    line.BeginX().SetFormula("200+50");
    line.BeginX().Compile(&line);
    line.BeginX().ForceRecalc();
    ASSERT_DOUBLE_EQ(line.BeginX().GetValue(), 250);

    window.Select(&line);
    window.Run(CSchematView::kReverseLinkCommand);
    // The line stays where it was, its ends exchanged, as plain values.
    ExpectPoint(BeginOf(line), {350, 400});
    ExpectPoint(EndOf(line), {250, 300});
    EXPECT_TRUE(line.BeginX().GetFormula().empty());
    EXPECT_TRUE(line.EndX().GetFormula().empty());

    window.document.Undo();
    EXPECT_EQ(line.BeginX().GetFormula(), "200+50");
    ExpectPoint(BeginOf(line), {250, 300});
    ExpectPoint(EndOf(line), {350, 400});
}

TEST(MoveFigureTo, LocksDecideAndTheMoveIsOneUndoableRecord)
{
    // A move is refused only when both directions are locked. With one lock the figure still moves
    // by the whole vector, in the locked direction too.
    const struct {
        const char* name;
        DWORD locks;
        BOOL moved;
    } cases[] = {
        {"free", 0, TRUE},
        {"locked in x only", LockFlag::MoveX, TRUE},
        {"locked in y only", LockFlag::MoveY, TRUE},
        {"locked in x and y", LockFlag::MoveX | LockFlag::MoveY, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReverseWindow window;
        CProbeGeometryFigure& box = *window.left;
        box.OriginX.SetFormula("50+50");
        box.OriginX.Compile(&box);
        box.SetLockFlags(c.locks);
        const CDPoint before(box.OriginX.GetValue(), box.OriginY.GetValue());
        // The edit stays open while the recording step is inspected; the step is not used after
        // EndEdit.
        window.document.BeginEdit();
        EXPECT_EQ(window.view.MoveFigureTo(&box, {30, -20}), c.moved);
        CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
        ASSERT_NE(step, nullptr);
        if (!c.moved) {
            EXPECT_EQ(step->GetSize(), 0u);
            window.document.EndEdit();
            // Closing an edit without records adds no step to the history.
            EXPECT_EQ(window.Steps(), 0);
            ExpectPoint({box.OriginX.GetValue(), box.OriginY.GetValue()}, before);
            EXPECT_EQ(box.OriginX.GetFormula(), "50+50");
            continue;
        }
        // From (100, 100) by (30, -20) to (130, 80).
        ExpectPoint({box.OriginX.GetValue(), box.OriginY.GetValue()},
                    {before.x + 30, before.y - 20});
        EXPECT_TRUE(box.OriginX.GetFormula().empty());
        int moves = 0;
        for (std::size_t i = 0; i < step->GetSize(); ++i) {
            const CEditRecord& record = *step->GetAt(i);
            if (record.GetKind() != EditKind::MoveObject)
                continue;
            ++moves;
            const auto* payload = record.GetPayloadAs<PointListPayload>();
            ASSERT_NE(payload, nullptr);
            // The record keeps the vector that takes the move back, (-30, 20), not the one that
            // was applied.
            ExpectPoint(payload->point, {-30, 20});
            EXPECT_TRUE(payload->figures.empty());
        }
        EXPECT_EQ(moves, 1);
        // Moving a partly locked figure must leave its locks as they were.
        EXPECT_EQ(box.GetLockFlags(), c.locks);
        window.document.EndEdit();
        window.document.Undo();
        ExpectPoint({box.OriginX.GetValue(), box.OriginY.GetValue()}, before);
        EXPECT_EQ(box.OriginX.GetFormula(), "50+50");
        window.document.Redo();
        ExpectPoint({box.OriginX.GetValue(), box.OriginY.GetValue()},
                    {before.x + 30, before.y - 20});
    }
}

TEST(MoveFigureTo, AOneDimensionalFigureLosesItsEndFormulasInOrder)
{
    ReverseWindow window;
    CGeometryFigure& line = window.AddLine({250, 300}, {350, 400});
    const char* formulas[] = {"200+50", "300+50", "250+50", "350+50"};
    // Paired by index with the formulas above, and in the order in which the move is expected to
    // clear them: both x cells, then both y cells. The formulas give the line's present ends,
    // (250, 300) and (350, 400).
    CCell* cells[] = {&line.BeginX(), &line.EndX(), &line.BeginY(), &line.EndY()};
    for (int i = 0; i < 4; ++i) {
        cells[i]->SetFormula(formulas[i]);
        cells[i]->Compile(&line);
        cells[i]->ForceRecalc();
    }
    window.document.BeginEdit();
    EXPECT_TRUE(window.view.MoveFigureTo(&line, {10, 20}));
    CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
    ASSERT_NE(step, nullptr);
    ExpectPoint(BeginOf(line), {260, 320});
    ExpectPoint(EndOf(line), {360, 420});

    // The step holds its records newest first.
    std::vector<CCell*> cleared;
    // Walks from the last index down to 0, which is oldest to newest. The test comes before the
    // decrement, so the unsigned index never goes below zero inside the body and an empty step is
    // skipped.
    for (std::size_t i = step->GetSize(); i-- > 0;) {
        const CEditRecord& record = *step->GetAt(i);
        if (record.GetKind() == EditKind::CellEdit)
            cleared.push_back(record.GetPayloadAs<CellEditPayload>()->cell);
    }
    EXPECT_EQ(cleared, std::vector<CCell*>(std::begin(cells), std::end(cells)));
    ASSERT_GE(step->GetSize(), 1u);
    // Index 0 is the newest record, so the move was recorded after the four formulas were cleared.
    EXPECT_EQ(step->GetAt(0)->GetKind(), EditKind::MoveObject);
    window.document.EndEdit();

    window.document.Undo();
    // Undo has to restore the positions and also the formula texts, which the move had replaced by
    // plain values.
    ExpectPoint(BeginOf(line), {250, 300});
    ExpectPoint(EndOf(line), {350, 400});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cells[i]->GetFormula(), formulas[i]) << i;
}

} // namespace
