#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CCell;
class CFigure;
class CTokenArray;

/// The result of evaluating a formula or one of its tokens: a number or a text.
struct CellValue {
    double number = 0.0;
    std::string text;
    int isNumber = 1; // 1 when the value is the number, 0 when it is the text
};

enum class TokenKind : std::uint8_t {
    Comparison = 0,
    Arithmetic = 1,
    CellReference = 2,
    TextReference = 3, // the TheText cell of a text block
    FigureReference = 4,
    FunctionCall = 5,
    Number = 6,
    String = 7,
};

enum class CompareOp : std::uint8_t { Greater = 0, GreaterEqual, Less, LessEqual, Equal, NotEqual };

enum class ArithOp : std::uint8_t { Add = 0, Subtract, Multiply, Divide, Negate };

/// One element of a compiled formula. Fields a kind does not use stay at their defaults. The
/// small fields come first, together: formulas of large drawings hold millions of tokens.
struct FormulaToken {
    TokenKind kind = TokenKind::Number;
    ArithOp arithOp = ArithOp::Add;
    CompareOp compareOp = CompareOp::Greater;
    int functionIndex = 0;     // FunctionCall: index into the function table
    CellValue value;           // Number and String literals
    CCell* cell = nullptr;     // CellReference and TextReference; not owned
    CFigure* figure = nullptr; // FigureReference; not owned
    std::vector<CTokenArray> arguments; // FunctionCall: one compiled array per argument

    static FormulaToken MakeNumber(double number);
    static FormulaToken MakeString(std::string text);
    static FormulaToken MakeArithmetic(ArithOp op);
    static FormulaToken MakeComparison(CompareOp op);
    static FormulaToken MakeCellReference(CCell* referencedCell);
    /// A reference to the text of a text cell.
    static FormulaToken MakeTextReference(CCell* referencedCell);
    /// A figure reference evaluates to the figure's handle (0 for none), kept in the number:
    /// the figure may be gone by the time the formula is evaluated.
    static FormulaToken MakeFigureReference(CFigure* figure, double handle);
    /// A call of the function with this index; its argument arrays are added by the caller.
    static FormulaToken MakeFunctionCall(int functionIndex);
};

/// One step of the numeric form of a formula: a stack machine over doubles.
struct NumericOp {
    enum Code : std::uint8_t {
        Constant, // push the token's number
        Cell,     // bring the token's cell up to date and push its value
        Add,
        Subtract,
        Multiply,
        Divide,      // fails on a divisor of 0
        Negate,      // never gives -0
        Compare,     // `aux` is the CompareOp
        Call,        // `aux` is the function, `count` its arguments
        JumpIfFalse, // pops a condition; to `target` when it is 0 or NaN
        Jump,
        // The operators with the token's number as their right operand: `aux` the ArithOp
        // or the CompareOp.
        ArithmeticConstant,
        CompareConstant,
        // A cell and then an operator with a number: `aux` the ArithOp or the CompareOp.
        CellArithmeticConstant,
        CellCompareConstant,
        // The same with a second operator (`aux2`) and number after the first.
        CellArithmeticTwoConstants,
        // The arithmetic operator `aux` with the token's cell as its right operand.
        ArithmeticCell,
        // The token's cell and the operator `aux` with the cell of `constant` ("Width*Width").
        CellArithmeticCell,
        // Pops a condition and pushes the token's number when it holds (not 0, not NaN),
        // else the number of `constant`: an IF of two numbers.
        Select,
        // The cell compared (`aux`) with `constant`, choosing `constant2` or `constant3`.
        CellCompareSelect,
        // The power with the number of `constant` as the exponent, of the value on top or
        // (CellPowerConstant) of the token's cell.
        PowerConstant,
        CellPowerConstant,
        SquareRoot, // fails below 0
    };
    Code code = Constant;
    std::uint8_t count = 0;
    int aux = 0;
    int target = 0;
    const FormulaToken* token = nullptr;    // the number or the cell; read when the step runs
    const FormulaToken* constant = nullptr; // the number of the Cell...Constant steps
    // CellArithmeticTwoConstants: the second operator and its number.
    int aux2 = 0;
    const FormulaToken* constant2 = nullptr;
    const FormulaToken* constant3 = nullptr;
    // The token's cell, copied from it: one load less on every read.
    CCell* cell = nullptr;
    // The token's cell is exactly a CDoubleCell: its value is read without a virtual call.
    bool plainDouble = false;
    // CellArithmeticCell: the cell of `constant`, and whether it is exactly a CDoubleCell.
    CCell* cell2 = nullptr;
    bool plainDouble2 = false;
    // The form of a program of this one step on such a cell, run without the machine.
    enum Quick : std::uint8_t {
        NotQuick,
        QuickConstant,
        QuickCell,
        QuickCellAdd,           // the cell plus `constant`
        QuickCellSubtract,      // minus
        QuickCellMultiply,      // times
        QuickCellMultiplyAdd,   // times `constant`, plus `constant2`
        QuickCellTwoOperators,  // any other CellArithmeticTwoConstants without a division
        QuickCellCompare,       // CellCompareConstant
        QuickCellCompareSelect, // CellCompareSelect
        QuickCellPower,         // CellPowerConstant
    };
    Quick quick = NotQuick;
};

