// The numeric form of a formula: formulas that involve no text (numbers, cell references,
// operators, IF and the functions of numbers) are also compiled into a short program for a
// stack machine over doubles. It runs in the order the token walk would evaluate, reads the
// same cells at the same moments and fails at the same steps, without building a CellValue
// for every step.

#include "core/cell.h"
#include "core/formula_call.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"

#include <array>
#include <cmath>
#include <span>

namespace {

constexpr double kCompareTolerance = 0.00001;
// Deeper formulas than this keep to the token walk.
constexpr int kMaxProgramStack = 64;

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

class CProgramBuilder {
public:
    /// Appends the expression that begins at `index` of the tokens; false when it is not
    /// numeric through and through.
    bool Emit(const CTokenArray& tokens, int& index)
    {
        if (index < 0 || index >= tokens.GetSize())
            return false;
        const FormulaToken& token = tokens.GetAt(index++);
        switch (token.kind) {
        case TokenKind::Number:
        case TokenKind::FigureReference: return Push({NumericOp::Constant, 0, 0, 0, &token});
        case TokenKind::CellReference:
            return token.cell && Push({NumericOp::Cell, 0, 0, 0, &token});
        case TokenKind::Arithmetic: return EmitArithmetic(token, tokens, index);
        case TokenKind::Comparison: {
            const int op = static_cast<int>(token.compareOp);
            const std::size_t leftStart = m_Ops.size();
            if (op < 0 || op > 5 || !Emit(tokens, index))
                return false;
            return EmitBinary(tokens, index, leftStart, {NumericOp::Compare, 0, op},
                              NumericOp::CompareConstant, NumericOp::CellCompareConstant);
        }
        case TokenKind::FunctionCall: return EmitCall(token);
        default: return false; // texts
        }
    }

    /// Appends a whole argument array.
    bool EmitWhole(const CTokenArray& tokens)
    {
        int index = 0;
        return Emit(tokens, index) && index == tokens.GetSize();
    }

    std::vector<NumericOp> Take() { return std::move(m_Ops); }

private:
    bool Push(const NumericOp& op)
    {
        m_Ops.push_back(op);
        return ++m_Depth <= kMaxProgramStack;
    }

    bool Pop(const NumericOp& op, int popped)
    {
        m_Ops.push_back(op);
        m_Depth -= popped;
        return true;
    }

    // The right operand of a binary operator. A lone number goes into the operator's step,
    // and when the left operand is a lone cell, the cell goes there too: the common "Width*0.5"
    // becomes one step.
    bool EmitBinary(const CTokenArray& tokens, int& index, std::size_t leftStart, NumericOp op,
                    NumericOp::Code withConstant, NumericOp::Code withCellAndConstant)
    {
        const std::size_t rightStart = m_Ops.size();
        if (!Emit(tokens, index))
            return false;
        if (m_Ops.size() != rightStart + 1 || m_Ops.back().code != NumericOp::Constant)
            return Pop(op, 1);
        op.token = m_Ops.back().token;
        op.code = withConstant;
        m_Ops.pop_back();
        if (rightStart == leftStart + 1 && m_Ops.back().code == NumericOp::Cell) {
            op.constant = op.token;
            op.token = m_Ops.back().token;
            op.code = withCellAndConstant;
            m_Ops.pop_back();
        }
        return Pop(op, 1); // the step takes the place of the number (and the cell)
    }

    bool EmitArithmetic(const FormulaToken& token, const CTokenArray& tokens, int& index)
    {
        const std::size_t leftStart = m_Ops.size();
        if (!Emit(tokens, index))
            return false;
        const int op = static_cast<int>(token.arithOp);
        switch (token.arithOp) {
        case ArithOp::Negate: return Pop({NumericOp::Negate}, 0);
        case ArithOp::Add:
        case ArithOp::Subtract:
        case ArithOp::Multiply:
        case ArithOp::Divide: {
            static constexpr NumericOp::Code kPlain[] = {NumericOp::Add, NumericOp::Subtract,
                                                         NumericOp::Multiply, NumericOp::Divide};
            return EmitBinary(tokens, index, leftStart, {kPlain[op], 0, op},
                              NumericOp::ArithmeticConstant, NumericOp::CellArithmeticConstant);
        }
        }
        return false;
    }

    // IF evaluates its condition and then only the branch it takes.
    bool EmitIf(const FormulaToken& token)
    {
        if (token.arguments.size() != 3 || !EmitWhole(token.arguments[0]))
            return false;
        const std::size_t toElse = m_Ops.size();
        Pop({NumericOp::JumpIfFalse}, 1);
        if (!EmitWhole(token.arguments[1]))
            return false;
        const std::size_t toEnd = m_Ops.size();
        Pop({NumericOp::Jump}, 1); // the else branch pushes in its place
        m_Ops[toElse].target = static_cast<int>(m_Ops.size());
        if (!EmitWhole(token.arguments[2]))
            return false;
        m_Ops[toEnd].target = static_cast<int>(m_Ops.size());
        return true;
    }

