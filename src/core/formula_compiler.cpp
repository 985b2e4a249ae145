// The formula compiler: a recursive-descent parser that splits the normalised text at operator
// characters instead of reading a stream of tokens, and emits a token array in prefix order.

#include "core/cell.h"
#include "core/format_groups.h"
#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "core/int_to_int_map.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figure/figure_handles.h"
#include "figure/link_registry.h"
#include "figures/group_figure.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// Matched with its capitals, so a search for it has to run on the text as written: after
// NormalizeText the same word reads "objid", the form ParseQualifiedName compares with.
constexpr std::string_view kObjIdMarker = "ObjID";

// Counts the parse levels under way, so that no text can nest the parser beyond the bound.
class CParseDepth {
public:
    // Counts the level even when it turns out too deep; the destructor takes it back on every way
    // out, so the parse methods can return early without restoring the counter.
    explicit CParseDepth(int& depth) : m_Depth(depth) { ++m_Depth; }
    CParseDepth(const CParseDepth&) = delete;
    CParseDepth& operator=(const CParseDepth&) = delete;
    ~CParseDepth() { --m_Depth; }

    // The level asking is already counted, so exactly kMaxParseDepth levels may be open at once.
    bool IsTooDeep() const { return m_Depth > CFormulaEngine::kMaxParseDepth; }

private:
    int& m_Depth;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLeadingDigit(char c)
{
    return c >= '1' && c <= '9';
}

// Callers must pass one of the four signs, since whatever is not "+", "-" or "*" is taken as a
// division.
ArithOp ArithOpOf(char c)
{
    switch (c) {
    case '+': return ArithOp::Add;
    case '-': return ArithOp::Subtract;
    case '*': return ArithOp::Multiply;
    default: return ArithOp::Divide;
    }
}

// Handles are 32-bit, so a double holds them exactly.
double HandleNumber(DWORD handle)
{
    return static_cast<double>(handle);
}

FormulaToken HandleToken(DWORD handle)
{
    return FormulaToken::MakeNumber(HandleNumber(handle));
}

// Null when there is no figure, no context or no drawing, so callers must test the result before
// using a cell of it.
CDrawing* DrawingOf(const CFigure* figure)
{
    const CDrawContext* context = figure ? figure->GetContext() : nullptr;
    return context ? context->GetDrawing() : nullptr;
}

// The decimal integer at the front of the text as the C runtime's atoi reads it (leading
// blanks, a sign, digits); 0 when there is none or it does not fit.
struct LeadingInteger {
    // The digit offsets count from the start of the text given and leave out the sign, so that a
    // caller can replace the digits alone.
    int value = 0;
    std::size_t digitsBegin = 0;
    std::size_t digitsEnd = 0;
};

// On "  -12.x" the blanks and the sign are passed, the digits span offsets 3 to 5 and the value is
// -12.
LeadingInteger ReadLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    LeadingInteger result{0, i, i};
    long long number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number = number * 10 + (text[i] - '0');
        // Tested per digit, so `number` cannot overflow however long the text is. The empty result
        // also sets both digit offsets back to 0.
        if (number > 0x7FFFFFFF)
            return {}; // does not fit: reads as no number
    }
    result.digitsEnd = i;
    result.value = static_cast<int>(negative ? -number : number);
    return result;
}

// Looks at the first occurrence of the marker only. A missing marker, a missing number and the
// number 0 all give -1, so a caller cannot tell them apart.
int ReadNumberAfter(std::string_view text, std::string_view marker)
{
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos)
        return -1;
    const int number = ReadLeadingInteger(text.substr(at + marker.size())).value;
    return number == 0 ? -1 : number;
}

} // namespace

// ---- Text routines

void CFormulaEngine::NormalizeText(std::string& text)
{
    // Rewrites the text in place: `kept` is never ahead of the character being read, so nothing is
    // overwritten before it has been seen. The text = Width * "A b" becomes =width*"A b", with
    // case and blanks inside the quotes unchanged.
    bool outsideQuotes = true;
    std::size_t kept = 0;
    for (const char c : text) {
        if (c == '"')
            outsideQuotes = !outsideQuotes;
        if (outsideQuotes && c == ' ')
            continue;
        // Lowers A to Z by arithmetic, independent of the locale, and leaves all other bytes as
        // they are.
        text[kept++] = outsideQuotes && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    text.resize(kept);
}

// ParseAdditive asks this about the character before a minus: after an operator the minus is a
// sign, otherwise a subtraction.
BOOL CFormulaEngine::IsOperatorChar(char c)
{
    switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '=': return TRUE;
    default: return FALSE;
    }
}

void CFormulaEngine::TrimBlanks(std::string& text)
{
    // A text of blanks alone is emptied here, so the erasures below can count on finding a
    // character to keep. Tabs are not blanks for this routine.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

// For "2*ObjID7.Width" the result is 7. It works on text as written, not on normalised text.
int CFormulaEngine::GetObjIdNumber(std::string_view text)
{
    return ReadNumberAfter(text, kObjIdMarker);
}

// Gives 3 for "Connect.X3", and -1 when no number other than 0 follows the name.
int CFormulaEngine::GetConnectXNumber(std::string_view text)
{
    return ReadNumberAfter(text, "Connect.X");
}

int CFormulaEngine::GetConnectYNumber(std::string_view text)
{
    return ReadNumberAfter(text, "Connect.Y");
}

// TRUE together with an empty text tells the caller to drop the formula; TRUE with a text means
// that at least one id was replaced. With the pair 5 to 12, "ObjID5.Width+1" becomes
// "ObjID12.Width+1".
BOOL CFormulaEngine::RenumberObjIds(std::string& text, const CIntToIntMap* map)
{
    if (!map)
        return FALSE;
    BOOL changed = FALSE;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(kObjIdMarker, from);
        if (at == std::string::npos)
            break;
        const std::size_t numberAt = at + kObjIdMarker.size();
        // The id has to be followed by a dot somewhere, and the number is read from the stretch
        // before that dot alone.
        const std::size_t dot = text.find('.', numberAt);
        if (dot == std::string::npos)
            break;
        const LeadingInteger old =
            ReadLeadingInteger(std::string_view(text).substr(numberAt, dot - numberAt));
        // A marker without a number ends the walk; replacements made before it stay, and `changed`
        // still reports them.
        if (old.value == 0)
            break;
        const int renumbered = LookupIdPair(old.value, map->GetPairs());
        if (renumbered == -1) {
            text.clear(); // an id the paste does not know: the formula cannot stand
            return TRUE;
        }
        const std::string digits = std::to_string(renumbered);
        text.replace(numberAt + old.digitsBegin, old.digitsEnd - old.digitsBegin, digits);
        // The new number may be longer or shorter than the old (9 to 10), so the next search
        // starts behind the new digits. It must also lie past this marker, or the same id would be
        // found and mapped a second time.
        from = numberAt + old.digitsBegin + digits.size();
        changed = TRUE;
    }
    return changed;
}

