#pragma once

#include "core/formula_names.h"
#include "core/formula_token.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CCell;
class CDrawContext;
class CFigure;
class CFormulaCall;
class CIntToIntMap;
class CPage;
class CTextBlock;

/// A cell that the formula being compiled reads, and the figure that holds it (none for a cell
/// of the drawing).
struct FormulaLink {
    CFigure* figure = nullptr;
    CCell* cell = nullptr;
};

/// How a cell found by name relates to its figure, so that a value set at run time can keep a
/// relative formula consistent.
struct CellRelation {
    static constexpr int None = -1;
    static constexpr int AlongWidth = 1;  // x-like: proportional to Width
    static constexpr int AlongHeight = 2; // y-like: proportional to Height
    static constexpr int GroupedWidth = 3;
    static constexpr int GroupedHeight = 4;
    static constexpr int GroupedX = 5; // OriginX, BeginX, EndX of a figure in a group
    static constexpr int GroupedY = 6;
    static constexpr int TextPinX = 7;
    static constexpr int TextPinY = 8;
    static constexpr int ControlX = 9;  // 9, 10, 11 by the XBehavior of the control
    static constexpr int ControlY = 12; // 12, 13, 14 by its YBehavior
};

/// The one formula engine of the program: it compiles formula texts into token arrays and
/// evaluates token arrays. Compiling and evaluating share its state, so one such operation runs
/// at a time, on the user-interface thread.
///
/// The compiler splits the text at operator characters, right to left within a level, so that
/// chains group to the left; comparisons group to the right. Every cell a formula reads is
/// registered in the page's link registry when the compile succeeds.
///
/// Nesting is bounded both ways: a text that would nest the parser deeper than kMaxParseDepth
/// does not compile, and an evaluation (with the nested recalculations of the cells it reads)
/// that goes deeper than kMaxEvaluationDepth levels, or takes more than kMaxEvaluationStack
/// bytes of stack, fails, so no input can exhaust the stack.
class CFormulaEngine {
public:
    /// Longer formula texts do not compile.
    static constexpr int kMaxFormulaLength = 16384;
    static constexpr int kMaxParseDepth = 2048;
    static constexpr int kMaxEvaluationDepth = 4096;
    static constexpr std::size_t kMaxEvaluationStack = std::size_t{2} << 20;

    CFormulaEngine();
    CFormulaEngine(const CFormulaEngine&) = delete;
    CFormulaEngine& operator=(const CFormulaEngine&) = delete;
    ~CFormulaEngine();

    // ---- Compiling.

    /// A new token array for the formula text of the cell, compiled in the scope of the owner
    /// figure, or none when the text does not compile. On success the cell's earlier
    /// registrations are replaced by the cells this formula reads (unless g_bRemoveOldLinks is
    /// off, or the cell is an Action cell, whose reads are not registered).
    std::unique_ptr<CTokenArray> Compile(const std::string& text, CCell* cell, CFigure* owner);
    // ---- The formulas that tie a member to its group (formula_parent_product.cpp).
    /// What Compile gives for "Parent.Width*f" or "Parent.Height*f" (f digits with at most one
    /// point, as the formulas made for a group's members are written), built without parsing;
    /// none for any other text, which is Compile's to take.
    std::unique_ptr<CTokenArray> CompileParentProduct(const std::string& text, CCell* cell,
                                                      CFigure* owner);
    /// Whether the tokens are already what CompileParentProduct builds for the text; if so
    /// the cell's reads are registered again, as compiling registers them.
    bool KeepParentProduct(const std::string& text, CCell* cell, CFigure* owner,
                           const CTokenArray& tokens);
    /// The same tokens for the parent's Height (or Width) times `factor`, for a caller that
    /// wrote the text and knows the number it reads; none when the owner has no group to read.
    std::unique_ptr<CTokenArray> CompileParentProduct(bool height, double factor, CCell* cell,
                                                      CFigure* owner);
    bool KeepParentProduct(bool height, double factor, CCell* cell, CFigure* owner,
                           const CTokenArray& tokens);
    // ---- The formulas that close an outline (formula_section_start.cpp).
    /// What Compile gives for "Geometry<n>.X1" or "Geometry<n>.Y1", written just so (as an
    /// outline is closed on its first point): a reference to that cell of the first row of the
    /// owner's section n, built without parsing; none for any other text, which is Compile's
    /// to take, and when the owner lacks the section or row.
    std::unique_ptr<CTokenArray> CompileSectionStart(const std::string& text, CCell* cell,
                                                     CFigure* owner);
    /// Records a cell that the formula being compiled reads; answers its index in the list.
    int AddReference(CFigure* figure, CCell* cell);
    /// Forgets the kept compiled forms of formula texts (see m_Templates); the next compile
    /// of each text parses it again.
    void ForgetTemplates()
    {
        m_WrittenTexts.clear();
        m_Templates.clear();
    }
    std::size_t GetTemplateCount() const { return m_Templates.size(); }
    /// Rewrites the ids of "ObjID<n>." references through the map (old id to new id). A text
    /// naming an id the map lacks is emptied. TRUE when the text changed.
    static BOOL RenumberObjIds(std::string& text, const CIntToIntMap* map);

