// The formulas that close an outline on its first point, "Geometry<n>.X1" and "Geometry<n>.Y1"
// in the section's last row, compiled straight into the token the parser would give: a drawing
// broken into shapes writes two of them for every closed outline.

#include "core/cell.h"
#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "figure/figure.h"
#include "figure/link_registry.h"

#include <array>
#include <optional>
#include <typeinfo>
#include <string_view>

namespace {

/// The section number and the row cell (kRowX or kRowY) of "Geometry<n>.X1" or
/// "Geometry<n>.Y1" written just so: n without leading zeros, no spaces, this case. Any other
/// spelling, which the parser may still read, is left to it.
struct SectionStart {
    int section = 0;
    int rowCell = 0;
};

std::optional<SectionStart> ReadSectionStart(std::string_view text)
{
    constexpr std::string_view kPrefix = "Geometry";
    constexpr std::size_t kMaxDigits = 6; // more sections than any figure holds
    if (!text.starts_with(kPrefix))
        return std::nullopt;
    text.remove_prefix(kPrefix.size());
    std::size_t digits = 0;
    int section = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == kMaxDigits)
            return std::nullopt;
        section = section * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || text.front() == '0')
        return std::nullopt;
    text.remove_prefix(digits);
    if (text == ".X1")
        return SectionStart{section, kRowX};
    if (text == ".Y1")
        return SectionStart{section, kRowY};
    return std::nullopt;
}

} // namespace

std::unique_ptr<CTokenArray> CFormulaEngine::CompileSectionStart(const std::string& text,
                                                                 CCell* cell, CFigure* owner)
{
    if (!owner)
        return nullptr;
    const std::optional<SectionStart> start = ReadSectionStart(text);
    if (!start)
        return nullptr;
    const SectionCell found =
        FindSectionCell(*owner, kSectionGeometry, start->section, start->rowCell, 1);
    if (!found.cell)
        return nullptr;
    // One block for the array, its token and the one step of its numeric form.
    static const CTokenArray pattern = [] {
        CTokenArray reference;
        reference.Add(FormulaToken::MakeCellReference(nullptr));
        return reference;
    }();
    const bool quick = typeid(*found.cell) == typeid(CDoubleCell);
    auto tokens = CTokenArray::MakeWithRoom(pattern, NumericForm::SizeOf(1, quick));
    tokens->GetAt(0).cell = found.cell;
    // The read is registered as a compile registers it: the owner is the scope the name is
    // looked up in and the figure that holds the cell.
    if (cell) {
        if (CLinkRegistry* links = owner->GetLinkRegistry()) {
            if (g_bRemoveOldLinks)
                links->RemoveCell(cell);
            if (!cell->IsActionFormula()) {
                const std::array<FormulaLink, 1> reads{FormulaLink{owner, found.cell}};
                links->AddDependants(reads, cell, owner);
            }
        }
    }
    BuildNumericForm(*tokens);
    return tokens;
}