// ---- Compile

std::unique_ptr<CTokenArray> CFormulaEngine::Compile(const std::string& text, CCell* cell,
                                                     CFigure* owner)
{
    // Three ways lead to the tokens: the text as written is known, its normalised form is known,
    // or it is parsed. The first two copy a template and bind it to the owner. Null is returned
    // for an empty text, one that is too long, one emptied by renumbering or normalising, and one
    // that does not parse.
    if (text.empty())
        return nullptr;
    const CDrawContext* context = owner ? owner->GetContext() : nullptr;
    const CIntToIntMap* renumbering = context ? context->GetIdRenumberMap() : nullptr;
    // A text compiled through a template before, written just so, takes the template without
    // being normalised again, unless ids are being renumbered (which may rewrite it).
    Template* kept = owner && !renumbering ? FindWrittenText(text) : nullptr;
    if (kept) {
        // ResolveTemplate looks names up in m_pOwner, so the owner is set just for that call. An
        // owner lacking one of the cells, such as a figure without a text block, sends the text
        // down the ordinary way below.
        m_pOwner = owner;
        if (!ResolveTemplate(*kept))
            kept = nullptr;
        m_pOwner = nullptr;
    }
    if (!kept) {
        // The text is worked on in the engine's own buffer, which keeps its room from one
        // compile to the next; `text` is not read after this copy (it may be the cell's text,
        // which a renumbering below replaces).
        std::string& source = m_Text;
        source.assign(text);
        if (RenumberObjIds(source, renumbering)) {
            if (source.empty())
                return nullptr;
            // The cell's stored text follows the renumbering, so that it names the same figures as
            // the tokens compiled from it.
            if (cell)
                cell->SetFormulaText(source);
        }
        // Measured after renumbering, which can lengthen the text, and before normalising, so
        // blanks count towards the limit.
        if (source.size() > static_cast<std::size_t>(kMaxFormulaLength))
            return nullptr;
        NormalizeText(source);
    }
    // References are gathered here during the parse or the binding and are registered only once
    // the compile has succeeded, so a formula that fails halfway adds no links.
    m_Links.clear();
    // When the written text was known, m_Text still holds what an earlier compile left in it. That
    // is why this test and the one for the guard read it only without `kept`.
    if (!kept && m_Text.empty())
        return nullptr;

    // The owner stays fixed for the whole compile, while the scope moves to another figure when a
    // qualifier such as "parent" is parsed.
    m_pOwner = owner;
    m_pScope = owner;
    m_pCell = cell;
    m_ParseDepth = 0;
    std::unique_ptr<CTokenArray> tokens;
    int start = 0;
    // A leading "=" marks the cell as guarded and is not parsed: "=width*2" is compiled from its
    // second character. The mark is set before the parse and stays if the parse then fails.
    if (kept ? kept->guarded : m_Text.front() == '=') {
        start = 1;
        if (cell)
            cell->SetGuarded(TRUE);
    }

    bool compiled = false;
    if (!kept) {
        // The lookup by normalised text lets "Width * 2" and "width*2" share one template. Without
        // an owner there is nothing to resolve names in, so no template is tried.
        const auto found = owner ? m_Templates.find(m_Text) : m_Templates.end();
        if (found != m_Templates.end() && ResolveTemplate(found->second)) {
            kept = &found->second;
        } else {
            // Has to run before the parse, because the group scanners read the tables it fills for
            // this m_Text.
            MatchParentheses();
            tokens = std::make_unique<CTokenArray>();
            // Starts as permission and is withdrawn by the parse as soon as it meets something
            // that a list of the owner's own cell names cannot express.
            m_TemplateAllowed = owner != nullptr && m_Text.size() <= kMaxTemplateText;
            m_TemplateNames.clear();
            const int length = static_cast<int>(m_Text.size());
            compiled = ParseComparison(start, length - start, *tokens);
            Template* made = nullptr;
            // When a template was found but did not fit this owner, it is left alone, as it can
            // still serve figures that have the cells.
            if (compiled && m_TemplateAllowed && found == m_Templates.end())
                made = KeepTemplate(m_Text, *tokens);
            m_TemplateAllowed = false;
            // Under renumbering the written text and the text compiled can name different ids, and
            // `text` may have been replaced along with the cell's own; so neither is remembered
            // then.
            if (made && !renumbering)
                KeepWrittenText(text, *made);
        }
        if (kept && !renumbering)
            KeepWrittenText(text, *kept);
    }
    if (kept) {
        // One block for the array, its tokens and the numeric form of the whole.
        tokens = CTokenArray::MakeWithRoom(kept->tokens, KeptFormRoom(*kept));
        // Relies on m_TemplateCells as the successful ResolveTemplate left it; no other resolve
        // may come between the two.
        BindTemplate(*kept, *tokens);
        compiled = true;
    }
    if (compiled && cell) {
        if (CLinkRegistry* links = owner ? owner->GetLinkRegistry() : nullptr) {
            // The cell's links from its former formula go first; otherwise it would go on
            // depending on cells the new text no longer names.
            if (g_bRemoveOldLinks)
                links->RemoveCell(cell);
            // An action formula is compiled like any other but not linked to the cells it reads,
            // so a change of those cells does not reach it through the registry.
            if (!cell->IsActionFormula())
                links->AddDependants(m_Links, cell, owner);
        }
    }
    m_Links.clear();
    // The engine outlives this compile, so it keeps no pointer to the figure or the cell.
    m_pOwner = m_pScope = nullptr;
    m_pCell = nullptr;
    if (!compiled)
        return nullptr;
    // A template that already knows its numeric forms hands them over; otherwise they are built
    // from the tokens and kept for the next use. A text parsed just now has `kept` null, so its
    // template gets its forms from the first compile that binds it.
    if (kept && kept->formsKnown) {
        ApplyNumericForms(*kept, *tokens);
    } else {
        BuildNumericForm(*tokens);
        if (kept)
            KeepNumericForms(*kept, *tokens);
    }
    return tokens;
}

