/*
 * Turns the words of a formula into table indexes, and numbers with units into document units.
 * Function, cell and section entries carry the hash of their name; a search hashes the written
 * word the same way, compares hashes first and characters second. An entry's position is its
 * number in the header's enums, so tables and enums must change together. Functions have their own
 * search, while cell, section and row-cell names share an exact one over a range of a table. Units
 * have no hash and are found by abbreviation.
 */
#include "core/formula_names.h"

#include "core/decimal_number.h"

#include <cstdint>
#include <string>

namespace {

// For "pi" the hash starts at 112, doubles to 224 and is XORed with 105, giving 137. The work is
// done unsigned, so bits shifted past the 32nd are simply lost.
constexpr int HashOf(std::string_view name)
{
    std::uint32_t hash = 0;
    for (const char c : name) {
        // Fixes the sign whatever plain char is on the platform: the byte 0xE9 becomes -23, and
        // its sign extension flips the upper 24 bits of the hash too.
        const auto signedByte = static_cast<std::int32_t>(static_cast<signed char>(c));
        hash = (hash << 1) ^ static_cast<std::uint32_t>(signedByte);
    }
    if (hash & 0x80000000u)
        hash = 0u - hash; // the negation of a negative hash; -2^31 stays as it is
    return static_cast<int>(hash);
}

// The hash is derived from the name in the same call, so the two cannot disagree.
constexpr FormulaFunctionInfo Function(std::string_view name, int argumentCount,
                                       HiddenOperands hidden = HiddenOperands::None)
{
    return {name, argumentCount, hidden, HashOf(name)};
}

constexpr FormulaNameInfo Name(std::string_view name)
{
    return {name, HashOf(name)};
}

constexpr HiddenOperands kFigure = HiddenOperands::Figure;

// Searches from first to last, both included, and returns the index in the whole table, not the
// offset within the range. The caller must keep the range inside the table.
template <std::size_t N>
std::optional<int> FindExactName(const std::array<FormulaNameInfo, N>& table, int first, int last,
                                 std::string_view name)
{
    const int hash = HashOf(name);
    for (int index = first; index <= last; ++index) {
        const FormulaNameInfo& entry = table[static_cast<std::size_t>(index)];
        if (entry.hash == hash && entry.name == name)
            return index;
    }
    return std::nullopt;
}

// Blanks after the word stay, so "mm " matches no abbreviation. The result is a view into the
// caller's text and must not outlive it.
std::string_view TrimUnitText(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '.')
        text.remove_suffix(1);
    return text;
}

} // namespace

int HashFormulaName(std::string_view name)
{
    return HashOf(name);
}

// The rows must stand in the order of the FormulaFunction enum. The count covers written arguments
// only: "pagename" has 0 and still receives a figure as a hidden operand.
const std::array<FormulaFunctionInfo, kFormulaFunctionCount> FormulaFunctionTable = {{
    Function("abs", 1),
    Function("acos", 1),
    Function("and", 2),
    Function("ang360", 1),
    Function("asin", 1),
    Function("atan", 1),
    Function("atan2", 2),
    Function("if", 3),
    Function("not", 1),
    Function("or", 2),
    Function("cos", 1),
    Function("cosh", 1),
    Function("deg", 1),
    Function("ln", 1),
    Function("lg10", 1),
    Function("max", 2),
    Function("min", 2),
    Function("pi", 0),
    Function("pow", 2),
    Function("rad", 1),
    Function("rand", 0),
    Function("sign", 1),
    Function("sin", 1),
    Function("sinh", 1),
    Function("sqrt", 1),
    Function("tan", 1),
    Function("tanh", 1),
    Function("worldx", 2, kFigure),
    Function("worldy", 2, kFigure),
    Function("localx", 2, kFigure),
    Function("localy", 2, kFigure),
    Function("hip", 2),
    Function("fabs", 1),
    Function("ellipse_aspect", 4, HiddenOperands::FigureCell),
    Function("ellipse_angle", 4, HiddenOperands::FigureCell),
    Function("textwidth", 1, kFigure),
    Function("textheight", 2, kFigure),
    Function("setf", 2, HiddenOperands::CellFigure),
    Function("centerx", 0, kFigure),
    Function("centery", 0, kFigure),
    Function("mod", 2),
    Function("floor", 1),
    Function("evaltext", 1),
    Function("valtotext", 1),
    Function("valtotextmes", 1),
    Function("time", 0),
    Function("date", 0),
    Function("textleft", 2),
    Function("textright", 2),
    Function("textlength", 1),
    Function("xor", 2),
    Function("gravity", 3),
    Function("autorname", 0, kFigure),
    Function("companyname", 0, kFigure),
    Function("title", 0, kFigure),
    Function("filename", 0, kFigure),
    Function("pagename", 0, kFigure),
    Function("circle_centerx", 6),
    Function("circle_centery", 6),
    Function("hyp", 2),
    Function("pagenumber", 0, kFigure),
    Function("pagescount", 0, kFigure),
    Function("fullfilename", 0, kFigure),
    Function("scale", 0, kFigure),
    Function("circles3rd_x", 5),
    Function("circles3rd_y", 5),
    Function("pagewidth", 0, kFigure),
    Function("pageheight", 0, kFigure),
    Function("measure", 0, kFigure),
    Function("cut", 2),
    Function("round", 2),
    Function("authorname", 0, kFigure),
}};

// Ties the last enumerator to the table size; the order of the rows is not checked and must be
// kept by hand.
static_assert(kFunctionAuthorName + 1 == kFormulaFunctionCount, "one name per function");
// Both sides are 27: the last row-cell number and the distance from index 10 to index 37.
static_assert(kRowYBehaviour == kLastRowCellName - kFirstRowCellName, "one name per row cell");

