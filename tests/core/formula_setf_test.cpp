/*
 * Runs _SETF formulas as a box's action and checks what they write into the target cell, what undo
 * and redo bring back, and which calls change nothing. RunAction compiles the formula into the
 * action cell and evaluates it inside an edit step, so a test can also assert whether a step was
 * stored. Cells are compared as whole snapshots, since a cell may regain its number and still have
 * lost its formula or compiled state. The evaluation context and the running flag are globals that
 * the fixture sets and clears around each test.
 */
#include "core/cell.h"
#include "core/formula_engine.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

/// What undo must bring back of a cell: value, formula text, kind bits, guard and whether it
/// is compiled.
struct SetfCellState {
    double value;
    std::string formula;
    // The whole byte, so undo must restore the upper bits too; where only the kind counts, the
    // test masks with 0x0F.
    BYTE kind;
    BOOL guarded;
    bool compiled;

    // Compares the double exactly: undo has to restore the same value, not one within a tolerance.
    friend bool operator==(const SetfCellState&, const SetfCellState&) = default;
};

SetfCellState StateOf(const CCell& cell)
{
    return {cell.GetValue(), cell.GetFormula(), cell.GetKindByte(), cell.IsGuarded(),
            !cell.IsUncompiled()};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// The kind is cast to int because a BYTE would be streamed as a character.
void PrintTo(const SetfCellState& s, std::ostream* os)
{
    *os << "{" << s.value << ", \"" << s.formula << "\", kind " << int(s.kind) << ", guarded "
        << s.guarded << ", compiled " << s.compiled << "}";
}

/// A box on a page with an Actions row; actions run as the view runs them: inside an edit
/// step and a change, with the context current and the action flag set.
class SetfTest : public FigureTreeTest {
protected:
    SetfTest()
    {
        g_pEvalContext = &m_Context;
        m_Box = &AddBox(Root());
        // The expected numbers rest on this size: with Height 30, "Height*2" gives the 60 that
        // Width already has.
        Place(*m_Box, {.width = 60, .height = 30});
        m_Action = &m_Box->AppendAction(std::make_unique<CActionRow>());
        m_Action->Action.SetActionFlag(); // as the figure readers mark it
        m_Variables = &m_Box->AppendUserCell(std::make_unique<CVariableRow>());
    }
    ~SetfTest() override
    {
        g_pEvalContext = nullptr;
        // An exception in mid-action would leave the flag set; clearing it here keeps it from the
        // next test.
        g_bActionRunning = FALSE;
    }

    // Recalculates as well, so the cell's value agrees with its formula before a snapshot is
    // taken. A failed ASSERT leaves only this helper; the calling test goes on.
    void SetCompiled(CCell& cell, const std::string& formula)
    {
        cell.SetFormula(formula);
        ASSERT_TRUE(cell.Compile(m_Box)) << formula;
        cell.ForceRecalc();
    }

    /// Runs the formula as the box's action; TRUE when the step was stored.
    BOOL RunAction(const std::string& formula, bool asAction = true)
    {
        m_Action->Action.SetFormula(formula); // compiled, not run
        EXPECT_TRUE(m_Action->Action.Compile(m_Box)) << formula;
        if (asAction)
            m_Document.BeginEdit();
        g_bActionRunning = asAction ? TRUE : FALSE;
        // The change lies wholly inside the edit step: it must be finished before EndEdit decides
        // whether there is anything to store.
        m_Context.BeginChange();
        m_Action->Action.ForceRecalc();
        m_Context.EndChange();
        g_bActionRunning = FALSE;
        // Without asAction no step was opened here, so the answer is FALSE whatever the formula
        // did.
        return asAction ? m_Document.EndEdit() : FALSE;
    }

    // None of these pointers owns anything: the rows were moved into the box.
    CBoxFigure* m_Box = nullptr;
    CActionRow* m_Action = nullptr;
    CVariableRow* m_Variables = nullptr;
};

TEST_F(SetfTest, ANumberOrAFormulaWithUndoAndRedo)
{
    struct Case {
        const char* what;
        // With nullptr the width stays the plain number 60.
        const char* widthFormula; // before the action
        const char* action;
        double valueAfter;
        const char* formulaAfter;
        BYTE kindAfter;
    };
    // A number as second argument becomes the cell's value, a quoted text its new formula: 30*3
    // gives 90 and 30+1 gives 31. A guarded formula is replaced like any other.
    const Case cases[] = {
        {"number over a formula", "Height*2", "_SETF(\"Width\";20)", 20, "", CellKind::PlainValue},
        {"number over a guarded formula", "=Height*2", "_SETF(\"Width\";20)", 20, "",
         CellKind::PlainValue},
        {"number over a number", nullptr, "_SETF(\"Width\";25)", 25, "", CellKind::PlainValue},
        {"formula over a formula", "Height*2", "_SETF(\"Width\";\"Height*3\")", 90, "Height*3",
         CellKind::Formula},
        {"formula over a number", nullptr, "_SETF(\"Width\";\"Height+1\")", 31, "Height+1",
         CellKind::Formula},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one box, so each starts again from a plain 60.
        m_Box->Width.ClearFormula();
        m_Box->Width.SetValue(60);
        if (c.widthFormula)
            SetCompiled(m_Box->Width, c.widthFormula);
        const SetfCellState before = StateOf(m_Box->Width);

        ASSERT_TRUE(RunAction(c.action));
        const SetfCellState after = StateOf(m_Box->Width);
        EXPECT_DOUBLE_EQ(after.value, c.valueAfter);
        EXPECT_EQ(after.formula, c.formulaAfter);
        EXPECT_EQ(after.kind & 0x0F, c.kindAfter);

        m_Document.Undo();
        EXPECT_EQ(StateOf(m_Box->Width), before);
        m_Document.Redo();
        EXPECT_EQ(StateOf(m_Box->Width), after);
        // A second undo shows that redo left the step ready to be undone again.
        m_Document.Undo();
        EXPECT_EQ(StateOf(m_Box->Width), before);
    }
}

// X starts at 60+1. The test never recalculates it by hand, so 121 after the action and 61 after
// undo show that both reach the dependants.
TEST_F(SetfTest, DependantsFollowTheSetCell)
{
    SetCompiled(m_Variables->X, "Width+1");
    ASSERT_TRUE(RunAction("_SETF(\"Width\";\"Height*4\")"));
    EXPECT_DOUBLE_EQ(m_Box->Width.GetValue(), 120);
    EXPECT_DOUBLE_EQ(m_Variables->X.GetValue(), 121);
    m_Document.Undo();
    EXPECT_DOUBLE_EQ(m_Box->Width.GetValue(), 60);
    EXPECT_DOUBLE_EQ(m_Variables->X.GetValue(), 61);
}

TEST_F(SetfTest, NothingHappensForNamesAndTextsThatLeadNowhere)
{
    SetCompiled(m_Box->Width, "Height*2");
    const SetfCellState before = StateOf(m_Box->Width);
    // RunAction expects each of these outer formulas to compile, so the bad name or text only
    // shows up when _SETF is evaluated.
    for (const char* action : {"_SETF(\"Width\";\"abc\")", "_SETF(\"Width\";\"Height*/2\")",
                               "_SETF(\"Nothing\";5)", "_SETF(\"true\";5)", "_SETF(5;5)"}) {
        SCOPED_TRACE(action);
        EXPECT_FALSE(RunAction(action)); // an empty step is not stored
        EXPECT_EQ(StateOf(m_Box->Width), before);
        EXPECT_DOUBLE_EQ(m_Action->Action.GetValue(), 0);
    }
}

TEST_F(SetfTest, OutsideAnActionNothingIsRecorded)
{
    // The step is opened here because RunAction opens none when asAction is false. The cell still
    // changes, but with the flag off the step stays empty and there is nothing to undo.
    m_Document.BeginEdit();
    RunAction("_SETF(\"Width\";20)", false);
    EXPECT_DOUBLE_EQ(m_Box->Width.GetValue(), 20);
    EXPECT_FALSE(m_Document.EndEdit());
    EXPECT_FALSE(m_Document.CanUndo());
}

TEST_F(SetfTest, AFormulaThatSetsItsOwnFormula)
{
    // The evaluator is still reading the tokens that SETF replaces; they must stay alive
    // until the evaluation ends (the sanitizers watch this).
    const std::string own = "_SETF(\"Variables1.X1\";\"Width*2\")+1+2+3+_Max(4;5)";
    // The recalculation inside SetCompiled runs _SETF, so the cell holds the new text right after
    // this call. The sums and _Max give the evaluator tokens to read after the replacement.
    SetCompiled(m_Variables->X, own);
    EXPECT_EQ(m_Variables->X.GetFormula(), "Width*2");
    ASSERT_FALSE(m_Variables->X.IsUncompiled());
    m_Variables->X.ForceRecalc();
    EXPECT_DOUBLE_EQ(m_Variables->X.GetValue(), 120);
}

// RunAction is bound to m_Box, so its steps are repeated here for the group's member. The new
// width of 50 is a quarter of the group's 200.
TEST_F(SetfTest, ANumberForARelativeCellIsWrittenAsAShareOfTheParent)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 200, .height = 100});
    CBoxFigure& member = AddBox(group);
    Place(member, {.width = 20, .height = 10});
    CActionRow& action = member.AppendAction(std::make_unique<CActionRow>());
    action.Action.SetActionFlag();
    action.Action.SetFormula("_SETF(\"Width\";50)");
    ASSERT_TRUE(action.Action.Compile(&member));
    m_Document.BeginEdit();
    g_bActionRunning = TRUE;
    m_Context.BeginChange();
    action.Action.ForceRecalc();
    m_Context.EndChange();
    g_bActionRunning = FALSE;
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_DOUBLE_EQ(member.Width.GetValue(), 50);
    // The value alone could not tell a share of the parent from a fixed number.
    EXPECT_TRUE(member.Width.IsParentRelative()) << member.Width.GetFormula();
    m_Document.Undo();
    EXPECT_DOUBLE_EQ(member.Width.GetValue(), 20);
}

} // namespace
