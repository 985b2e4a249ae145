// Cell names in formula syntax, resolved at run time (the names SETF computes).

#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figures/group_figure.h"

#include <string>

namespace {

// Looks at the first character only: "1+width" is turned away before any lookup, while "width"
// goes on.
bool BeginsOperandOtherThanName(char c)
{
    return (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '(' || c == '_' || c == '"';
}

CCell* Found(CCell* cell, int cellRelation, CFigure* scope, CFigure** figure, int* relation)
{
    if (!cell)
        return nullptr;
    *figure = scope;
    // With no relation to report, *relation keeps what the caller put there, so a caller that
    // reads it must set it first.
    if (relation && cellRelation != CellRelation::None)
        *relation = cellRelation;
    return cell;
}

CCell* ResolvePlainName(std::string_view name, CFigure* scope, CFigure** figure, int* relation)
{
    const std::optional<int> index = FindFormulaCellName(name);
    if (!index)
        return nullptr;
    return Found(FindFigureCell(*scope, *index), RelationOfFigureCell(*scope, *index), scope,
                 figure, relation);
}

// The member a Child<n>. prefix moves to; none when there is no such member.
CFigure* ChildOf(CFigure& scope, int number)
{
    // Members count from 1 in a name and from 0 in the group: child3 takes index 2, and child0
    // gives none. The test for number < 1 comes before the cast, which would turn a negative
    // number into a huge one.
    auto* group = dynamic_cast<CGroupFigure*>(&scope);
    if (!group || scope.GetType() != FigureType::Group || number < 1 ||
        static_cast<std::size_t>(number) > group->GetChildCount())
        return nullptr;
    return group->GetChild(static_cast<std::size_t>(number - 1));
}

} // namespace

// *figure is the starting scope on entry and the figure holding the cell on success. Only Found
// writes it, so a failed lookup leaves it as it was.
CCell* CFormulaEngine::ResolveCellName(const std::string& name, CFigure** figure, int* relation)
{
    if (!figure || !*figure)
        return nullptr;
    std::string text = name;
    NormalizeText(text);
    if (text.empty() || BeginsOperandOtherThanName(text.front()))
        return nullptr;

    // Prefixes are taken one after the other; each moves the scope for the rest.
    CFigure* scope = *figure;
    // A view into the local text, which must stay unchanged while the loop cuts prefixes off it.
    // In "parent.child2.width" the scope moves to the parent, then to its second member, and
    // "width" is looked up there.
    std::string_view rest = text;
    for (;;) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos)
            return ResolvePlainName(rest, scope, figure, relation);
        const std::string_view head = rest.substr(0, dot);
        rest.remove_prefix(dot + 1);
        if (head == "parent") {
            // Unlike the compiler, no id is asked of the parent: the page root is reached too.
            scope = scope->GetParent();
            if (!scope)
                return nullptr;
            continue;
        }
        const NameAndNumber qualifier = SplitNameNumber(head);
        if (!qualifier.ok)
            return nullptr;
        if (qualifier.name == "child") {
            scope = ChildOf(*scope, qualifier.number);
            if (!scope)
                return nullptr;
            continue;
        }
        if (qualifier.name == "objid") {
            const CPage* page = scope->GetPage();
            // A rest beginning with 1 to 9 is refused, so "objid3.5" names no cell. The id is
            // searched on the whole page, so the scope reached so far matters only for its page.
            if ((!rest.empty() && rest.front() >= '1' && rest.front() <= '9') || !page ||
                qualifier.number < 1 || qualifier.number > page->GetIdCounter())
                return nullptr;
            scope = FindFigureById(*page, qualifier.number);
            if (!scope)
                return nullptr;
            continue;
        }
        // Any other prefix must be a section and ends the walk: "geometry1.x2" asks section number
        // 1 for the x cell of row 2.
        const std::optional<int> section = FindFormulaSectionName(qualifier.name);
        const NameAndNumber row = SplitNameNumber(rest);
        const std::optional<int> rowCell = FindFormulaRowCellName(row.name);
        if (!section || !row.ok || !rowCell || *section == kSectionItem)
            return nullptr;
        const SectionCell found =
            FindSectionCell(*scope, *section, qualifier.number, *rowCell, row.number);
        return Found(found.cell, found.relation, scope, figure, relation);
    }
}
