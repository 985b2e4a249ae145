// The numeric form of a formula: formulas that involve no text (numbers, cell references,
// operators, IF and the functions of numbers) are also compiled into a short program for a
// stack machine over doubles. It runs in the order the token walk would evaluate, reads the
// same cells at the same moments and fails at the same steps, without building a CellValue
// for every step.

#include "core/cell.h"
#include "core/formula_call.h"
#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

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
    /// Builds in the steps given, emptied first: one list lent to every build keeps its room
    /// from one formula to the next.
    explicit CProgramBuilder(std::vector<NumericOp>& steps) : m_Ops(steps) { m_Ops.clear(); }
    CProgramBuilder(const CProgramBuilder&) = delete;
    CProgramBuilder& operator=(const CProgramBuilder&) = delete;

    /// Appends the expression that begins at `index` of the tokens; false when it is not
    /// numeric through and through.
    bool Emit(const CTokenArray& tokens, int& index)
    {
        if (index < 0 || index >= tokens.GetSize())
            return false;
        const FormulaToken& token = tokens.GetAt(index++);
        switch (token.kind) {
        case TokenKind::Number:
        case TokenKind::FigureReference:
            return Push({.code = NumericOp::Constant, .token = &token});
        case TokenKind::CellReference:
            return token.cell && Push({.code = NumericOp::Cell, .token = &token});
        case TokenKind::Arithmetic: return EmitArithmetic(token, tokens, index);
        case TokenKind::Comparison: {
            const int op = static_cast<int>(token.compareOp);
            const std::size_t leftStart = m_Ops.size();
            if (op < 0 || op > 5 || !Emit(tokens, index))
                return false;
            return EmitBinary(tokens, index, leftStart, {.code = NumericOp::Compare, .aux = op},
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
    /// CDoubleCell. It lives in the builder's list until the next build.
    std::span<const NumericOp> Take()
    {
        Finish(m_Ops);
        return m_Ops;
    }

    /// Lets the steps, as Emit leaves them, learn the cells they read and their quick form.
    static void Finish(std::span<NumericOp> steps)
    {
        for (NumericOp& op : steps) {
            if (op.token && op.token->kind == TokenKind::CellReference) {
                op.cell = op.token->cell;
                op.plainDouble = IsPlainDouble(*op.cell);
            }
            if (op.code == NumericOp::CellArithmeticCell) {
                op.shared.cell2 = op.constant->cell;
                op.plainDouble2 = IsPlainDouble(*op.shared.cell2);
            }
        }
        if (steps.size() == 1)
            steps.front().quick = QuickFormOf(steps.front());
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
        if (IsLone(rightStart, NumericOp::Cell) && withConstant == NumericOp::ArithmeticConstant &&
            rightStart == leftStart + 1 && m_Ops[leftStart].code == NumericOp::Cell) {
            NumericOp& left = m_Ops[leftStart];
            left.code = NumericOp::CellArithmeticCell; // the two cells and the operator
            left.aux = op.aux;
            left.constant = m_Ops.back().token;
            m_Ops.pop_back();
            --m_Depth;
            return true;
        }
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
            left.aux2 = static_cast<std::uint8_t>(op.aux);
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
            return EmitBinary(tokens, index, leftStart, {.code = kPlain[op], .aux = op},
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
        NumericOp select{.code = NumericOp::Select, .token = m_Ops[toElse + 1].token};
        select.constant = m_Ops[toElse + 3].token;
        m_Ops.resize(toElse);
        if (toElse != conditionStart + 1 || m_Ops.back().code != NumericOp::CellCompareConstant) {
            m_Ops.push_back(select);
            return true;
        }
        NumericOp& condition = m_Ops.back();
        condition.code = NumericOp::CellCompareSelect;
        condition.constant2 = select.token;
        condition.shared.constant3 = select.constant;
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
        const NumericOp call{
            .code = NumericOp::Call, .count = static_cast<std::uint8_t>(count), .aux = function};
        if (count == 0)
            return Push(call);
        return Pop(call, count - 1);
    }

    std::vector<NumericOp>& m_Ops;
    int m_Depth = 0;
};

// The value of a cell, brought up to date first; false when its recalculation failed. A cell of
// exactly CDoubleCell is read without a virtual call.
inline bool ReadCell(CCell* cell, bool plainDouble, double& value)
{
    if (!cell->IsVisited()) [[unlikely]] {
        if (!g_FormulaEngine.RecalcReferenced(*cell))
            return false;
    }
    if (plainDouble)
        value = static_cast<const CDoubleCell*>(cell)->CDoubleCell::GetValue();
    else
        value = cell->GetValue();
    return true;
}

// The value of the step's cell.
inline bool ReadCell(const NumericOp& op, double& value)
{
    return ReadCell(op.cell, op.plainDouble, value);
}

// a / b. A division by a power of two is the multiplication by its reciprocal, which is exact
// and so gives the same number, in a fraction of the time.
inline double Divide(double a, double b)
{
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    const auto bits = std::bit_cast<std::uint64_t>(b);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    // A normal power of two whose reciprocal is normal too.
    if ((bits & kMantissa) == 0 && exponent - 1 < 2045)
        return a * std::bit_cast<double>((bits & kSign) | ((2046 - exponent) << 52));
    return a / b;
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
        result = Divide(a, b);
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

bool RunProgram(std::span<const NumericOp> program, double& result);

// The value of the program: one step runs here without the machine's loop and stack. false,
// with the evaluation failed, on a failure.
inline bool RunNumeric(std::span<const NumericOp> program, double& result)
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
        result = holds ? op.constant2->value.number : op.shared.constant3->value.number;
        return true;
    }
    case NumericOp::CellPowerConstant: {
        double value = 0.0;
        return ReadCell(op, value) && Power(value, op.constant->value.number, result);
    }
    default: return RunProgram(program, result);
    }
}

// The value of the program; false, with g_bEvalOk clear, on a failure. The value on top of the
// stack stays in a register and the ones below it in memory, so that a chain of operations on
// the top never waits for a store and a load.
bool RunProgram(std::span<const NumericOp> program, double& result)
{
    std::array<double, kMaxProgramStack + 1> below; // room for the top beside them
    std::size_t count = 0; // the values below the top; the first push puts a spare one there
    double top = 0.0;
    const auto push = [&](double value) {
        below[count++] = top;
        top = value;
    };
    const auto pop = [&] { return below[--count]; };
    const std::size_t size = program.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        const NumericOp& op = program[pc];
        double value = 0.0;
        switch (op.code) {
        case NumericOp::Constant: push(op.token->value.number); break;
        case NumericOp::Cell:
            if (!ReadCell(op, value))
                return false;
            push(value);
            break;
        case NumericOp::Add: top = pop() + top; break;
        case NumericOp::Subtract: top = pop() - top; break;
        case NumericOp::Multiply: top = pop() * top; break;
        case NumericOp::Divide:
            if (top == 0.0 || std::isnan(top)) {
                g_bEvalOk = FALSE;
                return false;
            }
            top = Divide(pop(), top);
            break;
        case NumericOp::Negate: top = top == 0.0 || std::isnan(top) ? 0.0 : -top; break;
        case NumericOp::Compare: {
            const double left = pop();
            top = Holds(static_cast<CompareOp>(op.aux), left, top) ? 1.0 : 0.0;
            break;
        }
        case NumericOp::Call: {
            // The arguments side by side: the ones below and then the top.
            below[count] = top;
            std::size_t first = count;
            if (op.count > 0)
                first = count + 1 - op.count;
            const std::optional<double> called =
                ApplyNumericFunction(op.aux, std::span<const double>(&below[first], op.count));
            if (!called) {
                g_bEvalOk = FALSE;
                return false;
            }
            if (op.count == 0)
                push(*called);
            else {
                count = first;
                top = *called;
            }
            break;
        }
        case NumericOp::ArithmeticConstant:
            if (!Apply(op.aux, top, op.token->value.number, top))
                return false;
            break;
        case NumericOp::CompareConstant:
            top = Holds(static_cast<CompareOp>(op.aux), top, op.token->value.number) ? 1.0 : 0.0;
            break;
        case NumericOp::CellArithmeticConstant:
            if (!ReadCell(op, value) || !Apply(op.aux, value, op.constant->value.number, value))
                return false;
            push(value);
            break;
        case NumericOp::CellArithmeticTwoConstants:
            if (!ReadCell(op, value) || !Apply(op.aux, value, op.constant->value.number, value) ||
                !Apply(op.aux2, value, op.constant2->value.number, value))
                return false;
            push(value);
            break;
        case NumericOp::CellCompareConstant:
            if (!ReadCell(op, value))
                return false;
            push(Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number) ? 1.0
                                                                                         : 0.0);
            break;
        case NumericOp::ArithmeticCell:
            if (!ReadCell(op, value) || !Apply(op.aux, top, value, top))
                return false;
            break;
        case NumericOp::CellArithmeticCell: {
            double right = 0.0;
            if (!ReadCell(op, value) || !ReadCell(op.shared.cell2, op.plainDouble2, right) ||
                !Apply(op.aux, value, right, value))
                return false;
            push(value);
            break;
        }
        case NumericOp::Select: top = Choose(top, op); break;
        case NumericOp::CellCompareSelect: {
            if (!ReadCell(op, value))
                return false;
            const bool holds =
                Holds(static_cast<CompareOp>(op.aux), value, op.constant->value.number);
            push(holds ? op.constant2->value.number : op.shared.constant3->value.number);
            break;
        }
        case NumericOp::PowerConstant:
            if (!Power(top, op.constant->value.number, top))
                return false;
            break;
        case NumericOp::CellPowerConstant:
            if (!ReadCell(op, value) || !Power(value, op.constant->value.number, value))
                return false;
            push(value);
            break;
        case NumericOp::SquareRoot:
            if (top < 0.0) {
                g_bEvalOk = FALSE;
                return false;
            }
            top = std::sqrt(top);
            break;
        case NumericOp::JumpIfFalse: {
            const double condition = top;
            top = pop();
            if (condition == 0.0 || std::isnan(condition))
                pc = static_cast<std::size_t>(op.target) - 1;
            break;
        }
        case NumericOp::Jump: pc = static_cast<std::size_t>(op.target) - 1; break;
        }
    }
    result = top;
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

// The quick form of a program of one step, pointing into the tokens the step reads.
QuickStep QuickStepOf(std::span<const NumericOp> program, int end)
{
    QuickStep quick;
    if (program.size() != 1 || program.front().quick == NumericOp::NotQuick)
        return quick;
    const NumericOp& op = program.front();
    const auto numberOf = [](const FormulaToken* token) {
        return token ? &token->value.number : nullptr;
    };
    quick.form = op.quick;
    quick.aux = static_cast<std::uint8_t>(op.aux);
    quick.aux2 = static_cast<std::uint8_t>(op.aux2);
    quick.end = end;
    quick.cell = op.cell;
    quick.constant = numberOf(op.code == NumericOp::Constant ? op.token : op.constant);
    quick.constant2 = numberOf(op.constant2);
    quick.constant3 =
        op.code == NumericOp::CellCompareSelect ? numberOf(op.shared.constant3) : nullptr;
    return quick;
}

// Runs a formula in its quick form: false, having changed nothing, when it has none, when its
// cell must be recalculated first or when the step would fail; the full evaluation then runs
// it.
inline bool TryQuickStep(const QuickStep& quick, double& result)
{
    if (quick.form == NumericOp::NotQuick)
        return false;
    if (quick.form == NumericOp::QuickConstant) {
        result = *quick.constant;
        return true;
    }
    if (!quick.cell->IsVisited()) [[unlikely]]
        return false;
    const double value = static_cast<const CDoubleCell*>(quick.cell)->CDoubleCell::GetValue();
    switch (quick.form) {
    case NumericOp::QuickCell: result = value; return true;
    case NumericOp::QuickCellAdd: result = value + *quick.constant; return true;
    case NumericOp::QuickCellSubtract: result = value - *quick.constant; return true;
    case NumericOp::QuickCellMultiply: result = value * *quick.constant; return true;
    case NumericOp::QuickCellMultiplyAdd:
        result = value * *quick.constant + *quick.constant2;
        return true;
    case NumericOp::QuickCellTwoOperators: {
        double first = 0.0;
        Apply(quick.aux, value, *quick.constant, first);
        return Apply(quick.aux2, first, *quick.constant2, result);
    }
    case NumericOp::QuickCellCompare:
        result = Holds(static_cast<CompareOp>(quick.aux), value, *quick.constant) ? 1.0 : 0.0;
        return true;
    case NumericOp::QuickCellCompareSelect: {
        const bool holds = Holds(static_cast<CompareOp>(quick.aux), value, *quick.constant);
        result = holds ? *quick.constant2 : *quick.constant3;
        return true;
    }
    case NumericOp::QuickCellPower:
        if (*quick.constant != 2.0)
            return false;
        result = value * value;
        return true;
    default: return false;
    }
}

} // namespace