// Only collects the pair and returns its index in the list; Compile passes the whole list to the
// registry later. A null figure stands for a cell that belongs to the drawing.
int CFormulaEngine::AddReference(CFigure* figure, CCell* cell)
{
    m_Links.push_back({figure, cell});
    return static_cast<int>(m_Links.size()) - 1;
}

// ---- Templates

bool CFormulaEngine::ResolveTemplate(const Template& kept)
{
    // Finds the cells for all names of the template before anything is bound, so an owner that
    // lacks one is refused with only this buffer changed. The cells lie in the order of the Name
    // steps, which is how BindTemplate takes them out again.
    m_TemplateCells.resize(kept.names);
    std::size_t name = 0;
    for (const KeptBindStep& step : kept.binding) {
        if (step.kind != KeptBindStep::Kind::Name)
            continue;
        CCell* cell = FindFigureCell(*m_pOwner, step.value);
        if (!cell)
            return false;
        m_TemplateCells[name++] = cell;
    }
    return true;
}

// The tokens are walked in the order the parser made them: an operator before its operands, a
// call's arguments (made before the call token) at the call, its hidden operands after it.
void CFormulaEngine::PlanBinding(const CTokenArray& tokens, std::int32_t self, Template& kept)
{
    // `self` is the number of the array being walked: 0 for the whole formula, then 1, 2 and so on
    // for argument arrays in the order they are met.
    for (int i = 0; i < tokens.GetSize(); ++i) {
        const FormulaToken& token = tokens.GetAt(i);
        if (token.kind == TokenKind::CellReference || token.kind == TokenKind::TextReference) {
            // In an unbound token functionIndex carries the index of the cell name, put there by
            // UnbindTemplate, so planning has to come after unbinding.
            kept.binding.push_back({KeptBindStep::Kind::Name, self, i, token.functionIndex});
            ++kept.names;
            continue;
        }
        if (token.kind != TokenKind::FunctionCall)
            continue;
        // Recorded ahead of the arguments because ParseFunctionCall adds a function's own
        // references before it compiles them; binding thus collects links in the same order as
        // parsing.
        kept.binding.push_back({KeptBindStep::Kind::Function, self, i, token.functionIndex});
        for (std::size_t argument = 0; argument < token.arguments.size(); ++argument) {
            // The first argument array gets number 1, since 0 is the formula itself. The entry is
            // stored before the recursion, so an array's parent has a lower number than the array.
            const auto number = static_cast<std::int32_t>(kept.argumentArrays.size() + 1);
            kept.argumentArrays.push_back({self, i, static_cast<std::int32_t>(argument)});
            PlanBinding(token.arguments[argument], number, kept);
        }
        // The step records the call's position; the hidden operands are the tokens right behind it
        // in the same array.
        if (FormulaFunctionTable[static_cast<std::size_t>(token.functionIndex)].hidden !=
            HiddenOperands::None)
            kept.binding.push_back({KeptBindStep::Kind::Hidden, self, i, token.functionIndex});
    }
}

void CFormulaEngine::BindTemplate(const Template& kept, CTokenArray& tokens)
{
    // Maps array numbers to the arrays of this copy and, being static, keeps its room between
    // calls. A second binding must not start while one is under way. The pointers stay good
    // because binding changes tokens in place and adds or removes none.
    static std::vector<CTokenArray*> s_Arrays;
    s_Arrays.clear();
    s_Arrays.push_back(&tokens);
    for (const KeptArrayPlace& place : kept.argumentArrays) {
        // The parent is already in the list, as PlanBinding stores an array before those nested in
        // it.
        CTokenArray& parent = *s_Arrays[static_cast<std::size_t>(place.parent)];
        s_Arrays.push_back(
            &parent.GetAt(place.token).arguments[static_cast<std::size_t>(place.argument)]);
    }
    std::size_t name = 0;
    for (const KeptBindStep& step : kept.binding) {
        CTokenArray& array = *s_Arrays[static_cast<std::size_t>(step.array)];
        switch (step.kind) {
        case KeptBindStep::Kind::Name: {
            // The cells were found just before, in this order, for this owner.
            FormulaToken& token = array.GetAt(step.token);
            token.cell = m_TemplateCells[name++];
            // In the template this field held the name index; a bound reference carries the cell
            // itself and 0 here.
            token.functionIndex = 0;
            m_Links.push_back({m_pOwner, token.cell}); // AddReference, without the call
            break;
        }
        // Works on m_pScope, which is the owner here: a qualified name withdraws the permission
        // for a template, so no kept formula changes scope.
        case KeptBindStep::Kind::Function: AddFunctionReferences(step.value); break;
        case KeptBindStep::Kind::Hidden: {
            // The hidden operands are the number tokens AddHiddenOperands made: only their
            // numbers change.
            double& first = array.GetAt(step.token + 1).value.number;
            switch (FormulaFunctionTable[static_cast<std::size_t>(step.value)].hidden) {
            case HiddenOperands::None: break;
            case HiddenOperands::Figure: first = HandleNumber(GetFigureHandle(m_pScope)); break;
            case HiddenOperands::FigureCell:
                first = HandleNumber(GetFigureHandle(m_pScope));
                array.GetAt(step.token + 2).value.number = HandleNumber(GetCellHandle(m_pCell));
                break;
            // The same two handles as above in the other order: the cell directly behind the call,
            // the figure after it.
            case HiddenOperands::CellFigure:
                first = HandleNumber(GetCellHandle(m_pCell));
                array.GetAt(step.token + 2).value.number = HandleNumber(GetFigureHandle(m_pScope));
                break;
            }
            break;
        }
        }
    }
}

