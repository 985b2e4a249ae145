// The formulas that tie a member to its group, "Parent.Width*f" and "Parent.Height*f", compiled
// straight into the tokens the parser would give: grouping writes four of them for every member
// and compiles each twice, which through the parser costs more than the rest of the command.

#include "core/cell.h"
#include "core/decimal_number.h"
#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "core/parent_product.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "platform/text/win_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

/// Digits with at most one point among them, beginning with a digit: a number the parser reads
/// as one operand, with no sign, exponent, unit or operator in it.
bool IsPlainDecimal(std::string_view text)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    bool point = false;
    for (const char c : text) {
        if (c == '.') {
            if (point)
                return false;
            point = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/// What a generated formula reads and multiplies by; none for any other text.
struct ParentProduct {
    CFigure* parent = nullptr;
    CCell* read = nullptr;
    double factor = 0;
};

/// The parent's side the formula reads, as the parser finds "Parent.Width" or
/// "Parent.Height"; none when the owner has no group to read (a page's root group has no cells).
std::optional<ParentProduct> FindParentSide(bool height, CFigure* owner)
{
    if (!owner)
        return std::nullopt;
    CFigure* parent = owner->GetParent();
    if (!parent || parent->GetId() == 0)
        return std::nullopt;
    // Constant tables: looked up once.
    static const std::optional<int> kWidthName = FindFormulaCellName("width");
    static const std::optional<int> kHeightName = FindFormulaCellName("height");
    const std::optional<int>& name = height ? kHeightName : kWidthName;
    CCell* read = name ? FindFigureCell(*parent, *name) : nullptr;
    if (!read)
        return std::nullopt;
    return ParentProduct{parent, read, 0};
}

std::optional<ParentProduct> FindParentProduct(const std::string& text, CFigure* owner)
{
    constexpr std::string_view kWidth = "Parent.Width*";
    constexpr std::string_view kHeight = "Parent.Height*";
    const std::string_view view(text);
    std::string_view factor;
    bool height = false;
    if (view.starts_with(kWidth)) {
        factor = view.substr(kWidth.size());
    } else if (view.starts_with(kHeight)) {
        factor = view.substr(kHeight.size());
        height = true;
    } else {
        return std::nullopt;
    }
    if (!owner || !IsPlainDecimal(factor))
        return std::nullopt;
    std::optional<ParentProduct> product = FindParentSide(height, owner);
    if (product)
        product->factor = ReadPlainDecimal(factor); // what the parser reads, bit for bit
    return product;
}

/// The cell's reads registered as a compile registers them.
void RegisterRead(CCell* cell, CFigure* owner, const ParentProduct& product)
{
    if (!cell)
        return;
    CLinkRegistry* links = owner->GetLinkRegistry();
    if (!links)
        return;
    if (g_bRemoveOldLinks)
        links->RemoveCell(cell);
    if (!cell->IsActionFormula()) {
        const std::array<FormulaLink, 1> reads{FormulaLink{product.parent, product.read}};
        links->AddDependants(reads, cell, owner);
    }
}

} // namespace

namespace {

/// The operator first, then its operands, as the parser gives them; the read and the factor
/// are filled in. A copy of it holds its three tokens in one block of their size, where adding
/// them one by one grows the block twice: grouping makes four of these for every member.
const CTokenArray& ParentProductPattern()
{
    static const CTokenArray pattern = [] {
        CTokenArray tokens;
        tokens.Add(FormulaToken::MakeArithmetic(ArithOp::Multiply));
        tokens.Add(FormulaToken::MakeCellReference(nullptr));
        tokens.Add(FormulaToken::MakeNumber(0.0));
        return tokens;
    }();
    return pattern;
}

std::unique_ptr<CTokenArray> BuildParentProduct(const ParentProduct& product, CCell* cell,
                                                CFigure* owner)
{
    // With room behind the tokens for the one step of their numeric form.
    const bool quick = product.read && typeid(*product.read) == typeid(CDoubleCell);
    auto tokens =
        CTokenArray::MakeWithRoom(ParentProductPattern(), NumericForm::SizeOf(1, quick));
    tokens->GetAt(1).cell = product.read;
    tokens->GetAt(2).value.number = product.factor;
    RegisterRead(cell, owner, product);
    return tokens;
}

bool HoldsParentProduct(const ParentProduct& product, const CTokenArray& tokens)
{
    if (tokens.GetSize() != 3 || tokens.GetProgram().empty())
        return false;
    const FormulaToken& op = tokens.GetAt(0);
    const FormulaToken& read = tokens.GetAt(1);
    const FormulaToken& factor = tokens.GetAt(2);
    return op.kind == TokenKind::Arithmetic && op.arithOp == ArithOp::Multiply &&
           read.kind == TokenKind::CellReference && factor.kind == TokenKind::Number &&
           product.read == read.cell &&
           std::bit_cast<std::uint64_t>(product.factor) ==
               std::bit_cast<std::uint64_t>(factor.value.number);
}

} // namespace

std::unique_ptr<CTokenArray> CFormulaEngine::CompileParentProduct(const std::string& text,
                                                                  CCell* cell, CFigure* owner)
{
    const std::optional<ParentProduct> product = FindParentProduct(text, owner);
    if (!product)
        return nullptr;
    std::unique_ptr<CTokenArray> tokens = BuildParentProduct(*product, cell, owner);
    BuildNumericForm(*tokens);
    return tokens;
}

std::unique_ptr<CTokenArray> CFormulaEngine::CompileParentProduct(bool height, double factor,
                                                                  CCell* cell, CFigure* owner)
{
    std::optional<ParentProduct> product = FindParentSide(height, owner);
    if (!product)
        return nullptr;
    product->factor = factor;
    std::unique_ptr<CTokenArray> tokens = BuildParentProduct(*product, cell, owner);
    BuildNumericForm(*tokens);
    return tokens;
}

bool CFormulaEngine::KeepParentProduct(const std::string& text, CCell* cell, CFigure* owner,
                                       const CTokenArray& tokens)
{
    if (tokens.GetSize() != 3 || tokens.GetProgram().empty())
        return false;
    const std::optional<ParentProduct> product = FindParentProduct(text, owner);
    if (!product || !HoldsParentProduct(*product, tokens))
        return false;
    RegisterRead(cell, owner, *product);
    return true;
}

bool CFormulaEngine::KeepParentProduct(bool height, double factor, CCell* cell, CFigure* owner,
                                       const CTokenArray& tokens)
{
    if (tokens.GetSize() != 3 || tokens.GetProgram().empty())
        return false;
    std::optional<ParentProduct> product = FindParentSide(height, owner);
    if (!product)
        return false;
    product->factor = factor;
    if (!HoldsParentProduct(*product, tokens))
        return false;
    RegisterRead(cell, owner, *product);
    return true;
}

namespace {

/// The factor as "%f" writes it, into the buffer; none when it does not fit.
std::string_view FixedSixDecimals(double factor, char (&buffer)[400])
{
    // The fixed form of the largest double has 309 digits before the point.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 6);
    if (error != std::errc())
        return {};
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

constexpr std::string_view ParentSideName(bool height)
{
    return height ? "Parent.Height" : "Parent.Width";
}

} // namespace

std::string FormatParentProduct(bool height, double factor)
{
    const std::string_view side = ParentSideName(height);
    char buffer[400];
    const std::string_view digits = FixedSixDecimals(factor, buffer);
    if (digits.empty())
        return FormatWin("%s*%f", std::string(side).c_str(), factor);
    std::string text;
    text.reserve(side.size() + 1 + digits.size());
    text.append(side);
    text += '*';
    text.append(digits);
    return text;
}

bool IsParentProductText(std::string_view text, bool height, double factor)
{
    const std::string_view side = ParentSideName(height);
    if (!text.starts_with(side) || text.size() <= side.size() || text[side.size()] != '*')
        return false;
    char buffer[400];
    const std::string_view digits = FixedSixDecimals(factor, buffer);
    return !digits.empty() && text.substr(side.size() + 1) == digits;
}

CCell* BindParentProduct(bool height, CCell* cell, CFigure* owner)
{
    const std::optional<ParentProduct> product = FindParentSide(height, owner);
    if (!product)
        return nullptr;
    RegisterRead(cell, owner, *product);
    return product->read;
}
