#include "core/formula_token.h"

#include <utility>

const std::string& TokenValue::Text() const
{
    static const std::string empty;
    return m_Text ? *m_Text : empty;
}

void TokenValue::SetText(std::string text)
{
    if (m_Text)
        *m_Text = std::move(text);
    else
        m_Text = std::make_unique<std::string>(std::move(text));
}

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
    token.value.SetText(std::move(text));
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

// The small fields share the first eight bytes; the rare parts are a pointer each.
static_assert(sizeof(FormulaToken) <= 48);
static_assert(sizeof(NumericOp) <= 72);
