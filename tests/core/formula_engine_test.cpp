/*
 * Tests the formula engine first with token arrays built by hand, then with compiled texts whose
 * arrays are copied, moved or compiled in varying order. Arrays are in prefix order: an operator
 * stands before its operands. A failed evaluation is reported through the global g_bEvalOk and not
 * through the returned value, so the flag must be set before each evaluation and read directly
 * after it. The helpers at the top wrap that sequence for most tests.
 */
#include "core/cell.h"
#include "core/formula_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using Item = std::variant<double, std::string, ArithOp, CompareOp>;

// Builds a token array in prefix order from numbers, strings and operators.
CTokenArray Tokens(const std::vector<Item>& items)
{
    CTokenArray tokens;
    // The last branch takes the one kind left over. A fifth kind in Item without a branch here
    // would make std::get throw.
    for (const Item& item : items) {
        if (const auto* number = std::get_if<double>(&item))
            tokens.Add(FormulaToken::MakeNumber(*number));
        else if (const auto* text = std::get_if<std::string>(&item))
            tokens.Add(FormulaToken::MakeString(*text));
        else if (const auto* arith = std::get_if<ArithOp>(&item))
            tokens.Add(FormulaToken::MakeArithmetic(*arith));
        else
            tokens.Add(FormulaToken::MakeComparison(std::get<CompareOp>(item)));
    }
    return tokens;
}

// Pairs the value with the success flag, because the global flag is already reset when the caller
// looks.
struct Outcome {
    bool ok;
    CellValue value;
};

Outcome Evaluate(const CTokenArray& tokens)
{
    // The flag is raised first, since a failure only lowers it, and raised again at the end so
    // that an expected failure does not leak into the next evaluation. The outcome starts as false
    // because the flag can be read only after Evaluate has run.
    g_bEvalOk = TRUE;
    Outcome outcome{false, g_FormulaEngine.Evaluate(tokens)};
    outcome.ok = g_bEvalOk != FALSE;
    g_bEvalOk = TRUE;
    return outcome;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kAbc = "12abc";

} // namespace

TEST(FormulaEngineTest, OperatorsLiteralsAndTextArithmetic)
{
    using A = ArithOp;
    using C = CompareOp;
    struct Case {
        const char* what;
        std::vector<Item> items;
        double number;
        const char* text; // nullptr: the result is a number
    };
    // Comparisons use a tolerance: a difference of 0.000001 counts as equal, 0.0001 does not, and
    // "less" must exceed the tolerance to hold. NaN behaves as equal to a number. In a sum with a
    // number, a text gives its leading number: " -1.5e1z" is -15, so 3 plus it is -12, and "x"
    // gives 0. Two texts are joined instead. Multiplication does not read texts, so "4" times 2 is
    // 0. The two leading subtractions stand for (10-3)-2 = 5.
    const Case cases[] = {
        {"2>1", {C::Greater, 2.0, 1.0}, 1, nullptr},
        {"1.000001=1", {C::Equal, 1.000001, 1.0}, 1, nullptr},
        {"1.0001=1", {C::Equal, 1.0001, 1.0}, 0, nullptr},
        {"1>=1.000001", {C::GreaterEqual, 1.0, 1.000001}, 1, nullptr},
        {"1<1.000001", {C::Less, 1.0, 1.000001}, 0, nullptr},
        {"2<=3", {C::LessEqual, 2.0, 3.0}, 1, nullptr},
        {"2!=3", {C::NotEqual, 2.0, 3.0}, 1, nullptr},
        {"different texts compare equal",
         {C::Equal, std::string("a"), std::string("b")},
         1,
         nullptr},
        {"NaN=1 holds", {C::Equal, kNaN, 1.0}, 1, nullptr},
        {"NaN>=1 holds", {C::GreaterEqual, kNaN, 1.0}, 1, nullptr},
        {"NaN>1 does not", {C::Greater, kNaN, 1.0}, 0, nullptr},
        {"NaN!=1 does not", {C::NotEqual, kNaN, 1.0}, 0, nullptr},
        {"text plus number", {A::Add, kAbc, 3.0}, 15, nullptr},
        {"number plus text", {A::Add, 3.0, std::string("x")}, 3, nullptr},
        {"number plus signed text", {A::Add, 3.0, std::string(" -1.5e1z")}, -12, nullptr},
        {"text plus text", {A::Add, std::string("ab"), std::string("cd")}, 0, "abcd"},
        {"text times two", {A::Multiply, std::string("4"), 2.0}, 0, nullptr},
        {"a-b-c groups left", {A::Subtract, A::Subtract, 10.0, 3.0, 2.0}, 5, nullptr},
        {"division", {A::Divide, 7.0, 2.0}, 3.5, nullptr},
        {"negation", {A::Negate, 4.0}, -4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Evaluate(Tokens(c.items));
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value.isNumber, c.text ? 0 : 1);
        // A text result is expected to carry the number 0, which is why the joined text has 0 in
        // that column.
        EXPECT_EQ(outcome.value.number, c.number);
        if (c.text) {
            EXPECT_EQ(outcome.value.text, c.text);
        }
    }
}