// Must meet the references in the order in which ParseCellName recorded their names. `name` is
// passed by reference so that the count runs on through nested arguments, and the caller compares
// its final value with the number of names.
void CFormulaEngine::UnbindTemplate(CTokenArray& tokens, std::size_t& name) const
{
    for (int i = 0; i < tokens.GetSize(); ++i) {
        FormulaToken& token = tokens.GetAt(i);
        if (token.kind == TokenKind::CellReference || token.kind == TokenKind::TextReference) {
            // The template must not point into the figure it was made from, which may be gone when
            // the template is next used.
            token.cell = nullptr;
            // A reference beyond the recorded names gets -1; KeepTemplate then finds the counts
            // unequal and discards the copy.
            token.functionIndex = name < m_TemplateNames.size() ? m_TemplateNames[name] : -1;
            ++name;
        } else if (token.kind == TokenKind::FunctionCall) {
            for (CTokenArray& argument : token.arguments)
                UnbindTemplate(argument, name);
        }
    }
}

CFormulaEngine::Template* CFormulaEngine::KeepTemplate(const std::string& text,
                                                       const CTokenArray& tokens)
{
    // Unbinding works on a copy, because Compile goes on to use the bound tokens for the present
    // cell.
    CTokenArray kept(tokens);
    std::size_t names = 0;
    UnbindTemplate(kept, names);
    if (names != m_TemplateNames.size())
        return nullptr; // not the references the parse named: parse this text every time
    // At the limit all templates are dropped together. This comes before the insertion, so the new
    // entry is not lost with them and the returned pointer stays good.
    if (m_Templates.size() >= kMaxTemplates)
        ForgetTemplates();
    Template& made = m_Templates[text];
    made.tokens = std::move(kept);
    made.binding.clear();
    made.argumentArrays.clear();
    made.names = 0;
    PlanBinding(made.tokens, 0, made);
    // Remembered because a compile that finds its written text does not look at the characters
    // again.
    made.guarded = !text.empty() && text.front() == '=';
    return &made;
}

CFormulaEngine::Template* CFormulaEngine::FindWrittenText(const std::string& text)
{
    if (m_WrittenTexts.empty())
        return nullptr;
    // The match is exact, so "Width*2" and "width*2" are separate entries here, although both can
    // lead to the same template.
    const auto found = m_WrittenTexts.find(text);
    return found == m_WrittenTexts.end() ? nullptr : found->second;
}

// Stores a pointer to a template owned by m_Templates, so an entry must not outlive the template
// it names. A text over the length limit is simply not remembered and goes through normalising
// each time.
void CFormulaEngine::KeepWrittenText(const std::string& text, Template& kept)
{
    if (text.size() > kMaxTemplateText)
        return;
    // A full table is emptied as a whole; the templates stay, and texts find them again by their
    // normalised form.
    if (m_WrittenTexts.size() >= kMaxWrittenTexts)
        m_WrittenTexts.clear();
    m_WrittenTexts.emplace(text, &kept);
}

// ---- Groups

// Pairs every "(" with its ")" once per compile. The pairing does not look at quotes, and a
// forward scan from a "(" (or a backward scan from a ")") meets exactly this partner, so each
// group scanner becomes a lookup instead of a walk: no text makes the parser quadratic in its
// nesting.
void CFormulaEngine::MatchParentheses()
{
    // For "(a)(b" the first "(" at 0 gets 2 as its partner and the ")" at 2 gets 0, while the "("
    // at 3 keeps -1 because nothing closes it.
    const std::size_t size = m_Text.size();
    m_ClosingParen.assign(size, -1);
    m_OpeningParen.assign(size, -1);
    std::vector<int>& open = m_OpenParens;
    open.clear();
    for (std::size_t i = 0; i < size; ++i) {
        if (m_Text[i] == '(') {
            open.push_back(static_cast<int>(i));
        } else if (m_Text[i] == ')' && !open.empty()) {
            // The latest "(" still open is the partner, which makes nested groups pair from the
            // inside out. A ")" with none open keeps -1.
            const int partner = open.back();
            open.pop_back();
            m_ClosingParen[static_cast<std::size_t>(partner)] = static_cast<int>(i);
            m_OpeningParen[i] = partner;
        }
    }
}

// A view into m_Text without a copy; it holds for the length of a compile, as parsing does not
// alter that buffer.
std::string_view CFormulaEngine::TextAt(int pos, int length) const
{
    return std::string_view(m_Text).substr(static_cast<std::size_t>(pos),
                                           static_cast<std::size_t>(length));
}

// Gives the distance from `pos`, or -1 when the partner is missing or outside the range. With the
// "(" at 3 and its ")" at 8, a length of 6 gives 5, and a length of 5 gives -1.
int CFormulaEngine::FindClosingParen(int pos, int length) const
{
    const int partner = m_ClosingParen[static_cast<std::size_t>(pos)];
    return partner >= 0 && partner < pos + length ? partner - pos : -1;
}

// The range runs backwards and includes `pos`: from a ")" at 8 with its "(" at 3, a length of 6
// just reaches the partner and gives 5.
int CFormulaEngine::FindOpeningParen(int pos, int length) const
{
    const int partner = m_OpeningParen[static_cast<std::size_t>(pos)];
    return partner >= 0 && partner > pos - length ? pos - partner : -1;
}

// Inside a string a "(" group with its ")" is skipped whole, quotes in it included.
int CFormulaEngine::FindClosingQuote(int pos, int length) const
{
    const int end = pos + length;
    for (int i = pos + 1; i < end; ++i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        if (c == '"')
            return i - pos;
        if (c == '(') {
            const int group = FindClosingParen(i, end - i);
            // A "(" without a partner in the range counts as an ordinary character of the string,
            // so the scan goes on instead of failing.
            if (group > 0)
                i += group;
        }
    }
    return -1;
}

int CFormulaEngine::FindOpeningQuote(int pos, int length) const
{
    // Lies one before the first character of the range, hence the strict comparison in the loop.
    const int begin = pos - length;
    for (int i = pos - 1; i > begin; --i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        if (c == '"')
            return pos - i;
        if (c == ')') {
            const int group = FindOpeningParen(i, i - begin);
            if (group > 0)
                i -= group;
        }
    }
    return -1;
}

// Looks at parentheses only: a ";" inside a string literal still separates.
int CFormulaEngine::FindArgumentSeparator(int pos, int length) const
{
    // The result is an offset from `pos`. In "f(a;b);c" the group is skipped from offset 1 to 5,
    // so the separator found is the one at 6, not the one inside.
    const int end = pos + length;
    for (int i = pos; i < end; ++i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        if (c == ';')
            return i - pos;
        if (c == '(') {
            const int group = FindClosingParen(i, end - i);
            // An unclosed group leaves no way to tell which separators belong to it, so the search
            // fails here instead of guessing.
            if (group < 0)
                return -1;
            i += group;
        }
    }
    return -1;
}

