#include "core/formula_token.h"

#include <utility>

FormulaToken FormulaToken::MakeNumber(double number)
{
    FormulaToken token;
    token.kind = TokenKind::Number;
    token.value.number = number;
    return token;
}

FormulaToken FormulaToken::MakeString(std::string text)
{
    FormulaToken token;
    token.kind = TokenKind::String;
    token.value.text = std::move(text);
    token.value.isNumber = 0;
    return token;
}

FormulaToken FormulaToken::MakeArithmetic(ArithOp op)
{
    FormulaToken token;
    token.kind = TokenKind::Arithmetic;
    token.arithOp = op;
    return token;
}

FormulaToken FormulaToken::MakeComparison(CompareOp op)
{
    FormulaToken token;
    token.kind = TokenKind::Comparison;
    token.compareOp = op;
    return token;
}

FormulaToken FormulaToken::MakeCellReference(CCell* referencedCell)
{
    FormulaToken token;
    token.kind = TokenKind::CellReference;
    token.cell = referencedCell;
    return token;
}

FormulaToken FormulaToken::MakeTextReference(CCell* referencedCell)
{
    FormulaToken token;
    token.kind = TokenKind::TextReference;
    token.cell = referencedCell;
    return token;
}

FormulaToken FormulaToken::MakeFigureReference(CFigure* figure, double handle)
{
    FormulaToken token;
    token.kind = TokenKind::FigureReference;
    token.figure = figure;
    token.value.number = handle;
    return token;
}

FormulaToken FormulaToken::MakeFunctionCall(int functionIndex)
{
    FormulaToken token;
    token.kind = TokenKind::FunctionCall;
    token.functionIndex = functionIndex;
    return token;
}

// The small fields share the first eight bytes.
static_assert(sizeof(FormulaToken) <= 96);