TEST(FormulaEngineTest, NegationNeverGivesNegativeZero)
{
    // NaN is in the list because its negation is also expected to be plain 0.
    for (const double operand : {0.0, -0.0, kNaN}) {
        SCOPED_TRACE(operand);
        const Outcome outcome = Evaluate(Tokens({ArithOp::Negate, operand}));
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value.number, 0.0);
        // The comparison above cannot see the sign, as -0.0 == 0.0 holds; only the sign bit tells
        // them apart.
        EXPECT_FALSE(std::signbit(outcome.value.number));
    }
    // Here the zero is computed, -(1-1), rather than given as a literal.
    const Outcome nested = Evaluate(Tokens({ArithOp::Negate, ArithOp::Subtract, 1.0, 1.0}));
    EXPECT_FALSE(std::signbit(nested.value.number));
}

TEST(FormulaEngineTest, FailuresSpreadToTheWholeFormula)
{
    // Dividing by NaN fails like dividing by zero. In the third and fourth rows the failure sits
    // in an operand and must reach the outer operator. An incomplete expression and an empty array
    // fail too, instead of reading past the end.
    const std::vector<std::vector<Item>> failing = {
        {ArithOp::Divide, 1.0, 0.0},
        {ArithOp::Divide, 1.0, kNaN},
        {ArithOp::Add, 1.0, ArithOp::Divide, 1.0, 0.0},
        {CompareOp::Equal, ArithOp::Divide, 1.0, 0.0, 1.0},
        {ArithOp::Add, 1.0}, // incomplete
        {},
    };
    for (std::size_t index = 0; index < failing.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(Evaluate(Tokens(failing[index])).ok);
    }
}

TEST(FormulaEngineTest, CursorStandsAfterTheExpression)
{
    // The sum uses the first three tokens only, so the cursor stops at index 3, in front of the
    // 40. EvaluateNext carries on from there, whereas Evaluate starts at the beginning.
    const CTokenArray tokens = Tokens({ArithOp::Add, 1.0, 2.0, 40.0});
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.Evaluate(tokens).number, 3);
    EXPECT_EQ(g_FormulaEngine.GetCursor(), 3);
    EXPECT_EQ(g_FormulaEngine.EvaluateNext(tokens).number, 40);
    EXPECT_EQ(g_FormulaEngine.GetCursor(), 4);
}

TEST(FormulaEngineTest, ReferencesReadCellsAndTexts)
{
    CDoubleCell width;
    width.SetDouble(12);
    CStringCell text;
    text.SetString("hello");
    CTokenArray tokens;
    tokens.Add(FormulaToken::MakeArithmetic(ArithOp::Add));
    FormulaToken textReference;
    textReference.kind = TokenKind::TextReference;
    // The token holds the address of the cell, so the cell must outlive the array.
    textReference.cell = &text;
    tokens.Add(textReference);
    tokens.Add(FormulaToken::MakeCellReference(&width));
    const Outcome outcome = Evaluate(tokens);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value.number, 12); // "hello" has no leading number
}