namespace {

void BuildForms(CTokenArray& tokens, bool whole);

} // namespace

void CFormulaEngine::BuildNumericForm(CTokenArray& tokens)
{
    BuildForms(tokens, true);
}

namespace {

// The forms of the array and, where it has none, of its calls' arguments. The form of the
// whole formula goes right behind its tokens, which move there if they must.
void BuildForms(CTokenArray& tokens, bool whole)
{
    // The steps are gathered in one list kept for all builds (a program is built on every
    // compile); each program takes a copy of exactly its length.
    static std::vector<NumericOp> s_BuildSteps;
    constexpr std::size_t kKeptBuildSteps = 256; // a longer program's room is not kept
    if (s_BuildSteps.capacity() > kKeptBuildSteps)
        std::vector<NumericOp>().swap(s_BuildSteps);
    {
        CProgramBuilder builder(s_BuildSteps);
        if (builder.EmitWhole(tokens)) {
            // The array keeps a copy of exactly the program's length, beside many others.
            const std::span<const NumericOp> program = builder.Take();
            tokens.SetProgram(program, QuickStepOf(program, tokens.GetSize()), whole);
            return;
        }
    }
    // Not numeric as a whole: the arguments of its calls may still be.
    for (int i = 0; i < tokens.GetSize(); ++i) {
        for (CTokenArray& argument : tokens.GetAt(i).arguments)
            BuildForms(argument, false);
    }
}

} // namespace