// ---- The levels

bool CFormulaEngine::ParseComparison(int pos, int length, CTokenArray& tokens)
{
    // The loosest level. It splits at the first comparison from the left, so a<b<c is read as
    // a<(b<c). The operator token is added before its operands: "a<b+1" gives Less, a, Add, b, 1.
    const CParseDepth depth(m_ParseDepth);
    if (depth.IsTooDeep())
        return false;
    const int end = pos + length;
    for (int i = pos; i < end; ++i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        // Groups and strings are passed whole, so an operator inside them does not split the text
        // at this level.
        if (c == '(' || c == '"') {
            const int group =
                c == '(' ? FindClosingParen(i, end - i) : FindClosingQuote(i, end - i);
            if (group < 0)
                return false;
            i += group;
            continue;
        }
        const bool equalsNext = i + 1 < end && m_Text[static_cast<std::size_t>(i + 1)] == '=';
        CompareOp op = CompareOp::Equal;
        switch (c) {
        case '>': op = equalsNext ? CompareOp::GreaterEqual : CompareOp::Greater; break;
        case '<': op = equalsNext ? CompareOp::LessEqual : CompareOp::Less; break;
        case '!':
            // A lone "!" is no operator here; the scan passes it and leaves it to the operand that
            // contains it.
            if (!equalsNext)
                continue;
            op = CompareOp::NotEqual;
            break;
        case '=': break; // "==" leaves the second "=" to begin an empty operand
        default: continue;
        }
        // In "a>=b" the operator stands at 1 and takes 2 characters, so the right side begins at
        // 3; for a plain ">" it begins at 2.
        const int width = (op == CompareOp::Equal || !equalsNext) ? 1 : 2;
        tokens.Add(FormulaToken::MakeComparison(op));
        // The left side holds no comparison outside its groups, as this was the first one found,
        // so it can go straight to the next level; the right side may hold more and comes back
        // here.
        if (!ParseAdditive(pos, i - pos, tokens))
            return false;
        return ParseComparison(i + width, end - i - width, tokens);
    }
    return ParseAdditive(pos, length, tokens);
}

// Scans from the right, so that chains group to the left: a-b-c is (a-b)-c.
bool CFormulaEngine::ParseAdditive(int pos, int length, CTokenArray& tokens)
{
    // Because each split goes back to ParseComparison for the left side, a long chain nests one
    // term deeper at a time; its length counts against the depth bound just as parentheses do.
    const CParseDepth depth(m_ParseDepth);
    if (depth.IsTooDeep())
        return false;
    const int end = pos + length;
    for (int i = end - 1; i >= pos; --i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        if (c == ')' || c == '"') {
            const int group =
                c == ')' ? FindOpeningParen(i, i - pos + 1) : FindOpeningQuote(i, i - pos + 1);
            // The range handed over ends at `pos`, so a ")" or quote whose partner lies before
            // this piece of text makes the parse fail.
            if (group < 0)
                return false;
            i -= group;
            continue;
        }
        if (c == '+') {
            // "a-b+c" is split here at the "+": Add, then "a-b" as the left side, then c. The
            // right side has no further "+" or "-" outside groups, so it starts one level down.
            tokens.Add(FormulaToken::MakeArithmetic(ArithOp::Add));
            return ParseComparison(pos, i - pos, tokens) &&
                   ParseMultiplicative(i + 1, end - i - 1, tokens);
        }
        if (c != '-')
            continue;
        // The minus begins the text and nothing to its right was split off before it, so it
        // negates all that follows: "-a*b" is -(a*b), while "-a+b" was already split at the "+".
        if (i == pos) {
            tokens.Add(FormulaToken::MakeArithmetic(ArithOp::Negate));
            return ParseComparison(i + 1, end - i - 1, tokens);
        }
        // There is a character before the minus, since the case `i == pos` has returned.
        const char before = m_Text[static_cast<std::size_t>(i - 1)];
        if (IsOperatorChar(before)) {
            // a*-b: the split is at the operator before the minus, which becomes unary.
            if (before != '+' && before != '-' && before != '*' && before != '/')
                return false;
            tokens.Add(FormulaToken::MakeArithmetic(ArithOpOf(before)));
            return ParseComparison(pos, i - 1 - pos, tokens) && ParseAdditive(i, end - i, tokens);
        }
        tokens.Add(FormulaToken::MakeArithmetic(ArithOp::Subtract));
        return ParseComparison(pos, i - pos, tokens) &&
               ParseMultiplicative(i + 1, end - i - 1, tokens);
    }
    return ParseMultiplicative(pos, length, tokens);
}

bool CFormulaEngine::ParseMultiplicative(int pos, int length, CTokenArray& tokens)
{
    // Scans from the right like ParseAdditive: "a/b*c" gives Multiply, Divide, a, b, c, which is
    // (a/b)*c.
    const CParseDepth depth(m_ParseDepth);
    if (depth.IsTooDeep())
        return false;
    const int end = pos + length;
    for (int i = end - 1; i >= pos; --i) {
        const char c = m_Text[static_cast<std::size_t>(i)];
        if (c == ')' || c == '"') {
            const int group =
                c == ')' ? FindOpeningParen(i, i - pos + 1) : FindOpeningQuote(i, i - pos + 1);
            if (group < 0)
                return false;
            i -= group;
            continue;
        }
        if (c != '*' && c != '/')
            continue;
        tokens.Add(FormulaToken::MakeArithmetic(c == '*' ? ArithOp::Multiply : ArithOp::Divide));
        // To the right of the split no "*" or "/" is left outside groups, so that side is a single
        // operand; the left side may hold a longer chain.
        return ParseComparison(pos, i - pos, tokens) && ParseOperand(i + 1, end - i - 1, tokens);
    }
    return ParseOperand(pos, length, tokens);
}

// Gives 0 for a number, 1 a cell name, 2 a dotted name, 3 a function call, 4 a group and 5 a
// string. The first character decides, and the dot is looked for last: "1.5" has to be a number,
// and a call or a string may contain dots of its own.
int CFormulaEngine::ClassifyOperand(int pos, int length) const
{
    // An empty operand, as the right side of "a+" is, counts as a cell name, and no character is
    // read for it.
    if (length <= 0)
        return 1;
    const char c = m_Text[static_cast<std::size_t>(pos)];
    if (IsDigit(c) || c == ',' || c == '-')
        return 0;
    if (c == '(')
        return 4;
    if (c == '_')
        return 3;
    if (c == '"')
        return 5;
    if (TextAt(pos, length).find('.') != std::string_view::npos)
        return 2;
    return 1;
}