    // ---- Evaluating.

    /// Evaluates a whole token array from its first token. Success is read from g_bEvalOk
    /// afterwards; the result of a failed evaluation is to be ignored.
    CellValue Evaluate(const CTokenArray& tokens);
    /// The number of Evaluate's result, without building the result where the array has a
    /// numeric form. Success is read from g_bEvalOk afterwards.
    double EvaluateNumber(const CTokenArray& tokens);
    /// The number of a scaled formula kept without tokens: the referenced cell (brought up to
    /// date first) times the factor, or with no cell the factor alone as a single number. It
    /// gives what EvaluateNumber gives for the tokens of that formula, and leaves the cursor
    /// where it would. Success is read from g_bEvalOk afterwards.
    double EvaluateScaled(CCell* referencedCell, double factor);
    /// Gives a complete token array (and the arguments of its calls) the numeric form that
    /// Evaluate runs instead of walking the tokens, where it involves no text.
    static void BuildNumericForm(CTokenArray& tokens);
    /// Evaluates the expression that begins at the cursor and leaves the cursor after it.
    CellValue EvaluateNext(const CTokenArray& tokens);
    /// Brings a cell that a formula reads up to date (its nested recalculation), one level
    /// deeper within the bound on nesting; false, with g_bEvalOk clear, when that failed.
    /// Token arrays dropped meanwhile are kept for the evaluation under way.
    bool RecalcReferenced(CCell& cell);

    /// The index of the next token to read; saved and restored around nested evaluations.
    int GetCursor() const { return m_Cursor; }
    void SetCursor(int cursor) { m_Cursor = cursor; }
    /// Whether an evaluation is under way.
    bool IsEvaluating() const { return m_Depth > 0; }

    /// Takes a token array that a cell drops. While an evaluation is under way the array may be
    /// the one being read (a formula that sets formulas), so it is kept until the evaluation
    /// ends; otherwise it is deleted at once.
    void RetireTokens(std::unique_ptr<CTokenArray> tokens);

    // ---- Names at run time.

    /// The cell that a name in formula syntax ("Width", "Parent.Height", "Geometry1.X2",
    /// "ObjID7.Controls.X1") denotes from the figure, or none. A prefix moves `figure` to the
    /// figure that owns the cell; `relation` receives the cell's CellRelation and is left alone
    /// for a cell without one. Nothing is compiled, evaluated or changed.
    CCell* ResolveCellName(const std::string& name, CFigure** figure, int* relation);

    // ---- Text routines.