    bool EmitCall(const FormulaToken& token)
    {
        const int function = token.functionIndex;
        if (function == kFunctionIf)
            return EmitIf(token);
        if (GetNumericKind(function) == NumericKind::None)
            return false;
        const int count = FormulaFunctionTable[static_cast<std::size_t>(function)].argumentCount;
        if (count > kMaxNumericArguments ||
            token.arguments.size() != static_cast<std::size_t>(count))
            return false;
        for (const CTokenArray& argument : token.arguments) {
            if (!EmitWhole(argument))
                return false;
        }
        const NumericOp call{NumericOp::Call, static_cast<std::uint8_t>(count), function};
        if (count == 0)
            return Push(call);
        return Pop(call, count - 1);
    }

    std::vector<NumericOp> m_Ops;
    int m_Depth = 0;
};

// The cell's value, brought up to date first; false when its recalculation failed.
inline bool ReadCell(const FormulaToken& token, double& value)
{
    CCell* cell = token.cell;
    if (!cell->IsVisited()) {
        cell->RecalcNested();
        if (!g_bEvalOk)
            return false;
    }
    value = cell->GetValue();
    return true;
}

// false, with the evaluation failed, for a division by 0.
inline bool Apply(int op, double a, double b, double& result)
{
    switch (static_cast<ArithOp>(op)) {
    case ArithOp::Add: result = a + b; return true;
    case ArithOp::Subtract: result = a - b; return true;
    case ArithOp::Multiply: result = a * b; return true;
    default:
        if (b == 0.0 || std::isnan(b)) {
            g_bEvalOk = FALSE;
            return false;
        }
        result = a / b;
        return true;
    }
}

// The value of the program; on a failure g_bEvalOk is clear and the value is to be ignored.
double RunProgram(const std::vector<NumericOp>& program)
{
    std::array<double, kMaxProgramStack> stack;
    std::size_t top = 0;
    const std::size_t size = program.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        const NumericOp& op = program[pc];
        switch (op.code) {
        case NumericOp::Constant: stack[top++] = op.token->value.number; break;
        case NumericOp::Cell:
            if (!ReadCell(*op.token, stack[top++]))
                return 0.0;
            break;
        case NumericOp::Add:
            --top;
            stack[top - 1] += stack[top];
            break;
        case NumericOp::Subtract:
            --top;
            stack[top - 1] -= stack[top];
            break;
        case NumericOp::Multiply:
            --top;
            stack[top - 1] *= stack[top];
            break;
        case NumericOp::Divide:
            --top;
            if (stack[top] == 0.0 || std::isnan(stack[top])) {
                g_bEvalOk = FALSE;
                return 0.0;
            }
            stack[top - 1] /= stack[top];
            break;
        case NumericOp::Negate: {
            const double value = stack[top - 1];
            stack[top - 1] = value == 0.0 || std::isnan(value) ? 0.0 : -value;
            break;
        }
        case NumericOp::Compare:
            --top;
            stack[top - 1] =
                Holds(static_cast<CompareOp>(op.aux), stack[top - 1], stack[top]) ? 1.0 : 0.0;
            break;
        case NumericOp::Call: {
            top -= op.count;
            const std::optional<double> result =
                ApplyNumericFunction(op.aux, std::span<const double>(&stack[top], op.count));
            if (!result) {
                g_bEvalOk = FALSE;
                return 0.0;
            }
            stack[top++] = *result;
            break;
        }
        case NumericOp::ArithmeticConstant:
            if (!Apply(op.aux, stack[top - 1], op.token->value.number, stack[top - 1]))
                return 0.0;
            break;
        case NumericOp::CompareConstant:
            stack[top - 1] =
                Holds(static_cast<CompareOp>(op.aux), stack[top - 1], op.token->value.number) ? 1.0
                                                                                              : 0.0;
            break;
        case NumericOp::CellArithmeticConstant: {
            double value = 0.0;
            if (!ReadCell(*op.token, value) ||
                !Apply(op.aux, value, op.constant->value.number, stack[top++]))
                return 0.0;
            break;
        }
        case NumericOp::CellCompareConstant: {
            double value = 0.0;
            if (!ReadCell(*op.token, value))
                return 0.0;
            const bool holds =
                Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
            stack[top++] = holds ? 1.0 : 0.0;
            break;
        }
        case NumericOp::JumpIfFalse: {
            const double condition = stack[--top];
            if (condition == 0.0 || std::isnan(condition))
                pc = static_cast<std::size_t>(op.target) - 1;
            break;
        }
        case NumericOp::Jump: pc = static_cast<std::size_t>(op.target) - 1; break;
        }
    }
    return stack[0];
}

} // namespace

void CFormulaEngine::BuildNumericForm(CTokenArray& tokens)
{
    CProgramBuilder builder;
    if (builder.EmitWhole(tokens)) {
        tokens.SetProgram(builder.Take());
        return;
    }
    // Not numeric as a whole: the arguments of its calls may still be.
    for (int i = 0; i < tokens.GetSize(); ++i) {
        for (CTokenArray& argument : tokens.GetAt(i).arguments)
            BuildNumericForm(argument);
    }
}

CellValue CFormulaEngine::Evaluate(const CTokenArray& tokens)
{
    m_Cursor = 0;
    const std::vector<NumericOp>& program = tokens.GetProgram();
    if (program.empty())
        return EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    const CEvaluationLevel level(*this);
    if (level.IsTooDeep())
        return FailedValue();
    const double result = RunProgram(program);
    m_Cursor = tokens.GetSize();
    if (!g_bEvalOk)
        return {};
    return NumberValue(result);
}
