#include "core/formula_engine.h"

#include "core/cell.h"
#include "core/decimal_number.h"
#include "core/formula_call.h"
#include "core/formula_names.h"
#include "figure/figure_handles.h"

#include <cmath>
#include <utility>

CFormulaEngine g_FormulaEngine;

BOOL g_bEvalOk = TRUE;
BOOL g_bRemoveOldLinks = TRUE;
CDrawContext* g_pEvalContext = nullptr;
BOOL g_bActionRunning = FALSE;

namespace {

constexpr double kCompareTolerance = 0.00001;
constexpr double kMaxHandle = 4294967295.0;

// Text in a sum counts with its leading number, or 0 when it has none.
double NumberOfOperand(const CellValue& value)
{
    if (value.isNumber)
        return value.number;
    return ReadLeadingNumber(value.text).value;
}

CellValue Add(const CellValue& first, const CellValue& second)
{
    if (!first.isNumber && !second.isNumber)
        return TextValue(first.text + second.text);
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
    return static_cast<unsigned>(op) <= 5U;
}

int HiddenOperandCount(HiddenOperands hidden)
{
    switch (hidden) {
    case HiddenOperands::None: return 0;
    case HiddenOperands::Figure: return 1;
    case HiddenOperands::FigureCell:
    case HiddenOperands::CellFigure: return 2;
    }
    return 0;
}

} // namespace

CellValue FailedValue()
{
    g_bEvalOk = FALSE;
    return {};
}

CellValue TextValue(std::string text)
{
    CellValue value;
    value.text = std::move(text);
    value.isNumber = 0;
    return value;
}

DWORD HandleOfNumber(double number)
{
    if (!(number >= 0.0 && number <= kMaxHandle) || number != std::floor(number))
        return 0;
    return static_cast<DWORD>(number);
}

CFormulaEngine::CFormulaEngine() = default;

CFormulaEngine::~CFormulaEngine() = default;

void CFormulaEngine::FreeRetired()
{
    m_Retired.clear();
}

void CFormulaEngine::RetireTokens(std::unique_ptr<CTokenArray> tokens)
{
    if (tokens && m_Depth > 0)
        m_Retired.push_back(std::move(tokens));
}

CellValue CFormulaEngine::EvaluateNext(const CTokenArray& tokens)
{
    if (!g_bEvalOk)
        return {};
    if (m_Cursor < 0 || m_Cursor >= tokens.GetSize())
        return FailedValue(); // an incomplete expression
    const FormulaToken& token = tokens.GetAt(m_Cursor++);

    // Literals and references do not nest: only a cell that must be recalculated first, and
    // the operators and calls below, take a level.
    switch (token.kind) {
    case TokenKind::Number: return NumberValue(token.value.number);
    case TokenKind::String: return TextValue(token.value.Text());
    case TokenKind::CellReference:
    case TokenKind::TextReference: {
        // The token may be dropped by the recalculation.
        CCell* cell = token.cell;
        const bool text = token.kind == TokenKind::TextReference;
        if (!cell)
            return FailedValue();
        if (!cell->IsVisited()) {
            const bool current = RecalcReferenced(*cell);
            if (m_Depth == 0 && !m_Retired.empty()) [[unlikely]]
                FreeRetired();
            if (!current)
                return {};
        }
        if (text)
            return TextValue(cell->GetText());
        return NumberValue(cell->GetValue());
    }
    case TokenKind::FigureReference:
        // The handle the compiler found (0 for no figure): an identifying number only.
        return NumberValue(token.value.number);
    default: break;
    }

    const CEvaluationLevel level(*this);
    if (level.IsTooDeep())
        return FailedValue(); // nested too deeply, through references or arguments
    switch (token.kind) {
    case TokenKind::FunctionCall: return EvaluateFunction(token, tokens);
    case TokenKind::Comparison: return EvaluateComparison(token, tokens);
    case TokenKind::Arithmetic: return EvaluateArithmetic(token, tokens);
    default: break;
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
            return FailedValue();
        return NumberValue(first.number / second.number);
    case ArithOp::Negate: break;
    }
    return NumberValue(-1.0);
}

// The frame of every call: the hidden operands first, from the tokens after the call; then the
// function, which evaluates the written arguments it needs; then the cursor goes back to stand
// after the call and its hidden operands.
CellValue CFormulaEngine::EvaluateFunction(const FormulaToken& token, const CTokenArray& tokens)
{
    if (token.functionIndex < 0 || token.functionIndex >= kFormulaFunctionCount)
        return {};
    const FormulaFunctionInfo& info =
        FormulaFunctionTable[static_cast<std::size_t>(token.functionIndex)];
    std::array<double, 2> hidden{};
    const int hiddenCount = HiddenOperandCount(info.hidden);
    for (int i = 0; i < hiddenCount; ++i) {
        hidden[static_cast<std::size_t>(i)] = EvaluateNext(tokens).number;
        if (!g_bEvalOk)
            return {};
    }
    const int resume = m_Cursor;
    CFormulaCall call(*this, token, hidden);
    CellValue result = EvaluateBuiltInFunction(call);
    m_Cursor = resume;
    return result;
}

// ---- The call frame

std::optional<CellValue> CFormulaCall::Argument(int index)
{
    const auto slot = static_cast<std::size_t>(index);
    if (index < 0 || slot >= m_Token.arguments.size() || slot >= kMaxArguments) {
        FailedValue(); // a call token without its arguments: not made by the compiler
        return std::nullopt;
    }
    if (m_Values[slot])
        return m_Values[slot];
    CellValue value = m_Engine.Evaluate(m_Token.arguments[slot]);
    if (!g_bEvalOk)
        return std::nullopt;
    m_Values[slot] = std::move(value);
    return m_Values[slot];
}

CFigure* CFormulaCall::HiddenFigure(int operand)
{
    CFigure* figure =
        LookupFigureHandle(HandleOfNumber(m_Hidden[static_cast<std::size_t>(operand)]));
    if (!figure)
        FailedValue();
    return figure;
}

CCell* CFormulaCall::HiddenCell(int operand)
{
    CCell* cell = LookupCellHandle(HandleOfNumber(m_Hidden[static_cast<std::size_t>(operand)]));
    if (!cell)
        FailedValue();
    return cell;
}

int CFormulaCall::NextRandom()
{
    // The generator of the classic C runtime, never seeded: every run gives the same sequence.
    unsigned int& state = m_Engine.m_RandomState;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
