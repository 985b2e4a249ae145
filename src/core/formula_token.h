#pragma once

#include <cstddef>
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

enum class TokenKind : int {
    Comparison = 0,
    Arithmetic = 1,
    CellReference = 2,
    TextReference = 3, // the TheText cell of a text block
    FigureReference = 4,
    FunctionCall = 5,
    Number = 6,
    String = 7,
};

enum class CompareOp : int { Greater = 0, GreaterEqual, Less, LessEqual, Equal, NotEqual };

enum class ArithOp : int { Add = 0, Subtract, Multiply, Divide, Negate };

/// One element of a compiled formula. Fields a kind does not use stay at their defaults.
struct FormulaToken {
    TokenKind kind = TokenKind::Number;
    CellValue value;           // Number and String literals
    CCell* cell = nullptr;     // CellReference and TextReference; not owned
    CFigure* figure = nullptr; // FigureReference; not owned
    int functionIndex = 0;     // FunctionCall: index into the function table
    ArithOp arithOp = ArithOp::Add;
    CompareOp compareOp = CompareOp::Greater;
    std::vector<CTokenArray> arguments; // FunctionCall: one compiled array per argument

    static FormulaToken MakeNumber(double number);
    static FormulaToken MakeString(std::string text);
    static FormulaToken MakeArithmetic(ArithOp op);
    static FormulaToken MakeComparison(CompareOp op);
    static FormulaToken MakeCellReference(CCell* referencedCell);
};

/// A compiled formula: one expression in prefix order. An operator token is followed by its
/// left and then its right operand (unary minus by its one operand); a function token by its
/// hidden operands, its arguments living in the token's own arrays.
class CTokenArray {
public:
    void Add(FormulaToken token) { m_Tokens.push_back(std::move(token)); }
    int GetSize() const { return static_cast<int>(m_Tokens.size()); }
    bool IsEmpty() const { return m_Tokens.empty(); }
    FormulaToken& GetAt(int index) { return m_Tokens[static_cast<std::size_t>(index)]; }
    const FormulaToken& GetAt(int index) const { return m_Tokens[static_cast<std::size_t>(index)]; }

private:
    std::vector<FormulaToken> m_Tokens;
};