bool CFormulaEngine::ParseOperand(int pos, int length, CTokenArray& tokens)
{
    // Operands can lead back to ParseComparison through a group or an argument, so this level is
    // counted as well.
    const CParseDepth depth(m_ParseDepth);
    if (depth.IsTooDeep())
        return false;
    switch (ClassifyOperand(pos, length)) {
    case 0: return ParseNumber(pos, length, tokens);
    case 2: return ParseQualifiedName(pos, length, tokens);
    case 3: return ParseFunctionCall(pos, length, tokens);
    case 4:
        // The last character is taken to be the ")".
        return length >= 2 && ParseComparison(pos + 1, length - 2, tokens);
    case 5: return ParseStringLiteral(pos, length, tokens);
    default: return ParseCellName(pos, length, tokens);
    }
}

bool CFormulaEngine::ParseInScope(CFigure* scope, int pos, int length, CTokenArray& tokens)
{
    // The scope is put back whether or not the parse succeeds, so in "parent.width+width" the
    // second name is looked up in the original figure. The rest is again a whole operand, which
    // allows "parent.parent.width".
    CFigure* const saved = m_pScope;
    m_pScope = scope;
    const bool parsed = ParseOperand(pos, length, tokens);
    m_pScope = saved;
    return parsed;
}

// ---- Operands

bool CFormulaEngine::ParseNumber(int pos, int length, CTokenArray& tokens)
{
    // The whole operand has to read as one number with an optional unit; if it does not, the
    // formula fails.
    const std::optional<double> number = ParseNumberWithUnit(TextAt(pos, length));
    if (!number)
        return false;
    tokens.Add(FormulaToken::MakeNumber(*number));
    return true;
}

bool CFormulaEngine::ParseStringLiteral(int pos, int length, CTokenArray& tokens)
{
    const std::string_view operand = TextAt(pos, length);
    // The search starts at 1 to pass the opening quote. The token gets its own copy of the
    // content, because m_Text is overwritten by a later compile.
    const std::size_t closing = operand.find('"', 1);
    if (closing == std::string_view::npos)
        return false;
    // Whatever follows the closing quote in the operand is ignored.
    tokens.Add(FormulaToken::MakeString(std::string(operand.substr(1, closing - 1))));
    return true;
}

bool CFormulaEngine::ParseCellName(int pos, int length, CTokenArray& tokens)
{
    const std::optional<int> name = FindFormulaCellName(TextAt(pos, length));
    if (!name)
        return false;
    // The two truth names become the numbers 1 and 0, so they add no reference and need no binding
    // in a template.
    if (*name == kCellTrue || *name == kCellFalse) {
        tokens.Add(FormulaToken::MakeNumber(*name == kCellTrue ? 1.0 : 0.0));
        return true;
    }
    if (*name == kCellScale) {
        // The scale cell is the drawing's, and FindFigureCell gives none for this name, so a
        // template could not resolve it for another owner.
        m_TemplateAllowed = false;
        CDrawing* drawing = DrawingOf(m_pScope);
        if (!drawing)
            return false;
        CCell* scale = &drawing->GetScaleFactorCell();
        tokens.Add(FormulaToken::MakeCellReference(scale));
        AddReference(nullptr, scale); // a cell of the drawing, no figure's
        return true;
    }
    // Looked up in the figure in scope, which behind a qualifier is not the owner.
    CCell* cell = m_pScope ? FindFigureCell(*m_pScope, *name) : nullptr;
    if (!cell)
        return false;
    tokens.Add(*name == kCellTheText ? FormulaToken::MakeTextReference(cell)
                                     : FormulaToken::MakeCellReference(cell));
    AddReference(m_pScope, cell);
    // Recorded in parse order, the order in which UnbindTemplate hands the names out to the
    // references again.
    if (m_TemplateAllowed)
        m_TemplateNames.push_back(*name);
    return true;
}

bool CFormulaEngine::ParseQualifiedName(int pos, int length, CTokenArray& tokens)
{
    const std::string_view operand = TextAt(pos, length);
    // There is a dot, since ClassifyOperand chose this method for having one. The cut is at the
    // first: "parent.geometry1.x2" has the head "parent" and the rest "geometry1.x2".
    const auto dot = static_cast<int>(operand.find('.'));
    const std::string_view head = operand.substr(0, static_cast<std::size_t>(dot));
    const int restPos = pos + dot + 1;
    const int restLength = length - dot - 1;
    m_TemplateAllowed = false; // another figure's cells, or cells by section and row
    if (!m_pScope)
        return false;

    if (head == "parent") {
        // A figure directly on the page has the page root, id 0, as its parent, and "parent" fails
        // for it.
        CFigure* parent = m_pScope->GetParent();
        if (!parent || parent->GetId() == 0)
            return false;
        return ParseInScope(parent, restPos, restLength, tokens);
    }
    const NameAndNumber qualifier = SplitNameNumber(head);
    if (!qualifier.ok)
        return false;
    if (qualifier.name == "child") {
        auto* group = dynamic_cast<CGroupFigure*>(m_pScope);
        // Children are counted from 1 in formulas, so "child2" is index 1; "child" without a
        // number arrives as 0 and fails.
        if (!group || m_pScope->GetType() != FigureType::Group || qualifier.number < 1 ||
            static_cast<std::size_t>(qualifier.number) > group->GetChildCount())
            return false;
        return ParseInScope(group->GetChild(static_cast<std::size_t>(qualifier.number - 1)),
                            restPos, restLength, tokens);
    }
    if (qualifier.name == "objid") {
        // What follows the id must be an operand that can be looked up in that figure, so
        // "objid5.3" is refused before the figure is searched for.
        if (restLength > 0 && IsLeadingDigit(m_Text[static_cast<std::size_t>(restPos)]))
            return false;
        // The page is the owner's, not that of the figure in scope. Ids above the page's counter
        // are refused without a search.
        CPage* page = m_pOwner ? m_pOwner->GetPage() : nullptr;
        if (!page || !page->GetRoot() || qualifier.number < 1 ||
            qualifier.number > page->GetIdCounter())
            return false;
        CFigure* figure = FindFigureById(*page, qualifier.number);
        if (!figure)
            return false;
        return ParseInScope(figure, restPos, restLength, tokens);
    }
    // Any other head is taken as a section name and belongs to the figure now in scope, so
    // "parent.geometry1.x2" reads the parent's section.
    return ParseSectionReference(qualifier.name, qualifier.number, TextAt(restPos, restLength),
                                 tokens);
}