/// The quick form of a formula whose numeric form is one step on a cell of exactly CDoubleCell
/// (or a lone number), kept in the token array itself: the common formula runs from the array
/// and the cell without reaching the program. It points into the tokens like the program.
struct QuickStep {
    NumericOp::Quick form = NumericOp::NotQuick;
    std::uint8_t aux = 0;  // the CompareOp or the first ArithOp
    std::uint8_t aux2 = 0; // the second ArithOp
    int end = 0;           // the number of tokens, where the cursor goes
    const CCell* cell = nullptr;
    const double* constant = nullptr;
    const double* constant2 = nullptr;
    const double* constant3 = nullptr;
};

/// A compiled formula: one expression in prefix order. An operator token is followed by its
/// left and then its right operand (unary minus by its one operand); a function token by its
/// hidden operands, its arguments living in the token's own arrays.
///
/// A formula that involves no text may also carry a numeric form, which the engine evaluates
/// without walking the tokens. The numeric form points into the tokens and reads their numbers
/// when it runs (so a factor changed in place is seen); adding a token drops it, and a copy
/// of the array comes without it.
class CTokenArray {
public:
    CTokenArray() = default;
    CTokenArray(const CTokenArray& other) : m_Tokens(other.m_Tokens) {}
    CTokenArray& operator=(const CTokenArray& other)
    {
        if (this != &other) {
            m_Tokens = other.m_Tokens;
            DropProgram();
        }
        return *this;
    }
    // The tokens keep their storage, so the numeric form moves with them.
    CTokenArray(CTokenArray&& other) noexcept
        : m_Tokens(std::move(other.m_Tokens)), m_Program(std::move(other.m_Program)),
          m_Quick(other.m_Quick)
    {
        other.DropProgram();
    }
    CTokenArray& operator=(CTokenArray&& other) noexcept
    {
        if (this != &other) {
            m_Tokens = std::move(other.m_Tokens);
            m_Program = std::move(other.m_Program);
            m_Quick = other.m_Quick;
            other.DropProgram();
        }
        return *this;
    }
    ~CTokenArray() = default;

    void Add(FormulaToken token)
    {
        DropProgram();
        m_Tokens.push_back(std::move(token));
    }
    int GetSize() const { return static_cast<int>(m_Tokens.size()); }
    bool IsEmpty() const { return m_Tokens.empty(); }
    FormulaToken& GetAt(int index) { return m_Tokens[static_cast<std::size_t>(index)]; }
    const FormulaToken& GetAt(int index) const { return m_Tokens[static_cast<std::size_t>(index)]; }

    const std::vector<NumericOp>& GetProgram() const { return m_Program; }
    const QuickStep& GetQuickStep() const { return m_Quick; }
    void SetProgram(std::vector<NumericOp> program, const QuickStep& quick = {})
    {
        m_Program = std::move(program);
        m_Quick = quick;
    }

private:
    void DropProgram()
    {
        m_Program.clear();
        m_Quick = {};
    }

    std::vector<FormulaToken> m_Tokens;
    std::vector<NumericOp> m_Program;
    QuickStep m_Quick;
};