    /// Outside double quotes: removes blanks (the space character only) and lower-cases A to Z.
    static void NormalizeText(std::string& text);
    static BOOL IsOperatorChar(char c);
    /// Removes leading and trailing blanks.
    static void TrimBlanks(std::string& text);
    /// The number after the first "ObjID" (up to the next "."), "Connect.X" or "Connect.Y" of
    /// the text; -1 when the marker is missing or the number is 0.
    static int GetObjIdNumber(std::string_view text);
    static int GetConnectXNumber(std::string_view text);
    static int GetConnectYNumber(std::string_view text);

private:
    friend class CFormulaCall;

    /// One evaluation level under way, counted for the bound on nesting; leaving the last one
    /// frees the token arrays that cells dropped meanwhile, unless the caller still reads
    /// tokens and frees them itself. A destructor, so that an exception cannot leave the count
    /// raised.
    class CEvaluationLevel {
    public:
        explicit CEvaluationLevel(CFormulaEngine& engine, bool freeRetired = true)
            : m_Engine(engine), m_FreeRetired(freeRetired)
        {
            // The frame sizes vary with the build, so the stack taken is bounded as well as
            // the levels.
            const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            if (m_Engine.m_Depth == 0)
                m_Engine.m_StackBase = frame;
            else if (m_Engine.m_Depth >= kMaxEvaluationDepth ||
                     Distance(m_Engine.m_StackBase, frame) > kMaxEvaluationStack)
                m_TooDeep = true;
            ++m_Engine.m_Depth;
        }
        CEvaluationLevel(const CEvaluationLevel&) = delete;
        CEvaluationLevel& operator=(const CEvaluationLevel&) = delete;
        ~CEvaluationLevel()
        {
            if (--m_Engine.m_Depth == 0 && m_FreeRetired && !m_Engine.m_Retired.empty())
                [[unlikely]]
                m_Engine.FreeRetired();
        }

        bool IsTooDeep() const { return m_TooDeep; }

    private:
        static std::uintptr_t Distance(std::uintptr_t a, std::uintptr_t b)
        {
            return a > b ? a - b : b - a;
        }

        CFormulaEngine& m_Engine;
        bool m_FreeRetired;
        bool m_TooDeep = false;
    };

    // The parsing levels over [pos, pos + length) of the normalised text.
    bool ParseComparison(int pos, int length, CTokenArray& tokens);
    bool ParseAdditive(int pos, int length, CTokenArray& tokens);
    bool ParseMultiplicative(int pos, int length, CTokenArray& tokens);
    bool ParseOperand(int pos, int length, CTokenArray& tokens);
    bool ParseNumber(int pos, int length, CTokenArray& tokens);
    bool ParseCellName(int pos, int length, CTokenArray& tokens);
    bool ParseQualifiedName(int pos, int length, CTokenArray& tokens);
    bool ParseSectionReference(std::string_view section, int sectionNumber, std::string_view row,
                               CTokenArray& tokens);
    bool ParseFunctionCall(int pos, int length, CTokenArray& tokens);
    bool CutArguments(int openPos, int length, int count,
                      std::vector<std::pair<int, int>>& arguments) const;
    void AddHiddenOperands(HiddenOperands hidden, CTokenArray& tokens);
    bool ParseStringLiteral(int pos, int length, CTokenArray& tokens);
    bool ParseInScope(CFigure* scope, int pos, int length, CTokenArray& tokens);
    /// 0 number, 1 cell name, 2 qualified name, 3 function call, 4 sub-expression, 5 string.
    int ClassifyOperand(int pos, int length) const;
    void AddFunctionReferences(int function);
    void AddPlacementReferences(CFigure& figure);
    void AddTextReferences(CFigure& scope, CTextBlock& block, bool height);

    // Group scanners: the distance from pos to the character found, or -1.
    int FindClosingParen(int pos, int length) const;
    int FindClosingQuote(int pos, int length) const;
    int FindOpeningParen(int pos, int length) const;
    int FindOpeningQuote(int pos, int length) const;
    int FindArgumentSeparator(int pos, int length) const;
    void MatchParentheses();
    std::string_view TextAt(int pos, int length) const;