bool CFormulaEngine::ParseSectionReference(std::string_view section, int sectionNumber,
                                           std::string_view row, CTokenArray& tokens)
{
    // "geometry1.x2" arrives as the name "geometry", the number 1 and the part "x2", which divides
    // into the row cell "x" and row 2.
    const std::optional<int> sectionIndex = FindFormulaSectionName(section);
    if (!sectionIndex)
        return false;
    const NameAndNumber rowPart = SplitNameNumber(row);
    if (!rowPart.ok)
        return false;
    const std::optional<int> rowCell = FindFormulaRowCellName(rowPart.name);
    if (!rowCell)
        return false;

    if (*sectionIndex == kSectionItem) {
        // The figure with the id, or none; the row-cell name is not used.
        CPage* page = m_pOwner ? m_pOwner->GetPage() : nullptr;
        if (!page || !page->GetRoot() || rowPart.number < 1 ||
            rowPart.number > page->GetIdCounter())
            return false;
        CFigure* figure = FindFigureById(*page, rowPart.number);
        // The token carries a handle, not a cell, so no reference is added and the formula is not
        // linked to that figure.
        tokens.Add(FormulaToken::MakeFigureReference(GetFigureHandle(figure)));
        return true;
    }
    // The scope is not null here, as ParseQualifiedName has refused that case.
    const SectionCell found =
        FindSectionCell(*m_pScope, *sectionIndex, sectionNumber, *rowCell, rowPart.number);
    if (!found.cell)
        return false;
    tokens.Add(FormulaToken::MakeCellReference(found.cell));
    AddReference(m_pScope, found.cell);
    return true;
}

bool CFormulaEngine::ParseFunctionCall(int pos, int length, CTokenArray& tokens)
{
    const std::string_view operand = TextAt(pos, length);
    const std::size_t open = operand.find('(');
    if (open == std::string_view::npos)
        return false;
    // The name lies between the leading "_" and the "(", neither of which is passed on.
    const std::optional<int> function = FindFormulaFunction(operand.substr(1, open - 1));
    if (!function)
        return false;
    const FormulaFunctionInfo& info = FormulaFunctionTable[static_cast<std::size_t>(*function)];
    std::vector<std::pair<int, int>> arguments;
    const int openPos = pos + static_cast<int>(open);
    if (!CutArguments(openPos, pos + length - openPos, info.argumentCount, arguments))
        return false;

    // Comes before the arguments are compiled; PlanBinding records the steps in the same order.
    AddFunctionReferences(*function);
    FormulaToken call = FormulaToken::MakeFunctionCall(*function);
    call.arguments.reserve(arguments.size());
    bool compiled = true; // every argument is compiled, even after one has failed
    for (const auto& [argumentPos, argumentLength] : arguments) {
        CTokenArray argument;
        // The parse stands before the "&&", so it runs even when `compiled` is already false.
        compiled = ParseComparison(argumentPos, argumentLength, argument) && compiled;
        call.arguments.push_back(std::move(argument));
    }
    // The arguments live in arrays of their own inside the call token, while the hidden operands
    // go into the outer array right behind it, where BindTemplate expects them at one and two
    // places after the call.
    tokens.Add(std::move(call));
    AddHiddenOperands(info.hidden, tokens);
    return compiled;
}

// The arguments between the "(" at openPos and its ")": cut at separators, the last one taking
// the rest, which must not be empty. Whatever follows the ")" in the operand is ignored; for a
// function without arguments the parentheses are not read at all.
bool CFormulaEngine::CutArguments(int openPos, int length, int count,
                                  std::vector<std::pair<int, int>>& arguments) const
{
    if (count == 0)
        return true;
    const int group = FindClosingParen(openPos, length);
    if (group < 0)
        return false;
    // Traced on "(a;b)" with openPos 0 and two arguments: `end` is 4, the separator is found 1
    // after position 1, and the pieces are (1, 1) and (3, 1), each a position with a length.
    const int end = openPos + group;
    int argumentPos = openPos + 1;
    for (int i = 1; i < count; ++i) {
        const int separator = FindArgumentSeparator(argumentPos, end - argumentPos);
        if (separator < 0)
            return false;
        arguments.emplace_back(argumentPos, separator);
        argumentPos += separator + 1;
    }
    if (argumentPos >= end)
        return false;
    arguments.emplace_back(argumentPos, end - argumentPos);
    return true;
}

// The handles of the figure in scope and of the cell being compiled, as number tokens after
// the call.
void CFormulaEngine::AddHiddenOperands(HiddenOperands hidden, CTokenArray& tokens)
{
    // Number and order of the operands must agree with BindTemplate, which overwrites them by
    // position. They are handles, not pointers, so that an evaluation can notice a figure or cell
    // that no longer exists.
    switch (hidden) {
    case HiddenOperands::None: return;
    case HiddenOperands::Figure: tokens.Add(HandleToken(GetFigureHandle(m_pScope))); return;
    case HiddenOperands::FigureCell:
        tokens.Add(HandleToken(GetFigureHandle(m_pScope)));
        tokens.Add(HandleToken(GetCellHandle(m_pCell)));
        return;
    case HiddenOperands::CellFigure:
        tokens.Add(HandleToken(GetCellHandle(m_pCell)));
        tokens.Add(HandleToken(GetFigureHandle(m_pScope)));
        return;
    }
}

// ---- Figures by id

