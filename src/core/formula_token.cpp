#include "core/formula_token.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The steps are copied into the block's tail as plain bytes would be, and the block is freed
// without running destructors.
static_assert(std::is_trivially_copyable_v<NumericOp> && std::is_trivially_destructible_v<NumericOp>);
static_assert(std::is_trivially_destructible_v<QuickStep>);
static_assert(std::is_trivially_copyable_v<QuickStep>);
static_assert(sizeof(NumericForm) == 8 && alignof(NumericForm) >= alignof(QuickStep) &&
              alignof(NumericForm) >= alignof(NumericOp) &&
              sizeof(QuickStep) % alignof(NumericOp) == 0);

namespace {

std::size_t StepsOffset(bool hasQuick)
{
    return sizeof(NumericForm) + (hasQuick ? sizeof(QuickStep) : 0);
}

} // namespace

NumericForm* NumericForm::Make(std::span<const NumericOp> steps, const QuickStep& quick)
{
    const bool hasQuick = quick.form != NumericOp::NotQuick;
    const std::size_t offset = StepsOffset(hasQuick);
    void* block = ::operator new(offset + steps.size() * sizeof(NumericOp));
    auto* form = new (block) NumericForm(static_cast<std::uint32_t>(steps.size()), hasQuick,
                                         static_cast<std::uint8_t>(offset));
    if (hasQuick)
        new (form + 1) QuickStep(quick);
    std::uninitialized_copy(steps.begin(), steps.end(),
                            reinterpret_cast<NumericOp*>(static_cast<char*>(block) + offset));
    return form;
}

void NumericForm::Free(NumericForm* form) noexcept
{
    if (!form)
        return;
    form->~NumericForm();
    ::operator delete(static_cast<void*>(form));
}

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

FormulaToken FormulaToken::MakeFigureReference(double handle)
{
    FormulaToken token;
    token.kind = TokenKind::FigureReference;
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
static_assert(sizeof(FormulaToken) <= 40);
static_assert(sizeof(NumericOp) <= 56);
