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
#include <optional>
#include <span>
#include <typeinfo>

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

NumericOp::Quick QuickFormOf(const NumericOp& op);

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

    /// The program, each step that reads a cell knowing the cell and whether it is exactly a
    /// CDoubleCell.
    std::vector<NumericOp> Take()
    {
        for (NumericOp& op : m_Ops) {
            if (op.token && op.token->kind == TokenKind::CellReference) {
                op.cell = op.token->cell;
                op.plainDouble = IsPlainDouble(*op.cell);
            }
        }
        if (m_Ops.size() == 1)
            m_Ops.front().quick = QuickFormOf(m_Ops.front());
        return std::move(m_Ops);
    }

private:
    // A cell of exactly this class is read without a virtual call; a class derived from it
    // may compute its value.
    static bool IsPlainDouble(const CCell& cell) { return typeid(cell) == typeid(CDoubleCell); }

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

    // Whether the ops from `start` on are one step of the code.
    bool IsLone(std::size_t start, NumericOp::Code code) const
    {
        return m_Ops.size() == start + 1 && m_Ops.back().code == code;
    }

    // The right operand of a binary operator. A lone number goes into the operator's step,
    // and when the left operand is a lone cell, the cell goes there too: the common "Width*0.5"
    // becomes one step. A lone cell on the right of an arithmetic operator goes into the
    // operator's step as well.
    bool EmitBinary(const CTokenArray& tokens, int& index, std::size_t leftStart, NumericOp op,
                    NumericOp::Code withConstant, NumericOp::Code withCellAndConstant)
    {
        const std::size_t rightStart = m_Ops.size();
        if (!Emit(tokens, index))
            return false;
        if (IsLone(rightStart, NumericOp::Cell) && withConstant == NumericOp::ArithmeticConstant) {
            NumericOp& right = m_Ops.back();
            right.code = NumericOp::ArithmeticCell;
            right.aux = op.aux;
            --m_Depth; // takes the place of the cell and pops the left operand
            return true;
        }
        if (!IsLone(rightStart, NumericOp::Constant))
            return Pop(op, 1);
        op.token = m_Ops.back().token;
        op.code = withConstant;
        m_Ops.pop_back();
        if (rightStart != leftStart + 1)
            return Pop(op, 1); // the step takes the place of the number
        NumericOp& left = m_Ops.back();
        if (left.code == NumericOp::Cell) {
            op.constant = op.token;
            op.token = left.token;
            op.code = withCellAndConstant;
            left = op; // the cell and the number become one step
            --m_Depth;
            return true;
        }
        if (left.code == NumericOp::CellArithmeticConstant &&
            op.code == NumericOp::ArithmeticConstant) {
            left.code = NumericOp::CellArithmeticTwoConstants; // "Width*0.25+2"
            left.aux2 = op.aux;
            left.constant2 = op.token;
            --m_Depth;
            return true;
        }
        return Pop(op, 1);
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

    // IF evaluates its condition and then only the branch it takes. Two numbers as the branches
    // make one step that chooses, and a cell compared with a number before them joins it.
    bool EmitIf(const FormulaToken& token)
    {
        const std::size_t conditionStart = m_Ops.size();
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

        if (m_Ops.size() != toElse + 4 || m_Ops[toElse + 1].code != NumericOp::Constant ||
            m_Ops[toElse + 3].code != NumericOp::Constant)
            return true;
        NumericOp select{NumericOp::Select, 0, 0, 0, m_Ops[toElse + 1].token};
        select.constant = m_Ops[toElse + 3].token;
        m_Ops.resize(toElse);
        if (toElse != conditionStart + 1 || m_Ops.back().code != NumericOp::CellCompareConstant) {
            m_Ops.push_back(select);
            return true;
        }
        NumericOp& condition = m_Ops.back();
        condition.code = NumericOp::CellCompareSelect;
        condition.constant2 = select.token;
        condition.constant3 = select.constant;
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
        const std::size_t callStart = m_Ops.size();
        std::size_t firstEnd = callStart;
        std::size_t lastStart = callStart;
        for (std::size_t i = 0; i < token.arguments.size(); ++i) {
            lastStart = m_Ops.size();
            if (!EmitWhole(token.arguments[i]))
                return false;
            if (i == 0)
                firstEnd = m_Ops.size();
        }
        if (function == kFunctionSqrt)
            return Pop({NumericOp::SquareRoot}, 0);
        if (function == kFunctionPow && IsLone(lastStart, NumericOp::Constant)) {
            NumericOp power{NumericOp::PowerConstant};
            power.constant = m_Ops.back().token;
            m_Ops.pop_back();
            --m_Depth;
            if (firstEnd == callStart + 1 && m_Ops.back().code == NumericOp::Cell) {
                // "_POW(Width;2)": the cell and the power in one step.
                m_Ops.back().code = NumericOp::CellPowerConstant;
                m_Ops.back().constant = power.constant;
                return true;
            }
            return Pop(power, 0);
        }
        const NumericOp call{NumericOp::Call, static_cast<std::uint8_t>(count), function};
        if (count == 0)
            return Push(call);
        return Pop(call, count - 1);
    }

    std::vector<NumericOp> m_Ops;
    int m_Depth = 0;
};