    // Evaluation.
    double EvaluateNumberFully(const CTokenArray& tokens);
    CellValue EvaluateComparison(const FormulaToken& token, const CTokenArray& tokens);
    CellValue EvaluateArithmetic(const FormulaToken& token, const CTokenArray& tokens);
    CellValue EvaluateFunction(const FormulaToken& token, const CTokenArray& tokens);
    void FreeRetired();

    // Compiling from a kept template.
    struct Template;
    /// Finds the owner's cell of every name of the template (and its arguments), in the order
    /// BindTemplate binds them, for BindTemplate to take; false when a name has no cell there.
    bool ResolveTemplate(const Template& kept);
    /// Points the template's copy at the owner's cells and handles, registering the reads in
    /// the order the parser would.
    void BindTemplate(const Template& kept, CTokenArray& tokens);
    /// Lists the steps BindTemplate takes on a copy of the template's tokens, in its order.
    static void PlanBinding(const CTokenArray& tokens, std::int32_t self, Template& kept);
    /// Keeps the tokens just compiled as the template of the text, its names in place of cells;
    /// answers the template, or none when the text is not kept.
    Template* KeepTemplate(const std::string& text, const CTokenArray& tokens);
    /// The template kept for the text as written (not normalised), or none.
    Template* FindWrittenText(const std::string& text);
    /// Notes that the text as written compiles through the template.
    void KeepWrittenText(const std::string& text, Template& kept);
    /// Keeps the numeric forms that BuildNumericForm gave the template's copy just bound, by
    /// the places of the tokens they read, for the copies bound after it.
    static void KeepNumericForms(Template& kept, const CTokenArray& tokens);
    /// Gives a copy of the template, bound, the numeric forms KeepNumericForms kept: what
    /// BuildNumericForm would give it, as the forms depend on the tokens' kinds and places
    /// alone, and on which cells they read.
    static void ApplyNumericForms(const Template& kept, CTokenArray& tokens);
    /// The room a copy of the template for the owner needs behind its tokens for the numeric
    /// form of the array itself that ApplyNumericForms gives it; 0 while the forms are unknown.
    std::size_t KeptFormRoom(const Template& kept) const;
    void UnbindTemplate(CTokenArray& tokens, std::size_t& name) const;

    /// The figure of the page with the id, as the page root's FindById finds it, through an
    /// index of the page's ids that a miss rebuilds; none when no figure has the id.
    CFigure* FindFigureById(const CPage& page, int id);

    // The compile in progress.
    std::string m_Text;               // normalised
    std::vector<int> m_ClosingParen;  // for each "(" the index of its ")", else -1
    std::vector<int> m_OpeningParen;  // for each ")" the index of its "(", else -1
    std::vector<FormulaLink> m_Links; // empty between compiles
    CFigure* m_pOwner = nullptr;
    CFigure* m_pScope = nullptr;
    CCell* m_pCell = nullptr;
    int m_ParseDepth = 0;
    std::vector<int> m_OpenParens; // scratch of MatchParentheses