// "textwidth", "textheight" and "scale" are function names as well, so the table that is searched
// decides the meaning.
const std::array<FormulaNameInfo, kFormulaCellNameCount> FormulaCellNameTable = {{
    Name("height"),        Name("width"),       Name("beginx"),       Name("beginy"),
    Name("endx"),          Name("endy"),        Name("angle"),        Name("locpinx"),
    Name("locpiny"),       Name("originx"),     Name("originy"),      Name("textwidth"),
    Name("textheight"),    Name("thetext"),     Name("flipx"),        Name("flipy"),
    Name("textoriginx"),   Name("textoriginy"), Name("true"),         Name("false"),
    Name("fillforegnd"),   Name("textangle"),   Name("textpinx"),     Name("textpiny"),
    Name("verticalalign"), Name("topmargin"),   Name("bottommargin"), Name("leftmargin"),
    Name("rightmargin"),   Name("textbkgnd"),   Name("showtext"),     Name("scale"),
}};

// The two spellings of the behaviour cells are separate entries with separate numbers: "xbehavior"
// is row cell 11 and "xbehaviour" is 26.
const std::array<FormulaNameInfo, kFormulaSectionNameCount> FormulaSectionNameTable = {{
    Name("geometry"), Name("variables"),  Name("controls"),   Name("item"),    Name("connect"),
    Name("char"),     Name("para"),       Name("actions"),    Name("parent"),  Name("child"),
    Name("x"),        Name("y"),          Name("a"),          Name("b"),       Name("c"),
    Name("d"),        Name("id"),         Name("visible"),    Name("filled"),  Name("xdyn"),
    Name("ydyn"),     Name("xbehavior"),  Name("ybehavior"),  Name("font"),    Name("size"),
    Name("color"),    Name("style"),      Name("firstind"),   Name("leftind"), Name("rightind"),
    Name("halign"),   Name("action"),     Name("menu"),       Name("prompt"),  Name("checked"),
    Name("disabled"), Name("xbehaviour"), Name("ybehaviour"), Name("objid"),
}};

// The three foot rows differ only in name, as do the two inch rows. A written suffix finds the
// first of them, while a drawing's unit index can mean any one.
const std::array<UnitInfo, kUnitCount> UnitTable = {{
    {"yards", 9150, "yd"},
    {"feet, decimal", 3050, "ft"},
    {"feet, decimal inches", 3050, "ft"},
    {"feet, fractional inches", 3050, "ft"},
    {"inches, decimal", 254, "in"},
    {"inches, fractional", 254, "in"},
    {"meters", 10000, "m"},
    {"centimeters", 100, "cm"},
    {"millimeters", 10, "mm"},
    {"kilometers", 10000000, "km"},
    {"miles", 18520000, "mi"},
    {"degrees", 0.01745329251994, "deg"},
    {"points", 3.52777777777778, "pt"},
    {"radians", 1, "rad"},
}};

std::optional<int> FindFormulaFunction(std::string_view writtenName)
{
    // The characters are compared over the written name's length only, after the hash.
    const int hash = HashOf(writtenName);
    for (int index = 0; index < kFormulaFunctionCount; ++index) {
        const FormulaFunctionInfo& entry = FormulaFunctionTable[static_cast<std::size_t>(index)];
        // The hash keeps a shorter word from matching a longer name: "sin" hashes to 368 and
        // "sinh" to 648. A word longer than the entry fails the comparison, as substr stops at the
        // end of the name.
        if (entry.hash == hash && entry.name.substr(0, writtenName.size()) == writtenName)
            return index;
    }
    return std::nullopt;
}

std::optional<int> FindFormulaCellName(std::string_view name)
{
    return FindExactName(FormulaCellNameTable, 0, kFormulaCellNameCount - 1, name);
}

// The range ends at "actions", so "parent", "child" and the row-cell names are not taken for
// sections.
std::optional<int> FindFormulaSectionName(std::string_view name)
{
    return FindExactName(FormulaSectionNameTable, kSectionGeometry, kSectionActions, name);
}

std::optional<int> FindFormulaRowCellName(std::string_view name)
{
    const auto index =
        FindExactName(FormulaSectionNameTable, kFirstRowCellName, kLastRowCellName, name);
    if (!index)
        return std::nullopt;
    // "y" stands at table index 11 and becomes 1, the value of kRowY.
    return *index - kFirstRowCellName;
}

int FindUnitSuffix(std::string_view text)
{
    const std::string_view word = TrimUnitText(text);
    for (int index = 0; index < kUnitCount; ++index) {
        // The caller must subtract 1 before indexing the table: "mm" is row 8 and gives 9.
        if (UnitTable[static_cast<std::size_t>(index)].abbreviation == word)
            return index + 1;
    }
    return -1;
}

std::optional<double> ParseNumberWithUnit(std::string_view text)
{
    std::string number(text);
    // Works on a copy, as the view cannot be changed. "2,5cm" becomes "2.5cm", which gives 2.5
    // times 100, or 250.
    if (const auto comma = number.find(','); comma != std::string::npos)
        number[comma] = '.';
    const LeadingNumber leading = ReadLeadingNumber(number);
    const std::string_view rest = std::string_view(number).substr(leading.length);
    // Only a rest of no characters means a plain number. Blanks alone are trimmed to nothing,
    // match no abbreviation and give none.
    if (rest.empty())
        return leading.value;
    const int unit = FindUnitSuffix(rest);
    if (unit < 0)
        return std::nullopt;
    return leading.value * UnitTable[static_cast<std::size_t>(unit - 1)].factor;
}