inline double ValueOf(const NumericOp& op, const CCell& cell)
{
    if (op.plainDouble)
        return static_cast<const CDoubleCell&>(cell).CDoubleCell::GetValue(); // no virtual call
    return cell.GetValue();
}

// The value of the step's cell, brought up to date first; false when its recalculation failed.
inline bool ReadCell(const NumericOp& op, double& value)
{
    CCell* cell = op.cell;
    if (!cell->IsVisited()) [[unlikely]] {
        if (!g_FormulaEngine.RecalcReferenced(*cell))
            return false;
    }
    value = ValueOf(op, *cell);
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

inline double Choose(double condition, const NumericOp& op)
{
    const bool holds = condition != 0.0 && !std::isnan(condition);
    return holds ? op.token->value.number : op.constant->value.number;
}

// What _POW gives for these numbers; false, with the evaluation failed, where it fails.
inline bool Power(double base, double exponent, double& result)
{
    if (exponent == 2.0) {
        result = base * base;
        return true;
    }
    const std::array<double, 2> arguments = {base, exponent};
    const std::optional<double> power = ApplyNumericFunction(kFunctionPow, arguments);
    if (!power) {
        g_bEvalOk = FALSE;
        return false;
    }
    result = *power;
    return true;
}

bool RunProgram(const std::vector<NumericOp>& program, double& result);

// The value of the program: one step runs here without the machine's loop and stack. false,
// with the evaluation failed, on a failure.
inline bool RunNumeric(const std::vector<NumericOp>& program, double& result)
{
    if (program.size() != 1)
        return RunProgram(program, result);
    const NumericOp& op = program.front();
    switch (op.code) {
    case NumericOp::Constant: result = op.token->value.number; return true;
    case NumericOp::Cell: return ReadCell(op, result);
    case NumericOp::CellArithmeticConstant: {
        double value = 0.0;
        return ReadCell(op, value) && Apply(op.aux, value, op.constant->value.number, result);
    }
    case NumericOp::CellArithmeticTwoConstants: {
        double value = 0.0;
        return ReadCell(op, value) && Apply(op.aux, value, op.constant->value.number, value) &&
               Apply(op.aux2, value, op.constant2->value.number, result);
    }
    case NumericOp::CellCompareConstant: {
        double value = 0.0;
        if (!ReadCell(op, value))
            return false;
        result =
            Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number) ? 1.0 : 0.0;
        return true;
    }
    case NumericOp::CellCompareSelect: {
        double value = 0.0;
        if (!ReadCell(op, value))
            return false;
        const bool holds = Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
        result = holds ? op.constant2->value.number : op.constant3->value.number;
        return true;
    }
    case NumericOp::CellPowerConstant: {
        double value = 0.0;
        return ReadCell(op, value) && Power(value, op.constant->value.number, result);
    }
    default: return RunProgram(program, result);
    }
}