namespace {

// The arrays of a formula: the array itself, then the arguments of each of its tokens in turn,
// each with its own arguments before the next.
template <class Array>
void ListArrays(Array& tokens, std::vector<Array*>& arrays)
{
    arrays.push_back(&tokens);
    for (int i = 0; i < tokens.GetSize(); ++i) {
        for (auto& argument : tokens.GetAt(i).arguments)
            ListArrays(argument, arrays);
    }
}

} // namespace

void CFormulaEngine::KeepNumericForms(Template& kept, const CTokenArray& tokens)
{
    std::vector<const CTokenArray*> arrays;
    ListArrays(tokens, arrays);
    // The place of a token the steps read; false for a token of no array listed.
    const auto placeOf = [&arrays](const FormulaToken* token, KeptTokenPlace& place) {
        place = {};
        if (!token)
            return true;
        const auto address = reinterpret_cast<std::uintptr_t>(token);
        for (std::size_t array = 0; array < arrays.size(); ++array) {
            const CTokenArray& candidate = *arrays[array];
            if (candidate.IsEmpty())
                continue;
            const auto first = reinterpret_cast<std::uintptr_t>(&candidate.GetAt(0));
            const auto last = reinterpret_cast<std::uintptr_t>(&candidate.GetAt(candidate.GetSize() - 1));
            if (address >= first && address <= last) {
                place = {static_cast<std::int32_t>(array),
                         static_cast<std::int32_t>((address - first) / sizeof(FormulaToken))};
                return true;
            }
        }
        return false;
    };
    std::vector<KeptNumericForm> forms;
    std::int32_t lastArray = 0; // the last array a form lives in or reads
    for (std::size_t array = 0; array < arrays.size(); ++array) {
        const std::span<const NumericOp> program = arrays[array]->GetProgram();
        if (program.empty())
            continue;
        KeptNumericForm& form = forms.emplace_back();
        form.array = static_cast<std::int32_t>(array);
        for (NumericOp op : program) {
            std::array<KeptTokenPlace, 4> places;
            const bool select = op.code == NumericOp::CellCompareSelect;
            if (!placeOf(op.token, places[0]) || !placeOf(op.constant, places[1]) ||
                !placeOf(op.constant2, places[2]) ||
                !placeOf(select ? op.shared.constant3 : nullptr, places[3]))
                return; // not kept: every copy builds its forms
            // Back to the step the builder made: what Finish sets is set again for each copy.
            op.token = op.constant = op.constant2 = nullptr;
            op.shared = {};
            op.cell = nullptr;
            op.plainDouble = op.plainDouble2 = false;
            op.quick = NumericOp::NotQuick;
            form.steps.push_back(op);
            form.places.push_back(places);
            for (const KeptTokenPlace& place : places)
                lastArray = std::max(lastArray, place.array);
        }
        lastArray = std::max(lastArray, static_cast<std::int32_t>(array));
    }
    kept.rootQuick = Template::RootQuick::Never;
    if (!forms.empty() && forms.front().array == 0 && forms.front().steps.size() == 1) {
        NumericOp op = forms.front().steps.front();
        op.plainDouble = true;
        const KeptTokenPlace& place = forms.front().places.front()[0];
        if (op.code == NumericOp::Constant) {
            kept.rootQuick = Template::RootQuick::Always;
        } else if (QuickFormOf(op) != NumericOp::NotQuick && place.array >= 0) {
            // The name in the template's token at the place of the token the step reads.
            std::vector<const CTokenArray*> names;
            ListArrays(std::as_const(kept.tokens), names);
            const FormulaToken& named =
                names[static_cast<std::size_t>(place.array)]->GetAt(place.index);
            if (named.kind == TokenKind::CellReference) {
                kept.rootQuick = Template::RootQuick::ByCell;
                kept.quickName = named.functionIndex;
            }
        }
    }
    kept.forms = std::move(forms);
    kept.formsKnown = true;
    kept.formArrays = static_cast<std::size_t>(lastArray);
}

