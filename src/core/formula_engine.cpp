#include "core/formula_engine.h"

#include "core/cell.h"
#include "core/decimal_number.h"

#include <cmath>

CFormulaEngine g_FormulaEngine;

BOOL g_bEvalOk = TRUE;
BOOL g_bRemoveOldLinks = TRUE;
CDrawContext* g_pEvalContext = nullptr;
BOOL g_bActionRunning = FALSE;

namespace {

constexpr double kCompareTolerance = 0.00001;

CellValue Failed()
{
    g_bEvalOk = FALSE;
    return {};
}

CellValue NumberValue(double number)
{
    CellValue value;
    value.number = number;
    return value;
}

// Text in a sum counts with its leading number, or 0 when it has none.
double NumberOfOperand(const CellValue& value)
{
    if (value.isNumber)
        return value.number;
    return ReadLeadingNumber(value.text).value;
}

CellValue Add(const CellValue& first, const CellValue& second)
{
    if (!first.isNumber && !second.isNumber) {
        CellValue joined;
        joined.text = first.text + second.text;
        joined.isNumber = 0;
        return joined;
    }
    return NumberValue(NumberOfOperand(first) + NumberOfOperand(second));
}

// NaN differences count as equal: the relations are written so that a NaN fails every
// "greater than tolerance" test.
bool Holds(CompareOp op, double first, double second)
{
    const double difference = first - second;
    const bool apart = std::fabs(difference) > kCompareTolerance;
    const bool greater = difference > kCompareTolerance;
    const bool less = second - first > kCompareTolerance;
    switch (op) {
    case CompareOp::Greater: return greater;
    case CompareOp::GreaterEqual: return !apart || greater;
    case CompareOp::Less: return less;
    case CompareOp::LessEqual: return !apart || less;
    case CompareOp::Equal: return !apart;
    case CompareOp::NotEqual: return apart;
    }
    return false;
}

bool IsKnown(CompareOp op)
{
    return static_cast<int>(op) >= 0 && static_cast<int>(op) <= 5;
}

} // namespace

std::unique_ptr<CTokenArray> CFormulaEngine::Compile(const std::string& /*text*/, CCell* /*cell*/,
                                                     CFigure* /*owner*/)
{
    // FIXME: the formula compiler is missing; no text compiles until it is written.
    return nullptr;
}

CellValue CFormulaEngine::Evaluate(const CTokenArray& tokens)
{
    m_Cursor = 0;
    return EvaluateNext(tokens);
}

CellValue CFormulaEngine::EvaluateNext(const CTokenArray& tokens)
{
    if (!g_bEvalOk)
        return {};
    if (m_Cursor < 0 || m_Cursor >= tokens.GetSize())
        return Failed(); // an incomplete expression
    const FormulaToken& token = tokens.GetAt(m_Cursor++);

    switch (token.kind) {
    case TokenKind::Number: return NumberValue(token.value.number);
    case TokenKind::String: {
        CellValue text;
        text.text = token.value.text;
        text.isNumber = 0;
        return text;
    }
    case TokenKind::CellReference:
        if (!token.cell)
            return Failed();
        token.cell->RecalcNested();
        return NumberValue(token.cell->GetValue());
    case TokenKind::TextReference: {
        if (!token.cell)
            return Failed();
        token.cell->RecalcNested();
        CellValue text;
        text.text = token.cell->GetText();
        text.isNumber = 0;
        return text;
    }
    case TokenKind::FigureReference:
        if (!token.figure)
            return {}; // the compiler found no figure with that id
        // FIXME: figure handles come with the figure model and the formula functions.
        return Failed();
    case TokenKind::FunctionCall:
        // FIXME: the built-in functions are missing.
        return Failed();
    case TokenKind::Comparison: return EvaluateComparison(token, tokens);
    case TokenKind::Arithmetic: return EvaluateArithmetic(token, tokens);
    }
    return NumberValue(-1.0);
}

CellValue CFormulaEngine::EvaluateComparison(const FormulaToken& token, const CTokenArray& tokens)
{
    const CellValue first = EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    const CellValue second = EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    if (!IsKnown(token.compareOp))
        return NumberValue(-1.0);
    return NumberValue(Holds(token.compareOp, first.number, second.number) ? 1.0 : 0.0);
}

CellValue CFormulaEngine::EvaluateArithmetic(const FormulaToken& token, const CTokenArray& tokens)
{
    const CellValue first = EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    if (token.arithOp == ArithOp::Negate) {
        if (first.number == 0.0 || std::isnan(first.number))
            return NumberValue(0.0); // never a negative zero
        return NumberValue(-first.number);
    }
    const CellValue second = EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    switch (token.arithOp) {
    case ArithOp::Add: return Add(first, second);
    case ArithOp::Subtract: return NumberValue(first.number - second.number);
    case ArithOp::Multiply: return NumberValue(first.number * second.number);
    case ArithOp::Divide:
        if (second.number == 0.0 || std::isnan(second.number))
            return Failed();
        return NumberValue(first.number / second.number);
    case ArithOp::Negate: break;
    }
    return NumberValue(-1.0);
}