// The value of the program; false, with g_bEvalOk clear, on a failure.
bool RunProgram(const std::vector<NumericOp>& program, double& result)
{
    std::array<double, kMaxProgramStack> stack;
    std::size_t top = 0;
    const std::size_t size = program.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        const NumericOp& op = program[pc];
        switch (op.code) {
        case NumericOp::Constant: stack[top++] = op.token->value.number; break;
        case NumericOp::Cell:
            if (!ReadCell(op, stack[top++]))
                return false;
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
                return false;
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
            const std::optional<double> value =
                ApplyNumericFunction(op.aux, std::span<const double>(&stack[top], op.count));
            if (!value) {
                g_bEvalOk = FALSE;
                return false;
            }
            stack[top++] = *value;
            break;
        }
        case NumericOp::ArithmeticConstant:
            if (!Apply(op.aux, stack[top - 1], op.token->value.number, stack[top - 1]))
                return false;
            break;
        case NumericOp::CompareConstant:
            stack[top - 1] =
                Holds(static_cast<CompareOp>(op.aux), stack[top - 1], op.token->value.number) ? 1.0
                                                                                              : 0.0;
            break;
        case NumericOp::CellArithmeticConstant: {
            double value = 0.0;
            if (!ReadCell(op, value) || !Apply(op.aux, value, op.constant->value.number, value))
                return false;
            stack[top++] = value;
            break;
        }
        case NumericOp::CellArithmeticTwoConstants: {
            double value = 0.0;
            if (!ReadCell(op, value) || !Apply(op.aux, value, op.constant->value.number, value) ||
                !Apply(op.aux2, value, op.constant2->value.number, value))
                return false;
            stack[top++] = value;
            break;
        }
        case NumericOp::CellCompareConstant: {
            double value = 0.0;
            if (!ReadCell(op, value))
                return false;
            const bool holds =
                Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
            stack[top++] = holds ? 1.0 : 0.0;
            break;
        }
        case NumericOp::ArithmeticCell: {
            double value = 0.0;
            if (!ReadCell(op, value) || !Apply(op.aux, stack[top - 1], value, stack[top - 1]))
                return false;
            break;
        }
        case NumericOp::Select: stack[top - 1] = Choose(stack[top - 1], op); break;
        case NumericOp::CellCompareSelect: {
            double value = 0.0;
            if (!ReadCell(op, value))
                return false;
            const bool holds =
                Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
            stack[top++] = holds ? op.constant2->value.number : op.constant3->value.number;
            break;
        }
        case NumericOp::PowerConstant:
            if (!Power(stack[top - 1], op.constant->value.number, stack[top - 1]))
                return false;
            break;
        case NumericOp::CellPowerConstant: {
            double value = 0.0;
            if (!ReadCell(op, value) || !Power(value, op.constant->value.number, value))
                return false;
            stack[top++] = value;
            break;
        }
        case NumericOp::SquareRoot: {
            const double value = stack[top - 1];
            if (value < 0.0) {
                g_bEvalOk = FALSE;
                return false;
            }
            stack[top - 1] = std::sqrt(value);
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
    result = stack[0];
    return true;
}

// The quick form of a step that makes a whole program, where it has one: a number, or a
// common step on a cell of exactly CDoubleCell, which reading cannot change.
NumericOp::Quick QuickFormOf(const NumericOp& op)
{
    if (op.code == NumericOp::Constant)
        return NumericOp::QuickConstant;
    if (!op.plainDouble)
        return NumericOp::NotQuick;
    constexpr int kAdd = static_cast<int>(ArithOp::Add);
    constexpr int kMultiply = static_cast<int>(ArithOp::Multiply);
    constexpr int kDivide = static_cast<int>(ArithOp::Divide);
    switch (op.code) {
    case NumericOp::Cell: return NumericOp::QuickCell;
    case NumericOp::CellArithmeticConstant:
        switch (static_cast<ArithOp>(op.aux)) {
        case ArithOp::Add: return NumericOp::QuickCellAdd;
        case ArithOp::Subtract: return NumericOp::QuickCellSubtract;
        case ArithOp::Multiply: return NumericOp::QuickCellMultiply;
        default: return NumericOp::NotQuick; // a division fails on 0
        }
    case NumericOp::CellArithmeticTwoConstants:
        if (op.aux == kMultiply && op.aux2 == kAdd)
            return NumericOp::QuickCellMultiplyAdd;
        if (op.aux == kDivide || op.aux2 == kDivide)
            return NumericOp::NotQuick;
        return NumericOp::QuickCellTwoOperators;
    case NumericOp::CellCompareConstant: return NumericOp::QuickCellCompare;
    case NumericOp::CellCompareSelect: return NumericOp::QuickCellCompareSelect;
    case NumericOp::CellPowerConstant: return NumericOp::QuickCellPower;
    default: return NumericOp::NotQuick;
    }
}

// Runs a one-step program in its quick form: false, having changed nothing, when it has none,
// when its cell must be recalculated first or when the step would fail; the full evaluation
// then runs it.
inline bool TryQuickStep(const NumericOp& op, double& result)
{
    if (op.quick == NumericOp::QuickConstant) {
        result = op.token->value.number;
        return true;
    }
    if (op.quick == NumericOp::NotQuick || !op.cell->IsVisited())
        return false;
    const double value = static_cast<const CDoubleCell*>(op.cell)->CDoubleCell::GetValue();
    switch (op.quick) {
    case NumericOp::QuickCell: result = value; return true;
    case NumericOp::QuickCellAdd: result = value + op.constant->value.number; return true;
    case NumericOp::QuickCellSubtract: result = value - op.constant->value.number; return true;
    case NumericOp::QuickCellMultiply: result = value * op.constant->value.number; return true;
    case NumericOp::QuickCellMultiplyAdd:
        result = value * op.constant->value.number + op.constant2->value.number;
        return true;
    case NumericOp::QuickCellTwoOperators: {
        double first = 0.0;
        Apply(op.aux, value, op.constant->value.number, first);
        return Apply(op.aux2, first, op.constant2->value.number, result);
    }
    case NumericOp::QuickCellCompare:
        result =
            Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number) ? 1.0 : 0.0;
        return true;
    case NumericOp::QuickCellCompareSelect: {
        const bool holds = Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
        result = holds ? op.constant2->value.number : op.constant3->value.number;
        return true;
    }
    case NumericOp::QuickCellPower:
        if (op.constant->value.number != 2.0)
            return false;
        result = value * value;
        return true;
    default: return false;
    }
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

bool CFormulaEngine::RecalcReferenced(CCell& cell)
{
    {
        const CEvaluationLevel level(*this, false);
        if (level.IsTooDeep()) {
            g_bEvalOk = FALSE; // nested too deeply through the cells it reads
            return false;
        }
        cell.RecalcNested();
    }
    return g_bEvalOk != FALSE;
}

CellValue CFormulaEngine::Evaluate(const CTokenArray& tokens)
{
    // Most formulas are one step on current cells: that runs here, with nothing to guard.
    const std::vector<NumericOp>& program = tokens.GetProgram();
    double result = 0.0;
    if (program.size() == 1 && g_bEvalOk && TryQuickStep(program.front(), result)) {
        m_Cursor = tokens.GetSize();
        return NumberValue(result);
    }
    return EvaluateFully(tokens);
}

[[gnu::noinline]] CellValue CFormulaEngine::EvaluateFully(const CTokenArray& tokens)
{
    m_Cursor = 0;
    const std::vector<NumericOp>& program = tokens.GetProgram();
    if (program.empty())
        return EvaluateNext(tokens);
    if (!g_bEvalOk)
        return {};
    // The bound on nesting is checked where a cell read recalculates another cell, the only
    // way a numeric program nests; a program that reads current cells runs without it.
    const int end = tokens.GetSize(); // the tokens may be dropped while they run
    double result = 0.0;
    const bool evaluated = RunNumeric(program, result);
    if (m_Depth == 0 && !m_Retired.empty()) [[unlikely]]
        FreeRetired(); // the arrays dropped while the program read from them
    m_Cursor = end;
    if (!evaluated)
        return {};
    return NumberValue(result);
}
