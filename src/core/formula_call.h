#pragma once

#include "core/formula_token.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

class CCell;
class CFigure;
class CFormulaEngine;

// The evaluation of built-in function calls, shared by the files that implement the functions.

/// One function call being evaluated: its hidden operands, already read from the tokens after
/// the call, and its written arguments, each evaluated from its own token array only when the
/// function asks for it.
class CFormulaCall {
public:
    static constexpr std::size_t kMaxArguments = 6;

    CFormulaCall(CFormulaEngine& engine, const FormulaToken& token,
                 const std::array<double, 2>& hidden)
        : m_Engine(engine), m_Token(token), m_Hidden(hidden)
    {
    }

    int GetFunction() const { return m_Token.functionIndex; }
    /// The value of a written argument, evaluated on the first request; none when its
    /// evaluation failed, which has cleared g_bEvalOk and so fails the call.
    std::optional<CellValue> Argument(int index);
    /// The live figure that a hidden operand names; none, with the call failed, for a null or
    /// dead handle.
    CFigure* HiddenFigure(int operand);
    /// The live cell that a hidden operand names; none, with the call failed, otherwise.
    CCell* HiddenCell(int operand);
    /// The next number of the engine's pseudo-random sequence, 0 to 32767.
    int NextRandom();

private:
    CFormulaEngine& m_Engine;
    const FormulaToken& m_Token;
    std::array<double, 2> m_Hidden;
    std::array<std::optional<CellValue>, kMaxArguments> m_Values; // evaluated arguments
};

/// Fails the evaluation in progress and gives the default value.
CellValue FailedValue();
inline CellValue NumberValue(double number)
{
    CellValue value;
    value.number = number;
    return value;
}
CellValue TextValue(std::string text);

/// The handle that a number token carries; 0 for a number that is no handle.
DWORD HandleOfNumber(double number);

/// How a built-in function treats numbers.
enum class NumericKind {
    None,       // reads texts, a figure, a cell or state, or evaluates arguments lazily
    Plain,      // a function of its argument numbers (a text counts as 0)
    AllNumbers, // the same when every argument is a number; texts have rules of their own
};

inline constexpr int kMaxNumericArguments = 6;

NumericKind GetNumericKind(int function);
/// The result of a Plain or AllNumbers function on numbers; none when it fails on them
/// (a square root of -1, a MOD by 0).
std::optional<double> ApplyNumericFunction(int function, std::span<const double> arguments);

/// Evaluates a call of a built-in function; its hidden operands are read.
CellValue EvaluateBuiltInFunction(CFormulaCall& call);
/// The functions that work on the figure in scope: coordinates, centre, text measures, the
/// ellipse parameters and SETF.
CellValue EvaluateFigureFunction(CFormulaCall& call);