// Texts and the argument arrays of calls live apart from their tokens: every copy must take
// its own, so that a copy outlives the formula it came from and changes apart from it.
TEST(FormulaEngineTest, CopiesOfFormulasWithTextsAndCallsStandAlone)
{
    struct Case {
        const char* formula;
        double number;
        const char* text; // nullptr: the result is a number
    };
    const Case cases[] = {
        {"\"abc\"", 0, "abc"},
        {"\"ab\"+\"cd\"", 0, "abcd"},
        {"_IF(\"a\";\"yes\";3)", 0, "yes"},
        {"_IF(0;3;_IF(1;\"deep\";\"no\"))", 0, "deep"},
        {"_MAX(1;_ABS(-7);2)*2", 14, nullptr},
        {"_ABS(\"x\")", 0, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // No cell and no figure are passed: these formulas name no cells that would have to be
        // looked up.
        auto original = g_FormulaEngine.Compile(c.formula, nullptr, nullptr);
        ASSERT_NE(original, nullptr);
        CTokenArray copied(*original);
        // The target already holds other tokens, so the assignment has to replace them, not just
        // fill an empty array.
        CTokenArray assigned = Tokens({std::string("old"), 1.0});
        assigned = *original;
        CTokenArray moved{CTokenArray(*original)};
        CTokenArray moveAssigned = Tokens({std::string("old")});
        moveAssigned = std::move(copied);
        // The array was just moved from; assigning to it again must give a complete formula.
        copied = *original;
        // The source is destroyed before anything is evaluated. A copy that still pointed into its
        // texts or argument arrays would now read freed memory.
        original.reset();
        for (const CTokenArray* tokens : {&copied, &assigned, &moved, &moveAssigned}) {
            const Outcome outcome = Evaluate(*tokens);
            ASSERT_TRUE(outcome.ok);
            if (c.text) {
                EXPECT_EQ(outcome.value.isNumber, 0);
                EXPECT_EQ(outcome.value.text, c.text);
            } else {
                EXPECT_EQ(outcome.value.isNumber, 1);
                EXPECT_EQ(outcome.value.number, c.number);
            }
        }
    }

    // A text changed in one copy stays out of the other.
    CTokenArray first = Tokens({ArithOp::Add, std::string("left"), std::string("right")});
    CTokenArray second(first);
    // Index 0 is the operator, so index 1 is the left operand.
    second.GetAt(1).value.SetText("other");
    EXPECT_EQ(Evaluate(first).value.text, "leftright");
    EXPECT_EQ(Evaluate(second).value.text, "otherright");
}

// The engine works on each text in a buffer it keeps from one compile to the next: a text
// compiled after longer or shorter ones, or after one that failed, compiles and evaluates as in
// an engine that never compiled anything.
TEST(FormulaEngineTest, ACompileDoesNotDependOnTheTextsBefore)
{
    const char* const formulas[] = {
        "1",
        "  2 + 3 * 4 ",
        "_MAX(1;_ABS(-7);2)*2+_IF(3>2;\"a long text that needs its own room\";4)",
        "\"A B\"+\"c\"",
        "(((5)))-1",
        "1+",         // does not compile
        "_NOSUCH(1)", // does not compile
        "=7/2",
        "_IF(1;2;3)<=2",
    };
    // Every value a compile gives: whether it compiled, its size and its evaluated value.
    auto describe = [](CFormulaEngine& engine, const char* formula) {
        const auto tokens = engine.Compile(formula, nullptr, nullptr);
        // A failed compile gets a description as well, so that failures are compared between
        // engines like results.
        if (!tokens)
            return std::string("no compile");
        g_bEvalOk = TRUE;
        // The engine passed in only compiles; the evaluation runs in the global one each time. A
        // difference between two descriptions of a text therefore points to the compile.
        const CellValue value = g_FormulaEngine.Evaluate(*tokens);
        const bool ok = g_bEvalOk != FALSE;
        g_bEvalOk = TRUE;
        return std::to_string(tokens->GetSize()) + " " +
               std::to_string(tokens->GetProgram().size()) + " " + std::to_string(ok) + " " +
               std::to_string(value.isNumber) + " " + std::to_string(value.number) + " " +
               value.text;
    };
    std::vector<std::string> fresh;
    for (const char* formula : formulas) {
        // A new engine for each text gives the reference results, free of anything compiled
        // earlier.
        CFormulaEngine engine;
        fresh.push_back(describe(engine, formula));
    }
    // Forwards, backwards and each text after every other one, through one engine.
    CFormulaEngine engine;
    const std::size_t count = std::size(formulas);
    for (std::size_t i = 0; i < count; ++i) {
        // One index runs up while the other runs down: with nine texts the first round compiles
        // numbers 0 and 8, and the middle round compiles number 4 twice.
        for (const std::size_t k : {i, count - 1 - i}) {
            SCOPED_TRACE(formulas[k]);
            EXPECT_EQ(describe(engine, formulas[k]), fresh[k]);
        }
        for (std::size_t j = 0; j < count; ++j) {
            SCOPED_TRACE(std::string(formulas[j]) + " after " + formulas[i]);
            // The first result is dropped; this compile only leaves its traces in the engine
            // before the next text is checked. All 81 ordered pairs are covered, including each
            // text after itself and after the two that fail.
            describe(engine, formulas[i]);
            EXPECT_EQ(describe(engine, formulas[j]), fresh[j]);
        }
    }
}