// Every figure is visited in the order FindById searches (a group, then its members), and an id
// held twice keeps the first figure, so the index answers what the search would. A lookup right
// after the member lists changed searches instead: figures added one by one between compiles
// would otherwise rebuild the index each time. Iterative: a stored file may nest groups deeply.
CFigure* CFormulaEngine::FindFigureById(const CPage& page, int id)
{
    constexpr int kLookupsBeforeIndexing = 8;
    CGroupFigure* root = page.GetRoot();
    if (!root)
        return nullptr;
    const std::uint64_t epoch = CGroupFigure::GetMemberListEpoch();
    // Two page and epoch pairs are kept: this one says what the index was built from, the one
    // below what the lookups are being counted for.
    if (m_pIndexedPage != &page || m_IndexEpoch != epoch) {
        if (m_pLookupPage != &page || m_LookupEpoch != epoch) {
            m_pLookupPage = &page;
            m_LookupEpoch = epoch;
            m_LookupsAtEpoch = 0;
        }
        // The first seven lookups since the last change search the tree; the eighth builds the
        // index.
        if (++m_LookupsAtEpoch < kLookupsBeforeIndexing)
            return root->FindById(id);
        m_pIndexedPage = &page;
        m_IndexEpoch = epoch;
        m_FigureIds.clear();
        std::vector<CFigure*> pending{root};
        while (!pending.empty()) {
            CFigure* figure = pending.back();
            pending.pop_back();
            // Handles are stored because the index may outlive a figure; a stale handle is then
            // caught after the lookup instead of being followed.
            m_FigureIds.emplace(figure->GetId(), GetFigureHandle(figure));
            if (auto* group = dynamic_cast<CGroupFigure*>(figure)) {
                const auto children = group->GetChildren();
                // Pushed in reverse, so that the first child is taken off the stack first and the
                // visiting order is the one FindById uses.
                for (auto child = children.rbegin(); child != children.rend(); ++child)
                    pending.push_back(child->get());
            }
        }
    }
    // Ids can change without a member list changing: a miss, or a figure that is gone or has
    // another id now, leaves the last word to the search.
    const auto found = m_FigureIds.find(id);
    if (found == m_FigureIds.end())
        return root->FindById(id);
    CFigure* figure = LookupFigureHandle(found->second);
    if (figure && figure->GetId() == id)
        return figure;
    // An outdated entry makes the whole index suspect. The lookup count is not reset, so the next
    // lookup at this epoch builds a new index at once.
    m_pIndexedPage = nullptr;
    return root->FindById(id);
}

// ---- References the arguments do not name

void CFormulaEngine::AddPlacementReferences(CFigure& figure)
{
    for (CCell* cell :
         std::array<CCell*, 7>{&figure.OriginX, &figure.OriginY, &figure.Angle, &figure.FlipX,
                               &figure.FlipY, &figure.LocPinX, &figure.LocPinY})
        AddReference(&figure, cell);
}

// What a text measures with: every run's format, the margins and the drawing's scale.
void CFormulaEngine::AddTextReferences(CFigure& scope, CTextBlock& block, bool height)
{
    for (std::size_t i = 0; i < block.GetCharRunCount(); ++i) {
        CharRun& run = *block.GetCharRuns()[i];
        // The colour is left out, as it does not change how large a text is.
        for (CCell* cell : std::array<CCell*, 4>{&run.Size, &run.Font, &run.Style, &run.Spare2})
            AddReference(&scope, cell);
    }
    for (std::size_t i = 0; i < block.GetParaRunCount(); ++i) {
        ParaRun& run = *block.GetParaRuns()[i];
        for (CCell* cell : std::array<CCell*, 3>{&run.LeftInd, &run.RightInd, &run.FirstInd})
            AddReference(&scope, cell);
        // Width and height differ here: the width follows the alignment, the height the three
        // spacings instead. Runs, indents, margins and scale count for both.
        if (!height) {
            AddReference(&scope, &run.HAlign);
            continue;
        }
        for (CCell* cell :
             std::array<CCell*, 3>{&run.SpacingBefore, &run.SpacingAfter, &run.SpacingBetween})
            AddReference(&scope, cell);
    }
    for (CCell* cell : std::array<CCell*, 4>{&block.TopMargin, &block.BottomMargin,
                                             &block.LeftMargin, &block.RightMargin})
        AddReference(&scope, cell);
    if (CDrawing* drawing = DrawingOf(&scope))
        AddReference(nullptr, &drawing->GetScaleFactorCell());
}

// Adds the cells a function reads without naming them in its arguments. Without these links the
// formula would not be recalculated when such a cell changes. Parsing and binding both call it, so
// a formula taken from a template gets the same links as a parsed one.
void CFormulaEngine::AddFunctionReferences(int function)
{
    if (!m_pScope)
        return;
    CFigure& scope = *m_pScope;
    switch (function) {
    case kFunctionWorldX:
    case kFunctionWorldY:
    case kFunctionLocalX:
    case kFunctionLocalY:
        // The whole chain up to the page: a move, turn or flip anywhere in it moves the point.
        for (CFigure* figure = &scope; figure && figure->GetParent(); figure = figure->GetParent())
            AddPlacementReferences(*figure);
        return;
    case kFunctionEllipseAspect:
    case kFunctionEllipseAngle:
        // The ellipse functions depend on the figure's proportions, so both sizes are linked for
        // either function.
        AddReference(&scope, &scope.Width);
        AddReference(&scope, &scope.Height);
        return;
    case kFunctionTextWidth:
    case kFunctionTextHeight:
        if (CTextBlock* block = scope.GetTextBlock(0))
            AddTextReferences(scope, *block, function == kFunctionTextHeight);
        return;
    case kFunctionCenterX:
    case kFunctionCenterY: {
        // A routed connector's centre lies on its route, so it follows the route's rows.
        const CGeometrySection* route =
            scope.IsRouted() && !scope.Is2D() ? scope.GetGeometrySection(0) : nullptr;
        // Without a route the centre depends on the size along its own axis: Width for the X
        // centre, Height for the Y centre.
        if (!route) {
            AddReference(&scope, function == kFunctionCenterX ? &scope.Width : &scope.Height);
            return;
        }
        for (const auto& row : route->m_Rows)
            AddReference(&scope, function == kFunctionCenterX ? &row->X : &row->Y);
        return;
    }
    case kFunctionScale:
    case kFunctionPageWidth:
    case kFunctionPageHeight:
        // The scale cell is linked with no figure, as in ParseCellName; a figure without a drawing
        // simply adds no link.
        if (CDrawing* drawing = DrawingOf(&scope))
            AddReference(nullptr, &drawing->GetScaleFactorCell());
        return;
    // Other functions get their links from the references in their arguments alone.
    default: return;
    }
}