    // Templates: the compiled forms of normalised formula texts that read nothing but cells of
    // their own figure by name, literals and function calls, with each cell reference holding
    // the index of its name instead of a cell. The same text compiles for another figure by
    // copying the template, resolving the names in that figure and recomputing the function
    // calls' hidden operands and references, which gives what parsing it would give: drawings
    // hold many figures of the same formulas (every connector's frame and text formulas).
    // The parse depends on nothing else, so a template never goes stale; the count is bounded.
    static constexpr std::size_t kMaxTemplates = 1024;
    static constexpr std::size_t kMaxTemplateText = 256;
    // A token that a kept numeric form reads, by place: the array, numbered in the order
    // ListArrays walks them, and the index of the token in it.
    struct KeptTokenPlace {
        std::int32_t array = -1; // -1: no token
        std::int32_t index = 0;
    };
    // The numeric form of one array of a bound copy, its steps as the builder leaves them before
    // they learn their cells (token pointers cleared), with the places of the tokens each step
    // reads: `token`, `constant`, `constant2` and `shared.constant3`.
    struct KeptNumericForm {
        std::int32_t array = 0;
        std::vector<NumericOp> steps;
        std::vector<std::array<KeptTokenPlace, 4>> places;
    };
    // Where an argument array of a bound copy lies: the argument `argument` of the token
    // `token` of the array `parent`, arrays numbered as in KeptTokenPlace.
    struct KeptArrayPlace {
        std::int32_t parent = 0;
        std::int32_t token = 0;
        std::int32_t argument = 0;
    };
    // One step of binding a copy of a template, on the token `token` of the array `array`
    // (numbered as in KeptTokenPlace): a name to point at the owner's cell, a function whose
    // references to register, or the hidden operands after a call to set.
    struct KeptBindStep {
        enum class Kind : std::uint8_t { Name, Function, Hidden } kind = Kind::Name;
        std::int32_t array = 0;
        std::int32_t token = 0;
        std::int32_t value = 0; // the name or the function
    };
    struct Template {
        CTokenArray tokens;
        bool guarded = false;      // the normalised text begins with "="
        bool formsKnown = false;   // `forms` holds the numeric forms of a bound copy
        // Whether a bound copy's form of the array itself, where it is one step, has a quick
        // form: never, always, or when the cell of the name `quickName` is a CDoubleCell.
        enum class RootQuick : std::uint8_t { Never, Always, ByCell } rootQuick = RootQuick::Never;
        int quickName = 0;
        std::vector<KeptNumericForm> forms;
        // The argument arrays the forms live in or read: the first so many of argumentArrays.
        std::size_t formArrays = 0;
        // Every argument array (numbered from 1, after the array itself), and the steps of
        // binding a copy.
        std::vector<KeptArrayPlace> argumentArrays;
        std::vector<KeptBindStep> binding;
        std::size_t names = 0; // the Name steps
    };
    std::unordered_map<std::string, Template> m_Templates;
    // The texts as written (as cells hold them) that compiled through a template, so that the
    // next compile of the same text finds it without normalising the text; used only where no
    // renumbering of ids applies. Pointers into m_Templates, cleared with it.
    static constexpr std::size_t kMaxWrittenTexts = 4 * kMaxTemplates;
    std::unordered_map<std::string, Template*> m_WrittenTexts;
    bool m_TemplateAllowed = false; // the compile under way reads nothing but such operands
    std::vector<int> m_TemplateNames; // the names of its cell references, in parse order
    // The owner's cells of the names of the template being bound, as ResolveTemplate found
    // them.
    std::vector<CCell*> m_TemplateCells;

    // The ids of the figures of the page last looked up, as figure handles (a kept handle of a
    // figure that is gone finds nothing), built when the member lists have not changed for a
    // few lookups, and trusted only while they stay unchanged.
    const CPage* m_pIndexedPage = nullptr;
    std::uint64_t m_IndexEpoch = 0;
    std::unordered_map<int, DWORD> m_FigureIds;
    const CPage* m_pLookupPage = nullptr;
    std::uint64_t m_LookupEpoch = 0;
    int m_LookupsAtEpoch = 0;

    // The evaluation in progress.
    int m_Cursor = 0;
    int m_Depth = 0;
    std::uintptr_t m_StackBase = 0; // the frame of the outermost evaluation level
    std::vector<std::unique_ptr<CTokenArray>> m_Retired;
    unsigned int m_RandomState = 1;
};

/// The program's formula engine.
extern CFormulaEngine g_FormulaEngine;

/// TRUE while no step of the evaluation in progress has failed.
extern BOOL g_bEvalOk;
/// While off, compiling keeps a cell's earlier registrations in the link registry (the first
/// layout of a page turns it off).
extern BOOL g_bRemoveOldLinks;
/// The drawing context that formula functions take as the current one.
extern CDrawContext* g_pEvalContext;
/// TRUE only while an Action cell is being recalculated on the user's request.
extern BOOL g_bActionRunning;