std::size_t CFormulaEngine::KeptFormRoom(const Template& kept) const
{
    if (!kept.formsKnown || kept.forms.empty() || kept.forms.front().array != 0)
        return 0;
    const std::size_t steps = kept.forms.front().steps.size();
    bool hasQuick = kept.rootQuick == Template::RootQuick::Always;
    if (kept.rootQuick == Template::RootQuick::ByCell) {
        const CCell* cell = m_pOwner ? FindFigureCell(*m_pOwner, kept.quickName) : nullptr;
        hasQuick = cell && typeid(*cell) == typeid(CDoubleCell);
    }
    return NumericForm::SizeOf(steps, hasQuick);
}

void CFormulaEngine::ApplyNumericForms(const Template& kept, CTokenArray& tokens)
{
    static std::vector<CTokenArray*> s_Arrays;
    static std::vector<NumericOp> s_Steps;
    s_Arrays.clear();
    s_Arrays.push_back(&tokens);
    for (const KeptArrayPlace& place : std::span(kept.argumentArrays).first(kept.formArrays)) {
        CTokenArray& parent = *s_Arrays[static_cast<std::size_t>(place.parent)];
        s_Arrays.push_back(
            &parent.GetAt(place.token).arguments[static_cast<std::size_t>(place.argument)]);
    }
    for (const KeptNumericForm& form : kept.forms) {
        CTokenArray& array = *s_Arrays[static_cast<std::size_t>(form.array)];
        s_Steps.assign(form.steps.begin(), form.steps.end());
        for (std::size_t i = 0; i < s_Steps.size(); ++i) {
            const std::array<KeptTokenPlace, 4>& places = form.places[i];
            const auto tokenAt = [](const KeptTokenPlace& place) -> const FormulaToken* {
                if (place.array < 0)
                    return nullptr;
                return &s_Arrays[static_cast<std::size_t>(place.array)]->GetAt(place.index);
            };
            NumericOp& op = s_Steps[i];
            op.token = tokenAt(places[0]);
            op.constant = tokenAt(places[1]);
            op.constant2 = tokenAt(places[2]);
            if (op.code == NumericOp::CellCompareSelect)
                op.shared.constant3 = tokenAt(places[3]);
        }
        CProgramBuilder::Finish(s_Steps);
        array.SetProgram(s_Steps, QuickStepOf(s_Steps, array.GetSize()));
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

double CFormulaEngine::EvaluateNumber(const CTokenArray& tokens)
{
    // Most formulas are one step on current cells: that runs here, with nothing to guard.
    const QuickStep& quick = tokens.GetQuickStep();
    double result = 0.0;
    if (g_bEvalOk && TryQuickStep(quick, result)) [[likely]] {
        m_Cursor = quick.end;
        return result;
    }
    return EvaluateNumberFully(tokens);
}

double CFormulaEngine::EvaluateScaled(CCell* referencedCell, double factor)
{
    // The tokens would be the number alone, or "*", the cell and the factor.
    constexpr int kNumberEnd = 1;
    constexpr int kProductEnd = 3;
    if (!referencedCell) {
        m_Cursor = g_bEvalOk ? kNumberEnd : 0;
        return g_bEvalOk ? factor : 0.0;
    }
    if (g_bEvalOk && referencedCell->IsVisited()) [[likely]] {
        m_Cursor = kProductEnd;
        return referencedCell->GetValue() * factor;
    }
    m_Cursor = 0;
    if (!g_bEvalOk)
        return 0.0;
    double value = 0.0;
    const bool evaluated = ReadCell(referencedCell, false, value);
    if (m_Depth == 0 && !m_Retired.empty()) [[unlikely]]
        FreeRetired(); // the arrays dropped while the referenced cell was recalculated
    m_Cursor = kProductEnd;
    return evaluated ? value * factor : 0.0;
}

CellValue CFormulaEngine::Evaluate(const CTokenArray& tokens)
{
    if (tokens.GetProgram().empty()) {
        m_Cursor = 0;
        return EvaluateNext(tokens); // the token walk
    }
    return NumberValue(EvaluateNumber(tokens));
}

[[gnu::noinline]] double CFormulaEngine::EvaluateNumberFully(const CTokenArray& tokens)
{
    m_Cursor = 0;
    const std::span<const NumericOp> program = tokens.GetProgram();
    if (program.empty())
        return EvaluateNext(tokens).number;
    if (!g_bEvalOk)
        return 0.0;
    // The bound on nesting is checked where a cell read recalculates another cell, the only
    // way a numeric program nests; a program that reads current cells runs without it.
    const int end = tokens.GetSize(); // the tokens may be dropped while they run
    double result = 0.0;
    const bool evaluated = RunNumeric(program, result);
    if (m_Depth == 0 && !m_Retired.empty()) [[unlikely]]
        FreeRetired(); // the arrays dropped while the program read from them
    m_Cursor = end;
    return evaluated ? result : 0.0;
}
